"""The private X and sound servers, the X client and the gap count: the same ones the end-to-end tests use."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from harness import gaps, xlib  # noqa: E402,F401
from harness.servers import PipeWire, PulseAudio, Xvfb, sound_server_class, stop_process  # noqa: E402,F401
from harness.tuner import SOUND_CLIENT  # noqa: E402,F401
