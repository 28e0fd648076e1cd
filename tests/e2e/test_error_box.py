"""A build without its layout: an error box titled after the executable, closed by Enter, Escape or OK."""

import os
import shutil
import time
import unittest

from harness import paths, session
from harness.tuner import wait_for

RED = (200, 32, 32)


def setUpModule():
    session.start_module(with_sound=False)


def tearDownModule():
    session.stop_module()


# What a window manager reads to keep a box above its owner and the owner from taking input.
MODAL_DIALOG = {"_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"}


def _role(x, window):
    """The window's type and state names, and the window it is transient for (None when none)."""
    kind = x.get_property(window, "_NET_WM_WINDOW_TYPE")
    state = x.get_property(window, "_NET_WM_STATE")
    hints = {x.atom_name(a) for a in (kind[2] if kind else []) + (state[2] if state else [])}
    transient = x.get_property(window, "WM_TRANSIENT_FOR")
    return hints, (transient[2][0] if transient and transient[2] else None)


def _near(colour, target, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(colour, target))


class ErrorBoxTest(session.TunerTestCase):
    def setUp(self):
        super().setUp()
        self.assertTrue(os.access(paths.tuner_nolayout(), os.X_OK), "not built: " + paths.tuner_nolayout())

    def show_box(self, exe=None):
        t = self.launch(exe or paths.tuner_nolayout())
        t.start()
        t.wait_window()
        # Wait until the box is drawn (mostly light, where a new window is black) and stays the same.
        last = [None]

        def drawn():
            shot = t.grab()
            light = shot.count_where(lambda r, g, b: r + g + b > 600) > shot.width * shot.height // 2
            same = shot.rgb == last[0]
            last[0] = shot.rgb
            return light and same
        wait_for(drawn, 15, interval=0.2)
        return t

    def ok_button_centre(self, shot):
        """The middle of the dark pixels ("OK") in the lower right part of the box."""
        top = shot.height // 2
        left = shot.width // 2
        dark = shot.crop(left, top, shot.width - left, shot.height - top).points_where(lambda r, g, b: r + g + b < 200)
        self.assertTrue(dark, "no button label found in the lower right of the box")
        xs = [p[0] for p in dark]
        ys = [p[1] for p in dark]
        return left + (min(xs) + max(xs)) // 2, top + (min(ys) + max(ys)) // 2

    def test_box_shows_title_icon_text_and_button(self):
        t = self.show_box()
        x = self.session.x
        self.assertEqual(x.window_name(t.window), "violin-tuner-nolayout")
        self.assertEqual(len(t.windows()), 1, "the main window or another window also appeared")
        shot = t.grab()
        shot.save_png(os.path.join(paths.output_dir(), "error-box.png"))
        w, h = shot.size if hasattr(shot, "size") else (shot.width, shot.height)
        self.assertGreater(w, 150)
        self.assertGreater(h, 60)

        icon_area = shot.crop(0, 0, min(70, w), min(70, h))
        red = icon_area.count_where(lambda r, g, b: _near((r, g, b), RED))
        self.assertGreater(red, 150, "no red stop icon at the top left")

        # Text drawn with a real font is anti-aliased: dark pixels plus many shades of grey.
        text = shot.crop(60, 0, w - 60, h // 2)
        dark = text.count_where(lambda r, g, b: r + g + b < 200)
        shades = {text.pixel(px, py) for px in range(text.width) for py in range(text.height)}
        self.assertGreater(dark, 100, "no message text")
        self.assertGreater(len(shades), 8, "the text is not drawn with an anti-aliased font")
        self.ok_button_centre(shot)

        # At start-up there is no main window: the box is modal to none of the program's windows.
        hints, owner = _role(x, t.window)
        self.assertLessEqual(MODAL_DIALOG, hints)
        self.assertIn(owner, (None, x.root), "transient for a window: 0x%x" % (owner or 0))

    def test_title_is_the_executable_name_up_to_its_first_dot(self):
        cases = [
            ("Violin-Tuner-NoLayout.exe", "Violin-tuner-nolayout"),
            ("TUNER.Test.bin", "Tuner"),
            ("x", "x"),
            ("éCOLE.1", "école"),
            ("ÉTÉ.EXE", "Été"),
        ]
        for file_name, title in cases:
            with self.subTest(file=file_name):
                directory = self.temp_dir()
                exe = os.path.join(directory, file_name)
                shutil.copy2(paths.tuner_nolayout(), exe)
                t = self.show_box(exe)
                self.assertEqual(self.session.x.window_name(t.window), title)
                t.stop()

    def test_box_closes_and_program_exits_with_zero(self):
        def press_key(name):
            return lambda t, shot: self.session.x.key(name)

        def click_ok(t, shot):
            t.press_at(*self.ok_button_centre(shot))

        for label, action in (("Enter", press_key("Return")), ("Escape", press_key("Escape")), ("OK button", click_ok)):
            with self.subTest(close_with=label):
                t = self.show_box()
                shot = t.grab()
                # The keys go to the box: it has the focus once the pointer is over it.
                t.move_to(5, 5)
                time.sleep(0.2)
                action(t, shot)
                code = t.wait_exit(10)
                self.assertEqual(code, 0, "exit code %s after %s; output:\n%s" % (code, label, t.log()))

    def test_error_outside_the_family_shows_an_empty_box_and_exits_with_zero(self):
        exe = os.path.join(paths.bin_dir(), "violin-tuner-foreignerror")
        self.assertTrue(os.access(exe, os.X_OK), "not built: " + exe)
        t = self.show_box(exe)
        self.assertEqual(self.session.x.window_name(t.window), "violin-tuner-foreignerror")
        self.assertEqual(len(t.windows()), 1)
        shot = t.grab()
        red = shot.crop(0, 0, min(70, shot.width), min(70, shot.height)).count_where(lambda r, g, b: _near((r, g, b), RED))
        self.assertGreater(red, 150, "no red stop icon at the top left")
        text = shot.crop(60, 0, shot.width - 60, shot.height // 2)
        self.assertEqual(text.count_where(lambda r, g, b: r + g + b < 200), 0, "the box shows a text")
        self.ok_button_centre(shot)
        t.move_to(5, 5)
        time.sleep(0.2)
        self.session.x.key("Return")
        code = t.wait_exit(10)
        self.assertEqual(code, 0, "exit code %s; output:\n%s" % (code, t.log()))

    def test_click_beside_the_button_keeps_the_box(self):
        t = self.show_box()
        t.press_at(10, t.client_size()[1] // 3)
        time.sleep(1.0)
        self.assertTrue(t.alive(), "the box closed on a click beside its button")
        self.assertEqual(len(t.windows()), 1)

    def test_box_raised_over_the_main_window_is_modal_to_it(self):
        t = self.launch(paths.tuner_presserror()).start_and_show()
        main = t.window
        t.press("A")
        boxes = wait_for(lambda: [w for w in t.windows() if w != main], 10)
        self.assertEqual(len(boxes), 1, "no error box after a failing press; output:\n" + t.log())
        hints, owner = _role(self.session.x, boxes[0])
        self.assertLessEqual(MODAL_DIALOG, hints)
        self.assertEqual(owner, main, "transient for 0x%x, not the main window 0x%x" % (owner or 0, main))
        # The loop runs on after the box.
        self.session.x.send_delete_window(boxes[0])
        self.assertTrue(wait_for(lambda: t.windows() == [main], 5), "the box stayed")
        self.assertTrue(t.alive(), t.log())


if __name__ == "__main__":
    unittest.main()
