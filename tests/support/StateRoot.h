// Every test program runs in a state root of its own, made before anything
// reads it and removed at exit; prompts are recorded, never shown.
#pragma once

#include <string>

namespace testsupport {

// Makes a fresh state root and points this process (and every program it
// starts) at it.
std::string MakeStateRoot();

// The root this program was given at its start.
const std::string& ProgramStateRoot();

}  // namespace testsupport
