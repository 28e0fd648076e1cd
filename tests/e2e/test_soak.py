"""Ten thousand presses, fast, on random marks with every mouse button, on a real X server and
a real sound path: the tuner must not crash or hang, its memory must stay flat once warm, and
the tone heard at the end must be the one of the last press."""

import os
import random
import time
import unittest

from harness import listen, paths, procfs, session
from harness.tuner import MARK_SIZE, MARKS, PITCH, wait_for
from reliability_support import CENTS, built_with_asan, cents

PRESSES = int(os.environ.get("VT_SOAK_PRESSES", "10000"))
WARM = PRESSES // 10
SEED = 20240611
# Allowed growth of the resident set between the end of the warm-up and the last press.
RSS_SLACK_KB = 1024
# Presses sent before waiting for the tuner to catch up. Xlib keeps the memory of its event
# queue at the largest backlog it has held, so a test that ran ever further ahead of the
# tuner would measure its own backlog rather than the tuner.
BATCH = 500


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


def rss_kb(pid):
    """The process's own resident memory: anonymous and file pages. Shared memory (RssShmem) is
    left out: it is the sound server's transfer pool, a fixed-size mapping that libpulse shares
    with the server, whose pages stay resident once a burst of presses has used them."""
    resident = procfs.resident_kib(pid)
    if "RssAnon" not in resident or "RssFile" not in resident:
        raise AssertionError("no RssAnon and RssFile for %d" % pid)
    return resident["RssAnon"] + resident["RssFile"]


class SoakTest(session.TunerTestCase):
    def wait_idle(self, tuner, timeout=30):
        """Waits until the tuner has worked through the queued presses: its CPU time stops moving."""
        last = [procfs.cpu_ticks(tuner.pid)]

        def idle():
            time.sleep(0.2)
            now = procfs.cpu_ticks(tuner.pid)
            quiet = now - last[0] <= 2
            last[0] = now
            return quiet
        self.assertTrue(wait_for(idle, timeout, interval=0), "the tuner kept the CPU busy for %ds" % timeout)

    def test_ten_thousand_presses(self):
        tuner = self.show()
        x = self.session.x
        ox, oy = tuner.origin()
        rng = random.Random(SEED)
        names = sorted(MARKS)
        rec = None
        last = None
        rss = {}
        started = time.monotonic()
        for i in range(1, PRESSES + 1):
            name = rng.choice(names)
            mx, my = MARKS[name]
            button = rng.choice((1, 2, 3))
            x.move_pointer(ox + mx + rng.randrange(MARK_SIZE), oy + my + rng.randrange(MARK_SIZE))
            if i == PRESSES:
                # Hear the last press alone: everything queued before it is played out first.
                self.wait_idle(tuner)
                rec = self.record()
                time.sleep(0.3)
                mark = rec.mark()
            x.button(button, True)
            x.button(button, False)
            last = name
            if i % BATCH == 0:
                self.wait_idle(tuner)
                self.assertTrue(tuner.alive(), "the tuner ended after %d presses (exit %s):\n%s"
                                % (i, tuner.proc.poll(), tuner.log()))
            if i in (WARM, PRESSES - 1):
                if i % BATCH:
                    self.wait_idle(tuner)
                rss[i] = rss_kb(tuner.pid)
        elapsed = time.monotonic() - started
        time.sleep(2.5)
        cap = rec.stop()

        self.assertTrue(tuner.alive(), "the tuner ended (exit %s):\n%s" % (tuner.proc.poll(), tuner.log()))
        self.assertEqual(tuner.windows(), [tuner.window], "another window appeared")
        growth = rss[PRESSES - 1] - rss[WARM]
        # AddressSanitizer holds freed memory in quarantine, so there the bound does not apply.
        if not built_with_asan(paths.tuner()):
            self.assertLess(growth, RSS_SLACK_KB, "RssAnon + RssFile grew by %d kB between press %d (%d kB) and press %d (%d kB)"
                            % (growth, WARM, rss[WARM], PRESSES - 1, rss[PRESSES - 1]))

        tones = [t for t in cap.slice(mark).tones() if t.end - t.start > 1.0]
        self.assertTrue(tones, "the last press (%s) was not heard; heard %s"
                        % (last, listen.describe(cap.slice(mark).tones())))
        self.assertEqual(listen.note_of(tones[-1].freq), last, "the last press was %s, heard %s"
                         % (last, listen.describe(tones)))
        self.assertLess(abs(cents(tones[-1].freq, PITCH[last])), CENTS, "%s is out of tune" % tones[-1])

        # The window still answers: closing it ends the program normally.
        tuner.close()
        self.assertEqual(tuner.wait_exit(10), 0, "the tuner did not close cleanly:\n" + tuner.log())
        print("\n%d presses in %.1fs; RssAnon + RssFile %d kB after warm-up, %d kB at the end"
              % (PRESSES, elapsed, rss[WARM], rss[PRESSES - 1]))


if __name__ == "__main__":
    unittest.main()
