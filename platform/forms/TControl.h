#pragma once

#include "core/Scaling.h"
#include "core/TComponent.h"
#include "core/Types.h"

#include <optional>

class TCanvas;
class TForm;
struct ComponentClass;

// A component with a place on a form. Controls paint into the form's client area and
// receive the mouse presses that land on them; a hidden control does neither.
class TControl : public TComponent {
public:
    // The largest coordinate and size a layout may give.
    static constexpr int kMaxCoordinate = 32767;

    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The properties every control has: the parent of each control class's own table.
    static const ComponentClass& Class();

    TForm* Parent() const { return parent_; }
    void SetParent(TForm* parent);

    bool Contains(int x, int y) const
    {
        return Visible && x >= Left && y >= Top && x < Left + Width && y < Top + Height;
    }

    virtual void Paint(TCanvas&) { }
    // Delivers a press at client coordinates (x, y) relative to the control.
    virtual void MouseDown(TMouseButton, TShiftState, int, int) { }

    // Places the control at its designed bounds taken to a screen scale. The bounds it had
    // when first scaled count as designed, so scaling again never adds up rounding.
    void ScaleTo(double scale);

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    TCursor Cursor = crDefault;
    int TabOrder = -1;

private:
    TForm* parent_ = nullptr;
    std::optional<Scaling::Bounds> designed_;
};
