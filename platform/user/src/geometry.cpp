// Where windows are: positions, sizes, show states, placement, coordinate
// mapping and the virtual screen.
//
// The frame rule: a window's non-client area follows from its styles alone.
// WS_THICKFRAME gives 8 pixels a side (SM_CXFRAME + SM_CXPADDEDBORDER), else
// WS_DLGFRAME or WS_EX_DLGMODALFRAME 3, else WS_BORDER 1; WS_EX_CLIENTEDGE adds
// 2 and WS_EX_STATICEDGE 1; a full WS_CAPTION adds SM_CYCAPTION on top (the
// small caption for tool windows), a top-level window's menu SM_CYMENU more;
// WS_VSCROLL/WS_HSCROLL take SM_CXVSCROLL/SM_CYHSCROLL from the client area.
// AdjustWindowRectEx applies the same rule without the scroll bars, as
// Windows does. Maximized top-level windows fill the work area exactly
// (by default the whole screen); minimized ones sit at (-32000, -32000).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "user_internal.h"

namespace kestrel::user {

namespace {

// These sizes feed both the frame arithmetic and GetSystemMetrics, so a program that adds up
// metrics itself reaches the same client area as ClientRectLocked. Change a value here rather than
// at one of its uses, or the two answers drift apart.
constexpr int kCaption = 23;
constexpr int kSmallCaption = 17;
// The two parts of a sizing border, kept apart because SM_CXFRAME and SM_CXPADDEDBORDER report
// them separately. Code that needs the real thickness adds them: 4 + 4 = 8 pixels a side.
constexpr int kFrame = 4;
constexpr int kPaddedBorder = 4;
constexpr int kDialogFrame = 3;
constexpr int kEdge = 2;
constexpr int kScrollBar = 17;
constexpr int kMenu = 20;
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
constexpr int kMinTrackWidth = 136;
constexpr int kMinTrackHeight = 39;

void Offset(RECT* r, int dx, int dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

// Reads a size such as "1920x1080" from the environment. Anything malformed falls back to 1280 by
// 1024 as a whole; a good width is never combined with a default height.
SIZE ParseScreenSize()
{
    SIZE size{1280, 1024};
    const char* text = std::getenv("KESTREL_SCREEN_SIZE");
    if (!text)
        return size;
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    // The first number must stop exactly at the separator. For "x1080" strtol reads nothing and
    // returns 0, which passes this test but is turned down below by the w < 1 check.
    if (!end || (*end != 'x' && *end != 'X'))
        return size;
    char* end2 = nullptr;
    long h = std::strtol(end + 1, &end2, 10);
    // Text after the height, even a trailing space, rejects the value. "800x" leaves h at 0 and
    // fails too, and a number too large for long is clamped by strtol to its limit, well above
    // 16384.
    if (!end2 || *end2 || w < 1 || h < 1 || w > 16384 || h > 16384)
        return size;
    size.cx = static_cast<LONG>(w);
    size.cy = static_cast<LONG>(h);
    return size;
}

SIZE ScreenSizeCached()
{
    // Read once, as the drawing layer does, so both agree for the process's life.
    static SIZE size = ParseScreenSize();
    return size;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Invalidates a window and its visible descendants; the caller holds Mutex(). A hidden child ends
// the walk on its branch, so its own children are skipped even if they carry WS_VISIBLE. The
// visibility of the window passed in isn't tested.
void InvalidateTreeLocked(Window& w)
{
    InvalidateLocked(w, nullptr, true);
    for (Handle h : w.children) {
        auto c = FindLocked(h);
        if (c && (c->style & WS_VISIBLE))
            InvalidateTreeLocked(*c);
    }
}

// Moves a window within its siblings; true when the order changed.
bool ReorderLocked(Window& w, HWND after)
{
    // The order lives in the parent's children list, front being topmost. Without a parent there
    // is no list to reorder.
    auto parent = FindLocked(w.parent);
    if (!parent)
        return false;
    auto& c = parent->children;
    // The list is edited in place, so the old order has to be copied first for the comparison at
    // the end. Raising a window that is already in front then counts as no change.
    std::vector<Handle> before = c;
    // The handle leaves the list before any position is looked up, so it can't appear twice and
    // the iterators found below stay valid for the insert.
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    auto isTopmost = [](Handle h) {
        auto x = FindLocked(h);
        return x && (x->exStyle & WS_EX_TOPMOST);
    };
    if (after == HWND_TOPMOST) {
        w.exStyle |= WS_EX_TOPMOST;
        c.insert(c.begin(), w.handle);
    } else if (after == HWND_NOTOPMOST || after == HWND_TOP) {
        if (after == HWND_NOTOPMOST)
            w.exStyle &= ~WS_EX_TOPMOST;
        // A window without WS_EX_TOPMOST goes in front of its ordinary siblings but behind the
        // topmost ones. With T1, T2, A, B, raising B gives T1, T2, B, A; HWND_NOTOPMOST on T1
        // clears its flag first and gives T2, T1, A, B.
        auto it = c.begin();
        if (!(w.exStyle & WS_EX_TOPMOST)) {
            while (it != c.end() && isTopmost(*it))
                ++it;
        }
        c.insert(it, w.handle);
    } else if (after == HWND_BOTTOM) {
        c.push_back(w.handle);
    } else {
        auto it = std::find(c.begin(), c.end(), ToHandle(after));
        if (it == c.end())
            c.insert(c.begin(), w.handle);
        else
            c.insert(it + 1, w.handle);
    }
    return before != c;
}

// The result is in the coordinates w.rect uses: screen coordinates for a top-level window, the
// parent's client coordinates for a child. That is why the child case starts at 0, 0 rather than
// at the parent's client offset.
RECT MaximizedRectLocked(const Window& w)
{
    if (IsTopLevel(w))
        return WorkAreaLocked();
    auto parent = FindLocked(w.parent);
    if (!parent)
        return w.rect;
    RECT c = ClientRectLocked(*parent);
    return {0, 0, Width(c), Height(c)};
}

RECT MinimizedRectLocked(const Window& w)
{
    // A minPos of (-1, -1) means no position was set. A top-level window then goes far off the
    // screen, while a child sits at the bottom left of its parent: in a client area 300 high its
    // top is 300 - 28 = 272.
    POINT at = w.minPos;
    if (at.x == -1 && at.y == -1) {
        if (IsTopLevel(w)) {
            at = {-32000, -32000};
        } else {
            auto parent = FindLocked(w.parent);
            RECT c = parent ? ClientRectLocked(*parent) : RECT{};
            at = {0, Height(c) - kMinimizedHeight};
        }
    }
    return {at.x, at.y, at.x + kMinimizedWidth, at.y + kMinimizedHeight};
}

// Reports windows to the paint hook. The hook pointer is copied under the lock and called after it
// is released, so the hook may itself call functions that take Mutex(). Callers must not hold the
// lock here.
void Notify(const std::vector<HWND>& moved)
{
    void (*hook)(HWND);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        hook = St().paintHooks.windowMoved;
    }
    if (hook) {
        for (HWND h : moved)
            hook(h);
    }
}

}  // namespace

RECT ScreenRect()
{
    SIZE s = ScreenSizeCached();
    return {0, 0, s.cx, s.cy};
}

// Until SPI_SETWORKAREA stores a rectangle, the work area is the whole screen. The caller holds
// Mutex(), since both fields belong to the shared state.
RECT WorkAreaLocked()
{
    State& s = St();
    return s.workAreaSet ? s.workArea : ScreenRect();
}

// Returns thicknesses per side, not a rectangle with a position. The border styles are tried from
// thickest to thinnest and only the first match counts, while the two edge styles add to it.
// WS_THICKFRAME with WS_CAPTION gives 8, 31, 8, 8 for left, top, right, bottom, and
// WS_EX_CLIENTEDGE makes that 10, 33, 10, 10.
RECT InsetsOf(DWORD style, DWORD exStyle)
{
    int b = 0;
    if (style & WS_THICKFRAME)
        b = kFrame + kPaddedBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = kDialogFrame;
    else if (style & WS_BORDER)
        b = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += kEdge;
    if (exStyle & WS_EX_STATICEDGE)
        b += 1;
    RECT r{b, b, b, b};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain non-zero
    // test would give a caption to a window that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    return r;
}

// Gives the client area relative to the window's own top left corner, with Mutex() held. A 400 by
// 300 window with a thick frame and caption yields left 8, top 31, right 392, bottom 292;
// WS_VSCROLL moves the right side in to 375.
RECT ClientRectLocked(const Window& w)
{
    RECT in{};
    if (!w.system) {
        in = InsetsOf(w.style, w.exStyle);
        if (w.menu && IsTopLevel(w) && !(w.style & WS_CHILD))
            in.top += kMenu;
        if (w.style & WS_VSCROLL)
            in.right += kScrollBar;
        if (w.style & WS_HSCROLL)
            in.bottom += kScrollBar;
    }
    RECT r = w.system ? ScreenRect() : w.rect;
    int width = Width(r), height = Height(r);
    RECT c;
    // The clamps keep the result from turning inside out when the frame is larger than the window.
    // At 10 by 10 with insets 8, 31, 8, 8 the client area is the empty rectangle 8, 10, 8, 10, so
    // its width and height are never negative.
    c.left = std::min<LONG>(in.left, width);
    c.top = std::min<LONG>(in.top, height);
    c.right = std::max<LONG>(c.left, width - in.right);
    c.bottom = std::max<LONG>(c.top, height - in.bottom);
    // A minimized window has no client area, but its corner is kept so that the client origin is
    // still defined.
    if (w.style & WS_MINIMIZE) {
        c.right = c.left;
        c.bottom = c.top;
    }
    return c;
}

// Finds the window's corner on the screen. A child's rect is relative to its parent's client area,
// so this and ClientOriginLocked call each other up the parent chain until a top-level or system
// window, or one whose parent isn't found, ends it. The whole walk needs one hold of Mutex().
POINT WindowOriginLocked(const Window& w)
{
    if (w.system)
        return {0, 0};
    if (IsTopLevel(w))
        return {w.rect.left, w.rect.top};
    auto parent = FindLocked(w.parent);
    if (!parent)
        return {w.rect.left, w.rect.top};
    POINT p = ClientOriginLocked(*parent);
    return {p.x + w.rect.left, p.y + w.rect.top};
}

POINT ClientOriginLocked(const Window& w)
{
    POINT o = WindowOriginLocked(w);
    RECT c = ClientRectLocked(w);
    return {o.x + c.left, o.y + c.top};
}

// Does the actual move, size, show, hide and reorder for a local window. It proposes the change
// with WM_WINDOWPOSCHANGING, commits whatever the window procedure left in pos, then reports with
// WM_WINDOWPOSCHANGED. Callers run it on the window's own thread and without Mutex(), which it
// takes itself in two separate stretches.
BOOL SetWindowPosLocal(const std::shared_ptr<Window>& w, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    HWND hwnd = ToHwnd(w->handle);
    WINDOWPOS pos{};
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = after;
    // These two flags are results, worked out below from the old and new client areas, so a
    // caller's values are dropped.
    pos.flags = flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->life == Life::Gone)
            return FALSE;
        // Fields that the flags say to ignore are still filled with the current values, so the
        // window procedure sees the real position and size in the message.
        pos.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
        pos.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
        pos.cx = (flags & SWP_NOSIZE) ? Width(w->rect) : std::max(cx, 0);
        pos.cy = (flags & SWP_NOSIZE) ? Height(w->rect) : std::max(cy, 0);
        if (flags & SWP_HIDEWINDOW)
            pos.flags &= ~SWP_SHOWWINDOW;
    }
    // The lock is released around the call because the handler may ask for geometry, and Mutex()
    // is a std::mutex that the same thread can't take twice.
    if (!(flags & SWP_NOSENDCHANGING))
        CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

