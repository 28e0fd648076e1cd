"""A thin ctypes layer over Xlib, XFixes, XTest and DAMAGE: just what the end-to-end tests and the
benchmarks need."""

import ctypes
import select
import time

from .image import Image

_c_ulong_p = ctypes.POINTER(ctypes.c_ulong)

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

ZPixmap = 2
CreateNotify = 16
MapNotify = 19
AllPlanes = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
ClientMessage = 33
NoEventMask = 0
SubstructureNotifyMask = 1 << 19
AnyPropertyType = 0
IsViewable = 2
DamageReportRawRectangles = 0

XC_left_ptr = 68
XC_hand2 = 60


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
        ("obdata", ctypes.c_void_p),
        ("f", ctypes.c_void_p * 6),
    ]


class XClientMessageData(ctypes.Union):
    _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10), ("l", ctypes.c_long * 5)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("message_type", Atom),
        ("format", ctypes.c_int),
        ("data", XClientMessageData),
    ]


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("parent", Window), ("window", Window),
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("override_redirect", ctypes.c_int),
    ]


class XMapEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("event", Window), ("window", Window), ("override_redirect", ctypes.c_int),
    ]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
        ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("xcreatewindow", XCreateWindowEvent),
                ("xmap", XMapEvent), ("xdamage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window),
        ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", _c_ulong_p),
        ("atom", Atom),
        ("name", ctypes.c_char_p),
    ]


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
        ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong),
    ]


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


_x11 = ctypes.CDLL("libX11.so.6")
_xfixes = ctypes.CDLL("libXfixes.so.3")
_xtst = ctypes.CDLL("libXtst.so.6")


def _proto(lib, name, restype, *argtypes):
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = list(argtypes)
    return fn


_dp = ctypes.c_void_p
_XOpenDisplay = _proto(_x11, "XOpenDisplay", _dp, ctypes.c_char_p)
_XCloseDisplay = _proto(_x11, "XCloseDisplay", ctypes.c_int, _dp)
_XDefaultRootWindow = _proto(_x11, "XDefaultRootWindow", Window, _dp)
_XInternAtom = _proto(_x11, "XInternAtom", Atom, _dp, ctypes.c_char_p, ctypes.c_int)
_XGetAtomName = _proto(_x11, "XGetAtomName", ctypes.c_void_p, _dp, Atom)
_XFree = _proto(_x11, "XFree", ctypes.c_int, ctypes.c_void_p)
_XGetWindowProperty = _proto(
    _x11, "XGetWindowProperty", ctypes.c_int, _dp, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p))
_XQueryTree = _proto(
    _x11, "XQueryTree", ctypes.c_int, _dp, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
    ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint))
_XGetWindowAttributes = _proto(_x11, "XGetWindowAttributes", ctypes.c_int, _dp, Window,
                               ctypes.POINTER(XWindowAttributes))
_XTranslateCoordinates = _proto(
    _x11, "XTranslateCoordinates", ctypes.c_int, _dp, Window, Window, ctypes.c_int, ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window))
_XGetImage = _proto(_x11, "XGetImage", ctypes.POINTER(XImage), _dp, Window, ctypes.c_int, ctypes.c_int,
                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
_XSync = _proto(_x11, "XSync", ctypes.c_int, _dp, ctypes.c_int)
_XFlush = _proto(_x11, "XFlush", ctypes.c_int, _dp)
_XConnectionNumber = _proto(_x11, "XConnectionNumber", ctypes.c_int, _dp)
_XSelectInput = _proto(_x11, "XSelectInput", ctypes.c_int, _dp, Window, ctypes.c_long)
_XPending = _proto(_x11, "XPending", ctypes.c_int, _dp)
_XNextEvent = _proto(_x11, "XNextEvent", ctypes.c_int, _dp, ctypes.POINTER(XEvent))
_XSendEvent = _proto(_x11, "XSendEvent", ctypes.c_int, _dp, Window, ctypes.c_int, ctypes.c_long,
                     ctypes.POINTER(XEvent))
_XResizeWindow = _proto(_x11, "XResizeWindow", ctypes.c_int, _dp, Window, ctypes.c_uint, ctypes.c_uint)
_XKeysymToKeycode = _proto(_x11, "XKeysymToKeycode", ctypes.c_ubyte, _dp, ctypes.c_ulong)
_XStringToKeysym = _proto(_x11, "XStringToKeysym", ctypes.c_ulong, ctypes.c_char_p)
_XSetErrorHandler = _proto(_x11, "XSetErrorHandler", ctypes.c_void_p, _ErrorHandler)
_XCreateFontCursor = _proto(_x11, "XCreateFontCursor", ctypes.c_ulong, _dp, ctypes.c_uint)
_XCreateWindow = _proto(
    _x11, "XCreateWindow", Window, _dp, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
    ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
    ctypes.POINTER(XSetWindowAttributes))
_XMapRaised = _proto(_x11, "XMapRaised", ctypes.c_int, _dp, Window)
_XDestroyWindow = _proto(_x11, "XDestroyWindow", ctypes.c_int, _dp, Window)
_XFixesGetCursorImage = _proto(_xfixes, "XFixesGetCursorImage", ctypes.POINTER(XFixesCursorImage), _dp)
_XFixesQueryExtension = _proto(_xfixes, "XFixesQueryExtension", ctypes.c_int, _dp,
                               ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int))
