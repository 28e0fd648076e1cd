"""The gap count on recordings put together from the tone files: a dropout counts wherever it
falls in a tone; the silence between a cut and the next tone's attack does not. And which gaps
PipeWire's own log puts down to the server."""

import array
import os
import tempfile
import unittest

from harness import audio, gaps, listen, paths, servers
from harness.tuner import TONE_FILE

RATE = audio.RATE


def tone(mark):
    path = os.path.join(paths.bin_dir(), TONE_FILE[mark])
    if not os.path.exists(path):
        raise unittest.SkipTest("the tone files are not built: " + path)
    return audio.read_wav(path).samples


def recording(parts):
    """parts: ("silence", seconds) or (mark, seconds, fade seconds at the end[, seconds skipped at the start])."""
    out = array.array("h")
    for part in parts:
        if part[0] == "silence":
            out.extend([0] * int(part[1] * RATE))
            continue
        mark, seconds, fade = part[:3]
        skip = int(part[3] * RATE) if len(part) > 3 else 0
        piece = tone(mark)[skip:skip + int(seconds * RATE)]
        n = int(fade * RATE)
        for i in range(n):
            piece[len(piece) - n + i] = int(piece[len(piece) - n + i] * (n - 1 - i) / n)
        out.extend(piece)
    return audio.Capture(out)


def with_samples(capture, at_s, values):
    samples = array.array("h", capture.samples)
    a = int(at_s * RATE)
    samples[a:a + len(values)] = array.array("h", values)
    return audio.Capture(samples)


class GapCountTest(unittest.TestCase):
    # Presses at 0.5 s and 1.5 s; A sounds from 0.53 s to 1.53 s, then D to 3 s.
    PRESSES = [0.5, 1.5]
    END = 2.9
    # How the second press cuts A off: (fade seconds, seconds of silence, seconds of D's attack not
    # heard).
    CUTS = [
        ("a 5 ms fade and 10 ms of silence", 0.005, 0.01, 0),
        ("an abrupt cut and 150 ms of silence, as when paplay is ended", 0.0, 0.15, 0),
        ("paplay ended on a busy machine: D comes in 30 ms into its attack", 0.0, 0.05, 0.03),
        ("a fade straight into the attack", 0.005, 0.0, 0),
    ]

    def played(self, cut_fade, pause, skip):
        return recording([("silence", 0.53), ("A", 1.0, cut_fade), ("silence", pause),
                          ("D", 1.46 - pause, 0, skip)])

    def test_cuts_and_attacks_are_not_gaps(self):
        for label, *cut in self.CUTS:
            with self.subTest(label):
                found = gaps.count(self.played(*cut), self.PRESSES, self.END)
                self.assertEqual(found.gaps, [])
                self.assertEqual(found.silent_presses, [])
                self.assertAlmostEqual(found.tone_seconds, self.END - self.PRESSES[0], places=2)

    def test_dropouts_count_wherever_they_fall(self):
        cases = [
            ("in the steady tone", [(1.0, 5.3)]),
            ("exactly 1 ms", [(1.0, 1.0)]),
            ("two close together", [(1.0, 5.3), (1.02, 10.7)]),
            ("just before the next press", [(1.49, 5.3)]),
            ("just after the next tone's attack", [(1.75, 5.3)]),
            ("in the last tone", [(2.5, 20.0)]),
        ]
        for cut_label, *cut in self.CUTS:
            for label, dropouts in cases:
                with self.subTest(cut=cut_label, dropout=label):
                    cap = self.played(*cut)
                    for at, ms in dropouts:
                        cap = with_samples(cap, at, [0] * round(ms * RATE / 1000))
                    found = gaps.count(cap, self.PRESSES, self.END)
                    self.assertEqual([g[0] for g in found.gaps], [at for at, _ in dropouts], found.describe())
                    for (_, want), (_, got) in zip(dropouts, found.gaps):
                        self.assertAlmostEqual(got, want, delta=0.05)
                    # Each is placed after the press before it, as a player's own would be looked for.
                    self.assertEqual(found.after_press,
                                     [round(at - max(p for p in self.PRESSES if p <= at), 3) for at, _ in dropouts])

    def test_a_tone_starting_again_without_a_press_is_a_gap(self):
        # 20 ms of silence, then the tone from its beginning.
        restart = [0] * int(0.02 * RATE) + list(tone("D")[:int(0.1 * RATE)])
        cases = [
            ("1.2 s after the last press", 2.7, self.CUTS),
            # Soon after a press, it is told from the press's own cut by that cut's silence.
            ("0.4 s after the last press", 1.9, self.CUTS[:3]),
        ]
        for label, at, cuts in cases:
            for cut_label, *cut in cuts:
                with self.subTest(label, cut=cut_label):
                    found = gaps.count(with_samples(self.played(*cut), at, restart), self.PRESSES, self.END)
                    self.assertEqual([g[0] for g in found.gaps], [at], found.describe())

    def test_zeros_shorter_than_a_millisecond_are_not_gaps(self):
        cases = [
            ("47 zeros", [0] * 47),
            # The zero bytes around them, in the samples' high and low halves, are no zero samples.
            ("47 zeros between samples with a zero byte beside them", [5] + [0] * 47 + [512]),
        ]
        for label, values in cases:
            with self.subTest(label):
                found = gaps.count(with_samples(self.played(0.005, 0.01, 0), 1.0, values), self.PRESSES, self.END)
                self.assertEqual(found.gaps, [])

    def test_the_silence_before_the_first_tone_is_not_a_gap(self):
        # As paplay on a busy machine may start: some way into its attack.
        for skip in (0, 0.03):
            with self.subTest(skipped=skip):
                cap = recording([("silence", 0.6), ("A", 1.0, 0, skip)])
                found = gaps.count(cap, [0.5], 1.5)
                self.assertEqual(found.gaps, [], found.describe())

    def test_a_press_that_plays_nothing_is_reported(self):
        # The second press stops A, but D never sounds.
        cap = recording([("silence", 0.53), ("A", 1.0, 0.005), ("silence", 1.5)])
        found = gaps.count(cap, self.PRESSES, self.END)
        self.assertEqual(found.silent_presses, [1.5])

    def test_schedule_is_random_but_repeatable(self):
        plan = gaps.schedule(42, 60)
        self.assertEqual(plan, gaps.schedule(42, 60))
        self.assertNotEqual(plan, gaps.schedule(43, 60))
        steps = [b[0] - a[0] for a, b in zip(plan, plan[1:])]
        self.assertTrue(all(0.3 <= s <= 2.0 for s in steps), steps)
        self.assertTrue(all(a[1] != b[1] for a, b in zip(plan, plan[1:])))
        self.assertEqual({m for _, m in plan}, set(gaps.MARK_ORDER))
        self.assertGreaterEqual(plan[-1][0] + 0.3, 60 - 2.0)


