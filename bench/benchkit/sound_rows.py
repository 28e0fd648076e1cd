"""Rows for each sound server: press to sound, the cut, and gaps in a tone, beside paplay."""

from harness import gaps
from .report import Row, verdict
from .units import median, ms, ms_spread

# The cut must bring the old tone 40 dB down no later than a press with the output open brings the
# new one in, give or take this much.
CUT_MARGIN = 0.001
# A press at another A, or after a change of A by key, against the same press at the default: the
# first may be later by this much, the second by nothing more than the recording's resolution.
TUNED_MARGIN = 0.001
KEY_MARGIN = 0.001
# The change of A by key whose press has the goal: a player's quickest move to the next key.
KEY_GOAL_DELAY = 0.1

PRESS_HOW = ("synthetic press (XTest) on a mark while parec records capture.monitor (s16le, 48 kHz, mono, "
             "%d ms latency); the delay runs from just before the press is sent to the first recorded sample at or "
             "above -60 dBFS, the sample's time taken from when parec's chunks arrived; the reference is "
             "`paplay a1.wav` (the same file) started at a known moment and timed by the same rule, %d times, "
             "interleaved with the tuner's sessions, on the same server")

FLOOR_HOW = ("the floor client (bench/PulseFloor.cpp) writes the first 50 ms of a1.wav at the server's read index, "
             "with nothing queued before it, on a stream asking for the recorder's latency; %s; timed by the same "
             "rule as the tuner on the same recording, %d times, interleaved with the tuner's sessions")


def _diff(mine, ref):
    return "n/a" if mine is None or ref is None else "%+.1f ms" % ((mine - ref) * 1e3)


def _gap_cell(count):
    cell = "%.2f /min (%d in %.0f s" % (count.rate(count.unexplained), len(count.unexplained), count.tone_seconds)
    if count.servers_own:
        cell += "; besides, %d in the server's own missed cycles" % len(count.servers_own)
    if count.ran_dry:
        cell += "; ran dry %d times" % len(count.ran_dry)
    if getattr(count, "told_short", None):
        cell += "; told of %d shortfalls of its stream" % len(count.told_short)
    return cell + ")"


def _condition_how(name):
    c = gaps.condition(name)
    parts = ["two processes spinning, one per core" if c.busy else "no other load"]
    if c.other_stream:
        parts.append("another client's stream open throughout (pacat playing zeros)")
    parts.append("the recorder asking for %d ms" % c.latency_ms)
    return ", ".join(parts)


def setting_rows(found, in_process_ms, rows):
    """Press to sound beside paplay and the floor client, and the cut, on one server at one setting."""
    name = found["name"]
    runs = found["sessions"]
    ref = median(found["paplay_s"])
    how = PRESS_HOW % (found["latency_msec"], len(found["paplay_s"]))
    split = "" if in_process_ms is None else "; program part %.1f ms" % in_process_ms
    mine = {}
    for label, values, detail, floor, floor_how in (
            ("output open", [d for r in runs for d in r["warm_s"]],
             "a press about 1 s after the previous tone has ended, while the output is still open",
             found["floor_open_s"], "its stream open, the write sent by a line on its standard input about 1 s "
                                    "after its last sound, the delay running from just before the line is sent"),
            ("first press", [r["cold_s"] for r in runs],
             "the first press after start-up, which opens the audio output and decodes the tone",
             found["floor_start_s"], "started as paplay is, the delay running from just before it is started, so "
                                     "that connecting and opening its stream count")):
        mine[label] = median(values)
        ok = mine[label] is not None and ref is not None and mine[label] <= ref
        rows.append(Row("Press to sound at the server, %s, %s" % (name, label), ms_spread(values),
                        ms_spread(found["paplay_s"]) + " (paplay)",
                        _diff(mine[label], ref) + (split if label == "output open" else ""),
                        "<= paplay", verdict(ok), how + "; " + detail + "; median of %d presses, the quartiles "
                        "beside it, the goal judged on the medians" % len(values)))
        rows.append(Row("Press to sound beside the floor client, %s, %s" % (name, label), ms(mine[label]),
                        ms_spread(floor) + " (floor)", _diff(mine[label], median(floor)), "none", "info",
                        FLOOR_HOW % (floor_how, len(floor)) + "; the tuner's figure is the row above's"))
    tuned_rows(found, mine, rows)
    key_rows(found, mine["output open"], rows)
    cut = median([c for r in runs for c in r["cut_s"]])
    press = mine["output open"]
    ok = cut is not None and press is not None and cut <= press + CUT_MARGIN
    rows.append(Row("Cut: press to old tone 40 dB down at the server, %s" % name, ms(cut),
                    ms(press) + " (press to sound, output open)", _diff(cut, press),
                    "<= press to sound + %.0f ms" % (CUT_MARGIN * 1e3), verdict(ok),
                    "a press on another mark 1.5 s into a tone (A to D, D to E, E to G, G to A, and round again); from just before the press "
                    "is sent to the start of the first 1 ms of the recording whose peak is 40 dB below the peak of "
                    "the 100 ms before the press, so the old tone's 3 ms fade-out is part of it and the time the press "
                    "takes to reach the program is counted against it; the reference is the tuner's own press to "
                    "sound with the output open, in the same run on the same server: the old tone must be gone no "
                    "later than the new one is heard; median of %d cuts" % sum(len(r["cut_s"]) for r in runs)))