_XTestFakeMotionEvent = _proto(_xtst, "XTestFakeMotionEvent", ctypes.c_int, _dp, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong)
_XTestFakeButtonEvent = _proto(_xtst, "XTestFakeButtonEvent", ctypes.c_int, _dp, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_ulong)
_XSetInputFocus = _proto(_x11, "XSetInputFocus", ctypes.c_int, _dp, Window, ctypes.c_int, ctypes.c_ulong)
_XTestFakeKeyEvent = _proto(_xtst, "XTestFakeKeyEvent", ctypes.c_int, _dp, ctypes.c_uint, ctypes.c_int,
                            ctypes.c_ulong)


_xdamage = None


def _damage_library():
    """libXdamage, loaded on first use: only the watching of new windows needs it."""
    global _xdamage, _XDamageQueryExtension, _XDamageCreate
    if _xdamage is None:
        _xdamage = ctypes.CDLL("libXdamage.so.1")
        _XDamageQueryExtension = _proto(_xdamage, "XDamageQueryExtension", ctypes.c_int, _dp,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int))
        _XDamageCreate = _proto(_xdamage, "XDamageCreate", ctypes.c_ulong, _dp, ctypes.c_ulong, ctypes.c_int)
    return _xdamage


class XError(Exception):
    pass


# Xlib's default error handler exits the process; a window that vanishes while a test looks
# at it must turn into a test failure instead, so errors are only counted here.
_error_count = [0]


@_ErrorHandler
def _on_error(_display, _event):
    _error_count[0] += 1
    return 0


_XSetErrorHandler(_on_error)


