// SAFEARRAY: a descriptor preceded by 16 bytes that hold the element type
// (FADF_HAVEVARTYPE, at -4) or the interface IID (FADF_HAVEIID, at -16), and
// one zero-filled data block.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "com_util.h"
#include "variant.h"

namespace {

// Callers hold a pointer that lies kPrefix bytes inside the allocation, so the block must be freed
// through the descriptor address minus kPrefix.
constexpr size_t kPrefix = 16;

// Gate for SafeArrayCreate. VT_EMPTY and combined types such as VT_ARRAY | VT_I4 are refused,
// which leaves VT_EMPTY free to mean "unknown" when ElementType returns it.
bool IsArrayElementType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR: case VT_DISPATCH:
    case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_DECIMAL:
        return true;
    default:
        return false;
    }
}

VARTYPE ElementType(const SAFEARRAY* psa)
{
    // The IID fills the whole prefix, including the four bytes at -4, so no type can be read
    // there. The FADF_DISPATCH bit tells the two interface kinds apart.
    if (psa->fFeatures & FADF_HAVEIID)
        return (psa->fFeatures & FADF_DISPATCH) ? VT_DISPATCH : VT_UNKNOWN;
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        DWORD vt;
        std::memcpy(&vt, reinterpret_cast<const char*>(psa) - 4, 4);
        return static_cast<VARTYPE>(vt);
    }
    // Without a stored type, the feature bits still identify the kinds that own resources.
    if (psa->fFeatures & FADF_BSTR)
        return VT_BSTR;
    if (psa->fFeatures & FADF_VARIANT)
        return VT_VARIANT;
    if (psa->fFeatures & FADF_DISPATCH)
        return VT_DISPATCH;
    if (psa->fFeatures & FADF_UNKNOWN)
        return VT_UNKNOWN;
    return VT_EMPTY;
}

// Element count, or false on overflow.
bool ElementCount(const SAFEARRAY* psa, size_t* count)
{
    size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        size_t c = psa->rgsabound[i].cElements;
        // Dividing first finds the overflow before it happens, and the zero test guards the
        // division. Once a bound is zero the product stays zero: bounds 3, 0, 5 give 3, 0, 0.
        if (c != 0 && n > SIZE_MAX / c)
            return false;
        n *= c;
    }
    *count = n;
    return true;
}

// Gives up what the elements own and does nothing for plain types. String and interface slots keep
// their stale pointers, so the data block has to be freed afterwards and not used again.
void ReleaseElements(SAFEARRAY* psa, size_t count)
{
    VARTYPE vt = ElementType(psa);
    char* data = static_cast<char*>(psa->pvData);
    if (!data)
        return;
    for (size_t i = 0; i < count; ++i) {
        void* p = data + i * psa->cbElements;
        if (vt == VT_BSTR)
            SysFreeString(*static_cast<BSTR*>(p));
        else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (IUnknown* unk = *static_cast<IUnknown**>(p))
                unk->Release();
        } else if (vt == VT_VARIANT)
            VariantClear(static_cast<VARIANT*>(p));
    }
}

// Turns one index per dimension into a byte offset. rgIndices[0] belongs to rgsabound[0], the
// rightmost dimension, which varies fastest. With stored bounds of 3 elements from 0 and 2
// elements from 1, indices {2, 2} become 2 and 1, so index = 2 + 1 * 3 = 5, or byte 20 for 4-byte
// elements.
HRESULT ElementOffset(SAFEARRAY* psa, const LONG* rgIndices, size_t* offset)
{
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    size_t index = 0, stride = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        const SAFEARRAYBOUND& b = psa->rgsabound[i];
        // The subtraction is done in 64 bits because index 2147483647 with lower bound -1 does not
        // fit a LONG. A dimension with no elements rejects every index.
        long long rel = static_cast<long long>(rgIndices[i]) - b.lLbound;
        if (rel < 0 || rel >= static_cast<long long>(b.cElements))
            return DISP_E_BADINDEX;
        index += static_cast<size_t>(rel) * stride;
        stride *= b.cElements;
    }
    *offset = index * psa->cbElements;
    return S_OK;
}

} // namespace

