"""Rows for the in-process media figures and the PNG decoder, from the Google Benchmark programs."""

from . import gbench
from .report import Row, verdict

HANDLER_GOAL_MS = 2.0
EXTRA_OVER_PERIOD_MS = 2.0
PNG_RATIO_GOAL = 1.2
TUNED_PRESS_EXTRA_MS = 1.0
SPECTRUM_GOAL_DB = -70.0


def log(message):
    print(message, flush=True)


def media_rows(exe, rows):
    log("Media benchmarks (SDL dummy audio driver)")
    try:
        results = gbench.media(exe)
    except (OSError, RuntimeError, ValueError) as error:
        log(str(error))
        results = {}
    first = results.get("BM_PressToFirstSamples", {})
    handler = results.get("BM_PressHandler", {})
    period = first.get("period_ms")
    in_process_ms = None
    if period is not None and "median_handler_ms" in first:
        value = in_process_ms = first["median_handler_ms"]
        goal = period + EXTRA_OVER_PERIOD_MS
        rows.append(Row("Handler entry to first samples in the device", "%.2f ms" % value, "-",
                        "max %.1f ms; from Play: %.2f ms" % (first.get("max_handler_ms", 0), first.get(
                            "median_play_ms", 0)), "<= %.2f ms (period %.2f + %.0f)" % (goal, period,
                                                                                         EXTRA_OVER_PERIOD_MS),
                        verdict(value <= goal),
                        "bench/MediaBench.cpp, BM_PressToFirstSamples: Close, Open and Play of a 10 s tone with "
                        "the output open, then the time at which the audio callback first copies the new tone's "
                        "samples; presses at varied moments within the period; median of %d" %
                        first.get("iterations", 0)))
    else:
        rows.append(Row("Handler entry to first samples in the device", "n/a", "-", "no result", "", "FAIL",
                        "bench/MediaBench.cpp gave no BM_PressToFirstSamples result"))
    if "median_us" in handler:
        value = handler["median_us"] / 1e3
        rows.append(Row("Press handler: Close + Open + Play", "%.3f ms" % value, "-",
                        "p99 %.3f ms, max %.1f ms" % (handler.get("p99_us", 0) / 1e3, handler.get("max_us", 0) / 1e3),
                        "< %.0f ms" % HANDLER_GOAL_MS, verdict(value < HANDLER_GOAL_MS),
                        "bench/MediaBench.cpp, BM_PressHandler: the handler's own time with the output open and "
                        "the tone decoded once before; median of %d" % handler.get("iterations", 0)))
    else:
        rows.append(Row("Press handler: Close + Open + Play", "n/a", "-", "no result", "", "FAIL",
                        "bench/MediaBench.cpp gave no BM_PressHandler result"))
    for name, label in (("BM_ColdPress", "First press: decode + open output"), ("BM_DecodeTone", "Decode one tone")):
        if name in results:
            b = results[name]
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            rows.append(Row(label + " (dummy driver)", "%.1f ms" % (b["real_time"] * scale), "-", "mean", "none",
                            "info", "bench/MediaBench.cpp, %s: mean wall time over %d iterations" % (
                                name, b.get("iterations", 0))))
    fresh = {arg: results.get("BM_DecodeToneFreshPages/%d/iterations:100" % arg) for arg in (0, 1)}
    if fresh[0] and fresh[1]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[fresh[1]["time_unit"]]
        mine, plain = fresh[1]["real_time"] * scale, fresh[0]["real_time"] * scale
        rows.append(Row("Read a tone into fresh memory", "%.2f ms" % mine, "%.2f ms (page by page)" % plain,
                        "%.1fx" % (plain / mine if mine > 0 else float("nan")), "faster than page by page",
                        verdict(mine < plain), "bench/MediaBench.cpp, BM_DecodeToneFreshPages: 10 s of sound read "
                        "from the page cache into memory new to the process, the sound memory (pages filled in "
                        "one call) against a plain mapping; mean over 100 reads"))
    tuned_rows(results, rows)
    return in_process_ms


