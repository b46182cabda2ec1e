// The client side: a proxy stands for an object of another process. It is
// one identity (IUnknown) over one connection, with a facet per interface
// asked for. A facet's method table holds thunks that marshal the caller's
// arguments by the interface's type library and wait for the reply; its
// IDispatch part answers from the type information and invokes through it, so
// a late-bound call reaches the same marshalled slot.
#include <atomic>
#include <mutex>

#include "marshal.h"

namespace kestrel::marshal {

namespace {

// A connection carrying one request at a time.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    ~Channel() { CloseFd(fd_); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // S_OK when a reply frame came back; its first byte is kMsgReply.
    HRESULT Transact(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>* reply,
                     int* passedFd = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (passedFd)
            *passedFd = -1;
        if (broken_)
            return RPC_E_DISCONNECTED;
        if (!SendFrame(fd_, request)) {
            broken_ = true;
            return RPC_E_DISCONNECTED;
        }
        Recv got = RecvFrame(fd_, reply, passedFd);
        if (got != Recv::Ok || reply->empty() || (*reply)[0] != kMsgReply) {
            broken_ = true;
            if (passedFd) {
                CloseFd(*passedFd);
                *passedFd = -1;
            }
            return got == Recv::Closed ? RPC_E_DISCONNECTED : RPC_E_INVALID_DATAPACKET;
        }
        return S_OK;
    }

