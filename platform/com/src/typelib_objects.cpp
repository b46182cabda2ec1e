// ITypeLib and ITypeInfo over a parsed library, and the standard library
// (IUnknown, IDispatch, GUID) that every library refers to.
#include <cstring>

#include "typelib_objects.h"

namespace kestrel::com::tlb {

namespace {

// Serves a parsed LibraryDef through ITypeLib and ITypeInfo. TypeLibImpl makes one TypeInfoImpl
// per type, and a second one, the twin, for the interface view of a dual interface; Build then
// resolves names in passes, because types may refer to each other in either direction. Types point
// to each other by HREFTYPE numbers, which RefOf makes and At turns back into objects. Names and
// references that a library does not own go on to a shared standard library, parsed once from text
// held here. The type descriptions have no count of their own: they live and die with their
// library.
constexpr HREFTYPE kStandardRefs = 0xFFFF0000;

// The standard library in the same text form as any other.
constexpr const char kStandardText[] = R"(KTLB 1
library uuid={00020430-0000-0000-C000-000000000046} version=2.0 name="stdole" doc="OLE Automation"
type kind=interface uuid={00000000-0000-0000-C000-000000000046} flags=0x10 name="IUnknown"
func id=0x60000000 flags=1 slot=0 name="QueryInterface" ret=hresult
param name="riid" flags=1 type=ptr(ref(GUID))
param name="ppvObj" flags=2 type=ptr(ptr(void))
func id=0x60000001 flags=1 slot=1 name="AddRef" ret=ui4
func id=0x60000002 flags=1 slot=2 name="Release" ret=ui4
end
type kind=interface uuid={00020400-0000-0000-C000-000000000046} flags=0x1010 name="IDispatch"
impl ref=IUnknown
func id=0x60010000 flags=1 slot=3 name="GetTypeInfoCount" ret=hresult
param name="pctinfo" flags=2 type=ptr(uint)
func id=0x60010001 flags=1 slot=4 name="GetTypeInfo" ret=hresult
param name="itinfo" flags=1 type=uint
param name="lcid" flags=1 type=ui4
param name="pptinfo" flags=2 type=ptr(ptr(void))
func id=0x60010002 flags=1 slot=5 name="GetIDsOfNames" ret=hresult
param name="riid" flags=1 type=ptr(ref(GUID))
param name="rgszNames" flags=1 type=ptr(ptr(i1))
param name="cNames" flags=1 type=uint
param name="lcid" flags=1 type=ui4
param name="rgdispid" flags=2 type=ptr(i4)
func id=0x60010003 flags=1 slot=6 name="Invoke" ret=hresult
param name="dispidMember" flags=1 type=i4
param name="riid" flags=1 type=ptr(ref(GUID))
param name="lcid" flags=1 type=ui4
param name="wFlags" flags=1 type=ui2
param name="pdispparams" flags=1 type=ptr(void)
param name="pvarResult" flags=2 type=ptr(variant)
param name="pexcepinfo" flags=2 type=ptr(void)
param name="puArgErr" flags=2 type=ptr(uint)
end
type kind=record name="GUID"
end
)";

HRESULT GiveBstr(const std::u16string& s, BSTR* out)
{
    // A null out means the caller does not want this string, which is no error.
    if (!out)
        return S_OK;
    *out = MakeBstr(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// --- TypeInfoImpl -------------------------------------------------------------

TypeInfoImpl::TypeInfoImpl(TypeLibImpl* lib, const TypeDef* def, UINT index, bool interfaceView)
    : lib_(lib), def_(def), index_(index), interfaceView_(interfaceView),
      dualDispatch_(!interfaceView && def->kind == TKIND_INTERFACE && (def->flags & TYPEFLAG_FDUAL))
{
    attr_.guid = def->guid;
    attr_.lcid = lib->Def().lcid;
    attr_.memidConstructor = MEMBERID_NIL;
    attr_.memidDestructor = MEMBERID_NIL;
    // A dual interface is described twice. The main object, built with interfaceView false,
    // presents itself as a dispatch interface, while its twin keeps TKIND_INTERFACE with the
    // vtable layout. Later code tests attr_.typekind for how the object appears and def_->kind for
    // what the library text says.
    attr_.typekind = dualDispatch_ ? TKIND_DISPATCH : def->kind;
    attr_.wTypeFlags = def->flags;
    attr_.wMajorVerNum = def->major;
    attr_.wMinorVerNum = def->minor;
    attr_.cbAlignment = def->kind == TKIND_ENUM ? 4 : 8;
    attr_.cbSizeInstance = def->kind == TKIND_ENUM ? 4 : def->kind == TKIND_RECORD ? 0 : sizeof(void*);
    attr_.tdescAlias.vt = VT_EMPTY;
}

STDMETHODIMP TypeInfoImpl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A type description lives as long as its library: they share one count.
STDMETHODIMP_(ULONG) TypeInfoImpl::AddRef() { return lib_->AddRef(); }
// Dropping the last reference deletes the library and this object with it, so nothing here may be
// touched afterwards.
STDMETHODIMP_(ULONG) TypeInfoImpl::Release() { return lib_->Release(); }

HREFTYPE TypeInfoImpl::SelfRef() const { return lib_->RefOf(this); }

TypeInfoImpl* TypeInfoImpl::Resolve(HREFTYPE ref) const { return lib_->At(ref); }

// Gives the interface this one derives from, or null at the root. The test uses the presented
// kind, so the dispatch view of a dual has no base: its function list already holds the inherited
// members, and the lookups that climb through Base stop there.
TypeInfoImpl* TypeInfoImpl::Base() const
{
    if (attr_.typekind != TKIND_INTERFACE || impls_.empty())
        return nullptr;
    return Resolve(impls_[0].first);
}

// Slot numbers count inherited slots too, so the highest own slot plus one is the size of the
// whole table: IDispatch has slots 3 to 6, which gives 7. An interface that adds no functions
// takes the size of its base.
int TypeInfoImpl::VtableSlots() const
{
    int slots = 0;
    for (const auto& f : funcs_)
        slots = std::max(slots, f->desc.oVft / int(sizeof(void*)) + 1);
    if (slots == 0)
        if (TypeInfoImpl* base = Base())
            slots = base->VtableSlots();
    return slots;
}

// Builds the chain of TYPEDESCs for a nested type: ptr(ptr(void)) fills *out with VT_PTR and adds
// two entries to typedescs_, VT_PTR and then VT_VOID. The pointers to those entries are handed out
// and kept, so typedescs_ must not move its elements as it grows. A named type becomes a reference
// number, so the library's object lists must be complete before this runs.
bool TypeInfoImpl::MakeTypeDesc(const ParsedType& type, TYPEDESC* out, std::string* error)
{
    out->vt = type.vt;
    out->lptdesc = nullptr;
    if (type.vt == VT_PTR || type.vt == VT_SAFEARRAY) {
        typedescs_.emplace_back();
        TYPEDESC* inner = &typedescs_.back();
        if (!type.inner || !MakeTypeDesc(*type.inner, inner, error))
            return false;
        out->lptdesc = inner;
    } else if (type.vt == VT_USERDEFINED) {
        TypeInfoImpl* target = lib_->FindByName(type.ref, false);
        if (!target) {
            *error = "unknown type " + ToUtf8(type.ref) + " in " + ToUtf8(def_->name);
            return false;
        }
        out->hreftype = target->SelfRef();
    }
    return true;
}

// Fills in what this type declares itself, leaving inherited members aside. Both views of a dual
// come through here, but the dispatch view stops early and gets its functions from
// BuildDispatchView. An unknown name or a second base ends the build with a message.
bool TypeInfoImpl::BuildOwn(std::string* error)
{
    for (const ImplDef& impl : def_->impls) {
        // An interface's base is its interface view; what a coclass names is
        // what clients see.
        bool asInterface = def_->kind == TKIND_INTERFACE;
        TypeInfoImpl* target = lib_->FindByName(impl.ref, asInterface);
        if (!target) {
            *error = "unknown type " + ToUtf8(impl.ref) + " implemented by " + ToUtf8(def_->name);
            return false;
        }
        impls_.emplace_back(target->SelfRef(), impl.flags);
    }
    if (dualDispatch_) {
        // The dispatch view's only implemented type is IDispatch.
        impls_.clear();
        impls_.emplace_back(lib_->RefOf(lib_->FindByName(u"IDispatch", true)), 0);
        return true;
    }
    // The dispatch view of a dual has already returned, but its twin reaches this test with the
    // same definition, so a dual with two bases is refused as well.
    if (def_->kind == TKIND_INTERFACE && impls_.size() > 1) {
        *error = ToUtf8(def_->name) + " has more than one base";
        return false;
    }
    bool dispatchKind = def_->kind == TKIND_DISPATCH;
    for (const FuncDef& f : def_->funcs) {
        auto e = std::make_unique<FuncEntry>();
        e->desc.memid = f.id;
        e->desc.funckind = dispatchKind ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
        e->desc.invkind = f.invoke;
        e->desc.callconv = CC_STDCALL;
        e->desc.oVft = static_cast<SHORT>(dispatchKind ? 0 : f.slot * int(sizeof(void*)));
        e->desc.wFuncFlags = f.flags;
        e->names.push_back(f.name);
        e->doc = f.doc;
        if (!MakeTypeDesc(f.ret, &e->desc.elemdescFunc.tdesc, error))
            return false;
        // Sized once, before addresses are taken: the FUNCDESC points at this array, and growing
        // it later would leave that pointer dangling. names runs one ahead of it, with the
        // function at 0 and parameter i at i + 1.
        e->params.resize(f.params.size());
        for (size_t i = 0; i < f.params.size(); ++i) {
            std::memset(&e->params[i], 0, sizeof(ELEMDESC));
            if (!MakeTypeDesc(f.params[i].type, &e->params[i].tdesc, error))
                return false;
            e->params[i].paramdesc.wParamFlags = f.params[i].flags;
            if (f.params[i].flags & PARAMFLAG_FOPT)
                ++e->desc.cParamsOpt;
            e->names.push_back(f.params[i].name);
        }
        e->desc.cParams = static_cast<SHORT>(e->params.size());
        e->desc.lprgelemdescParam = e->params.empty() ? nullptr : e->params.data();
        funcs_.push_back(std::move(e));
    }
    for (const VarDef& v : def_->vars) {
        auto e = std::make_unique<VarEntry>();
        e->name = v.name;
        e->doc = v.doc;
        e->desc.memid = v.id;
        e->desc.varkind = v.kind;
        e->desc.wVarFlags = v.flags;
        if (!MakeTypeDesc(v.type, &e->desc.elemdescVar.tdesc, error))
            return false;
        // The VARDESC points at the value inside the same entry, which works because the entry
        // sits on the heap and moving its unique_ptr into vars_ does not move it.
        if (v.kind == VAR_CONST) {
            e->value.vt = VT_I4;
            e->value.lVal = v.value;
            e->desc.lpvarValue = &e->value;
        }
        vars_.push_back(std::move(e));
    }
    return true;
}

// Finishes the attributes of a type and, for the dispatch view of a dual, first flattens the whole
// inheritance chain into one list. It needs BuildOwn to have run on the other types as well, since
// the chain and the vtable size are read from their functions and bases.
bool TypeInfoImpl::BuildDispatchView(std::string* error)
{
    if (!dualDispatch_) {
        attr_.cFuncs = static_cast<WORD>(funcs_.size());
        attr_.cVars = static_cast<WORD>(vars_.size());
        attr_.cImplTypes = static_cast<WORD>(impls_.size());
        if (attr_.typekind == TKIND_INTERFACE)
            attr_.cbSizeVft = static_cast<WORD>(VtableSlots() * sizeof(void*));
        else if (attr_.typekind == TKIND_DISPATCH)
            attr_.cbSizeVft = 7 * sizeof(void*);
        return true;
    }
    // Every member of the chain, root first, as dispatch members; a member
    // whose last parameter is [retval] shows that as its result.
    std::vector<const TypeInfoImpl*> chain;
    // Inserting at the front puts the root first, so a dual derived from IDispatch lists IUnknown,
    // IDispatch and then its own members. The size test ends a walk that would otherwise go round
    // for ever when types name each other as base; it also limits a chain to 65 levels.
    for (const TypeInfoImpl* t = twin_; t; t = t->Base()) {
        if (chain.size() > 64) {
            *error = "inheritance cycle at " + ToUtf8(def_->name);
            return false;
        }
        chain.insert(chain.begin(), t);
    }
    for (const TypeInfoImpl* t : chain) {
        for (const auto& own : t->funcs_) {
            auto e = std::make_unique<FuncEntry>();
            // The copy leaves its own names and doc empty and keeps a link to the entry that has
            // them. Its parameter array is shared with that entry too, so the original must live
            // as long as the copy.
            e->origin = own.get();
            e->desc = own->desc;
            e->desc.funckind = FUNC_DISPATCH;
            const FUNCDESC& d = own->desc;
            // Automation callers see the logical result in place of the HRESULT. A getter "hresult
            // Count([out, retval] i4* p)" becomes "i4 Count()": the pointer is taken off the last
            // parameter, its target becomes the return type and the parameter count drops from 1
            // to 0. Without such a parameter the result is void. A function that returns something
            // other than an HRESULT, such as AddRef, stays as declared.
            if (d.elemdescFunc.tdesc.vt == VT_HRESULT) {
                std::memset(&e->desc.elemdescFunc, 0, sizeof(ELEMDESC));
                e->desc.elemdescFunc.tdesc.vt = VT_VOID;
                if (d.cParams > 0 &&
                    (d.lprgelemdescParam[d.cParams - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) &&
                    d.lprgelemdescParam[d.cParams - 1].tdesc.vt == VT_PTR) {
                    e->desc.elemdescFunc.tdesc = *d.lprgelemdescParam[d.cParams - 1].tdesc.lptdesc;
                    e->desc.cParams = static_cast<SHORT>(d.cParams - 1);
                    if (e->desc.cParams == 0)
                        e->desc.lprgelemdescParam = nullptr;
                }
            }
            funcs_.push_back(std::move(e));
        }
    }
    attr_.cFuncs = static_cast<WORD>(funcs_.size());
    attr_.cVars = 0;
    attr_.cImplTypes = 1;
    attr_.cbSizeVft = 7 * sizeof(void*);
    return true;
}

// Returns the first match, own functions before inherited ones. The get and put of a property
// share one id, so this finds whichever comes first; FindFuncs collects them all.
const FuncEntry* TypeInfoImpl::FindFuncEntry(MEMBERID memid) const
{
    for (const auto& f : funcs_)
        if (f->desc.memid == memid)
            return f.get();
    if (TypeInfoImpl* base = Base())
        return base->FindFuncEntry(memid);
    return nullptr;
}

void TypeInfoImpl::FindFuncs(MEMBERID id, std::vector<const FuncEntry*>* out) const
{
    for (const auto& f : funcs_)
        if (f->desc.memid == id)
            out->push_back(f.get());
    if (TypeInfoImpl* base = Base())
        base->FindFuncs(id, out);
}

const FuncEntry* TypeInfoImpl::FindFuncByName(std::u16string_view name) const
{
    for (const auto& f : funcs_)
        if (EqualsNoCase(f->Names()[0], name))
            return f.get();
    if (TypeInfoImpl* base = Base())
        return base->FindFuncByName(name);
    return nullptr;
}

const VarEntry* TypeInfoImpl::FindVar(MEMBERID memid) const
{
    for (const auto& v : vars_)
        if (v->desc.memid == memid)
            return v.get();
    return nullptr;
}

// Points into this object, as GetFuncDesc and GetVarDesc do, so the result is valid only while the
// library is held and a caller must not write to it.
STDMETHODIMP TypeInfoImpl::GetTypeAttr(TYPEATTR** ppTypeAttr)
{
    if (!ppTypeAttr)
        return E_INVALIDARG;
    *ppTypeAttr = &attr_;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetTypeComp(ITypeComp** ppTComp)
{
    if (ppTComp)
        *ppTComp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP TypeInfoImpl::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc)
{
    if (!ppFuncDesc)
        return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    if (index >= funcs_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *ppFuncDesc = &funcs_[index]->desc;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetVarDesc(UINT index, VARDESC** ppVarDesc)
{
    if (!ppVarDesc)
        return E_INVALIDARG;
    *ppVarDesc = nullptr;
    if (index >= vars_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *ppVarDesc = &vars_[index]->desc;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames)
{
    if (!rgBstrNames || !pcNames)
        return E_INVALIDARG;
    *pcNames = 0;
    if (const FuncEntry* f = FindFuncEntry(memid)) {
        // A property put's right-hand side has no name.
        size_t count = 1 + size_t(f->desc.cParams);
        // For a put of Item(index, newValue) this leaves Item and index. Counting by cParams
        // rather than by the stored names also hides a [retval] parameter in the dispatch view,
        // where the count has been lowered but its name is still in the list.
        if ((f->desc.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) && count > 1)
            --count;
        const auto& names = f->Names();
        for (size_t i = 0; i < count && i < cMaxNames && i < names.size(); ++i) {
            rgBstrNames[i] = MakeBstr(names[i]);
            ++*pcNames;
        }
        return S_OK;
    }
    if (const VarEntry* v = FindVar(memid)) {
        if (cMaxNames > 0) {
            rgBstrNames[0] = MakeBstr(v->name);
            *pcNames = 1;
        }
        return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP TypeInfoImpl::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType)
{
    if (!pRefType)
        return E_INVALIDARG;
    if (index == UINT(-1)) {
        // A dual's dispatch view leads to its interface view.
        if (!dualDispatch_ || !twin_)
            return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = twin_->SelfRef();
        return S_OK;
    }
    if (index >= impls_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = impls_[index].first;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetImplTypeFlags(UINT index, INT* pImplTypeFlags)
{
    if (!pImplTypeFlags)
        return E_INVALIDARG;
    if (index >= impls_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *pImplTypeFlags = impls_[index].second;
    return S_OK;
}

// The first name is the member and the rest are its parameters, whose ids are their positions from
// 0: Item and index give the member's id and 0. An unknown parameter does not stop the loop; its
// slot stays MEMBERID_NIL, the others are still filled and the call returns DISP_E_UNKNOWNNAME. A
// variable has no parameters, so further names fail there.
STDMETHODIMP TypeInfoImpl::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId)
{
    if (!rgszNames || !pMemId || cNames == 0)
        return E_INVALIDARG;
    for (UINT i = 0; i < cNames; ++i)
        pMemId[i] = MEMBERID_NIL;
    if (!rgszNames[0])
        return E_INVALIDARG;
    const FuncEntry* f = FindFuncByName(rgszNames[0]);
    if (!f) {
        for (const auto& v : vars_)
            if (EqualsNoCase(v->name, rgszNames[0])) {
                pMemId[0] = v->desc.memid;
                return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    pMemId[0] = f->desc.memid;
    HRESULT hr = S_OK;
    const auto& names = f->Names();
    for (UINT i = 1; i < cNames; ++i) {
        bool found = false;
        for (size_t p = 1; p < names.size() && rgszNames[i]; ++p)
            if (EqualsNoCase(names[p], rgszNames[i])) {
                pMemId[i] = static_cast<MEMBERID>(p - 1);
                found = true;
                break;
            }
        if (!found)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP TypeInfoImpl::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                            DWORD* pdwHelpContext, BSTR* pBstrHelpFile)
{
    const std::u16string* name = nullptr;
    const std::u16string* doc = nullptr;
    DWORD context = 0;
    // MEMBERID_NIL asks about the type itself. Members have no help context of their own and
    // report 0, while the help file is the library's in either case.
    if (memid == MEMBERID_NIL) {
        name = &def_->name;
        doc = &def_->doc;
        context = def_->helpContext;
    } else if (const FuncEntry* f = FindFuncEntry(memid)) {
        name = &f->Names()[0];
        doc = &f->Doc();
    } else if (const VarEntry* v = FindVar(memid)) {
        name = &v->name;
        doc = &v->doc;
    } else {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    if (pdwHelpContext)
        *pdwHelpContext = context;
    if (FAILED(GiveBstr(*name, pBstrName)) || FAILED(GiveBstr(*doc, pBstrDocString)) ||
        FAILED(GiveBstr(lib_->Def().helpFile, pBstrHelpFile)))
        return E_OUTOFMEMORY;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetDllEntry(MEMBERID, INVOKEKIND, BSTR* pBstrDllName, BSTR* pBstrName, WORD* pwOrdinal)
{
    if (pBstrDllName)
        *pBstrDllName = nullptr;
    if (pBstrName)
        *pBstrName = nullptr;
    if (pwOrdinal)
        *pwOrdinal = 0;
    return TYPE_E_BADMODULEKIND;
}

STDMETHODIMP TypeInfoImpl::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo)
{
    if (!ppTInfo)
        return E_INVALIDARG;
    *ppTInfo = nullptr;
    TypeInfoImpl* target = Resolve(hRefType);
    if (!target)
        return TYPE_E_ELEMENTNOTFOUND;
    // Counts on the target and not on this object, because the target may belong to the standard
    // library, which has its own count.
    target->AddRef();
    *ppTInfo = target;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv)
{
    if (ppv)
        *ppv = nullptr;
    return TYPE_E_BADMODULEKIND;
}

STDMETHODIMP TypeInfoImpl::CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj)
{
    if (!ppvObj)
        return E_INVALIDARG;
    *ppvObj = nullptr;
    if (attr_.typekind != TKIND_COCLASS)
        return TYPE_E_WRONGTYPEKIND;
    return CoCreateInstance(attr_.guid, pUnkOuter, CLSCTX_SERVER, riid, ppvObj);
}

STDMETHODIMP TypeInfoImpl::GetMops(MEMBERID, BSTR* pBstrMops)
{
    if (!pBstrMops)
        return E_INVALIDARG;
    *pBstrMops = nullptr;
    return S_OK;
}

STDMETHODIMP TypeInfoImpl::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex)
{
    if (!ppTLib)
        return E_INVALIDARG;
    lib_->AddRef();
    *ppTLib = lib_;
    if (pIndex)
        *pIndex = index_;
    return S_OK;
}

// Descriptions belong to the type description; nothing to free.
STDMETHODIMP_(void) TypeInfoImpl::ReleaseTypeAttr(TYPEATTR*) {}
STDMETHODIMP_(void) TypeInfoImpl::ReleaseFuncDesc(FUNCDESC*) {}
STDMETHODIMP_(void) TypeInfoImpl::ReleaseVarDesc(VARDESC*) {}

// --- TypeLibImpl ---------------------------------------------------------------

TypeLibImpl::TypeLibImpl(LibraryDef def, bool standard) : def_(std::move(def)), standard_(standard)
{
    // Reads from def_, since the parameter def has already been moved from. The type objects keep
    // pointers into def_.types, so that vector must not change once Build has begun.
    attr_.guid = def_.guid;
    attr_.lcid = def_.lcid;
    attr_.syskind = SYS_WIN64;
    attr_.wMajorVerNum = def_.major;
    attr_.wMinorVerNum = def_.minor;
    attr_.wLibFlags = def_.flags;
}

// Runs in passes whose order matters. The first creates the objects, with twins_ kept parallel to
// infos_ and null where a type is not dual, so that names can be resolved. The second resolves
// what each type declares itself, and the last two derive what depends on bases. Merging them
// would break types that refer to one defined further down.
bool TypeLibImpl::Build(std::string* error)
{
    // Keeps reference numbers within 16 bits, clear of the mark for standard references: the
    // highest index is 0x3FFE, and 0x3FFE << 2 with the twin bit set is 0xFFF9.
    if (def_.types.size() > 0x3FFF) {
        *error = "too many types";
        return false;
    }
    for (size_t i = 0; i < def_.types.size(); ++i) {
        const TypeDef* t = &def_.types[i];
        infos_.push_back(std::make_unique<TypeInfoImpl>(this, t, UINT(i), false));
        bool dual = t->kind == TKIND_INTERFACE && (t->flags & TYPEFLAG_FDUAL);
        twins_.push_back(dual ? std::make_unique<TypeInfoImpl>(this, t, UINT(i), true) : nullptr);
        if (dual)
            infos_.back()->twin_ = twins_.back().get();
        for (size_t j = 0; j < i; ++j)
            if (EqualsNoCase(def_.types[j].name, t->name)) {
                *error = "type " + ToUtf8(t->name) + " defined twice";
                return false;
            }
    }
    for (size_t i = 0; i < infos_.size(); ++i) {
        if (!infos_[i]->BuildOwn(error) || (twins_[i] && !twins_[i]->BuildOwn(error)))
            return false;
    }
    for (size_t i = 0; i < infos_.size(); ++i) {
        if (twins_[i] && !twins_[i]->BuildDispatchView(error))
            return false;
    }
    for (size_t i = 0; i < infos_.size(); ++i)
        if (!infos_[i]->BuildDispatchView(error))
            return false;
    return true;
}

STDMETHODIMP TypeLibImpl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeLib) {
        *ppv = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TypeLibImpl::AddRef() { return refs_.AddRef(); }

STDMETHODIMP_(ULONG) TypeLibImpl::Release()
{
    ULONG n = refs_.Release();
    // The standard library outlives its count, since a static pointer holds it. n is a local, so
    // it can still be returned after the delete.
    if (n == 0 && !standard_)
        delete this;
    return n;
}

// Own types come first, so a library that defines a GUID record of its own hides the standard one.
// Matching ignores case, which is why Build refuses names that differ in case alone. The standard_
// test ends the search there; it also keeps the standard library from calling StandardTypeLib
// while that is still building it.
TypeInfoImpl* TypeLibImpl::FindByName(std::u16string_view name, bool interfaceView) const
{
    for (size_t i = 0; i < infos_.size(); ++i)
        if (EqualsNoCase(def_.types[i].name, name))
            return interfaceView && twins_[i] ? twins_[i].get() : infos_[i].get();
    if (!standard_)
        return static_cast<TypeLibImpl*>(StandardTypeLib())->FindByName(name, interfaceView);
    return nullptr;
}

// Packs the index and the view into a number: type 5 is 20, its interface twin 21, and in the
// standard library GUID, at index 2, is 0xFFFF0008. The index alone does not prove ownership,
// since an object of another library can have the same one, so the pointer is compared as well. An
// object of neither library gives -1.
HREFTYPE TypeLibImpl::RefOf(const TypeInfoImpl* info) const
{
    if (!info)
        return HREFTYPE(-1);
    HREFTYPE ref = (info->Index() << 2) | (twins_.size() > info->Index() && twins_[info->Index()].get() == info ? 1 : 0);
    bool mine = info->Index() < infos_.size() &&
                (infos_[info->Index()].get() == info || twins_[info->Index()].get() == info);
    if (!mine)
        return standard_ ? HREFTYPE(-1) : static_cast<TypeLibImpl*>(StandardTypeLib())->RefOf(info);
    return standard_ ? (kStandardRefs | ref) : ref;
}

// The reverse of RefOf. A marked number is handed to the standard library, which strips the mark.
// A twin number for a type that is not dual finds a null entry, and an index out of range also
// gives null, so callers must check the result.
TypeInfoImpl* TypeLibImpl::At(HREFTYPE ref) const
{
    if ((ref & kStandardRefs) == kStandardRefs) {
        if (!standard_)
            return static_cast<TypeLibImpl*>(StandardTypeLib())->At(ref);
        ref &= ~kStandardRefs;
    } else if (standard_) {
        return nullptr;
    }
    size_t index = ref >> 2;
    if (index >= infos_.size())
        return nullptr;
    switch (ref & 3) {
    case 0: return infos_[index].get();
    case 1: return twins_[index].get();
    default: return nullptr;
    }
}

STDMETHODIMP_(UINT) TypeLibImpl::GetTypeInfoCount() { return static_cast<UINT>(infos_.size()); }

STDMETHODIMP TypeLibImpl::GetTypeInfo(UINT index, ITypeInfo** ppTInfo)
{
    if (!ppTInfo)
        return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (index >= infos_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    // The library counts for the type it hands out. A dual comes back as its dispatch view; the
    // interface view is reached from there with GetRefTypeOfImplType(-1).
    AddRef();
    *ppTInfo = infos_[index].get();
    return S_OK;
}

STDMETHODIMP TypeLibImpl::GetTypeInfoType(UINT index, TYPEKIND* pTKind)
{
    if (!pTKind)
        return E_INVALIDARG;
    if (index >= infos_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *pTKind = infos_[index]->Attr().typekind;
    return S_OK;
}

STDMETHODIMP TypeLibImpl::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo)
{
    if (!ppTinfo)
        return E_INVALIDARG;
    *ppTinfo = nullptr;
    // Types without a uuid carry GUID_NULL, so without the second test a null GUID would match the
    // first of them.
    for (const auto& info : infos_)
        if (info->Attr().guid == guid && guid != GUID_NULL) {
            AddRef();
            *ppTinfo = info.get();
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP TypeLibImpl::GetLibAttr(TLIBATTR** ppTLibAttr)
{
    if (!ppTLibAttr)
        return E_INVALIDARG;
    *ppTLibAttr = &attr_;
    return S_OK;
}

STDMETHODIMP TypeLibImpl::GetTypeComp(ITypeComp** ppTComp)
{
    if (ppTComp)
        *ppTComp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP TypeLibImpl::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                           BSTR* pBstrHelpFile)
{
    if (index == -1) {
        if (pdwHelpContext)
            *pdwHelpContext = def_.helpContext;
        if (FAILED(GiveBstr(def_.name, pBstrName)) || FAILED(GiveBstr(def_.doc, pBstrDocString)) ||
            FAILED(GiveBstr(def_.helpFile, pBstrHelpFile)))
            return E_OUTOFMEMORY;
        return S_OK;
    }
    if (index < 0 || size_t(index) >= infos_.size())
        return TYPE_E_ELEMENTNOTFOUND;
    return infos_[index]->GetDocumentation(MEMBERID_NIL, pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
}

namespace {

// Every name a library defines: types, members, parameters.
template <typename F>
bool ForEachName(const LibraryDef& def, F&& f)
{
    // Stops as soon as the callback returns true and passes that on. A parameter is reported with
    // type index -1, as it has no member id to go with it.
    for (size_t i = 0; i < def.types.size(); ++i) {
        const TypeDef& t = def.types[i];
        if (f(t.name, i, MEMBERID_NIL))
            return true;
        for (const FuncDef& fn : t.funcs) {
            if (f(fn.name, i, fn.id))
                return true;
            for (const ParamDef& p : fn.params)
                if (f(p.name, size_t(-1), MEMBERID_NIL))
                    return true;
        }
        for (const VarDef& v : t.vars)
            if (f(v.name, i, v.id))
                return true;
    }
    return false;
}

} // namespace

STDMETHODIMP TypeLibImpl::IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName)
{
    if (!szNameBuf || !pfName)
        return E_INVALIDARG;
    std::u16string_view wanted(szNameBuf);
    *pfName = ForEachName(def_, [&](const std::u16string& name, size_t, MEMBERID) {
        if (!EqualsNoCase(name, wanted))
            return false;
        // The caller's buffer gets the name as the library spells it.
        std::memcpy(szNameBuf, name.data(), name.size() * sizeof(OLECHAR));
        return true;
    });
    return S_OK;
}

// On entry *pcFound is the room in both arrays, on return the number filled. A name can turn up
// more than once, as with the get and put of one property. Parameter names are passed over, having
// no type or id to return. Each hit adds a reference that the caller must release.
STDMETHODIMP TypeLibImpl::FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId, USHORT* pcFound)
{
    if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound)
        return E_INVALIDARG;
    USHORT max = *pcFound, found = 0;
    std::u16string_view wanted(szNameBuf);
    ForEachName(def_, [&](const std::u16string& name, size_t type, MEMBERID id) {
        if (found >= max)
            return true;
        if (type == size_t(-1) || !EqualsNoCase(name, wanted))
            return false;
        AddRef();
        ppTInfo[found] = infos_[type].get();
        rgMemId[found] = id;
        ++found;
        return false;
    });
    *pcFound = found;
    return S_OK;
}

STDMETHODIMP_(void) TypeLibImpl::ReleaseTLibAttr(TLIBATTR*) {}

// --- creation -----------------------------------------------------------------

HRESULT CreateTypeLib(LibraryDef def, ITypeLib** out)
{
    *out = nullptr;
    auto* lib = new TypeLibImpl(std::move(def), false);
    std::string error;
    if (!lib->Build(&error)) {
        // Drops the reference the new object starts with, which deletes it along with whatever
        // types had been built.
        lib->Release();
        return TYPE_E_UNSUPFORMAT;
    }
    *out = lib;
    return S_OK;
}

// Built on first use and kept for the life of the process; the language makes the initialisation
// of the static run once even with several threads. No reference is added for the caller.
ITypeLib* StandardTypeLib()
{
    static TypeLibImpl* standard = [] {
        LibraryDef def;
        std::string error;
        ParseLibrary(kStandardText, &def, &error);
        auto* lib = new TypeLibImpl(std::move(def), true);
        lib->Build(&error);
        return lib;
    }();
    return standard;
}

} // namespace kestrel::com::tlb