class RateComparisonTest(unittest.TestCase):
    """The tuner's gaps against the control's: only a count that equal rates seldom give fails."""

    @staticmethod
    def counted(n, seconds=60.0):
        return gaps.Count([(float(k), 10.7) for k in range(n)], seconds, [])

    def test_chance_of_as_many(self):
        for mine, control, mine_seconds, low, high in (
                (0, 0, 60, 1.0, 1.0),         # nothing to explain
                (0, 5, 60, 1.0, 1.0),         # fewer than the control: never a fault
                (5, 2, 60, 0.2, 0.25),        # the server's own dropouts, seen in one CI run
                (6, 0, 60, 0.0156, 0.0157),   # 0.5 ** 6: still within chance at 1 %
                (7, 0, 60, 0.0078, 0.0079),   # 0.5 ** 7: the fewest that fail against a clean control
                (20, 5, 60, 0.001, 0.003),    # a player adding its own
                (6, 0, 180, 0.177, 0.178),    # the tuner's tone three times as long
        ):
            with self.subTest(mine=mine, control=control, mine_seconds=mine_seconds):
                chance = gaps.chance_of_as_many(self.counted(mine, mine_seconds), self.counted(control))
                self.assertGreaterEqual(chance, low)
                self.assertLessEqual(chance, high)


