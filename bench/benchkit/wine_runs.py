"""The Windows build under Wine beside references run the same way, in one private Wine prefix on
private X and sound servers: start-up against a bare SDL window cross-built as the tuner is, press
to sound against the reference player (Windows' PlaySound) started per sound, peak memory beside
the Linux build's, measured in the same run, and gaps in a tone against PlaySound of the same
files over the same presses."""

import os

from harness import gaps, session, wine
from harness.tuner import SOUND_CLIENT
from . import capture, scenarios, server_runs, shown
from .report import Row, verdict
from .sound_rows import gap_rows
from .units import median, mib, ms, ms_spread
from .window_rows import startup_rows


def measure(args, seed, log):
    """Start-ups; tuner sessions under Wine and on Linux, interleaved with the reference player's
    start to sound and PlaySound's in a running helper; then the gap runs under Wine."""
    bin_dir = os.path.join(wine.build_dir(), "bin")
    helper = os.path.join(bin_dir, "play-sound.exe")
    found = {"wine": [], "linux": [], "bare": [], "started_s": [], "playsound_s": [], "gap_seconds": args.gap_seconds,
             "seed": seed}
    world = session.Session(sound_server="pulse").start()
    prefix = rec = None
    try:
        world.x.watch_new_windows()
        prefix = wine.Prefix(world).start()
        env = dict(os.environ, **world.env())
        wine_env = dict(env, **prefix.env())

        def under_wine(name):
            return lambda: shown.program(world, [wine.WINE, os.path.join(bin_dir, name)], prefix.env())
        log("Under Wine, start-up: %d runs of each program, alternating" % args.startups)
        found["startup"] = scenarios.startup_runs(
            {"tuner": under_wine("violin-tuner.exe"), "reference": under_wine("minimal-window.exe")},
            args.startups, log)

        rec = capture.Capture(env).start()
        started = [wine.WINE, helper, wine.windows_path(os.path.join(bin_dir, "a1.wav"))]
        presses = max(3, args.warm)
        linux = lambda: shown.program(world, [os.path.join(args.bin, "violin-tuner")])
        for i in range(args.sessions):
            for platform, program in (("wine", under_wine("violin-tuner.exe")), ("linux", linux)):
                log("Session %d/%d, %s" % (i + 1, args.sessions, platform))
                found[platform].append(scenarios.tuner_session(program, rec, args.idle_seconds, args.warm, log))
            found["bare"].append(scenarios.reference_session(under_wine("minimal-window.exe"), 1.0))
            # The helper waiting on its input keeps Wine's server running while the player is
            # started per sound, as Windows' services run before any program starts.
            player = gaps.PlaySound(wine_env, bin_dir, helper, wine.WINE)
            try:
                for _ in range(presses):
                    found["started_s"].append(scenarios.start_delay(rec, wine_env, started))
                found["playsound_s"] += scenarios.open_delays(rec, lambda: player.press("A"), presses, "PlaySound")
            finally:
                player.close()
            log("  play-sound.exe started per sound: %s; PlaySound in the running helper: %s" % (
                ", ".join(ms(d) for d in found["started_s"][-presses:]),
                ", ".join(ms(d) for d in found["playsound_s"][-presses:])))
        rec.stop()
        rec = None

        log("Under Wine: gaps over %.0f s of presses per run" % args.gap_seconds)
        found["gaps"] = server_runs.gap_runs(
            world.pulse, args.gap_seconds, seed,
            (("tuner", SOUND_CLIENT, lambda: server_runs.TunerPlayer(under_wine("violin-tuner.exe"))),
             ("PlaySound", "play-sound.exe", lambda: gaps.PlaySound(wine_env, bin_dir, helper, wine.WINE))),
            log, server_runs.WINE_CONDITIONS)
    finally:
        if rec:
            rec.stop()
        if prefix:
            prefix.stop()
        world.stop()
    return found


