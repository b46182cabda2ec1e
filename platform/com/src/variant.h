// VARIANT internals shared with SAFEARRAY and dispatch.
#pragma once

#include "oleauto.h"

namespace kestrel::com {

// True for a type a VARIANT may hold (with VT_BYREF / VT_ARRAY).
bool IsValidVariantType(VARTYPE vt);
// Size of one value of a base type as stored in an array or behind VT_BYREF;
// 0 for types without a fixed size.
unsigned ValueSize(VARTYPE base);

} // namespace kestrel::com
