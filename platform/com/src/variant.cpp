// VARIANT lifetime, copies and type changes.
#include "variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "com_util.h"

// Frees, copies and converts tagged values according to the ownership the tag implies. The entry
// points that read a tag validate it first, because it decides which union member is live. Copies
// and conversions share one order of work: build an owned result in a local, clear the
// destination, then move the result in by plain assignment. A failure before that last step leaves
// the destination as it was. A by-reference source is first turned into a shallow value that
// nobody here frees. Conversions between numbers and text go through one intermediate number, so
// the range checks sit in one place.
static_assert(sizeof(VARIANT) == 24, "VARIANT is 24 bytes on a 64-bit build");
// A DECIMAL overlays the start of the VARIANT, tag included, rather than sitting behind the tag
// like the other members. Code that stores one has to write the tag afterwards.
static_assert(sizeof(DECIMAL) == 16, "DECIMAL is 16 bytes");

namespace kestrel::com {

// Lists the base types that may stand alone and may also be combined with VT_BYREF or VT_ARRAY.
// VT_EMPTY, VT_NULL and VT_VARIANT are left out because the caller treats them differently.
static bool IsScalarBase(VARTYPE base)
{
    switch (base) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL: case VT_I1:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
    case VT_RECORD:
        return true;
    default:
        return false;
    }
}

bool IsValidVariantType(VARTYPE vt)
{
    // These bits have no meaning inside a VARIANT, so they are refused before the base type is
    // looked at.
    if (vt & (VT_VECTOR | VT_RESERVED))
        return false;
    VARTYPE base = vt & VT_TYPEMASK;
    // VT_VARIANT is legal only behind a pointer or as an array element: VT_BYREF | VT_VARIANT
    // passes, while a bare VT_VARIANT falls through to the last line and fails. VT_EMPTY and
    // VT_NULL are the reverse and cannot be combined with either flag.
    if (vt & (VT_BYREF | VT_ARRAY))
        return IsScalarBase(base) || base == VT_VARIANT;
    return base == VT_EMPTY || base == VT_NULL || IsScalarBase(base);
}

// Expects a bare base type; a value that still carries VT_BYREF or VT_ARRAY matches no case and
// yields 0. VT_RECORD also yields 0, which makes Dereference refuse a by-reference record.
unsigned ValueSize(VARTYPE base)
{
    switch (base) {
    case VT_I1: case VT_UI1:
        return 1;
    case VT_I2: case VT_UI2: case VT_BOOL:
        return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
        return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
        return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH:
        return sizeof(void*);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

} // namespace kestrel::com

using namespace kestrel::com;

STDAPI_(void) VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    // The old contents are overwritten without being released, so this is for fresh storage or for
    // a value whose ownership has already ended or moved elsewhere.
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

STDAPI VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    VARTYPE vt = pvarg->vt;
    // An uninitialised VARIANT often has a tag that fails here, and then nothing is freed and the
    // tag stays as it is.
    if (!IsValidVariantType(vt))
        return DISP_E_BADVARTYPE;
    // A by-reference variant does not own what it points to, so clearing it just resets the tag
    // and leaves the target alone.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            // The variant keeps its tag and array pointer when the array cannot be destroyed, so
            // the caller still holds a valid reference to it.
            if (FAILED(hr))
                return hr;
        } else {
            switch (vt) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_UNKNOWN:
            // Both interface kinds share the same pointer slot in the union, and IDispatch derives
            // from IUnknown, so one Release call serves both.
            case VT_DISPATCH:
                if (pvarg->punkVal)
                    pvarg->punkVal->Release();
                break;
            default:
                break;
            }
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

