// Interface descriptions for marshalling, read from the registered type
// library that HKCR\Interface\{IID}\TypeLib names.
#include <cxxabi.h>

#include <map>
#include <mutex>

#include "kestrel/utf.h"
#include "com_util.h"
#include "marshal.h"

namespace kestrel::marshal {

// Each pointer owns a reference of its own, even when both name the same object, as Describe
// arranges.
InterfaceDesc::~InterfaceDesc()
{
    if (funcInfo)
        funcInfo->Release();
    if (dispInfo)
        dispInfo->Release();
}

namespace {

// Owns one COM reference and releases it at the end of the scope. It cannot be copied, so the
// reference is not released twice.
template <class T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
    // Meant for passing an empty ComRef as an out parameter; a pointer already held would be
    // overwritten without being released.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    // Hands the reference over to the caller, so the destructor has nothing left to release.
    T* Detach()
    {
        T* d = p;
        p = nullptr;
        return d;
    }
};

// Pairs GetTypeAttr with ReleaseTypeAttr. The type info is borrowed without an AddRef and must
// outlive this object. Test it before using the arrow, as a failed read leaves a null pointer.
class TypeAttr {
public:
    explicit TypeAttr(ITypeInfo* ti) : ti_(ti)
    {
        if (FAILED(ti->GetTypeAttr(&attr_)))
            attr_ = nullptr;
    }
    ~TypeAttr()
    {
        if (attr_)
            ti_->ReleaseTypeAttr(attr_);
    }
    TypeAttr(const TypeAttr&) = delete;
    TypeAttr& operator=(const TypeAttr&) = delete;
    const TYPEATTR* operator->() const { return attr_; }
    explicit operator bool() const { return attr_ != nullptr; }

private:
    ITypeInfo* ti_;
    TYPEATTR* attr_ = nullptr;
};

// Pairs a register class with a size in 8-byte words. The choice has to match the SlotArg kinds
// HandleCall uses: a byRef parameter is one integer word whatever it points to, and a by-value
// VARIANT of 24 bytes is three words in memory.
ArgClass ClassOf(const ParamDesc& p)
{
    if (p.byRef)
        return {ArgClass::Integer, 1};
    switch (p.vt) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return {ArgClass::Sse, 1};
    case VT_VARIANT:
        return {ArgClass::Memory, sizeof(VARIANT) / 8};
    default:
        return {ArgClass::Integer, 1};
    }
}

// The base type a type description comes down to: enums travel as 32-bit
// integers, aliases as what they name, one level of pointer as byRef.
bool ResolveType(ITypeInfo* ti, const TYPEDESC& td, bool pointerAllowed, ParamDesc* out, int depth = 0)
{
    // Stops a chain of aliases that leads back to itself.
    if (depth > 8)
        return false;
    if (td.vt == VT_PTR) {
        // A second level of pointer is refused: BSTR* resolves to VT_BSTR with byRef set, while
        // BSTR** makes the method unsupported.
        if (!pointerAllowed || !td.lptdesc)
            return false;
        out->byRef = true;
        return ResolveType(ti, *td.lptdesc, false, out, depth + 1);
    }
    if (td.vt == VT_USERDEFINED) {
        ComRef<ITypeInfo> ref;
        if (FAILED(ti->GetRefTypeInfo(td.hreftype, &ref)) || !ref.p)
            return false;
        TypeAttr attr(ref.p);
        if (!attr)
            return false;
        if (attr->typekind == TKIND_ENUM) {
            out->vt = VT_I4;
            return true;
        }
        // The alias is followed in the type info it came from, because its own references are
        // relative to that one. An alias may name a pointer, provided none has been passed yet.
        if (attr->typekind == TKIND_ALIAS)
            return ResolveType(ref.p, attr->tdescAlias, pointerAllowed, out, depth + 1);
        return false;
    }
    // VT_HRESULT has a scalar size and would pass as a wire type, but it is accepted only as a
    // return type.
    if (!IsWireType(td.vt) || td.vt == VT_HRESULT)
        return false;
    out->vt = td.vt;
    return true;
}

