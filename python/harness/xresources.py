"""The X server's resource database (RESOURCE_MANAGER), as desktops set it with xrdb."""

import subprocess


def load(display, text):
    """Replaces the database with text ("name: value" lines)."""
    subprocess.run(["xrdb", "-display", display, "-nocpp", "-load", "-"], input=text.encode(), check=True,
                   timeout=10)


def clear(display):
    subprocess.run(["xrdb", "-display", display, "-remove"], check=True, timeout=10)


def query(display):
    return subprocess.run(["xrdb", "-display", display, "-query"], check=True, timeout=10,
                          capture_output=True).stdout.decode()
