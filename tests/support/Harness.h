// Helpers for tests that run the programs: a fresh platform state root per test
// process, and running a program of the bin folder with its output captured.
#pragma once

#include <string>
#include <vector>

namespace harness {

// The folder the programs and modules are built into.
std::string BinDir();

// Makes a fresh state root and points this process (and every program it
// starts) at it. Message boxes and shell opens are recorded, never shown; the
// record of every process goes to ResponderLog().
std::string FreshStateRoot();
std::string StateRoot();
std::string ResponderLog();

struct Result {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs bin/<program> with the arguments and waits for it.
Result Run(const std::string& program, const std::vector<std::string>& args);

// Starts bin/<program> in the background; returns its pid.
int Start(const std::string& program, const std::vector<std::string>& args);
int Wait(int pid);

// The pids of running KestrelAgent processes serving this state root.
std::vector<int> AgentProcesses();

}  // namespace harness
