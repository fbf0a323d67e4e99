// Runs the simulator as a program, as a player or a script would, with a time limit so that
// a run that waits for ever fails instead of holding the tests.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace sg {

struct SimOutcome {
    int status = -1;    // the exit status; 124 when the time limit ended it
    std::string output; // standard output and standard error together
};

inline SimOutcome runSim(const std::string& arguments, int seconds = 60) {
    const std::string command = "timeout " + std::to_string(seconds) + " " +
                                std::string(SMALLGAME_SIM) + " " + arguments + " 2>&1";
    SimOutcome o;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) o.output += buffer;
    const int status = ::pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

} // namespace sg
