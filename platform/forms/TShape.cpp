#include "forms/TShape.h"

#include "graphics/TCanvas.h"

void TShape::Paint(TCanvas& canvas)
{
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
