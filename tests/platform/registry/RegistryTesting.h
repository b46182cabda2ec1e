// Shared pieces of the registry tests: a fresh state root for the test
// process, a scratch key per test, and running programs of the bin folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace regtest {

// A key below HKEY_CURRENT_USER\Software\KestrelTest named after the running
// test, emptied before the test starts.
class ScratchKeyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::u16string path_; // below HKEY_CURRENT_USER
    HKEY key_ = nullptr;
};

std::string BinDir();

struct Output {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs bin/<program>, feeding it `input` on standard input.
Output RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = "");

// Registry shorthands; each fails the current test on an error.
void SetString(HKEY key, const char16_t* name, const std::u16string& text);
void SetDword(HKEY key, const char16_t* name, DWORD value);
std::u16string GetString(HKEY key, const char16_t* name);
std::vector<std::u16string> SubkeyNames(HKEY key);
std::vector<std::u16string> ValueNames(HKEY key);
bool KeyExists(HKEY root, const std::u16string& path);

// The type and bytes of a value, or the registry's error.
LONG QueryBytes(HKEY key, const char16_t* name, DWORD* type, std::string* bytes);

} // namespace regtest
