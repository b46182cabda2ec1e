// Update regions, WM_PAINT and the device-context seam.
#include <gtest/gtest.h>

#include "kestrel/user_paint.h"
#include "UserTestSupport.h"

using namespace usertest;

namespace {

// One entry for each WM_PAINT that Painter receives, in order of arrival. rect and erase are
// copied out because the PAINTSTRUCT lives on the handler's stack. dc has already gone through
// EndPaint when a test reads it, so it is good for comparing only, not for drawing.
struct Painted {
    HWND hwnd;
    RECT rect;
    BOOL erase;
    HDC dc;
};
std::vector<Painted> g_painted;
// While this is false, Painter leaves WM_PAINT without calling BeginPaint, so the update region
// survives and the message is produced again. It is shared by every test here, so a test that
// clears it has to set it back.
bool g_validate = true;

LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        if (!g_validate) {
            g_painted.push_back({h, {}, FALSE, nullptr});
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_painted.push_back({h, ps.rcPaint, ps.fErase, dc});
        EndPaint(h, &ps);
        return 0;
    }
    if (m == WM_ERASEBKGND)
        return 0;  // leaves the erasing to WM_PAINT
    return DefWindowProcW(h, m, w, l);
}

HWND MakePainter(DWORD style, HWND parent = nullptr, int x = 0, int y = 0, int cx = 200, int cy = 100)
{
    // The static local runs its initializer once, so the class is registered on the first call and
    // later calls reuse it. Registering the same class name again would fail.
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Painter;
        wc.lpszClassName = u"KestrelTestPainter";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"KestrelTestPainter", u"", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

// Reads and dispatches until the queue is empty; the messages read.
std::vector<UINT> Drain()
{
    std::vector<UINT> seen;
    MSG msg;
    // The bound of 100 ends the loop even if a window never validates, since PeekMessageW would
    // then return WM_PAINT without end.
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        seen.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    return seen;
}

}  // namespace

TEST(Paint, ComesWhenTheQueueIsEmptyAndOnlyUntilValidated)
{
    HWND w = MakePainter(WS_POPUP | WS_VISIBLE);
    // A new visible window has a paint of its own pending. It is handled and forgotten here, so
    // that the later counts cover only the two rectangles below.
    Drain();
    g_painted.clear();
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 90};
    // The two areas merge into one paint whose rcPaint is their bounding box: left min(10, 50) =
    // 10, top min(10, 40) = 10, right max(20, 60) = 60, bottom max(20, 90) = 90. One TRUE among
    // the erase arguments is enough to request erasing.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    // Posted after the invalidation and still read first, because WM_PAINT is generated only once
    // no posted message is waiting.
    PostMessageW(w, WM_USER, 0, 0);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_PAINT}));
    ASSERT_EQ(g_painted.size(), 1u);
    EXPECT_EQ(g_painted[0].rect.left, 10);
    EXPECT_EQ(g_painted[0].rect.top, 10);
    EXPECT_EQ(g_painted[0].rect.right, 60);
    EXPECT_EQ(g_painted[0].rect.bottom, 90);
    EXPECT_TRUE(g_painted[0].erase);  // WM_ERASEBKGND said it did not erase
#if __has_include(<wingdi.h>)
    EXPECT_NE(g_painted[0].dc, nullptr);  // the drawing layer hands out the DC
#else
    EXPECT_EQ(g_painted[0].dc, nullptr);  // no drawing layer in this build
#endif

    // Not validated: WM_PAINT keeps coming.
    g_validate = false;
    InvalidateRect(w, nullptr, FALSE);
    MSG msg;
    // PM_REMOVE does not take WM_PAINT away for good; only emptying the update region does. The
    // second peek therefore finds the message again after the dispatch.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    g_validate = true;
    // A null rectangle validates the whole client area without painting, which ends the
    // repetition.
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // Hidden windows get no WM_PAINT until shown.
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_TRUE(Drain().empty());
    RECT u{};
    // The invalid area is remembered while the window is hidden; only the message is held back.
    // That is why showing the window yields a paint below.
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    DestroyWindow(w);
}

TEST(Paint, ParentsFirstAndUpdateWindowAtOnce)
{
    HWND parent = MakePainter(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
    HWND child = MakePainter(WS_CHILD | WS_VISIBLE, parent, 10, 10, 50, 50);
    Drain();
    g_painted.clear();
    // The child is invalidated before its parent, so the order checked below cannot simply be the
    // order of these calls.
    InvalidateRect(child, nullptr, FALSE);
    InvalidateRect(parent, nullptr, FALSE);
    Drain();
    ASSERT_EQ(g_painted.size(), 2u);
    EXPECT_EQ(g_painted[0].hwnd, parent);
    EXPECT_EQ(g_painted[1].hwnd, child);

    g_painted.clear();
    RECT r{0, 0, 5, 5};
    InvalidateRect(child, &r, FALSE);
    UpdateWindow(parent);  // paints the child too, without the queue
    ASSERT_EQ(g_painted.size(), 1u);
    EXPECT_EQ(g_painted[0].hwnd, child);
    EXPECT_TRUE(Drain().empty());

    // RedrawWindow reaches the children with RDW_ALLCHILDREN.
    g_painted.clear();
    // RDW_UPDATENOW paints before the call returns, so the count is checked without a Drain in
    // between.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(g_painted.size(), 2u);
    DestroyWindow(parent);
}

namespace {

std::vector<HWND> g_released, g_destroyed;

// The value is never dereferenced here. It only has to be non-null and recognizable when it turns
// up in Painted::dc.
HDC FakeBegin(HWND, const RECT*) { return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4321)); }
void FakeEnd(HWND h, HDC) { g_released.push_back(h); }
void FakeDestroyed(HWND h) { g_destroyed.push_back(h); }

}  // namespace

TEST(Paint, DeviceContextsComeFromTheDrawingLayer)
{
    kestrel::PaintDeviceHooks hooks;
    hooks.beginPaint = FakeBegin;
    hooks.endPaint = FakeEnd;
    hooks.windowDestroyed = FakeDestroyed;
    // Messages still pending are dispatched under the previous hooks, so their paints do not reach
    // the fakes.
    Drain();
    // Kept so that the last line can put the earlier hooks back for the tests that follow in this
    // process.
    kestrel::PaintDeviceHooks before = kestrel::GetPaintDeviceHooks();  // the drawing layer's, if built
    kestrel::SetPaintDeviceHooks(&hooks);
    g_released.clear();
    g_destroyed.clear();
    HWND w = MakePainter(WS_POPUP | WS_VISIBLE);
    // Cleared after creation and before Drain, so the single paint counted below is the window's
    // first one, delivered through the queue.
    g_painted.clear();
    Drain();
    ASSERT_EQ(g_painted.size(), 1u);
    EXPECT_EQ(g_painted[0].dc, reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4321)));
    EXPECT_EQ(g_released, std::vector<HWND>{w});
    DestroyWindow(w);
    EXPECT_EQ(g_destroyed, std::vector<HWND>{w});
    kestrel::SetPaintDeviceHooks(&before);
}
