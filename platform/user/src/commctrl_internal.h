// What the common controls share: their state kept with the window record,
// notifications to the parent, and text measured by the drawing layer when
// it is there (a fixed width per character otherwise).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "user_internal.h"

#include <commctrl.h>

extern "C" __attribute__((weak)) HDC WINAPI GetDC(HWND hWnd);
extern "C" __attribute__((weak)) int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
extern "C" __attribute__((weak)) HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
extern "C" __attribute__((weak)) HGDIOBJ WINAPI GetStockObject(int i);
extern "C" __attribute__((weak)) BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int c, LPSIZE size);
extern "C" __attribute__((weak)) int WINAPI SetBkMode(HDC hdc, int mode);
extern "C" __attribute__((weak)) COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
extern "C" __attribute__((weak)) COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
extern "C" __attribute__((weak)) HBRUSH WINAPI CreateSolidBrush(COLORREF color);
extern "C" __attribute__((weak)) BOOL WINAPI DeleteObject(HGDIOBJ h);
extern "C" __attribute__((weak)) DWORD WINAPI GetSysColor(int nIndex);
extern "C" __attribute__((weak)) int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
extern "C" __attribute__((weak)) int WINAPI DrawTextW(HDC hdc, LPCWSTR s, int c, LPRECT r, UINT format);

namespace kestrel::user::cc {

template <typename T>
T* Data(HWND h)
{
    return reinterpret_cast<T*>(GetWindowLongPtrW(h, 0));
}

// The state lives with the window record, so it goes with the window however
// the window goes.
template <typename T>
T* Attach(HWND h)
{
    auto d = std::make_shared<T>();
    auto w = LocalWindow(h);
    if (!w)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        w->control = d;
    }
    SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(d.get()));
    return d.get();
}

inline void Detach(HWND h)
{
    SetWindowLongPtrW(h, 0, 0);
    auto w = LocalWindow(h);
    if (!w)
        return;
    std::shared_ptr<void> gone;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        gone.swap(w->control);
    }
}

inline DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// Sends WM_NOTIFY with the header filled in to `to` (the parent by default).
inline LRESULT Notify(HWND from, UINT code, NMHDR* nm, HWND to = nullptr)
{
    NMHDR local{};
    if (!nm)
        nm = &local;
    nm->hwndFrom = from;
    nm->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
    nm->code = code;
    if (!to)
        to = GetParent(from);
    if (!to)
        return 0;
    return SendMessageW(to, WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm));
}

// Width in pixels of a text in the control's font.
inline int TextWidth(HWND h, HFONT font, const std::u16string& s)
{
    if (s.empty())
        return 0;
    if (&GetDC && &ReleaseDC && &GetTextExtentPoint32W && &SelectObject) {
        HDC dc = GetDC(h);
        if (dc) {
            HGDIOBJ old = nullptr;
            if (!font && &GetStockObject)
                font = static_cast<HFONT>(GetStockObject(17 /* DEFAULT_GUI_FONT */));
            if (font)
                old = SelectObject(dc, font);
            SIZE size{};
            BOOL ok = GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
            if (old)
                SelectObject(dc, old);
            ReleaseDC(h, dc);
            if (ok)
                return size.cx;
        }
    }
    return 7 * static_cast<int>(s.size());
}

inline bool CanDraw(HDC dc)
{
    return dc && &FillRect && &DrawTextW && &SetTextColor && &SetBkMode && &CreateSolidBrush && &DeleteObject &&
           &SelectObject && &GetSysColor;
}

inline void Fill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Invalidates a control whose drawing is not switched off by WM_SETREDRAW.
template <typename State>
void RepaintUnlessFrozen(HWND h)
{
    State* s = Data<State>(h);
    if (s && s->redraw)
        InvalidateRect(h, nullptr, TRUE);
}

// The messages the list and tree views answer alike: the dialog code, the
// font, redraw, painting and focus. True when `msg` is one of them, with its
// answer in *result.
template <typename State, typename PaintFn>
bool AnswerViewMessage(HWND h, State* s, UINT msg, WPARAM wp, LPARAM lp, PaintFn paint, LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case WM_GETDLGCODE:
        *result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp)
            RepaintUnlessFrozen<State>(h);
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(s->font);
        return true;
    case WM_SETREDRAW:
        s->redraw = wp != 0;
        if (s->redraw)
            InvalidateRect(h, nullptr, TRUE);
        return true;
    case WM_ERASEBKGND:
        *result = TRUE;
        return true;
    case WM_PAINT:
        paint(h);
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Notify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nullptr);
        RepaintUnlessFrozen<State>(h);
        return true;
    default:
        return false;
    }
}

// The frame of a custom-drawn control's paint: the pre-paint notification, the
// background and the font, then `items` (given the device context, the client
// rectangle, the pre-paint answer and the background colour; it answers false
// when the control went away during a notification), then the post-paint
// notification. `lookup` finds the control's state again after a notification.
template <typename CustomDraw, typename Lookup, typename Items>
void PaintCustomDrawn(HWND h, CustomDraw& cd, Lookup lookup, Items items)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (CanDraw(dc)) {
        RECT client;
        GetClientRect(h, &client);
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = client;
        LRESULT want = Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        auto* state = lookup(h);
        if (state && !(want & CDRF_SKIPDEFAULT)) {
            COLORREF bk = state->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : state->bk;
            Fill(dc, client, bk);
            HGDIOBJ oldFont = state->font ? SelectObject(dc, state->font) : nullptr;
            SetBkMode(dc, 1);
            bool alive = items(dc, client, want, bk);
            if (oldFont)
                SelectObject(dc, oldFont);
            if (alive && (want & CDRF_NOTIFYPOSTPAINT)) {
                cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
                cd.nmcd.rc = client;
                cd.nmcd.dwItemSpec = 0;
                Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
            }
        }
    }
    EndPaint(h, &ps);
}

inline std::u16string CopyIn(LPCWSTR s) { return s && s != LPSTR_TEXTCALLBACKW ? std::u16string(s) : std::u16string(); }

inline void CopyOut(const std::u16string& s, LPWSTR buffer, int size)
{
    if (!buffer || buffer == LPSTR_TEXTCALLBACKW || size <= 0)
        return;
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    s.copy(buffer, n);
    buffer[n] = 0;
}

// Registers a control class as a global system class with one pointer of
// window bytes for its state.
inline void RegisterControl(State& s, const char16_t* name, WNDPROC proc, UINT style)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F000000u | 32512));  // IDC_ARROW
    wc.lpszClassName = name;
    AddClassLocked(s, wc, true);
}

void RegisterTree(State& s);
void RegisterList(State& s);
void RegisterHeader(State& s);
void RegisterTooltip(State& s);
void RegisterToolbar(State& s);
void RegisterTab(State& s);

}  // namespace kestrel::user::cc
