"""Starts a windowed program, times until its window is mapped and painted, and closes it again."""

import os
import subprocess
import time

from harness import procfs
from .servers import xlib

# Both programs paint this pixel orange: the top-left of the tuner's G square (clear of the
# letter), and anywhere in the reference's window.
CHECK_PIXEL = (45, 278)
ORANGE = (255, 168, 0)


class Program:
    def __init__(self, x, argv, env):
        self.x = x
        self.argv = argv
        self.env = env
        self.proc = None
        self.window = None
        self.map_s = None
        self.paint_s = None
        self.cpu_s = self.runqueue_s = self.faults = None

    @property
    def pid(self):
        return self.proc.pid

    def start(self, timeout=15.0):
        """Starts the program and returns once its window shows the check pixel in orange.

        Every top-level window is watched for drawing from the moment it is created, so a
        paint is seen whether it comes before or after the window is mapped."""
        self.x.drain()
        t0 = time.monotonic()
        self.proc = subprocess.Popen(self.argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        created = set()
        deadline = t0 + timeout
        while self.paint_s is None:
            got = self.x.next_event(deadline)
            if got is None:
                self.kill()
                raise RuntimeError("%s showed no painted window within %.0f s" % (self.argv[0], timeout))
            event, t = got
            if event.type == xlib.CreateNotify and event.xcreatewindow.parent == self.x.root:
                created.add(event.xcreatewindow.window)
                self.x.watch_damage(event.xcreatewindow.window)
            elif event.type == xlib.MapNotify and event.xmap.window in created and self.window is None:
                self.window = event.xmap.window
                self.map_s = t - t0
                self._check_paint(t, t0)
            elif event.type == self.x.damage_notify and self.window is not None \
                    and event.xdamage.drawable == self.window:
                self._check_paint(t, t0)
        return self

    def _check_point(self):
        # The tuner draws its picture at the scale GDK_SCALE sets (start-up at 2x is measured so);
        # the reference is orange throughout.
        if os.path.basename(self.argv[0]) != "violin-tuner":
            return CHECK_PIXEL
        scale = int(self.env.get("GDK_SCALE") or 1)
        return CHECK_PIXEL[0] * scale, CHECK_PIXEL[1] * scale

    def _check_paint(self, t, t0):
        if self.x.pixel(self.window, *self._check_point()) == ORANGE:
            self.paint_s = t - t0
            # How much of the wait was the program's own work, and how much waiting for a CPU.
            self.cpu_s, self.runqueue_s = (ns / 1e9 for ns in procfs.scheduler_ns(self.pid))
            self.faults = procfs.minor_faults(self.pid)

    def click(self, x, y, hold=0.05):
        """Moves the pointer to client coordinates, then presses there; returns the press time."""
        rx, ry = self.x.to_root(self.window, x, y)
        self.x.move_pointer(rx, ry)
        time.sleep(0.1)
        t = self.x.press()
        time.sleep(hold)
        self.x.release()
        return t

    def close(self, timeout=10.0):
        """Asks the window to close as a window manager would; returns the seconds until exit."""
        t = time.monotonic()
        self.x.send_delete_window(self.window)
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise RuntimeError("%s did not exit after its window was closed" % self.argv[0])
        return time.monotonic() - t

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
