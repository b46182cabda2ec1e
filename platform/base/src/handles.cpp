#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kestrel/kernel_object.h"
#include "thread_internal.h"
#include "winbase.h"

namespace kestrel {
namespace {

constexpr uintptr_t kPseudoProcess = uintptr_t(-1);
constexpr uintptr_t kPseudoThread = uintptr_t(-2);

struct HandleTable {
    std::mutex mutex;
    std::vector<std::shared_ptr<KernelObject>> slots;
    // Freed slots are reused oldest first, so a stale handle does not at once
    // name the next object made.
    std::deque<size_t> free;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

// What a wait on the pseudo handles sees: the caller itself, never signaled.
class NeverSignaled : public Waitable {
public:
    bool IsSignaled() const override { return false; }
};

class Event : public Waitable {
public:
    Event(bool manual, bool initial) : manual_(manual), signaled_(initial) {}
    bool IsSignaled() const override { return signaled_; }
    void Acquire() override
    {
        if (!manual_)
            signaled_ = false;
    }
    void Set(bool on) { signaled_ = on; }

private:
    bool manual_;
    bool signaled_;
};

struct EventNames {
    std::mutex mutex;
    std::map<std::u16string, std::weak_ptr<Event>> byName;
};

EventNames& Names()
{
    static EventNames* names = new EventNames;
    return *names;
}

std::shared_ptr<Waitable> ResolveWaitable(HANDLE h)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == kPseudoProcess || v == kPseudoThread) {
        static std::shared_ptr<Waitable>* never = new std::shared_ptr<Waitable>(std::make_shared<NeverSignaled>());
        return *never;
    }
    return LookupHandleAs<Waitable>(h);
}

}  // namespace

std::condition_variable& WaitCondition()
{
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

std::mutex& WaitMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

void NotifyWaiters() { WaitCondition().notify_all(); }

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    size_t index;
    if (!t.free.empty() && t.free.size() > 64) {
        index = t.free.front();
        t.free.pop_front();
        t.slots[index] = std::move(object);
    } else {
        if (t.slots.size() >= (size_t(1) << 28)) {
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
        index = t.slots.size();
        t.slots.push_back(std::move(object));
    }
    return reinterpret_cast<HANDLE>(uintptr_t(index + 1) * 4);
}

static bool DecodeHandle(HANDLE h, size_t& index)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || (v & 3) || v > (uintptr_t(1) << 31))
        return false;
    index = v / 4 - 1;
    return true;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    size_t index;
    if (!DecodeHandle(h, index))
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return index < t.slots.size() ? t.slots[index] : nullptr;
}

bool RemoveHandle(HANDLE h)
{
    size_t index;
    if (!DecodeHandle(h, index))
        return false;
    std::shared_ptr<KernelObject> doomed;
    {
        HandleTable& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (index >= t.slots.size() || !t.slots[index])
            return false;
        doomed = std::move(t.slots[index]);
        t.free.push_back(index);
    }
    // The object may be destroyed here, outside the table lock.
    return true;
}

DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& wake)
{
    if ((count == 0 && !wake) || count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects(count);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = ResolveWaitable(handles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (waitAll) {
            for (DWORD j = 0; j < i; ++j) {
                if (objects[j] == objects[i]) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(WaitMutex());
    for (;;) {
        if (waitAll && count) {
            bool all = true;
            for (auto& o : objects)
                all = all && o->IsSignaled();
            if (all) {
                for (auto& o : objects)
                    o->Acquire();
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->IsSignaled()) {
                    objects[i]->Acquire();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (wake && wake())
            return WAIT_OBJECT_0 + count;
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            WaitCondition().wait(lock);
        } else if (WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have raced the time-out.
            milliseconds = 0;
        }
    }
}

}  // namespace kestrel

using namespace kestrel;

extern "C" BOOL WINAPI CloseHandle(HANDLE h)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == kPseudoProcess || v == kPseudoThread)
        return TRUE;
    if (!RemoveHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    std::shared_ptr<Event> event;
    bool existed = false;
    if (lpName && *lpName) {
        EventNames& names = Names();
        std::lock_guard<std::mutex> lock(names.mutex);
        auto& slot = names.byName[lpName];
        event = slot.lock();
        if (event) {
            existed = true;
        } else {
            event = std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE);
            slot = event;
        }
    } else {
        event = std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE);
    }
    HANDLE h = InsertHandle(event);
    if (h)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

extern "C" HANDLE WINAPI CreateEventExW(LPSECURITY_ATTRIBUTES sa, LPCWSTR lpName, DWORD dwFlags, DWORD)
{
    return CreateEventW(sa, (dwFlags & CREATE_EVENT_MANUAL_RESET) != 0, (dwFlags & CREATE_EVENT_INITIAL_SET) != 0,
                        lpName);
}

extern "C" HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName)
{
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Event> event;
    {
        EventNames& names = Names();
        std::lock_guard<std::mutex> lock(names.mutex);
        auto it = names.byName.find(lpName);
        if (it != names.byName.end())
            event = it->second.lock();
    }
    if (!event) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return InsertHandle(event);
}

static BOOL SetEventState(HANDLE h, bool on)
{
    auto event = LookupHandleAs<Event>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        event->Set(on);
    }
    if (on)
        NotifyWaiters();
    return TRUE;
}

extern "C" BOOL WINAPI SetEvent(HANDLE h) { return SetEventState(h, true); }
extern "C" BOOL WINAPI ResetEvent(HANDLE h) { return SetEventState(h, false); }

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForHandles(1, &h, false, ms); }
extern "C" DWORD WINAPI WaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL) { return WaitForHandles(1, &h, false, ms); }
extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL all, DWORD ms)
{
    return WaitForHandles(n, hs, all != FALSE, ms);
}
extern "C" DWORD WINAPI WaitForMultipleObjectsEx(DWORD n, const HANDLE* hs, BOOL all, DWORD ms, BOOL)
{
    return WaitForHandles(n, hs, all != FALSE, ms);
}
