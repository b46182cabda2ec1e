// The tab control "SysTabControl32": one row of tabs with text, image and
// data along the top, the current tab, hit tests, the display area below the
// row, and a click that asks the parent (TCN_SELCHANGING may refuse) before
// changing the tab and telling it (TCN_SELCHANGE). Setting the tab by message
// tells nobody, as on Windows.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

namespace {

constexpr int kRowHeight = 22;  // the tab row, with the raised current tab
constexpr int kTabPadding = 6;  // each side of the text
constexpr int kMinTabWidth = 40;
constexpr int kFirstTabX = 2;
constexpr int kBorder = 4;  // between the frame and the display area

struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM lParam = 0;
    DWORD state = 0;
};

struct TabCtrl {
    std::vector<Tab> tabs;
    int current = -1;
    HFONT font = nullptr;
};

TabCtrl* C(HWND h) { return Data<TabCtrl>(h); }

bool Valid(const TabCtrl* d, int i) { return i >= 0 && i < static_cast<int>(d->tabs.size()); }

RECT ItemRect(HWND h, const TabCtrl* d, int index)
{
    int x = kFirstTabX;
    RECT r{};
    for (int i = 0; i <= index; ++i) {
        int width = std::max(TextWidth(h, d->font, d->tabs[static_cast<size_t>(i)].text) + 2 * kTabPadding,
                             kMinTabWidth);
        r = RECT{x, 2, x + width, kRowHeight};
        x += width;
    }
    return r;
}

int HitTest(HWND h, const TabCtrl* d, POINT pt, UINT* flags)
{
    for (int i = 0; i < static_cast<int>(d->tabs.size()); ++i) {
        RECT r = ItemRect(h, d, i);
        if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top - 2 && pt.y < r.bottom) {
            if (flags)
                *flags = TCHT_ONITEMLABEL;
            return i;
        }
    }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

void FillItem(const Tab& t, TCITEMW& it)
{
    if (it.mask & TCIF_TEXT)
        CopyOut(t.text, it.pszText, it.cchTextMax);
    if (it.mask & TCIF_IMAGE)
        it.iImage = t.image;
    if (it.mask & TCIF_PARAM)
        it.lParam = t.lParam;
    if (it.mask & TCIF_STATE)
        it.dwState = t.state & it.dwStateMask;
}

void TakeItem(Tab& t, const TCITEMW& it)
{
    if (it.mask & TCIF_TEXT)
        t.text = CopyIn(it.pszText);
    if (it.mask & TCIF_IMAGE)
        t.image = it.iImage;
    if (it.mask & TCIF_PARAM)
        t.lParam = it.lParam;
    if (it.mask & TCIF_STATE)
        t.state = (t.state & ~it.dwStateMask) | (it.dwState & it.dwStateMask);
}

void Paint(HWND h, TabCtrl* d)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (CanDraw(dc)) {
        RECT client;
        GetClientRect(h, &client);
        Fill(dc, client, GetSysColor(COLOR_BTNFACE));
        RECT frame{client.left, kRowHeight, client.right, client.bottom};
        RECT line{frame.left, frame.top, frame.right, frame.top + 1};
        Fill(dc, line, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
        SetBkMode(dc, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < static_cast<int>(d->tabs.size()); ++i) {
            RECT r = ItemRect(h, d, i);
            if (i == d->current) {
                r.top -= 2;
                r.bottom += 1;  // joins the display area
            }
            Fill(dc, r, GetSysColor(i == d->current ? COLOR_WINDOW : COLOR_BTNFACE));
            RECT edge{r.right - 1, r.top, r.right, r.bottom};
            Fill(dc, edge, GetSysColor(COLOR_BTNSHADOW));
            const std::u16string& s = d->tabs[static_cast<size_t>(i)].text;
            DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, 0x1 | 0x4 | 0x20 | 0x800);  // centred, one line
        }
        if (old)
            SelectObject(dc, old);
    }
    EndPaint(h, &ps);
}

// A click on another tab: the parent may refuse it; the control may go
// while the parent answers.
void ClickTab(HWND h, int index)
{
    TabCtrl* d = C(h);
    if (!d || !Valid(d, index) || index == d->current)
        return;
    if (Notify(h, TCN_SELCHANGING, nullptr))
        return;
    d = C(h);
    if (!d || !Valid(d, index))
        return;
    d->current = index;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, TCN_SELCHANGE, nullptr);
}

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TabCtrl* d = C(h);
    if (!d && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        if (!Attach<TabCtrl>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        Paint(h, d);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        int index = HitTest(h, d, pt, nullptr);
        if (!(Style(h) & TCS_FOCUSNEVER))
            SetFocus(h);
        ClickTab(h, index);
        return 0;
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(d->tabs.size());
    case TCM_INSERTITEMW: {
        auto* in = reinterpret_cast<const TCITEMW*>(lp);
        int at = static_cast<int>(wp);
        if (!in || at < 0)
            return -1;
        at = std::min(at, static_cast<int>(d->tabs.size()));
        Tab t;
        TakeItem(t, *in);
        d->tabs.insert(d->tabs.begin() + at, std::move(t));
        if (d->current < 0)
            d->current = 0;  // the first tab becomes the current one
        else if (at <= d->current && d->tabs.size() > 1)
            ++d->current;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_DELETEITEM: {
        int at = static_cast<int>(wp);
        if (!Valid(d, at))
            return FALSE;
        d->tabs.erase(d->tabs.begin() + at);
        if (at == d->current)
            d->current = -1;
        else if (at < d->current)
            --d->current;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        d->tabs.clear();
        d->current = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMW: {
        auto* it = reinterpret_cast<TCITEMW*>(lp);
        if (!it || !Valid(d, static_cast<int>(wp)))
            return FALSE;
        FillItem(d->tabs[wp], *it);
        return TRUE;
    }
    case TCM_SETITEMW: {
        auto* it = reinterpret_cast<const TCITEMW*>(lp);
        if (!it || !Valid(d, static_cast<int>(wp)))
            return FALSE;
        TakeItem(d->tabs[wp], *it);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r || !Valid(d, static_cast<int>(wp)))
            return FALSE;
        *r = ItemRect(h, d, static_cast<int>(wp));
        return TRUE;
    }
    case TCM_GETCURSEL:
        return d->current;
    case TCM_SETCURSEL: {
        int at = static_cast<int>(wp);
        if (!Valid(d, at))
            return -1;
        int previous = d->current;
        d->current = at;
        InvalidateRect(h, nullptr, TRUE);
        return previous;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
        if (!info)
            return -1;
        return HitTest(h, d, info->pt, &info->flags);
    }
    case TCM_GETROWCOUNT:
        return d->tabs.empty() ? 0 : 1;
    case TCM_ADJUSTRECT: {
        // FALSE: the display area of a window rectangle; TRUE: the window
        // rectangle around a display area.
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return 0;
        int sign = wp ? -1 : 1;
        r->left += sign * kBorder;
        r->top += sign * (kRowHeight + kBorder);
        r->right -= sign * kBorder;
        r->bottom -= sign * kBorder;
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

void RegisterTab(State& s) { RegisterControl(s, WC_TABCONTROLW, TabProc, CS_DBLCLKS); }

}  // namespace kestrel::user::cc
