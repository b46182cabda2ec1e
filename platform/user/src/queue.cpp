// Per-thread message queues: posting, retrieval, sends between threads,
// timers, message waits and message hooks.
//
// Retrieval order, as on Windows: messages sent from other threads are
// handled first, then posted messages in order, then WM_QUIT, then WM_PAINT
// for a window with something to paint (parents before children), then
// WM_TIMER for a timer that is due.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "kestrel/kernel_object.h"
#include "user_internal.h"

namespace kestrel::user {

namespace {

// Gives each thread that asks for one a message queue, and moves messages between those queues and
// the window procedures. Posts and sends append to the target thread's queue under the one lock
// from Mutex() and then call WakeLocked. Retrieval runs on the owning thread: TryGetLocked looks
// for a match and WaitLocked sleeps until there may be one. Functions ending in Locked expect that
// lock to be held, and window procedures, callbacks and hooks are called with it released because
// they may call back in here. Kernel waits read only the queue's atomic fields, so those must be
// refreshed whenever a list changes.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        // Runs as the thread exits. The pointer is empty for a thread that never called
        // CurrentQueue, and then there is nothing to tear down.
        if (queue)
            ThreadEnded(queue);
    }
};

thread_local QueueHolder t_queue;

// Turns a millisecond count from NowMs() into a time the condition variable can wait for, so both
// must count from the same starting point. UINT64_MAX must not be passed: converted to a signed
// count it becomes -1 ms, a time already past.
std::chrono::steady_clock::time_point AtMs(std::uint64_t ms)
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

// Signal 0 delivers nothing and only tests whether the id belongs to a live thread of this
// process. Any error other than ESRCH counts as existing, so a sender does not give up on a thread
// that may still answer.
bool ThreadExists(DWORD tid)
{
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(tid), 0) == 0)
        return true;
    return errno != ESRCH;
}

// Computes from the lists which kinds of message are waiting now. A pending quit counts as a
// posted message. Timers are left out because they fall due by the clock, without any change to
// the queue; readers compare nextTimerDue with the time instead.
DWORD WakeBitsLocked(const ThreadQueue& q)
{
    DWORD bits = 0;
    if (!q.posted.empty() || q.quit)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const MSG& m : q.input)
        bits |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY
                : m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE ? QS_MOUSEMOVE
                                                                           : QS_MOUSEBUTTON;
    if (!q.incoming.empty() || !q.callbacks.empty())
        bits |= QS_SENDMESSAGE;
    if (!q.paint.empty())
        bits |= QS_PAINT;
    return bits;
}

// Records the outcome of a send and tells the sender. The first completion wins: after
// ReplyMessage has answered, the call made when the window procedure returns does nothing. A send
// with a callback is queued on the sender's thread, and dropped if it failed or that thread has
// ended; a blocked sender is woken through its condition variable.
void CompleteLocked(const std::shared_ptr<SentMessage>& sm, LRESULT result, bool failed)
{
    if (sm->done)
        return;
    sm->result = result;
    sm->failed = failed;
    sm->done = true;
    if (!sm->sender)
        return;
    if (sm->callback) {
        if (!failed && sm->sender->alive) {
            sm->sender->callbacks.push_back(sm);
            WakeLocked(*sm->sender, QS_SENDMESSAGE);
        }
    } else {
        sm->sender->cv.notify_all();
    }
}

// Handles the sends waiting for this thread; the mutex is released around
// each window procedure.
bool ProcessIncomingLocked(ThreadQueue& q, std::unique_lock<std::mutex>& lock)
{
    bool any = false;
    while (!q.incoming.empty()) {
        auto sm = q.incoming.front();
        // Taken off the list before the lock is released, so a window procedure that itself reads
        // messages or sends does not run the same send again.
        q.incoming.pop_front();
        if (sm->abandoned)
            continue;
        any = true;
        sm->started = true;
        // The window may have been destroyed since the message was queued, so it is looked up
        // again here. If it is gone or belongs to another thread, nothing is called and the send
        // completes as failed.
        auto w = FindLocked(sm->hwnd);
        bool valid = w && w->tid == q.tid;
        // receiving is a stack: a procedure that waits in turn can receive a further send, and
        // InSendMessage and ReplyMessage refer to the innermost one at the back.
        q.receiving.push_back(sm);
        lock.unlock();
        LRESULT r = 0;
        if (valid)
            r = sm->call ? sm->call() : CallProc(w, sm->msg, sm->wParam, sm->lParam);
        lock.lock();
        q.receiving.pop_back();
        CompleteLocked(sm, r, !valid);
    }
    // Answers to this thread's own SendMessageCallbackW calls. They run here, on the thread that
    // sent, and only when it reads or waits for messages.
    while (!q.callbacks.empty()) {
        auto sm = q.callbacks.front();
        q.callbacks.pop_front();
        any = true;
        lock.unlock();
        sm->callback(ToHwnd(sm->hwnd), sm->msg, sm->callbackData, sm->result);
        lock.lock();
    }
    UpdateWakeBitsLocked(q);
    return any;
}

