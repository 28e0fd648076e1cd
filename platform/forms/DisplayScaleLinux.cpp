// The X11 backend of DisplayScale, also used by X11 programs on Wayland desktops. Native
// Wayland windows are asked for their own scale.
#include "forms/DisplayScale.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// The resource database Xlib fetched from the root window when the display was opened, so
// reading it costs no round trip to the server. libX11 is already loaded by SDL; it is looked
// up at run time so that the tuner does not link it for this one call.
const char* ResourceManagerString(void* display)
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    using Function = char* (*)(void*);
    const char* resources = nullptr;
    if (auto function = reinterpret_cast<Function>(dlsym(library, "XResourceManagerString")))
        resources = function(display);
    // SDL keeps its own reference, so the string stays valid after this one is dropped.
    dlclose(library);
    return resources;
}

} // namespace

DisplayScale::Density DisplayScale::ForWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info))
        return {};
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: {
        const char* resources = ResourceManagerString(info.info.x11.display);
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
