"""Measures the tuner against references run alongside it, prints a table, writes docs/performance.md
and exits 1 when a goal is missed. Started by bench/run.sh after the build."""

import argparse
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import session  # noqa: E402
from benchkit import capture, scenarios, server_runs, shown, wine_runs  # noqa: E402
from benchkit.gbench_rows import media_rows, png_rows, resample_rows  # noqa: E402
from benchkit.report import markdown, text_table  # noqa: E402
from benchkit.sound_rows import server_rows  # noqa: E402
from benchkit.units import mib  # noqa: E402
from benchkit.window_rows import SETTINGS_FILE, startup_rows, window_rows  # noqa: E402


def log(message):
    print(message, flush=True)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", required=True, help="the build's bin directory")
    parser.add_argument("--repo", required=True)
    parser.add_argument("--startups", type=int, default=15, help="start-ups of each program")
    parser.add_argument("--sessions", type=int, default=5, help="tuner sessions (idle, presses, memory)")
    parser.add_argument("--warm", type=int, default=3, help="warm presses per session")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--png-repetitions", type=int, default=15)
    parser.add_argument("--gap-seconds", type=float, default=float(os.environ.get("VT_GAP_SECONDS") or 180.0),
                        help="seconds of presses per gap run (each server, each condition, tuner and paplay; "
                             "under Wine, tuner and PlaySound); VT_GAP_SECONDS sets it for a long soak (600 or "
                             "more), which runs every condition and the control only where the tuner had gaps")
    parser.add_argument("--gap-seed", type=int, help="seed of the gap runs' presses (default: random)")
    parser.add_argument("--sound-servers-only", action="store_true",
                        help="only the rows measured on each sound server; writes only to --out")
    parser.add_argument("--out", help="the Markdown file to write (default: docs/performance.md; with --only "
                                      "or --sound-servers-only, none)")
    parser.add_argument("--only", choices=["startup", "wine", "gaps"],
                        help="measure only this part (startup: start-up to window shown, about a minute; wine: "
                             "the Windows build under Wine, in $VT_WINDOWS_BUILD_DIR or build-windows/, with its "
                             "gap runs; gaps: the gap runs on each sound server)")
    return parser.parse_args()


def measure_windows(args):
    """Start-ups, then sessions of the reference and the tuner in turn, on private servers."""
    world = session.Session(sound_server="pulse").start()
    rec = None
    try:
        world.x.watch_new_windows()
        exe = os.path.join(args.bin, "violin-tuner")
        tuner = lambda: shown.program(world, [exe])
        reference = lambda: shown.program(world, [os.path.join(args.bin, "minimal-window")])
        log("Start-up: %d runs of each program, alternating" % args.startups)
        with scenarios.config_home(SETTINGS_FILE) as home:
            with_settings = lambda: shown.program(world, [exe], {"XDG_CONFIG_HOME": home})
            bare = lambda: shown.program(world, [os.path.join(args.bin, "minimal-window")],
                                         {"XCOMPOSEFILE": "/dev/null"})
            startup = scenarios.startup_runs(
                {"tuner": tuner, "tuner with settings": with_settings, "reference": reference,
                 "reference without compose table": bare}, args.startups, log)

        sessions, ref_sessions = [], []
        if args.only == "startup":
            return startup, sessions, ref_sessions
        rec = capture.Capture(dict(os.environ, **world.env())).start()
        for i in range(args.sessions):
            log("Session %d/%d" % (i + 1, args.sessions))
            ref_sessions.append(scenarios.reference_session(reference, args.idle_seconds))
            log("  reference: %d ticks idle" % ref_sessions[-1]["idle_ticks"])
            sessions.append(scenarios.tuner_session(tuner, rec, args.idle_seconds, args.warm, log))
            log("  tuner: %d ticks idle, %d ticks in 3 s of tone, peak %s" % (
                sessions[-1]["idle_ticks"], sessions[-1]["tone_ticks"], mib(sessions[-1]["hwm_kib"])))
            sessions[-1]["held_hwm_kib"] = scenarios.held_session(
                lambda: shown.program(world, [exe], args=server_runs.TUNED_ARGS + ("--hold",)), log)
    finally:
        if rec:
            rec.stop()
        world.stop()
    return startup, sessions, ref_sessions


def main():
    args = parse_args()
    partial = args.sound_servers_only or args.only
    out = args.out or (None if partial else os.path.join(args.repo, "docs", "performance.md"))
    started = time.monotonic()
    load = "%.2f, %.2f, %.2f" % os.getloadavg()
    seed = args.gap_seed or random.SystemRandom().randrange(1, 10 ** 6)

    rows, notes, in_process = [], [], []
    in_process_ms = None
    if args.only == "wine":
        wine_runs.rows_of(wine_runs.measure(args, seed, log), rows, notes)
        return report(args, rows, notes, out, load, started)
    if args.only == "startup":
        startup, _, _ = measure_windows(args)
        startup_rows(startup, rows, notes)
        return report(args, rows, notes, out, load, started)
    soak = bool(os.environ.get("VT_GAP_SECONDS"))
    if not (args.sound_servers_only or args.only == "gaps"):
        startup, sessions, ref_sessions = measure_windows(args)
        window_rows(startup, sessions, ref_sessions, args.idle_seconds, rows, notes)
        in_process_ms = media_rows(os.path.join(args.bin, "media-bench"), in_process)
        resample_rows(os.path.join(args.bin, "resample-bench"), in_process)
    for name in server_runs.SERVER_NAMES:
        found = server_runs.measure_server(name, args.bin, args.sessions, args.warm, args.gap_seconds, seed, log,
                                           soak, args.only == "gaps")
        server_rows(found, in_process_ms, rows)
    rows += in_process
    if not (args.sound_servers_only or args.only == "gaps"):
        png_rows(os.path.join(args.bin, "png-bench"), os.path.join(args.repo, "resources", "background.png"),
                 args.png_repetitions, rows)

    return report(args, rows, notes, out, load, started)


def report(args, rows, notes, out, load, started):
    """Prints the table, writes it to `out` unless that is None, and returns the exit status."""
    findings = ["%s: tuner %s, reference %s, %s; goal %s." % (r.measure, r.tuner, r.reference, r.value, r.goal)
                for r in rows if r.result not in ("pass", "info")]
    settings = {"load": load, "start-ups": args.startups, "sessions": args.sessions,
                "warm presses per session": args.warm, "idle seconds": "%g" % args.idle_seconds,
                "PNG repetitions": args.png_repetitions, "seconds of presses per gap run": "%g" % args.gap_seconds,
                "total time": "%.0f s" % (time.monotonic() - started)}
    if args.only:
        kept = ["load", "start-ups", "total time"]
        if args.only == "wine":
            kept[2:2] = ["sessions", "warm presses per session", "seconds of presses per gap run"]
        if args.only == "gaps":
            kept[1:2] = ["seconds of presses per gap run"]
        settings = dict({"only": args.only}, **{k: settings[k] for k in kept})
    print()
    print(text_table(rows))
    for note in notes:
        print("  " + note)
    print("  Load average at the start: %s; at the end: %.2f, %.2f, %.2f." % ((load,) + os.getloadavg()))
    if out:
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        with open(out, "w") as f:
            f.write(markdown(rows, notes, findings, settings))
        print("\nWrote " + out)
    failed = [r.measure for r in rows if r.result == "FAIL"]
    if failed:
        print("Goals missed: " + "; ".join(failed))
        return 1
    print("All goals met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
