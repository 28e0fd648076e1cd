"""Starting up: the tone files are left alone until a mark is pressed."""

import os
import shutil
import subprocess
import time
import unittest

from harness import paths, procfs, session
from harness.tuner import wait_for


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


def _open_wav_files(pid):
    return [target for target in procfs.open_files(pid) if target.endswith(".wav")]


def _lines_with(path, text):
    with open(path, errors="replace") as f:
        return [line for line in f if text in line]


def _kill_if_running(pid):
    # Only the tuner started under strace by this test; strace leaves it running if it goes first.
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass


class StartupTest(session.TunerTestCase):
    def test_no_tone_file_is_held_open_before_a_press(self):
        t = self.show()
        time.sleep(1.0)
        self.assertEqual(_open_wav_files(t.pid), [])

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_no_tone_file_is_opened_before_a_press(self):
        trace = os.path.join(self.temp_dir(), "trace")
        t = self.launch(wrapper=["strace", "-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o", trace])
        t.start()
        pid = wait_for(lambda: (procfs.children(t.pid) or [None])[0], 20)
        self.assertIsNotNone(pid, "strace did not start the tuner")
        self.addCleanup(_kill_if_running, pid)
        # Tracing slows start-up a lot on a busy machine.
        t.wait_window(timeout=60, pid=pid)
        t.wait_painted(timeout=30)
        time.sleep(1.0)
        before = _lines_with(trace, ".wav")
        self.assertEqual(before, [], "tone files opened at start-up")

        # The trace does see the file once A is pressed, so its silence above means something.
        t.press("A")
        seen = wait_for(lambda: _lines_with(trace, "a1.wav"), 10)
        self.assertTrue(seen, "pressing A opened no a1.wav")
        others = [line for line in _lines_with(trace, ".wav") if "a1.wav" not in line]
        self.assertEqual(others, [], "pressing A opened other tone files")


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_it_says_so_and_exits_with_zero(self):
        # SDL would fall back on a driver that shows nothing and the tuner would wait unseen.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        done = subprocess.run([paths.tuner()], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        output = (done.stdout + done.stderr).decode(errors="replace")[-4000:]
        self.assertEqual(done.returncode, 0, "exit code %s; output:\n%s" % (done.returncode, output))
        self.assertIn(b"Cannot open the display", done.stderr)


if __name__ == "__main__":
    unittest.main()