// What a caller of GetMessageW or PeekMessageW asked for. A null window accepts every window, and
// min and max both zero accept every message.
struct Filter {
    HWND hwnd = nullptr;
    UINT min = 0;
    UINT max = 0;
};

// The window value -1 selects messages that have no window, such as those from PostThreadMessageW.
// Any other window also accepts messages for windows that IsChildLocked places under it.
bool MatchWindow(const Filter& f, HWND h)
{
    if (!f.hwnd)
        return true;
    if (f.hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return h == nullptr;
    return h == f.hwnd || (h && IsChildLocked(ToHandle(f.hwnd), ToHandle(h)));
}

// When min is above max the range wraps round. With min 0x200 and max 0x100, message 0x250 and
// message 0x050 match but 0x180 does not.
bool MatchMessage(const Filter& f, UINT m)
{
    if (!f.min && !f.max)
        return true;
    if (f.min <= f.max)
        return m >= f.min && m <= f.max;
    return m >= f.min || m <= f.max;
}

// The window to paint first: among this thread's windows with something to
// paint, the outermost one.
Handle PaintCandidateLocked(ThreadQueue& q, const Filter& f)
{
    // An entry in the paint list is only a hint. The window must still exist, belong to this
    // thread, want painting, be visible and pass the filter, or it is skipped and stays listed.
    auto eligible = [&](const std::shared_ptr<Window>& w) {
        return w && w->tid == q.tid && (w->updatePending || w->internalPaint) && VisibleLocked(*w) &&
               MatchWindow(f, ToHwnd(w->handle));
    };
    for (Handle h : q.paint) {
        auto w = FindLocked(h);
        if (!eligible(w))
            continue;
        auto best = w;
        // Climbs from the window towards its top-level window and keeps the last eligible ancestor
        // seen, which is the outermost. An ancestor that is not eligible does not stop the climb;
        // a system window does.
        for (auto p = FindLocked(w->parent); p && !p->system; p = FindLocked(p->parent)) {
            if (eligible(p))
                best = p;
            if (IsTopLevel(*p))
                break;
        }
        return best->handle;
    }
    return 0;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

// Makes one pass over the sources in retrieval order and copies the first match to out, or returns
// false without waiting. The lock is held on return but may have been released while sent messages
// were handled.
bool TryGetLocked(ThreadQueue& q, std::unique_lock<std::mutex>& lock, const Filter& f, UINT flags, MSG* out)
{
    // The high word of flags can limit the search to some QS_ kinds; zero means all of them. With
    // PM_REMOVE | (QS_PAINT << 16) only WM_PAINT is considered, and sent messages stay queued.
    UINT types = HIWORD(flags);
    bool all = types == 0;
    bool remove = (flags & PM_REMOVE) != 0;
    q.lastFromInput = false;
    if (all || (types & QS_SENDMESSAGE))
        ProcessIncomingLocked(q, lock);
    // Whatever is queued by now counts as seen, even if this search leaves it in place.
    // WaitMessage therefore does not return for a message that was only peeked at. This comes
    // after the sends are handled, so input that arrived while the lock was released is covered
    // too, and is still found below.
    q.changeBits.store(0);

    if (all || (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT | QS_HOTKEY))) {
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (MatchWindow(f, it->hwnd) && MatchMessage(f, it->message)) {
                *out = *it;
                if (remove)
                    q.posted.erase(it);
                UpdateWakeBitsLocked(q);
                return true;
            }
        }
        bool routed = false;
        for (auto it = q.input.begin(); it != q.input.end();) {
            // Keys go to whichever window has the focus when they are read,
            // so only the first waiting one is routed now.
            if (!it->hwnd && it->message >= WM_KEYFIRST && it->message <= WM_KEYLAST) {
                if (routed) {
                    ++it;
                    continue;
                }
                // The key goes to the focus window, or to the active window if there is no focus.
                // With neither, it has no receiver and is discarded, even when the caller is only
                // peeking.
                Handle to = FindLocked(q.focus) ? q.focus : FindLocked(q.active) ? q.active : 0;
                if (!to) {
                    it = q.input.erase(it);
                    continue;
                }
                it->hwnd = ToHwnd(to);
                routed = true;
            }
            if (!MatchWindow(f, it->hwnd) || !MatchMessage(f, it->message)) {
                ++it;
                continue;
            }
            {
                *out = *it;
                // Tells GetMessageW and PeekMessageW that the message came from the device, so the
                // keyboard hooks are asked about it. Key messages that a program posted do not set
                // this and bypass those hooks.
                q.lastFromInput = true;
                if (remove) {
                    q.input.erase(it);
                    InputTakenLocked(q, *out);
                }
                UpdateWakeBitsLocked(q);
                return true;
            }
        }
        // Reached only when no posted or input message matched. The filter is not applied, so a
        // quit is delivered even to a caller that asked for a narrow range or a single window.
        if (q.quit) {
            *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
            if (remove)
                q.quit = false;
            UpdateWakeBitsLocked(q);
            return true;
        }
    }
    if ((all || (types & QS_PAINT)) && MatchMessage(f, WM_PAINT)) {
        Handle h = PaintCandidateLocked(q, f);
        if (h) {
            *out = Make(ToHwnd(h), WM_PAINT, 0, 0);
            auto w = FindLocked(h);
            // A window with updatePending set stays in the list, so WM_PAINT is produced again on
            // the next search until that flag is cleared elsewhere. Taking the message does not
            // count as painting.
            if (remove && w && !w->updatePending) {
                // An internal paint comes once.
                w->internalPaint = false;
                q.paint.erase(std::remove(q.paint.begin(), q.paint.end(), h), q.paint.end());
                UpdateWakeBitsLocked(q);
            }
            return true;
        }
    }
    if ((all || (types & QS_TIMER)) && MatchMessage(f, WM_TIMER)) {
        std::uint64_t now = NowMs();
        for (auto& t : q.timers) {
            // The first due timer in list order is chosen, not the one that has been due longest.
            // When only peeking, its due time is left alone and the next search finds it again.
            if (t.due <= now && MatchWindow(f, ToHwnd(t.hwnd))) {
                *out = Make(ToHwnd(t.hwnd), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
                if (remove) {
                    // Counted from now and not from the old due time, so missed ticks collapse
                    // into one. A 100 ms timer due at 1000 but read at 1350 is next due at 1450.
                    t.due = now + t.interval;
                    RecomputeTimerDueLocked(q);
                }
                return true;
            }
        }
    }
    return false;
}

// Sleeps until the queue is signalled, the deadline passes or the next timer falls due. It can
// also return for no reason, so callers loop and test their condition again. The lock is released
// during the sleep.
void WaitLocked(ThreadQueue& q, std::unique_lock<std::mutex>& lock, std::uint64_t deadline)
{
    std::uint64_t until = std::min<std::uint64_t>(deadline, q.nextTimerDue.load());
    // No deadline and no timer: UINT64_MAX stands for never and cannot go through AtMs.
    if (until == UINT64_MAX)
        q.cv.wait(lock);
    else
        q.cv.wait_until(lock, AtMs(until));
}

// A thread may filter only by its own windows. Null and -1 are filters rather than windows and
// pass unchecked. On failure the last error has been set, at least for a window owned by another
// thread.
bool CheckFilterWindow(HWND hwnd, bool* error)
{
    *error = false;
    if (!hwnd || hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return true;
    auto w = LocalWindow(hwnd);
    if (!w || w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        *error = true;
        return false;
    }
    return true;
}

// WH_KEYBOARD sees the key messages of the device as they are taken; a
// nonzero answer throws the key away.
bool KeyboardHookEats(const MSG& m)
{
    if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP)
        return false;
    bool handled = false;
    LRESULT r = CallHooks(WH_KEYBOARD, HC_ACTION, m.wParam, m.lParam, &handled);
    return handled && r != 0;
}

void RunGetMessageHooks(MSG* msg, UINT remove)
{
    bool handled = false;
    CallHooks(WH_GETMESSAGE, HC_ACTION, remove & PM_REMOVE, reinterpret_cast<LPARAM>(msg), &handled);
}

// Sends to a window of another thread of this process and waits.
LRESULT SendToThread(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam,
                     const std::function<LRESULT()>& call, DWORD timeout, UINT flags, bool* ok)
{
    auto me = CurrentQueue();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = w->handle;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->call = call;
    sm->sender = me;
    std::unique_lock<std::mutex> lock(Mutex());
    // Looked up only now, under the lock, because the window or its thread may have ended since
    // the caller found the window.
    auto target = QueueLocked(w->tid);
    if (!target || !target->alive || w->life == Life::Gone) {
        *ok = false;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    target->incoming.push_back(sm);
    UpdateWakeBitsLocked(*target);
    WakeLocked(*target, QS_SENDMESSAGE);
    std::uint64_t deadline = timeout == INFINITE ? UINT64_MAX : NowMs() + timeout;
    DWORD targetTid = w->tid;
    while (!sm->done) {
        // While waiting, this thread still answers sends made to it. Otherwise two threads sending
        // to each other would both block for good. SMTO_BLOCK asks for exactly that handling to be
        // left out. The lock was released meanwhile, so the loop starts again and tests done
        // first.
        if (!(flags & SMTO_BLOCK) && (!me->incoming.empty() || !me->callbacks.empty())) {
            ProcessIncomingLocked(*me, lock);
            continue;
        }
        std::uint64_t now = NowMs();
        if (now >= deadline) {
            sm->abandoned = true;
            // A send that has not started is withdrawn, so the window procedure never sees it. One
            // that has started cannot be stopped: it runs to its end and its result is ignored.
            if (!sm->started) {
                auto& in = target->incoming;
                in.erase(std::remove(in.begin(), in.end(), sm), in.end());
                UpdateWakeBitsLocked(*target);
            }
            *ok = false;
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        // Wake now and then to notice a thread that ended without cleaning up.
        me->cv.wait_until(lock, AtMs(std::min<std::uint64_t>(deadline, now + 500)));
        // Without this check, a sender with an infinite timeout would wait for ever on a thread
        // that can no longer answer.
        if (!sm->done && !ThreadExists(targetTid)) {
            sm->abandoned = true;
            sm->failed = true;
            sm->done = true;
        }
    }
    *ok = !sm->failed;
    if (sm->failed)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return sm->result;
}

// A window that messages can be sent to, or NULL with the last error set.
std::shared_ptr<Window> SendTarget(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    return w;
}

// The top-level windows are copied first because the calls below take the lock themselves, and
// because windows may come and go while messages are delivered. When sending, each window gets up
// to 5000 ms of its own, so ten hung windows can hold the caller for 50 seconds.
LRESULT Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool post)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto desktop = FindLocked(kDesktop);
        for (Handle h : desktop->children)
            list.push_back(ToHwnd(h));
    }
    for (HWND h : list) {
        if (post)
            PostMessageW(h, msg, wParam, lParam);
        else
            SendMessageTimeoutW(h, msg, wParam, lParam, SMTO_NORMAL, 5000, nullptr);
    }
    return post ? TRUE : 0;
}

}  // namespace

