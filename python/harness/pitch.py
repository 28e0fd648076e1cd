"""What the tests measure in a capture: frame levels here, tones (found by pitch-probe) as Tone."""

import math
import operator


def frame_levels(samples, rate, frame_seconds=0.005):
    """RMS level of each frame in dBFS (full scale = 32768), -200 for digital silence."""
    n = max(1, int(rate * frame_seconds))
    levels = []
    for start in range(0, len(samples) - n + 1, n):
        chunk = samples[start:start + n]
        energy = sum(map(operator.mul, chunk, chunk)) / n
        levels.append(10 * math.log10(energy / (32768.0 ** 2)) if energy > 0 else -200.0)
    return levels


class Tone:
    def __init__(self, start, end, freq, peak_dbfs):
        self.start = start
        self.end = end
        self.freq = freq
        self.peak_dbfs = peak_dbfs

    @property
    def length(self):
        return self.end - self.start

    def __repr__(self):
        return "Tone(%.3f-%.3f s, %.3f Hz, %.1f dBFS)" % (self.start, self.end, self.freq, self.peak_dbfs)