    // A reply that made no sense: the peer is not to be trusted further.
    void Break()
    {
        std::lock_guard<std::mutex> lock(m_);
        broken_ = true;
    }

private:
    int fd_;
    std::mutex m_;
    bool broken_ = false;
};

class ProxyManager;
struct FacetData;

// What the caller holds: a method-table pointer, then our data.
struct FacetObj {
    const void* const* vptr;
    FacetData* data;
};

struct FacetData {
    FacetObj obj{};
    ProxyManager* manager = nullptr;
    std::uint32_t id = 0;
    IID iid{};
    std::shared_ptr<const InterfaceDesc> desc;  // null for IClassFactory
    std::vector<const void*> table;  // two header words, then the slots
};

FacetObj* Self(void* p) { return static_cast<FacetObj*>(p); }

class ProxyManager final : public IUnknown {
public:
    ProxyManager(int fd, const CLSID* activated) : channel_(fd)
    {
        if (activated) {
            activated_ = true;
            clsid_ = *activated;
        }
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT AddFacet(REFIID served, std::uint32_t id, REFIID alias, FacetObj** out);
    HRESULT Call(FacetData* f, unsigned slot, const std::uint64_t* regs, const std::uint8_t* stack);
    HRESULT Create(FacetData* f, REFIID riid, void** ppv);
    HRESULT Lock(FacetData* f, BOOL lock);

    bool activated_ = false;
    CLSID clsid_{};

private:
    ~ProxyManager() = default;
    FacetData* FindLocked(REFIID iid);

    std::atomic<ULONG> refs_{1};
    Channel channel_;
    std::mutex m_;
    std::vector<std::unique_ptr<FacetData>> facets_;
    std::vector<std::pair<IID, FacetData*>> aliases_;
};

// ---- Method-table entries that are not thunks ------------------------------

HRESULT FacetQueryInterface(void* self, REFIID riid, void** ppv)
{
    return Self(self)->data->manager->QueryInterface(riid, ppv);
}

ULONG FacetAddRef(void* self) { return Self(self)->data->manager->AddRef(); }

ULONG FacetRelease(void* self) { return Self(self)->data->manager->Release(); }

HRESULT FacetGetTypeInfoCount(void* self, UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT FacetGetTypeInfo(void* self, UINT index, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    *info = Self(self)->data->desc->dispInfo;
    (*info)->AddRef();
    return S_OK;
}

HRESULT FacetGetIDsOfNames(void* self, REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    return Self(self)->data->desc->funcInfo->GetIDsOfNames(names, count, ids);
}

HRESULT FacetInvoke(void* self, DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, UINT* argErr)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    return Self(self)->data->desc->funcInfo->Invoke(self, member, flags, params, result, excep, argErr);
}

HRESULT FacetLockServer(void* self, BOOL lock)
{
    FacetData* f = Self(self)->data;
    return f->manager->Lock(f, lock);
}

bool IsOurFacet(void* p)
{
    return p && Self(p)->vptr[0] == reinterpret_cast<const void*>(&FacetQueryInterface);
}

HRESULT FacetCreateInstance(void* self, IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!ClientCanMarshal(riid))
        return E_NOINTERFACE;
    FacetData* f = Self(self)->data;
    HRESULT hr = f->manager->Create(f, riid, ppv);
    if ((hr == CO_E_SERVER_STOPPING || hr == RPC_E_DISCONNECTED) && f->manager->activated_) {
        // The server is on its way out: ask the next one, once.
        void* fresh = nullptr;
        if (SUCCEEDED(ActivateClassObject(f->manager->clsid_, IID_IClassFactory, &fresh)) && fresh) {
            if (IsOurFacet(fresh)) {
                FacetData* other = Self(fresh)->data;
                hr = other->manager->Create(other, riid, ppv);
            } else {
                hr = static_cast<IClassFactory*>(fresh)->CreateInstance(nullptr, riid, ppv);
            }
            static_cast<IUnknown*>(fresh)->Release();
        }
    }
    return hr;
}

template <class F>
const void* Entry(F f)
{
    return reinterpret_cast<const void*>(f);
}

std::unique_ptr<FacetData> BuildFacet(ProxyManager* manager, REFIID iid, std::uint32_t id,
                                      std::shared_ptr<const InterfaceDesc> desc)
{
    auto f = std::make_unique<FacetData>();
    f->manager = manager;
    f->id = id;
    f->iid = iid;
    f->desc = std::move(desc);
    unsigned slots = f->desc ? f->desc->slotCount : 5;
    f->table.assign(2 + slots, nullptr);
    // The two words before the entries: offset to the top (0) and the type information.
    f->table[1] = f->desc ? static_cast<const void*>(f->desc->rtti) : static_cast<const void*>(&typeid(IClassFactory));
    const void** t = f->table.data() + 2;
    t[0] = Entry(&FacetQueryInterface);
    t[1] = Entry(&FacetAddRef);
    t[2] = Entry(&FacetRelease);
    unsigned next = 3;
    if (!f->desc) {
        t[3] = Entry(&FacetCreateInstance);
        t[4] = Entry(&FacetLockServer);
        next = 5;
    } else if (f->desc->dispatch) {
        t[3] = Entry(&FacetGetTypeInfoCount);
        t[4] = Entry(&FacetGetTypeInfo);
        t[5] = Entry(&FacetGetIDsOfNames);
        t[6] = Entry(&FacetInvoke);
        next = 7;
    }
    const auto* thunks = reinterpret_cast<const unsigned char*>(&kestrel_marshal_thunks);
    for (unsigned s = next; s < slots; ++s)
        t[s] = thunks + 16 * s;
    f->obj.vptr = t;
    f->obj.data = f.get();
    return f;
}

// ---- The manager -----------------------------------------------------------

FacetData* ProxyManager::FindLocked(REFIID iid)
{
    for (auto& f : facets_)
        if (f->iid == iid)
            return f.get();
    for (auto& [alias, f] : aliases_)
        if (alias == iid)
            return f;
    return nullptr;
}

HRESULT ProxyManager::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        AddRef();
        *ppv = static_cast<IUnknown*>(this);
        return S_OK;
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        if (FacetData* f = FindLocked(riid)) {
            AddRef();
            *ppv = &f->obj;
            return S_OK;
        }
    }
    if (!ClientCanMarshal(riid))
        return E_NOINTERFACE;
    Writer w;
    w.Put<std::uint8_t>(kMsgQueryInterface);
    w.PutGuid(riid);
    std::vector<std::uint8_t> reply;
    HRESULT hr = channel_.Transact(w.Bytes(), &reply);
    if (FAILED(hr))
        return hr;
    Reader r(reply);
    std::uint8_t type = 0;
    std::int32_t result = 0;
    if (!r.Get(&type) || !r.Get(&result)) {
        channel_.Break();
        return RPC_E_INVALID_DATAPACKET;
    }
    if (FAILED(result))
        return result;
    IID served{};
    std::uint32_t id = 0;
    if (!r.GetGuid(&served) || !r.Get(&id) || !r.AtEnd() || served == IID_IUnknown) {
        channel_.Break();
        return RPC_E_INVALID_DATAPACKET;
    }
    FacetObj* obj = nullptr;
    hr = AddFacet(served, id, riid, &obj);
    if (FAILED(hr))
        return hr;
    AddRef();
    *ppv = obj;
    return S_OK;
}

