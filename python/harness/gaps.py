"""Gaps in a tone: presses at random moments while the sink is recorded, then every run of exact
zeros of 1 ms or more that is not the intended silence between a cut and the next tone's attack.

A press cuts the old tone off and starts the new one from its first sample. The tone files begin
with a soft attack (about 2 ms of zeros and single steps, then a climb over tens of milliseconds),
so the intended silence at a press is one run of zeros that comes after the press and ends in a
quiet sound. A dropout comes back at the level it left, in the middle of the waveform.
"""

import contextlib
import math
import os
import random
import re
import select
import subprocess
import sys
import time

from . import audio, listen

GAP_SAMPLES = 48  # 1 ms at 48 kHz
MARK_ORDER = ("D", "A", "E", "G")
# How long after a press its tone must have begun at the server.
REACTION = 1.0
# The sound after a silence starts quietly when its first 2 ms stay below half the peak of the
# 10 ms before the silence, or below 5 % of the loudest sample (after silence at the start). A
# loaded server may start a stream some way into its attack, so the bound is not tighter.
ATTACK_PROBE = 0.002
BEFORE_PROBE = 0.010
QUIETER = 0.5
SOFT_FRACTION = 0.05


def schedule(seed, seconds, shortest=0.3, longest=2.0):
    """Presses at random moments: (seconds after the first press, mark), the marks at random too,
    each press on another mark than the one before, until `seconds` have passed."""
    rng = random.Random(seed)
    plan, at, last = [], 0.0, None
    while at < seconds:
        mark = rng.choice([m for m in MARK_ORDER if m != last])
        plan.append((at, mark))
        last = mark
        at += rng.uniform(shortest, longest)
    return plan


def default_seed():
    return int(os.environ.get("VT_GAP_SEED") or random.SystemRandom().randrange(1, 10 ** 6))


def play(plan, press, recorder, tail=1.0):
    """Presses by the plan while `recorder` records; returns (capture, where each press fell on the
    recording in seconds, the end of the last tone's window). The position is taken just before
    the press, so it is never later on the recording than the press itself."""
    marks = []
    start = time.monotonic()
    for at, mark in plan:
        left = start + at - time.monotonic()
        if left > 0:
            time.sleep(left)
        marks.append(recorder.mark())
        press(mark)
    time.sleep(tail)
    end = recorder.mark()
    return recorder.stop(), marks, end


