// The listener thread: one background thread per process with a hidden
// window of its own, started by the first use and stopped by the last.
#pragma once

#include <functional>
#include <memory>

#include <afxwin.h>

#define WM_KST_STARTTHREAD 0x4401
#define WM_KST_QUITTHREAD 0x4402

class CListenerThread;

class CListenerWindow : public CWnd {
public:
    CListenerWindow() = default;

    // Runs on the listener thread once its window exists.
    virtual void OnListenerStart() {}

    BOOL CreateHidden();

protected:
    // On the temporary window of a start through a window: starts the thread.
    afx_msg LRESULT OnStartThread(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    friend void StartListenerThread(std::function<CListenerWindow*()>, BOOL);
    bool m_bTemporary = false;
};

typedef std::function<CListenerWindow*()> ListenerWindowFactory;

struct ListenerLife;

class CListenerThread : public CWinThread {
    DECLARE_DYNCREATE(CListenerThread)
public:
    CListenerThread();
    ~CListenerThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    ListenerWindowFactory m_factory;
    CListenerWindow* m_pWindow;
    std::shared_ptr<ListenerLife> m_life;

protected:
    afx_msg void OnQuitThread(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Takes a use; the first use starts the thread, through a temporary window
// on the calling thread (its message loop starts the thread) or at once.
void StartListenerThread(ListenerWindowFactory factory, BOOL throughWindow);
// Gives a use back; the last use stops the thread and waits for it at most
// 1000 ms.
void StopListenerThread();
// TRUE while a use is held or a listener thread has not ended yet: the
// module must stay loaded.
BOOL ListenerThreadInUse();
