// The "Scintilla" window class: messages, notifications to the parent, the
// direct function, the thread that owns the engine, text as the window's
// text, keys, idle work through the message loop, and registration.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kestrel/scintilla_engine.h"
#include "kestrel/scintilla_window.h"

#include <windows.h>

#include "Harness.h"
#include "dialog_template.h"

namespace {

class FreshRoot : public testing::Environment {
public:
    void SetUp() override { harness::FreshStateRoot(); }
};
const testing::Environment *const kRoot = testing::AddGlobalTestEnvironment(new FreshRoot);

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// A parent window that writes down the notifications it gets.
struct Received {
    UINT message;
    HWND from;
    UINT_PTR id;
    UINT code;
    DWORD thread;
};
thread_local std::vector<Received> *t_received = nullptr;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (t_received && message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        t_received->push_back({message, hdr->hwndFrom, hdr->idFrom, hdr->code, GetCurrentThreadId()});
        return 0;
    }
    if (t_received && message == WM_COMMAND) {
        t_received->push_back({message, reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam),
                               GetCurrentThreadId()});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

const char16_t *ParentClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = Instance();
        wc.lpszClassName = u"EditorTestParent";
        return RegisterClassExW(&wc) != 0;
    }();
    return registered ? u"EditorTestParent" : nullptr;
}

void Pump(const std::function<bool()> &done, int timeoutMs = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

sptr_t Ptr(const char *s) {
    return reinterpret_cast<sptr_t>(s);
}

// A parent with one editor, both on the calling thread.
struct Editor {
    HWND parent = nullptr;
    HWND hwnd = nullptr;
    std::vector<Received> received;

    explicit Editor(const char16_t *className = u"Scintilla", int id = 267) {
        t_received = &received;
        parent = CreateWindowExW(0, ParentClass(), u"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 Instance(), nullptr);
        hwnd = CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE, 0, 0, 320, 200, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), Instance(), nullptr);
    }
    ~Editor() {
        if (parent)
            DestroyWindow(parent);
        t_received = nullptr;
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(hwnd, message, wParam, lParam);
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Received &r : received)
            n += r.message == WM_NOTIFY && r.code == code;
        return n;
    }
};

class ScintillaWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Scintilla_RegisterClasses(Instance())); }
};

TEST_F(ScintillaWindowTest, ClassFoundWithoutRegardToCaseAndGlobal) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    EXPECT_TRUE(GetClassInfoExW(Instance(), u"SCINTILLA", &wc));
    EXPECT_TRUE(GetClassInfoExW(Instance(), u"calltip", &wc));
    for (const char16_t *name : {u"scintilla", u"Scintilla", u"SCINTILLA"}) {
        Editor editor(name);
        ASSERT_NE(editor.hwnd, nullptr);
        char16_t className[32] = {};
        GetClassNameW(editor.hwnd, className, 32);
        EXPECT_EQ(std::u16string(className), u"Scintilla");
    }
    // A second registration by the same module changes nothing.
    EXPECT_TRUE(Scintilla_RegisterClasses(Instance()));
}

thread_local std::vector<UINT_PTR> *t_dialogNotes = nullptr;

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_NOTIFY && t_dialogNotes)
        t_dialogNotes->push_back(reinterpret_cast<const NMHDR *>(lParam)->idFrom);
    return FALSE;
}

TEST_F(ScintillaWindowTest, DialogTemplatesNameTheClassInAnyCase) {
    dialog_test::DialogTemplate dialog(WS_POPUP | WS_CAPTION, 200, 100, u"Editors");
    dialog.Control(267, u"scintilla", WS_TABSTOP, 5, 5, 90, 90);
    dialog.Control(268, u"SCINTILLA", WS_TABSTOP, 100, 5, 90, 90);
    std::vector<UINT_PTR> notes;
    t_dialogNotes = &notes;
    HWND hwnd = CreateDialogIndirectParamW(Instance(), dialog.Get(), nullptr, DialogProc, 0);
    ASSERT_NE(hwnd, nullptr);
    for (int id : {267, 268}) {
        HWND editor = GetDlgItem(hwnd, id);
        ASSERT_NE(editor, nullptr) << id;
        char16_t className[32] = {};
        GetClassNameW(editor, className, 32);
        EXPECT_EQ(std::u16string(className), u"Scintilla");
        // The dialog's editors want every key.
        EXPECT_EQ(SendMessageW(editor, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
        SendMessageW(editor, SCI_SETTEXT, 0, Ptr("x"));
    }
    EXPECT_NE(std::find(notes.begin(), notes.end(), 267u), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), 268u), notes.end());
    DestroyWindow(hwnd);
    t_dialogNotes = nullptr;
}