HRESULT ProxyManager::AddFacet(REFIID served, std::uint32_t id, REFIID alias, FacetObj** out)
{
    std::shared_ptr<const InterfaceDesc> desc;
    if (served != IID_IClassFactory) {
        if (FAILED(DescribeInterface(served, &desc)))
            return E_NOINTERFACE;
        if (alias == IID_IDispatch && !desc->dispatch)
            return E_NOINTERFACE;
    }
    std::lock_guard<std::mutex> lock(m_);
    FacetData* f = FindLocked(served);
    if (!f) {
        facets_.push_back(BuildFacet(this, served, id, std::move(desc)));
        f = facets_.back().get();
    }
    if (alias != served && !FindLocked(alias))
        aliases_.emplace_back(alias, f);
    *out = &f->obj;
    return S_OK;
}

HRESULT ProxyManager::Call(FacetData* f, unsigned slot, const std::uint64_t* regs, const std::uint8_t* stack)
{
    const InterfaceDesc& d = *f->desc;
    if (slot >= d.slotCount || !d.methods[slot].present || !d.methods[slot].supported)
        return E_NOTIMPL;
    const MethodDesc& m = d.methods[slot];
    std::size_t n = m.params.size();

    // Where the caller put each argument, and for pointers what they point to.
    std::vector<const void*> at(n);
    std::vector<void*> ptrs(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        const ArgPlace& place = m.places[i];
        switch (place.where) {
        case ArgPlace::IntReg:
            at[i] = &regs[place.index];
            break;
        case ArgPlace::SseReg:
            at[i] = &regs[kIntRegs + place.index];
            break;
        case ArgPlace::Stack:
            at[i] = stack + 8 * place.index;
            break;
        }
        if (m.params[i].byRef)
            std::memcpy(&ptrs[i], at[i], sizeof(void*));
    }
    // Pure [out] values never hold garbage after a failed call.
    auto clearOuts = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            const ParamDesc& p = m.params[i];
            if (!p.byRef || !p.out || p.in || !ptrs[i])
                continue;
            if (p.vt == VT_BSTR)
                *static_cast<BSTR*>(ptrs[i]) = nullptr;
            else if (p.vt == VT_VARIANT)
                VariantInit(static_cast<VARIANT*>(ptrs[i]));
            else
                std::memset(ptrs[i], 0, ScalarSize(p.vt));
        }
    };

    Writer w;
    w.Put<std::uint8_t>(kMsgCall);
    w.Put<std::uint32_t>(f->id);
    w.Put<std::uint16_t>(static_cast<std::uint16_t>(slot));
    w.Put<std::uint16_t>(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDesc& p = m.params[i];
        bool ok = true;
        if (p.byRef) {
            w.Put<std::uint8_t>(ptrs[i] ? 1 : 0);
            if (ptrs[i] && p.in)
                ok = EncodeValue(w, p.vt, ptrs[i]);
        } else {
            ok = EncodeValue(w, p.vt, at[i]);
        }
        if (!ok) {
            clearOuts();
            return DISP_E_BADVARTYPE;
        }
    }

    std::vector<std::uint8_t> reply;
    HRESULT hr = channel_.Transact(w.Bytes(), &reply);
    if (FAILED(hr)) {
        clearOuts();
        return hr;
    }
    Reader r(reply);
    std::uint8_t type = 0, hasOuts = 0;
    std::int32_t result = 0;
    std::vector<Box> outs(n);
    bool good = r.Get(&type) && r.Get(&result) && r.Get(&hasOuts) && hasOuts <= 1;
    for (std::size_t i = 0; good && hasOuts && i < n; ++i) {
        const ParamDesc& p = m.params[i];
        if (!p.byRef || !p.out)
            continue;
        std::uint8_t present = 0;
        good = r.Get(&present) && present == (ptrs[i] ? 1 : 0);
        if (good && present)
            good = DecodeValue(r, p.vt, outs[i].bytes);
    }
    if (!good || !r.AtEnd()) {
        for (std::size_t i = 0; i < n; ++i)
            FreeValue(m.params[i].vt, outs[i].bytes);
        channel_.Break();
        clearOuts();
        return RPC_E_INVALID_DATAPACKET;
    }
    if (!hasOuts) {
        clearOuts();
        return result;
    }
    // The callee's side of [in, out] owns what the caller passed: it is
    // replaced by what came back.
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDesc& p = m.params[i];
        if (!p.byRef || !p.out || !ptrs[i])
            continue;
        if (p.vt == VT_BSTR) {
            auto* target = static_cast<BSTR*>(ptrs[i]);
            if (p.in)
                SysFreeString(*target);
            std::memcpy(target, outs[i].bytes, sizeof(BSTR));
        } else if (p.vt == VT_VARIANT) {
            auto* target = static_cast<VARIANT*>(ptrs[i]);
            if (p.in)
                VariantClear(target);
            std::memcpy(target, outs[i].bytes, sizeof(VARIANT));
        } else {
            std::memcpy(ptrs[i], outs[i].bytes, ScalarSize(p.vt));
        }
    }
    return result;
}

