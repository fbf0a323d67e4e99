#!/usr/bin/env python3
"""The game as a desktop installs it: the manual pages, the Debian package and its validators,
and installing and removing the package.

    package_test.py CASE      CASE: manual | build | validate | hardening | reproducible |
                                    install

    manual    the manual pages name every option of --help (and only those), every option of
              docs/playing.md's table and every command the simulator reads; man shows them with
              no warning; --version, the pages and the project agree on the version
    build     scripts/package.sh builds build/smallgame_<version>_<arch>.deb
    validate  the package's contents and control fields; lintian, desktop-file-validate,
              appstreamcli validate --pedantic and man --warnings find nothing
    hardening the built programs and the package's have Debian's usual hardening: PIE, a
              read-only relocation table bound at start-up, stack canaries, the checked copies
              of _FORTIFY_SOURCE, and on x86 the landing pads of -fcf-protection
    reproducible  the package's files carry the last commit's time, and a second build of
              the programs in a folder of their own (build/reproduce, kept for the next run)
              gives the same package byte for byte
    install   (root) apt-get installs the package, the menu entry's command opens the game's
              window with its icon and class, man and --version work from /usr, and removing
              the package leaves /usr as it was

Environment: SMALLGAME, SMALLGAME_SIM (the built programs), SMALLGAME_SOURCE_DIR,
SMALLGAME_MAN_DIR (the built roff pages), SMALLGAME_VERSION, SMALLGAME_APP_ID,
SMALLGAME_BUILD_DIR. Exits 0 on success, 1 on failure, 77 for a skip (one line saying why).
"""
import hashlib
import io
import os
import platform
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop_test import Failure, Home, Xvfb, check, skip, wait_for, windows  # noqa: E402

SOURCE = os.environ.get("SMALLGAME_SOURCE_DIR", ".")
VERSION = os.environ.get("SMALLGAME_VERSION", "")
APP_ID = os.environ.get("SMALLGAME_APP_ID", "")
GAME = os.environ.get("SMALLGAME", "build/release/smallgame")
SIM = os.environ.get("SMALLGAME_SIM", "build/release/smallgame-sim")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def run(*args, env=None, timeout=120, input=None):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, env=env,
                          input=input)


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed (scripts/deps.sh installs it)" % tool)


