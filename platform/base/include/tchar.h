// Generic-text names. This system is always built for Unicode, so TCHAR is
// WCHAR and every _tcs name is the wide function.
#pragma once

#include "windef.h"
#include "kestrel/wcrt.h"

// All four names are one type, so overloads or template specialisations cannot tell the signed and
// unsigned variants apart.
typedef WCHAR _TCHAR;
typedef WCHAR _TSCHAR;
typedef WCHAR _TUCHAR;
typedef WCHAR _TXCHAR;

// These macros replace only the bare name, so overloads and array templates still resolve:
// _tcscpy_s on a WCHAR[16] takes 16 as its size.
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcslwr_s _wcslwr_s
#define _tcsupr_s _wcsupr_s
#define _tcsdup _wcsdup
#define _totlower towlower
#define _totupper towupper
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstoi64 _wcstoi64
#define _ttol _wtol
#define _ttoi _wtoi
#define _ttoi64 _wtoi64
#define _tstol _wtol
#define _tstoi _wtoi
#define _ltot_s _ltow_s
#define _itot_s _itow_s
#define _ultot_s _ultow_s
#define _i64tot_s _i64tow_s
#define _stprintf_s swprintf_s
#define _vstprintf_s vswprintf_s
#define _sntprintf_s _snwprintf_s
#define _vsntprintf_s _vsnwprintf_s
// Unlike the _s names, no array size is deduced here: a 4-character text with count 4 leaves no
// terminator, so callers must provide one.
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#define _sctprintf _scwprintf
#define _vsctprintf _vscwprintf
