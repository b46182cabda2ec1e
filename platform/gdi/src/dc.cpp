// Device contexts: creation, selection, attributes, coordinates, the screen
// and the window manager's seam.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi_internal.h"
#include "kestrel/gdi_device.h"

namespace kestrel::gdi {

// The bitmap is shared and can outlive the DC, so its raw back pointer is cleared here, or it
// would dangle and later selections would see the bitmap as still in use. The comparison leaves
// alone a bitmap that some other DC has claimed, or one that was never claimed, such as a stock
// bitmap.
DC::~DC()
{
    if (bitmap && bitmap->selectedIn == this)
        bitmap->selectedIn = nullptr;
}

// Gives the drawable area relative to the DC's origin. The bitmap's rectangle is cut by the
// visible region while both are in bitmap coordinates, and only then shifted. A 100 by 50 bitmap
// with origin (10, 5) and no visible region yields (-10, -5) to (90, 45). The application's clip
// in s.clip is left out.
Rects DC::DeviceBounds() const
{
    Rects all = OneRect(0, 0, bitmap->width, bitmap->height);
    if (hasVisible)
        all = CombineRects(all, visible, RGN_AND);
    return OffsetRects(all, -origin.x, -origin.y);
}

// Gives the area drawing may touch, in bitmap coordinates: the bitmap, the visible region and the
// application's clip intersected. Paint starts from this result and GetPixel tests against it.
Rects DC::EffectiveClip() const
{
    Rects eff = OneRect(0, 0, bitmap->width, bitmap->height);
    if (hasVisible)
        eff = CombineRects(eff, visible, RGN_AND);
    // The application's clip is stored relative to the origin, unlike the visible region, so it is
    // shifted before the intersection. hasClip tells an empty clip, which stops all drawing, from
    // having no clip.
    if (s.hasClip)
        eff = CombineRects(eff, OffsetRects(s.clip, origin.x, origin.y), RGN_AND);
    return eff;
}

// Accepts screen, surface and memory DCs. It sets the error itself, so callers just return their
// own failure value when the result is null.
std::shared_ptr<DC> GetDCObject(HDC hdc)
{
    auto dc = LookupAs<DC>(hdc, kDC, kMemDC);
    if (!dc)
        SetError(ERROR_INVALID_HANDLE);
    return dc;
}

namespace {
// Atomic because GetDC, GetWindowDC and ReleaseDC read it without holding GdiMutex. The pointer is
// not owned here, so the provider has to outlive its registration and any call still running in
// it.
std::atomic<kestrel::WindowDCProvider*> g_provider{nullptr};

// A function-local static is built on first use, so it is ready even when called during another
// file's static initialisation.
std::mutex& ComposerMutex()
{
    static std::mutex m;
    return m;
}
// Read or swap the returned reference only while holding ComposerMutex.
std::function<void()>& Composer()
{
    static std::function<void()> composer;
    return composer;
}

// The composer is copied under the lock and called after it is released. It can therefore call
// SetScreenComposer without deadlock, and a swap on another thread cannot destroy it while it
// runs. A composer that has just been replaced may still finish one call.
void RunComposer()
{
    std::function<void()> composer;
    {
        std::lock_guard<std::mutex> l(ComposerMutex());
        composer = Composer();
    }
    if (composer)
        composer();
}

// Fills the pen, brush and font slots, which SelectObject and GetCurrentObject dereference without
// a null check. It neither inserts the DC in the handle table nor marks the bitmap as selected.
std::shared_ptr<DC> NewDC(bool memory, std::shared_ptr<Bitmap> bitmap)
{
    auto dc = std::make_shared<DC>(memory);
    dc->bitmap = std::move(bitmap);
    dc->s.pen = StockPen(BLACK_PEN);
    dc->s.brush = StockBrush(WHITE_BRUSH);
    dc->s.font = StockFont(SYSTEM_FONT);
    return dc;
}

// The screen and fromGetDC flags are what ReleaseDC looks for later. The beforeRead hook makes the
// composer run before screen pixels are read as a blit source or by GetPixel.
HDC NewScreenDC()
{
    Guard g(GdiMutex());
    auto dc = NewDC(false, Screen());
    // Checked before Insert, so no handle to a DC without a bitmap gets out.
    if (!dc->bitmap)
        return nullptr;
    dc->screen = true;
    dc->fromGetDC = true;
    dc->beforeRead = RunComposer;
    return static_cast<HDC>(Insert(dc));
}

// Set while a beforeRead hook runs on this thread. A hook that itself reads from a DC comes back
// into PrepareSource, and this flag stops the recursion without blocking hooks on other threads.
thread_local bool t_inHook = false;
}  // namespace

// Runs the DC's beforeRead hook so that its pixels are current. Call it before taking GdiMutex, as
// Blit and GetPixel do, because the hook may do long work or wait on other threads. A bad handle
// is ignored here and reported by the caller's own lookup.
void PrepareSource(HDC hdc)
{
    if (t_inHook)
        return;
    std::function<void()> hook;
    {
        // The hook is copied under the lock, so it stays callable even if another thread deletes
        // the DC before it runs.
        Guard g(GdiMutex());
        auto dc = LookupAs<DC>(hdc, kDC, kMemDC);
        if (dc)
            hook = dc->beforeRead;
    }
    if (!hook)
        return;
    t_inHook = true;
    hook();
    t_inHook = false;
}

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

// ------------------------------------------------------------------- seam

namespace kestrel {

// The size is worked out once, on the first call, so later changes to the environment variable
// have no effect.
SIZE ScreenSize()
{
    static const SIZE size = [] {
        SIZE s{1280, 1024};
        if (const char* env = std::getenv("KESTREL_SCREEN_SIZE")) {
            char* end = nullptr;
            long w = std::strtol(env, &end, 10);
            if (end && (*end == 'x' || *end == 'X')) {
                char* end2 = nullptr;
                long h = std::strtol(end + 1, &end2, 10);
                // For "1920x1080" the first strtol stops at the x with w = 1920, and the second
                // reads h = 1080 and must end at the terminator. Trailing text, a missing number,
                // zero, a negative value or a side above 16384 keeps the default of 1280 by 1024.
                if (end2 && *end2 == '\0' && w > 0 && h > 0 && w <= 16384 && h <= 16384)
                    s = SIZE{LONG(w), LONG(h)};
            }
        }
        return s;
    }();
    return size;
}

// Null means there is no screen bitmap. SelectObject refuses this bitmap, so the handle cannot be
// put into a memory DC.
HBITMAP ScreenBitmap()
{
    auto bm = Screen();
    return bm ? static_cast<HBITMAP>(bm->handle) : nullptr;
}

// Returns the previous provider so that a caller can put it back. Passing null makes GetDC and
// GetWindowDC fail again for non-null windows.
WindowDCProvider* SetWindowDCProvider(WindowDCProvider* provider) { return g_provider.exchange(provider); }

// After the swap the parameter holds the previous composer, which is returned. An empty function
// turns composing off, since RunComposer tests for it.
std::function<void()> SetScreenComposer(std::function<void()> composer)
{
    std::lock_guard<std::mutex> l(ComposerMutex());
    std::swap(Composer(), composer);
    return composer;
}

// Makes a DC that draws straight onto an existing bitmap. The bitmap's selectedIn is not set, so
// several surface DCs can share one target. The origin and visible region are in that bitmap's
// coordinates.
HDC CreateSurfaceDC(HBITMAP target, POINT origin, HRGN visible, HWND window, std::function<void()> beforeRead)
{
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(target, kBitmap);
    if (!bm) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = NewDC(false, bm);
    dc->origin = POINT{Coord(origin.x), Coord(origin.y)};
    dc->window = window;
    dc->beforeRead = std::move(beforeRead);
    // A null region sets no visible limit. A bad region handle fails before Insert, so the
    // half-built DC is simply dropped. The rectangles are copied, and the caller's region is not
    // needed afterwards.
    if (visible) {
        auto rgn = LookupAs<Region>(visible, kRegion);
        if (!rgn) {
            SetError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        dc->hasVisible = true;
        dc->visible = rgn->rects;
    }
    return static_cast<HDC>(Insert(dc));
}

// Moves a surface DC and replaces its visible region in one step under the lock. Selected objects,
// colours and the clip are kept, and since the clip is relative to the origin it moves along. A
// null region removes the visible limit.
BOOL SetSurfaceDCOrigin(HDC hdc, POINT origin, HRGN visible)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (dc->memory) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The new rectangles are collected in a local first, so a bad region handle leaves the DC's
    // origin and visible region as they were.
    Rects rects;
    if (visible) {
        auto rgn = LookupAs<Region>(visible, kRegion);
        if (!rgn) {
            SetError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        rects = rgn->rects;
    }
    dc->origin = POINT{Coord(origin.x), Coord(origin.y)};
    dc->hasVisible = visible != nullptr;
    dc->visible = std::move(rects);
    return TRUE;
}

}  // namespace kestrel

// A null window means the whole screen. Other windows go to the provider, which is called without
// GdiMutex held by this function.
HDC WINAPI GetDC(HWND hWnd)
{
    if (!hWnd)
        return NewScreenDC();
    if (auto* provider = g_provider.load())
        return provider->GetDC(hWnd);
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// Differs from GetDC only in the provider method it calls. With a null window both return the same
// kind of screen DC.
HDC WINAPI GetWindowDC(HWND hWnd)
{
    if (!hWnd)
        return NewScreenDC();
    if (auto* provider = g_provider.load())
        return provider->GetWindowDC(hWnd);
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// Screen DCs are released here and the window argument is not checked for them. The lookup asks
// for kDC alone, so a memory DC is never removed by this path. Other handles go to the provider,
// and without one the result is 0.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    {
        // The lock is scoped to this block so that the provider is called without it.
        Guard g(GdiMutex());
        auto dc = LookupAs<DC>(hDC, kDC);
        if (dc && dc->screen && dc->fromGetDC) {
            Remove(hDC);
            return 1;
        }
    }
    if (auto* provider = g_provider.load())
        return provider->ReleaseDC(hWnd, hDC);
    return 0;
}

HWND WINAPI WindowFromDC(HDC hDC)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hDC);
    return dc ? dc->window : nullptr;
}

