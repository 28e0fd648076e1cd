"""The mouse cursor: the pointing hand over every pixel of each mark, the ordinary arrow elsewhere."""

import time
import unittest

from harness import cursors, paths, session
from harness.tuner import MARK_SIZE, MARKS, mark_centre, wait_for


def setUpModule():
    session.start_module(with_sound=False)


def tearDownModule():
    session.stop_module()


def _points():
    """(label, client point, inside a mark?) for each mark's corners, edges and the pixels just outside."""
    table = []
    last = MARK_SIZE - 1
    for name, (x, y) in MARKS.items():
        table += [
            (name + " top-left", (x, y), True),
            (name + " top-right", (x + last, y), True),
            (name + " bottom-left", (x, y + last), True),
            (name + " bottom-right", (x + last, y + last), True),
            (name + " centre", mark_centre(name), True),
            (name + " left of", (x - 1, y), False),
            (name + " right of", (x + MARK_SIZE, y), False),
            (name + " above", (x, y - 1), False),
            (name + " below", (x, y + MARK_SIZE), False),
            (name + " below-right", (x + MARK_SIZE, y + MARK_SIZE), False),
            (name + " mid-left outside", (x - 1, y + MARK_SIZE // 2), False),
        ]
    table += [("title", (10, 10), False), ("violin", (600, 200), False), ("bottom row", (100, 345), False),
              ("between G and D", (100, 288), False)]
    return table


class CursorCase(session.TunerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.cursors = cursors.Cursors(session._session.x)
        cls.hand = cls.cursors.hand
        cls.arrow = cls.cursors.arrow
        cls.root_cursor = cls.cursors.root

    def is_arrow(self, shape):
        return self.cursors.is_arrow(shape)

    def cursor_at(self, point, inside, timeout=3):
        """Moves to point and waits for the cursor it should show; returns the shape seen last."""
        return self.cursors.at(self.tuner, point, inside, timeout)


class CursorTest(CursorCase):
    def setUp(self):
        super().setUp()
        self.tuner = self.show()

    def check_points(self, table):
        plain = (10, 10)
        for label, point, inside in table:
            with self.subTest(point=label, at=point):
                # Start from the other state, so that the cursor has to change for the check to pass.
                before = self.cursor_at(mark_centre("A") if not inside else plain, not inside)
                shape = self.cursor_at(point, inside)
                if inside:
                    self.assertEqual(shape, self.hand, "expected the pointing hand at %s (before: %r)"
                                     % (point, before))
                else:
                    self.assertTrue(self.is_arrow(shape), "expected the arrow at %s, saw %r (hand is %r)"
                                    % (point, shape, self.hand))

    def test_hand_differs_from_arrow(self):
        self.assertNotEqual(self.hand, self.arrow)
        self.assertNotEqual(self.hand, self.root_cursor)

    def test_cursor_over_marks_and_around_them(self):
        self.check_points(_points())

    def test_cursor_stays_hand_while_moving_inside_a_mark(self):
        x0, y0 = MARKS["E"]
        self.cursor_at(mark_centre("E"), True)
        for step in range(0, MARK_SIZE, 4):
            self.tuner.move_to(x0 + step, y0 + step)
            time.sleep(0.05)
            self.assertEqual(self.session.x.cursor_image(), self.hand, "at %s" % ((x0 + step, y0 + step),))

    def test_marks_keep_their_place_in_an_enlarged_window(self):
        self.session.x.resize(self.tuner.window, 1000, 500)
        self.assertTrue(wait_for(lambda: self.tuner.client_size() == (1000, 500), 5))
        time.sleep(0.3)
        table = [(label, p, inside) for label, p, inside in _points() if label.startswith(("G ", "E "))]
        table += [("beyond the picture", (900, 450), False), ("below the picture", (56, 400), False)]
        self.check_points(table)


@session.linux_only("the build whose presses fail is made for Linux alone")
class CursorAfterErrorBoxTest(CursorCase):
    """A press on a mark that fails shows the error box, and the box shows the arrow."""

    def test_hand_is_back_over_the_mark_when_the_box_closes(self):
        x = self.session.x

        def pointer_stays(box):
            x.send_delete_window(box)

        def pointer_on_the_box_then_back(box):
            ox, oy = x.to_root(box, 5, 5)
            x.move_pointer(ox, oy)
            time.sleep(0.2)
            x.send_delete_window(box)
            time.sleep(0.2)
            self.tuner.move_to(*mark_centre("A"))

        for label, close in (("the pointer stays on the mark", pointer_stays),
                             ("the pointer on the box, then back on the mark", pointer_on_the_box_then_back)):
            with self.subTest(label):
                self.tuner = self.show(paths.tuner_presserror())
                self.assertEqual(self.cursor_at(mark_centre("A"), True), self.hand)
                self.tuner.press("A")
                boxes = wait_for(lambda: [w for w in self.tuner.windows() if w != self.tuner.window], 10)
                self.assertTrue(boxes, "no error box after a failing press")
                self.assertTrue(wait_for(lambda: self.is_arrow(x.cursor_image()), 3), "the box shows no arrow")
                close(boxes[0])
                self.assertTrue(wait_for(lambda: self.tuner.windows() == [self.tuner.window], 5), "the box stayed")
                shape = wait_for(lambda: (lambda s: s if s == self.hand else None)(x.cursor_image()), 2)
                self.assertEqual(shape, self.hand, "the arrow stays over the mark after the box")
                self.tuner.stop()


if __name__ == "__main__":
    unittest.main()
