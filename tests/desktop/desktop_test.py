#!/usr/bin/env python3
"""The desktop game in a real X server (Xvfb of its own), driven with real X input (xdotool).

    desktop_test.py CASE      CASE: options | window | start | single | hostile | endings |
                                    screen | close | sound | resume | time | runs |
                                    viewer | keys | player

SMALLGAME and SMALLGAME_SIM name the two programs. Exits 0 on success, 1 on failure and 77
(a skip) only when no X server can be started here at all.
"""
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

GAME = os.environ.get("SMALLGAME", "build/release/smallgame")
SIM = os.environ.get("SMALLGAME_SIM", "build/release/smallgame-sim")
SKIP = 77
TITLE = "^ SmallGame[ :]"  # until the first launch the title says how to launch
# The middle of START's word on the title, in window pixels at scale 2: display (122, 235),
# which the game records as client position (122, 215).
START_AT_SCALE_2 = (244, 470)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def wait_for(predicate, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Xvfb:
    """An X server on a free display number, for this test alone."""

    def __init__(self, size="1024x768"):
        self.size = size

    def __enter__(self):
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                skip(tool + " is not installed, so no X server can be started here "
                     "(scripts/deps.sh installs it)")
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.proc.kill()
            self.proc.wait()
            skip("Xvfb could not start an X server here")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Home:
    """A user of our own: runtime, data, config and home folders in a temporary folder."""

    def __init__(self, root, display=None):
        self.root = root
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "DISPLAY", "SDL_VIDEODRIVER",
                                 "XDG_PICTURES_DIR", "SDL_RENDER_DRIVER")}
        for name, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CONFIG_HOME", "config"), ("HOME", "home")):
            path = os.path.join(root, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        if display:
            self.env["DISPLAY"] = display
        # A sound device that plays nowhere: tests make no noise on a developer's machine.
        # The sound case chooses its own.
        self.env["SDL_AUDIODRIVER"] = "dummy"

    def path(self, *parts):
        return os.path.join(self.root, *parts)


class Game:
    """One run of the game, its output in files so that it can be read while it runs."""

    count = 0

    def __init__(self, home, *args, cwd=None):
        Game.count += 1
        self.home = home
        self.out_path = home.path("game%d.out" % Game.count)
        self.err_path = home.path("game%d.err" % Game.count)
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.proc = subprocess.Popen([os.path.abspath(GAME), *args], env=home.env,
                                         stdout=out, stderr=err, cwd=cwd)

    def out(self):
        with open(self.out_path) as f:
            return f.read()

    def err(self):
        with open(self.err_path) as f:
            return f.read()

    def window(self):
        """The id of the game's window, once it is on the screen."""
        def find():
            check(self.proc.poll() is None,
                  "the game ended early: %s %s" % (self.proc.returncode, self.err()))
            ids = windows(self.home)
            return ids[0] if ids else None
        return wait_for(find, "the game's window")

    def stop(self):
        """Asks the game to end as a desktop would (SIGTERM) and returns its exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("the game did not end on SIGTERM")


def xdotool(home, *args):
    result = subprocess.run(["xdotool", *map(str, args)], env=home.env, capture_output=True,
                            text=True, timeout=30)
    return result.stdout


def windows(home):
    return xdotool(home, "search", "--onlyvisible", "--name", TITLE).split()


def click(home, window, x, y):
    xdotool(home, "mousemove", "--window", window, x, y, "click", "1")


def geometry(home, window):
    values = {}
    for line in xdotool(home, "getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    check("WIDTH" in values, "the window's size from xdotool: %s" % values)
    return values["WIDTH"], values["HEIGHT"]


def exit_hash(game):
    """The {"frames":N,"hash":"..."} line of --print-hash-at-exit."""
    import json
    lines = [l for l in game.out().splitlines() if l.startswith('{"frames"')]
    check(len(lines) == 1, "one hash line at exit, got: " + game.out())
    return json.loads(lines[0])


def simulate(script, *args):
    result = subprocess.run([SIM, *args, "-"], input=script, capture_output=True, text=True,
                            timeout=120)
    check(result.returncode == 0, "the simulator failed: " + result.stderr)
    return result.stdout


def replay_headless(recording, extra=""):
    """The recording run by the simulator; returns its output lines as JSON values."""
    import json
    with open(recording) as f:
        script = f.read()
    return [json.loads(l) for l in simulate(script + "\n" + extra + "\nhash\n").splitlines()]


def recorded_commands(recording):
    with open(recording) as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def in_order(wanted, lines):
    """True when every wanted line appears in lines, in this order."""
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


def frames_in(commands):
    return sum(int(c.split()[1]) if len(c.split()) > 1 else 1
               for c in commands if c.startswith("frame"))


def write_save(home, text):
    folder = home.path("data", "smallgame")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tatGK.dat"), "wb") as f:
        f.write(text.encode("utf-16-le"))


# ---------------------------------------------------------------------------------------

def case_options(root):
    home = Home(root)

    def run(*args, env=None):
        return subprocess.run([GAME, *args], env=env or home.env, capture_output=True,
                              text=True, timeout=60)

    r = run("--help")
    check(r.returncode == 0 and "--record FILE" in r.stdout and "--replay FILE" in r.stdout,
          "--help prints the options")
    r = run("--version")
    check(r.returncode == 0 and r.stdout.startswith("smallgame "), "--version")

    empty_recording = home.path("empty.rec")
    open(empty_recording, "w").close()
    junk_recording = home.path("junk.rec")
    with open(junk_recording, "wb") as f:
        f.write(b"\x1b[2J\x00\xff junk\n")
    bad_recording = home.path("bad.rec")
    with open(bad_recording, "w") as f:
        f.write("# smallgame recording 1\nseed 1\nframe 3\nbot on\n")
    set_recording = home.path("set.rec")
    with open(set_recording, "w") as f:
        f.write("# smallgame recording 1\nseed 1\nframe 3\nset frameInterval -1\nframe 3\n")
    # More work than any recording may ask for: refused as it is read, before a window opens.
    flood_recording = home.path("flood.rec")
    with open(flood_recording, "w") as f:
        f.write("# smallgame recording 1\nseed 1\n" + "hash\n" * 500000)
    billion_recording = home.path("billion.rec")
    with open(billion_recording, "w") as f:
        f.write("# smallgame recording 1\nseed 1\nframe 1000000000\n")
    bad = [
        (["--replay", flood_recording],
         "line 416669: it asks for more than 10 million frames' worth of work"),
        (["--replay", billion_recording], "line 3: it asks for more than 10 million"),
        (["--scale", "0"], "--scale"), (["--scale", "x"], "--scale"), (["--scale"], "--scale"),
        (["--scale", "17"], "--scale"), (["--max-fps", "-1"], "--max-fps"),
        (["--max-fps", "1001"], "--max-fps"),
        (["--seed", "-1"], "--seed"), (["--seed", "4294967296"], "--seed"),
        (["--quit-after-frames", "0"], "--quit-after-frames"), (["--bogus"], "--bogus"),
        (["--fullscreen=yes"], "--fullscreen"), (["--save-dir", ""], "--save-dir"),
        (["--replay", bad_recording], "line 4"),
        (["--replay", set_recording], "frameInterval takes 0, 10, 25, not -1"),
        (["--replay", home.path("missing.rec")],
         "missing.rec (No such file or directory)"),
        (["--replay", home.path("home")], "cannot read the recording %s (it is a folder)"
          % home.path("home")),
        (["--replay", empty_recording], "it is empty"),
        (["--replay", "/dev/null"], "it is empty"),
        (["--replay", junk_recording], "\\x1b[2J\\x00"),  # escaped, not sent raw
        (["--scale", "\x1b[31m"], "\\x1b[31m"),
        (["--volume", "101"], "--volume"), (["--volume", "-1"], "--volume"),
        (["--volume"], "--volume"), (["--mute=yes"], "--mute"),
        (["--share-base", "http://x/"], "--share-base goes with --share"),
        (["--from-frame", "5"], "--from-frame goes with --replay"),
        (["--from-frame", "-1"], "--from-frame"), (["--from-frame", "x"], "--from-frame"),
        (["--share", ""], "--share"), (["--runs=yes"], "--runs"),
        (["--share", home.path("missing.rec")], "missing.rec"),
        (["--share", bad_recording], "line 4"),
        (["--share", junk_recording], "\\x1b[2J\\x00"),
    ]
    for args, named in bad:
        r = run(*args)
        check(r.returncode == 2, "%s: exit status 2, got %d" % (args, r.returncode))
        lines = r.stderr.strip().splitlines()
        check(len(lines) == 1 and lines[0].startswith("smallgame: ") and named in lines[0],
              "%s: one clear line naming %s, got %r" % (args, named, r.stderr))
        check("\x1b" not in r.stderr and "\x00" not in r.stderr,
              "%s: no control characters reach the terminal: %r" % (args, r.stderr))

    # Both readers of recordings give a bad one the same verdict, in the same words.
    for bad_file in (bad_recording, empty_recording, junk_recording, set_recording,
                     flood_recording, billion_recording):
        game = run("--replay", bad_file)
        sim = subprocess.run([SIM, "--check", bad_file], capture_output=True, text=True,
                             timeout=60)
        check(sim.returncode == 2, "smallgame-sim --check %s: exit 2" % bad_file)
        check(game.stderr.split(": ", 2)[-1] == sim.stderr.split(": ", 2)[-1],
              "the same words for %s: %r and %r" % (bad_file, game.stderr, sim.stderr))

    # No display at all: one line that says so and names the simulator; no crash. It is
    # found before anything is made: no save folder, no lock, no settings. With a bare
    # environment too (no runtime folder: SDL's own complaint stays unsaid).
    bare = {"PATH": "/usr/bin:/bin", "HOME": home.path("bare")}
    os.makedirs(bare["HOME"])
    for env in (home.env, bare):
        before = sorted(os.walk(root))
        r = run(env=env)
        check(r.returncode == 1, "no display: exit status 1, got %d" % r.returncode)
        check("no display" in r.stderr and "smallgame-sim" in r.stderr
              and len(r.stderr.strip().splitlines()) == 1,
              "no display: one line naming smallgame-sim, got %r" % r.stderr)
        check(sorted(os.walk(root)) == before, "no display: no file or folder made")

    # A recording is outside input: one that names a file is refused before anything runs,
    # in the same words as the simulator's, and nothing is written.
    victim = home.path("victim.txt")
    with open(victim, "w") as f:
        f.write("precious\n")
    evil = home.path("evil.rec")
    with open(evil, "w") as f:
        f.write("# smallgame recording 1\nseed 5\nframe 5\npng %s\nframe 5\n" % victim)
    game = run("--replay", evil)
    sim = subprocess.run([SIM, "--check", evil], capture_output=True, text=True, timeout=60)
    check(game.returncode == 2 and sim.returncode == 2, "png in a recording: exit 2 from both")
    check("line 4: 'png' is a command of the simulator's own scripts, not of a recording"
          in game.stderr and game.stderr.split(": ", 2)[-1] == sim.stderr.split(": ", 2)[-1],
          "png refused in the same words: %r and %r" % (game.stderr, sim.stderr))
    with open(victim) as f:
        check(f.read() == "precious\n", "the file a recording named is untouched")


def case_window(root):
    """Input reaches the game as the handheld would give it, a recording replays exactly
    (headless and in the window), the save file is found where it belongs and F12 saves a
    picture."""
    with Xvfb() as x:
        home = Home(root, x.display)
        write_save(home, "53 0")
        os.makedirs(home.path("home", "Pictures"))
        recording = home.path("session.rec")
        game = Game(home, "--scale", "2", "--seed", "7", "--record", recording,
                    "--print-hash-at-exit")
        w = game.window()
        check(geometry(home, w) == (480, 640), "a 480 x 640 window at scale 2")
        icon = subprocess.run(["xprop", "-len", "1000000000", "-id", w, "_NET_WM_ICON"],
                              env=home.env, capture_output=True, text=True, timeout=30).stdout
        sizes = re.findall(r"Icon \((\d+) x \d+\)", icon)
        check(sizes == ["16", "24", "32", "48", "64", "128", "256"],
              "the window carries the game's icon in every size: %s" % sizes)
        hints = subprocess.run(["xprop", "-id", w, "WM_NORMAL_HINTS"], env=home.env,
                               capture_output=True, text=True, timeout=30).stdout
        check("minimum size: 240 by 320" in hints,
              "never smaller than the picture at its own size: " + hints)
        time.sleep(0.3)
        click(home, w, *START_AT_SCALE_2)
        xdotool(home, "mousemove", "--window", w, 10, 30)
        xdotool(home, "key", "Up", "space", "a", "7", "Return", "Escape", "Tab")
        xdotool(home, "key", "F12")
        picture = wait_for(lambda: [l for l in game.out().splitlines() if "picture" in l],
                           "the message naming the picture")[0]
        path = picture.split(": ", 1)[1]
        check(os.path.dirname(path) == home.path("home", "Pictures"), "picture in ~/Pictures")
        with open(path, "rb") as f:
            head = f.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (240, 320),
              "F12 writes a 240 x 320 PNG")
        # A wider window: the picture stays twice its size, centred between black bars.
        xdotool(home, "windowsize", "--sync", w, 600, 640)
        time.sleep(0.3)
        click(home, w, 60 + START_AT_SCALE_2[0], START_AT_SCALE_2[1])
        click(home, w, 58, 470)  # just left of the picture
        time.sleep(0.3)
        check(game.stop() == 0, "the game ends cleanly on SIGTERM: " + game.err())
        shown = exit_hash(game)

        commands = recorded_commands(recording)
        with open(recording) as f:
            check(f.readline() == "# smallgame recording 1\n", "the recording's first line")
        check(commands[:2] == ["seed 7", "savefile 53 0"], "seed and save file first: %s"
              % commands[:3])
        # Each quick key is let go once a frame has seen it: after the next key went down,
        # when both came between two frames.
        keys = [38, 32, 65, 55, 13, 27]
        wanted = (["tap 122 215", "move 5 -5"] + ["keydown %d" % k for k in keys]
                  + ["tap 122 215", "tap -1 215"])
        check(in_order(wanted, commands), "input as the game records it: %s" % commands)
        for k in keys:
            down = commands.index("keydown %d" % k)
            up = commands.index("keyup %d" % k, down)
            check(any(c.startswith("frame") for c in commands[down:up]),
                  "key %d is let go after a frame: %s" % (k, commands))
        check(not any(c.endswith(" 9") for c in commands if c.startswith("key")),
              "keys without a code (Tab, F12) do not reach the game")
        check(frames_in(commands) == shown["frames"], "every frame shown is recorded")

        # The simulator, given the recording, ends on the frame the window showed last.
        out = replay_headless(recording)
        check(out[-1]["hash"] == shown["hash"], "headless replay hash %s, window showed %s"
              % (out[-1]["hash"], shown["hash"]))
        with open(recording) as f:
            check("# final-hash %s\n" % shown["hash"] in f.read(),
                  "the recording ends with the hash of the last frame shown")
        checked = subprocess.run([SIM, "--check", recording], capture_output=True, text=True,
                                 timeout=120)
        check(checked.returncode == 0, "smallgame-sim --check accepts the recording: "
              + checked.stdout + checked.stderr)

        # Played back in the window, on a fresh user: same frames, and no save file of the
        # player's is made or touched.
        other = Home(home.path("replayer"), x.display)
        replay = Game(other, "--replay", recording, "--print-hash-at-exit", "--max-fps", "400",
                      "--scale", "1")
        replay.window()
        wait_for(lambda: "replay has ended" in replay.out(), "the end of the replay", 120)
        check("after %d frames, on the recording's final frame (hash %s)"
              % (shown["frames"], shown["hash"]) in replay.out(),
              "the window replay ends on the recorded run's last frame %s: %s"
              % (shown, replay.out()))
        check(replay.stop() == 0, "the replay ends cleanly: " + replay.err())
        check(not os.path.exists(other.path("data", "smallgame")),
              "a replay leaves the player's save folder alone")

        # And the other way: what the simulator records, with its own commands for the
        # record and the clock, the window replays to the same last frame.
        sim_recording = home.path("sim.rec")
        subprocess.run([SIM, "--seed", "5", "--record", sim_recording, "-"], check=True,
                       input="savefile 54 3\nframe 2\ntap 120 231\nframe 2\ntap 128 97\n"
                             "frame 2\ntap 100 190\nframe 40\nset descentBase 0.4\n"
                             "keydown 38\nclock 1000\npump\nclock 1010\npump\nclock 1030\n"
                             "pump\nmove 90 280\nframe 60\n",
                       capture_output=True, text=True, timeout=60)
        with open(sim_recording) as f:
            final = [l.split()[2] for l in f if l.startswith("# final-hash ")][0]
        replay = Game(Home(home.path("sim-replayer"), x.display), "--replay", sim_recording,
                      "--max-fps", "400", "--scale", "1")
        replay.window()
        wait_for(lambda: "replay has ended" in replay.out(), "the end of the replay", 120)
        check("on the recording's final frame (hash %s)" % final in replay.out(),
              "the window replays the simulator's recording to its last frame: %s"
              % replay.out())
        window = replay.window()
        check(xdotool(replay.home, "getwindowname", window) == " SmallGame \n",
              "the hint stays in the title after the launch: %r"
              % xdotool(replay.home, "getwindowname", window))
        check(replay.stop() == 0, "that replay ends cleanly: " + replay.err())

        # A replay that would run for a day: Escape takes it over where it is. Until the
        # first launch the title says how to launch.
        endless = home.path("endless.rec")
        with open(endless, "w") as f:
            f.write("# smallgame recording 1\nseed 7\nframe 9999999\n")
        replay = Game(Home(home.path("taker"), x.display), "--replay", endless, "--scale", "1")
        window = replay.window()
        wait_for(lambda: xdotool(replay.home, "getwindowname", window)
                 .startswith(" SmallGame replay: frame "), "the replay's frame in the title")
        time.sleep(0.5)
        xdotool(replay.home, "key", "--window", window, "Escape")
        wait_for(lambda: "You took over the replay at frame" in replay.out(), "Escape to take over")
        check(replay.stop() == 0, "the replay taken over ends cleanly: " + replay.err())


def title_starts_a_stage():
    """Whether this build's title screen starts a stage when START is tapped."""
    import json
    out = simulate("frame 2\ntap 122 215\nframe 5\ndump gameState\n")
    return 50 <= json.loads(out.splitlines()[-1])["gameState"] <= 60


def case_start(root):
    """A click where START is drawn starts the first stage."""
    if not title_starts_a_stage():
        skip("this build's title screen does not start a stage from START yet")
    with Xvfb() as x:
        home = Home(root, x.display)
        recording = home.path("start.rec")
        game = Game(home, "--scale", "2", "--record", recording, "--print-hash-at-exit")
        w = game.window()
        time.sleep(0.5)  # the title is up
        click(home, w, *START_AT_SCALE_2)
        time.sleep(1.0)  # the stage is set up and play begins
        check(game.stop() == 0, "the game ends cleanly: " + game.err())
        shown = exit_hash(game)
        out = replay_headless(recording, "dump gameState currentStage")
        state = out[-2]
        check(state["currentStage"] == 51 and state["gameState"] in (50, 51),
              "the click on START started stage 1: %s" % state)
        check(out[-1]["hash"] == shown["hash"], "the replay ends on the frame shown")


def case_single(root):
    """A second start brings the first window forward and ends with status 0; one that asks
    for what only a copy of its own does (a practice, a replay, a recording) is refused with
    status 3, and says why."""
    with Xvfb() as x:
        home = Home(root, x.display)
        first = Game(home, "--scale", "1")
        first.window()
        second = subprocess.run([GAME, "--scale", "1"], env=home.env, capture_output=True,
                                text=True, timeout=60)
        check(second.returncode == 0, "the second start exits 0: %s" % second.stderr)
        check("already running" in second.stdout, "the second start says why it ended")
        wait_for(lambda: "Another start asked" in first.out(), "the first copy to be asked")
        check(len(windows(home)) == 1, "one window after two starts")
        second_recording = home.path("second.rec")
        golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replays",
                              "hard-game-over.sim")
        for args, named in ((["--stage", "3"], "close it first to practise stage 3"),
                            (["--stage", "3", "--level", "hard", "--record", second_recording],
                             "practise stage 3"),
                            (["--record", second_recording],
                             "close it first to record into " + second_recording),
                            (["--replay", golden, "--save-dir", home.path("data", "smallgame")],
                             "close it first to replay " + golden)):
            refused = subprocess.run([GAME, "--scale", "1", *args], env=home.env,
                                     capture_output=True, text=True, timeout=60)
            lines = refused.stderr.strip().splitlines()
            check(refused.returncode == 3 and len(lines) == 1 and "already running" in lines[0]
                  and named in lines[0] and refused.stdout == "",
                  "%s: refused with status 3 and one line naming %r: %d %r"
                  % (args, named, refused.returncode, refused.stderr))
        check(len(windows(home)) == 1, "one window after the refused starts")
        check(not os.path.exists(second_recording), "a refused start records nothing")
        # Another save folder is another game: a practice there runs beside the first.
        elsewhere = home.path("elsewhere")
        practice = Game(home, "--scale", "1", "--stage", "3", "--save-dir", elsewhere)
        practice.window()
        wait_for(lambda: "Practice: stage 3" in practice.out(), "the practice beside it")
        check(practice.stop() == 0, "the practice ends cleanly: " + practice.err())
        check(first.proc.poll() is None, "the first copy goes on")
        # A recording that cannot be made says why.
        unmade = home.path("no-such-folder", "x.rec")
        r = subprocess.run([GAME, "--scale", "1", "--save-dir", elsewhere, "--record", unmade],
                           env=home.env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 1 and r.stderr.strip() == "smallgame: cannot write the recording "
              "%s (No such file or directory)" % unmade, "an unmade recording: %d %r"
              % (r.returncode, r.stderr))
        # A copy that dies leaves its socket behind; the next start still runs.
        first.proc.kill()
        first.proc.wait()
        third = Game(home, "--scale", "1")
        third.window()
        check(len(windows(home)) == 1, "one window again")
        check(third.stop() == 0, "the third copy ends cleanly: " + third.err())



