#include "TControl.h"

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
    parent_ = parent;
}
