#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ListenerThread.h"

// What the starter, the stopper and the thread share; it outlives the thread
// object, which deletes itself when the thread ends.
struct ListenerLife {
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable cv;
    bool ended = false;
};

namespace {

volatile LONG g_useCount = 0;
std::atomic<LONG> g_aliveThreads{0};

struct Current {
    std::mutex lock;
    CListenerThread* thread = nullptr;  // started, or waiting for the temporary window
    std::shared_ptr<ListenerLife> life;
    DWORD threadId = 0;
};

Current& State()
{
    static Current* c = new Current;
    return *c;
}

// Called with the state's lock held. The thread is made suspended so that
// its id is known before it can run (and end).
bool Launch(Current& s, CListenerThread* thread)
{
    if (!thread->CreateThread(CREATE_SUSPENDED, 0)) {
        delete thread;
        s.thread = nullptr;
        s.life.reset();
        return false;
    }
    ++g_aliveThreads;
    s.threadId = thread->m_nThreadID;
    thread->ResumeThread();
    return true;
}

}  // namespace

// ------------------------------------------------------------------ window

BEGIN_MESSAGE_MAP(CListenerWindow, CWnd)
    ON_MESSAGE(WM_KST_STARTTHREAD, &CListenerWindow::OnStartThread)
END_MESSAGE_MAP()

BOOL CListenerWindow::CreateHidden()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    LPCTSTR cls = AfxRegisterWndClass(0);
    return CreateEx(0, cls, _T(""), 0, 0, 0, 0, 0, NULL, NULL);
}

LRESULT CListenerWindow::OnStartThread(WPARAM wParam, LPARAM)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    auto* thread = reinterpret_cast<CListenerThread*>(wParam);
    {
        Current& s = State();
        std::lock_guard<std::mutex> hold(s.lock);
        // A stop that came first (or a newer start) leaves this thread unstarted.
        if (thread && s.thread == thread && !thread->m_life->stop.load())
            Launch(s, thread);
        else
            delete thread;
    }
    DestroyWindow();
    return 0;
}

void CListenerWindow::PostNcDestroy()
{
    if (m_bTemporary)
        delete this;
}

// ------------------------------------------------------------------ thread

IMPLEMENT_DYNCREATE(CListenerThread, CWinThread)

BEGIN_MESSAGE_MAP(CListenerThread, CWinThread)
    ON_THREAD_MESSAGE(WM_KST_QUITTHREAD, &CListenerThread::OnQuitThread)
END_MESSAGE_MAP()

CListenerThread::CListenerThread() : m_pWindow(nullptr) { m_bAutoDelete = TRUE; }

CListenerThread::~CListenerThread()
{
    // Counted out before the end is signalled, so a stop that saw the end
    // also sees the thread gone.
    if (m_nThreadID)
        --g_aliveThreads;
    if (m_life) {
        std::lock_guard<std::mutex> hold(m_life->lock);
        m_life->ended = true;
        m_life->cv.notify_all();
    }
}

BOOL CListenerThread::InitInstance()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The thread's queue exists from here on, so a stop posted later arrives;
    // one that came before is seen in the flag.
    MSG msg;
    ::PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE);
    if (m_life && m_life->stop.load())
        return FALSE;
    m_pWindow = m_factory ? m_factory() : NULL;
    if (m_pWindow) {
        m_pWindow->CreateHidden();
        m_pWindow->OnListenerStart();
    }
    return !(m_life && m_life->stop.load());
}

int CListenerThread::ExitInstance()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (m_pWindow) {
        if (m_pWindow->GetSafeHwnd())
            m_pWindow->DestroyWindow();
        delete m_pWindow;
        m_pWindow = NULL;
    }
    return CWinThread::ExitInstance();
}

void CListenerThread::OnQuitThread(WPARAM, LPARAM)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    ::PostQuitMessage(0);
}

// ------------------------------------------------------------- start, stop

void StartListenerThread(ListenerWindowFactory factory, BOOL throughWindow)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (InterlockedIncrement(&g_useCount) != 1)
        return;
    Current& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    auto* thread = new CListenerThread;
    thread->m_factory = std::move(factory);
    thread->m_life = std::make_shared<ListenerLife>();
    s.thread = thread;
    s.life = thread->m_life;
    s.threadId = 0;
    if (!throughWindow) {
        Launch(s, thread);
        return;
    }
    auto* window = new CListenerWindow;
    window->m_bTemporary = true;
    if (!window->CreateHidden()) {
        delete window;
        Launch(s, thread);  // no window to wait for: start at once
        return;
    }
    window->PostMessage(WM_KST_STARTTHREAD, reinterpret_cast<WPARAM>(thread), 0);
}

void StopListenerThread()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // An unbalanced stop must not take a later start's use.
    LONG count = g_useCount;
    while (count > 0 && InterlockedCompareExchange(&g_useCount, count - 1, count) != count)
        count = g_useCount;
    if (count != 1)
        return;
    std::shared_ptr<ListenerLife> life;
    DWORD threadId;
    {
        Current& s = State();
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.thread)
            return;
        life = s.life;
        threadId = s.threadId;
        s.thread = nullptr;
        s.life.reset();
        s.threadId = 0;
        life->stop.store(true);
    }
    if (!threadId)
        return;  // not started yet: the temporary window drops it
    ::PostThreadMessageW(threadId, WM_KST_QUITTHREAD, 0, 0);
    std::unique_lock<std::mutex> hold(life->lock);
    life->cv.wait_for(hold, std::chrono::milliseconds(1000), [&] { return life->ended; });
}

BOOL ListenerThreadInUse() { return g_useCount > 0 || g_aliveThreads.load() > 0; }