def tuned_rows(results, rows):
    """A press at A = 442 Hz against the same press at the default pitch."""
    cases = {case: results.get("BM_PressHandlerTuned/case:%d/iterations:200" % case) for case in range(5)}
    default = cases[0]
    labels = {1: "Press handler at A = 442 Hz, tone tuned before",
              2: "Press handler right after a change of A (tuned on the press)",
              3: "Press handler right after a change of A, held",
              4: "Press handler right after a change of A, tone prepared on the change"}
    for case, label in labels.items():
        if not default or not cases[case]:
            rows.append(Row(label, "n/a", "n/a", "no result", "", "FAIL",
                            "bench/MediaBench.cpp gave no BM_PressHandlerTuned result"))
            continue
        mine, base = cases[case]["median_us"] / 1e3, default["median_us"] / 1e3
        # The form has every string prepared on each change of A, and at start-up a quarter of a
        # second after its window shows: tuned on the press is only the path of a press sooner
        # than that after start-up, which opens the output anyway (the first-press rows).
        judged = case in (1, 4)
        rows.append(Row(label, "%.3f ms" % mine, "%.3f ms (default pitch)" % base,
                        "p99 %.3f ms" % (cases[case]["p99_us"] / 1e3),
                        "<= default + %.0f ms" % TUNED_PRESS_EXTRA_MS if judged else "none",
                        verdict(mine <= base + TUNED_PRESS_EXTRA_MS) if judged else "info",
                        "bench/MediaBench.cpp, BM_PressHandlerTuned/case:%d: Close, Open and Play of a 10 s A4 at "
                        "442 Hz with the output open, against the same press at 440 Hz (case 0); on a change of A the "
                        "first part (ToneTuner::kFirstFrames) is resampled "
                        "on the press and the rest in the worker, unless the change had the player prepare it "
                        "(TMediaPlayer::Prepare, case 4), as the form does for every string on every change and "
                        "a quarter of a second after start-up; median of 200" % case))


    memory = results.get("BM_HeldFourStringsPeakMemory")
    if memory:
        rows.append(Row("Four held tones at A = 442 Hz: memory added", "%.0f KiB" % memory.get("added_resident_kib", 0),
                        "-", "peak %+.0f KiB" % memory.get("added_peak_kib", 0), "none", "info",
                        "bench/MediaBench.cpp, BM_HeldFourStringsPeakMemory: VmRSS and VmHWM before and after four "
                        "held presses at four pitches near 442 Hz, each tuned in the worker (resampler, buffers, "
                        "the worker's thread)"))


def resample_rows(exe, rows):
    """The resampling libraries side by side: time for a 10 s tone and what they add to it."""
    log("Resampling libraries")
    try:
        results = gbench.run([exe], timeout=600)
    except (OSError, RuntimeError, ValueError) as error:
        log(str(error))
        results = {}
    if not results:
        rows.append(Row("Resample a 10 s tone", "n/a", "n/a", "no result", "", "FAIL",
                        "bench/ResampleBench.cpp gave no result"))
    for name, b in sorted(results.items()):
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        level = b.get("non_partial_db", 0.0)
        chosen = name.startswith("BM_Resample10sSoxr/recipe:4")
        library = "libsoxr" if "Soxr" in name else "libsamplerate"
        setting = name.split("/")[1] if "/" in name else ""
        rows.append(Row("Resample a 10 s tone to A = 442 Hz: %s %s%s" % (library, setting, " (used)" if chosen else ""),
                        "%.1f ms" % (b["real_time"] * scale), "-", "non-partials %.1f dB" % level,
                        "non-partials < %.0f dB" % SPECTRUM_GOAL_DB,
                        verdict(level < SPECTRUM_GOAL_DB) if chosen else "info",
                        "bench/ResampleBench.cpp, %s: mean wall time; everything that is not a partial of the "
                        "tone, in dB below its fundamental" % name))


def png_rows(exe, picture, repetitions, rows):
    log("PNG decoding: %d repetitions, interleaved" % repetitions)
    try:
        medians = gbench.png(exe, picture, repetitions)
    except (OSError, RuntimeError, ValueError) as error:
        log(str(error))
        medians = {}
    ours, theirs = medians.get("PngDecoderDecode"), medians.get("LibpngToBgra")
    if not ours or not theirs:
        rows.append(Row("Decode the built-in picture", "n/a", "n/a", "no result", "", "FAIL",
                        "bench/PngBench.cpp gave no result"))
        return
    ratio = ours["cpu_us"] / theirs["cpu_us"]
    rgb = medians.get("LibpngToRgb")
    rows.append(Row("Decode the built-in picture (729 x 346 PNG)", "%.0f us" % ours["cpu_us"],
                    "%.0f us (libpng)" % theirs["cpu_us"], "%.2f x" % ratio, "<= %.1f x libpng" % PNG_RATIO_GOAL,
                    verdict(ratio <= PNG_RATIO_GOAL),
                    "bench/PngBench.cpp on the bytes of resources/background.png: our decoder against libpng's "
                    "simplified API decoding to BGRA (the same pixel layout); median CPU time of %d repetitions, "
                    "the benchmarks interleaved at random%s" % (
                        repetitions, "; libpng to RGB takes %.0f us" % rgb["cpu_us"] if rgb else "")))