// Publishes the state of the lists for waits that read it without the lock. Call it after any
// change to posted, input, incoming, callbacks, paint or quit.
void UpdateWakeBitsLocked(ThreadQueue& q) { q.wakeBits.store(WakeBitsLocked(q)); }

// Returns the calling thread's queue, creating and registering it on first use. Must not be called
// with the lock held: the first call on a thread takes it, and the mutex is not recursive.
std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (t_queue.queue)
        return t_queue.queue;
    auto q = std::make_shared<ThreadQueue>();
    q->tid = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(Mutex());
        St().queues[q->tid] = q;
    }
    t_queue.queue = q;
    return q;
}

// Unlike CurrentQueue this never creates a queue. It gives null for a thread that has none, and a
// queue found may already have alive set to false.
std::shared_ptr<ThreadQueue> QueueLocked(DWORD tid)
{
    auto& queues = St().queues;
    auto it = queues.find(tid);
    return it == queues.end() ? nullptr : it->second;
}

// Marks the given kinds as new input and wakes the thread whichever way it sleeps: on the queue's
// condition variable or in a kernel wait.
void WakeLocked(ThreadQueue& q, DWORD bits)
{
    q.changeBits.fetch_or(bits);
    UpdateWakeBitsLocked(q);
    q.cv.notify_all();
    // The bits are stored before this count is read, while MsgWaitForMultipleObjectsEx raises the
    // count before it reads the bits. So either the waiter is seen here or it sees the new bits
    // itself. The wait mutex is taken inside the window manager lock, never the other way round.
    if (q.kernelWaiters.load() > 0) {
        // Taking the wait mutex orders this change before the waiter's next look.
        { std::lock_guard<std::mutex> wait(kestrel::WaitMutex()); }
        kestrel::NotifyWaiters();
    }
}

