// Shared inside the local-server and marshalling code: call shapes, frames,
// value coding, interface descriptions from type libraries, apartments, and
// the entry points the client and server halves give each other.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "kestrel/com_internal.h"
#include "kestrel/marshal.h"
#include "oleauto.h"
#include "objbase.h"

namespace kestrel::marshal {

// ---- Call shapes (x86-64 System V) ---------------------------------------

constexpr unsigned kIntRegs = 6;
constexpr unsigned kSseRegs = 8;
constexpr unsigned kRegWords = kIntRegs + kSseRegs;
constexpr unsigned kMaxSlots = 256;  // thunks available per method table

struct ArgClass {
    enum Kind { Integer, Sse, Memory } kind = Integer;
    unsigned words = 1;  // eight-byte words on the stack, for Memory
};

struct ArgPlace {
    enum Where { IntReg, SseReg, Stack } where = IntReg;
    unsigned index = 0;  // register number (IntReg counts rdi as 0), or stack word
};

std::vector<ArgPlace> LayoutArgs(const std::vector<ArgClass>& args);

// ---- Buffers and frames --------------------------------------------------

class Writer {
public:
    Writer() { buf_.reserve(64); }
    void Put(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    template <class T>
    void Put(T v)
    {
        Put(&v, sizeof v);
    }
    void PutGuid(REFGUID g) { Put(&g, sizeof g); }
    std::vector<std::uint8_t>& Bytes() { return buf_; }

private:
    std::vector<std::uint8_t> buf_;
};

// Reads what a peer sent; any short read makes the reader fail for good.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    explicit Reader(const std::vector<std::uint8_t>& v) : Reader(v.data(), v.size()) {}
    bool Get(void* out, std::size_t n)
    {
        if (!ok_ || n > n_) {
            ok_ = false;
            return false;
        }
        std::memcpy(out, p_, n);
        p_ += n;
        n_ -= n;
        return true;
    }
    template <class T>
    bool Get(T* v)
    {
        return Get(v, sizeof *v);
    }
    bool GetGuid(GUID* g) { return Get(g, sizeof *g); }
    const std::uint8_t* Take(std::size_t n)
    {
        if (!ok_ || n > n_) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* at = p_;
        p_ += n;
        n_ -= n;
        return at;
    }
    std::size_t Left() const { return n_; }
    bool Ok() const { return ok_; }
    bool AtEnd() const { return ok_ && n_ == 0; }
    void Fail() { ok_ = false; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    bool ok_ = true;
};

// Sends one frame, optionally passing a descriptor with it. False when the
// peer is gone.
bool SendFrame(int fd, const std::vector<std::uint8_t>& body, int passFd = -1);

enum class Recv { Ok, Closed, Bad };
// Receives one frame. A passed descriptor lands in *passedFd when the caller
// expects one; any other descriptor the peer sends is closed.
Recv RecvFrame(int fd, std::vector<std::uint8_t>* body, int* passedFd = nullptr);

// A connected Unix stream socket, or -1 with errno set. Paths longer than
// sun_path allows are fine.
int ConnectUnix(const std::string& path);

// The peer's user id must be ours.
bool PeerIsSameUser(int fd);
// The peer's process id, 0 when the socket cannot tell.
DWORD PeerProcessId(int fd);

void CloseFd(int fd);

// ---- Values --------------------------------------------------------------

// Room for any value a parameter can hold (a VARIANT is the largest).
struct Box {
    alignas(8) unsigned char bytes[sizeof(VARIANT)] = {};
};

// The base types a parameter or a VARIANT may carry over the wire.
bool IsWireType(VARTYPE vt);
bool IsVariantWireType(VARTYPE vt);
std::size_t ScalarSize(VARTYPE vt);  // 0 for BSTR and VARIANT

// Encode the value stored at p (a scalar, a BSTR, a VARIANT). False when a
// VARIANT holds a kind the wire does not carry.
bool EncodeValue(Writer& w, VARTYPE vt, const void* p);
// Decode into p, which must hold nothing that needs freeing.
bool DecodeValue(Reader& r, VARTYPE vt, void* p);
// Frees what a decoded value owns and zeroes it.
void FreeValue(VARTYPE vt, void* p);

// ---- Interface descriptions ----------------------------------------------

struct ParamDesc {
    VARTYPE vt = VT_EMPTY;  // the base type
    bool byRef = false;     // a pointer to the base type
    bool in = true;
    bool out = false;
};

struct MethodDesc {
    bool present = false;    // the slot belongs to a described method
    bool supported = false;  // every parameter can travel
    VARTYPE ret = VT_HRESULT;
    std::vector<ParamDesc> params;
    std::vector<ArgPlace> places;
    unsigned stackWords = 0;
};

// One interface as its type library describes it.
struct InterfaceDesc {
    IID iid{};
    bool dispatch = false;       // slots 3-6 are IDispatch's
    unsigned slotCount = 3;      // including IUnknown's
    std::vector<MethodDesc> methods;  // by slot
    ITypeInfo* funcInfo = nullptr;  // the vtable description (Invoke, names)
    ITypeInfo* dispInfo = nullptr;  // what IDispatch::GetTypeInfo hands out
    std::vector<std::string> names;  // the interface and its bases up to IDispatch or IUnknown, base first
    const std::type_info* rtti = nullptr;  // for the proxy's method table
    ~InterfaceDesc();
};

// E_NOINTERFACE unless HKCR\Interface\{iid}\TypeLib names a registered type
// library that describes iid as a vtable interface.
HRESULT DescribeInterface(REFIID iid, std::shared_ptr<const InterfaceDesc>* out);

// What an object's IDispatch stands for: the dual interface its type info names.
HRESULT DualOfDispatch(IDispatch* disp, IID* iid);

// ---- Apartments ----------------------------------------------------------

class ServerApartment;
using ApartmentPtr = std::shared_ptr<ServerApartment>;

// The calling thread's apartment for serving objects: its single-threaded
// apartment (made ready to receive calls through its hidden window) or the
// process's multithreaded one. Null when the thread has no apartment.
ApartmentPtr ServingApartment();
// Runs fn where the apartment's objects live and waits for it. False when the
// apartment takes no more calls (fn did not run).
bool RunInApartment(const ApartmentPtr& apt, const std::function<void()>& fn);
bool IsCallerApartment(const ApartmentPtr& apt);

// ---- Server side ---------------------------------------------------------

struct Registration;
using RegistrationPtr = std::shared_ptr<Registration>;

// The bind step a connection from a class socket asks for: on success the
// class object (referenced) and its apartment. A single-use class stops
// listening once its object went out.
HRESULT BindRegistration(const RegistrationPtr& reg, REFCLSID clsid, IUnknown** obj, ApartmentPtr* apt);
// Whether the registration still hands out new objects.
bool RegistrationServing(const RegistrationPtr& reg);

// Serves a connection accepted from a registration's socket until it ends.
void ServeClassConnection(int fd, RegistrationPtr reg);

// ---- Client side ---------------------------------------------------------

// Connects to (starting when needed) the server of clsid and binds its class
// object as riid.
HRESULT ActivateClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// Builds the proxy for a bound connection. Takes the descriptor. served is
// the interface facet 0 carries; requested the one to hand out.
HRESULT MakeProxy(int fd, REFIID served, REFIID requested, const CLSID* activated, void** ppv);

// Whether a client may ask for iid at all: the built-in interfaces, or one a
// registered type library describes.
bool ClientCanMarshal(REFIID iid);

// ---- Helpers -------------------------------------------------------------

std::string GuidText(REFGUID g);  // braced, upper case
std::string ComFolder();          // <state root>/com, mode 0700

}  // namespace kestrel::marshal

extern "C" {
__attribute__((visibility("hidden"))) void kestrel_marshal_thunks();
__attribute__((visibility("hidden"))) HRESULT kestrel_marshal_dispatch(unsigned slot, const std::uint64_t* regs,
                                                                       const std::uint8_t* stack);
}