def zero_runs(samples, min_samples=GAP_SAMPLES):
    """(first sample, length) of each run of at least min_samples exact zeros."""
    raw = samples.tobytes()
    runs = []
    for m in re.finditer(b"\x00{%d,}" % (2 * min_samples), raw):
        first = m.start() + (m.start() & 1)  # the first whole sample inside the zero bytes
        length = (m.end() - first) // 2
        if length >= min_samples:
            runs.append((first // 2, length))
    return runs


class Count:
    """What a recording shows: the gaps (seconds on the recording, milliseconds long), the
    seconds of tone they were looked for in, and the presses after which no tone began.
    after_press holds, for each gap, the seconds since the press before it: a player whose
    presses disturb the stream has its gaps soon after them."""

    def __init__(self, gaps, tone_seconds, silent_presses, after_press=None):
        self.gaps = gaps
        self.tone_seconds = tone_seconds
        self.silent_presses = silent_presses
        self.after_press = after_press if after_press is not None else [None] * len(gaps)

    @property
    def per_minute(self):
        return self.rate(self.gaps)

    def rate(self, gaps):
        """Gaps per minute of tone, for these of the recording's gaps."""
        return len(gaps) * 60.0 / self.tone_seconds if self.tone_seconds > 0 else float("nan")

    def attribute(self, capture, server, client, shortfalls=()):
        """Splits the gaps into those the server logged as its own missed cycles (servers_own)
        and the rest (unexplained), and notes when the server logged that it had nothing queued
        of the client's stream (ran_dry, seconds on the recording), and when the player itself
        was told so (told_short: kind and seconds on the recording, from tuner.shortfalls_in)."""
        self.told_short = [(kind, round(capture.at(t), 3)) for kind, t in shortfalls] if capture.origin else []
        logged = server.own_dropouts()
        self.servers_own, self.unexplained = [], []
        for at, ms in self.gaps:
            own, _ = listen.servers_own([(at, ms * capture.rate / 1000)], capture, logged)
            (self.servers_own if own else self.unexplained).append((at, ms))
        self.ran_dry = listen.ran_dry(capture, server, client)
        return self

    def describe(self):
        shown = ", ".join("%.3fs %.1fms%s" % (at, ms, "" if after is None else " (%.2fs after its press)" % after)
                          for (at, ms), after in zip(self.gaps[:20], self.after_press))
        shown += " ..." if len(self.gaps) > 20 else ""
        return "%d gaps in %.1f s of tone (%.2f per minute)%s" % (
            len(self.gaps), self.tone_seconds, self.per_minute, ": " + shown if self.gaps else "")


def count(capture, marks, end_s):
    """Counts the gaps between the first press and end_s (seconds on the recording)."""
    samples, rate = capture.samples, capture.rate
    peak = max((abs(v) for v in samples), default=0)
    soft = max(1, int(peak * SOFT_FRACTION))
    probe, lead = int(ATTACK_PROBE * rate), int(BEFORE_PROBE * rate)
    first, end = int(marks[0] * rate), min(len(samples), int(end_s * rate))
    # The silence that the first press ends is that press's, however its tone comes in.
    runs = [(a, n) for a, n in zero_runs(samples) if a > first and a < end]
    press_at = [int(m * rate) for m in marks]
    answered = {0}
    gaps, after_press = [], []
    for a, n in runs:
        k = max((i for i, p in enumerate(press_at) if p <= a), default=None)
        after = max((abs(v) for v in samples[a + n:a + n + probe]), default=0)
        before = max((abs(v) for v in samples[max(0, a - lead):a]), default=0)
        if (k is not None and k not in answered and a - press_at[k] <= REACTION * rate
                and (after < soft or after < QUIETER * before)):
            answered.add(k)
            continue
        gaps.append((round(a / rate, 3), round(n * 1000.0 / rate, 1)))
        after_press.append(None if k is None else round((a - press_at[k]) / rate, 3))
    return Count(gaps, max(0.0, (end - first) / rate), _silent_presses(samples, rate, press_at, end, peak),
                 after_press)


def _silent_presses(samples, rate, press_at, end, peak, settled=0.25):
    """Presses (seconds) whose tone is not sounding from `settled` seconds after them to the next
    press: a player that plays nothing has no gaps either."""
    silent = []
    for k, p in enumerate(press_at):
        a = p + int(settled * rate)
        b = min(end, press_at[k + 1] if k + 1 < len(press_at) else end)
        if b > a and max((abs(v) for v in samples[a:b]), default=0) < peak // 4:
            silent.append(round(p / rate, 3))
    return silent


# The tuner fails when its count of gaps is one that equal rates give less often than this.
SIGNIFICANCE = 0.01


def chance_of_as_many(mine, control, of=lambda count: count.gaps):
    """How likely it is that `mine` has at least as many of the gaps the two recordings hold as it
    has, were both players equally prone to them: the one-sided conditional binomial test of two
    event rates, each recording weighted by its seconds of tone. A sound server that drops out by
    itself scatters its dropouts over both recordings; a player that adds its own shows as a
    small chance. `of` picks which of a Count's gaps are compared (all of them, or those left
    once the server's own are set apart)."""
    n = len(of(mine)) + len(of(control))
    total = mine.tone_seconds + control.tone_seconds
    if n == 0 or total <= 0:
        return 1.0
    q = mine.tone_seconds / total
    return sum(math.comb(n, k) * q ** k * (1 - q) ** (n - k) for k in range(len(of(mine)), n + 1))


class Paplay:
    """paplay of the tone files as a player: each press ends the previous paplay and starts one."""

    def __init__(self, env, directory):
        self.env = env
        self.dir = directory
        self.proc = None

    def press(self, mark):
        from .tuner import TONE_FILE
        self.close()
        self.proc = subprocess.Popen(["paplay", os.path.join(self.dir, TONE_FILE[mark])], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            self.proc = None


class PlaySound:
    """Windows' PlaySound of the tone files under Wine as a player (the play-sound helper): each
    press names the file on the helper's input, and PlaySound cuts off the sound before it."""

    def __init__(self, env, directory, helper, wine, timeout=60):
        self.dir = directory
        self.proc = subprocess.Popen([wine, helper], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        # The helper says "ready" once its first PlaySound has loaded the audio drivers: on a busy
        # machine that takes seconds, and the presses must not wait behind it.
        if not select.select([self.proc.stdout], [], [], timeout)[0] or self.proc.stdout.readline().strip() != b"ready":
            self.close()
            raise RuntimeError("the PlaySound helper did not start within %d s" % timeout)

    def press(self, mark):
        from .tuner import TONE_FILE
        from .wine import windows_path
        self.proc.stdin.write((windows_path(os.path.join(self.dir, TONE_FILE[mark])) + "\n").encode())
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


class OtherStream:
    """Another client's stream open on the server for as long as the `with` block lasts: pacat
    playing zeros, as a browser or a call holds a stream open on a desktop. It adds nothing to
    what is heard, but the server mixes one more stream every cycle."""

    def __init__(self, env):
        self.env = dict(os.environ, **env)
        self.proc = None

    def __enter__(self):
        with open("/dev/zero", "rb") as zeros:
            self.proc = subprocess.Popen(["pacat", "--playback", "--raw", "--format=s16le", "--rate=48000",
                                          "--channels=2", "--client-name=other-stream"],
                                         env=self.env, stdin=zeros, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()


class Condition:
    """What the machine and the server are doing while the presses run: both cores busy or
    not, another client's stream open or not, and the latency the recorder asks for (which
    sets PipeWire's graph cycle: 30 ms leaves it at 1024 frames like 100 ms, a desktop's
    recorder; 10 ms makes it 256 frames)."""

    def __init__(self, name, busy=False, other_stream=False, latency_ms=audio.LATENCY_MS):
        self.name = name
        self.busy = busy
        self.other_stream = other_stream
        self.latency_ms = latency_ms

    def __call__(self, server):
        """A context manager that holds the condition (but for the recorder's latency)."""
        stack = contextlib.ExitStack()
        if self.busy:
            stack.enter_context(BusyCores(2))
        if self.other_stream:
            stack.enter_context(OtherStream(server.env()))
            time.sleep(0.5)
        return stack


CONDITIONS = (
    Condition("idle"),
    Condition("both cores busy", busy=True),
    Condition("beside another stream", other_stream=True, latency_ms=100),
    Condition("beside another stream, both cores busy", busy=True, other_stream=True, latency_ms=100),
    Condition("beside another stream, recorder at 10 ms", other_stream=True, latency_ms=10),
    Condition("beside another stream, recorder at 10 ms, both cores busy", busy=True, other_stream=True,
              latency_ms=10),
)


def condition(name):
    return next(c for c in CONDITIONS if c.name == name)


class BusyCores:
    """One process spinning on each core, for as long as the `with` block lasts."""

    def __init__(self, cores=2):
        self.cores = cores
        self.procs = []

    def __enter__(self):
        for _ in range(self.cores):
            self.procs.append(subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                               stdin=subprocess.DEVNULL))
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()
        self.procs = []


def record_player(server, plan, press, tail=1.0, latency_ms=audio.LATENCY_MS):
    """Records `server`'s sink while pressing by the plan with `press`; returns (capture, Count)."""
    rec = audio.Recorder(server.env(), latency_ms).start()
    try:
        capture, marks, end = play(plan, press, rec, tail)
    finally:
        rec.__exit__()
    return capture, count(capture, marks, end)
