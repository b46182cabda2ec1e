#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codepage_internal.h"
#include "file_internal.h"
#include "kestrel/errors.h"
#include "kestrel/kernel_object.h"
#include "kestrel/paths.h"
#include "kestrel/state_root.h"
#include "kestrel/utf.h"
#include "module_internal.h"
#include "thread_internal.h"

extern char** environ;

namespace kestrel {
namespace {

std::mutex& EnvironmentMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v'; }

// The Windows rules for splitting a command line: the program name ends at
// the first blank (or the closing quote, with no escapes); after it, 2n
// backslashes before a quote give n and the quote toggles quoting, 2n+1 give
// n and a literal quote, and "" inside quotes is a literal quote.
std::vector<std::u16string> SplitCommandLine(const char16_t* s)
{
    std::vector<std::u16string> args;
    std::u16string first;
    if (*s == u'"') {
        ++s;
        while (*s && *s != u'"')
            first += *s++;
        if (*s == u'"')
            ++s;
    } else {
        while (*s && !IsSpace(*s))
            first += *s++;
    }
    args.push_back(first);
    for (;;) {
        while (IsSpace(*s))
            ++s;
        if (!*s)
            break;
        std::u16string arg;
        bool quoted = false;
        while (*s && (quoted || !IsSpace(*s))) {
            size_t backslashes = 0;
            while (*s == u'\\') {
                ++backslashes;
                ++s;
            }
            if (*s == u'"') {
                arg.append(backslashes / 2, u'\\');
                if (backslashes % 2) {
                    arg += u'"';
                    ++s;
                } else if (quoted && s[1] == u'"') {
                    arg += u'"';
                    s += 2;
                } else {
                    quoted = !quoted;
                    ++s;
                }
            } else {
                arg.append(backslashes, u'\\');
                if (*s && (quoted || !IsSpace(*s)))
                    arg += *s++;
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::u16string QuoteArgument(const std::u16string& arg)
{
    if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string::npos)
        return arg;
    std::u16string out = u"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == u'\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            out.append(backslashes * 2, u'\\');
            break;
        }
        if (arg[i] == u'"') {
            out.append(backslashes * 2 + 1, u'\\');
            out += u'"';
        } else {
            out.append(backslashes, u'\\');
            out += arg[i];
        }
    }
    out += u'"';
    return out;
}

std::u16string BuildCommandLine(const std::vector<std::u16string>& args)
{
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += u' ';
        if (i == 0)
            line += args[0].find_first_of(u" \t") == std::u16string::npos && !args[0].empty()
                        ? args[0]
                        : u"\"" + args[0] + u"\"";
        else
            line += QuoteArgument(args[i]);
    }
    return line;
}

class ProcessObject : public Waitable, public ExitCodeSource {
public:
    explicit ProcessObject(pid_t p) : pid(p) {}
    bool IsSignaled() const override { return finished; }
    DWORD ExitCode() override
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        return finished ? exitCode : STILL_ACTIVE;
    }
    DWORD ThreadId() override { return DWORD(pid); }

