/*
 * Gives each test its own state directory, named in the environment before COM starts, and
 * registers the type library. A test can then register the server command, create the object out
 * of process and read the pids the server appended to the starts file. TearDown uses the same file
 * to kill those servers, searches their logs for sanitizer reports and removes the directory last.
 */
#include "Testing.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kestrel/utf.h"
#include "winreg.h"

namespace comlocal {

std::string BinDir()
{
    const char* dir = std::getenv("KESTREL_BIN_DIR");
    return dir ? dir : ".";
}

std::string Text(const char16_t* s) { return kestrel::ToUtf8(s); }

Output RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    // Single quotes keep a path or an argument with spaces in one piece for the shell.
    std::string command = "'" + BinDir() + "/" + program + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>&1";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.text.append(buffer, n);
    int status = pclose(pipe);
    // -1 stands for an abnormal end here, and for a popen that failed above.
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

void LocalServerFixture::SetUp()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kestrel-comlocal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("KESTREL_PLATFORM_ROOT", root_.c_str(), 1);
    setenv("KESTREL_RESPONDER", "record", 1);
    unsetenv("KESTREL_COM_START_TIMEOUT_MS");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    std::u16string tlb = kestrel::ToUtf16(COMLOCAL_TLB);
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(tlb.c_str(), &lib), S_OK);
    EXPECT_EQ(RegisterTypeLib(lib, tlb.c_str(), nullptr), S_OK);
    lib->Release();
}

void LocalServerFixture::TearDown()
{
    for (int pid : Starts())
        kill(pid, SIGKILL);
    // What a server printed: a sanitizer's report there fails the test too.
    std::error_code ignored;
    // With the error code a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/com", ignored)) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.find("Sanitizer") == std::string::npos && text.find("runtime error") == std::string::npos)
            << text;
    }
    CoUninitialize();
    std::filesystem::remove_all(root_, ignored);
}

void LocalServerFixture::SetClassesValue(const std::u16string& key, const std::u16string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: two characters take (2 + 1) * 2 = 6.
    EXPECT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

void LocalServerFixture::RegisterServer(const std::string& extraArgs)
{
    // extraArgs is appended as it stands, so it has to begin with a space.
    std::string command = "\"" + BinDir() + "/comlocal-server\" --count=" + root_ + "/starts" + extraArgs;
    // A GUID in braces takes 38 characters and a terminator, which fits in 40.
    OLECHAR clsid[40];
    StringFromGUID2(CLSID_ComLocalTest, clsid, 40);
    SetClassesValue(u"CLSID\\" + std::u16string(clsid) + u"\\LocalServer32", kestrel::ToUtf16(command));
}

// Before the first start the file does not exist, and the list is empty.
std::vector<int> LocalServerFixture::Starts() const
{
    std::vector<int> pids;
    std::ifstream in(root_ + "/starts");
    int pid;
    while (in >> pid)
        pids.push_back(pid);
    return pids;
}

std::string LocalServerFixture::SocketPath() const
{
    OLECHAR clsid[40];
    StringFromGUID2(CLSID_ComLocalTest, clsid, 40);
    return root_ + "/com/" + Text(clsid);
}

HRESULT CreateLocal(REFIID iid, void** ppv)
{
    return CoCreateInstance(CLSID_ComLocalTest, nullptr, CLSCTX_LOCAL_SERVER, iid, ppv);
}

}  // namespace comlocal
