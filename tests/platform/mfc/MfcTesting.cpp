/*
 * Gives the test process a fresh state root before its first test, and provides a message pump
 * with which a test can wait for a condition.
 */
#include <chrono>

#include <gtest/gtest.h>

#include <windows.h>

#include "Harness.h"
#include "MfcTesting.h"

namespace {

// A fresh platform state for the test process, before any test runs.
class FreshRoot : public ::testing::Environment {
public:
    void SetUp() override { harness::FreshStateRoot(); }
};

// gtest takes ownership of the environment and deletes it. Initialising this constant is what
// registers it before main runs.
const auto* const kRoot = ::testing::AddGlobalTestEnvironment(new FreshRoot);

}  // namespace

namespace mfctest {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Sleeps for at most 10 ms, so a condition that changes without a message is noticed too.
        if (!done()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

}  // namespace mfctest