def rendered(page):
    """The page as man shows it at 80 columns; fails on any warning of man or groff."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    r = run("man", "--warnings", "-l", page, env=env)
    check(r.returncode == 0 and r.stderr.strip() == "",
          "man --warnings -l %s: status %d, %s" % (page, r.returncode, r.stderr.strip()))
    return r.stdout


def section(text, name):
    """The lines of one section of a rendered manual page."""
    lines = text.splitlines()
    check(name in lines, "the page has a %s section" % name)
    start = lines.index(name) + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"^[A-Z]", lines[i])),
               len(lines))
    return lines[start:end]


def tags(lines):
    """The words that begin the entries of a definition list: the first word of each
    comma-separated term ("-h, --help" gives -h and --help)."""
    found = set()
    for line, following in zip(lines, lines[1:]):
        m = re.match(r"^ {7}(\S.*)$", line)
        if m and re.match(r"^ {11}\S", following):  # a term, its description below it
            for term in m.group(1).split(", "):
                found.add(term.split()[0])
    return found


def help_options(program):
    r = run(program, "--help")
    check(r.returncode == 0, "%s --help exits 0" % program)
    found = set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[a-zA-Z])(?![\w-])", r.stdout))
    # --help itself, and -h for it, which the help may leave out; the manual names both.
    return found | {"-h", "--help"}


def compare(what, wanted, documented):
    missing, extra = sorted(wanted - documented), sorted(documented - wanted)
    check(not missing, "%s: not in the manual page: %s (see man/*.scd)" % (what, missing))
    check(not extra, "%s: the manual page names what the program lacks: %s" % (what, extra))


def documented_options():
    """The options in the first column of the table of the desktop game's options in
    docs/playing.md (the README sends players there for them)."""
    with open(os.path.join(SOURCE, "docs", "playing.md")) as f:
        text = f.read()
    heading = "## Playing in the window"
    check(heading in text, "docs/playing.md has a section %r" % heading)
    playing = text.split(heading, 1)[1].split("\n## ", 1)[0]
    found = set()
    for line in playing.splitlines():
        if line.startswith("| `"):
            found.update(re.findall(r"`(--[a-z][a-z0-9-]*)", line.split("|")[1]))
    check(found, "docs/playing.md has a table of options under %r" % heading)
    return found


def simulator_commands():
    """The commands of the script language, from its one table in src/script/script.cpp."""
    with open(os.path.join(SOURCE, "src", "script", "script.cpp")) as f:
        found = set(re.findall(r'\{"([a-z]+)", Verb::', f.read()))
    check({"frame", "hash", "dump"} <= found,
          "the commands are read from the table of `{\"word\", Verb::word, ...}` rows in "
          "src/script/script.cpp; update simulator_commands() in this test if that changed")
    return found


def footer_version(text):
    m = re.search(r"SmallGame (\S+)", text.strip().splitlines()[-1])
    return m.group(1) if m else None


def case_manual():
    need("man")
    man_dir = os.environ["SMALLGAME_MAN_DIR"]
    pages = {}
    for name in ("smallgame", "smallgame-sim"):
        page = os.path.join(man_dir, name + ".6")
        check(os.path.exists(page), "the built page %s" % page)
        pages[name] = rendered(page)
        check(footer_version(pages[name]) == VERSION,
              "%s(6) shows version %s, the project is %s"
              % (name, footer_version(pages[name]), VERSION))
    compare("smallgame --help", help_options(GAME), tags(section(pages["smallgame"], "OPTIONS")))
    compare("smallgame-sim --help", help_options(SIM),
            tags(section(pages["smallgame-sim"], "OPTIONS")))
    compare("docs/playing.md's options table", documented_options() | {"-h"},
            tags(section(pages["smallgame"], "OPTIONS")))
    compare("the simulator's commands", simulator_commands(),
            tags(section(pages["smallgame-sim"], "COMMANDS")))
    for program, name in ((GAME, "smallgame"), (SIM, "smallgame-sim")):
        r = run(program, "--version")
        check(r.returncode == 0 and r.stdout == "%s %s\n" % (name, VERSION),
              "%s --version says %r, the project is %s" % (name, r.stdout, VERSION))


def deb_path():
    arch = run("dpkg", "--print-architecture").stdout.strip()
    return os.path.join(SOURCE, "build", "smallgame_%s_%s.deb" % (VERSION, arch))


def case_build():
    need("cpack", "dpkg-deb", "dpkg-shlibdeps", "scdoc")
    r = run(os.path.join(SOURCE, "scripts", "package.sh"), os.environ["SMALLGAME_BUILD_DIR"],
            timeout=900)
    check(r.returncode == 0, "scripts/package.sh: %s %s" % (r.stdout, r.stderr))
    path = deb_path()
    check(r.stdout.strip().endswith(os.path.basename(path)) and os.path.exists(path),
          "package.sh made %s: %s" % (path, r.stdout))
    print("%s: %d bytes" % (os.path.relpath(path, SOURCE), os.path.getsize(path)))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is a PNG" % path)
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path) as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entry[key] = value
    return entry


def check_tree(root):
    """What the package (unpacked at root, or installed at /) holds."""
    usr = os.path.join(root, "usr")
    for program in ("smallgame", "smallgame-sim"):
        check(os.access(os.path.join(usr, "games", program), os.X_OK), "usr/games/" + program)
    for size in ICON_SIZES:
        icon = os.path.join(usr, "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
        check(os.path.exists(icon) and png_size(icon) == (size, size), "the icon " + icon)
    for doc in ("copyright", "changelog.gz"):
        check(os.path.exists(os.path.join(usr, "share/doc/smallgame", doc)), "the " + doc)
    entry = desktop_entry(os.path.join(usr, "share/applications", APP_ID + ".desktop"))
    check(entry.get("Exec", "").split()[0] == "/usr/games/smallgame",
          "the menu entry starts /usr/games/smallgame: %s" % entry.get("Exec"))
    check(entry.get("Icon") == APP_ID, "the menu entry's icon is %s" % APP_ID)
    return entry


def case_validate():
    need("dpkg-deb", "lintian", "desktop-file-validate", "appstreamcli", "man")
    path = deb_path()
    check(os.path.exists(path), "the package %s (the package.build test makes it)" % path)
    fields = {}
    for name in ("Package", "Version", "Section", "Priority", "Depends", "Maintainer"):
        fields[name] = run("dpkg-deb", "-f", path, name).stdout.strip()
    check(fields["Version"] == VERSION, "the package's version %s is the project's %s"
          % (fields["Version"], VERSION))
    check(fields["Section"] == "games", "section games, got %s" % fields["Section"])
    check("libsdl2" in fields["Depends"] and "libc6" in fields["Depends"],
          "dpkg-shlibdeps computed the library dependencies: %s" % fields["Depends"])
    control = run("dpkg-deb", "-f", path).stdout

    root = tempfile.mkdtemp(prefix="smallgame-package-")
    try:
        r = run("dpkg-deb", "-x", path, root)
        check(r.returncode == 0, "dpkg-deb -x: " + r.stderr)
        check_tree(root)
        # Stripped as Debian strips: no symbols, and no .comment section either.
        for program in ("smallgame", "smallgame-sim"):
            r = run("readelf", "-S", "-W", os.path.join(root, "usr/games", program))
            check(r.returncode == 0 and ".text" in r.stdout, "readelf -S %s" % program)
            for section in (".comment", ".symtab"):
                check(" %s " % section not in r.stdout,
                      "the packaged %s keeps its %s section" % (program, section))
        desktop = os.path.join(root, "usr/share/applications", APP_ID + ".desktop")
        r = run("desktop-file-validate", desktop)
        print("desktop-file-validate: %s" % (r.stdout.strip() or "no error or warning"))
        check(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: " + r.stdout)

        metainfo = os.path.join(root, "usr/share/metainfo", APP_ID + ".metainfo.xml")
        # --no-net: the validator would try the screenshots' and home page's addresses.
        for args in (["validate", "--pedantic", "--no-net", metainfo],
                     ["validate-tree", "--pedantic", "--no-net", root]):
            r = run("appstreamcli", *args)
            print("appstreamcli %s: %s" % (args[0], r.stdout.strip()))
            issues = [l for l in r.stdout.splitlines() if re.match(r"^[EWIP]: ", l)]
            check(r.returncode == 0 and not issues, "appstreamcli %s: %s" % (args[0], r.stdout))
        with open(metainfo) as f:
            text = f.read()
        check('<release version="%s"' % VERSION in text,
              "the metadata's release is version %s" % VERSION)
        check("<project_license>MIT</project_license>" in text and
              "<metadata_license>CC0-1.0</metadata_license>" in text,
              "the game is under the MIT licence, its metadata under CC0")
        with open(os.path.join(root, "usr/share/doc/smallgame/copyright")) as f:
            copyright = f.read()
        check("\nLicense: Expat\n Permission is hereby granted" in copyright and
              "reserved" not in copyright, "the copyright file gives the MIT (Expat) licence")
        # What only a publisher knows is left out, not made up.
        for name, content in (("the control file", control), ("the metadata", text),
                              ("the copyright file", copyright)):
            check(not re.search(r"example\.(org|com|net)", content),
                  "%s names a placeholder address: %s" % (name, content))

        for name in ("smallgame", "smallgame-sim"):
            text = rendered(os.path.join(root, "usr/share/man/man6", name + ".6.gz"))
            check(footer_version(text) == VERSION, "%s(6) is of version %s" % (name, VERSION))
    finally:
        shutil.rmtree(root, ignore_errors=True)

    r = run("lintian", "--fail-on", "error,warning", "--info", "--display-info", path,
            timeout=600)
    print("lintian: " + (r.stdout.strip() or "no tags"))
    check(r.returncode == 0, "lintian found errors or warnings")
    check("binary-has-unneeded-section" not in r.stdout,
          "lintian finds sections a packaged program does not need")


def hardening_faults(path):
    """What the program at path lacks of Debian's usual hardening (hardening-check's list)."""
    r = run("readelf", "-h", "-l", "-d", "--dyn-syms", "-W", path)
    check(r.returncode == 0, "readelf %s: %s" % (path, r.stderr))
    elf = r.stdout
    flags = " ".join(re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+(.*)", elf))
    symbols = set(re.findall(r"\s(__\w+_chk)(?=@|\s|$)", elf, re.M))
    faults = []
    if not (re.search(r"Type:\s+DYN", elf) and "PIE" in flags):
        faults.append("not position-independent (-pie)")
    if "GNU_RELRO" not in elf:
        faults.append("no read-only relocations (-z relro)")
    if "BIND_NOW" not in flags and "NOW" not in flags.split():
        faults.append("not bound at start-up (-z now)")
    if not re.search(r"\s__stack_chk_fail(?=@|\s|$)", elf, re.M):
        faults.append("no stack canaries (-fstack-protector-strong)")
    if not symbols:
        faults.append("no checked copies or formats (-D_FORTIFY_SOURCE=2)")
    if platform.machine() in ("x86_64", "i686", "i386"):
        # The IBT note of the program stays unset while Debian's C runtime start files lack
        # it, so look for the landing pads themselves: one at each function whose address
        # may be taken, hundreds; a program built without them has the runtime's few.
        r = run("objdump", "-d", "--no-show-raw-insn", path, timeout=300)
        pads = len(re.findall(r"\tendbr(?:64|32)", r.stdout))
        if pads < 100:
            faults.append("no control-flow protection (-fcf-protection): %d endbr" % pads)
    return faults


def case_hardening():
    need("readelf", "objdump", "dpkg-deb")
    path = deb_path()
    check(os.path.exists(path), "the package %s (the package.build test makes it)" % path)
    root = tempfile.mkdtemp(prefix="smallgame-hardening-")
    try:
        r = run("dpkg-deb", "-x", path, root)
        check(r.returncode == 0, "dpkg-deb -x: " + r.stderr)
        programs = [GAME, SIM] + [os.path.join(root, "usr/games", name)
                                  for name in ("smallgame", "smallgame-sim")]
        found = {}
        for program in programs:
            faults = hardening_faults(program)
            if faults:
                found[os.path.basename(program)] = faults
        check(not found, "hardening missing (see SMALLGAME_HARDEN in CMakeLists.txt): %s" % found)
        print("%d programs: PIE, relro, now, stack protector, fortify%s"
              % (len(programs), ", cf-protection" if platform.machine() == "x86_64" else ""))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def deb_members(path):
    """The digests of the package's ar members, and of each file of its data archive."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"!<arch>\n", "%s is an ar archive" % path)
    members, at = {}, 8
    while at + 60 <= len(data):
        name, size = data[at:at + 16].decode().strip().rstrip("/"), int(data[at + 48:at + 58])
        members[name] = hashlib.sha256(data[at + 60:at + 60 + size]).hexdigest()[:16]
        at += 60 + size + (size & 1)
    r = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, timeout=120)
    check(r.returncode == 0, "dpkg-deb --fsys-tarfile %s" % path)
    files = {}
    with tarfile.open(fileobj=io.BytesIO(r.stdout)) as tar:
        for info in tar:
            body = tar.extractfile(info).read() if info.isfile() else b""
            files[info.name] = (info.mtime, info.mode, info.uname, info.gname,
                                hashlib.sha256(body).hexdigest()[:16])
    return members, files


