// Window handles that mean the same in every process of one state root, and
// the few calls another process may make on them.
//
// Each process claims blocks of 4096 handle values from a counter file under
// <root>/user (taken under an exclusive lock) and records itself as the
// block's owner (pid and process start time, so a reused pid is no owner).
// A process serves calls on its windows over <root>/user/<pid>.sock (the
// folder is mode 0700; the peer must be the same user). Served: IsWindow,
// GetWindowThreadProcessId, GetAncestor, GetWindowPlacement, GetWindowRect,
// ShowWindow, MoveWindow and SetWindowPos, each run on the window's own
// thread. Everything else on another process's window is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "kestrel/state_root.h"
#include "user_internal.h"

namespace kestrel::user {

namespace {

// Hands out window handles and carries calls between processes. NewHandleLocked draws a handle
// from the current block and claims a further block when that one is used up; OwnerProcess goes
// the other way, from a handle to the process that claimed its block. With that pid, a function in
// remote packs its arguments into a Request, Call sends it over a fresh connection, and in the
// owning process AcceptLoop, Serve and Execute turn it into a Reply. Blocks holds what both
// directions share, under its own mutex. Until StartServer has run in the owning process, such
// calls fail.
constexpr Handle kFirstBlockBase = 0x20000;
constexpr Handle kBlockSize = 0x1000;
// The last block is 524254 and its last handle 0x7FFFEFFF, so a handle sent as a std::int32_t
// keeps its value and is never negative.
constexpr std::uint32_t kBlockCount = (0x7FFFF000u - kFirstBlockBase) / kBlockSize;
constexpr std::uint32_t kMagic = 0x4B57494E;
constexpr DWORD kCallTimeoutMs = 10000;

// These numbers travel between processes, so a new operation goes at the end and old ones keep
// their value. Zero is unused, which sends a zeroed request to the default case of Execute.
enum Op : std::uint32_t {
    kIsWindow = 1,
    kThreadProcess,
    kAncestor,
    kPlacement,
    kShow,
    kRect,
    kMove,
    kPosition,
};

// Sent as raw bytes, so both ends need the same layout. With 32-bit fields throughout there is no
// padding, and 32-bit and 64-bit processes agree on it. An operation may pass at most 8 args;
// SetWindowPos passes 6.
struct Request {
    std::uint32_t magic;
    std::uint32_t op;
    std::uint32_t hwnd;
    std::int32_t args[8];
};

// Sent raw like Request. The error has a meaning only when result is 0. The largest user of data
// is kPlacement, with 10 of the 12 slots.
struct Reply {
    std::uint32_t magic;
    std::int32_t result;
    std::uint32_t error;
    std::int32_t data[12];
};

struct Owner {
    int pid = 0;
    unsigned long long start = 0;
};

struct Blocks {
    std::mutex mutex;
    std::vector<std::uint32_t> mine;
    std::uint32_t current = UINT32_MAX;
    // Starts at the full block size, so the first NewHandleLocked finds no room and claims a
    // block.
    std::uint32_t nextSlot = kBlockSize;
    // Blocks taken without the shared counter. They count down from 524254 while the counter
    // counts up from 0, which keeps the two kinds far apart.
    std::uint32_t localNext = 0;
    // Owner records already read from disk. Whether the owner still lives is not cached;
    // OwnerProcess tests that on each call.
    std::unordered_map<std::uint32_t, Owner> owners;
    std::string socketPath;
};

Blocks& B()
{
    // Never deleted: RemoveSocket runs during exit and still needs the mutex and the path.
    static Blocks* b = new Blocks;
    return *b;
}

// Returns an empty string when there is no usable folder. Callers must test for that before they
// append a file name, or they would build a path at the file system root.
std::string UserFolder()
{
    std::string root;
    try {
        root = kestrel::StateRoot();
    } catch (...) {
        return {};
    }
    if (root.empty())
        return {};
    std::string folder = root + "/user";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // An existing folder passes the mkdir above, so its type and owner are checked here, and its
    // mode is set back to 0700 if it differs.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    if ((st.st_mode & 0777) != 0700)
        chmod(folder.c_str(), 0700);
    return folder;
}

// Returns 0 when the process does not exist or its record cannot be parsed, so a dead owner does
// not match the start time stored for it.
unsigned long long StartTime(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The process name stands in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Field 3 (state) comes first; the start time is field 22.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return 0;
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

// Repeats until all bytes are out, since one write may take only part of them. On a socket with
// SetTimeouts applied, an expired wait also ends in false.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means the peer closed early; a partial message counts as a failure.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Takes the next block from the shared counter; UINT32_MAX when the state
// root cannot be used.
std::uint32_t ClaimSharedBlock()
{
    std::string folder = UserFolder();
    if (folder.empty())
        return UINT32_MAX;
    std::string owners = folder + "/owners";
    if (mkdir(owners.c_str(), 0700) != 0 && errno != EEXIST)
        return UINT32_MAX;
    int fd = open((folder + "/blocks").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return UINT32_MAX;
    std::uint32_t block = UINT32_MAX;
    // The lock spans reading the counter, writing the owner record and storing the new count, so
    // two processes cannot take the same number.
    if (flock(fd, LOCK_EX) == 0) {
        char text[32] = {};
        ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
        // A newly created, empty file counts as 0. With "7" in the file, this process takes block
        // 7, writes owners/7 and stores "8".
        unsigned long next = n > 0 ? std::strtoul(text, nullptr, 10) : 0;
        if (next < kBlockCount) {
            std::string owner = std::to_string(getpid()) + " " + std::to_string(StartTime(getpid())) + "\n";
            std::string path = owners + "/" + std::to_string(next);
            // OwnerOf reads without the lock. Writing a temporary file and renaming it means a
            // reader sees a whole record or none.
            std::string temp = path + ".tmp" + std::to_string(getpid());
            int ofd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            bool ok = ofd >= 0 && WriteAll(ofd, owner.data(), owner.size());
            if (ofd >= 0)
                close(ofd);
            ok = ok && rename(temp.c_str(), path.c_str()) == 0;
            std::string count = std::to_string(next + 1) + "\n";
            // The count moves only after the owner record is in place, so no block is handed out
            // without one.
            if (ok && ftruncate(fd, 0) == 0 && pwrite(fd, count.data(), count.size(), 0) ==
                                                   static_cast<ssize_t>(count.size()))
                block = static_cast<std::uint32_t>(next);
            else
                unlink(temp.c_str());
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
    return block;
}

bool OwnerOf(std::uint32_t block, Owner* owner)
{
    std::string folder = UserFolder();
    if (folder.empty())
        return false;
    std::ifstream in(folder + "/owners/" + std::to_string(block));
    Owner o;
    // A missing or malformed record leaves *owner untouched.
    if (!(in >> o.pid >> o.start) || o.pid <= 0)
        return false;
    *owner = o;
    return true;
}

std::string SocketPath(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".sock"; }

bool FillAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes Linux gives sun_path, 107 characters
    // pass and 108 are refused.
    if (path.size() >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void SetTimeouts(int fd, int seconds)
{
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// Runs a request on this process's window and fills the reply.
void Execute(const Request& req, Reply* rep)
{
    rep->magic = kMagic;
    // The shared pointer keeps the Window object in existence after the mutex is released, even if
    // the window is destroyed meanwhile.
    std::shared_ptr<Window> w;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        w = FindLocked(req.hwnd);
    }
    // System windows, and windows still being created or already going away, are reported as
    // invalid handles.
    if (!w || w->system || w->life != Life::Alive) {
        rep->result = 0;
        rep->error = ERROR_INVALID_WINDOW_HANDLE;
        return;
    }
    HWND hwnd = ToHwnd(req.hwnd);
    // Runs a call through the window's thread and stores its result. A thread that does not answer
    // within 10 seconds yields result 0 and an error instead of blocking the server thread for
    // good.
    auto onThread = [&](const std::function<LRESULT()>& call) {
        LRESULT r = 0;
        if (!RunOnWindowThread(w, call, &r, kCallTimeoutMs)) {
            rep->result = 0;
            rep->error = GetLastError();
            return;
        }
        rep->result = static_cast<std::int32_t>(r);
    };
    // Cleared so that the GetLastError at the end does not pick up something older than this
    // request.
    SetLastError(ERROR_SUCCESS);
    switch (req.op) {
    case kIsWindow:
        rep->result = TRUE;
        break;
    case kThreadProcess:
        rep->result = static_cast<std::int32_t>(w->tid);
        rep->data[0] = static_cast<std::int32_t>(getpid());
        break;
    // The queries are called straight from the serving thread; only kShow, kMove and kPosition go
    // through onThread.
    case kAncestor:
        rep->result = static_cast<std::int32_t>(ToHandle(::GetAncestor(hwnd, static_cast<UINT>(req.args[0]))));
        break;
    case kPlacement: {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(wp);
        rep->result = ::GetWindowPlacement(hwnd, &wp);
        // The order of these fields is fixed by remote::GetWindowPlacement, which reads them back
        // by index.
        std::int32_t fields[] = {static_cast<std::int32_t>(wp.flags), static_cast<std::int32_t>(wp.showCmd),
                                 wp.ptMinPosition.x, wp.ptMinPosition.y, wp.ptMaxPosition.x, wp.ptMaxPosition.y,
                                 wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                                 wp.rcNormalPosition.bottom};
        std::memcpy(rep->data, fields, sizeof(fields));
        break;
    }
    case kRect: {
        RECT r{};
        rep->result = ::GetWindowRect(hwnd, &r);
        rep->data[0] = r.left;
        rep->data[1] = r.top;
        rep->data[2] = r.right;
        rep->data[3] = r.bottom;
        break;
    }
    case kShow: {
        int cmd = req.args[0];
        onThread([w, cmd] { return ShowWindowLocal(w, cmd); });
        break;
    }
    case kMove: {
        const std::int32_t* a = req.args;
        // MoveWindow expressed as SetWindowPos: z-order and activation stay as they are, and a
        // zero fifth argument suppresses the redraw.
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (a[4] ? 0 : SWP_NOREDRAW);
        // The values are captured as copies, so the call holds no pointer into req, which lives on
        // the serving thread's stack.
        onThread([w, a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], flags] {
            return SetWindowPosLocal(w, nullptr, a0, a1, a2, a3, flags);
        });
        break;
    }
    case kPosition: {
        const std::int32_t* a = req.args;
        // Widening through the signed LONG_PTR restores the special values: HWND_TOPMOST is sent
        // as -1 and becomes -1 again, not 0xFFFFFFFF.
        HWND after = reinterpret_cast<HWND>(static_cast<LONG_PTR>(a[0]));
        // SWP_STATECHANGED is removed from what the caller sent and so never reaches
        // SetWindowPosLocal this way.
        UINT flags = static_cast<UINT>(a[5]) & ~SWP_STATECHANGED;
        onThread([w, after, a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], flags] {
            return SetWindowPosLocal(w, after, a1, a2, a3, a4, flags);
        });
        break;
    }
    default:
        rep->result = 0;
        rep->error = ERROR_ACCESS_DENIED;
        return;
    }
    // A null ancestor can be a proper answer, so kAncestor reports no error with it.
    if (!rep->result && req.op != kAncestor)
        rep->error = GetLastError();
}

// Owns fd and closes it on every path. A rejected peer or malformed request gets no reply; the
// caller's read then fails and Call returns false.
void Serve(int fd)
{
    ucred peer{};
    socklen_t len = sizeof(peer);
    Request req{};
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == geteuid()) {
        SetTimeouts(fd, 5);
        if (ReadAll(fd, &req, sizeof(req)) && req.magic == kMagic) {
            Reply rep{};
            Execute(req, &rep);
            WriteAll(fd, &rep, sizeof(rep));
        }
    }
    close(fd);
}

void AcceptLoop(int listener)
{
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Other errors, such as running out of descriptors, may last a while; the pause keeps
            // the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // One thread per call: a window thread that is slow to answer holds up
        // only its own caller.
        std::thread(Serve, fd).detach();
    }
}

void RemoveSocket()
{
    Blocks& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.socketPath.empty())
        unlink(b.socketPath.c_str());
}

// A call on a window of process `pid`; false when it could not be made.
bool Call(int pid, std::uint32_t op, Handle h, std::initializer_list<std::int32_t> args, Reply* rep)
{
    std::string folder = UserFolder();
    sockaddr_un addr;
    if (folder.empty() || !FillAddress(SocketPath(folder, pid), &addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        ucred peer{};
        socklen_t len = sizeof(peer);
        // The pid must match as well, so a socket file left under this name cannot lead to a
        // different process.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == geteuid() && peer.pid == pid) {
            // 15 seconds, longer than the 10 the server waits for a window thread, so its timeout
            // reply still arrives here.
            SetTimeouts(fd, static_cast<int>(kCallTimeoutMs / 1000 + 5));
            Request req{};
            req.magic = kMagic;
            req.op = op;
            req.hwnd = h;
            std::copy(args.begin(), args.end(), req.args);
            ok = WriteAll(fd, &req, sizeof(req)) && ReadAll(fd, rep, sizeof(*rep)) && rep->magic == kMagic;
        }
    }
    close(fd);
    return ok;
}

// Calls and sets the last error like the local call would; false on failure.
bool CallChecked(int pid, std::uint32_t op, Handle h, std::initializer_list<std::int32_t> args, Reply* rep)
{
    // Any transport failure looks to the caller as if the window no longer existed.
    if (!Call(pid, op, h, args, rep)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Result 0 without an error is a valid answer and leaves the last error alone.
    if (!rep->result && rep->error)
        SetLastError(rep->error);
    return true;
}

}  // namespace

Handle NewHandleLocked()
{
    Blocks& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.nextSlot >= kBlockSize) {
        std::uint32_t block = ClaimSharedBlock();
        if (block == UINT32_MAX) {
            // No usable state root: unique within this process only.
            block = kBlockCount - 1 - b.localNext++;
        }
        b.mine.push_back(block);
        b.current = block;
        b.nextSlot = 0;
    }
    // Block 2, slot 5 gives 0x20000 + 0x2000 + 5 = 0x22005. OwnerProcess reverses this by
    // division.
    return kFirstBlockBase + b.current * kBlockSize + b.nextSlot++;
}

int OwnerProcess(Handle h)
{
    // The two system windows, 0x10010 and 0x10014, lie below the first block and have no owner
    // process.
    if (h < kFirstBlockBase)
        return 0;
    std::uint32_t block = (h - kFirstBlockBase) / kBlockSize;
    if (block >= kBlockCount)
        return 0;
    Owner owner;
    {
        Blocks& b = B();
        std::lock_guard<std::mutex> lock(b.mutex);
        // Must come before the record lookup: blocks taken without the counter may have no record,
        // or one of another process.
        if (std::find(b.mine.begin(), b.mine.end(), block) != b.mine.end())
            return 0;
        auto it = b.owners.find(block);
        if (it != b.owners.end()) {
            owner = it->second;
        } else {
            // Failures are not cached, so a block claimed later is still found.
            if (!OwnerOf(block, &owner))
                return 0;
            b.owners[block] = owner;
        }
    }
    // The start time is read on each call because a cached owner may have exited and its pid been
    // reused. A record with this process's own pid never leads to a remote call.
    if (owner.pid == getpid() || StartTime(owner.pid) != owner.start)
        return 0;
    return owner.pid;
}

void StartServer()
{
    static std::once_flag once;
    // One attempt per process: if the setup fails, later calls do not try again.
    std::call_once(once, [] {
        std::string folder = UserFolder();
        sockaddr_un addr;
        std::string path = folder.empty() ? std::string() : SocketPath(folder, getpid());
        if (path.empty() || !FillAddress(path, &addr))
            return;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        // A crashed process leaves its socket file behind, and bind would fail if this process got
        // the same pid.
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0) {
            close(fd);
            return;
        }
        chmod(path.c_str(), 0600);
        {
            Blocks& b = B();
            std::lock_guard<std::mutex> lock(b.mutex);
            b.socketPath = path;
        }
        // Registered after socketPath is set, since RemoveSocket does nothing while it is empty.
        std::atexit(RemoveSocket);
        std::thread(AcceptLoop, fd).detach();
    });
}

