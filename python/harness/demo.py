"""Shows the tuner on a private virtual X server, saves a screenshot of its window, then closes
the window the way a user would and checks that the program ends cleanly. The server and the
tuner are started as the end-to-end tests start them.

Usage: python3 -m harness.demo TUNER SCREENSHOT   (python/ on PYTHONPATH; scripts/run.sh runs it
when there is no display)
"""

import sys

from . import session
from .tuner import Tuner


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    exe, shot = argv[1], argv[2]
    world = session.Session(with_sound=False).start()
    tuner = Tuner(world, exe=exe)
    try:
        tuner.start_and_show()
        tuner.grab().save_png(shot)
        print("Window: %s" % world.x.window_name(tuner.window))
        print("Screenshot saved to %s" % shot)
        tuner.close()
        status = tuner.wait_exit(10)
        if status is None:
            print("The tuner was still running 10 s after its window was closed; stopping it.", file=sys.stderr)
            return 1
        print("The tuner closed with exit code %d." % status)
        if status != 0:
            print(tuner.log(), file=sys.stderr)
        return status
    except AssertionError as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        tuner.stop()
        world.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
