// Module helpers for other areas (the registrar, in-process activation).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace kestrel {

// The file LoadLibrary would load for a name: a bare name is looked up in the
// module folder (see winbase.h), a name with a folder is that path. Empty
// when no file matches a bare name.
std::string ResolveModulePath(std::u16string_view name);

// The Linux path of a module (NULL: the main program); empty if unknown.
std::string ModulePath(HMODULE module);

// The module holding an address (code or data), entered in the module table
// if it was not yet; NULL if the address is in no loaded object.
HMODULE ModuleFromAddress(const void* address);

// A resource of a module file (a bare name as LoadLibrary finds it), copied
// out; programs too, whose code cannot be loaded into another. A null name
// takes the first of the type. ERROR_SUCCESS or the error code.
DWORD FileResource(LPCWSTR file, LPCWSTR type, LPCWSTR name, std::vector<unsigned char>& out);

}  // namespace kestrel
