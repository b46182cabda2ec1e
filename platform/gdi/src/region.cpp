// Regions as banded rectangle lists, and the region and clipping calls.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "gdi_internal.h"

namespace kestrel::gdi {

namespace {
using Spans = std::vector<std::pair<LONG, LONG>>;

// The merged x-spans of the rectangles that cover the band [y0, y1).
Spans SpansIn(const Rects& r, LONG y0, LONG y1)
{
    // The caller cuts bands at every top and bottom edge, so a rectangle covers a band completely
    // or misses it. After sorting, overlapping and touching spans join: [0,10) and [10,20) become
    // [0,20).
    Spans s;
    for (const RECT& rc : r)
        if (rc.top <= y0 && rc.bottom >= y1 && rc.left < rc.right)
            s.emplace_back(rc.left, rc.right);
    std::sort(s.begin(), s.end());
    Spans merged;
    for (auto& sp : s) {
        if (!merged.empty() && sp.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, sp.second);
        else
            merged.push_back(sp);
    }
    return merged;
}

// Spans are half-open, so the right edge is outside. CombineRects relies on this when it tests an
// interval by its left end.
bool Inside(const Spans& s, LONG x)
{
    for (auto& sp : s)
        if (x >= sp.first && x < sp.second)
            return true;
    return false;
}

bool Keep(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}
}  // namespace

// Cuts the plane at all horizontal edges, combines the x-spans of each band, and joins equal
// neighbours. For (0,0,10,10) and (5,5,15,15), RGN_OR gives x 0-10 for y 0-5, x 0-15 for y 5-10
// and x 5-15 for y 10-15. The result is ordered by y, then x, without overlaps, and equal areas
// give equal lists. The inputs may overlap and come in any order.
Rects CombineRects(const Rects& a, const Rects& b, int mode)
{
    std::vector<LONG> ys;
    for (const Rects* list : {&a, &b})
        for (const RECT& rc : *list)
            if (rc.left < rc.right && rc.top < rc.bottom) {
                ys.push_back(rc.top);
                ys.push_back(rc.bottom);
            }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Rects out;
    std::size_t prevStart = 0, prevCount = 0;
    // Written as i + 1 < size because size - 1 would wrap around when both inputs are empty.
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        Spans sa = SpansIn(a, y0, y1), sb = SpansIn(b, y0, y1);
        std::vector<LONG> xs;
        for (auto& sp : sa) {
            xs.push_back(sp.first);
            xs.push_back(sp.second);
        }
        for (auto& sp : sb) {
            xs.push_back(sp.first);
            xs.push_back(sp.second);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        Spans band;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            // No span starts or ends between two neighbouring xs, so testing the left end decides
            // the whole interval. With RGN_XOR on the spans 0-10 and 5-15, the intervals 0-5 and
            // 10-15 stay and 5-10 is dropped.
            if (!Keep(mode, Inside(sa, xs[k]), Inside(sb, xs[k])))
                continue;
            if (!band.empty() && band.back().second == xs[k])
                band.back().second = xs[k + 1];
            else
                band.emplace_back(xs[k], xs[k + 1]);
        }
        // An empty band leaves prevStart alone. The gap is still noticed, because the earlier
        // band's bottom no longer equals the next y0.
        if (band.empty())
            continue;
        // Extend the band above when it touches and has the same spans.
        bool same = prevCount == band.size() && prevCount > 0 && out[prevStart].bottom == y0;
        for (std::size_t k = 0; same && k < band.size(); ++k)
            same = out[prevStart + k].left == band[k].first && out[prevStart + k].right == band[k].second;
        // Growing the earlier band instead of adding another keeps the list minimal. Without this,
        // one rectangle could come out as several, and ComplexityOf and EqualRgn would give
        // different answers for the same area.
        if (same) {
            for (std::size_t k = 0; k < band.size(); ++k)
                out[prevStart + k].bottom = y1;
            continue;
        }
        prevStart = out.size();
        prevCount = band.size();
        for (auto& sp : band)
            out.push_back(RECT{sp.first, y0, sp.second, y1});
    }
    return out;
}

// A union with nothing leaves the area as it is but turns overlapping or unordered rectangles into
// the banded form.
Rects Normalize(const Rects& in) { return CombineRects(in, {}, RGN_OR); }

RECT BoundsOf(const Rects& r)
{
    if (r.empty())
        return RECT{0, 0, 0, 0};
    // Starting from the first rectangle rather than from zeros keeps the origin out of the bounds
    // of a region that lies away from it.
    RECT b = r.front();
    for (const RECT& rc : r) {
        b.left = std::min(b.left, rc.left);
        b.top = std::min(b.top, rc.top);
        b.right = std::max(b.right, rc.right);
        b.bottom = std::max(b.bottom, rc.bottom);
    }
    return b;
}