// A deep copy of the value *src holds (no VT_BYREF handling).
static HRESULT CopyValue(VARIANT* dest, const VARIANT* src)
{
    VARTYPE vt = src->vt;
    // A by-reference value is copied as a pointer: both variants then refer to the same target,
    // and neither owns it.
    if (vt & VT_BYREF) {
        *dest = *src;
        return S_OK;
    }
    if (vt & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        HRESULT hr = SafeArrayCopy(src->parray, &copy);
        if (FAILED(hr))
            return hr;
        *dest = *src;
        // The whole struct was copied first to carry the tag over, so the array pointer must be
        // replaced here or both variants would destroy the same array.
        dest->parray = copy;
        return S_OK;
    }
    *dest = *src;
    switch (vt) {
    case VT_BSTR:
        if (src->bstrVal) {
            // The length is taken in bytes, not characters, so embedded nulls and an odd trailing
            // byte survive. A null BSTR skips the allocation and stays null.
            dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                                  SysStringByteLen(src->bstrVal));
            if (!dest->bstrVal) {
                // At this point dest still holds the source's string pointer. Resetting it keeps a
                // later clear from freeing a string that belongs to the source.
                VariantInit(dest);
                return E_OUTOFMEMORY;
            }
        }
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // The struct copy duplicated the pointer without counting it; the extra reference balances
        // the Release that VariantClear will make on the copy.
        if (src->punkVal)
            src->punkVal->AddRef();
        break;
    default:
        break;
    }
    return S_OK;
}

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (!IsValidVariantType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // Copying a variant onto itself is a successful no-op, reached only after the tag has been
    // validated.
    if (pvargDest == pvargSrc)
        return S_OK;
    VARIANT copy;
    // The copy is made before the destination is cleared, so running out of memory does not cost
    // the caller the old value, and the source may depend on something the destination owns.
    HRESULT hr = CopyValue(&copy, pvargSrc);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The new copy has no other owner yet, so it must be released here before the error is
        // returned.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

// The value a VT_BYREF variant points to, as a by-value variant (shallow).
static HRESULT Dereference(const VARIANT* src, VARIANT* out)
{
    // With the flag removed, base may still carry VT_ARRAY, so VT_ARRAY | VT_VARIANT misses the
    // VT_VARIANT test below and is handled as an array.
    VARTYPE base = src->vt & ~VT_BYREF;
    VariantInit(out);
    if (!src->byref)
        return E_INVALIDARG;
    if (base == VT_VARIANT) {
        // One level of indirection is followed. A referenced VARIANT that is itself by-reference
        // is refused, which also rules out endless chains.
        if (src->pvarVal->vt & VT_BYREF)
            return E_INVALIDARG;
        *out = *src->pvarVal;
        return S_OK;
    }
    if (base & VT_ARRAY) {
        out->vt = base;
        // The reference is to the caller's array pointer, so it is read through once. The result
        // shares that array and must not be cleared.
        out->parray = *src->pparray;
        return S_OK;
    }
    if (base == VT_DECIMAL) {
        out->decVal = *src->pdecVal;
        // The tag has to be written after the DECIMAL, because the assignment above covers the
        // bytes where the tag lives.
        out->vt = VT_DECIMAL;
        return S_OK;
    }
    unsigned size = ValueSize(base);
    if (size == 0)
        return DISP_E_BADVARTYPE;
    // VARIANT and DECIMAL were handled above, so size is at most 8 and fits the union's 64-bit
    // slot. Shorter values leave the remaining bytes at the zero set by VariantInit.
    std::memcpy(&out->llVal, src->byref, size);
    out->vt = base;
    return S_OK;
}

STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc)
{
    if (!pvarDest || !pvargSrc)
        return E_INVALIDARG;
    if (!IsValidVariantType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    if (!(pvargSrc->vt & VT_BYREF))
        return VariantCopy(pvarDest, pvargSrc);
    // shallow borrows the referenced value and is never cleared; copy owns its contents and is
    // either moved into the destination or cleared on failure.
    VARIANT shallow, copy;
    HRESULT hr = Dereference(pvargSrc, &shallow);
    if (FAILED(hr))
        return hr;
    hr = CopyValue(&copy, &shallow);
    if (FAILED(hr))
        return hr;
    // Clearing comes after the deep copy because the source may point into the destination, for
    // example at its own string. In the other order the copy would read freed memory.
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *pvarDest = copy;
    return S_OK;
}

// --- type changes ------------------------------------------------------------

namespace {

// A number in the widest form that holds it exactly.
struct Number {
    // kind says which one of the three fields below is meaningful. The defaults describe a signed
    // zero, which is what an empty variant converts to.
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};

// Currency, date, error and decimal types are absent, so converting between them and another type
// ends in DISP_E_TYPEMISMATCH; they can still be copied to their own type.
bool IsNumericBase(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_BOOL:
        return true;
    default:
        return false;
    }
}

Number NumberOf(const VARIANT& v)
{
    Number n;
    switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_I4: n.i = v.lVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_INT: n.i = v.intVal; break;
    // A nonzero flag, whatever its bits, becomes -1, the numeric value of VARIANT_TRUE.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_UI1: n.kind = Number::Unsigned; n.u = v.bVal; break;
    case VT_UI2: n.kind = Number::Unsigned; n.u = v.uiVal; break;
    case VT_UI4: n.kind = Number::Unsigned; n.u = v.ulVal; break;
    case VT_UI8: n.kind = Number::Unsigned; n.u = v.ullVal; break;
    case VT_UINT: n.kind = Number::Unsigned; n.u = v.uintVal; break;
    case VT_R4: n.kind = Number::Real; n.d = v.fltVal; break;
    case VT_R8: n.kind = Number::Real; n.d = v.dblVal; break;
    default: break;
    }
    return n;
}

