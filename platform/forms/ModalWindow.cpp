#include "forms/ModalWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL marks a modal window only as transient for its owner, which SDL also does for windows
// that have none; a window manager tells a modal dialog by its type and state.
void MarkModalDialog(Display* display, Window window)
{
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    // Added to the states SDL set, such as leaving the box off the taskbar.
    const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
}
#endif

} // namespace

void MarkModal(SDL_Window* box, SDL_Window* owner)
{
    if (owner)
        SDL_SetWindowModalFor(box, owner);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(box, &info) && info.subsystem == SDL_SYSWM_X11)
        MarkModalDialog(info.info.x11.display, info.info.x11.window);
#endif
}