// --------------------------------------------------------- creation, state

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    Guard g(GdiMutex());
    // A null handle is accepted, while any other must name a live DC. That DC is only checked:
    // none of its attributes pass to the new one, which starts with the stock objects and the
    // default bitmap.
    if (hdc && !GetDCObject(hdc))
        return nullptr;
    auto dc = NewDC(true, DefaultBitmap());
    return static_cast<HDC>(Insert(dc));
}

// Removing the handle drops the table's reference. The DC's destructor then frees its bitmap for
// selection elsewhere, once no other reference is left.
BOOL WINAPI DeleteDC(HDC hdc)
{
    Guard g(GdiMutex());
    if (!GetDCObject(hdc))
        return FALSE;
    Remove(hdc);
    return TRUE;
}

// Only the state in s is copied. The selected bitmap, the origin and the visible region lie
// outside it and are not saved. The returned level counts from 1, and the copied pointers keep the
// saved pen, brush and font alive.
int WINAPI SaveDC(HDC hdc)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->s);
    return int(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // A negative argument counts back from the newest save. With three saved states, -1 gives
    // level 3 and -3 gives level 1, while -4 gives 0 and is refused.
    int level = nSavedDC < 0 ? int(dc->saved.size()) + nSavedDC + 1 : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > int(dc->saved.size())) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Restoring level 2 of 3 copies saved[1] and shrinks the stack to one entry. The restored
    // level and those above it are gone, and the next SaveDC returns 2 again.
    dc->s = dc->saved[std::size_t(level - 1)];
    dc->saved.resize(std::size_t(level - 1));
    return TRUE;
}