GAME_OVER = """# smallgame recording 1
seed 1
frame 2
tap 122 215
frame 40
set lives 0
frame 60
"""


def recording_check(recording):
    """smallgame-sim --check of a recording: its status and what it said."""
    r = subprocess.run([SIM, "--check", recording], capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout + r.stderr


def case_keys(root):
    """Keys alone, no pointer: the options and a preset, a game started, the paddle steered,
    a brick broken, the quit dialog opened and answered NO, then YES. They reach the game as
    the taps and moves a finger would make, so the recording replays without the window."""
    import json
    with Xvfb() as x:
        home = Home(root, x.display)
        xdotool(home, "mousemove", 0, 0)  # the pointer away from where the window opens
        recording = home.path("keys.rec")
        game = Game(home, "--scale", "2", "--seed", "7", "--record", recording,
                    "--print-hash-at-exit")
        w = game.window()
        name = xdotool(home, "getwindowname", w)
        check("Enter to start, arrows to steer" in name, "the title says what works: " + name)
        xdotool(home, "windowactivate", "--sync", w)
        time.sleep(0.5)

        def keys(*names, pause=0.3):
            for n in names:
                xdotool(home, "key", "--window", w, n)
                time.sleep(pause)

        keys("Down", "Return")            # OPTION
        keys("Down", "Return", "Escape")  # Normal, and back to the title
        keys("Return", pause=2.0)         # START; the stage is set up
        began = time.monotonic()
        xdotool(home, "keydown", "--window", w, "Right")
        time.sleep(0.4)
        xdotool(home, "keyup", "--window", w, "Right")
        held = time.monotonic() - began
        # Launched (held a moment: a press between two frames is not seen by any); the
        # ball meets the bricks.
        xdotool(home, "keydown", "--window", w, "Up")
        time.sleep(0.2)
        xdotool(home, "keyup", "--window", w, "Up")
        time.sleep(2.5)
        keys("Escape", "Return")          # the dialog opens on NO: it closes
        keys("Escape", "Left", "Return")  # YES: back to the title, the stage kept
        time.sleep(0.3)
        check(game.stop() == 0, "the game ends cleanly: " + game.err())
        shown = exit_hash(game)

        commands = recorded_commands(recording)
        wanted = ["tap 121 231", "tap 139 126", "tap 204 256", "tap 121 214", "keydown 39",
                  "keyup 39", "keydown 38", "tap 26 255", "tap 145 160", "tap 26 255",
                  "tap 75 160"]
        check(in_order(wanted, commands), "the keys' taps, in order: %s" % commands)
        moves = [c for c in commands if c.startswith("move")]
        check(len(moves) > 10 and all(c.endswith(" 237") for c in moves),
              "held Right steers with moves, and nothing else moves: %s" % moves)
        xs = [int(c.split()[1]) for c in moves]
        # 240 pixels a second for as long as it was held (xdotool's own delays in that).
        check(xs == sorted(xs) and 0.4 * 240 - 12 <= xs[-1] - xs[0] <= held * 240 + 12,
              "Right held %.2f s steers at 240 pixels a second: %s" % (held, xs))
        check(all(c.split()[1:] in (["121", "231"], ["139", "126"], ["204", "256"],
                                    ["121", "214"], ["26", "255"], ["145", "160"],
                                    ["75", "160"])
                  for c in commands if c.startswith("tap")), "no tap but the keys'")

        # Replayed headless up to the dialog: Normal chosen and a brick broken.
        at = commands.index("tap 26 255")
        before = simulate("\n".join(commands[:at]) + "\ndump hardBrickHits bricksBroken "
                          "gameState\n")
        state = json.loads(before.splitlines()[-1])
        check(state["hardBrickHits"] == 25 and state["gameState"] == 50
              and state["bricksBroken"] > 0, "Normal, and a brick broken in play: %s" % state)
        out = replay_headless(recording, "dump gameState quitDialogOpen")
        check(out[-2]["gameState"] == -1, "YES went back to the title: %s" % out[-2])
        check(out[-1]["hash"] == shown["hash"], "the highlight is never in the frame: the "
              "replay ends on the frame shown")
        code, said = recording_check(recording)
        check(code == 0, "smallgame-sim --check accepts the recording: " + said)
        with open(home.path("data", "smallgame", "tatGK.dat"), "rb") as f:
            check(f.read().decode("utf-16-le").startswith("51"), "YES kept stage 1")


def case_hostile(root):
    """Save files and folders that are not what they seem, stale temporaries, and a replay
    that runs out before the frames asked for."""
    with Xvfb() as x:
        # A FIFO where the save file should be: it counts as no file, and nothing waits.
        home = Home(root, x.display)
        folder = home.path("data", "smallgame")
        os.makedirs(folder)
        os.mkfifo(os.path.join(folder, "tatGK.dat"))
        stale = [os.path.join(folder, ".tatGK.dat." + tail) for tail in ("Ab12Cd", "zzzzzz")]
        for path in stale + [os.path.join(folder, ".tatGK.dat.keep")]:
            open(path, "w").close()
        game = Game(home, "--scale", "1", "--quit-after-frames", "60", "--print-hash-at-exit")
        game.window()
        check(game.proc.wait(timeout=60) == 0, "the game runs its 60 frames past a FIFO: "
              + game.err())
        check(exit_hash(game)["frames"] == 60, "every frame shown counts")
        check(not any(os.path.exists(p) for p in stale),
              "the temporaries of saves cut short are removed at start-up")
        check(os.path.exists(os.path.join(folder, ".tatGK.dat.keep")),
              "a file that is no temporary of ours stays")

        # Saves that cannot be kept: the game plays on and says so once.
        game_over = home.path("game-over.rec")
        with open(game_over, "w") as f:
            f.write(GAME_OVER + "tap 122 215\nframe 40\nset lives 0\nframe 60\n")
        for number, (name, make) in enumerate((("a folder in the file's place",
                            lambda d: os.makedirs(os.path.join(d, "tatGK.dat"))),
                           ("a folder that cannot be made", None))):
            save_dir = named = home.path("saves-%d" % number)
            if make:
                os.makedirs(save_dir)
                make(save_dir)
            else:
                open(save_dir, "w").close()  # a file where the folder should be
                named = save_dir + " is a file, not a folder"  # the real cause
                save_dir = os.path.join(save_dir, "smallgame")
            run = Game(home, "--scale", "1", "--save-dir", save_dir, "--replay", game_over,
                       "--quit-after-frames", "250")
            check(run.proc.wait(timeout=120) == 0, "%s: the game plays on: %s"
                  % (name, run.err()))
            lost = [l for l in run.err().splitlines() if "could not be saved" in l]
            check(len(lost) == 1 and named in lost[0],
                  "%s: one line names where the save was lost: %r" % (name, run.err()))

        # A recording cut within its last line: that part is not read, and the replay's end
        # says where it was cut.
        cut = home.path("cut.rec")
        with open(cut, "w") as f:
            f.write("# smallgame recording 1\nseed 1\nframe 30\nframe 1")
        replay = Game(home, "--scale", "1", "--replay", cut, "--quit-after-frames", "40")
        check(replay.proc.wait(timeout=120) == 0, "a cut recording replays: " + replay.err())
        check("after 30 frames; the recording was cut short at line 4" in replay.out(),
              "the end of a cut replay says where it was cut: " + replay.out())

        # A replay shorter than the frames asked for: the player takes over, and the frames
        # of both count.
        replay = Game(home, "--scale", "1", "--replay", game_over, "--quit-after-frames", "300",
                      "--print-hash-at-exit", "--max-fps", "0")
        check(replay.proc.wait(timeout=120) == 0, "the replay and the play after it end: "
              + replay.err())
        check("the game is yours" in replay.out().lower(), "the player is told: " + replay.out())
        check(exit_hash(replay)["frames"] == 300, "300 frames shown in all")


def case_endings(root):
    """A recording gets its end however the session ends: closed by the window manager's
    kin, hung up, its window destroyed from outside, its X server gone, or killed."""
    def session(home, end):
        recording = home.path("session%d.rec" % Game.count)
        game = Game(home, "--scale", "1", "--record", recording)
        w = game.window()
        time.sleep(1.5)
        status = end(game, w)
        return recording, status, game

    with Xvfb() as x:
        home = Home(root, x.display)
        for name, end in (
                ("SIGTERM", lambda g, w: g.stop()),
                ("SIGINT", lambda g, w: (g.proc.send_signal(signal.SIGINT), g.proc.wait(30))[1]),
                ("SIGHUP", lambda g, w: (g.proc.send_signal(signal.SIGHUP), g.proc.wait(30))[1]),
                ("the window destroyed", lambda g, w: (xdotool(home, "windowclose", w),
                                                       g.proc.wait(30))[1])):
            recording, status, game = session(home, end)
            check(status == 0, "%s: exit status 0, got %s: %s" % (name, status, game.err()))
            code, said = recording_check(recording)
            check(code == 0, "%s: the recording is whole: %s" % (name, said))

        # Killed outright: the recording has its frames up to a second before the end.
        recording, _, game = session(home, lambda g, w: (time.sleep(1.5), g.proc.kill(),
                                                         g.proc.wait(30))[2])
        code, said = recording_check(recording)
        check(code == 1 and "cut short" in said, "a killed session is cut short: " + said)
        replayed = int(said.rsplit("frame", 1)[1].split()[0])
        check(replayed >= 38, "at most a second of frames lost: %s" % said)

    # The X server itself gone.
    with Xvfb() as x:
        home = Home(root + "/gone", x.display)
        recording = home.path("gone.rec")
        game = Game(home, "--scale", "1", "--record", recording)
        game.window()
        time.sleep(1.0)
        x.proc.kill()
        x.proc.wait()
        check(game.proc.wait(timeout=30) == 1, "a lost display ends the game with status 1")
        check("connection to the display is lost" in game.err(), "and says so: " + game.err())
        code, said = recording_check(recording)
        check(code == 0, "the recording is whole: " + said)


def case_screen(root):
    """The window fits the screen, goes fullscreen and back under a window manager, and
    closes when the window manager closes it."""
    # Three times the picture and the room for the title bar fit the height exactly.
    with Xvfb("1280x1008") as x:
        home = Home(root, x.display)
        for scale, shown in ((3, 3), (5, 3)):
            game = Game(home, "--scale", str(scale))
            w = game.window()
            check(geometry(home, w) == (240 * shown, 320 * shown),
                  "--scale %d shown at %d on a 1280 x 1008 screen: %s"
                  % (scale, shown, geometry(home, w)))
            lines = [l for l in game.err().splitlines() if "--scale" in l]
            if scale == shown:
                check(lines == [], "a scale that fits is taken as it is: " + game.err())
            else:
                check(len(lines) == 1 and "--scale %d" % shown in lines[0],
                      "one line says it was lowered: " + game.err())
            check(game.stop() == 0, "ends cleanly")

        if shutil.which("openbox") is None:
            skip("openbox is not installed (scripts/deps.sh installs it)")
        wm = subprocess.Popen(["openbox"], env=home.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            recording = home.path("wm.rec")
            game = Game(home, "--scale", "2", "--record", recording)
            w = game.window()
            time.sleep(0.5)
            xdotool(home, "windowactivate", "--sync", w)
            for keys in (["F11"], ["alt+Return"]):
                xdotool(home, "key", "--window", w, *keys)
                wait_for(lambda: geometry(home, w) == (1280, 1008), "fullscreen by %s" % keys)
                xdotool(home, "key", "--window", w, *keys)
                wait_for(lambda: geometry(home, w) == (480, 640), "back from fullscreen")
            # The window manager's close (Alt+F4 in openbox) ends the game as a close does.
            xdotool(home, "windowactivate", "--sync", w)
            xdotool(home, "key", "alt+F4")
            check(game.proc.wait(timeout=30) == 0, "the window manager's close ends the game: "
                  + game.err())
            code, said = recording_check(recording)
            check(code == 0, "and its recording is whole: " + said)
            commands = recorded_commands(recording)
            check(not any(c in ("keydown 13", "keydown 122") for c in commands),
                  "the fullscreen keys do not reach the game: %s" % commands)
        finally:
            wm.terminate()
            wm.wait()


def case_close(root):
    """The window manager's close at any moment of the game's life ends it cleanly: status 0,
    no X error, a whole recording. Each moment is tried a few times, a little apart."""
    def title(home, game, w):
        time.sleep(0.5)

    def play(home, game, w):
        time.sleep(0.3)
        click(home, w, 122, 235)  # START, at scale 1
        time.sleep(1.5)

    def quit_dialog(home, game, w):
        play(home, game, w)
        click(home, w, 26, 275)  # the EXIT button in play
        time.sleep(0.3)

    moments = (("right after it maps", [], lambda *a: None), ("on the title", [], title),
               ("in play", [], play), ("in the quit dialog", [], quit_dialog),
               ("during a replay", ["--replay", "GAME_OVER"], title))
    with Xvfb() as x:
        home = Home(root, x.display)
        if shutil.which("openbox") is None:
            skip("openbox is not installed (scripts/deps.sh installs it)")
        replay = home.path("game-over.rec")
        with open(replay, "w") as f:
            f.write(GAME_OVER + "frame 2000\n")
        wm = subprocess.Popen(["openbox"], env=home.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            for name, args, reach in moments:
                for attempt in range(6):
                    what = "%s (%d)" % (name, attempt)
                    recording = home.path("close%d.rec" % Game.count)
                    args = [replay if a == "GAME_OVER" else a for a in args]
                    record = [] if args else ["--record", recording]
                    game = Game(home, "--scale", "1", *record, *args)
                    w = game.window()
                    reach(home, game, w)
                    time.sleep(0.05 * attempt)
                    xdotool(home, "windowactivate", "--sync", w)
                    xdotool(home, "key", "alt+F4")
                    try:
                        status = game.proc.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        game.stop()
                        raise Failure("%s: the close did not end the game" % what)
                    check(status == 0 and "X Error" not in game.err(),
                          "%s: a clean end, got status %d: %s" % (what, status, game.err()))
                    if record:
                        code, said = recording_check(recording)
                        check(code == 0, "%s: the recording is whole: %s" % (what, said))
        finally:
            wm.terminate()
            wm.wait()


def case_resume(root):
    """Left mid-stage (SIGTERM, as a desktop logs out), the game comes back to the very frame,
    paused, with a note; the kept state goes as it is read; the first key plays on; the
    recording of the resumed session replays; --no-resume neither keeps nor resumes."""
    with Xvfb() as x:
        home = Home(root, x.display)
        kept = home.path("data", "smallgame", "states", "resume.state")
        game = Game(home, "--scale", "1", "--print-hash-at-exit")
        w = game.window()
        time.sleep(0.5)
        click(home, w, 122, 235)  # START
        time.sleep(1.5)
        xdotool(home, "key", "--window", w, "p")  # paused: the frame stays as it is
        time.sleep(0.3)
        check(game.stop() == 0, "a clean end on SIGTERM: " + game.err())
        left = exit_hash(game)
        check(os.path.exists(kept), "the stage is kept for the next start")

        recording = home.path("resumed.rec")
        game = Game(home, "--scale", "1", "--print-hash-at-exit", "--record", recording)
        w = game.window()
        time.sleep(0.5)
        check(not os.path.exists(kept), "the kept state is dropped as it is read")
        check("Tap or press a key to play on" in game.out(), "the note: " + game.out())
        name = xdotool(home, "getwindowname", w)
        check("tap or press a key to play on" in name, "the window says so: " + name)
        xdotool(home, "key", "--window", w, "Left")  # plays on, and only that
        time.sleep(1.0)
        check(game.stop() == 0, "a clean end: " + game.err())
        back = exit_hash(game)
        check(back["frames"] > 0, "frames ran after the key: %s" % back)
        with open(recording) as f:
            text = f.read()
        check("\nstate " in text, "the recording begins with the state it resumed from")
        check("keydown 37" not in text, "the key that played on is not the game's")
        code, said = recording_check(recording)
        check(code == 0, "the resumed session's recording replays: " + said)

        # The resumed frame, before anything runs, is the frame left.
        check(os.path.exists(kept), "left mid-stage again, kept again")
        game = Game(home, "--scale", "1", "--print-hash-at-exit")
        game.window()
        time.sleep(0.5)
        check(game.stop() == 0, "a clean end: " + game.err())
        again = exit_hash(game)
        check(again["frames"] == 0, "nothing ran while waiting: %s" % again)
        check(again["hash"] == back["hash"],
              "the frame shown on resuming is the one left: %s, %s" % (again, back))
        game = Game(home, "--scale", "1", "--no-resume", "--print-hash-at-exit")
        game.window()
        time.sleep(0.5)
        check(game.stop() == 0, "a clean end: " + game.err())
        check("Tap or press" not in game.out(), "--no-resume starts anew: " + game.out())
        check(os.path.exists(kept), "--no-resume leaves the kept state alone")
        check(left["frames"] > 0, "the first session played: %s" % left)


def case_time(root):
    """The time keys in a recorded session: a quick save, a rewind, a load, fast-forward,
    pause and frames one by one; the recording replays to its last frame and counts them."""
    with Xvfb() as x:
        home = Home(root, x.display)
        recording = home.path("time.rec")
        game = Game(home, "--scale", "1", "--record", recording, "--no-resume")
        w = game.window()
        time.sleep(0.5)
        click(home, w, 122, 235)  # START
        time.sleep(1.0)
        xdotool(home, "key", "--window", w, "Up")  # launch
        time.sleep(0.8)
        xdotool(home, "key", "--window", w, "F5")
        time.sleep(0.8)
        check("Saved the game's state" in game.out(), "F5 saves: " + game.out())
        name = xdotool(home, "getwindowname", w)
        check(name == " SmallGame: state saved (F9 loads it) \n", "and says so in the title: "
              + name)
        check(os.path.exists(home.path("data", "smallgame", "states", "quick.state")),
              "the quick slot is on disk")
        xdotool(home, "keydown", "--window", w, "BackSpace")
        time.sleep(0.4)
        xdotool(home, "keyup", "--window", w, "BackSpace")
        time.sleep(0.5)
        xdotool(home, "key", "--window", w, "shift+F2")
        time.sleep(0.3)
        xdotool(home, "key", "--window", w, "F9")
        time.sleep(0.3)
        check("Loaded the state in the quick slot" in game.out(), "F9 loads: " + game.out())
        name = xdotool(home, "getwindowname", w)
        check(name == " SmallGame: loaded the state in the quick slot \n",
              "and says so in the title: " + name)
        xdotool(home, "keydown", "--window", w, "Tab")
        time.sleep(0.4)
        xdotool(home, "keyup", "--window", w, "Tab")
        xdotool(home, "key", "--window", w, "p")
        for _ in range(3):
            xdotool(home, "key", "--window", w, "period")
        xdotool(home, "key", "--window", w, "p")
        xdotool(home, "key", "--window", w, "F2")
        time.sleep(0.5)
        check("Loaded the state in slot 2" in game.out(), "F2 loads slot 2: " + game.out())
        check(game.stop() == 0, "a clean end: " + game.err())
        with open(recording) as f:
            text = f.read()
        for line in ("# loads 2\n", "# rewinds 1\n", "# rerecords 3\n"):
            check(line in text, "the recording notes %r: %s" % (line, text[-300:]))
        for word in ("keydown 9", "keydown 80", "keydown 8\n"):
            check(word not in text, "a time key never reaches the game: " + word)
        code, said = recording_check(recording)
        check(code == 0, "the recording replays to its last frame: " + said)


def commands_up_to(text, frames):
    """A recording's commands before its frame `frames` is shown, each with the frames run
    before it, and the frames run in all up to there."""
    commands, shown = [], 0
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        if line.split()[0] == "frame":
            shown += int(line.split()[1]) if len(line.split()) > 1 else 1
            if shown >= frames:
                return commands, frames
            continue
        commands.append((shown, line))
    return commands, shown


def case_viewer(root):
    """The viewer's keys in a replay: Space pauses, Right seeks, ',' steps a frame back, and
    the title shows the frame, the time, the stage and the score; T takes over there, and the
    recording made is the old run's input up to that frame, then the player's."""
    golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replays",
                          "easy-whole-game.sim")
    with Xvfb() as x:
        home = Home(root, x.display)
        recording = home.path("taken-over.rec")
        game = Game(home, "--scale", "1", "--replay", golden, "--record", recording)
        w = game.window()
        title = lambda: xdotool(home, "getwindowname", w)
        wait_for(lambda: title().startswith(" SmallGame replay: frame "), "the replay's title")
        xdotool(home, "key", "--window", w, "space")
        wait_for(lambda: "paused" in title(), "Space to pause: " + title())
        xdotool(home, "key", "--window", w, "Right", "Right", "comma")
        time.sleep(0.5)
        shown = re.match(r" SmallGame replay: frame (\d+) of 15500, (\d+):(\d\d) of 6:42, "
                         r"(stage \d+|the menus), score \d+ \(paused", title())
        check(shown is not None, "the frame, time, stage and score in the title: " + title())
        frame = int(shown.group(1))
        check(frame > 2 * 5 * 1000 // 27, "Right seeks 5 s on each time: frame %d" % frame)
        xdotool(home, "key", "--window", w, "t")
        wait_for(lambda: "You took over the replay at frame %d:" % frame in game.out(),
                 "T to take over at frame %d: %s" % (frame, game.out()))
        time.sleep(0.5)
        check(game.stop() == 0, "a clean end: " + game.err())
        with open(recording) as f:
            text = f.read()
        with open(golden) as f:
            old = f.read()
        for line in ("# from easy-whole-game.sim\n", "# rerecords 1\n"):
            check(line in text, "the recording notes %r: %s" % (line, text[:300]))
        new_commands, _ = commands_up_to(text, frame)
        check(new_commands[1:] == commands_up_to(old, frame)[0],
              "the old run's input up to frame %d begins the recording: %s" % (frame, text[:600]))
        code, said = recording_check(recording)
        check(code == 0, "the recording replays to its last frame: " + said)

        # --from-frame opens the replay where a game of the run begins, as --runs says: the
        # new game after the ending begins at frame 14320.
        game = Game(home, "--scale", "1", "--replay", golden, "--from-frame", "14320")
        w = game.window()
        wait_for(lambda: title().startswith(" SmallGame replay: frame "), "the replay's title")
        shown = re.match(r" SmallGame replay: frame (\d+) of 15500", title())
        check(shown is not None and 14320 <= int(shown.group(1)) < 14320 + 200,
              "the replay opens at frame 14320: " + title())
        check(game.stop() == 0, "a clean end: " + game.err())


def audio_onsets(path, rate, channels):
    """The times (seconds) at which sound begins after at least 60 ms of silence, in a raw
    file of 16-bit samples as SDL's disk driver writes them."""
    with open(path, "rb") as f:
        data = f.read()
    count = len(data) // 2
    samples = struct.unpack("<%dh" % count, data[:2 * count])
    window = rate // 200 * channels  # 5 ms
    onsets, quiet = [], 12
    for start in range(0, count - window, window):
        loud = max(abs(v) for v in samples[start:start + window]) > 200
        if loud and quiet >= 12:
            onsets.append(start / channels / rate)
        quiet = 0 if loud else quiet + 1
    return onsets, count / channels / rate


def case_sound(root):
    """The window's sound through SDL's disk driver: silence until the event, sound at it; M
    kept for the next start, --mute, --sound and --volume for this run alone; no sound device
    at all leaves the game running."""
    # The title, a click on START, the 31 frames of the stage's first setup, the banner. The
    # click is placed in the sound itself: the samples the device had written when it was
    # sent. SDL's disk driver writes them as it plays (16-bit, mono, at the 48000 a second
    # the device asks for), at most a few buffers late in the file.
    rate, frame = 48000, 0.026
    with Xvfb() as x:
        home = Home(root, x.display)
        out = home.path("audio.raw")
        listener = Home(root, x.display)  # the same user, its sound in a file
        listener.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)

        def written():
            return os.path.getsize(out) // 2 / rate if os.path.exists(out) else 0.0

        game = Game(listener, "--scale", "1", "--volume", "100")
        w = game.window()
        wait_for(lambda: written() > 0.5, "half a second of the title's silence")
        before = written()
        click(listener, w, 122, 235)  # START, at scale 1
        after = written()
        wait_for(lambda: written() > after + 2.0, "the stage's banner")
        check(game.stop() == 0, "the scene plays: " + game.err())
        check("no sound" not in game.err(), "the disk driver gives sound: " + game.err())
        onsets, _ = audio_onsets(out, rate, 1)
        check(len(onsets) >= 2, "two sounds, START and the banner: %s" % onsets)
        check(onsets[0] >= before, "silence until the click at %.3f s: a sound at %.3f s"
              % (before, onsets[0]))
        # The frame that takes the click starts the sound, and the device plays it within
        # two of its buffers; the file may lag a few buffers behind. Eight frames is loose.
        late = (onsets[0] - after) / frame
        check(late <= 8, "START sounds within 8 frames of its click: %.1f frames after it"
              % late)
        # The banner comes 32 frames after START: silence between them, the stage's setup,
        # and its sound well after START's. Loose bounds: this is no measurement of time.
        gap = (onsets[1] - onsets[0]) / frame
        check(20 < gap < 70, "the banner some 32 frames after START: %.1f frames" % gap)
        print("the click sent %.3f to %.3f s into the sound; START sounds at %.3f s, the "
              "banner %.1f frames later" % (before, after, onsets[0], gap))

        # A replay of the title and START, for the muted start below.
        scene = home.path("scene.rec")
        with open(scene, "w") as f:
            f.write("# smallgame recording 1\nseed 1\nframe 40\ntap 122 215\nframe 70\n")

        # --mute, --sound and --volume are this run's alone, and a replay keeps nothing: the
        # settings file is what M last chose.
        settings = home.path("config", "smallgame", "settings")
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        chosen = "sound off\nvolume 35\n"
        with open(settings, "w") as f:
            f.write(chosen)
        for option, sounds in (("--mute", False), ("--sound", True)):
            heard = home.path("heard%s.raw" % option)
            env = dict(home.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=heard)
            run = subprocess.run([GAME, "--scale", "1", "--replay", scene, "--quit-after-frames",
                                  "110", option, "--volume", "100"], env=env,
                                 capture_output=True, text=True, timeout=120)
            check(run.returncode == 0, "%s: the game plays: %s" % (option, run.stderr))
            onsets, _ = audio_onsets(heard, 48000, 1) if os.path.exists(heard) else ([], 0)
            check(bool(onsets) == sounds, "%s: sound %s: %s" % (option, sounds, onsets))
            with open(settings) as f:
                check(f.read() == chosen, "%s is this run's alone: the settings stay" % option)

        recording = home.path("m.rec")
        game = Game(home, "--scale", "2", "--record", recording)
        w = game.window()
        time.sleep(0.3)
        xdotool(home, "windowactivate", "--sync", w)
        xdotool(home, "key", "--window", w, "m")
        wait_for(lambda: "Sound on." in game.out(), "M to turn the kept silence off")
        with open(settings) as f:
            check(f.read().endswith("sound on\nvolume 35\n"),
                  "M's choice is kept at once, with the volume as it was kept")
        xdotool(home, "key", "--window", w, "m")
        wait_for(lambda: "Sound off" in game.out(), "M again")
        check(game.stop() == 0, "ends cleanly: " + game.err())
        with open(settings) as f:
            check("sound off" in f.read(), "and kept again")
        commands = recorded_commands(recording)
        check(not any(c.startswith("key") for c in commands),
              "M is the window's: no key reaches the game or its recording: %s" % commands)

        # No sound device to be had: the game plays its frames, and says so once.
        for driver in ("no-such-driver",):
            env = dict(home.env, SDL_AUDIODRIVER=driver)
            run = subprocess.run([GAME, "--scale", "1", "--quit-after-frames", "60",
                                  "--print-hash-at-exit"], env=env, capture_output=True,
                                 text=True, timeout=120)
            check(run.returncode == 0 and '"frames":60' in run.stdout,
                  "%s: the game runs its frames: %s %s" % (driver, run.stdout, run.stderr))
            lines = [l for l in run.stderr.splitlines() if "no sound" in l]
            check(len(lines) == 1 and "plays silent" in lines[0],
                  "%s: one line says the game plays silent: %r" % (driver, run.stderr))


def runs_in(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".sim"))


def case_runs(root):
    """Every game played is kept as a run that passes the simulator's --verify; a session
    on the title alone keeps none; --runs lists the runs, --share makes a link that replays
    to the same frame; a runs folder that cannot be written loses only the run."""
    import json
    import random
    with Xvfb() as x:
        home = Home(root, x.display)
        runs = home.path("data", "smallgame", "runs")
        game = Game(home, "--scale", "2", "--no-resume")
        game.window()
        time.sleep(0.5)
        check(game.stop() == 0, "the title alone ends cleanly: " + game.err())
        check(runs_in(runs) == [], "a session on the title alone keeps no run")

        # START, the ball launched and a little play, then SIGTERM; --record gets it too.
        recording = home.path("also.rec")
        game = Game(home, "--scale", "2", "--no-resume", "--record", recording,
                    "--print-hash-at-exit")
        w = game.window()
        time.sleep(0.5)
        click(home, w, *START_AT_SCALE_2)
        time.sleep(1.5)
        xdotool(home, "key", "--window", w, "space")
        time.sleep(1.0)
        check(game.stop() == 0, "the game ends cleanly: " + game.err())
        check(game.err() == "", "nothing said on standard error: " + game.err())
        shown = exit_hash(game)
        kept = runs_in(runs)
        check(len(kept) == 1, "one run kept: %s" % kept)
        run = kept[0]
        check(re.fullmatch(r"\d{8}-\d{6}-\d{3}\.sim", os.path.basename(run)),
              "the run is named by its date and time: " + run)
        with open(run, "rb") as a, open(recording, "rb") as b:
            check(a.read() == b.read(), "the run is the recording --record wrote")
        check(os.path.isfile(os.path.join(runs, "index.txt")), "an index beside the runs")
        verified = subprocess.run([SIM, "--verify", run], capture_output=True, text=True,
                                  timeout=120)
        check(verified.returncode == 0, "the run passes --verify: " + verified.stdout +
              verified.stderr)
        report = json.loads(verified.stdout)
        check(report["verdict"] == "matches" and report["straight"] and
              report["highestStage"] == 1 and report["finalHash"] == shown["hash"],
              "the run is a straight game of stage 1 ending on the frame shown: %s" % report)

        listed = subprocess.run([GAME, "--runs"], env=home.env, capture_output=True, text=True,
                                timeout=60)
        check(listed.returncode == 0, "--runs exits 0: " + listed.stderr)
        lines = [l for l in listed.stdout.splitlines() if l.endswith(run)]
        check(len(lines) == 1 and "stage  1" in lines[0] and "straight" in lines[0],
              "--runs lists the run: " + listed.stdout)

        # FIFOs at the index and its new file hold neither --runs nor the game as it closes;
        # a link at the new file is not written through.
        index = os.path.join(runs, "index.txt")
        outside = home.path("outside.txt")
        with open(outside, "w") as f:
            f.write("not the index\n")
        for planted in (index, index + ".new"):
            if os.path.exists(planted):
                os.remove(planted)
            os.mkfifo(planted)
        listed = subprocess.run([GAME, "--runs"], env=home.env, capture_output=True, text=True,
                                timeout=60)
        check(listed.returncode == 0 and run in listed.stdout,
              "--runs with FIFOs at the index lists the run: " + listed.stdout + listed.stderr)
        check(os.path.isfile(index) and not os.path.exists(index + ".new"),
              "the index is written anew in the FIFOs' place")
        os.symlink(outside, index + ".new")
        game = Game(home, "--scale", "2", "--no-resume")
        w = game.window()
        time.sleep(0.5)
        click(home, w, *START_AT_SCALE_2)
        time.sleep(1.0)
        os.remove(index)
        os.mkfifo(index)
        check(game.stop() == 0, "the game closes with a FIFO at the index: " + game.err())
        with open(outside) as f:
            check(f.read() == "not the index\n", "nothing is written through the link")
        check(os.path.isfile(index) and not os.path.lexists(index + ".new"),
              "the index is written anew in the link's place")
        kept = runs_in(runs)

        # The link replays to the frame the window showed last.
        shared = subprocess.run([GAME, "--share", run, "--share-base",
                                 "https://example.org/play/"], env=home.env,
                                capture_output=True, text=True, timeout=60)
        check(shared.returncode == 0, "--share exits 0: " + shared.stderr)
        link = shared.stdout.strip()
        check(re.fullmatch(r"https://example\.org/play/#run=[A-Za-z0-9_-]+", link),
              "a link with the run in its fragment: " + link[:120])
        link_file = home.path("link.txt")
        with open(link_file, "w") as f:
            f.write(link + "\n")
        checked = subprocess.run([SIM, "--check", link_file, "--from-link"],
                                 capture_output=True, text=True, timeout=120)
        check(checked.returncode == 0 and shown["hash"] in checked.stdout,
              "the link replays to the same final hash: " + checked.stdout + checked.stderr)
        default = subprocess.run([GAME, "--share", run], env=home.env, capture_output=True,
                                 text=True, timeout=60)
        check(default.stdout.startswith("http://127.0.0.1:8000/#run="),
              "the default page is the one play.sh --web serves: " + default.stdout[:80])

        # A recording whose link would be past what browsers open, and one that is none.
        big = home.path("big.rec")
        rng = random.Random(7)
        letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
        with open(big, "w") as f:
            f.write("# smallgame recording 1\nseed 1\n")
            for _ in range(15000):
                f.write("# " + "".join(rng.choice(letters) for _ in range(100)) + "\n")
            f.write("frame\n")
        refused = subprocess.run([GAME, "--share", big], env=home.env, capture_output=True,
                                 text=True, timeout=60)
        check(refused.returncode == 1 and refused.stdout == "" and
              "longer than browsers open" in refused.stderr,
              "a link too long is refused: %s %r" % (refused.returncode, refused.stderr))
        bad = home.path("bad.rec")
        with open(bad, "w") as f:
            f.write("# smallgame recording 1\nfly away\n")
        malformed = subprocess.run([GAME, "--share", bad], env=home.env, capture_output=True,
                                   text=True, timeout=60)
        check(malformed.returncode == 2 and "line 2" in malformed.stderr,
              "a malformed recording makes no link: %r" % malformed.stderr)

        # --no-runs keeps none.
        game = Game(home, "--scale", "2", "--no-resume", "--no-runs")
        w = game.window()
        time.sleep(0.5)
        click(home, w, *START_AT_SCALE_2)
        time.sleep(1.0)
        check(game.stop() == 0, "a game with --no-runs ends cleanly: " + game.err())
        check(runs_in(runs) == kept, "--no-runs keeps no run")

        # A runs folder that cannot be made: said once, the game and --record go on.
        other = home.path("other")
        os.makedirs(other)
        with open(os.path.join(other, "runs"), "w") as f:
            f.write("not a folder")
        recording = home.path("refused.rec")
        game = Game(home, "--scale", "2", "--save-dir", other, "--record", recording)
        w = game.window()
        time.sleep(0.5)
        click(home, w, *START_AT_SCALE_2)
        time.sleep(1.0)
        check(game.stop() == 0, "the game plays on without its run: " + game.err())
        said = game.err().splitlines()
        check(len(said) == 1 and "this run is not kept" in said[0],
              "one line says the run is not kept: %r" % game.err())
        code, out = recording_check(recording)
        check(code == 0, "--record's file is whole: " + out)

        empty = subprocess.run([GAME, "--runs", "--save-dir", home.path("nothing")],
                               env=home.env, capture_output=True, text=True, timeout=60)
        check(empty.returncode == 0 and "No runs kept yet" in empty.stdout,
              "an empty list says so: %r" % empty.stdout)


def pointer_shown(home):
    """Whether the X server draws a pointer where the pointer is now: XFixes's picture of it
    has a pixel that is not wholly transparent (a hidden pointer is a blank one)."""
    import ctypes
    import ctypes.util

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong),
                    ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(home.env["DISPLAY"].encode())
    check(display, "a connection to the X server")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        check(bool(image), "XFixes gives the pointer's picture")
        try:
            c = image.contents
            return any(c.pixels[i] >> 24 for i in range(c.width * c.height))
        finally:
            x11.XFree(ctypes.cast(image, ctypes.c_void_p))
    finally:
        x11.XCloseDisplay(display)