// A method with a type that cannot travel is still recorded, with supported cleared. Its slot
// stays known, and HandleCall can answer E_NOTIMPL instead of treating it as missing.
MethodDesc DescribeMethod(ITypeInfo* ti, const FUNCDESC& fd)
{
    MethodDesc m;
    m.present = true;
    m.supported = true;
    VARTYPE ret = fd.elemdescFunc.tdesc.vt;
    // Apart from void, these are all 32 bits wide, so they fit the result field of a reply.
    switch (ret) {
    case VT_HRESULT:
    case VT_VOID:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        m.ret = ret;
        break;
    default:
        m.ret = VT_HRESULT;
        m.supported = false;
    }
    std::vector<ArgClass> classes;
    for (SHORT i = 0; i < fd.cParams; ++i) {
        const ELEMDESC& e = fd.lprgelemdescParam[i];
        ParamDesc p;
        if (!ResolveType(ti, e.tdesc, true, &p))
            m.supported = false;
        USHORT flags = e.paramdesc.wParamFlags;
        bool in = (flags & PARAMFLAG_FIN) != 0;
        bool out = (flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) != 0;
        // With neither direction given, the parameter is taken as in.
        if (!in && !out)
            in = true;
        // A by-value argument cannot bring anything back, whatever its flags say.
        if (!p.byRef) {
            in = true;
            out = false;
        }
        p.in = in;
        p.out = out;
        m.params.push_back(p);
        classes.push_back(ClassOf(p));
    }
    m.places = LayoutArgs(classes);
    // The stack area ends where the furthest argument ends. A three-word VARIANT at index 0 and an
    // integer at index 3 give max(0 + 3, 3 + 1), so 4 words.
    for (std::size_t i = 0; i < m.places.size(); ++i)
        if (m.places[i].where == ArgPlace::Stack)
            m.stackWords = std::max(m.stackWords, m.places[i].index + classes[i].words);
    return m;
}

// Adds the methods of ti and its bases, by slot.
HRESULT Collect(ITypeInfo* ti, InterfaceDesc* desc, int depth)
{
    if (depth > 16)
        return E_NOINTERFACE;
    TypeAttr attr(ti);
    if (!attr)
        return E_NOINTERFACE;
    // The recursion ends here or at IDispatch below. The count set is where the first derived
    // interface starts its own methods.
    if (attr->guid == IID_IUnknown) {
        desc->slotCount = 3;
        return S_OK;
    }
    if (attr->guid == IID_IDispatch) {
        desc->slotCount = 7;
        desc->dispatch = true;
        return S_OK;
    }
    if (attr->typekind != TKIND_INTERFACE)
        return E_NOINTERFACE;
    desc->slotCount = 3;
    if (attr->cImplTypes > 0) {
        HREFTYPE href = 0;
        ComRef<ITypeInfo> base;
        if (FAILED(ti->GetRefTypeOfImplType(0, &href)) || FAILED(ti->GetRefTypeInfo(href, &base)) || !base.p)
            return E_NOINTERFACE;
        // Bases go first: slotCount then holds the first slot of this interface, and the names end
        // up ordered from base to derived, as ProxyTypeInfo needs them.
        HRESULT hr = Collect(base.p, desc, depth + 1);
        if (FAILED(hr))
            return hr;
    }
    BSTR name = nullptr;
    if (FAILED(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) || !name)
        return E_NOINTERFACE;
    desc->names.push_back(ToUtf8(name));
    SysFreeString(name);
    unsigned first = desc->slotCount;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* fd = nullptr;
        if (FAILED(ti->GetFuncDesc(i, &fd)) || !fd)
            return E_NOINTERFACE;
        // oVft is the byte offset in the method table; a description that
        // leaves it out gets declaration order.
        unsigned slot = first + i;
        // On a 64-bit build an offset of 64 gives slot 8. An offset that is not a whole number of
        // pointers, or that falls into the base's slots, is ignored in favour of declaration
        // order.
        if (fd->oVft > 0 && fd->oVft % sizeof(void*) == 0 && fd->oVft / sizeof(void*) >= first)
            slot = static_cast<unsigned>(fd->oVft / sizeof(void*));
        // Everything needed is copied out here, as the description is released on the next line.
        MethodDesc m = DescribeMethod(ti, *fd);
        ti->ReleaseFuncDesc(fd);
        if (slot >= kMaxSlots)
            return E_NOINTERFACE;
        // An offset may skip slots; those in between get a default MethodDesc.
        if (desc->methods.size() <= slot)
            desc->methods.resize(slot + 1);
        desc->methods[slot] = std::move(m);
        desc->slotCount = std::max(desc->slotCount, slot + 1);
    }
    return S_OK;
}

