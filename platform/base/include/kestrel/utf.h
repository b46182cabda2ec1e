// UTF-8 <-> UTF-16 conversions used throughout the platform. Invalid input
// (broken UTF-8, unpaired surrogates) becomes U+FFFD; these never throw.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Null-safe forms for C strings coming from Windows-shaped calls.
inline std::string ToUtf8(const char16_t* text)
{
    return text ? ToUtf8(std::u16string_view(text)) : std::string();
}
inline std::u16string ToUtf16(const char* text)
{
    return text ? ToUtf16(std::string_view(text)) : std::u16string();
}
inline std::string ToUtf8(const std::u16string& text) { return ToUtf8(std::u16string_view(text)); }
inline std::u16string ToUtf16(const std::string& text) { return ToUtf16(std::string_view(text)); }

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace kestrel