class Display:
    """One connection to an X server."""

    def __init__(self, name):
        self.name = name
        self._dpy = _XOpenDisplay(name.encode())
        if not self._dpy:
            raise XError("cannot open display %s" % name)
        self.root = _XDefaultRootWindow(self._dpy)
        self._atoms = {}
        self._fixes = None
        self.damage_notify = None

    def close(self):
        if self._dpy:
            _XCloseDisplay(self._dpy)
            self._dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def sync(self):
        _XSync(self._dpy, 0)

    def _checked(self, action):
        """Runs action, syncs, and raises XError if the server reported an error meanwhile."""
        before = _error_count[0]
        result = action()
        _XSync(self._dpy, 0)
        if _error_count[0] != before:
            raise XError("X request failed")
        return result

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _XInternAtom(self._dpy, name.encode(), 0)
        return self._atoms[name]

    def atom_name(self, atom):
        ptr = _XGetAtomName(self._dpy, atom)
        if not ptr:
            return None
        try:
            return ctypes.cast(ptr, ctypes.c_char_p).value.decode()
        finally:
            _XFree(ptr)

    # Windows and properties.

    def get_property(self, window, name):
        """Returns (type_name, format, bytes or list of ints) or None when the property is absent."""
        actual_type = Atom()
        actual_format = ctypes.c_int()
        nitems = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        before = _error_count[0]
        status = _XGetWindowProperty(self._dpy, window, self.atom(name), 0, 1 << 20, 0, AnyPropertyType,
                                     ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(nitems),
                                     ctypes.byref(after), ctypes.byref(data))
        _XSync(self._dpy, 0)
        if status != 0 or _error_count[0] != before:
            raise XError("cannot read %s of window 0x%x" % (name, window))
        try:
            if actual_type.value == 0:
                return None
            fmt = actual_format.value
            n = nitems.value
            if fmt == 8:
                value = ctypes.string_at(data, n)
            elif fmt == 16:
                value = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_short))[:n])
            else:
                value = list(ctypes.cast(data, _c_ulong_p)[:n])
            return self.atom_name(actual_type.value), fmt, value
        finally:
            if data:
                _XFree(data)

    def children(self, window=None):
        root_ret = Window()
        parent_ret = Window()
        kids = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _XQueryTree(self._dpy, window or self.root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                           ctypes.byref(kids), ctypes.byref(count)):
            return []
        try:
            return [kids[i] for i in range(count.value)]
        finally:
            if kids:
                _XFree(kids)

    def attributes(self, window):
        attrs = XWindowAttributes()
        ok = self._checked(lambda: _XGetWindowAttributes(self._dpy, window, ctypes.byref(attrs)))
        if not ok:
            raise XError("no attributes for window 0x%x" % window)
        return attrs

    def is_viewable(self, window):
        try:
            return self.attributes(window).map_state == IsViewable
        except XError:
            return False

    def size(self, window):
        attrs = self.attributes(window)
        return attrs.width, attrs.height

    def windows_of_pid(self, pid, viewable_only=True):
        """Top-level windows whose _NET_WM_PID is pid (SDL sets it), mapped ones only by default."""
        found = []
        for w in self.children():
            try:
                prop = self.get_property(w, "_NET_WM_PID")
            except XError:
                continue
            if prop and prop[2] and prop[2][0] == pid:
                if not viewable_only or self.is_viewable(w):
                    found.append(w)
        return found

    def window_name(self, window):
        prop = self.get_property(window, "_NET_WM_NAME")
        return prop[2].decode("utf-8") if prop else None

    def wm_name(self, window):
        """WM_NAME as (type name, raw bytes)."""
        prop = self.get_property(window, "WM_NAME")
        return (prop[0], prop[2]) if prop else (None, None)

    def to_root(self, window, x, y):
        rx = ctypes.c_int()
        ry = ctypes.c_int()
        child = Window()
        self._checked(lambda: _XTranslateCoordinates(self._dpy, window, self.root, x, y, ctypes.byref(rx),
                                                     ctypes.byref(ry), ctypes.byref(child)))
        return rx.value, ry.value

    def resize(self, window, width, height):
        self._checked(lambda: _XResizeWindow(self._dpy, window, width, height))

    def send_delete_window(self, window):
        """Asks the window to close, as a window manager does when the user clicks its close box."""
        event = XEvent()
        event.xclient.type = ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data.l[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data.l[1] = 0  # CurrentTime
        self._checked(lambda: _XSendEvent(self._dpy, window, 0, NoEventMask, ctypes.byref(event)))

    # Events: new top-level windows and drawing in them, read as they come.

    def watch_new_windows(self):
        """From now on, next_event reports top-level windows being created and mapped, and
        watch_damage makes drawing in a window an event too."""
        _damage_library()
        base, err = ctypes.c_int(), ctypes.c_int()
        if not _XDamageQueryExtension(self._dpy, ctypes.byref(base), ctypes.byref(err)):
            raise XError("the X server has no DAMAGE extension")
        self.damage_notify = base.value
        _XSelectInput(self._dpy, self.root, SubstructureNotifyMask)
        self.sync()

    def watch_damage(self, window):
        """Drawing in window becomes an event. A window that is already gone is left out: the
        sync makes its error arrive here, not in a later request that would then seem to fail."""
        _XDamageCreate(self._dpy, window, DamageReportRawRectangles)
        _XSync(self._dpy, 0)

    def next_event(self, deadline):
        """The next event and the monotonic time it was read, or None at the deadline."""
        fd = _XConnectionNumber(self._dpy)
        while not _XPending(self._dpy):
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)
        event = XEvent()
        _XNextEvent(self._dpy, ctypes.byref(event))
        return event, time.monotonic()

    def drain(self):
        """Drops the events that have come so far."""
        event = XEvent()
        while _XPending(self._dpy):
            _XNextEvent(self._dpy, ctypes.byref(event))

    # Pixels.

    def pixel(self, window, x, y):
        """The (r, g, b) at window coordinates, or None when the window cannot be read."""
        try:
            return self.get_image(window, x, y, 1, 1).pixel(0, 0)
        except XError:
            return None

    def get_image(self, window, x, y, width, height):
        """The window's pixels in the rectangle as an Image (RGB)."""
        before = _error_count[0]
        ptr = _XGetImage(self._dpy, window, x, y, width, height, AllPlanes, ZPixmap)
        _XSync(self._dpy, 0)
        if not ptr or _error_count[0] != before:
            raise XError("XGetImage failed on window 0x%x" % window)
        try:
            img = ptr.contents
            if img.bits_per_pixel != 32:
                raise XError("unexpected %d bits per pixel" % img.bits_per_pixel)
            raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            masks = (img.red_mask, img.green_mask, img.blue_mask)
            return Image.from_xdata(raw, img.width, img.height, img.bytes_per_line, masks, img.byte_order)
        finally:
            # XDestroyImage is a macro over the image's own destroy function.
            destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))(ptr.contents.f[0])
            destroy(ptr)

    # Cursor.

    def cursor_image(self):
        """The cursor the server shows now, as a hashable (width, height, xhot, yhot, pixels) tuple."""
        if self._fixes is None:
            ev = ctypes.c_int()
            err = ctypes.c_int()
            self._fixes = bool(_XFixesQueryExtension(self._dpy, ctypes.byref(ev), ctypes.byref(err)))
            if not self._fixes:
                raise XError("no XFIXES extension")
        ptr = _XFixesGetCursorImage(self._dpy)
        if not ptr:
            raise XError("XFixesGetCursorImage failed")
        try:
            c = ptr.contents
            n = c.width * c.height
            # Only the low 32 bits of each pixel hold ARGB.
            pixels = tuple(p & 0xFFFFFFFF for p in c.pixels[:n])
            return CursorShape(c.width, c.height, c.xhot, c.yhot, pixels)
        finally:
            _XFree(ptr)

    def font_cursor_shape(self, shape, at=(0, 0)):
        """The image of an X font cursor (e.g. XC_hand2), read by showing it on a window of our own."""
        attrs = XSetWindowAttributes()
        attrs.override_redirect = 1
        attrs.cursor = _XCreateFontCursor(self._dpy, shape)
        CWOverrideRedirect = 1 << 9
        CWCursor = 1 << 14
        win = _XCreateWindow(self._dpy, self.root, at[0], at[1], 16, 16, 0, 0, 1, None,
                             CWOverrideRedirect | CWCursor, ctypes.byref(attrs))
        _XMapRaised(self._dpy, win)
        self.sync()
        try:
            self.move_pointer(at[0] + 8, at[1] + 8)
            deadline = time.monotonic() + 3
            shape_seen = None
            while time.monotonic() < deadline:
                time.sleep(0.05)
                shape_seen = self.cursor_image()
                if shape_seen == self.cursor_image():
                    break
            return shape_seen
        finally:
            _XDestroyWindow(self._dpy, win)
            self.sync()

    # Input.

    def move_pointer(self, x, y):
        _XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        self.sync()

    def button(self, number, down):
        _XTestFakeButtonEvent(self._dpy, number, 1 if down else 0, 0)
        self.sync()

    def press(self, number=1):
        """Presses the button where the pointer is; returns the monotonic time just before sending."""
        t = time.monotonic()
        _XTestFakeButtonEvent(self._dpy, number, 1, 0)
        _XFlush(self._dpy)
        return t

    def release(self, number=1):
        self.button(number, False)

    def click(self, number=1, hold=0.03):
        """Presses and releases the button; returns the monotonic time just before the press was sent."""
        t = time.monotonic()
        self.button(number, True)
        time.sleep(hold)
        self.button(number, False)
        return t

    def _keycode(self, keysym_name):
        keysym = _XStringToKeysym(keysym_name.encode())
        if not keysym:
            raise XError("unknown keysym %s" % keysym_name)
        code = _XKeysymToKeycode(self._dpy, keysym)
        if not code:
            raise XError("no keycode for %s" % keysym_name)
        return code

    def key(self, keysym_name, hold=0.03, modifiers=()):
        """Presses and releases a key, with modifier keys (keysym names such as Shift_L) held round it."""
        held = [self._keycode(m) for m in modifiers]
        code = self._keycode(keysym_name)
        for m in held:
            _XTestFakeKeyEvent(self._dpy, m, 1, 0)
        _XTestFakeKeyEvent(self._dpy, code, 1, 0)
        self.sync()
        time.sleep(hold)
        _XTestFakeKeyEvent(self._dpy, code, 0, 0)
        for m in reversed(held):
            _XTestFakeKeyEvent(self._dpy, m, 0, 0)
        self.sync()

    def focus(self, window):
        """Gives the window the keyboard focus, as a window manager does when it is clicked."""
        self._checked(lambda: _XSetInputFocus(self._dpy, window, 2, 0))  # RevertToParent, CurrentTime


class CursorShape(tuple):
    """(width, height, xhot, yhot, pixels); equal shapes look the same on screen."""

    def __new__(cls, width, height, xhot, yhot, pixels):
        return super().__new__(cls, (width, height, xhot, yhot, pixels))

    @property
    def width(self):
        return self[0]

    @property
    def height(self):
        return self[1]

    def __repr__(self):
        opaque = sum(1 for p in self[4] if p >> 24)
        return "CursorShape(%dx%d, hot=(%d,%d), %d opaque pixels, hash=%08x)" % (
            self[0], self[1], self[2], self[3], opaque, hash(self[4]) & 0xFFFFFFFF)
