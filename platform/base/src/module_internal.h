// The module table shared by the module calls and the resource calls.
#pragma once

#include <link.h>

#include <string>

#include "winbase.h"

namespace kestrel {

// The loaded object an HMODULE names (NULL: the main program); nullptr when
// the handle is not a live module.
link_map* LinkMapOfModule(HMODULE module);
link_map* MainProgramLinkMap();
std::string MainProgramPath();
// The file a module name stands for (see winbase.h); empty if none is found.
std::string ResolveModuleFile(const std::u16string& name);

}  // namespace kestrel
