// Scroll bars: the state of a window's own bars and the "ScrollBar" control,
// and the functions that set and read them.
#include <algorithm>

#include "user_internal.h"

using namespace kestrel::user;

namespace {

// Position within the range, a page short of the end.
void Clamp(SCROLLINFO& si)
{
    // A reversed range collapses to the single value nMin.
    if (si.nMax < si.nMin)
        si.nMax = si.nMin;
    UINT span = static_cast<UINT>(si.nMax - si.nMin + 1);
    if (si.nPage > span)
        si.nPage = span;
    // The last position shows the final page: range 0 to 100 with page 10 ends at 91. Pages 0 and
    // 1 both allow the full range, and a page as large as the range pins the position to nMin.
    int last = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
    si.nPos = std::max(si.nMin, std::min(si.nPos, last));
    si.nTrackPos = si.nPos;
}

// Takes over only the fields named in the mask and returns the new position, not the old one.
// Clamping follows any change: at position 80, a new range of 0 to 50 moves the bar to 50.
int Apply(SCROLLINFO& si, const SCROLLINFO& in)
{
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        si.nMax = in.nMax;
    }
    if (in.fMask & SIF_PAGE)
        si.nPage = in.nPage;
    if (in.fMask & SIF_POS)
        si.nPos = in.nPos;
    Clamp(si);
    return si.nPos;
}

// Fields not asked for keep what the caller had in them.
void Read(const SCROLLINFO& si, SCROLLINFO* out)
{
    if (out->fMask & SIF_RANGE) {
        out->nMin = si.nMin;
        out->nMax = si.nMax;
    }
    if (out->fMask & SIF_PAGE)
        out->nPage = si.nPage;
    if (out->fMask & SIF_POS)
        out->nPos = si.nPos;
    if (out->fMask & SIF_TRACKPOS)
        out->nTrackPos = si.nTrackPos;
}

struct ScrollData {
    // A control starts with the range 0 to 0, unlike a window's own bars, which start with 0 to
    // 100.
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
};

// Null before WM_NCCREATE and after WM_NCDESTROY. The window's extra bytes hold a bare pointer;
// the owner is Window::control.
ScrollData* DataOf(HWND h) { return reinterpret_cast<ScrollData*>(GetWindowLongPtrW(h, 0)); }

// Sends synchronously, so the parent may set a new position, or even destroy the bar, before this
// returns. Mutex() must not be held here.
void Tell(HWND h, WORD code, int pos = 0)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    UINT msg = (GetWindowLongW(h, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(parent, msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto d = std::make_shared<ScrollData>();
        auto w = LocalWindow(h);
        if (w) {
            // Held only for the assignment and released before the calls below, as window
            // procedures run without this mutex.
            std::lock_guard<std::mutex> lock(Mutex());
            w->control = d;
        }
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(d.get()));
        return DefWindowProcW(h, msg, wp, lp);
    }
    ScrollData* d = DataOf(h);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state to work on.
    if (!d)
        return DefWindowProcW(h, msg, wp, lp);
    SCROLLINFO& si = d->info;
    switch (msg) {
    case WM_NCDESTROY:
        // Only the pointer is cleared; the state itself goes with the window.
        SetWindowLongPtrW(h, 0, 0);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE:
        // Makes a dialog leave the arrow keys to the bar instead of moving the focus with them.
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        // Read before the change, because the message answers with the previous position.
        int old = si.nPos;
        si.nPos = static_cast<int>(wp);
        Clamp(si);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return si.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = si.nPos;
        si.nMin = static_cast<int>(wp);
        si.nMax = static_cast<int>(lp);
        Clamp(si);
        return old;
    }
    case SBM_GETRANGE:
        if (wp)
            *reinterpret_cast<int*>(wp) = si.nMin;
        if (lp)
            *reinterpret_cast<int*>(lp) = si.nMax;
        return 0;
    case SBM_SETSCROLLINFO:
        // Without a structure nothing changes and the current position is returned.
        return lp ? Apply(si, *reinterpret_cast<const SCROLLINFO*>(lp)) : si.nPos;
    case SBM_GETSCROLLINFO:
        if (!lp)
            return FALSE;
        Read(si, reinterpret_cast<SCROLLINFO*>(lp));
        return TRUE;
    case WM_KEYDOWN:
        // The parent moves the bar; the keys only say how.
        switch (wp) {
        // Up and left share a code, as do down and right, so either pair works on a bar of either
        // direction.
        case VK_UP: case VK_LEFT: Tell(h, SB_LINEUP); break;
        case VK_DOWN: case VK_RIGHT: Tell(h, SB_LINEDOWN); break;
        case VK_PRIOR: Tell(h, SB_PAGEUP); break;
        case VK_NEXT: Tell(h, SB_PAGEDOWN); break;
        case VK_HOME: Tell(h, SB_TOP); break;
        case VK_END: Tell(h, SB_BOTTOM); break;
        default: return 0;
        }
        // Ends each handled key press. It uses only h, not si, since the parent may have destroyed
        // the bar during the first message.
        Tell(h, SB_ENDSCROLL);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

bool IsScrollBarControl(HWND h)
{
    // Longer class names are cut to 15 characters, still more than the 9 of "ScrollBar", so they
    // cannot match by truncation.
    WCHAR cls[16] = {};
    return GetClassNameW(h, cls, 16) && SameName(std::u16string(cls), u"ScrollBar");
}

}  // namespace

