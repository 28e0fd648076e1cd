"""Starting the tuner on the private servers, finding its window and acting on it as a user would."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

from . import paths
from .xlib import XError

# Where the program's hot spots and picture are, in client coordinates.
CLIENT_SIZE = (729, 346)
PICTURE_SIZE = (729, 345)  # the picture is clipped to this; the last row is the window colour
WINDOW_COLOUR = (240, 240, 240)
MARK_SIZE = 33
# The name the tuner gives itself on the sound server.
SOUND_CLIENT = "Violin Tuner"
MARKS = {"G": (40, 272), "D": (128, 272), "A": (216, 272), "E": (304, 272)}
SQUARES = {"G": (43, 275), "D": (132, 275), "A": (219, 275), "E": (307, 275)}
SQUARE_SIZE = 28
SQUARE_COLOUR = (255, 168, 0)
LETTER_COLOUR = (1, 7, 145)
PITCH = {"G": 195.556, "D": 293.333, "A": 440.0, "E": 660.0}
TONE_FILE = {"G": "g.wav", "D": "d1.wav", "A": "a1.wav", "E": "e2.wav"}
CAPTION = "小提琴校音软件1.0 作者:Lorvanek"


def string_pitches(a4, temperament="pure"):
    """Each string's frequency for a pitch of A4, with pure fifths or in equal temperament."""
    if temperament == "equal":
        return {name: a4 * 2 ** (semitones / 12) for name, semitones in (("G", -14), ("D", -7), ("A", 0), ("E", 7))}
    return {"G": a4 * 4 / 9, "D": a4 * 2 / 3, "A": a4, "E": a4 * 3 / 2}


def mark_centre(name):
    x, y = MARKS[name]
    return x + MARK_SIZE // 2, y + MARK_SIZE // 2


def note_of(freq):
    """The mark whose pitch is within a quarter tone of freq, or None."""
    import math
    for name, f in PITCH.items():
        if freq == freq and abs(1200 * math.log2(freq / f)) < 50:
            return name
    return None


