// The server side of a connection: unmarshals requests, calls the real object
// in its apartment, and sends the results back.
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "marshal.h"
#include "rpcdcep.h"

namespace kestrel::marshal {

namespace {

// The client process of the call this thread is serving, 0 outside a call.
thread_local DWORD t_callerPid = 0;

// The old value is put back rather than cleared, so a call served on this thread while another is
// still running leaves the outer call's pid in place. Because the pid is thread-local, the scope
// has to be built on the thread that runs the method.
class CallerScope {
public:
    explicit CallerScope(DWORD pid) : saved_(t_callerPid) { t_callerPid = pid; }
    ~CallerScope() { t_callerPid = saved_; }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    DWORD saved_;
};

// An interface the client can name in its requests. The entry owns one reference on ptr, taken by
// AddFacet and dropped by ReleaseAll.
struct StubFacet {
    IID iid{};
    IUnknown* ptr = nullptr;
    std::shared_ptr<const InterfaceDesc> desc;  // null for IUnknown and IClassFactory
    bool classFactory = false;
    LONG locks = 0;  // LockServer(TRUE) calls this connection still owes an unlock
};

// Widens a by-value argument to a full register word. Signed types are sign-extended and unsigned
// ones zero-extended: the bytes of 0xFFFE become 0xFFFFFFFFFFFFFFFE as VT_I2 but
// 0x000000000000FFFE as VT_UI2.
std::uintptr_t IntegerArg(VARTYPE vt, const void* p)
{
    switch (vt) {
    case VT_I1:
        return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(*static_cast<const std::int8_t*>(p)));
    case VT_UI1:
        return *static_cast<const std::uint8_t*>(p);
    case VT_I2:
    // VARIANT_TRUE is -1, so a true VT_BOOL has to take the signed path.
    case VT_BOOL:
        return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(*static_cast<const std::int16_t*>(p)));
    case VT_UI2:
        return *static_cast<const std::uint16_t*>(p);
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(*static_cast<const std::int32_t*>(p)));
    case VT_UI4:
    case VT_UINT:
        return *static_cast<const std::uint32_t*>(p);
    default:  // 64-bit integers, CY, and BSTR (the pointer itself)
        return *static_cast<const std::uint64_t*>(p);
    }
}

// One connection serves one object. AddFacet must have succeeded before Serve starts, because
// facet 0 is the pointer that later queries go through. Requests are read and answered one at a
// time on the serving thread, while each touch of the object goes through RunInApartment.
class ServerConnection {
public:
    ServerConnection(ApartmentPtr apt, RegistrationPtr reg, DWORD clientPid)
        : apt_(std::move(apt)), reg_(std::move(reg)), clientPid_(clientPid)
    {
    }

    // Runs in the object's apartment.
    HRESULT AddFacet(IUnknown* obj, REFIID requested, IID* served, std::uint32_t* id);
    // Serves until the peer goes away, then lets go of the object.
    void Serve(int fd);
    // There is no destructor that does this, so a path that has added a facet but will not reach
    // Serve must call it itself.
    void ReleaseAll();

private:
    bool SendReply(HRESULT hr);
    // The handlers return false to end the connection, either because the request could not be
    // decoded or because the reply could not be sent. A well-formed request that is turned down
    // gets an error reply and the connection goes on.
    bool HandleQuery(Reader& r);
    bool HandleCall(Reader& r);
    bool HandleCreate(Reader& r);
    bool HandleLock(Reader& r);

    int fd_ = -1;
    ApartmentPtr apt_;
    RegistrationPtr reg_;  // set for a class object reached through its socket
    // The process that connected to the class socket; objects it creates are
    // served over socket pairs, whose own credentials name this process.
    DWORD clientPid_ = 0;
    // The index of an entry is the id the client holds, so entries are appended and later dropped
    // all together, not removed one by one.
    std::vector<StubFacet> facets_;
};

