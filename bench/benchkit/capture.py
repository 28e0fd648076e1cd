"""When sound starts and stops in a recording of the sound server's output, on the monotonic clock."""

import time

from harness import audio

RATE = audio.RATE
# -60 dBFS: low enough to catch the first milliseconds of a soft attack.
ONSET_LEVEL = 33


class Capture(audio.Recorder):
    """The tests' recorder, asking parec for a short latency, and when sound starts and stops in it.

    A sample's capture time is estimated as the earliest arrival, among the chunks read around
    it, of a chunk minus the duration of the samples that preceded it: arrivals only ever come
    late, never early. The estimate is off by the server's least delivery delay, which is the
    same for every sound measured, so differences between two delays are exact to about a
    millisecond."""

    def __init__(self, env, latency_ms=5):
        super().__init__(env, latency_ms)

    def _offset_near(self, t, window=1.5):
        """The monotonic time of sample 0 as seen from the chunks that arrived within `window` after
        t, which hold the samples of t, or else from the latest chunks. Chunks from before t would
        place t late had the server dropped samples of the recording since."""
        with self.lock:
            arrivals = [(a, n) for a, n in self.arrivals if t <= a <= t + window] or self.arrivals[-200:]
        return min(a - n / RATE for a, n in arrivals)

    def index_at(self, t):
        return int(round((t - self._offset_near(t)) * RATE))

    def time_of(self, index, near):
        return self._offset_near(near) + index / RATE

    def wait_until(self, t):
        """Waits until samples up to monotonic time t have arrived."""
        while True:
            with self.lock:
                if self.arrivals and self.arrivals[-1][0] >= t + 0.02:
                    return
            time.sleep(0.005)

    def loud(self, start, end):
        """The index of the first sample in [start, end) at or above the onset level, or None."""
        with self.lock:
            view = self.samples[max(0, start):min(end, len(self.samples))]
        for i, s in enumerate(view):
            if s >= ONSET_LEVEL or s <= -ONSET_LEVEL:
                return max(0, start) + i
        return None

    def onset_delay(self, t_event, timeout=3.0, quiet_before=0.25):
        """Seconds from monotonic time t_event to the first sound after it, or None when nothing
        sounded within timeout. Raises when the output was not silent just before t_event."""
        # A few chunks after the event, so that it is placed from them.
        self.wait_until(t_event + 0.2)
        at = self.index_at(t_event)
        if self.loud(at - int(quiet_before * RATE), at) is not None:
            raise RuntimeError("the output was not silent before the event")
        end = at + int(timeout * RATE)
        scanned = at
        give_up = t_event + timeout + 2.0
        while scanned < end and time.monotonic() < give_up:
            time.sleep(0.01)
            now = min(self.count(), end)
            first = self.loud(scanned, now)
            if first is not None:
                return self.time_of(first, t_event) - t_event
            scanned = now
        return None

    def cut_delay(self, t_event, timeout=1.0, before=0.1, window=48, drop_db=40.0):
        """Seconds from monotonic time t_event until the sound playing then is drop_db below its
        level: the start of the first `window` samples whose peak is that far below the peak of
        the `before` seconds up to t_event. None when it did not fall so far within timeout."""
        self.wait_until(t_event + timeout)
        at = self.index_at(t_event)
        lead = int(before * RATE)
        with self.lock:
            view = self.samples[max(0, at - lead):at + int(timeout * RATE)]
        lead = min(lead, len(view))
        level = max((abs(v) for v in view[:lead]), default=0)
        limit = level * 10 ** (-drop_db / 20)
        for k in range(lead, len(view) - window, window // 4):
            if max(abs(v) for v in view[k:k + window]) < limit:
                return self.time_of(at - lead + k, t_event) - t_event
        return None

    def silent_since(self, seconds):
        """Whether the last `seconds` of the recording are silent."""
        end = self.count()
        return self.loud(end - int(seconds * RATE), end) is None

    def trim(self, keep_seconds=30.0):
        """Forgets old samples so a long run does not grow without bound; indices restart at 0."""
        with self.lock:
            drop = len(self.samples) - int(keep_seconds * RATE)
            if drop <= 0:
                return
            del self.samples[:drop]
            self.arrivals = [(a, n - drop) for a, n in self.arrivals if n - drop > 0]