TEST_F(ScintillaWindowTest, NotifiesParentWithWmNotify) {
    Editor editor(u"Scintilla", 268);
    editor.Send(SCI_SETTEXT, 0, Ptr("hello"));
    EXPECT_EQ(editor.Send(SCI_GETLENGTH), 5);
    ASSERT_GE(editor.Count(SCN_MODIFIED), 1);
    for (const Received &r : editor.received) {
        EXPECT_EQ(r.from, editor.hwnd);
        EXPECT_EQ(r.id, 268u);
    }
    // Typing: SCN_CHARADDED, and the change as WM_COMMAND SCEN_CHANGE.
    editor.received.clear();
    editor.Send(WM_CHAR, 'x');
    EXPECT_EQ(editor.Count(SCN_CHARADDED), 1);
    bool change = false;
    for (const Received &r : editor.received)
        change = change || (r.message == WM_COMMAND && r.code == SCEN_CHANGE && r.id == 268u);
    EXPECT_TRUE(change);
}

TEST_F(ScintillaWindowTest, DirectFunctionAndPointer) {
    Editor editor;
    editor.Send(SCI_SETTEXT, 0, Ptr("abc"));
    using Direct = sptr_t (*)(sptr_t, unsigned int, uptr_t, sptr_t);
    const Direct direct = reinterpret_cast<Direct>(editor.Send(SCI_GETDIRECTFUNCTION));
    const sptr_t pointer = editor.Send(SCI_GETDIRECTPOINTER);
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(pointer, 0);
    EXPECT_EQ(direct(pointer, SCI_GETLENGTH, 0, 0), 3);
    direct(pointer, SCI_APPENDTEXT, 2, Ptr("de"));
    EXPECT_EQ(editor.Send(SCI_GETLENGTH), 5);
    // The older text-length rule holds on both paths.
    EXPECT_EQ(direct(pointer, SCI_GETTEXT, 0, 0), 6);
}

TEST_F(ScintillaWindowTest, MessagesFromAnotherThreadRunOnTheOwner) {
    Editor editor;
    const DWORD owner = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::atomic<sptr_t> length{-1};
    std::thread other([&] {
        SendMessageW(editor.hwnd, SCI_SETTEXT, 0, Ptr("from afar"));
        length = SendMessageW(editor.hwnd, SCI_GETLENGTH, 0, 0);
        done = true;
    });
    Pump([&] { return done.load(); });
    other.join();
    EXPECT_EQ(length.load(), 9);
    ASSERT_GE(editor.Count(SCN_MODIFIED), 1);
    for (const Received &r : editor.received)
        EXPECT_EQ(r.thread, owner);
}

TEST_F(ScintillaWindowTest, WindowTextIsTheDocumentInUtf16) {
    Editor editor;
    editor.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    const std::u16string text = u"caf\u00e9 \u65e5\u672c \U0001F600";
    ASSERT_TRUE(SetWindowTextW(editor.hwnd, text.c_str()));
    EXPECT_EQ(editor.Send(SCI_GETLENGTH), 5 + 1 + 6 + 1 + 4);
    EXPECT_EQ(GetWindowTextLengthW(editor.hwnd), static_cast<int>(text.size()));
    char16_t buffer[64] = {};
    EXPECT_EQ(GetWindowTextW(editor.hwnd, buffer, 64), static_cast<int>(text.size()));
    EXPECT_EQ(std::u16string(buffer), text);
    // A short buffer gets what fits, zero-terminated.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(editor.Send(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::u16string(small), u"caf");

    // In the single-byte code page the same calls go through code page 1252.
    editor.Send(SCI_SETCODEPAGE, 0);
    SetWindowTextW(editor.hwnd, u"\u20ac\u00e9");
    EXPECT_EQ(editor.Send(SCI_GETLENGTH), 2);
    GetWindowTextW(editor.hwnd, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"\u20ac\u00e9");
}

