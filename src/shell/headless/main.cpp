// smallgame-sim [--save-dir DIR] [--seed N] [SCRIPT | -]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "shell/headless/simulator.h"

namespace {

// Prints the error and the usage to stderr, or only the usage to stdout for help, and returns 2 on
// an error or 0 for help.
int usage(const char* error) {
    if (error) std::fprintf(stderr, "smallgame-sim: %s\n", error);
    std::fprintf(error ? stderr : stdout,
                 "usage: smallgame-sim [--save-dir DIR] [--seed N] [SCRIPT | -]\n"
                 "Runs a script of simulator commands (one a line) against the game, headless.\n");
    return error ? 2 : 0;
}

} // namespace

int main(int argc, char** argv) {
    sg::SimulatorOptions options;
    std::string scriptPath = "-";
    bool haveScript = false;
    // The first argument that is "-" or does not start with "--" is taken as the script. Any later
    // one is reported as an unknown option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return usage(nullptr);
        if (arg == "--save-dir" || arg == "--seed") {
            if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
            const std::string value = argv[++i];
            if (arg == "--save-dir") {
                options.saveDir = value;
            } else {
                char* end = nullptr;
                // errno is cleared first, so an earlier failure cannot make a good seed look out
                // of range.
                errno = 0;
                const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
                // strtoull takes a leading '-' and negates the value. For example, "-4294967295"
                // would wrap to 1 and pass the range check, so a leading '-' is refused outright.
                if (value.empty() || *end != '\0' || errno != 0 || seed > 0xffffffffull ||
                    value[0] == '-')
                    return usage(("bad seed '" + value + "'").c_str());
                options.seed = static_cast<uint32_t>(seed);
            }
        } else if (!haveScript && (arg == "-" || arg.rfind("--", 0) != 0)) {
            scriptPath = arg;
            haveScript = true;
        } else {
            return usage(("unknown option '" + arg + "'").c_str());
        }
    }

    // The simulator never touches the player's own save: by default it gets a new
    // empty folder, removed at exit.
    std::string temporary;
    if (options.saveDir.empty()) {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "smallgame-sim.XXXXXX").string();
        if (ec) pattern = "/tmp/smallgame-sim.XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the folder it
        // made.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "smallgame-sim: cannot make a temporary save folder\n");
            return 1;
        }
        // Only a folder made here is recorded for removal. A folder given with --save-dir is left
        // alone.
        temporary = options.saveDir = pattern;
    }

    int status = 0;
    {
        sg::Simulator sim(options);
        if (scriptPath == "-") {
            status = sim.run(std::cin, std::cout, std::cerr);
        } else {
            std::ifstream file(scriptPath);
            if (!file) {
                std::fprintf(stderr, "smallgame-sim: cannot read %s\n", scriptPath.c_str());
                status = 2;
            } else {
                status = sim.run(file, std::cout, std::cerr);
            }
        }
    }
    std::cout.flush();
    if (!temporary.empty()) {
        std::error_code ec;
        // Uses the error_code form, so a failed removal neither throws nor changes the exit
        // status.
        std::filesystem::remove_all(temporary, ec);
    }
    return status;
}
