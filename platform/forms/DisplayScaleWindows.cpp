// The Windows backend of DisplayScale. The executable's manifest makes the program aware of
// each monitor's density, so Windows does not stretch the window: it works in device pixels and
// the picture is scaled by the factor read here, for the monitor the window is on.
#include "forms/DisplayScale.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <windows.h>

namespace {

// The window's dots per inch: GetDpiForWindow from Windows 10 on, looked up at run time so that
// older systems still start; the screen's before it.
UINT WindowDpi(HWND window)
{
    using Function = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

DisplayScale::Density DisplayScale::ForWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return {};
    return {FromWindowsDpi(WindowDpi(info.info.win.window)), 1};
}
