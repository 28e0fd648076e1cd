"""Runs the Google Benchmark programs and reads their JSON output."""

import json
import os
import subprocess
import tempfile


def run(argv, env=None, timeout=900):
    """Runs a benchmark program; returns its "benchmarks" list, keyed by name."""
    fd, out = tempfile.mkstemp(prefix="vt-bench-", suffix=".json")
    os.close(fd)
    try:
        done = subprocess.run(argv + ["--benchmark_out=" + out, "--benchmark_out_format=json"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError("%s failed:\n%s" % (argv[0], done.stderr[-2000:]))
        with open(out) as f:
            data = json.load(f)
    finally:
        os.unlink(out)
    return {b["name"]: b for b in data["benchmarks"]}


def png(exe, picture, repetitions):
    """Median CPU time in microseconds of each decoder on the picture, repetitions interleaved."""
    results = run([exe, picture, "--benchmark_repetitions=%d" % repetitions, "--benchmark_min_time=0.2",
                   "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"])
    medians = {}
    for name, b in results.items():
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            medians[b["run_name"]] = {"cpu_us": b["cpu_time"] * scale, "real_us": b["real_time"] * scale}
    return medians


def media(exe):
    """The media benchmarks' own counters (medians over their many presses), by benchmark name."""
    results = run([exe], env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    # By full name, and by the benchmark's own name for those run with a single argument set.
    return {**results, **{name.split("/")[0]: b for name, b in results.items()}}
