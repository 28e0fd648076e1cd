/*
 * Keeps a control's parent pointer and its form's control list in step, and moves the control to
 * its designed bounds at a given screen scale. The property table gives each layout name its
 * assignment and, for numbers, the range it must lie in.
 */
#include "forms/TControl.h"

#include "forms/TForm.h"
#include "layout/ComponentClass.h"
#include "layout/LayoutValues.h"

#include <climits>

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TControl::~TControl()
{
    SetParent(nullptr);
}

void TControl::SetParent(TForm* parent)
{
    // Going on with the same parent would take the control out and append it again, raising it
    // above its siblings.
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    // Set before InsertControl, which may repaint at once: an image reads its parent's scale while
    // painting.
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(this);
}

void TControl::ScaleTo(double scale)
{
    // Captured once, so a later scaling overwrites bounds assigned directly in between.
    if (!designed_)
        designed_ = Scaling::Bounds{Left, Top, Width, Height};
    const Scaling::Bounds bounds = Scaling::Scale(*designed_, scale);
    Left = bounds.left;
    Top = bounds.top;
    Width = bounds.width;
    Height = bounds.height;
}

using namespace LayoutValues;

namespace {

const PropertyEntry kControlProperties[] = {
    PROPERTY(TControl, "Left", self.Left = Int(v, -TControl::kMaxCoordinate, TControl::kMaxCoordinate)),
    PROPERTY(TControl, "Top", self.Top = Int(v, -TControl::kMaxCoordinate, TControl::kMaxCoordinate)),
    PROPERTY(TControl, "Width", self.Width = Int(v, 0, TControl::kMaxCoordinate)),
    PROPERTY(TControl, "Height", self.Height = Int(v, 0, TControl::kMaxCoordinate)),
    PROPERTY(TControl, "Visible", self.Visible = Bool(v)),
    PROPERTY(TControl, "Cursor", self.Cursor = Cursor(v)),
    PROPERTY(TControl, "TabOrder", self.TabOrder = Int(v, -1, SHRT_MAX)),
};
const ComponentClass kControlClass{"TControl", nullptr, kControlProperties, nullptr};

} // namespace

const ComponentClass& TControl::Class()
{
    return kControlClass;
}
