#!/usr/bin/env python3
"""The desktop game's sound as it leaves the program, through SDL's disk driver, and the
sound device while muted.

    audio_test.py quality     a rendered scene at the default volume: each sound peaks near
                              -3 dB of full scale, and the sounds made over at the device's
                              rate leave no mirror image within 60 dB of them (sox measures)
    audio_test.py mute        muted, the game has no audio thread at all; M opens the device
                              again and closes it again

SMALLGAME names the game. Exits 0 on success, 1 on failure, 77 for a skip.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_test import (GAME, Game, Home, Xvfb, audio_onsets, check, run_case,  # noqa: E402
                          skip, wait_for, xdotool)

RATE = 48000  # what the game asks of a device; SDL's disk driver keeps it
# The sounds are made at 22050 samples a second: nothing of theirs is above 11025 Hz. What
# lies above, at 48000, is a mirror image of them left by the change of rate. The band just
# above 11025 Hz is the filter's edge, where the sounds themselves end.
IMAGES_FROM = 11600


def spectrum(path):
    """The loudest power sox finds in each band of its 4096-point DFTs over the file."""
    r = subprocess.run(["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c",
                        "1", path, "-n", "stat", "-freq"], capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0, "sox stat -freq: " + r.stderr[-500:])
    loudest = {}
    for line in r.stderr.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                f, power = float(parts[0]), float(parts[1])
            except ValueError:
                continue
            loudest[f] = max(loudest.get(f, 0.0), power)
    check(loudest, "sox gave a spectrum")
    return loudest


def render(home, out, *args):
    """The title for 40 frames, START, the stage's banner: two sounds, at the device."""
    scene = home.path("scene.rec")
    with open(scene, "w") as f:
        f.write("# smallgame recording 1\nseed 1\nframe 40\ntap 122 215\nframe 70\n")
    env = dict(home.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
    run = subprocess.run([GAME, "--scale", "1", "--replay", scene, "--quit-after-frames", "110",
                          *args], env=env, capture_output=True, text=True, timeout=120)
    check(run.returncode == 0 and "no sound" not in run.stderr,
          "the scene plays with sound: " + run.stderr)


def case_quality(root):
    if shutil.which("sox") is None:
        skip("sox is not installed (scripts/deps.sh installs it)")
    with Xvfb() as x:
        home = Home(root, x.display)
        out = home.path("audio.raw")
        render(home, out)  # at the default volume: a new player's
    onsets, _ = audio_onsets(out, RATE, 1)
    check(len(onsets) >= 2, "two sounds, START and the banner: %s" % onsets)
    with open(out, "rb") as f:
        data = f.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    # Each sound alone, from its start to the next one's.
    bounds = [int(t * RATE) for t in onsets] + [len(samples)]
    peaks = [max(abs(v) for v in samples[a:b]) for a, b in zip(bounds, bounds[1:])]
    levels = [20 * math.log10(p / 32768) for p in peaks]
    print("peaks of the sounds at the default volume: %s dBFS"
          % ", ".join("%.2f" % l for l in levels))
    check(all(-3.6 < l < -2.4 for l in levels), "each sound peaks near -3 dBFS: %s" % levels)

    bands = spectrum(out)
    signal = max(bands.values())
    image, at = max((p, f) for f, p in bands.items() if f >= IMAGES_FROM)
    under = 10 * math.log10(signal / image) if image > 0 else float("inf")
    print("the loudest image (%.0f Hz) is %.1f dB under the loudest of the sound" % (at, under))
    check(under >= 60, "mirror images only %.1f dB under the sound (at %.0f Hz)" % (under, at))


def audio_threads(pid):
    """SDL's audio device threads in the process (SDLAudioP<n> for a playing device)."""
    names = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return [n for n in names if n.startswith("SDLAudio")]


def case_mute(root):
    with Xvfb() as x:
        home = Home(root, x.display)  # SDL's dummy device, which runs a thread as a real one
        game = Game(home, "--scale", "2", "--mute")
        w = game.window()
        # The window shows a moment before the sound is set up: wait for that, then the
        # thread must be gone, and stay gone.
        wait_for(lambda: not audio_threads(game.proc.pid), "muted, no audio thread")
        time.sleep(0.5)
        check(audio_threads(game.proc.pid) == [],
              "muted, no audio thread: %s" % audio_threads(game.proc.pid))
        xdotool(home, "windowactivate", "--sync", w)
        xdotool(home, "key", "--window", w, "m")
        wait_for(lambda: "Sound on." in game.out(), "M turns the sound on")
        wait_for(lambda: audio_threads(game.proc.pid), "the device opened again")
        xdotool(home, "key", "--window", w, "m")
        wait_for(lambda: "Sound off" in game.out(), "M turns it off")
        wait_for(lambda: not audio_threads(game.proc.pid), "the device closed again")
        check(game.stop() == 0, "ends cleanly: " + game.err())


CASES = {"quality": case_quality, "mute": case_mute}


def main():
    return run_case(CASES, __doc__, "smallgame-audio-")


if __name__ == "__main__":
    sys.exit(main())
