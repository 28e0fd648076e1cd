"""The results table, for the terminal and for docs/performance.md."""

import datetime
import os
import platform

HEADER = ("Measure", "Tuner", "Reference", "Ratio or value", "Goal", "Result")


class Row:
    def __init__(self, measure, tuner, reference, value, goal, result, how):
        self.measure = measure
        self.tuner = tuner
        self.reference = reference
        self.value = value
        self.goal = goal
        self.result = result  # "pass", "FAIL", or a word for figures without a goal
        self.how = how

    def cells(self):
        return (self.measure, self.tuner, self.reference, self.value, self.goal, self.result)


def verdict(ok):
    return "pass" if ok else "FAIL"


def text_table(rows):
    widths = [max(len(str(c)) for c in column) for column in zip(HEADER, *(r.cells() for r in rows))]
    line = lambda cells: "  ".join(str(c).ljust(w) for c, w in zip(cells, widths)).rstrip()
    return "\n".join([line(HEADER), line("-" * w for w in widths)] + [line(r.cells()) for r in rows])


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for entry in f:
                if entry.startswith("model name"):
                    return entry.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def machine():
    return "%d cores (nproc), %s, Linux %s" % (os.cpu_count() or 0, cpu_model(), platform.release())


def markdown(rows, notes, findings, settings):
    md = ["# Performance", "",
          "Measured by `bash bench/run.sh`, which builds a Release tree in `build-bench/`, starts its own "
          "Xvfb, PulseAudio and PipeWire, runs everything below and rewrites this file. It exits 1 when a goal is missed. "
          "Timings on a shared machine are noisy, so each figure is a median and, where there is a reference, "
          "the reference was measured in the same run, interleaved with the tuner.", "",
          "- Date: " + datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
          "- Machine: " + machine(),
          "- Load average at the start: " + settings.pop("load", "unknown"),
          "- Runs: " + ", ".join("%s %s" % (k, v) for k, v in settings.items()), "",
          "| " + " | ".join(HEADER) + " |",
          "|" + "---|" * len(HEADER)]
    md += ["| " + " | ".join(str(c).replace("|", "\\|") for c in r.cells()) + " |" for r in rows]
    md += ["", "## How each figure was measured", ""]
    md += ["- **%s**: %s" % (r.measure, r.how) for r in rows]
    if notes:
        md += ["", "## Details", ""] + ["- " + n for n in notes]
    if findings:
        md += ["", "## Goals missed", ""] + ["- " + f for f in findings]
    return "\n".join(md) + "\n"
