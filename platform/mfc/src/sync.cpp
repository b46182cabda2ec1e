/*
 * Puts several kinds of lock behind one Lock/Unlock interface in which TRUE means success. CEvent
 * waits on a kernel handle through the base class, while the critical section, mutex and semaphore
 * supply their own Lock over other primitives. CSingleLock works on top of any of them through a
 * CSyncObject pointer and remembers whether it holds the object.
 */
#include <afxmt.h>

#include <chrono>

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSyncObject::~CSyncObject()
{
    if (m_hObject) ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    // A null handle fails at once, and a timeout and a failed wait both come back as FALSE.
    return m_hObject && ::WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0;
}

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { ::InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock()
{
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout)
{
    // INFINITE is the largest DWORD, so without this test it would count as a finite number of
    // milliseconds.
    if (dwTimeout == INFINITE) return Lock();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeout);
    for (;;) {
        // The attempt comes before the deadline test, so a timeout of 0 still tries once.
        if (::TryEnterCriticalSection(&m_sect)) return TRUE;
        if (std::chrono::steady_clock::now() >= until) return FALSE;
        ::Sleep(1);
    }
}

BOOL CCriticalSection::Unlock()
{
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    m_hObject = ::CreateEventW(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
    if (!m_hObject) AfxThrowResourceException();
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::PulseEvent()
{
    // Wakes what waits now, then resets; a waiter arriving later waits.
    BOOL ok = ::SetEvent(m_hObject);
    ::Sleep(0);
    return ::ResetEvent(m_hObject) && ok;
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES) : CSyncObject(lpszName)
{
    if (bInitiallyOwn) m_mutex.lock();
}

BOOL CMutex::Lock(DWORD dwTimeout)
{
    if (dwTimeout == INFINITE) {
        m_mutex.lock();
        return TRUE;
    }
    return m_mutex.try_lock_for(std::chrono::milliseconds(dwTimeout));
}

BOOL CMutex::Unlock()
{
    m_mutex.unlock();
    return TRUE;
}

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName, LPSECURITY_ATTRIBUTES)
    : CSyncObject(pstrName), m_count(lInitialCount), m_max(lMaxCount)
{
    if (lMaxCount <= 0 || lInitialCount < 0 || lInitialCount > lMaxCount) AfxThrowInvalidArgException();
}

BOOL CSemaphore::Lock(DWORD dwTimeout)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Checked under m_lock after each wake, so the count cannot drop below zero when several
    // waiters wake for one unit.
    auto ready = [this] { return m_count > 0; };
    if (dwTimeout == INFINITE) m_cv.wait(hold, ready);
    else if (!m_cv.wait_for(hold, std::chrono::milliseconds(dwTimeout), ready)) return FALSE;
    --m_count;
    return TRUE;
}

BOOL CSemaphore::Unlock(LONG lCount, LPLONG lprevCount)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A release is all or nothing: with a count of 4 and a maximum of 5, releasing 2 returns FALSE
    // and the count stays 4.
    if (lCount <= 0 || m_count + lCount > m_max) return FALSE;
    if (lprevCount) *lprevCount = m_count;
    m_count += lCount;
    m_cv.notify_all();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : nullptr), m_bAcquired(FALSE)
{
    if (!pObject) AfxThrowInvalidArgException();
    if (bInitialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    // A repeated call does not acquire the object again, so one Unlock balances it.
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses to unlock, the flag stays TRUE and the call returns FALSE.
    if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}