TEST_F(ScintillaWindowTest, KeysAndCharacters) {
    Editor editor;
    editor.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    auto text = [&] {
        char buffer[32] = {};
        editor.Send(SCI_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(buffer));
        return std::string(buffer);
    };
    editor.Send(WM_CHAR, 'a');
    editor.Send(WM_CHAR, 'b');
    // Enter is used at its key-down (a Windows line end); its character then
    // adds nothing.
    editor.Send(WM_KEYDOWN, VK_RETURN);
    editor.Send(WM_CHAR, '\r');
    editor.Send(WM_CHAR, 'c');
    EXPECT_EQ(text(), "ab\r\nc");
    editor.Send(WM_KEYDOWN, VK_LEFT);
    editor.Send(WM_KEYDOWN, VK_BACK);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(editor.Send(SCI_GETCURRENTPOS), 2);
    // A character outside the basic plane arrives as two units.
    editor.Send(WM_CHAR, 0xD83D);
    editor.Send(WM_CHAR, 0xDE00);
    EXPECT_EQ(text(), "ab\xF0\x9F\x98\x80" "c");
    // Keys with Ctrl held, from the thread's key state.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    editor.Send(WM_KEYDOWN, 'A');
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(editor.Send(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(editor.Send(SCI_GETSELECTIONEND), 7);
    editor.Send(WM_KEYDOWN, VK_END);
    // A key the engine does not use lets its control character through.
    editor.Send(WM_KEYDOWN, 'Q');
    editor.Send(WM_CHAR, 0x11);
    EXPECT_EQ(text(), "ab\xF0\x9F\x98\x80" "c\x11");
}

TEST_F(ScintillaWindowTest, IdleWorkRunsFromTheMessageLoop) {
    Editor editor;
    editor.Send(SCI_SETWRAPMODE, SC_WRAP_WORD);
    std::string words;
    for (int i = 0; i < 100; i++)
        words += "word ";
    editor.Send(SCI_SETTEXT, 0, Ptr(words.c_str()));
    // 500 characters of 8 pixels in a 320-pixel window.
    Pump([&] { return editor.Send(SCI_WRAPCOUNT, 0) > 1; });
    EXPECT_GT(editor.Send(SCI_WRAPCOUNT, 0), 10);
}

std::u16string ClipboardText() {
    std::u16string text;
    if (OpenClipboard(nullptr)) {
        if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t *>(GlobalLock(memory));
            GlobalUnlock(memory);
        }
        CloseClipboard();
    }
    return text;
}

TEST_F(ScintillaWindowTest, WheelScrollsThreeLinesANotch) {
    Editor editor;
    std::string lines;
    for (int i = 0; i < 100; i++)
        lines += "line\r\n";
    editor.Send(SCI_SETTEXT, 0, Ptr(lines.c_str()));
    editor.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), MAKELPARAM(10, 10));
    EXPECT_EQ(editor.Send(SCI_GETFIRSTVISIBLELINE), 6);
    editor.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_EQ(editor.Send(SCI_GETFIRSTVISIBLELINE), 3);
}

TEST_F(ScintillaWindowTest, CopyAndPasteThroughTheClipboard) {
    Editor from, to;
    from.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    from.Send(SCI_SETTEXT, 0, Ptr("caf\xC3\xA9 me"));
    from.Send(SCI_SETSEL, 0, 5);
    from.Send(WM_COPY);
    EXPECT_EQ(ClipboardText(), u"caf\u00e9");
    // Into a single-byte editor: the same character in its code page.
    to.Send(SCI_SETCODEPAGE, 0);
    to.Send(SCI_SETTEXT, 0, Ptr("[]"));
    to.Send(SCI_GOTOPOS, 1);
    to.Send(SCI_PASTE);
    char text[16] = {};
    to.Send(SCI_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "[caf\xE9]");

    // Text another program put there.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char16_t other[] = u"\u65e5\u672c";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(other));
    std::memcpy(GlobalLock(memory), other, sizeof(other));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    from.Send(SCI_SETTEXT, 0, Ptr(""));
    from.Send(WM_PASTE);
    from.Send(SCI_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(ScintillaWindowTest, EditorsOnEightThreads) {
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&good, t] {
            for (int i = 0; i < 20; i++) {
                Editor editor;
                const std::string text = "<b x=" + std::to_string(t) + ">hi</b>";
                editor.Send(SCI_SETLEXER, SCLEX_HTML);
                editor.Send(SCI_SETTEXT, 0, Ptr(text.c_str()));
                editor.Send(SCI_COLOURISE, 0, -1);
                if (editor.Send(SCI_GETSTYLEAT, 1) == SCE_H_TAG && editor.Send(SCI_GETSTYLEAT, 3) == SCE_H_ATTRIBUTE &&
                    editor.Count(SCN_MODIFIED) >= 1)
                    good++;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 8 * 20);
}

// Last: it takes the classes away.
TEST_F(ScintillaWindowTest, ZReleaseUnregistersTheClasses) {
    {
        Editor editor;
        editor.Send(SCI_SETTEXT, 0, Ptr("alpha beta"));
        editor.Send(SCI_AUTOCSHOW, 0, Ptr("alpha beta gamma"));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        EXPECT_TRUE(GetClassInfoExW(Instance(), u"ListBoxX", &wc));
        // Not while a window of the class is alive.
        EXPECT_FALSE(Scintilla_ReleaseResources());
    }
    EXPECT_TRUE(Scintilla_ReleaseResources());
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    for (const char16_t *name : {u"Scintilla", u"CallTip", u"ListBoxX"})
        EXPECT_FALSE(GetClassInfoExW(Instance(), name, &wc));
    EXPECT_EQ(CreateWindowExW(0, u"Scintilla", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr),
              nullptr);
    // And they can come back.
    EXPECT_TRUE(Scintilla_RegisterClasses(Instance()));
    Editor again;
    EXPECT_NE(again.hwnd, nullptr);
}

}  // namespace
