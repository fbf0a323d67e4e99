// smallgame-sim [--save-dir DIR] [--seed N] [--bot] [--record FILE] [--sound-wav FILE]
//               [SCRIPT | -]
// smallgame-sim --check [--from-link] FILE [--hashes FILE] [--write-hashes FILE] [--save-dir DIR]
// smallgame-sim --verify [--from-link] FILE [--save-dir DIR]
// (--from-link: FILE holds a share link instead of a recording)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "links/run_link.h"
#include "runs/verify.h"
#include "shell/replay.h"
#include "shell/save_dir.h"
#include "sim/simulator.h"
#include "text/command_line.h"
#include "text/text.h"

namespace {

// With an error, prints it and the usage text to stderr and returns 2, without the command list;
// with none, prints usage and the command table to stdout and returns 0.
int usage(const char* error) {
    if (error) std::fprintf(stderr, "smallgame-sim: %s\n", error);
    std::fprintf(
        error ? stderr : stdout,
        "usage: smallgame-sim [--save-dir DIR] [--seed N] [--bot] [--record FILE]\n"
        "                     [--sound-wav FILE] [SCRIPT | -]\n"
        "       smallgame-sim --check [--from-link] FILE [--hashes FILE]\n"
        "                     [--write-hashes FILE]\n"
        "       smallgame-sim --verify [--from-link] FILE\n"
        "Runs a script of simulator commands (one a line) against the game, headless.\n"
        "  --bot            the bot plays from the start ('bot on')\n"
        "  --record FILE    write what changes the game to FILE, as a replayable recording\n"
        "  --sound-wav FILE mix the sounds of the frames run into FILE (a WAV), each frame\n"
        "                   as long as the desktop game would show it\n"
        "  --check FILE     replay FILE and compare its last frame with the hash on its\n"
        "                   '# final-hash HEX' line; with --hashes, every frame with the\n"
        "                   list there (one hash a line), naming the first that differs\n"
        "  --write-hashes FILE  write the hash of every frame of the run to FILE\n"
        "  --verify FILE    replay FILE as --check does and print one JSON line: the\n"
        "                   verdict, frames, play time, presets, stages, endings, score,\n"
        "                   balls lost and what helped (bot, set, clock, pump, state\n"
        "                   loads, rewinds, re-records, practice), straight when nothing\n"
        "                   did; exit status as --check\n"
        "  --work-limit N   let a script, or a recording under --check, ask for up to N\n"
        "                   frames' worth of work in all (a hash costs 24, a dump one);\n"
        "                   default 10000000, the most any recording may ask for; 0: no bound\n"
        "  --from-link      with --check or --verify: FILE holds a share link, as the\n"
        "                   desktop game's share option prints it, whose run is replayed\n"
        "  --version        show the version\n");
    if (error) return 2;
    std::printf("\nScript commands, one a line ('#' starts a comment):\n%s\n"
                "The whole language, with examples: man smallgame-sim\n",
                sg::commandTable().c_str());
    return 0;
}

// Keeps the first word of each line before any '#', so blank and comment-only lines add nothing;
// it returns false only when the file cannot be opened.
bool readHashList(const std::string& path, std::vector<std::string>& hashes) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (words >> word) hashes.push_back(word);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    sg::SimulatorOptions options;
    std::string scriptPath = "-", recordPath, checkPath, verifyPath, hashesPath, writeHashesPath;
    bool haveScript = false, fromLink = false;
    // --from-link may come between --check or --verify and its file: it is a flag, never the
    // file.
    std::vector<const char*> args(argv, argv + argc);
    // For example, "--check --from-link run.txt" becomes "--from-link --check run.txt", so --check
    // takes run.txt as its value; after the swap the next pair never matches again.
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if ((std::strcmp(args[i], "--check") == 0 || std::strcmp(args[i], "--verify") == 0) &&
            std::strcmp(args[i + 1], "--from-link") == 0)
            std::swap(args[i], args[i + 1]);
    // The parser reads the swapped copy; the first list holds flags taking no value, the second
    // options that take one.
    sg::CommandLine line(argc, args.data(), {"--help", "-h", "--version", "--bot", "--from-link"},
                         {"--save-dir", "--seed", "--record", "--check", "--hashes",
                          "--write-hashes", "--sound-wav", "--verify", "--work-limit"});
    for (;;) {
        const sg::CommandLine::Item item = line.next();
        if (item == sg::CommandLine::Item::end) break;
        if (item == sg::CommandLine::Item::error) return usage(line.error().c_str());
        const std::string_view arg = line.name();
        const std::string value(line.value());
        // A bare word is the script; a second one is rejected as an unknown option, quoted so
        // control characters in it show as escapes.
        if (item == sg::CommandLine::Item::word) {
            if (haveScript) return usage(("unknown option " + sg::quoted(value)).c_str());
            scriptPath = value;
            haveScript = true;
        } else if (arg == "--help" || arg == "-h") {
            return usage(nullptr);
        } else if (arg == "--version") {
            std::printf("smallgame-sim %s\n", SMALLGAME_VERSION);
            return 0;
        } else if (arg == "--bot") {
            options.bot = true;
        } else if (arg == "--from-link") {
            fromLink = true;
        } else if (arg == "--save-dir") {
            options.saveDir = value;
        } else if (arg == "--record") {
            recordPath = value;
        } else if (arg == "--check") {
            checkPath = value;
        } else if (arg == "--verify") {
            verifyPath = value;
        } else if (arg == "--hashes") {
            hashesPath = value;
        } else if (arg == "--write-hashes") {
            writeHashesPath = value;
        } else if (arg == "--sound-wav") {
            options.soundWav = value;
        } else if (arg == "--work-limit") {
            // The limit is read as a whole number; anything else stops with usage and status 2.
            if (!sg::readWholeNumber(line.value(), options.workLimit))
                return usage(line.badValue("a whole number of frames").c_str());
        } else if (!sg::readWholeNumber(line.value(), options.seed)) {
            return usage(line.badValue("a whole number from 0 to 4294967295").c_str());
        }
    }
    // --verify also rejects a --work-limit unless it equals sg::recordingWorkLimit, because the
    // option is detected only by its value differing from that.
    if (!verifyPath.empty()) {
        if (haveScript || !checkPath.empty() || !hashesPath.empty() || !writeHashesPath.empty() ||
            !recordPath.empty() || !options.soundWav.empty() || options.bot ||
            options.workLimit != sg::recordingWorkLimit)
            return usage("--verify takes its file alone (and --save-dir)");
        scriptPath = verifyPath;
    } else if (!checkPath.empty()) {
        // A --check file takes the place of the script, read from the same input path below.
        if (haveScript) return usage("--check takes its file instead of a script");
        scriptPath = checkPath;
    } else if (!hashesPath.empty()) {
        // --hashes alone is refused, while --write-hashes may go with a plain script run.
        return usage("--hashes goes with --check");
    }
    if (fromLink && verifyPath.empty() && checkPath.empty())
        return usage("--from-link goes with --check or --verify");

