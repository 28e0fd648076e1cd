"""The tuner on each desktop sound server beside paplay: press to sound, the cut, and gaps in a tone
over presses at random moments, on an idle machine, with both cores busy and beside another
client's stream (and, in a long soak, at every condition of harness.gaps.CONDITIONS)."""

import os
import time

from harness import gaps, session
from harness.tuner import SOUND_CLIENT
from . import capture, scenarios, shown
from .units import ms

SERVER_NAMES = {"pulse": "PulseAudio", "pipewire": "PipeWire"}
# The conditions of the gap runs; a long soak (VT_GAP_SECONDS) runs all of gaps.CONDITIONS.
CONDITIONS = tuple(gaps.condition(name) for name in ("idle", "both cores busy", "beside another stream"))
WINE_CONDITIONS = CONDITIONS[:2]


# The recorder's latency on each server: PipeWire runs its graph at the shortest cycle any stream
# asks for, so a recorder asking for 5 ms holds it at 256 frames, and one asking for 100 ms leaves
# the desktop's default of 1024 frames (the tuner's own stream asks for no less).
SETTINGS = {"pulse": (("", 5),),
            "pipewire": (("graph at 256 frames", 5), ("default cycle of 1024 frames", 100))}

# The tuner at another A, beside the same presses at the default.
TUNED_ARGS = ("--a4", "442")
# Seconds from a change of A by key to a press on a mark: the press sent right behind the key, and
# sooner than a player's hand moves from one key to the next (about 0.1 s at the quickest).
KEY_DELAYS = (0.0, 0.02, 0.05, 0.1)
# Starts of the tuner at each A per session, for the first press at another A. Single first
# presses on PipeWire's default cycle spread over some 40 ms, so 15 starts at each A could not
# tell a difference of 1 ms from chance.
FIRST_PRESS_PAIRS = 10


def _press_figures(world, tuner, bin_dir, latency_msec, sessions, warm, log):
    """paplay, the floor client and the tuner in turn, on one recorder of the given latency: the
    tuner at the default, at another A, and changing A by key. `tuner(args, env)` makes a run."""
    wav = os.path.join(bin_dir, "a1.wav")
    floor = os.path.join(bin_dir, "pulse-floor")
    env = dict(os.environ, **world.env())
    samples = scenarios.raw_samples(wav)
    rec = capture.Capture(env, latency_msec).start()
    try:
        found = {"latency_msec": latency_msec, "paplay_s": [], "floor_start_s": [], "floor_open_s": [],
                 "sessions": [], "tuned_sessions": [], "key_sessions": [], "key_delays": KEY_DELAYS,
                 "first_s": {"default": [], "tuned": []}}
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
            found["sessions"].append(scenarios.press_session(tuner, rec, warm, log))
            found["tuned_sessions"].append(scenarios.press_session(
                lambda: tuner(TUNED_ARGS), rec, warm, log, cuts=False, who="tuner " + " ".join(TUNED_ARGS)))
            # A first press spreads over several milliseconds from one start to the next, more than
            # the difference to be shown: more of them, in pairs.
            for k, v in scenarios.first_presses({"default": tuner, "tuned": lambda: tuner(TUNED_ARGS)}, rec,
                                                FIRST_PRESS_PAIRS, log).items():
                found["first_s"][k] += v
            with scenarios.config_home() as home:
                found["key_sessions"].append(scenarios.key_change_session(
                    lambda: tuner(env={"XDG_CONFIG_HOME": home}), rec, KEY_DELAYS, warm, log))
        return found
    finally:
        rec.stop()
        os.unlink(samples)


class TunerPlayer:
    """The tuner as a player of the gap runs: started with its window shown, each press a click on a mark."""

    def __init__(self, program):
        self.run = program()
        try:
            shown.start_shown(self.run)
        except BaseException:
            self.run.stop()
            raise
        time.sleep(0.5)

    def press(self, mark):
        self.run.press(mark, hold=0.02)

    def close(self):
        try:
            shown.close(self.run)
        finally:
            self.run.stop()

    def shortfalls(self):
        return self.run.shortfalls()


def gap_runs(server, seconds, seed, players, log, conditions=CONDITIONS, control_when_needed=False):
    """For each condition: the Count of each player over the same presses, in order. `players`
    are (name, the client name the server logs its stream under, a callable that starts it and
    returns an object with press(mark) and close()), the tuner first and its control after. With
    control_when_needed, as in a long soak, the control runs only where the tuner had gaps
    (its count is None otherwise)."""
    found = {}
    for k, condition in enumerate(conditions):
        plan = gaps.schedule(seed + k, seconds)
        counts = []
        with condition(server):
            for name, client, start in players:
                if counts and control_when_needed and not (counts[0].gaps or counts[0].told_short):
                    counts.append(None)
                    continue
                player = start()
                try:
                    cap, c = gaps.record_player(server, plan, player.press, latency_ms=condition.latency_ms)
                finally:
                    player.close()
                c.attribute(cap, server, client, getattr(player, "shortfalls", list)())
                counts.append(c)
        log("  %s, seed %d: %s" % (condition.name, seed + k, "; ".join(
            "%s %s" % (name, c.describe() if c else "not run") for (name, _, _), c in zip(players, counts))))
        for (name, _, _), c in zip(players, counts):
            if c and (c.gaps or c.ran_dry or c.told_short):
                log("    %s: the server's own missed cycles: %s; its stream ran dry at (s): %s; "
                    "the player was told of shortfalls at (s): %s" % (name, c.servers_own, c.ran_dry, c.told_short))
        found[condition.name] = tuple(counts)
    return found


def measure_server(name, bin_dir, sessions, warm, gap_seconds, seed, log, soak=False, gaps_only=False):
    """Everything measured on one sound server ("pulse" or "pipewire"), each run on a fresh server;
    with gaps_only, the gap runs alone; with soak, at every condition."""
    world = session.Session(sound_server=name).start()
    try:
        world.x.watch_new_windows()
        tuner = lambda args=(), env=None: shown.program(world, [os.path.join(bin_dir, "violin-tuner")], env, args)
        settings = []
        for setting, latency_msec in () if gaps_only else SETTINGS[name]:
            log("%s%s: press to sound, recorder at %d ms, %d sessions" % (
                SERVER_NAMES[name], ", " + setting if setting else "", latency_msec, sessions))
            found = _press_figures(world, tuner, bin_dir, latency_msec, sessions, warm, log)
            found["name"] = SERVER_NAMES[name] + (", " + setting if setting else "")
            settings.append(found)
        log("%s: gaps over %.0f s of presses per run" % (SERVER_NAMES[name], gap_seconds))
        env = dict(os.environ, **world.env())
        gap_counts = gap_runs(world.pulse, gap_seconds, seed,
                              (("tuner", SOUND_CLIENT, lambda: TunerPlayer(tuner)),
                               ("paplay", "paplay", lambda: gaps.Paplay(env, bin_dir))), log,
                              gaps.CONDITIONS if soak else CONDITIONS, soak)
    finally:
        world.stop()
    return {"name": SERVER_NAMES[name], "settings": settings, "gaps": gap_counts, "gap_seconds": gap_seconds,
            "seed": seed}
