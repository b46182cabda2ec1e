#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cerrno>
#include <climits>

#include "kestrel/kernel_object.h"
#include "thread_internal.h"
#include "winbase.h"

namespace kestrel {

namespace {

thread_local DWORD t_threadId = 0;
thread_local DWORD t_exitCode = 0;

void ForgetThreadIdInChild() { t_threadId = 0; }

struct AtForkRegistration {
    AtForkRegistration() { pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild); }
} atForkRegistration;

}  // namespace

bool ThreadObject::IsSignaled() const { return finished; }

namespace {

struct StartBlock {
    std::shared_ptr<ThreadObject> self;
};

void Finish(ThreadObject& t, DWORD code)
{
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        t.exitCode = code;
        t.finished = true;
    }
    NotifyWaiters();
}

// Marks the thread finished however it ends: by returning, or by ExitThread,
// whose unwinding runs this destructor.
struct FinishOnExit {
    ThreadObject& thread;
    DWORD* code;
    ~FinishOnExit() { Finish(thread, *code); }
};

void* Trampoline(void* arg)
{
    std::shared_ptr<ThreadObject> self = std::move(static_cast<StartBlock*>(arg)->self);
    delete static_cast<StartBlock*>(arg);
    {
        std::unique_lock<std::mutex> lock(WaitMutex());
        self->threadId = GetCurrentThreadId();
        NotifyWaiters();
        // Created suspended: hold here until ResumeThread.
        while (self->suspendCount > 0)
            WaitCondition().wait(lock);
    }
    t_exitCode = STILL_ACTIVE;
    FinishOnExit finisher{*self, &t_exitCode};
    t_exitCode = self->start(self->parameter);
    return nullptr;
}

}  // namespace

}  // namespace kestrel

using namespace kestrel;

extern "C" DWORD WINAPI GetCurrentThreadId(void)
{
    if (!t_threadId)
        t_threadId = DWORD(syscall(SYS_gettid));
    return t_threadId;
}

extern "C" DWORD WINAPI GetCurrentProcessId(void) { return DWORD(getpid()); }
extern "C" HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(uintptr_t(-2)); }
extern "C" HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(uintptr_t(-1)); }

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD flags, LPDWORD lpThreadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    thread->start = start;
    thread->parameter = parameter;
    thread->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = InsertHandle(thread);
    if (!handle)
        return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize) {
        size_t size = size_t(dwStackSize) < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : size_t(dwStackSize);
        size = (size + 65535) & ~size_t(65535);
        pthread_attr_setstacksize(&attr, size);
    }
    auto* block = new StartBlock{thread};
    pthread_t id;
    int rc = pthread_create(&id, &attr, Trampoline, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete block;
        RemoveHandle(handle);
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(WaitMutex());
        while (thread->threadId == 0)
            WaitCondition().wait(lock);
    }
    if (lpThreadId)
        *lpThreadId = thread->threadId;
    return handle;
}

extern "C" UINT_PTR _beginthreadex(void*, unsigned stack_size, unsigned(__stdcall* start)(void*), void* arg,
                                   unsigned initflag, unsigned* thrdaddr)
{
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, stack_size, start, arg, initflag, &id);
    if (!h) {
        errno = EAGAIN;
        return 0;
    }
    if (thrdaddr)
        *thrdaddr = id;
    return reinterpret_cast<UINT_PTR>(h);
}

extern "C" void WINAPI ExitThread(DWORD code)
{
    t_exitCode = code;
    pthread_exit(nullptr);
}

extern "C" void _endthreadex(unsigned code) { ExitThread(code); }

