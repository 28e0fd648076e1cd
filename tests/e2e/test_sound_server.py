"""The sound server failing under the tuner: killed while a tone plays, while the tuner is idle,
or not there at start; and what the tuner holds of the server while it is idle.

The tuner must not crash, must not show a message, must keep answering the mouse, and must
play again on the next press once a server is back at the address it was given.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import audio, listen, procfs, servers, session, xlib
from harness.tuner import PITCH, mark_centre, wait_for
from reliability_support import CENTS, cents

# How long after a press its tone is surely sounding: servers buffer for hundreds of ms.
REACTION = 1.0
# The output is let go this long after its sound has ended.
GRACE = 8.0


def setUpModule():
    # The module runs its own sound servers (VT_SOUND_SERVER), started and killed by the tests.
    missing = servers.missing_tools(*servers.sound_server_tools())
    if missing:
        raise unittest.SkipTest("not installed: " + ", ".join(missing))
    session.start_module(with_sound=False)


def tearDownModule():
    session.stop_module()


class SoundServerAddress:
    """A fixed address for the tuner (a socket path that is a link) whose server can change.

    Every server the test starts gets a new private directory; the link is pointed at its
    socket, so the tuner reaches the new server at the address it was started with.
    """

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vt-sound-address-")
        self.path = os.path.join(self.dir, "native")
        self.server = None

    def env(self):
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        return {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": "unix:" + self.path,
                "PULSE_RUNTIME_PATH": runtime, "XDG_RUNTIME_DIR": runtime}

    def start(self):
        self.server = servers.sound_server_class()().start()
        socket = self.server.server[len("unix:"):]
        tmp = self.path + ".new"
        os.symlink(socket, tmp)
        os.replace(tmp, self.path)
        return self.server

    def kill(self):
        """Ends the server the hard way, as a crash or an out-of-memory kill would."""
        self.server.kill()
        self.server = None

    def streams(self):
        """The tuner's playback streams on the server now behind the address."""
        listed = subprocess.run(["pactl", "list", "sink-inputs"], env=dict(os.environ, **self.server.env()),
                                capture_output=True, text=True, timeout=10, check=True).stdout
        return listed.count('application.name = "Violin Tuner"')

    def close(self):
        if self.server:
            self.server.stop()
            self.server = None
        shutil.rmtree(self.dir, ignore_errors=True)


