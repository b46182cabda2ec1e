// VARIANT copies, clearing and type changes.
#include <cstdio>

#include "ComTesting.h"

using namespace comtest;

namespace {

// The variant as "TYPE:value", read straight from its fields.
std::string Show(const VARIANT& v)
{
    char buf[96];
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1: std::snprintf(buf, sizeof buf, "I1:%d", v.cVal); break;
    case VT_I2: std::snprintf(buf, sizeof buf, "I2:%d", v.iVal); break;
    case VT_I4: std::snprintf(buf, sizeof buf, "I4:%d", v.lVal); break;
    case VT_INT: std::snprintf(buf, sizeof buf, "INT:%d", v.intVal); break;
    case VT_I8: std::snprintf(buf, sizeof buf, "I8:%lld", static_cast<long long>(v.llVal)); break;
    case VT_UI1: std::snprintf(buf, sizeof buf, "UI1:%u", v.bVal); break;
    case VT_UI2: std::snprintf(buf, sizeof buf, "UI2:%u", v.uiVal); break;
    case VT_UI4: std::snprintf(buf, sizeof buf, "UI4:%u", v.ulVal); break;
    case VT_UINT: std::snprintf(buf, sizeof buf, "UINT:%u", v.uintVal); break;
    case VT_UI8: std::snprintf(buf, sizeof buf, "UI8:%llu", static_cast<unsigned long long>(v.ullVal)); break;
    case VT_R4: std::snprintf(buf, sizeof buf, "R4:%g", v.fltVal); break;
    // Seventeen digits tell any two doubles apart, so a small conversion error would show up in
    // the text.
    case VT_R8: std::snprintf(buf, sizeof buf, "R8:%.17g", v.dblVal); break;
    // Prints the stored number, so true appears as -1, the value of VARIANT_TRUE.
    case VT_BOOL: std::snprintf(buf, sizeof buf, "BOOL:%d", v.boolVal); break;
    case VT_ERROR: std::snprintf(buf, sizeof buf, "ERROR:%08x", static_cast<unsigned>(v.scode)); break;
    // The stored length is used instead of a terminator, so text after an embedded null is kept.
    case VT_BSTR: return "BSTR:" + kestrel::ToUtf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)));
    default: std::snprintf(buf, sizeof buf, "vt%u", v.vt); break;
    }
    return buf;
}

// Overwrites the variant without clearing it, so v must not own anything yet. The new string
// belongs to v.
void SetBstr(VARIANT* v, const char16_t* s)
{
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(s);
}

// Only the field that fits vt is used. The defaults let a table row stop early: {VT_I4, 42} sets
// the integer, {VT_R8, 0, 1.5} the real number.
struct Source {
    VARTYPE vt = VT_EMPTY;
    long long integer = 0;
    double real = 0;
    const char16_t* text = nullptr;
};

// Builds the variant directly from its fields, so that the conversion under test is not also used
// to prepare its input. VariantInit frees nothing, so v must not own a value.
void Load(VARIANT* v, const Source& s)
{
    VariantInit(v);
    v->vt = s.vt;
    switch (s.vt) {
    case VT_BSTR: v->bstrVal = SysAllocString(s.text); break;
    case VT_R8: v->dblVal = s.real; break;
    case VT_R4: v->fltVal = static_cast<float>(s.real); break;
    case VT_BOOL: v->boolVal = s.integer ? VARIANT_TRUE : VARIANT_FALSE; break;
    // The cast wraps, so -1 in a table row stands for 18446744073709551615.
    case VT_UI8: v->ullVal = static_cast<ULONGLONG>(s.integer); break;
    case VT_I8: v->llVal = s.integer; break;
    case VT_I2: v->iVal = static_cast<SHORT>(s.integer); break;
    case VT_UI4: v->ulVal = static_cast<ULONG>(s.integer); break;
    case VT_ERROR: v->scode = static_cast<SCODE>(s.integer); break;
    // Also taken for VT_EMPTY and VT_NULL, where the number written has no meaning.
    default: v->lVal = static_cast<LONG>(s.integer); break;
    }
}