    std::ifstream file;
    // "-" means standard input; a folder is reported as a folder, not as a file that cannot be
    // read.
    if (scriptPath != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(scriptPath, ec)) {
            std::fprintf(stderr, "smallgame-sim: %s is a folder, not a script\n",
                         scriptPath.c_str());
            return 2;
        }
        // Binary mode keeps the bytes as they are, line endings included.
        file.open(scriptPath, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "smallgame-sim: cannot read %s\n", scriptPath.c_str());
            return 2;
        }
    }
    std::istream* inputStream = scriptPath == "-" ? static_cast<std::istream*>(&std::cin) : &file;
    // A share link: the recording it carries is read as if it were the file.
    std::istringstream fromLinkText;
    // The whole link is read before decoding; afterwards every mode reads the recording it carries
    // from fromLinkText instead of the file.
    if (fromLink) {
        const std::string link{std::istreambuf_iterator<char>(*inputStream),
                               std::istreambuf_iterator<char>()};
        std::string text, why;
        if (!sg::recordingFromRunLink(link, text, why)) {
            std::fprintf(stderr, "smallgame-sim: %s: %s\n", scriptPath.c_str(), why.c_str());
            return 2;
        }
        fromLinkText.str(std::move(text));
        inputStream = &fromLinkText;
    }
    std::istream& input = *inputStream;
    // The record file is truncated and opened before the simulator is made, so an unwritable path
    // stops the run with status 2 before anything runs.
    std::ofstream record;
    if (!recordPath.empty()) {
        record.open(recordPath, std::ios::binary | std::ios::trunc);
        if (!record) {
            std::fprintf(stderr, "smallgame-sim: cannot write %s\n", recordPath.c_str());
            return 2;
        }
        options.record = &record;
    }

    // The simulator never touches the player's own save: by default it gets a new
    // empty folder, removed at exit.
    sg::TemporaryFolder temporary;
    if (options.saveDir.empty()) {
        if (!temporary.make("smallgame-sim")) {
            std::fprintf(stderr, "smallgame-sim: cannot make a temporary save folder\n");
            return 1;
        }
        options.saveDir = temporary.path();
    }

    // The simulator lives in this block, so it is destroyed before standard output is flushed at
    // the end.
    int status = 0;
    {
        sg::Simulator sim(options);
        std::vector<uint64_t> hashes;
        // Every frame's hash only when a list of them is asked for: hashing costs more than a
        // frame.
        if (!hashesPath.empty() || !writeHashesPath.empty()) sim.collectFrameHashes(&hashes);
        sg::Replay replay;
        // The replay gets the same work bound as the simulator's options, which is the bound a
        // --check run obeys.
        replay.workAllowed = options.workLimit;
        if (!verifyPath.empty()) {
            const std::string text{std::istreambuf_iterator<char>(input),
                                   std::istreambuf_iterator<char>()};
            sg::RunReport report;
            // A read error still yields a JSON line: the report's error is printed to stderr, and
            // its status is the exit status.
            if (input.bad()) {
                report.error = "the recording could not be read to its end";
            } else {
                report = sg::verifyRun(sim.session(), text);
            }
            if (!report.error.empty())
                std::fprintf(stderr, "smallgame-sim: %s: %s\n", verifyPath.c_str(),
                             report.error.c_str());
            std::cout << sg::runReportJson(report) << "\n";
            status = report.status;
        } else if (checkPath.empty()) {
            // A script runs as its lines arrive, so that one piped in line by line gets its
            // answers at once.
            status = sim.run(input, std::cout, std::cerr);
        } else {
            std::string error;
            // A recording that fails to load gives status 2 with the loader's message; otherwise
            // it is replayed frame by frame to its end, and the replay's own status is kept.
            if (!replay.load(input, error)) {
                std::fprintf(stderr, "smallgame-sim: %s: %s\n", checkPath.c_str(), error.c_str());
                status = 2;
            } else {
                while (replay.advanceFrame(sim.runner(), std::cout, std::cerr)) {
                }
                status = replay.status();
            }
        }
        // Recording and sound are finished in every mode; a sound-track failure sets status 2 only
        // when no earlier status was set.
        sim.finishRecording();
        if (!sim.finishSoundTrack()) {
            std::fprintf(stderr, "smallgame-sim: cannot write %s\n", options.soundWav.c_str());
            status = status ? status : 2;
        }
        // Taken from the back buffer after whichever mode ran, and used both in the mismatch
        // message and in the ok line.
        const std::string finalHash = sg::hexHash(sg::frameHash(sim.game().backBuffer));
        if (!writeHashesPath.empty()) {
            // The hash list is written even when the check later fails.
            std::ofstream out(writeHashesPath);
            for (uint64_t h : hashes) out << sg::hexHash(h) << "\n";
            if (!out) {
                std::fprintf(stderr, "smallgame-sim: cannot write %s\n", writeHashesPath.c_str());
                status = status ? status : 2;
            }
        }
        // The hash and final-frame checks run only when the replay itself ended with status 0.
        if (!checkPath.empty() && status == 0) {
            std::vector<std::string> list;
            if (!hashesPath.empty() && !readHashList(hashesPath, list)) {
                std::fprintf(stderr, "smallgame-sim: cannot read %s\n", hashesPath.c_str());
                status = 2;
            }
            // Walking up to the longer of the two lists reports a length mismatch either way; with
            // 3 listed and 5 run, i = 3 reports "has only 3", and status 1 ends the loop at the
            // first problem.
            const size_t listed = hashesPath.empty() ? 0 : std::max(list.size(), hashes.size());
            for (size_t i = 0; status == 0 && i < listed; ++i) {
                if (i < list.size() && i < hashes.size() && list[i] == sg::hexHash(hashes[i]))
                    continue;
                if (i >= hashes.size())
                    std::fprintf(stderr, "%s: the replay ran %zu frames, the list has %zu\n",
                                 checkPath.c_str(), hashes.size(), list.size());
                else if (i >= list.size())
                    std::fprintf(stderr, "%s: the replay ran %zu frames, the list has only %zu\n",
                                 checkPath.c_str(), hashes.size(), list.size());
                else
                    std::fprintf(stderr, "%s: frame %zu differs: expected %s, got %s\n",
                                 checkPath.c_str(), i + 1, list[i].c_str(),
                                 sg::hexHash(hashes[i]).c_str());
                status = 1;
            }
            const auto frames = static_cast<unsigned long long>(sim.framesRun());
            const char* file = checkPath.c_str();
            // Once status is nonzero, the case is forced to stopped, so a failed check prints no
            // second verdict.
            switch (status == 0 ? sg::replayEnd(replay, sg::frameHash(sim.game().backBuffer))
                                : sg::ReplayEnd::stopped) {
            case sg::ReplayEnd::cut:
                std::fprintf(stderr,
                             "%s: the recording was cut short at line %d (its last line has no "
                             "line break); it replays to frame %llu\n",
                             file, *replay.cutAtLine(), frames);
                status = 1;
                break;
            // Without --hashes, a recording with no final hash fails with status 1.
            case sg::ReplayEnd::noFinalHash:
                // A session that ended badly (a crash, a kill) leaves no final hash; a list of
                // hashes checks every frame instead.
                if (!hashesPath.empty()) break;
                std::fprintf(stderr,
                             "%s: the recording was cut short (it has no final hash); it "
                             "replays to frame %llu\n",
                             file, frames);
                status = 1;
                break;
            case sg::ReplayEnd::differs:
                std::fprintf(stderr, "%s: final frame %llu differs: expected %s, got %s\n", file,
                             frames, sg::hexHash(*replay.finalHash()).c_str(), finalHash.c_str());
                status = 1;
                break;
            case sg::ReplayEnd::stopped:
            case sg::ReplayEnd::matches:
                break;
            }
            // The ok line goes to stdout only when every check passed.
            if (status == 0)
                std::printf("%s: ok, %llu frames, final hash %s\n", checkPath.c_str(),
                            static_cast<unsigned long long>(sim.framesRun()), finalHash.c_str());
        }
    }
    // Flushes standard output before returning, so the JSON line, the ok line and a script's
    // answers are all written out first.
    std::cout.flush();
    return status;
}