// Rounds half to even, as automation does when a real becomes an integer.
bool RealToSigned(double d, std::int64_t lo, std::int64_t hi, std::int64_t* out)
{
    if (std::isnan(d))
        return false;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
    // test, so for VT_I1 127.5 becomes 128 and is refused, while -128.5 becomes -128 and is
    // accepted.
    double r = std::nearbyint(d);
    // The ranges are two's complement: -lo == hi + 1, a power of two.
    if (r < static_cast<double>(lo) || r >= -static_cast<double>(lo))
        return false;
    *out = static_cast<std::int64_t>(r);
    return *out <= hi;
}

bool ToSigned(const Number& n, std::int64_t lo, std::int64_t hi, std::int64_t* out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < lo || n.i > hi)
            return false;
        *out = n.i;
        return true;
    case Number::Unsigned:
        // hi is cast to unsigned rather than n.u to signed; a value above the signed maximum would
        // otherwise turn negative and pass. This relies on hi not being negative.
        if (n.u > static_cast<std::uint64_t>(hi))
            return false;
        *out = static_cast<std::int64_t>(n.u);
        return true;
    case Number::Real:
        return RealToSigned(n.d, lo, hi, out);
    }
    return false;
}

bool ToUnsigned(const Number& n, std::uint64_t hi, std::uint64_t* out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < 0 || static_cast<std::uint64_t>(n.i) > hi)
            return false;
        *out = static_cast<std::uint64_t>(n.i);
        return true;
    case Number::Unsigned:
        if (n.u > hi)
            return false;
        *out = n.u;
        return true;
    case Number::Real: {
        if (std::isnan(n.d))
            return false;
        double r = std::nearbyint(n.d);
        // 2^64 as a double; hi + 1 may not be exact below that.
        double limit = hi == std::numeric_limits<std::uint64_t>::max() ? 18446744073709551616.0
                                                                        : static_cast<double>(hi) + 1;
        // The test follows rounding, so -0.4 becomes negative zero, is not below 0 and stores 0,
        // while -0.6 becomes -1 and is refused. Infinity fails the upper limit.
        if (r < 0 || r >= limit)
            return false;
        *out = static_cast<std::uint64_t>(r);
        return true;
    }
    }
    return false;
}

double ToReal(const Number& n)
{
    switch (n.kind) {
    case Number::Signed: return static_cast<double>(n.i);
    case Number::Unsigned: return static_cast<double>(n.u);
    case Number::Real: return n.d;
    }
    return 0;
}

