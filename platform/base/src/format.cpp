#include "kestrel/format.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codepage_internal.h"
#include "winbase.h"

namespace kestrel {
namespace {

enum class Size { None, Char, Short, Long, LongLong, Pointer, LongDouble, Wide };

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::None;
};

void Pad(std::u16string& out, int n, char16_t c)
{
    if (n > 0)
        out.append(size_t(n), c);
}

// Places body (already including any sign or prefix) in the field width.
// Numbers zero-pad between their prefix and digits; text pads at the front.
void Emit(std::u16string& out, const Directive& dir, const std::u16string& prefix, const std::u16string& body,
          bool zeroPadAllowed)
{
    int len = int(prefix.size() + body.size());
    int pad = dir.width - len;
    if (dir.left) {
        out += prefix;
        out += body;
        Pad(out, pad, u' ');
    } else if (dir.zero && zeroPadAllowed) {
        out += prefix;
        Pad(out, pad, u'0');
        out += body;
    } else {
        Pad(out, pad, u' ');
        out += prefix;
        out += body;
    }
}

void EmitInteger(std::u16string& out, const Directive& dir, unsigned long long magnitude, bool negative, bool isSigned,
                 char16_t conv)
{
    unsigned base = (conv == u'o') ? 8 : (conv == u'x' || conv == u'X') ? 16 : 10;
    const char* digitsOf = (conv == u'X') ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string digits;
    for (unsigned long long v = magnitude; v; v /= base)
        digits.insert(digits.begin(), char16_t(digitsOf[v % base]));
    if (dir.precision >= 0) {
        if (int(digits.size()) < dir.precision)
            digits.insert(0, size_t(dir.precision) - digits.size(), u'0');
    } else if (digits.empty()) {
        digits = u"0";
    }
    std::u16string prefix;
    if (isSigned) {
        if (negative)
            prefix = u"-";
        else if (dir.plus)
            prefix = u"+";
        else if (dir.space)
            prefix = u" ";
    }
    if (dir.alt) {
        if (base == 16 && magnitude != 0)
            prefix += (conv == u'X') ? u"0X" : u"0x";
        else if (base == 8 && (digits.empty() || digits[0] != u'0'))
            digits.insert(digits.begin(), u'0');
    }
    Emit(out, dir, prefix, digits, dir.precision < 0);
}

void EmitText(std::u16string& out, const Directive& dir, std::u16string text)
{
    if (dir.precision >= 0 && size_t(dir.precision) < text.size())
        text.resize(size_t(dir.precision));
    Emit(out, dir, std::u16string(), text, true);
}

size_t BoundedLength(const char16_t* s, int precision)
{
    size_t n = 0;
    while ((precision < 0 || n < size_t(precision)) && s[n])
        ++n;
    return n;
}

size_t BoundedLength(const char* s, int precision)
{
    size_t n = 0;
    while ((precision < 0 || n < size_t(precision)) && s[n])
        ++n;
    return n;
}

bool EmitFloat(std::u16string& out, const Directive& dir, char16_t conv, va_list& ap)
{
    char fmt[32];
    size_t n = 0;
    fmt[n++] = '%';
    if (dir.left)
        fmt[n++] = '-';
    if (dir.plus)
        fmt[n++] = '+';
    if (dir.space)
        fmt[n++] = ' ';
    if (dir.alt)
        fmt[n++] = '#';
    if (dir.zero)
        fmt[n++] = '0';
    fmt[n++] = '*';
    fmt[n++] = '.';
    fmt[n++] = '*';
    bool longDouble = dir.size == Size::LongDouble;
    if (longDouble)
        fmt[n++] = 'L';
    fmt[n++] = char(conv);
    fmt[n] = 0;
    int precision = dir.precision < 0 ? (conv == u'a' || conv == u'A' ? -1 : 6) : dir.precision;
    char small[128];
    std::string big;
    int len;
    if (longDouble) {
        long double v = va_arg(ap, long double);
        len = snprintf(small, sizeof small, fmt, dir.width, precision, v);
        if (len >= int(sizeof small)) {
            big.resize(size_t(len) + 1);
            snprintf(&big[0], big.size(), fmt, dir.width, precision, v);
        }
    } else {
        double v = va_arg(ap, double);
        len = snprintf(small, sizeof small, fmt, dir.width, precision, v);
        if (len >= int(sizeof small)) {
            big.resize(size_t(len) + 1);
            snprintf(&big[0], big.size(), fmt, dir.width, precision, v);
        }
    }
    if (len < 0)
        return false;
    const char* text = big.empty() ? small : big.c_str();
    for (int i = 0; i < len; ++i)
        out += char16_t(static_cast<unsigned char>(text[i]));
    return true;
}

bool Run(std::u16string& out, const char16_t* format, va_list& ap, bool strict)
{
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        Directive dir;
        for (;; ++p) {
            if (*p == u'-')
                dir.left = true;
            else if (*p == u'+')
                dir.plus = true;
            else if (*p == u' ')
                dir.space = true;
            else if (*p == u'#')
                dir.alt = true;
            else if (*p == u'0')
                dir.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            int w = va_arg(ap, int);
            if (w < 0) {
                dir.left = true;
                w = (w == INT32_MIN) ? INT32_MAX : -w;
            }
            dir.width = w;
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                dir.width = dir.width * 10 + (*p - u'0');
                if (dir.width > 1000000)
                    return false;
                ++p;
            }
        }
        if (*p == u'.') {
            ++p;
            dir.precision = 0;
            if (*p == u'*') {
                int prec = va_arg(ap, int);
                dir.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    dir.precision = dir.precision * 10 + (*p - u'0');
                    if (dir.precision > 1000000)
                        return false;
                    ++p;
                }
            }
        }
        // Size prefixes, with the Windows meanings: l is 32 bits, I64/ll are
        // 64, I/z/t/j are pointer-sized, w and l make c/s wide, h narrow.
        if (p[0] == u'h' && p[1] == u'h') {
            dir.size = Size::Char;
            p += 2;
        } else if (p[0] == u'h') {
            dir.size = Size::Short;
            ++p;
        } else if (p[0] == u'l' && p[1] == u'l') {
            dir.size = Size::LongLong;
            p += 2;
        } else if (p[0] == u'l') {
            dir.size = Size::Long;
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            dir.size = Size::LongLong;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            dir.size = Size::Long;
            p += 3;
        } else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't' || p[0] == u'j') {
            dir.size = Size::Pointer;
            ++p;
        } else if (p[0] == u'L') {
            dir.size = Size::LongDouble;
            ++p;
        } else if (p[0] == u'w') {
            dir.size = Size::Wide;
            ++p;
        }
        char16_t conv = *p;
        if (conv == 0) {
            if (strict)
                return false;
            out.append(start, p);
            break;
        }
        ++p;
        switch (conv) {
        case u'd':
        case u'i': {
            long long v;
            switch (dir.size) {
            case Size::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Size::Short: v = static_cast<short>(va_arg(ap, int)); break;
            case Size::LongLong: v = va_arg(ap, long long); break;
            case Size::Pointer: v = static_cast<long long>(va_arg(ap, intptr_t)); break;
            default: v = static_cast<int32_t>(va_arg(ap, int)); break;
            }
            unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
            EmitInteger(out, dir, magnitude, v < 0, true, u'd');
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            unsigned long long v;
            switch (dir.size) {
            case Size::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            case Size::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case Size::LongLong: v = va_arg(ap, unsigned long long); break;
            case Size::Pointer: v = va_arg(ap, uintptr_t); break;
            default: v = static_cast<uint32_t>(va_arg(ap, unsigned)); break;
            }
            EmitInteger(out, dir, v, false, false, conv);
            break;
        }
        case u'p': {
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
            std::u16string digits;
            for (int shift = int(sizeof(void*) * 8) - 4; shift >= 0; shift -= 4)
                digits += char16_t("0123456789ABCDEF"[(v >> shift) & 15]);
            Directive s = dir;
            s.precision = -1;
            Emit(out, s, std::u16string(), digits, false);
            break;
        }
        case u'c':
        case u'C': {
            bool wide = conv == u'c' ? dir.size != Size::Short : (dir.size == Size::Long || dir.size == Size::Wide);
            int v = va_arg(ap, int);
            char16_t c = wide ? char16_t(v) : Cp1252ToUnicode(static_cast<unsigned char>(v));
            Directive s = dir;
            s.precision = -1;
            EmitText(out, s, std::u16string(1, c));
            break;
        }
        case u's':
        case u'S': {
            bool wide = conv == u's' ? dir.size != Size::Short : (dir.size == Size::Long || dir.size == Size::Wide);
            if (wide) {
                const char16_t* s = va_arg(ap, const char16_t*);
                if (!s)
                    EmitText(out, dir, u"(null)");
                else
                    EmitText(out, dir, std::u16string(s, BoundedLength(s, dir.precision)));
            } else {
                const char* s = va_arg(ap, const char*);
                if (!s) {
                    EmitText(out, dir, u"(null)");
                } else {
                    Directive whole = dir;
                    whole.precision = -1;
                    EmitText(out, whole, NarrowToWide(std::string_view(s, BoundedLength(s, dir.precision))));
                }
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (!EmitFloat(out, dir, conv, ap))
                return false;
            break;
        case u'n':
            // Writing through a format argument is refused, as by the Windows
            // runtime's default.
            if (strict)
                return false;
            (void)va_arg(ap, void*);
            break;
        default:
            if (strict)
                return false;
            out.append(start, p);
            break;
        }
    }
    return true;
}

}  // namespace

