// Fuzzes the simulator's script language: any text runs to its end or stops with an error,
// within a frame budget, and writes no file: the save file is kept in memory, pictures are
// not written out, and the working folder must gain no file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim_fixture.h"

namespace {

// Frames one input may run (frames are slow under the sanitizers, and this target is about
// the language, not the game); larger counts stop the script with an error.
constexpr uint64_t frameBudget = 50;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "script fuzz: %s\n", what.c_str());
    std::abort();
}

struct Fixture : sgfuzz::SimFixture {
    Fixture() : SimFixture(frameBudget, fault) {
        // A png command is checked and run up to the writing of the picture, which is the
        // picture writer's own tests' business.
        sim.runner().writePng = [](const std::string&, const uint16_t*, std::string&) {
            return true;
        };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* f = new Fixture; // never destroyed: inputs may run until exit
    {
        std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
        const int status = f->sim.run(script, f->out, f->err);
        if (status != 0 && status != 1 && status != 2) fault("a script ended with an odd status");
        if (f->sim.framesRun() > frameBudget) fault("a script ran past the frame budget");
    }
    f->endInput();
    return 0;
}