extern "C" int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO in, BOOL redraw)
{
    // The shorter size is the structure without its last field, nTrackPos, which Apply never
    // reads.
    if (!in || (in->cbSize != sizeof(SCROLLINFO) && in->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(in)));
    auto w = LocalWindow(hwnd);
    // The bar number indexes scroll[2], so nothing but SB_HORZ and SB_VERT may get past this test.
    // For a null window LocalWindow has already set the last error.
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    return Apply(w->scroll[bar], *in);
}

extern "C" BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO out)
{
    // A mask that asks for none of the known fields is an error, not an empty success.
    if (!out || !(out->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(out)));
    auto w = LocalWindow(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    Read(w->scroll[bar], out);
    return TRUE;
}

extern "C" int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    // The old position is fetched first because SetScrollInfo returns the new one.
    SCROLLINFO old{sizeof(old), SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &old))
        return 0;
    SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

extern "C" int WINAPI GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
    // 0 is also the answer on failure, so it does not prove the bar stands at 0.
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

extern "C" BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    // The range may span at most 65535: 0 to 65535 is accepted, 0 to 65536 refused.
    if (maxPos - minPos > 0x7FFF * 2 + 1 || maxPos < minPos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof(si), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    // SetScrollInfo returns a position, where 0 is valid, so success is judged by the window
    // instead.
    return IsWindow(hwnd);
}

extern "C" BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
    BOOL ok = GetScrollInfo(hwnd, bar, &si);
    // On failure the outputs are set to 0 rather than left as they were.
    if (minPos)
        *minPos = ok ? si.nMin : 0;
    if (maxPos)
        *maxPos = ok ? si.nMax : 0;
    return ok;
}

extern "C" BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    // ShowWindow returns the earlier visibility, so the comma expression replaces that with TRUE.
    if (bar == SB_CTL)
        return IsScrollBarControl(hwnd) ? (ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE) : FALSE;
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
    if (!bits || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD now = show ? (style | bits) : (style & ~bits);
    // The frame is recalculated only if a style bit really changes; showing a bar that is already
    // there does nothing.
    if (now != style) {
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(now));
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

extern "C" BOOL WINAPI EnableScrollBar(HWND hwnd, UINT, UINT) { return IsWindow(hwnd); }

namespace kestrel::user {

void AddScrollBarClass(State& s)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ScrollBarProc;
    // Room for the pointer that ScrollBarProc stores at offset 0; DataOf depends on it.
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = u"ScrollBar";
    AddClassLocked(s, wc, true);
}

}  // namespace kestrel::user
