// The theme library stand-in: theme data handles for the classes it knows,
// and a light "visual style" of its own drawn through GDI, so that themed
// and classic painting differ in their pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// Set ahead of the header, whose own definition applies only when the macro is missing; this one
// adds default visibility to the exports.
#define KESTREL_UXTHEME_API extern "C" __attribute__((visibility("default")))
#include <windows.h>

#include "uxtheme.h"
#include "vssym32.h"

namespace {

// What OpenThemeData leaves as the last error when it has no data.
constexpr DWORD kNoThemeData = 0x80070490;  // E_PROP_ID_UNSUPPORTED

struct Theme {
    std::u16string cls;  // upper case
};

struct State {
    std::mutex mutex;
    // Open handles by number. The HTHEME given to callers is this key cast to a handle, not a
    // pointer, so it must not be dereferenced.
    std::map<std::uintptr_t, Theme> themes;
    // Only grows, by 4 per handle, so a closed handle's number is not given to a later one.
    std::uintptr_t next = 0x7E000004;
    std::map<HWND, std::u16string> windowThemes;
};

State& St()
{
    // Allocated once and not deleted, so calls made while the process runs its static destructors
    // still find a live mutex and maps.
    static State* s = new State;
    return *s;
}

// Themes are on unless the variable is exactly "off"; an unset variable or another value such as
// "OFF" leaves them on.
bool ThemesOn()
{
    const char* v = std::getenv("KESTREL_THEMES");
    return !(v && std::strcmp(v, "off") == 0);
}

// Changes ASCII letters only and does not depend on the locale; the names in kClasses need no
// more.
std::u16string Upper(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return s;
}

// Spelled in upper case because Known compares exactly; a lower-case entry could not be matched.
const char16_t* const kClasses[] = {u"BUTTON",  u"EDIT",    u"LISTVIEW", u"TREEVIEW", u"HEADER", u"TAB",
                                    u"TOOLBAR", u"REBAR",   u"COMBOBOX", u"SCROLLBAR", u"STATUS", u"WINDOW",
                                    u"TOOLTIP", u"PROGRESS", u"EXPLORER::TREEVIEW", u"EXPLORER::LISTVIEW"};

bool Known(const std::u16string& upper)
{
    return std::any_of(std::begin(kClasses), std::end(kClasses), [&](const char16_t* k) { return upper == k; });
}

// Copies the entry out under the lock. Drawing then works on its own copy, without holding the
// mutex during GDI calls and unaffected if another thread closes the handle.
bool Lookup(HTHEME h, Theme* out)
{
    std::lock_guard<std::mutex> lock(St().mutex);
    auto it = St().themes.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == St().themes.end())
        return false;
    *out = it->second;
    return true;
}

struct Look {
    COLORREF border, top, bottom, text;
};

// The push button's colours by state: a border and a vertical gradient.
Look ButtonLook(int state)
{
    switch (state) {
    case PBS_HOT:
        return {RGB(60, 127, 177), RGB(234, 246, 253), RGB(190, 230, 253), RGB(0, 0, 0)};
    case PBS_PRESSED:
        return {RGB(44, 98, 139), RGB(196, 229, 246), RGB(152, 209, 239), RGB(0, 0, 0)};
    case PBS_DISABLED:
        return {RGB(173, 178, 181), RGB(244, 244, 244), RGB(244, 244, 244), RGB(131, 131, 131)};
    case PBS_DEFAULTED:
        return {RGB(60, 127, 177), RGB(236, 236, 236), RGB(221, 221, 221), RGB(0, 0, 0)};
    default:
        return {RGB(112, 112, 112), RGB(236, 236, 236), RGB(221, 221, 221), RGB(0, 0, 0)};
    }
}

// TRIVERTEX colour channels are 16 bits wide, so the byte goes into the high half: 0xEC becomes
// 0xEC00.
COLOR16 C16(BYTE v) { return COLOR16(v << 8); }

void Gradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom)
{
    TRIVERTEX v[2] = {
        {r.left, r.top, C16(GetRValue(top)), C16(GetGValue(top)), C16(GetBValue(top)), 0xFF00},
        {r.right, r.bottom, C16(GetRValue(bottom)), C16(GetGValue(bottom)), C16(GetBValue(bottom)), 0xFF00},
    };
    // Indices into v: vertex 0 is the upper left corner and vertex 1 the lower right, which is all
    // a rectangle mesh needs.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(hdc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

void Frame(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    // FrameRect draws a border one unit wide inside r and leaves the interior as it was.
    FrameRect(hdc, &r, b);
    DeleteObject(b);
}

}  // namespace

KESTREL_UXTHEME_API BOOL WINAPI IsThemeActive(void) { return ThemesOn() ? TRUE : FALSE; }

KESTREL_UXTHEME_API BOOL WINAPI IsAppThemed(void) { return ThemesOn() ? TRUE : FALSE; }

// The first class of a ";"-separated list that the theme has.
KESTREL_UXTHEME_API HTHEME WINAPI OpenThemeData(HWND, LPCWSTR pszClassList)
{
    if (!pszClassList || !ThemesOn()) {
        SetLastError(kNoThemeData);
        return nullptr;
    }
    std::u16string list(pszClassList);
    std::size_t start = 0;
    // For "Foo;button" the first turn tests FOO and moves start past the semicolon, the second
    // finds BUTTON. Names are not trimmed, so a space beside a semicolon prevents a match. An
    // empty list gets one turn with an empty name and fails.
    while (start <= list.size()) {
        std::size_t end = list.find(u';', start);
        if (end == std::u16string::npos)
            end = list.size();
        std::u16string cls = Upper(list.substr(start, end - start));
        if (Known(cls)) {
            // Taking the number, advancing it and storing the entry happen under one lock, so two
            // threads cannot get the same handle.
            std::lock_guard<std::mutex> lock(St().mutex);
            std::uintptr_t key = St().next;
            St().next += 4;
            St().themes[key] = Theme{cls};
            return reinterpret_cast<HTHEME>(key);
        }
        start = end + 1;
    }
    SetLastError(kNoThemeData);
    return nullptr;
}