bool IsZero(const Number& n)
{
    switch (n.kind) {
    case Number::Signed: return n.i == 0;
    case Number::Unsigned: return n.u == 0;
    // NaN compares unequal to 0, so it converts to True.
    case Number::Real: return n.d == 0;
    }
    return true;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// Decimal text with optional sign, fraction and exponent, or &H / &O
// prefixed hexadecimal / octal; blanks around it are allowed.
HRESULT ParseNumber(BSTR text, Number* out)
{
    std::u16string s = BstrText(text);
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    // Empty text and text made of blanks are a type mismatch, not zero, unlike VT_EMPTY.
    if (b == e)
        return DISP_E_TYPEMISMATCH;
    std::string ascii;
    for (size_t i = b; i < e; ++i) {
        // Trimming has already removed non-breaking spaces at both ends, so one in the middle of
        // the text is refused here.
        if (s[i] > 0x7F)
            return DISP_E_TYPEMISMATCH;
        ascii += static_cast<char>(s[i]);
    }
    if (ascii.size() > 2 && ascii[0] == '&' && (ascii[1] == 'H' || ascii[1] == 'h' || ascii[1] == 'O' || ascii[1] == 'o')) {
        int base = (ascii[1] == 'H' || ascii[1] == 'h') ? 16 : 8;
        std::uint64_t v = 0;
        for (size_t i = 2; i < ascii.size(); ++i) {
            int d = -1;
            char c = ascii[i];
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || d >= base)
                return DISP_E_TYPEMISMATCH;
            // The limit is tested before multiplying, as unsigned arithmetic would wrap silently.
            // The decimal loop below does the same: after 1844674407370955161 a final 5 just fits
            // in 64 bits, and a final 6 is an overflow.
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / base)
                return DISP_E_OVERFLOW;
            v = v * base + d;
        }
        out->kind = Number::Unsigned;
        out->u = v;
        return S_OK;
    }
    // Plain integers keep all 64 bits; anything else goes through a double.
    size_t p = 0;
    bool negative = false;
    if (ascii[p] == '+' || ascii[p] == '-')
        negative = ascii[p++] == '-';
    // A lone sign leaves no characters after p, so it is not taken as an integer and later fails
    // for want of a digit.
    bool digitsOnly = p < ascii.size();
    for (size_t i = p; i < ascii.size(); ++i)
        if (ascii[i] < '0' || ascii[i] > '9')
            digitsOnly = false;
    if (digitsOnly) {
        std::uint64_t v = 0;
        for (size_t i = p; i < ascii.size(); ++i) {
            unsigned d = static_cast<unsigned>(ascii[i] - '0');
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                return DISP_E_OVERFLOW;
            v = v * 10 + d;
        }
        if (!negative) {
            out->kind = Number::Unsigned;
            out->u = v;
        } else {
            // The negative side reaches one further than the positive: a magnitude of 2^63 is
            // allowed and is mapped straight to the minimum, because negating it as a signed value
            // would overflow.
            if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
                return DISP_E_OVERFLOW;
            out->kind = Number::Signed;
            out->i = v == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                         ? std::numeric_limits<std::int64_t>::min()
                         : -static_cast<std::int64_t>(v);
        }
        return S_OK;
    }
    // strtod accepts more than automation does (hex floats, "inf", "nan").
    bool seenDigit = false;
    for (char c : ascii) {
        if (c >= '0' && c <= '9')
            seenDigit = true;
        else if (!(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return DISP_E_TYPEMISMATCH;
    }
    if (!seenDigit)
        return DISP_E_TYPEMISMATCH;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be misread without this reset.
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(ascii.c_str(), &end);
    // The character filter admits shapes such as "1e" or "1-2"; strtod stops early on them, and
    // the leftover text exposes them.
    if (end != ascii.c_str() + ascii.size())
        return DISP_E_TYPEMISMATCH;
    // ERANGE is also raised for tiny values. Those are kept, so "1e-400" becomes 0 or close to it,
    // while "1e400" is an overflow.
    if (errno == ERANGE && std::isinf(d))
        return DISP_E_OVERFLOW;
    out->kind = Number::Real;
    out->d = d;
    return S_OK;
}

std::u16string NumberText(const Number& n, bool single)
{
    char buf[64];
    switch (n.kind) {
    case Number::Signed:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
        break;
    case Number::Unsigned:
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n.u));
        break;
    case Number::Real:
        // Seven or fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. Large
        // magnitudes switch to exponent form, such as 1E+15.
        std::snprintf(buf, sizeof buf, single ? "%.7G" : "%.15G", n.d);
        break;
    }
    std::u16string out;
    for (const char* c = buf; *c; ++c)
        out += static_cast<char16_t>(*c);
    return out;
}

