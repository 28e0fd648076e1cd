"""The measured runs: start-ups, idle and playing sessions, and the sound server's own delay."""

import os
import subprocess
import tempfile
import time
import wave

from harness import procfs
from .program import Program
from .servers import stop_process
from .units import ms

# Client coordinates of the middle of each mark.
MARKS = {"G": (56, 288), "D": (144, 288), "A": (232, 288), "E": (320, 288)}
TONE_SECONDS = 10.0


def _sleep_until(t):
    left = t - time.monotonic()
    if left > 0:
        time.sleep(left)


def startup_runs(x, programs, env, runs, log):
    """Starts each program `runs` times, alternating their order, and returns for each name the
    lists of seconds from spawn to window mapped and to window painted."""
    keys = ("map", "paint", "cpu", "runqueue", "faults")
    times = {name: {k: [] for k in keys} for name in programs}
    names = list(programs)
    for name in names:  # One unrecorded start each, so both find their files in the page cache.
        Program(x, programs[name], env).start().close()
    for i in range(runs):
        for name in (names if i % 2 == 0 else names[::-1]):
            p = Program(x, programs[name], env).start()
            time.sleep(0.05)
            p.close()
            for k in keys:
                times[name][k].append(getattr(p, k if k == "faults" else k + "_s"))
        log("start-up %d/%d: %s" % (i + 1, runs, ", ".join(
            "%s %.1f ms" % (n, times[n]["paint"][-1] * 1e3) for n in names)))
    return times


def _idle(p, seconds):
    """CPU ticks used over `seconds` and the threads at the end."""
    before = procfs.cpu_ticks(p.pid)
    time.sleep(seconds)
    return procfs.cpu_ticks(p.pid) - before, procfs.thread_names(p.pid)


def reference_session(x, argv, env, idle_seconds):
    p = Program(x, argv, env).start()
    try:
        time.sleep(1.0)
        ticks, threads = _idle(p, idle_seconds)
        result = {"idle_ticks": ticks, "threads": threads, "hwm_kib": procfs.peak_memory_kib(p.pid),
                  "resident_kib": procfs.resident_kib(p.pid)}
        p.close()
        return result
    finally:
        p.kill()


def _wait_for_silence(capture, quiet=0.5, timeout=15.0):
    deadline = time.monotonic() + timeout
    while not capture.silent_since(quiet):
        if time.monotonic() > deadline:
            raise RuntimeError("the sound server's output did not fall silent")
        time.sleep(0.05)


def tuner_session(x, argv, env, capture, idle_seconds, warm_presses, log):
    """One tuner from start to close: idle, a first press, warm presses, then all four marks."""
    result = {"warm_s": [], "tone_threads": None}
    p = Program(x, argv, env).start()
    try:
        time.sleep(1.0)
        result["idle_ticks"], result["threads"] = _idle(p, idle_seconds)
        result["hwm_shown_kib"] = procfs.peak_memory_kib(p.pid)
        _wait_for_silence(capture)
        capture.trim()
        before = procfs.cpu_ticks(p.pid)
        t = p.click(*MARKS["A"])
        result["cold_s"] = capture.onset_delay(t)
        _sleep_until(t + 3.0)
        result["tone_ticks"] = procfs.cpu_ticks(p.pid) - before
        result["tone_threads"] = procfs.thread_names(p.pid)
        log("  first press: sound after %s" % ms(result["cold_s"]))
        for i in range(warm_presses):
            # A warm press comes after the tone has ended, while the output is still kept open.
            _sleep_until(t + TONE_SECONDS)
            _wait_for_silence(capture)
            capture.trim()
            t = p.click(*MARKS["A"])
            result["warm_s"].append(capture.onset_delay(t))
            log("  warm press %d: sound after %s" % (i + 1, ms(result["warm_s"][-1])))
        # Memory after each new tone shows what decoding and keeping a tone costs.
        result["hwm_steps_kib"] = [("A", procfs.peak_memory_kib(p.pid))]
        for name in ("G", "D", "E"):
            p.click(*MARKS[name])
            time.sleep(0.5)
            result["hwm_steps_kib"].append((name, procfs.peak_memory_kib(p.pid)))
        result["hwm_kib"] = procfs.peak_memory_kib(p.pid)
        result["resident_kib"] = procfs.resident_kib(p.pid)
        p.close()
        _wait_for_silence(capture)
        return result
    finally:
        p.kill()


