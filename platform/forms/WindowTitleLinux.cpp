#include "forms/WindowTitle.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

void SetWindowTitle(SDL_Window* window, const String& title)
{
    const std::string utf8 = title.ToUtf8();
    SDL_SetWindowTitle(window, utf8.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL has Xlib convert the title for _NET_WM_NAME in the program's locale, which is "C"; a
    // title with a character Xlib cannot convert there, such as a dash, is then left without it
    // and the desktop shows the garbled WM_NAME instead. The UTF-8 is set as it is.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XFlush(display);
    }
#endif
}