// Run-time type information for a proxy's method table, so that checks of
// an object's dynamic type (the undefined-behaviour sanitizer's) find the
// interface they expect: a class named as the type library names the
// interface (in the global namespace, as generated headers declare it), derived
// from its bases down to IDispatch or IUnknown. Made once per name, kept for
// the life of the process.
const std::type_info* ProxyTypeInfo(const std::vector<std::string>& names, bool dispatch)
{
    struct Made {
        std::string name;  // what the type information points at
        std::unique_ptr<abi::__si_class_type_info> info;
    };
    static std::mutex lock;
    static auto* made = new std::map<std::string, Made>;
    const std::type_info* base = dispatch ? &typeid(IDispatch) : &typeid(IUnknown);
    std::lock_guard<std::mutex> hold(lock);
    // The key is the whole chain, so the same interface name under different bases gets separate
    // type information.
    std::string key = base->name();
    for (const std::string& name : names) {
        key += "/" + name;
        auto it = made->find(key);
        if (it == made->end()) {
            // The name is mangled as a length and the text, so IFoo becomes 4IFoo. The entry goes
            // into the map before the type information is built, because that keeps a pointer to
            // the characters and a map entry does not move.
            it = made->emplace(key, Made{std::to_string(name.size()) + name, nullptr}).first;
            it->second.info = std::make_unique<abi::__si_class_type_info>(
                it->second.name.c_str(), static_cast<const abi::__class_type_info*>(base));
        }
        base = it->second.info.get();
    }
    return base;
}

}  // namespace

namespace {

// Does the lookup without the cache. Nothing is written to *out unless the whole description
// succeeds.
HRESULT Describe(REFIID iid, std::shared_ptr<const InterfaceDesc>* out)
{
    ComRef<ITypeInfo> found;
    if (FAILED(GetTypeInfoOfIID(iid, &found)) || !found.p)
        return E_NOINTERFACE;

    auto desc = std::make_shared<InterfaceDesc>();
    desc->iid = iid;
    {
        // The attributes borrow the raw pointer in found. Detach below moves that reference into
        // desc, which outlives this block, so the pointer stays valid until they are released.
        TypeAttr attr(found.p);
        if (!attr)
            return E_NOINTERFACE;
        HREFTYPE href = 0;
        ITypeInfo* other = nullptr;
        if (attr->typekind == TKIND_DISPATCH) {
            // Only a dual interface has a method table to call.
            if (!(attr->wTypeFlags & TYPEFLAG_FDUAL))
                return E_NOINTERFACE;
            // Index -1 asks a dual dispinterface for its other half, the interface that describes
            // the method table.
            if (FAILED(found->GetRefTypeOfImplType(static_cast<UINT>(-1), &href)) ||
                FAILED(found->GetRefTypeInfo(href, &other)) || !other)
                return E_NOINTERFACE;
            desc->dispInfo = found.Detach();
            desc->funcInfo = other;
        } else if (attr->typekind == TKIND_INTERFACE) {
            desc->funcInfo = found.Detach();
            // Here the direction is reversed, and the -1 reference leads to the dispinterface
            // half. Lacking one is no error.
            if ((attr->wTypeFlags & TYPEFLAG_FDUAL) &&
                SUCCEEDED(desc->funcInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &href)) &&
                SUCCEEDED(desc->funcInfo->GetRefTypeInfo(href, &other)) && other) {
                desc->dispInfo = other;
            } else {
                desc->dispInfo = desc->funcInfo;
                // The destructor releases both pointers, so the shared object needs a second
                // reference.
                desc->dispInfo->AddRef();
            }
        } else {
            return E_NOINTERFACE;
        }
    }
    HRESULT hr = Collect(desc->funcInfo, desc.get(), 0);
    if (FAILED(hr))
        return hr;
    // Covers the slots that no method filled, so an index below slotCount can be used directly.
    desc->methods.resize(desc->slotCount);
    desc->rtti = ProxyTypeInfo(desc->names, desc->dispatch);
    *out = std::move(desc);
    return S_OK;
}

