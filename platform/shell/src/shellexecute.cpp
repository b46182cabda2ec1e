// ShellExecute through the responder. Unless KESTREL_RESPONDER=record, the
// default opens for real: a page, document or folder with xdg-open (started,
// not waited for), a program by starting it. Nothing reaches a shell: every
// name goes to the program as one argument.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "kestrel/responder.h"
#include "kestrel/utf.h"

// Turns a shell-execute request into a prompt for the responder, with real opening as the default
// answer. ShellExecuteW packs its arguments into the structure and calls ShellExecuteExW, which
// copies the strings into a Request and asks the responder. If the default runs, Open sends web
// addresses, documents and folders to xdg-open and starts executable files with CreateProcessW.
// One number travels back through all layers: above 32 is success, and anything else becomes both
// hInstApp and a Windows last error.
extern char** environ;

namespace {

constexpr long kOpened = 42;

bool IsUrl(const std::u16string& s)
{
    // A scheme of two or more letters, so "C:\x" stays a path.
    size_t colon = s.find(u':');
    if (colon == std::u16string::npos || colon < 2)
        return false;
    auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!alpha(s[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        char16_t c = s[i];
        if (!alpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// Compares without regard to case for ASCII letters only. A shorter text ends the loop safely,
// because its terminator differs from the other's character; equality is reported only when both
// end together.
bool SameText(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        char16_t x = *a >= u'A' && *a <= u'Z' ? static_cast<char16_t>(*a + 32) : *a;
        char16_t y = *b >= u'A' && *b <= u'Z' ? static_cast<char16_t>(*b + 32) : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// Returns the first executable match in PATH order, or an empty string. Empty entries, which by
// Unix custom mean the current directory, are skipped: "/a::/b" searches /a and then /b.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty())
            continue;
        std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts xdg-open on the target; a thread reaps it when it ends.
long OpenWithDesktop(const std::string& target)
{
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty())
        return SE_ERR_NOASSOC;
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives the child an empty standard input, so that it cannot consume what is meant for this
    // process.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, opener.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. Success means only that xdg-open was started;
    // whether it could open the target is not known here.
    if (rc != 0)
        return SE_ERR_NOASSOC;
    // The child would stay a zombie if nobody waited for it. The pid is captured by value because
    // the detached thread outlives this call.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kOpened;
}

std::u16string Quote(const std::u16string& s)
{
    // Windows command-line quoting: backslashes double only before a quote.
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : s) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. One before an
        // ordinary letter is written once; one before a quote becomes 1 * 2 + 1 = 3, which reads
        // back as a backslash and a literal quote.
        out.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
        slashes = 0;
        out += c;
    }
    // Trailing backslashes stand before the closing quote and must be doubled, or the last one
    // would escape it.
    out.append(slashes * 2, u'\\');
    out += u'"';
    return out;
}

// Carries the input to Open and the process handle back. The handle stays null unless wantProcess
// is set and a program was started.
struct Request {
    std::u16string verb;
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    bool wantProcess = false;
    HANDLE process = nullptr;
};

std::string LinuxPath(std::u16string s)
{
    for (auto& c : s) {
        if (c == u'\\')
            c = u'/';
    }
    return kestrel::ToUtf8(s);
}

long Open(Request& r)
{
    // Comes before all other checks, so recording touches neither the file system nor the verb and
    // reports success even for a file that does not exist.
    if (kestrel::Responder::RecordOnly())
        return kOpened;
    bool explore = SameText(r.verb.c_str(), u"explore");
    // An empty verb counts as "open". Others, such as "print", end with SE_ERR_NOASSOC.
    if (!r.verb.empty() && !SameText(r.verb.c_str(), u"open") && !explore)
        return SE_ERR_NOASSOC;
    if (IsUrl(r.file))
        return OpenWithDesktop(kestrel::ToUtf8(r.file));

    std::string path = LinuxPath(r.file);
    std::string dir = LinuxPath(r.directory);
    // "docs/a.txt" with directory "/srv" becomes "/srv/docs/a.txt". With no directory the relative
    // path is resolved against the process's current one.
    if (!path.empty() && path[0] != '/' && !dir.empty())
        path = dir + "/" + path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // Tells a missing folder from a missing file: for "/a/b.txt" it is SE_ERR_PNF if "/a"
        // cannot be found, else SE_ERR_FNF. A name without a folder part gives SE_ERR_FNF.
        std::string parent = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
        struct stat pst;
        return !parent.empty() && stat(parent.c_str(), &pst) != 0 ? SE_ERR_PNF : SE_ERR_FNF;
    }
    if (explore && !S_ISDIR(st.st_mode))
        return SE_ERR_NOASSOC;
    // The file type matters as well as the permission, since folders usually have the execute bit
    // too.
    if (S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) {
        std::u16string app = kestrel::ToUtf16(path);
        std::u16string commandLine = Quote(app);
        // Parameters are appended as given, because the caller has already quoted them as one
        // command line.
        if (!r.parameters.empty())
            commandLine += u" " + r.parameters;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        std::u16string workDir = r.directory.empty() ? std::u16string() : kestrel::ToUtf16(dir);
        if (!CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
            return GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
        if (pi.hThread)
            CloseHandle(pi.hThread);
        // The process handle passes to the caller when asked for; otherwise it is closed here so
        // that it does not leak.
        if (r.wantProcess)
            r.process = pi.hProcess;
        else if (pi.hProcess)
            CloseHandle(pi.hProcess);
        return kOpened;
    }
    return OpenWithDesktop(path);
}

DWORD ErrorOf(long code)
{
    switch (code) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_DLLNOTFOUND: return ERROR_MOD_NOT_FOUND;
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return ERROR_NO_ASSOCIATION;
    default: return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace

extern "C" BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    // The size proves that the caller uses this layout. On a mismatch no field is written,
    // hInstApp included.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    Request r;
    r.verb = info->lpVerb ? info->lpVerb : u"";
    r.file = info->lpFile ? info->lpFile : u"";
    r.parameters = info->lpParameters ? info->lpParameters : u"";
    r.directory = info->lpDirectory ? info->lpDirectory : u"";
    r.wantProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;

    kestrel::Prompt prompt;
    prompt.kind = "shellopen";
    prompt.text = r.file;
    prompt.caption = r.verb;
    prompt.extra = r.parameters;
    prompt.flags = info->nShow;
    prompt.owner = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info->hwnd));
    // An empty file name is answered with SE_ERR_FNF before Open, and so in record mode too. The
    // request is captured by reference so that Open can leave the process handle in it.
    long code = kestrel::Responder::Instance()
                    .Ask(prompt, [&r] { return kestrel::Answer{r.file.empty() ? SE_ERR_FNF : Open(r), {}}; })
                    .value;
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
    if (code <= 32) {
        SetLastError(ErrorOf(code));
        return FALSE;
    }
    info->hProcess = r.process;
    return TRUE;
}

extern "C" HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                          LPCWSTR directory, INT show)
{
    // Zeroed, so fMask does not ask for a process handle and Open closes it. The BOOL can be
    // ignored because hInstApp holds the code in either case.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = hwnd;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}
