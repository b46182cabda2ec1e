// The server half of local servers: the process's class-object table
// (CoRegisterClassObject and friends), a socket per class being served, and
// the apartments incoming calls run in.
#include "marshal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "kestrel/errors.h"
#include "winbase.h"
#include "winuser.h"

namespace kestrel::marshal {

// ---- Unix socket addresses ----------------------------------------------

namespace {

// sun_path holds 108 bytes; a longer path is reached through its folder's
// descriptor under /proc/self/fd.
template <class Op>
int WithAddress(const std::string& path, Op op)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating NUL: with 108 bytes, a path of 107
    // characters is copied directly and one of 108 takes the detour through the folder.
    if (path.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        return op(addr);
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return errno = ENAMETOOLONG, -1;
    int dir = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    // With descriptor 7, "/long/folder/X" becomes "/proc/self/fd/7/X". The descriptor has to stay
    // open until op has run, because the short path leads through it.
    std::string shortPath = "/proc/self/fd/" + std::to_string(dir) + path.substr(slash);
    int result = -1;
    // Only the folder part gets shorter, so a very long last component can still fail to fit.
    if (shortPath.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, shortPath.c_str(), shortPath.size() + 1);
        result = op(addr);
    } else {
        errno = ENAMETOOLONG;
    }
    // close may change errno, and callers read it to learn why op failed.
    int saved = errno;
    ::close(dir);
    errno = saved;
    return result;
}

}  // namespace