def commit_time():
    """SOURCE_DATE_EPOCH as scripts/package.sh takes it."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    r = run("git", "-C", SOURCE, "log", "-1", "--format=%ct")
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip().isdigit() else None


def case_reproducible():
    need("cpack", "dpkg-deb", "dpkg-shlibdeps", "scdoc")
    first = deb_path()
    check(os.path.exists(first), "the package %s (the package.build test makes it)" % first)
    _, files = deb_members(first)
    when = commit_time()
    if when is not None:
        wrong = sorted(name for name, f in files.items() if f[0] != when)
        check(not wrong, "files of the package not of the last commit's time %d: %s"
              % (when, wrong[:10]))

    # A second build in another folder, at another time: the programs and what the package
    # holds, without the tests and the benchmarks (they are not in it). Kept, so that the
    # next run only builds what changed.
    second = os.path.join(SOURCE, "build", "reproduce")
    r = run(os.path.join(SOURCE, "scripts", "build.sh"), second, "-DCMAKE_BUILD_TYPE=Release",
            "-DSMALLGAME_TESTS=OFF", "-DSMALLGAME_BENCH=OFF", "-DSMALLGAME_LAYER_CHECK=OFF",
            timeout=1800)
    check(r.returncode == 0, "the second build: %s %s" % (r.stdout[-3000:], r.stderr))
    out = tempfile.mkdtemp(prefix="smallgame-reproduce-")
    try:
        r = run(os.path.join(SOURCE, "scripts", "package.sh"), second, out, timeout=900)
        check(r.returncode == 0, "scripts/package.sh %s: %s %s" % (second, r.stdout, r.stderr))
        again = r.stdout.strip().splitlines()[-1]
        with open(first, "rb") as a, open(again, "rb") as b:
            same = a.read() == b.read()
        if not same:
            (m1, f1), (m2, f2) = deb_members(first), deb_members(again)
            members = sorted(n for n in set(m1) | set(m2) if m1.get(n) != m2.get(n))
            differ = sorted(n for n in set(f1) | set(f2) if f1.get(n) != f2.get(n))
            check(False, "two builds of one commit give different packages: members %s; "
                  "files %s" % (members, ["%s %s %s" % (n, f1.get(n), f2.get(n))
                                          for n in differ[:10]]))
        print("%s: the same %d bytes from %s and %s" % (os.path.basename(first),
              os.path.getsize(first), os.environ["SMALLGAME_BUILD_DIR"], second))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def snapshot():
    r = run("find", "/usr", "-xdev", timeout=300)
    return set(r.stdout.splitlines())


def installed():
    r = run("dpkg-query", "-W", "-f=${Status}", "smallgame")
    return r.returncode == 0 and "installed" in r.stdout.split()[-1:]


# Indexes that the desktop's dpkg triggers write afresh for whatever is installed: they may be
# made by the first package that brings a menu entry or an icon, and stay.
TRIGGER_CACHES = {"/usr/share/applications/mimeinfo.cache",
                  "/usr/share/icons/hicolor/icon-theme.cache"}


def case_install():
    if os.geteuid() != 0:
        skip("installing the package needs root (CI has it)")
    need("apt-get", "dpkg-query", "man", "xprop")
    path = os.path.abspath(deb_path())
    check(os.path.exists(path), "the package %s (the package.build test makes it)" % path)
    check(not installed(), "smallgame is installed on this machine already; remove it "
          "(apt-get remove smallgame) before this test installs and removes it")

    # A stop by ctest's time limit or ^C still removes the package; one that comes while
    # apt-get works waits for it, so that the package system is never left half done.
    stopping = {"busy": False, "signal": None}

    def stop(signum, frame):
        stopping["signal"] = signum
        if not stopping["busy"]:
            raise Failure("stopped by signal %d" % signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    def apt_get(*args):
        stopping["busy"] = True
        try:
            env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
            return subprocess.run(["apt-get", *args], capture_output=True, text=True, env=env,
                                  start_new_session=True)  # ^C reaches this script alone
        finally:
            stopping["busy"] = False

    before = snapshot()
    owned = []
    try:
        r = apt_get("install", "-y", "--no-install-recommends", path)
        if stopping["signal"]:
            raise Failure("stopped by signal %d" % stopping["signal"])
        check(r.returncode == 0 and installed(), "apt-get install: %s %s" % (r.stdout, r.stderr))
        owned = run("dpkg-query", "-L", "smallgame").stdout.splitlines()
        entry = check_tree("/")
        check_from_usr(entry)
    finally:
        r = apt_get("remove", "--purge", "-y", "smallgame")
        removed = r.returncode == 0 and not installed()
    check(removed, "apt-get remove --purge smallgame: %s %s" % (r.stdout, r.stderr))

    after = snapshot()
    left = sorted(p for p in after - before if p not in TRIGGER_CACHES)
    # Anything else new must belong to a package that apt brought in as a dependency.
    strays = [p for p in left if run("dpkg-query", "-S", p).returncode != 0]
    check(not strays, "left in /usr after removing the package: %s" % strays[:20])
    check(not (set(owned) & after - before), "files of the package left behind")
    gone = sorted(before - after)
    check(not gone, "gone from /usr after installing and removing: %s" % gone[:20])
    print("installed %d paths, removed them all" % len(owned))


def check_from_usr(entry):
    """The installed game, as a person finds it: the menu's command, the manual, --version."""
    for program in ("smallgame", "smallgame-sim"):
        r = run("/usr/games/" + program, "--version")
        check(r.stdout == "%s %s\n" % (program, VERSION), "installed %s --version: %r"
              % (program, r.stdout))
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    r = run("man", "smallgame", env=env)
    check(r.returncode == 0 and "smallgame - a brick-breaking game" in r.stdout,
          "man smallgame: %s" % r.stderr)
    r = run("man", "-w", "smallgame-sim", env=env)
    check(r.stdout.strip() == "/usr/share/man/man6/smallgame-sim.6.gz", "man -w smallgame-sim")

    # The menu entry's command line, with its field codes (%f, %U...) dropped.
    command = [w for w in shlex.split(entry["Exec"]) if not re.fullmatch(r"%[a-zA-Z]", w)]
    root = tempfile.mkdtemp(prefix="smallgame-installed-")
    try:
        with Xvfb() as x:
            home = Home(root, x.display)
            game = subprocess.Popen(command, env=home.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
            try:
                def find():
                    check(game.poll() is None, "the game ended early: %s" % game.returncode)
                    ids = windows(home)
                    return ids[0] if ids else None
                window = wait_for(find, "the window of " + " ".join(command))
                xprop = run("xprop", "-id", window, "WM_CLASS", "_NET_WM_ICON", env=home.env)
                classes = re.findall(r'"([^"]*)"', xprop.stdout.split("\n")[0])
                check(len(classes) == 2 and classes[1] == entry.get("StartupWMClass"),
                      "StartupWMClass=%s is the window's class: %s"
                      % (entry.get("StartupWMClass"), xprop.stdout.split("\n")[0]))
                check("Icon (64 x 64)" in xprop.stdout, "the window has the game's icon")
            finally:
                game.terminate()
                status = game.wait(timeout=30)
            check(status == 0, "the game ends cleanly: %s" % game.stderr.read())
    finally:
        shutil.rmtree(root, ignore_errors=True)


CASES = {"manual": case_manual, "build": case_build, "validate": case_validate,
         "hardening": case_hardening, "reproducible": case_reproducible,
         "install": case_install}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print(__doc__)
        return 2
    try:
        CASES[sys.argv[1]]()
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
