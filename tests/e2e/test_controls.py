"""The player's side: the command line, the caption, keys, the popup menu and remembered choices.

Without options or settings the window is the one test_window checks pixel for pixel; here the
choices change the caption and the tones, and are remembered in the session's own settings file.
"""

import os
import time
import unittest

from harness import gaps, listen, paths, session
from harness.pitch import Tone
from harness.tuner import CAPTION, MARKS, PITCH, note_of, string_pitches, wait_for

DASH = " \u2014 "
# Keys that play each string, as the player may type them.
STRING_KEYS = [("g", (), "G"), ("d", ("Shift_L",), "D"), ("A", ("Shift_L",), "A"), ("e", (), "E"),
               ("1", (), "G"), ("2", (), "D"), ("3", (), "A"), ("4", (), "E")]
# A point on the picture away from the marks.
OFF_THE_MARKS = (560, 120)
# The menu's A items, in order, before Pure fifths.
STANDARDS = [415, 430, 432, 435, 440, 441, 442, 443, 444, 446, 466]


def within_a_tenth_of_a_cent(freq):
    """How far from freq a tone at another tuning may be: 0.1 cent, the accuracy the tuner keeps."""
    return freq * (2 ** (0.1 / 1200) - 1)


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class ControlsCase(session.TunerTestCase):
    def setUp(self):
        super().setUp()
        self.settings = self.session.settings_file()
        self.forget()

    def forget(self):
        if os.path.exists(self.settings):
            os.unlink(self.settings)

    def write_settings(self, data):
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        with open(self.settings, "wb") as f:
            f.write(data)

    def read_settings(self):
        try:
            with open(self.settings, "rb") as f:
                return f.read()
        except OSError:
            return None

    def settings_holding(self, wanted):
        """The settings file once it holds `wanted`, or as it is after 5 s: the tuner writes it just
        after the caption changes, so a test that has seen the caption may still be early."""
        wait_for(lambda: wanted in (self.read_settings() or b""), 5)
        return self.read_settings() or b""

    def assertCaption(self, tuner, suffix):
        expected = CAPTION + suffix
        self.assertEqual(tuner.wait_caption(expected), expected)

    def assertPictureUnchanged(self, tuner):
        picture = self.session.picture().crop(0, 0, 729, 345)
        self.assertTrue(wait_for(lambda: tuner.grab(0, 0, 729, 345).differences(picture)[1] == 0, 5),
                        "the window differs from the picture: %s" % (tuner.grab(0, 0, 729, 345).differences(picture),))

    def capture(self, actions, tail=1.0):
        rec = self.record()
        actions(rec)
        time.sleep(tail)
        cap = rec.stop()
        return cap, listen.heard(cap)

    def steady(self, cap, tone, where):
        """The tone as measured for its pitch: under Wine on its longest stretch between dropouts,
        since Wine's PulseAudio driver drops out now and then by itself and a dropout shifts a pitch
        measured across it (the gap tests judge the dropouts)."""
        if not paths.windows():
            return tone
        measured, gaps = listen.between_dropouts(cap, tone)
        self.assertIsNotNone(measured, "no quarter second of %s without a dropout: %s%s" % (tone, gaps, where))
        return measured

    def assertStringsAtPitch(self, tuner, pitches, name):
        """Presses each mark and checks its tone against `pitches`, one string after another."""
        def act(_rec):
            for mark in MARKS:
                tuner.press(mark)
                time.sleep(1.5)
        cap, tones = self.capture(act, tail=0.3)
        where = " (recording kept in %s)" % self.keep_capture(cap, name)
        # Away from A = 440 Hz the tones are no longer the default notes: each is judged by its
        # own string's pitch alone.
        self.assertEqual(len(tones), len(MARKS), listen.describe(tones) + where)
        for tone, mark in zip(tones, MARKS):
            with self.subTest(string=mark):
                tone = self.steady(cap, tone, where)
                self.assertAlmostEqual(tone.freq, pitches[mark], delta=within_a_tenth_of_a_cent(pitches[mark]),
                                       msg="%s is not at %.3f Hz%s" % (tone, pitches[mark], where))