// Returns the handle of the object it replaces, so that the caller can select it back. Regions are
// the exception. A failure leaves the DC's selection unchanged.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return nullptr;
    auto o = Lookup(h);
    if (!o) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    switch (o->type) {
    case kPen:
    case kExtPen: {
        // The old handle is read before the slot is overwritten, because the assignment may drop
        // the last reference to the old pen.
        HGDIOBJ prev = dc->s.pen->handle;
        dc->s.pen = std::static_pointer_cast<Pen>(o);
        return prev;
    }
    case kBrush: {
        HGDIOBJ prev = dc->s.brush->handle;
        dc->s.brush = std::static_pointer_cast<Brush>(o);
        return prev;
    }
    case kFont: {
        HGDIOBJ prev = dc->s.font->handle;
        dc->s.font = std::static_pointer_cast<Font>(o);
        return prev;
    }
    case kBitmap: {
        auto bm = std::static_pointer_cast<Bitmap>(o);
        // Only memory DCs take bitmaps, and a bitmap is in one DC at a time.
        if (!dc->memory || (bm->selectedIn && bm->selectedIn != dc.get()) || bm.get() == Screen().get()) {
            SetError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        HGDIOBJ prev = dc->bitmap->handle;
        // The old bitmap is released before the new one is claimed, so selecting the bitmap
        // already in this DC ends with it still claimed. Stock bitmaps are never claimed, which
        // lets the default bitmap sit in many memory DCs at once.
        if (dc->bitmap->selectedIn == dc.get())
            dc->bitmap->selectedIn = nullptr;
        dc->bitmap = bm;
        if (!bm->stock)
            bm->selectedIn = dc.get();
        return prev;
    }
    // The result is SelectClipRgn's integer region code cast to a handle type, not an object to
    // select back later.
    case kRegion:
        return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    default:
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return nullptr;
    // Both pen types share one slot, so either constant returns the current pen, whichever kind it
    // is.
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return dc->s.pen->handle;
    case OBJ_BRUSH:
        return dc->s.brush->handle;
    case OBJ_FONT:
        return dc->s.font->handle;
    case OBJ_BITMAP:
        return dc->bitmap->handle;
    default:
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    Guard g(GdiMutex());
    if (!GetDCObject(hdc))
        return 0;
    // The DC is only checked for validity. Screen, surface and memory DCs all report the same
    // figures.
    SIZE screen = kestrel::ScreenSize();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at 96 pixels per inch: 25.4 / 96 is written as 254 / 960 to stay in
        // integers. A width of 1280 gives 338, with the fraction dropped.
        return int(screen.cx * 254 / 960);
    case VERTSIZE:
        return int(screen.cy * 254 / 960);
    case HORZRES:
    case DESKTOPHORZRES:
        return int(screen.cx);
    case VERTRES:
    case DESKTOPVERTRES:
        return int(screen.cy);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the two values above: the square root of 36 * 36 + 36 * 36 is about 51.
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    case BLTALIGNMENT:
        return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB;
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA | SB_GRAD_RECT;
    default:
        return 0;
    }
}