// Leaves facets_ unchanged on failure. The caller keeps its own reference on obj, since the facet
// takes a separate one through QueryInterface.
HRESULT ServerConnection::AddFacet(IUnknown* obj, REFIID requested, IID* served, std::uint32_t* id)
{
    IID want = requested;
    if (requested == IID_IDispatch) {
        // IDispatch travels as the dual interface the object's type info names.
        IDispatch* disp = nullptr;
        if (FAILED(obj->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp)
            return E_NOINTERFACE;
        // From here on the dual's IID replaces IID_IDispatch, and *served tells the client which
        // interface it really got.
        HRESULT hr = DualOfDispatch(disp, &want);
        disp->Release();
        if (FAILED(hr))
            return E_NOINTERFACE;
    }
    bool classFactory = want == IID_IClassFactory;
    std::shared_ptr<const InterfaceDesc> desc;
    if (want != IID_IUnknown && !classFactory) {
        if (FAILED(DescribeInterface(want, &desc)))
            return E_NOINTERFACE;
        // The description must itself reach IDispatch: HandleCall starts the callable slots at 7
        // only when this flag is set.
        if (requested == IID_IDispatch && !desc->dispatch)
            return E_NOINTERFACE;
    }
    // An interface that is already served keeps its id, so a query for IDispatch followed by one
    // for its dual gives the same id twice and holds one reference.
    for (std::size_t i = 0; i < facets_.size(); ++i) {
        if (facets_[i].iid == want) {
            *served = want;
            *id = static_cast<std::uint32_t>(i);
            return S_OK;
        }
    }
    IUnknown* ptr = nullptr;
    HRESULT hr = obj->QueryInterface(want, reinterpret_cast<void**>(&ptr));
    // A success code with a null pointer is turned into E_NOINTERFACE, so a stored facet has a
    // usable ptr.
    if (FAILED(hr) || !ptr)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    StubFacet f;
    f.iid = want;
    f.ptr = ptr;
    f.desc = std::move(desc);
    f.classFactory = classFactory;
    facets_.push_back(std::move(f));
    *served = want;
    *id = static_cast<std::uint32_t>(facets_.size() - 1);
    return S_OK;
}

void ServerConnection::ReleaseAll()
{
    // With nothing held there is no need to enter the apartment, and a second call does nothing.
    if (facets_.empty())
        return;
    // Objects of a single-threaded apartment are let go on its thread; when that
    // apartment is gone they are left alone.
    RunInApartment(apt_, [this] {
        for (StubFacet& f : facets_) {
            // Pays back the locks of a client that went away without unlocking, before the pointer
            // they are called through is released. A client that locked twice leaves locks at 2,
            // which gives two LockServer(FALSE) calls.
            for (; f.locks > 0; --f.locks)
                static_cast<IClassFactory*>(f.ptr)->LockServer(FALSE);
            f.ptr->Release();
        }
    });
    // The entries go even when the apartment could not run the release, so a later call will not
    // try again.
    facets_.clear();
}

bool ServerConnection::SendReply(HRESULT hr)
{
    Writer w;
    w.Put<std::uint8_t>(kMsgReply);
    w.Put<std::int32_t>(hr);
    return SendFrame(fd_, w.Bytes());
}

void ServerConnection::Serve(int fd)
{
    fd_ = fd;
    std::vector<std::uint8_t> body;
    for (;;) {
        // End of stream, a socket error and a bad length all end the loop the same way.
        if (RecvFrame(fd_, &body) != Recv::Ok)
            break;
        Reader r(body);
        std::uint8_t type = 0;
        // RecvFrame refuses a length of zero, so the type byte is there to read.
        r.Get(&type);
        bool ok = false;
        switch (type) {
        case kMsgQueryInterface:
            ok = HandleQuery(r);
            break;
        case kMsgCall:
            ok = HandleCall(r);
            break;
        case kMsgCreateInstance:
            ok = HandleCreate(r);
            break;
        case kMsgLockServer:
            ok = HandleLock(r);
            break;
        default:
            break;
        }
        // An unknown type or a request that does not decode ends the connection, because the two
        // sides no longer agree on the protocol.
        if (!ok)
            break;
    }
    ReleaseAll();
    CloseFd(fd_);
    fd_ = -1;
}

bool ServerConnection::HandleQuery(Reader& r)
{
    GUID iid{};
    if (!r.GetGuid(&iid) || !r.AtEnd() || facets_.empty())
        return false;
    HRESULT hr = E_NOINTERFACE;
    IID served{};
    std::uint32_t id = 0;
    IUnknown* obj = facets_[0].ptr;
    // The lambda writes to locals by reference, which relies on RunInApartment not returning while
    // it may still run. The same holds for the other uses below.
    if (!RunInApartment(apt_, [&] { hr = AddFacet(obj, iid, &served, &id); }))
        hr = RPC_E_DISCONNECTED;
    Writer w;
    w.Put<std::uint8_t>(kMsgReply);
    w.Put<std::int32_t>(hr);
    // The IID and id follow only a success code, so the client has to look at hr before reading
    // on.
    if (SUCCEEDED(hr)) {
        w.PutGuid(served);
        w.Put(id);
    }
    return SendFrame(fd_, w.Bytes());
}

// The request holds facet, slot and argument count, then the arguments. A by-value argument is
// just its value; a byRef one starts with a presence byte, followed by a value if it is an in
// parameter. The reply holds the result, a flag byte and, when that is 1, the out values in
// parameter order.
bool ServerConnection::HandleCall(Reader& r)
{
    std::uint32_t facet = 0;
    std::uint16_t slot = 0, count = 0;
    if (!r.Get(&facet) || !r.Get(&slot) || !r.Get(&count))
        return false;
    // The zero byte says that no out values follow. The whole frame has been read by now, so
    // refusing part of it does not disturb the next request.
    auto refuse = [this](HRESULT hr) {
        Writer w;
        w.Put<std::uint8_t>(kMsgReply);
        w.Put<std::int32_t>(hr);
        w.Put<std::uint8_t>(0);
        return SendFrame(fd_, w.Bytes());
    };
    // IUnknown and IClassFactory facets have no description and cannot be called by slot; they are
    // reached through the query, create and lock messages.
    if (facet >= facets_.size() || !facets_[facet].desc)
        return refuse(RPC_E_INVALIDMETHOD);
    const InterfaceDesc& d = *facets_[facet].desc;
    // Slots 0 to 2 belong to IUnknown and 3 to 6 to IDispatch. Keeping them out of reach means a
    // client cannot call Release by slot and upset the reference the facet owns.
    unsigned first = d.dispatch ? 7 : 3;
    // Describe sizes methods to slotCount, so this bound also keeps the index valid. With dispatch
    // set and a slotCount of 9, slots 7 and 8 can be called if present.
    if (slot < first || slot >= d.slotCount || !d.methods[slot].present)
        return refuse(RPC_E_INVALIDMETHOD);
    const MethodDesc& m = d.methods[slot];
    // The method exists, but its signature has a type the wire cannot carry.
    if (!m.supported)
        return refuse(E_NOTIMPL);
    if (count != m.params.size())
        return refuse(RPC_E_INVALID_CALLDATA);

    std::size_t n = count;
    // The arguments built below point into these boxes, so the vector must not be resized before
    // the call is over.
    std::vector<Box> boxes(n);
    std::vector<std::uint8_t> present(n, 1);
    // Zeroed boxes hold a null BSTR or VT_EMPTY, so freeing every box is safe
    // whatever was decoded.
    auto freeAll = [&] {
        for (std::size_t i = 0; i < n; ++i)
            FreeValue(m.params[i].vt, boxes[i].bytes);
    };
    bool good = true;
    for (std::size_t i = 0; i < n && good; ++i) {
        const ParamDesc& p = m.params[i];
        if (p.byRef) {
            // Zero stands for a null pointer passed by the client. For an out-only parameter the
            // byte is all that is sent, and its box stays zeroed for the method to fill.
            good = r.Get(&present[i]) && present[i] <= 1;
            if (good && present[i] && p.in)
                good = DecodeValue(r, p.vt, boxes[i].bytes);
        } else {
            good = DecodeValue(r, p.vt, boxes[i].bytes);
        }
    }
    // Bytes left over mean that the client coded another signature. Whatever was decoded so far is
    // freed before the connection ends.
    if (!good || !r.AtEnd()) {
        freeAll();
        return false;
    }

    std::vector<SlotArg> args(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDesc& p = m.params[i];
        void* box = boxes[i].bytes;
        SlotArg& a = args[i];
        if (p.byRef) {
            a.kind = SlotArg::Integer;
            // The method gets the address of the box, or null where the client passed null,
            // whatever type the box holds.
            a.integer = present[i] ? reinterpret_cast<std::uintptr_t>(box) : 0;
            continue;
        }
        switch (p.vt) {
        case VT_R8:
        case VT_DATE:
            a.kind = SlotArg::Double;
            a.real = *static_cast<double*>(box);
            break;
        case VT_R4:
            // A float argument is passed in single precision and not widened, so it needs a kind
            // of its own.
            a.kind = SlotArg::Float;
            a.real = *static_cast<float*>(box);
            break;
        case VT_VARIANT:
            // A VARIANT is too large for registers in the x86-64 calling convention, so the
            // argument is described by address and size.
            a.kind = SlotArg::Memory;
            a.memory = box;
            a.size = sizeof(VARIANT);
            break;
        default:
            a.kind = SlotArg::Integer;
            a.integer = IntegerArg(p.vt, box);
        }
    }

    // The call, and the coding and freeing of what it hands back, happen where
    // the object lives: an out VARIANT may hold something only it can release.
    Writer reply;
    reply.Put<std::uint8_t>(kMsgReply);
    IUnknown* target = facets_[facet].ptr;
    bool ran = RunInApartment(apt_, [&] {
        // Built inside the lambda, since the apartment may run it on another thread than the one
        // reading the socket.
        CallerScope caller(clientPid_);
        HRESULT hr = CallSlotEx(target, slot, args.data(), static_cast<unsigned>(n));
        // A void method leaves nothing meaningful in the return register. The other 32-bit return
        // types DescribeMethod accepts travel as they are in the result field.
        if (m.ret == VT_VOID)
            hr = S_OK;
        // The out values are coded apart because the result and the flag come first in the reply
        // and depend on whether coding succeeds.
        Writer outs;
        bool encoded = true;
        for (std::size_t i = 0; i < n && encoded; ++i) {
            const ParamDesc& p = m.params[i];
            if (!p.byRef || !p.out)
                continue;
            outs.Put<std::uint8_t>(present[i]);
            if (present[i])
                encoded = EncodeValue(outs, p.vt, boxes[i].bytes);
        }
        if (encoded) {
            reply.Put<std::int32_t>(hr);
            reply.Put<std::uint8_t>(1);
            reply.Put(outs.Bytes().data(), outs.Bytes().size());
        } else {
            // Reached when an out VARIANT holds a type that has no coding, such as an interface
            // pointer. The method has already run, but its result and all its out values are
            // replaced by this error.
            reply.Put<std::int32_t>(DISP_E_BADVARTYPE);
            reply.Put<std::uint8_t>(0);
        }
        freeAll();
    });
    // The lambda did not run, so its freeAll did not either, and the decoded values are freed here
    // instead.
    if (!ran) {
        freeAll();
        return refuse(RPC_E_DISCONNECTED);
    }
    return SendFrame(fd_, reply.Bytes());
}

// Gives the new object a connection of its own: one end of a socket pair is served by a new
// thread, the other is sent to the client with the reply.
bool ServerConnection::HandleCreate(Reader& r)
{
    std::uint32_t facet = 0;
    GUID iid{};
    if (!r.Get(&facet) || !r.GetGuid(&iid) || !r.AtEnd())
        return false;
    if (facet >= facets_.size() || !facets_[facet].classFactory)
        return SendReply(RPC_E_INVALIDMETHOD);
    // A class that was revoked or suspended makes no new objects; the client
    // starts another server.
    if (reg_ && !RegistrationServing(reg_))
        return SendReply(CO_E_SERVER_STOPPING);

    // The child has no registration, and it inherits the pid because the peer credentials of a
    // socket pair would name this process.
    auto child = std::make_shared<ServerConnection>(apt_, nullptr, clientPid_);
    auto* factory = static_cast<IClassFactory*>(facets_[facet].ptr);
    HRESULT hr = E_UNEXPECTED;
    IID served{};
    bool ran = RunInApartment(apt_, [&] {
        IUnknown* obj = nullptr;
        hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&obj));
        if (SUCCEEDED(hr) && !obj)
            hr = E_UNEXPECTED;
        if (SUCCEEDED(hr)) {
            std::uint32_t id = 0;
            // The facet is added before the thread exists, so nothing else is using the child yet.
            // Its id is not sent, as the first facet of an empty connection is 0.
            HRESULT added = child->AddFacet(obj, iid, &served, &id);
            if (FAILED(added))
                hr = added;
            // The facet now holds its own reference. If AddFacet failed, this drops the one
            // CreateInstance gave.
            obj->Release();
        }
    });
    if (!ran)
        return SendReply(CO_E_SERVER_STOPPING);
    if (FAILED(hr))
        return SendReply(hr);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        // From here on the child owns a reference, so each failure has to release it before
        // replying.
        child->ReleaseAll();
        return SendReply(E_OUTOFMEMORY);
    }
    try {
        // The captured pointer keeps the child alive for as long as the detached thread serves it,
        // and Serve closes this end.
        std::thread([child, fd = pair[0]] { child->Serve(fd); }).detach();
    } catch (...) {
        // The std::thread constructor throws when no thread can be started, and then neither end
        // has another owner.
        CloseFd(pair[0]);
        CloseFd(pair[1]);
        child->ReleaseAll();
        return SendReply(E_OUTOFMEMORY);
    }
    Writer w;
    w.Put<std::uint8_t>(kMsgReply);
    w.Put<std::int32_t>(hr);
    w.PutGuid(served);
    // If the client never takes its end, the new connection ends with it.
    bool sent = SendFrame(fd_, w.Bytes(), pair[1]);
    // The client receives a duplicate of the descriptor. This copy must go in either case, since
    // while it is open the child's Serve would not see the end of the stream.
    CloseFd(pair[1]);
    return sent;
}

