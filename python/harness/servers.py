"""Private X and sound servers for one test module, so modules can run side by side."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from . import audio


def missing_tools(*names):
    return [n for n in names if shutil.which(n) is None]


def stop_process(proc, timeout=5):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


class Xvfb:
    """A virtual X server on the first free display number, found with -displayfd."""

    def __init__(self, width=2200, height=1400):
        self.width = width
        self.height = height
        self.proc = None
        self.display = None

    def start(self, timeout=20):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (self.width, self.height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    raise RuntimeError("Xvfb closed its display pipe")
                number += chunk
        finally:
            os.close(read_fd)
        self.display = ":" + number.decode().strip()
        return self

    def stop(self):
        stop_process(self.proc)


def _wait_for_capture_sink(server, procs, timeout, session_manager=False):
    """Waits until the server answers and lists the sink "capture", then makes it the default.

    PipeWire lists a new sink a moment before its session manager takes a default for it, so
    setting the default is tried again until the deadline too, and with a session manager the
    server is ready only once the sink's monitor can be recorded."""
    env = dict(os.environ, **server.env())
    deadline = time.monotonic() + timeout
    while True:
        for proc in procs:
            if proc.poll() is not None:
                raise RuntimeError("%s exited: %s" % (proc.args[0], server.log()))
        probe = subprocess.run(["pactl", "list", "short", "sinks"], env=env, capture_output=True, text=True)
        if probe.returncode == 0 and "capture" in probe.stdout.split():
            made = subprocess.run(["pactl", "set-default-sink", "capture"], env=env, capture_output=True, text=True)
            if made.returncode == 0 and (not session_manager or _records(server, deadline)):
                return
        if time.monotonic() > deadline:
            raise RuntimeError("the sound server did not answer, take its default sink or let its monitor be "
                               "recorded: " + server.log())
        time.sleep(0.1)


def _records(server, deadline):
    """Whether a recording of the sink's monitor delivers sound before the deadline.

    PipeWire's PulseAudio server lists a new sink before its session manager can link streams
    to it; a stream that comes in that moment finds no node and fails with an input/output
    error. Only a recording that runs shows that both sides are ready."""
    recorder = audio.Recorder(server.env(), latency_ms=10)
    try:
        recorder.start(timeout=max(0.0, deadline - time.monotonic()))
        return True
    except RuntimeError:
        return False
    finally:
        recorder.stop()


def _tail(path, size=3000):
    try:
        with open(path, errors="replace") as f:
            return f.read()[-size:]
    except OSError:
        return ""


class PulseAudio:
    """A PulseAudio daemon of our own whose only sink is a 48 kHz mono null sink named "capture".

    Whatever is played to it can be recorded from "capture.monitor".
    """

    name = "pulse"

    def __init__(self):
        self.dir = None
        self.proc = None
        self.server = None
        self.log_path = None

    def env(self):
        return {"PULSE_SERVER": self.server, "PULSE_RUNTIME_PATH": os.path.join(self.dir, "runtime"),
                "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime")}

    def start(self, timeout=20):
        self.dir = tempfile.mkdtemp(prefix="vt-pulse-")
        runtime = os.path.join(self.dir, "runtime")
        home = os.path.join(self.dir, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        socket = os.path.join(self.dir, "native")
        self.server = "unix:" + socket
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, PULSE_RUNTIME_PATH=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        env.pop("DISPLAY", None)
        env.pop("PULSE_SERVER", None)
        self.log_path = os.path.join(self.dir, "pulseaudio.log")
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(
                ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
                 "--use-pid-file=no", "--log-target=stderr",
                 "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % socket,
                 "--load=module-null-sink sink_name=capture rate=48000 channels=1",
                 "--load=module-always-sink"],
                env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        try:
            _wait_for_capture_sink(self, [self.proc], timeout)
        except BaseException:
            self.stop()
            raise
        return self

    def log(self):
        return _tail(self.log_path)

    def own_dropouts(self):
        """PulseAudio mixes in one real-time thread and has not been seen to drop out on its own
        here, so nothing it does is taken as the cause of a gap."""
        return []

    def underflows(self, client):
        return []

    def kill(self):
        """Ends the server the hard way, as a crash or an out-of-memory kill would."""
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(10)
        self.stop()

    def stop(self):
        stop_process(self.proc)
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)


# WirePlumber on a test machine: no real devices join the private graph, only the null sink.
_WIREPLUMBER_MAIN = """alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
"""
_WIREPLUMBER_BLUETOOTH = "bluez_monitor.enabled = false\n"

# What the daemon and its PulseAudio server log, on CLOCK_MONOTONIC_RAW: a graph cycle that some
# node had not finished when the next one was due (the daemon, at debug level for its nodes only),
# and a stream the PulseAudio server ran out of (at info level).
_PIPEWIRE_LOG_LEVEL = "*:3,pw.node:4"
_PIPEWIRE_PULSE_LOG_LEVEL = "3"
_MISSED_CYCLE = re.compile(r"^\[D\]\[(\d+\.\d+)\] pw\.node .* graph not finished: .* quantum:(\d+)", re.M)
_UNDERFLOW = re.compile(r"^\[I\]\[(\d+\.\d+)\] mod\.protocol-pulse .*\] \[(.*)\]: UNDERFLOW", re.M)


