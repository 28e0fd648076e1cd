"""The Windows build under Wine: a private prefix per test module, on the module's own X server
and sound server, and tuners started in it through the same Tuner class as on Linux.

Wine's PulseAudio driver plays to the module's sound server (PULSE_SERVER), and the program's
SDL reaches it through WASAPI, as it reaches Windows' audio service on Windows.
"""

import os
import re
import shutil
import subprocess
import unittest

from . import paths, servers, tuner

WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
# Where Wine reads the screen's dots per inch from when a program starts.
DPI_KEY = r"HKCU\Control Panel\Desktop"
# Where Wine lists its outputs, and where its PulseAudio driver keeps the user's choice of default.
RENDER_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render"
DRIVER_KEY = r"HKCU\Software\Wine\Drivers\winepulse.drv"


def windows_path(path):
    """The Windows name of a Unix path: Wine's drive Z: is the root of the Unix file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def build_dir():
    return paths.windows_build_dir()


def tuner_exe():
    return os.path.join(build_dir(), "bin", "violin-tuner.exe")


def skip_reason():
    if not os.path.exists(WINE):
        return "Wine is not installed"
    missing = servers.missing_tools("Xvfb")
    return "not installed: " + ", ".join(missing) if missing else None


class Prefix:
    """A Wine prefix of its own under the Windows build tree, made for one session and removed after it."""

    def __init__(self, session):
        self.session = session
        self.path = os.path.join(build_dir(), "wine", "e2e-%d" % os.getpid())

    def env(self):
        env = {"WINEPREFIX": self.path, "WINEARCH": "win64", "WINEDEBUG": "-all",
               # Neither the .NET runtime nor the HTML engine is needed; Wine would offer to fetch them.
               "WINEDLLOVERRIDES": "mscoree,mshtml=",
               # SDL for Windows has no driver of that name; WASAPI is Windows' own audio interface.
               "SDL_AUDIODRIVER": "wasapi",
               # Wine's PulseAudio driver asks the server for a queue of three of its periods but
               # lets the stream start on its first bytes, and a program that writes one period
               # at a time, as SDL does, then runs the server dry at once; Wine pads the queue
               # with silence up to the whole target after that, which is heard as a dropout
               # early in the first tone. With the latency set to that same target, the server
               # waits for two periods before it starts the stream, and nothing runs dry; a
               # longer one only makes the padding, and so the dropout, longer. The gap tests
               # measure both players through the same driver.
               "PULSE_LATENCY_MSEC": "60"}
        return env

    def full_env(self):
        """The whole environment of a program in this prefix, on the session's servers."""
        env = dict(os.environ)
        env.update(self.session.env())
        env.update(self.env())
        return env

    def _run(self, *argv, timeout=300):
        subprocess.run(list(argv), env=self.full_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)

    def run(self, *argv, timeout=120, wait=True):
        """Runs a Windows program in this prefix and returns its CompletedProcess, its output
        captured; with wait, once every program it started has ended too."""
        env = self.full_env()
        result = subprocess.run([WINE, *argv], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if wait:
            subprocess.run([WINESERVER, "-w"], env=env, timeout=timeout)
        return result

    def start(self):
        shutil.rmtree(self.path, ignore_errors=True)
        os.makedirs(self.path)
        # Made now, once, rather than by the first tuner under a test's time limit.
        self._run(WINE, "wineboot", "--init")
        self._run(WINESERVER, "-w")
        return self

    def stop(self):
        self._run(WINESERVER, "-k", timeout=30)
        shutil.rmtree(self.path, ignore_errors=True)

    def set_screen_dpi(self, dpi):
        """Sets the screen's dots per inch as the display settings do, for programs started after it."""
        self._run(WINE, "reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self._run(WINESERVER, "-w")

    def render_device(self, name):
        """The id Windows programs know an output by, for the output Wine lists under `name`, or
        None. Wine lists the sound server's sinks once a program in the prefix has opened sound."""
        listed = self.run("reg", "query", RENDER_KEY, "/s", wait=False).stdout.decode(errors="replace")
        device = None
        for line in listed.splitlines():
            key = re.match(r"HKEY_LOCAL_MACHINE\\.*\\Render\\(\{[0-9A-Fa-f-]+\})", line.strip())
            if key:
                device = key.group(1)
            elif device and line.split("REG_SZ")[-1].strip() == name and "REG_SZ" in line:
                return "{0.0.0.00000000}." + device
        return None

    def set_default_output(self, device):
        """Makes `device` the default output, as Windows' sound settings (winecfg under Wine) do;
        None gives the choice back to the system."""
        if device is None:
            self._run(WINE, "reg", "delete", DRIVER_KEY, "/v", "DefaultOutput", "/f")
        else:
            self._run(WINE, "reg", "add", DRIVER_KEY, "/v", "DefaultOutput", "/t", "REG_SZ", "/d", device, "/f")

    def launch(self, testcase, exe=None, env=None, **kwargs):
        """A Tuner running the Windows executable in this prefix, stopped after the test."""
        t = tuner.Tuner(self.session, exe=exe or tuner_exe(), wrapper=[WINE], env=dict(self.env(), **(env or {})),
                        **kwargs)
        testcase.addCleanup(lambda: t.stop(keep_as="wine-" + testcase.id().split(".")[-1]
                                           if testcase._failed() else None))
        return t


_prefix = None


def start_module(session_module, with_sound=True):
    """For setUpModule: the servers and the prefix, or a skip when Wine is missing."""
    global _prefix
    reason = skip_reason()
    if reason:
        raise unittest.SkipTest(reason)
    world = session_module.start_module(with_sound)
    # With VT_PLATFORM=wine the session has made the prefix already.
    _prefix = world.prefix or Prefix(world).start()
    return _prefix


def stop_module(session_module):
    global _prefix
    if _prefix and _prefix is not getattr(session_module._session, "prefix", None):
        _prefix.stop()
    _prefix = None
    session_module.stop_module()


def prefix():
    return _prefix
