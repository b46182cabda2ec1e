// The listener window's update check: when it runs, what it asks the version
// server, and Yes having KestrelAgent open the download page.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Harness.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

#include "UpdateTesting.h"

#include "ListenerWindowKST.h"
#include "SettingsStore.h"
#include "Utilities.h"

#include <objbase.h>

using kestrel::Responder;

namespace {

// Runs the listener window's version check against a local HTTP server and reads back the request,
// the prompt and the stored time of the last check. Tests that run the check first write the
// options to the registry and queue any message box answer, because the check picks these up as
// soon as it runs. RunListenerWindowHere keeps the window on the test's thread and waits for the
// workers, so results can be compared once it returns. What KestrelAgent did is read from the
// registry and the responder log.
const char16_t kOptionsKey[] = u"Software\\Osprey\\Kestrel\\v5\\Options";
const char16_t kPrompt[] = u"A new Kestrel version has been found. Click \"Yes\" to go to the download page.";
const char kDownloadPage[] = "https://kestrel.osprey.example/download/";
const long long kDay = 86400;

// The base key together with "Options" must come to the key spelled out in kOptionsKey, because
// StoredOption reads that one directly.
void SetOption(const char16_t* name, const std::u16string& value)
{
    CKSTSettingsStore(KST_SETTINGS_BASE_KEY).SetString(value.c_str(), u"Options", name);
}

// What KestrelAgent wrote to the registry.
std::u16string StoredOption(const char16_t* name)
{
    HKEY key = nullptr;
    // The bracketed texts tell a missing key or value from an empty string, which the tests store
    // to mean absent. Parsed as a number they give 0, so a comparison with a current time fails.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<no key>";
    WCHAR data[256] = {};
    // One character of the zeroed buffer is held back, so a value stored without its terminator
    // still ends in zero.
    DWORD size = sizeof(data) - sizeof(WCHAR);
    LONG rc = ::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::u16string(data) : u"<no value>";
}

void SetVersionUrl(const std::string& url)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, KST_INSTALL_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The registry counts bytes and the terminating zero belongs to the value: a text of 10
    // characters is written as 22 bytes.
    std::u16string text = kestrel::ToUtf16(url);
    ::RegSetValueExW(key, KST_VERSION_URL_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     DWORD((text.size() + 1) * sizeof(char16_t)));
    ::RegCloseKey(key);
}

std::u16string Seconds(long long value) { return kestrel::ToUtf16(std::to_string(value)); }
long long Now() { return GetUnixTimeMs() / 1000; }

// The page is opened by KestrelAgent, so the count comes from the log and not from this process's
// Responder. Earlier entries stay in the log, so callers compare the count before and after.
size_t DownloadPagesOpened()
{
    size_t count = 0;
    for (const auto& record : kestrel::ReadResponderLog(harness::ResponderLog()))
        if (record.prompt.kind == "shellopen" && kestrel::ToUtf8(record.prompt.text) == kDownloadPage)
            ++count;
    return count;
}

// A listener window on this thread: its start posts the check, which runs
// when this thread's queue is emptied.
void RunListenerWindowHere()
{
    CListenerWindow* window = CreateListenerWindowKST();
    ASSERT_TRUE(window->IsKindOf(RUNTIME_CLASS(CListenerWindowKST)));
    ASSERT_TRUE(window->CreateHidden());
    window->OnListenerStart();
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    window->DestroyWindow();
    delete window;
    // The request and the prompt run on a worker that may outlive the window, so the caller must
    // not read results before it has ended.
    ASSERT_TRUE(WorkersEnded());
}

class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        harness::FreshStateRoot();
        // The state root is made first so that the registration lands in the fresh one.
        harness::Result result = harness::Run("KestrelAgent", {"/RegServer"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

class ListenerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        Responder::Instance().Clear();
        // The server is built anew for each test, so its address is written each time. This also
        // undoes a test that changed or deleted the value.
        SetVersionUrl(server.Url("/checkversion2.php"));
        server.Answer(200, "5.1");  // the test program's own version
    }
    void TearDown() override
    {
        Responder::Instance().Clear();
        ::CoUninitialize();
    }

    LoopbackHttpServer server;
};