class PipeWire:
    """PipeWire with WirePlumber and its PulseAudio server, private to the test, on a D-Bus session
    bus of its own; the only sink is a 48 kHz mono null sink "capture" loaded through pactl, as a
    user would, and recordable from "capture.monitor" like PulseAudio's.

    PipeWire's stock configuration runs as root with no display and no sound card. The null sink
    drives the graph itself, from a timer on the monotonic clock, so it plays in real time.
    """

    name = "pipewire"

    def __init__(self):
        self.dir = None
        self.procs = []  # dbus-daemon, pipewire, wireplumber, pipewire-pulse, in order of start
        self.server = None
        self.log_path = None

    @property
    def proc(self):
        """The PipeWire daemon itself, which holds the graph."""
        return self.procs[1] if len(self.procs) > 1 else None

    def env(self):
        runtime = os.path.join(self.dir, "runtime")
        return {"PULSE_SERVER": self.server, "PULSE_RUNTIME_PATH": os.path.join(runtime, "pulse"),
                "XDG_RUNTIME_DIR": runtime, "PIPEWIRE_RUNTIME_DIR": runtime}

    def _daemon_env(self):
        runtime = os.path.join(self.dir, "runtime")
        home = os.path.join(self.dir, "home")
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, PIPEWIRE_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_STATE_HOME=os.path.join(home, ".state"),
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.dir, "bus"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE"):
            env.pop(name, None)
        return env

    def _write_config(self):
        config = os.path.join(self.dir, "home", ".config", "wireplumber")
        for sub, text in (("main.lua.d", _WIREPLUMBER_MAIN), ("bluetooth.lua.d", _WIREPLUMBER_BLUETOOTH)):
            os.makedirs(os.path.join(config, sub))
            with open(os.path.join(config, sub, "51-private-test-graph.lua"), "w") as f:
                f.write(text)

    def _spawn(self, argv, env):
        with open(self.log_path, "ab") as log:
            self.procs.append(subprocess.Popen(argv, env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL))

    def _wait_for_path(self, path, timeout):
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            dead = [p for p in self.procs if p.poll() is not None]
            if dead or time.monotonic() > deadline:
                raise RuntimeError("%s did not appear: %s" % (path, self.log()))
            time.sleep(0.02)

    def start(self, timeout=20):
        self.dir = tempfile.mkdtemp(prefix="vt-pipewire-")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(os.path.join(self.dir, "home"))
        self._write_config()
        self.log_path = os.path.join(self.dir, "pipewire.log")
        self.server = "unix:" + os.path.join(runtime, "pulse", "native")
        env = self._daemon_env()
        try:
            self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
                         "--address=" + env["DBUS_SESSION_BUS_ADDRESS"]], env)
            self._wait_for_path(os.path.join(self.dir, "bus"), timeout)
            self._spawn(["pipewire"], dict(env, PIPEWIRE_DEBUG=_PIPEWIRE_LOG_LEVEL))
            self._wait_for_path(os.path.join(runtime, "pipewire-0"), timeout)
            self._spawn(["wireplumber"], env)
            self._spawn(["pipewire-pulse"], dict(env, PIPEWIRE_DEBUG=_PIPEWIRE_PULSE_LOG_LEVEL))
            self._load_sink(timeout)
            _wait_for_capture_sink(self, self.procs, timeout, session_manager=True)
        except BaseException:
            self.stop()
            raise
        return self

    def _load_sink(self, timeout):
        env = dict(os.environ, **self.env())
        deadline = time.monotonic() + timeout
        while True:
            load = subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=capture", "rate=48000",
                                   "channels=1", "channel_map=mono"], env=env, capture_output=True, text=True)
            if load.returncode == 0:
                return
            if time.monotonic() > deadline or any(p.poll() is not None for p in self.procs):
                raise RuntimeError("pactl load-module module-null-sink failed: %s%s" % (load.stderr, self.log()))
            time.sleep(0.1)

    def log(self):
        return _tail(self.log_path)

    def _log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def own_dropouts(self):
        """(when, frames) of each graph cycle the daemon logged as missed: a node, most often
        the PulseAudio server's, had not finished its part when the next cycle was due, so every
        stream of that cycle went unheard. The daemon logs such cycles sparingly, so one line
        may stand for a few in a row."""
        return [(float(m.group(1)), int(m.group(2))) for m in _MISSED_CYCLE.finditer(self._log_text())]

    def underflows(self, client):
        """When the PulseAudio server found nothing queued of the named client's stream."""
        return [float(m.group(1)) for m in _UNDERFLOW.finditer(self._log_text()) if m.group(2) == client]

    def kill(self):
        """Ends the PipeWire daemon the hard way, as a crash or an out-of-memory kill would; its
        PulseAudio server and session manager lose it and end too, or are ended here."""
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(10)
        self.stop()

    def stop(self):
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs = []
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)


SOUND_SERVERS = {"pulse": PulseAudio, "pipewire": PipeWire}


def sound_server_class(name=None):
    """The sound server the tests run on: VT_SOUND_SERVER (pulse or pipewire), PulseAudio by default."""
    name = name or os.environ.get("VT_SOUND_SERVER") or "pulse"
    try:
        return SOUND_SERVERS[name]
    except KeyError:
        raise ValueError("VT_SOUND_SERVER must be one of %s, not %r" % (", ".join(SOUND_SERVERS), name)) from None


def sound_server_tools(name=None):
    """The programs a sound server needs, for a skip message when some are not installed."""
    tools = ["parec", "pactl"]
    tools += ["pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"] if sound_server_class(name) is PipeWire \
        else ["pulseaudio"]
    return tools
