"""Recording what the tuner plays, and finding the tones in the recording."""

import array
import math
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

from . import paths, pitch

RATE = 48000


class Capture:
    """Mono signed 16-bit samples at RATE. origin, where known, is when the first sample was
    recorded on the CLOCK_MONOTONIC_RAW time line, the clock of PipeWire's log."""

    def __init__(self, samples, rate=RATE, origin=None):
        self.samples = samples
        self.rate = rate
        self.origin = origin

    @property
    def seconds(self):
        return len(self.samples) / self.rate

    def slice(self, start_s, end_s=None):
        a = max(0, int(start_s * self.rate))
        b = len(self.samples) if end_s is None else max(a, int(end_s * self.rate))
        origin = None if self.origin is None else self.origin + a / self.rate
        return Capture(self.samples[a:b], self.rate, origin)

    def at(self, clock_s):
        """Where a moment on the origin's clock falls in the recording, in seconds."""
        return clock_s - self.origin

    def peak_dbfs(self, start_s=0.0, end_s=None):
        part = self.slice(start_s, end_s).samples
        peak = max((abs(v) for v in part), default=0)
        return 20 * math.log10(peak / 32768.0) if peak else -200.0

    def levels(self, frame_seconds=0.005):
        return pitch.frame_levels(self.samples, self.rate, frame_seconds)

    def tones(self, **options):
        """The tones heard, found and measured by pitch-probe."""
        return _probe_tones(paths.pitch_probe(), self, **options)

    def save_wav(self, path):
        write_wav(path, self.samples, self.rate)


# How close a pitch measured by pitch-probe must be to the string's.
PITCH_TOLERANCE_HZ = 0.5


def _probe_tones(probe, capture, floor_dbfs=-60.0, relative_db=-30.0, split_on_pitch=True, **_ignored):
    tmp = tempfile.NamedTemporaryFile(prefix="vt-capture-", suffix=".raw", delete=False)
    try:
        tmp.write(capture.samples.tobytes())
        tmp.close()
        args = [probe, tmp.name, "--raw-s16", "--rate", str(capture.rate), "--channels", "1",
                "--floor-dbfs", str(floor_dbfs), "--threshold-db", str(relative_db)]
        if not split_on_pitch:
            args.append("--no-pitch-split")
        out = subprocess.run(args, capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise RuntimeError("pitch-probe failed: " + out.stderr)
        tones = []
        for line in out.stdout.splitlines():
            start, end, freq, peak = line.split()
            tones.append(pitch.Tone(float(start), float(end), float(freq), float(peak)))
        return tones
    finally:
        os.unlink(tmp.name)


def wav_header(data_size, rate=RATE, channels=1, riff_size=None, fmt_size=16):
    """The 44 bytes before 16-bit PCM samples. riff_size and fmt_size may be given wrong on
    purpose, to make broken files."""
    riff_size = 36 + data_size if riff_size is None else riff_size
    block = 2 * channels
    return (b"RIFF" + struct.pack("<I", riff_size) + b"WAVE" + b"fmt " + struct.pack("<I", fmt_size)
            + struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, 16)
            + b"data" + struct.pack("<I", data_size))


def write_wav(path, samples, rate=RATE, channels=1):
    """Writes signed 16-bit samples (an array of "h", interleaved) as a WAV file."""
    data = samples.tobytes()
    with open(path, "wb") as f:
        f.write(wav_header(len(data), rate, channels))
        f.write(data)


def read_wav(path):
    import wave
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise ValueError("%s is not 16-bit mono" % path)
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
        return Capture(data, w.getframerate())


# parec asks for blocks of 30 ms, which leaves PipeWire's graph at its default cycle of 1024 frames
# (21.3 ms), as on a desktop. Blocks of 20 ms halved the cycle to 512 frames, and at that cycle
# the server's own threads, woken a few milliseconds late on idle cores, dropped whole cycles of
# every stream: 11 in 4 minutes of paplay and 17 of the tuner, none in 2 minutes of each at the
# default cycle.
LATENCY_MS = 30


class Recorder:
    """Records the null sink's monitor with parec into a file while a test acts.

    mark() tells how many seconds have been captured so far, so that what a test did can be
    placed on the recording's time line (to within parec's small latency). The latency parec
    asks for also bounds how far ahead the server mixes; a long one leaves that to the tuner.
    """

    def __init__(self, pulse, directory=None, latency_ms=LATENCY_MS):
        self.pulse = pulse
        self.dir = directory or tempfile.mkdtemp(prefix="vt-rec-")
        self.path = os.path.join(self.dir, "capture.raw")
        self.proc = None
        self.latency_ms = latency_ms
        self._own_dir = directory is None
        self._origin = float("inf")

    def _seconds(self):
        """Seconds recorded so far; each look also narrows down when recording began, since the
        file never holds more than the time since then."""
        seconds = os.path.getsize(self.path) / 2 / RATE
        self._origin = min(self._origin, time.clock_gettime(time.CLOCK_MONOTONIC_RAW) - seconds)
        return seconds

    def start(self, timeout=10):
        env = dict(os.environ, **self.pulse.env())
        self._file = open(self.path, "wb")
        self.proc = subprocess.Popen(
            ["parec", "--device=capture.monitor", "--format=s16le", "--rate=%d" % RATE, "--channels=1", "--raw",
             "--latency-msec=%d" % self.latency_ms],
            stdout=self._file, stderr=subprocess.PIPE, env=env)
        deadline = time.monotonic() + timeout
        while self._seconds() < 0.05:
            if self.proc.poll() is not None:
                raise RuntimeError("parec exited: " + self.proc.stderr.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise RuntimeError("parec recorded nothing")
            time.sleep(0.02)
        return self

    def mark(self):
        return self._seconds()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self._seconds()
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self._file.close()
        if self.proc and self.proc.stderr:
            self.proc.stderr.close()
        data = array.array("h")
        with open(self.path, "rb") as f:
            raw = f.read()
        data.frombytes(raw[:len(raw) // 2 * 2])
        if self._own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)
        return Capture(data, origin=self._origin)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.stop()
