// Frames on a Unix stream socket, and the coding of parameter values.
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include "kestrel/state_root.h"
#include "kestrel/utf.h"
#include "marshal.h"

namespace kestrel::marshal {

// A negative value means there is no descriptor and is ignored.
void CloseFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

// One recvmsg; descriptors that arrive are collected (close-on-exec).
ssize_t RecvSome(int fd, void* buf, std::size_t n, std::vector<int>* fds)
{
    iovec iov{buf, n};
    // Room for eight descriptors in one message; the kernel does not deliver those that do not
    // fit.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // The length includes the header: on 64-bit Linux, 20 bytes less the 16 of CMSG_LEN(0) is
        // one descriptor.
        std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
            fds->push_back(passed);
        }
    }
    return got;
}

// Reads exactly n bytes; false on end of stream or error.
bool RecvExact(int fd, void* buf, std::size_t n, std::vector<int>* fds)
{
    auto* p = static_cast<std::uint8_t*>(buf);
    // A stream socket may return less than was asked for, so reading goes on from where it
    // stopped. Descriptors are collected even if a later read fails, and the caller has to close
    // them.
    while (n > 0) {
        ssize_t got = RecvSome(fd, p, n, fds);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

// Sends a 4-byte length in the machine's own byte order, then the body. An oversized body is
// refused before anything is written, which leaves the stream usable. The caller still owns passFd
// afterwards.
bool SendFrame(int fd, const std::vector<std::uint8_t>& body, int passFd)
{
    if (body.size() > kMaxFrameBody)
        return false;
    std::uint32_t length = static_cast<std::uint32_t>(body.size());
    iovec iov[2] = {{&length, sizeof length}, {const_cast<std::uint8_t*>(body.data()), body.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    if (passFd >= 0) {
        std::memset(control, 0, sizeof control);
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passFd, sizeof passFd);
    }
    std::size_t total = sizeof length + body.size();
    ssize_t sent;
    // With MSG_NOSIGNAL a peer that has gone away shows up as an error here instead of a SIGPIPE
    // that could end the process.
    do
        sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return false;
    // The descriptor went with the first bytes; the rest follows plainly.
    std::size_t done = static_cast<std::size_t>(sent);
    // Resumes after a partial send. With a 10-byte body the total is 14; if 6 bytes went out, 8
    // are left, starting at body offset 2. If only 2 went out, the rest of the length goes first.
    while (done < total) {
        const std::uint8_t* from;
        std::size_t left;
        if (done < sizeof length) {
            from = reinterpret_cast<const std::uint8_t*>(&length) + done;
            left = sizeof length - done;
        } else {
            from = body.data() + (done - sizeof length);
            left = total - done;
        }
        ssize_t n = ::send(fd, from, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closed stands for end of stream or a read error, Bad for a length outside the limits. After
// either one the stream position is lost, so the connection should be given up.
Recv RecvFrame(int fd, std::vector<std::uint8_t>* body, int* passedFd)
{
    std::vector<int> fds;
    // Settles each received descriptor exactly once. The first goes to a caller that asked for
    // one, and only with a complete frame; the rest are closed so that they do not leak.
    auto finish = [&](Recv result) {
        for (int passed : fds) {
            if (result == Recv::Ok && passedFd && *passedFd < 0)
                *passedFd = passed;
            else
                ::close(passed);
        }
        return result;
    };
    if (passedFd)
        *passedFd = -1;
    std::uint32_t length = 0;
    if (!RecvExact(fd, &length, sizeof length, &fds))
        return finish(Recv::Closed);
    // An empty frame is refused because a message has at least its type byte.
    if (length == 0 || length > kMaxFrameBody)
        return finish(Recv::Bad);
    // Grow as the bytes arrive, so a lying length costs no memory.
    body->clear();
    std::size_t have = 0;
    while (have < length) {
        // The buffer grows by at most 1 MiB ahead of the data, so a body of 2.5 MiB is read as 1,
        // 1 and 0.5.
        std::size_t chunk = std::min<std::size_t>(length - have, 1u << 20);
        body->resize(have + chunk);
        if (!RecvExact(fd, body->data() + have, chunk, &fds))
            return finish(Recv::Closed);
        have += chunk;
    }
    return finish(Recv::Ok);
}

// The kernel supplies these credentials, not the peer's own messages. A failed lookup counts as
// another user.
bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

DWORD PeerProcessId(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // A pid of 0 is what the kernel reports for a process it cannot name in this pid namespace; it
    // is returned as unknown, like a failed lookup.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred || cred.pid <= 0)
        return 0;
    return static_cast<DWORD>(cred.pid);
}

// ---- Values --------------------------------------------------------------

std::size_t ScalarSize(VARTYPE vt)
{
    // Zero means that the type is not a plain scalar. Callers use this as the test for support, so
    // adding a type here also lets it through IsWireType and into VARIANTs.
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_HRESULT:
    case VT_R4:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
    case VT_R8:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

bool IsVariantWireType(VARTYPE vt)
{
    // VT_VARIANT is not in the set, so the coding below recurses by one level at most. Arrays,
    // interface pointers and by-reference contents are left out too.
    return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || (ScalarSize(vt) != 0 && vt != VT_HRESULT);
}

bool IsWireType(VARTYPE vt)
{
    return vt == VT_BSTR || vt == VT_VARIANT || ScalarSize(vt) != 0;
}

// Returns false before writing anything, so a refused value leaves the writer as it was.
bool EncodeValue(Writer& w, VARTYPE vt, const void* p)
{
    if (vt == VT_BSTR) {
        BSTR s = *static_cast<const BSTR*>(p);
        // A null BSTR is kept apart from an empty one, which is sent as present with a length of
        // 0.
        if (!s) {
            w.Put<std::uint8_t>(0);
            return true;
        }
        // The length is in bytes, so embedded nulls and odd lengths survive. The text "hi" is sent
        // as 1, then 4, then its four bytes.
        std::uint32_t bytes = SysStringByteLen(s);
        w.Put<std::uint8_t>(1);
        w.Put(bytes);
        w.Put(s, bytes);
        return true;
    }
    if (vt == VT_VARIANT) {
        const auto* v = static_cast<const VARIANT*>(p);
        if (!IsVariantWireType(v->vt))
            return false;
        w.Put<std::uint16_t>(v->vt);
        if (v->vt == VT_EMPTY || v->vt == VT_NULL)
            return true;
        // The members of the union share one address, so llVal serves for whichever type is held.
        return EncodeValue(w, v->vt, &v->llVal);
    }
    std::size_t size = ScalarSize(vt);
    if (size == 0)
        return false;
    w.Put(p, size);
    return true;
}

// On failure the target is still fit for FreeValue, which HandleCall relies on when it frees all
// its boxes.
bool DecodeValue(Reader& r, VARTYPE vt, void* p)
{
    if (vt == VT_BSTR) {
        auto* out = static_cast<BSTR*>(p);
        *out = nullptr;
        std::uint8_t present = 0;
        if (!r.Get(&present) || present > 1)
            return false;
        if (!present)
            return true;
        std::uint32_t bytes = 0;
        if (!r.Get(&bytes))
            return false;
        const std::uint8_t* text = r.Take(bytes);
        if (!text)
            return false;
        *out = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), bytes);
        return *out != nullptr;
    }
    if (vt == VT_VARIANT) {
        auto* v = static_cast<VARIANT*>(p);
        VariantInit(v);
        std::uint16_t inner = 0;
        if (!r.Get(&inner) || !IsVariantWireType(inner))
            return false;
        if (inner == VT_EMPTY || inner == VT_NULL) {
            v->vt = inner;
            return true;
        }
        if (!DecodeValue(r, inner, &v->llVal))
            return false;
        // The type is set only once the value is in place. After a failed decode the VARIANT is
        // still VT_EMPTY, and clearing it does not touch the contents.
        v->vt = inner;
        return true;
    }
    std::size_t size = ScalarSize(vt);
    return size != 0 && r.Get(p, size);
}

// The target is reset, so freeing it again does nothing. Scalars own no memory and are left as
// they are.
void FreeValue(VARTYPE vt, void* p)
{
    if (vt == VT_BSTR) {
        auto* s = static_cast<BSTR*>(p);
        SysFreeString(*s);
        *s = nullptr;
    } else if (vt == VT_VARIANT) {
        VariantClear(static_cast<VARIANT*>(p));
    }
}

// ---- Helpers -------------------------------------------------------------

std::string GuidText(REFGUID g)
{
    // The braced form takes 38 characters and a terminator.
    OLECHAR text[40] = {};
    StringFromGUID2(g, text, 40);
    return ToUtf8(text);
}

// Returns the folder, made if need be, or an empty string when it cannot be used.
std::string ComFolder()
{
    std::string root = StateRoot();
    if (root.empty())
        return std::string();
    std::string dir = root + "/com";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st {};
    // With lstat a symbolic link is seen as itself and refused, even if it points to a directory.
    // The folder must also belong to the effective user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::string();
    // A folder that was there before may have wider permissions; 0755 is narrowed to 0700.
    if ((st.st_mode & 0777) != 0700)
        ::chmod(dir.c_str(), 0700);
    return dir;
}

}  // namespace kestrel::marshal