KESTREL_UXTHEME_API HRESULT WINAPI CloseThemeData(HTHEME hTheme)
{
    std::lock_guard<std::mutex> lock(St().mutex);
    // erase returns how many entries went, so closing a handle a second time gives E_HANDLE.
    return St().themes.erase(reinterpret_cast<std::uintptr_t>(hTheme)) ? S_OK : E_HANDLE;
}

KESTREL_UXTHEME_API HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                       const RECT* pRect, const RECT* pClipRect)
{
    Theme theme;
    if (!Lookup(hTheme, &theme))
        return E_HANDLE;
    if (!hdc || !pRect)
        return E_POINTER;
    RECT r = *pRect;
    // An empty or inverted rectangle counts as drawn, and is answered before the DC is touched.
    if (r.right <= r.left || r.bottom <= r.top)
        return S_OK;
    // The saved state lets RestoreDC undo the clip region set below, so the caller's DC comes back
    // as it was.
    int saved = SaveDC(hdc);
    if (!saved)
        return E_INVALIDARG;  // not a DC
    if (pClipRect)
        IntersectClipRect(hdc, pClipRect->left, pClipRect->top, pClipRect->right, pClipRect->bottom);
    // The state picks colours only for a push button. Other parts and classes take the normal
    // look, because their state numbers belong to other lists.
    Look look = ButtonLook(theme.cls == u"BUTTON" && iPartId == BP_PUSHBUTTON ? iStateId : PBS_NORMAL);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    // The gradient fills the area inside the border, and the frame then covers the outermost ring
    // of r.
    Gradient(hdc, inner, look.top, look.bottom);
    Frame(hdc, r, look.border);
    if (theme.cls == u"BUTTON" && iPartId == BP_PUSHBUTTON && iStateId == PBS_DEFAULTED) {
        // A defaulted button carries a second, inner ring.
        Frame(hdc, inner, RGB(186, 218, 241));
    }
    RestoreDC(hdc, saved);
    return S_OK;
}

KESTREL_UXTHEME_API HRESULT WINAPI DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                                 int cchText, DWORD dwTextFlags, DWORD, const RECT* pRect)
{
    Theme theme;
    if (!Lookup(hTheme, &theme))
        return E_HANDLE;
    if (!hdc || !pRect || !pszText)
        return E_POINTER;
    Look look = ButtonLook(theme.cls == u"BUTTON" && iPartId == BP_PUSHBUTTON ? iStateId : PBS_NORMAL);
    int saved = SaveDC(hdc);
    if (!saved)
        return E_INVALIDARG;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, look.text);
    RECT r = *pRect;
    // DT_CALCRECT would measure instead of drawing, and DT_MODIFYSTRING would let DrawTextW write
    // into the caller's constant string, so both are removed.
    DrawTextW(hdc, pszText, cchText, &r, UINT(dwTextFlags) & ~UINT(DT_CALCRECT | DT_MODIFYSTRING));
    RestoreDC(hdc, saved);
    return S_OK;
}

KESTREL_UXTHEME_API HRESULT WINAPI GetThemeBackgroundContentRect(HTHEME hTheme, HDC, int, int,
                                                                 const RECT* pBoundingRect, RECT* pContentRect)
{
    Theme theme;
    if (!Lookup(hTheme, &theme))
        return E_HANDLE;
    if (!pBoundingRect || !pContentRect)
        return E_POINTER;
    RECT r = *pBoundingRect;
    InflateRect(&r, -3, -3);  // the border, its inner ring and a pixel of air
    // A box too small for the margins collapses instead of turning inside out: 0 to 4 shrinks to 3
    // and 1, and right is raised to 3. A box from 0 to 100 gives 3 to 97.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    *pContentRect = r;
    return S_OK;
}

// Records the application name for the window and tells it, as the
// platform does, with WM_THEMECHANGED.
KESTREL_UXTHEME_API HRESULT WINAPI SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR)
{
    if (!IsWindow(hwnd))
        return E_HANDLE;
    {
        // The lock ends with this block. The message below may run a window procedure that calls
        // OpenThemeData, which takes the same mutex, and std::mutex cannot be locked twice by one
        // thread.
        std::lock_guard<std::mutex> lock(St().mutex);
        auto& themes = St().windowThemes;
        if (pszSubAppName)
            themes[hwnd] = pszSubAppName;
        else
            themes.erase(hwnd);
    }
    SendMessageW(hwnd, WM_THEMECHANGED, 0, 0);
    return S_OK;
}

extern "C" __attribute__((visibility("default"))) int kestrel_uxtheme_WindowTheme(HWND hwnd, LPWSTR buffer, int size)
{
    std::lock_guard<std::mutex> lock(St().mutex);
    auto it = St().windowThemes.find(hwnd);
    if (it == St().windowThemes.end())
        return -1;
    if (buffer && size > 0) {
        // One place is kept for the terminator: "Explorer" with size 4 is stored as "Exp". The
        // return value is still 8, so a caller can tell that the name was cut.
        std::size_t n = std::min<std::size_t>(it->second.size(), std::size_t(size - 1));
        std::copy_n(it->second.begin(), n, buffer);
        buffer[n] = 0;
    }
    return int(it->second.size());
}
