// Queues: posting order, WM_QUIT, filters, sends between threads, timers,
// message waits and hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

// The window is never shown and belongs to the calling thread, whose queue gets its messages.
HWND MakePopup(const char16_t* cls = u"Static")
{
    return CreateWindowExW(0, cls, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A window on a thread of its own that runs a message loop until told to end.
class UiThread {
public:
    // Returns only once the new thread has its window and id, so hwnd() and tid() hold real values
    // from then on. With pump false the thread owns a window but never reads a message, which lets
    // tests block a sender on it.
    explicit UiThread(WNDPROC proc, bool pump = true)
    {
        std::promise<void> ready;
        auto started = ready.get_future();
        // Started in the body, when all members are already built, because the thread writes hwnd_
        // and tid_ and may wait on release_. Capturing ready by reference works since the
        // constructor waits for it.
        thread_ = std::thread([this, proc, pump, &ready] {
            // Static, so the class is registered once however many of these objects a run creates;
            // registering the same name again would fail.
            static ATOM atom = [] {
                WNDCLASSW wc{};
                wc.lpfnWndProc = DefWindowProcW;
                wc.lpszClassName = u"KestrelTestUiThread";
                return RegisterClassW(&wc);
            }();
            (void)atom;
            hwnd_ = MakePopup(u"KestrelTestUiThread");
            // The procedure is swapped in after creation, so the creation messages went to
            // DefWindowProcW and proc sees only what comes later.
            SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
            tid_ = GetCurrentThreadId();
            // This hands hwnd_ and tid_ over to the constructor's thread. Both must be set before
            // it, and ready must not be touched after it.
            ready.set_value();
            if (!pump) {
                // Parked until Stop fulfils the promise. When the thread then ends, its window
                // goes with it.
                release_.get_future().wait();
                return;
            }
            MSG msg;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error, so comparing with > 0 ends the
            // loop on both.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        });
        started.wait();
    }
    // A std::thread destroyed while still joinable ends the whole program, so the destructor has
    // to join.
    ~UiThread()
    {
        Stop();
    }
    // May be called early by a test and again by the destructor: after the first join the thread
    // is no longer joinable and the call returns at once. When it returns, the thread has ended.
    void Stop()
    {
        if (!thread_.joinable())
            return;
        // A promise can be fulfilled only once; a second set_value would throw.
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
        // Both signals go out whatever the mode is: the quit message ends a running loop, the
        // promise wakes a parked thread.
        PostThreadMessageW(tid_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD tid() const { return tid_; }

private:
    std::thread thread_;
    HWND hwnd_ = nullptr;
    DWORD tid_ = 0;
    std::promise<void> release_;
    bool released_ = false;
};

// Written by the handler on its own thread and read by the test on another, hence atomic.
std::atomic<DWORD> g_handlerThread{0};
std::atomic<BOOL> g_inSend{FALSE};
// Set by the test before it sends WM_USER + 1, which makes Echo send to this window.
HWND g_backTarget = nullptr;

// Each message shows one side of sending: WM_USER returns double its wParam and notes where it
// ran, WM_USER + 1 nests a send, and WM_USER + 3 answers early.
LRESULT CALLBACK Echo(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER) {
        g_handlerThread = GetCurrentThreadId();
        g_inSend = InSendMessage();
        return static_cast<LRESULT>(w * 2);
    }
    // With wParam 5, Back answers 5 + 100 = 105 and the outer sender gets 106. The nested send can
    // finish only because a thread waiting in SendMessageW still serves sends made to its own
    // windows.
    if (m == WM_USER + 1)  // sends back to the sender's window while the sender waits
        return SendMessageW(g_backTarget, WM_USER + 2, w, 0) + 1;
    if (m == WM_USER + 3) {
        // The sender goes on with 99 from here, so the 5 returned after the sleep reaches nobody.
        ReplyMessage(99);
        Sleep(200);
        return 5;
    }
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK Back(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 2)
        return static_cast<LRESULT>(w + 100);
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

TEST(Posting, OrderQuitAndFilters)
{
    // Both windows belong to this thread and share its one queue, so the posts below line up in a
    // single order.
    HWND a = MakePopup(), b = MakePopup();
    ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessageW(b, WM_USER + 3, 3, 0));
    // This sets a quit state and does not queue an ordinary message; WM_QUIT appears only when no
    // posted message is left.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageW(a, WM_USER + 4, 4, 0));  // posted after the quit, read before it

    MSG msg;
    // Filters pick out of order and leave the rest; PM_NOREMOVE leaves it too.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    // A window handle of -1 selects messages posted to the thread itself, so the older one for
    // window a is passed over.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // Message 4 is taken out here, which leaves 1, 2 and 3 for the loop below.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 4, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);

    std::vector<WPARAM> order;
    // GetMessageW returns 0 for WM_QUIT, so the quit is not added to the order but stays in msg
    // with its exit code, 7.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        order.push_back(msg.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // The quit state was used up by the loop, so the queue is now empty.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7654321)), 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Posting, ThreadsWithoutQueuesAndDestroyedWindows)
{
    DWORD tid = 0;
    // After the join the id belongs to a thread that has ended and has no queue to post to.
    std::thread([&] { tid = GetCurrentThreadId(); }).join();
    EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

    HWND w = MakePopup();
    PostMessageW(w, WM_USER, 0, 0);
    // Destroying a window also drops the messages still posted to it; the filtered peek below
    // finds nothing.
    DestroyWindow(w);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Sending, RunsOnTheWindowsThreadAndHandlesSendsBack)
{
    UiThread ui(Echo);
    HWND mine = MakePopup();
    SetWindowLongPtrW(mine, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Back));
    g_backTarget = mine;

    EXPECT_EQ(SendMessageW(ui.hwnd(), WM_USER, 21, 0), 42);
    EXPECT_EQ(g_handlerThread.load(), ui.tid());
    EXPECT_TRUE(g_inSend.load());
    // Same thread: a plain call, not a send from elsewhere.
    EXPECT_FALSE(InSendMessage());

    // The handler sends back to this thread's window while this thread waits.
    EXPECT_EQ(SendMessageW(ui.hwnd(), WM_USER + 1, 5, 0), 106);

    // ReplyMessage frees the sender before the handler ends.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageW(ui.hwnd(), WM_USER + 3, 0, 0), 99);
    // The bound is far above the handler's 200 ms sleep and only catches a hang; the result 99 is
    // what shows the early reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    DestroyWindow(mine);
}

TEST(Sending, TimeoutsNotifiesAndEndedThreads)
{
    UiThread idle(Echo, false);  // never reads its queue
    // Starts at a value other than 0, so the check below shows that the timeout cleared it.
    DWORD_PTR out = 123;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(idle.hwnd(), WM_USER, 1, 0, SMTO_NORMAL, 100, &out), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(out, 0u);
    // For a window of another thread this returns without waiting, so it succeeds though nobody
    // will read the message.
    EXPECT_TRUE(SendNotifyMessageW(idle.hwnd(), WM_USER, 1, 0));

    // A sender blocked on a thread that ends without reading is let go.
    auto blocked = std::async(std::launch::async, [&] {
        SetLastError(0);
        // The last error is kept per thread, so it has to be read on the thread that sent and
        // carried back with the result.
        LRESULT r = SendMessageW(idle.hwnd(), WM_USER, 1, 0);
        return std::make_pair(r, GetLastError());
    });
    // A timeout here means that the sender is still blocked, which the rest of the test needs.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    HWND gone = idle.hwnd();
    // Stop joins the thread, so its window is already gone when the checks below run.
    idle.Stop();
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [r, error] = blocked.get();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // The thread's windows went with it.
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessageW(gone, WM_USER, 1, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Sending, NotifyAndCallbackArriveLater)
{
    static std::atomic<int> handled;
    // The statics outlive the test, so they are reset for a repeated run. They are static because
    // a lambda used as a window procedure or callback cannot capture.
    handled = 0;
    UiThread ui([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 9) {
            handled += static_cast<int>(w);
            return 55;
        }
        return DefWindowProcW(h, m, w, l);
    });
    EXPECT_TRUE(SendNotifyMessageW(ui.hwnd(), WM_USER + 9, 1, 0));
    static LRESULT got;
    static std::atomic<bool> called;
    got = 0;
    called = false;
    // The callback gets the handler's 55 and the data value 1000, which add up to 1055.
    EXPECT_TRUE(SendMessageCallbackW(
        ui.hwnd(), WM_USER + 9, 2, 0,
        [](HWND, UINT, ULONG_PTR data, LRESULT r) {
            got = r + static_cast<LRESULT>(data);
            called = true;
        },
        1000));
    // The callback runs on this thread, in its message calls.
    EXPECT_TRUE(PumpUntil([] { return called.load(); }));
    EXPECT_EQ(got, 1055);
    // The wParams 1 and 2 were both added, so the notify message was handled as well as the
    // callback one.
    EXPECT_EQ(handled.load(), 3);
}

namespace {

std::vector<std::pair<HWND, UINT_PTR>> g_ticks;

// Runs when a WM_TIMER that names it is dispatched. For a thread timer h is null and id is the
// number SetTimer returned.
void CALLBACK Tick(HWND h, UINT m, UINT_PTR id, DWORD) { g_ticks.emplace_back(h, id); }

}  // namespace

TEST(Timers, WindowAndThreadTimers)
{
    HWND w = MakePopup();
    EXPECT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
    // With no window the id passed in does not choose the new timer's id, so the returned value
    // must be kept for KillTimer.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, Tick);
    ASSERT_NE(threadTimer, 0u);
    UINT_PTR second = SetTimer(nullptr, 0, 10, Tick);
    EXPECT_NE(second, threadTimer);  // a new id each time
    EXPECT_TRUE(KillTimer(nullptr, second));

    // Posted messages come first even with timers due.
    Sleep(30);
    PostMessageW(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));

    int windowTicks = 0;
    // Ticks are counted from here on, after the second timer was killed, so the loop over g_ticks
    // can expect one id alone.
    g_ticks.clear();
    // The condition takes the WM_TIMER messages out itself: the window timer has no callback and
    // is counted by its message, while the thread timer is counted in Tick, which runs only on
    // dispatch.
    EXPECT_TRUE(PumpUntil([&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            if (m.hwnd == w && m.wParam == 7)
                ++windowTicks;
            DispatchMessageW(&m);
        }
        return windowTicks >= 2 && g_ticks.size() >= 2;
    }));
    EXPECT_EQ(g_ticks.front().first, nullptr);

    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_FALSE(KillTimer(w, 7));
    for (auto& t : g_ticks)
        EXPECT_EQ(t.second, threadTimer);
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    // Three periods of 10 ms pass, time enough for a timer still alive to show itself.
    Sleep(30);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.message, static_cast<UINT>(WM_TIMER));
    }

    // A timer on another thread's window is refused.
    UINT_PTR foreign = 1;
    // The result starts as 1, so the 0 seen afterwards must come from the refused call.
    std::thread([&] { foreign = SetTimer(w, 8, 10, nullptr); }).join();
    EXPECT_EQ(foreign, 0u);
    DestroyWindow(w);
}

TEST(Waiting, ObjectsOrInput)
{
    MSG msg;
    // Anything left in the queue would make the waits for input below return at once.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))  // what earlier tests left
        DispatchMessageW(&msg);
    // An auto-reset event, not signalled at first: a wait that succeeds on it also clears it, so
    // later waits see it unset again.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));

    // Input from another thread wakes the wait.
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] {
        Sleep(50);
        PostThreadMessageW(me, WM_USER, 0, 0);
    });
    // Input is reported as the index just past the handles: with one handle that is WAIT_OBJECT_0
    // + 1. The wait returns whether the post comes before or after it starts.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_POSTMESSAGE),
              static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    poster.join();

    // Input already looked at is not new; MWMO_INPUTAVAILABLE still sees it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 0, QS_POSTMESSAGE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 0, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE),
              static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);

    // A timer coming due wakes a wait for QS_TIMER.
    UINT_PTR t = SetTimer(nullptr, 0, 30, nullptr);
    // With no handles the index for input is 0, so WAIT_OBJECT_0 means that the timer came due.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_TIMER), static_cast<DWORD>(WAIT_OBJECT_0));
    KillTimer(nullptr, t);

    // One of the 64 wait slots is needed for the queue, so at most 63 handles can be passed.
    EXPECT_EQ(MsgWaitForMultipleObjects(64, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_FAILED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

namespace {

// The hook installed last, which runs first in the chain. NewerHook hands it to CallNextHookEx, so
// it is set before the message is read.
HHOOK g_first = nullptr;
std::vector<std::string> g_hookCalls;

LRESULT CALLBACK OlderHook(int code, WPARAM w, LPARAM l)
{
    g_hookCalls.push_back("older");
    return CallNextHookEx(nullptr, code, w, l);
}

// For WH_GETMESSAGE lParam points to the MSG about to be returned, so a write here changes what
// the caller receives. OlderHook is reached only through the CallNextHookEx call at the end.
LRESULT CALLBACK NewerHook(int code, WPARAM w, LPARAM l)
{
    auto* msg = reinterpret_cast<MSG*>(l);
    g_hookCalls.push_back(msg->message == WM_USER + 20 ? "newer" : "other");
    msg->wParam = 77;  // a message hook may change what the loop gets
    return CallNextHookEx(g_first, code, w, l);
}

}  // namespace

TEST(Hooks, GetMessageChain)
{
    HHOOK older = SetWindowsHookExW(WH_GETMESSAGE, OlderHook, nullptr, GetCurrentThreadId());
    HHOOK newer = SetWindowsHookExW(WH_GETMESSAGE, NewerHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    g_first = newer;
    g_hookCalls.clear();
    // Posting to oneself works before any window made the queue; a failed post
    // must fail here, not leave GetMessage waiting.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 20, 1, 0));
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    // Posted with 1; the hook replaced it with 77.
    EXPECT_EQ(msg.wParam, 77u);
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"newer", "older"}));
    EXPECT_TRUE(UnhookWindowsHookEx(newer));
    EXPECT_TRUE(UnhookWindowsHookEx(older));
    EXPECT_FALSE(UnhookWindowsHookEx(older));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
    // Thread id 0 asks for a hook on all threads of the desktop, which needs a module handle.
    EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE, OlderHook, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOOK_NEEDS_HMOD));
}

