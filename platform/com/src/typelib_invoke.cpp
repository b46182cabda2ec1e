// ITypeInfo::Invoke: DISPPARAMS converted to the member's parameters, the
// method table entry called (kestrel::CallSlotEx), results and errors
// converted back. Also DispGetParam, DispInvoke and DispGetIDsOfNames.
#include <cstring>
#include <deque>

#include "kestrel/com_internal.h"
#include "typelib_objects.h"

namespace kestrel::com::tlb {

namespace {

// What a parameter's type asks of the argument.
struct Shape {
    // Unsupported is the default, so a type that no branch recognises is rejected rather than
    // passed on wrongly.
    enum Kind { Unsupported, Scalar, Variant, Interface, Pointer } kind = Unsupported;
    Kind pointee = Unsupported; // Pointer: Scalar, Variant or Interface
    VARTYPE vt = VT_EMPTY;      // Scalar (or the pointee's)
    IID iid = GUID_NULL;        // Interface (or the pointee's)
    // Decides whether an interface pointer stored in a VARIANT is tagged VT_DISPATCH or
    // VT_UNKNOWN.
    bool dispatchable = false;
};

// The VT_ARRAY bit is ignored, so only the element type is judged. VT_VARIANT and the interface
// types are not scalars here, because ValueShape handles them separately.
bool ScalarType(VARTYPE vt)
{
    switch (vt & ~VT_ARRAY) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR: case VT_ERROR: case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// The shape of a type that is not a pointer.
Shape ValueShape(const TypeInfoImpl& owner, const TYPEDESC& td)
{
    Shape s;
    switch (td.vt) {
    case VT_VARIANT:
        s.kind = Shape::Variant;
        return s;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        s.kind = Shape::Interface;
        s.dispatchable = td.vt == VT_DISPATCH;
        s.iid = s.dispatchable ? IID_IDispatch : IID_IUnknown;
        return s;
    // An HRESULT parameter is converted as VT_ERROR, the VARIANT type that carries a 32-bit status
    // code.
    case VT_HRESULT:
        s.kind = Shape::Scalar;
        s.vt = VT_ERROR;
        return s;
    // An array is passed as one pointer, so it counts as a scalar with VT_ARRAY in its type. An
    // array of VT_I4 gets VT_ARRAY | VT_I4, while an array of interfaces stays Unsupported.
    case VT_SAFEARRAY:
        if (td.lptdesc && ScalarType(td.lptdesc->vt | VT_ARRAY)) {
            s.kind = Shape::Scalar;
            s.vt = VT_ARRAY | td.lptdesc->vt;
        } else if (td.lptdesc && td.lptdesc->vt == VT_VARIANT) {
            s.kind = Shape::Scalar;
            s.vt = VT_ARRAY | VT_VARIANT;
        }
        return s;
    // Only enums are passed by value, as VT_I4. Other user-defined types, and references that do
    // not resolve, stay Unsupported.
    case VT_USERDEFINED: {
        TypeInfoImpl* t = owner.Resolve(td.hreftype);
        if (t && t->Attr().typekind == TKIND_ENUM) {
            s.kind = Shape::Scalar;
            s.vt = VT_I4;
        }
        return s;
    }
    default:
        if (ScalarType(td.vt)) {
            s.kind = Shape::Scalar;
            s.vt = td.vt;
        }
        return s;
    }
}

// Peels off pointer levels until the shape is known. IFoo* is an Interface, IFoo** a Pointer to
// Interface, BSTR* a Pointer to Scalar and VARIANT* a Pointer to Variant.
Shape ShapeOf(const TypeInfoImpl& owner, const TYPEDESC& td)
{
    if (td.vt != VT_PTR)
        return ValueShape(owner, td);
    const TYPEDESC& inner = *td.lptdesc;
    Shape s;
    if (inner.vt == VT_USERDEFINED) {
        // IFoo*: an interface pointer by value.
        TypeInfoImpl* t = owner.Resolve(inner.hreftype);
        if (t && (t->Attr().typekind == TKIND_INTERFACE || t->Attr().typekind == TKIND_DISPATCH)) {
            s.kind = Shape::Interface;
            s.iid = t->Attr().guid;
            s.dispatchable = t->IsDispatchable();
            return s;
        }
    }
    // A second pointer level is followed only to a user-defined type, which is how IFoo** is
    // reached. Something like long** becomes Unsupported.
    Shape p = inner.vt == VT_PTR && inner.lptdesc->vt == VT_USERDEFINED ? ShapeOf(owner, inner)
              : inner.vt == VT_PTR                                     ? Shape()
                                                                       : ValueShape(owner, inner);
    // Recursion can itself return a Pointer, as for a double pointer to an enum. Shape has room
    // for one pointee level only, so that is refused.
    if (p.kind == Shape::Unsupported || p.kind == Shape::Pointer)
        return Shape();
    // Copying p keeps vt, iid and dispatchable, which now describe the pointee.
    s = p;
    s.kind = Shape::Pointer;
    s.pointee = p.kind;
    return s;
}

// A by-value argument of a scalar type, widened as the callee expects.
SlotArg ScalarArg(const VARIANT& v)
{
    // Strings and arrays are borrowed, not copied, so the VARIANT must outlive the call. Convert
    // ensures this by passing one held in temps_.
    SlotArg a;
    a.kind = SlotArg::Integer;
    if (v.vt & VT_ARRAY) {
        a.integer = reinterpret_cast<std::uintptr_t>(v.parray);
        return a;
    }
    switch (v.vt) {
    // Signed values are sign-extended to the full slot and unsigned ones zero-extended: VT_I2 -1
    // sets every bit, while VT_UI2 65535 stays 0xFFFF.
    case VT_I1: a.integer = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v.cVal)); break;
    case VT_I2: a.integer = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v.iVal)); break;
    case VT_BOOL: a.integer = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v.boolVal)); break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR: a.integer = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v.lVal)); break;
    case VT_UI1: a.integer = v.bVal; break;
    case VT_UI2: a.integer = v.uiVal; break;
    case VT_UI4:
    case VT_UINT: a.integer = v.ulVal; break;
    case VT_I8:
    case VT_UI8:
    case VT_CY: a.integer = static_cast<std::uintptr_t>(v.ullVal); break;
    case VT_BSTR: a.integer = reinterpret_cast<std::uintptr_t>(v.bstrVal); break;
    // Floating-point values get their own kinds, so that CallSlotEx can tell them from integers of
    // the same size.
    case VT_R8:
    case VT_DATE:
        a.kind = SlotArg::Double;
        a.real = v.dblVal;
        break;
    case VT_R4:
        a.kind = SlotArg::Float;
        a.real = v.fltVal;
        break;
    default: break;
    }
    return a;
}