// The tag is set last, so a failed conversion leaves *out as VT_EMPTY and there is nothing for the
// caller to clear.
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT* out)
{
    std::int64_t i = 0;
    std::uint64_t u = 0;
    VariantInit(out);
    switch (vt) {
    case VT_I1:
        if (!ToSigned(n, -128, 127, &i)) return DISP_E_OVERFLOW;
        out->cVal = static_cast<CHAR>(i);
        break;
    case VT_I2:
        if (!ToSigned(n, -32768, 32767, &i)) return DISP_E_OVERFLOW;
        out->iVal = static_cast<SHORT>(i);
        break;
    case VT_I4:
    case VT_INT:
        if (!ToSigned(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &i))
            return DISP_E_OVERFLOW;
        out->lVal = static_cast<LONG>(i);
        break;
    case VT_I8:
        if (!ToSigned(n, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), &i))
            return DISP_E_OVERFLOW;
        out->llVal = i;
        break;
    case VT_UI1:
        if (!ToUnsigned(n, 0xFF, &u)) return DISP_E_OVERFLOW;
        out->bVal = static_cast<BYTE>(u);
        break;
    case VT_UI2:
        if (!ToUnsigned(n, 0xFFFF, &u)) return DISP_E_OVERFLOW;
        out->uiVal = static_cast<USHORT>(u);
        break;
    case VT_UI4:
    case VT_UINT:
        if (!ToUnsigned(n, 0xFFFFFFFFu, &u)) return DISP_E_OVERFLOW;
        out->ulVal = static_cast<ULONG>(u);
        break;
    case VT_UI8:
        if (!ToUnsigned(n, std::numeric_limits<std::uint64_t>::max(), &u)) return DISP_E_OVERFLOW;
        out->ullVal = u;
        break;
    case VT_R4: {
        double d = ToReal(n);
        // Infinity and NaN pass into the float unchanged; a finite value such as 1e39 is refused
        // instead of silently becoming infinity.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out->fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
        out->dblVal = ToReal(n);
        break;
    case VT_BOOL:
        out->boolVal = IsZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out->vt = vt;
    return S_OK;
}

bool IsUnsignedBase(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UI8 || vt == VT_UINT;
}

HRESULT ChangeType(VARIANT* out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth);

// The value property (DISPID_VALUE) of an object.
HRESULT ValueProperty(IDispatch* disp, VARIANT* out)
{
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(out);
    return disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

// Expects src without VT_BYREF and borrows it. On success *out owns its contents. The order of the
// tests matters: equal types and object targets are settled before the default value of an object
// is asked for. depth counts the value properties already followed.
HRESULT ChangeType(VARIANT* out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth)
{
    VariantInit(out);
    VARTYPE from = src.vt;
    if (from == vt)
        return CopyValue(out, &src);
    if ((from & VT_ARRAY) || (vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;

    switch (vt) {
    case VT_EMPTY:
        // Any non-array source may become empty; its value is simply dropped from the result.
        return S_OK;
    case VT_NULL:
        if (from != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        out->vt = VT_NULL;
        return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if (from == VT_EMPTY) {
            out->vt = vt;
            out->punkVal = nullptr;
            return S_OK;
        }
        if (from != VT_UNKNOWN && from != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        out->vt = vt;
        if (!src.punkVal)
            return S_OK;
        void* p = nullptr;
        // QueryInterface returns a reference already counted for the caller, so *out takes it over
        // without AddRef.
        HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
        if (FAILED(hr)) {
            // The tag was set before the query, so it is reset to keep *out from claiming to hold
            // an interface.
            VariantInit(out);
            return hr;
        }
        out->punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    default:
        break;
    }

    if (from == VT_DISPATCH) {
        // One value property is followed. If it yields another object, the nested call stops here,
        // so objects that return each other cannot recurse forever.
        if ((flags & VARIANT_NOVALUEPROP) || !src.pdispVal || depth > 0)
            return DISP_E_TYPEMISMATCH;
        VARIANT value;
        HRESULT hr = ValueProperty(src.pdispVal, &value);
        if (FAILED(hr))
            return DISP_E_TYPEMISMATCH;
        hr = ChangeType(out, value, flags, vt, depth + 1);
        // The property value is owned by this call and is released whether or not the nested
        // conversion worked; the result holds its own copy.
        VariantClear(&value);
        return hr;
    }

    if (vt == VT_BSTR) {
        std::u16string text;
        if (from == VT_EMPTY) {
        } else if (from == VT_BOOL) {
            // Either flag selects the same English words; without them the text is the numeric
            // form, -1 or 0.
            bool alpha = flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL);
            text = src.boolVal ? (alpha ? u"True" : u"-1") : (alpha ? u"False" : u"0");
        } else if (IsNumericBase(from)) {
            text = NumberText(NumberOf(src), from == VT_R4);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        out->bstrVal = MakeBstr(text);
        if (!out->bstrVal)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        return S_OK;
    }

    if (!IsNumericBase(vt))
        return DISP_E_TYPEMISMATCH;

    Number n;
    if (from == VT_EMPTY) {
    } else if (from == VT_BSTR) {
        if (vt == VT_BOOL) {
            std::u16string text = BstrText(src.bstrVal);
            size_t b = text.find_first_not_of(u" \t");
            size_t e = text.find_last_not_of(u" \t");
            // Just spaces and tabs are trimmed. For "  True " b is 2 and e is 5, which gives the
            // four characters of the word. Text that is not one of the words goes on to
            // ParseNumber, so "0" is False and "2" is True.
            std::u16string word = b == std::u16string::npos ? std::u16string() : text.substr(b, e - b + 1);
            if (EqualsNoCase(word, u"true") || EqualsNoCase(word, u"#true#")) {
                out->vt = VT_BOOL;
                out->boolVal = VARIANT_TRUE;
                return S_OK;
            }
            if (EqualsNoCase(word, u"false") || EqualsNoCase(word, u"#false#")) {
                out->vt = VT_BOOL;
                out->boolVal = VARIANT_FALSE;
                return S_OK;
            }
        }
        HRESULT hr = ParseNumber(src.bstrVal, &n);
        if (FAILED(hr))
            return hr;
    } else if (from == VT_BOOL && IsUnsignedBase(vt)) {
        // True is all bits set, whatever the width.
        n.kind = Number::Unsigned;
        n.u = 0;
        if (src.boolVal) {
            unsigned size = ValueSize(vt);
            // A one-byte target gets (1 << 8) - 1 = 255. Eight bytes need their own case because
            // shifting a 64-bit value by 64 is undefined. Going through NumberOf instead would
            // give -1, which the unsigned range check refuses.
            n.u = size >= 8 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (size * 8)) - 1);
        }
    } else if (IsNumericBase(from)) {
        n = NumberOf(src);
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return StoreNumber(n, vt, out);
}

} // namespace

STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    if (!IsValidVariantType(pvarSrc->vt))
        return DISP_E_BADVARTYPE;
    // The result is a value, so a by-reference target type makes no sense and is refused before
    // any work is done.
    if ((vt & VT_BYREF) || (vt != VT_EMPTY && vt != VT_NULL && !IsValidVariantType(vt)))
        return DISP_E_BADVARTYPE;
    VARIANT value;
    VariantInit(&value);
    if (pvarSrc->vt & VT_BYREF) {
        HRESULT hr = Dereference(pvarSrc, &value);
        if (FAILED(hr))
            return hr;
    } else {
        // A shallow copy that owns nothing, like the dereferenced one above, so value is never
        // cleared.
        value = *pvarSrc;
    }
    VARIANT result;
    HRESULT hr = ChangeType(&result, value, wFlags, vt, 0);
    if (FAILED(hr))
        return hr;
    // Only now may the destination (possibly the source itself) go.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The converted value would leak if the destination could not be cleared.
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt)
{
    return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}
