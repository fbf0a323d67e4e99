// Runs a simulator script from standard input (the save file in memory) and prints the state
// file of the moment it ended, as the script's own line, `state BASE64`: the browser tests
// give a state made by the native build to the page.
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "shell/memory_save_store.h"
#include "sim/simulator.h"
#include "text/text.h"
#include "timeline/snapshot.h"
#include "timeline/state_file.h"

int main() {
    sg::MemorySaveStore store;
    sg::SimulatorOptions options;
    options.saveStore = &store;
    sg::Simulator sim(options);
    std::ostringstream out;
    if (const int status = sim.run(std::cin, out, std::cerr); status != 0) return status;
    auto snapshot = std::make_unique<sg::Snapshot>();
    sg::takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), sim.runner().clock,
                     *snapshot);
    const std::vector<uint8_t> bytes = sg::encodeStateFile(*snapshot);
    std::cout << "state " << sg::base64Encode(bytes.data(), bytes.size()) << "\n";
    return 0;
}
