/*
 * Converts whole strings between UTF-8 and UTF-16 and validates UTF-8, one character per step.
 * Each loop advances by the count its decoder returns, at least 1, so it ends. Conversion never
 * reports failure: ill-formed pieces come out as U+FFFD.
 */
#include "kestrel/utf.h"

#include "utf_internal.h"

namespace kestrel {

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        bool ok;
        i += utf::DecodeUtf16(text.data() + i, text.size() - i, cp, ok);
        utf::AppendUtf8(out, cp);
    }
    return out;
}

std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no UTF-8 sequence yields more units than it has bytes.
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        bool ok;
        i += utf::DecodeUtf8(p + i, text.size() - i, cp, ok);
        utf::AppendUtf16(out, cp);
    }
    return out;
}

// Stops at the first ill-formed sequence; empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        bool ok;
        i += utf::DecodeUtf8(p + i, text.size() - i, cp, ok);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace kestrel
