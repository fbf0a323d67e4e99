#include "desktop/options.h"

#include "shell/script.h"

#include <charconv>
#include <string_view>

namespace sg {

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
    "  --max-fps N            run at most N frames a second (default 125, which only the\n"
    "                         Hard preset reaches; 0 lifts the cap)\n"
    "  --seed N               seed of the random source (default: picked from the clock)\n"
    "  --quit-after-frames N  close the game after N frames have been shown\n"
    "  --print-hash-at-exit   print the FNV-1a hash of the last frame shown when leaving\n"
    "  --mute, --sound        sound off or on for this run (M turns it off and on, and\n"
    "                         that choice is kept for the next start, in\n"
    "                         $XDG_CONFIG_HOME/smallgame, or ~/.config/smallgame)\n"
    "  --volume N             how loud the sound is this run, 0 to 100 (default 80)\n"
    "  --verbose              let SDL and the sound drivers report on standard error\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "\n"
    "Keys: F11 or Alt+Enter fullscreen, F12 saves a picture of the frame, M sound off/on.\n"
    "More in its manual: man smallgame\n";

namespace {

template <typename T> bool parseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

bool parseDesktopOptions(int argc, const char* const* argv, DesktopOptions& options,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInlineValue = false;
        // --name=value is accepted as well as --name value.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != arg.npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const bool takesValue = arg == "--scale" || arg == "--save-dir" || arg == "--record" ||
                                arg == "--replay" || arg == "--max-fps" || arg == "--seed" ||
                                arg == "--quit-after-frames" || arg == "--volume";
        if (takesValue && !hasInlineValue) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!takesValue && hasInlineValue) {
            error = std::string(arg) + " takes no value";
            return false;
        }
        std::string bad = "bad value ";
        bad.append(quoted(value)).append(" for ").append(arg);
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--print-hash-at-exit") {
            options.printHashAtExit = true;
        } else if (arg == "--mute" || arg == "--sound") {
            options.sound = arg == "--sound";
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--volume") {
            if (!parseNumber(value, options.volume) || options.volume < 0 || options.volume > 100) {
                error = bad + " (a whole number from 0 to 100)";
                return false;
            }
        } else if (arg == "--scale") {
            if (!parseNumber(value, options.scale) || options.scale < 1 || options.scale > 16) {
                error = bad + " (a whole number from 1 to 16)";
                return false;
            }
        } else if (arg == "--max-fps") {
            if (!parseNumber(value, options.maxFps) || options.maxFps < 0 ||
                options.maxFps > 1000) {
                error = bad + " (a whole number from 0 to 1000; 0 lifts the cap)";
                return false;
            }
        } else if (arg == "--seed") {
            uint32_t seed = 0;
            if (!parseNumber(value, seed)) {
                error = bad + " (a whole number from 0 to 4294967295)";
                return false;
            }
            options.seed = seed;
        } else if (arg == "--quit-after-frames") {
            if (!parseNumber(value, options.quitAfterFrames) || options.quitAfterFrames < 1) {
                error = bad + " (a whole number of at least 1)";
                return false;
            }
        } else if (arg == "--save-dir" || arg == "--record" || arg == "--replay") {
            if (value.empty()) {
                error = std::string(arg) + " needs a non-empty value";
                return false;
            }
            (arg == "--save-dir" ? options.saveDir
             : arg == "--record" ? options.recordPath
                                 : options.replayPath) = std::string(value);
        } else {
            error = "unknown option " + quoted(argv[i]);
            return false;
        }
    }
    return true;
}

} // namespace sg