def tuned_rows(found, default, rows):
    """The tuner started at another A, beside the same presses at the default in the same run."""
    name = found["name"]
    runs = found["tuned_sessions"]
    first = found["first_s"]
    for label, values, base, detail in (
            ("output open", [d for r in runs for d in r["warm_s"]], default["output open"],
             "in runs of its own interleaved with those at the default, without the cuts; the reference is that "
             "row's tuner at A = 440 Hz"),
            ("first press", first["tuned"], median(first["default"]),
             "in starts of its own, %d at each A a session, alternating with the same starts at A = 440 Hz, which "
             "are the reference (median of %d); each press comes 1 s after the window is shown, by when the "
             "strings are tuned ahead" % (len(first["default"]) // max(1, len(runs)),
                                                                    len(first["default"])))):
        mine = median(values)
        ok = mine is not None and base is not None and mine <= base + TUNED_MARGIN
        rows.append(Row("Press to sound at the server at A = 442 Hz, %s, %s" % (name, label), ms(mine),
                        ms(base) + " (A = 440 Hz)", _diff(mine, base),
                        "<= A = 440 Hz + %.0f ms" % (TUNED_MARGIN * 1e3), verdict(ok),
                        "the tuner started with `--a4 442` (every string tuned by libsoxr), pressed as in the row "
                        "\"Press to sound at the server, %s, %s\" and timed by the same rule; %s; median of %d "
                        "presses" % (name, label, detail, len(values))))


def key_rows(found, default, rows):
    """A change of A by key (Up), then a press on A after each of the delays, beside a press at the
    default with the output open: the press KEY_GOAL_DELAY after the key has the goal, the sooner
    ones are shown with it."""
    name = found["name"]
    runs = found["key_sessions"]
    after = {d: [v for r in runs for v in r["after_key_s"][d]] for d in found["key_delays"]}
    control = [v for r in runs for v in r["control_s"]]
    how = ("Up pressed with the window focused (XTest), which raises A by 1 Hz, writes the choice to the settings "
           "file and has every string tuned ahead in the worker; then a press on the A mark, over which the pointer "
           "rests, %s; timed as in the row \"Press to sound at the server, " + name + ", output open\", each press "
           "with the output open, 1 s after Escape silenced the tone before; one change unmeasured at the start of "
           "each run decodes the other strings' files; the changes measured raise A from 442 Hz up, so that none finds its strings "
           "tuned before; %d runs interleaved with those at the default, with presses that follow no change in "
           "turn with the others (median %s of %d); the reference is the default's press with the output open")
    how_args = (len(runs), ms(median(control)), len(control))
    mine = median(after[KEY_GOAL_DELAY])
    ok = mine is not None and default is not None and mine <= default + KEY_MARGIN
    rows.append(Row("Change of A by key, then a press %.0f ms later, %s" % (KEY_GOAL_DELAY * 1e3, name), ms(mine),
                    ms(default) + " (A = 440 Hz)", _diff(mine, default),
                    "<= A = 440 Hz + %.0f ms (the recording's resolution)" % (KEY_MARGIN * 1e3), verdict(ok),
                    how % (("sent %.0f ms after the key" % (KEY_GOAL_DELAY * 1e3),) + how_args)
                    + "; median of %d presses" % len(after[KEY_GOAL_DELAY])))
    sooner = [d for d in found["key_delays"] if d < KEY_GOAL_DELAY]
    rows.append(Row("Change of A by key, then a press sooner, %s" % name,
                    "; ".join("%.0f ms later %s" % (d * 1e3, ms(median(after[d]))) for d in sooner),
                    ms(default) + " (A = 440 Hz)", "; ".join(_diff(median(after[d]), default) for d in sooner),
                    "none", "info",
                    how % (("sent right behind the key, or the given time after it: sooner than a player's hand "
                            "moves, so that the press may find its string's start still being tuned, behind the "
                            "strings tuned before it",) + how_args)
                    + "; medians of %d presses each" % len(after[sooner[0]])))


