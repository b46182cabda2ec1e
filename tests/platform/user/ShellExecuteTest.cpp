// ShellExecute: recorded through the responder, and what its default does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <shellapi.h>

#include "kestrel/responder.h"
#include "kestrel/utf.h"
#include "UserTestSupport.h"

using namespace usertest;
using kestrel::Responder;

namespace {

// Clears the shared responder before and after each test, so that neither records nor unused
// queued answers carry over to the next.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override { Responder::Instance().Clear(); }
    void TearDown() override { Responder::Instance().Clear(); }
};

// Runs with KESTREL_RESPONDER unset, so defaults act for real.
struct ActForReal {
    ActForReal() { unsetenv("KESTREL_RESPONDER"); }
    ~ActForReal() { setenv("KESTREL_RESPONDER", "record", 1); }
};

}  // namespace

TEST_F(ShellExecuteTest, RecordedWithVerbParametersAndShowCommand)
{
    HINSTANCE r = ShellExecuteW(nullptr, u"open", u"https://127.0.0.1/download", u"--fresh", nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32 and uses lower ones as error codes. 42
    // is the success value expected throughout these tests.
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 42);
    auto records = Responder::Instance().Records("shellopen");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].prompt.text, u"https://127.0.0.1/download");
    EXPECT_EQ(records[0].prompt.caption, u"open");
    EXPECT_EQ(records[0].prompt.extra, u"--fresh");
    EXPECT_EQ(records[0].prompt.flags, SW_SHOWNORMAL);

    // The queued answer stands for the result code. As an error code it makes ShellExecuteExW
    // return FALSE, sets the matching last error and also appears in hInstApp.
    Responder::Instance().QueueAnswer("shellopen", SE_ERR_NOASSOC);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.lpFile = u"https://127.0.0.1/";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
    // A structure size that does not match is rejected as a bad parameter.
    info.cbSize = 8;
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ShellExecuteTest, OpensForRealOutsideRecordMode)
{
    // A stand-in xdg-open that writes down its arguments.
    std::string bin = StateRoot() + "/fakebin";
    mkdir(bin.c_str(), 0700);
    std::string out = StateRoot() + "/opened.txt";
    {
        // The inner scope closes the file before anything runs it; a script still being written
        // could be incomplete or refused. It appends its argument count and first argument as
        // "count|argument".
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << out << "'\n";
    }
    // A file made by ofstream is not executable, so the permission is added here.
    chmod((bin + "/xdg-open").c_str(), 0700);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes in front, so this xdg-open is found before any installed one.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    ActForReal real;

    // The space, semicolon, quote and $(x) would be split or expanded by a shell. The recorded
    // line matches only if the address arrives unchanged as a single argument.
    const char16_t* url = u"http://127.0.0.1/a b;c'd\"$(x)";
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", url, nullptr, nullptr, SW_SHOWNORMAL)),
              42);
    std::string expected = "1|" + kestrel::ToUtf8(url);
    std::string got;
    // The opener may still be running when ShellExecuteW returns, so the file is polled for up to
    // 500 × 10 ms, about five seconds. It is reopened on each pass because it may not exist yet.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::ifstream in(out);
        std::getline(in, got);
        if (got.empty())
            usleep(10000);
    }
    EXPECT_EQ(got, expected);  // one argument, never through a shell

    // A missing file in an existing folder gives SE_ERR_FNF, and a missing folder gives
    // SE_ERR_PNF. A verb other than open has no handler for a web address, and an empty name
    // counts as a file not found.
    struct Case {
        const char16_t* verb;
        std::u16string file;
        intptr_t result;
    } cases[] = {
        {u"open", kestrel::ToUtf16(StateRoot() + "/missing.txt"), SE_ERR_FNF},
        {u"open", kestrel::ToUtf16(StateRoot() + "/no/such/folder/x.txt"), SE_ERR_PNF},
        {u"print", u"http://127.0.0.1/", SE_ERR_NOASSOC},
        {nullptr, u"", SE_ERR_FNF},
    };
    for (auto& c : cases) {
        HINSTANCE h = ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        EXPECT_EQ(reinterpret_cast<intptr_t>(h), c.result) << kestrel::ToUtf8(c.file);
    }

    // A program is started, and its process handed back when asked for.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Without this flag hProcess is not filled in. With it the caller owns the handle, hence the
    // CloseHandle below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = u"/bin/sh";
    // The quotes keep "exit 3" together as the one command for -c. Split in two, the shell would
    // run a bare exit and return 0 instead of 3.
    info.lpParameters = u"-c \"exit 3\"";
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(info.hProcess);

    // Without any opener, a page has no association.
    setenv("PATH", (StateRoot() + "/empty").c_str(), 1);
    // PATH now names a single folder with no xdg-open in it, so the same kind of address that
    // opened above finds no program to take it.
    EXPECT_EQ(reinterpret_cast<intptr_t>(
                  ShellExecuteW(nullptr, u"open", u"http://127.0.0.1/", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    // Puts back the value saved before the script's folder was added, since the environment is
    // shared with the tests that follow.
    setenv("PATH", path.c_str(), 1);
}