STDAPI_(SAFEARRAY*) SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound)
{
    // Zero dimensions would make cDims - 1 wrap below, and more than 0xFFFF would be cut short
    // when stored in the USHORT cDims.
    if (cDims == 0 || cDims > 0xFFFF || !rgsabound || !IsArrayElementType(vt))
        return nullptr;
    // SAFEARRAY already contains one bound, so three dimensions need room for two more.
    size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<char*>(std::calloc(1, kPrefix + descriptor));
    if (!block)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    psa->cDims = static_cast<USHORT>(cDims);
    psa->cbElements = kestrel::com::ValueSize(vt);
    // Stored reversed: rgsabound[0] is the rightmost dimension.
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[i] = rgsabound[cDims - 1 - i];
    switch (vt) {
    case VT_BSTR: psa->fFeatures = FADF_BSTR | FADF_HAVEVARTYPE; break;
    case VT_VARIANT: psa->fFeatures = FADF_VARIANT | FADF_HAVEVARTYPE; break;
    case VT_UNKNOWN: psa->fFeatures = FADF_UNKNOWN | FADF_HAVEIID; break;
    case VT_DISPATCH: psa->fFeatures = FADF_DISPATCH | FADF_HAVEIID; break;
    default: psa->fFeatures = FADF_HAVEVARTYPE; break;
    }
    // This choice must agree with the flag set above, since ElementType uses that flag to decide
    // how the prefix is read.
    if (psa->fFeatures & FADF_HAVEIID) {
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        std::memcpy(block, &iid, sizeof iid);
    } else {
        DWORD v = vt;
        std::memcpy(block + kPrefix - 4, &v, 4);
    }
    size_t count = 0;
    // Needs the bounds and cbElements filled in above. The count may fit a size_t while the byte
    // size does not, so both are tested.
    if (!ElementCount(psa, &count) || (count && count > SIZE_MAX / psa->cbElements)) {
        std::free(block);
        return nullptr;
    }
    // An empty array still gets storage for one element, so a null pvData here means that memory
    // ran out. Zero filling makes unused slots null strings, null interfaces or VT_EMPTY variants,
    // which ReleaseElements can walk.
    psa->pvData = std::calloc(count ? count : 1, psa->cbElements);
    if (!psa->pvData) {
        std::free(block);
        return nullptr;
    }
    return psa;
}

STDAPI_(SAFEARRAY*) SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound = {cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

STDAPI SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A lock means that someone may still hold a pointer into the data, so nothing is released and
    // the caller keeps the array.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    size_t count = 0;
    ElementCount(psa, &count);
    // The elements go first, because releasing them reads the data block freed next.
    ReleaseElements(psa, count);
    if (!(psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)))
        std::free(psa->pvData);
    std::free(reinterpret_cast<char*>(psa) - kPrefix);
    return S_OK;
}

// Makes a deep copy: strings are duplicated, interfaces gain a reference, variants go through
// VariantCopy and the rest is copied as bytes. A null source succeeds with a null result.
STDAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    VARTYPE vt = ElementType(psa);
    SAFEARRAYBOUND bounds[64];
    if (psa->cDims > 64)
        return E_INVALIDARG;
    // SafeArrayCreate reverses the bounds it receives, so they are turned back to declared order
    // first. Passing them as stored would make a 2 by 3 array come out 3 by 2.
    for (USHORT i = 0; i < psa->cDims; ++i)
        bounds[i] = psa->rgsabound[psa->cDims - 1 - i];
    SAFEARRAY* out = SafeArrayCreate(vt, psa->cDims, bounds);
    if (!out)
        return E_OUTOFMEMORY;
    size_t count = 0;
    ElementCount(psa, &count);
    const char* from = static_cast<const char*>(psa->pvData);
    char* to = static_cast<char*>(out->pvData);
    // Both arrays have the same bounds in the same order, so a flat walk pairs matching elements.
    for (size_t i = 0; i < count; ++i) {
        const void* s = from + i * psa->cbElements;
        void* d = to + i * out->cbElements;
        if (vt == VT_BSTR) {
            BSTR b = *static_cast<const BSTR*>(s);
            // Copying by byte length keeps embedded nulls and odd lengths. On failure the slots
            // not yet reached are still zero, so SafeArrayDestroy can release the partial copy.
            if (b && !(*static_cast<BSTR*>(d) = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b)))) {
                SafeArrayDestroy(out);
                return E_OUTOFMEMORY;
            }
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* unk = *static_cast<IUnknown* const*>(s);
            if (unk)
                unk->AddRef();
            *static_cast<IUnknown**>(d) = unk;
        } else if (vt == VT_VARIANT) {
            HRESULT hr = VariantCopy(static_cast<VARIANT*>(d), static_cast<const VARIANT*>(s));
            if (FAILED(hr)) {
                SafeArrayDestroy(out);
                return hr;
            }
        } else {
            std::memcpy(d, s, psa->cbElements);
        }
    }
    *ppsaOut = out;
    return S_OK;
}

