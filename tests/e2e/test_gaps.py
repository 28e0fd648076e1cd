"""No gap inside a tone: presses at random moments while the sink is recorded, on an idle machine,
with both cores busy, and beside another client's stream with the recorder at a desktop's
latency, with `paplay` of the same files and the same presses as the control (under Wine, with
VT_PLATFORM=wine: Windows' PlaySound of them, through Wine's own driver). The tuner's own stream
never runs short at the server: it tells each time it does, and there must be none.

A gap is a run of exact zeros of 1 ms or more while a tone sounds. Where the sound server drops
out under paplay too, the tuner may have gaps, but no more often than paplay. A server that drops
out by itself does so a few times a minute at most, so two one-minute counts of the same rate
often differ by a few: the tuner fails when its count is one that equal rates give less than once
in a hundred runs (with no gap under paplay, 7 gaps or more in a minute). The tuner's own faults
have come by the dozen a minute; a finer comparison is the benchmark's, over 3 minutes.

VT_GAP_SECONDS sets the seconds of presses per run (60 by default, 30 under Wine: today's rate of
dropouts, several a minute, shows within it almost surely; the full check for a new sound output
is 180),
VT_GAP_SEED the seed of the presses (printed either way, to run the same presses again),
VT_GAP_CONDITIONS the conditions, by name and separated by ";", of one more test (any of
harness.gaps.CONDITIONS, for a long soak).
"""

import os
import signal
import time
import unittest

from harness import gaps, listen, paths, session
from harness.tuner import SOUND_CLIENT, mark_centre

SECONDS = float(os.environ.get("VT_GAP_SECONDS") or (30 if paths.windows() else 60))
CONTROL = "PlaySound" if paths.windows() else "paplay"


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


def log(message):
    print(message, flush=True)


