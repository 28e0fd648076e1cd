"""Rows for start-up, memory, CPU and threads, from the runs in scenarios.py."""

import locale

from harness.procfs import TICKS_PER_SECOND
from .report import Row, verdict
from .units import median, mib, ms

STARTUP_RATIO_GOAL = 1.25
MEMORY_GOAL_MIB = 25.0
# The start-up with a settings file reads one that sets every value away from its default.
SETTINGS_A4 = 442
SETTINGS_FILE = b"[Tuning]\nA4=%d\nTemperament=equal\nHold=true\n" % SETTINGS_A4


def window_rows(startup, sessions, ref_sessions, idle_seconds, rows, notes):
    startup_rows(startup, rows, notes)
    session_rows(sessions, ref_sessions, idle_seconds, rows, notes)


def startup_rows(startup, rows, notes):
    """The start-up row, and beside it the start-up with a settings file where that was measured."""
    _startup_row(startup, "tuner", "Start-up to window shown (mapped and painted)", "", rows)
    if "tuner with settings" in startup:
        _startup_row(startup, "tuner with settings", "Start-up with a settings file to window shown",
                     "; the tuner with a settings file in a configuration folder of its own, choosing A = %s Hz, "
                     "equal temperament and hold (no value at its default), which it reads and applies before its "
                     "window shows; its starts interleaved with those of the tuner without one and the reference"
                     % SETTINGS_A4, rows)
    if "reference without compose table" in startup:
        _bare_startup_row(startup, rows)
    t, r = startup["tuner"], startup["reference"]
    t_paint, r_paint = median(t["paint"]), median(r["paint"])
    notes.append("Start-up, mapped only: tuner %s, reference %s; painted: tuner %s (range %s to %s), reference %s "
                 "(range %s to %s)." % (
                     ms(median(t["map"])), ms(median(r["map"])), ms(t_paint), ms(min(t["paint"])),
                     ms(max(t["paint"])), ms(r_paint), ms(min(r["paint"])), ms(max(r["paint"]))))
    notes.append("Start-up, where the time went until painted (/proc/PID/schedstat and minor faults of the main "
                 "thread, medians): tuner %s on a CPU, %s waiting for one, %d page faults; reference %s on a CPU, "
                 "%s waiting, %d page faults. Waiting for a CPU grows with the machine's load; time on a CPU does "
                 "not." % (ms(median(t["cpu"])), ms(median(t["runqueue"])), median(t["faults"]),
                           ms(median(r["cpu"])), ms(median(r["runqueue"])), median(r["faults"])))
    if "tuner with settings" in startup:
        w = startup["tuner with settings"]
        notes.append("Start-up with a settings file: painted %s (range %s to %s); %s on a CPU, %s waiting for one, "
                     "%d page faults (medians)." % (ms(median(w["paint"])), ms(min(w["paint"])), ms(max(w["paint"])),
                                                     ms(median(w["cpu"])), ms(median(w["runqueue"])),
                                                     median(w["faults"])))


def _startup_row(startup, key, measure, detail, rows):
    t_paint, r_paint = median(startup[key]["paint"]), median(startup["reference"]["paint"])
    ratio = t_paint / r_paint
    cpu_ratio = median(startup[key]["cpu"]) / median(startup["reference"]["cpu"])
    rows.append(Row(measure, ms(t_paint), ms(r_paint),
                    "%.2f x (on a CPU: %.2f x)" % (ratio, cpu_ratio),
                    "<= %.2f x, both" % STARTUP_RATIO_GOAL,
                    verdict(ratio <= STARTUP_RATIO_GOAL and cpu_ratio <= STARTUP_RATIO_GOAL),
                    "median of %d starts of each program under Xvfb, alternating which goes first; from just "
                    "before spawning the process to the first X DAMAGE event after which the window is mapped "
                    "and the pixel (45, 278) reads orange (255, 168, 0); the reference is bench/MinimalWindow.cpp, "
                    "which sets SDL_HINT_FRAMEBUFFER_ACCELERATION to \"0\" like the tuner, so both draw through "
                    "shared-memory images instead of a GPU renderer and only the programs' own work differs. "
                    "The goal must hold for the wall-clock ratio and for the ratio of time spent on a CPU until "
                    "painted (/proc/PID/schedstat), because on a loaded machine the wall-clock ratio swings "
                    "with other processes while the CPU ratio stays put%s"
                    % (len(startup[key]["paint"]), detail)))


