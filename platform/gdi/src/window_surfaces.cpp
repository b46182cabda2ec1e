// Window surfaces: the glue between the window manager's paint hooks and
// GDI's device seam.
//
// Every top-level window that is drawn gets a backing bitmap of its window
// rectangle; its child windows draw into the same bitmap where they sit, as
// windows did before composition. A DC from GetDC or GetWindowDC is clipped
// to the window within its ancestors and, as the styles ask, less children
// and siblings above; a BeginPaint DC always leaves them out, so a parent
// painting late cannot cover a child in the kept pixels. Reading a window DC
// therefore gives what the window shows, children included. A hidden
// top-level window keeps drawing into its backing; a hidden child draws
// nowhere. The screen composer paints the desktop and then every visible
// top-level window, bottom first, with a classic frame.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"
#include "kestrel/gdi_device.h"
#include "kestrel/user_paint.h"
#include "winbase.h"
#include "winuser.h"

namespace kestrel::gdi {

namespace {

// What the frames of a root's tree were last drawn for.
struct FrameKey {
    HWND hwnd;
    DWORD style, exStyle;
    RECT rect;
    bool operator==(const FrameKey& o) const
    {
        return hwnd == o.hwnd && style == o.style && exStyle == o.exStyle && EqualRect(&rect, &o.rect);
    }
};

struct Root {
    HBITMAP backing = nullptr;
    std::shared_ptr<Bitmap> bitmap;
    int dcs = 0;
    std::vector<FrameKey> framesDrawn;
    std::u16string titleDrawn;
};

enum class Kind { Client, Whole, Paint };

struct LiveDC {
    HWND window;
    HWND root;
    HBITMAP backing;
    Kind kind;
    RECT paint;  // client coordinates, for Kind::Paint
};

// Where a child was last seen, so that the part of its parent it leaves can
// be repainted.
struct Seen {
    HWND parent;
    RECT rect;  // in the parent's client coordinates
    bool shown;
};

struct State {
    std::recursive_mutex mutex;
    std::unordered_map<HWND, Root> roots;
    std::unordered_map<HDC, LiveDC> dcs;
    std::unordered_map<HWND, Seen> seen;
    // Backings of destroyed roots that DCs still draw on.
    std::vector<Root> zombies;
};

State& St()
{
    static State* s = new State;  // outlives every window, also at exit
    return *s;
}

using Lock = std::lock_guard<std::recursive_mutex>;

HWND RootOf(HWND hwnd)
{
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root ? root : hwnd;
}

POINT RootOrigin(HWND root)
{
    RECT r{};
    GetWindowRect(root, &r);
    return POINT{r.left, r.top};
}

RECT WindowRectIn(HWND hwnd, POINT rootOrigin)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    OffsetRect(&r, -rootOrigin.x, -rootOrigin.y);
    return r;
}

RECT ClientRectIn(HWND hwnd, POINT rootOrigin)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    OffsetRect(&c, o.x - rootOrigin.x, o.y - rootOrigin.y);
    return c;
}

bool HasStyle(HWND hwnd, DWORD bits) { return (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & bits) != 0; }

// A child shows when it and every ancestor below its root are visible.
bool ShownBelowRoot(HWND hwnd, HWND root)
{
    for (HWND node = hwnd; node && node != root; node = GetParent(node))
        if (!HasStyle(node, WS_VISIBLE))
            return false;
    return true;
}

Rects RectOf(const RECT& r) { return OneRect(r.left, r.top, r.right, r.bottom); }