// Returns a connected descriptor that the caller owns, or -1 with errno describing the failed
// step.
int ConnectUnix(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc = WithAddress(path, [fd](const sockaddr_un& addr) {
        int r;
        do
            r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        while (r != 0 && errno == EINTR);
        return r;
    });
    if (rc != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

static int BindUnix(int fd, const std::string& path)
{
    return WithAddress(path, [fd](const sockaddr_un& addr) {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    });
}

// ---- Apartments ----------------------------------------------------------

namespace {

constexpr UINT kCallMessage = WM_USER + 0x101;
constexpr const char16_t* kWindowClass = u"OleMainThreadWndClass";

// One call queued for a single-threaded apartment. The waiting thread and the window procedure
// share it, and done is read and written under the apartment's mutex.
struct Task {
    std::function<void()> fn;
    bool done = false;
};

}  // namespace

// Where a registered object's calls run. A single-threaded apartment has a thread and a window to
// post to; the one multithreaded apartment leaves hwnd null and its calls run on whichever thread
// brings them. The mutex guards pending, nextId and the done flag of its tasks.
class ServerApartment {
public:
    bool single = false;
    DWORD threadId = 0;
    HWND hwnd = nullptr;

    std::mutex m;
    std::condition_variable cv;
    std::map<std::uint64_t, std::shared_ptr<Task>> pending;
    std::uint64_t nextId = 1;
};

namespace {

struct ApartmentTable {
    std::mutex m;
    std::map<DWORD, ApartmentPtr> single;  // by thread
    ApartmentPtr multi = std::make_shared<ServerApartment>();
};

// Never destroyed: connection threads may still look at it while the process exits.
ApartmentTable& Apartments()
{
    static auto* table = new ApartmentTable;
    return *table;
}

// Runs on the thread that owns the window, which is what brings a posted call into its apartment.
// wParam carries the key into pending; a key that is no longer there belongs to a call already
// withdrawn, so it is ignored.
LRESULT CALLBACK ApartmentWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != kCallMessage)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    ApartmentPtr apt;
    {
        std::lock_guard<std::mutex> lock(Apartments().m);
        auto it = Apartments().single.find(GetCurrentThreadId());
        if (it != Apartments().single.end())
            apt = it->second;
    }
    if (!apt)
        return 0;
    std::shared_ptr<Task> task;
    {
        std::lock_guard<std::mutex> lock(apt->m);
        auto it = apt->pending.find(static_cast<std::uint64_t>(wParam));
        if (it == apt->pending.end())
            return 0;
        task = it->second;
        // Taken out before it runs: RunInApartment reads a missing entry as "started" and then
        // keeps waiting, even if the window goes away meanwhile.
        apt->pending.erase(it);
    }
    try {
        task->fn();
    } catch (...) {
        // A call must never unwind through the message loop.
    }
    {
        // Set under the mutex the waiter holds while checking done, so the wakeup cannot fall
        // between its check and its wait. A call that threw is marked done too, otherwise its
        // caller would wait forever.
        std::lock_guard<std::mutex> lock(apt->m);
        task->done = true;
    }
    apt->cv.notify_all();
    return 0;
}

// Creates a message-only window, which belongs to the calling thread, so this has to run on the
// apartment's own thread. The window class is registered once per process and shared by all these
// windows.
HWND MakeApartmentWindow()
{
    static std::once_flag registered;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    std::call_once(registered, [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ApartmentWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
    });
    return CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace

// Finds or creates the apartment of the calling thread. Returns null when the thread has no
// apartment or its window cannot be created. All threads that are not single-threaded share
// table.multi.
ApartmentPtr ServingApartment()
{
    Apartment kind = CurrentApartment();
    if (kind == Apartment::None)
        return nullptr;
    ApartmentTable& table = Apartments();
    if (kind != Apartment::Single)
        return table.multi;
    DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(table.m);
        auto it = table.single.find(tid);
        // A thread id can come back after its thread ended; its window did not.
        if (it != table.single.end() && IsWindow(it->second->hwnd))
            return it->second;
    }
    HWND hwnd = MakeApartmentWindow();
    if (!hwnd)
        return nullptr;
    auto apt = std::make_shared<ServerApartment>();
    apt->single = true;
    apt->threadId = tid;
    apt->hwnd = hwnd;
    // The lock was dropped while the window was made. No other thread can have filled this slot,
    // since a thread only adds an entry under its own id.
    std::lock_guard<std::mutex> lock(table.m);
    table.single[tid] = apt;
    return apt;
}

bool IsCallerApartment(const ApartmentPtr& apt)
{
    Apartment kind = CurrentApartment();
    // A thread that is in the multithreaded apartment only implicitly counts as inside it; a
    // thread with no apartment matches neither kind.
    if (!apt->single)
        return kind == Apartment::Multi || kind == Apartment::ImplicitMulti;
    return kind == Apartment::Single && GetCurrentThreadId() == apt->threadId;
}

// Runs fn in the apartment and returns once it has finished. False means fn did not run and will
// not run later. Since the caller stays blocked until then, fn may refer to the caller's locals.
bool RunInApartment(const ApartmentPtr& apt, const std::function<void()>& fn)
{
    if (!apt->single || GetCurrentThreadId() == apt->threadId) {
        fn();
        return true;
    }
    auto task = std::make_shared<Task>();
    task->fn = fn;
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(apt->m);
        id = apt->nextId++;
        // Queued before the message is posted, because the window's thread may handle the message
        // before PostMessageW returns here.
        apt->pending[id] = task;
    }
    if (!PostMessageW(apt->hwnd, kCallMessage, static_cast<WPARAM>(id), 0)) {
        std::lock_guard<std::mutex> lock(apt->m);
        apt->pending.erase(id);
        return false;
    }
    std::unique_lock<std::mutex> lock(apt->m);
    while (!task->done) {
        if (apt->cv.wait_for(lock, std::chrono::milliseconds(250)) == std::cv_status::timeout && !task->done) {
            // A call still queued when its apartment's window went away never runs.
            auto it = apt->pending.find(id);
            // An entry still present means the call has not started. The mutex is released around
            // the window check, so the window's thread can take the call in the meantime.
            if (it != apt->pending.end()) {
                lock.unlock();
                bool alive = IsWindow(apt->hwnd) != FALSE;
                lock.lock();
                // erase returns 0 if the call was taken while the mutex was free. It is then
                // running, so the loop goes on waiting instead of reporting that it never ran.
                if (!alive && apt->pending.erase(id))
                    return false;
            }
        }
    }
    return true;
}

// ---- Registrations -------------------------------------------------------

struct Registration {
    DWORD cookie = 0;
    CLSID clsid{};
    IUnknown* object = nullptr;
    DWORD context = 0;
    DWORD flags = 0;
    ApartmentPtr apartment;
    bool live = false;  // not suspended
    bool revoked = false;
    bool used = false;  // a single-use class object went out

    // Is -1 whenever the class has no socket; StartListening and StopListening use it to make
    // repeated calls harmless.
    int listenFd = -1;
    std::string path;
    // Identity of the socket file this registration put at path, compared before unlinking so that
    // another server's file is not removed.
    dev_t dev = 0;
    ino_t ino = 0;
    std::thread acceptor;