TEST(VariantChangeType, ConversionTable)
{
    // A null result marks a conversion that must fail. Halves round to the even neighbour: 1.5 and
    // 2.5 both give 2, 3.5 gives 4. Rounding comes before the range check, so -0.4 fits VT_UI4 as
    // 0. True is -1 and becomes 255 as VT_UI1, while the integer -1 overflows VT_UI4.
    struct Case {
        Source from;
        VARTYPE to;
        USHORT flags;
        HRESULT hr;
        const char* result;
    } cases[] = {
        {{VT_I4, 42}, VT_BSTR, 0, S_OK, "BSTR:42"},
        {{VT_I4, -7}, VT_BSTR, 0, S_OK, "BSTR:-7"},
        {{VT_R8, 0, 1.5}, VT_BSTR, 0, S_OK, "BSTR:1.5"},
        {{VT_R8, 0, 0.1}, VT_BSTR, 0, S_OK, "BSTR:0.1"},
        {{VT_UI8, -1}, VT_BSTR, 0, S_OK, "BSTR:18446744073709551615"},
        {{VT_BOOL, 1}, VT_BSTR, 0, S_OK, "BSTR:-1"},
        {{VT_BOOL, 1}, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:True"},
        {{VT_BOOL, 0}, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:False"},
        {{VT_BSTR, 0, 0, u" 123 "}, VT_I4, 0, S_OK, "I4:123"},
        {{VT_BSTR, 0, 0, u"-2147483648"}, VT_I4, 0, S_OK, "I4:-2147483648"},
        {{VT_BSTR, 0, 0, u"2147483648"}, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_BSTR, 0, 0, u"&HFF"}, VT_I4, 0, S_OK, "I4:255"},
        {{VT_BSTR, 0, 0, u"1.5"}, VT_I4, 0, S_OK, "I4:2"},
        {{VT_BSTR, 0, 0, u"2.5"}, VT_I4, 0, S_OK, "I4:2"},
        {{VT_BSTR, 0, 0, u"-1.5"}, VT_I4, 0, S_OK, "I4:-2"},
        {{VT_BSTR, 0, 0, u"1e3"}, VT_I2, 0, S_OK, "I2:1000"},
        {{VT_BSTR, 0, 0, u"18446744073709551615"}, VT_UI8, 0, S_OK, "UI8:18446744073709551615"},
        {{VT_BSTR, 0, 0, u"-9223372036854775808"}, VT_I8, 0, S_OK, "I8:-9223372036854775808"},
        {{VT_BSTR, 0, 0, u"abc"}, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_BSTR, 0, 0, u""}, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_BSTR, 0, 0, u"12abc"}, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_BSTR, 0, 0, u"nan"}, VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_BSTR, 0, 0, u"2.25"}, VT_R8, 0, S_OK, "R8:2.25"},
        {{VT_BSTR, 0, 0, u"true"}, VT_BOOL, 0, S_OK, "BOOL:-1"},
        {{VT_BSTR, 0, 0, u"False"}, VT_BOOL, 0, S_OK, "BOOL:0"},
        {{VT_BSTR, 0, 0, u"7"}, VT_BOOL, 0, S_OK, "BOOL:-1"},
        {{VT_BSTR, 0, 0, u"0"}, VT_BOOL, 0, S_OK, "BOOL:0"},
        {{VT_BSTR, 0, 0, u"maybe"}, VT_BOOL, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_I4, 70000}, VT_I2, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_I4, -1}, VT_UI4, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_UI4, 0xFFFFFFFF}, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_I8, 1LL << 40}, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_I4, -5}, VT_I8, 0, S_OK, "I8:-5"},
        {{VT_I4, 300}, VT_UI1, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_I4, 5}, VT_INT, 0, S_OK, "INT:5"},
        {{VT_I4, 5}, VT_UINT, 0, S_OK, "UINT:5"},
        {{VT_BOOL, 1}, VT_I4, 0, S_OK, "I4:-1"},
        {{VT_BOOL, 1}, VT_UI1, 0, S_OK, "UI1:255"},
        {{VT_I4, 0}, VT_BOOL, 0, S_OK, "BOOL:0"},
        {{VT_I4, 5}, VT_BOOL, 0, S_OK, "BOOL:-1"},
        {{VT_R8, 0, 2.5}, VT_I4, 0, S_OK, "I4:2"},
        {{VT_R8, 0, 3.5}, VT_I4, 0, S_OK, "I4:4"},
        {{VT_R8, 0, 1e10}, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {{VT_R8, 0, -0.4}, VT_UI4, 0, S_OK, "UI4:0"},
        {{VT_I4, 3}, VT_R8, 0, S_OK, "R8:3"},
        {{VT_EMPTY}, VT_I4, 0, S_OK, "I4:0"},
        {{VT_EMPTY}, VT_BSTR, 0, S_OK, "BSTR:"},
        {{VT_EMPTY}, VT_BOOL, 0, S_OK, "BOOL:0"},
        {{VT_NULL}, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_NULL}, VT_BSTR, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_I4, 1}, VT_NULL, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_ERROR, E_FAIL}, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {{VT_I4, 9}, VT_EMPTY, 0, S_OK, "EMPTY"},
        {{VT_I4, 9}, VT_BYREF | VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
        {{VT_I4, 9}, 0x0FFF, 0, DISP_E_BADVARTYPE, nullptr},
    };
    for (const Case& c : cases) {
        Var from, to;
        Load(&from, c.from);
        // The source is described before the call, so a failure message names the row's input.
        SCOPED_TRACE(Show(from) + " to vt " + std::to_string(c.to));
        // A recognisable value is put in the destination first, so any write by a failed
        // conversion can be seen.
        to.vt = VT_I4;
        to.lVal = 12345;
        HRESULT hr = VariantChangeType(&to, &from, c.flags, c.to);
        EXPECT_EQ(hr, c.hr);
        if (c.result)
            EXPECT_EQ(Show(to), c.result);
        else
            EXPECT_EQ(Show(to), "I4:12345") << "a failed change leaves the destination alone";
    }
}

