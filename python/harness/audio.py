"""Recording what the tuner plays, and finding the tones in the recording."""

import array
import fcntl
import math
import os
import signal
import subprocess
import tempfile
import termios
import threading
import time
import wave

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
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(self.rate)
            w.writeframes(self.samples.tobytes())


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


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise ValueError("%s is not 16-bit mono" % path)
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
        return Capture(data, w.getframerate())


# parec asks for blocks of 30 ms, which leaves PipeWire's graph at its default cycle of 1024 frames,
# as on a desktop. Shorter blocks shorten the cycle, and at a shorter cycle the server's own
# threads, woken a few milliseconds late on idle cores, drop whole cycles of every stream, which
# would be counted as gaps of whatever plays.
LATENCY_MS = 30
# parec must never wait for its reader: a pipe this large holds seconds of sound, longer than a
# loaded machine keeps the reading thread from running.
_PIPE_BYTES = 1 << 20


class Recorder:
    """Records the null sink's monitor with parec while a test or a benchmark acts.

    A thread reads parec's output as it comes and notes when each part arrived (arrivals:
    time.monotonic() of arrival, samples received until then). mark() tells how many seconds
    have been captured so far, so that what a test did can be placed on the recording's time
    line (to within parec's small latency). The latency parec asks for also bounds how far ahead
    the server mixes; a long one leaves that to the tuner.

    env is the sound server's client environment (the server's env()); sink names the null sink
    whose monitor is recorded.
    """

    def __init__(self, env, latency_ms=LATENCY_MS, sink="capture"):
        self.env = dict(os.environ, **env)
        self.latency_ms = latency_ms
        self.sink = sink
        self.proc = None
        self.samples = array.array("h")
        self.arrivals = []
        self.lock = threading.Lock()
        self.thread = None
        self._odd = b""
        self._received = 0  # bytes taken from the pipe
        self._origin = float("inf")

    def start(self, timeout=10):
        self.proc = subprocess.Popen(
            ["parec", "--device=%s.monitor" % self.sink, "--format=s16le", "--rate=%d" % RATE, "--channels=1", "--raw",
             "--latency-msec=%d" % self.latency_ms],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        try:
            fcntl.fcntl(self.proc.stdout.fileno(), fcntl.F_SETPIPE_SZ, _PIPE_BYTES)
        except OSError:
            pass
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        deadline = time.monotonic() + timeout
        while self.count() < RATE // 20:
            if self.proc.poll() is not None:
                raise RuntimeError("parec exited: " + self.proc.stderr.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise RuntimeError("parec recorded nothing")
            time.sleep(0.02)
        return self

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            self._received += len(chunk)
            now = time.monotonic()
            raw = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
            if not chunk:
                return
            chunk = self._odd + chunk
            usable = len(chunk) & ~1
            self._odd = chunk[usable:]
            with self.lock:
                self.samples.frombytes(chunk[:usable])
                self.arrivals.append((now, len(self.samples)))
                self._note_origin(raw, self._received // 2)

    def _note_origin(self, raw_now, recorded):
        """Narrows down when recording began on CLOCK_MONOTONIC_RAW: never later than any moment
        less the samples recorded until then."""
        self._origin = min(self._origin, raw_now - recorded / RATE)

    def count(self):
        with self.lock:
            return len(self.samples)

    def mark(self):
        """Seconds recorded so far: what parec has written, whether read yet or still in the pipe."""
        waiting = array.array("i", [0])
        fcntl.ioctl(self.proc.stdout.fileno(), termios.FIONREAD, waiting, True)
        recorded = (self._received + waiting[0]) // 2
        with self.lock:
            self._note_origin(time.clock_gettime(time.CLOCK_MONOTONIC_RAW), recorded)
        return recorded / RATE

    def stop(self):
        """Ends the recording and returns it as a Capture."""
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        if self.thread:
            self.thread.join(5)
        if self.proc:
            self.proc.stdout.close()
            self.proc.stderr.close()
        with self.lock:
            return Capture(array.array("h", self.samples), origin=self._origin)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.stop()
