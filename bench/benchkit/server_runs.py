"""The tuner on each desktop sound server beside paplay: press to sound, the cut, and gaps in a tone
over presses at random moments on an idle machine and with both cores busy."""

import os
import time

from . import capture, scenarios, servers
from .program import Program
from .servers import SOUND_CLIENT, gaps, xlib

SERVER_NAMES = {"pulse": "PulseAudio", "pipewire": "PipeWire"}
STATES = ("idle", "both cores busy")


def _press_figures(x, tuner, env, wav, sessions, warm, log):
    rec = capture.Capture(env).start()
    try:
        paplay, runs = [], []
        for i in range(sessions):
            for _ in range(warm):
                paplay.append(scenarios.paplay_delay(rec, env, wav))
            log("  session %d/%d, paplay: sound after %s" % (
                i + 1, sessions, ", ".join("%.1f ms" % (d * 1e3) for d in paplay[-warm:] if d is not None)))
            runs.append(scenarios.press_session(x, tuner, env, rec, warm, log))
        return paplay, runs
    finally:
        rec.stop()


def _gap_runs(x, server, tuner, env, bin_dir, seconds, seed, log):
    """For each machine state: the tuner's Count and paplay's, over the same presses."""
    found = {}
    for k, state in enumerate(STATES):
        plan = gaps.schedule(seed + k, seconds)
        load = gaps.BusyCores(2) if state != "idle" else None
        if load:
            load.__enter__()
        try:
            p = Program(x, tuner, env).start()
            try:
                time.sleep(0.5)
                cap, mine = gaps.record_player(server, plan, lambda m: p.click(*scenarios.MARKS[m], hold=0.02))
                mine.attribute(cap, server, SOUND_CLIENT)
                p.close()
            finally:
                p.kill()
            player = gaps.Paplay(env, bin_dir)
            try:
                cap, control = gaps.record_player(server, plan, player.press)
                control.attribute(cap, server, "paplay")
            finally:
                player.close()
        finally:
            if load:
                load.__exit__()
        log("  %s, seed %d: tuner %s; paplay %s" % (state, seed + k, mine.describe(), control.describe()))
        for who, c in (("tuner", mine), ("paplay", control)):
            if c.gaps or c.ran_dry:
                log("    %s: the server's own missed cycles: %s; its stream ran dry at (s): %s"
                    % (who, c.servers_own, c.ran_dry))
        found[state] = (mine, control)
    return found


def measure_server(name, bin_dir, sessions, warm, gap_seconds, seed, log):
    """Everything measured on one sound server ("pulse" or "pipewire"), each run on a fresh server."""
    tuner = [os.path.join(bin_dir, "violin-tuner")]
    wav = os.path.join(bin_dir, "a1.wav")
    xvfb = servers.Xvfb().start()
    server = x = None
    try:
        server = servers.sound_server_class(name)().start()
        x = xlib.Display(xvfb.display)
        x.watch_new_windows()
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="pulseaudio", **server.env())
        log("%s: press to sound, %d sessions" % (SERVER_NAMES[name], sessions))
        paplay, runs = _press_figures(x, tuner, env, wav, sessions, warm, log)
        log("%s: gaps over %.0f s of presses per run" % (SERVER_NAMES[name], gap_seconds))
        found = _gap_runs(x, server, tuner, env, bin_dir, gap_seconds, seed, log)
    finally:
        if x:
            x.close()
        if server:
            server.stop()
        xvfb.stop()
    return {"name": SERVER_NAMES[name], "paplay_s": paplay, "sessions": runs, "gaps": found,
            "gap_seconds": gap_seconds, "seed": seed}
