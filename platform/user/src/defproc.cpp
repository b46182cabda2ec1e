// The default window procedure and the plain system classes.
#include <algorithm>

#include "kestrel/user_classes.h"
#include "user_internal.h"

using namespace kestrel::user;

namespace {

// Gives windows their default behaviour and registers the built-in classes. DefWindowProcW looks
// up the window record under the global lock, then answers each message from that record or turns
// it into further messages. Some answers form chains: Alt+F4 becomes WM_SYSCOMMAND, then WM_CLOSE,
// then DestroyWindow, and the first two go through the window's own procedure, which can stop
// them. The lock is a plain std::mutex and cannot be taken twice by one thread, so the helpers
// copy what they need under it and let it go before they send a message or call a hook.
constexpr LPARAM kNotifyFormatQuery = 3;  // NF_QUERY
constexpr LRESULT kNotifyFormatUnicode = 2;  // NFR_UNICODE
constexpr LRESULT kMouseActivate = 1;  // MA_ACTIVATE

// Null and integer-resource pointers count as no text and leave the stored text empty. The
// characters are copied, so the caller's buffer may go afterwards.
LRESULT SetText(const std::shared_ptr<Window>& w, LPCWSTR text)
{
    std::lock_guard<std::mutex> lock(Mutex());
    w->text = text && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string();
    return TRUE;
}

// Null for top-level windows, which ends the upward passing of WM_MOUSEACTIVATE, WM_SETCURSOR and
// WM_CONTEXTMENU.
HWND ParentOfChild(const std::shared_ptr<Window>& w)
{
    std::lock_guard<std::mutex> lock(Mutex());
    if ((w->style & WS_CHILD) && !IsTopLevel(*w))
        return ToHwnd(w->parent);
    return nullptr;
}

// Derives WM_MOVE and WM_SIZE from one position change. The numbers come from the window record;
// `pos` supplies only the flags. A procedure that keeps WM_WINDOWPOSCHANGED to itself therefore
// gets neither message from here.
LRESULT PositionChanged(const std::shared_ptr<Window>& w, const WINDOWPOS* pos)
{
    if (!pos)
        return 0;
    HWND hwnd = ToHwnd(w->handle);
    POINT origin;
    SIZE size;
    WPARAM type;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        RECT c = ClientRectLocked(*w);
        origin = ClientOriginLocked(*w);
        // WM_MOVE carries a child's position in its parent's client area: a child client at (130,
        // 100) in a parent client at (100, 80) reports (30, 20).
        if (!IsTopLevel(*w)) {
            auto parent = FindLocked(w->parent);
            if (parent) {
                POINT p = ClientOriginLocked(*parent);
                origin.x -= p.x;
                origin.y -= p.y;
            }
        }
        size = {c.right - c.left, c.bottom - c.top};
        type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }
    if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // A change of state sends WM_SIZE even when the client size is flagged as unchanged, since the
    // size type has to be reported.
    if (!(pos->flags & SWP_NOCLIENTSIZE) || (pos->flags & SWP_STATECHANGED))
        SendMessageW(hwnd, WM_SIZE, type, MAKELPARAM(size.cx, size.cy));
    return 0;
}

LRESULT HitTest(const std::shared_ptr<Window>& w, LPARAM lParam)
{
    // The signed extraction matters: screen coordinates are negative on a monitor left of or above
    // the primary one.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    std::lock_guard<std::mutex> lock(Mutex());
    POINT o = WindowOriginLocked(*w);
    RECT window{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    // Right and bottom edges are exclusive: a window at x 10 that is 5 wide covers 10 to 14.
    if (pt.x < window.left || pt.x >= window.right || pt.y < window.top || pt.y >= window.bottom)
        return HTNOWHERE;
    RECT c = ClientRectLocked(*w);
    if (pt.x >= o.x + c.left && pt.x < o.x + c.right && pt.y >= o.y + c.top && pt.y < o.y + c.bottom)
        return HTCLIENT;
    RECT in = InsetsOf(w->style, w->exStyle);
    // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with WS_BORDER
    // alone has no caption. The strip above the caption, as thick as the left inset, falls through
    // to HTBORDER.
    if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y >= o.y + in.left && pt.y < o.y + in.top)
        return HTCAPTION;
    return HTBORDER;
}