STDAPI SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

STDAPI SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // cLocks is unsigned, so going below zero would wrap to a huge count and SafeArrayDestroy
    // would keep reporting a locked array.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

STDAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    // A successful call holds a lock until SafeArrayUnaccessData, and the array cannot be
    // destroyed before that. If the lock fails, the caller gets a null pointer.
    HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

STDAPI SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Yields a pointer into the array's own storage and takes no lock, so the caller does its own
// locking and must not free the pointer.
STDAPI SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData)
{
    if (!ppvData)
        return E_INVALIDARG;
    size_t offset = 0;
    HRESULT hr = ElementOffset(psa, rgIndices, &offset);
    *ppvData = SUCCEEDED(hr) ? static_cast<char*>(psa->pvData) + offset : nullptr;
    return hr;
}

// Hands out a copy that the caller owns: a new string, an added reference or a copied variant.
STDAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!pv)
        return E_INVALIDARG;
    size_t offset = 0;
    HRESULT hr = ElementOffset(psa, rgIndices, &offset);
    if (FAILED(hr))
        return hr;
    const void* p = static_cast<const char*>(psa->pvData) + offset;
    switch (ElementType(psa)) {
    case VT_BSTR: {
        BSTR b = *static_cast<const BSTR*>(p);
        BSTR copy = nullptr;
        if (b && !(copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b))))
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(pv) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* unk = *static_cast<IUnknown* const*>(p);
        if (unk)
            unk->AddRef();
        *static_cast<IUnknown**>(pv) = unk;
        return S_OK;
    }
    case VT_VARIANT:
        // VariantCopy clears its destination first, so an uninitialised pv would have random
        // contents released without this.
        VariantInit(static_cast<VARIANT*>(pv));
        return VariantCopy(static_cast<VARIANT*>(pv), static_cast<const VARIANT*>(p));
    default:
        std::memcpy(pv, p, psa->cbElements);
        return S_OK;
    }
}

// A BSTR or interface element is passed as the value itself, the rest by address.
STDAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    size_t offset = 0;
    HRESULT hr = ElementOffset(psa, rgIndices, &offset);
    if (FAILED(hr))
        return hr;
    void* p = static_cast<char*>(psa->pvData) + offset;
    switch (ElementType(psa)) {
    case VT_BSTR: {
        BSTR b = static_cast<BSTR>(pv);
        BSTR copy = nullptr;
        // The copy is made before the old string is freed. A failed allocation leaves the element
        // as it was, and storing the element's own string back works.
        if (b && !(copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b))))
            return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(p));
        *static_cast<BSTR*>(p) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        auto* unk = static_cast<IUnknown*>(pv);
        // The new reference is taken before the old one is dropped, so storing the pointer already
        // in the slot cannot destroy the object in between.
        if (unk)
            unk->AddRef();
        IUnknown*& slot = *static_cast<IUnknown**>(p);
        if (slot)
            slot->Release();
        slot = unk;
        return S_OK;
    }
    case VT_VARIANT:
        if (!pv)
            return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT*>(p), static_cast<const VARIANT*>(pv));
    default:
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(p, pv, psa->cbElements);
        return S_OK;
    }
}

STDAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    // nDim counts from 1 at the leftmost dimension, while storage runs the other way. With three
    // dimensions, nDim 1 reads rgsabound[2].
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

STDAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // An empty dimension reports one below its lower bound: lower bound 0 with 0 elements gives
    // -1.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

STDAPI_(UINT) SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
STDAPI_(UINT) SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

STDAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = ElementType(psa);
    // The output is written even on failure, where it holds VT_EMPTY.
    return *pvt == VT_EMPTY ? E_INVALIDARG : S_OK;
}
