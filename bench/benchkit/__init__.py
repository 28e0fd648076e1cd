"""Helpers for bench/benchmark.py: timed start-ups, the measured runs, a sound recorder and reports, on the
end-to-end tests' harness (python/harness), which starts the servers and the programs."""