class CommandLineTest(ControlsCase):
    @session.linux_only("on Windows the message is a message box; test_wine_basics looks at those")
    def test_bad_options_exit_2_with_a_message_and_no_window(self):
        cases = [(["--a4", "500"], "'500' is not a pitch from 392 to 494 Hz"),
                 (["--a4", "391.9"], "from 392 to 494 Hz"),
                 (["--a4", "442.25"], "at most one decimal"),
                 (["--a4"], "--a4 needs a value"),
                 (["--temperament", "just"], "neither 'pure' nor 'equal'"),
                 (["--hold=yes"], "takes no value"),
                 (["--loud"], "unknown option '--loud'")]
        for args, says in cases:
            with self.subTest(args=args):
                t = self.launch(args=args).start()
                self.assertEqual(t.wait_exit(10), 2, t.log())
                self.assertIn(says, t.log())
                self.assertEqual(t.windows(), [])
                self.assertIsNone(self.read_settings(), "a bad option writes nothing")

    @unittest.skipUnless(paths.windows(), "Windows only: a windowed program has no standard error")
    def test_a_bad_option_shows_a_message_box_and_exits_2(self):
        t = self.launch(args=["--a4", "500"]).start()
        box = t.wait_window(self.session.start_timeout)
        self.assertNotEqual(self.session.x.window_name(box), CAPTION, "the tuner's window opened")
        self.session.x.focus(box)
        self.session.x.key("Return")
        self.assertEqual(t.wait_exit(20), 2, t.log())
        self.assertIsNone(self.read_settings())

    @session.linux_only("on Windows the text is a message box")
    def test_help_and_version_exit_0_without_a_window(self):
        for args, says in ((["--help"], "--temperament pure|equal"), (["--version"], "violin-tuner 1.0")):
            with self.subTest(args=args):
                t = self.launch(args=args).start()
                self.assertEqual(t.wait_exit(10), 0, t.log())
                self.assertIn(says, t.log())

    def test_caption_shows_what_differs_from_the_default(self):
        cases = [([], ""), (["--hold"], ""), (["--a4", "440", "--temperament", "pure"], ""),
                 (["--a4", "442"], DASH + "A = 442 Hz"),
                 (["--a4=415", "--temperament", "equal"], DASH + "A = 415 Hz, equal temperament"),
                 (["--a4", "415.5"], DASH + "A = 415.5 Hz"),
                 (["--temperament", "equal"], DASH + "A = 440 Hz, equal temperament")]
        for args, suffix in cases:
            with self.subTest(args=args):
                t = self.launch(args=args).start_and_show()
                self.assertCaption(t, suffix)
                t.stop()
        self.assertIsNone(self.read_settings(), "the command line is written nowhere")


