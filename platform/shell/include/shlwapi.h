// Shell light-weight utilities: URL escaping and unescaping.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifndef KESTREL_API
#ifdef __cplusplus
#define KESTREL_API extern "C"
#else
#define KESTREL_API extern
#endif
#endif

#define URL_UNESCAPE 0x10000000
#define URL_ESCAPE_UNSAFE 0x20000000
#define URL_PLUGGABLE_PROTOCOL 0x40000000
#define URL_WININET_COMPATIBILITY 0x80000000
#define URL_DONT_ESCAPE_EXTRA_INFO 0x02000000
#define URL_DONT_UNESCAPE_EXTRA_INFO URL_DONT_ESCAPE_EXTRA_INFO
#define URL_BROWSER_MODE URL_DONT_ESCAPE_EXTRA_INFO
#define URL_ESCAPE_SPACES_ONLY 0x04000000
#define URL_DONT_SIMPLIFY 0x08000000
#define URL_NO_META URL_DONT_SIMPLIFY
#define URL_UNESCAPE_INPLACE 0x00100000
#define URL_CONVERT_IF_DOSPATH 0x00200000
#define URL_UNESCAPE_HIGH_ANSI_ONLY 0x00400000
#define URL_INTERNAL_PATH 0x00800000
#define URL_FILE_USE_PATHURL 0x00010000
#define URL_ESCAPE_AS_UTF8 0x00040000
#define URL_UNESCAPE_AS_UTF8 URL_ESCAPE_AS_UTF8
#define URL_ESCAPE_ASCII_URI_COMPONENT 0x00080000
#define URL_ESCAPE_URI_COMPONENT (URL_ESCAPE_ASCII_URI_COMPONENT | URL_ESCAPE_AS_UTF8)
#define URL_UNESCAPE_URI_COMPONENT URL_UNESCAPE_AS_UTF8
#define URL_ESCAPE_PERCENT 0x00001000
#define URL_ESCAPE_SEGMENT_ONLY 0x00002000

// Buffer rules of both calls: *pcch is the buffer's size in characters on the
// way in; on success it is the length written without the terminator; when the
// buffer is too small nothing is written, *pcch is the size needed (terminator
// included) and the result is E_POINTER. Null pointers give E_INVALIDARG.
//
// UrlEscapeW escapes as %XX space, control characters, DEL, the backslash and
// ^ & ` { } | [ ] " < >; '%' only with URL_ESCAPE_PERCENT. Without URL_ESCAPE_SEGMENT_ONLY
// everything from the first '?' or '#' on is copied as it stands; with it the
// whole text is one segment and '/', '?' and '#' are escaped too.
// URL_ESCAPE_SPACES_ONLY escapes spaces alone. Characters above 0x7F are
// escaped as UTF-8 bytes with URL_ESCAPE_AS_UTF8; otherwise those up to 0xFF
// are escaped as one byte and the others copied.
KESTREL_API HRESULT WINAPI UrlEscapeW(PCWSTR pszUrl, PWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags);
// UrlUnescapeW turns every valid %XX into that character (or, with
// URL_UNESCAPE_AS_UTF8, decodes runs of them as UTF-8); a '%' not followed by
// two hexadecimal digits stays. URL_DONT_UNESCAPE_EXTRA_INFO stops at the
// first '?' or '#'; URL_UNESCAPE_INPLACE writes into pszUrl and ignores the
// other two arguments (pcchUnescaped, when given, receives the length).
KESTREL_API HRESULT WINAPI UrlUnescapeW(PWSTR pszUrl, PWSTR pszUnescaped, DWORD* pcchUnescaped, DWORD dwFlags);
#define UrlEscape UrlEscapeW
#define UrlUnescape UrlUnescapeW
#define UrlUnescapeInPlace(pszUrl, dwFlags) UrlUnescapeW(pszUrl, NULL, NULL, (dwFlags) | URL_UNESCAPE_INPLACE)
