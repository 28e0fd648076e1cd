"""Checks of the window scaled as one to a screen's density, shared by the platforms' tests:
the client size, the labels and their letters where the scaled layout puts them, the hand over
each whole scaled mark, each mark's tone, and at 2x the 2x render shown as it is."""

import math
import time

from . import listen, paths, png, session
from .image import Image
from .tuner import (CLIENT_SIZE, MARK_SIZE, MARKS, SQUARE_COLOUR, SQUARE_SIZE, SQUARES, WINDOW_COLOUR, wait_for)


def scaled(value, scale):
    return int(math.floor(value * scale + 0.5))


def scaled_rect(x, y, width, height, scale):
    left, top = scaled(x, scale), scaled(y, scale)
    return left, top, scaled(x + width, scale) - left, scaled(y + height, scale) - top


def is_orange(p):
    return p[0] >= 230 and abs(p[1] - SQUARE_COLOUR[1]) <= 30 and p[2] <= 50


def is_ink(p):
    # More letter blue (1, 7, 145) than label orange (255, 168, 0) in a smoothed edge.
    return p[1] < 88 and p[2] > 60


def letter_mask(image, x0, y0, scale):
    """The letter of the label whose designed square starts at (x0, y0), sampled back onto the
    designed 28 x 28 grid: a cell is ink when most of the screen pixels it covers are."""
    cells = set()
    for j in range(SQUARE_SIZE):
        for i in range(SQUARE_SIZE):
            xs = range(math.ceil((x0 + i) * scale - 0.5), math.ceil((x0 + i + 1) * scale - 0.5))
            ys = range(math.ceil((y0 + j) * scale - 0.5), math.ceil((y0 + j + 1) * scale - 0.5))
            inked = sum(is_ink(image.pixel(x, y)) for x in xs for y in ys)
            if 2 * inked > len(xs) * len(ys):
                cells.add((i, j))
    return cells


def overlap(a, b):
    return len(a & b) / max(1, len(a | b))


