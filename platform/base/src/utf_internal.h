// Shared UTF-8/UTF-16 stepping used by the conversions and the formatter.
#pragma once

#include <cstddef>
#include <string>

namespace kestrel {
namespace utf {

// Decodes one character. Returns the bytes consumed (at least 1 when n > 0).
// An ill-formed sequence consumes its maximal valid prefix and sets ok false,
// so each broken piece becomes exactly one replacement character.
inline size_t DecodeUtf8(const unsigned char* s, size_t n, char32_t& cp, bool& ok)
{
    ok = false;
    cp = 0xFFFD;
    unsigned char b = s[0];
    if (b < 0x80) {
        cp = b;
        ok = true;
        return 1;
    }
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t value;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        value = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        value = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= n)
            return i;
        unsigned char c = s[i];
        if (c < lo || c > hi)
            return i;
        lo = 0x80;
        hi = 0xBF;
        value = (value << 6) | (c & 0x3F);
    }
    cp = value;
    ok = true;
    return i;
}

// Decodes one code point from UTF-16. An unpaired surrogate consumes one unit
// and sets ok false.
inline size_t DecodeUtf16(const char16_t* s, size_t n, char32_t& cp, bool& ok)
{
    char16_t c = s[0];
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (n > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[1]) - 0xDC00);
            ok = true;
            return 2;
        }
        cp = 0xFFFD;
        ok = false;
        return 1;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        cp = 0xFFFD;
        ok = false;
        return 1;
    }
    cp = c;
    ok = true;
    return 1;
}

inline void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

inline void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace utf
}  // namespace kestrel
