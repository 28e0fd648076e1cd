/* Preloaded into the tuner by test_close.py. SDL wakes its own event wait from other threads by
 * sending a client message to the window through a second display connection, and flushes that
 * connection, which reads whatever the server has answered so far. A message that reaches the
 * server just after the window is destroyed is answered with a BadWindow error that arrives
 * after that flush, to be read by whatever next reads the connection. This library makes that
 * timing certain: right after each window is destroyed, one such message is sent to it and
 * written out without reading the answer. The program must still end with exit code 0. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kMaxDisplays = 8 };
static Display* g_open[kMaxDisplays];

static void* Real(const char* name)
{
    void* function = dlsym(RTLD_NEXT, name);
    if (!function) {
        fprintf(stderr, "late_wakeup: %s not found\n", name);
        _exit(99);
    }
    return function;
}

Display* XOpenDisplay(const char* name)
{
    Display* (*real)(const char*) = (Display * (*)(const char*)) Real("XOpenDisplay");
    Display* display = real(name);
    for (int i = 0; display && i < kMaxDisplays; ++i) {
        if (!g_open[i]) {
            g_open[i] = display;
            break;
        }
    }
    return display;
}

int XCloseDisplay(Display* display)
{
    int (*real)(Display*) = (int (*)(Display*))Real("XCloseDisplay");
    for (int i = 0; i < kMaxDisplays; ++i)
        if (g_open[i] == display)
            g_open[i] = NULL;
    return real(display);
}

int XDestroyWindow(Display* display, Window window)
{
    int (*real)(Display*, Window) = (int (*)(Display*, Window))Real("XDestroyWindow");
    const int result = real(display, window);
    Display* other = NULL;
    for (int i = 0; i < kMaxDisplays; ++i)
        if (g_open[i] && g_open[i] != display)
            other = g_open[i];
    if (!other)
        return result;
    /* The window is gone at the server before the message is sent. */
    XSync(display, False);
    XClientMessageEvent message;
    memset(&message, 0, sizeof message);
    message.type = ClientMessage;
    message.display = other;
    message.window = window;
    message.format = 32;
    XSendEvent(other, window, False, NoEventMask, (XEvent*)&message);
    /* Xlib hands each finished request to XCB; XCB's flush writes it and reads nothing. */
    void* (*connection_of)(Display*) = (void* (*)(Display*))dlsym(RTLD_DEFAULT, "XGetXCBConnection");
    int (*flush)(void*) = (int (*)(void*))dlsym(RTLD_DEFAULT, "xcb_flush");
    if (!connection_of || !flush) {
        fprintf(stderr, "late_wakeup: XGetXCBConnection or xcb_flush not found\n");
        _exit(99);
    }
    flush(connection_of(other));
    fprintf(stderr, "late_wakeup: message sent to destroyed window 0x%lx\n", (unsigned long)window);
    return result;
}