TEST_F(ListenerWindowTest, FrequencyAndLastCheckDecideWhetherTheCheckRuns)
{
    // Stands for no stored time, so a case cannot use a true age of -1; the case with a last check
    // in the future uses a whole day.
    const long long absent = -1;
    struct Case {
        const char16_t* frequency;
        long long age;  // seconds since the last check, or absent
        bool checks;
    } cases[] = {
        {u"4", absent, false},        {u"4", 400 * kDay, false},   // never
        {u"", 8 * kDay, true},        {u"", 6 * kDay, false},      // weekly when absent
        {u"9", 8 * kDay, true},       {u"0", 6 * kDay, false},     // and when out of range
        {u"1", kDay, false},          {u"1", kDay + 1, true},      // the difference must exceed the interval
        {u"2", 7 * kDay, false},      {u"2", 7 * kDay + 1, true},  //
        {u"3", 30 * kDay, false},     {u"3", 30 * kDay + 1, true}, //
        {u"3", absent, true},         {u"1", -kDay, false},        // a last check in the future waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.frequency) + " " + std::to_string(c.age));
        // The decision is made to the second: run each case within one.
        for (int attempt = 0;; ++attempt) {
            // Starting within the first 200 ms of a second leaves about 800 ms for the run to end
            // in that same second.
            ASSERT_TRUE(WaitFor([] { return GetUnixTimeMs() % 1000 < 200; }, 2000));
            const long long now = Now();
            const std::u16string last = c.age == absent ? u"" : Seconds(now - c.age);
            SetOption(u"CheckUpdateFrequency", c.frequency);
            SetOption(u"LastVersionCheck", last);
            // Drops the requests of the previous case or attempt, so the count below belongs to
            // this run.
            server.Clear();
            RunListenerWindowHere();
            // Had the second turned, an age of exactly kDay could count as kDay + 1 and trigger
            // the check. Such a run is repeated up to three times; the fourth is judged as it is.
            if (Now() != now && attempt < 3)
                continue;
            auto requests = server.Requests();
            ASSERT_EQ(requests.size(), c.checks ? 1u : 0u);
            if (c.checks) {
                // rfind with position 0 matches at the start alone, so this is a prefix test and
                // the headers after it may vary.
                EXPECT_EQ(requests[0].rfind("GET /checkversion2.php?osversion=W7x64SP1 HTTP/1.1\r\n", 0), 0u)
                    << requests[0];
                EXPECT_EQ(StoredOption(u"LastVersionCheck"), Seconds(now));
            } else {
                EXPECT_EQ(StoredOption(u"LastVersionCheck"), last);
            }
            break;
        }
    }
    EXPECT_TRUE(Responder::Instance().Records("messagebox").empty());  // the server knows no newer version
}

TEST_F(ListenerWindowTest, NewerVersionPromptsAndYesHasTheAgentOpenTheDownloadPage)
{
    struct Case {
        int reply;
        size_t opened;
    } cases[] = {{IDYES, 1}, {IDNO, 0}};
    for (const Case& c : cases) {
        Responder::Instance().Clear();
        // The line break after the number must not keep 5.2 from being recognised as newer than
        // 5.1.
        server.Answer(200, "5.2\r\n");
        SetOption(u"CheckUpdateFrequency", u"1");
        SetOption(u"LastVersionCheck", u"");
        // Queued before the window starts, since the box opens on the worker while the helper is
        // still waiting.
        Responder::Instance().QueueAnswer("messagebox", c.reply);
        const size_t before = DownloadPagesOpened();
        RunListenerWindowHere();
        auto boxes = Responder::Instance().Records("messagebox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].prompt.text, kPrompt);
        EXPECT_EQ(boxes[0].prompt.caption, u"Kestrel");
        EXPECT_EQ(boxes[0].prompt.flags, long(MB_YESNO));
        // Without an owner the box does not depend on the listener window, which may be destroyed
        // while the worker is still asking.
        EXPECT_EQ(boxes[0].prompt.owner, 0u);
        EXPECT_EQ(DownloadPagesOpened() - before, c.opened) << c.reply;
    }
}

TEST_F(ListenerWindowTest, NoServerGivesNoPromptButTheCheckIsStillCounted)
{
    // Nobody listens on this port, so the connection fails instead of returning a version.
    SetVersionUrl("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/checkversion2.php");
    SetOption(u"CheckUpdateFrequency", u"");
    SetOption(u"LastVersionCheck", Seconds(Now() - 8 * kDay));
    const long long before = Now();
    RunListenerWindowHere();
    EXPECT_TRUE(Responder::Instance().Records("messagebox").empty());
    // The exact second of the check is unknown here, so the stored time is bounded by the clock
    // before and after the run.
    long long stored = _wtoi64(StoredOption(u"LastVersionCheck").c_str());
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, Now());
}

TEST_F(ListenerWindowTest, VersionServerIsAnInstallationSettingWithADefault)
{
    EXPECT_EQ(GetVersionCheckUrl(), kestrel::ToUtf16(server.Url("/checkversion2.php")));
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KST_INSTALL_KEY, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ::RegDeleteValueW(key, KST_VERSION_URL_VALUE);
    ::RegCloseKey(key);
    // The first call saw the stored address and this one sees the default, so the value is looked
    // up on each call and not kept.
    EXPECT_EQ(GetVersionCheckUrl(), kDefaultVersionUrl);
    EXPECT_EQ(std::u16string(kDefaultVersionUrl), u"http://kestrel.osprey.example/checkversion2.php");
}

// The road of the module: the listener thread's window runs the check on
// its own, and Yes reaches KestrelAgent from the check's worker.
TEST_F(ListenerWindowTest, TheListenerThreadRunsTheCheckOnceItsWindowExists)
{
    server.Answer(200, "6.0");
    SetOption(u"CheckUpdateFrequency", u"1");
    SetOption(u"LastVersionCheck", Seconds(Now() - 2 * kDay));
    Responder::Instance().QueueAnswer("messagebox", IDYES);
    const size_t before = DownloadPagesOpened();
    const long long start = Now();
    StartListenerThread(&CreateListenerWindowKST, FALSE);
    // The opened page is awaited first: right after the thread starts there may be no worker yet,
    // and waiting for workers to end would then prove nothing.
    EXPECT_TRUE(WaitFor([&] { return DownloadPagesOpened() > before; }));
    EXPECT_TRUE(WorkersEnded());
    StopListenerThread();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(Responder::Instance().Records("messagebox").size(), 1u);
    // Written from the listener thread through KestrelAgent.
    long long stored = 0;
    // The write comes from another thread through another process, so the value is polled until it
    // is at least the start time.
    EXPECT_TRUE(WaitFor([&] { return (stored = _wtoi64(StoredOption(u"LastVersionCheck").c_str())) >= start; }));
    EXPECT_LE(stored, Now());
}

}  // namespace
