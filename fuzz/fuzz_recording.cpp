// Fuzzes recordings as every front end replays them: any bytes go through Replay::load, then
// advanceFrame with the simulator's runner, as --check does. Whatever a recording holds, it
// must never write a file, never run past the frame limit, and never leave the record with
// a value the record check refuses; a cut last line is reported as cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/record_fields.h"
#include "shell/replay.h"
#include "sim_fixture.h"

namespace {

// Frames one input may run: frames are slow under the sanitizers and this target is about
// what a recording can make the game do, which `set` reaches without many frames. A longer
// recording stops with an error at the limit. (100 frames ran a third fewer inputs a second.)
constexpr uint64_t frameLimit = 50;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "recording fuzz: %s\n", what.c_str());
    std::abort();
}

// The record check a replay's record must pass after its load and after every frame: every
// field holds a value the game itself can give it (the reader refuses a `set` of any other).
void checkRecord(const sg::State& state, const char* when, uint64_t frame = 0) {
    std::string why;
    if (!sg::recordAllowed(state, why))
        fault(std::string("the record fails its check ") + when +
              (frame ? " " + std::to_string(frame) : std::string()) + ": " + why);
}

// The simulator's picture writer and its own commands are never reached by a recording.
struct Fixture : sgfuzz::SimFixture {
    Fixture() : SimFixture(frameLimit, fault) {
        sg::ScriptRunner& runner = sim.runner();
        runner.writePng = [](const std::string& path, const uint16_t*, std::string&) -> bool {
            fault("a recording reached the picture writer with '" + path + "'");
        };
        runner.otherCommand = [](const sg::Command& c, std::ostream&, std::ostream&,
                                 std::string_view where) -> int {
            fault(std::string(where) + "a recording ran the simulator's own '" +
                  std::string(sg::verbName(c.verb)) + "'");
        };
    }
};

void replay(Fixture& f, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    sg::Replay replay;
    std::string error;
    if (!replay.load(in, error)) {
        if (error.empty()) fault("a recording was refused without a reason");
        return;
    }
    // Every line is whole only when the text ends with a line break.
    const bool cut = !text.empty() && text.back() != '\n';
    if (replay.cutAtLine().has_value() != cut)
        fault(cut ? "a cut last line was not reported" : "whole lines were reported as cut");
    sg::Simulator& sim = f.sim;
    checkRecord(sim.game().state, "after the load");
    uint64_t frames = 0;
    while (replay.advanceFrame(sim.runner(), f.out, f.err)) {
        if (++frames > frameLimit) fault("a recording ran past the frame limit");
        checkRecord(sim.game().state, "after frame", frames);
    }
    checkRecord(sim.game().state, "at the end");
    if (sim.framesRun() != frames || frames > frameLimit)
        fault("the frames run and the frames counted differ");
    if (!replay.ended()) fault("a replay stopped before its end without a fault");
    const int status = replay.status();
    if (status != 0 && status != 1 && status != 2) fault("a replay stopped with an odd status");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* f = new Fixture; // never destroyed: inputs may run until exit
    replay(*f, data, size);
    f->endInput();
    return 0;
}
