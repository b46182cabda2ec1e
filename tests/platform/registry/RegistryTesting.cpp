/*
 * Gives registry tests a scratch key of their own, a way to run helper programs, and short
 * wrappers around the registry calls. SetUp leaves the open key and its path for the test body,
 * and TearDown closes the handle. RunProgram finds its program through BinDir, feeds it the input
 * and gathers both output streams and the exit code. The setters, GetString and the two name
 * listers report errors as non-fatal expectations, so a test carries on after one, while
 * QueryBytes and KeyExists hand the outcome to the caller.
 */
#include "RegistryTesting.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kestrel/utf.h"

extern char** environ;

namespace regtest {

void ScratchKeyTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep tests apart, as in
    // Software\KestrelTest\SuiteName.TestName.
    path_ = u"Software\\KestrelTest\\" + kestrel::ToUtf16(std::string(info->test_suite_name()) + "." + info->name());
    // Cleaning happens here because TearDown leaves the key's contents in place. On a first run
    // there is nothing to delete, hence the tolerated ERROR_FILE_NOT_FOUND.
    LONG err = RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    ASSERT_TRUE(err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND) << err;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
        ERROR_SUCCESS);
}

void ScratchKeyTest::TearDown()
{
    // TearDown also runs after a fatal failure in SetUp, when the key may not have been opened.
    if (key_)
        RegCloseKey(key_);
}

std::string BinDir()
{
    const char* dir = std::getenv("KESTREL_BIN_DIR");
    // An empty variable counts as unset.
    if (dir && *dir)
        return dir;
    char self[4096];
    // readlink adds no terminator, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return ".";
    std::string path(self, static_cast<std::size_t>(n));
    // Drops the last slash too, so callers add their own: /a/b/tests gives /a/b.
    return path.substr(0, path.rfind('/'));
}

Output RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    Output result;
    std::string path = BinDir() + "/" + program;
    // argv borrows its pointers from path and args, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> argv { path.data() };
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    // With close-on-exec the child keeps only descriptors 0, 1 and 2. Otherwise it would hold the
    // write end of its own stdin and never reach end of file.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While the parent kept this write end open, reading the child's output would never report end
    // of file.
    close(out[1]);
    close(err[1]);
    // posix_spawn returns the error number itself. The result still has its initial values here.
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    // A child that stops reading must not make us die of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int inFd = in[1];
    // With nothing to send, closing at once gives the child end of file.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    // An fd of -1 marks a stream that is finished and closed.
    struct Sink {
        int fd;
        std::string* text;
    } sinks[] = { { out[0], &result.out }, { err[0], &result.err } };
    std::size_t written = 0;
    for (;;) {
        // Rebuilt on each round because finished descriptors drop out.
        std::vector<pollfd> fds;
        for (const Sink& k : sinks)
            if (k.fd >= 0)
                fds.push_back({ k.fd, POLLIN, 0 });
        // Tested before stdin is added, so the loop ends once both outputs are closed, even if
        // input is left over.
        if (fds.empty())
            break;
        if (inFd >= 0)
            fds.push_back({ inFd, POLLOUT, 0 });
        // Gives up after 60 seconds in which no descriptor became ready.
        if (poll(fds.data(), fds.size(), 60000) <= 0)
            break;
        for (const pollfd& p : fds) {
            // A hang-up sets revents as well, so a closed pipe still reaches the read below, which
            // then returns 0 and retires the stream.
            if (!p.revents)
                continue;
            if (p.fd == inFd) {
                ssize_t n = write(inFd, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                // A failed write, for instance to a child that has closed its stdin, ends the
                // input just as sending the last byte does.
                if (n <= 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            for (Sink& k : sinks) {
                if (k.fd != p.fd)
                    continue;
                char buf[4096];
                ssize_t n = read(k.fd, buf, sizeof buf);
                if (n > 0) {
                    k.text->append(buf, static_cast<std::size_t>(n));
                } else {
                    close(k.fd);
                    k.fd = -1;
                }
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    for (const Sink& k : sinks)
        if (k.fd >= 0)
            close(k.fd);
    int status = 0;
    // A signal can interrupt the wait, so it is tried again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Death by signal is reported the way shells do it: signal 9 becomes 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void SetString(HKEY key, const char16_t* name, const std::u16string& text)
{
    // The size is in bytes and includes the terminator: "ab" gives (2 + 1) * 2 = 6.
    auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes), ERROR_SUCCESS);
}

void SetDword(HKEY key, const char16_t* name, DWORD value)
{
    EXPECT_EQ(
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
}

LONG QueryBytes(HKEY key, const char16_t* name, DWORD* type, std::string* bytes)
{
    DWORD size = 0;
    // Without a buffer the call reports only type and size, which sets the length for the second
    // call. On failure *bytes is left untouched.
    LONG err = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    if (err != ERROR_SUCCESS)
        return err;
    bytes->assign(size, '\0');
    err = RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &size);
    bytes->resize(size);
    return err;
}

std::u16string GetString(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(QueryBytes(key, name, &type, &bytes), ERROR_SUCCESS);
    // Halving turns bytes into UTF-16 units, and an odd last byte is dropped.
    std::u16string s(bytes.size() / 2, u'\0');
    if (!s.empty())
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
    // Removes every trailing null, so the result is the same whether or not the data was stored
    // with a terminator.
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

std::vector<std::u16string> SubkeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    // Key names are limited to 255 characters, plus the terminator.
    char16_t buf[256];
    for (DWORD i = 0;; ++i) {
        // Capacity going in, name length without terminator coming out, so it is reset for each
        // index.
        DWORD cch = 256;
        LONG err = RegEnumKeyExW(key, i, buf, &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(err, ERROR_SUCCESS);
        // Stops at the first error and returns the names gathered so far.
        if (err != ERROR_SUCCESS)
            break;
        names.emplace_back(buf, cch);
    }
    return names;
}

std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    // Value names can reach 16383 characters, far more than key names, so this buffer lives on the
    // heap.
    std::vector<char16_t> buf(16384);
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(buf.size());
        LONG err = RegEnumValueW(key, i, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(err, ERROR_SUCCESS);
        if (err != ERROR_SUCCESS)
            break;
        names.emplace_back(buf.data(), cch);
    }
    return names;
}

bool KeyExists(HKEY root, const std::u16string& path)
{
    HKEY key;
    // Any failure to open for reading counts as absent, not just a missing key.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace regtest
