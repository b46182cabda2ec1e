// Shared pieces of the template-library tests: a fresh state root for the
// test process, a flat picture of registry branches, and running programs.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace atltest {

std::string BinDir();
std::string StateRoot();

// Every key and value below root\path, one line each, with paths relative to
// root: "Software\A" for a key, "Software\A|Name=REG_SZ:text" for a value
// ("|" alone names the default value). Empty when the key is missing.
std::set<std::string> Snapshot(HKEY root, const std::u16string& path);

struct Result {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a program (a bare name is taken from the bin folder) and waits.
Result Run(const std::string& program, const std::vector<std::string>& args);

// The pids of running processes of bin/<program> that use this test's state root.
std::vector<int> RunningProcesses(const std::string& program);

}  // namespace atltest