// -------------------------------------------------------------- attributes

namespace {
// Looks up the DC and runs f on it while GdiMutex is held, so f sees and changes the state as one
// step. The failure value takes f's own return type, which keeps both returns the same type for
// the deduced result.
template <class F>
auto WithDC(HDC hdc, decltype(std::declval<F>()(std::declval<DC&>())) failure, F f)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return failure;
    return f(*dc);
}

// T is deduced from both arguments, so the value must have exactly the slot's type.
template <class T>
T Exchange(T& slot, T value)
{
    T prev = slot;
    slot = value;
    return prev;
}
}  // namespace

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    // Clearing the top byte drops any palette flags, so 0x02FF0000 is stored as 0x00FF0000. It
    // also means that a stored colour can never equal CLR_INVALID, the failure value.
    return WithDC(hdc, COLORREF(CLR_INVALID), [&](DC& dc) { return Exchange(dc.s.bkColor, color & 0x00FFFFFF); });
}
COLORREF WINAPI GetBkColor(HDC hdc)
{
    return WithDC(hdc, COLORREF(CLR_INVALID), [](DC& dc) { return dc.s.bkColor; });
}
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    return WithDC(hdc, COLORREF(CLR_INVALID), [&](DC& dc) { return Exchange(dc.s.textColor, color & 0x00FFFFFF); });
}
COLORREF WINAPI GetTextColor(HDC hdc)
{
    return WithDC(hdc, COLORREF(CLR_INVALID), [](DC& dc) { return dc.s.textColor; });
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    return WithDC(hdc, 0, [&](DC& dc) {
        // A bad mode leaves the old one in place. Returning 0 is unambiguous because neither valid
        // mode is 0.
        if (mode != TRANSPARENT && mode != OPAQUE) {
            SetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return Exchange(dc.s.bkMode, mode);
    });
}
int WINAPI GetBkMode(HDC hdc)
{
    return WithDC(hdc, 0, [](DC& dc) { return dc.s.bkMode; });
}

int WINAPI SetROP2(HDC hdc, int rop2)
{
    return WithDC(hdc, 0, [&](DC& dc) {
        // ApplyRop2 turns this number into a four-bit code by subtracting 1, so it has to stay
        // within the sixteen defined operations.
        if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
            SetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return Exchange(dc.s.rop2, rop2);
    });
}
int WINAPI GetROP2(HDC hdc)
{
    return WithDC(hdc, 0, [](DC& dc) { return dc.s.rop2; });
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    // Bits outside TA_MASK are dropped rather than refused. Failure is GDI_ERROR, because 0 is a
    // valid alignment.
    return WithDC(hdc, UINT(GDI_ERROR), [&](DC& dc) { return Exchange(dc.s.textAlign, align & TA_MASK); });
}
UINT WINAPI GetTextAlign(HDC hdc)
{
    return WithDC(hdc, UINT(GDI_ERROR), [](DC& dc) { return dc.s.textAlign; });
}

int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    return WithDC(hdc, 0, [&](DC& dc) {
        // The mode is stored and reported back. Blit does not consult it and takes the nearest
        // pixel in each case.
        if (mode < BLACKONWHITE || mode > HALFTONE) {
            SetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return Exchange(dc.s.stretchMode, mode);
    });
}
int WINAPI GetStretchBltMode(HDC hdc)
{
    return WithDC(hdc, 0, [](DC& dc) { return dc.s.stretchMode; });
}

// Only MM_TEXT is drawn; the scaled modes are refused rather than ignored.
int WINAPI SetMapMode(HDC hdc, int mode)
{
    return WithDC(hdc, 0, [&](DC& dc) {
        // Numbers that are no mapping mode and real modes that are not drawn get different error
        // codes, so a caller can tell them apart.
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
            SetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (mode != MM_TEXT) {
            SetError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        return Exchange(dc.s.mapMode, mode);
    });
}
int WINAPI GetMapMode(HDC hdc)
{
    return WithDC(hdc, 0, [](DC& dc) { return dc.s.mapMode; });
}

namespace {
// One body for the viewport, window and brush origins, with the member pointer choosing which. The
// old point goes to prev, if given, before the change. From (10, 20), a relative move by (5, -5)
// stores (15, 15) and reports (10, 20).
BOOL SetPoint(HDC hdc, POINT DCState::*member, int x, int y, bool relative, LPPOINT prev)
{
    return WithDC(hdc, FALSE, [&](DC& dc) {
        POINT& p = dc.s.*member;
        if (prev)
            *prev = p;
        // The sums are made in 64 bits, so a large offset cannot overflow before Coord brings it
        // into range.
        if (relative)
            p = POINT{Coord(LONGLONG(p.x) + x), Coord(LONGLONG(p.y) + y)};
        else
            p = POINT{Coord(x), Coord(y)};
        return TRUE;
    });
}
// Unlike the optional prev of SetPoint, the output pointer is required here.
BOOL GetPoint(HDC hdc, POINT DCState::*member, LPPOINT out)
{
    return WithDC(hdc, FALSE, [&](DC& dc) {
        if (!out) {
            SetError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *out = dc.s.*member;
        return TRUE;
    });
}
}  // namespace

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetPoint(hdc, &DCState::viewportOrg, x, y, false, lppt);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetPoint(hdc, &DCState::viewportOrg, x, y, true, lppt);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DCState::viewportOrg, lppoint); }
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetPoint(hdc, &DCState::windowOrg, x, y, false, lppt);
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetPoint(hdc, &DCState::windowOrg, x, y, true, lppt);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DCState::windowOrg, lppoint); }
// BrushSampler reads this origin when it is built, so a change affects patterns in later drawing
// calls only.
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetPoint(hdc, &DCState::brushOrg, x, y, false, lppt);
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) { return GetPoint(hdc, &DCState::brushOrg, lppt); }

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c)
{
    return WithDC(hdc, FALSE, [&](DC& dc) {
        // A count of zero succeeds even with a null pointer, since no point is touched.
        if (c < 0 || (c > 0 && !lppt)) {
            SetError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        for (int i = 0; i < c; ++i) {
            // With viewport origin 10 and window origin 3, logical 5 becomes 12. The sum is made
            // in 64 bits before Coord limits it.
            lppt[i].x = Coord(LONGLONG(lppt[i].x) + dc.s.viewportOrg.x - dc.s.windowOrg.x);
            lppt[i].y = Coord(LONGLONG(lppt[i].y) + dc.s.viewportOrg.y - dc.s.windowOrg.y);
        }
        return TRUE;
    });
}

// Reverses LPtoDP: with viewport origin 10 and window origin 3, device 12 goes back to 5. A point
// that Coord had to limit on the way does not come back to its first value.
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c)
{
    return WithDC(hdc, FALSE, [&](DC& dc) {
        if (c < 0 || (c > 0 && !lppt)) {
            SetError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        for (int i = 0; i < c; ++i) {
            lppt[i].x = Coord(LONGLONG(lppt[i].x) - dc.s.viewportOrg.x + dc.s.windowOrg.x);
            lppt[i].y = Coord(LONGLONG(lppt[i].y) - dc.s.viewportOrg.y + dc.s.windowOrg.y);
        }
        return TRUE;
    });
}
