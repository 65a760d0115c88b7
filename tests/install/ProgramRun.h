#pragma once
// Runs a program as a user would from a shell, bounded: its standard output and error each into
// a file, in a working directory, with exactly the environment given. At the limit the program
// and everything it started (its process group) are killed.
#include <chrono>
#include <string>
#include <vector>

namespace installtest {

struct ProgramResult {
    int exitCode = -1;  // -1 when killed, timed out or not started
    bool timedOut = false;
    std::string output;  // standard output
    std::string errors;  // standard error
};

ProgramResult RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                         const std::string& workDir,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(120000));

// The environment of this process, without the variables named (each "NAME"), plus `extra`
// ("NAME=value").
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names,
                                            const std::vector<std::string>& extra = {});

}  // namespace installtest
