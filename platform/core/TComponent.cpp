#include "core/TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner)
    : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each destructor takes its component out of the list, so the list shrinks as we go.
    while (!components_.empty())
        delete components_.back();
}

TComponent* TComponent::FindComponent(const String& name) const
{
    for (TComponent* c : components_)
        if (c->Name == name)
            return c;
    return nullptr;
}
