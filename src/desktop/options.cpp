/*
 * Turns the desktop game's arguments into a DesktopOptions, and holds the help text.
 * parseDesktopOptions hands argv to a CommandLine that is told which options stand alone and which
 * take a value. It then pulls one item at a time, checks each value's range as it comes, and
 * writes the value straight into the caller's options. The first bad item stops the walk with a
 * one-line reason, so options read before it stay set. Checks that tie two options together wait
 * for the end, so the order the options come in never matters.
 */
#include "desktop/options.h"

#include <string_view>

#include "text/command_line.h"
#include "text/text.h"

namespace sg {

// Printed for --help; each option it names is one the parser's two lists accept, so an option
// added to the parser needs its line here too.
const char* const desktopUsage =
    "usage: smallgame [OPTIONS]\n"
    "Plays SmallGame in a window. Mouse or touch is the stylus; Up or Space (or a game\n"
    "controller's A button and d-pad) launch the ball.\n"
    "\n"
    "  --scale N              show the picture N times its size (default: the largest\n"
    "                         whole factor that fits the screen)\n"
    "  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles it)\n"
    "  --save-dir DIR         keep the save file tatGK.dat in DIR (default:\n"
    "                         $XDG_DATA_HOME/smallgame, or ~/.local/share/smallgame)\n"
    "  --record FILE          write this session as a script smallgame-sim can replay\n"
    "  --replay FILE          play a recording back in the window (live input is ignored)\n"
    "  --from-frame N         open the replay at its frame N (--runs says where each game\n"
    "                         of a run begins)\n"
    "  --max-fps N            run at most N frames a second (default 125, which only the\n"
    "                         Hard preset reaches; 0 lifts the cap)\n"
    "  --seed N               seed of the random source (default: picked from the clock)\n"
    "  --quit-after-frames N  close the game after N frames have been shown\n"
    "  --print-hash-at-exit   print the FNV-1a hash of the last frame shown when leaving\n"
    "  --mute, --sound        sound off or on for this run (M turns it off and on, and\n"
    "                         that choice is kept for the next start, in\n"
    "                         $XDG_CONFIG_HOME/smallgame, or ~/.config/smallgame)\n"
    "  --volume N             how loud the sound is this run, 0 to 100 (default 80)\n"
    "  --stage N              practise stage N (1 to 10) on a save file of the game's own:\n"
    "                         your own save file is not touched\n"
    "  --level LEVEL          the practice's level: easy, normal (default) or hard\n"
    "  --no-resume            do not keep the stage when the window closes mid-play, nor\n"
    "                         come back to a kept one (nor does a replay, a practice or\n"
    "                         --quit-after-frames)\n"
    "  --rewind-seconds N     how far back Backspace rewinds (default 30; 0: off)\n"
    "  --no-runs              keep no run of this session (every game is kept in the\n"
    "                         runs folder beside the save file: the newest 50 and each\n"
    "                         preset's personal bests)\n"
    "  --runs                 list the kept runs and the personal bests, and leave\n"
    "  --share FILE           print a link to the page that plays the recording FILE\n"
    "                         (carried in the link's fragment, never sent), and leave\n"
    "  --share-base URL       the page the link opens (default http://127.0.0.1:8000/,\n"
    "                         where play.sh serves the page)\n"
    "  --verbose              let SDL and the sound drivers report on standard error\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "\n"
    "Keys: F11 or Alt+Enter fullscreen, F12 saves a picture of the frame, M sound off/on.\n"
    "Time: F5 quick save, F9 quick load, Shift+F1..F4 save in slot 1..4, F1..F4 load it;\n"
    "hold Backspace (or the pad's left shoulder) to rewind, Tab (right shoulder) for four\n"
    "times the pace; F6 half pace; P or Pause pauses, '.' then shows one frame more.\n"
    "States are kept in $XDG_DATA_HOME/smallgame/states, runs in .../smallgame/runs.\n"
    "Replay: Space or P pauses, '[' and ']' slower and faster (1/2 to 8 times), Left and\n"
    "Right 5 s back and on, Home and End, ',' and '.' a frame back and on; T or Escape\n"
    "takes over from the frame shown (with --record, the new run begins with its input).\n"
    "One copy runs a save folder: a second start brings it forward and exits 0, or with\n"
    "--stage, --replay or --record is refused with status 3 (close the running copy first).\n"
    "More in its manual: man smallgame\n";

bool parseDesktopOptions(int argc, const char* const* argv, DesktopOptions& options,
                         std::string& error) {
    // The first list holds the options that stand alone and the second those that take a value,
    // which the branches below read through line.value(); -h is a second spelling of --help.
    CommandLine line(argc, argv,
                     {"--help", "-h", "--version", "--fullscreen", "--print-hash-at-exit", "--mute",
                      "--sound", "--verbose", "--no-resume", "--no-runs", "--runs"},
                     {"--scale", "--save-dir", "--record", "--replay", "--max-fps", "--seed",
                      "--quit-after-frames", "--from-frame", "--volume", "--stage", "--level",
                      "--rewind-seconds", "--share", "--share-base"});
    // Each pass handles one item; the loop is left only by returning, at the end of the arguments
    // or at the first bad one.
    for (;;) {
        const CommandLine::Item item = line.next();
        if (item == CommandLine::Item::end) {
            // Checked only once every argument is in, so --from-frame may come before or after
            // --replay. A --from-frame of 0 is the same as none and passes without --replay.
            if (options.fromFrame != 0 && options.replayPath.empty()) {
                error = "--from-frame goes with --replay";
                return false;
            }
            if (!options.shareBase.empty() && options.sharePath.empty()) {
                error = "--share-base goes with --share";
                return false;
            }
            return true;
        }
        if (item == CommandLine::Item::error) {
            error = line.error();
            return false;
        }
        // A bare word rather than an option: the game takes no positional arguments.
        if (item == CommandLine::Item::word) {
            error = "unknown option " + quoted(line.value());
            return false;
        }
        const std::string_view arg = line.name(), value = line.value();
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--print-hash-at-exit") {
            options.printHashAtExit = true;
        } else if (arg == "--mute" || arg == "--sound") {
            // Each pass overwrites sound, so the later of --mute and --sound wins; giving neither
            // leaves it empty, and the choice kept from the last start applies.
            options.sound = arg == "--sound";
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--no-resume") {
            options.resume = false;
        } else if (arg == "--no-runs") {
            options.keepRuns = false;
        } else if (arg == "--runs") {
            options.listRuns = true;
        } else if (arg == "--stage") {
            if (!readWholeNumber(value, options.stage) || options.stage < 1 || options.stage > 10) {
                error = line.badValue("a stage from 1 to 10");
                return false;
            }
        } else if (arg == "--level") {
            // Maps the name onto 0, 1 or 2, the numbering DesktopOptions.level uses; anything else
            // gives -1. Only lower case is compared, so Hard is refused.
            const int level = value == "easy"     ? 0
                              : value == "normal" ? 1
                              : value == "hard"   ? 2
                                                  : -1;
            if (level < 0) {
                error = line.badValue("easy, normal or hard");
                return false;
            }
            options.level = level;
        } else if (arg == "--rewind-seconds") {
            // 0 passes the check: it turns rewinding off rather than being an error.
            if (!readWholeNumber(value, options.rewindSeconds) || options.rewindSeconds < 0 ||
                options.rewindSeconds > 120) {
                error = line.badValue("a whole number of seconds from 0 to 120; 0 turns "
                                      "rewinding off");
                return false;
            }
        } else if (arg == "--volume") {
            if (!readWholeNumber(value, options.volume) || options.volume < 0 ||
                options.volume > 100) {
                error = line.badValue("a whole number from 0 to 100");
                return false;
            }
        } else if (arg == "--scale") {
            if (!readWholeNumber(value, options.scale) || options.scale < 1 || options.scale > 16) {
                error = line.badValue("a whole number from 1 to 16");
                return false;
            }
        } else if (arg == "--max-fps") {
            // 0 is accepted and lifts the cap; the field's -1 default can't be given on the line,
            // since anything below 0 is refused.
            if (!readWholeNumber(value, options.maxFps) || options.maxFps < 0 ||
                options.maxFps > 1000) {
                error = line.badValue("a whole number from 0 to 1000; 0 lifts the cap");
                return false;
            }
        } else if (arg == "--seed") {
            // Read into a local so that seed stays empty, and is picked from the clock, unless the
            // whole value parses; every uint32_t value is allowed, so no range check follows.
            uint32_t seed = 0;
            if (!readWholeNumber(value, seed)) {
                error = line.badValue("a whole number from 0 to 4294967295");
                return false;
            }
            options.seed = seed;
        } else if (arg == "--from-frame") {
            // 0 is allowed and opens the replay at its start, the same as leaving the option out.
            if (!readWholeNumber(value, options.fromFrame) || options.fromFrame < 0) {
                error = line.badValue("a whole number of frames");
                return false;
            }
        } else if (arg == "--quit-after-frames") {
            // At least 1, since 0 in the field means run until the window is closed.
            if (!readWholeNumber(value, options.quitAfterFrames) || options.quitAfterFrames < 1) {
                error = line.badValue("a whole number of at least 1");
                return false;
            }
        } else if (value.empty()) {
            error = std::string(arg) + " needs a non-empty value";
            return false;
        } else {
            (arg == "--save-dir"     ? options.saveDir
             : arg == "--record"     ? options.recordPath
             : arg == "--share"      ? options.sharePath
             : arg == "--share-base" ? options.shareBase
                                     : options.replayPath) = std::string(value);
        }
    }
}

} // namespace sg
