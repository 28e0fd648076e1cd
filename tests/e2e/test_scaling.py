"""The window on screens of higher density: the scale read from Xft.dpi or GDK_SCALE at start-up,
and the whole window scaled as one, picture, marks and cursor areas alike."""

import unittest

from harness import cursors, scaling, servers, session, xlib, xresources
from harness.tuner import CLIENT_SIZE

# (what the desktop sets, Xft.dpi, GDK_SCALE, the scale it means)
DENSITIES = [
    ("xft_dpi_120", "120", None, 1.25),
    ("xft_dpi_144", "144", None, 1.5),
    ("xft_dpi_192", "192", None, 2),
    ("gdk_scale_2", None, "2", 2),
]
# Settings no desktop means: the window stays at its designed size.
ABSURD = [("0", None), ("-144", None), ("high", None), ("480", None), ("120dpi", None),
          (None, "0"), (None, "-2"), (None, "two"), (None, "1.5"), (None, "5"), ("192", "0")]


def setUpModule():
    if servers.missing_tools("xrdb"):
        raise unittest.SkipTest("not installed: xrdb")
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class ScalingTest(scaling.ScaledWindowChecks, session.TunerTestCase):
    def launch_scaled(self, setting):
        """Starts the tuner on a desktop whose database holds Xft.dpi (or none) and with GDK_SCALE (or unset)."""
        xft_dpi, gdk_scale = setting
        display = self.session.xvfb.display
        if xft_dpi is None:
            xresources.clear(display)
        else:
            xresources.load(display, "Xft.antialias: 1\nXft.dpi: %s\n" % xft_dpi)
        self.addCleanup(xresources.clear, display)
        # X programs size their cursors by Xft.dpi too, so the reference shapes come from a
        # connection opened under the same database.
        x = xlib.Display(display)
        self.addCleanup(x.close)
        self.references = cursors.Cursors(x)
        # An empty GDK_SCALE counts as unset, whatever the environment of the test runner says.
        tuner = self.launch(env={"GDK_SCALE": gdk_scale or ""}).start()
        tuner.wait_window()
        return tuner

    def cursor_references(self, tuner, scale):
        return self.references

    def test_absurd_settings_give_the_designed_size(self):
        picture = self.session.picture()
        for xft_dpi, gdk_scale in ABSURD:
            with self.subTest(xft_dpi=xft_dpi, gdk_scale=gdk_scale):
                tuner = self.launch_scaled((xft_dpi, gdk_scale))
                painted = tuner.wait_painted()
                self.assertEqual(tuner.client_size(), CLIENT_SIZE)
                self.assertTrue(painted, "the 1x picture is not shown")
                shown = (CLIENT_SIZE[0], CLIENT_SIZE[1] - 1)
                _, total = tuner.grab(0, 0, *shown).differences(picture.crop(0, 0, *shown))
                self.assertEqual(total, 0)
                tuner.stop()


def _density_test(name, xft_dpi, gdk_scale, scale):
    def test(self):
        self.check_density(name, (xft_dpi, gdk_scale), scale)
    test.__doc__ = "Xft.dpi %s, GDK_SCALE %s: everything at %s times its designed size" % (xft_dpi, gdk_scale, scale)
    return test


for _name, _xft, _gdk, _scale in DENSITIES:
    setattr(ScalingTest, "test_" + _name, _density_test(_name, _xft, _gdk, _scale))


if __name__ == "__main__":
    unittest.main()
