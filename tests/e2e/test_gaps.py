"""No gap inside a tone: presses at random moments while the sink is recorded, on an idle machine
and with both cores busy, with `paplay` of the same files and the same presses as the control
(under Wine, with VT_PLATFORM=wine: Windows' PlaySound of them, through Wine's own driver).

A gap is a run of exact zeros of 1 ms or more while a tone sounds. Where the sound server drops
out under paplay too, the tuner may have gaps, but no more often than paplay. A server that drops
out by itself does so a few times a minute at most, so two one-minute counts of the same rate
often differ by a few: the tuner fails when its count is one that equal rates give less than once
in a hundred runs (with no gap under paplay, 7 gaps or more in a minute). The tuner's own faults
have come by the dozen a minute; a finer comparison is the benchmark's, over 3 minutes.

VT_GAP_SECONDS sets the seconds of presses per run (60 by default, 30 under Wine: today's rate of
dropouts, several a minute, shows within it almost surely; the full check for a new sound output
is 180),
VT_GAP_SEED the seed of the presses (printed either way, to run the same presses again).
"""

import os
import time
import unittest

from harness import gaps, paths, session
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

    def run_tuner(self, plan):
        tuner = self.show()
        try:
            return gaps.record_player(self.session.pulse, plan, self.press_tuner(tuner))
        finally:
            tuner.stop()
            time.sleep(0.5)

    def run_control(self, plan):
        env = dict(os.environ, **self.session.env())
        if paths.windows():
            from harness import wine
            player = gaps.PlaySound(env, paths.tone_dir(), os.path.join(paths.tone_dir(), "play-sound.exe"), wine.WINE)
        else:
            player = gaps.Paplay(env, paths.tone_dir())
        try:
            return gaps.record_player(self.session.pulse, plan, player.press)
        finally:
            player.close()
            time.sleep(0.5)

    def check(self, state):
        seed = gaps.default_seed()
        plan = gaps.schedule(seed, SECONDS)
        server = self.session.pulse.name
        log("\n%s, %s: %d presses over %.0f s, seed %d (VT_GAP_SEED=%d repeats them)"
            % (server, state, len(plan), SECONDS, seed, seed))
        cap, tuner = self.run_tuner(plan)
        log("  tuner:  " + tuner.describe())
        if tuner.gaps:
            # What the server's own log says of them, for whoever reads a failure.
            tuner.attribute(cap, self.session.pulse, SOUND_CLIENT)
            log("  of them, missed cycles in the server's log: %d; the tuner's stream ran dry at (s): %s"
                % (len(tuner.servers_own), tuner.ran_dry))
        name = "gaps-%s-%s-" % (server, state.replace(" ", "-"))
        where = " (recording kept in %s)" % self.keep_capture(cap, name + "tuner")
        self.assertGreater(cap.peak_dbfs(), -20, "the tuner played nothing" + where)
        self.assertEqual(tuner.silent_presses, [], "presses (s) after which the tone did not sound" + where)
        if not tuner.gaps:
            return
        # Only a sound server (or Wine's driver) that drops out by itself excuses the tuner's
        # gaps: the control runs the same presses with the platform's own player.
        cap, control = self.run_control(plan)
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
        self.check("idle")

    def test_no_gaps_with_both_cores_busy(self):
        with gaps.BusyCores(2):
            self.check("both cores busy")


if __name__ == "__main__":
    unittest.main()
