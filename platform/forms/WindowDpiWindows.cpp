/*
 * Finds a window's dots per inch by trying up to three sources in turn, from the window itself to
 * the whole system. System() looks up the two optional functions once and keeps them in a static
 * object; Of() calls those that are present and moves on when one is missing or gives no density.
 */
#include "forms/WindowDpiWindows.h"

#include <memory>
#include <type_traits>

namespace {

// unique_ptr skips its deleter for a null handle, so a failed load needs no check here.
struct LibraryDeleter {
    void operator()(HMODULE library) const { FreeLibrary(library); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

template <class Function> Function Lookup(HMODULE library, const char* name)
{
    return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

UINT SystemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

const WindowDpi& WindowDpi::System()
{
    // The shell's scaling library is not loaded by anything else the program uses; it is kept
    // for the whole run, as the functions taken from it are.
    static const Library shcore(LoadLibraryW(L"shcore.dll"));
    static const WindowDpi system{
        Lookup<ForWindowFunction>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"),
        Lookup<ForMonitorFunction>(shcore.get(), "GetDpiForMonitor"),
    };
    return system;
}

UINT WindowDpi::Of(HWND window) const
{
    // GetDpiForWindow returns 0 for an invalid window, which leads on to the monitor.
    if (forWindow)
        if (const UINT dpi = forWindow(window))
            return dpi;
    if (forMonitor) {
        constexpr int kEffectiveDpi = 0;
        UINT x = 0, y = 0;
        if (HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
            monitor && SUCCEEDED(forMonitor(monitor, kEffectiveDpi, &x, &y)) && x)
            return x;
    }
    return SystemDpi();
}