// Keeps nextTimerDue equal to the earliest due time, or UINT64_MAX with no timers. Needed after
// each change to the timer list or to a due time, since sleeping threads go by this value alone.
void RecomputeTimerDueLocked(ThreadQueue& q)
{
    std::uint64_t due = UINT64_MAX;
    for (auto& t : q.timers)
        due = std::min(due, t.due);
    q.nextTimerDue.store(due);
}

// The procedure is read under the lock and called after its release, so it may send, post or
// destroy windows freely. A window that is already gone gives 0, and one without a procedure gets
// the default handling.
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->life == Life::Gone)
            return 0;
        proc = w->proc;
    }
    HWND hwnd = ToHwnd(w->handle);
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Calls directly when already on the window's thread; otherwise the function travels as a send and
// runs when that thread handles its sends. Returning false after a timeout does not mean the call
// has not run or is not still running, so whatever it refers to must outlive this wait.
bool RunOnWindowThread(const std::shared_ptr<Window>& w, const std::function<LRESULT()>& call, LRESULT* result,
                       DWORD timeoutMs)
{
    if (w->tid == GetCurrentThreadId()) {
        *result = call();
        return true;
    }
    bool ok = false;
    *result = SendToThread(w, WM_NULL, 0, 0, call, timeoutMs, 0, &ok);
    return ok;
}

// Drops what was posted or routed to the window. Sends still in incoming are left there:
// ProcessIncomingLocked finds the window gone and completes them as failed, which releases their
// senders.
void RemoveWindowMessagesLocked(Window& w)
{
    auto q = QueueLocked(w.tid);
    if (!q)
        return;
    HWND h = ToHwnd(w.handle);
    auto& p = q->posted;
    p.erase(std::remove_if(p.begin(), p.end(), [h](const MSG& m) { return m.hwnd == h; }), p.end());
    auto& in = q->input;
    in.erase(std::remove_if(in.begin(), in.end(), [h](const MSG& m) { return m.hwnd == h; }), in.end());
    UpdateWakeBitsLocked(*q);
}

void RemoveWindowTimersLocked(Window& w)
{
    auto q = QueueLocked(w.tid);
    if (!q)
        return;
    auto& t = q->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == w.handle; }), t.end());
    RecomputeTimerDueLocked(*q);
}

}  // namespace kestrel::user

