"""Closing the window as a window manager would: the program ends with exit code 0 and goes silent."""

import os
import time
import unittest

from harness import listen, paths, session


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class CloseTest(session.TunerTestCase):
    def close_and_wait(self, t):
        t.close()
        code = t.wait_exit(10)
        self.assertIsNotNone(code, "the program was still running 10 s after WM_DELETE_WINDOW")
        self.assertEqual(code, 0, "exit code %s (negative: killed by signal); output:\n%s" % (code, t.log()))
        self.assertEqual(self.session.x.windows_of_pid(t.pid), [], "a window is left on screen")

    def test_close_exits_with_zero(self):
        cases = [
            ("idle", lambda t: time.sleep(0.5)),
            ("right after it shows", lambda t: None),
            ("after a press outside the marks", lambda t: (t.press_at(600, 200), time.sleep(0.5))),
            ("after a tone ended by another mark", lambda t: (t.press("G"), time.sleep(0.5), t.press("D"),
                                                             time.sleep(0.5))),
        ]
        for label, before in cases:
            with self.subTest(when=label):
                t = self.show()
                before(t)
                self.close_and_wait(t)

    def test_close_while_playing_stops_the_tone(self):
        t = self.show()
        rec = self.record()
        t.press("A")
        time.sleep(1.5)
        closed_at = rec.mark()
        self.close_and_wait(t)
        time.sleep(1.5)
        cap = rec.stop()
        tones = listen.heard(cap)
        where = " (recording kept in %s)" % self.keep_capture(cap, "close-playing")
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)
        self.assertLess(tones[0].end, closed_at + 1.0, "the tone went on after closing: " + listen.describe(tones) + where)
        self.assertLess(cap.peak_dbfs(closed_at + 1.0), -60, "sound after the program ended" + where)

    @session.linux_only("the X error comes from SDL's X11 backend, preloaded with a Linux library")
    def test_an_x_error_after_the_window_is_gone_leaves_the_exit_code_at_zero(self):
        # SDL wakes its own event wait through a second display connection. A wakeup that
        # reaches the server just after the window is destroyed comes back as an X error, and
        # Xlib's default handler ends the process with exit code 1 if anything reads that
        # connection again, as closing it does. The preloaded library sends one such wakeup to
        # every window as it is destroyed.
        shim = os.path.join(paths.bin_dir(), "vt-late-wakeup.so")
        self.assertTrue(os.path.exists(shim), "not built: " + shim)
        env = {"LD_PRELOAD": shim}
        if os.environ.get("ASAN_OPTIONS"):
            # The sanitizers' runtime is then not the first library loaded, which is harmless here.
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
        for label, before in [("idle", lambda t: time.sleep(0.5)),
                              ("after a tone", lambda t: (t.press("D"), time.sleep(0.5)))]:
            with self.subTest(when=label):
                t = self.show(env=env)
                before(t)
                window = t.window
                self.close_and_wait(t)
                self.assertIn("late_wakeup: message sent to destroyed window 0x%x" % window, t.log(),
                              "no wakeup reached the destroyed window")


if __name__ == "__main__":
    unittest.main()
