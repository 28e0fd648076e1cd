"""Closes a window the way a window manager does, by sending it WM_DELETE_WINDOW.

Usage: python3 xclose.py WINDOW_ID   (decimal or 0x hex; the display comes from $DISPLAY)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness.xlib import Display, XError  # noqa: E402


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    display = os.environ.get("DISPLAY")
    if not display:
        sys.stderr.write("xclose: DISPLAY is not set\n")
        return 2
    try:
        with Display(display) as x:
            x.send_delete_window(int(argv[1], 0))
    except (ValueError, XError) as error:
        sys.stderr.write("xclose: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
