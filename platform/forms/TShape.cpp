/*
 * Paints a rectangle from its brush and pen, passes a mouse press to the assigned handler, and
 * describes the class to the layout code. The property table pairs each name with code that
 * converts a layout value into the field, and the class entry joins that table to a factory and to
 * TControl's entry.
 */
#include "forms/TShape.h"

#include "core/Exception.h"
#include "graphics/TCanvas.h"
#include "layout/LayoutValues.h"

void TShape::Paint(TCanvas& canvas)
{
    // The fill goes first so that it cannot cover the outline, which is given the same rectangle.
    if (Brush.Style == bsSolid)
        canvas.FillRect(0, 0, Width, Height, Brush.Color);
    if (Pen.Style == psSolid)
        canvas.FrameRect(0, 0, Width, Height, Pen.Width, Pen.Color);
}

void TShape::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The handler may destroy this shape and the event with it, so call a copy and touch
    // nothing of the shape afterwards.
    if (TMouseEvent handler = OnMouseDown)
        handler(this, button, shift, x, y);
}

using namespace LayoutValues;

namespace {

// A new enum value needs a pair here before a layout can name it.
const PropertyEntry kShapeProperties[] = {
    PROPERTY(TShape, "Shape", self.Shape = Enum<TShapeType>(v, {{"stRectangle", stRectangle}})),
    PROPERTY(TShape, "Brush.Style",
             self.Brush.Style = Enum<TBrushStyle>(v, {{"bsSolid", bsSolid}, {"bsClear", bsClear}})),
    PROPERTY(TShape, "Brush.Color", self.Brush.Color = Color(v)),
    PROPERTY(TShape, "Pen.Style", self.Pen.Style = Enum<TPenStyle>(v, {{"psSolid", psSolid}, {"psClear", psClear}})),
    PROPERTY(TShape, "Pen.Color", self.Pen.Color = Color(v)),
    PROPERTY(TShape, "Pen.Width", self.Pen.Width = Int(v, 0, 100)),
    PROPERTY(TShape, "OnMouseDown", self.OnMouseDown = MouseHandler(v, context)),
};
const ComponentClass kShapeClass{"TShape", [](TComponent* owner) -> TComponent* { return new TShape(owner); },
                                 kShapeProperties, &TControl::Class()};

} // namespace

const ComponentClass& TShape::Class()
{
    return kShapeClass;
}