class KeysTest(ControlsCase):
    def test_up_and_down_change_a_and_the_choice_is_remembered(self):
        t = self.show()
        t.key("Up")
        t.key("Up")
        self.assertCaption(t, DASH + "A = 442 Hz")
        self.assertIn(b"A4=442\n", self.settings_holding(b"A4=442\n"))
        t.stop()

        t = self.show()
        self.assertCaption(t, DASH + "A = 442 Hz")
        for _ in range(3):
            t.key("Down")
        self.assertCaption(t, DASH + "A = 439 Hz")
        t.key("Up")
        self.assertCaption(t, "")
        self.assertIn(b"A4=440\n", self.settings_holding(b"A4=440\n"))

    def test_a_stays_within_its_range(self):
        for a4, key in ((494, "Up"), (392, "Down")):
            with self.subTest(a4=a4):
                self.write_settings(b"[Tuning]\nA4=%d\n" % a4)
                t = self.show()
                t.key(key)
                t.key("Left")  # a key the tuner does not use: nothing happens
                time.sleep(0.3)
                self.assertCaption(t, DASH + "A = %d Hz" % a4)
                self.assertEqual(self.read_settings(), b"[Tuning]\nA4=%d\n" % a4, "nothing changed, nothing written")
                t.stop()

    def test_a_key_choice_over_the_command_line_writes_only_that_choice(self):
        self.write_settings(b"[Tuning]\nA4=430\nTemperament=pure\nHold=false\n")
        t = self.show(args=["--a4", "415", "--temperament", "equal"])
        self.assertCaption(t, DASH + "A = 415 Hz, equal temperament")
        t.key("Up")
        self.assertCaption(t, DASH + "A = 416 Hz, equal temperament")
        self.assertEqual(self.settings_holding(b"A4=416\n"), b"[Tuning]\nA4=416\nTemperament=pure\nHold=false\n")

    def test_letter_and_number_keys_play_their_strings(self):
        t = self.show()

        def act(_rec):
            for key, modifiers, _name in STRING_KEYS:
                t.key(key, modifiers)
                time.sleep(1.2)
            t.key("Escape")
        cap, tones = self.capture(act, tail=0.5)
        where = " (recording kept in %s)" % self.keep_capture(cap, "string-keys")
        self.assertEqual(listen.notes(tones), [name for _k, _m, name in STRING_KEYS], listen.describe(tones) + where)
        for tone in tones:
            self.assertAlmostEqual(tone.freq, PITCH[note_of(tone.freq)], delta=listen.tolerance(), msg=where)

    def test_escape_and_a_press_off_the_marks_while_holding_silence_the_tone(self):
        for args, silence in (([], lambda t: t.key("Escape")),
                              (["--hold"], lambda t: t.press_at(*OFF_THE_MARKS))):
            with self.subTest(args=args):
                t = self.show(args=args)
                at = {}

                def act(rec):
                    t.press("A")
                    time.sleep(1.5)
                    at["t"] = rec.mark()
                    silence(t)
                cap, tones = self.capture(act, tail=1.5)
                where = " (recording kept in %s)" % self.keep_capture(cap, "silenced")
                self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)
                self.assertLess(tones[0].end, at["t"] + 0.6, "the tone went on after it was silenced" + where)
                t.stop()

    def test_a_press_off_the_marks_without_hold_lets_the_tone_sound(self):
        t = self.show()

        def act(rec):
            t.press("D")
            time.sleep(1.0)
            t.press_at(*OFF_THE_MARKS)
        cap, tones = self.capture(act, tail=2.0)
        where = " (recording kept in %s)" % self.keep_capture(cap, "not-silenced")
        self.assertEqual(listen.notes(tones), ["D"], listen.describe(tones) + where)
        self.assertGreater(tones[0].length, 2.5, where)


