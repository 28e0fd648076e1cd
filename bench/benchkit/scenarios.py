"""The measured runs: start-ups, idle and playing sessions, and the sound server's own delay.

A program is given as a callable that makes a new, unstarted harness Tuner (shown.program)."""

import contextlib
import os
import shutil
import subprocess
import tempfile
import time
import wave

from harness import procfs
from harness.servers import stop_process
from harness.tuner import mark_centre
from . import shown
from .units import ms

TONE_SECONDS = 10.0


def _sleep_until(t):
    left = t - time.monotonic()
    if left > 0:
        time.sleep(left)


def startup_runs(programs, runs, log):
    """Starts each program `runs` times, alternating their order, and returns for each name the
    lists of seconds from spawn to window mapped and to window painted, of seconds on a CPU and
    waiting for one, and of minor faults."""
    keys = ("map", "paint", "cpu", "runqueue", "faults")
    times = {name: {k: [] for k in keys} for name in programs}
    names = list(programs)
    for name in names:  # One unrecorded start each, so both find their files in the page cache.
        _start_and_close(programs[name]())
    for i in range(runs):
        for name in (names if i % 2 == 0 else names[::-1]):
            found = _start_and_close(programs[name](), settle=0.05)
            for k in keys:
                times[name][k].append(found[k])
        log("start-up %d/%d: %s" % (i + 1, runs, ", ".join(
            "%s %.1f ms" % (n, times[n]["paint"][-1] * 1e3) for n in names)))
    return times


def _start_and_close(run, settle=0.0):
    try:
        found = shown.start_shown(run)
        time.sleep(settle)
        shown.close(run)
        return found
    finally:
        run.stop()


def _idle(p, seconds):
    """CPU ticks used over `seconds` and the threads at the end."""
    before = procfs.cpu_ticks(p.pid)
    time.sleep(seconds)
    return procfs.cpu_ticks(p.pid) - before, procfs.thread_names(p.pid)


def reference_session(program, idle_seconds):
    p = program()
    try:
        shown.start_shown(p)
        time.sleep(1.0)
        ticks, threads = _idle(p, idle_seconds)
        result = {"idle_ticks": ticks, "threads": threads, "hwm_kib": procfs.peak_memory_kib(p.pid),
                  "resident_kib": procfs.resident_kib(p.pid)}
        shown.close(p)
        return result
    finally:
        p.stop()


def _wait_for_silence(capture, quiet=0.5, timeout=15.0):
    deadline = time.monotonic() + timeout
    while not capture.silent_since(quiet):
        if time.monotonic() > deadline:
            raise RuntimeError("the sound server's output did not fall silent")
        time.sleep(0.05)


def _press_after_silence(p, capture):
    """Presses A once the output is silent; returns the press time and the delay to its sound."""
    _wait_for_silence(capture)
    capture.trim()
    t = p.press("A", hold=0.05)
    return t, capture.onset_delay(t)


def _warm_presses(p, capture, t, presses):
    """Presses A `presses` times, each after the tone before has ended, while the output is still
    kept open; returns the time of the last press and the delays to sound."""
    delays = []
    for _ in range(presses):
        _sleep_until(t + TONE_SECONDS)
        t, delay = _press_after_silence(p, capture)
        delays.append(delay)
    return t, delays


def tuner_session(program, capture, idle_seconds, warm_presses, log):
    """One tuner from start to close: idle, a first press, warm presses, then all four marks."""
    result = {"tone_threads": None}
    p = program()
    try:
        shown.start_shown(p)
        time.sleep(1.0)
        result["idle_ticks"], result["threads"] = _idle(p, idle_seconds)
        result["hwm_shown_kib"] = procfs.peak_memory_kib(p.pid)
        before = procfs.cpu_ticks(p.pid)
        t, result["cold_s"] = _press_after_silence(p, capture)
        _sleep_until(t + 3.0)
        result["tone_ticks"] = procfs.cpu_ticks(p.pid) - before
        result["tone_threads"] = procfs.thread_names(p.pid)
        log("  first press: sound after %s" % ms(result["cold_s"]))
        t, result["warm_s"] = _warm_presses(p, capture, t, warm_presses)
        log("  warm presses: sound after %s" % ", ".join(ms(w) for w in result["warm_s"]))
        # Memory after each new tone shows what decoding and keeping a tone costs.
        result["hwm_steps_kib"] = [("A", procfs.peak_memory_kib(p.pid))]
        for name in ("G", "D", "E"):
            p.press(name, hold=0.05)
            time.sleep(0.5)
            result["hwm_steps_kib"].append((name, procfs.peak_memory_kib(p.pid)))
        result["hwm_kib"] = procfs.peak_memory_kib(p.pid)
        result["resident_kib"] = procfs.resident_kib(p.pid)
        shown.close(p)
        _wait_for_silence(capture)
        return result
    finally:
        p.stop()


