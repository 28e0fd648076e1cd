// The X11 backend of DisplayScale, also used by X11 programs on Wayland desktops. Native
// Wayland windows are asked for their own scale.
#include "forms/DisplayScale.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

DisplayScale::Density DisplayScale::ForWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info))
        return {};
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: {
        // The resource database Xlib fetched from the root window when the display was opened,
        // so reading it costs no round trip to the server.
        const char* resources = XResourceManagerString(info.info.x11.display);
        return {FromX11Settings(std::getenv("GDK_SCALE"), resources ? resources : ""), 1};
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: {
        // The window was made with high-density drawing allowed, so its pixels outnumber its
        // logical size by the output's scale.
        int points = 0, pixels = 0, h = 0;
        SDL_GetWindowSize(window, &points, &h);
        SDL_GetWindowSizeInPixels(window, &pixels, &h);
        if (points <= 0)
            return {};
        const double ratio = static_cast<double>(pixels) / points;
        return {Sane(ratio), ratio};
    }
#endif
    default:
        return {};
    }
}

void DisplayScale::WatchChanges(SDL_Window*)
{
}