def press_session(x, argv, env, capture, warm_presses, log):
    """The press-to-sound figures alone: a first press, cuts of a sounding tone by another mark,
    then warm presses with the output open after the tone has ended."""
    result = {"warm_s": [], "cut_s": []}
    p = Program(x, argv, env).start()
    try:
        time.sleep(1.0)
        _wait_for_silence(capture)
        capture.trim()
        t = p.click(*MARKS["A"])
        result["cold_s"] = capture.onset_delay(t)
        # Cuts are cheap to measure, and on a server that takes sound a whole cycle at a time their
        # spread is wide: three rounds of the strings keep the median steady.
        for name in "DEGA" * 2 + "D":
            _sleep_until(t + 1.5)
            t = p.click(*MARKS[name])
            result["cut_s"].append(capture.cut_delay(t))
        for _ in range(warm_presses):
            _sleep_until(t + TONE_SECONDS)
            _wait_for_silence(capture)
            capture.trim()
            t = p.click(*MARKS["A"])
            result["warm_s"].append(capture.onset_delay(t))
        log("  tuner: first press %s, cuts %s, warm presses %s" % (
            ms(result["cold_s"]), ", ".join(ms(c) for c in result["cut_s"]),
            ", ".join(ms(w) for w in result["warm_s"])))
        p.close()
        _wait_for_silence(capture)
        return result
    finally:
        p.kill()


def start_delay(capture, env, argv):
    """Seconds from starting a program that plays at once (`paplay a1.wav`, the floor client) to
    its first sound at the server."""
    _wait_for_silence(capture)
    capture.trim()
    t = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        return capture.onset_delay(t)
    finally:
        proc.kill()
        proc.wait()
        _wait_for_silence(capture)


def raw_samples(wav):
    """A temporary file of the WAV file's raw samples, which the floor client plays; delete it after."""
    with wave.open(wav, "rb") as w:
        frames = w.readframes(w.getnframes())
    fd, path = tempfile.mkstemp(prefix="vt-floor-", suffix=".raw")
    with os.fdopen(fd, "wb") as f:
        f.write(frames)
    return path


def floor_argv(exe, samples, latency_msec, wait=False):
    """The floor client (bench/PulseFloor.cpp): like paplay it connects, opens a stream and
    writes, but only a short buffer, at the server's read index; it asks for the recorder's
    latency, so that the server's cycle stays where the recorder holds it."""
    return [exe, "--latency-msec", str(latency_msec)] + (["--wait"] if wait else []) + [samples]


def floor_open_delays(capture, env, exe, samples, latency_msec, presses):
    """Seconds from a line sent to a floor client with its stream open to its first sound at the
    server, for each of `presses` presses about 1 s apart, after silence."""
    proc = subprocess.Popen(floor_argv(exe, samples, latency_msec, wait=True), env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        if proc.stdout.readline().strip() != b"ready":
            raise RuntimeError("the floor client did not open its stream")

        def press():
            proc.stdin.write(b"\n")
            proc.stdin.flush()
        return open_delays(capture, press, presses, "the floor client")
    finally:
        proc.stdin.close()
        stop_process(proc)


def open_delays(capture, press, presses, player, quiet=1.0, timeout=15.0):
    """Seconds from press() to the player's first sound at the server, for each of `presses`
    presses, each after `quiet` seconds of silence."""
    delays = []
    for _ in range(3 * presses):
        if len(delays) == presses:
            break
        _wait_for_silence(capture, quiet, timeout)
        capture.trim()
        t = time.monotonic()
        press()
        try:
            delays.append(capture.onset_delay(t))
        except RuntimeError:
            # Now and then the recording shows sound just before the press after silence was
            # seen, a few seconds after the player joined; that press is sent again.
            continue
    if len(delays) < presses:
        raise RuntimeError("%s's presses kept finding the output sounding" % player)
    return delays
