"""The Windows build under Wine on screens of higher density: the screen's dots per inch set in
the prefix, and the whole window scaled as one, with the same checks as on X11; and a running
window scaled again when its monitor's scale changes (WM_DPICHANGED, sent as Windows sends it)."""

import os
import unittest

from harness import paths, scaling, session, wine
from harness.cursors import Cursors
from harness.tuner import MARK_SIZE, MARKS

# Wine starts a program more slowly than Linux does.
START_TIMEOUT = 60
# (the screen's dots per inch, the scale it means)
DENSITIES = [(144, 1.5), (192, 2)]


def setUpModule():
    wine.start_module(session, with_sound=True)


def tearDownModule():
    wine.stop_module(session)


class WineCursors(Cursors):
    """Wine draws the system's own cursors, not the X font's: the references are the shapes the
    window itself shows at a plain point of the picture and at the middle of the first mark."""

    def __init__(self, x, tuner, scale):
        self.x = x
        left, top, w, h = scaling.scaled_rect(*MARKS["G"], MARK_SIZE, MARK_SIZE, scale)
        # The pointer may start over a mark, so the arrow is taken once the shape has held still.
        tuner.move_to(10, 10)
        self.arrow = self.root = self._steady()
        tuner.move_to(left + w // 2, top + h // 2)
        scaling.wait_for(lambda: self.x.cursor_image() != self.arrow, 3)
        self.hand = self._steady()

    def _steady(self, polls=5):
        seen = []

        def held():
            seen.append(self.x.cursor_image())
            return len(seen) >= polls and all(shape == seen[-1] for shape in seen[-polls:])
        scaling.wait_for(held, 5, interval=0.2)
        return seen[-1]


class WineScalingTest(scaling.ScaledWindowChecks, session.TunerTestCase):
    def setUp(self):
        self.session = session._session
        self._problems_at_start = self._problems()
        self.assertTrue(os.path.exists(wine.tuner_exe()), "the Windows build is missing: %s" % wine.tuner_exe())

    def launch_scaled(self, dpi):
        prefix = wine.prefix()
        prefix.set_screen_dpi(dpi)
        self.addCleanup(prefix.set_screen_dpi, 96)
        tuner = prefix.launch(self).start()
        tuner.wait_window(START_TIMEOUT)
        return tuner

    def cursor_references(self, tuner, scale):
        references = WineCursors(self.session.x, tuner, scale)
        self.assertNotEqual(references.hand, references.arrow, "the first mark shows the picture's arrow")
        return references


    def test_a_new_scale_of_the_monitor_rescales_the_running_window(self):
        helper = os.path.join(wine.build_dir(), "bin", "send-dpi-changed.exe")
        self.assertTrue(os.path.exists(helper), "the helper is not built: " + helper)
        tuner = self.launch_scaled(96)
        self.wait_scaled(tuner, 1)
        # Up, where the hot spots must follow too; further up, to the 2x render; and back to the
        # designed picture, pixel for pixel.
        for dpi, scale in [(144, 1.5), (192, 2), (96, 1)]:
            with self.subTest(dpi=dpi):
                result = wine.prefix().run(helper, str(dpi), wait=False)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                shot = self.wait_scaled(tuner, scale)
                shot.save_png("%s/scaled-wine-changed-to-%d.png" % (paths.output_dir(), dpi))
                if scale == 1:
                    designed = self.session.picture()
                    shown = (designed.width, designed.height - 1)
                    found, total = shot.crop(0, 0, *shown).differences(designed.crop(0, 0, *shown))
                    self.assertEqual(total, 0, "the picture differs from the designed one at %s" % found[:5])
                    continue
                self.check_picture(shot, scale, "wine-changed-to-%d" % dpi)
                if scale == 2:
                    self.check_2x_render(shot)
                else:
                    self.check_tones(tuner, scale)

def _density_test(dpi, scale):
    def test(self):
        self.check_density("wine-dpi-%d" % dpi, dpi, scale)
    test.__doc__ = "%d dots per inch: everything at %s times its designed size" % (dpi, scale)
    return test


for _dpi, _scale in DENSITIES:
    setattr(WineScalingTest, "test_dpi_%d" % _dpi, _density_test(_dpi, _scale))


if __name__ == "__main__":
    unittest.main()
