"""What the tuner plays: each mark's tone at its pitch, one tone at a time, from wherever it is installed."""

import os
import random
import shutil
import struct
import subprocess
import sys
import time
import unittest

from harness import installed, listen, paths, session
from harness.tuner import MARKS, MARK_SIZE, PITCH, SOUND_CLIENT, install_copy, mark_centre, wait_for

# How long after a press its tone may begin: sound servers buffer for hundreds of milliseconds.
REACTION = 1.0
# How much the delay from a press to its cut may vary from press to press, with the output open:
# by a PipeWire graph cycle (21 ms) and by how well a busy machine times the presses. A server
# that mixes far ahead makes it vary by hundreds of milliseconds.
SPREAD = 0.080


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class PlaybackCase(session.TunerTestCase):
    def assertTone(self, tone, name, msg=""):
        if paths.windows():
            # Wine's PulseAudio driver drops out now and then by itself, and a dropout shifts a
            # pitch measured across it; the gap tests judge the dropouts.
            measured, gaps = listen.between_dropouts(self._capture, tone)
            self.assertIsNotNone(measured, "%s: no quarter second of %s without a dropout: %s" % (msg, tone, gaps))
            tone = measured
        self.assertEqual(listen.note_of(tone.freq), name, "%s: heard %s" % (msg, tone))
        self.assertAlmostEqual(tone.freq, PITCH[name], delta=listen.tolerance(),
                               msg="%s: %s is out of tune" % (msg, tone))
        self.assertGreater(tone.peak_dbfs, -20, "%s: %s is too quiet" % (msg, tone))

    def assertStartsAfter(self, tone, mark, msg=""):
        self.assertGreaterEqual(tone.start, mark - 0.05, "%s: %s began before the press at %.2fs" % (msg, tone, mark))
        self.assertLessEqual(tone.start, mark + REACTION, "%s: %s began long after the press at %.2fs"
                             % (msg, tone, mark))

    def capture(self, actions, tail=1.5):
        """Runs actions(recorder) while recording, waits tail seconds, returns (capture, tones)."""
        rec = self.record()
        actions(rec)
        time.sleep(tail)
        cap = rec.stop()
        self._capture = cap
        tones = listen.heard(cap)
        return cap, tones

    def keep(self, cap, name):
        return " (recording kept in %s)" % self.keep_capture(cap, name)