using namespace kestrel::user;

// ---------------------------------------------------------------------------
// Posting and retrieval

extern "C" BOOL WINAPI PostThreadMessageW(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A thread calling into the window manager has a queue, so posting to
    // oneself never fails for want of one.
    if (tid == GetCurrentThreadId())
        CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    auto q = QueueLocked(tid);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    // The message carries no window, so DispatchMessageW ignores it; the receiving thread has to
    // act on it in its own message loop.
    q->posted.push_back(Make(nullptr, msg, wParam, lParam));
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

extern "C" BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) {
        CurrentQueue();
        return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
    }
    if (hwnd == HWND_BROADCAST)
        return static_cast<BOOL>(Broadcast(msg, wParam, lParam, true));
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    // Messages to a system window are accepted and discarded.
    if (w->system)
        return TRUE;
    std::lock_guard<std::mutex> lock(Mutex());
    auto q = QueueLocked(w->tid);
    if (!q || !q->alive || w->life == Life::Gone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    q->posted.push_back(Make(hwnd, msg, wParam, lParam));
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

// Only sets a flag, so messages posted before and even after this call are still read first. A
// second call before the quit is read replaces the exit code.
extern "C" void WINAPI PostQuitMessage(int code)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    q->quit = true;
    q->quitCode = code;
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

// Returns TRUE for a message, FALSE for WM_QUIT and -1 for an error, so a loop that only tests for
// nonzero would go on after an error.
extern "C" BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    bool error;
    if (!CheckFilterWindow(hwnd, &error))
        return -1;
    auto q = CurrentQueue();
    Filter f{hwnd, min, max};
    for (;;) {
        bool fromInput;
        {
            std::unique_lock<std::mutex> lock(Mutex());
            while (!TryGetLocked(*q, lock, f, PM_REMOVE, msg))
                WaitLocked(*q, lock, UINT64_MAX);
            q->current = *msg;
            fromInput = q->lastFromInput;
        }
        // The hook is asked with the lock released. If it rejects the key, which is already off
        // the queue, the search starts again and may wait once more.
        if (!(fromInput && KeyboardHookEats(*msg)))
            break;
    }
    RunGetMessageHooks(msg, PM_REMOVE);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Does not wait for a message, though it may run window procedures for sends made to this thread.
// Without PM_REMOVE the message stays queued and the one recorded for GetMessageTime and
// GetMessagePos is unchanged.
extern "C" BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool error;
    if (!CheckFilterWindow(hwnd, &error))
        return FALSE;
    auto q = CurrentQueue();
    Filter f{hwnd, min, max};
    bool got;
    for (;;) {
        bool fromInput;
        {
            std::unique_lock<std::mutex> lock(Mutex());
            got = TryGetLocked(*q, lock, f, flags, msg);
            if (got && (flags & PM_REMOVE))
                q->current = *msg;
            fromInput = q->lastFromInput;
        }
        // A key is shown to the keyboard hooks once, when it is taken.
        if (!got || !(flags & PM_REMOVE) || !fromInput || !KeyboardHookEats(*msg))
            break;
    }
    if (got)
        RunGetMessageHooks(msg, flags);
    return got ? TRUE : FALSE;
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* msg)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A timer set with a procedure carries its address in lParam. With no procedure lParam is 0,
    // and WM_TIMER goes to the window like any other message.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure this thread registered for the timer is called.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        bool known = false;
        {
            auto q = CurrentQueue();
            std::lock_guard<std::mutex> lock(Mutex());
            for (auto& t : q->timers)
                known = known || (t.proc == proc && t.id == msg->wParam && t.hwnd == ToHandle(msg->hwnd));
        }
        // Called after the lock is released, so the procedure can set or kill timers itself.
        if (known)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = LocalWindow(msg->hwnd);
    if (!w)
        return 0;
    if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

namespace {

// The US keyboard layout without modifier state: what a key types.
char16_t CharOfKey(WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Control with a letter gives the control codes 1 to 26: C is 'C' - 'A' + 1 = 3. Control
        // counts only while Alt is up.
        if (control)
            return static_cast<char16_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel out: either one alone gives a capital, both together a small
        // letter. The low bit of the key state is the Caps Lock toggle.
        bool upper = shift != ((GetKeyState(VK_CAPITAL) & 1) != 0);
        return static_cast<char16_t>(upper ? vk : vk - 'A' + 'a');
    }
    if (control)
        return vk == VK_RETURN ? u'\n' : vk == VK_BACK ? 0x7F : vk == VK_ESCAPE ? 0x1B : 0;
    // Indexed by the digit, starting at 0: Shift+0 gives ')' and Shift+2 gives '@'.
    if (shift && vk >= '0' && vk <= '9')
        return u")!@#$%^&*("[vk - '0'];
    if (shift) {
        switch (vk) {
        case VK_OEM_1: return u':';
        case VK_OEM_PLUS: return u'+';
        case VK_OEM_COMMA: return u'<';
        case VK_OEM_MINUS: return u'_';
        case VK_OEM_PERIOD: return u'>';
        case VK_OEM_2: return u'?';
        case VK_OEM_3: return u'~';
        case VK_OEM_4: return u'{';
        case VK_OEM_5: return u'|';
        case VK_OEM_6: return u'}';
        case VK_OEM_7: return u'"';
        default: break;
        }
    }
    if (vk >= '0' && vk <= '9')
        return static_cast<char16_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char16_t>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_OEM_1: return u';';
    case VK_OEM_PLUS: return u'=';
    case VK_OEM_COMMA: return u',';
    case VK_OEM_MINUS: return u'-';
    case VK_OEM_PERIOD: return u'.';
    case VK_OEM_2: return u'/';
    case VK_OEM_3: return u'`';
    case VK_OEM_4: return u'[';
    case VK_OEM_5: return u'\\';
    case VK_OEM_6: return u']';
    case VK_OEM_7: return u'\'';
    default: return 0;
    }
}

}  // namespace

