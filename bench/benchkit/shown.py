"""Starts a windowed program on a session's servers and times it until its window is mapped and painted."""

import os
import time

from harness import procfs, tuner, xlib

# Both programs paint this pixel orange: the top-left of the tuner's G square (clear of the
# letter), and anywhere in the reference's window.
CHECK_PIXEL = (45, 278)
ORANGE = (255, 168, 0)


def program(session, argv, env=None, args=()):
    """A harness Tuner that runs argv (a wrapper such as wine64, then the executable) with `args` after
    it on the session's servers."""
    return tuner.Tuner(session, exe=argv[-1], wrapper=list(argv[:-1]), env=env, args=args)


def _check_point(run):
    # The tuner draws its picture at the scale GDK_SCALE sets; the reference is orange throughout.
    if not os.path.basename(run.exe).startswith("violin-tuner"):
        return CHECK_PIXEL
    scale = int(run.env.get("GDK_SCALE") or 1)
    return CHECK_PIXEL[0] * scale, CHECK_PIXEL[1] * scale


def start_shown(run, timeout=15.0):
    """Starts the program and returns once its window shows the check pixel in orange: a dict of
    the seconds to the window mapped (map) and painted (paint), the seconds it spent on a CPU
    (cpu) and waiting for one (runqueue) until then, and its minor page faults (faults).

    Every top-level window is watched for drawing from the moment it is created, so a paint is
    seen whether it comes before or after the window is mapped. The session's X connection must
    watch new windows (Display.watch_new_windows)."""
    x = run.session.x
    x.drain()
    t0 = time.monotonic()
    run.start()
    created = set()
    deadline = t0 + timeout
    found = {}
    while "paint" not in found:
        got = x.next_event(deadline)
        if got is None:
            run.stop()
            raise RuntimeError("%s showed no painted window within %.0f s" % (run.exe, timeout))
        event, t = got
        if event.type == xlib.CreateNotify and event.xcreatewindow.parent == x.root:
            created.add(event.xcreatewindow.window)
            x.watch_damage(event.xcreatewindow.window)
            continue
        if event.type == xlib.MapNotify and event.xmap.window in created and run.window is None:
            run.window = event.xmap.window
            found["map"] = t - t0
        elif not (event.type == x.damage_notify and run.window is not None and event.xdamage.drawable == run.window):
            continue
        if x.pixel(run.window, *_check_point(run)) == ORANGE:
            found["paint"] = t - t0
            # How much of the wait was the program's own work, and how much waiting for a CPU.
            found["cpu"], found["runqueue"] = (ns / 1e9 for ns in procfs.scheduler_ns(run.pid))
            found["faults"] = procfs.minor_faults(run.pid)
    return found


def close(run, timeout=10.0):
    """Closes the window as a window manager would; a program that does not exit then is an error."""
    run.close()
    if run.wait_exit(timeout) is None:
        run.stop()
        raise RuntimeError("%s did not exit after its window was closed" % run.exe)
