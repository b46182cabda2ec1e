/*
 * Checks the Win32 events, waits, threads, critical sections, interlocked calls, thread-local
 * slots and clocks against exact return values and last-error codes. Thread procedures are lambdas
 * without captures, so their data comes through the thread argument or a static, and results come
 * back as exit codes read after a wait. Timing checks use lower bounds with some slack, so a slow
 * machine doesn't fail them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, on a clock that never steps back; the caller below accepts 45
// for a wait of 50.
long long ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

TEST(Events, ManualAndAutoReset)
{
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(manual) >> 31, 0u);

    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT));  // reset by the wait

    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(manual, 50), DWORD(WAIT_TIMEOUT));
    EXPECT_GE(ElapsedMs(start), 45);

    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));
    // No handle may be created between the first close and these checks, since a new one could
    // take the same value and make them succeed.
    EXPECT_FALSE(CloseHandle(manual));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(uintptr_t(0x7ffffff0))));
}

TEST(Events, NamedEventsAreShared)
{
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"kestrel-test-event");
    // The last error has to be read straight after the create: both calls return a handle, and
    // only this code tells a new event from an existing one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"kestrel-test-event");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Waits, AnyAndAll)
{
    HANDLE e[3];
    for (auto& h : e)
        h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Manual-reset events keep their state through a wait, so e[1] and e[2] still count for the
    // wait-all calls below. Only e[0] is missing until the thread sets it after about 30 ms.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // lowest index
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 20), DWORD(WAIT_TIMEOUT));

    HANDLE setter = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD {
            Sleep(30);
            SetEvent(static_cast<HANDLE>(p));
            return 0;
        },
        e[0], 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(setter, 10000), WAIT_OBJECT_0);

    // Wait-all refuses the same handle twice. The two calls after it have to fail on the count
    // alone, as e holds just three entries.
    HANDLE twice[2] = {e[0], e[0]};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, e, FALSE, 0), WAIT_FAILED);

    // Wait-all takes every auto-reset event at once, or none.
    HANDLE a = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE pair[2] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, TRUE, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // still set after the failed wait-all
    for (HANDLE h : {e[0], e[1], e[2], setter, a, b})
        CloseHandle(h);
}

// One instance on the test's stack is shared by all workers through a pointer. cs has to be
// initialised before the first thread starts and deleted after the last has ended.
struct Shared {
    CRITICAL_SECTION cs;
    long counter = 0;  // guarded by cs, deliberately not atomic
    LONG volatile atomicCounter = 0;
};

TEST(Threads, IdsExitCodesAndContention)
{
    Shared shared;
    InitializeCriticalSection(&shared.cs);
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<HANDLE> threads;
    std::vector<DWORD> ids;
    for (int i = 0; i < kThreads; ++i) {
        DWORD id = 0;
        HANDLE h = CreateThread(
            nullptr, 0, [](LPVOID p) -> DWORD {
                auto* s = static_cast<Shared*>(p);
                for (int r = 0; r < kRounds; ++r) {
                    // The owner may enter again, but each enter needs its own leave: after the
                    // inner leave the section is still held.
                    EnterCriticalSection(&s->cs);
                    EnterCriticalSection(&s->cs);  // recursive
                    ++s->counter;
                    LeaveCriticalSection(&s->cs);
                    LeaveCriticalSection(&s->cs);
                    InterlockedIncrement(&s->atomicCounter);
                }
                return GetCurrentThreadId();
            },
            &shared, 0, &id);
        ASSERT_NE(h, nullptr);
        threads.push_back(h);
        ids.push_back(id);
    }
    EXPECT_EQ(WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, 60000), WAIT_OBJECT_0);
    // 8 threads of 20000 rounds give 160000; a lost update in either counter would make it
    // smaller.
    EXPECT_EQ(shared.counter, long(kThreads) * kRounds);
    EXPECT_EQ(shared.atomicCounter, kThreads * kRounds);
    for (size_t i = 0; i < threads.size(); ++i) {
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(threads[i], &code));
        EXPECT_EQ(code, ids[i]);  // the thread saw the id CreateThread reported
        EXPECT_NE(ids[i], GetCurrentThreadId());
        CloseHandle(threads[i]);
    }
    DeleteCriticalSection(&shared.cs);
}

TEST(Threads, TryEnterSuspendExitThread)
{
    // Static so that the lambda can reach it without a capture, which a lambda converted to a
    // plain thread function can't have.
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    HANDLE other = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return TryEnterCriticalSection(&cs) ? 1 : 0; }, nullptr, 0, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD code = 99;
    GetExitCodeThread(other, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive for the owner
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    CloseHandle(other);
    DeleteCriticalSection(&cs);

    static std::atomic<bool> ran{false};
    HANDLE suspended = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = true;
            ExitThread(7);
            return 1;
        },
        nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(suspended, 30), DWORD(WAIT_TIMEOUT));
    EXPECT_FALSE(ran);
    GetExitCodeThread(suspended, &code);
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // ResumeThread returns the suspend count from before the call; 1 means that this resume lets
    // the thread run.
    EXPECT_EQ(ResumeThread(suspended), 1u);
    EXPECT_EQ(WaitForSingleObject(suspended, 10000), WAIT_OBJECT_0);
    GetExitCodeThread(suspended, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(suspended);
}

TEST(Threads, InterlockedResultsAndTls)
{
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    // The exchange calls return the old value. v is 9 + 3 = 12 here, so the comparand 0 doesn't
    // match; the next call compares with 12 and stores 1.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12);  // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    LONGLONG big = 1LL << 40;
    EXPECT_EQ(InterlockedIncrement64(&big), (1LL << 40) + 1);
    void* p = nullptr;
    int x;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, nullptr), nullptr);
    EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &x);

    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    EXPECT_TRUE(TlsSetValue(slot, &x));
    // The slot number travels inside the pointer argument. The new thread finds null in the slot
    // although this thread has stored &x there.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID s) -> DWORD { return TlsGetValue(DWORD(uintptr_t(s))) == nullptr ? 1 : 0; },
        reinterpret_cast<LPVOID>(uintptr_t(slot)), 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 1u);  // per thread
    CloseHandle(t);
    // A successful TlsGetValue resets the last error, so a caller can tell a stored null from a
    // failure such as the freed slot below.
    SetLastError(5);
    EXPECT_EQ(TlsGetValue(slot), &x);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Time, ClocksAndCalendar)
{
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    EXPECT_EQ(f.QuadPart, 10000000);
    QueryPerformanceCounter(&a);
    ULONGLONG t0 = GetTickCount64();
    Sleep(20);
    QueryPerformanceCounter(&b);
    // 150000 ticks at 10 MHz are 15 ms, which leaves slack under the 20 ms sleep.
    EXPECT_GE(b.QuadPart - a.QuadPart, 150000);
    EXPECT_GE(GetTickCount64() - t0, 15u);

    // The fields run year, month, day of week, day. The day of week is ignored on input, so 0 goes
    // in and the computed 4 comes back.
    SYSTEMTIME st{2024, 2, 0, 29, 13, 14, 15, 16};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(back.wMilliseconds, 16);
    FILETIME epoch{0, 0};
    FileTimeToSystemTime(&epoch, &back);
    EXPECT_EQ(back.wYear, 1601);
    EXPECT_EQ(back.wDayOfWeek, 1);
    // 2023 has no 29 February, and the conversion refuses it instead of rolling over to March.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));

    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

}  // namespace