SlotArg PointerArg(const void* p)
{
    SlotArg a;
    a.integer = reinterpret_cast<std::uintptr_t>(p);
    return a;
}

void FillException(EXCEPINFO* ei, HRESULT hr, void* instance, REFIID iid)
{
    if (!ei)
        return;
    // Cleared before any early return, so the caller sees null strings and a valid scode even when
    // the object offers no error details.
    std::memset(ei, 0, sizeof *ei);
    ei->scode = hr;
    // Only an object that says so has left an error object for this call.
    ISupportErrorInfo* support = nullptr;
    auto* unk = static_cast<IUnknown*>(instance);
    if (FAILED(unk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) || !support)
        return;
    // The answer is taken before the support pointer is released, and the pointer is released on
    // both outcomes.
    bool supported = support->InterfaceSupportsErrorInfo(iid) == S_OK;
    support->Release();
    IErrorInfo* info = nullptr;
    // GetErrorInfo returns S_FALSE when no error object is set, so the test is for S_OK exactly
    // and not just for success.
    if (!supported || GetErrorInfo(0, &info) != S_OK || !info)
        return;
    // The strings received here belong to whoever passed the EXCEPINFO.
    info->GetSource(&ei->bstrSource);
    info->GetDescription(&ei->bstrDescription);
    info->GetHelpFile(&ei->bstrHelpFile);
    info->GetHelpContext(&ei->dwHelpContext);
    info->Release();
}

// Carries one invocation. Run binds the arguments to parameters, converts each into a slot, makes
// the call and moves the result out. What the conversions allocate stays in the object until it is
// destroyed, so slots can point into it during the call.
class Call {
public:
    Call(const TypeInfoImpl& owner, const FuncEntry& f, void* instance) : owner_(owner), f_(f), instance_(instance) {}
    // Runs on early errors as well as after the call, so a conversion that fails halfway still
    // gives back the temporaries and references made before it.
    ~Call()
    {
        for (VARIANT& v : temps_)
            VariantClear(&v);
        for (IUnknown* u : releases_)
            u->Release();
    }

