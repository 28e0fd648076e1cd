"""The cursor shapes the tuner should show, and waiting for the one it shows at a point."""

import time

from . import xlib
from .tuner import wait_for


class Cursors:
    """Reference images: the hand an X program gets by asking for the pointing hand, the arrow,
    and the root window's own cursor (what a window shows when it asks for none). Taken at the
    far corner of the screen, away from the tuner's window."""

    def __init__(self, x, corner=(2100, 1300)):
        self.x = x
        self.hand = x.font_cursor_shape(xlib.XC_hand2, at=corner)
        self.arrow = x.font_cursor_shape(xlib.XC_left_ptr, at=corner)
        x.move_pointer(corner[0] + 90, corner[1] + 90)
        time.sleep(0.2)
        self.root = x.cursor_image()

    def is_arrow(self, shape):
        return shape in (self.arrow, self.root)

    def at(self, tuner, point, hand, timeout=3):
        """Moves to point in tuner's window and waits for the hand (or the arrow); returns the shape seen last."""
        tuner.move_to(*point)
        want = (lambda s: s == self.hand) if hand else self.is_arrow
        shape = wait_for(lambda: (lambda s: s if want(s) else None)(self.x.cursor_image()), timeout)
        return shape or self.x.cursor_image()
