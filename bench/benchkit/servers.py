"""The private X and sound servers: the same ones the end-to-end tests run on."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from harness.servers import PulseAudio, Xvfb, stop_process  # noqa: E402,F401