TEST(VariantChangeType, InPlaceAndThroughReferences)
{
    Var v;
    SetBstr(&v, u"77");
    // Source and destination are the same variant, so the string must be read before the result
    // replaces it.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(Show(v), "I4:77");

    LONG value = 5;
    Var ref, text;
    ref.vt = VT_BYREF | VT_I4;
    // The variant only points at value and does not own it, so value has to outlive ref.
    ref.plVal = &value;
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Show(text), "BSTR:5");
}

TEST(VariantChangeType, InterfacesChangeByQueryInterface)
{
    Counted object;
    Var unk, disp;
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &object;
    // The variant releases its pointer when it goes out of scope, so it needs a reference of its
    // own: 1 + 1 = 2.
    object.AddRef();
    // The object does not offer IDispatch, and the error from its QueryInterface comes back
    // instead of a type mismatch.
    EXPECT_EQ(VariantChangeType(&disp, &unk, 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(VariantChangeType(&disp, &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // Neither failed conversion may leave an extra reference behind.
    EXPECT_EQ(object.refs, 2u);
}

TEST(VariantCopy, CopiesStringsDeeplyAndAddsReferences)
{
    const OLECHAR text[] = {u'a', 0, u'b'};
    Var src, dst;
    src.vt = VT_BSTR;
    // The length is passed explicitly; SysAllocString would stop at the embedded null and keep
    // only "a".
    src.bstrVal = SysAllocStringLen(text, 3);
    // The destination already holds a string, so the copy has to replace a value and not just fill
    // an empty variant.
    SetBstr(&dst, u"replaced");
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    ASSERT_EQ(dst.vt, VT_BSTR);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(std::u16string(dst.bstrVal, SysStringLen(dst.bstrVal)), std::u16string(text, 3));

    Counted object;
    {
        Var a, b;
        a.vt = VT_UNKNOWN;
        a.punkVal = &object;
        object.AddRef();
        ASSERT_EQ(VariantCopy(&b, &a), S_OK);
        // One reference each for the test, a and b.
        EXPECT_EQ(object.refs, 3u);
        // Copying a variant onto itself must not release the object or add a reference.
        ASSERT_EQ(VariantCopy(&a, &a), S_OK);
        EXPECT_EQ(object.refs, 3u);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(VariantClear, ReferencesAreNotFreedAndBadTypesAreRefused)
{
    BSTR owned = SysAllocString(u"kept");
    Var ref;
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &owned;
    // Clearing a reference only resets the type; the string it points to stays with its owner, who
    // frees it below.
    ASSERT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(ref.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(owned), u"kept");
    SysFreeString(owned);

    // An unknown type, a variant held directly instead of by reference, a reference to nothing and
    // a vector are all refused, and the type field stays as it was.
    for (VARTYPE bad : {VARTYPE(0x0FFF), VARTYPE(VT_VARIANT), VARTYPE(VT_BYREF | VT_EMPTY), VARTYPE(VT_VECTOR | VT_I4)}) {
        // A plain VARIANT is used so that no automatic clearing runs on the bad type at the end of
        // the loop.
        VARIANT v;
        VariantInit(&v);
        v.vt = bad;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << bad;
        EXPECT_EQ(v.vt, bad);
    }
}

TEST(VariantCopyInd, DereferencesOneLevel)
{
    BSTR owned = SysAllocString(u"inner");
    Var ref, copy;
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &owned;
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(Show(copy), "BSTR:inner");
    // The copy owns a new string, so freeing owned later does not affect it.
    EXPECT_NE(copy.bstrVal, owned);

    Var inner, outer, result;
    inner.vt = VT_I2;
    inner.iVal = -3;
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &inner;
    // The result takes the type and value of the variant pointed to: VT_I2 and -3, not VT_VARIANT.
    ASSERT_EQ(VariantCopyInd(&result, &outer), S_OK);
    EXPECT_EQ(Show(result), "I2:-3");

    // In place: the reference becomes the value.
    ASSERT_EQ(VariantCopyInd(&ref, &ref), S_OK);
    // From here on ref owns its own copy of the text, so owned is still the test's to free.
    EXPECT_EQ(Show(ref), "BSTR:inner");

    // A reference to a reference is refused.
    Var doubly;
    // The chain is doubly to outer to inner, one step more than the call will follow.
    doubly.vt = VT_BYREF | VT_VARIANT;
    doubly.pvarVal = &outer;
    EXPECT_EQ(VariantCopyInd(&result, &doubly), E_INVALIDARG);
    SysFreeString(owned);
}

// An object whose value property is 7.
class ValueObject : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = (riid == IID_IUnknown || riid == IID_IDispatch) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the stack: Release never deletes it,
    // and tests cannot use it to check reference balance.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Answers only a read of the default property with somewhere to put the result. The flag is
    // tested as a bit, so a call that combines it with others also works.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I4;
        result->lVal = 7;
        return S_OK;
    }
};

TEST(VariantChangeType, ObjectsGiveTheirValueProperty)
{
    ValueObject object;
    Var from, to;
    from.vt = VT_DISPATCH;
    // The pointer is stored without AddRef, so this variant holds no counted reference.
    from.pdispVal = &object;
    // Takes two steps: the object's default property gives VT_I4 7, and that number is then
    // changed to the string "7".
    ASSERT_EQ(VariantChangeType(&to, &from, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Show(to), "BSTR:7");
    // VARIANT_NOVALUEPROP rules out reading the default property, and an object by itself cannot
    // become a number.
    EXPECT_EQ(VariantChangeType(&to, &from, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    from.vt = VT_EMPTY; // the object is not counted
}

} // namespace
