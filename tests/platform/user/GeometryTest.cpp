// Sizes, places and show states; coordinates and the screen.
#include <gtest/gtest.h>

#include <thread>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

RECT WindowRect(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

SIZE ClientSize(HWND h)
{
    RECT r{};
    GetClientRect(h, &r);
    return {r.right, r.bottom};
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

UINT ShowCmd(HWND h)
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    EXPECT_TRUE(GetWindowPlacement(h, &wp));
    return wp.showCmd;
}

}  // namespace

TEST(Geometry, ClientAreaFollowsTheStyles)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        SIZE client;
    } cases[] = {
        {WS_POPUP, 0, {300, 200}},
        {WS_POPUP | WS_BORDER, 0, {298, 198}},
        {WS_POPUP | WS_CAPTION, 0, {294, 171}},
        {WS_OVERLAPPEDWINDOW, 0, {284, 161}},
        {WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE, {290, 190}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {283, 183}},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {294, 177}},
    };
    for (auto& c : cases) {
        HWND w = CreateWindowExW(c.exStyle, u"Static", u"", c.style, 5, 5, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        SIZE s = ClientSize(w);
        EXPECT_EQ(s.cx, c.client.cx) << std::hex << c.style;
        EXPECT_EQ(s.cy, c.client.cy) << std::hex << c.style;
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            // AdjustWindowRectEx is the same rule the other way.
            RECT r{0, 0, s.cx, s.cy};
            AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle);
            EXPECT_EQ(r.right - r.left, 300) << std::hex << c.style;
            EXPECT_EQ(r.bottom - r.top, 200) << std::hex << c.style;
        }
        DestroyWindow(w);
    }
}

TEST(Geometry, ShowStatesAndPlacement)
{
    const RECT normal{100, 100, 740, 580};
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT minimized{-32000, -32000, -32000 + 160, -32000 + 28};
    HWND w = CreateWindowExW(0, RecordingClass(), u"", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    struct Step {
        int cmd;
        BOOL returns;  // the visibility before
        UINT showCmd;
        RECT rect;
        bool visible;
        WPARAM sizeType;  // of the WM_SIZE sent, or -1 for none
    } steps[] = {
        {SW_SHOWNORMAL, FALSE, SW_SHOWNORMAL, normal, true, WPARAM(-1)},
        {SW_SHOWMAXIMIZED, TRUE, SW_SHOWMAXIMIZED, screen, true, SIZE_MAXIMIZED},
        {SW_SHOWMAXIMIZED, TRUE, SW_SHOWMAXIMIZED, screen, true, WPARAM(-1)},
        {SW_SHOWNORMAL, TRUE, SW_SHOWNORMAL, normal, true, SIZE_RESTORED},
        {SW_MINIMIZE, TRUE, SW_SHOWMINIMIZED, minimized, true, SIZE_MINIMIZED},
        {SW_RESTORE, TRUE, SW_SHOWNORMAL, normal, true, SIZE_RESTORED},
        {SW_MAXIMIZE, TRUE, SW_SHOWMAXIMIZED, screen, true, SIZE_MAXIMIZED},
        {SW_MINIMIZE, TRUE, SW_SHOWMINIMIZED, minimized, true, SIZE_MINIMIZED},
        {SW_RESTORE, TRUE, SW_SHOWMAXIMIZED, screen, true, SIZE_MAXIMIZED},  // back to maximized
        {SW_HIDE, TRUE, SW_SHOWMAXIMIZED, screen, false, WPARAM(-1)},
        {SW_HIDE, FALSE, SW_SHOWMAXIMIZED, screen, false, WPARAM(-1)},
        {SW_RESTORE, FALSE, SW_SHOWNORMAL, normal, true, SIZE_RESTORED},
    };
    int n = 0;
    for (auto& s : steps) {
        ClearLog();
        EXPECT_EQ(ShowWindow(w, s.cmd), s.returns) << "step " << n;
        EXPECT_EQ(ShowCmd(w), s.showCmd) << "step " << n;
        EXPECT_TRUE(Same(WindowRect(w), s.rect)) << "step " << n << ": " << Text(WindowRect(w));
        EXPECT_EQ(IsWindowVisible(w) != FALSE, s.visible) << "step " << n;
        EXPECT_EQ(IsZoomed(w) != FALSE, s.showCmd == SW_SHOWMAXIMIZED) << "step " << n;
        EXPECT_EQ(IsIconic(w) != FALSE, s.showCmd == SW_SHOWMINIMIZED) << "step " << n;
        WPARAM sized = WPARAM(-1);
        int shows = 0;
        for (auto& seen : Log()) {
            if (seen.hwnd == w && seen.msg == WM_SIZE)
                sized = seen.wParam;
            if (seen.hwnd == w && seen.msg == WM_SHOWWINDOW)
                ++shows;
        }
        EXPECT_EQ(sized, s.sizeType) << "step " << n;
        // WM_SHOWWINDOW only when the visibility changes.
        EXPECT_EQ(shows, (s.returns != FALSE) != s.visible ? 1 : 0) << "step " << n;
        ++n;
    }

    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    ShowWindow(w, SW_MAXIMIZE);
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.flags & WPF_RESTORETOMAXIMIZED, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
    EXPECT_TRUE(Same(wp.rcNormalPosition, normal));

    // SetWindowPlacement gives a new normal place and the state.
    wp.flags = 0;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = {10, 20, 410, 320};
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    EXPECT_TRUE(Same(WindowRect(w), RECT{10, 20, 410, 320})) << Text(WindowRect(w));

    wp.length = 40;
    EXPECT_FALSE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetWindowPlacement(w, &wp));
    DestroyWindow(w);
}

