"""The Windows build under Wine beside references run the same way, in one private Wine prefix on
private X and sound servers: start-up against a bare SDL window cross-built as the tuner is, press
to sound against Windows' PlaySound starting the same tone, and peak memory beside the Linux
build's, measured in the same run."""

import os

from harness import wine
from . import capture, scenarios, servers
from .report import Row, verdict
from .units import median, mib, ms
from .window_rows import startup_rows


class _World:
    """What the prefix needs of the servers it runs on."""

    def __init__(self, display, pulse):
        self.display = display
        self.pulse = pulse

    def env(self):
        return dict(self.pulse.env(), DISPLAY=self.display)


def measure(args, log):
    """Start-ups, tuner sessions under Wine and on Linux, and PlaySound's start to sound."""
    bin_dir = os.path.join(wine.build_dir(), "bin")
    under_wine = lambda name: [wine.WINE, os.path.join(bin_dir, name)]
    xvfb = servers.Xvfb().start()
    pulse = servers.PulseAudio().start()
    prefix = x = rec = None
    found = {"wine": [], "linux": [], "playsound_s": []}
    try:
        prefix = wine.Prefix(_World(xvfb.display, pulse)).start()
        env = dict(os.environ, DISPLAY=xvfb.display, **pulse.env())
        wine_env = dict(env, **prefix.env())
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        x = servers.xlib.Display(xvfb.display)
        x.watch_new_windows()
        log("Under Wine, start-up: %d runs of each program, alternating" % args.startups)
        found["startup"] = scenarios.startup_runs(
            x, {"tuner": under_wine("violin-tuner.exe"), "reference": under_wine("minimal-window.exe")},
            wine_env, args.startups, log)

        rec = capture.Capture(env).start()
        player = servers.gaps.PlaySound(wine_env, bin_dir, os.path.join(bin_dir, "play-sound.exe"), wine.WINE)
        try:
            found["playsound_s"] = scenarios.open_delays(rec, lambda: player.press("A"), max(3, args.warm),
                                                         "PlaySound")
        finally:
            player.close()
        log("PlaySound, start to sound: %s" % ", ".join(ms(d) for d in found["playsound_s"]))
        for i in range(args.sessions):
            for platform, argv, session_env in (("wine", under_wine("violin-tuner.exe"), wine_env),
                                                ("linux", [os.path.join(args.bin, "violin-tuner")], env)):
                log("Session %d/%d, %s" % (i + 1, args.sessions, platform))
                found[platform].append(scenarios.tuner_session(x, argv, session_env, rec, args.idle_seconds,
                                                               args.warm, log))
    finally:
        if rec:
            rec.stop()
        if x:
            x.close()
        if prefix:
            prefix.stop()
        pulse.stop()
        xvfb.stop()
    return found


def rows_of(found, rows, notes):
    first = len(rows), len(notes)
    startup_rows(found["startup"], rows, notes)
    for r in rows[first[0]:]:
        r.measure = "Under Wine: " + r.measure
        r.how += "; both are the Windows builds (the reference cross-built from the same file with the same SDL) " \
                 "started with wine64 in one prefix, so the time Wine takes to start a program is in both"
    notes[first[1]:] = ["Under Wine: " + n for n in notes[first[1]:]]

    sessions = found["wine"]
    reference = median(found["playsound_s"])
    how = ("from the X press on A to the first sound at the private PulseAudio server's sink (recorded at 5 ms "
           "latency), median of %d sessions; the reference is PlaySound(SND_ASYNC) of the same file in a helper "
           "that is already running (tests/wine/PlaySound.cpp), from the line that names the file to its first "
           "sound, median of %d; PlaySound opens Wine's output anew for each sound, as the tuner's first press "
           "does" % (len(sessions), len(found["playsound_s"])))
    cold = median([s["cold_s"] for s in sessions])
    warm = median([d for s in sessions for d in s["warm_s"]])
    for label, tuner in (("first press, output opened by it", cold), ("output open", warm)):
        rows.append(Row("Under Wine: press to sound, %s" % label, ms(tuner), ms(reference),
                        "%+.1f ms" % ((tuner - reference) * 1e3), "<= reference", verdict(tuner <= reference), how))

    hwm = median([s["hwm_kib"] for s in sessions])
    linux = median([s["hwm_kib"] for s in found["linux"]])
    rows.append(Row("Under Wine: peak memory after all four tones (VmHWM)", mib(hwm), "Linux build: " + mib(linux),
                    "%.2f x Linux" % (hwm / linux), "none", "info",
                    "VmHWM of the wine64 process that runs the tuner, read as on Linux (its address space holds "
                    "Wine's own libraries and the Windows system DLLs it loads too), beside the Linux build's "
                    "in the same run, the same session on the same servers; median of %d sessions each"
                    % len(sessions)))
