// The listener thread: started by the first use, stopped by the last, with
// its hidden window and its start hook on the thread itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ListenerThread.h"

namespace {

// The hook fills this on the listener thread while the test thread polls it, so each field is
// atomic. hangMs goes the other way: the test sets it and the hook reads it.
struct Probe {
    std::atomic<int> starts{0};
    std::atomic<DWORD> thread{0};
    std::atomic<HWND> window{nullptr};
    std::atomic<int> hangMs{0};
    std::atomic<int> made{0};
};
Probe g_probe;

class CProbeWindow : public CListenerWindow {
public:
    void OnListenerStart() override
    {
        // Window and thread are stored before starts is raised, so a test that has seen the new
        // count can read both without a further wait.
        g_probe.window = m_hWnd;
        g_probe.thread = GetCurrentThreadId();
        ++g_probe.starts;
        // The sleep comes after the count, so a test can wait for the start and know that the hang
        // is next.
        if (int ms = g_probe.hangMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

CListenerWindow* MakeProbe()
{
    // Counted apart from starts, so a window made without its hook having run would show.
    ++g_probe.made;
    return new CProbeWindow;
}

void Reset()
{
    // Call it only while no listener runs, or a late hook would write into the fresh values.
    g_probe.starts = 0;
    g_probe.thread = 0;
    g_probe.window = nullptr;
    g_probe.hangMs = 0;
    g_probe.made = 0;
}

// Polls every 2 ms or so and dispatches this thread's messages meanwhile, which a start requested
// through a window needs. The condition is checked before the deadline, so one that already holds
// returns at once.
bool WaitFor(const std::function<bool()>& done, int ms = 2000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ListenerThread, FirstUseStartsItAndLastUseStopsIt)
{
    Reset();
    StartListenerThread(MakeProbe, FALSE);
    ASSERT_TRUE(WaitFor([] { return g_probe.starts.load() == 1; }));
    HWND window = g_probe.window;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(g_probe.thread.load(), GetCurrentThreadId());
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), g_probe.thread.load());  // the listener owns it
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_VISIBLE | WS_CHILD | WS_POPUP), 0);
    // Starts as "x", so the check below holds only if the call writes a terminator in the first
    // place.
    char16_t title[8] = {u'x'};
    GetWindowTextW(window, title, 8);
    EXPECT_EQ(title[0], u'\0');

    StartListenerThread(MakeProbe, FALSE);  // a second use: nothing new
    StopListenerThread();
    // Two starts and one stop leave one use. The pause gives a thread that ended too early time to
    // lose its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(ListenerThreadInUse());
    EXPECT_EQ(g_probe.made.load(), 1);

    auto before = std::chrono::steady_clock::now();
    StopListenerThread();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(window) && !ListenerThreadInUse(); }));
    EXPECT_EQ(g_probe.starts.load(), 1);

    // A stop without a use changes nothing, and a later start still starts.
    StopListenerThread();
    StartListenerThread(MakeProbe, FALSE);
    ASSERT_TRUE(WaitFor([] { return g_probe.starts.load() == 2; }));
    EXPECT_NE(g_probe.window.load(), window);
    StopListenerThread();
    EXPECT_TRUE(WaitFor([] { return !ListenerThreadInUse(); }));
}

TEST(ListenerThread, ThroughAWindowItStartsWhenTheLoopDeliversTheMessage)
{
    Reset();
    StartListenerThread(MakeProbe, TRUE);
    // Sleeping dispatches nothing, so however long it lasts the request stays undelivered; the
    // WaitFor below delivers it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_probe.made.load(), 0);  // no loop has run on this thread yet
    ASSERT_TRUE(WaitFor([] { return g_probe.starts.load() == 1; }));
    StopListenerThread();
    EXPECT_TRUE(WaitFor([] { return !ListenerThreadInUse(); }));

    // Stopped before the loop delivered the message: it never starts.
    Reset();
    StartListenerThread(MakeProbe, TRUE);
    StopListenerThread();
    // The condition never holds, so this dispatches messages for the full 100 ms; its false result
    // is expected.
    WaitFor([] { return false; }, 100);  // run the loop a while
    EXPECT_EQ(g_probe.made.load(), 0);
    EXPECT_FALSE(ListenerThreadInUse());
}

TEST(ListenerThread, StoppedAtOnceAfterTheStartItEnds)
{
    Reset();
    for (int round = 0; round < 40; ++round) {
        StartListenerThread(MakeProbe, FALSE);
        StopListenerThread();
    }
    EXPECT_TRUE(WaitFor([] { return !ListenerThreadInUse(); }));
    // A stop may overtake a start, so fewer than 40 hooks may run, but a window that was made must
    // have had its hook.
    EXPECT_LE(g_probe.starts.load(), 40);
    EXPECT_EQ(g_probe.starts.load(), g_probe.made.load());
}

TEST(ListenerThread, AHungThreadReleasesTheStopAfterASecondButKeepsTheModule)
{
    Reset();
    g_probe.hangMs = 1500;
    StartListenerThread(MakeProbe, FALSE);
    ASSERT_TRUE(WaitFor([] { return g_probe.starts.load() == 1; }));
    auto before = std::chrono::steady_clock::now();
    StopListenerThread();
    auto waited = std::chrono::steady_clock::now() - before;
    // The hook sleeps 1500 ms. A stop that waited for the thread's end would take about that long
    // and break the upper bound; one that did not wait would break the lower.
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::milliseconds(1400));
    EXPECT_TRUE(ListenerThreadInUse());  // still running: not to be unloaded
    EXPECT_TRUE(WaitFor([] { return !ListenerThreadInUse(); }, 3000));
}

}  // namespace