class MenuTest(ControlsCase):
    def menu_key(self, name):
        """A key for the open menu, which has the keyboard: focusing the main window would close it."""
        self.session.x.key(name)

    def open_by(self, t, how):
        if how == "right button":
            t.press_at(*OFF_THE_MARKS, button=3)
        elif how == "menu key":
            t.key("Menu")
        else:
            t.key("F10", ("Shift_L",))
        return t.popup()

    def test_menu_opens_by_mouse_and_keyboard_and_escape_leaves_the_window_as_it_was(self):
        t = self.show()
        for how in ("right button", "menu key", "Shift+F10"):
            with self.subTest(opened_by=how):
                menu = self.open_by(t, how)
                self.assertIsNotNone(menu, "no menu opened")
                width, height = self.session.x.size(menu)
                self.session.x.get_image(menu, 0, 0, width, height).save_png(
                    os.path.join(paths.output_dir(), "menu-%s.png" % how.replace(" ", "-")))
                # Eleven pitches, two temperaments, hold, silence and the way back, each a line
                # of text at least.
                self.assertGreater(height, 16 * (len(STANDARDS) + 5), "the menu is too short for its items")
                self.menu_key("Escape")
                self.assertTrue(wait_for(lambda: not t.popup(0), 5), "Escape did not close the menu")
                self.assertPictureUnchanged(t)
                self.assertCaption(t, "")
        self.assertIsNone(self.read_settings(), "looking at the menu changes nothing")

    def test_a_right_press_on_a_mark_plays_it_rather_than_opening_the_menu(self):
        t = self.show()
        t.press("E", button=3)
        self.assertIsNone(t.popup(1))

    def test_a_press_outside_closes_the_menu_without_playing(self):
        t = self.show()
        self.assertIsNotNone(self.open_by(t, "right button"))
        cap, tones = self.capture(lambda _rec: t.press("G"), tail=1.0)
        self.assertTrue(wait_for(lambda: not t.popup(0), 5), "the press outside did not close the menu")
        self.assertEqual(tones, [], "the press that closed the menu also played: " + listen.describe(tones))

    def test_an_a_chosen_from_the_menu_by_keyboard_and_by_mouse(self):
        t = self.show()
        self.assertIsNotNone(self.open_by(t, "menu key"))
        for _ in range(STANDARDS.index(442) + 1):
            self.menu_key("Down")
        self.menu_key("Return")
        self.assertCaption(t, DASH + "A = 442 Hz")
        self.assertIn(b"A4=442\n", self.settings_holding(b"A4=442\n"))

        menu = self.open_by(t, "right button")
        ox, oy = self.session.x.to_root(menu, 0, 0)
        # Items are 24 pixels high below a border of 3.
        item = STANDARDS.index(415)
        self.session.x.move_pointer(ox + 60, oy + 3 + 24 * item + 12)
        time.sleep(0.1)
        self.session.x.click(1)
        self.assertCaption(t, DASH + "A = 415 Hz")

        # Equal temperament is the second item after the line below the A items.
        self.open_by(t, "Shift+F10")
        for _ in range(len(STANDARDS) + 2):
            self.menu_key("Down")
        self.menu_key("Return")
        self.assertCaption(t, DASH + "A = 415 Hz, equal temperament")
        t.stop()
        t = self.show()
        self.assertCaption(t, DASH + "A = 415 Hz, equal temperament")
        # The last item goes back to the default.
        self.open_by(t, "menu key")
        self.menu_key("End")
        self.menu_key("Return")
        self.assertCaption(t, "")
        self.assertIn(b"A4=440\nTemperament=pure\n", self.settings_holding(b"A4=440\nTemperament=pure\n"))

    def test_an_a_of_no_standard_shows_as_an_item_of_its_own(self):
        t = self.show(args=["--a4", "437"])
        menu = self.open_by(t, "menu key")
        _w, with_own = self.session.x.size(menu)
        self.menu_key("Escape")
        wait_for(lambda: not t.popup(0), 5)
        t.stop()
        t = self.show()
        menu = self.open_by(t, "menu key")
        _w, without = self.session.x.size(menu)
        self.assertIn(with_own - without, range(14, 40), "not one row more: %d, %d" % (with_own, without))


class BrokenSettingsTest(ControlsCase):
    def test_a_broken_file_never_stops_the_tuner_and_stays_as_it_is(self):
        cases = [(b"[Tuning]\nA4=442\nTemperament=equal\n", DASH + "A = 442 Hz, equal temperament", None),
                 (b"[Tuning]\nA4=1000\nTemperament=equal\n", DASH + "A = 440 Hz, equal temperament", "A4 '1000'"),
                 (b"[Tuning]\nA4=442\nTemperament=wolf\n", DASH + "A = 442 Hz", "Temperament 'wolf'"),
                 (b"\x89PNG\r\n\x1a\n\x00\x00\xff\xfe", "", "is not a setting"),
                 (b"[Tuning]\nA4=" + b"9" * 100000 + b"\n", "", "too long"),
                 (b"", "", None)]
        for data, suffix, note in cases:
            with self.subTest(data=data[:40]):
                self.write_settings(data)
                t = self.show()
                self.assertCaption(t, suffix)
                self.assertPictureUnchanged(t)
                log = t.log()
                t.stop()
                notes = [line for line in log.splitlines() if "settings.ini" in line]
                if note is None:
                    self.assertEqual(notes, [])
                else:
                    self.assertEqual(len(notes), 1, log)
                    self.assertIn(note, notes[0])
                self.assertEqual(self.read_settings(), data, "the file was changed")

    @session.linux_only("file permissions")
    def test_an_unreadable_or_unwritable_place_never_stops_the_tuner(self):
        os.makedirs(self.settings)  # a folder where the file should be
        try:
            t = self.show()
            t.key("Up")
            self.assertCaption(t, DASH + "A = 441 Hz")
            self.assertTrue(t.alive())
            log = wait_for(lambda: "not remembered" in t.log() and t.log(), 5) or t.log()
            self.assertIn("cannot be read", log)
            self.assertIn("not remembered", log)
        finally:
            os.rmdir(self.settings)