    // Strips the other flags: REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED is 1 | 4 = 5, and masking with
    // 3 leaves 1. REGCLS_SINGLEUSE is 0, so it can only be found by comparing this result, not by
    // testing a bit.
    DWORD Use() const { return flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE); }
    bool Local() const { return (context & CLSCTX_LOCAL_SERVER) != 0; }
};

namespace {

struct ClassTable {
    // Recursive: a class object's AddRef, called under this lock, may itself
    // call CoAddRefServerProcess (the class library's cached class objects do).
    std::recursive_mutex m;
    std::map<DWORD, RegistrationPtr> regs;
    DWORD nextCookie = 1;
    ULONG serverRefs = 0;
};

ClassTable& Classes()
{
    static auto* table = new ClassTable;
    return *table;
}

// Connections are served by threads that stay a few seconds for the next one
// once theirs ends, so a burst of requests does not start a thread each.
class ConnectionWorkers {
public:
    // Takes ownership of conn. An idle worker is woken if there is one; otherwise a new thread is
    // started, which finds the connection in the queue.
    void Serve(int conn, RegistrationPtr reg)
    {
        std::unique_lock<std::mutex> lock(m_);
        queue_.push_back({conn, std::move(reg)});
        if (idle_ > 0) {
            cv_.notify_one();
            return;
        }
        lock.unlock();
        try {
            std::thread([this] { Run(); }).detach();
        } catch (...) {
            lock.lock();
            // No thread could be started, so the connection is dropped. It is looked up again
            // because a worker finishing another connection may have taken it while the mutex was
            // free; then it is that worker's to close.
            for (auto it = queue_.begin(); it != queue_.end(); ++it) {
                if (it->conn == conn) {
                    ::close(conn);
                    queue_.erase(it);
                    break;
                }
            }
        }
    }

private:
    struct Pending {
        int conn;
        RegistrationPtr reg;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            // Counted as idle only while waiting. Both changes happen under m_, so Serve does not
            // see a worker that has already decided to leave as idle.
            ++idle_;
            bool got = cv_.wait_for(lock, std::chrono::seconds(5), [this] { return !queue_.empty(); });
            --idle_;
            if (!got)
                return;
            Pending next = std::move(queue_.front());
            queue_.erase(queue_.begin());
            // Serving can last as long as the client stays connected, so the queue must not be
            // locked meanwhile.
            lock.unlock();
            ServeClassConnection(next.conn, std::move(next.reg));
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Pending> queue_;
    int idle_ = 0;
};

// Never destroyed: its threads may still be serving while the process exits.
ConnectionWorkers& Workers()
{
    static auto* workers = new ConnectionWorkers;
    return *workers;
}

// Holds only a weak reference, so the thread does not keep its registration alive; a strong one is
// taken per connection and passed on to the worker.
void AcceptLoop(int fd, std::weak_ptr<Registration> weak)
{
    for (;;) {
        int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the waiting connection stays queued and accept would
            // fail again at once, so the pause keeps the loop from spinning until some are freed.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;  // shut down
        }
        if (!PeerIsSameUser(conn)) {
            ::close(conn);
            continue;
        }
        RegistrationPtr reg = weak.lock();
        if (!reg) {
            ::close(conn);
            return;
        }
        Workers().Serve(conn, std::move(reg));
    }
}

// Binds a fresh socket and moves it over the class's path, so a newer server
// takes over from one that is on its way out. Called with the table lock held.
HRESULT StartListening(const RegistrationPtr& reg)
{
    if (reg->listenFd >= 0)
        return S_OK;
    std::string dir = ComFolder();
    if (dir.empty())
        return E_ACCESSDENIED;
    reg->path = dir + "/" + GuidText(reg->clsid);
    // Process id and cookie keep concurrent servers and registrations apart. A file left by an
    // earlier process with the same id would make bind fail, so it is unlinked first.
    std::string temp = reg->path + "." + std::to_string(::getpid()) + "." + std::to_string(reg->cookie) + ".new";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return E_OUTOFMEMORY;
    ::unlink(temp.c_str());
    struct stat st {};
    // The order matters. The mode is set and the socket listens before rename puts it at the
    // class's path, so a client that finds the path can connect at once. The file is examined
    // last, to record its identity at its final place.
    if (BindUnix(fd, temp) != 0 || ::chmod(temp.c_str(), 0600) != 0 || ::listen(fd, 128) != 0 ||
        ::rename(temp.c_str(), reg->path.c_str()) != 0 || ::stat(reg->path.c_str(), &st) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return HRESULT_FROM_WIN32(kestrel::Win32ErrorFromErrno(err));
    }
    reg->dev = st.st_dev;
    reg->ino = st.st_ino;
    reg->listenFd = fd;
    try {
        // Assigning over a joinable thread would end the process. An earlier acceptor has been
        // joined or detached by StopListening, the only way back to listenFd being -1 after a
        // start.
        reg->acceptor = std::thread(AcceptLoop, fd, std::weak_ptr<Registration>(reg));
    } catch (...) {
        ::unlink(reg->path.c_str());
        ::close(fd);
        reg->listenFd = -1;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Called with the table lock held; the acceptor never takes it.
void StopListening(const RegistrationPtr& reg)
{
    if (reg->listenFd < 0)
        return;
    int fd = reg->listenFd;
    // shutdown makes the blocked accept4 fail, which ends AcceptLoop. The descriptor is closed
    // only after the join, so its number cannot be reused while the acceptor still calls accept4
    // on it.
    reg->listenFd = -1;
    ::shutdown(fd, SHUT_RDWR);
    if (reg->acceptor.joinable()) {
        if (reg->acceptor.get_id() == std::this_thread::get_id())
            reg->acceptor.detach();
        else
            reg->acceptor.join();
    }
    // Leave the path alone when a newer server has taken it over.
    struct stat st {};
    if (::stat(reg->path.c_str(), &st) == 0 && st.st_dev == reg->dev && st.st_ino == reg->ino)
        ::unlink(reg->path.c_str());
    ::close(fd);
}

// Registrations stay in the table, so CoResumeClassObjects can give them a new socket. The caller
// holds the table lock.
void SuspendAllLocked()
{
    for (auto& [cookie, reg] : Classes().regs) {
        reg->live = false;
        StopListening(reg);
    }
}

}  // namespace

// Hands a connection the class object and the apartment to call it in. On success the caller owns
// a reference to *obj; on failure neither output is written.
HRESULT BindRegistration(const RegistrationPtr& reg, REFCLSID clsid, IUnknown** obj, ApartmentPtr* apt)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    if (clsid != reg->clsid)
        return REGDB_E_CLASSNOTREG;
    if (reg->revoked || !reg->live || reg->used)
        return CO_E_SERVER_STOPPING;
    // Marked under the lock, so of two clients racing for a single-use object one gets it and the
    // other gets CO_E_SERVER_STOPPING. Closing the socket also frees the path, so later clients no
    // longer reach this process.
    if (reg->Use() == REGCLS_SINGLEUSE) {
        reg->used = true;
        StopListening(reg);
    }
    reg->object->AddRef();
    *obj = reg->object;
    *apt = reg->apartment;
    return S_OK;
}

// Ignores used: a single-use registration whose object has gone out still counts as serving until
// it is suspended or revoked.
bool RegistrationServing(const RegistrationPtr& reg)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    return !reg->revoked && reg->live;
}

}  // namespace kestrel::marshal

