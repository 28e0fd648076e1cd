#pragma once

#include "core/TComponent.h"
#include "core/Types.h"

#include <vector>

// One entry of a menu: a command, a check item, one of a group of radio items, or a separator
// line (the caption "-"). An item holds the items of its submenu; the popup menu's root item
// holds the menu's entries.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // Appends an item created by the caller; the item stays owned by its owner.
    void Add(TMenuItem* item);
    // Destroys the items of this item's submenu.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

    bool IsLine() const { return Caption == String("-"); }
    // Runs OnClick.
    void Click();

    String Caption;
    bool Checked = false;
    // A checked radio item shows a dot rather than a tick.
    bool RadioItem = false;
    bool Enabled = true;
    TNotifyEvent OnClick;

private:
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};
