// The screen DC, the window manager's seam, and drawing from many threads.
#include <atomic>
#include <thread>
#include <vector>

#include <kestrel/gdi_device.h>

#include "GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

// Drives the screen DC, window DCs and memory DCs through GDI calls and checks the results by
// reading pixels back. Two hooks are swapped in and put back by the tests: a composer that paints
// the screen just before it is read, and a provider that answers GetDC, GetWindowDC and ReleaseDC
// for windows. The provider hands out DCs over one bitmap, so what is drawn through a client DC
// can be read through a whole-window DC. The threaded test shares only an atomic counter.
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(GdiScreen, ScreenDCHasTheConfiguredSizeAndComposesBeforeReads)
{
    SIZE size = kestrel::ScreenSize();
    EXPECT_EQ(size.cx, 640);
    EXPECT_EQ(size.cy, 480);
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT box{};
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 640);
    EXPECT_EQ(box.bottom, 480);
    EXPECT_EQ(GetObjectType(screen), DWORD(OBJ_DC));

    // The composer paints "what is on screen" just before it is read.
    std::atomic<int> runs{0};
    auto previous = kestrel::SetScreenComposer([&] {
        // The run count goes into the blue channel, so a pixel tells which run painted it: 10
        // after the first read, 20 after the second.
        ++runs;
        HDC dc = GetDC(nullptr);
        HBRUSH b = CreateSolidBrush(RGB(0, 0, runs * 10));
        RECT r{100, 100, 110, 110};
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(nullptr, dc);
    });
    Canvas shot(10, 10);
    // With the screen as the source this is a read, so it runs the composer once. The composer's
    // own drawing must not start another run.
    ASSERT_TRUE(BitBlt(shot.dc, 0, 0, 10, 10, screen, 100, 100, SRCCOPY));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(shot.At(5, 5), RGB(0, 0, 10));
    EXPECT_EQ(GetPixel(screen, 105, 105), RGB(0, 0, 20));
    // Drawing onto the screen does not compose.
    RECT r{0, 0, 1, 1};
    FillRect(screen, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    BitBlt(screen, 1, 1, 2, 2, shot.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(runs.load(), 2);
    // The composer captures a local by reference, so it has to go before the test returns.
    kestrel::SetScreenComposer(previous);

    // The screen bitmap belongs to GDI.
    EXPECT_TRUE(DeleteObject(kestrel::ScreenBitmap()));
    // The delete reports success, yet the bitmap lives on.
    EXPECT_EQ(GetObjectType(kestrel::ScreenBitmap()), DWORD(OBJ_BITMAP));
    EXPECT_EQ(SelectObject(screen, shot.bitmap), nullptr);  // not a memory DC
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(GetObjectType(screen), 0u);
}

class FakeWindows : public kestrel::WindowDCProvider {
public:
    HWND window = reinterpret_cast<HWND>(0x10010);
    // Backs both kinds of DC. The test deletes it, not this class.
    HBITMAP surface = CreateBitmap(50, 50, 1, 32, nullptr);
    int released = 0;

    HDC GetDC(HWND hwnd) override
    {
        if (hwnd != window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The client area sits at (10, 20) of the window's surface; the
        // right part of it is covered by another window.
        HRGN visible = CreateRectRgn(10, 20, 30, 40);
        // Client (0, 0) maps to surface (10, 20), and the region is in surface coordinates. The
        // client therefore sees a clip box of 30 - 10 by 40 - 20, that is (0, 0)-(20, 20).
        HDC dc = kestrel::CreateSurfaceDC(surface, POINT{10, 20}, visible, hwnd);
        DeleteObject(visible);
        return dc;
    }
    HDC GetWindowDC(HWND hwnd) override { return kestrel::CreateSurfaceDC(surface, POINT{0, 0}, nullptr, hwnd); }
    int ReleaseDC(HWND, HDC hdc) override
    {
        ++released;
        return DeleteDC(hdc) ? 1 : 0;
    }
};

TEST(GdiScreen, WindowDCsComeFromTheWindowManager)
{
    FakeWindows windows;
    auto* previous = kestrel::SetWindowDCProvider(&windows);
    HDC dc = GetDC(windows.window);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), windows.window);
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);

    HBRUSH red = CreateSolidBrush(kRed);
    // Much larger than the visible part, so only clipping can keep the fill to 20 by 20 pixels.
    RECT all{-100, -100, 100, 100};
    FillRect(dc, &all, red);
    EXPECT_FALSE(DeleteObject(windows.surface));  // a DC draws on it

    // Read the surface back through the whole-window DC.
    HDC whole = GetWindowDC(windows.window);
    EXPECT_EQ(GetPixel(whole, 10, 20), kRed);
    // The last visible pixel, as the region's right and bottom edges, 30 and 40, are exclusive.
    EXPECT_EQ(GetPixel(whole, 29, 39), kRed);
    EXPECT_NE(GetPixel(whole, 30, 20), kRed);  // covered
    EXPECT_NE(GetPixel(whole, 9, 20), kRed);   // outside the client area
    EXPECT_EQ(ReleaseDC(windows.window, whole), 1);

    // A moved window: new origin and visible part.
    EXPECT_TRUE(kestrel::SetSurfaceDCOrigin(dc, POINT{0, 0}, nullptr));
    // With the origin moved and no region, client (0, 0) is now the surface's own corner, which
    // the old clip shut out.
    RECT corner{0, 0, 1, 1};
    FillRect(dc, &corner, HBRUSH(GetStockObject(BLACK_BRUSH)));
    HDC check = GetWindowDC(windows.window);
    EXPECT_EQ(GetPixel(check, 0, 0), RGB(0, 0, 0));
    ReleaseDC(windows.window, check);

    EXPECT_EQ(ReleaseDC(windows.window, dc), 1);
    // The releases of whole, check and dc. With the last one gone, the surface can be deleted.
    EXPECT_EQ(windows.released, 3);
    EXPECT_TRUE(DeleteObject(windows.surface));
    SetLastError(0);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x999)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Takes the provider out while it still exists; the returned pointer shows that it was
    // installed until now.
    EXPECT_EQ(kestrel::SetWindowDCProvider(previous), &windows);
    DeleteObject(red);
}

TEST(GdiScreen, ThreadsDrawOnTheirOwnDCsAtOnce)
{
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &good] {
            // For t from 0 to 5 red runs from 0 to 200 and green from 255 to 55, so each thread
            // has its own colour.
            COLORREF color = RGB(t * 40, 255 - t * 40, 7);
            bool ok = true;
            for (int round = 0; round < 20 && ok; ++round) {
                Canvas c(64, 32);
                HBRUSH b = CreateSolidBrush(color);
                RECT r{0, 0, 32, 32};
                FillRect(c.dc, &r, b);
                RECT text{32, 0, 64, 32};
                DrawTextW(c.dc, u"Thread", -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
                // The text stays in the right half and cannot change the 1024 filled pixels.
                // InkBounds takes the fill colour as background here, so the first differing
                // column must be 32 or later.
                ok = c.Count(color) == 32 * 32 && c.InkBounds(color).left >= 32;
                DeleteObject(b);
            }
            // Adds 1 only if every round passed, as the loop stops at the first failure.
            good += ok;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), kThreads);
}

}  // namespace
