// The Windows backend of DisplayScale. The executable's manifest makes the program aware of
// each monitor's density, so Windows does not stretch the window: it works in device pixels and
// the picture is scaled by the factor read here, for the monitor the window is on.
#include "forms/DisplayScale.h"

#include "forms/WindowDpiWindows.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <windows.h>

namespace {

// What the watch keeps with each window it watches, as window properties.
const wchar_t kSdlWindowProc[] = L"ViolinTuner.SdlWindowProc";
const wchar_t kWindowId[] = L"ViolinTuner.WindowId";
const wchar_t kDpi[] = L"ViolinTuner.Dpi";

HWND WindowHandle(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}

// Windows sends WM_DPICHANGED straight to the window procedure when the scale of the window's
// monitor changes, or the window moves to a monitor of another density; a sent message never
// passes through the event loop's queue, where SDL's message hook sits. So the watch stands in
// front of SDL's window procedure, lets SDL place the window first, keeps the density the
// message carries and tells the form to look again.
LRESULT CALLBACK DensityWatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto sdlWindowProc = reinterpret_cast<WNDPROC>(GetPropW(window, kSdlWindowProc));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sdlWindowProc));
        for (const wchar_t* name : {kSdlWindowProc, kWindowId, kDpi})
            RemovePropW(window, name);
        return CallWindowProcW(sdlWindowProc, window, message, wParam, lParam);
    }
    const LRESULT result = CallWindowProcW(sdlWindowProc, window, message, wParam, lParam);
    if (message == WM_DPICHANGED) {
        // Windows 8.1 has no way to ask a window its density afterwards, and its monitor's
        // density may not yet be the new one: the message's own figure is the one to keep.
        SetPropW(window, kDpi, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(LOWORD(wParam))));
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
        event.window.windowID = static_cast<Uint32>(reinterpret_cast<UINT_PTR>(GetPropW(window, kWindowId)));
        SDL_PushEvent(&event);
    }
    return result;
}

} // namespace

void DisplayScale::WatchChanges(SDL_Window* window)
{
    HWND handle = WindowHandle(window);
    if (!handle || GetPropW(handle, kSdlWindowProc))
        return;
    const auto sdlWindowProc = GetWindowLongPtrW(handle, GWLP_WNDPROC);
    if (!SetPropW(handle, kSdlWindowProc, reinterpret_cast<HANDLE>(sdlWindowProc)) ||
        !SetPropW(handle, kWindowId, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(SDL_GetWindowID(window)))))
        return;
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DensityWatch));
}

DisplayScale::Density DisplayScale::ForWindow(SDL_Window* window)
{
    HWND handle = WindowHandle(window);
    if (!handle)
        return {};
    // Once Windows has told the window its density, that is the one it has.
    if (const auto told = reinterpret_cast<UINT_PTR>(GetPropW(handle, kDpi)))
        return {FromWindowsDpi(static_cast<unsigned>(told)), 1};
    return {FromWindowsDpi(WindowDpi::System().Of(handle)), 1};
}
