"""Small helpers shared by the reliability modules (test_soak, test_sound_server, test_leaks)."""

import math

# On a busy machine the capture has short dropouts that pull the measured pitch by several
# cents. Tuning accuracy is test_playback's concern; here the pitch proves which tone sounds
# (the marks are 700 cents apart) and that it is not played at a wrong rate.
CENTS = 25.0


def cents(freq, reference):
    return 1200.0 * math.log2(freq / reference)


def built_with_asan(exe):
    """Whether the executable carries AddressSanitizer, which keeps freed memory in quarantine
    (so its resident set grows by design) and cannot run under Valgrind."""
    with open(exe, "rb") as f:
        data = f.read()
    return b"__asan_init" in data or b"libasan.so" in data