class ScaledWindowChecks:
    """The checks of a window scaled as one, for a TunerTestCase whose platform supplies
    launch_scaled(setting), which starts the tuner with the desktop set as the setting says and
    returns it once its window is there, and cursor_references(tuner, scale), which returns the
    Cursors the window's shapes are compared with."""

    @classmethod
    def setUpClass(cls):
        picture = session._session.picture()
        cls.letters_1x = {name: letter_mask(picture, x, y, 1) for name, (x, y) in SQUARES.items()}

    def wait_scaled(self, tuner, scale):
        """Waits for the window's scaled size and for the four labels painted where they belong."""
        size = (scaled(CLIENT_SIZE[0], scale), scaled(CLIENT_SIZE[1], scale))
        probes = [(scaled(x + 3, scale), scaled(y + 3, scale)) for x, y in SQUARES.values()]

        def ready():
            if tuner.client_size() != size:
                return False
            return all(is_orange(self.session.x.pixel(tuner.window, *p)) for p in probes)
        wait_for(ready, 10)
        self.assertEqual(tuner.client_size(), size, "client size at %s" % scale)
        return tuner.grab()

    def check_picture(self, shot, scale, name):
        width, height = shot.width, shot.height
        marks = {m: scaled_rect(x, y, MARK_SIZE, MARK_SIZE, scale) for m, (x, y) in MARKS.items()}
        # The picture's control ends where the designed last row begins; below it, the window colour.
        for y in range(scaled(CLIENT_SIZE[1] - 1, scale), height):
            self.assertEqual(shot.row(y), bytes(WINDOW_COLOUR) * width, "row %d is not the window colour" % y)
        # Orange only under the marks, and each label whole and in its place.
        outside = [p for p in shot.points_where(lambda r, g, b: is_orange((r, g, b)))
                   if not any(l <= p[0] < l + w and t <= p[1] < t + h for l, t, w, h in marks.values())]
        self.assertEqual(outside[:5], [], "%d orange pixels outside the marks" % len(outside))
        for letter, (x0, y0) in SQUARES.items():
            with self.subTest(label=letter):
                left, top, w, h = scaled_rect(x0, y0, SQUARE_SIZE, SQUARE_SIZE, scale)
                inner = shot.crop(left + 1, top + 1, w - 2, h - 2)
                colours = inner.count_where(lambda r, g, b: is_orange((r, g, b)) or is_ink((r, g, b)))
                self.assertGreater(colours, 0.9 * inner.width * inner.height,
                                   "the label %s is not at %s" % (letter, (left, top, w, h)))
                ml, mt, mw, mh = marks[letter]
                self.assertTrue(ml < left and mt < top and left + w < ml + mw and top + h < mt + mh,
                                "mark %s %s does not cover its label %s" % (letter, marks[letter], (left, top, w, h)))
                mask = letter_mask(shot, x0, y0, scale)
                scores = {other: overlap(mask, ref) for other, ref in self.letters_1x.items()}
                self.assertEqual(max(scores, key=scores.get), letter, "the letter read %s" % scores)
                self.assertGreater(scores[letter], 0.6, "the letter %s is misshapen: %s" % (letter, scores))

    def check_cursor(self, tuner, scale):
        plain = (10, 10)
        self.cursors = self.cursor_references(tuner, scale)
        for name, (x, y) in MARKS.items():
            left, top, w, h = scaled_rect(x, y, MARK_SIZE, MARK_SIZE, scale)
            right, bottom = left + w - 1, top + h - 1
            table = [((left, top), True), ((right, top), True), ((left, bottom), True), ((right, bottom), True),
                     ((left + w // 2, top + h // 2), True),
                     ((left - 1, top + h // 2), False), ((right + 1, top + h // 2), False),
                     ((left + w // 2, top - 1), False), ((left + w // 2, bottom + 1), False)]
            for point, hand in table:
                with self.subTest(mark=name, point=point):
                    # From the other cursor, so that the cursor has to change for the check to pass.
                    self.cursors.at(tuner, (left + w // 2, top + h // 2) if not hand else plain, not hand)
                    shape = self.cursors.at(tuner, point, hand)
                    if hand:
                        self.assertEqual(shape, self.cursors.hand, "no hand at %s" % (point,))
                    else:
                        self.assertTrue(self.cursors.is_arrow(shape), "no arrow at %s" % (point,))

    def check_tones(self, tuner, scale):
        rec = self.record()
        for name, (x, y) in MARKS.items():
            left, top, w, h = scaled_rect(x, y, MARK_SIZE, MARK_SIZE, scale)
            # Near a corner the designed mark would not reach at this scale.
            tuner.press_at(left + w - 3, top + h - 3)
            time.sleep(1.0)
        cap = rec.stop()
        tones = listen.heard(cap)
        where = " (recording kept in %s)" % self.keep_capture(cap, "scaled-%s" % scale)
        self.assertEqual(listen.notes(tones), list(MARKS), listen.describe(tones) + where)

    def check_density(self, name, setting, scale):
        tuner = self.launch_scaled(setting)
        shot = self.wait_scaled(tuner, scale)
        shot.save_png("%s/scaled-%s.png" % (paths.output_dir(), name))
        self.check_picture(shot, scale, name)
        if scale == 2:
            self.check_2x_render(shot)
        self.check_cursor(tuner, scale)
        self.check_tones(tuner, scale)

    def check_2x_render(self, shot):
        render = Image(*png.read_rgb(paths.background_2x_png()))
        shown = (render.width, scaled(CLIENT_SIZE[1] - 1, 2))
        found, total = shot.crop(0, 0, *shown).differences(render.crop(0, 0, *shown))
        self.assertEqual(total, 0, "the picture differs from the 2x render at %s" % found[:5])
        # The check tells the two apart: the 1x picture enlarged is far from the 2x render.
        picture = self.session.picture()
        enlarged = bytearray()
        for y in range(shown[1]):
            row = picture.row(y // 2)
            enlarged += b"".join(row[3 * (x // 2):3 * (x // 2) + 3] for x in range(shown[0]))
        _, total = Image(shown[0], shown[1], bytes(enlarged)).differences(render.crop(0, 0, *shown))
        self.assertGreater(total, shown[0] * shown[1] // 10)
