// Update regions and WM_PAINT. Each window keeps one bounding rectangle of
// what needs painting (client coordinates); regions come with the drawing
// layer, which also supplies the device contexts through PaintDeviceHooks.
#include <algorithm>
#include <cstring>

#include "user_internal.h"

namespace kestrel::user {

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (Empty(r))
        r = {0, 0, 0, 0};
    return r;
}

RECT Union(const RECT& a, const RECT& b)
{
    if (Empty(a))
        return b;
    if (Empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT ClientBounds(const Window& w)
{
    RECT c = ClientRectLocked(w);
    return {0, 0, c.right - c.left, c.bottom - c.top};
}

void AddPaintLocked(Window& w)
{
    auto q = QueueLocked(w.tid);
    if (!q)
        return;
    if (std::find(q->paint.begin(), q->paint.end(), w.handle) == q->paint.end())
        q->paint.push_back(w.handle);
    WakeLocked(*q, QS_PAINT);
}

std::shared_ptr<Window> PaintableWindow(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (w && w->system) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

void Descendants(const Window& w, std::vector<std::shared_ptr<Window>>* out)
{
    for (Handle h : w.children) {
        auto c = FindLocked(h);
        if (c) {
            out->push_back(c);
            Descendants(*c, out);
        }
    }
}

// Sends WM_PAINT now to the windows in the list that have something to paint.
void PaintNow(const std::vector<std::shared_ptr<Window>>& list)
{
    for (auto& w : list) {
        bool pending;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            pending = w->life != Life::Gone && (w->updatePending || w->internalPaint) && VisibleLocked(*w);
        }
        if (pending)
            SendMessageW(ToHwnd(w->handle), WM_PAINT, 0, 0);
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->life != Life::Gone && !w->updatePending && w->internalPaint) {
            w->internalPaint = false;
            DropPaintLocked(*w);
        }
    }
}

}  // namespace

void InvalidateLocked(Window& w, const RECT* rect, bool erase)
{
    if (w.system)
        return;
    RECT client = ClientBounds(w);
    RECT r = rect ? Intersect(*rect, client) : client;
    if (Empty(r))
        return;
    w.update = w.updatePending ? Union(w.update, r) : r;
    w.updatePending = true;
    w.erasePending = w.erasePending || erase;
    AddPaintLocked(w);
}

void ValidateLocked(Window& w, const RECT* rect)
{
    if (!w.updatePending)
        return;
    RECT& u = w.update;
    if (rect) {
        const RECT& v = *rect;
        bool coversX = v.left <= u.left && v.right >= u.right;
        bool coversY = v.top <= u.top && v.bottom >= u.bottom;
        if (!(coversX && coversY)) {
            // Only a band across the whole update rectangle shrinks it.
            if (coversY && v.left <= u.left && v.right > u.left)
                u.left = v.right;
            else if (coversY && v.right >= u.right && v.left < u.right)
                u.right = v.left;
            else if (coversX && v.top <= u.top && v.bottom > u.top)
                u.top = v.bottom;
            else if (coversX && v.bottom >= u.bottom && v.top < u.bottom)
                u.bottom = v.top;
            if (!Empty(u))
                return;
        }
    }
    w.updatePending = false;
    w.erasePending = false;
    w.update = {0, 0, 0, 0};
    if (!w.internalPaint)
        DropPaintLocked(w);
}

void DropPaintLocked(Window& w)
{
    auto q = QueueLocked(w.tid);
    if (!q)
        return;
    q->paint.erase(std::remove(q->paint.begin(), q->paint.end(), w.handle), q->paint.end());
    UpdateWakeBitsLocked(*q);
}

}  // namespace kestrel::user

namespace kestrel {

void SetPaintDeviceHooks(const PaintDeviceHooks* hooks)
{
    std::lock_guard<std::mutex> lock(user::Mutex());
    user::St().paintHooks = hooks ? *hooks : PaintDeviceHooks{};
}

PaintDeviceHooks GetPaintDeviceHooks()
{
    std::lock_guard<std::mutex> lock(user::Mutex());
    return user::St().paintHooks;
}

}  // namespace kestrel

