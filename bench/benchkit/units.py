"""Medians and the units the tables print."""

import statistics


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(seconds):
    return "n/a" if seconds is None else "%.1f ms" % (seconds * 1e3)


def mib(kib):
    return "%.1f MiB" % (kib / 1024.0)