    const pid_t pid;
    bool finished = false;           // under WaitMutex()
    DWORD exitCode = STILL_ACTIVE;   // under WaitMutex()
    bool terminated = false;         // under WaitMutex()
    DWORD terminateCode = 0;
};

// The thread handle of a started process: waits and exit code are those of
// the process (its main thread ends with it).
class ProcessThread : public Waitable, public ExitCodeSource {
public:
    explicit ProcessThread(std::shared_ptr<ProcessObject> p) : process(std::move(p)) {}
    bool IsSignaled() const override { return process->finished; }
    DWORD ExitCode() override { return process->ExitCode(); }
    DWORD ThreadId() override { return DWORD(process->pid); }
    std::shared_ptr<ProcessObject> process;
};

void Reap(std::shared_ptr<ProcessObject> p)
{
    int status = 0;
    while (waitpid(p->pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        if (p->terminated)
            p->exitCode = p->terminateCode;
        else if (WIFEXITED(status))
            p->exitCode = DWORD(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            p->exitCode = DWORD(128 + WTERMSIG(status));
        else
            p->exitCode = 1;
        p->finished = true;
    }
    NotifyWaiters();
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A program named without a folder is looked for, ignoring case and an
// ".exe" ending, in the main program's folder, the module folder, the current
// folder and PATH.
std::string FindProgram(const std::string& name)
{
    std::vector<std::string> names = {name};
    std::string lower = Lower(name);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0)
        names.push_back(name.substr(0, name.size() - 4));
    if (name.find('/') != std::string::npos) {
        for (const std::string& n : names)
            if (IsExecutableFile(n))
                return n;
        return std::string();
    }
    std::vector<std::string> dirs;
    std::string main = MainProgramPath();
    if (!main.empty())
        dirs.push_back(main.substr(0, main.rfind('/')));
    dirs.push_back(ModuleFolder());
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        dirs.push_back(cwd);
    if (const char* path = getenv("PATH")) {
        std::stringstream ss(path);
        std::string dir;
        while (std::getline(ss, dir, ':'))
            if (!dir.empty())
                dirs.push_back(dir);
    }
    for (const std::string& dir : dirs) {
        for (const std::string& n : names)
            if (IsExecutableFile(dir + "/" + n))
                return dir + "/" + n;
        DIR* d = opendir(dir.c_str());
        if (!d)
            continue;
        std::string found;
        while (dirent* e = readdir(d)) {
            std::string candidate = Lower(e->d_name);
            for (const std::string& n : names)
                if (candidate == Lower(n) && IsExecutableFile(dir + "/" + e->d_name))
                    found = dir + "/" + e->d_name;
            if (!found.empty())
                break;
        }
        closedir(d);
        if (!found.empty())
            return found;
    }
    return std::string();
}

std::vector<std::string> EnvironmentFromBlock(LPVOID block, bool unicode)
{
    std::vector<std::string> env;
    if (unicode) {
        for (const char16_t* p = static_cast<const char16_t*>(block); *p; p += wcslen(p) + 1)
            env.push_back(ToUtf8(p));
    } else {
        for (const char* p = static_cast<const char*>(block); *p; p += strlen(p) + 1)
            env.push_back(ToUtf8(NarrowToWide(p)));
    }
    return env;
}

std::shared_ptr<ProcessObject> ProcessOf(HANDLE h)
{
    auto object = LookupHandle(h);
    if (auto p = std::dynamic_pointer_cast<ProcessObject>(object))
        return p;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace
}  // namespace kestrel

using namespace kestrel;

extern "C" BOOL WINAPI CreateProcessW(LPCWSTR appName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL inheritHandles, DWORD flags, LPVOID environment,
                                      LPCWSTR currentDirectory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info)
{
    if (!info || !startup || (!appName && !commandLine) || (appName && !*appName && !commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(info, 0, sizeof *info);
    std::vector<std::u16string> args =
        (commandLine && *commandLine) ? SplitCommandLine(commandLine) : std::vector<std::u16string>{appName};
    std::u16string program = appName ? std::u16string(appName) : args[0];
    std::string path = FindProgram(PathFromWide(program));
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (access(path.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string cwd;
    if (currentDirectory) {
        cwd = PathFromWide(currentDirectory);
        struct stat st;
        if (stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }

    std::vector<std::string> argStore;
    for (const auto& a : args)
        argStore.push_back(ToUtf8(a));
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    if (environment) {
        envStore = EnvironmentFromBlock(environment, (flags & CREATE_UNICODE_ENVIRONMENT) != 0);
    } else {
        std::lock_guard<std::mutex> lock(EnvironmentMutex());
        for (char** e = environ; e && *e; ++e)
            envStore.push_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<std::shared_ptr<FileObject>> keep;
    if (inheritHandles && (startup->dwFlags & STARTF_USESTDHANDLES)) {
        HANDLE std[3] = {startup->hStdInput, startup->hStdOutput, startup->hStdError};
        for (int target = 0; target < 3; ++target) {
            if (auto file = LookupHandleAs<FileObject>(std[target])) {
                posix_spawn_file_actions_adddup2(&actions, file->fd, target);
                keep.push_back(file);
            }
        }
    }
    // Only the standard streams pass to the child: descriptors are not
    // inheritable handles, and a pipe leaked into a long-lived child would
    // keep its reader waiting.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(rc == ENOEXEC ? DWORD(ERROR_BAD_EXE_FORMAT) : Win32ErrorFromErrno(rc));
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>(pid);
    std::thread(Reap, process).detach();
    info->hProcess = InsertHandle(process);
    info->hThread = InsertHandle(std::make_shared<ProcessThread>(process));
    info->dwProcessId = DWORD(pid);
    info->dwThreadId = DWORD(pid);
    return TRUE;
}

extern "C" BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code)
{
    if (!code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (h == GetCurrentProcess()) {
        *code = STILL_ACTIVE;
        return TRUE;
    }
    auto p = ProcessOf(h);
    if (!p)
        return FALSE;
    *code = p->ExitCode();
    return TRUE;
}

extern "C" BOOL WINAPI TerminateProcess(HANDLE h, UINT code)
{
    if (h == GetCurrentProcess())
        _exit(int(code));
    auto p = ProcessOf(h);
    if (!p)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        if (p->finished) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        p->terminated = true;
        p->terminateCode = code;
    }
    kill(p->pid, SIGKILL);
    return TRUE;
}

extern "C" DWORD WINAPI GetProcessId(HANDLE h)
{
    if (h == GetCurrentProcess())
        return GetCurrentProcessId();
    auto p = ProcessOf(h);
    return p ? DWORD(p->pid) : 0;
}

extern "C" void WINAPI ExitProcess(UINT code) { exit(int(code)); }

extern "C" LPWSTR WINAPI GetCommandLineW(void)
{
    static std::u16string* line = [] {
        std::vector<std::u16string> args;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0'))
            args.push_back(ToUtf16(arg));
        return new std::u16string(BuildCommandLine(args));
    }();
    return &(*line)[0];
}

extern "C" LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* count)
{
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (!commandLine || !*commandLine)
        args.push_back(ToUtf16(MainProgramPath()));
    else
        args = SplitCommandLine(commandLine);
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args)
        bytes += (a.size() + 1) * sizeof(char16_t);
    auto** block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block)
        return nullptr;
    auto* text = reinterpret_cast<char16_t*>(block + args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
        block[i] = text;
        memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(char16_t));
        text += args[i].size() + 1;
    }
    block[args.size()] = nullptr;
    *count = int(args.size());
    return block;
}

extern "C" HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    void* p = (flags & LMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

extern "C" HLOCAL WINAPI LocalFree(HLOCAL p)
{
    free(p);
    return nullptr;
}

static DWORD CopyOut(const std::u16string& value, LPWSTR buffer, DWORD size)
{
    if (!buffer || size <= value.size())
        return DWORD(value.size() + 1);
    memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    return DWORD(value.size());
}

extern "C" DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (!name || !*name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::string key = ToUtf8(name);
    std::string value;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(EnvironmentMutex());
        if (const char* v = getenv(key.c_str())) {
            value = v;
            found = true;
        } else {
            // Windows names are not case sensitive.
            std::string lower = Lower(key);
            for (char** e = environ; e && *e && !found; ++e) {
                const char* eq = strchr(*e, '=');
                if (eq && Lower(std::string(*e, size_t(eq - *e))) == lower) {
                    value = eq + 1;
                    found = true;
                }
            }
        }
    }
    if (!found) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return CopyOut(ToUtf16(value), buffer, size);
}

extern "C" BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    if (!name || !*name || wcschr(name, u'=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string key = ToUtf8(name);
    std::lock_guard<std::mutex> lock(EnvironmentMutex());
    int rc = value ? setenv(key.c_str(), ToUtf8(value).c_str(), 1) : unsetenv(key.c_str());
    if (rc != 0)
        return FailWithErrno(errno);
    return TRUE;
}

extern "C" DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer)
{
    std::string path = StateRoot() + "/tmp";
    mkdir(path.c_str(), 0700);
    return CopyOut(ToUtf16(path + "/"), buffer, size);
}

extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        FailWithErrno(errno);
        return 0;
    }
    return CopyOut(ToUtf16(cwd), buffer, size);
}