// Judges by the number of rectangles, so the list must be in banded form: two touching halves of
// one rectangle would count as complex.
int ComplexityOf(const Rects& r) { return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }

// Takes the list by value, so the caller's own is untouched. Sums are formed in 64 bits, so they
// cannot overflow before Coord receives them.
Rects OffsetRects(Rects r, int dx, int dy)
{
    for (RECT& rc : r) {
        rc.left = Coord(LONGLONG(rc.left) + dx);
        rc.right = Coord(LONGLONG(rc.right) + dx);
        rc.top = Coord(LONGLONG(rc.top) + dy);
        rc.bottom = Coord(LONGLONG(rc.bottom) + dy);
    }
    return r;
}

bool RectsContain(const Rects& r, int x, int y)
{
    for (const RECT& rc : r)
        if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom)
            return true;
    return false;
}

namespace {
// Corners may come in any order: (10,10,0,0) is treated as (0,0,10,10).
Rects OrderedRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return OneRect(Coord(l), Coord(t), Coord(r), Coord(b));
}

// Sets the error itself, so callers simply return their own failure value. The callers hold the
// lock, as Lookup requires.
std::shared_ptr<Region> GetRegion(HRGN h)
{
    auto r = LookupAs<Region>(h, kRegion);
    if (!r)
        SetError(ERROR_INVALID_HANDLE);
    return r;
}
}  // namespace

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2)
{
    auto rgn = std::make_shared<Region>();
    rgn->rects = OrderedRect(x1, y1, x2, y2);
    return static_cast<HRGN>(Insert(rgn));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect)
{
    if (!lprect) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    Guard g(GdiMutex());
    auto rgn = GetRegion(hrgn);
    if (!rgn)
        return FALSE;
    rgn->rects = OrderedRect(left, top, right, bottom);
    return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    Guard g(GdiMutex());
    if (iMode < RGN_MIN || iMode > RGN_MAX) {
        SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // The destination must already exist, since it is overwritten, not created. It may also be one
    // of the sources, because CombineRects builds a separate list before the assignment.
    auto dst = GetRegion(hrgnDst);
    auto a = GetRegion(hrgnSrc1);
    if (!dst || !a)
        return ERROR;
    // RGN_COPY returns before the second source is looked up, so hrgnSrc2 may be null or invalid
    // in this mode.
    if (iMode == RGN_COPY) {
        dst->rects = a->rects;
        return ComplexityOf(dst->rects);
    }
    auto b = GetRegion(hrgnSrc2);
    if (!b)
        return ERROR;
    dst->rects = CombineRects(a->rects, b->rects, iMode);
    return ComplexityOf(dst->rects);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
    Guard g(GdiMutex());
    auto rgn = GetRegion(hrgn);
    if (!rgn)
        return ERROR;
    // Checking the bounds covers every rectangle inside them. A move that would take any side past
    // kCoordLimit is refused as a whole and leaves the region unchanged.
    RECT b = BoundsOf(rgn->rects);
    if (!rgn->rects.empty() && (std::abs(LONGLONG(b.left) + x) > kCoordLimit ||
                                std::abs(LONGLONG(b.right) + x) > kCoordLimit ||
                                std::abs(LONGLONG(b.top) + y) > kCoordLimit ||
                                std::abs(LONGLONG(b.bottom) + y) > kCoordLimit)) {
        SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    rgn->rects = OffsetRects(rgn->rects, x, y);
    return ComplexityOf(rgn->rects);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    Guard g(GdiMutex());
    auto rgn = GetRegion(hrgn);
    if (!rgn || !lprc) {
        if (rgn)
            SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    *lprc = BoundsOf(rgn->rects);
    return ComplexityOf(rgn->rects);
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2)
{
    Guard g(GdiMutex());
    auto a = GetRegion(hrgn1);
    auto b = GetRegion(hrgn2);
    if (!a || !b)
        return ERROR;
    if (a->rects.size() != b->rects.size())
        return FALSE;
    // Comparing the lists entry by entry works because the banded form gives equal areas the same
    // rectangles in the same order.
    for (std::size_t i = 0; i < a->rects.size(); ++i) {
        const RECT &x = a->rects[i], &y = b->rects[i];
        if (x.left != y.left || x.top != y.top || x.right != y.right || x.bottom != y.bottom)
            return FALSE;
    }
    return TRUE;
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
    Guard g(GdiMutex());
    auto rgn = GetRegion(hrgn);
    return rgn && RectsContain(rgn->rects, x, y);
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect)
{
    Guard g(GdiMutex());
    auto rgn = GetRegion(hrgn);
    if (!rgn || !lprect)
        return FALSE;
    // The test needs a shared area: a rectangle that only touches the region along an edge gives
    // an empty intersection, since right and bottom are exclusive.
    Rects r = OrderedRect(lprect->left, lprect->top, lprect->right, lprect->bottom);
    return !CombineRects(rgn->rects, r, RGN_AND).empty();
}

// ---------------------------------------------------------------- clipping

namespace {
// The clip region to start from when the DC has none: all it can show.
Rects& ClipOf(DC& dc)
{
    // hasClip separates "no clip region" from "a clip region that is empty", which hides
    // everything. The caller modifies the returned list in place, so the DC has a clip of its own
    // from here on.
    if (!dc.s.hasClip) {
        dc.s.clip = dc.DeviceBounds();
        dc.s.hasClip = true;
    }
    return dc.s.clip;
}

// Reports the complexity of what can actually be drawn, taken from EffectiveClip through
// GetClipBox, not of the clip list alone. The box is discarded, and the lock is simply taken
// again.
int ClipResult(const DC& dc)
{
    RECT dummy;
    return GetClipBox(static_cast<HDC>(dc.handle), &dummy);
}
}  // namespace

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return ERROR;
    if (mode < RGN_MIN || mode > RGN_MAX) {
        SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // A null region is allowed only with RGN_COPY and removes the clip, so hasClip goes back to
    // false.
    if (!hrgn) {
        if (mode != RGN_COPY) {
            SetError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        dc->s.hasClip = false;
        dc->s.clip.clear();
        return ClipResult(*dc);
    }
    auto rgn = GetRegion(hrgn);
    if (!rgn)
        return ERROR;
    if (mode == RGN_COPY) {
        // The rectangles are copied, so later changes to the region, or its deletion, do not
        // affect the DC. They are used without any origin shift, unlike the logical rectangles of
        // IntersectClipRect.
        dc->s.clip = rgn->rects;
        dc->s.hasClip = true;
    } else {
        Rects& clip = ClipOf(*dc);
        clip = CombineRects(clip, rgn->rects, mode);
    }
    return ClipResult(*dc);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return -1;
    auto rgn = GetRegion(hrgn);
    if (!rgn)
        return -1;
    // Returns 0 when the DC has no clip region and leaves the caller's region as it was; 1 means
    // the clip was copied into it, and -1 is an error.
    if (!dc->s.hasClip)
        return 0;
    rgn->rects = dc->s.clip;
    return 1;
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return ERROR;
    // Turns logical into shifted coordinates: with viewportOrg.x 20 and windowOrg.x 5, a left of
    // 10 becomes 25. Only the origins count; nothing is scaled.
    int dx = dc->s.viewportOrg.x - dc->s.windowOrg.x, dy = dc->s.viewportOrg.y - dc->s.windowOrg.y;
    Rects& clip = ClipOf(*dc);
    clip = CombineRects(clip, OrderedRect(Coord(left) + dx, Coord(top) + dy, Coord(right) + dx, Coord(bottom) + dy),
                        RGN_AND);
    return ClipResult(*dc);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return ERROR;
    int dx = dc->s.viewportOrg.x - dc->s.windowOrg.x, dy = dc->s.viewportOrg.y - dc->s.windowOrg.y;
    // With no clip set, the rectangle is cut out of the full device bounds that ClipOf puts in
    // place.
    Rects& clip = ClipOf(*dc);
    clip = CombineRects(clip, OrderedRect(Coord(left) + dx, Coord(top) + dy, Coord(right) + dx, Coord(bottom) + dy),
                        RGN_DIFF);
    return ClipResult(*dc);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return ERROR;
    // Without a clip region there is nothing to move, so none is created and the call only reports
    // the current state.
    if (dc->s.hasClip)
        dc->s.clip = OffsetRects(dc->s.clip, Coord(x), Coord(y));
    return ClipResult(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return ERROR;
    if (!lprect) {
        SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    Rects eff = dc->EffectiveClip();
    RECT b = BoundsOf(eff);
    // Handled apart so that an empty clip gives an all-zero box instead of one shifted by the
    // origins.
    if (eff.empty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // The clip is held in shifted coordinates, so the offsets that PtVisible and RectVisible add
    // are subtracted here to return a logical box.
    int dx = dc->DX(), dy = dc->DY();
    *lprect = RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
    return ComplexityOf(eff);
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return -1;
    // The point is shifted to match the clip before the test. A bad DC gives -1 above, which a
    // plain truth test would take for visible.
    return RectsContain(dc->EffectiveClip(), Coord(x) + dc->DX(), Coord(y) + dc->DY());
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc || !lprect)
        return FALSE;
    // The sides are shifted first and put in order afterwards, so a rectangle with swapped corners
    // works too. Any overlap is enough, however small.
    Rects r = OrderedRect(Coord(lprect->left) + dc->DX(), Coord(lprect->top) + dc->DY(),
                          Coord(lprect->right) + dc->DX(), Coord(lprect->bottom) + dc->DY());
    return !CombineRects(dc->EffectiveClip(), r, RGN_AND).empty();
}
