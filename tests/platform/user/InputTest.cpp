// Input as a person gives it (SendInput): key messages with their lParam bits
// and the key state, the pointer with activation, capture, double clicks and
// mouse tracking, and the focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

struct Event {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool shiftDown;  // GetKeyState(VK_SHIFT) while the message was handled
};

std::vector<Event> g_events;

bool Watched(UINT m)
{
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           m == WM_MOUSEHOVER || m == WM_MOUSELEAVE || m == WM_CAPTURECHANGED || m == WM_SETFOCUS ||
           m == WM_KILLFOCUS || m == WM_ACTIVATE || m == WM_COMMAND || m == WM_CONTEXTMENU;
}

LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (Watched(m))
        g_events.push_back({h, m, w, l, GetKeyState(VK_SHIFT) < 0});
    return DefWindowProcW(h, m, w, l);
}

const char16_t* InputClass()
{
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = u"KestrelInputRecorder";
        return RegisterClassW(&wc);
    }();
    return atom ? u"KestrelInputRecorder" : nullptr;
}

HWND Popup(int x, int y, int w = 100, int h = 100)
{
    return CreateWindowExW(0, InputClass(), u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void Key(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ASSERT_EQ(SendInput(1, &in, sizeof(in)), 1u);
}

void Mouse(DWORD flags)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    ASSERT_EQ(SendInput(1, &in, sizeof(in)), 1u);
}

std::vector<Event> Of(HWND h, std::initializer_list<UINT> msgs)
{
    std::vector<Event> out;
    for (auto& e : g_events)
        if (e.hwnd == h && std::find(msgs.begin(), msgs.end(), e.msg) != msgs.end())
            out.push_back(e);
    return out;
}

}  // namespace

TEST(Input, KeysCarryTheirBitsAndTheKeyStateFollowsTheQueue)
{
    HWND w = Popup(20, 20);
    SetFocus(w);
    ASSERT_EQ(GetFocus(), w);
    Pump();
    g_events.clear();

    Key(VK_SHIFT, false);
    // The device has the key down at once; the thread sees it when it reads.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    Key('A', false);
    Key('A', false);  // held: a repeat
    Key('A', true);
    Key(VK_SHIFT, true);
    Key(VK_MENU, false);
    Key('F', false);
    Key('F', true);
    Key(VK_MENU, true);
    Key(VK_RIGHT, false);
    Key(VK_RIGHT, true);
    Pump();

    struct Want {
        UINT msg;
        WPARAM wParam;
        DWORD lParam;
        bool shift;
    } want[] = {
        {WM_KEYDOWN, VK_SHIFT, 0x002A0001, true},
        {WM_KEYDOWN, 'A', 0x001E0001, true},
        {WM_CHAR, 'A', 0x001E0001, true},
        {WM_KEYDOWN, 'A', 0x401E0001, true},
        {WM_CHAR, 'A', 0x401E0001, true},
        {WM_KEYUP, 'A', 0xC01E0001, true},
        {WM_KEYUP, VK_SHIFT, 0xC02A0001, false},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001, false},
        {WM_SYSKEYDOWN, 'F', 0x20210001, false},
        {WM_SYSCHAR, 'f', 0x20210001, false},
        {WM_SYSKEYUP, 'F', 0xE0210001, false},
        {WM_SYSKEYUP, VK_MENU, 0xC0380001, false},
        {WM_KEYDOWN, VK_RIGHT, 0x014D0001, false},
        {WM_KEYUP, VK_RIGHT, 0xC14D0001, false},
    };
    ASSERT_EQ(g_events.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(g_events[i].msg, want[i].msg) << i;
        EXPECT_EQ(g_events[i].wParam, want[i].wParam) << i;
        EXPECT_EQ(static_cast<DWORD>(g_events[i].lParam), want[i].lParam) << i;
        EXPECT_EQ(g_events[i].shiftDown, want[i].shift) << i;
    }
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_MENU), 0);

    // A toggle key: the low bit flips on each press.
    int before = GetKeyState(VK_CAPITAL) & 1;
    Key(VK_CAPITAL, false);
    Key(VK_CAPITAL, true);
    Pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before ^ 1);
    Key(VK_CAPITAL, false);
    Key(VK_CAPITAL, true);
    Pump();

    // Keys go to the window that has the focus when they are read.
    HWND other = Popup(200, 20);
    g_events.clear();
    Key('B', false);
    SetFocus(other);
    Pump();
    Key('B', true);
    Pump();
    auto downs = Of(other, {WM_KEYDOWN, WM_KEYUP});
    EXPECT_EQ(downs.size(), 2u);
    DestroyWindow(other);
    DestroyWindow(w);
}

