// Helpers shared by the string functions of the base area.
#pragma once

namespace kestrel {

// Simple lower-case folding over Latin, Greek, Cyrillic and full-width Latin,
// used where Windows compares "without regard to case" outside the C runtime.
char16_t FoldCase(char16_t c);

}  // namespace kestrel
