// The umbrella header: the base Windows headers plus those of every platform
// area that is present. min/max are not defined as macros (as with NOMINMAX),
// so the C++ library keeps working after this header.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "kestrel/wcrt.h"

#if __has_include(<winreg.h>)
#include <winreg.h>
#endif
#if __has_include(<winuser.h>)
#include <winuser.h>
#endif
#if __has_include(<wingdi.h>)
#include <wingdi.h>
#endif
#if __has_include(<winver.h>)
#include <winver.h>
#endif
#if __has_include(<ole2.h>) && !defined(WIN32_LEAN_AND_MEAN)
#include <ole2.h>
#endif
#if __has_include(<shellapi.h>)
#include <shellapi.h>
#endif
