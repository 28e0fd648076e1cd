"""A pure-Python stand-in for pitch-probe: finds the tones in a capture and measures their pitch.

Slower and a little less exact than the C++ probe, but good to a few hundredths of a hertz on
steady tones, which is plenty to tell the four strings apart and to catch a wrong tuning.
"""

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


def _sound_runs(levels, frame_seconds, relative_db, floor_dbfs, min_gap, min_length):
    if not levels:
        return []
    threshold = max(max(levels) + relative_db, floor_dbfs)
    loud = [lv > threshold for lv in levels]
    runs = []
    i = 0
    while i < len(loud):
        if loud[i]:
            j = i
            while j < len(loud) and loud[j]:
                j += 1
            runs.append([i, j])
            i = j
        else:
            i += 1
    merged = []
    for run in runs:
        if merged and (run[0] - merged[-1][1]) * frame_seconds < min_gap:
            merged[-1][1] = run[1]
        else:
            merged.append(run)
    return [r for r in merged if (r[1] - r[0]) * frame_seconds >= min_length]


def _difference_period(x, lo, hi):
    """Period in samples of x by the cumulative-mean-normalised difference (YIN), or None."""
    n = len(x) - hi
    if n <= 0:
        return None
    head = x[:n]
    e0 = sum(map(operator.mul, head, head))
    energies = [0.0] * (hi + 1)
    e = sum(v * v for v in x[:n])
    for tau in range(hi + 1):
        energies[tau] = e
        e += x[tau + n] ** 2 - x[tau] ** 2 if tau + n < len(x) else 0
    d = [0.0] * (hi + 1)
    for tau in range(1, hi + 1):
        cross = sum(map(operator.mul, head, x[tau:tau + n]))
        d[tau] = e0 + energies[tau] - 2 * cross
    cmnd = [1.0] * (hi + 1)
    running = 0.0
    for tau in range(1, hi + 1):
        running += d[tau]
        cmnd[tau] = d[tau] * tau / running if running > 0 else 1.0
    for tau in range(max(lo, 2), hi):
        if cmnd[tau] < 0.15:
            while tau + 1 < hi and cmnd[tau + 1] < cmnd[tau]:
                tau += 1
            return tau
    best = min(range(max(lo, 2), hi), key=lambda t: cmnd[t])
    return best if cmnd[best] < 0.4 else None


def _ncc(x, a, lag, n):
    u = x[a:a + n]
    v = x[a + lag:a + lag + n]
    uv = sum(map(operator.mul, u, v))
    uu = sum(map(operator.mul, u, u))
    vv = sum(map(operator.mul, v, v))
    return uv / math.sqrt(uu * vv) if uu > 0 and vv > 0 else 0.0


def _refine_peak(x, a, guess, n, reach):
    best = None
    for lag in range(max(1, int(guess) - reach), int(guess) + reach + 1):
        c = _ncc(x, a, lag, n)
        if best is None or c > best[1]:
            best = (lag, c)
    lag = best[0]
    y0, y1, y2 = _ncc(x, a, lag - 1, n), best[1], _ncc(x, a, lag + 1, n)
    denom = y0 - 2 * y1 + y2
    shift = 0.5 * (y0 - y2) / denom if denom < 0 else 0.0
    return lag + shift


def coarse_frequency(samples, rate, start, length, min_hz=60.0, max_hz=1500.0):
    """A rough pitch from a short stretch, on a 4-times decimated copy."""
    step = 4
    chunk = samples[start:start + length]
    x = [sum(chunk[i:i + step]) / step for i in range(0, len(chunk) - step + 1, step)]
    r = rate / step
    lo = int(r / max_hz)
    hi = int(r / min_hz) + 1
    if len(x) < 2 * hi:
        return None
    period = _difference_period(x, lo, hi)
    if period is None:
        return None
    return r / period


def _window_frequency(samples, rate, start, end, min_hz, max_hz):
    """The pitch over [start, end), refined over ever more periods for a precise result."""
    length = end - start
    coarse_len = min(length, int(rate * 0.06))
    f = coarse_frequency(samples, rate, start + (length - coarse_len) // 2, coarse_len, min_hz, max_hz)
    if f is None:
        return None
    period = rate / f
    # Each pass measures the lag of a whole number of periods, so the error per period shrinks.
    for span_seconds in (0.0, 0.01, 0.05):
        periods = max(1, round(span_seconds * rate / period)) if span_seconds else 1
        lag_guess = periods * period
        window = int(min(rate * 0.05, length - lag_guess - 8))
        if window < 2 * period:
            break
        a = start + (length - int(lag_guess) - window) // 2
        lag = _refine_peak(samples, a, lag_guess, window, 2 if periods > 1 else 3)
        period = lag / periods
    return rate / period


def fine_frequency(samples, rate, start, end, min_hz=60.0, max_hz=1500.0):
    """The median pitch of up to nine short windows across [start, end).

    Short windows and the median keep one glitch (a dropout, a click) from moving the result.
    """
    window = int(rate * 0.12)
    if end - start <= window:
        f = _window_frequency(samples, rate, start, end, min_hz, max_hz)
        return f if f else float("nan")
    count = min(9, max(1, (end - start) // window))
    step = (end - start - window) / max(1, count - 1)
    found = []
    for i in range(count):
        a = start + int(i * step)
        f = _window_frequency(samples, rate, a, a + window, min_hz, max_hz)
        if f:
            found.append(f)
    if not found:
        return float("nan")
    found.sort()
    return found[len(found) // 2]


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


def _split_on_pitch(samples, rate, begin, end, cents=50.0, step_seconds=0.05):
    """Splits [begin, end) where the note changes, judged every step_seconds."""
    step = int(rate * step_seconds)
    marks = []
    pos = begin
    while pos + step <= end:
        marks.append((pos, coarse_frequency(samples, rate, pos, step)))
        pos += step
    if len(marks) < 3:
        return [(begin, end)]
    bounds = [begin]
    current = None
    for i, (pos, f) in enumerate(marks):
        if f is None:
            continue
        if current is None:
            current = f
            continue
        if abs(1200 * math.log2(f / current)) > cents:
            # A change counts only if the next two estimates agree with it: odd frames are noise.
            ahead = [m[1] for m in marks[i + 1:i + 3]]
            if len(ahead) == 2 and all(g is not None and abs(1200 * math.log2(g / f)) < cents for g in ahead):
                bounds.append(pos)
                current = f
    bounds.append(end)
    return [(bounds[i], bounds[i + 1]) for i in range(len(bounds) - 1) if bounds[i + 1] > bounds[i]]


def measure_tones(samples, rate, relative_db=-30.0, floor_dbfs=-60.0, min_gap=0.05, min_length=0.03,
                  split_on_pitch=True):
    frame_seconds = 0.005
    n = int(rate * frame_seconds)
    levels = frame_levels(samples, rate, frame_seconds)
    tones = []
    for first, last in _sound_runs(levels, frame_seconds, relative_db, floor_dbfs, min_gap, min_length):
        begin, end = first * n, last * n
        pieces = _split_on_pitch(samples, rate, begin, end) if split_on_pitch else [(begin, end)]
        for b, e in pieces:
            # Measure the steady middle: leave out the attack and the release.
            trim = min(int(rate * 0.15), (e - b) // 4)
            freq = fine_frequency(samples, rate, b + trim, e - trim) if e - b > rate * 0.06 else float("nan")
            peak = max((abs(v) for v in samples[b:e]), default=0)
            peak_db = 20 * math.log10(peak / 32768.0) if peak else -200.0
            tones.append(Tone(b / rate, e / rate, freq, peak_db))
    return tones