def wait_for(predicate, timeout, interval=0.05):
    """Polls predicate until it returns something true; returns that, or the last value on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def install_copy(directory, exe=None, tones=paths.TONE_FILES):
    """Copies the executable and the given tone files into directory (str or bytes); returns the exe path."""
    exe = exe or paths.tuner()
    os.makedirs(directory, exist_ok=True)
    target = os.path.join(directory, os.path.basename(exe) if isinstance(directory, str)
                          else os.fsencode(os.path.basename(exe)))
    shutil.copy2(exe, target)
    for name in tones:
        dest = os.path.join(directory, name if isinstance(directory, str) else os.fsencode(name))
        shutil.copy2(os.path.join(paths.tone_dir(), name), dest)
    return target


# What the tuner says on stderr when the sound server found nothing of its stream to play, or
# dropped sound it had written ahead: the kind, and when on CLOCK_MONOTONIC.
_SHORTFALL = re.compile(r"^Violin Tuner: sound server (underflow|overflow) \d+ at (\d+\.\d+) s", re.M)


def shortfalls_in(text):
    """(kind, seconds on CLOCK_MONOTONIC_RAW, the recordings' clock) of each shortfall told in text."""
    raw_ahead = time.clock_gettime(time.CLOCK_MONOTONIC_RAW) - time.clock_gettime(time.CLOCK_MONOTONIC)
    return [(m.group(1), float(m.group(2)) + raw_ahead) for m in _SHORTFALL.finditer(text)]


def _read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Tuner:
    """One run of the tuner (or of its test-only variants) on a Session's servers."""

    def __init__(self, session, exe=None, cwd=None, env=None, wrapper=None, args=()):
        self.session = session
        self.exe = exe or paths.tuner()
        self.args = list(args)
        self.cwd = cwd
        self.extra_env = env or {}
        # Under Wine the session starts the Windows build through Wine, in its own prefix.
        self.wrapper = wrapper if wrapper is not None else getattr(session, "wrapper", list)()
        self.proc = None
        self.window = None
        self.log_path = None
        self.env = None
        self.output = ""  # all the program said, once stopped

    def start(self):
        env = dict(os.environ)
        env.update(self.session.env())
        env.update(self.extra_env)
        self.env = env
        fd, self.log_path = tempfile.mkstemp(prefix="vt-tuner-", suffix=".log")
        with os.fdopen(fd, "wb") as log:
            self.proc = subprocess.Popen(self.wrapper + [self.exe] + self.args, cwd=self.cwd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def sanitizer_reports(self):
        """The files the sanitizers wrote about this run, when their options send reports to files."""
        if self.proc is None or self.env is None:
            return []
        found = []
        for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            for option in re.split(r"[:\s]", self.env.get(variable, "")):
                if option.startswith("log_path="):
                    base = "%s.%d" % (option[len("log_path="):], self.proc.pid)
                    found += [base] if os.path.exists(base) else []
                    found += glob.glob(glob.escape(base) + ".*")
        return sorted(set(found))

    def log(self):
        """The end of the program's output, then the start of any sanitizer report about it."""
        text = _read(self.log_path)[-4000:] if self.log_path else ""
        for report in self.sanitizer_reports():
            text += "\n== sanitizer report %s\n%s" % (report, _read(report)[:8000])
        if self.proc is not None and self.proc.poll() is not None:
            text += "\n== exit code %s" % self.proc.returncode
        return text

    def shortfalls(self):
        """The sound server's shortfalls of the tuner's stream that the tuner told of: it tells
        them at the next press or stop, and when it closes its output."""
        return shortfalls_in(self.output or _read(self.log_path))

    def keep_log(self, name):
        """Copies the whole output, and any sanitizer report, beside the screenshots; returns where."""
        target = os.path.join(paths.output_dir(), "%s-%d.log" % (name, self.proc.pid))
        with open(target, "w") as f:
            f.write(_read(self.log_path))
            for report in self.sanitizer_reports():
                f.write("\n== sanitizer report %s\n%s" % (report, _read(report)))
            if self.proc.poll() is not None:
                f.write("\n== exit code %s\n" % self.proc.returncode)
        return target

    def windows(self, pid=None):
        return self.session.x.windows_of_pid(pid or self.proc.pid)

    def wait_window(self, timeout=20, pid=None):
        """Waits for the process's first mapped window and returns its id."""
        found = wait_for(lambda: self.windows(pid) or (self.proc.poll() is not None and ["exited"]), timeout)
        if not found or found == ["exited"]:
            raise AssertionError("no window appeared (exit code %s); output:\n%s" % (self.proc.poll(), self.log()))
        self.window = found[0]
        return self.window

    def wait_painted(self, timeout=10):
        """Waits until the picture's rows across the title and the squares are on screen.

        Returns False on timeout; the tests then say what is wrong with the picture.
        """
        picture = self.session.picture()
        probes = [(0, 20, 729, 20), (0, 280, 729, 20)]
        expected = [picture.crop(*p).rgb for p in probes]

        def painted():
            try:
                return all(self.grab(*p).rgb == e for p, e in zip(probes, expected))
            except XError:
                return False
        return wait_for(painted, timeout)

    def start_and_show(self, timeout=None):
        timeout = timeout or getattr(self.session, "start_timeout", 20)
        self.start()
        self.wait_window(timeout)
        self.wait_painted()
        return self

    # Looking.

    def origin(self):
        return self.session.x.to_root(self.window, 0, 0)

    def client_size(self):
        return self.session.x.size(self.window)

    def grab(self, x=0, y=0, width=None, height=None):
        if width is None or height is None:
            w, h = self.client_size()
            width = w - x if width is None else width
            height = h - y if height is None else height
        return self.session.x.get_image(self.window, x, y, width, height)

    # Acting.

    def move_to(self, x, y):
        ox, oy = self.origin()
        self.session.x.move_pointer(ox + x, oy + y)

    def press_at(self, x, y, button=1, hold=0.03):
        """Moves the pointer to client coordinates and presses there; returns the press time."""
        self.move_to(x, y)
        time.sleep(0.03)
        return self.session.x.click(button, hold)

    def press(self, mark, button=1, hold=0.03):
        return self.press_at(*mark_centre(mark), button=button, hold=hold)

    def key(self, keysym_name, modifiers=()):
        """Presses a key with the window focused, as a player at the keyboard does."""
        self.session.x.focus(self.window)
        self.session.x.key(keysym_name, modifiers=modifiers)

    def caption(self):
        return self.session.x.window_name(self.window)

    def wait_caption(self, expected, timeout=5):
        """Waits for the caption to read `expected`; returns the caption it has at the end."""
        return wait_for(lambda: self.caption() == expected and expected, timeout) or self.caption()

    def popup(self, timeout=5):
        """The window of the tuner's open popup menu, waited for; None when none opens."""
        found = wait_for(lambda: [w for w in self.windows() if w != self.window], timeout)
        return found[0] if found else None

    def close(self):
        self.session.x.send_delete_window(self.window)

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self, keep_as=None):
        """Ends the run if it is still going: politely first, then by its own process id.

        With keep_as, the run's output is kept beside the screenshots under that name.
        """
        if self.proc is None:
            return
        if self.proc.poll() is None and self.window:
            try:
                self.close()
            except XError:
                pass
            self.wait_exit(3)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        if keep_as:
            print("\nthe tuner's output is kept in " + self.keep_log(keep_as))
        self.output = _read(self.log_path)
        try:
            os.unlink(self.log_path)
        except OSError:
            pass
