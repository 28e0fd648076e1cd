"""The Windows build under Wine: its window and picture, a mark's tone, and closing."""

import os
import subprocess
import time
import unittest

from harness import listen, paths, session, wine
from harness.tuner import CLIENT_SIZE, PITCH, wait_for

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

    def show(self, exe=None):
        t = wine.prefix().launch(self, exe=exe)
        t.start()
        t.wait_window(START_TIMEOUT)
        return t

    def test_start_up_error_shows_the_system_box_and_exits_with_zero(self):
        # The build without its layout fails to create its window; the system's message box
        # says so, captioned with the executable's name cut at its first dot.
        nolayout = os.path.join(os.path.dirname(wine.tuner_exe()), "violin-tuner-nolayout.exe")
        cases = [("Enter", "Return"), ("Escape", "Escape")]
        for label, key in cases:
            with self.subTest(close_with=label):
                t = self.show(nolayout)
                self.assertEqual(self.session.x.window_name(t.window), "violin-tuner-nolayout")
                self.assertEqual(len(t.windows()), 1, "another window appeared beside the box")

                def stop_icon():
                    shot = t.grab()
                    corner = shot.crop(0, 0, min(80, shot.width), min(80, shot.height))
                    return corner.count_where(lambda r, g, b: r > 180 and g < 90 and b < 90) > 100
                drawn = wait_for(stop_icon, 15, interval=0.2)
                t.grab().save_png(os.path.join(paths.output_dir(), "wine-error-box.png"))
                self.assertTrue(drawn, "no stop icon at the top left")
                t.move_to(5, 5)
                time.sleep(0.3)
                self.session.x.key(key)
                code = t.wait_exit(30)
                self.assertEqual(code, 0, "exit code %s after %s; output:\n%s" % (code, label, t.log()))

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
        self.assertLess(tones[0].end, closed_at + 1.0, "the tone went on after closing" + where)
        steady, gaps = listen.between_dropouts(cap, tones[0])
        self.assertIsNotNone(steady, "no quarter second without a dropout: %s%s" % (gaps, where))
        self.assertAlmostEqual(steady.freq, PITCH["A"], delta=listen.tolerance(),
                               msg="%s between dropouts %s%s" % (steady, gaps, where))

    def test_a_press_plays_on_the_default_output_after_it_moves_and_after_it_goes_away(self):
        # A second output, made before the tuner starts, so that Wine lists it among its devices.
        env = dict(os.environ, **self.session.pulse.env())
        made = subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=second",
                               "sink_properties=device.description=Second"],
                              env=env, capture_output=True, text=True, check=True)
        self.addCleanup(subprocess.run, ["pactl", "unload-module", made.stdout.strip()], env=env,
                        capture_output=True)
        t = self.show()
        self.assertTrue(t.wait_painted())
        first = self.record()
        t.press("A")
        time.sleep(1.5)
        # Windows' sound settings make another device the default while the tone plays; under
        # Wine that is the driver's DefaultOutput value, which Wine watches and announces.
        device = wine.prefix().render_device("Second")
        self.assertIsNotNone(device, "Wine lists no output named Second")
        second = self.record(sink="second")
        wine.prefix().set_default_output(device)
        time.sleep(1.0)
        pressed_at = first.mark()
        t.press("D")
        time.sleep(1.5)
        # Then the new default goes away, as a headset that is unplugged, and Windows names
        # another; under Wine, the user's choice is dropped and the system's own default returns.
        # (The server would move the recording of the second output along with the tuner.)
        new = second.stop()
        subprocess.run(["pactl", "unload-module", made.stdout.strip()], env=env, capture_output=True, check=True)
        wine.prefix().set_default_output(None)
        time.sleep(1.0)
        gone_at = first.mark()
        t.press("E")
        time.sleep(1.5)
        t.close()
        self.assertEqual(t.wait_exit(30), 0, t.log())
        old = first.stop()
        where = " (recordings kept in %s and %s)" % (self.keep_capture(old, "wine-default-first"),
                                                      self.keep_capture(new, "wine-default-second"))
        on_first, on_second = listen.heard(old), listen.heard(new)
        # A tone that is playing may move along with the default; the press after the move plays there.
        self.assertEqual(listen.notes(on_second)[-1:], ["D"],
                         "on the new default: " + listen.describe(on_second) + where)
        self.assertAlmostEqual(on_second[-1].freq, PITCH["D"], delta=listen.tolerance(),
                               msg=listen.describe(on_second) + where)
        while_second = [tone for tone in on_first if pressed_at - 0.2 < tone.start < gone_at]
        self.assertEqual(while_second, [], "the old default played the press: " + listen.describe(on_first) + where)
        self.assertEqual(listen.notes(on_first)[:1], ["A"], "before the move: " + listen.describe(on_first) + where)
        self.assertEqual(listen.notes(on_first)[-1:], ["E"],
                         "after the new default went away: " + listen.describe(on_first) + where)
        self.assertAlmostEqual(on_first[-1].freq, PITCH["E"], delta=listen.tolerance(),
                               msg=listen.describe(on_first) + where)

if __name__ == "__main__":
    unittest.main()
