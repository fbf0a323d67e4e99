#!/usr/bin/env python3
"""Measures the desktop game's processor use while playing on Easy, under Xvfb.

    measure_cpu.py [SECONDS] [SCALE] [OPTIONS...]   (defaults: 20 s, scale 2)

Starts the game, clicks START, launches the ball and sweeps the mouse to and fro, then
prints the processor time the game used (user + system) as a share of one core. Not a
pass/fail test: the figure depends on the machine. The sound plays on SDL's dummy device
(which runs the mixer as a real one would) unless SDL_AUDIODRIVER names another; options
after the scale go to the game (--mute, for the figure without sound).
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as d  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    root = tempfile.mkdtemp(prefix="smallgame-cpu-")
    with d.Xvfb() as x:
        home = d.Home(root, x.display)
        for name in ("SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"):
            if name in os.environ:
                home.env[name] = os.environ[name]
        game = d.Game(home, "--scale", str(scale), "--print-hash-at-exit", *sys.argv[3:])
        w = game.window()
        time.sleep(1.0)
        d.click(home, w, 122 * scale, 235 * scale)  # START; the title's interval is Easy's
        time.sleep(1.0)
        # Held for a few frames: a press and release between two frames goes unseen.
        d.xdotool(home, "keydown", "Up")
        time.sleep(0.2)
        d.xdotool(home, "keyup", "Up")
        start_cpu, start = cpu_seconds(game.proc.pid), time.monotonic()
        i = 0
        while time.monotonic() - start < seconds:
            i += 1
            d.xdotool(home, "mousemove", "--window", w, (40 + (i * 7) % 160) * scale,
                      280 * scale)
            time.sleep(0.1)
        used, elapsed = cpu_seconds(game.proc.pid) - start_cpu, time.monotonic() - start
        game.stop()
        frames = d.exit_hash(game)["frames"]
    print("scale %d: %.2f s of processor time in %.1f s = %.1f%% of one core (%d frames in all)"
          % (scale, used, elapsed, 100 * used / elapsed, frames))


if __name__ == "__main__":
    main()
