// The theme library "UXTHEME.DLL": theme data per window class and themed
// drawing of control parts. Programs bind these by name at run time, so a
// system without the library keeps the classic look; the typedefs serve
// GetProcAddress.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef HANDLE HTHEME;

#ifndef KESTREL_UXTHEME_API
#define KESTREL_UXTHEME_API extern "C"
#endif

KESTREL_UXTHEME_API HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
KESTREL_UXTHEME_API HRESULT WINAPI CloseThemeData(HTHEME hTheme);
KESTREL_UXTHEME_API HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                       const RECT* pRect, const RECT* pClipRect);
KESTREL_UXTHEME_API HRESULT WINAPI DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                                 int cchText, DWORD dwTextFlags, DWORD dwTextFlags2,
                                                 const RECT* pRect);
KESTREL_UXTHEME_API HRESULT WINAPI GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                                 const RECT* pBoundingRect, RECT* pContentRect);
KESTREL_UXTHEME_API BOOL WINAPI IsAppThemed(void);
KESTREL_UXTHEME_API BOOL WINAPI IsThemeActive(void);
KESTREL_UXTHEME_API HRESULT WINAPI SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList);

typedef HTHEME(WINAPI* PFNOPENTHEMEDATA)(HWND, LPCWSTR);
typedef HRESULT(WINAPI* PFNCLOSETHEMEDATA)(HTHEME);
typedef HRESULT(WINAPI* PFNDRAWTHEMEBACKGROUND)(HTHEME, HDC, int, int, const RECT*, const RECT*);
typedef HRESULT(WINAPI* PFNDRAWTHEMETEXT)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
typedef HRESULT(WINAPI* PFNGETTHEMEBACKGROUNDCONTENTRECT)(HTHEME, HDC, int, int, const RECT*, RECT*);
typedef BOOL(WINAPI* PFNISAPPTHEMED)(void);
typedef BOOL(WINAPI* PFNISTHEMEACTIVE)(void);
typedef HRESULT(WINAPI* PFNSETWINDOWTHEME)(HWND, LPCWSTR, LPCWSTR);

// This system's stand-in reads the environment variable KESTREL_THEMES on
// every call: "off" turns themes off (IsThemeActive and IsAppThemed answer
// FALSE, OpenThemeData gives NULL). It also exports, for tests,
//   int kestrel_uxtheme_WindowTheme(HWND, LPWSTR buffer, int size)
// which copies the application name last given to SetWindowTheme for the
// window and returns its length (-1 when none was given).
typedef int (*PFNKESTRELWINDOWTHEME)(HWND, LPWSTR, int);