// Returns TRUE for every key message, whether or not it types something; keys without a character
// add nothing to the queue. The key message itself is not altered and is still to be dispatched.
extern "C" BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        char16_t c = CharOfKey(msg->wParam);
        if (c) {
            // The character is the next message the thread reads.
            auto q = CurrentQueue();
            std::lock_guard<std::mutex> lock(Mutex());
            q->posted.push_front(Make(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, msg->lParam));
            WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
        }
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Sending

extern "C" LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST)
        return Broadcast(msg, wParam, lParam, false);
    auto w = SendTarget(hwnd);
    if (!w)
        return 0;
    if (w->system)
        return 0;
    if (w->tid == GetCurrentThreadId())
        return CallProc(w, msg, wParam, lParam);
    bool ok;
    return SendToThread(w, msg, wParam, lParam, nullptr, INFINITE, 0, &ok);
}

// The timeout applies only to windows of other threads; on the same thread the procedure is called
// directly and takes as long as it likes. A return of 0 means failure, and the window's own answer
// is found only in result.
extern "C" LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                              UINT timeout, PDWORD_PTR result)
{
    if (result)
        *result = 0;
    if (hwnd == HWND_BROADCAST) {
        Broadcast(msg, wParam, lParam, false);
        return TRUE;
    }
    auto w = SendTarget(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (w->system) {
        r = 0;
    } else if (w->tid == GetCurrentThreadId()) {
        r = CallProc(w, msg, wParam, lParam);
    } else {
        bool ok;
        r = SendToThread(w, msg, wParam, lParam, nullptr, timeout, flags, &ok);
        if (!ok)
            return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return TRUE;
}

// Returns without waiting when the window belongs to another thread. On the same thread the
// procedure and the callback have both run before this returns.
extern "C" BOOL WINAPI SendMessageCallbackW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            SENDASYNCPROC callback, ULONG_PTR data)
{
    auto w = SendTarget(hwnd);
    if (!w)
        return FALSE;
    if (w->system)
        return TRUE;
    if (w->tid == GetCurrentThreadId()) {
        LRESULT r = CallProc(w, msg, wParam, lParam);
        if (callback)
            callback(hwnd, msg, data, r);
        return TRUE;
    }
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = w->handle;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->kind = callback ? ISMEX_CALLBACK : ISMEX_NOTIFY;
    sm->callback = callback;
    sm->callbackData = data;
    // Only a callback needs a sender to return to. Without one, CompleteLocked records the result
    // and tells nobody. The queue is fetched before the lock is taken, as CurrentQueue may lock.
    if (callback)
        sm->sender = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    auto q = QueueLocked(w->tid);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    q->incoming.push_back(sm);
    WakeLocked(*q, QS_SENDMESSAGE);
    return TRUE;
}

extern "C" BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> list;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            for (Handle h : FindLocked(kDesktop)->children)
                list.push_back(ToHwnd(h));
        }
        for (HWND h : list)
            SendMessageCallbackW(h, msg, wParam, lParam, nullptr, 0);
        return TRUE;
    }
    return SendMessageCallbackW(hwnd, msg, wParam, lParam, nullptr, 0);
}

extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI InSendMessage(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    return q->receiving.empty() ? FALSE : TRUE;
}

extern "C" DWORD WINAPI InSendMessageEx(LPVOID)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    if (q->receiving.empty())
        return ISMEX_NOSEND;
    auto& sm = q->receiving.back();
    // ISMEX_REPLIED is added once ReplyMessage has answered for this send, while its window
    // procedure is still running.
    return sm->kind | (sm->done && sm->kind == ISMEX_SEND ? ISMEX_REPLIED : 0);
}

// Releases the sender before the window procedure has finished, so the procedure can go on to
// something slow. What it returns later is ignored. A second reply to the same send, or one to a
// notify or callback send, gives FALSE.
extern "C" BOOL WINAPI ReplyMessage(LRESULT result)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    if (q->receiving.empty())
        return FALSE;
    auto sm = q->receiving.back();
    if (sm->done || sm->kind != ISMEX_SEND)
        return FALSE;
    CompleteLocked(sm, result, false);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Waiting

