// Threads of the class library: worker functions, user-interface threads
// with a thread-message map, suspension and self-deletion.
#include <atomic>

#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

constexpr UINT WM_TEST_WORK = WM_APP + 1;
constexpr UINT WM_TEST_STOP = WM_APP + 2;

// The counters are atomic because the test and the started threads both use them. They are globals
// because the thread object may be gone when the test looks.
std::atomic<int> g_liveThreads{0};
std::atomic<int> g_work{0};
std::atomic<int> g_exits{0};
std::atomic<bool> g_initResult{true};

class CTestThread : public CWinThread {
    DECLARE_DYNCREATE(CTestThread)
public:
    CTestThread() { ++g_liveThreads; }
    ~CTestThread() override { --g_liveThreads; }
    // FALSE skips the message loop and goes straight to ExitInstance.
    BOOL InitInstance() override { return g_initResult.load(); }
    int ExitInstance() override
    {
        ++g_exits;
        // The base class returns the code of the quit message, and the 40 shows that this override
        // ran: a failed start gives 0 + 40.
        return CWinThread::ExitInstance() + 40;
    }
    afx_msg void OnWork(WPARAM w, LPARAM) { g_work += (int)w; }
    // The handler runs in the thread itself, so the quit message ends that thread's own loop.
    afx_msg void OnStop(WPARAM code, LPARAM) { ::PostQuitMessage((int)code); }
    DECLARE_MESSAGE_MAP()
};

// AfxBeginThread makes the object from its runtime class, which needs the factory that DYNCREATE
// provides.
IMPLEMENT_DYNCREATE(CTestThread, CWinThread)

BEGIN_MESSAGE_MAP(CTestThread, CWinThread)
    ON_THREAD_MESSAGE(WM_TEST_WORK, &CTestThread::OnWork)
    ON_THREAD_MESSAGE(WM_TEST_STOP, &CTestThread::OnStop)
END_MESSAGE_MAP()

UINT AFX_CDECL Worker(LPVOID p)
{
    *static_cast<int*>(p) += 1;
    return 17;
}

TEST(Threads, WorkerFunctionRunsAndEnds)
{
    int counter = 0;
    // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise the
    // object could delete itself while the test still uses it.
    CWinThread* t = AfxBeginThread(Worker, &counter, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(counter, 0);  // suspended until resumed
    t->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(counter, 1);
    // With automatic deletion off the object belongs to the test. It is deleted last because it
    // owns the thread handle used above.
    delete t;
}

TEST(Threads, MessagesPostedAtOnceReachTheThreadMap)
{
    g_work = 0;
    g_exits = 0;
    g_initResult = true;
    // The test compares with this count and not with 0, so it does not depend on thread objects
    // that already exist.
    int before = g_liveThreads;
    // This thread runs at once and deletes itself at the end. Reading t is still fine here because
    // the thread stops only on WM_TEST_STOP, which is posted last.
    auto* t = static_cast<CTestThread*>(AfxBeginThread(RUNTIME_CLASS(CTestThread)));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsKindOf(RUNTIME_CLASS(CWinThread)));
    DWORD id = t->m_nThreadID;
    // Posting fails for a thread without a message queue, so these calls also check that the queue
    // exists once AfxBeginThread has returned.
    EXPECT_TRUE(::PostThreadMessageW(id, WM_TEST_WORK, 2, 0));
    EXPECT_TRUE(::PostThreadMessageW(id, WM_TEST_WORK, 3, 0));
    EXPECT_TRUE(::PostThreadMessageW(id, WM_TEST_STOP, 2, 0));
    // The object deletes itself at the end, so only the count tells.
    for (int i = 0; i < 500 && g_liveThreads != before; ++i) ::Sleep(10);
    // 2 + 3: both messages were handled before the stop message.
    EXPECT_EQ(g_work, 5);
    EXPECT_EQ(g_exits, 1);
    EXPECT_EQ(g_liveThreads, before);  // deleted itself
}

TEST(Threads, FailedInitInstanceEndsAtOnce)
{
    g_exits = 0;
    g_initResult = false;
    auto* t = static_cast<CTestThread*>(AfxBeginThread(RUNTIME_CLASS(CTestThread), THREAD_PRIORITY_NORMAL, 0,
                                                       CREATE_SUSPENDED));
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    // ExitInstance runs even when InitInstance has failed.
    EXPECT_EQ(g_exits, 1);
    DWORD code = 0;
    ::GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 40u);  // ExitInstance's answer is the thread's code
    delete t;
    // Put back because the flag is shared by the tests.
    g_initResult = true;
}

TEST(Threads, CurrentThreadObject)
{
    // A thread the library did not start sees no thread object of its own.
    EXPECT_EQ(AfxGetThread(), AfxGetApp());
    // The worker stores the thread object it sees, and the test compares it after the wait.
    std::atomic<CWinThread*> seen{nullptr};
    struct Probe {
        static UINT AFX_CDECL Run(LPVOID p)
        {
            static_cast<std::atomic<CWinThread*>*>(p)->store(AfxGetThread());
            return 0;
        }
    };
    CWinThread* t = AfxBeginThread(Probe::Run, &seen, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), t);
    delete t;
}

}  // namespace
