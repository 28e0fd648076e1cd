"""One test module's world: its own Xvfb, sound server and X connection, and a TestCase base.

The sound server is PulseAudio, or PipeWire with its PulseAudio server when VT_SOUND_SERVER=pipewire.
"""

import os
import shutil
import tempfile
import unittest

from . import audio, paths, png, servers, tuner
from .image import Image
from .xlib import Display


class Session:
    def __init__(self, with_sound=True, sound_server=None):
        """sound_server names the server ("pulse" or "pipewire"); by default VT_SOUND_SERVER's."""
        self.with_sound = with_sound
        self.sound_server = sound_server
        self.xvfb = None
        self.pulse = None
        self.x = None
        self.prefix = None
        self._picture = None
        self.config_home = None

    def start(self):
        try:
            # The tuner remembers the player's choices in the user's configuration folder; each
            # session has one of its own, so that no test reads another's or the user's own.
            self.config_home = tempfile.mkdtemp(prefix="vt-config-")
            self.xvfb = servers.Xvfb().start()
            self.x = Display(self.xvfb.display)
            if self.with_sound:
                self.pulse = servers.sound_server_class(self.sound_server)().start()
            if paths.windows():
                from . import wine
                self.prefix = wine.Prefix(self).start()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        if self.prefix:
            self.prefix.stop()
            self.prefix = None
        if self.x:
            self.x.close()
            self.x = None
        if self.pulse:
            self.pulse.stop()
            self.pulse = None
        if self.xvfb:
            self.xvfb.stop()
            self.xvfb = None
        if self.config_home:
            shutil.rmtree(self.config_home, ignore_errors=True)
            self.config_home = None

    def env(self):
        env = {"DISPLAY": self.xvfb.display, "SDL_AUDIODRIVER": "pulseaudio" if self.pulse else "dummy",
               "XDG_CONFIG_HOME": self.config_home}
        if self.pulse:
            env.update(self.pulse.env())
        if self.prefix:
            env.update(self.prefix.env())
        return env

    def wrapper(self):
        """What the tuner is started through: Wine for the Windows build, nothing for Linux's."""
        if not paths.windows():
            return []
        from . import wine
        return [wine.WINE]

    @property
    def start_timeout(self):
        # Wine starts a program more slowly than Linux does.
        return 60 if paths.windows() else 20

    def settings_file(self):
        """Where the tuner keeps the player's choices in this session."""
        if self.prefix:
            user = os.environ.get("USER") or "root"
            return os.path.join(self.prefix.path, "drive_c", "users", user, "AppData", "Roaming", "Violin Tuner",
                                "settings.ini")
        return os.path.join(self.config_home, "violin-tuner", "settings.ini")

    def picture(self):
        if self._picture is None:
            self._picture = Image(*png.read_rgb(paths.background_png()))
        return self._picture

    def recorder(self, **options):
        return audio.Recorder(self.pulse.env(), **options)


_session = None


def linux_only(reason):
    """Skips a test when the tests drive the Windows build under Wine: it checks Linux's own ways."""
    return unittest.skipIf(paths.windows(), "Linux only: " + reason)


def skip_reason(with_sound=True):
    if paths.windows():
        from . import wine
        if wine.skip_reason():
            return wine.skip_reason()
    needed = ["Xvfb"] + (servers.sound_server_tools() if with_sound else [])
    missing = servers.missing_tools(*needed)
    # A tuner that is not built is a failure (see TunerTestCase.setUp), not a reason to skip.
    return "not installed: " + ", ".join(missing) if missing else None


def start_module(with_sound=True):
    """For setUpModule: starts the servers, or skips the module when they are not installed."""
    global _session
    reason = skip_reason(with_sound)
    if reason:
        raise unittest.SkipTest(reason)
    _session = Session(with_sound).start()
    return _session


def stop_module():
    global _session
    if _session:
        _session.stop()
        _session = None


class TunerTestCase(unittest.TestCase):
    """Starts tuners on the module's servers and makes sure each one is gone after its test."""

    def setUp(self):
        self.session = _session
        self._problems_at_start = self._problems()
        self.assertTrue(os.access(paths.tuner(), os.X_OK), "the tuner is not built: %s" % paths.tuner())

    def launch(self, exe=None, shortfalls_expected=False, **kwargs):
        """A run of the tuner, stopped after the test. On a sound server, the server must never
        have run short of its stream (told by the tuner itself) unless the test means it to."""
        t = tuner.Tuner(self.session, exe=exe, **kwargs)

        def finish():
            t.stop(keep_as=self.id().split(".")[-1] if self._failed() else None)
            if self.session.pulse and not shortfalls_expected:
                self.assertEqual(t.shortfalls(), [], "the sound server ran short of the tuner's stream (kind, "
                                 "seconds on CLOCK_MONOTONIC_RAW); the tuner said:\n" + t.output[-3000:])
        self.addCleanup(finish)
        return t

    def run(self, result=None):
        self._result = result
        return super().run(result)

    def _problems(self):
        # Failed subtests are counted here as they happen; the test itself is judged only later.
        result = getattr(self, "_result", None)
        if result is None or not hasattr(result, "failures"):
            return None
        return len(result.failures) + len(result.errors)

    def _failed(self):
        # Where the runner keeps no count, every output is kept.
        now = self._problems()
        return now is None or now != getattr(self, "_problems_at_start", None)

    def show(self, exe=None, **kwargs):
        return self.launch(exe, **kwargs).start_and_show()

    def record(self, **options):
        try:
            rec = self.session.recorder(**options).start()
        except RuntimeError as e:
            raise RuntimeError("%s\nthe sound server's log ends:\n%s" % (e, self.session.pulse.log())) from None
        self.addCleanup(rec.__exit__)
        return rec

    def temp_dir(self, prefix="vt-e2e-"):
        import shutil
        import tempfile
        d = tempfile.mkdtemp(prefix=prefix)
        self.addCleanup(shutil.rmtree, d, True)
        return d

    def keep_server_log(self, name):
        """Keeps the sound server's log so far beside the screenshots; returns where."""
        server = self.session.pulse.name
        path = os.path.join(paths.output_dir(), (name if name.startswith(server + "-") else server + "-" + name) + ".log")
        shutil.copyfile(self.session.pulse.log_path, path)
        return path

    def keep_capture(self, capture, name):
        """Keeps the recording beside the screenshots, for a listen when a check fails. The
        sound server's name goes in front, as the same module runs on each server."""
        server = self.session.pulse.name if self.session.pulse else "silent"
        prefix = "" if name.startswith(server + "-") else server + "-"
        path = os.path.join(paths.output_dir(), prefix + name + ".wav")
        capture.save_wav(path)
        return path