TEST(Geometry, MovesAndTheirMessages)
{
    HWND w = CreateWindowExW(0, RecordingClass(), u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    struct Case {
        int x, y, cx, cy;
        std::vector<std::string> messages;
    } cases[] = {
        {20, 30, 200, 100, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE"}},
        {20, 30, 250, 120, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        {0, 0, 10, 10, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"}},
        {0, 0, 10, 10, {"WM_WINDOWPOSCHANGING"}},  // nothing changed
    };
    for (auto& c : cases) {
        ClearLog();
        ASSERT_TRUE(MoveWindow(w, c.x, c.y, c.cx, c.cy, TRUE));
        std::vector<std::string> names;
        for (auto& n : Names(w)) {
            if (n != "WM_PAINT" && n != "WM_ERASEBKGND")
                names.push_back(n);
        }
        EXPECT_EQ(names, c.messages) << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
        EXPECT_TRUE(Same(WindowRect(w), RECT{c.x, c.y, c.x + c.cx, c.y + c.cy}));
    }
    // WM_SIZE and WM_MOVE carry the client size and place.
    ClearLog();
    MoveWindow(w, -5, 7, 64, 48, FALSE);
    for (auto& s : Log()) {
        if (s.msg == WM_SIZE) {
            EXPECT_EQ(s.wParam, static_cast<WPARAM>(SIZE_RESTORED));
            EXPECT_EQ(s.lParam, MAKELPARAM(64, 48));
        }
        if (s.msg == WM_MOVE) {
            EXPECT_EQ(GET_X_LPARAM(s.lParam), -5);
            EXPECT_EQ(GET_Y_LPARAM(s.lParam), 7);
        }
    }
    // SetWindowPos honours SWP_NOSIZE and SWP_NOMOVE.
    SetWindowPos(w, nullptr, 1, 2, 999, 999, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(Same(WindowRect(w), RECT{1, 2, 65, 50}));
    SetWindowPos(w, nullptr, 999, 999, 30, 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(Same(WindowRect(w), RECT{1, 2, 31, 42}));
    DestroyWindow(w);
}

TEST(Geometry, ChildCoordinates)
{
    HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_BORDER, 100, 50, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_BORDER, 10, 20, 100, 80, top, nullptr, nullptr,
                                 nullptr);
    // The child is placed in the parent's client area (inside its 1-pixel border).
    EXPECT_TRUE(Same(WindowRect(child), RECT{111, 71, 211, 151})) << Text(WindowRect(child));
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 112);
    EXPECT_EQ(p.y, 72);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    POINT pts[2] = {{0, 0}, {5, 5}};
    int offset = MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(pts[1].x, 16);
    EXPECT_EQ(pts[1].y, 26);
    EXPECT_EQ(static_cast<short>(LOWORD(offset)), 11);
    EXPECT_EQ(static_cast<short>(HIWORD(offset)), 21);
    MapWindowPoints(nullptr, child, pts, 1);  // from the screen
    EXPECT_EQ(pts[0].x, 11 - 112);

    // A maximized child fills its parent's client area.
    ShowWindow(child, SW_MAXIMIZE);
    EXPECT_TRUE(Same(WindowRect(child), RECT{101, 51, 499, 349})) << Text(WindowRect(child));
    DestroyWindow(top);
}

TEST(Geometry, ScreenAndWorkArea)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_TRUE(Same(work, RECT{0, 0, 1280, 1024}));

    // Maximizing fills the work area.
    RECT smaller{0, 0, 1280, 984};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, 0));
    HWND w = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Same(WindowRect(w), smaller));
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), &mi));
    EXPECT_TRUE(Same(mi.rcWork, smaller));
    EXPECT_TRUE(Same(mi.rcMonitor, RECT{0, 0, 1280, 1024}));
    SystemParametersInfoW(SPI_SETWORKAREA, 0, nullptr, 0);
    DestroyWindow(w);
}

TEST(Geometry, ScreenSizeFromTheEnvironment)
{
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"800x600", "800 600"},
        {"1920X1080", "1920 1080"},
        {"abc", "1280 1024"},
        {"800x", "1280 1024"},
        {"0x600", "1280 1024"},
        {"99999x600", "1280 1024"},
    };
    for (auto& c : cases) {
        Helper helper({"metrics"}, {std::string("KESTREL_SCREEN_SIZE=") + c.value});
        EXPECT_EQ(helper.ReadLine(), c.expected) << c.value;
        EXPECT_EQ(helper.Finish(), 0);
    }
}

TEST(Geometry, OtherThreadsWindowChangesOnItsThread)
{
    static std::atomic<DWORD> shownOn{0};
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<DWORD> tid{0};
    std::thread ui([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_SHOWWINDOW)
                shownOn = GetCurrentThreadId();
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"KestrelTestShownOn";
        RegisterClassW(&wc);
        HWND h = CreateWindowExW(0, u"KestrelTestShownOn", u"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        tid = GetCurrentThreadId();
        hwnd = h;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(h);
    });
    while (!hwnd)
        Sleep(1);
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWMAXIMIZED));
    EXPECT_EQ(shownOn.load(), tid.load());
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_TRUE(MoveWindow(hwnd, 1, 2, 300, 400, TRUE));
    PostThreadMessageW(tid, WM_QUIT, 0, 0);
    ui.join();
}
