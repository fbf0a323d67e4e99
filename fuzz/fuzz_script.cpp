// Fuzzes the simulator's script language: any text runs to its end or stops with an error,
// within a frame budget, and writes files only inside a scratch folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "game/save_file.h"
#include "sim/simulator.h"

namespace {

// Frames one input may run (frames are slow under the sanitizers, and this target is about
// the language, not the game); larger counts stop the script with an error.
constexpr uint64_t frameBudget = 50;

const std::string& scratchFolder() {
    // Never destroyed, so that the exit handler that removes the folder can still name it.
    static const std::string* folder = [] {
        auto* pattern = new std::string(
            (std::filesystem::temp_directory_path() / "smallgame-fuzz.XXXXXX").string());
        if (::mkdtemp(pattern->data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return pattern;
    }();
    return *folder;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A png command with its one file name gets a name inside the scratch folder instead, so
// that no input can write anywhere else. Words are split as the simulator splits them.
std::string confine(std::string_view line) {
    const std::string_view code = line.substr(0, line.find('#'));
    int words = 0;
    bool isPng = false;
    for (size_t i = 0; i < code.size();) {
        while (i < code.size() && isBlank(code[i])) ++i;
        const size_t start = i;
        while (i < code.size() && !isBlank(code[i])) ++i;
        if (i == start) break;
        if (words++ == 0) isPng = code.substr(start, i - start) == "png";
    }
    if (isPng && words == 2) return "png " + scratchFolder() + "/frame.png";
    return std::string(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = scratchFolder();
    std::filesystem::remove(folder + "/" + sg::saveFileName); // each input starts afresh
    sg::SimulatorOptions options;
    options.saveDir = folder;
    options.frameLimit = frameBudget;
    sg::Simulator sim(options);
    std::ostringstream out, err;
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        const int status = sim.runLine(confine(line), ++lineNumber, out, err);
        if (status != 0 && status != 1 && status != 2) std::abort();
        if (status != 0) break;
        out.str({});
        err.str({});
    }
    if (sim.framesRun() > frameBudget) std::abort();
    return 0;
}