    HRESULT Run(DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei, UINT* argErr);

private:
    HRESULT Bind(DISPPARAMS* dp, std::vector<int>* argFor, UINT* argErr);
    HRESULT Convert(int param, VARIANT* src, UINT argIndex, SlotArg* out, UINT* argErr);
    VARIANT& Temp()
    {
        temps_.emplace_back();
        VariantInit(&temps_.back());
        return temps_.back();
    }

    const TypeInfoImpl& owner_;
    const FuncEntry& f_;
    void* instance_;
    // A deque keeps its elements in place when it grows at the end. Slots and retStore hold
    // addresses of earlier temporaries, which a growing vector would invalidate.
    std::deque<VARIANT> temps_;
    // References gained by QueryInterface in Convert, held until the callee has returned.
    std::vector<IUnknown*> releases_;
};

// Fills argFor with the rgvarg index for each parameter, or -1 where the caller gave none. Values
// are not looked at yet.
HRESULT Call::Bind(DISPPARAMS* dp, std::vector<int>* argFor, UINT* argErr)
{
    const FUNCDESC& d = f_.desc;
    std::vector<int> inputs;
    for (int i = 0; i < d.cParams; ++i) {
        USHORT fl = d.lprgelemdescParam[i].paramdesc.wParamFlags;
        // The caller supplies neither the locale nor the return value, so they take no argument
        // position. Parameters (a, lcid, b, retval) give inputs {0, 2}.
        if (!(fl & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)))
            inputs.push_back(i);
    }
    argFor->assign(d.cParams, -1);
    UINT positional = dp->cArgs - dp->cNamedArgs;
    if (positional > inputs.size())
        return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS stores arguments last to first, with the named ones in front. With cArgs 3 and
    // one named argument, the first input takes rgvarg[2], the second rgvarg[1], and rgvarg[0] is
    // the named one.
    for (UINT j = 0; j < positional; ++j)
        (*argFor)[inputs[j]] = int(dp->cArgs - 1 - j);
    bool onlyPutValue = true;
    for (UINT i = 0; i < dp->cNamedArgs; ++i) {
        DISPID id = dp->rgdispidNamedArgs[i];
        int target = -1;
        // The new value of a property put has this reserved id instead of a position, and it goes
        // to the last input. For an indexed property the inputs before it are the indexes.
        if (id == DISPID_PROPERTYPUT) {
            if ((d.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) && !inputs.empty())
                target = inputs.back();
        } else {
            onlyPutValue = false;
            // Other ids are taken as zero-based parameter positions, and only those in inputs can
            // match.
            for (int k : inputs)
                if (k == id)
                    target = k;
        }
        // Refuses an unknown name and also a parameter that already has an argument, whether
        // positional or named. The index i is also the rgvarg index, because named arguments come
        // first.
        if (target < 0 || (*argFor)[target] >= 0) {
            if (argErr)
                *argErr = i;
            return DISP_E_PARAMNOTFOUND;
        }
        (*argFor)[target] = int(i);
    }
    // Only optional parameters may stay at -1. With real named arguments the error is that a
    // parameter is not optional; otherwise it is a wrong count.
    for (int k : inputs)
        if ((*argFor)[k] < 0 && !(d.lprgelemdescParam[k].paramdesc.wParamFlags & PARAMFLAG_FOPT))
            return onlyPutValue ? DISP_E_BADPARAMCOUNT : DISP_E_PARAMNOTOPTIONAL;
    return S_OK;
}