class MarksTest(PlaybackCase):
    def setUp(self):
        super().setUp()
        self.tuner = self.show()

    def test_each_mark_plays_its_tone(self):
        marks = {}

        def act(rec):
            for name in MARKS:
                marks[name] = rec.mark()
                self.tuner.press(name)
                time.sleep(1.5)
        cap, tones = self.capture(act, tail=0.5)
        where = self.keep(cap, "each-mark")
        self.assertEqual(listen.notes(tones), list(MARKS), listen.describe(tones) + where)
        for tone, name in zip(tones, MARKS):
            with self.subTest(mark=name):
                self.assertTone(tone, name, where)
                self.assertStartsAfter(tone, marks[name], where)

    def test_every_mouse_button_plays(self):
        self.tuner.stop()
        for button, name in ((1, "E"), (2, "G"), (3, "D")):
            with self.subTest(button=button, mark=name):
                t = self.show()
                at = {}

                def act(rec):
                    at["t"] = rec.mark()
                    t.press(name, button=button)
                try:
                    cap, tones = self.capture(act)
                finally:
                    # A tone left playing would be heard in the next button's recording.
                    t.stop()
                    time.sleep(0.5)
                where = self.keep(cap, "button-%d" % button)
                self.assertEqual(len(tones), 1, listen.describe(tones) + where)
                self.assertTone(tones[0], name, where)
                self.assertStartsAfter(tones[0], at["t"], where)

    @session.linux_only("Wine's sound driver drops out now and then by itself; under Wine the gap test "
                        "judges the tuner against PlaySound through the same driver")
    def test_tone_is_played_without_dropouts(self):
        at = {}

        def act(rec):
            at["t"] = rec.mark()
            self.tuner.press("A")
        cap, tones = self.capture(act, tail=3.0)
        where = self.keep(cap, "dropouts")
        self.assertEqual(set(listen.notes(tones)), {"A"}, listen.describe(tones) + where)
        onset = tones[0].start
        gaps = listen.dropouts(cap, onset + 0.2, onset + 2.5)
        # PipeWire's graph now and then misses a whole cycle when its threads wake late on a
        # busy machine, under any client; such a gap is excused only where the server logged it.
        server = self.session.pulse
        theirs, ours = listen.servers_own(gaps, cap, server.own_dropouts())
        self.assertEqual(ours, [], "silent gaps (time s, samples) inside the steady tone, the server's own: %s%s"
                         % (theirs, where))
        self.assertEqual(listen.ran_dry(cap, server, SOUND_CLIENT), [],
                         "the server ran out of the tuner's sound (time s)" + where)

    def press_in_turn(self, names, pause, keep_as, **recorder):
        """Presses the marks in turn while recording, pause() seconds apart, and checks that each
        was heard. Returns the capture, the tones, when each press was sent (time.monotonic()),
        where each later tone cut the one before (seconds on the recording) and where it is kept."""
        rec = self.record(**recorder)
        pressed = []
        for name in names:
            pressed.append(time.monotonic())
            self.tuner.press(name)
            time.sleep(pause())
        time.sleep(1.5)
        cap = rec.stop()
        tones = listen.heard(cap)
        where = self.keep(cap, keep_as)
        self.assertEqual(listen.notes(tones), list(names), listen.describe(tones) + where)
        # The first press opens the output, which takes its own time; each later one cuts a tone.
        cuts = [listen.cut_near(cap, tone.start) for tone in tones[1:]]
        self.assertNotIn(None, cuts, "cuts (s) %s%s" % (cuts, where))
        return cap, tones, pressed, cuts, where

    @session.linux_only("under Wine, with no stream asking for a short latency, the server takes the first tone "
                        "in large blocks and Wine's PulseAudio driver, which then runs dry once and pads the "
                        "queue with silence, delays the first cut by about that dropout")
    def test_presses_are_heard_at_once_when_nothing_else_asks_for_a_short_latency(self):
        # The other checks record with a short latency, which makes the server mix only a little
        # ahead for everyone. Here the recorder asks for a second, so how far ahead the server
        # mixes is left to the tuner's own stream: a press must still be heard at once, not after
        # whatever the server had mixed of the old tone. The delay of each press is unknown by an
        # offset the same for all of them, so it is their spread that is judged.
        _, _, pressed, cuts, where = self.press_in_turn("ADEGADEG", lambda: 0.7 + 0.3 * random.random(),
                                                        "long-latency", latency_ms=1000)
        delays = [cut - (t - pressed[0]) for cut, t in zip(cuts, pressed[1:])]
        spread = max(delays) - min(delays)
        self.assertLess(spread, SPREAD, "cuts (s) %s against presses %s%s"
                        % (cuts, [round(t - pressed[0], 3) for t in pressed[1:]], where))

    def test_cuts_do_not_click(self):
        # A cut rewrites what the server holds from just past where it reads; written too far
        # back, the old tone runs on unfaded into the middle of its fade-out and clicks.
        cap, tones, _, cuts, where = self.press_in_turn("ADEGADEGADEG", lambda: 0.6 + 0.3 * random.random(),
                                                        "cut-clicks")
        # A graph cycle the server itself dropped beside a cut has sharp edges too; the dropout
        # test judges those, so such a cut is not judged here. Under Wine every dropout inside a
        # tone is taken as its sound driver's, which the gap test judges against PlaySound; the
        # quiet a cut leaves before the new tone's attack is no dropout.
        gaps = listen.dropouts(cap, tones[0].start + 0.2, cap.seconds - 1.0)
        if paths.windows():
            theirs = [g for g in gaps if not any(-0.005 < g[0] - c < 0.06 for c in cuts)]
        else:
            theirs, _ = listen.servers_own(gaps, cap, self.session.pulse.own_dropouts())
        judged = [c for c in cuts if not any(-0.2 < at - c < 0.05 for at, _ in theirs)]
        self.assertGreaterEqual(len(judged), len(cuts) - 2, "cuts %s, the server's own dropouts %s%s"
                                % (cuts, theirs, where))
        found = {c: listen.clicks(cap, c) for c in judged}
        self.assertEqual({c: f for c, f in found.items() if f}, {},
                         "steps (s, times the steady tone's sharpest) around cuts%s" % where)

    def test_another_mark_cuts_the_tone_off(self):
        at = {}

        def act(rec):
            at["A"] = rec.mark()
            self.tuner.press("A")
            time.sleep(1.5)
            at["D"] = rec.mark()
            self.tuner.press("D")
        cap, tones = self.capture(act)
        where = self.keep(cap, "cut-off")
        self.assertEqual(listen.notes(tones), ["A", "D"], listen.describe(tones) + where)
        a, d = tones
        self.assertTone(a, "A", where)
        self.assertTone(d, "D", where)
        self.assertStartsAfter(d, at["D"], where)
        # The first tone ends where the second begins: no overlap and no mixing.
        self.assertLess(abs(a.end - d.start), 0.1, listen.describe(tones) + where)
        self.assertAlmostEqual(d.start - a.start, at["D"] - at["A"], delta=0.3, msg=listen.describe(tones) + where)

    def test_same_mark_again_restarts_its_tone(self):
        at = {}

        def act(rec):
            at["first"] = rec.mark()
            self.tuner.press("G")
            time.sleep(2.0)
            at["again"] = rec.mark()
            self.tuner.press("G")
        cap, tones = self.capture(act, tail=2.0)
        where = self.keep(cap, "restart")
        self.assertEqual(set(listen.notes(tones)), {"G"}, listen.describe(tones) + where)
        onset = tones[0].start
        restarts = listen.dips(cap, onset + 0.3, cap.seconds - 0.3)
        self.assertEqual(len(restarts), 1, "fresh attacks at %s; %s%s" % (restarts, listen.describe(tones), where))
        self.assertAlmostEqual(restarts[0] - onset, at["again"] - at["first"], delta=0.3, msg=where)
        # The tone goes on after the restart rather than stopping.
        self.assertGreater(tones[-1].end, restarts[0] + 1.5, listen.describe(tones) + where)

    def test_double_click_is_two_presses(self):
        at = {}

        def act(rec):
            self.tuner.press("A")
            time.sleep(1.5)
            at["first"] = rec.mark()
            self.tuner.press("E", hold=0.02)
            time.sleep(0.2)
            at["second"] = rec.mark()
            self.tuner.press("E", hold=0.02)
        cap, tones = self.capture(act, tail=1.5)
        where = self.keep(cap, "double-click")
        self.assertEqual(listen.notes(tones)[:1], ["A"], listen.describe(tones) + where)
        self.assertEqual(set(listen.notes(tones)[1:]), {"E"}, listen.describe(tones) + where)
        e_onset = tones[1].start
        self.assertStartsAfter(tones[1], at["first"], where)
        restarts = listen.dips(cap, e_onset + 0.02, at["second"] + REACTION)
        self.assertEqual(len(restarts), 1, "the second click did not start E again: dips at %s%s" % (restarts, where))

    def test_holding_and_releasing_the_button_changes_nothing(self):
        def act(rec):
            self.tuner.move_to(*mark_centre("D"))
            time.sleep(0.05)
            self.session.x.button(1, True)
            time.sleep(1.2)
            self.session.x.button(1, False)
        cap, tones = self.capture(act, tail=1.5)
        where = self.keep(cap, "release")
        self.assertEqual(listen.notes(tones), ["D"], listen.describe(tones) + where)
        self.assertGreater(tones[0].length, 2.3, "the tone stopped early: " + listen.describe(tones) + where)
        self.assertEqual(listen.dips(cap, tones[0].start + 0.3, tones[0].end - 0.1), [],
                         "the release restarted the tone" + where)

    def test_release_over_a_mark_after_pressing_elsewhere_is_silent(self):
        def act(rec):
            self.tuner.move_to(600, 320)
            time.sleep(0.05)
            self.session.x.button(1, True)
            time.sleep(0.1)
            self.tuner.move_to(*mark_centre("A"))
            time.sleep(0.1)
            self.session.x.button(1, False)
        cap, tones = self.capture(act)
        self.assertEqual(tones, [], listen.describe(tones) + self.keep(cap, "release-over-mark"))

    def test_presses_outside_the_marks_are_silent(self):
        points = [(10, 10), (600, 200), (100, 345), (100, 288)]
        for name, (x, y) in MARKS.items():
            points += [(x - 1, y + 16), (x + MARK_SIZE, y + 16), (x + 16, y - 1), (x + 16, y + MARK_SIZE)]
        at = {}

        def act(rec):
            for p in points:
                self.tuner.press_at(*p)
                time.sleep(0.05)
            time.sleep(1.5)
            # A press on a mark afterwards shows that the recording would have heard a tone.
            at["D"] = rec.mark()
            self.tuner.press("D")
        cap, tones = self.capture(act)
        where = self.keep(cap, "outside")
        self.assertEqual(listen.notes(tones), ["D"], listen.describe(tones) + where)
        self.assertStartsAfter(tones[0], at["D"], where)

    def test_marks_play_in_an_enlarged_window(self):
        self.session.x.resize(self.tuner.window, 1000, 500)
        self.assertTrue(wait_for(lambda: self.tuner.client_size() == (1000, 500), 5))
        time.sleep(0.3)

        def act(rec):
            self.tuner.press_at(900, 450)
            time.sleep(1.0)
            self.tuner.press("E")
        cap, tones = self.capture(act)
        where = self.keep(cap, "enlarged")
        self.assertEqual(listen.notes(tones), ["E"], listen.describe(tones) + where)
        self.assertTone(tones[0], "E", where)


