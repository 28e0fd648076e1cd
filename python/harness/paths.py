"""Where the programs under test and the project's files are."""

import os

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TONE_FILES = ("g.wav", "d1.wav", "a1.wav", "e2.wav")


def bin_dir():
    return os.environ.get("VT_BIN_DIR") or os.path.join(SOURCE_DIR, "build", "bin")


def windows():
    """Whether the tests drive the Windows build under Wine (VT_PLATFORM=wine) instead of the Linux one."""
    return os.environ.get("VT_PLATFORM") == "wine"


def windows_build_dir():
    return os.environ.get("VT_WINDOWS_BUILD_DIR") or os.path.join(SOURCE_DIR, "build-windows")


def tuner():
    if windows():
        return os.path.join(windows_build_dir(), "bin", "violin-tuner.exe")
    return os.path.join(bin_dir(), "violin-tuner")


def tone_dir():
    """Where the tones of the tuner under test lie: beside it."""
    return os.path.dirname(tuner())


def tuner_nolayout():
    return os.path.join(bin_dir(), "violin-tuner-nolayout")


def tuner_presserror():
    """A test build whose marks raise an error when pressed, shown in the error box."""
    return os.path.join(bin_dir(), "violin-tuner-presserror")


def pitch_probe():
    """The tests' pitch measurer, built with them; without it no pitch can be checked."""
    path = os.path.join(bin_dir(), "pitch-probe")
    if not os.access(path, os.X_OK):
        raise FileNotFoundError("pitch-probe is not built (looked for %s): build the tests' targets first" % path)
    return path


def background_png():
    return os.path.join(SOURCE_DIR, "resources", "background.png")


def background_2x_png():
    """The picture's render for screens of twice the density."""
    return os.path.join(SOURCE_DIR, "resources", "background-2x.png")


def output_dir():
    """Where screenshots and failing recordings go: beside the binaries, out of the source tree."""
    path = os.environ.get("VT_E2E_OUTPUT") or os.path.join(os.path.dirname(bin_dir()), "e2e-output")
    os.makedirs(path, exist_ok=True)
    return path
