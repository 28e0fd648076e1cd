"""Rows for the delay from a press to sound at the sound server."""

from .report import Row
from .units import median, ms


def sound_summary(sessions, paplay):
    warm = median([d for s in sessions for d in s["warm_s"]])
    cold = median([s["cold_s"] for s in sessions])
    ref = median(paplay)
    return {"warm": warm, "cold": cold, "paplay": ref,
            "warm_count": sum(len(s["warm_s"]) for s in sessions), "cold_count": len(sessions),
            "paplay_count": len(paplay)}


def press_rows(sound, in_process_ms, rows):
    warm, cold, ref = sound["warm"], sound["cold"], sound["paplay"]
    if warm is None or cold is None or ref is None:
        rows.append(Row("Press to sound at the server", ms(warm), ms(ref) + " (paplay)", "no sound recorded",
                        "sound", "FAIL",
                        "a press or paplay produced no sound at the server within 3 s"))
        return
    how = ("synthetic press (XTest) on the A mark at client (232, 288) while parec records capture.monitor "
           "(s16le, 48 kHz, mono, 5 ms latency); the delay runs from just before the press is sent to the first "
           "recorded sample at or above -60 dBFS, the sample's time taken from when parec's chunks arrived; the "
           "reference is `paplay a1.wav` (the same file) started at a known moment and timed by the same rule, "
           "%d times, interleaved with the tuner's sessions" % sound["paplay_count"])
    excess = (warm - ref) * 1e3
    # Side by side with the sound server's own latency, for information: the goal for the
    # program's part is the in-process row (handler entry to first samples in the device).
    split = "" if in_process_ms is None else "; program part %.1f ms" % in_process_ms
    rows.append(Row("Press to sound at the server, warm press", ms(warm), ms(ref) + " (paplay)",
                    "%+.1f ms%s" % (excess, split), "none", "info",
                    how + "; a warm press comes about 1 s after the previous tone has ended, while the output is "
                    "still open; median of %d presses. The program's part is the in-process figure below "
                    "(handler entry to first samples, dummy driver), the server's part the rest"
                    % sound["warm_count"]))
    rows.append(Row("Press to sound at the server, first press", ms(cold), ms(ref) + " (paplay)",
                    "%+.1f ms" % ((cold - ref) * 1e3), "none", "info",
                    how + "; the first press after start-up opens the audio output and decodes the tone; "
                    "median of %d presses" % sound["cold_count"]))

