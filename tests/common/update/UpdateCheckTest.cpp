// The update check: operating-system codes, the version download against a
// loopback server, and the background check with its prompt.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Harness.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

#include "UpdateTesting.h"

#include "UpdateCheck.h"

#include <afxwin.h>

using kestrel::Responder;

namespace {

class FreshRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override { harness::FreshStateRoot(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new FreshRootEnvironment);

CString W(const std::string& text) { return CString(kestrel::ToUtf16(text).c_str()); }

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { Responder::Instance().Clear(); }
    void TearDown() override { Responder::Instance().Clear(); }

    LoopbackHttpServer server;
};

TEST(OsVersionString, CodesFromTheSystemFacts)
{
    const WORD x86 = PROCESSOR_ARCHITECTURE_INTEL, x64 = PROCESSOR_ARCHITECTURE_AMD64;
    const BYTE ws = VER_NT_WORKSTATION, srv = VER_NT_SERVER;
    struct Case {
        DWORD platform, major, minor;
        BYTE product;
        WORD arch, servicePack;
        BOOL r2;
        const char16_t* code;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, ws, x86, 0, FALSE, u"UnknownNotWNT"},
        {VER_PLATFORM_WIN32_NT, 4, 0, ws, x64, 6, FALSE, u"UnknownMajVLT5"},
        {VER_PLATFORM_WIN32_NT, 5, 0, ws, x86, 4, FALSE, u"W2000SP4"},
        {VER_PLATFORM_WIN32_NT, 5, 1, ws, x86, 0, FALSE, u"WXP"},
        {VER_PLATFORM_WIN32_NT, 5, 1, ws, x86, 3, FALSE, u"WXPSP3"},
        {VER_PLATFORM_WIN32_NT, 5, 2, ws, x64, 2, FALSE, u"XPx64SP2"},
        {VER_PLATFORM_WIN32_NT, 5, 2, ws, x64, 0, TRUE, u"WS2003R2x64"},
        {VER_PLATFORM_WIN32_NT, 5, 2, ws, x86, 0, FALSE, u"WS2003"},
        {VER_PLATFORM_WIN32_NT, 5, 2, srv, x64, 1, FALSE, u"WS2003x64SP1"},
        {VER_PLATFORM_WIN32_NT, 5, 3, ws, x64, 1, FALSE, u"x64SP1"},
        {VER_PLATFORM_WIN32_NT, 6, 0, ws, x86, 2, FALSE, u"WVistaSP2"},
        {VER_PLATFORM_WIN32_NT, 6, 0, srv, x86, 0, FALSE, u"WS2008"},
        {VER_PLATFORM_WIN32_NT, 6, 1, ws, x64, 1, FALSE, u"W7x64SP1"},
        {VER_PLATFORM_WIN32_NT, 6, 1, srv, x64, 0, FALSE, u"WS2008R2x64"},
        {VER_PLATFORM_WIN32_NT, 6, 2, ws, x86, 0, FALSE, u"W8"},
        {VER_PLATFORM_WIN32_NT, 6, 2, VER_NT_DOMAIN_CONTROLLER, x64, 0, FALSE, u"WS2012x64"},
        {VER_PLATFORM_WIN32_NT, 6, 3, ws, x64, 0, FALSE, u"WVistaMinx64"},
        {VER_PLATFORM_WIN32_NT, 10, 0, ws, x64, 0, FALSE, u"WMajVMT6x64"},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOEXW v = {};
        v.dwOSVersionInfoSize = sizeof(v);
        v.dwPlatformId = c.platform;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        v.wProductType = c.product;
        v.wServicePackMajor = c.servicePack;
        EXPECT_EQ(FormatOsVersionString(&v, c.arch, c.r2), c.code) << kestrel::ToUtf8(c.code);
    }
    EXPECT_EQ(FormatOsVersionString(nullptr, x64, FALSE), u"Unknown");
    // The stand-in system: Windows 7, 64-bit, service pack 1.
    EXPECT_EQ(GetOsVersionString(), u"W7x64SP1");
}

TEST_F(UpdateCheckTest, DownloadGivesTheBodyInTheAnsiCodePageFreshFromTheServer)
{
    server.Answer(200, "5.1\r\n\x80\xE9");
    CString text;
    ASSERT_TRUE(DownloadUrlText(W(server.Url("/checkversion2.php?osversion=W7x64SP1")), text));
    EXPECT_EQ(text, u"5.1\r\n\u20AC\u00E9");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /checkversion2.php?osversion=W7x64SP1 HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos) << requests[0];
}

TEST_F(UpdateCheckTest, DownloadKeepsAtMostTheLimit)
{
    for (size_t size : {size_t(kMaxUrlTextBytes), size_t(kMaxUrlTextBytes) + 1, size_t(100000)}) {
        server.Answer(200, std::string(size, '7'));
        CString text;
        ASSERT_TRUE(DownloadUrlText(W(server.Url("/long")), text)) << size;
        EXPECT_EQ(text.GetLength(), kMaxUrlTextBytes) << size;
    }
}