// Makes the slot for one supplied argument. By-value shapes are finished in the switch, while
// Pointer falls through to the code below, which decides whether the callee gets the caller's
// storage or a temporary.
HRESULT Call::Convert(int param, VARIANT* src, UINT argIndex, SlotArg* out, UINT* argErr)
{
    const ELEMDESC& e = f_.desc.lprgelemdescParam[param];
    USHORT fl = e.paramdesc.wParamFlags;
    Shape s = ShapeOf(owner_, e.tdesc);
    auto mismatch = [&](HRESULT hr) {
        if (argErr)
            *argErr = argIndex;
        return hr;
    };
    // Rejected up front, because the branches below follow a by-reference argument without testing
    // it again.
    if ((src->vt & VT_BYREF) && !src->byref)
        return mismatch(DISP_E_TYPEMISMATCH);
    switch (s.kind) {
    case Shape::Unsupported:
        return mismatch(DISP_E_BADVARTYPE);
    case Shape::Scalar: {
        // The converted value lives in temps_, so a string or array made by the conversion lasts
        // through the call.
        VARIANT& t = Temp();
        if (FAILED(VariantChangeType(&t, src, 0, s.vt)))
            return mismatch(DISP_E_TYPEMISMATCH);
        *out = ScalarArg(t);
        return S_OK;
    }
    case Shape::Variant: {
        // One level of reference is removed, so the callee gets the VARIANT referred to and not
        // the reference.
        const VARIANT* v = src->vt == (VT_BYREF | VT_VARIANT) ? src->pvarVal : src;
        out->kind = SlotArg::Memory;
        out->memory = v;
        out->size = sizeof(VARIANT);
        return S_OK;
    }
    case Shape::Interface: {
        const VARIANT* v = src->vt == (VT_BYREF | VT_VARIANT) ? src->pvarVal : src;
        IUnknown* unk = nullptr;
        if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH)
            unk = v->punkVal;
        else if (v->vt == (VT_BYREF | VT_UNKNOWN) || v->vt == (VT_BYREF | VT_DISPATCH))
            unk = *v->ppunkVal;
        else if (v->vt != VT_EMPTY && v->vt != VT_NULL)
            return mismatch(DISP_E_TYPEMISMATCH);
        void* q = nullptr;
        if (unk) {
            // The callee uses the vtable of s.iid directly, so the argument must be asked for
            // exactly that interface.
            if (FAILED(unk->QueryInterface(s.iid, &q)) || !q)
                return mismatch(DISP_E_TYPEMISMATCH);
            releases_.push_back(static_cast<IUnknown*>(q));
        }
        *out = PointerArg(q);
        return S_OK;
    }
    case Shape::Pointer:
        break;
    }
    // A parameter with neither flag counts as input. Only [out] alone gives false; [in, out] gives
    // true.
    bool in = (fl & PARAMFLAG_FIN) || !(fl & PARAMFLAG_FOUT);
    if (s.pointee == Shape::Variant) {
        // VARIANT*: the referenced VARIANT, or the argument itself; an [out]
        // only parameter given a value writes to a temporary instead.
        VARIANT* v = src->vt == (VT_BYREF | VT_VARIANT) ? src->pvarVal : in ? src : &Temp();
        // The callee of an [out] parameter overwrites without freeing, so the old contents are
        // released here or they would leak.
        if (!in)
            VariantClear(v);
        *out = PointerArg(v);
        return S_OK;
    }
    if (s.pointee == Shape::Interface) {
        VARTYPE ivt = s.dispatchable ? VT_DISPATCH : VT_UNKNOWN;
        if (src->vt == (VT_BYREF | VT_UNKNOWN) || src->vt == (VT_BYREF | VT_DISPATCH)) {
            // An [out] slot is overwritten by the callee without a Release, so the caller's old
            // pointer is dropped first and nulled.
            if (!in && *src->ppunkVal) {
                (*src->ppunkVal)->Release();
                *src->ppunkVal = nullptr;
            }
            *out = PointerArg(src->ppunkVal);
            return S_OK;
        }
        if (src->vt == (VT_BYREF | VT_VARIANT)) {
            VARIANT* v = src->pvarVal;
            // The caller's VARIANT is turned into an empty interface slot, tagged so that a
            // pointer written by the callee is later released properly. An empty VARIANT given for
            // an [in, out] parameter is treated the same way.
            if (!in || v->vt == VT_EMPTY) {
                VariantClear(v);
                v->vt = ivt;
                v->punkVal = nullptr;
            } else if (v->vt != VT_UNKNOWN && v->vt != VT_DISPATCH) {
                return mismatch(DISP_E_TYPEMISMATCH);
            }
            *out = PointerArg(&v->punkVal);
            return S_OK;
        }
        return mismatch(DISP_E_TYPEMISMATCH);
    }
    // T*: the caller's own storage when the argument refers to a T, else a
    // temporary that holds the converted value for the call.
    if (src->vt == (VT_BYREF | s.vt)) {
        *out = PointerArg(src->byref);
        return S_OK;
    }
    if (src->vt == (VT_BYREF | VT_VARIANT)) {
        VARIANT* v = src->pvarVal;
        if (!in) {
            VariantClear(v);
            v->vt = s.vt;
        } else if (v->vt != s.vt && FAILED(VariantChangeType(v, v, 0, s.vt))) {
            return mismatch(DISP_E_TYPEMISMATCH);
        }
        *out = PointerArg(&v->llVal);
        return S_OK;
    }
    // A reference of another type cannot stand for a T*, nor can a value
    // where the callee writes back.
    if ((src->vt & VT_BYREF) || (fl & PARAMFLAG_FOUT))
        return mismatch(DISP_E_TYPEMISMATCH);
    // Reached only by plain values for parameters without the [out] flag. The members of the
    // VARIANT union share one address, so &t.llVal points at the value whatever s.vt is.
    VARIANT& t = Temp();
    if (FAILED(VariantChangeType(&t, src, 0, s.vt)))
        return mismatch(DISP_E_TYPEMISMATCH);
    *out = PointerArg(&t.llVal);
    return S_OK;
}