// Returns 0 when the class has no brush, which tells the sender that the background is still to be
// erased. With a brush but no device context or fill hook it reports success without drawing.
LRESULT EraseBackground(const std::shared_ptr<Window>& w, HDC dc)
{
    HBRUSH brush;
    RECT client;
    BOOL (*fill)(HWND, HDC, const RECT*, HBRUSH);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        brush = w->cls ? w->cls->background : nullptr;
        RECT c = ClientRectLocked(*w);
        client = {0, 0, c.right - c.left, c.bottom - c.top};
        fill = St().paintHooks.fillBackground;
    }
    if (!brush)
        return 0;
    if (dc && fill)
        return fill(ToHwnd(w->handle), dc, &client, brush) ? 1 : 0;
    return 1;
}

}  // namespace

extern "C" LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The shared pointer keeps the record alive through the switch, even when a nested message
    // destroys the window.
    std::shared_ptr<Window> w;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        w = FindLocked(ToHandle(hwnd));
    }
    if (!w || w->system)
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs)
            SetText(w, cs->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        return SetText(w, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || !wParam)
            return 0;
        std::lock_guard<std::mutex> lock(Mutex());
        // The capacity in wParam includes the terminator: "Hello" with wParam 4 copies "Hel", adds
        // the zero and returns 3. The zero capacity refused above would wrap around here.
        size_t n = std::min<size_t>(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(Mutex());
        return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of its code, so 0xF063 still matches
        // SC_CLOSE (0xF060).
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            return SendMessageW(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held; F10 also arrives as WM_SYSKEYDOWN, without
        // it.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            return SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_WINDOWPOSCHANGED:
        return PositionChanged(w, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_PAINT: {
        // The empty paint pair validates the update region; otherwise WM_PAINT would be generated
        // again and again.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(w, reinterpret_cast<HDC>(wParam));
    case WM_NCHITTEST:
        return HitTest(w, lParam);
    case WM_SETICON: {
        std::lock_guard<std::mutex> lock(Mutex());
        // Values other than ICON_BIG go to the small slot. The previous icon is returned, as its
        // owner may want to destroy it.
        HICON& slot = wParam == ICON_BIG ? w->icon : w->iconSmall;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        std::lock_guard<std::mutex> lock(Mutex());
        if (wParam == ICON_BIG)
            return reinterpret_cast<LRESULT>(w->icon);
        // Only ICON_SMALL2 falls back to the big icon; ICON_SMALL yields null when no small icon
        // is set.
        return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : wParam == ICON_SMALL2 ? w->icon : nullptr);
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
    case WM_NCACTIVATE:
        return TRUE;
    case WM_NOTIFYFORMAT:
        return lParam == kNotifyFormatQuery ? kNotifyFormatUnicode : 0;
    case WM_MOUSEACTIVATE: {
        // The parent answers first, and through its own default its parent before it; a nonzero
        // answer is final.
        HWND parent = ParentOfChild(w);
        if (parent) {
            LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return kMouseActivate;
    }
    case WM_SETCURSOR: {
        HWND parent = ParentOfChild(w);
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // Outside the client area, or without a class cursor, FALSE reports that no cursor was
        // set.
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR cursor;
            {
                std::lock_guard<std::mutex> lock(Mutex());
                cursor = w->cls ? w->cls->cursor : nullptr;
            }
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_ACTIVATE:
        // An activated window takes the focus unless a child of it has it.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            // A nonzero high word of wParam means the window is minimized, and then the focus
            // stays where it is.
            HWND focus = GetFocus();
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_RBUTTONUP: {
        // The menu is asked for at the point on the screen.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Mouse messages carry client coordinates, WM_CONTEXTMENU carries screen coordinates.
        ClientToScreen(hwnd, &pt);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_KEYUP:
        // The menu key asks from the keyboard: no point.
        if (wParam == VK_APPS)
            SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return 0;
    case WM_CONTEXTMENU: {
        // Climbs parent by parent until a procedure keeps the message; wParam goes on naming the
        // window where it began.
        HWND parent = ParentOfChild(w);
        if (parent)
            SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    default:
        return 0;
    }
}

extern "C" LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}

namespace kestrel::user {

// Takes no lock itself, so the caller must hold the one that guards the class table.
void AddSystemClasses(State& s)
{
    // Plain placeholders until the control areas register the real ones.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_PARENTDC | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Static";
    AddClassLocked(s, wc, true);
    AddDialogClass(s);
    AddControlClasses(s);
    AddScrollBarClass(s);
    AddCommonControlClasses(s);
}

}  // namespace kestrel::user