namespace {

// Marks due timers as new input once each; true when one was.
bool NoteDueTimersLocked(ThreadQueue& q)
{
    bool any = false;
    std::uint64_t now = NowMs();
    for (auto& t : q.timers) {
        if (t.due <= now) {
            any = true;
            break;
        }
    }
    if (any)
        q.changeBits.fetch_or(QS_TIMER);
    return any;
}

}  // namespace

// Returns when there is input that no earlier search has seen, not merely when the queue holds
// something. Due timers are checked on every round because nothing else sets their bit.
extern "C" BOOL WINAPI WaitMessage(void)
{
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(Mutex());
    for (;;) {
        ProcessIncomingLocked(*q, lock);
        NoteDueTimersLocked(*q);
        if (q->changeBits.load() & QS_ALLINPUT) {
            q->changeBits.store(0);
            return TRUE;
        }
        WaitLocked(*q, lock, UINT64_MAX);
    }
}

// The low word holds the kinds that arrived since the last look, the high word the kinds waiting
// now. Only the change bits asked for are cleared, so a later query can still report the others.
extern "C" DWORD WINAPI GetQueueStatus(UINT flags)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    NoteDueTimersLocked(*q);
    DWORD wake = WakeBitsLocked(*q);
    if (q->nextTimerDue.load() <= NowMs())
        wake |= QS_TIMER;
    DWORD change = q->changeBits.load();
    q->changeBits.fetch_and(~flags);
    return MAKELONG(change & flags, wake & flags);
}

extern "C" BOOL WINAPI GetInputState(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& m : q->posted) {
        if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
            return TRUE;
    }
    return FALSE;
}

// Waits for kernel objects or queue input through one kernel wait, with the queue state supplied
// as an extra condition. It does not take messages or change bits, which are left for the caller's
// next search.
extern "C" DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD mask,
                                                    DWORD flags)
{
    // One place below the usual limit is kept free, because input is reported as the index after
    // the last handle.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = CurrentQueue();
    bool available = (flags & MWMO_INPUTAVAILABLE) != 0;
    // The raw pointer is enough for the lambda, as q keeps the queue alive until the function
    // returns. Taking the window manager lock inside the lambda could deadlock with WakeLocked,
    // which holds that lock when it takes the wait mutex.
    ThreadQueue* queue = q.get();
    // Runs under the wait mutex: atomics only.
    auto ready = [queue, mask, available]() {
        DWORD bits = available ? queue->wakeBits.load() : queue->changeBits.load();
        if (bits & mask)
            return true;
        return (mask & QS_TIMER) && queue->nextTimerDue.load() <= NowMs();
    };
    std::uint64_t deadline = ms == INFINITE ? UINT64_MAX : NowMs() + ms;
    // How long one kernel wait may last: up to the deadline or the next timer, whichever is
    // nearer. With 5000 ms left and a timer due in 1200, it gives 1200. The cap at 0x7FFFFFFF
    // keeps a long wait from being cut short by the conversion or read as INFINITE.
    auto slice = [&]() -> DWORD {
        std::uint64_t until = std::min<std::uint64_t>(deadline, q->nextTimerDue.load());
        if (until == UINT64_MAX)
            return INFINITE;
        std::uint64_t now = NowMs();
        return until <= now ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(until - now, 0x7FFFFFFF));
    };
    q->kernelWaiters.fetch_add(1);
    DWORD result;
    if ((flags & MWMO_WAITALL) && count) {
        // All the objects first, then input.
        result = kestrel::WaitForHandles(count, handles, true, ms);
        if (result == WAIT_OBJECT_0) {
            for (;;) {
                DWORD r = kestrel::WaitForHandles(0, nullptr, false, slice(), ready);
                if (r == WAIT_OBJECT_0) {
                    result = WAIT_OBJECT_0;
                    break;
                }
                if (r == WAIT_FAILED || NowMs() >= deadline) {
                    result = r == WAIT_FAILED ? WAIT_FAILED : WAIT_TIMEOUT;
                    break;
                }
            }
        }
    } else {
        for (;;) {
            // A timeout here may only be the end of a slice because a timer fell due. The overall
            // deadline decides whether it is a real timeout; otherwise the condition is tested
            // again.
            result = kestrel::WaitForHandles(count, handles, false, slice(), ready);
            if (result != WAIT_TIMEOUT || NowMs() >= deadline)
                break;
        }
    }
    q->kernelWaiters.fetch_sub(1);
    return result;
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                                  DWORD mask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, ms, mask, waitAll ? MWMO_WAITALL : 0);
}

// The time of the message this thread last took off its queue, not of one it merely peeked at.
extern "C" LONG WINAPI GetMessageTime(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    return static_cast<LONG>(q->current.time);
}

extern "C" DWORD WINAPI GetMessagePos(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(q->current.pt.x), static_cast<WORD>(q->current.pt.y)));
}

extern "C" LPARAM WINAPI GetMessageExtraInfo(void) { return 0; }

// ---------------------------------------------------------------------------
// Timers