HRESULT Call::Run(DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei, UINT* argErr)
{
    const FUNCDESC& d = f_.desc;
    VARTYPE ret = d.elemdescFunc.tdesc.vt;
    // These types fit the 32-bit value that CallSlotEx returns. Others, such as VT_R8, are refused
    // before any argument is converted.
    switch (ret) {
    case VT_HRESULT: case VT_VOID: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR:
    case VT_BOOL: case VT_I2: case VT_UI2: case VT_I1: case VT_UI1:
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    std::vector<int> argFor;
    HRESULT hr = Bind(dp, &argFor, argErr);
    if (FAILED(hr))
        return hr;

    std::vector<SlotArg> args(d.cParams);
    int retval = -1;
    VARIANT* retStore = nullptr;
    Shape retShape;
    for (int i = 0; i < d.cParams; ++i) {
        const ELEMDESC& e = d.lprgelemdescParam[i];
        USHORT fl = e.paramdesc.wParamFlags;
        if (fl & PARAMFLAG_FLCID) {
            // The callee receives locale 0.
            args[i].integer = 0;
        } else if (fl & PARAMFLAG_FRETVAL) {
            retShape = ShapeOf(owner_, e.tdesc);
            // A return value is written through a pointer, so a [retval] parameter of any other
            // shape cannot be called.
            if (retShape.kind != Shape::Pointer)
                return DISP_E_BADVARTYPE;
            retval = i;
            retStore = &Temp();
            // The type is set before the call because the callee writes only the bare value. If
            // the call fails, the destructor then knows how to free what was written.
            if (retShape.pointee == Shape::Scalar)
                retStore->vt = retShape.vt;
            // For a VARIANT* the callee fills the whole structure, otherwise only the value inside
            // it.
            args[i] = PointerArg(retShape.pointee == Shape::Variant ? static_cast<void*>(retStore)
                                                                    : static_cast<void*>(&retStore->llVal));
        } else if (argFor[i] < 0) {
            // A missing [optional] argument.
            VARIANT& missing = Temp();
            missing.vt = VT_ERROR;
            missing.scode = DISP_E_PARAMNOTFOUND;
            Shape s = ShapeOf(owner_, e.tdesc);
            if (s.kind == Shape::Variant) {
                args[i].kind = SlotArg::Memory;
                args[i].memory = &missing;
                args[i].size = sizeof(VARIANT);
            } else if (s.kind == Shape::Pointer && s.pointee == Shape::Variant) {
                args[i] = PointerArg(&missing);
            }
        } else {
            hr = Convert(i, &dp->rgvarg[argFor[i]], UINT(argFor[i]), &args[i], argErr);
            if (FAILED(hr))
                return hr;
        }
    }

    // oVft is a byte offset into the vtable. With 8-byte pointers, offset 56 is slot 7, the first
    // one after the IDispatch methods.
    hr = CallSlotEx(instance_, UINT(d.oVft) / sizeof(void*), args.data(), UINT(args.size()));
    if (ret == VT_HRESULT) {
        if (FAILED(hr)) {
            // The callee's own code goes into scode, and the caller of Invoke gets
            // DISP_E_EXCEPTION instead.
            FillException(ei, hr, instance_, owner_.Attr().guid);
            return DISP_E_EXCEPTION;
        }
    } else if (ret != VT_VOID && retval < 0 && result) {
        // A plain result comes back in the return register.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = hr;
        VariantInit(result);
        if (FAILED(VariantChangeType(result, &v, 0, ret)))
            result->vt = VT_EMPTY;
    }
    // For other return types hr holds the member's value and not a status, so a returned -1 must
    // not look like a failure. A successful HRESULT such as S_FALSE passes through unchanged.
    if (ret != VT_HRESULT)
        hr = S_OK;
    if (retval >= 0) {
        // The tag is added only now, once the callee has stored the pointer.
        if (retShape.pointee == Shape::Interface)
            retStore->vt = retShape.dispatchable ? VT_DISPATCH : VT_UNKNOWN;
        if (result) {
            *result = *retStore; // ownership moves to the caller
            // Resetting the temporary keeps the destructor from freeing what the caller now owns.
            // Without a result VARIANT the temporary stays filled and the destructor releases it.
            VariantInit(retStore);
        }
    }
    return hr;
}

} // namespace