namespace remote {

bool IsWindow(int pid, Handle h)
{
    Reply rep{};
    // Uses Call rather than CallChecked, so a window that is gone gives a plain false without
    // setting the last error.
    return Call(pid, kIsWindow, h, {}, &rep) && rep.result;
}

DWORD GetWindowThreadProcessId(int pid, Handle h, DWORD* processId)
{
    Reply rep{};
    if (!CallChecked(pid, kThreadProcess, h, {}, &rep) || !rep.result)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(rep.data[0]);
    return static_cast<DWORD>(rep.result);
}

HWND GetAncestor(int pid, Handle h, UINT flags)
{
    Reply rep{};
    if (!CallChecked(pid, kAncestor, h, {static_cast<std::int32_t>(flags)}, &rep))
        return nullptr;
    return ToHwnd(static_cast<Handle>(rep.result));
}

BOOL GetWindowPlacement(int pid, Handle h, WINDOWPLACEMENT* wp)
{
    Reply rep{};
    if (!CallChecked(pid, kPlacement, h, {}, &rep) || !rep.result)
        return FALSE;
    const std::int32_t* d = rep.data;
    wp->flags = static_cast<UINT>(d[0]);
    wp->showCmd = static_cast<UINT>(d[1]);
    wp->ptMinPosition = {d[2], d[3]};
    wp->ptMaxPosition = {d[4], d[5]};
    wp->rcNormalPosition = {d[6], d[7], d[8], d[9]};
    return TRUE;
}

BOOL ShowWindow(int pid, Handle h, int cmd)
{
    Reply rep{};
    if (!CallChecked(pid, kShow, h, {cmd}, &rep))
        return FALSE;
    return rep.result;
}

BOOL GetWindowRect(int pid, Handle h, RECT* rect)
{
    Reply rep{};
    if (!CallChecked(pid, kRect, h, {}, &rep) || !rep.result)
        return FALSE;
    *rect = {rep.data[0], rep.data[1], rep.data[2], rep.data[3]};
    return TRUE;
}

BOOL MoveWindow(int pid, Handle h, int x, int y, int cx, int cy, BOOL repaint)
{
    Reply rep{};
    if (!CallChecked(pid, kMove, h, {x, y, cx, cy, repaint ? 1 : 0}, &rep))
        return FALSE;
    return rep.result;
}

BOOL SetWindowPos(int pid, Handle h, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Reply rep{};
    // Keeps the low 32 bits, enough for handles and for the small negative special values; Execute
    // widens them again.
    auto a = static_cast<std::int32_t>(reinterpret_cast<LONG_PTR>(after));
    if (!CallChecked(pid, kPosition, h, {a, x, y, cx, cy, static_cast<std::int32_t>(flags)}, &rep))
        return FALSE;
    return rep.result;
}

}  // namespace remote

}  // namespace kestrel::user
