#pragma once

#include "forms/TMenuItem.h"

class TForm;

// A menu that opens at a point and closes when an item is chosen, on Escape or on a press
// outside it. On Windows it is the system's own popup menu; on Linux the platform draws it
// in the desktop's font, at the density of the form it opens over.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Shows the menu with its top-left corner at (X, Y) in screen coordinates and returns when
    // it has closed, after running the chosen item's OnClick. The menu opens over the form
    // that owns it.
    void Popup(int X, int Y);
    // True while the menu is open.
    bool Open() const { return open_; }

    // The root item, whose items are the menu's entries.
    TMenuItem* const Items;

private:
    bool open_ = false;
};