def rows_of(found, rows, notes):
    first = len(rows), len(notes)
    startup_rows(found["startup"], rows, notes)
    for r in rows[first[0]:]:
        r.measure = "Under Wine: " + r.measure
        r.how += "; both are the Windows builds (the reference cross-built from the same file with the same SDL) " \
                 "started with wine64 in one prefix, so the time Wine takes to start a program is in both"
    notes[first[1]:] = ["Under Wine: " + n for n in notes[first[1]:]]

    sessions = found["wine"]
    started = median(found["started_s"])
    running = median(found["playsound_s"])
    how = ("from the X press on A to the first sound at the private PulseAudio server's sink (recorded at 5 ms "
           "latency, the time taken as on Linux), median of %d presses with the quartiles beside it; the reference is PlaySound(SND_ASYNC) of "
           "the same a1.wav in the reference player bench/PlaySound.cpp, already running and past its \"ready\", "
           "from just before the line naming the file is sent to its first sound, timed the same way, median of %d, "
           "interleaved with the tuner's sessions on the same server: the tuner too is a running program when it is "
           "pressed; %s")
    for label, values, slack, detail in (
            ("first press, output opened by it", [s["cold_s"] for s in sessions], 5e-3,
             "the first press after start-up, which opens Wine's output and decodes the tone"),
            ("output open", [d for s in sessions for d in s["warm_s"]], 0.0,
             "a press about 1 s after the previous tone has ended, while the output is still open")):
        tuner = median(values)
        goal = "<= PlaySound" + (" + %.0f ms" % (slack * 1e3) if slack else "")
        rows.append(Row("Under Wine: press to sound, %s" % label, ms_spread(values),
                        ms_spread(found["playsound_s"]) + " (PlaySound)",
                        "%+.1f ms" % ((tuner - running) * 1e3), goal, verdict(tuner <= running + slack),
                        how % (len(values), len(found["playsound_s"]), detail)))
    rows.append(Row("Under Wine: the reference player started per sound, start to sound", "-",
                    ms(started) + " (play-sound.exe)", "%+.1f ms vs PlaySound in the running player"
                    % ((started - running) * 1e3), "none", "info",
                    "bench/PlaySound.cpp started per sound with wine64 in the same prefix, "
                    "`play-sound.exe Z:\\...\\a1.wav`, from just before it is started to its first sound, median "
                    "of %d starts interleaved with the tuner's sessions, with Wine's server running, as paplay is "
                    "started per sound on Linux: most of it is Wine starting a process, which a press does not pay"
                    % len(found["started_s"])))

    hwm = median([s["hwm_kib"] for s in sessions])
    bare = median([s["hwm_kib"] for s in found["bare"]])
    linux = median([s["hwm_kib"] for s in found["linux"]])
    rows.append(Row("Under Wine: peak memory after all four tones (VmHWM)", mib(hwm),
                    mib(bare) + " (bare SDL window)", "%.2f x, +%s; Linux build: %s" % (hwm / bare, mib(hwm - bare),
                                                                                     mib(linux)),
                    "none", "info",
                    "VmHWM of the wine64 process that runs the tuner, read as on Linux (its address space holds "
                    "Wine's own libraries and the Windows system DLLs it loads too), just before closing after all "
                    "four tones; the reference is bench/MinimalWindow.cpp cross-built the same way with the same SDL, "
                    "shown under Wine in the same prefix and read once its window is up; the Linux build's in the "
                    "same session on the same servers; median of %d sessions each" % len(sessions)))

    gap_rows("Under Wine: gaps in a tone", found["gaps"], found["gap_seconds"], found["seed"], "PlaySound",
             "Windows' PlaySound of the same files is the control, in the reference player "
             "(bench/PlaySound.cpp) started before the first press and past its \"ready\" (its first PlaySound "
             "has loaded the audio drivers): the same presses, each naming the file on its input, so that PlaySound "
             "cuts off the sound before it; both players are the Windows programs under wine64 in one prefix, "
             "through Wine's PulseAudio driver (PULSE_LATENCY_MSEC=60) to the private PulseAudio server; "
             "PulseAudio logs no missed cycles of its own, so every gap counts", rows)
