#include "forms/TMenuItem.h"

#include <algorithm>

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TMenuItem::~TMenuItem()
{
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
    if (parent_)
        parent_->items_.erase(std::remove(parent_->items_.begin(), parent_->items_.end(), this), parent_->items_.end());
}

void TMenuItem::Add(TMenuItem* item)
{
    if (item->parent_)
        item->parent_->items_.erase(std::remove(item->parent_->items_.begin(), item->parent_->items_.end(), item),
                                    item->parent_->items_.end());
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Clear()
{
    // Newest first, as an owner destroys its components.
    while (!items_.empty())
        delete items_.back();
}

void TMenuItem::Click()
{
    // The handler may rebuild the menu and destroy this item, so a copy of it is called.
    if (TNotifyEvent handler = OnClick)
        handler(this);
}