    bool changed = false, shown = false, hidden = false, moved = false, sized = false;
    std::vector<HWND> notify;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // The handler may have destroyed the window in the meantime. The shared pointer keeps the
        // object itself alive, so the state can still be read, but nothing more is applied to it.
        if (w->life == Life::Gone)
            return FALSE;
        RECT oldRect = w->rect;
        // The old client size and origin must be taken before rect and style change, as the client
        // flags are found by comparing them with the new ones.
        RECT oldClient = ClientRectLocked(*w);
        POINT oldOrigin = ClientOriginLocked(*w);
        RECT next = oldRect;
        if (!(pos.flags & SWP_NOMOVE)) {
            next.left = pos.x;
            next.top = pos.y;
        }
        // The handler can rewrite the size, so it is clamped to zero again. From here on pos.flags
        // decides rather than flags, which lets the handler add or remove SWP_NOMOVE and
        // SWP_NOSIZE.
        int width = (pos.flags & SWP_NOSIZE) ? Width(oldRect) : std::max(pos.cx, 0);
        int height = (pos.flags & SWP_NOSIZE) ? Height(oldRect) : std::max(pos.cy, 0);
        next.right = next.left + width;
        next.bottom = next.top + height;
        w->rect = next;
        moved = next.left != oldRect.left || next.top != oldRect.top;
        sized = width != Width(oldRect) || height != Height(oldRect);
        if ((pos.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((pos.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
        bool reordered = !(pos.flags & SWP_NOZORDER) && ReorderLocked(*w, pos.hwndInsertAfter);
        // The normal rectangle follows the window only while it is in its normal state. Recording
        // a minimized or maximized rectangle here would lose the place to restore to.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            w->normal = w->rect;
        RECT newClient = ClientRectLocked(*w);
        POINT newOrigin = ClientOriginLocked(*w);
        // The message describes what happened, not what was asked for: moving a window to where it
        // already is sets SWP_NOMOVE. The client flags are separate because a change of style can
        // shift or resize the client area while the window rectangle stays the same.
        UINT f = pos.flags;
        if (!moved)
            f |= SWP_NOMOVE;
        if (!sized)
            f |= SWP_NOSIZE;
        if (newOrigin.x == oldOrigin.x && newOrigin.y == oldOrigin.y)
            f |= SWP_NOCLIENTMOVE;
        if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient))
            f |= SWP_NOCLIENTSIZE;
        if (!reordered)
            f |= SWP_NOZORDER;
        pos.flags = f;
        pos.x = next.left;
        pos.y = next.top;
        pos.cx = width;
        pos.cy = height;
        // SWP_STATECHANGED and SWP_FRAMECHANGED count as changes by themselves, so
        // WM_WINDOWPOSCHANGED goes out even if the rectangle stayed put.
        changed = moved || sized || shown || hidden || reordered || (f & (SWP_STATECHANGED | SWP_FRAMECHANGED));
        // A window that has just appeared needs its visible children painted as well, and this
        // happens even with SWP_NOREDRAW. A size or frame change invalidates just the window
        // itself and respects that flag.
        if (shown)
            InvalidateTreeLocked(*w);
        else if ((sized || (f & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW))
            InvalidateLocked(*w, nullptr, true);
        if (moved || sized || shown || hidden)
            notify.push_back(hwnd);
    }
    if (changed)
        CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    Notify(notify);
    return TRUE;
}

// Changes the show state and returns whether the window was visible before, not whether the call
// worked. With show false the state and rectangle change but a hidden window stays hidden. It must
// run on the window's thread without Mutex(), because it sends messages.
BOOL ShowWindowLocal(const std::shared_ptr<Window>& w, int cmd, bool show)
{
    HWND hwnd = ToHwnd(w->handle);
    bool wasVisible;
    bool restoreToMaximized;
    DWORD style;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        wasVisible = (w->style & WS_VISIBLE) != 0;
        style = w->style;
        restoreToMaximized = w->restoreToMaximized;
    }
    const UINT base = SWP_NOZORDER | SWP_NOACTIVATE;
    if (cmd == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        CallProc(w, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPosLocal(w, nullptr, 0, 0, 0, 0, base | SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
        return TRUE;
    }

    enum { Keep, Normal, Maximized, Minimized } target = Keep;
    switch (cmd) {
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
        target = Normal;
        break;
    case SW_RESTORE:
        // A window that was maximized before it was minimized goes back to maximized first; a
        // second SW_RESTORE then brings it to its normal rectangle.
        target = (style & WS_MINIMIZE) && restoreToMaximized ? Maximized : Normal;
        break;
    case SW_SHOWMAXIMIZED:
        target = Maximized;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        target = Minimized;
        break;
    case SW_SHOW:
    case SW_SHOWNA:
        target = Keep;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // WS_MINIMIZE is tested first, so it wins if both bits are set. Keep maps to the current
    // state, so SW_SHOW and SW_SHOWNA can never cause a state change.
    DWORD current = (style & WS_MINIMIZE) ? WS_MINIMIZE : (style & WS_MAXIMIZE) ? WS_MAXIMIZE : 0;
    DWORD wanted = target == Maximized ? WS_MAXIMIZE : target == Minimized ? WS_MINIMIZE : target == Normal ? 0 : current;
    bool stateChange = wanted != current;

    RECT next{};
    if (stateChange) {
        // A minimized window may refuse to open by answering WM_QUERYOPEN with zero. Only the
        // state change is dropped: the window can still be made visible below, as an icon.
        if (current == WS_MINIMIZE && !CallProc(w, WM_QUERYOPEN, 0, 0))
            stateChange = false;
    }
    if (stateChange) {
        if (wanted == WS_MAXIMIZE) {
            MINMAXINFO mmi{};
            {
                std::lock_guard<std::mutex> lock(Mutex());
                RECT max = MaximizedRectLocked(*w);
                RECT screen = ScreenRect();
                mmi.ptMaxSize = {Width(max), Height(max)};
                // A maxPos of (-1, -1) means none was set, so the corner of the maximized area is
                // offered instead.
                mmi.ptMaxPosition = w->maxPos.x == -1 && w->maxPos.y == -1 ? POINT{max.left, max.top} : w->maxPos;
                mmi.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
                mmi.ptMaxTrackSize = {Width(screen) + 2 * (kFrame + kPaddedBorder),
                                      Height(screen) + 2 * (kFrame + kPaddedBorder)};
            }
            // The window procedure may edit these proposals, so the target rectangle is built only
            // after the call. Of the structure, just ptMaxPosition and ptMaxSize are read back.
            CallProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            next = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                    mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
        }
        std::lock_guard<std::mutex> lock(Mutex());
        // The rectangle is saved only when leaving the normal state. On the way from maximized to
        // minimized, normal already holds the right one and w->rect is the maximized one.
        if (current == 0)
            w->normal = w->rect;
        if (wanted == WS_MINIMIZE) {
            w->restoreToMaximized = current == WS_MAXIMIZE;
            next = MinimizedRectLocked(*w);
        } else if (wanted == 0) {
            next = w->normal;
        }
        // The style has to change before SetWindowPosLocal runs. That call uses it to compute the
        // new client area and to decide whether to overwrite normal; with the old style still set,
        // minimizing would store the icon's rectangle as the normal one.
        w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | wanted;
    }
    bool showing = show && !wasVisible;
    if (showing)
        CallProc(w, WM_SHOWWINDOW, TRUE, 0);
    // SWP_SHOWWINDOW is added only for a window that was hidden, matching the WM_SHOWWINDOW just
    // sent. If neither the state nor the visibility changes, no position call is made at all.
    UINT flags = base | (showing ? SWP_SHOWWINDOW : 0);
    if (stateChange)
        SetWindowPosLocal(w, nullptr, next.left, next.top, Width(next), Height(next),
                          flags | SWP_FRAMECHANGED | SWP_STATECHANGED);
    else if (showing)
        SetWindowPosLocal(w, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE);
    (void)hwnd;
    return wasVisible ? TRUE : FALSE;
}

}  // namespace kestrel::user

using namespace kestrel::user;

namespace {

// A window of this process whose geometry may change, or NULL.
std::shared_ptr<Window> Changeable(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (w && w->system) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

bool OnOwnThread(const std::shared_ptr<Window>& w) { return w->tid == GetCurrentThreadId(); }

// Runs the call on the thread that owns the window and passes its result back. FALSE therefore
// means either that the call couldn't be run or that it ran and returned FALSE.
BOOL RunThere(const std::shared_ptr<Window>& w, const std::function<LRESULT()>& call)
{
    LRESULT result = 0;
    if (!RunOnWindowThread(w, call, &result))
        return FALSE;
    return static_cast<BOOL>(result);
}

}  // namespace

extern "C" BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    // Resolve gives one of three outcomes: a window of this process, a process id for a window
    // elsewhere, or neither. The local case goes on below, the second is forwarded, and the last
    // returns FALSE.
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::SetWindowPos(t.pid, t.handle, after, x, y, cx, cy, flags);
        return FALSE;
    }
    auto w = t.window;
    if (w->system) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // SWP_STATECHANGED is reserved for ShowWindowLocal, so it is removed from what callers pass.
    // The lambda below captures by value, so the window object stays referenced until the other
    // thread has finished.
    if (OnOwnThread(w))
        return SetWindowPosLocal(w, after, x, y, cx, cy, flags & ~SWP_STATECHANGED);
    return RunThere(w, [=] { return SetWindowPosLocal(w, after, x, y, cx, cy, flags & ~SWP_STATECHANGED); });
}

extern "C" BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    Target t = Resolve(hwnd);
    if (!t.window && t.pid)
        return remote::MoveWindow(t.pid, t.handle, x, y, width, height, repaint);
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

extern "C" BOOL WINAPI BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

extern "C" BOOL WINAPI ShowWindow(HWND hwnd, int cmd)
{
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::ShowWindow(t.pid, t.handle, cmd);
        return FALSE;
    }
    auto w = t.window;
    if (w->system) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (OnOwnThread(w)) {
        BOOL was = ShowWindowLocal(w, cmd);
        // Activation comes after the window has its new state and visibility. The earlier
        // visibility is kept in was, so that activation can't affect the return value.
        ShowActivation(w, cmd);
        return was;
    }
    return RunThere(w, [=] {
        BOOL was = ShowWindowLocal(w, cmd);
        ShowActivation(w, cmd);
        return was;
    });
}

extern "C" BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp)
{
    if (!wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::GetWindowPlacement(t.pid, t.handle, wp);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    auto& w = *t.window;
    bool minimized = (w.style & WS_MINIMIZE) != 0, maximized = (w.style & WS_MAXIMIZE) != 0;
    // WPF_RESTORETOMAXIMIZED is reported only for a minimized window, and showCmd comes from the
    // state bits alone: a hidden window in its normal state still gives SW_SHOWNORMAL.
    wp->flags = minimized && w.restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
    wp->showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp->ptMinPosition = w.minPos;
    wp->ptMaxPosition = w.maxPos;
    // In the normal state the live rectangle is the answer. Otherwise w.rect is the icon or the
    // maximized area, and the saved one is returned.
    RECT normal = minimized || maximized ? w.normal : w.rect;
    if (IsTopLevel(w) && !w.system) {
        // Workspace coordinates: relative to the work area.
        RECT work = WorkAreaLocked();
        // With a work area starting at (0, 40), a window at (100, 140) on the screen is reported
        // at (100, 100). SetWindowPlacement adds the same offset back, so the pair round-trips
        // while the work area is unchanged.
        Offset(&normal, -work.left, -work.top);
    }
    wp->rcNormalPosition = normal;
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
    if (!wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto w = Changeable(hwnd);
    if (!w)
        return FALSE;
    // The structure is copied because the lambda may run on another thread and should not depend
    // on the caller's pointer.
    WINDOWPLACEMENT copy = *wp;
    auto apply = [w, copy]() -> LRESULT {
        bool normalNow;
        RECT normal = copy.rcNormalPosition;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (IsTopLevel(*w)) {
                RECT work = WorkAreaLocked();
                Offset(&normal, work.left, work.top);
            }
            // The normal rectangle is stored before ShowWindowLocal runs, since that is where it
            // looks when the command takes the window back to normal. The minimized position needs
            // WPF_SETMINPOSITION, while the maximized one is taken each time.
            w->normal = normal;
            if (copy.flags & WPF_SETMINPOSITION)
                w->minPos = copy.ptMinPosition;
            w->maxPos = copy.ptMaxPosition;
            w->restoreToMaximized = (copy.flags & WPF_RESTORETOMAXIMIZED) != 0;
            normalNow = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
        }
        // A window already in its normal state must be moved here: ShowWindowLocal would see no
        // state change and leave the rectangle alone. If showCmd then maximizes it, the rectangle
        // just applied is the one saved.
        if (normalNow)
            SetWindowPosLocal(w, nullptr, normal.left, normal.top, normal.right - normal.left,
                              normal.bottom - normal.top, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindowLocal(w, static_cast<int>(copy.showCmd));
        return TRUE;
    };
    if (OnOwnThread(w))
        return static_cast<BOOL>(apply());
    return RunThere(w, apply);
}

extern "C" BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::GetWindowRect(t.pid, t.handle, rect);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    auto& w = *t.window;
    if (w.system) {
        *rect = ScreenRect();
        return TRUE;
    }
    // The stored rectangle of a child is relative to its parent, so only its size is used and the
    // corner comes from the walk up the parents.
    POINT o = WindowOriginLocked(w);
    *rect = {o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    // The client area is reported in its own coordinates, so the frame offset is dropped and left
    // and top are always 0.
    RECT c = ClientRectLocked(*w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

extern "C" BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reverse of ClientRectLocked for a window without scroll bars. A thick frame, caption and
    // menu put 8 + 23 + 20 = 51 on top, so 0, 0, 400, 300 becomes -8, -51, 408, 308.
    RECT in = InsetsOf(style, exStyle);
    if (menu)
        in.top += kMenu;
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

extern "C" BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

namespace {

// Gives the screen position of a client area's corner. NULL stands for the screen itself, at (0,
// 0), which MapWindowPoints relies on; ClientToScreen and ScreenToClient turn NULL away before
// calling.
bool ClientOrigin(HWND hwnd, POINT* origin)
{
    if (!hwnd) {
        *origin = {0, 0};
        return true;
    }
    auto w = LocalWindow(hwnd);
    if (!w)
        return false;
    std::lock_guard<std::mutex> lock(Mutex());
    *origin = ClientOriginLocked(*w);
    return true;
}

}  // namespace

extern "C" BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point)
{
    POINT o;
    if (!point || !hwnd || !ClientOrigin(hwnd, &o)) {
        // An error is set here only for the two arguments checked on the spot. If the window
        // lookup failed, the last error is left as it was, and a NULL window is reported ahead of
        // a NULL point.
        if (!point || !hwnd)
            SetLastError(!hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point)
{
    POINT o;
    if (!point || !hwnd || !ClientOrigin(hwnd, &o)) {
        if (!point || !hwnd)
            SetLastError(!hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

extern "C" int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a, b;
    if (!ClientOrigin(from, &a) || !ClientOrigin(to, &b))
        return 0;
    // One offset serves every point. From a client area at (100, 50) to one at (30, 80) it is 70,
    // -30. The offset is still returned when points is NULL.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // An offset of 0, 0 returns the same value as a failure, so the last error is cleared to let
    // callers tell them apart. The casts through SHORT keep the low 16 bits of each part, with x
    // in the low word and y in the high word.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

// ---------------------------------------------------------------------------
// The screen

extern "C" int WINAPI GetSystemMetrics(int index)
{
    SIZE s = ScreenSizeCached();
    // The lock is held just long enough to copy the work area; the rest is constants and the
    // cached screen size.
    RECT work;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        work = WorkAreaLocked();
    }
    const int frame = kFrame + kPaddedBorder;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return s.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return s.cy;
    case SM_CYFULLSCREEN:
        return Height(work) - kCaption;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return kScrollBar;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CYSMCAPTION:
        return kSmallCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrame;
    case SM_CXPADDEDBORDER:
        return kPaddedBorder;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return kMenu;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 19;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 15;
    case SM_CXSIZE:
        return 36;
    case SM_CYSIZE:
        return 22;
    case SM_CXSMSIZE:
        return 16;
    case SM_CYSMSIZE:
        return 15;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return kMinTrackWidth;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return kMinTrackHeight;
    case SM_CXMAXTRACK:
        // The same sum as ptMaxTrackSize in ShowWindowLocal, and the two should stay equal: a
        // screen 1280 wide gives 1280 + 2 * 8 = 1296.
        return s.cx + 2 * frame;
    case SM_CYMAXTRACK:
        return s.cy + 2 * frame;
    case SM_CXMAXIMIZED:
        return Width(work) + 2 * frame;
    case SM_CYMAXIMIZED:
        return Height(work) + 2 * frame;
    case SM_CXMINIMIZED:
    case SM_CXMINSPACING:
        return kMinimizedWidth;
    case SM_CYMINIMIZED:
    case SM_CYMINSPACING:
        return kMinimizedHeight;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_ARRANGE:
        return 8;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_NETWORK:
        return 3;
    default:
        // An index that isn't listed gives 0 without touching the last error, so it looks the same
        // as a metric whose value is 0.
        return 0;
    }
}

extern "C" BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    // Cases that succeed return directly. A break, whether from a NULL pointer, a bad rectangle or
    // an unlisted action, leads to ERROR_INVALID_PARAMETER at the end.
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!pvParam)
            break;
        std::lock_guard<std::mutex> lock(Mutex());
        *static_cast<RECT*>(pvParam) = WorkAreaLocked();
        return TRUE;
    }
    case SPI_SETWORKAREA: {
        std::lock_guard<std::mutex> lock(Mutex());
        State& s = St();
        // NULL drops the stored rectangle, and WorkAreaLocked falls back to the whole screen.
        if (!pvParam) {
            s.workAreaSet = false;
            return TRUE;
        }
        RECT r = *static_cast<RECT*>(pvParam);
        RECT screen = ScreenRect();
        // The new area must lie within the screen and not be empty; touching the screen's edges is
        // allowed. A rejected rectangle leaves the previous work area in force.
        if (r.left < screen.left || r.top < screen.top || r.right > screen.right || r.bottom > screen.bottom ||
            r.left >= r.right || r.top >= r.bottom)
            break;
        s.workArea = r;
        s.workAreaSet = true;
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
        if (!pvParam)
            break;
        *static_cast<UINT*>(pvParam) = 3;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
    case SPI_GETMENUSHOWDELAY:
        if (!pvParam)
            break;
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!pvParam)
            break;
        *static_cast<UINT*>(pvParam) = 4;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        if (!pvParam)
            break;
        *static_cast<BOOL*>(pvParam) = TRUE;
        return TRUE;
    case SPI_GETFLATMENU:
        if (!pvParam)
            break;
        *static_cast<BOOL*>(pvParam) = FALSE;
        return TRUE;
    default:
        break;
    }
    (void)uiParam;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

namespace {

// The single monitor handle. The MonitorFrom functions return this or null, and GetMonitorInfoW
// accepts nothing else.
const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));

HMONITOR MonitorFor(const RECT& r, DWORD flags)
{
    RECT screen = ScreenRect();
    // Right and bottom edges are exclusive, so a rectangle starting at x = 1280 on a screen 1280
    // wide doesn't overlap. With one monitor, nearest and primary give the same answer, and only
    // MONITOR_DEFAULTTONULL can produce null.
    bool overlaps = r.left < screen.right && r.right > screen.left && r.top < screen.bottom && r.bottom > screen.top;
    if (overlaps || flags != MONITOR_DEFAULTTONULL)
        return kMonitor;
    return nullptr;
}

}  // namespace

extern "C" HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
    return MonitorFor(*rect, flags);
}