def _bare_startup_row(startup, rows):
    """The tuner leaves the locale's compose table unread while it opens the display; this row
    sets it beside a bare window that skips the table in the same way, so that what is left is
    the tuner's own work."""
    t = startup["tuner"]
    r = startup["reference without compose table"]
    t_paint, r_paint = median(t["paint"]), median(r["paint"])
    rows.append(Row("Start-up beside a bare window that skips the compose table too", ms(t_paint), ms(r_paint),
                    "%.2f x (on a CPU: %.2f x)" % (t_paint / r_paint, median(t["cpu"]) / median(r["cpu"])),
                    "none", "info",
                    "timed as in the row \"Start-up to window shown\", the same starts of the tuner; the reference "
                    "is bench/MinimalWindow.cpp started with XCOMPOSEFILE=/dev/null, which points its text entry "
                    "at an empty table of compose sequences as the tuner does for itself; in the locale %s, its "
                    "starts interleaved with the others" % locale.setlocale(locale.LC_CTYPE, "")))


def _memory_row(measure, hwm, ref_hwm, how, rows):
    rows.append(Row(measure, mib(hwm), mib(ref_hwm), "%.2f x reference" % (hwm / ref_hwm),
                    "<= %.0f MiB" % MEMORY_GOAL_MIB, verdict(hwm / 1024.0 <= MEMORY_GOAL_MIB), how))


def session_rows(sessions, ref_sessions, idle_seconds, rows, notes):
    hwm = median([s["hwm_kib"] for s in sessions])
    ref_hwm = median([s["hwm_kib"] for s in ref_sessions])
    _memory_row("Peak memory after all four tones (VmHWM)", hwm, ref_hwm,
                "VmHWM from /proc/PID/status just before closing, after pressing A four times and then G, "
                "D and E, so that every tone has been decoded and played; the reference is read after its "
                "idle period; median of %d sessions" % len(sessions), rows)
    held = median([s.get("held_hwm_kib") for s in sessions])
    if held is not None:
        _memory_row("Peak memory after all four strings at A = 442 Hz, held (VmHWM)", held, ref_hwm,
                    "VmHWM from /proc/PID/status of the tuner started with `--a4 442 --hold`, after pressing G, D, "
                    "A and E 0.5 s apart, each tone tuned by libsoxr and held; in a run of its own after each "
                    "session of the row above, the reference as there; median of %d runs" % len(sessions), rows)
    shown = median([s["hwm_shown_kib"] for s in sessions])
    resident = sessions[len(sessions) // 2]["resident_kib"]
    steps = sessions[len(sessions) // 2]["hwm_steps_kib"]
    notes.append("Tuner peak memory (VmHWM): %s with the window shown, before any press; then after the tones "
                 "of %s. Resident at the end of the same session: %s." % (
                     mib(shown), ", ".join("%s %s" % (name, mib(kib)) for name, kib in steps),
                     ", ".join("%s %s" % (k, mib(v)) for k, v in resident.items())))

    idle = median([s["idle_ticks"] for s in sessions])
    ref_idle = median([s["idle_ticks"] for s in ref_sessions])
    rows.append(Row("CPU while idle, %.0f s (utime+stime)" % idle_seconds, "%g ticks" % idle,
                    "%g ticks" % ref_idle, "%g ticks (max %d)" % (idle, max(s["idle_ticks"] for s in sessions)),
                    "0 ticks", verdict(idle == 0),
                    "utime+stime from /proc/PID/stat over %.0f s with the window shown and no tone played yet, "
                    "1 s after the window was painted; a tick is 1/%d s; median of %d sessions" % (
                        idle_seconds, TICKS_PER_SECOND, len(sessions))))
    threads = sessions[0]["threads"]
    ref_threads = ref_sessions[0]["threads"]
    rows.append(Row("Threads while idle", str(len(threads)), str(len(ref_threads)), ", ".join(threads), "1",
                    verdict(all(len(s["threads"]) == 1 for s in sessions)),
                    "the entries of /proc/PID/task at the end of the idle period, named from their comm"))
    tone = median([s["tone_ticks"] for s in sessions])
    rows.append(Row("CPU while a tone plays, first 3 s", "%g ticks" % tone, "-",
                    "%.1f %% of one core" % (100.0 * tone / (3 * TICKS_PER_SECOND)), "none", "info",
                    "utime+stime from just before the first press on A to 3 s later; the output is opened by "
                    "this press, so the figure includes opening it; threads while playing: %s" %
                    ", ".join(sessions[0]["tone_threads"] or [])))
