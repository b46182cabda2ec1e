// Code page 1252, the fixed ANSI code page, kept as a table so its result does
// not depend on the iconv build (the five bytes 1252 leaves undefined map to
// the C1 controls, as Windows does).
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

char16_t Cp1252ToUnicode(unsigned char byte);
// -1 when 1252 has no byte for the character.
int UnicodeToCp1252(char16_t c);

// Narrow text given to the wide formatter (%S, %hs): UTF-8 when it is valid
// UTF-8, else code page 1252.
std::u16string NarrowToWide(std::string_view text);

}  // namespace kestrel
