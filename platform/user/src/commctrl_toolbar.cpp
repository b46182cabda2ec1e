// The toolbar window "ToolbarWindow32": a row of buttons with commands,
// states and styles, laid out from the button size, padding and spacing;
// a click sends WM_COMMAND to the toolbar's parent (or the window named by
// TB_SETPARENT), a drop-down button asks with TBN_DROPDOWN first.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kArrowWidth = 14;

struct Bar {
    std::vector<TBBUTTON> buttons;
    std::vector<RECT> rects;
    HWND notify = nullptr;  // where commands and notifications go; the parent when null
    HWND tooltip = nullptr;
    HIMAGELIST images = nullptr, hot = nullptr, disabled = nullptr;
    DWORD exStyle = 0;
    SIZE button{24, 22};
    SIZE bitmap{16, 15};
    TBMETRICS metrics{sizeof(TBMETRICS), 0, 7, 6, 0, 0, 0, 0};
    int pressed = -1;
};

Bar* B(HWND h) { return Data<Bar>(h); }

HWND Target(HWND h, Bar* b) { return b->notify ? b->notify : GetParent(h); }

int Index(Bar* b, int command)
{
    for (size_t i = 0; i < b->buttons.size(); ++i)
        if (b->buttons[i].idCommand == command && !(b->buttons[i].fsStyle & BTNS_SEP))
            return static_cast<int>(i);
    return -1;
}

bool HasArrow(Bar* b, const TBBUTTON& t)
{
    return (t.fsStyle & BTNS_WHOLEDROPDOWN) || ((t.fsStyle & BTNS_DROPDOWN) && (b->exStyle & TBSTYLE_EX_DRAWDDARROWS));
}

void Layout(HWND h, Bar* b)
{
    b->rects.assign(b->buttons.size(), RECT{});
    int x = b->metrics.cxBarPad;
    int y = b->metrics.cyBarPad;
    for (size_t i = 0; i < b->buttons.size(); ++i) {
        const TBBUTTON& t = b->buttons[i];
        if (t.fsState & TBSTATE_HIDDEN)
            continue;
        int width = (t.fsStyle & BTNS_SEP) ? (t.iBitmap > 0 ? t.iBitmap : kSeparatorWidth) : b->button.cx;
        if (!(t.fsStyle & BTNS_SEP) && HasArrow(b, t))
            width += kArrowWidth;
        b->rects[i] = {x, y, x + width, y + b->button.cy};
        x += width + b->metrics.cxButtonSpacing;
    }
    InvalidateRect(h, nullptr, TRUE);
}

int HitTest(Bar* b, POINT p)
{
    for (size_t i = 0; i < b->rects.size(); ++i) {
        const RECT& r = b->rects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return (b->buttons[i].fsStyle & BTNS_SEP) ? -static_cast<int>(i) - 1 : static_cast<int>(i);
    }
    return -1 - static_cast<int>(b->buttons.size());
}

LRESULT DropDown(HWND h, Bar* b, int index)
{
    NMTOOLBARW nm{};
    nm.iItem = b->buttons[static_cast<size_t>(index)].idCommand;
    nm.tbButton = b->buttons[static_cast<size_t>(index)];
    nm.rcButton = b->rects[static_cast<size_t>(index)];
    return Notify(h, TBN_DROPDOWN, &nm.hdr, Target(h, b));
}

void Press(HWND h, Bar* b, int index, bool on)
{
    BYTE& state = b->buttons[static_cast<size_t>(index)].fsState;
    state = on ? (state | TBSTATE_PRESSED) : (state & ~TBSTATE_PRESSED);
    InvalidateRect(h, &b->rects[static_cast<size_t>(index)], TRUE);
}

