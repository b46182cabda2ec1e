// Classes, creation and destruction, relations, long values and text.
#include <gtest/gtest.h>

#include <thread>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

ATOM Register(const char16_t* name, HINSTANCE module, UINT style = 0, int wndExtra = 0, WNDPROC proc = Plain)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = wndExtra;
    wc.hInstance = module;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5000 + n)); }

HWND Make(const char16_t* cls, DWORD style = WS_POPUP, HWND parent = nullptr, HINSTANCE module = nullptr,
          int id = 0)
{
    return CreateWindowExW(0, cls, u"", style, 0, 0, 100, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), module, nullptr);
}

}  // namespace

TEST(WindowClass, NamesIgnoreCaseAndBelongToTheirModule)
{
    ASSERT_NE(Register(u"ModuleClass", Module(1)), 0);
    EXPECT_EQ(Register(u"MODULECLASS", Module(1)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // Another module may have a class of the same name.
    EXPECT_NE(Register(u"moduleclass", Module(2)), 0);

    HWND w = Make(u"moduleCLASS", WS_POPUP, nullptr, Module(1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Make(u"ModuleClass", WS_POPUP, nullptr, Module(3)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    ASSERT_NE(Register(u"SharedClass", Module(1), CS_GLOBALCLASS), 0);
    HWND g = Make(u"sharedclass", WS_POPUP, nullptr, Module(3));
    EXPECT_NE(g, nullptr);

    char16_t name[64];
    EXPECT_EQ(GetClassNameW(w, name, 64), 11);
    EXPECT_EQ(std::u16string(name), u"ModuleClass");
    EXPECT_EQ(GetClassNameW(w, name, 7), 6);
    EXPECT_EQ(std::u16string(name), u"Module");

    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    EXPECT_NE(GetClassInfoExW(Module(1), u"MODULEclass", &info), 0);
    EXPECT_EQ(info.lpfnWndProc, &Plain);
    EXPECT_EQ(info.hInstance, Module(1));
    EXPECT_FALSE(GetClassInfoExW(Module(4), u"NoSuchClass", &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

    EXPECT_FALSE(UnregisterClassW(u"ModuleClass", Module(1)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    DestroyWindow(g);
    EXPECT_TRUE(UnregisterClassW(u"ModuleClass", Module(1)));
    EXPECT_EQ(Make(u"ModuleClass", WS_POPUP, nullptr, Module(1)), nullptr);
    EXPECT_FALSE(UnregisterClassW(u"ModuleClass", Module(1)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_TRUE(UnregisterClassW(u"ModuleClass", Module(2)));
    EXPECT_TRUE(UnregisterClassW(u"SharedClass", Module(1)));
}

TEST(WindowClass, SystemClassAndRegisteredMessages)
{
    HWND s = Make(u"STATIC");
    ASSERT_NE(s, nullptr);
    DestroyWindow(s);

    UINT a = RegisterWindowMessageW(u"Kestrel.Test.Message");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u"KESTREL.test.MESSAGE"), a);
    EXPECT_NE(RegisterWindowMessageW(u"Kestrel.Test.Other"), a);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

namespace {

thread_local UINT t_failOn = 0;

LRESULT CALLBACK Failing(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT r = DefWindowProcW(h, m, w, l);
    Log().push_back({h, m, w, l});
    if (m == t_failOn)
        return m == WM_CREATE ? -1 : FALSE;
    return r;
}

std::vector<std::string> NamesOf(const std::vector<Seen>& seen)
{
    std::vector<std::string> out;
    for (auto& s : seen) {
        switch (s.msg) {
        case WM_NCCREATE: out.push_back("WM_NCCREATE"); break;
        case WM_CREATE: out.push_back("WM_CREATE"); break;
        case WM_DESTROY: out.push_back("WM_DESTROY"); break;
        case WM_NCDESTROY: out.push_back("WM_NCDESTROY"); break;
        default: break;
        }
    }
    return out;
}

}  // namespace

TEST(WindowLife, CreationMessagesInOrder)
{
    HWND parent = Make(RecordingClass(), WS_POPUP | WS_VISIBLE);
    ASSERT_NE(parent, nullptr);
    ClearLog();
    HWND top = CreateWindowExW(0, RecordingClass(), u"top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Names(top), (std::vector<std::string>{"WM_NCCREATE", "WM_CREATE", "WM_SIZE", "WM_MOVE", "WM_SHOWWINDOW",
                                                    "WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}));
    ClearLog();
    HWND child = Make(RecordingClass(), WS_CHILD | WS_VISIBLE, parent, nullptr, 42);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"WM_NCCREATE", "WM_CREATE", "WM_SIZE", "WM_MOVE", "WM_PARENTNOTIFY",
                                                 "WM_SHOWWINDOW", "WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}));
    for (auto& s : Log()) {
        if (s.msg == WM_PARENTNOTIFY) {
            EXPECT_EQ(s.hwnd, parent);
            EXPECT_EQ(s.wParam, MAKEWPARAM(WM_CREATE, 42));
            EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), child);
        }
    }
    DestroyWindow(top);
    DestroyWindow(parent);
}

TEST(WindowLife, DestroyGoesDownForDestroyAndUpForNcDestroy)
{
    HWND parent = Make(RecordingClass(), WS_POPUP);
    HWND child = Make(RecordingClass(), WS_CHILD, parent);
    HWND grandchild = Make(RecordingClass(), WS_CHILD, child);
    ASSERT_NE(grandchild, nullptr);
    ClearLog();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, std::string>> order;
    auto names = Names();
    for (size_t i = 0; i < Log().size(); ++i)
        order.emplace_back(Log()[i].hwnd, names[i]);
    std::vector<std::pair<HWND, std::string>> expected = {
        {parent, "WM_DESTROY"}, {child, "WM_DESTROY"},    {grandchild, "WM_DESTROY"},
        {grandchild, "WM_NCDESTROY"}, {child, "WM_NCDESTROY"}, {parent, "WM_NCDESTROY"}};
    EXPECT_EQ(order, expected);
    for (HWND h : {parent, child, grandchild}) {
        EXPECT_FALSE(IsWindow(h));
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    // Handles are never handed out again.
    HWND next = Make(RecordingClass());
    EXPECT_NE(next, parent);
    EXPECT_NE(next, child);
    EXPECT_NE(next, grandchild);
    EXPECT_LE(reinterpret_cast<uintptr_t>(next), 0x7FFFFFFFu);
    DestroyWindow(next);
}

TEST(WindowLife, FailedCreation)
{
    static ATOM atom = Register(u"KestrelTestFailing", nullptr, 0, 0, Failing);
    ASSERT_NE(atom, 0);
    struct Case {
        UINT failOn;
        std::vector<std::string> messages;
    } cases[] = {
        {WM_NCCREATE, {"WM_NCCREATE", "WM_NCDESTROY"}},
        {WM_CREATE, {"WM_NCCREATE", "WM_CREATE", "WM_DESTROY", "WM_NCDESTROY"}},
    };
    for (auto& c : cases) {
        Log().clear();
        t_failOn = c.failOn;
        HWND w = Make(u"KestrelTestFailing");
        t_failOn = 0;
        EXPECT_EQ(w, nullptr) << c.failOn;
        EXPECT_EQ(NamesOf(Log()), c.messages) << c.failOn;
        ASSERT_FALSE(Log().empty());
        EXPECT_FALSE(IsWindow(Log().front().hwnd));
    }
    Log().clear();
}

TEST(WindowLife, BadCreationArguments)
{
    struct Case {
        const char16_t* cls;
        DWORD style;
        HWND parent;
        DWORD error;
    } cases[] = {
        {u"NoSuchClassAnywhere", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {u"Static", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
        {u"Static", WS_CHILD, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7654321)), ERROR_INVALID_WINDOW_HANDLE},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(Make(c.cls, c.style, c.parent), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    for (uintptr_t bad : {uintptr_t(0), uintptr_t(1), uintptr_t(0xDEADBEEF), uintptr_t(0x100020000ull)})
        EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(bad))) << bad;
}

TEST(WindowLife, OnlyTheOwningThreadDestroys)
{
    HWND w = Make(u"Static");
    BOOL result = TRUE;
    DWORD error = 0;
    std::thread([&] {
        result = DestroyWindow(w);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(WindowRelations, ParentsChildrenAndOwners)
{
    HWND p = Make(u"Static", WS_OVERLAPPEDWINDOW);
    HWND a = Make(u"Static", WS_CHILD, p, nullptr, 1);
    HWND b = Make(u"Static", WS_CHILD, p, nullptr, 2);
    HWND a1 = Make(u"Static", WS_CHILD, a, nullptr, 3);
    HWND owned = Make(u"Static", WS_POPUP, a);  // owned by a's top-level window
    HWND q = Make(u"Static", WS_POPUP);

    EXPECT_EQ(GetParent(a), p);
    EXPECT_EQ(GetParent(p), nullptr);
    EXPECT_EQ(GetWindow(p, GW_CHILD), a);  // the first made is on top
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), p);
    EXPECT_EQ(GetParent(owned), p);  // a popup's parent is its owner
    EXPECT_EQ(GetAncestor(a1, GA_PARENT), a);
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), p);
    EXPECT_EQ(GetAncestor(owned, GA_ROOTOWNER), p);
    EXPECT_EQ(GetAncestor(p, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(p, a1));
    EXPECT_FALSE(IsChild(a, b));
    EXPECT_FALSE(IsChild(p, owned));
    EXPECT_EQ(GetDlgItem(p, 2), b);
    EXPECT_EQ(GetDlgCtrlID(a1), 3);

    std::vector<HWND> seen;
    EnumChildWindows(
        p, [](HWND h, LPARAM l) { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));

    EXPECT_EQ(SetParent(a, q), p);
    EXPECT_EQ(GetParent(a), q);
    EXPECT_TRUE(IsChild(q, a1));
    EXPECT_EQ(GetWindow(p, GW_CHILD), b);
    EXPECT_EQ(SetParent(q, a1), nullptr);  // a window cannot go below itself
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DestroyWindow(p);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(owned));  // owned windows go with their owner
    EXPECT_TRUE(IsWindow(a));
    DestroyWindow(q);
    EXPECT_FALSE(IsWindow(a1));
}

TEST(WindowRelations, MessageOnlyWindows)
{
    HWND m = CreateWindowExW(0, u"Static", u"sink", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    ShowWindow(m, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(m));
    EXPECT_NE(GetAncestor(m, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, u"static", u"SINK"), m);
    EXPECT_EQ(FindWindowW(u"Static", u"sink"), nullptr);
    struct Find {
        HWND target;
        bool found;
    } find{m, false};
    EnumWindows(
        [](HWND h, LPARAM l) {
            auto* f = reinterpret_cast<Find*>(l);
            f->found = f->found || h == f->target;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    EXPECT_FALSE(find.found);
    EXPECT_TRUE(PostMessageW(m, WM_USER + 5, 1, 2));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, m, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    DestroyWindow(m);
}

namespace {

WNDPROC g_inner = nullptr;
int g_subclassed = 0;

LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER) {
        ++g_subclassed;
        return CallWindowProcW(g_inner, h, m, w, l) + 1000;
    }
    return CallWindowProcW(g_inner, h, m, w, l);
}

LRESULT CALLBACK Answer7(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return m == WM_USER ? 7 : DefWindowProcW(h, m, w, l);
}

}  // namespace

TEST(WindowLongs, ValuesExtraBytesAndSubclassing)
{
    static ATOM atom = Register(u"KestrelTestLongs", nullptr, 0, 16, Answer7);
    ASSERT_NE(atom, 0);
    HWND w = Make(u"KestrelTestLongs");
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234);
    EXPECT_EQ(SetWindowLongPtrW(w, 8, -5), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), -5);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);  // 9 + 8 bytes runs past the 16
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongW(w, 12), -1);  // the high half of -5
    EXPECT_EQ(GetWindowLongW(w, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongPtrW(w, -100), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    g_inner = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(g_inner, &Answer7);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
    g_subclassed = 0;
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 1007);
    EXPECT_EQ(g_subclassed, 1);
    DestroyWindow(w);

    HWND r = Make(RecordingClass(), WS_POPUP);
    ClearLog();
    LONG_PTR old = SetWindowLongPtrW(r, GWL_STYLE, WS_POPUP | WS_BORDER);
    EXPECT_EQ(static_cast<DWORD>(old), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(r, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(Names(r), (std::vector<std::string>{"WM_STYLECHANGING", "WM_STYLECHANGED"}));
    DestroyWindow(r);
}

TEST(WindowText, TitleTruncationAndState)
{
    HWND w = CreateWindowExW(0, u"Static", u"Kestrel window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    char16_t buffer[32];
    EXPECT_EQ(GetWindowTextLengthW(w), 14);
    EXPECT_EQ(GetWindowTextW(w, buffer, 32), 14);
    EXPECT_EQ(std::u16string(buffer), u"Kestrel window");
    EXPECT_EQ(GetWindowTextW(w, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"Kes");
    EXPECT_TRUE(SetWindowTextW(w, u"\u00e9t\u00e9"));
    EXPECT_EQ(GetWindowTextW(w, buffer, 32), 3);
    EXPECT_TRUE(SetWindowTextW(w, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(w), 0);

    EXPECT_TRUE(IsWindowEnabled(w));
    EXPECT_FALSE(EnableWindow(w, FALSE));  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, TRUE));
    DestroyWindow(w);
}

TEST(WindowRelations, ZOrderOfSiblings)
{
    HWND p = Make(u"Static", WS_POPUP);
    HWND a = Make(u"Static", WS_CHILD, p), b = Make(u"Static", WS_CHILD, p), c = Make(u"Static", WS_CHILD, p);
    auto order = [p] {
        std::vector<HWND> v;
        for (HWND h = GetWindow(p, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            v.push_back(h);
        return v;
    };
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    BringWindowToTop(c);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    SetWindowPos(a, b, 0, 0, 0, 0, keep);  // just below b
    EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOZORDER);
    EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    DestroyWindow(p);
}