class InstallationTest(PlaybackCase):
    def test_missing_tone_file_is_silent_and_stops_the_current_tone(self):
        directory = self.temp_dir()
        exe = install_copy(directory, tones=("d1.wav", "a1.wav", "e2.wav"))
        t = self.show(exe)
        at = {}

        def act(rec):
            at["G"] = rec.mark()
            t.press("G")
            time.sleep(1.0)
            at["A"] = rec.mark()
            t.press("A")
            time.sleep(1.5)
            at["G2"] = rec.mark()
            t.press("G")
        cap, tones = self.capture(act, tail=2.0)
        where = self.keep(cap, "missing-g")
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)
        self.assertTone(tones[0], "A", where)
        self.assertStartsAfter(tones[0], at["A"], where)
        self.assertLess(tones[0].end, at["G2"] + REACTION, "G did not stop A: " + listen.describe(tones) + where)
        self.assertEqual(len(t.windows()), 1, "another window appeared")
        self.assertTrue(t.alive())

        def others(rec):
            t.press("D")
            time.sleep(1.5)
            t.press("E")
        cap, tones = self.capture(others)
        where = self.keep(cap, "missing-g-others")
        self.assertEqual(listen.notes(tones), ["D", "E"], listen.describe(tones) + where)
        self.assertTone(tones[0], "D", where)
        self.assertTone(tones[1], "E", where)

    def test_installed_in_unusual_directories(self):
        cases = [
            ("non-ASCII with a space", os.path.join("x", "小提琴 调音")),
            ("not valid UTF-8", os.path.join(b"x", b"\xff\xfe")),
        ]
        for label, sub in cases:
            with self.subTest(directory=label):
                base = self.temp_dir()
                directory = os.path.join(os.fsencode(base), sub) if isinstance(sub, bytes) else os.path.join(base, sub)
                exe = install_copy(directory)
                t = self.show(exe, cwd=directory)
                try:
                    cap, tones = self.capture(lambda rec: t.press("E"))
                finally:
                    t.stop()
                    time.sleep(0.5)
                where = self.keep(cap, "install-dir-" + label.replace(" ", "-"))
                self.assertEqual(listen.notes(tones), ["E"], listen.describe(tones) + where)
                self.assertTone(tones[0], "E", where)

    @session.linux_only("the Linux install's layout")
    def test_installed_launcher_finds_its_tones(self):
        # An installed tuner is started through the link in bin/, from anywhere.
        prefix = os.path.join(self.temp_dir(), "安装 prefix")
        subprocess.run([os.environ.get("VT_CMAKE", "cmake"), "--install", os.environ["VT_BUILD_DIR"],
                        "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        launcher = os.path.join(prefix, "bin", "violin-tuner")
        self.assertTrue(os.path.islink(launcher), "bin/violin-tuner is a link to the installed program")
        for entry in (installed.DESKTOP_ENTRY, "share/icons/hicolor/256x256/apps/violin-tuner.png"):
            self.assertTrue(os.path.isfile(os.path.join(prefix, entry)), entry + " is installed")
        t = self.show(launcher, cwd=self.temp_dir())
        try:
            cap, tones = self.capture(lambda rec: t.press("G"))
        finally:
            t.stop()
        where = self.keep(cap, "installed-launcher")
        self.assertEqual(listen.notes(tones), ["G"], listen.describe(tones) + where)
        self.assertTone(tones[0], "G", where)

    def test_tones_come_from_beside_the_executable_not_the_working_directory(self):
        directory = self.temp_dir()
        exe = install_copy(directory)
        t = self.show(exe, cwd=self._plant_wrong_tone())
        cap, tones = self.capture(lambda rec: t.press("A"))
        where = self.keep(cap, "beside-exe")
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)

    def _plant_wrong_tone(self, elsewhere=None):
        """A working directory whose a1.wav holds the D tone: an A press heard as D came from there."""
        elsewhere = elsewhere or self.temp_dir()
        os.makedirs(elsewhere, exist_ok=True)
        shutil.copy2(os.path.join(paths.tone_dir(), "d1.wav"), os.path.join(elsewhere, "a1.wav"))
        return elsewhere

    def _heard_on_a(self, t, keep_as):
        try:
            cap, tones = self.capture(lambda rec: t.press("A"))
            self.assertTrue(t.alive(), "the tuner ended: " + t.log())
        finally:
            t.stop()
            time.sleep(0.5)
        return listen.notes(tones), listen.describe(tones) + self.keep(cap, keep_as)

    def test_tones_from_a_folder_deeper_than_the_classic_windows_path_limit(self):
        # Windows programs long assumed paths of at most 260 characters (MAX_PATH); one installed
        # deeper must still find its tones beside itself, whether started by its full path from
        # a folder with a wrong tone or by a relative path from its own folder.
        base = self.temp_dir()
        deep = os.path.join(base, *("%02d-" % i + "d" * 60 for i in range(5)))
        exe = install_copy(deep)
        exe_name = os.path.basename(exe)
        self.assertGreater(len(exe), 300)
        cases = [
            ("started by its full path", dict(exe=exe, cwd=self._plant_wrong_tone())),
            ("started in its own folder", dict(exe="./" + exe_name, cwd=deep)),
        ]
        for label, launch in cases:
            with self.subTest(label):
                notes, where = self._heard_on_a(self.show(**launch), "deep-folder-" + label.replace(" ", "-"))
                self.assertEqual(notes, ["A"], where)

    @session.linux_only("Linux's own limit on a path's length")
    def test_tones_where_the_executable_path_is_too_long_to_read(self):
        # The system gives no path of 4096 bytes or more, nor opens one: such a tuner stays
        # silent, and one reached through links by a shorter path plays from its own directory.
        base = self.temp_dir()
        deep = _install_deep(base)
        half = len(deep) // 2
        os.symlink("/".join(deep[:half]), os.path.join(base, "near"))
        _symlink_at(base, deep[:half], "/".join(deep[half:]), "nearer")
        exe_name = os.path.basename(paths.tuner())
        cases = [
            ("started in its own directory", dict(exe="./" + exe_name, cwd=base,
                                                 wrapper=[sys.executable, "-c", _CHDIR_AND_EXEC, "/".join(deep)]), []),
            ("started through links from elsewhere",
             dict(exe=os.path.join(base, "near", "nearer", exe_name), cwd=self._plant_wrong_tone()), ["A"]),
        ]
        for label, launch, heard in cases:
            with self.subTest(label):
                notes, where = self._heard_on_a(self.show(**launch), "long-path-" + label.replace(" ", "-"))
                self.assertEqual(notes, heard, where)

    @session.linux_only("the dynamic loader is Linux's")
    def test_tones_come_from_beside_the_executable_started_through_the_dynamic_loader(self):
        # As on a file system mounted without the right to execute: the system's own link to the
        # executable names the loader, beside which lies no tone.
        directory = self.temp_dir()
        exe = install_copy(directory)
        loader = [_interpreter(exe)]
        cases = [
            ("by its full path", dict(exe=exe, cwd=self._plant_wrong_tone(), wrapper=loader)),
            ("by a relative path", dict(exe="./" + os.path.basename(exe), cwd=directory, wrapper=loader)),
        ]
        for label, launch in cases:
            with self.subTest(label):
                notes, where = self._heard_on_a(self.show(**launch), "loader-" + label.replace(" ", "-"))
                self.assertEqual(notes, ["A"], where)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"), "needs root and unshare for a mount namespace")
    @session.linux_only("/proc is Linux's")
    def test_tones_come_from_beside_the_executable_without_proc(self):
        base = self.temp_dir()
        exe = install_copy(os.path.join(base, "installed"))
        elsewhere = self._plant_wrong_tone(os.path.join(base, "elsewhere"))
        # An empty file system over /proc in a mount namespace of the tuner's own.
        without_proc = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                        'mount -t tmpfs none /proc && exec "$0"']
        for label, started_as in (("by its full path", exe), ("by a relative path", "../installed/violin-tuner")):
            with self.subTest(label):
                t = self.show(started_as, cwd=elsewhere, wrapper=without_proc)
                notes, where = self._heard_on_a(t, "no-proc-" + label.replace(" ", "-"))
                self.assertEqual(notes, ["A"], where)