def gap_rows(measure, found, seconds, seed, control, control_how, rows):
    """A row for each condition of gap_runs(): the tuner's gaps in a tone beside its control's.
    With gaps in both, the tuner passes unless its count is one that equal rates would give less
    often than the e2e test allows (the same one-sided conditional binomial test). A shortfall of
    the tuner's stream at the server, by the server's log or as the tuner was told, fails it."""
    of = lambda count: count.unexplained
    for state, (mine, theirs) in found.items():
        if theirs is None:
            control_cell, value, chance = "not run: the tuner had no gap", "%.2f /min" % mine.rate(mine.unexplained), 1.0
        else:
            mine_rate, control_rate = mine.rate(mine.unexplained), theirs.rate(theirs.unexplained)
            chance = gaps.chance_of_as_many(mine, theirs, of)
            control_cell = "%s (%s)" % (_gap_cell(theirs), control)
            value = "%+.2f /min" % (mine_rate - control_rate) + ("; chance %.2g" % chance if mine.unexplained else "")
        ok = not mine.silent_presses and not mine.ran_dry and not mine.told_short and chance >= gaps.SIGNIFICANCE
        rows.append(Row("%s, %s" % (measure, state), _gap_cell(mine), control_cell, value,
                        "0, or not more often than %s's (chance >= %g); no shortfall of the tuner's stream"
                        % (control, gaps.SIGNIFICANCE), verdict(ok),
                        "runs of exact zeros of 1 ms or more in the recorded sink while a tone sounds (the silence "
                        "between a cut and the next tone's soft attack excepted), over %.0f s of presses on G, D, A "
                        "and E at random moments 0.3 to 2 s apart (seed %d, each next condition seed + 1); %s; with "
                        "gaps under both, the chance is that of the tuner having at least as many of them were both "
                        "players equally prone to them, each weighted by its seconds of tone (the one-sided "
                        "conditional binomial test of the end-to-end gap test); %s"
                        % (seconds, seed, control_how, _condition_how(state))
                        + ("; presses with no tone: %s" % mine.silent_presses if mine.silent_presses else "")
                        + ("; presses with no tone under %s: %s" % (control, theirs.silent_presses)
                           if theirs is not None and theirs.silent_presses else "")))


def server_rows(found, in_process_ms, rows):
    for setting in found["settings"]:
        setting_rows(setting, in_process_ms, rows)
    gap_rows("Gaps in a tone, " + found["name"], found["gaps"], found["gap_seconds"], found["seed"], "paplay",
             "paplay of the same files is the control: the same presses, each ending the previous paplay and "
             "starting one; a gap no longer than two graph cycles within 0.3 s of a cycle the server logged as "
             "missed is counted apart, as the server's own, for either player; the stream running dry (the "
             "server's log, or the tuner's own underflow notice) fails the tuner; a recorder asking for 30 or 100 ms "
             "leaves PipeWire at its default cycle of 1024 frames, one asking for 10 ms makes it 256", rows)
