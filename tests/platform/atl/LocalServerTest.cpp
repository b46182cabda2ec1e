// A local server built like a program of the system: its command line
// registers it, COM starts it on demand, and it ends by itself once idle.
#include <atlbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AtlTestServer_h.h"
#include "AtlTesting.h"
#include "kestrel/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

// The three keys are relative to a classes root, so the same text is used directly below
// HKEY_CLASSES_ROOT and, through Under, below Software\Classes of one chosen hive.
const char16_t kClassKey[] = u"CLSID\\{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E03}";
const char16_t kAppIdKey[] = u"AppID\\{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E10}";
const char16_t kTypeLibKey[] = u"TypeLib\\{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E02}";

// The path comes back without quotes. The test expects it quoted in the default value of
// LocalServer32 and bare in ServerExecutable, so the quotes are added at the place of use.
std::string ServerPath() { return atltest::BinDir() + "/AtlTestServer"; }

std::u16string Under(const char16_t* classes, const char16_t* key)
{
    return std::u16string(classes) + u"\\" + key;
}

TEST(LocalServerTest, CommandLineRegistersForTheMachineOrTheUser)
{
    // The rest of the test reads what this run wrote, so a failure here ends the test at once.
    ASSERT_EQ(atltest::Run("AtlTestServer", {"/RegServer"}).exitCode, 0);
    const std::string cls = kestrel::ToUtf8(kClassKey);
    // The sets are compared as wholes, so a surplus key or value fails just as a missing one does.
    // A bare path stands for a key, and "path|name=TYPE:data" for a value, where an empty name
    // means the key's default value.
    EXPECT_EQ(atltest::Snapshot(HKEY_CLASSES_ROOT, kClassKey),
              (std::set<std::string>{
                  cls,
                  cls + "|=REG_SZ:AtlTestServerObject Class",
                  cls + "|AppID=REG_SZ:{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E10}",
                  cls + "\\LocalServer32",
                  cls + "\\LocalServer32|=REG_SZ:\"" + ServerPath() + "\"",
                  cls + "\\LocalServer32|ServerExecutable=REG_SZ:" + ServerPath(),
                  cls + "\\TypeLib",
                  cls + "\\TypeLib|=REG_SZ:{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E02}",
                  cls + "\\Version",
                  cls + "\\Version|=REG_SZ:1.0",
              }));
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kAppIdKey)
                    .count(kestrel::ToUtf8(kAppIdKey) + "|=REG_SZ:AtlTestServer"));
    EXPECT_FALSE(atltest::Snapshot(HKEY_CLASSES_ROOT, kTypeLibKey).empty());

    // The four runs of this test mix "/" and "-" as well as letter case, so the server has to
    // accept its switches in each of these spellings.
    atltest::Result unreg = atltest::Run("AtlTestServer", {"-unregserver"});
    EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kClassKey).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kAppIdKey).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kTypeLibKey).empty());

    const char16_t* user = u"Software\\Classes";
    ASSERT_EQ(atltest::Run("AtlTestServer", {"/REGSERVERPERUSER"}).exitCode, 0);
    // HKEY_CLASSES_ROOT does not tell which hive holds a key, so the per-user part reads the two
    // hives directly: the keys must be in the user's and absent from the machine's.
    EXPECT_FALSE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kClassKey) + u"\\LocalServer32").empty());
    EXPECT_FALSE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kAppIdKey)).empty());
    EXPECT_FALSE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kTypeLibKey)).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_LOCAL_MACHINE, Under(user, kClassKey)).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_LOCAL_MACHINE, Under(user, kTypeLibKey)).empty());

    ASSERT_EQ(atltest::Run("AtlTestServer", {"-UnregServerPerUser"}).exitCode, 0);
    EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kClassKey)).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kAppIdKey)).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, Under(user, kTypeLibKey)).empty());
}

// The program registers its type library by its own path; another process
// cannot read a program's resources yet, so the client side gets the same
// library from its file.
void RegisterTypeLibraryFile()
{
    CComPtr<ITypeLib> typeLib;
    // The ASSERT macros of GoogleTest leave the function with a plain return, which is why this
    // helper returns void.
    ASSERT_EQ(::LoadTypeLib(kestrel::ToUtf16(ATL_TEST_SERVER_TLB).c_str(), &typeLib), S_OK);
    std::u16string path = kestrel::ToUtf16(ATL_TEST_SERVER_TLB);
    // The help directory is the path up to its last slash: "/a/b/x.tlb" gives "/a/b".
    std::u16string dir = path.substr(0, path.rfind(u'/'));
    ASSERT_EQ(::RegisterTypeLib(typeLib, path.c_str(), dir.c_str()), S_OK);
}

TEST(LocalServerTest, ServesCallsAndEndsAfterItsIdleTime)
{
    ASSERT_EQ(atltest::Run("AtlTestServer", {"/RegServer"}).exitCode, 0);
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    RegisterTypeLibraryFile();
    // A server left over from before would spoil the process count below, and the new object could
    // come from it instead of a fresh start.
    ASSERT_TRUE(atltest::RunningProcesses("AtlTestServer").empty());
    {
        // The block ends the life of the proxy. The reference must be gone before the clock is
        // read, or the idle time would not have begun, and before CoUninitialize closes COM on
        // this thread.
        CComPtr<IAtlTestServer> server;
        ASSERT_EQ(server.CoCreateInstance(CLSID_AtlTestServerObject, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
        std::vector<int> pids = atltest::RunningProcesses("AtlTestServer");
        ASSERT_EQ(pids.size(), 1u);
        CComBSTR text(u"ping");
        ASSERT_EQ(server->Ping(&text), S_OK);
        // The reply carries the server's process id, so with pid 4711 it must read "ping from
        // 4711". That shows the call was answered by the process just found and not inside the
        // test.
        EXPECT_TRUE(text == (u"ping from " + kestrel::ToUtf16(std::to_string(pids[0]))).c_str());
    }
    auto released = Clock::now();

    // The idle time is 5 s after the last object went; then a pause of 1 s.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(atltest::RunningProcesses("AtlTestServer").size(), 1u) << "still waiting for new objects";
    // Polls every 50 ms, but gives up 30 s after the release, so a server that stays up fails the
    // next check instead of hanging the test.
    while (!atltest::RunningProcesses("AtlTestServer").empty() && Clock::now() - released < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(atltest::RunningProcesses("AtlTestServer").empty()) << "ended by itself";
    EXPECT_GE(Clock::now() - released, std::chrono::seconds(5));
    ::CoUninitialize();
}

}  // namespace
