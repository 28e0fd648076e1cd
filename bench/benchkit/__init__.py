"""Helpers for bench/benchmark.py: private servers, an X client, a sound recorder and reports."""
