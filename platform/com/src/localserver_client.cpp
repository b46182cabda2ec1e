// The client half of local servers: find the class's server, start it from
// HKCR\CLSID\{..}\LocalServer32 when nobody serves the class, and bind its
// class object.
#include "marshal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kestrel/utf.h"
#include "winbase.h"
#include "winreg.h"

namespace kestrel::marshal {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds StartTimeout()
{
    long ms = 10000;
    if (const char* text = std::getenv("KESTREL_COM_START_TIMEOUT_MS")) {
        char* end = nullptr;
        long v = std::strtol(text, &end, 10);
        if (end != text && v > 0)
            ms = std::min(v, 600000L);
    }
    return std::chrono::milliseconds(ms);
}

// %NAME% from the environment, as REG_EXPAND_SZ values mean it.
std::u16string ExpandEnvironment(const std::u16string& text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
        if (close == std::u16string::npos) {
            out += text[i++];
            continue;
        }
        std::string name = ToUtf8(text.substr(i + 1, close - i - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        out += value ? ToUtf16(value) : text.substr(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

// The registered command line, or empty when the class has none.
std::u16string LocalServerCommand(REFCLSID clsid)
{
    std::u16string path = u"CLSID\\" + ToUtf16(GuidText(clsid)) + u"\\LocalServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::u16string();
    DWORD type = 0, size = 0;
    std::u16string value;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= 65536) {
        value.assign(size / sizeof(char16_t) + 1, u'\0');
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) ==
            ERROR_SUCCESS)
            value.resize(size / sizeof(char16_t));
        else
            value.clear();
    }
    RegCloseKey(key);
    while (!value.empty() && value.back() == u'\0')
        value.pop_back();
    if (type == REG_EXPAND_SZ)
        value = ExpandEnvironment(value);
    std::size_t first = value.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return std::u16string();
    std::size_t last = value.find_last_not_of(u" \t");
    return value.substr(first, last - first + 1);
}

// An exclusive lock on <root>/com/{CLSID}.lock, across threads and processes.
class ClassLock {
public:
    ClassLock(const std::string& path, Clock::time_point deadline)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ClassLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
    }
    ClassLock(const ClassLock&) = delete;
    ClassLock& operator=(const ClassLock&) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

struct Attempt {
    enum Outcome { Bound, NoServer, Stopping, Refused } outcome = NoServer;
    HRESULT hr = S_OK;  // for Refused
    int fd = -1;        // for Bound
    IID served{};
};

// Connects to the class's socket and binds the class object, or a new
// instance of the class for kMsgNewInstance. The handshake is bounded: a
// server that takes no call counts as not started.
Attempt TryBind(const std::string& path, MessageType first, REFCLSID clsid, REFIID riid,
                std::chrono::milliseconds wait)
{
    Attempt a;
    int fd = ConnectUnix(path);
    if (fd < 0)
        return a;
    if (!PeerIsSameUser(fd)) {
        CloseFd(fd);
        return a;
    }
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    Writer w;
    w.Put<std::uint8_t>(first);
    w.PutGuid(clsid);
    w.PutGuid(riid);
    std::vector<std::uint8_t> reply;
    a.outcome = Attempt::Stopping;  // a connection that breaks now belongs to a server on its way out
    if (!SendFrame(fd, w.Bytes()) || RecvFrame(fd, &reply) != Recv::Ok) {
        CloseFd(fd);
        return a;
    }
    Reader r(reply);
    std::uint8_t type = 0;
    std::int32_t hr = 0;
    std::uint32_t facet = 0;
    if (!r.Get(&type) || type != kMsgReply || !r.Get(&hr)) {
        CloseFd(fd);
        return a;
    }
    if (hr == CO_E_SERVER_STOPPING) {
        CloseFd(fd);
        return a;
    }
    if (FAILED(hr)) {
        CloseFd(fd);
        a.outcome = Attempt::Refused;
        a.hr = hr;
        return a;
    }
    if (!r.GetGuid(&a.served) || !r.Get(&facet) || !r.AtEnd() || facet != 0) {
        CloseFd(fd);
        a.outcome = Attempt::Refused;
        a.hr = RPC_E_INVALID_DATAPACKET;
        return a;
    }
    timeval none{};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    a.outcome = Attempt::Bound;
    a.fd = fd;
    return a;
}

// The server gets none of the client's standard streams (a client's pipe
// would stay open as long as the server runs): input is empty, and what it
// prints goes to <root>/com/{CLSID}.log.
HRESULT StartServer(const std::u16string& command, const std::string& logPath, HANDLE* process)
{
    std::u16string line = command + u" -Embedding";
    std::vector<char16_t> buffer(line.begin(), line.end());
    buffer.push_back(u'\0');
    HANDLE input = CreateFileW(u"/dev/null", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE output = CreateFileW(ToUtf16(logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output != INVALID_HANDLE_VALUE)
        SetFilePointer(output, 0, nullptr, FILE_END);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input;
    si.hStdOutput = output;
    si.hStdError = output;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    DWORD err = started ? 0 : GetLastError();
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    if (!started)
        return err ? HRESULT_FROM_WIN32(err) : CO_E_SERVER_EXEC_FAILURE;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    *process = pi.hProcess;
    return S_OK;
}

// Binds what `first` asks for on the class's socket, starting the server
// when none serves the class.
HRESULT Activate(MessageType first, REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    std::string dir = ComFolder();
    if (dir.empty())
        return E_ACCESSDENIED;
    std::string path = dir + "/" + GuidText(clsid);
    if (!ClientCanMarshal(riid)) {
        // A class no server serves and none is registered for is unknown,
        // whatever the interface.
        bool known = ::access(path.c_str(), F_OK) == 0 || !LocalServerCommand(clsid).empty();
        return known ? E_NOINTERFACE : REGDB_E_CLASSNOTREG;
    }
    auto timeout = StartTimeout();
    // A class object's proxy remembers its class, to ask the next server when
    // this one stops.
    const CLSID* activated = first == kMsgBindClass ? &clsid : nullptr;
    auto bound = [&](Attempt& a) { return MakeProxy(a.fd, a.served, riid, activated, ppv); };

    // The common case: the server runs.
    Attempt a = TryBind(path, first, clsid, riid, timeout);
    if (a.outcome == Attempt::Bound)
        return bound(a);
    if (a.outcome == Attempt::Refused)
        return a.hr;

    // Check again and start under the class's lock, so concurrent first
    // activations start one server between them.
    ClassLock lock(path + ".lock", Clock::now() + 3 * timeout + std::chrono::seconds(1));
    if (!lock.Held())
        return CO_E_SERVER_EXEC_FAILURE;
    a = TryBind(path, first, clsid, riid, timeout);
    if (a.outcome == Attempt::Bound)
        return bound(a);
    if (a.outcome == Attempt::Refused)
        return a.hr;

    std::u16string command = LocalServerCommand(clsid);
    if (command.empty())
        return REGDB_E_CLASSNOTREG;
    HANDLE process = nullptr;
    HRESULT hr = StartServer(command, path + ".log", &process);
    if (FAILED(hr))
        return hr;

    auto deadline = Clock::now() + timeout;
    auto pause = std::chrono::milliseconds(5);
    hr = CO_E_SERVER_EXEC_FAILURE;
    for (;;) {
        // Round up: a truncated remainder would end the wait up to a millisecond early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        a = TryBind(path, first, clsid, riid, left);
        if (a.outcome == Attempt::Bound) {
            hr = bound(a);
            break;
        }
        if (a.outcome == Attempt::Refused) {
            hr = a.hr;
            break;
        }
        // A server that ended without registering will not register later.
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            break;
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    CloseHandle(process);
    return hr;
}

}  // namespace

HRESULT ActivateClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return Activate(kMsgBindClass, clsid, riid, ppv);
}

}  // namespace kestrel::marshal

HRESULT kestrel::GetLocalClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (kestrel::CurrentApartment() == kestrel::Apartment::None)
        return CO_E_NOTINITIALIZED;
    return kestrel::marshal::ActivateClassObject(rclsid, riid, ppv);
}

HRESULT kestrel::CreateLocalInstance(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (kestrel::CurrentApartment() == kestrel::Apartment::None)
        return CO_E_NOTINITIALIZED;
    return kestrel::marshal::Activate(kestrel::marshal::kMsgNewInstance, rclsid, riid, ppv);
}
