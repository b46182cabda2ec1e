#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "UserTestSupport.h"

#include "StateRoot.h"

extern char** environ;

namespace usertest {

namespace {

// The window tests measure against the default screen.
const bool kDefaultScreen = [] {
    unsetenv("KESTREL_SCREEN_SIZE");
    return true;
}();

std::mutex g_logMutex;

const std::map<UINT, const char*>& Watched()
{
    static const std::map<UINT, const char*> names = {
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_CREATE, "WM_CREATE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_PAINT, "WM_PAINT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"},
        {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {WM_QUERYOPEN, "WM_QUERYOPEN"},
        {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
        {WM_DESTROYCLIPBOARD, "WM_DESTROYCLIPBOARD"},
        {WM_USER, "WM_USER"},
    };
    return names;
}

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (Watched().count(msg)) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        Log().push_back({hwnd, msg, wParam, lParam});
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::string StateRoot() { return testsupport::ProgramStateRoot(); }
std::string ResponderLog() { return StateRoot() + "/responder.log"; }

std::vector<Seen>& Log()
{
    static std::vector<Seen> log;
    return log;
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    Log().clear();
}

std::vector<std::string> Names(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<std::string> out;
    for (auto& s : Log()) {
        if (!hwnd || s.hwnd == hwnd)
            out.push_back(Watched().at(s.msg));
    }
    return out;
}

const char16_t* RecordingClass()
{
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Record;
        wc.lpszClassName = u"KestrelTestRecording";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return u"KestrelTestRecording";
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

Helper::Helper(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    std::string dir = bin && *bin ? bin : ".";
    std::string path = dir + "/kestrel-user-helper";
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv{path.data()};
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (auto& e : env)
        envStrings.push_back(e);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    pid_t pid;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        throw std::runtime_error("cannot start " + path);
    }
    pid_ = pid;
    in_ = toChild[1];
    out_ = fromChild[0];
}

Helper::~Helper()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Finish();
    }
}

std::string Helper::ReadLine(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || out_ < 0)
            return {};
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            return {};
        char chunk[512];
        ssize_t n = read(out_, chunk, sizeof(chunk));
        if (n <= 0)
            return {};
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

int Helper::Finish()
{
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    int status = -1;
    if (pid_ > 0) {
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace usertest
