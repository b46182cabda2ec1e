// The local-server tests' fixture: a fresh platform state root per test with
// the tests' type library registered, and helpers for the server program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestObject.h"

namespace comlocal {

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    void** Out()
    {
        Reset();
        return reinterpret_cast<void**>(&p);
    }
    T* operator->() const { return p; }
    T* p = nullptr;
};

std::string BinDir();
std::string Text(const char16_t* s);  // UTF-8, "" for null

struct Output {
    int exitCode = -1;
    std::string text;  // standard output and standard error
};
// Runs a program of the bin folder and waits for it.
Output RunProgram(const std::string& program, const std::vector<std::string>& args);

class LocalServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the class's LocalServer32 at comlocal-server, counting its starts.
    void RegisterServer(const std::string& extraArgs = "");
    // Sets the default value of an HKCR key, creating it.
    static void SetClassesValue(const std::u16string& key, const std::u16string& value);
    // Pids of the server starts so far, in order.
    std::vector<int> Starts() const;
    std::string SocketPath() const;

    std::string root_;
};

HRESULT CreateLocal(REFIID iid, void** ppv);

}  // namespace comlocal