struct DescriptionCache {
    std::mutex lock;
    std::map<std::u16string, std::shared_ptr<const InterfaceDesc>> byIid;
};

DescriptionCache& Descriptions()
{
    // Not destroyed at exit, so detached connection threads can still use it while the process
    // shuts down.
    static auto* cache = new DescriptionCache;
    return *cache;
}

}  // namespace

// Every activation and proxy asks, so what was found is kept; what was not
// found is looked up again, as the type library may be registered meanwhile.
HRESULT DescribeInterface(REFIID iid, std::shared_ptr<const InterfaceDesc>* out)
{
    *out = nullptr;
    // These have no cached description; AddFacet and ClientCanMarshal deal with them by IID.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IClassFactory)
        return E_NOINTERFACE;
    DescriptionCache& cache = Descriptions();
    std::u16string key = kestrel::com::GuidText(iid);
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        auto it = cache.byIid.find(key);
        if (it != cache.byIid.end()) {
            *out = it->second;
            return S_OK;
        }
    }
    std::shared_ptr<const InterfaceDesc> found;
    // Runs without the lock, so a slow type library does not hold up other lookups. Two threads
    // may describe the same interface at once; emplace then keeps the first result and both get
    // that one.
    HRESULT hr = Describe(iid, &found);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> hold(cache.lock);
    *out = cache.byIid.emplace(key, std::move(found)).first->second;
    return S_OK;
}

// Asks the object itself which interface it implements, so it has to run in the object's
// apartment.
HRESULT DualOfDispatch(IDispatch* disp, IID* iid)
{
    UINT count = 0;
    if (FAILED(disp->GetTypeInfoCount(&count)) || count == 0)
        return E_NOINTERFACE;
    ComRef<ITypeInfo> ti;
    if (FAILED(disp->GetTypeInfo(0, 0, &ti)) || !ti.p)
        return E_NOINTERFACE;
    TypeAttr attr(ti.p);
    if (!attr)
        return E_NOINTERFACE;
    // A plain interface is accepted without looking at the dual flag; AddFacet then checks that
    // its description reaches IDispatch.
    bool dual = attr->typekind == TKIND_INTERFACE ||
                (attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL));
    if (!dual)
        return E_NOINTERFACE;
    *iid = attr->guid;
    return S_OK;
}

// For other interfaces this does the full lookup, and a success stays cached for the proxy that
// follows.
bool ClientCanMarshal(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IClassFactory)
        return true;
    std::shared_ptr<const InterfaceDesc> desc;
    return SUCCEEDED(DescribeInterface(iid, &desc));
}

}  // namespace kestrel::marshal

void kestrel::com::ForgetInterfaceDescriptions()
{
    auto& cache = kestrel::marshal::Descriptions();
    std::lock_guard<std::mutex> hold(cache.lock);
    // Drops only the cache's own references. Facets that hold a description keep it until they are
    // released.
    cache.byIid.clear();
}
