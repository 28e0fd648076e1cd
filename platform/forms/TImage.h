#pragma once

#include "forms/TControl.h"
#include "graphics/TPicture.h"

// Shows a picture at its natural size from the control's top-left corner, clipped to the
// control's bounds; or scaled to them with Stretch, or centred with Center. On a form scaled
// to the screen's density, the natural size is the picture's made for that scale.
class TImage : public TControl {
public:
    using TControl::TControl;

    static const ComponentClass& Class();

    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    TPicture Picture;
    bool Stretch = false;
    bool Center = false;
    bool Proportional = false;
    bool Transparent = false;
    TMouseEvent OnMouseDown;
};
