// Thread objects and the objects (processes) that answer GetExitCodeThread.
#pragma once

#include <condition_variable>

#include "kestrel/kernel_object.h"
#include "winbase.h"

namespace kestrel {

std::condition_variable& WaitCondition();

// Fields other than start/parameter change under WaitMutex().
class ThreadObject : public Waitable {
public:
    bool IsSignaled() const override;

    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    DWORD threadId = 0;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    bool finished = false;
};

// The thread handle of a started process answers for the process.
class ExitCodeSource {
public:
    virtual ~ExitCodeSource() = default;
    virtual DWORD ExitCode() = 0;
    virtual DWORD ThreadId() = 0;
};

}  // namespace kestrel
