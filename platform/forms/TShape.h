#pragma once

#include "forms/TControl.h"

enum TShapeType { stRectangle };
enum TBrushStyle { bsSolid, bsClear };
enum TPenStyle { psSolid, psClear };

struct TBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = clWhite;
};

struct TPen {
    TPenStyle Style = psSolid;
    TColor Color = clBlack;
    int Width = 1;
};

// A rectangle with a fill and an outline. With a clear brush and a clear pen it paints
// nothing and serves as an invisible hot spot over the picture below it.
class TShape : public TControl {
public:
    using TControl::TControl;

    static const ComponentClass& Class();

    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    TShapeType Shape = stRectangle;
    TBrush Brush;
    TPen Pen;
    TMouseEvent OnMouseDown;
};
