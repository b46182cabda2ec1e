// The C runtime's wide-character functions for 16-bit WCHAR text. glibc only
// declares them for 32-bit wchar_t, so these are char16_t overloads with the
// Windows runtime's behaviour: 32-bit long results, the _s functions' error
// codes, and case folding of the default "C" locale (ASCII letters only).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
// The C++ library takes the addresses of the wchar_t functions (std::wcstol
// and friends); declaring them first keeps those names unambiguous.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "windef.h"

typedef int errno_t;

// Element count of an array; a pointer does not compile, as with the
// runtime's C++ form.
template <typename T, size_t N>
char (*KestrelCountOfHelper(T (&)[N]))[N];
#ifndef _countof
#define _countof(array) (sizeof(*KestrelCountOfHelper(array)))
#endif
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
typedef std::int64_t __int64;

size_t wcslen(const char16_t* s);
size_t wcsnlen(const char16_t* s, size_t max);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t n);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n);

errno_t wcscpy_s(char16_t* dest, size_t size, const char16_t* src);
errno_t wcsncpy_s(char16_t* dest, size_t size, const char16_t* src, size_t count);
errno_t wcscat_s(char16_t* dest, size_t size, const char16_t* src);
template <size_t N>
errno_t wcscpy_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscpy_s(dest, N, src);
}
template <size_t N>
errno_t wcsncpy_s(char16_t (&dest)[N], const char16_t* src, size_t count)
{
    return wcsncpy_s(dest, N, src, count);
}
template <size_t N>
errno_t wcscat_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscat_s(dest, N, src);
}

const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* find);
char16_t* wcsstr(char16_t* s, const char16_t* find);

errno_t _wcslwr_s(char16_t* s, size_t size);
errno_t _wcsupr_s(char16_t* s, size_t size);
template <size_t N>
errno_t _wcslwr_s(char16_t (&s)[N])
{
    return _wcslwr_s(s, N);
}
template <size_t N>
errno_t _wcsupr_s(char16_t (&s)[N])
{
    return _wcsupr_s(s, N);
}
char16_t towlower(char16_t c);
char16_t towupper(char16_t c);
// Caller frees with free(), as the runtime's.
char16_t* _wcsdup(const char16_t* s);

// 32-bit long: leading blanks skipped, reading stops at the first character
// that is not a digit, no number gives 0, out of range clamps (errno ERANGE).
LONG wcstol(const char16_t* s, char16_t** end, int base);
ULONG wcstoul(const char16_t* s, char16_t** end, int base);
__int64 _wcstoi64(const char16_t* s, char16_t** end, int base);
LONG _wtol(const char16_t* s);
int _wtoi(const char16_t* s);
__int64 _wtoi64(const char16_t* s);

errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix);
errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix);
errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix);
errno_t _i64tow_s(__int64 value, char16_t* buffer, size_t size, int radix);
template <size_t N>
errno_t _itow_s(int value, char16_t (&buffer)[N], int radix)
{
    return _itow_s(value, buffer, N, radix);
}
template <size_t N>
errno_t _ltow_s(LONG value, char16_t (&buffer)[N], int radix)
{
    return _ltow_s(value, buffer, N, radix);
}

// Wide printf with the Windows meaning of the directives: %s/%ls/%ws wide,
// %S/%hs narrow (UTF-8, or code page 1252 when not valid UTF-8), %l is 32
// bits, %I64/%ll 64 bits, %I/%z pointer-sized. Where the Windows runtime
// would call its invalid-parameter handler (bad format, buffer too small),
// these return -1 and leave an empty buffer.
int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...);
int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args);
int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...);
int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args);
// Legacy form: fills at most count characters; -1 when the text did not fit,
// and no terminator when it filled count exactly or more.
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
// Number of characters the text would take, without the terminator.
int _vscwprintf(const char16_t* format, va_list args);
int _scwprintf(const char16_t* format, ...);

template <size_t N>
int swprintf_s(char16_t (&buffer)[N], const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <size_t N>
int _snwprintf_s(char16_t (&buffer)[N], size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, N, count, format, args);
    va_end(args);
    return n;
}
