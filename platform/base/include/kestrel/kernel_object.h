// Kernel objects behind HANDLE values, and the one wait machinery every
// waitable object uses. Other areas add their own objects (and can wait on
// something that is not a handle, e.g. a message queue) through this header.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "windef.h"

namespace kestrel {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// State changes of waitable objects happen under WaitMutex(); after one, call
// NotifyWaiters() (with or without the mutex held).
class Waitable : public KernelObject {
public:
    // Both are called with WaitMutex() held.
    virtual bool IsSignaled() const = 0;
    // A wait was satisfied by this object: auto-reset objects reset here.
    virtual void Acquire() {}
};

std::mutex& WaitMutex();
void NotifyWaiters();

// Handle values are small multiples of 4 from a process-wide table.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
bool RemoveHandle(HANDLE handle);

// The wait behind WaitForMultipleObjects. When wake is given it is checked
// (under WaitMutex()) along with the handles; if it returns true first, the
// result is WAIT_OBJECT_0 + count. Errors set the last error and return
// WAIT_FAILED.
DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& wake = nullptr);

}  // namespace kestrel
