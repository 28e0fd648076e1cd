/*
 * Gets the HWND behind a form's SDL window, or null without a form, a window or SDL's Windows
 * driver.
 */
#include "forms/FormWindow.h"

#include <SDL_syswm.h>
#include <windows.h>

void* FormWindow::SystemHandle(const TForm* form)
{
    SDL_Window* window = form ? Handle(*form) : nullptr;
    if (!window)
        return nullptr;
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}