# Goes down a directory path one component at a time, as no single path may be that long, then
# runs the program named by a path relative to there.
_CHDIR_AND_EXEC = """import os, sys
for c in sys.argv[1].split("/"):
    os.chdir(c)
os.execv(sys.argv[2], sys.argv[2:])
"""


def _interpreter(exe):
    """The dynamic loader a 64-bit little-endian ELF executable names in its program headers."""
    with open(exe, "rb") as f:
        elf = f.read(1 << 16)
    header_offset, = struct.unpack_from("<Q", elf, 32)
    entry_size, entries = struct.unpack_from("<HH", elf, 54)
    for i in range(entries):
        kind, _, offset, _, _, size = struct.unpack_from("<IIQQQQ", elf, header_offset + i * entry_size)
        if kind == 3:  # PT_INTERP
            return elf[offset:offset + size].rstrip(b"\0").decode()
    raise ValueError("%s names no dynamic loader" % exe)


def _open_dir(base, components, create=False):
    """A descriptor of the directory base/components..., made where create is set, reached one
    component at a time."""
    fd = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
    for c in components:
        if create:
            os.mkdir(c, dir_fd=fd)
        inner = os.open(c, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    return fd


def _symlink_at(base, components, target, name):
    fd = _open_dir(base, components)
    try:
        os.symlink(target, name, dir_fd=fd)
    finally:
        os.close(fd)


def _install_deep(base, length=4400):
    """Installs the tuner and its tones in a directory below base whose full path is longer than
    length; returns its path components below base."""
    components = []
    while len(base) + sum(len(c) + 1 for c in components) <= length:
        components.append("%03d-" % len(components) + "d" * 200)
    fd = _open_dir(base, components, create=True)
    try:
        for source in [paths.tuner()] + [os.path.join(paths.bin_dir(), name) for name in paths.TONE_FILES]:
            with open(source, "rb") as f, open(os.path.basename(source), "wb",
                                              opener=lambda p, flags: os.open(p, flags, 0o755, dir_fd=fd)) as out:
                shutil.copyfileobj(f, out)
    finally:
        os.close(fd)
    return components


if __name__ == "__main__":
    unittest.main()