void Paint(HWND h, Bar* b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (CanDraw(dc)) {
        RECT client;
        GetClientRect(h, &client);
        if (!(Style(h) & TBSTYLE_TRANSPARENT))
            Fill(dc, client, GetSysColor(COLOR_BTNFACE));
        for (size_t i = 0; i < b->buttons.size(); ++i) {
            const TBBUTTON& t = b->buttons[i];
            const RECT& r = b->rects[i];
            if (t.fsState & TBSTATE_HIDDEN)
                continue;
            if (t.fsStyle & BTNS_SEP) {
                RECT line{(r.left + r.right) / 2, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2};
                Fill(dc, line, GetSysColor(COLOR_BTNSHADOW));
            } else if (t.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) {
                Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            }
        }
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK ToolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Bar* b = B(h);
    if (!b && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        if (!Attach<Bar>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        Paint(h, b);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (b->tooltip) {
            MSG m{h, msg, wp, lp, 0, {}};
            SendMessageW(b->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
            if (!(b = B(h)))
                return 0;
        }
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        int i = HitTest(b, p);
        if (msg == WM_LBUTTONDOWN) {
            if (i < 0 || !(b->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED))
                return 0;
            const TBBUTTON t = b->buttons[static_cast<size_t>(i)];
            bool onArrow =
                (t.fsStyle & BTNS_WHOLEDROPDOWN) ||
                ((t.fsStyle & BTNS_DROPDOWN) && (!(b->exStyle & TBSTYLE_EX_DRAWDDARROWS) ||
                                                 p.x >= b->rects[static_cast<size_t>(i)].right - kArrowWidth));
            if (onArrow) {
                Press(h, b, i, true);
                DropDown(h, b, i);
                if ((b = B(h)) && i < static_cast<int>(b->buttons.size()))
                    Press(h, b, i, false);
                return 0;
            }
            b->pressed = i;
            Press(h, b, i, true);
            SetCapture(h);
        } else if (msg == WM_LBUTTONUP && b->pressed >= 0) {
            int was = b->pressed;
            b->pressed = -1;
            if (was < static_cast<int>(b->buttons.size()))
                Press(h, b, was, false);
            if (GetCapture() == h)
                ReleaseCapture();
            if (!(b = B(h)) || i != was)
                return 0;
            TBBUTTON& t = b->buttons[static_cast<size_t>(i)];
            if (t.fsStyle & BTNS_CHECK) {
                if ((t.fsStyle & BTNS_GROUP) == BTNS_GROUP)
                    for (auto& other : b->buttons)
                        if ((other.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP)
                            other.fsState &= ~TBSTATE_CHECKED;
                t.fsState ^= TBSTATE_CHECKED;
            }
            HWND to = Target(h, b);
            int id = t.idCommand;
            if (to)
                SendMessageW(to, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (b->pressed >= 0 && b->pressed < static_cast<int>(b->buttons.size()))
            Press(h, b, b->pressed, false);
        b->pressed = -1;
        return 0;
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
        auto* in = reinterpret_cast<const TBBUTTON*>(lp);
        if (!in)
            return FALSE;
        size_t n = msg == TB_ADDBUTTONSW ? static_cast<size_t>(wp) : 1;
        size_t at = msg == TB_ADDBUTTONSW || static_cast<int>(wp) < 0 ? b->buttons.size()
                                                                      : std::min<size_t>(wp, b->buttons.size());
        b->buttons.insert(b->buttons.begin() + static_cast<std::ptrdiff_t>(at), in, in + n);
        Layout(h, b);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        if (wp >= b->buttons.size())
            return FALSE;
        b->buttons.erase(b->buttons.begin() + static_cast<std::ptrdiff_t>(wp));
        b->pressed = -1;
        Layout(h, b);
        return TRUE;
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(b->buttons.size());
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lp);
        if (!out || wp >= b->buttons.size())
            return FALSE;
        *out = b->buttons[wp];
        return TRUE;
    }
    case TB_COMMANDTOINDEX:
        return Index(b, static_cast<int>(wp));
    case TB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r || wp >= b->buttons.size() || (b->buttons[wp].fsState & TBSTATE_HIDDEN))
            return FALSE;
        *r = b->rects[wp];
        return TRUE;
    }
    case TB_GETRECT: {
        int i = Index(b, static_cast<int>(wp));
        auto* r = reinterpret_cast<RECT*>(lp);
        if (i < 0 || !r)
            return FALSE;
        *r = b->rects[static_cast<size_t>(i)];
        return TRUE;
    }
    case TB_HITTEST: {
        auto* p = reinterpret_cast<const POINT*>(lp);
        return p ? HitTest(b, *p) : -1;
    }
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON: {
        int i = Index(b, static_cast<int>(wp));
        if (i < 0)
            return FALSE;
        BYTE bit = msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
                   : msg == TB_CHECKBUTTON ? TBSTATE_CHECKED
                   : msg == TB_PRESSBUTTON ? TBSTATE_PRESSED
                                           : TBSTATE_HIDDEN;
        BYTE& state = b->buttons[static_cast<size_t>(i)].fsState;
        state = LOWORD(lp) ? (state | bit) : (state & ~bit);
        if (msg == TB_HIDEBUTTON)
            Layout(h, b);
        else
            InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
        int i = Index(b, static_cast<int>(wp));
        if (i < 0)
            return 0;
        BYTE bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                   : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                   : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                               : TBSTATE_HIDDEN;
        return (b->buttons[static_cast<size_t>(i)].fsState & bit) != 0;
    }
    case TB_SETSTATE: {
        int i = Index(b, static_cast<int>(wp));
        if (i < 0)
            return FALSE;
        b->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lp));
        Layout(h, b);
        return TRUE;
    }
    case TB_GETSTATE: {
        int i = Index(b, static_cast<int>(wp));
        return i < 0 ? -1 : b->buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_SETBUTTONSIZE:
        b->button = {std::max<LONG>(LOWORD(lp), 1), std::max<LONG>(HIWORD(lp), 1)};
        Layout(h, b);
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(b->button.cx, b->button.cy);
    case TB_SETBITMAPSIZE:
        b->bitmap = {LOWORD(lp), HIWORD(lp)};
        b->button = {std::max(b->button.cx, b->bitmap.cx + b->metrics.cxPad),
                     std::max(b->button.cy, b->bitmap.cy + b->metrics.cyPad)};
        Layout(h, b);
        return TRUE;
    case TB_AUTOSIZE: {
        HWND parent = GetParent(h);
        if (parent && !(Style(h) & (CCS_NORESIZE | CCS_NOPARENTALIGN))) {
            RECT pr;
            GetClientRect(parent, &pr);
            SetWindowPos(h, nullptr, 0, 0, pr.right, b->button.cy + 2 * b->metrics.cyBarPad,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Layout(h, b);
        return 0;
    }
    case TB_SETTOOLTIPS:
        b->tooltip = reinterpret_cast<HWND>(wp);
        return 0;
    case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(b->tooltip);
    case TB_SETPARENT: {
        HWND old = Target(h, b);
        b->notify = reinterpret_cast<HWND>(wp);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
        HIMAGELIST& slot = msg == TB_SETIMAGELIST ? b->images : msg == TB_SETHOTIMAGELIST ? b->hot : b->disabled;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(b->images);
    case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(b->hot);
    case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(b->disabled);
    case TB_SETEXTENDEDSTYLE: {
        DWORD old = b->exStyle;
        b->exStyle = static_cast<DWORD>(lp);
        Layout(h, b);
        return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE:
        return static_cast<LRESULT>(b->exStyle);
    case TB_GETMETRICS: {
        auto* m = reinterpret_cast<TBMETRICS*>(lp);
        if (m) {
            DWORD mask = m->dwMask;
            *m = b->metrics;
            m->dwMask = mask;
        }
        return 0;
    }
    case TB_SETMETRICS: {
        auto* m = reinterpret_cast<const TBMETRICS*>(lp);
        if (!m)
            return 0;
        if (m->dwMask & TBMF_PAD) {
            b->metrics.cxPad = m->cxPad;
            b->metrics.cyPad = m->cyPad;
        }
        if (m->dwMask & TBMF_BARPAD) {
            b->metrics.cxBarPad = m->cxBarPad;
            b->metrics.cyBarPad = m->cyBarPad;
        }
        if (m->dwMask & TBMF_BUTTONSPACING) {
            b->metrics.cxButtonSpacing = m->cxButtonSpacing;
            b->metrics.cyButtonSpacing = m->cyButtonSpacing;
        }
        Layout(h, b);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

void RegisterToolbar(State& s) { RegisterControl(s, TOOLBARCLASSNAMEW, ToolbarProc, CS_DBLCLKS); }

}  // namespace kestrel::user::cc
