/*
 * Starts a small helper program through CreateProcessW and judges it by its exit code and by what
 * it writes to a file. Start runs one child from launch to collected output and puts the result in
 * a ChildRun, which the tests compare with the text Expected builds. The terminate test launches
 * its child directly because it needs the process while it is still running. The last test needs
 * no child: it checks command-line splitting, environment variables and folder queries in this
 * process.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestrel/state_root.h"
#include "kestrel/utf.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// When started is FALSE the other fields keep their defaults and say nothing about a child.
struct ChildRun {
    BOOL started = FALSE;
    DWORD exitCode = 0;
    std::string output;
};

// Starts the helper with a command line, its output going to a file.
ChildRun Start(std::u16string commandLine, LPCWSTR appName = nullptr, LPVOID env = nullptr, DWORD flags = 0)
{
    ChildRun run;
    std::string outPath = kestrel::StateRoot() + "/child-output.txt";
    // Every run uses the same path, so CREATE_ALWAYS drops the previous child's output first.
    HANDLE out = CreateFileW(kestrel::ToUtf16(outPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    PROCESS_INFORMATION pi{};
    // The command line is passed as a writable buffer, which is why Start takes its string by
    // value. Inheritance is on so that the child gets the output handle.
    run.started = CreateProcessW(appName, &commandLine[0], nullptr, nullptr, TRUE, flags, env, nullptr, &si, &pi);
    // Closed ahead of the check, so a failed start releases the file as well. Callers read
    // GetLastError after such a failure, so nothing from here to the return may change it.
    CloseHandle(out);
    if (!run.started)
        return run;
    // The limit of 30 seconds turns a hanging child into a failed check instead of a stuck run.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.exitCode));
    // A zero timeout: once the process has ended, its main thread must already count as ended.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    EXPECT_NE(pi.dwProcessId, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Read after the wait, when the child has finished writing.
    run.output = ReadAll(outPath);
    return run;
}

// Builds the helper's report without the program name: for x it is "[x]", then "--", then "[x]"
// again, on a line each.
std::string Expected(const std::vector<std::string>& args)
{
    std::string lines;
    for (const auto& a : args)
        lines += "[" + a + "]\n";
    return lines + "--\n" + lines;  // argv, then GetCommandLineW split again
}

TEST(Processes, QuotedCommandLineReachesArgvExactly)
{
    struct Case {
        const char16_t* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {u"kbase-argv a b", {"a", "b"}},
        {u"kbase-argv \"with space\" plain", {"with space", "plain"}},
        {u"kbase-argv \"a\\\"b\" c\\\\d", {"a\"b", "c\\\\d"}},           // \" is a quote, lone \\ stays
        {u"kbase-argv \"end\\\\\\\\\" x", {"end\\\\", "x"}},            // 2n backslashes + quote: n
        {u"kbase-argv a\\\\\\\"b", {"a\\\"b"}},                          // 2n+1: n and a quote
        {u"kbase-argv \"\" \"\"\"\" \"a\"\"b\"", {"", "\"", "a\"b"}},   // "" inside quotes
        {u"kbase-argv   ab\"c d\"e  \t f", {"abc de", "f"}},
        {u"kbase-argv caf\u00E9 \u4E2D", {"caf\xC3\xA9", "\xE4\xB8\xAD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.line));
        ChildRun run = Start(c.line);
        ASSERT_TRUE(run.started) << GetLastError();
        EXPECT_EQ(run.output, Expected(c.args));
        // The helper's exit code counts the program name too, so a and b give 3.
        EXPECT_EQ(run.exitCode, c.args.size() + 1);
    }
}

TEST(Processes, ProgramNamesAndEnvironment)
{
    // The application name is the program; the command line is only argv.
    std::string helper =
        (getenv("KESTREL_BIN_DIR") ? std::string(getenv("KESTREL_BIN_DIR")) : kestrel::ModuleFolder()) + "/kbase-argv";
    ChildRun run = Start(u"anything x", kestrel::ToUtf16(helper).c_str());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.output, Expected({"x"}));
    // ".exe" and case do not matter for a bare program name.
    run = Start(u"\"KBASE-ARGV.exe\" y");
    ASSERT_TRUE(run.started) << GetLastError();
    // The program name and y make two.
    EXPECT_EQ(run.exitCode, 2u);

    // An environment block is a run of terminated strings closed by an empty one. The written \0
    // ends OTHER=1, and the terminator the compiler adds to the literal closes the block.
    const char16_t env[] = u"KBASE_CHILD=from block\0OTHER=1\0";
    // The flag tells CreateProcessW that the block is UTF-16; without it the block would be taken
    // as narrow text.
    run = Start(u"kbase-argv", nullptr, const_cast<char16_t*>(env), CREATE_UNICODE_ENVIRONMENT);
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.output.find("env=from block"), std::string::npos);

    // With no block given, the child gets this process's environment, including a variable set a
    // moment ago.
    ASSERT_TRUE(SetEnvironmentVariableW(u"KBASE_CHILD", u"inherited"));
    run = Start(u"kbase-argv");
    EXPECT_NE(run.output.find("env=inherited"), std::string::npos);

    run = Start(u"no-such-program-anywhere arg");
    EXPECT_FALSE(run.started);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Descriptors are not inheritable handles: a pipe the parent holds must not
// stay open in a child that outlives the parent's reader.
TEST(Processes, OnlyTheStandardStreamsPassToTheChild)
{
    int fds[2];
    // Plain pipe() does not mark its descriptors close-on-exec, so keeping them from the child is
    // up to the launch.
    ASSERT_EQ(pipe(fds), 0);
    ChildRun run = Start(u"kbase-argv fds");
    // Closed before the assertion, which may leave the test early.
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.output, "");
}

TEST(Processes, TerminateAndExitCodes)
{
    // A named string, because CreateProcessW needs a buffer it may write to.
    std::u16string line = u"kbase-argv sleep";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // The wait must run out, which proves that the child is alive; the exit code alone is just a
    // number that a finished process could also return.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
    // Termination need not be complete when TerminateProcess returns, so the exit code is read
    // after the wait.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 77u);
    // The main thread ends with the code given to the process.
    GetExitCodeThread(pi.hThread, &code);
    EXPECT_EQ(code, 77u);
    // A process that has already ended cannot be terminated again.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(CommandLines, SplitAndEnvironment)
{
    int n = 0;
    // The last argument reads d, two backslashes, a quote: the pair gives one backslash and the
    // quote opens a quoted part, so the space in "e f" does not split it.
    LPWSTR* argv = CommandLineToArgvW(u"\"C:\\Program Files\\x.exe\" -a \"b c\" d\\\\\"e f\"", &n);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::u16string(argv[0]), u"C:\\Program Files\\x.exe");  // no escapes in the program name
    EXPECT_EQ(std::u16string(argv[1]), u"-a");
    EXPECT_EQ(std::u16string(argv[2]), u"b c");
    EXPECT_EQ(std::u16string(argv[3]), u"d\\e f");
    // The array ends with a null pointer after the last argument.
    EXPECT_EQ(argv[4], nullptr);
    // One LocalFree releases the array and its strings together.
    LocalFree(argv);
    argv = CommandLineToArgvW(u"", &n);
    ASSERT_EQ(n, 1);  // an empty line gives the program's path
    LocalFree(argv);

    std::u16string self = GetCommandLineW();
    EXPECT_NE(self.find(u"test_platform_base"), std::u16string::npos);

    char16_t buf[8];
    ASSERT_TRUE(SetEnvironmentVariableW(u"KBASE_VALUE", u"abcdef"));
    EXPECT_EQ(GetEnvironmentVariableW(u"KBASE_VALUE", buf, 8), 6u);
    EXPECT_EQ(std::u16string(buf), u"abcdef");
    EXPECT_EQ(GetEnvironmentVariableW(u"kbase_value", buf, 8), 6u);  // names ignore case
    // Six elements cannot hold six characters and a terminator, so the result is 7, terminator
    // included. On success the terminator is not counted.
    EXPECT_EQ(GetEnvironmentVariableW(u"KBASE_VALUE", buf, 6), 7u);  // too small: the size needed
    // A null value removes the variable.
    ASSERT_TRUE(SetEnvironmentVariableW(u"KBASE_VALUE", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(u"KBASE_VALUE", buf, 8), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    // The equals sign separates name from value, so it is refused inside a name.
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));

    char16_t temp[512];
    DWORD len = GetTempPathW(512, temp);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(kestrel::ToUtf8(temp), kestrel::StateRoot() + "/tmp/");
    EXPECT_EQ(GetFileAttributesW(temp) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // Too small a buffer gives the size needed with the terminator, one more than the length
    // returned before.
    EXPECT_EQ(GetTempPathW(3, temp), len + 1);
    EXPECT_GT(GetCurrentDirectoryW(512, temp), 0u);
}

}  // namespace