class GapsTest(session.TunerTestCase):
    def press_tuner(self, tuner):
        x = self.session.x

        def press(mark):
            tuner.move_to(*mark_centre(mark))
            x.click(1, 0.02)
        return press

    def run_tuner(self, plan, latency_ms):
        tuner = self.show()
        try:
            cap, count = gaps.record_player(self.session.pulse, plan, self.press_tuner(tuner), latency_ms=latency_ms)
        finally:
            tuner.stop()
            time.sleep(0.5)
        count.attribute(cap, self.session.pulse, SOUND_CLIENT, tuner.shortfalls())
        return cap, count

    def run_control(self, plan, latency_ms):
        env = dict(os.environ, **self.session.env())
        if paths.windows():
            from harness import wine
            player = gaps.PlaySound(env, paths.tone_dir(), os.path.join(paths.tone_dir(), "play-sound.exe"), wine.WINE)
        else:
            player = gaps.Paplay(env, paths.tone_dir())
        try:
            return gaps.record_player(self.session.pulse, plan, player.press, latency_ms=latency_ms)
        finally:
            player.close()
            time.sleep(0.5)

    def check(self, condition):
        state = condition.name
        seed = gaps.default_seed()
        plan = gaps.schedule(seed, SECONDS)
        server = self.session.pulse.name
        log("\n%s, %s (recorder at %d ms): %d presses over %.0f s, seed %d (VT_GAP_SEED=%d repeats them)"
            % (server, state, condition.latency_ms, len(plan), SECONDS, seed, seed))
        with condition(self.session.pulse):
            cap, tuner = self.run_tuner(plan, condition.latency_ms)
            log("  tuner:  " + tuner.describe())
            name = "gaps-%s-%s-" % (server, state.replace(", ", "-").replace(" ", "-"))
            if tuner.gaps or tuner.told_short:
                # What the server's own log and the tuner say of them, for whoever reads a failure.
                log("  the server's log is kept in " + self.keep_server_log(name + "server"))
                log("  of them, missed cycles in the server's log: %d; the tuner's stream ran dry at (s): %s; "
                    "the tuner was told of shortfalls at (s): %s" % (len(tuner.servers_own), tuner.ran_dry,
                                                                     tuner.told_short))
            where = " (recording kept in %s)" % self.keep_capture(cap, name + "tuner")
            self.assertGreater(cap.peak_dbfs(), -20, "the tuner played nothing" + where)
            self.assertEqual(tuner.silent_presses, [], "presses (s) after which the tone did not sound" + where)
            self.assertEqual(tuner.told_short, [], "the server ran short of the tuner's stream (kind, s)" + where)
            if tuner.gaps:
                self.check_against_control(condition, seed, plan, cap, tuner, name, where)

    def check_against_control(self, condition, seed, plan, cap, tuner, name, where):
        server, state = self.session.pulse.name, condition.name
        # Only a sound server (or Wine's driver) that drops out by itself excuses the tuner's
        # gaps: the control runs the same presses with the platform's own player.
        cap, control = self.run_control(plan, condition.latency_ms)
        log("  %s: %s" % (CONTROL, control.describe()))
        where += " (%s's in %s)" % (CONTROL, self.keep_capture(cap, name + CONTROL.lower()))
        self.assertEqual(control.silent_presses, [], "%s did not sound after presses at (s)" % CONTROL)
        self.assertGreater(control.tone_seconds, 0.9 * tuner.tone_seconds)
        chance = gaps.chance_of_as_many(tuner, control)
        log("  chance of as many for the tuner were both as prone: %.3g" % chance)
        self.assertGreaterEqual(
            chance, gaps.SIGNIFICANCE,
            "%s, %s, seed %d: the tuner's tone has more gaps than the server's own dropouts explain "
            "(chance %.3g): %s; %s of the same files: %s%s"
            % (server, state, seed, chance, tuner.describe(), CONTROL, control.describe(), where))

    def test_no_gaps_on_an_idle_machine(self):
        self.check(gaps.condition("idle"))

    def test_no_gaps_with_both_cores_busy(self):
        self.check(gaps.condition("both cores busy"))

    def test_no_gaps_beside_another_stream(self):
        self.check(gaps.condition("beside another stream"))

    def test_no_gaps_at_the_chosen_conditions(self):
        chosen = os.environ.get("VT_GAP_CONDITIONS")
        if not chosen:
            self.skipTest("VT_GAP_CONDITIONS names no condition")
        for name in chosen.split(";"):
            with self.subTest(name):
                self.check(gaps.condition(name.strip()))

    @session.linux_only("the tuner's own stream at the sound server")
    def test_a_stall_longer_than_the_queue_is_told(self):
        # The tuner keeps a second of sound queued at the server; stopped for longer, it lets
        # the stream run dry, and says so: the check above relies on hearing of every shortfall.
        rec = self.record()
        tuner = self.launch(shortfalls_expected=True).start_and_show()
        tuner.press("A")
        time.sleep(0.5)
        stopped = rec.mark()
        os.kill(tuner.pid, signal.SIGSTOP)
        time.sleep(1.8)
        os.kill(tuner.pid, signal.SIGCONT)
        time.sleep(0.5)
        tuner.stop()
        cap = rec.stop()
        told = [(kind, cap.at(t)) for kind, t in tuner.shortfalls()]
        runs = listen.dropouts(cap, stopped, cap.seconds)
        self.assertTrue(runs, "the stream did not run dry while the tuner was stopped")
        self.assertEqual([kind for kind, _ in told], ["underflow"], "what the tuner said:\n" + tuner.output)
        # Told once it runs again: after the stream ran dry, and before its sound came back.
        first_s, length = runs[0]
        self.assertGreaterEqual(told[0][1], first_s - 0.1, "told before the stream ran dry at %.3f s" % first_s)
        self.assertLessEqual(told[0][1], first_s + length / cap.rate + 0.3,
                             "told long after the sound came back (dry at %.3f s for %d samples)" % (first_s, length))


if __name__ == "__main__":
    unittest.main()