bool ServerConnection::HandleLock(Reader& r)
{
    std::uint32_t facet = 0;
    std::uint8_t lock = 0;
    if (!r.Get(&facet) || !r.Get(&lock) || !r.AtEnd())
        return false;
    if (facet >= facets_.size() || !facets_[facet].classFactory)
        return SendReply(RPC_E_INVALIDMETHOD);
    StubFacet& f = facets_[facet];
    // Unlocks this client never locked are not passed on.
    if (!lock && f.locks == 0)
        return SendReply(S_OK);
    HRESULT hr = E_UNEXPECTED;
    bool ran = RunInApartment(apt_, [&] {
        hr = static_cast<IClassFactory*>(f.ptr)->LockServer(lock ? TRUE : FALSE);
        // Only calls that succeeded are counted, as this is what ReleaseAll pays back. Lock, lock,
        // unlock takes the count through 1, 2, 1.
        if (SUCCEEDED(hr))
            f.locks += lock ? 1 : -1;
    });
    return SendReply(ran ? hr : RPC_E_DISCONNECTED);
}

}  // namespace

// Owns fd and closes it on each path, directly or through Serve. The first frame decides what is
// served: the class object itself, or an instance made at once, which spares the client a second
// request. Blocks the calling thread until the peer leaves.
void ServeClassConnection(int fd, RegistrationPtr reg)
{
    std::vector<std::uint8_t> body;
    if (RecvFrame(fd, &body) != Recv::Ok) {
        CloseFd(fd);
        return;
    }
    Reader r(body);
    std::uint8_t type = 0;
    CLSID clsid{};
    IID iid{};
    if (!r.Get(&type) || (type != kMsgBindClass && type != kMsgNewInstance) || !r.GetGuid(&clsid) ||
        !r.GetGuid(&iid) || !r.AtEnd()) {
        CloseFd(fd);
        return;
    }
    const bool instance = type == kMsgNewInstance;
    IUnknown* obj = nullptr;
    ApartmentPtr apt;
    HRESULT hr = BindRegistration(reg, clsid, &obj, &apt);
    // A connection for a new instance serves that instance, not the class.
    auto conn = std::make_shared<ServerConnection>(apt, instance ? nullptr : reg, PeerProcessId(fd));
    IID served{};
    std::uint32_t id = 0;
    // A false result means the lambda did not run, and the client is told that the server is
    // stopping.
    if (SUCCEEDED(hr) && !RunInApartment(apt, [&] {
            IUnknown* made = nullptr;
            if (instance) {
                IClassFactory* factory = nullptr;
                hr = obj->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
                if (SUCCEEDED(hr) && factory) {
                    hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&made));
                    factory->Release();
                    if (SUCCEEDED(hr) && !made)
                        hr = E_UNEXPECTED;
                } else if (SUCCEEDED(hr)) {
                    hr = E_NOINTERFACE;
                }
            }
            if (SUCCEEDED(hr))
                hr = conn->AddFacet(instance ? made : obj, iid, &served, &id);
            if (made)
                made->Release();
            // Both references are dropped once AddFacet has taken its own, or has failed.
            obj->Release();
        }))
        hr = CO_E_SERVER_STOPPING;
    Writer w;
    w.Put<std::uint8_t>(kMsgReply);
    w.Put<std::int32_t>(hr);
    if (SUCCEEDED(hr)) {
        w.PutGuid(served);
        w.Put(id);
    }
    bool sent = SendFrame(fd, w.Bytes());
    if (FAILED(hr) || !sent) {
        // Does nothing after a failed bind, since no facet was added; it matters when the reply
        // could not be sent.
        conn->ReleaseAll();
        CloseFd(fd);
        return;
    }
    conn->Serve(fd);
}

}  // namespace kestrel::marshal

// Answers for the call the current thread is serving, so it has to be asked on the thread the
// method was called on. Only the null binding, which stands for the current call, is accepted.
RPC_STATUS RPC_ENTRY I_RpcBindingInqLocalClientPID(RPC_BINDING_HANDLE binding, unsigned long* pid)
{
    if (binding)
        return RPC_S_INVALID_BINDING;
    if (!pid)
        return ERROR_INVALID_PARAMETER;
    // Zero also covers a call whose client pid could not be read from the socket.
    if (!kestrel::marshal::t_callerPid)
        return RPC_S_NO_CALL_ACTIVE;
    *pid = kestrel::marshal::t_callerPid;
    return RPC_S_OK;
}