// What of a window can be drawn, in its root's coordinates: its client area
// or its whole rectangle, within every ancestor's client area. Visible
// children and the visible siblings above (also above each ancestor) are
// cut out as their styles ask (WS_CLIPCHILDREN, WS_CLIPSIBLINGS), or always
// with `clipAll`, which painting uses so that a parent painting after its
// children cannot cover them in the kept pixels. Empty when the window or an
// ancestor below the root is hidden.
Rects VisibleRects(HWND hwnd, HWND root, bool whole, bool clipAll)
{
    POINT origin = RootOrigin(root);
    Rects vis = RectOf(whole ? WindowRectIn(hwnd, origin) : ClientRectIn(hwnd, origin));
    for (HWND node = hwnd; node && node != root; node = GetParent(node)) {
        if (!HasStyle(node, WS_VISIBLE))
            return {};
        HWND parent = GetParent(node);
        if (!parent)
            break;
        vis = CombineRects(vis, RectOf(ClientRectIn(parent, origin)), RGN_AND);
        if (!clipAll && !HasStyle(node, WS_CLIPSIBLINGS))
            continue;
        for (HWND above = GetWindow(node, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            if (HasStyle(above, WS_VISIBLE))
                vis = CombineRects(vis, RectOf(WindowRectIn(above, origin)), RGN_DIFF);
    }
    if (clipAll || HasStyle(hwnd, WS_CLIPCHILDREN))
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (HasStyle(child, WS_VISIBLE))
                vis = CombineRects(vis, RectOf(WindowRectIn(child, origin)), RGN_DIFF);
    return vis;
}

// The backing of a root, made or resized to the root's window rectangle.
// Resizing keeps the handle (DCs on it stay valid) and the pixels that fit.
// Called with the state's lock held.
Root* EnsureRoot(HWND root)
{
    RECT wr{};
    if (!GetWindowRect(root, &wr))
        return nullptr;
    int w = std::clamp<LONG>(wr.right - wr.left, 1, 16384);
    int h = std::clamp<LONG>(wr.bottom - wr.top, 1, 16384);
    State& s = St();
    Root& r = s.roots[root];
    Guard g(GdiMutex());
    if (r.bitmap && r.bitmap->width == w && r.bitmap->height == h)
        return &r;
    auto fresh = NewBitmap(w, h, false);
    if (!fresh) {
        if (r.bitmap)
            return &r;
        s.roots.erase(root);
        return nullptr;
    }
    r.framesDrawn.clear();  // new pixels need their frames
    Pixel white = PixelFromColor(GetSysColor(COLOR_WINDOW));
    for (int y = 0; y < h; ++y)
        std::fill(fresh->Row(y), fresh->Row(y) + w, white);
    if (!r.bitmap) {
        r.bitmap = fresh;
        r.backing = static_cast<HBITMAP>(Insert(fresh));
        if (!r.backing) {
            s.roots.erase(root);
            return nullptr;
        }
        return &r;
    }
    Bitmap& old = *r.bitmap;
    old.BeginAccess();
    int cw = std::min(w, old.width), ch = std::min(h, old.height);
    for (int y = 0; y < ch; ++y)
        std::memcpy(fresh->Row(y), old.Row(y), std::size_t(cw) * sizeof(Pixel));
    cairo_surface_mark_dirty(fresh->surface);
    std::swap(old.surface, fresh->surface);
    std::swap(old.data, fresh->data);
    std::swap(old.stride, fresh->stride);
    std::swap(old.width, fresh->width);
    std::swap(old.height, fresh->height);
    return &r;
}

HRGN RegionOf(const Rects& rects)
{
    auto rgn = std::make_shared<Region>();
    rgn->rects = rects;
    return static_cast<HRGN>(Insert(rgn));
}

// Device origin and drawable part of a DC on a window, in root coordinates.
void Geometry(const LiveDC& d, POINT* origin, Rects* visible)
{
    POINT ro = RootOrigin(d.root);
    RECT base = d.kind == Kind::Whole ? WindowRectIn(d.window, ro) : ClientRectIn(d.window, ro);
    *origin = POINT{base.left, base.top};
    *visible = VisibleRects(d.window, d.root, d.kind == Kind::Whole, d.kind == Kind::Paint);
    if (d.kind == Kind::Paint) {
        RECT p = d.paint;
        OffsetRect(&p, base.left, base.top);
        *visible = CombineRects(*visible, RectOf(p), RGN_AND);
    }
}

// A classic frame for a window's non-client area, drawn into its root's
// backing (the window manager leaves WM_NCPAINT to the drawing layer).
void PaintFrame(HWND hwnd, HWND root, HBITMAP backing, const std::u16string& title)
{
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    POINT ro = RootOrigin(root);
    RECT wr = WindowRectIn(hwnd, ro), cr = ClientRectIn(hwnd, ro);
    if (EqualRect(&wr, &cr))
        return;
    Rects vis = VisibleRects(hwnd, root, true, true);
    // Only the non-client part: the client area belongs to the window.
    vis = CombineRects(vis, RectOf(cr), RGN_DIFF);
    if (vis.empty())
        return;
    HRGN rgn = RegionOf(vis);
    HDC dc = CreateSurfaceDC(backing, POINT{wr.left, wr.top}, rgn, hwnd);
    DeleteObject(rgn);
    if (!dc)
        return;
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT all{0, 0, w, h};
    RECT client = cr;
    OffsetRect(&client, -wr.left, -wr.top);
    FillRect(dc, &all, HBRUSH(COLOR_BTNFACE + 1));
    RECT edge = all;
    if (style & (WS_THICKFRAME | WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
    else if (style & WS_BORDER)
        FrameRect(dc, &edge, HBRUSH(GetStockObject(BLACK_BRUSH)));
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int frame = w - client.right;  // the right side is frame only
        RECT cap{frame, frame, w - frame, std::min<LONG>(client.top, frame + GetSystemMetrics(SM_CYCAPTION))};
        if (ex & WS_EX_CLIENTEDGE)
            cap.bottom = std::max<LONG>(cap.top, cap.bottom - 2);
        FillRect(dc, &cap, HBRUSH(COLOR_ACTIVECAPTION + 1));
        if (!title.empty()) {
            HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
            RECT text = cap;
            text.left += 4;
            DrawTextW(dc, title.c_str(), int(title.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(dc, oldFont);
        }
    }
    if (ex & WS_EX_CLIENTEDGE) {
        RECT around = client;
        InflateRect(&around, 2, 2);
        DrawEdge(dc, &around, EDGE_SUNKEN, BF_RECT);
    } else if (ex & WS_EX_STATICEDGE) {
        RECT around = client;
        InflateRect(&around, 1, 1);
        DrawEdge(dc, &around, BDR_SUNKENOUTER, BF_RECT);
    }
    DeleteDC(dc);
}

// A top-level window's title, read only where reading cannot block on
// another thread that might be waiting for this one.
std::u16string TitleOf(HWND hwnd)
{
    if ((DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_CAPTION) != WS_CAPTION)
        return {};
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return {};
    char16_t buf[256] = {};
    int n = GetWindowTextW(hwnd, buf, 256);
    return std::u16string(buf, std::size_t(std::clamp(n, 0, 255)));
}

void CollectTree(HWND hwnd, std::vector<HWND>* out)
{
    out->push_back(hwnd);
    // Bottom child first, so that frames above are drawn last.
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (HasStyle(*it, WS_VISIBLE))
            CollectTree(*it, out);
}

// Frames of a root and its visible descendants, before the root is read.
void PaintFrames(HWND root, const std::u16string& title)
{
    std::vector<HWND> tree;
    CollectTree(root, &tree);
    std::vector<FrameKey> keys;
    for (HWND w : tree) {
        RECT r{};
        GetWindowRect(w, &r);
        keys.push_back(FrameKey{w, DWORD(GetWindowLongW(w, GWL_STYLE)), DWORD(GetWindowLongW(w, GWL_EXSTYLE)), r});
    }
    Lock lock(St().mutex);
    auto it = St().roots.find(root);
    if (it == St().roots.end())
        return;
    // Reads come often (GetPixel); frames are drawn again only when a window
    // of the tree moved, changed its styles or the title changed.
    Root& r = it->second;
    if (r.framesDrawn == keys && r.titleDrawn == title)
        return;
    for (HWND w : tree)
        PaintFrame(w, root, r.backing, w == root ? title : std::u16string());
    r.framesDrawn = std::move(keys);
    r.titleDrawn = title;
}

HDC NewWindowDC(HWND hwnd, Kind kind, const RECT* paint)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd == GetDesktopWindow())
        return ::GetDC(nullptr);
    HWND root = RootOf(hwnd);
    State& s = St();
    Lock lock(s.mutex);
    Root* r = EnsureRoot(root);
    if (!r) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LiveDC d{hwnd, root, r->backing, kind, paint ? *paint : RECT{0, 0, 0, 0}};
    POINT origin;
    Rects visible;
    Geometry(d, &origin, &visible);
    HRGN rgn = RegionOf(visible);
    HDC dc = CreateSurfaceDC(r->backing, origin, rgn, hwnd, [root] { PaintFrames(root, TitleOf(root)); });
    DeleteObject(rgn);
    if (!dc)
        return nullptr;
    s.dcs[dc] = d;
    ++r->dcs;
    if (hwnd != root) {
        POINT ro = RootOrigin(root);
        HWND parent = GetParent(hwnd);
        RECT wr = WindowRectIn(hwnd, ro), pc = ClientRectIn(parent, ro);
        OffsetRect(&wr, -pc.left, -pc.top);
        s.seen[hwnd] = Seen{parent, wr, ShownBelowRoot(hwnd, root)};
    }
    return dc;
}

void DeleteBacking(const Root& r) { DeleteObject(r.backing); }

int ReleaseWindowDC(HDC hdc)
{
    State& s = St();
    Lock lock(s.mutex);
    auto it = s.dcs.find(hdc);
    if (it == s.dcs.end())
        return 0;
    LiveDC d = it->second;
    s.dcs.erase(it);
    DeleteDC(hdc);
    auto r = s.roots.find(d.root);
    if (r != s.roots.end() && r->second.backing == d.backing) {
        --r->second.dcs;
        return 1;
    }
    for (auto z = s.zombies.begin(); z != s.zombies.end(); ++z) {
        if (z->backing == d.backing) {
            if (--z->dcs <= 0) {
                DeleteBacking(*z);
                s.zombies.erase(z);
            }
            break;
        }
    }
    return 1;
}

// Live DCs follow their windows.
void RefreshDCs(HWND root)
{
    State& s = St();
    for (auto& [hdc, d] : s.dcs) {
        if (d.root != root || !IsWindow(d.window))
            continue;
        POINT origin;
        Rects visible;
        Geometry(d, &origin, &visible);
        HRGN rgn = RegionOf(visible);
        SetSurfaceDCOrigin(hdc, origin, rgn);
        DeleteObject(rgn);
    }
}

class Provider : public WindowDCProvider {
public:
    HDC GetDC(HWND hwnd) override { return NewWindowDC(hwnd, Kind::Client, nullptr); }
    HDC GetWindowDC(HWND hwnd) override { return NewWindowDC(hwnd, Kind::Whole, nullptr); }
    int ReleaseDC(HWND, HDC hdc) override { return ReleaseWindowDC(hdc); }
};

HDC HookBeginPaint(HWND hwnd, const RECT* paint)
{
    RECT none{0, 0, 0, 0};
    return NewWindowDC(hwnd, Kind::Paint, paint ? paint : &none);
}

void HookEndPaint(HWND, HDC hdc) { ReleaseWindowDC(hdc); }

BOOL HookFillBackground(HWND, HDC hdc, const RECT* rect, HBRUSH brush)
{
    return FillRect(hdc, rect, brush) ? TRUE : FALSE;
}

void HookWindowMoved(HWND hwnd)
{
    HWND root = RootOf(hwnd);
    RECT invalid{};
    HWND parentToInvalidate = nullptr;
    {
        State& s = St();
        Lock lock(s.mutex);
        if (hwnd == root) {
            if (s.roots.count(root))
                EnsureRoot(root);
        } else {
            POINT ro = RootOrigin(root);
            HWND parent = GetParent(hwnd);
            RECT wr = WindowRectIn(hwnd, ro), pc = ClientRectIn(parent, ro);
            OffsetRect(&wr, -pc.left, -pc.top);
            Seen now{parent, wr, ShownBelowRoot(hwnd, root)};
            auto it = s.seen.find(hwnd);
            if (it != s.seen.end()) {
                const Seen& was = it->second;
                bool same = was.parent == now.parent && EqualRect(&was.rect, &now.rect) && was.shown == now.shown;
                if (!same && was.shown) {
                    parentToInvalidate = was.parent;
                    invalid = was.rect;
                }
            }
            s.seen[hwnd] = now;
        }
        RefreshDCs(root);
    }
    // What the window uncovered is its parent's to paint again.
    if (parentToInvalidate && IsWindow(parentToInvalidate))
        InvalidateRect(parentToInvalidate, &invalid, TRUE);
}

void HookWindowDestroyed(HWND hwnd)
{
    RECT invalid{};
    HWND parentToInvalidate = nullptr;
    {
        State& s = St();
        Lock lock(s.mutex);
        auto seen = s.seen.find(hwnd);
        if (seen != s.seen.end()) {
            if (seen->second.shown) {
                parentToInvalidate = seen->second.parent;
                invalid = seen->second.rect;
            }
            s.seen.erase(seen);
        }
        auto r = s.roots.find(hwnd);
        if (r != s.roots.end()) {
            if (r->second.dcs > 0)
                s.zombies.push_back(r->second);
            else
                DeleteBacking(r->second);
            s.roots.erase(r);
        }
    }
    if (parentToInvalidate && IsWindow(parentToInvalidate))
        InvalidateRect(parentToInvalidate, &invalid, TRUE);
}

// Copies a root's backing onto the screen bitmap at `at`.
void CopyToScreen(const std::shared_ptr<Bitmap>& from, POINT at)
{
    Guard g(GdiMutex());
    auto screen = Screen();
    if (!screen || !from)
        return;
    from->BeginAccess();
    screen->BeginAccess();
    int x0 = std::max<LONG>(0, at.x), y0 = std::max<LONG>(0, at.y);
    int x1 = std::min<LONG>(screen->width, at.x + from->width), y1 = std::min<LONG>(screen->height, at.y + from->height);
    for (int y = y0; y < y1; ++y) {
        const Pixel* src = from->Row(y - at.y) + (x0 - at.x);
        Pixel* dst = screen->Row(y) + x0;
        for (int x = x0; x < x1; ++x)
            *dst++ = *src++ | 0xFF000000u;
    }
    cairo_surface_mark_dirty(screen->surface);
    screen->EndWrite();
}

void ComposeScreen()
{
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return;
    SIZE size = ScreenSize();
    RECT all{0, 0, size.cx, size.cy};
    FillRect(screen, &all, HBRUSH(COLOR_DESKTOP + 1));
    ::ReleaseDC(nullptr, screen);

    std::vector<HWND> order;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        HWND h = *it;
        if (!IsWindowVisible(h) || IsIconic(h))
            continue;
        RECT wr{};
        if (!GetWindowRect(h, &wr) || wr.right <= wr.left || wr.bottom <= wr.top)
            continue;
        std::u16string title = TitleOf(h);
        std::shared_ptr<Bitmap> bm;
        {
            Lock lock(St().mutex);
            if (!EnsureRoot(h))
                continue;
            bm = St().roots[h].bitmap;
        }
        PaintFrames(h, title);
        CopyToScreen(bm, POINT{wr.left, wr.top});
    }
}

Provider g_provider;

const bool kInstalled = [] {
    SetWindowDCProvider(&g_provider);
    SetScreenComposer(ComposeScreen);
    PaintDeviceHooks hooks;
    hooks.beginPaint = HookBeginPaint;
    hooks.endPaint = HookEndPaint;
    hooks.fillBackground = HookFillBackground;
    hooks.windowMoved = HookWindowMoved;
    hooks.windowDestroyed = HookWindowDestroyed;
    SetPaintDeviceHooks(&hooks);
    return true;
}();

}  // namespace

}  // namespace kestrel::gdi