TEST_F(UpdateCheckTest, DownloadFailsOnErrorsAndLeavesNothing)
{
    struct Case {
        int status;
        std::string url;
    } cases[] = {
        {404, server.Url("/missing")},
        {500, server.Url("/broken")},
        {302, server.Url("/moved")},  // a redirect without a target
        {200, "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"},
        {200, "file:///etc/hostname"},
        {200, "ftp://127.0.0.1/"},
        {200, ""},
    };
    for (const Case& c : cases) {
        server.Answer(c.status, "9.9");
        CString text = u"stale";
        EXPECT_FALSE(DownloadUrlText(W(c.url), text)) << c.url << " " << c.status;
        EXPECT_TRUE(text.IsEmpty()) << c.url;
    }
    CString text = u"stale";
    EXPECT_FALSE(DownloadUrlText(nullptr, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(UpdateCheckTest, OnlyAnotherVersionPromptsAndTheAcceptingButtonRunsTheAction)
{
    struct Case {
        int status;
        std::string body;
        BOOL yesNo;
        int reply;  // 0: no prompt expected
        bool acts;
    } cases[] = {
        {200, "9.9", TRUE, IDYES, true},
        {200, "9.9", TRUE, IDNO, false},
        {200, "9.9", FALSE, IDOK, true},
        {200, "9.9", FALSE, IDCANCEL, false},
        {200, "5.1", TRUE, 0, false},
        {200, "5.1\r\n", TRUE, 0, false},
        {200, " 5.1-Beta\n", TRUE, 0, false},  // own version "5.1-beta": case does not count
        {200, "5.10", TRUE, IDYES, true},
        {404, "<html>Not Found</html>", TRUE, 0, false},
        {500, "9.9", TRUE, 0, false},
        {200, "", TRUE, 0, false},
        {200, " \r\n", TRUE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        Responder::Instance().Clear();
        if (c.reply)
            Responder::Instance().QueueAnswer("messagebox", c.reply);
        server.Answer(c.status, c.body);
        const char16_t* own = c.body.find("Beta") != std::string::npos ? u"5.1-beta" : u"5.1";
        std::atomic<int> actions{0};
        StartUpdateCheck(own, W(server.Url("/v")), u"A newer one?", u"Kestrel", NULL, [&] { ++actions; }, c.yesNo);
        ASSERT_TRUE(WorkersEnded());
        auto boxes = Responder::Instance().Records("messagebox");
        ASSERT_EQ(boxes.size(), c.reply ? 1u : 0u);
        if (c.reply) {
            EXPECT_EQ(boxes[0].prompt.text, u"A newer one?");
            EXPECT_EQ(boxes[0].prompt.caption, u"Kestrel");
            EXPECT_EQ(boxes[0].prompt.flags, long(c.yesNo ? MB_YESNO : MB_OKCANCEL));
            EXPECT_EQ(boxes[0].prompt.owner, 0u);
            EXPECT_EQ(boxes[0].answer.value, c.reply);
        }
        EXPECT_EQ(actions.load(), c.acts ? 1 : 0);
    }
}

TEST_F(UpdateCheckTest, NoServerGivesNoPrompt)
{
    std::atomic<int> actions{0};
    std::string url = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/checkversion2.php";
    StartUpdateCheck(u"5.1", W(url), u"A newer one?", u"Kestrel", NULL, [&] { ++actions; }, TRUE);
    ASSERT_TRUE(WorkersEnded());
    EXPECT_TRUE(Responder::Instance().Records("messagebox").empty());
    EXPECT_EQ(actions.load(), 0);
}

TEST_F(UpdateCheckTest, TheModuleStaysInUseWhileTheCheckRuns)
{
    server.Hold();
    server.Answer(200, "5.1");
    StartUpdateCheck(u"5.1", W(server.Url("/v")), u"p", u"c", NULL, [] {}, TRUE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    server.Release();
    EXPECT_TRUE(WorkersEnded());
}

TEST_F(UpdateCheckTest, AMissingOrEmptyTextOrActionStartsNothing)
{
    server.Answer(200, "9.9");
    const CString url = W(server.Url("/v"));
    const std::function<void()> act = [] {};
    struct Case {
        LPCWSTR own, url, prompt, caption;
        bool action;
    } cases[] = {
        {nullptr, url, u"p", u"c", true}, {u"5.1", nullptr, u"p", u"c", true}, {u"5.1", url, nullptr, u"c", true},
        {u"5.1", url, u"p", nullptr, true}, {u"5.1", url, u"p", u"c", false}, {u"", url, u"p", u"c", true},
        {u"5.1", u"", u"p", u"c", true},    {u"5.1", url, u"", u"c", true},   {u"5.1", url, u"p", u"", true},
    };
    for (const Case& c : cases) {
        StartUpdateCheck(c.own, c.url, c.prompt, c.caption, NULL, c.action ? act : std::function<void()>(), TRUE);
        EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);  // no worker took a use
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Responder::Instance().Records("messagebox").empty());
}

}  // namespace
