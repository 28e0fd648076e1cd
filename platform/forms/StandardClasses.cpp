/*
 * Maps the property names of a layout to assignments on forms, images and shapes. Each table entry
 * converts a LayoutValue, within a range or a list of names where one is given, and stores the
 * result in the component. The image and shape classes name the control class as their parent, so
 * the properties they share are written once. RegisterStandardClasses hands those two to the
 * ClassRegistry, while the form and control classes are reached through TForm::Class and
 * ControlClass.
 */
#include "forms/StandardClasses.h"

#include "core/Exception.h"
#include "core/Resources.h"
#include "forms/TForm.h"
#include "forms/TImage.h"
#include "forms/TShape.h"
#include "layout/LayoutValues.h"

#include <climits>

using namespace LayoutValues;

namespace {

// Bounding both position and size keeps sums such as Left + Width at 65534 or less, far from
// overflowing an int.
constexpr int kMaxCoordinate = 32767;

// Turns a bare name in the layout into the form's handler of that name. An unknown name ends in
// EReadError, so a null handler is never returned and a misspelt one shows up at loading, not as a
// click that does nothing.
TMouseEvent Handler(const LayoutValue& v, LayoutContext& context)
{
    if (v.kind != LayoutValue::Kind::Identifier)
        Unexpected(v, "a handler name");
    TMouseEvent handler = context.FindMouseHandler(v.identifier);
    if (!handler)
        throw EReadError(String(std::string(context.LayoutClassName()) + " has no handler " + v.identifier));
    return handler;
}

// Left and Top may be negative, which places a control partly or wholly outside its parent's area;
// Width and Height may not.
const PropertyEntry kControlProperties[] = {
    PROPERTY(TControl, "Left", self.Left = Int(v, -kMaxCoordinate, kMaxCoordinate)),
    PROPERTY(TControl, "Top", self.Top = Int(v, -kMaxCoordinate, kMaxCoordinate)),
    PROPERTY(TControl, "Width", self.Width = Int(v, 0, kMaxCoordinate)),
    PROPERTY(TControl, "Height", self.Height = Int(v, 0, kMaxCoordinate)),
    PROPERTY(TControl, "Visible", self.Visible = Bool(v)),
    PROPERTY(TControl, "Cursor", self.Cursor = Cursor(v)),
    PROPERTY(TControl, "TabOrder", self.TabOrder = Int(v, -1, SHRT_MAX)),
};
// Has no creation function, as it serves only as the parent of other classes.
const ComponentClass kControlClass{"TControl", nullptr, kControlProperties, nullptr};

// A bad picture or an unknown resource name is rethrown as EReadError with its message kept, the
// same type Handler throws, so a caller can catch one type for these layout errors.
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
};
// The lambda captures nothing, which lets it convert to a plain function pointer.
const ComponentClass kImageClass{"TImage", [](TComponent* owner) -> TComponent* { return new TImage(owner); },
                                 kImageProperties, &kControlClass};

// The name lists are the full set these entries offer: stRectangle is the one shape, for example,
// so a new kind needs its name added here. OnMouseDown is the one entry that needs the context, to
// look up its handler.
const PropertyEntry kShapeProperties[] = {
    PROPERTY(TShape, "Shape", self.Shape = Enum<TShapeType>(v, {{"stRectangle", stRectangle}})),
    PROPERTY(TShape, "Brush.Style",
             self.Brush.Style = Enum<TBrushStyle>(v, {{"bsSolid", bsSolid}, {"bsClear", bsClear}})),
    PROPERTY(TShape, "Brush.Color", self.Brush.Color = Color(v)),
    PROPERTY(TShape, "Pen.Style", self.Pen.Style = Enum<TPenStyle>(v, {{"psSolid", psSolid}, {"psClear", psClear}})),
    PROPERTY(TShape, "Pen.Color", self.Pen.Color = Color(v)),
    PROPERTY(TShape, "Pen.Width", self.Pen.Width = Int(v, 0, 100)),
    PROPERTY(TShape, "OnMouseDown", self.OnMouseDown = Handler(v, context)),
};
const ComponentClass kShapeClass{"TShape", [](TComponent* owner) -> TComponent* { return new TShape(owner); },
                                 kShapeProperties, &kControlClass};

// The form class has no parent table, so Left and Top are repeated here. Its size is given by the
// client area and must be at least 1 each way, unlike a control's, which may be 0.
const PropertyEntry kFormProperties[] = {
    PROPERTY(TForm, "Caption", self.Caption = Text(v)),
    PROPERTY(TForm, "Left", self.Left = Int(v, -kMaxCoordinate, kMaxCoordinate)),
    PROPERTY(TForm, "Top", self.Top = Int(v, -kMaxCoordinate, kMaxCoordinate)),
    PROPERTY(TForm, "ClientWidth", self.ClientWidth = Int(v, 1, kMaxCoordinate)),
    PROPERTY(TForm, "ClientHeight", self.ClientHeight = Int(v, 1, kMaxCoordinate)),
    PROPERTY(TForm, "Color", self.Color = Color(v)),
    PROPERTY(TForm, "Font.Charset", self.Font.Charset = Enum<int>(v, {{"DEFAULT_CHARSET", DEFAULT_CHARSET}})),
    PROPERTY(TForm, "Font.Color", self.Font.Color = Color(v)),
    PROPERTY(TForm, "Font.Height", self.Font.Height = Int(v, -1000, 1000)),
    PROPERTY(TForm, "Font.Name", self.Font.Name = Text(v)),
    PROPERTY(
        TForm, "Font.Style",
        self.Font.Style = Set(
            v,
            {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}})),
    PROPERTY(TForm, "OldCreateOrder", self.OldCreateOrder = Bool(v)),
    PROPERTY(TForm, "Position",
             self.Position = Enum<TPosition>(v,
                                             {{"poDesigned", poDesigned},
                                              {"poDefault", poDefault},
                                              {"poDefaultPosOnly", poDefaultPosOnly},
                                              {"poDefaultSizeOnly", poDefaultSizeOnly},
                                              {"poScreenCenter", poScreenCenter}})),
    PROPERTY(TForm, "BorderStyle",
             self.BorderStyle = Enum<TFormBorderStyle>(
                 v, {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog}})),
    PROPERTY(TForm, "BorderIcons",
             self.BorderIcons = Set(v,
                                    {{"biSystemMenu", biSystemMenu},
                                     {"biMinimize", biMinimize},
                                     {"biMaximize", biMaximize},
                                     {"biHelp", biHelp}})),
    PROPERTY(TForm, "PixelsPerInch", self.PixelsPerInch = Int(v, 1, 10000)),
    PROPERTY(TForm, "TextHeight", self.TextHeight = Int(v, 1, 10000)),
};
// Without a creation function the layout reader cannot make a form from this entry; the table
// serves a form that already exists.
const ComponentClass kFormClass{"TForm", nullptr, kFormProperties, nullptr};

} // namespace

const ComponentClass& ControlClass()
{
    return kControlClass;
}

const ComponentClass& TForm::Class()
{
    return kFormClass;
}

void RegisterStandardClasses()
{
    // The initialiser of a local static runs once, on the first call, and later calls pass
    // straight through. Should Register throw, the static stays unset and the next call starts
    // again from TImage.
    static const bool registered = [] {
        // The classes are constants that last for the whole run, so references to them stay valid.
        for (const ComponentClass* cls : {&kImageClass, &kShapeClass})
            ClassRegistry::Register(*cls);
        return true;
    }();
    (void)registered;
}