using namespace kestrel::user;

extern "C" BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        // Every window of the process.
        std::lock_guard<std::mutex> lock(Mutex());
        for (auto& entry : St().windows) {
            if (!entry.second->system && entry.second->life != Life::Gone)
                InvalidateLocked(*entry.second, nullptr, erase != FALSE);
        }
        return TRUE;
    }
    auto w = PaintableWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    InvalidateLocked(*w, rect, erase != FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!hwnd)
        return TRUE;
    auto w = PaintableWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    ValidateLocked(*w, rect);
    return TRUE;
}

extern "C" BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto w = PaintableWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    if (rect)
        *rect = w->updatePending ? w->update : RECT{0, 0, 0, 0};
    return w->updatePending ? TRUE : FALSE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hwnd)
{
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

extern "C" BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    std::vector<std::shared_ptr<Window>> roots;
    if (!hwnd) {
        std::lock_guard<std::mutex> lock(Mutex());
        for (Handle h : FindLocked(kDesktop)->children) {
            if (auto w = FindLocked(h))
                roots.push_back(w);
        }
        flags |= RDW_ALLCHILDREN;
        rect = nullptr;
    } else {
        auto w = PaintableWindow(hwnd);
        if (!w)
            return FALSE;
        roots.push_back(w);
    }
    // Without the drawing layer a region cannot be read: it stands for the whole client.
    if (region)
        rect = nullptr;
    bool children = (flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN);
    std::vector<std::shared_ptr<Window>> all;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (auto& root : roots) {
            std::vector<std::shared_ptr<Window>> list{root};
            if (children)
                Descendants(*root, &list);
            POINT base = ClientOriginLocked(*root);
            for (auto& w : list) {
                RECT local{};
                const RECT* r = nullptr;
                if (rect) {
                    POINT o = ClientOriginLocked(*w);
                    local = {rect->left + base.x - o.x, rect->top + base.y - o.y, rect->right + base.x - o.x,
                             rect->bottom + base.y - o.y};
                    r = &local;
                }
                if (flags & RDW_INVALIDATE)
                    InvalidateLocked(*w, r, (flags & RDW_ERASE) != 0);
                if (flags & RDW_INTERNALPAINT) {
                    w->internalPaint = true;
                    AddPaintLocked(*w);
                }
                if (flags & RDW_VALIDATE)
                    ValidateLocked(*w, r);
                if (flags & RDW_NOERASE)
                    w->erasePending = false;
                if (flags & RDW_NOINTERNALPAINT) {
                    w->internalPaint = false;
                    if (!w->updatePending)
                        DropPaintLocked(*w);
                }
            }
            all.insert(all.end(), list.begin(), list.end());
        }
    }
    if (flags & RDW_UPDATENOW)
        PaintNow(all);
    return TRUE;
}

extern "C" HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::memset(ps, 0, sizeof(*ps));
    auto w = PaintableWindow(hwnd);
    if (!w)
        return nullptr;
    RECT paint;
    bool erase;
    kestrel::PaintDeviceHooks hooks;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        paint = w->updatePending ? w->update : RECT{0, 0, 0, 0};
        erase = w->erasePending;
        w->internalPaint = false;
        ValidateLocked(*w, nullptr);
        DropPaintLocked(*w);
        hooks = St().paintHooks;
    }
    HDC dc = hooks.beginPaint ? hooks.beginPaint(hwnd, &paint) : nullptr;
    BOOL mustErase = FALSE;
    if (erase)
        mustErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    ps->hdc = dc;
    ps->fErase = mustErase;
    ps->rcPaint = paint;
    return dc;
}

extern "C" BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    void (*end)(HWND, HDC);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        end = St().paintHooks.endPaint;
    }
    if (end && ps->hdc)
        end(hwnd, ps->hdc);
    return TRUE;
}
