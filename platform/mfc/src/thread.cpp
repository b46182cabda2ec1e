/*
 * Starts, runs and ends threads, each tied to a CWinThread object by a thread-local pointer.
 * AfxBeginThread makes the object and CreateThread launches ThreadEntry; the two threads meet
 * through a shared Startup record before the thread's function or message loop begins. Run
 * alternates idle work with PumpMessage, which offers a message to PreTranslateMessage before
 * dispatching it. A thread that returns or calls AfxEndThread leaves through an EndThread
 * exception caught in ThreadEntry, by which time its object may be deleted. CWinApp uses the same
 * loop on a thread that already exists.
 */
#include <condition_variable>
#include <memory>
#include <mutex>

#include <afxwin.h>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// Set only in ThreadEntry, so it stays null on threads started elsewhere, including the one that
// constructs the CWinApp.
thread_local CWinThread* t_thread = nullptr;
// Message buffer for AfxPumpMessage on a thread that has no CWinThread to hold it.
thread_local MSG t_pumpMsg = {};

// Thrown by AfxEndThread to leave the thread's code; caught at its entry.
struct EndThread {
    UINT code;
};

}  // namespace

// The creator waits until the new thread has its message queue (so thread
// messages posted at once are kept) and the thread waits until the creator
// has filled in the handle and id.
struct CWinThread::Startup {
    // Guards the three flags: the new thread sets started, the creator sets go, and ResumeThread
    // clears suspended.
    std::mutex lock;
    std::condition_variable cv;
    bool started = false;
    bool go = false;
    bool suspended = false;
};

CWinThread* AFXAPI AfxGetThread()
{
    // Threads the library did not start (a host's threads) see the module's
    // application, as a DLL's code does.
    return t_thread ? t_thread : AfxGetApp();
}

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