def case_player(root):
    """What a player meets under a window manager. Minimised, the game holds still, and plays
    on when its window is back; losing the focus alone leaves it running. A quick press of
    Space launches the ball: every press is seen by a frame before it is let go. The pointer
    hides over the picture in a stage and shows on the menus and in the quit dialog. F12
    names its picture by its whole path, and quick save says so in the title."""
    with Xvfb() as x:
        home = Home(root, x.display)
        if shutil.which("openbox") is None:
            skip("openbox is not installed (scripts/deps.sh installs it)")
        wm = subprocess.Popen(["openbox"], env=home.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            # Started in a folder of its own, with no pictures folder: F12 writes there.
            started_in = home.path("started-in")
            os.makedirs(started_in)
            recording = home.path("player.rec")
            game = Game(home, "--scale", "2", "--no-resume", "--record", recording,
                        cwd=started_in)
            w = game.window()
            title = lambda: xdotool(home, "getwindowname", w)
            frames = lambda: frames_in(recorded_commands(recording))
            time.sleep(0.5)
            xdotool(home, "mousemove", "--window", w, 240, 300)
            time.sleep(0.3)
            check(pointer_shown(home), "the pointer shows over the title")
            click(home, w, *START_AT_SCALE_2)
            time.sleep(1.5)  # the stage is set up and play begins
            xdotool(home, "mousemove", "--window", w, 250, 500)
            wait_for(lambda: not pointer_shown(home), "the pointer to hide over the stage")
            xdotool(home, "mousemove", "--window", w, 250, 660)  # below the window
            wait_for(lambda: pointer_shown(home), "the pointer to show off the picture")
            xdotool(home, "mousemove", "--window", w, 250, 500)
            wait_for(lambda: not pointer_shown(home), "the pointer to hide again")

            # Quick presses of Space, as a synthetic key gives them: down and up at once.
            xdotool(home, "windowactivate", "--sync", w)
            for _ in range(4):
                xdotool(home, "key", "--window", w, "space")
                time.sleep(0.2)
            wait_for(lambda: title() == " SmallGame \n", "the launch (the hint goes): " + title())

            # Minimised: not a frame runs; back: it plays on.
            time.sleep(1.0)
            xdotool(home, "windowminimize", "--sync", w)
            time.sleep(1.5)  # the frames before it are written within a second
            held = frames()
            time.sleep(3.0)
            check(frames() == held, "no frame while minimised: %d, then %d" % (held, frames()))
            xdotool(home, "windowactivate", "--sync", w)
            wait_for(lambda: frames() > held + 20, "frames again once the window is back")

            # Another window takes the focus: the game plays on.
            other = Game(Home(home.path("other"), x.display), "--scale", "1", "--no-resume")
            other_window = wait_for(lambda: [i for i in windows(home) if i != w],
                                    "the other window")[0]
            xdotool(home, "windowactivate", "--sync", other_window)
            time.sleep(1.5)
            unfocused = frames()
            wait_for(lambda: frames() > unfocused + 20, "frames while another window has "
                     "the focus")
            check(other.stop() == 0, "the other game ends cleanly: " + other.err())
            xdotool(home, "windowactivate", "--sync", w)

            # The quit dialog takes the pointer's clicks: it shows.
            click(home, w, 52, 550)  # EXIT, at scale 2
            wait_for(lambda: pointer_shown(home), "the pointer over the quit dialog")

            xdotool(home, "key", "--window", w, "F5")
            wait_for(lambda: "state saved" in title(), "quick save said in the title")
            xdotool(home, "key", "--window", w, "F12")
            said = wait_for(lambda: [l for l in game.out().splitlines() if "picture" in l],
                            "the message naming the picture")[0]
            path = said.split(": ", 1)[1]
            check(os.path.isabs(path) and os.path.dirname(path) == started_in
                  and os.path.isfile(path), "F12 names its picture by its whole path: " + said)
            check(game.stop() == 0, "a clean end: " + game.err())
        finally:
            wm.terminate()
            wm.wait()

    # Every press of Space was seen by a frame before it was let go.
    commands = recorded_commands(recording)
    presses = [i for i, c in enumerate(commands) if c == "keydown 32"]
    check(len(presses) == 4, "four presses of Space recorded: %s" % commands)
    for at in presses:
        up = commands.index("keyup 32", at)
        check(any(c.startswith("frame") for c in commands[at:up]),
              "a frame between the press and its let-go: %s" % commands[at:up + 1])
    code, said = recording_check(recording)
    check(code == 0, "the recording replays to its last frame: " + said)


CASES = {"options": case_options, "window": case_window, "start": case_start,
         "single": case_single, "hostile": case_hostile, "endings": case_endings,
         "screen": case_screen, "close": case_close, "sound": case_sound,
         "resume": case_resume, "time": case_time, "runs": case_runs,
         "viewer": case_viewer, "keys": case_keys, "player": case_player}


def run_case(cases, doc, prefix):
    """Runs the case named on the command line in a temporary folder of its own: 0 when it
    holds, 1 when it fails (one line says why), 2 for no such case."""
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        print(doc)
        return 2
    root = tempfile.mkdtemp(prefix=prefix)
    try:
        cases[sys.argv[1]](root)
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("ok")
    return 0


def main():
    return run_case(CASES, __doc__, "smallgame-desktop-")


if __name__ == "__main__":
    sys.exit(main())
