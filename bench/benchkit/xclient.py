"""A small Xlib client over ctypes: watches top-level windows appear, checks their pixels, presses
with XTest and closes windows the way a window manager would."""

import ctypes
import ctypes.util
import select
import time

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

CreateNotify = 16
MapNotify = 19
ClientMessage = 33
SubstructureNotifyMask = 1 << 19
ZPixmap = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFFFFFFFFFF)
DAMAGE_REPORT_RAW_RECTANGLES = 0


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", Window), ("window", Window),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("override_redirect", ctypes.c_int)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", Window), ("window", Window),
                ("override_redirect", ctypes.c_int)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xcreatewindow", XCreateWindowEvent), ("xmap", XMapEvent),
                ("xdamage", XDamageNotifyEvent), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _load(name, soname):
    return ctypes.CDLL(ctypes.util.find_library(name) or soname)


def _proto(lib, name, restype, *argtypes):
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = list(argtypes)
    return fn


_x11 = _load("X11", "libX11.so.6")
_xtst = _load("Xtst", "libXtst.so.6")
_xdamage = _load("Xdamage", "libXdamage.so.1")
_vp = ctypes.c_void_p
_int_p = ctypes.POINTER(ctypes.c_int)
XOpenDisplay = _proto(_x11, "XOpenDisplay", _vp, ctypes.c_char_p)
XCloseDisplay = _proto(_x11, "XCloseDisplay", ctypes.c_int, _vp)
XDefaultRootWindow = _proto(_x11, "XDefaultRootWindow", Window, _vp)
XConnectionNumber = _proto(_x11, "XConnectionNumber", ctypes.c_int, _vp)
XSelectInput = _proto(_x11, "XSelectInput", ctypes.c_int, _vp, Window, ctypes.c_long)
XPending = _proto(_x11, "XPending", ctypes.c_int, _vp)
XNextEvent = _proto(_x11, "XNextEvent", ctypes.c_int, _vp, ctypes.POINTER(XEvent))
XFlush = _proto(_x11, "XFlush", ctypes.c_int, _vp)
XSync = _proto(_x11, "XSync", ctypes.c_int, _vp, ctypes.c_int)
XInternAtom = _proto(_x11, "XInternAtom", Atom, _vp, ctypes.c_char_p, ctypes.c_int)
XSendEvent = _proto(_x11, "XSendEvent", ctypes.c_int, _vp, Window, ctypes.c_int, ctypes.c_long,
                    ctypes.POINTER(XEvent))
XGetImage = _proto(_x11, "XGetImage", _vp, _vp, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
XGetPixel = _proto(_x11, "XGetPixel", ctypes.c_ulong, _vp, ctypes.c_int, ctypes.c_int)
XDestroyImage = _proto(_x11, "XDestroyImage", ctypes.c_int, _vp)
XFree = _proto(_x11, "XFree", ctypes.c_int, _vp)
XTranslateCoordinates = _proto(_x11, "XTranslateCoordinates", ctypes.c_int, _vp, Window, Window, ctypes.c_int,
                               ctypes.c_int, _int_p, _int_p, ctypes.POINTER(Window))
XDefaultScreen = _proto(_x11, "XDefaultScreen", ctypes.c_int, _vp)
XTestFakeMotionEvent = _proto(_xtst, "XTestFakeMotionEvent", ctypes.c_int, _vp, ctypes.c_int, ctypes.c_int,
                              ctypes.c_int, ctypes.c_ulong)
XTestFakeButtonEvent = _proto(_xtst, "XTestFakeButtonEvent", ctypes.c_int, _vp, ctypes.c_uint, ctypes.c_int,
                              ctypes.c_ulong)
XDamageQueryExtension = _proto(_xdamage, "XDamageQueryExtension", ctypes.c_int, _vp, _int_p, _int_p)
XDamageCreate = _proto(_xdamage, "XDamageCreate", ctypes.c_ulong, _vp, ctypes.c_ulong, ctypes.c_int)

# Windows vanish while we look at them (a program exits); Xlib's default handler would end
# this process on the resulting error, so errors are only counted.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, _vp, _vp)
XSetErrorHandler = _proto(_x11, "XSetErrorHandler", _vp, _ERROR_HANDLER)
errors = 0


@_ERROR_HANDLER
def _count_error(_display, _event):
    global errors
    errors += 1
    return 0


XSetErrorHandler(_count_error)


class Display:
    def __init__(self, name):
        self.dpy = XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = XDefaultRootWindow(self.dpy)
        self.fd = XConnectionNumber(self.dpy)
        base, err = ctypes.c_int(), ctypes.c_int()
        if not XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_notify = base.value
        self.wm_protocols = XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.wm_delete = XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        XSelectInput(self.dpy, self.root, SubstructureNotifyMask)
        XSync(self.dpy, 0)

    def close(self):
        XCloseDisplay(self.dpy)

    def next_event(self, deadline):
        """The next event and the monotonic time it was read, or None at the deadline."""
        while not XPending(self.dpy):
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)
        event = XEvent()
        XNextEvent(self.dpy, ctypes.byref(event))
        return event, time.monotonic()

    def drain(self):
        event = XEvent()
        while XPending(self.dpy):
            XNextEvent(self.dpy, ctypes.byref(event))

    def watch_damage(self, window):
        XDamageCreate(self.dpy, window, DAMAGE_REPORT_RAW_RECTANGLES)
        XFlush(self.dpy)

    def pixel(self, window, x, y):
        """The (r, g, b) at window coordinates, or None when the window cannot be read."""
        image = XGetImage(self.dpy, window, x, y, 1, 1, ALL_PLANES, ZPixmap)
        if not image:
            return None
        value = XGetPixel(image, 0, 0)
        XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def to_root(self, window, x, y):
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
        XTranslateCoordinates(self.dpy, window, self.root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                              ctypes.byref(child))
        return rx.value, ry.value

    def move_pointer(self, x, y):
        XTestFakeMotionEvent(self.dpy, XDefaultScreen(self.dpy), x, y, 0)
        XSync(self.dpy, 0)

    def press(self, button=1):
        """Presses the button where the pointer is; returns the monotonic time just before sending."""
        t = time.monotonic()
        XTestFakeButtonEvent(self.dpy, button, 1, 0)
        XFlush(self.dpy)
        return t

    def release(self, button=1):
        XTestFakeButtonEvent(self.dpy, button, 0, 0)
        XSync(self.dpy, 0)

    def send_delete_window(self, window):
        event = XEvent()
        event.xclient.type = ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.wm_protocols
        event.xclient.format = 32
        event.xclient.l[0] = self.wm_delete
        event.xclient.l[1] = 0
        XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        XFlush(self.dpy)