CWinThread::CWinThread()
    : m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_pMainWnd(nullptr), m_pActiveWnd(nullptr),
      m_msgCur{}, m_pThreadParams(nullptr), m_pfnThreadProc(nullptr)
{
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread()
{
    m_pfnThreadProc = pfnThreadProc;
    m_pThreadParams = pParam;
}

CWinThread::~CWinThread()
{
    if (m_hThread) ::CloseHandle(m_hThread);
    // The pointer is per thread, so this clears it only when the object is destroyed on its own
    // thread.
    if (t_thread == this) t_thread = nullptr;
}

CWnd* CWinThread::GetMainWnd()
{
    if (m_pActiveWnd) return m_pActiveWnd;
    return m_pMainWnd;
}

const AFX_MSGMAP* PASCAL CWinThread::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWinThread::GetMessageMap() const { return GetThisMessageMap(); }

unsigned __stdcall CWinThread::ThreadEntry(void* p)
{
    CWinThread* thread = static_cast<CWinThread*>(p);
    // A reference of its own keeps the record alive for the handshake, whatever happens to the
    // member.
    std::shared_ptr<Startup> startup = thread->m_startup;
    t_thread = thread;
    // Peeking makes the system create this thread's message queue, so it has to come before
    // started is set.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    {
        std::unique_lock<std::mutex> hold(startup->lock);
        startup->started = true;
        startup->cv.notify_all();
        startup->cv.wait(hold, [&] { return startup->go && !startup->suspended; });
    }
    startup.reset();

    UINT code = 0;
    try {
        // A thread function takes precedence over the virtual methods. When InitInstance returns
        // FALSE, Run is skipped and ExitInstance gives the exit code; otherwise Run calls
        // ExitInstance itself.
        if (thread->m_pfnThreadProc) {
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        } else if (!thread->InitInstance()) {
            code = (UINT)thread->ExitInstance();
        } else {
            code = (UINT)thread->Run();
        }
        // A normal return takes the same way out as an explicit AfxEndThread. The object may be
        // deleted inside this call, so thread must not be used afterwards and the code travels in
        // the exception.
        AfxEndThread(code, TRUE);
    } catch (const EndThread& end) {
        code = end.code;
    }
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // An object starts one thread at most; a second call fails while the handle is set.
    if (m_hThread) return FALSE;
    auto mine = std::make_shared<Startup>();
    // Suspension is a flag in the handshake, and _beginthreadex gets 0 as its creation flags. A
    // thread suspended by the system could not set started, and the wait below would never end.
    mine->suspended = (dwCreateFlags & CREATE_SUSPENDED) != 0;
    m_startup = mine;
    unsigned id = 0;
    UINT_PTR h = ::_beginthreadex(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, this, 0, &id);
    if (!h) {
        m_startup.reset();
        return FALSE;
    }
    {
        std::unique_lock<std::mutex> hold(mine->lock);
        m_hThread = reinterpret_cast<HANDLE>(h);
        m_nThreadID = id;
        // Waiting releases the lock, which lets the new thread report in. Once go is set and the
        // lock is released, a thread that is not suspended may finish and delete this object, so
        // no member is touched after that.
        mine->cv.wait(hold, [&] { return mine->started; });
        mine->go = true;
        mine->cv.notify_all();
    }
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    // Returns -1 if no thread was started, 0 if it was not suspended and 1 if this call released
    // it. Suspension does not nest, so one call is enough.
    std::shared_ptr<Startup> startup = m_startup;
    if (!startup) return (DWORD)-1;
    std::lock_guard<std::mutex> hold(startup->lock);
    if (!startup->suspended) return 0;
    startup->suspended = false;
    startup->cv.notify_all();
    return 1;
}

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        // With an empty queue the default OnIdle is called with 0 and returns TRUE, then with 1
        // and returns FALSE; the loop then ends and PumpMessage blocks until a message arrives.
        while (idle && !::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            // PumpMessage leaves the message it handled in m_msgCur, which is what gets tested
            // here. A message that counts restarts the idle work from 0.
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage()
{
    // GetMessageW returns 0 for WM_QUIT, whose wParam stays in m_msgCur for ExitInstance to return
    // as the exit code.
    if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
    // Goes from the most derived map to its bases and stops at the first match, so a derived
    // class's entry hides a base entry for the same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // An entry with 0xC000 stands for a registered message. Its number is known only at
            // run time, so nSig holds the address of the variable containing it instead of a
            // signature code.
            bool hit = e->nMessage == 0xC000
                           ? (pMsg->message >= 0xC000 && *reinterpret_cast<const UINT*>(e->nSig) == pMsg->message)
                           : (e->nMessage == pMsg->message && e->nSig == AfxSig_v_w_l);
            if (!hit) continue;
            // The handler is called as a void method taking WPARAM and LPARAM, so entries for
            // thread messages must have that form.
            auto pfn = reinterpret_cast<void (CWinThread::*)(WPARAM, LPARAM)>(static_cast<AFX_PMSGT>(e->pfn));
            (this->*pfn)(pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // A message without a window was posted to the thread itself, and DispatchMessageW has no
    // window procedure to give it to.
    if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
    CWnd* main = GetMainWnd();
    return CWnd::WalkPreTranslateTree(main->GetSafeHwnd(), pMsg);
}

// FALSE leaves Run's idle state alone, so a repaint caused by idle work does not start another
// idle round.
BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Mouse moves and the caret blink do not end the idle time.
    return pMsg->message != WM_MOUSEMOVE && pMsg->message != WM_NCMOUSEMOVE && pMsg->message != 0x0118 &&
           pMsg->message != WM_PAINT;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // The first call only asks for a second one, which then frees the temporary objects and ends
    // the idle round.
    if (lCount <= 0) return TRUE;
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    return FALSE;
}

// If InitInstance fails before any message was fetched, m_msgCur is still zeroed and the exit code
// is 0.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

void CWinThread::Delete()
{
    // The object may be gone when this returns, so callers must not touch it afterwards.
    if (m_bAutoDelete) delete this;
}

// Must run beneath ThreadEntry, which catches EndThread. Throwing unwinds the stack, so
// destructors of local objects on the way out still run.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    CWinThread* thread = t_thread;
    if (thread && bDelete) thread->Delete();
    t_thread = nullptr;
    CWnd::DeleteTempMap();
    AfxUnlockTempMaps(TRUE);
    throw EndThread{nExitCode};
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg)
{
    if (CWinThread* thread = t_thread) return thread->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AFXAPI AfxPumpMessage()
{
    if (CWinThread* thread = t_thread) return thread->PumpMessage();
    if (!::GetMessageW(&t_pumpMsg, nullptr, 0, 0)) return FALSE;
    if (!AfxPreTranslateMessage(&t_pumpMsg)) {
        ::TranslateMessage(&t_pumpMsg);
        ::DispatchMessageW(&t_pumpMsg);
    }
    return TRUE;
}

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    CWinThread* thread = new CWinThread(pfnThreadProc, pParam);
    // The thread is held back even if the caller did not ask for it, so that its priority is set
    // before its code runs and the object cannot delete itself in the meantime.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    // Once released, an auto-deleting thread may end at any time and take the returned object with
    // it. A caller that needs the pointer for longer should pass CREATE_SUSPENDED and clear
    // m_bAutoDelete before resuming.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The cast below is unchecked, so the class has to be verified first.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) AfxThrowInvalidArgException();
    CWinThread* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!thread) AfxThrowMemoryException();
    thread->m_pThreadParams = nullptr;
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

// ---------------------------------------------------------------------------
// The application

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_hInstance(AfxGetInstanceHandle()), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_pszAppName(nullptr),
      m_pszExeName(nullptr), m_pszRegistryKey(nullptr), m_pszProfileName(nullptr)
{
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    // The application adopts the thread it is constructed on; no thread is created, and m_hThread
    // stays null.
    m_nThreadID = ::GetCurrentThreadId();
    m_bAutoDelete = FALSE;
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        // Points into m_strAppName's buffer, so changing that string later would leave this
        // pointer and the module state's copy stale.
        m_pszAppName = m_strAppName;
    }
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp()
{
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // Another application object may have registered since; its entry is left alone.
    if (state->m_pCurrentWinApp == this) {
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
    // This has to happen before the base destructor runs, since that closes a non-null handle.
    m_hThread = nullptr;  // the process's thread is not ours to close
}

int CWinApp::ExitInstance() { return (int)m_msgCur.wParam; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    HWND owner = CWnd::GetSafeOwner_(nullptr, nullptr);
    return ::MessageBoxW(owner, lpszPrompt, m_pszAppName ? m_pszAppName : u"", nType);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const
{
    // Looks in the module's own resources, while LoadStandardCursor passes a null instance to
    // reach the system's predefined cursors such as IDC_ARROW. The icon pair below divides the
    // same way.
    return ::LoadCursorW(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorW((HINSTANCE) nullptr, lpszCursorName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
    return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const
{
    return ::LoadIconW((HINSTANCE) nullptr, lpszIconName);
}