class SoundServerTest(session.TunerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.hand = session._session.x.font_cursor_shape(xlib.XC_hand2, at=(2100, 1300))

    def setUp(self):
        super().setUp()
        self.address = SoundServerAddress()
        self.addCleanup(self.address.close)

    def assertAnswers(self, tuner, what):
        """The tuner is alive, shows only its own window, and its event loop still turns:
        it gives the hand cursor to a mark the pointer has just moved onto."""
        self.assertTrue(tuner.alive(), "%s: the tuner ended (exit %s):\n%s" % (what, tuner.proc.poll(), tuner.log()))
        self.assertEqual(tuner.windows(), [tuner.window], "%s: a second window (a message?) appeared" % what)
        x = self.session.x
        tuner.move_to(600, 200)
        time.sleep(0.1)
        tuner.move_to(*mark_centre("D"))
        shape = wait_for(lambda: x.cursor_image() == self.hand, 5)
        self.assertTrue(shape, "%s: the window no longer answers the pointer" % what)

    def assertClosesCleanly(self, tuner):
        """Closing the window still ends the program with exit code 0 (and, in a sanitized
        build, with nothing leaked or misused on the way)."""
        tuner.close()
        code = tuner.wait_exit(30)
        self.assertEqual(code, 0, "the tuner did not close cleanly (exit %s):\n%s" % (code, tuner.log()))

    def assertPlays(self, tuner, name, what):
        """A press on the mark is heard at its pitch on the server now behind the address."""
        rec = audio.Recorder(self.address.server.env()).start()
        self.addCleanup(rec.__exit__)
        mark = rec.mark()
        tuner.press(name)
        time.sleep(REACTION + 1.0)
        cap = rec.stop()
        tones = [t for t in cap.slice(mark).tones() if t.end - t.start > 0.5]
        self.assertTrue(tones, "%s: nothing was heard after pressing %s" % (what, name))
        self.assertEqual(listen.note_of(tones[-1].freq), name, "%s: heard %s" % (what, listen.describe(tones)))
        self.assertLess(abs(cents(tones[-1].freq, PITCH[name])), CENTS, "%s: %s is out of tune" % (what, tones[-1]))

    def assertIdle(self, tuner, what, timeout):
        """Within `timeout` s the tuner runs its main thread alone and has no stream at the server."""
        idle = wait_for(lambda: len(procfs.thread_names(tuner.pid)) == 1 and self.address.streams() == 0, timeout)
        self.assertTrue(idle, "%s: threads %s, streams at the server %d" % (
            what, procfs.thread_names(tuner.pid), self.address.streams()))

    def test_idle_holds_no_thread_and_no_stream(self):
        self.address.start()
        tuner = self.show(env=self.address.env())
        self.assertIdle(tuner, "after start-up", 5)
        self.assertPlays(tuner, "A", "the first press")
        self.assertEqual(self.address.streams(), 1, "while A sounds")
        tuner.key("Escape")
        self.assertIdle(tuner, "after the output was let go", GRACE + 5)
        self.assertPlays(tuner, "D", "a press after that")
        self.assertClosesCleanly(tuner)

    def test_server_restarted_while_the_tuner_is_idle(self):
        for when in ("after start-up", "after the output was let go"):
            with self.subTest(when):
                self.address.start()
                tuner = self.show(env=self.address.env())
                if when == "after the output was let go":
                    self.assertPlays(tuner, "A", "before the restart")
                    tuner.key("Escape")
                self.assertIdle(tuner, when, GRACE + 5)
                self.address.kill()
                self.address.start()
                self.assertPlays(tuner, "E", "the first press after a restart " + when)
                self.assertAnswers(tuner, "the restart " + when)
                self.assertClosesCleanly(tuner)
                self.address.server.stop()
                self.address.server = None

    def test_server_killed_while_a_tone_plays(self):
        self.address.start()
        tuner = self.show(env=self.address.env())
        self.assertPlays(tuner, "A", "before the kill")
        tuner.press("G")
        time.sleep(0.5)
        self.address.kill()
        time.sleep(0.5)
        self.assertAnswers(tuner, "just after the kill")
        # Presses with no server: each must fail quietly, including the reopening they try.
        for name in ("D", "E", "G", "A"):
            tuner.press(name)
        time.sleep(0.5)
        self.assertAnswers(tuner, "after presses without a server")
        self.address.start()
        self.assertPlays(tuner, "E", "after the server came back")
        self.assertPlays(tuner, "G", "on the next press")
        self.assertAnswers(tuner, "at the end")
        self.assertClosesCleanly(tuner)

    def test_server_absent_from_the_start(self):
        tuner = self.show(env=self.address.env())
        for name in ("A", "E", "A"):
            tuner.press(name)
        time.sleep(0.5)
        self.assertAnswers(tuner, "with no server")
        self.address.start()
        self.assertPlays(tuner, "D", "once the server is there")
        self.assertAnswers(tuner, "at the end")
        self.assertClosesCleanly(tuner)

    def test_server_killed_twice_in_a_row(self):
        self.address.start()
        tuner = self.show(env=self.address.env())
        for round_ in (1, 2):
            tuner.press("E")
            time.sleep(0.3)
            self.address.kill()
            tuner.press("A")
            time.sleep(0.3)
            self.assertAnswers(tuner, "after kill %d" % round_)
            self.address.start()
        self.assertPlays(tuner, "A", "after two restarts")
        self.assertClosesCleanly(tuner)


if __name__ == "__main__":
    unittest.main()