class RecurringTest(unittest.TestCase):
    """A hole at a held tone's loop seam comes back on every pass; a driver's dropouts do not."""

    def test_gaps_at_a_steady_spacing(self):
        seam = 0.218  # how often E held at A = 442 Hz passes its loop seam
        for label, starts, recurs in (
                ("none", [], False),
                ("one long dropout, as Wine's driver leaves", [21.7035], False),
                ("two dropouts", [3.1, 17.4], False),
                ("three at random", [2.0, 9.3, 21.7], False),
                ("a hole at each pass of the seam", [1.0 + k * seam for k in range(6)], True),
                ("the same, with a dropout among them", sorted([1.0 + k * seam for k in range(6)] + [5.5]), True),
                ("three passes, the middle one placed half a millisecond late", [1.0, 1.0 + seam + 0.0005, 1.0 + 2 * seam], True),
        ):
            with self.subTest(label):
                self.assertEqual(listen.recurring([(at, 480) for at in starts]), recurs)

    def test_holes_found_in_a_recording(self):
        # The whole path: holes punched into a steady tone are found by dropouts() and judged.
        steady = recording([("E", 9.5, 0)])
        for label, holes, recurs in (
                ("one dropout", [(4.0, 45.0)], False),
                ("a hole every 2.5 s", [(1.0, 5.0), (3.5, 5.0), (6.0, 5.0), (8.5, 5.0)], True),
        ):
            with self.subTest(label):
                cap = steady
                for at, ms in holes:
                    cap = with_samples(cap, at, [0] * round(ms * RATE / 1000))
                found = listen.dropouts(cap, 0.2, 9.4)
                self.assertEqual(len(found), len(holes))
                self.assertEqual(listen.recurring(found), recurs)


class CutNearTest(unittest.TestCase):
    """A cut is found where the old tone fades under the new one's attack, even with a dropout
    of the sound driver's just before it, which the old tone comes back from at its own level."""

    def test_a_dropout_before_the_cut_is_not_taken_for_it(self):
        # A plays from 0 s and is cut at 1 s with a 3 ms fade; D's attack follows at once.
        played = recording([("A", 1.0, 0.003), ("D", 0.5, 0)])
        for label, dropout_ms, at in (
                ("no dropout", 0, 0.95),
                ("a dropout of 5 ms", 5, 0.95),
                ("a dropout of 25 ms ending 50 ms before the cut, as Wine's driver left one", 25, 0.925),
                ("a dropout of 35 ms", 35, 0.94),
        ):
            with self.subTest(label):
                cap = with_samples(played, at, [0] * round(dropout_ms * RATE / 1000))
                self.assertAlmostEqual(listen.cut_near(cap, 1.0), 1.0, delta=0.003)


class ServersOwnTest(unittest.TestCase):
    """A gap is put down to PipeWire only where its own log has a missed cycle there."""

    # As the daemon and its PulseAudio server write them, with a line of each kind around them.
    LOG = (
        "[I][00100.000100] pw.node      | [     impl-node.c: 1200 node_ready()] (capture-35) running\n"
        "[D][00101.050000] pw.node      | [     impl-node.c: 1678 node_ready()] (capture-35) graph not finished:"
        " state:0x7f4e61b40008 quantum:1024 pending 2/4\n"
        "[I][00102.400000] mod.protocol-pulse | [        stream.c:  234 stream_send_underflow()] [paplay]:"
        " UNDERFLOW channel:0 offset:198656\n"
        "[I][00103.500000] mod.protocol-pulse | [        stream.c:  234 stream_send_underflow()] [Violin Tuner]:"
        " UNDERFLOW channel:0 offset:96000\n")

    def pipewire(self):
        directory = tempfile.TemporaryDirectory(prefix="vt-log-")
        self.addCleanup(directory.cleanup)
        server = servers.PipeWire()
        server.log_path = os.path.join(directory.name, "log")
        with open(server.log_path, "w") as f:
            f.write(self.LOG)
        return server

    def test_the_log_is_read(self):
        server = self.pipewire()
        self.assertEqual(server.own_dropouts(), [(101.05, 1024)])
        self.assertEqual(server.underflows("Violin Tuner"), [103.5])
        self.assertEqual(server.underflows("paplay"), [102.4])
        self.assertEqual(servers.PulseAudio().own_dropouts(), [])

    def test_which_gaps_are_the_servers(self):
        logged = [(101.05, 1024)]
        for origin, gap, servers_own in (
                (100.0, (1.0, 1024), True),     # a cycle long, logged 50 ms after
                (100.0, (1.3, 2048), True),     # two cycles, logged as one, near the edge of the slack
                (100.0, (1.0, 2049), False),    # longer than two of the server's cycles
                (100.0, (1.4, 1024), False),    # nothing logged near it
                (99.0, (1.0, 1024), False),     # the same gap on a recording begun a second earlier
                (None, (1.0, 1024), False),     # a recording with no time line
        ):
            with self.subTest(origin=origin, gap=gap):
                capture = audio.Capture(array.array("h"), origin=origin)
                theirs, ours = listen.servers_own([gap], capture, logged)
                self.assertEqual((theirs, ours), ([gap], []) if servers_own else ([], [gap]))


if __name__ == "__main__":
    unittest.main()
