// The wide printf engine behind swprintf_s and friends, for CString::Format
// and other callers that want the whole text at once.
#pragma once

#include <cstdarg>
#include <string>

namespace kestrel {

// Windows wide-printf semantics (see kestrel/wcrt.h). A directive it does not
// know is copied to the output as written; %n writes nothing.
std::u16string FormatV(const char16_t* format, va_list args);
std::u16string Format(const char16_t* format, ...);

// As FormatV, but false (with the text so far in out) at the first directive
// the Windows runtime would reject: an unknown conversion, %n, or a format
// that ends inside a directive.
bool FormatChecked(std::u16string& out, const char16_t* format, va_list args);

}  // namespace kestrel