extern "C" HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags)
{
    // The point becomes a 1 by 1 rectangle. An empty one at (0, 0) would have right = 0, which
    // fails the r.right > screen.left test although the point is on the screen.
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFor(r, flags);
}

extern "C" HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
    // A window of zero width or height is widened to one pixel for the same reason as a point. A
    // top-level window minimized to (-32000, -32000) overlaps nothing, so MONITOR_DEFAULTTONULL
    // gives null for it.
    if (r.right == r.left)
        r.right = r.left + 1;
    if (r.bottom == r.top)
        r.bottom = r.top + 1;
    return MonitorFor(r, flags);
}

extern "C" BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (monitor != kMonitor) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The caller's cbSize tells which of the two structures it passed, and any other size is
    // refused before the structure is written to.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = ScreenRect();
    {
        std::lock_guard<std::mutex> lock(Mutex());
        info->rcWork = WorkAreaLocked();
    }
    info->dwFlags = MONITORINFOF_PRIMARY;
    // The device name is written only when the caller declared the larger structure, as szDevice
    // lies beyond the end of a plain MONITORINFO. sizeof(name) counts bytes and includes the
    // terminating zero.
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        static const char16_t name[] = u"\\\\.\\DISPLAY1";
        auto* ex = reinterpret_cast<MONITORINFOEXW*>(info);
        std::memcpy(ex->szDevice, name, sizeof(name));
    }
    return TRUE;
}