def press_session(program, capture, warm_presses, log, cuts=True, who="tuner"):
    """The press-to-sound figures alone: a first press, cuts of a sounding tone by another mark
    (unless `cuts` is false), then warm presses with the output open after the tone has ended."""
    result = {"cut_s": []}
    p = program()
    try:
        shown.start_shown(p)
        time.sleep(1.0)
        t, result["cold_s"] = _press_after_silence(p, capture)
        # Cuts are cheap to measure, and on a server that takes sound a whole cycle at a time their
        # spread is wide: three rounds of the strings keep the median steady.
        for name in ("DEGA" * 2 + "D") if cuts else "":
            _sleep_until(t + 1.5)
            t = p.press(name, hold=0.05)
            result["cut_s"].append(capture.cut_delay(t))
        t, result["warm_s"] = _warm_presses(p, capture, t, warm_presses)
        log("  %s: first press %s, %swarm presses %s" % (
            who, ms(result["cold_s"]), "cuts %s, " % ", ".join(ms(c) for c in result["cut_s"]) if cuts else "",
            ", ".join(ms(w) for w in result["warm_s"])))
        shown.close(p)
        _wait_for_silence(capture)
        return result
    finally:
        p.stop()


def first_presses(programs, capture, runs, log):
    """Seconds from the first press on A after start-up to its sound, for each named program,
    `runs` starts of each, alternating which goes first; a press that found the output sounding
    is left out."""
    found = {name: [] for name in programs}
    names = list(programs)
    for i in range(runs):
        for name in (names if i % 2 == 0 else names[::-1]):
            p = programs[name]()
            try:
                shown.start_shown(p)
                time.sleep(1.0)
                try:
                    found[name].append(_press_after_silence(p, capture)[1])
                except RuntimeError:
                    pass
                shown.close(p)
                _wait_for_silence(capture)
            finally:
                p.stop()
    log("  first presses: %s" % "; ".join(
        "%s %s" % (name, ", ".join(ms(v) for v in found[name][-runs:])) for name in names))
    return found


def key_change_session(program, capture, delays, rounds, log):
    """Presses on A at each of `delays` seconds after a change of A by key (Up), and presses with
    no change before them, `rounds` of each in turn. Each press comes with the output open, once
    Escape has silenced the tone before and the output has been silent for a second. The pointer
    rests on the A mark, so a press is one button event. A rises by 1 Hz a change, so the
    program should keep its choices in a folder of its own (config_home)."""
    result = {"control_s": [], "after_key_s": {d: [] for d in delays}}
    p = program()
    try:
        shown.start_shown(p)
        time.sleep(1.0)
        p.move_to(*mark_centre("A"))
        x = p.session.x
        # The first press opens the output, and the first change decodes the other strings' files,
        # once a run; every change measured then costs the same.
        p.press("A", hold=0.05)
        p.key("Up")
        time.sleep(1.0)
        for delay in ((None,) + tuple(delays)) * rounds:
            for _ in range(3):
                p.key("Escape")
                _wait_for_silence(capture, quiet=1.0)
                capture.trim()
                if delay is not None:
                    x.focus(p.window)
                    t_key = time.monotonic()
                    x.key("Up", hold=0.0)
                    _sleep_until(t_key + delay)
                t = x.click(1, 0.05)
                try:
                    found = capture.onset_delay(t)
                    break
                except RuntimeError:
                    # As in open_delays: sound recorded just before a press seen to follow silence;
                    # the change and the press are made again.
                    continue
            else:
                raise RuntimeError("the presses after a change of A kept finding the output sounding")
            (result["control_s"] if delay is None else result["after_key_s"][delay]).append(found)
        log("  change of A by key, then a press: %s; no change: %s" % (
            "; ".join("%.0f ms later %s" % (d * 1e3, ", ".join(ms(v) for v in result["after_key_s"][d][-rounds:]))
                      for d in delays), ", ".join(ms(v) for v in result["control_s"][-rounds:])))
        p.key("Escape")
        shown.close(p)
        _wait_for_silence(capture)
        return result
    finally:
        p.stop()


def held_session(program, log):
    """Peak memory (VmHWM, KiB) of a tuner that holds its tones, after each of the four strings."""
    p = program()
    try:
        shown.start_shown(p)
        time.sleep(1.0)
        steps = []
        for name in "GDAE":
            p.press(name, hold=0.05)
            # Time for the worker to finish tuning the held tone.
            time.sleep(0.5)
            steps.append((name, procfs.peak_memory_kib(p.pid)))
        log("  held at A = 442 Hz, peak memory after %s" % ", ".join("%s %.1f MiB" % (n, k / 1024.0) for n, k in steps))
        p.key("Escape")
        shown.close(p)
        return steps[-1][1]
    finally:
        p.stop()


@contextlib.contextmanager
def config_home(settings=None):
    """A configuration folder of its own for a tuner (its XDG_CONFIG_HOME), holding the settings
    file `settings` (bytes) when given; removed afterwards."""
    home = tempfile.mkdtemp(prefix="vt-bench-config-")
    try:
        if settings is not None:
            os.makedirs(os.path.join(home, "violin-tuner"))
            with open(os.path.join(home, "violin-tuner", "settings.ini"), "wb") as f:
                f.write(settings)
        yield home
    finally:
        shutil.rmtree(home, ignore_errors=True)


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