class PitchTest(ControlsCase):
    """The tones at other tunings, and a tone held until it is stopped."""

    def test_each_string_at_pitch_for_the_command_line(self):
        for args, a4, temperament in ((["--a4", "442"], 442, "pure"),
                                      (["--a4", "415", "--temperament", "equal"], 415, "equal")):
            with self.subTest(args=args):
                t = self.show(args=args)
                self.assertStringsAtPitch(t, string_pitches(a4, temperament), "pitch-%d-%s" % (a4, temperament))
                t.stop()

    def test_each_string_at_pitch_for_an_a_chosen_from_the_menu(self):
        t = self.show()
        t.key("Menu")
        self.assertIsNotNone(t.popup())
        for _ in range(STANDARDS.index(466) + 1):
            self.session.x.key("Down")
        self.session.x.key("Return")
        self.assertCaption(t, DASH + "A = 466 Hz")
        self.assertStringsAtPitch(t, string_pitches(466), "pitch-menu-466")

    @session.linux_only("the sound server's queue; under Wine the driver's own dropouts are the gap test's")
    def test_a_press_right_after_a_change_of_a_is_heard_whole_on_a_busy_machine(self):
        # The string's key comes right behind Up, so the press finds its tone still being tuned
        # in the worker, which both busy cores slow: the output must queue the tone as it comes,
        # never silence in its place.
        t = self.show()
        marks = []

        def act(rec):
            x = self.session.x
            x.focus(t.window)
            for mark in ("G", "D", "A", "E", "G", "D"):
                x.key("Up", hold=0.005)
                marks.append(rec.mark())
                x.key(mark.lower(), hold=0.005)
                time.sleep(1.2)
        with gaps.BusyCores(2):
            cap, tones = self.capture(act, tail=0.5)
        where = " (recording kept in %s)" % self.keep_capture(cap, "change-then-press")
        found = gaps.count(cap, marks, marks[-1] + 1.1)
        self.assertEqual(found.silent_presses, [], found.describe() + where)
        self.assertEqual(found.gaps, [], found.describe() + where)
        self.assertEqual(listen.notes(tones), ["G", "D", "A", "E", "G", "D"], listen.describe(tones) + where)

    def test_a_held_tone_stays_at_pitch_without_gaps_until_escape(self):
        t = self.show(args=["--hold", "--a4", "442"])
        at = {}

        def act(rec):
            t.press("E")
            time.sleep(26)
            at["t"] = rec.mark()
            t.key("Escape")
        cap, tones = self.capture(act, tail=1.5)
        where = " (recording kept in %s)" % self.keep_capture(cap, "held")
        self.assertEqual(listen.notes(tones), ["E"], listen.describe(tones) + where)
        tone = tones[0]
        self.assertGreater(tone.end, tone.start + 25, "the tone did not hold%s" % where)
        self.assertLess(tone.end, at["t"] + 0.6, "Escape did not silence the held tone" + where)
        late = Tone(tone.start + 24, tone.start + 25, 0.0, tone.peak_dbfs)
        gaps = listen.dropouts(cap, tone.start + 0.2, tone.start + 25)
        if paths.windows():
            # Wine's driver drops out now and then by itself, for as long as its thread is kept
            # waiting, whatever plays; the gap test judges how often against PlaySound. The tone is
            # tuned far faster than it plays, so what holding alone can break is the loop, and a
            # hole at its seam comes back on every pass.
            self.assertFalse(listen.recurring(gaps), "gaps at every pass of the held tone's loop: %s%s"
                             % ([(at, round(n / cap.rate, 4)) for at, n in gaps], where))
            late, _ = listen.between_dropouts(cap, late)
        else:
            self.assertEqual(gaps, [], "gaps in the held tone" + where)
            late = next(iter(cap.slice(late.start, late.end).tones()), None)
        self.assertIsNotNone(late, "nothing at 24 s" + where)
        e = string_pitches(442)["E"]
        self.assertAlmostEqual(late.freq, e, delta=within_a_tenth_of_a_cent(e), msg=where)
        self.assertEqual(listen.dips(cap, tone.start + 0.2, tone.start + 25), [], "steps in the held tone" + where)


if __name__ == "__main__":
    unittest.main()
