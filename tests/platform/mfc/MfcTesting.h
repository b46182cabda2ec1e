// Shared pieces of the class-library tests.
#pragma once

#include <functional>

namespace mfctest {

// Runs this thread's message loop until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace mfctest
