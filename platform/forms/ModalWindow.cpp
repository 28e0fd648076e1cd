#include "forms/ModalWindow.h"

#include "forms/FormWindow.h"
#include "forms/TForm.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xproto.h>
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

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler g_previousHandler = nullptr;

// SDL wakes its event wait from other threads by sending a message to its newest window
// through a second display connection. One that reaches the server just after that window is
// destroyed, as a menu's is when it closes, is answered with BadWindow, and Xlib's default
// handler would end the program for it when that connection is next read. Nothing is lost.
int PassLateWakeups(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}
#endif

} // namespace

void IgnoreLateWakeups()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    static const bool installed = [] {
        g_previousHandler = XSetErrorHandler(PassLateWakeups);
        return true;
    }();
    (void)installed;
#endif
}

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

bool RepaintOwner(TForm* owner, const SDL_Event& event)
{
    if (!owner || event.type != SDL_WINDOWEVENT || event.window.windowID != owner->WindowID()
        || (event.window.event != SDL_WINDOWEVENT_EXPOSED && event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED))
        return false;
    FormWindow::HandleEvent(*owner, event);
    return true;
}

void EndModal(TForm* owner, bool quitRequested)
{
    if (owner)
        FormWindow::RestoreCursor(*owner);
    if (quitRequested) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}