// Checks the arguments, picks the member entry that matches memid and wFlags, and leaves binding,
// conversion and the call to Call.
STDMETHODIMP TypeInfoImpl::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                  VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (!pvInstance || !pDispParams || (pDispParams->cArgs && !pDispParams->rgvarg) ||
        pDispParams->cNamedArgs > pDispParams->cArgs || (pDispParams->cNamedArgs && !pDispParams->rgdispidNamedArgs))
        return E_INVALIDARG;
    // The dispatch view of a dual interface passes the work to its interface view, whose entries
    // are the ones called through the vtable.
    if (IsDualDispatchView())
        return InterfaceView()->Invoke(pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    if (Attr().typekind != TKIND_INTERFACE)
        return E_NOTIMPL;
    std::vector<const FuncEntry*> found;
    FindFuncs(memid, &found);
    if (found.empty())
        return DISP_E_MEMBERNOTFOUND;
    const FuncEntry* chosen = nullptr;
    // A method first, then a property get (script calls use both flags), then puts.
    const WORD order[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF};
    for (WORD want : order) {
        if (!(wFlags & want))
            continue;
        // DISPATCH_ flags and INVOKEKIND use the same numbers, so they compare directly. With
        // flags 3 (method and get) and only a getter present, the first pass finds nothing and the
        // second picks the getter.
        for (const FuncEntry* f : found)
            if (f->desc.invkind == static_cast<INVOKEKIND>(want)) {
                chosen = f;
                break;
            }
        if (chosen)
            break;
    }
    if (!chosen)
        return DISP_E_MEMBERNOTFOUND;
    // Initialised before Run so that an early failure still leaves a valid empty result. A put
    // does not reach this.
    if (pVarResult && !(wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        VariantInit(pVarResult);
    Call call(*this, *chosen, pvInstance);
    return call.Run(pDispParams, pVarResult, pExcepInfo, puArgErr);
}

} // namespace kestrel::com::tlb

STDAPI DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult, UINT* puArgErr)
{
    if (!pdispparams || !pvarResult || (pdispparams->cArgs && !pdispparams->rgvarg) ||
        pdispparams->cNamedArgs > pdispparams->cArgs)
        return E_INVALIDARG;
    int index = -1;
    // A named argument is looked for first, and the last match wins. Passing DISPID_PROPERTYPUT as
    // the position therefore finds the new value of a put.
    for (UINT i = 0; i < pdispparams->cNamedArgs; ++i)
        if (pdispparams->rgdispidNamedArgs && pdispparams->rgdispidNamedArgs[i] == DISPID(position))
            index = int(i);
    if (index < 0) {
        // Positions count only unnamed arguments, stored last to first. With cArgs 3 and one named
        // argument, position 0 reads rgvarg[2] and position 2 is not found.
        if (position >= pdispparams->cArgs - pdispparams->cNamedArgs)
            return DISP_E_PARAMNOTFOUND;
        index = int(pdispparams->cArgs - 1 - position);
    }
    VariantInit(pvarResult);
    HRESULT hr = VariantChangeType(pvarResult, &pdispparams->rgvarg[index], 0, vtTarg);
    // The argument index is reported only for errors caused by the value itself. Other failures
    // leave puArgErr untouched.
    if (FAILED(hr) && puArgErr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW))
        *puArgErr = UINT(index);
    return hr;
}

STDAPI DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid)
{
    if (!ptinfo)
        return E_INVALIDARG;
    return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

// Forwards to the type information, so for a TypeInfoImpl _this must be the interface pointer
// whose vtable it describes.
STDAPI DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                  VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr)
{
    if (!ptinfo)
        return E_INVALIDARG;
    return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}
