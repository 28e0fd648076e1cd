#include "forms/TControl.h"

#include "forms/TForm.h"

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
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(this);
}

void TControl::ScaleTo(double scale)
{
    if (!designed_)
        designed_ = Scaling::Bounds{Left, Top, Width, Height};
    const Scaling::Bounds bounds = Scaling::Scale(*designed_, scale);
    Left = bounds.left;
    Top = bounds.top;
    Width = bounds.width;
    Height = bounds.height;
}