HRESULT ProxyManager::Create(FacetData* f, REFIID riid, void** ppv)
{
    Writer w;
    w.Put<std::uint8_t>(kMsgCreateInstance);
    w.Put<std::uint32_t>(f->id);
    w.PutGuid(riid);
    std::vector<std::uint8_t> reply;
    int fd = -1;
    HRESULT hr = channel_.Transact(w.Bytes(), &reply, &fd);
    if (FAILED(hr))
        return hr;
    Reader r(reply);
    std::uint8_t type = 0;
    std::int32_t result = 0;
    IID served{};
    if (!r.Get(&type) || !r.Get(&result)) {
        CloseFd(fd);
        channel_.Break();
        return RPC_E_INVALID_DATAPACKET;
    }
    if (FAILED(result)) {
        CloseFd(fd);
        return result;
    }
    if (!r.GetGuid(&served) || !r.AtEnd() || fd < 0) {
        CloseFd(fd);
        channel_.Break();
        return RPC_E_INVALID_DATAPACKET;
    }
    return MakeProxy(fd, served, riid, nullptr, ppv);
}

HRESULT ProxyManager::Lock(FacetData* f, BOOL lock)
{
    Writer w;
    w.Put<std::uint8_t>(kMsgLockServer);
    w.Put<std::uint32_t>(f->id);
    w.Put<std::uint8_t>(lock ? 1 : 0);
    std::vector<std::uint8_t> reply;
    HRESULT hr = channel_.Transact(w.Bytes(), &reply);
    if (FAILED(hr))
        return hr;
    Reader r(reply);
    std::uint8_t type = 0;
    std::int32_t result = 0;
    if (!r.Get(&type) || !r.Get(&result) || !r.AtEnd()) {
        channel_.Break();
        return RPC_E_INVALID_DATAPACKET;
    }
    return result;
}

}  // namespace

HRESULT MakeProxy(int fd, REFIID served, REFIID requested, const CLSID* activated, void** ppv)
{
    *ppv = nullptr;
    ProxyManager* manager = nullptr;
    try {
        manager = new ProxyManager(fd, activated);
    } catch (...) {
        CloseFd(fd);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = S_OK;
    if (served != IID_IUnknown) {
        FacetObj* facet = nullptr;
        hr = manager->AddFacet(served, 0, requested, &facet);
    }
    if (SUCCEEDED(hr))
        hr = manager->QueryInterface(requested, ppv);
    manager->Release();
    return hr;
}

}  // namespace kestrel::marshal

extern "C" __attribute__((visibility("hidden"), used)) HRESULT kestrel_marshal_dispatch(unsigned slot,
                                                                                     const std::uint64_t* regs,
                                                                                     const std::uint8_t* stack)
{
    using namespace kestrel::marshal;
    auto* self = reinterpret_cast<FacetObj*>(regs[0]);
    return self->data->manager->Call(self->data, slot, regs, stack);
}
