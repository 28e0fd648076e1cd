/*
 * Draws a picture inside a control's bounds, passes presses on to a handler, and loads the picture
 * from layout data. Painting asks the picture for the graphic that suits the form's scale, then
 * places it by Stretch, Center or neither, with Stretch taking precedence.
 */
#include "forms/TImage.h"

#include "core/Exception.h"
#include "core/Resources.h"
#include "forms/TForm.h"
#include "graphics/TCanvas.h"
#include "layout/LayoutValues.h"

void TImage::Paint(TCanvas& canvas)
{
    // An image without a form is drawn at scale 1; a picture with nothing to show gives null.
    const TGraphic* graphic = Picture.GraphicAt(Parent() ? Parent()->PixelScale() : 1);
    if (!graphic)
        return;
    if (Stretch) {
        canvas.StretchDraw(0, 0, Width, Height, *graphic);
    } else if (Center) {
        // A graphic 60 wide in a control 100 wide starts at 20; one 140 wide starts at -20 and
        // loses 20 on each side.
        canvas.Draw((Width - graphic->Width()) / 2, (Height - graphic->Height()) / 2, *graphic);
    } else {
        canvas.Draw(0, 0, *graphic);
    }
}

void TImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // As a shape's: the handler may destroy this image, so a copy of it is called.
    if (TMouseEvent handler = OnMouseDown)
        handler(this, button, shift, x, y);
}

using namespace LayoutValues;

namespace {

// Errors from bad picture data or an unknown resource name are rethrown as EReadError, keeping
// their message.
const PropertyEntry kImageProperties[] = {
    PROPERTY(
        TImage, "Picture.Data", if (v.kind != LayoutValue::Kind::Binary) Unexpected(v, "binary data in { }"); try {
            self.Picture.LoadFromData(v.binary);
        } catch (const EInvalidGraphic& e) { throw EReadError(e.Message()); }),
    // The name of the built-in resource holding the picture's PNG render for twice the density.
    PROPERTY(
        TImage, "Picture.Data2x",
        try { self.Picture.SetData2x(FindResource(Text(v).ToUtf8())); } catch (const EResNotFound& e) {
            throw EReadError(e.Message());
        }),
    PROPERTY(TImage, "Stretch", self.Stretch = Bool(v)),
    PROPERTY(TImage, "Center", self.Center = Bool(v)),
    PROPERTY(TImage, "Proportional", self.Proportional = Bool(v)),
    PROPERTY(TImage, "Transparent", self.Transparent = Bool(v)),
    PROPERTY(TImage, "OnMouseDown", self.OnMouseDown = MouseHandler(v, context)),
};
// The creator hands the new image to its owner, and the parent table adds the properties common to
// controls.
const ComponentClass kImageClass{"TImage", [](TComponent* owner) -> TComponent* { return new TImage(owner); },
                                 kImageProperties, &TControl::Class()};

} // namespace

const ComponentClass& TImage::Class()
{
    return kImageClass;
}
