"""Judging a recording against what the test did: which tones, when, and how they began."""

from . import audio
from .pitch import Tone
from .tuner import PITCH, note_of

FRAME = 0.005


def heard(capture, bridge=0.3):
    """The tones in a capture, with pieces of one note split by a short dropout joined again.

    Dropouts are judged by their own test; here they must not turn one tone into two.
    """
    joined = []
    for tone in capture.tones():
        last = joined[-1] if joined else None
        if (last is not None and note_of(tone.freq) is not None and note_of(tone.freq) == note_of(last.freq)
                and tone.start - last.end < bridge):
            longer = tone if tone.length > last.length else last
            joined[-1] = Tone(last.start, tone.end, longer.freq, max(last.peak_dbfs, tone.peak_dbfs))
        else:
            joined.append(tone)
    return joined


def describe(tones):
    return ", ".join("%s %.2f-%.2fs %.2fHz" % (note_of(t.freq) or "?", t.start, t.end, t.freq) for t in tones) or "silence"


def notes(tones):
    return [note_of(t.freq) for t in tones]


def dips(capture, start_s, end_s, depth_db=20.0):
    """Times in [start_s, end_s) where the sound starts again from a soft attack: the level falls
    by depth_db below the level 30 ms before, then comes back quietly and climbs over tens of
    milliseconds. A dropout, which comes back at full level, is not counted."""
    levels = capture.levels(FRAME)
    found = []
    first = max(6, int(start_s / FRAME))
    last = min(len(levels) - 70, int(end_s / FRAME))
    i = first
    while i < last:
        before = max(levels[i - 6:i - 3])
        if before > -40 and levels[i] < before - depth_db:
            low = min(range(i, i + 30), key=lambda k: levels[k])
            back = next((k for k in range(low, low + 30) if levels[k] > before - 45), None)
            if (back is not None and levels[back + 1] < before - 15
                    and max(levels[back:back + 60]) > before - 6):
                found.append(i * FRAME)
                i = back + 40
                continue
        i += 1
    return found


def dropouts(capture, start_s, end_s, min_samples=24):
    """Runs of at least min_samples nearly silent samples inside [start_s, end_s) of a steady tone."""
    part = capture.slice(start_s, end_s).samples
    peak = max((abs(v) for v in part), default=0)
    limit = max(2, peak // 100)
    found = []
    run = 0
    for i, v in enumerate(part):
        if -limit < v < limit:
            run += 1
        else:
            if run >= min_samples:
                found.append((round(start_s + (i - run) / capture.rate, 4), run))
            run = 0
    return found


def recurring(gaps, slack_s=0.002):
    """Whether three of the gaps (from dropouts()) follow one another at the same spacing, to
    within slack_s: what a fault at a held tone's loop seam leaves, once on every pass. A sound
    driver's own dropouts come at random."""
    starts = sorted(at for at, _ in gaps)
    for i, a in enumerate(starts):
        for j in range(i + 1, len(starts)):
            b = starts[j]
            if any(abs((c - b) - (b - a)) <= slack_s for c in starts[j + 1:]):
                return True
    return False


def between_dropouts(capture, tone, shortest=0.25):
    """The tone measured on its longest stretch between dropouts, and the dropouts: a dropout
    shifts a pitch measured across it. None when no stretch is `shortest` seconds long or no tone
    is heard on it. For Wine, whose PulseAudio driver drops out now and then by itself (the gap
    tests judge how often)."""
    start, end = tone.start + 0.05, tone.end - 0.05
    gaps = dropouts(capture, start, end)
    edges = [start] + [x for g in gaps for x in (g[0], g[0] + g[1] / capture.rate)] + [end]
    a, b = max(zip(edges[::2], edges[1::2]), key=lambda s: s[1] - s[0])
    steady = capture.slice(a, b).tones() if b - a >= shortest else []
    if not steady:
        return None, gaps
    return Tone(tone.start, tone.end, steady[0].freq, tone.peak_dbfs), gaps


def cut_near(capture, near_s, window_s=0.1, drop_db=20.0, under_ms=40):
    """When the sound near near_s (a tone's start as heard() finds it, to within its frames)
    falls drop_db below its peak of 10 to 30 ms before and stays at least 6 dB under it for
    under_ms: the old tone's fade under the new one's soft attack, placed to a millisecond. A
    dropout inside the old tone, which comes back to its level within that time, is not taken for
    it; the new tone's attack takes longer than that to reach half the old tone's level. None when
    the sound does not fall so far."""
    x = capture.samples
    ms = capture.rate // 1000

    def peak(a, b):
        return max((abs(v) for v in x[max(0, a * ms):max(0, b * ms)]), default=0)

    for i in range(max(30, int((near_s - window_s) * 1000)), int((near_s + window_s) * 1000)):
        before = peak(i - 30, i - 10)
        if peak(i, i + 3) < before * 10 ** (-drop_db / 20) and peak(i + 3, i + under_ms) < before / 2:
            return i / 1000.0
    return None


def clicks(capture, cut_s, before_s=0.03, after_s=0.01, factor=1.3):
    """Where, around a cut placed by cut_near(), the waveform bends more sharply than the old tone
    ever did in steady play (its largest second difference over 50 to 150 ms before the cut, times
    factor): a step, such as the old tone running on unfaded into the middle of its own fade.
    Seconds on the recording, with the ratio to the steady tone's largest."""
    x = capture.samples
    rate = capture.rate

    def bends(a_s, b_s):
        a, b = max(1, int(a_s * rate)), min(len(x) - 1, int(b_s * rate))
        return [(i, abs(x[i + 1] - 2 * x[i] + x[i - 1])) for i in range(a, b)]

    steady = max((v for _, v in bends(cut_s - 0.15, cut_s - 0.05)), default=0)
    if steady == 0:
        return []
    return [(round(i / rate, 4), round(v / steady, 2)) for i, v in bends(cut_s - before_s, cut_s + after_s)
            if v > factor * steady]


def servers_own(gaps, capture, dropouts, slack=0.3):
    """Splits gaps (from dropouts()) into those the sound server logged as its own and the rest.
    A gap is the server's when it is no longer than two of its cycles and the server logged a
    missed cycle within slack seconds of it (the recording's time line is known to within
    parec's latency)."""
    if capture.origin is None:
        return [], list(gaps)
    own, rest = [], []
    for at, samples in gaps:
        if any(abs(capture.at(when) - at) <= slack and samples <= 2 * frames for when, frames in dropouts):
            own.append((at, samples))
        else:
            rest.append((at, samples))
    return own, rest


def ran_dry(capture, server, client):
    """When, in seconds on the recording, the server logged that it had nothing queued of the
    client's stream."""
    return [round(capture.at(t), 3) for t in server.underflows(client) if 0 <= capture.at(t) <= capture.seconds]


def tolerance():
    return audio.PITCH_TOLERANCE_HZ