TEST(Input, PointerActivatesCapturesAndDoubleClicks)
{
    HWND a = Popup(300, 300);
    HWND b = Popup(400, 300);
    SetActiveWindow(b);
    Pump();
    g_events.clear();

    SetCursorPos(310, 320);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);  // a click activates
    auto down = Of(a, {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(down[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(down[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);

    // With the capture the pointer over b still talks to a, in a's terms.
    EXPECT_EQ(SetCapture(a), nullptr);
    g_events.clear();
    SetCursorPos(450, 320);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    auto captured = Of(a, {WM_MOUSEMOVE, WM_LBUTTONUP});
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].lParam, MAKELPARAM(150, 20));
    EXPECT_EQ(captured[1].wParam, 0u);
    EXPECT_TRUE(Of(b, {WM_MOUSEMOVE, WM_LBUTTONUP}).empty());

    // Taking the capture away tells the one that had it, with the new owner.
    g_events.clear();
    SetCapture(b);
    ReleaseCapture();
    auto changed = Of(a, {WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(b));
    ASSERT_EQ(Of(b, {WM_CAPTURECHANGED}).size(), 1u);
    EXPECT_EQ(Of(b, {WM_CAPTURECHANGED})[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    // Two quick clicks in place: a double click for a CS_DBLCLKS class.
    g_events.clear();
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    auto clicks = Of(b, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(clicks[1].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));

    // Destroying the capture owner gives the capture up.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(b);
}

// A right click and the menu key ask for a context menu; a child that does not
// answer passes the question to its parent.
TEST(Input, TheRightButtonAndTheMenuKeyAskForAContextMenu)
{
    HWND top = Popup(500, 500);
    HWND child = CreateWindowExW(0, InputClass(), u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(child, nullptr);
    SetActiveWindow(top);
    SetFocus(child);
    Pump();
    g_events.clear();

    SetCursorPos(530, 540);
    Mouse(MOUSEEVENTF_RIGHTDOWN);
    Mouse(MOUSEEVENTF_RIGHTUP);
    Pump();
    auto asked = Of(child, {WM_CONTEXTMENU});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].wParam, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ(asked[0].lParam, MAKELPARAM(530, 540));  // screen coordinates
    auto passed = Of(top, {WM_CONTEXTMENU});
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].wParam, reinterpret_cast<WPARAM>(child));

    g_events.clear();
    Key(VK_APPS, false);
    Key(VK_APPS, true);
    Pump();
    asked = Of(child, {WM_CONTEXTMENU});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lParam, static_cast<LPARAM>(-1));
    DestroyWindow(top);
}

TEST(Input, TrackMouseEventTellsHoverAndLeave)
{
    HWND a = Popup(600, 100);
    HWND b = Popup(700, 100);
    SetCursorPos(620, 120);
    Pump();
    g_events.clear();
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, a, 20};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwFlags, static_cast<DWORD>(TME_LEAVE | TME_HOVER));
    EXPECT_EQ(query.hwndTrack, a);

    EXPECT_TRUE(PumpUntil([&] { return !Of(a, {WM_MOUSEHOVER}).empty(); }, 2000));
    EXPECT_EQ(Of(a, {WM_MOUSEHOVER})[0].lParam, MAKELPARAM(20, 20));
    SetCursorPos(720, 120);
    Pump();
    EXPECT_EQ(Of(a, {WM_MOUSELEAVE}).size(), 1u);
    query = {sizeof(query), TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwFlags, 0u);  // both came once, tracking is over

    // Asking to track a window the pointer is not over: the leave comes at once.
    g_events.clear();
    TRACKMOUSEEVENT away{sizeof(away), TME_LEAVE, a, 0};
    ASSERT_TRUE(TrackMouseEvent(&away));
    Pump();
    EXPECT_EQ(Of(a, {WM_MOUSELEAVE}).size(), 1u);
    away.cbSize = 3;
    EXPECT_FALSE(TrackMouseEvent(&away));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Input, FocusMovesWithItsMessagesAndLeavesWhatCannotHoldIt)
{
    HWND p = Popup(50, 400, 300, 100);
    HWND c1 = CreateWindowExW(0, InputClass(), u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p, nullptr, nullptr, nullptr);
    HWND c2 = CreateWindowExW(0, InputClass(), u"", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, p, nullptr, nullptr, nullptr);
    HWND q = Popup(400, 400);
    SetActiveWindow(q);
    g_events.clear();

    SetFocus(c1);  // activates the top level first
    EXPECT_EQ(GetActiveWindow(), p);
    ASSERT_EQ(Of(q, {WM_ACTIVATE}).size(), 1u);
    EXPECT_EQ(LOWORD(Of(q, {WM_ACTIVATE})[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(Of(p, {WM_ACTIVATE})[0].wParam), WA_ACTIVE);
    EXPECT_EQ(SetFocus(c2), c1);
    ASSERT_EQ(Of(c1, {WM_KILLFOCUS}).size(), 1u);
    EXPECT_EQ(Of(c1, {WM_KILLFOCUS})[0].wParam, reinterpret_cast<WPARAM>(c2));
    EXPECT_EQ(Of(c2, {WM_SETFOCUS}).back().wParam, reinterpret_cast<WPARAM>(c1));

    // A disabled window cannot take the focus and loses it when disabled.
    EnableWindow(c1, FALSE);
    EXPECT_EQ(SetFocus(c1), nullptr);
    EXPECT_EQ(GetFocus(), c2);
    EnableWindow(c2, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(c2, TRUE);
    SetFocus(c2);
    DestroyWindow(c2);  // the parent takes the focus of a destroyed child
    EXPECT_EQ(GetFocus(), p);

    // Activation through DefWindowProc focuses the window itself.
    SetActiveWindow(q);
    EXPECT_EQ(GetFocus(), q);
    EXPECT_EQ(GetForegroundWindow(), q);

    // Showing a top-level window activates it (unless asked not to); hiding
    // the active one hands activation to its owner.
    HWND owned = CreateWindowExW(0, InputClass(), u"", WS_POPUP, 0, 0, 10, 10, q, nullptr, nullptr, nullptr);
    ShowWindow(owned, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), q);
    ShowWindow(owned, SW_HIDE);
    ShowWindow(owned, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), owned);
    ShowWindow(owned, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), q);
    DestroyWindow(owned);
    DestroyWindow(q);
    DestroyWindow(p);
}

