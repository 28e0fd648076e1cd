#include "forms/PopupMenuWindow.h"

#include "forms/FormWindow.h"
#include "forms/TForm.h"
#include "forms/TMenuItem.h"

#include <windows.h>

namespace {

HWND OwnerWindow(TForm* owner)
{
    return static_cast<HWND>(FormWindow::SystemHandle(owner));
}

struct MenuHandle {
    HMENU menu = CreatePopupMenu();
    ~MenuHandle()
    {
        if (menu)
            DestroyMenu(menu);
    }
};

} // namespace

// On Windows the menu is the system's own: it draws in the desktop's font and theme, and
// screen readers read it.
int PopupMenuWindow::Track(const TMenuItem& items, TForm* owner, TPoint where)
{
    const HWND window = OwnerWindow(owner);
    MenuHandle handle;
    if (!handle.menu || !window)
        return -1;
    for (int i = 0; i < items.Count(); ++i) {
        const TMenuItem& item = *items.Items(i);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = item.IsLine() ? MFT_SEPARATOR : (item.RadioItem ? MFT_RADIOCHECK : MFT_STRING);
        info.fState = (item.Checked ? MFS_CHECKED : 0) | (item.Enabled ? 0 : MFS_DISABLED);
        // Command 0 means no choice, so item i is command i + 1.
        info.wID = static_cast<UINT>(i + 1);
        // String and wchar_t are both UTF-16 here.
        info.dwTypeData = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(item.Caption.c_str()));
        InsertMenuItemW(handle.menu, static_cast<UINT>(i), TRUE, &info);
    }
    // The menu closes when the player clicks elsewhere only while its owner is in the foreground.
    SetForegroundWindow(window);
    const int command = TrackPopupMenuEx(handle.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, where.X, where.Y,
                                         window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
    return command - 1;
}
