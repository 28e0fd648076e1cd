#pragma once

#include "core/Types.h"

class TForm;
class TMenuItem;

// The window of an open popup menu, one backend per platform (PopupMenuWindowLinux.cpp,
// PopupMenuWindowWindows.cpp).
class PopupMenuWindow {
public:
    // Shows the items at `where` (screen coordinates) over `owner`, and returns the index of
    // the item chosen, or -1 when the menu was closed without a choice.
    static int Track(const TMenuItem& items, TForm* owner, TPoint where);
};