namespace {

std::vector<std::u16string> g_created;
bool g_refuse = false;

// A nonzero return for HCBT_CREATEWND stops the creation, and CreateWindowExW then returns null.
// The name is noted before the refusal, so a refused window is listed too. A null name is stored
// as an empty string.
LRESULT CALLBACK CreationHook(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND) {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(l);
        g_created.push_back(cbt->lpcs->lpszName ? cbt->lpcs->lpszName : u"");
        // Seen before its first message: no procedure has run for it yet.
        EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(w)));
        if (g_refuse)
            return 1;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

TEST(Hooks, CreationHookSeesEachWindowFirstAndMayRefuseIt)
{
    HHOOK hook = SetWindowsHookExW(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    g_created.clear();
    HWND made = CreateWindowExW(0, u"STATIC", u"seen", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    g_refuse = true;
    EXPECT_EQ(CreateWindowExW(0, u"STATIC", u"refused", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The flag is global and outlives the test, so it is cleared before anything else creates a
    // window.
    g_refuse = false;
    EXPECT_EQ(g_created, (std::vector<std::u16string>{u"seen", u"refused"}));
    UnhookWindowsHookEx(hook);
    DestroyWindow(made);
}

TEST(Posting, TranslateMessageTypesTheCharacterNext)
{
    HWND w = MakePopup();
    // A charMsg of 0 means that no character should follow. TranslateMessage returns TRUE for key
    // messages even when they type nothing, as with F1 or a key going up, and FALSE for other
    // messages.
    struct Case {
        UINT msg;
        WPARAM vk;
        BOOL translated;
        UINT charMsg;
        WPARAM ch;
    } cases[] = {
        {WM_KEYDOWN, 'A', TRUE, WM_CHAR, 'a'},
        {WM_KEYDOWN, '7', TRUE, WM_CHAR, '7'},
        {WM_KEYDOWN, VK_RETURN, TRUE, WM_CHAR, '\r'},
        {WM_KEYDOWN, VK_OEM_PERIOD, TRUE, WM_CHAR, '.'},
        {WM_SYSKEYDOWN, 'F', TRUE, WM_SYSCHAR, 'f'},
        {WM_KEYDOWN, VK_F1, TRUE, 0, 0},
        {WM_KEYUP, 'A', TRUE, 0, 0},
        {WM_USER, 'A', FALSE, 0, 0},
    };
    for (auto& c : cases) {
        PostMessageW(w, WM_USER + 50, 0, 0);  // already waiting: the character still comes first
        // Built by hand and never queued. The character is posted to the window named in hwnd, and
        // with no Shift pressed 'A' comes out as 'a'.
        MSG key{};
        key.hwnd = w;
        key.message = c.msg;
        key.wParam = c.vk;
        key.lParam = 1;
        EXPECT_EQ(TranslateMessage(&key), c.translated) << c.vk;
        MSG next;
        ASSERT_TRUE(PeekMessageW(&next, w, 0, 0, PM_REMOVE));
        // When a character is due it is read first, and a second read then fetches the waiting
        // message. Otherwise the first read must already be that message. Either way the queue of
        // w is empty for the next case.
        if (c.charMsg) {
            EXPECT_EQ(next.message, c.charMsg) << c.vk;
            EXPECT_EQ(next.wParam, c.ch) << c.vk;
            ASSERT_TRUE(PeekMessageW(&next, w, 0, 0, PM_REMOVE));
        }
        EXPECT_EQ(next.message, static_cast<UINT>(WM_USER + 50)) << c.vk;
    }
    DestroyWindow(w);
}
