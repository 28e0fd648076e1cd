"""The tuner on each desktop sound server beside paplay: press to sound, the cut, and gaps in a tone
over presses at random moments on an idle machine and with both cores busy."""

import os
import time

from . import capture, scenarios, servers
from .program import Program
from .servers import SOUND_CLIENT, gaps, xlib
from .units import ms

SERVER_NAMES = {"pulse": "PulseAudio", "pipewire": "PipeWire"}
STATES = ("idle", "both cores busy")


# The recorder's latency on each server: PipeWire runs its graph at the shortest cycle any stream
# asks for, so a recorder asking for 5 ms holds it at 256 frames, and one asking for 100 ms leaves
# the desktop's default of 1024 frames (the tuner's own stream asks for no less).
SETTINGS = {"pulse": (("", 5),),
            "pipewire": (("graph at 256 frames", 5), ("default cycle of 1024 frames", 100))}


def _press_figures(x, tuner, env, bin_dir, latency_msec, sessions, warm, log):
    """paplay, the floor client and the tuner in turn, on one recorder of the given latency."""
    wav = os.path.join(bin_dir, "a1.wav")
    floor = os.path.join(bin_dir, "pulse-floor")
    samples = scenarios.raw_samples(wav)
    rec = capture.Capture(env, latency_msec).start()
    try:
        found = {"latency_msec": latency_msec, "paplay_s": [], "floor_start_s": [], "floor_open_s": [],
                 "sessions": []}
        for i in range(sessions):
            found["floor_open_s"] += scenarios.floor_open_delays(rec, env, floor, samples, latency_msec, warm)
            for _ in range(warm):
                found["paplay_s"].append(scenarios.start_delay(rec, env, ["paplay", wav]))
                found["floor_start_s"].append(
                    scenarios.start_delay(rec, env, scenarios.floor_argv(floor, samples, latency_msec)))
            log("  session %d/%d: paplay %s; floor client started %s, stream open %s" % (
                i + 1, sessions, ", ".join(ms(d) for d in found["paplay_s"][-warm:]),
                ", ".join(ms(d) for d in found["floor_start_s"][-warm:]),
                ", ".join(ms(d) for d in found["floor_open_s"][-warm:])))
            found["sessions"].append(scenarios.press_session(x, tuner, env, rec, warm, log))
        return found
    finally:
        rec.stop()
        os.unlink(samples)


class TunerPlayer:
    """The tuner as a player of the gap runs: started with its window shown, each press a click on a mark."""

    def __init__(self, x, argv, env):
        self.program = Program(x, argv, env).start()
        time.sleep(0.5)

    def press(self, mark):
        self.program.click(*scenarios.MARKS[mark], hold=0.02)

    def close(self):
        try:
            self.program.close()
        finally:
            self.program.kill()


def gap_runs(server, seconds, seed, players, log):
    """For each machine state: the Count of each player over the same presses, in order. `players`
    are (name, the client name the server logs its stream under, a callable that starts it and
    returns an object with press(mark) and close()), the tuner first and its control after."""
    found = {}
    for k, state in enumerate(STATES):
        plan = gaps.schedule(seed + k, seconds)
        load = gaps.BusyCores(2) if state != "idle" else None
        if load:
            load.__enter__()
        counts = []
        try:
            for _, client, start in players:
                player = start()
                try:
                    cap, c = gaps.record_player(server, plan, player.press)
                    c.attribute(cap, server, client)
                finally:
                    player.close()
                counts.append(c)
        finally:
            if load:
                load.__exit__()
        log("  %s, seed %d: %s" % (state, seed + k, "; ".join(
            "%s %s" % (name, c.describe()) for (name, _, _), c in zip(players, counts))))
        for (name, _, _), c in zip(players, counts):
            if c.gaps or c.ran_dry:
                log("    %s: the server's own missed cycles: %s; its stream ran dry at (s): %s"
                    % (name, c.servers_own, c.ran_dry))
        found[state] = tuple(counts)
    return found


def measure_server(name, bin_dir, sessions, warm, gap_seconds, seed, log):
    """Everything measured on one sound server ("pulse" or "pipewire"), each run on a fresh server."""
    tuner = [os.path.join(bin_dir, "violin-tuner")]
    xvfb = servers.Xvfb().start()
    server = x = None
    try:
        server = servers.sound_server_class(name)().start()
        x = xlib.Display(xvfb.display)
        x.watch_new_windows()
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="pulseaudio", **server.env())
        settings = []
        for setting, latency_msec in SETTINGS[name]:
            log("%s%s: press to sound, recorder at %d ms, %d sessions" % (
                SERVER_NAMES[name], ", " + setting if setting else "", latency_msec, sessions))
            found = _press_figures(x, tuner, env, bin_dir, latency_msec, sessions, warm, log)
            found["name"] = SERVER_NAMES[name] + (", " + setting if setting else "")
            settings.append(found)
        log("%s: gaps over %.0f s of presses per run" % (SERVER_NAMES[name], gap_seconds))
        gap_counts = gap_runs(server, gap_seconds, seed,
                              (("tuner", SOUND_CLIENT, lambda: TunerPlayer(x, tuner, env)),
                               ("paplay", "paplay", lambda: gaps.Paplay(env, bin_dir))), log)
    finally:
        if x:
            x.close()
        if server:
            server.stop()
        xvfb.stop()
    return {"name": SERVER_NAMES[name], "settings": settings, "gaps": gap_counts, "gap_seconds": gap_seconds,
            "seed": seed}
