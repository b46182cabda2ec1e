// Shared by the end-to-end suites: every test process gets one fresh state
// root, with KestrelAgent registered into it unless a test says otherwise.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <kestrel/utf.h>

#include <string>

#include "Harness.h"
#include "KestrelAgent_h.h"

// Passed for an argument, gives the broker a null BSTR pointer.
inline const char16_t kNoPointer[] = u"<no pointer>";

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void RegisterAgent();

    // One request to the broker through the real marshalled call. A null text
    // passes a null string, kNoPointer a null pointer; `out` receives the third
    // string after the call.
    static HRESULT CallBroker(const char16_t* command, const char16_t* arg1, const char16_t* arg2,
                              std::u16string* out = nullptr);

    // Reads a value of HKEY_CURRENT_USER straight from the registry.
    static bool ReadUserValue(const char16_t* path, const char16_t* name, DWORD& type, std::u16string& text);
};
