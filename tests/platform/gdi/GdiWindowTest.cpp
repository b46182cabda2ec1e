// Window surfaces: BeginPaint and GetDC on real windows, children drawing
// into their top-level window, and the screen showing the windows.
#include <vector>

#include <kestrel/gdi_device.h>

#include "GdiTestSupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Each window paints itself in the colour kept in its user data.
LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
            HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
            RECT all{-1000, -1000, 1000, 1000};  // the DC's clip keeps it in the window
            FillRect(dc, &all, b);
            DeleteObject(b);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterSolid()
{
    static bool done = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = SolidProc;
        wc.lpszClassName = u"GdiTestSolid";
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

HWND Solid(COLORREF color, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex = 0)
{
    HWND hwnd = CreateWindowExW(ex, u"GdiTestSolid", u"Solid", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(color));
    return hwnd;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

COLORREF ScreenAt(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

TEST(GdiWindow, PaintedWindowsShowOnTheScreenWhereTheyAre)
{
    RegisterSolid();
    HWND low = Solid(kRed, WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    HWND high = Solid(kBlue, WS_POPUP | WS_VISIBLE, 60, 40, 100, 80);
    HWND hidden = Solid(kGreen, WS_POPUP, 300, 300, 50, 50);
    ASSERT_TRUE(low && high && hidden);
    Pump();
    UpdateWindow(hidden);  // hidden: keeps its own pixels, not shown

    EXPECT_EQ(ScreenAt(20, 20), kRed);
    EXPECT_EQ(ScreenAt(70, 50), kBlue);   // the higher window covers the lower
    EXPECT_EQ(ScreenAt(159, 119), kBlue);
    EXPECT_EQ(ScreenAt(5, 5), COLORREF(GetSysColor(COLOR_DESKTOP)));
    EXPECT_EQ(ScreenAt(310, 310), COLORREF(GetSysColor(COLOR_DESKTOP)));

    // Moving a window moves it on the screen; its pixels come along.
    SetWindowPos(high, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    EXPECT_EQ(ScreenAt(70, 50), kRed);
    EXPECT_EQ(ScreenAt(210, 210), kBlue);

    // Raising the lower window puts it on top where they overlap.
    SetWindowPos(high, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(ScreenAt(70, 50), kRed);

    ShowWindow(low, SW_HIDE);
    EXPECT_EQ(ScreenAt(20, 20), COLORREF(GetSysColor(COLOR_DESKTOP)));
    HDC dc = GetDC(low);  // a hidden top-level window still has its pixels
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
    EXPECT_EQ(ReleaseDC(low, dc), 1);
    EXPECT_EQ(ReleaseDC(low, dc), 0);  // not twice

    DestroyWindow(low);
    DestroyWindow(high);
    DestroyWindow(hidden);
    EXPECT_EQ(ScreenAt(70, 50), COLORREF(GetSysColor(COLOR_DESKTOP)));
}

TEST(GdiWindow, ChildrenDrawIntoTheirTopLevelWindowClipped)
{
    RegisterSolid();
    HWND top = Solid(kRed, WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
    HWND child = Solid(kBlue, WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, top);
    HWND grand = Solid(kGreen, WS_CHILD | WS_VISIBLE, 50, 30, 40, 40, child);  // sticks out of its parent
    ASSERT_TRUE(top && child && grand);
    Pump();

    // The client DC starts at the client origin and is clipped to what shows.
    HDC dc = GetDC(child);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), child);
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(gdi_test::Str(box), "(0,0)-(60,40)");
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dc, 55, 35), kGreen);  // the grandchild's pixels, read through its parent
    ReleaseDC(child, dc);

    HDC whole = GetWindowDC(top);
    EXPECT_EQ(GetPixel(whole, 10, 10), kRed);
    EXPECT_EQ(GetPixel(whole, 25, 25), kBlue);
    EXPECT_EQ(GetPixel(whole, 75, 55), kGreen);
    EXPECT_EQ(GetPixel(whole, 95, 55), kRed);  // outside the child: the grandchild is cut off
    ReleaseDC(top, whole);

    // Painting leaves the children out, so the parent repainting later does
    // not cover them; GetDC cuts them out only with WS_CLIPCHILDREN.
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(ScreenAt(25, 25), kBlue);
    EXPECT_EQ(ScreenAt(75, 55), kGreen);
    SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) | WS_CLIPCHILDREN);
    HDC clipped = GetDC(top);
    EXPECT_EQ(GetPixel(clipped, 25, 25), CLR_INVALID);
    EXPECT_EQ(GetPixel(clipped, 10, 10), kRed);
    ReleaseDC(top, clipped);

    // A hidden child draws nowhere, and what it uncovered is its parent's again.
    ShowWindow(child, SW_HIDE);
    HDC hiddenDC = GetDC(child);
    GetClipBox(hiddenDC, &box);
    EXPECT_TRUE(IsRectEmpty(&box));
    ReleaseDC(child, hiddenDC);
    Pump();
    EXPECT_EQ(ScreenAt(25, 25), kRed);

    DestroyWindow(top);
}

TEST(GdiWindow, FramesEraseAndResize)
{
    RegisterSolid();
    // A captioned window with a client edge.
    HWND framed = CreateWindowExW(WS_EX_CLIENTEDGE, u"GdiTestSolid", u"Framed", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                  100, 100, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(framed);
    SetWindowLongPtrW(framed, GWLP_USERDATA, LONG_PTR(kGreen));
    Pump();
    RECT wr, cr;
    GetWindowRect(framed, &wr);
    GetClientRect(framed, &cr);
    POINT o{0, 0};
    ClientToScreen(framed, &o);
    ASSERT_GT(o.y - wr.top, 10);  // a caption above the client area
    EXPECT_EQ(ScreenAt(o.x + 1, o.y + 1), kGreen);
    EXPECT_EQ(ScreenAt(wr.left + (wr.right - wr.left) / 2, wr.top + (o.y - wr.top) / 2),
              COLORREF(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_NE(ScreenAt(o.x - 1, o.y + 5), kGreen);  // the client edge

    // Growing the window keeps the handle of its surface and its pixels.
    HDC dc = GetDC(framed);
    SetWindowPos(framed, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT box{};
    GetClipBox(dc, &box);
    RECT grown{};
    GetClientRect(framed, &grown);
    EXPECT_EQ(box.right, grown.right);  // the live DC follows the window
    EXPECT_EQ(GetPixel(dc, 1, 1), kGreen);
    Pump();
    EXPECT_EQ(GetPixel(dc, grown.right - 2, grown.bottom - 2), kGreen);
    ReleaseDC(framed, dc);

    // A DC kept past the window's end still works and is released later.
    HDC late = GetDC(framed);
    DestroyWindow(framed);
    EXPECT_EQ(GetPixel(late, 1, 1), kGreen);
    EXPECT_EQ(ReleaseDC(nullptr, late), 1);
    SetLastError(0);
    EXPECT_EQ(GetDC(framed), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
