// Calls on a window that another process owns.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <sstream>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

// A window as the helper process announced it. hwnd stays null if no announcement was found, which
// is what callers test before going on. tid is the thread the helper reported, to compare with
// GetWindowThreadProcessId.
struct HelperWindow {
    HWND hwnd = nullptr;
    DWORD tid = 0;
};

// Skips what the window said while it was made.
HelperWindow Open(Helper& helper)
{
    HelperWindow w;
    for (int i = 0; i < 10; ++i) {
        std::istringstream line(helper.ReadLine());
        std::string word;
        long long handle = 0;
        line >> word >> handle >> w.tid;
        if (word == "window") {
            w.hwnd = reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle));
            break;
        }
    }
    EXPECT_NE(w.hwnd, nullptr);
    return w;
}

// The helper's next "size" line as {type, width, height, on its window thread}.
std::vector<int> NextSize(Helper& helper)
{
    std::istringstream line(helper.ReadLine());
    std::string word;
    std::vector<int> v(4, -1);
    line >> word >> v[0] >> v[1] >> v[2] >> v[3];
    EXPECT_EQ(word, "size");
    return v;
}

}  // namespace

TEST(OtherProcess, ResizeMaximizeAndRestore)
{
    // Created before the helper starts and kept until the end, so that both processes hold a live
    // window while the handles are compared.
    HWND mine = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Helper helper({"window"});
    HelperWindow w = Open(helper);
    ASSERT_NE(w.hwnd, nullptr);
    // Handle values stay unique across the processes of one state root.
    EXPECT_NE(w.hwnd, mine);
    // Below 2^31 the handle keeps its value and its sign when it is stored in 32 bits and widened
    // again.
    EXPECT_LE(reinterpret_cast<uintptr_t>(w.hwnd), 0x7FFFFFFFu);

    EXPECT_TRUE(IsWindow(w.hwnd));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(w.hwnd, &pid), w.tid);
    EXPECT_EQ(static_cast<int>(pid), helper.pid());
    EXPECT_EQ(GetAncestor(w.hwnd, GA_ROOT), w.hwnd);

    WINDOWPLACEMENT wp{};
    // Win32 expects the caller to fill in the length before GetWindowPlacement is called.
    wp.length = sizeof(wp);
    ASSERT_TRUE(GetWindowPlacement(w.hwnd, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    EXPECT_EQ(wp.rcNormalPosition.right, 740);

    // ShowWindow returns whether the window was visible before, not whether the call succeeded.
    // TRUE here and at the restore below means it was already showing.
    EXPECT_TRUE(ShowWindow(w.hwnd, SW_SHOWMAXIMIZED));
    auto size = NextSize(helper);
    EXPECT_EQ(size[0], SIZE_MAXIMIZED);
    EXPECT_EQ(size[3], 1);  // handled on the window's own thread
    ASSERT_TRUE(GetWindowPlacement(w.hwnd, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(w.hwnd, &r));
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));

    EXPECT_TRUE(ShowWindow(w.hwnd, SW_SHOWNORMAL));
    EXPECT_EQ(NextSize(helper)[0], SIZE_RESTORED);
    ASSERT_TRUE(MoveWindow(w.hwnd, 100, 100, 800, 600, TRUE));
    size = NextSize(helper);
    EXPECT_EQ(size[0], SIZE_RESTORED);
    // The helper reports client sizes: 800 less 16 for the left and right borders together gives
    // 784, while GetWindowRect still gives the full 800.
    EXPECT_EQ(size[1], 800 - 16);  // the client area of a sizable captioned frame
    ASSERT_TRUE(GetWindowRect(w.hwnd, &r));
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    // SWP_NOMOVE makes the call ignore the 0, 0 position, so left is still the 100 set by
    // MoveWindow. The client width becomes 500 - 16 = 484.
    ASSERT_TRUE(SetWindowPos(w.hwnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(NextSize(helper)[1], 500 - 16);
    ASSERT_TRUE(GetWindowRect(w.hwnd, &r));
    EXPECT_EQ(r.left, 100);

    // The helper has to be finished first: the checks after this expect its window to be gone with
    // it.
    EXPECT_EQ(helper.Finish(), 0);
    EXPECT_FALSE(IsWindow(w.hwnd));
    EXPECT_FALSE(GetWindowRect(w.hwnd, &r));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(mine);
}

TEST(OtherProcess, EverythingElseIsRefused)
{
    Helper helper({"window"});
    HelperWindow w = Open(helper);
    ASSERT_TRUE(IsWindow(w.hwnd));
    char16_t text[16];
    RECT r;
    POINT p{};
    // Each lambda returns true when its call reports failure in its own way. For some calls that
    // is not enough: GetParent may return null and SetWindowLongPtrW zero on success too, so the
    // loop also requires the access error.
    struct Call {
        const char* name;
        std::function<bool()> refused;
    } calls[] = {
        {"SetWindowText", [&] { return !SetWindowTextW(w.hwnd, u"x"); }},
        {"GetWindowText", [&] { return GetWindowTextW(w.hwnd, text, 16) == 0; }},
        {"PostMessage", [&] { return !PostMessageW(w.hwnd, WM_CLOSE, 0, 0); }},
        {"SendMessage", [&] { return SendMessageW(w.hwnd, WM_CLOSE, 0, 0) == 0; }},
        {"DestroyWindow", [&] { return !DestroyWindow(w.hwnd); }},
        {"GetClientRect", [&] { return !GetClientRect(w.hwnd, &r); }},
        {"SetWindowLongPtr", [&] { return SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 1) == 0; }},
        {"GetParent", [&] { return GetParent(w.hwnd) == nullptr; }},
        {"ClientToScreen", [&] { return !ClientToScreen(w.hwnd, &p); }},
        {"InvalidateRect", [&] { return !InvalidateRect(w.hwnd, nullptr, TRUE); }},
        {"SetParent", [&] { return SetParent(w.hwnd, nullptr) == nullptr; }},
    };
    for (auto& c : calls) {
        // Reset for each row, so that the error left by the previous call cannot satisfy the check
        // for this one.
        SetLastError(0);
        EXPECT_TRUE(c.refused()) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
    }
    EXPECT_TRUE(IsWindow(w.hwnd));  // none of it reached the window

    // The channel lives in a folder only this user can enter.
    struct stat st;
    ASSERT_EQ(stat((StateRoot() + "/user").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(helper.Finish(), 0);
}

TEST(OtherProcess, AKilledOwnerLeavesNoWindow)
{
    Helper helper({"window"});
    HelperWindow w = Open(helper);
    ASSERT_TRUE(IsWindow(w.hwnd));
    // SIGKILL cannot be caught, so the helper gets no chance to destroy its window or announce its
    // end. The handle must become invalid all the same.
    kill(helper.pid(), SIGKILL);
    // The result is ignored, since a killed process has no normal exit code to compare.
    helper.Finish();
    EXPECT_FALSE(IsWindow(w.hwnd));
    EXPECT_FALSE(ShowWindow(w.hwnd, SW_SHOWMAXIMIZED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}
