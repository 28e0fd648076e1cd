"""The Windows build under Wine: its window and picture, a mark's tone, and closing."""

import os
import time
import unittest

from harness import listen, session, wine
from harness.tuner import CLIENT_SIZE, PITCH

# Wine starts a program more slowly than Linux does, the first time in a prefix most of all.
START_TIMEOUT = 60


def setUpModule():
    wine.start_module(session, with_sound=True)


def tearDownModule():
    wine.stop_module(session)


class WineBasicsTest(session.TunerTestCase):
    def setUp(self):
        self.session = session._session
        self._problems_at_start = self._problems()
        self.assertTrue(os.path.exists(wine.tuner_exe()), "the Windows build is missing: %s" % wine.tuner_exe())

    def show(self):
        t = wine.prefix().launch(self)
        t.start()
        t.wait_window(START_TIMEOUT)
        return t

    def test_window_shows_the_picture_and_closing_exits_with_zero(self):
        t = self.show()
        self.assertEqual(t.client_size(), CLIENT_SIZE)
        self.assertTrue(t.wait_painted(), "the picture differs from resources/background.png")
        t.close()
        code = t.wait_exit(30)
        self.assertEqual(code, 0, "exit code %s; output:\n%s" % (code, t.log()))

    def test_a_plays_its_tone_until_the_window_closes(self):
        t = self.show()
        self.assertTrue(t.wait_painted())
        rec = self.record()
        t.press("A")
        time.sleep(2.0)
        closed_at = rec.mark()
        t.close()
        self.assertEqual(t.wait_exit(30), 0, t.log())
        time.sleep(1.0)
        cap = rec.stop()
        tones = listen.heard(cap)
        where = " (recording kept in %s)" % self.keep_capture(cap, "wine-a")
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)
        self.assertAlmostEqual(tones[0].freq, PITCH["A"], delta=listen.tolerance(), msg=str(tones[0]) + where)
        self.assertLess(tones[0].end, closed_at + 1.0, "the tone went on after closing" + where)


if __name__ == "__main__":
    unittest.main()
