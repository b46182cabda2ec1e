// Mapping of POSIX failures to the Win32 error codes callers test for.
#pragma once

#include "windef.h"

namespace kestrel {

DWORD Win32ErrorFromErrno(int err);
// SetLastError(Win32ErrorFromErrno(err)); returns FALSE so failures read as one line.
BOOL FailWithErrno(int err);
BOOL FailWith(DWORD win32Error);

}  // namespace kestrel
