// Shared helpers of the component runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <ole2.h>
#include <windows.h>

#include "com_test_h.h"
#include "kestrel/com_internal.h"
#include "kestrel/utf.h"

namespace comtest {

// The bin folder (the module folder), and a file in it.
std::string BinDir();
std::u16string BinFile(const std::string& name);

// HKCR (or another root) string values for a test to arrange.
void SetString(HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value);
// The value, or "<missing>" when the key or value is not there.
std::u16string GetString(HKEY root, const std::u16string& key, const char16_t* name = nullptr);
bool KeyExists(HKEY root, const std::u16string& key);

std::u16string GuidString(REFGUID guid);

// A BSTR that frees itself.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const char16_t* s) : b_(SysAllocString(s)) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* operator&() { return &b_; }
    operator BSTR() const { return b_; }
    std::u16string Text() const { return b_ ? std::u16string(b_, SysStringLen(b_)) : std::u16string(); }

private:
    BSTR b_ = nullptr;
};

// A VARIANT that clears itself.
struct Var : VARIANT {
    Var() { VariantInit(this); }
    ~Var() { VariantClear(this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// An object that only counts its references.
class Counted : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

// A fresh apartment for each test that needs one.
class ApartmentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace comtest