extern "C" UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::shared_ptr<Window> w;
    if (hwnd) {
        w = LocalWindow(hwnd);
        if (!w)
            return 0;
        if (w->tid != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    elapse = std::max<UINT>(elapse, USER_TIMER_MINIMUM);
    elapse = std::min<UINT>(elapse, USER_TIMER_MAXIMUM);
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    Handle h = w ? w->handle : 0;
    Timer* existing = nullptr;
    for (auto& t : q->timers) {
        // A thread timer asked for with id 0 never matches an existing one, so each such call
        // makes a new timer.
        if (t.hwnd == h && t.id == id && (h || id))
            existing = &t;
    }
    if (!existing) {
        q->timers.emplace_back();
        existing = &q->timers.back();
        existing->hwnd = h;
        if (!h) {
            // A thread timer gets an id of its own.
            State& s = St();
            auto inUse = [&](UINT_PTR candidate) {
                for (auto& t : q->timers) {
                    if (!t.hwnd && t.id == candidate)
                        return true;
                }
                return false;
            };
            // The id passed in is replaced, so the caller must keep the returned one for
            // KillTimer. Numbers wrap from 0x7FFF back to 1, and one still held by another thread
            // timer in this queue is passed over.
            do {
                id = s.nextTimerId++;
                if (s.nextTimerId > 0x7FFF)
                    s.nextTimerId = 1;
            } while (inUse(id));
        }
        existing->id = id;
    }
    existing->interval = elapse;
    existing->proc = proc;
    existing->due = NowMs() + elapse;
    RecomputeTimerDueLocked(*q);
    WakeLocked(*q, 0);
    // Zero would mean failure, so a window timer with id 0 returns 1. The timer itself keeps id 0,
    // which is what WM_TIMER carries and KillTimer expects.
    return h ? (id ? id : 1) : id;
}

// Stops further ticks. The window and id must both match, and a thread timer is named by a null
// window and the id that SetTimer returned.
extern "C" BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id)
{
    Handle h = 0;
    if (hwnd) {
        auto w = LocalWindow(hwnd);
        if (!w)
            return FALSE;
        if (w->tid != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        h = w->handle;
    }
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    auto& timers = q->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    RecomputeTimerDueLocked(*q);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Hooks: thread hooks run before process-wide ones, the newest first.

namespace kestrel::user {

namespace {

// New hooks are appended to the list, so walking it backwards gives the newest first. The copied
// pointers keep each hook alive after the lock is released, even if it is unhooked meanwhile.
std::vector<std::shared_ptr<Hook>> ChainLocked(int type, DWORD tid)
{
    std::vector<std::shared_ptr<Hook>> chain;
    auto& hooks = St().hooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if ((*it)->type == type && (*it)->tid == tid && !(*it)->removed)
            chain.push_back(*it);
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if ((*it)->type == type && (*it)->tid == 0 && !(*it)->removed)
            chain.push_back(*it);
    }
    return chain;
}

HHOOK ToHhook(std::uint32_t id) { return reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(id)); }

}  // namespace

// Calls only the first hook of the chain; the others run only if that one passes the call on with
// CallNextHookEx. handled tells an answer of 0 from there being no hook at all.
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam, bool* handled)
{
    std::shared_ptr<Hook> first;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto chain = ChainLocked(type, GetCurrentThreadId());
        if (chain.empty()) {
            *handled = false;
            return 0;
        }
        first = chain.front();
    }
    *handled = true;
    return first->proc(code, wParam, lParam);
}

}  // namespace kestrel::user

extern "C" HHOOK WINAPI SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD tid)
{
    if (type < WH_MSGFILTER || type > WH_MOUSE_LL || type == 8) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A hook for all threads must name a module, except the two low-level kinds.
    if (!tid && !module && type != WH_KEYBOARD_LL && type != WH_MOUSE_LL) {
        SetLastError(ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    if (tid == GetCurrentThreadId())
        CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    State& s = St();
    // A hook for one thread needs that thread to have a queue already. For the calling thread it
    // was created just above, before the lock was taken.
    if (tid && !QueueLocked(tid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto h = std::make_shared<Hook>();
    h->type = type;
    h->proc = proc;
    h->tid = tid;
    h->id = s.nextHookId++;
    s.hooks.push_back(h);
    return ToHhook(h->id);
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hook)
{
    auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hook));
    std::lock_guard<std::mutex> lock(Mutex());
    auto& hooks = St().hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed = true;
            hooks.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

// Builds the chain afresh for the calling thread and runs the hook after the given one, outside
// the lock. The result is 0 at the end of the chain, and also when the given hook has been removed
// in the meantime, because its type and place are then no longer known.
extern "C" LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hook));
    std::shared_ptr<Hook> next;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        int type = 0;
        bool found = false;
        for (auto& h : St().hooks) {
            if (h->id == id) {
                type = h->type;
                found = true;
            }
        }
        if (!found)
            return 0;
        auto chain = ChainLocked(type, GetCurrentThreadId());
        for (size_t i = 0; i < chain.size(); ++i) {
            if (chain[i]->id == id && i + 1 < chain.size())
                next = chain[i + 1];
        }
    }
    return next ? next->proc(code, wParam, lParam) : 0;
}