using namespace kestrel::marshal;

HRESULT kestrel::FindRegisteredClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IUnknown* found = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(Classes().m);
        for (auto& [cookie, reg] : Classes().regs) {
            if (reg->revoked || !reg->live || reg->clsid != rclsid)
                continue;
            bool same = IsCallerApartment(reg->apartment);
            bool wantsLocal = (dwClsContext & CLSCTX_LOCAL_SERVER) && reg->Local();
            // Another apartment reaches a local-server class through its socket,
            // so its calls run where the object lives.
            if (wantsLocal && !same)
                continue;
            // An in-process request matches a registration sharing one of its in-process bits, or
            // a multiple-use local server, which also serves its own process. A local-only
            // REGCLS_MULTI_SEPARATE registration therefore does not match CLSCTX_INPROC_SERVER.
            bool inproc = (dwClsContext & CLSCTX_INPROC) &&
                          ((reg->context & CLSCTX_INPROC & dwClsContext) ||
                           (reg->Local() && reg->Use() == REGCLS_MULTIPLEUSE));
            bool local = wantsLocal && !reg->used;
            if (!inproc && !local)
                continue;
            // Only a local-server match uses up a single-use registration; an in-process match
            // leaves it available.
            if (!inproc && reg->Use() == REGCLS_SINGLEUSE) {
                reg->used = true;
                StopListening(reg);
            }
            found = reg->object;
            // This reference keeps the object alive once the lock is released, as another thread
            // may revoke it before QueryInterface runs, which happens outside the lock.
            found->AddRef();
            break;
        }
    }
    if (!found)
        return REGDB_E_CLASSNOTREG;
    HRESULT hr = found->QueryInterface(riid, ppv);
    found->Release();
    return hr;
}

STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister)
{
    if (lpdwRegister)
        *lpdwRegister = 0;
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    if (!(dwClsContext & (CLSCTX_INPROC | CLSCTX_LOCAL_SERVER)) ||
        (flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE))
        return E_INVALIDARG;
    if (kestrel::CurrentApartment() == kestrel::Apartment::None)
        return CO_E_NOTINITIALIZED;
    // Called on the registering thread, before the table lock is taken: this is the apartment the
    // object's calls will run in, and it may need a new window.
    ApartmentPtr apt = ServingApartment();
    if (!apt)
        return E_OUTOFMEMORY;

    auto reg = std::make_shared<Registration>();
    reg->clsid = rclsid;
    reg->context = dwClsContext;
    reg->flags = flags;
    reg->apartment = apt;
    reg->live = !(flags & REGCLS_SUSPENDED);

    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    if (reg->Local()) {
        // One process serves a class from one socket path, so a second local registration is
        // refused, even if the first is suspended. A used single-use registration does not block a
        // new one.
        for (auto& [cookie, other] : Classes().regs)
            if (other->clsid == rclsid && other->Local() && !other->used)
                return CO_E_OBJISREG;
    }
    // Needed before StartListening, which puts it in the temporary file name. Counting starts at
    // 1, so the 0 stored on entry is distinct from the first cookies.
    reg->cookie = Classes().nextCookie++;
    if (reg->live && reg->Local()) {
        HRESULT hr = StartListening(reg);
        if (FAILED(hr))
            return hr;
    }
    // A client may connect as soon as the socket listens, but BindRegistration waits for the table
    // lock held here, so it does not see object unset. A failed start returns before the reference
    // is taken.
    pUnk->AddRef();
    reg->object = pUnk;
    Classes().regs[reg->cookie] = reg;
    *lpdwRegister = reg->cookie;
    return S_OK;
}

STDAPI CoRevokeClassObject(DWORD dwRegister)
{
    RegistrationPtr reg;
    {
        std::lock_guard<std::recursive_mutex> lock(Classes().m);
        auto it = Classes().regs.find(dwRegister);
        if (it == Classes().regs.end())
            return E_INVALIDARG;
        reg = it->second;
        // Erasing under the lock lets just one caller revoke a cookie; a repeated call gets
        // E_INVALIDARG. The local reg keeps the registration for the steps that follow.
        Classes().regs.erase(it);
        reg->revoked = true;
        reg->live = false;
        StopListening(reg);
    }
    // Released outside the lock, since this may run the object's own cleanup. BindRegistration
    // checks revoked before it touches object, so it cannot pick up the cleared pointer.
    reg->object->Release();
    reg->object = nullptr;
    return S_OK;
}

STDAPI CoResumeClassObjects(void)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    HRESULT result = S_OK;
    for (auto& [cookie, reg] : Classes().regs) {
        if (reg->live)
            continue;
        reg->live = true;
        // A used single-use class object stays without a socket. A failure does not stop the loop:
        // the other classes are still resumed and the last error is returned.
        if (reg->Local() && !reg->used) {
            HRESULT hr = StartListening(reg);
            if (FAILED(hr))
                result = hr;
        }
    }
    return result;
}

STDAPI CoSuspendClassObjects(void)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    SuspendAllLocked();
    return S_OK;
}

STDAPI_(ULONG) CoAddRefServerProcess(void)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    return ++Classes().serverRefs;
}

STDAPI_(ULONG) CoReleaseServerProcess(void)
{
    std::lock_guard<std::recursive_mutex> lock(Classes().m);
    ClassTable& table = Classes();
    // A release at zero leaves the count at zero rather than wrapping. Reaching zero suspends
    // every class under the same lock, so a client either binds before the count drops or is told
    // the server is stopping.
    if (table.serverRefs > 0 && --table.serverRefs == 0)
        SuspendAllLocked();
    return table.serverRefs;
}