TEST(Input, ThePointerTakesTheCursorOfTheClassItIsOver)
{
    HWND p = Popup(50, 600, 200, 100);
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, p, nullptr, nullptr, nullptr);
    HWND label = CreateWindowExW(0, u"Static", u"x", WS_CHILD | WS_VISIBLE, 0, 50, 100, 20, p, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(LoadCursorW(nullptr, IDC_IBEAM), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    SetCursorPos(60, 605);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    SetCursorPos(60, 700 - 5);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));  // the popup's class names none
    // A plain label lets the pointer through to its parent.
    g_events.clear();
    SetCursorPos(60, 655);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_EQ(Of(p, {WM_LBUTTONDOWN}).size(), 1u);
    EXPECT_TRUE(Of(label, {WM_LBUTTONDOWN, WM_NCLBUTTONDOWN}).empty());
    EXPECT_EQ(Of(p, {WM_LBUTTONDOWN})[0].lParam, MAKELPARAM(10, 55));
    DestroyWindow(edit);
    DestroyWindow(p);
}

namespace {

std::vector<std::pair<WPARAM, LPARAM>> g_hooked;

LRESULT CALLBACK EatF5(int code, WPARAM vk, LPARAM data)
{
    g_hooked.push_back({vk, data});
    if (code == HC_ACTION && vk == VK_F5)
        return 1;
    return CallNextHookEx(nullptr, code, vk, data);
}

}  // namespace

TEST(Input, KeyboardHooksSeeEachKeyOnceAndMayEatIt)
{
    HWND w = Popup(20, 20);
    SetFocus(w);
    Pump();
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, EatF5, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    g_events.clear();
    g_hooked.clear();
    Key(VK_F5, false);
    Key('Q', false);
    Key('Q', true);
    Key(VK_F5, true);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));  // looking is not taking
    EXPECT_TRUE(g_hooked.empty());
    Pump();
    ASSERT_EQ(g_hooked.size(), 4u);
    EXPECT_EQ(g_hooked[0].first, static_cast<WPARAM>(VK_F5));
    EXPECT_EQ(static_cast<DWORD>(g_hooked[0].second), 0x003F0001u);
    auto keys = Of(w, {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 2u);  // the F5 ones were eaten
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('Q'));
    // Posted key messages are no device input: no hook.
    g_hooked.clear();
    PostMessageW(w, WM_KEYDOWN, VK_F5, 0);
    Pump();
    EXPECT_TRUE(g_hooked.empty());
    EXPECT_EQ(Of(w, {WM_KEYDOWN}).size(), 2u);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    DestroyWindow(w);
}