extern "C" DWORD WINAPI ResumeThread(HANDLE h)
{
    auto thread = LookupHandleAs<ThreadObject>(h);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        previous = thread->suspendCount;
        if (thread->suspendCount)
            --thread->suspendCount;
    }
    NotifyWaiters();
    return previous;
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code)
{
    if (!code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (h == GetCurrentThread()) {
        *code = STILL_ACTIVE;
        return TRUE;
    }
    auto object = LookupHandle(h);
    if (auto thread = std::dynamic_pointer_cast<ThreadObject>(object)) {
        std::lock_guard<std::mutex> lock(WaitMutex());
        *code = thread->finished ? thread->exitCode : STILL_ACTIVE;
        return TRUE;
    }
    if (auto other = std::dynamic_pointer_cast<ExitCodeSource>(object)) {
        *code = other->ExitCode();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

extern "C" DWORD WINAPI GetThreadId(HANDLE h)
{
    if (h == GetCurrentThread())
        return GetCurrentThreadId();
    if (auto thread = LookupHandleAs<ThreadObject>(h))
        return thread->threadId;
    if (auto other = LookupHandleAs<ExitCodeSource>(h))
        return other->ThreadId();
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// ---------------------------------------------------------------------------
// Critical sections: a recursive lock on the LockCount word (0 free, 1 held,
// 2 held with waiters), parked with futex.

namespace {

inline int* LockWord(LPCRITICAL_SECTION cs) { return reinterpret_cast<int*>(&cs->LockCount); }

void FutexWait(int* word, int expected)
{
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void FutexWake(int* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

inline DWORD Owner(LPCRITICAL_SECTION cs)
{
    return DWORD(reinterpret_cast<uintptr_t>(__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED)));
}
inline void SetOwner(LPCRITICAL_SECTION cs, DWORD tid)
{
    __atomic_store_n(&cs->OwningThread, reinterpret_cast<HANDLE>(uintptr_t(tid)), __ATOMIC_RELAXED);
}

}  // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->DebugInfo = nullptr;
    cs->LockCount = 0;
    cs->RecursionCount = 0;
    cs->OwningThread = nullptr;
    cs->LockSemaphore = nullptr;
    cs->SpinCount = 0;
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin)
{
    InitializeCriticalSection(cs);
    cs->SpinCount = spin;
    return TRUE;
}

extern "C" BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spin, DWORD)
{
    return InitializeCriticalSectionAndSpinCount(cs, spin);
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    DWORD me = GetCurrentThreadId();
    if (Owner(cs) == me) {
        ++cs->RecursionCount;
        return;
    }
    int* word = LockWord(cs);
    int c = 0;
    if (!__atomic_compare_exchange_n(word, &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
        if (c != 2)
            c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
        while (c != 0) {
            FutexWait(word, 2);
            c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
        }
    }
    SetOwner(cs, me);
    cs->RecursionCount = 1;
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    DWORD me = GetCurrentThreadId();
    if (Owner(cs) == me) {
        ++cs->RecursionCount;
        return TRUE;
    }
    int c = 0;
    if (!__atomic_compare_exchange_n(LockWord(cs), &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        return FALSE;
    SetOwner(cs, me);
    cs->RecursionCount = 1;
    return TRUE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    // Leaving a section this thread does not hold is a caller bug; ignoring it
    // keeps the lock consistent for its real owner.
    if (Owner(cs) != GetCurrentThreadId() || cs->RecursionCount <= 0)
        return;
    if (--cs->RecursionCount > 0)
        return;
    SetOwner(cs, 0);
    int* word = LockWord(cs);
    if (__atomic_exchange_n(word, 0, __ATOMIC_RELEASE) == 2)
        FutexWake(word);
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->LockCount = 0;
    cs->RecursionCount = 0;
    cs->OwningThread = nullptr;
}

// ---------------------------------------------------------------------------
// Thread-local storage over pthread keys; the set of live indices is kept so
// a bad index fails as on Windows instead of reaching pthread.

namespace {

struct TlsIndices {
    std::mutex mutex;
    std::bitset<PTHREAD_KEYS_MAX> live;
};

TlsIndices& Tls()
{
    static TlsIndices* t = new TlsIndices;
    return *t;
}

bool TlsLive(DWORD index)
{
    if (index >= PTHREAD_KEYS_MAX)
        return false;
    TlsIndices& t = Tls();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.live[index];
}

}  // namespace

extern "C" DWORD WINAPI TlsAlloc(void)
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0 || key >= PTHREAD_KEYS_MAX) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return TLS_OUT_OF_INDEXES;
    }
    TlsIndices& t = Tls();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.live[key] = true;
    return DWORD(key);
}

extern "C" LPVOID WINAPI TlsGetValue(DWORD index)
{
    if (!TlsLive(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific(pthread_key_t(index));
}

extern "C" BOOL WINAPI TlsSetValue(DWORD index, LPVOID value)
{
    if (!TlsLive(index) || pthread_setspecific(pthread_key_t(index), value) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI TlsFree(DWORD index)
{
    {
        TlsIndices& t = Tls();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (index >= PTHREAD_KEYS_MAX || !t.live[index]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        t.live[index] = false;
    }
    pthread_key_delete(pthread_key_t(index));
    return TRUE;
}
