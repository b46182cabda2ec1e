// Where the platform keeps its state, and where its modules live.
#pragma once

#include <string>

namespace kestrel {

// The folder named by KESTREL_PLATFORM_ROOT, else $XDG_DATA_HOME/kestrel-platform,
// else ~/.local/share/kestrel-platform. Created (mode 0700) when missing. Read
// from the environment on every call, so a test can point it elsewhere before
// first use.
std::string StateRoot();

// The folder that bare module names ("urlmon.dll") are looked up in:
// KESTREL_MODULE_PATH when set, else the folder holding the platform runtime.
std::string ModuleFolder();

}  // namespace kestrel
