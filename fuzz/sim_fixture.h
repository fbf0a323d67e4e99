// One simulator for every input of a fuzz target, put back to its start after each
// (Simulator::restart and an empty save file): making a simulator afresh cost most of an
// input's time. Putting it back at the end of the input frees what the input made (a bot)
// within it, so the fuzzer does not take it for a leak. The save file lives in memory, and
// the working folder must gain no file.
#pragma once

#include <cstdint>
#include <sstream>

#include "folder_watch.h"
#include "memory_store.h"
#include "sim/simulator.h"

namespace sgfuzz {

struct SimFixture {
    MemoryStore store;
    sg::Simulator sim;
    std::ostringstream out, err;
    WorkingFolderWatch folder;

    SimFixture(uint64_t frameLimit, WorkingFolderWatch::Fault fault)
        : sim([this, frameLimit] {
              sg::SimulatorOptions options;
              options.saveStore = &store;
              options.frameLimit = frameLimit;
              return options;
          }()),
          folder(fault) {}

    // After each input: no new file in the working folder, and everything put back.
    void endInput() {
        folder.check();
        store.clear();
        sim.restart();
        out.str({});
        err.str({});
    }
};

} // namespace sgfuzz
