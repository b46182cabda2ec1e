// Synchronisation objects of the class library.
#pragma once

#include <condition_variable>
#include <mutex>

#include "afx.h"

// Gives critical sections, events, mutexes and semaphores one interface, so that code can wait on
// them and release them through a base pointer. The plain Unlock is pure, so each kind supplies
// its own release, while the counted Unlock is overridden by the semaphore alone. CSingleLock sits
// on top: it takes a pointer to one such object, reports through m_bAcquired whether it holds it,
// and calls Unlock when it goes out of scope.
class CSyncObject : public CObject {
    DECLARE_DYNAMIC(CSyncObject)
public:
    explicit CSyncObject(LPCTSTR pstrName) {}
    ~CSyncObject() override;
    operator HANDLE() const { return m_hObject; }
    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    // Reports success without releasing anything and leaves lpPrevCount unwritten; a kind that
    // keeps a count has to override it.
    virtual BOOL Unlock(LONG lCount, LPLONG lpPrevCount = NULL) { return TRUE; }

    HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
    DECLARE_DYNAMIC(CCriticalSection)
public:
    CCriticalSection();
    ~CCriticalSection() override;
    operator CRITICAL_SECTION*() { return &m_sect; }
    BOOL Lock();
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override;

    CRITICAL_SECTION m_sect;
};

class CEvent : public CSyncObject {
    DECLARE_DYNAMIC(CEvent)
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = NULL,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();
    // An event has no owner to release, so this succeeds and leaves the signal state alone.
    BOOL Unlock() override { return TRUE; }
};

// Recursive within a thread; in-process only (names are not shared).
class CMutex : public CSyncObject {
    DECLARE_DYNAMIC(CMutex)
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = NULL, LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);
    BOOL Lock(DWORD dwTimeout = INFINITE) override;
    BOOL Unlock() override;

private:
    std::recursive_timed_mutex m_mutex;
};

class CSemaphore : public CSyncObject {
    DECLARE_DYNAMIC(CSemaphore)
public:
    explicit CSemaphore(LONG lInitialCount = 1, LONG lMaxCount = 1, LPCTSTR pstrName = NULL,
                        LPSECURITY_ATTRIBUTES lpsaAttributes = NULL);
    BOOL Lock(DWORD dwTimeout = INFINITE) override;
    BOOL Unlock() override { return Unlock(1, NULL); }
    BOOL Unlock(LONG lCount, LPLONG lprevCount = NULL) override;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    LONG m_count;
    LONG m_max;
};

class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    // Runs on an early return or an exception too, so the caller needs no release on those paths.
    ~CSingleLock() { Unlock(); }
    // Two copies would each release the same acquisition.
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock(DWORD dwTimeOut = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() { return m_bAcquired; }

protected:
    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired;
};
