"""Medians and the units the tables print."""

import statistics


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def quartiles(values):
    """The first and third quartiles, or None for fewer than two values."""
    values = [v for v in values if v is not None]
    if len(values) < 2:
        return None
    q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q3


def ms_spread(values):
    """The median in milliseconds with the quartiles beside it: how far a single press may stray."""
    middle = ms(median(values))
    q = quartiles(values)
    return middle if q is None else "%s (quartiles %.1f to %.1f)" % (middle, q[0] * 1e3, q[1] * 1e3)


def ms(seconds):
    return "n/a" if seconds is None else "%.1f ms" % (seconds * 1e3)


def mib(kib):
    return "%.1f MiB" % (kib / 1024.0)
