"""The main window: caption, size, the picture on screen pixel for pixel, and enlarging it."""

import os
import subprocess
import unittest

from harness import paths, servers, session
from harness.tuner import (CAPTION, CLIENT_SIZE, LETTER_COLOUR, PICTURE_SIZE, SQUARE_COLOUR, SQUARE_SIZE,
                           SQUARES, WINDOW_COLOUR, wait_for)


def setUpModule():
    session.start_module(with_sound=False)


def tearDownModule():
    session.stop_module()


def _off_colour_pixels(image, colour, limit=10):
    bad = []
    for y in range(image.height):
        for x in range(image.width):
            if image.pixel(x, y) != colour:
                bad.append((x, y, image.pixel(x, y)))
                if len(bad) >= limit:
                    return bad
    return bad


class WindowTest(session.TunerTestCase):
    def setUp(self):
        super().setUp()
        self.tuner = self.show()

    def test_caption(self):
        x = self.session.x
        self.assertEqual(x.window_name(self.tuner.window), CAPTION)
        _kind, raw = x.wm_name(self.tuner.window)
        self.assertIsNotNone(raw, "WM_NAME is not set")
        self.assertEqual(raw.decode("utf-8", errors="replace"), CAPTION)

    def test_client_area_size(self):
        self.assertEqual(self.tuner.client_size(), CLIENT_SIZE)

    def test_picture_is_drawn_unscaled_at_top_left(self):
        shot = self.tuner.grab()
        shot.save_png(os.path.join(paths.output_dir(), "window.png"))
        expected = self.session.picture().crop(0, 0, *PICTURE_SIZE)
        diffs, total = shot.crop(0, 0, *PICTURE_SIZE).differences(expected)
        self.assertEqual(total, 0, "%d pixels differ from the picture; first (x, y, screen, picture): %s"
                         % (total, diffs))

    def test_bottom_row_is_window_colour(self):
        row = self.tuner.grab(0, PICTURE_SIZE[1], CLIENT_SIZE[0], 1)
        self.assertEqual(_off_colour_pixels(row, WINDOW_COLOUR), [])

    def test_string_squares_are_orange_with_blue_letters(self):
        shot = self.tuner.grab()
        for name, (sx, sy) in SQUARES.items():
            with self.subTest(string=name):
                last = SQUARE_SIZE - 1
                for dx, dy in ((0, 0), (last, 0), (0, last), (last, last)):
                    self.assertEqual(shot.pixel(sx + dx, sy + dy), SQUARE_COLOUR, (dx, dy))
                letter = shot.crop(sx, sy, SQUARE_SIZE, SQUARE_SIZE).count_where(
                    lambda r, g, b: (r, g, b) == LETTER_COLOUR)
                self.assertGreater(letter, 20, "no letter drawn in the %s square" % name)


class ResizeTest(session.TunerTestCase):
    SIZES = [(900, 500), (729, 600), (1100, 346)]

    def test_enlarged_window_keeps_picture_and_fills_the_rest(self):
        picture = self.session.picture().crop(0, 0, *PICTURE_SIZE)
        for width, height in self.SIZES:
            with self.subTest(size=(width, height)):
                tuner = self.show()
                self.session.x.resize(tuner.window, width, height)
                self.assertTrue(wait_for(lambda: tuner.client_size() == (width, height), 5),
                                "the window did not take the size %s: %s" % ((width, height), tuner.client_size()))

                def repainted():
                    shot = tuner.grab()
                    return shot if shot.pixel(width - 1, height - 1) == WINDOW_COLOUR else None
                shot = wait_for(repainted, 5) or tuner.grab()
                diffs, total = shot.crop(0, 0, *PICTURE_SIZE).differences(picture)
                self.assertEqual(total, 0, "picture changed after resize: %s" % diffs)
                if width > PICTURE_SIZE[0]:
                    right = shot.crop(PICTURE_SIZE[0], 0, width - PICTURE_SIZE[0], height)
                    self.assertEqual(_off_colour_pixels(right, WINDOW_COLOUR), [], "right of the picture")
                below = shot.crop(0, PICTURE_SIZE[1], PICTURE_SIZE[0], height - PICTURE_SIZE[1])
                self.assertEqual(_off_colour_pixels(below, WINDOW_COLOUR), [], "below the picture")
                self.assertTrue(tuner.alive())
                tuner.stop()


class LostDisplayTest(session.TunerTestCase):
    def test_the_tuner_ends_when_its_display_goes_away(self):
        # A display of its own, so that it can be taken away from under the tuner.
        display = servers.Xvfb(width=800, height=600).start()
        self.addCleanup(display.stop)
        t = self.launch(env={"DISPLAY": display.display})
        t.start()
        self.assertTrue(wait_for(lambda: _has_window(display.display), 15, interval=0.1), t.log())
        display.stop()
        code = t.wait_exit(10)
        self.assertIsNotNone(code, "the tuner went on running without its display")
        self.assertEqual(code, 1, t.log())
        self.assertIn("the connection to the display %s was lost" % display.display, t.log())


def _has_window(display):
    """Whether a window with the tuner's caption is on the display."""
    listed = subprocess.run(["xwininfo", "-root", "-children", "-display", display], capture_output=True, text=True)
    return CAPTION in listed.stdout


if __name__ == "__main__":
    unittest.main()
