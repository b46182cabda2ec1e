/*
 * Provides the C runtime wide-string functions and a few lstr calls for 16-bit char16_t strings.
 * Number parsing runs through ParseInteger, whose magnitude each caller then checks against its
 * own range, and number printing runs through FormatUnsigned. The runtime functions change or
 * ignore case for ASCII letters only, while lstrcmpiW uses the wider FoldCase. Copying functions
 * with a size argument count in char16_t units, not bytes, and most of their failures leave an
 * empty string in the destination.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "winbase.h"
#include "wstring_internal.h"

namespace {

inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
inline bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

inline int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // Larger than the highest base, 36, so the single test d >= base ends a number at any other
    // character, including the terminator.
    return 99;
}

// The one parser behind wcstol, wcstoul and _wcstoi64: reads the magnitude
// as unsigned 64-bit (saturating), reports sign and where reading stopped.
struct Parsed {
    unsigned long long magnitude = 0;
    bool negative = false;
    // Stays set once raised. Callers test it along with the magnitude, which no longer holds the
    // true value.
    bool overflow = false;
    // Tells whether at least one digit was read; without one, end stays at the start of the
    // string.
    bool any = false;
    // Points into the caller's string, at the first character after the digits.
    const char16_t* end = nullptr;
};

Parsed ParseInteger(const char16_t* s, int base)
{
    Parsed r;
    // Default for input without digits: "  -x" reports its very beginning, not the position after
    // the blanks or sign.
    r.end = s;
    if (!s)
        return r;
    const char16_t* p = s;
    while (IsBlank(*p))
        ++p;
    if (*p == u'+' || *p == u'-') {
        r.negative = *p == u'-';
        ++p;
    }
    // The prefix is taken only when a hex digit follows. "0xg" therefore reads as 0 and stops at
    // the x. The tests run left to right, so p[2] is read only after p[1] proved not to be the
    // terminator.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = (p[0] == u'0') ? 8 : 10;
    }
    for (;; ++p) {
        int d = DigitValue(*p);
        if (d >= base)
            break;
        r.any = true;
        // Tests before multiplying, since the product itself could wrap. In base 10,
        // 1844674407370955161 can still take a 5 but not a 6. The loop carries on after an
        // overflow so that end lands behind the whole number.
        if (r.magnitude > (~0ull - unsigned(d)) / unsigned(base))
            r.overflow = true;
        else
            r.magnitude = r.magnitude * unsigned(base) + unsigned(d);
    }
    if (r.any)
        r.end = p;
    return r;
}

// Base 0 is accepted and means that the prefix decides between 8, 10 and 16.
bool BadBase(int base) { return base < 0 || base == 1 || base > 36; }

// Collects the digits from the lowest up and then copies them out in reverse. The sign is passed
// separately, so value is always a plain magnitude.
template <typename Unsigned>
errno_t FormatUnsigned(Unsigned value, bool negative, char16_t* buffer, size_t size, int radix)
{
    if (!buffer || size == 0)
        return EINVAL;
    // Cleared before the remaining checks, so a bad radix or a short buffer leaves an empty
    // string.
    buffer[0] = 0;
    if (radix < 2 || radix > 36)
        return EINVAL;
    // Radix 2 is the longest case, with 64 digits for a 64-bit value.
    char16_t digits[72];
    size_t n = 0;
    // Runs at least once, so zero prints as "0".
    do {
        unsigned d = unsigned(value % Unsigned(radix));
        digits[n++] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
        value /= Unsigned(radix);
    } while (value);
    // Counts the sign and the terminator: -12 needs 4 units.
    size_t need = n + (negative ? 1 : 0) + 1;
    if (need > size)
        return ERANGE;
    size_t o = 0;
    if (negative)
        buffer[o++] = u'-';
    while (n)
        buffer[o++] = digits[--n];
    buffer[o] = 0;
    return 0;
}

}  // namespace

namespace kestrel {

// Maps one unit to one unit, so folded strings keep their length. Characters outside the listed
// ranges come back unchanged.
char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return AsciiLower(c);
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    // The lower-case partner of this letter lies in the Latin-1 block, so the pairing rule below
    // would not find it.
    if (c == 0x178)
        return 0xFF;
    // Upper and lower case alternate in this block; the excluded characters have no partner next
    // to them.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // In these two stretches the capitals are odd, elsewhere in the block even: U+0141 becomes
        // U+0142, and U+0100 becomes U+0101.
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower)
            return (c & 1) ? char16_t(c + 1) : c;
        return (c & 1) ? c : char16_t(c + 1);
    }
    // 0x3A2 is an unassigned gap among the Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return char16_t(c + 0x20);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 0x20);
    // These Cyrillic capitals lie 0x50 below their small letters, not 0x20: U+0401 becomes U+0451.
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return char16_t(c + 0x20);
    return c;
}

}  // namespace kestrel

size_t wcslen(const char16_t* s)
{
    const char16_t* p = s;
    while (*p)
        ++p;
    return size_t(p - s);
}

size_t wcsnlen(const char16_t* s, size_t max)
{
    size_t n = 0;
    // The count is tested first, so s[max] is never read. A result equal to max means no
    // terminator was found.
    while (n < max && s[n])
        ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        if (*a != *b || !*a)
            return int(*a) - int(*b);
    }
    return 0;
}

// Returns 0x7fffffff for a null argument, so an error cannot pass for equality. Letters beyond
// ASCII compare by exact value.
int _wcsicmp(const char16_t* a, const char16_t* b)
{
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;
    }
    for (;; ++a, ++b) {
        char16_t x = AsciiLower(*a), y = AsciiLower(*b);
        if (x != y || !x)
            return int(x) - int(y);
    }
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n)
{
    // Comes before the null check, so a zero count compares equal even for null pointers.
    if (!n)
        return 0;
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;
    }
    for (; n; --n, ++a, ++b) {
        char16_t x = AsciiLower(*a), y = AsciiLower(*b);
        if (x != y || !x)
            return int(x) - int(y);
    }
    return 0;
}

errno_t wcscpy_s(char16_t* dest, size_t size, const char16_t* src)
{
    if (!dest || size == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    // The scan is limited to size units, so an overlong source is not read to its end. A result of
    // size means there is no room for the terminator.
    size_t n = wcsnlen(src, size);
    if (n >= size) {
        dest[0] = 0;
        return ERANGE;
    }
    // memmove permits source and destination to overlap; the extra unit is the terminator.
    memmove(dest, src, (n + 1) * sizeof(char16_t));
    return 0;
}

errno_t wcsncpy_s(char16_t* dest, size_t size, const char16_t* src, size_t count)
{
    if (!dest && size == 0 && count == 0)
        return 0;
    if (!dest || size == 0)
        return EINVAL;
    if (count == 0) {
        dest[0] = 0;
        return 0;
    }
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    // Cuts the text instead of failing: "hello" into 4 units gives "hel" and STRUNCATE.
    if (count == _TRUNCATE) {
        size_t n = wcsnlen(src, size);
        if (n >= size) {
            memmove(dest, src, (size - 1) * sizeof(char16_t));
            dest[size - 1] = 0;
            return STRUNCATE;
        }
        memmove(dest, src, n * sizeof(char16_t));
        dest[n] = 0;
        return 0;
    }
    // The shorter of count and the source length must fit with a terminator. With size 4, three
    // units of "hello" succeed, while four give ERANGE and an empty string.
    size_t n = wcsnlen(src, count);
    if (n >= size) {
        dest[0] = 0;
        return ERANGE;
    }
    memmove(dest, src, n * sizeof(char16_t));
    dest[n] = 0;
    return 0;
}

errno_t wcscat_s(char16_t* dest, size_t size, const char16_t* src)
{
    if (!dest || size == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    size_t have = wcsnlen(dest, size);
    // No terminator within size units, so there is no string to append to.
    if (have == size) {
        dest[0] = 0;
        return EINVAL;
    }
    size_t add = wcsnlen(src, size - have);
    // Equality fails too, as the terminator needs a unit: with size 6, "abc" plus "de" fits but
    // "abc" plus "def" does not.
    if (have + add >= size) {
        dest[0] = 0;
        return ERANGE;
    }
    memmove(dest + have, src, add * sizeof(char16_t));
    dest[have + add] = 0;
    return 0;
}

const char16_t* wcschr(const char16_t* s, char16_t c)
{
    for (;; ++s) {
        // Tested before the end check, so searching for 0 returns the terminator's position.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}
// The cast selects the const overload; without it the function would call itself.
char16_t* wcschr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c)); }

const char16_t* wcsrchr(const char16_t* s, char16_t c)
{
    const char16_t* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}
char16_t* wcsrchr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c)); }

const char16_t* wcsstr(const char16_t* s, const char16_t* find)
{
    if (!*find)
        return s;
    size_t n = wcslen(find);
    for (; *s; ++s) {
        // wcsncmp stops at the terminator of s, so a needle longer than the remaining text causes
        // no read past the end.
        if (*s == *find && wcsncmp(s, find, n) == 0)
            return s;
    }
    return nullptr;
}
char16_t* wcsstr(char16_t* s, const char16_t* find)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}

// Changes the string in place. Without a terminator inside size units it is emptied and EINVAL
// returned; with size 0 nothing is written.
static errno_t MapCase(char16_t* s, size_t size, char16_t (*map)(char16_t))
{
    if (!s) {
        return EINVAL;
    }
    size_t n = wcsnlen(s, size);
    if (n == size) {
        if (size)
            s[0] = 0;
        return EINVAL;
    }
    for (size_t i = 0; i < n; ++i)
        s[i] = map(s[i]);
    return 0;
}

errno_t _wcslwr_s(char16_t* s, size_t size) { return MapCase(s, size, AsciiLower); }
errno_t _wcsupr_s(char16_t* s, size_t size) { return MapCase(s, size, AsciiUpper); }
char16_t towlower(char16_t c) { return AsciiLower(c); }
char16_t towupper(char16_t c) { return AsciiUpper(c); }

// The copy comes from malloc and belongs to the caller, who releases it with free. Null input or
// failed allocation gives null.
char16_t* _wcsdup(const char16_t* s)
{
    if (!s)
        return nullptr;
    size_t bytes = (wcslen(s) + 1) * sizeof(char16_t);
    char16_t* copy = static_cast<char16_t*>(malloc(bytes));
    if (copy)
        memcpy(copy, s, bytes);
    return copy;
}

LONG wcstol(const char16_t* s, char16_t** end, int base)
{
    if (BadBase(base) || !s) {
        if (end)
            *end = const_cast<char16_t*>(s);
        errno = EINVAL;
        return 0;
    }
    Parsed r = ParseInteger(s, base);
    if (end)
        *end = const_cast<char16_t*>(r.end);
    // The negative side reaches one further, so -2147483648 is accepted and -2147483649 is clamped
    // with ERANGE.
    const unsigned long long limit = r.negative ? 2147483648ull : 2147483647ull;
    if (r.overflow || r.magnitude > limit) {
        errno = ERANGE;
        return r.negative ? LONG(-2147483647 - 1) : LONG(2147483647);
    }
    // Negated as long long, because 2147483648 does not fit a LONG before the sign is applied.
    return r.negative ? LONG(-(long long)r.magnitude) : LONG(r.magnitude);
}

ULONG wcstoul(const char16_t* s, char16_t** end, int base)
{
    if (BadBase(base) || !s) {
        if (end)
            *end = const_cast<char16_t*>(s);
        errno = EINVAL;
        return 0;
    }
    Parsed r = ParseInteger(s, base);
    if (end)
        *end = const_cast<char16_t*>(r.end);
    if (r.overflow || r.magnitude > 0xFFFFFFFFull) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    ULONG v = ULONG(r.magnitude);
    // A minus sign wraps modulo 2^32 and is no error: "-1" gives 0xFFFFFFFF with errno untouched.
    return r.negative ? ULONG(0u - v) : v;
}

__int64 _wcstoi64(const char16_t* s, char16_t** end, int base)
{
    if (BadBase(base) || !s) {
        if (end)
            *end = const_cast<char16_t*>(s);
        errno = EINVAL;
        return 0;
    }
    Parsed r = ParseInteger(s, base);
    if (end)
        *end = const_cast<char16_t*>(r.end);
    const unsigned long long limit = r.negative ? (1ull << 63) : (1ull << 63) - 1;
    if (r.overflow || r.magnitude > limit) {
        errno = ERANGE;
        return r.negative ? INT64_MIN : INT64_MAX;
    }
    // Unsigned negation lets a magnitude of 2^63 become INT64_MIN without signed overflow.
    return r.negative ? __int64(0ull - r.magnitude) : __int64(r.magnitude);
}

LONG _wtol(const char16_t* s) { return wcstol(s, nullptr, 10); }
int _wtoi(const char16_t* s) { return int(wcstol(s, nullptr, 10)); }
__int64 _wtoi64(const char16_t* s) { return _wcstoi64(s, nullptr, 10); }

errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix)
{
    // Only radix 10 prints a sign; other radixes show the 32-bit pattern, so -1 in radix 16 is
    // "ffffffff".
    bool negative = radix == 10 && value < 0;
    // Negated as unsigned, since the lowest LONG has no positive counterpart.
    ULONG magnitude = negative ? ULONG(0u - ULONG(value)) : ULONG(value);
    return FormatUnsigned<ULONG>(magnitude, negative, buffer, size, radix);
}

errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix) { return _ltow_s(value, buffer, size, radix); }

errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix)
{
    return FormatUnsigned<ULONG>(value, false, buffer, size, radix);
}

errno_t _i64tow_s(__int64 value, char16_t* buffer, size_t size, int radix)
{
    // Same sign rule as _ltow_s, over 64 bits.
    bool negative = radix == 10 && value < 0;
    unsigned long long magnitude = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
    return FormatUnsigned<unsigned long long>(magnitude, negative, buffer, size, radix);
}

extern "C" int WINAPI lstrlenW(LPCWSTR s) { return s ? int(wcslen(s)) : 0; }

extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max)
{
    if (!dst || max <= 0)
        return dst;
    int i = 0;
    if (src) {
        // Stops at max - 1 units to leave room for the terminator. Longer text is cut without
        // notice, and a null src gives an empty string.
        for (; i < max - 1 && src[i]; ++i)
            dst[i] = src[i];
    }
    dst[i] = 0;
    return dst;
}

static int CompareOrdinal(LPCWSTR a, LPCWSTR b, bool fold)
{
    // Null sorts before any string, and two nulls are equal.
    if (!a || !b)
        return (a == b) ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        char16_t x = fold ? kestrel::FoldCase(*a) : *a;
        char16_t y = fold ? kestrel::FoldCase(*b) : *b;
        // Yields just -1, 0 or 1, where wcscmp returns the difference of the units.
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

extern "C" int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareOrdinal(a, b, false); }
extern "C" int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareOrdinal(a, b, true); }
