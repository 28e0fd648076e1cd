"""The private X and sound servers, the X client and the gap count: the same ones the end-to-end tests use."""

from harness import gaps, xlib  # noqa: F401
from harness.servers import PipeWire, PulseAudio, Xvfb, sound_server_class, stop_process  # noqa: F401
from harness.tuner import SOUND_CLIENT  # noqa: F401
