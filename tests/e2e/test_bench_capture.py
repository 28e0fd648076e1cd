"""Where the bench's recorder places a press among the samples, when the sound server has
dropped samples of the recording before it."""

import array
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from benchkit.capture import Capture, RATE  # noqa: E402

CHUNK = 480


def capture_with_loss(lost_at_s, lost_samples, seconds=10.0, delay_s=0.004):
    """A recording of silence whose chunks arrive every 10 ms, `delay_s` after their last sample;
    at `lost_at_s` (None: never) the server drops `lost_samples` samples, so every later sample comes that much
    earlier in the recording than its time says."""
    cap = Capture.__new__(Capture)
    cap.lock = threading.Lock()
    cap.samples = array.array("h", [0] * int(seconds * RATE))
    cap.arrivals = []
    for k in range(1, int(seconds * RATE) // CHUNK + 1):
        end_time = k * CHUNK / RATE
        count = k * CHUNK - (lost_samples if lost_at_s is not None and end_time > lost_at_s else 0)
        cap.arrivals.append((end_time + delay_s, count))
    return cap


class PlacementTest(unittest.TestCase):
    def test_a_press_is_placed_from_the_samples_that_hold_it(self):
        # (where the server dropped samples, the press): the press's index is its time less the
        # server's least delay, less what was dropped before it.
        for lost_at, press in ((None, 6.0), (5.0, 6.0), (5.9, 6.0), (6.5, 6.0)):
            with self.subTest(lost_at=lost_at, press=press):
                cap = capture_with_loss(lost_at, 2400)
                dropped = 2400 if lost_at is not None and lost_at < press else 0
                expected = round((press - 0.004) * RATE) - dropped
                self.assertEqual(cap.index_at(press), expected)
                self.assertAlmostEqual(cap.time_of(expected, press), press, places=6)


if __name__ == "__main__":
    unittest.main()