bool FormatChecked(std::u16string& out, const char16_t* format, va_list args)
{
    out.clear();
    if (!format)
        return false;
    va_list ap;
    va_copy(ap, args);
    bool ok = Run(out, format, ap, true);
    va_end(ap);
    return ok;
}

std::u16string FormatV(const char16_t* format, va_list args)
{
    std::u16string out;
    if (!format)
        return out;
    va_list ap;
    va_copy(ap, args);
    Run(out, format, ap, false);
    va_end(ap);
    return out;
}

std::u16string Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = FormatV(format, args);
    va_end(args);
    return out;
}

}  // namespace kestrel

using kestrel::FormatChecked;

int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    if (!buffer || size == 0 || !format) {
        if (buffer && size)
            buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    std::u16string text;
    if (!FormatChecked(text, format, args)) {
        buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    if (text.size() >= size) {
        buffer[0] = 0;
        errno = ERANGE;
        return -1;
    }
    memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return int(text.size());
}

int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}

int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args)
{
    if (!buffer || size == 0 || !format) {
        if (buffer && size)
            buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    std::u16string text;
    if (!FormatChecked(text, format, args)) {
        buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    if (count == _TRUNCATE) {
        if (text.size() >= size) {
            memcpy(buffer, text.data(), (size - 1) * sizeof(char16_t));
            buffer[size - 1] = 0;
            return -1;
        }
        memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
        buffer[text.size()] = 0;
        return int(text.size());
    }
    size_t take = text.size() < count ? text.size() : count;
    if (take >= size) {
        buffer[0] = 0;
        errno = ERANGE;
        return -1;
    }
    memcpy(buffer, text.data(), take * sizeof(char16_t));
    buffer[take] = 0;
    return text.size() > count ? -1 : int(take);
}

int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, size, count, format, args);
    va_end(args);
    return n;
}

int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    std::u16string text;
    if (!format || !FormatChecked(text, format, args)) {
        errno = EINVAL;
        return -1;
    }
    if (!buffer) {
        if (count == 0)
            return int(text.size());
        errno = EINVAL;
        return -1;
    }
    if (text.size() < count) {
        memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
        buffer[text.size()] = 0;
        return int(text.size());
    }
    memcpy(buffer, text.data(), count * sizeof(char16_t));
    return text.size() == count ? int(count) : -1;
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int _vscwprintf(const char16_t* format, va_list args)
{
    std::u16string text;
    if (!format || !FormatChecked(text, format, args)) {
        errno = EINVAL;
        return -1;
    }
    return int(text.size());
}

int _scwprintf(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vscwprintf(format, args);
    va_end(args);
    return n;
}

extern "C" int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args)
{
    if (!buffer || !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text = kestrel::FormatV(format, args);
    size_t take = text.size() < 1023 ? text.size() : 1023;
    memcpy(buffer, text.data(), take * sizeof(char16_t));
    buffer[take] = 0;
    return int(take);
}

extern "C" int wsprintfW(LPWSTR buffer, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    return n;
}
