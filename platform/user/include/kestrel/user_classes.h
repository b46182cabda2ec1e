// Window classes every module finds by name, as the system's own controls.
#pragma once

#include <winuser.h>

namespace kestrel {

// Registers a system class, or replaces the one of that name (windows made
// before keep their procedure): the control areas install real controls over
// the plain placeholders ("Static") this way. Returns the class atom, or 0
// with the last error set.
ATOM RegisterSystemClass(const WNDCLASSEXW& wc);

}  // namespace kestrel
