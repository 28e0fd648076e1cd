"""Private X and sound servers for one test module, so modules can run side by side."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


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


class PulseAudio:
    """A PulseAudio daemon of our own whose only sink is a 48 kHz mono null sink named "capture".

    Whatever is played to it can be recorded from "capture.monitor".
    """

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
        deadline = time.monotonic() + timeout
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError("pulseaudio exited: " + self.log())
            probe = subprocess.run(["pactl", "list", "short", "sinks"], env=dict(os.environ, **self.env()),
                                   capture_output=True, text=True)
            if probe.returncode == 0 and "capture" in probe.stdout:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("pulseaudio did not answer: " + self.log())
            time.sleep(0.1)
        subprocess.run(["pactl", "set-default-sink", "capture"], env=dict(os.environ, **self.env()), check=True)
        return self

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def stop(self):
        stop_process(self.proc)
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
