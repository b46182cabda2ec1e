// The value classes: CComBSTR, CComPtr/CComQIPtr, CComVariant, CRegKey,
// CHandle, the critical-section lock and AtlThrow.
#include <atlbase.h>
#include <atlconv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "AtlTesting.h"
#include "kestrel/utf.h"

namespace {

// A null BSTR counts as an empty string, so its length alone cannot tell it from an allocated
// empty one; the marker text keeps the two apart. Taking the length from SysStringLen keeps
// embedded zeros: x, 0, y comes back as three characters.
std::u16string Text(BSTR b) { return b ? std::u16string(b, ::SysStringLen(b)) : std::u16string(u"<null>"); }

// ---------------------------------------------------------------------------
// CComBSTR

TEST(CComBSTRTest, AppendKeepsEveryCharacter)
{
    // Static storage lets the lambdas below name the array without capturing it. The zero in the
    // middle shows up an append that stops at a terminator: "ab" plus these three must give five
    // characters, not three.
    static const OLECHAR zeros[] = {u'x', 0, u'y'};
    // The bytes row passes four bytes, b 0 c 0, which are two little-endian UTF-16 units, so the
    // string grows by two characters. In the narrow row the byte E9 must widen through the ANSI
    // code page to U+00E9.
    struct Case {
        const char* name;
        const char16_t* start;  // null: an empty CComBSTR
        std::function<HRESULT(CComBSTR&)> op;
        HRESULT hr;
        std::u16string result;  // u"<null>" for a null string
    } cases[] = {
        {"text", u"ab", [](CComBSTR& b) { return b.Append(u"cd"); }, S_OK, u"abcd"},
        {"counted text with a zero", u"ab", [](CComBSTR& b) { return b.Append(zeros, 3); }, S_OK,
         std::u16string(u"abx\0y", 5)},
        {"a BSTR with a zero", u"a",
         [](CComBSTR& b) {
             // The counted constructor keeps the zero, and AppendBSTR has to use the stored
             // length: one character plus three gives four.
             CComBSTR other(3, zeros);
             return b.AppendBSTR(other);
         },
         S_OK, std::u16string(u"ax\0y", 4)},
        {"a CComBSTR", u"a", [](CComBSTR& b) { return b.Append(CComBSTR(u"bc")); }, S_OK, u"abc"},
        {"a character", u"a", [](CComBSTR& b) { return b.Append(u'!'); }, S_OK, u"a!"},
        {"narrow text", u"a", [](CComBSTR& b) { return b.Append("b\xe9"); }, S_OK, u"ab\u00e9"},
        {"bytes", u"a", [](CComBSTR& b) { return b.AppendBytes("b\0c\0", 4); }, S_OK, u"abc"},
        {"empty text to null", nullptr, [](CComBSTR& b) { return b.Append(u""); }, S_OK, u""},
        {"null text", u"a", [](CComBSTR& b) { return b.Append(static_cast<LPCOLESTR>(nullptr)); }, S_OK, u"a"},
        {"negative count", u"a", [](CComBSTR& b) { return b.Append(u"b", -1); }, E_INVALIDARG, u"a"},
        {"operator +=", u"a",
         [](CComBSTR& b) {
             // The operator has no HRESULT to pass on here, so the lambda reports S_OK itself and
             // the resulting text is the real check of this row.
             b += u"b";
             b += CComBSTR(u"c");
             return S_OK;
         },
         S_OK, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComBSTR b(c.start);
        EXPECT_EQ(c.op(b), c.hr);
        EXPECT_EQ(Text(b), c.result);
        // A null string has no buffer to index. Otherwise the unit at Length() must be zero, even
        // when zeros also occur inside the text, because Length counts those.
        if (b.m_str) {
            EXPECT_EQ(b.m_str[b.Length()], 0) << "terminated";
        }
    }
}

TEST(CComBSTRTest, CopiesAndOwnershipTransfers)
{
    const OLECHAR data[] = {u'a', 0, u'b', 0, u'c'};
    CComBSTR original(5, data);
    // If the constructor had stopped at the first zero, the length would be 1 and the copies below
    // would no longer prove that whole strings are copied, so the test ends here.
    ASSERT_EQ(original.Length(), 5u);

    BSTR copy = original.Copy();
    // Different pointers prove a deep copy. Each string is freed on its own, so sharing one buffer
    // would free it twice.
    EXPECT_NE(copy, original.m_str);
    EXPECT_EQ(Text(copy), Text(original));
    ::SysFreeString(copy);

    CComBSTR constructed(original);
    // Built empty first so that the next line runs the assignment operator and not the copy
    // constructor.
    CComBSTR assigned;
    assigned = original;
    EXPECT_EQ(Text(constructed), Text(original));
    EXPECT_EQ(Text(assigned), Text(original));
    assigned = assigned;  // self-assignment keeps the string
    EXPECT_EQ(Text(assigned), Text(original));

    CComBSTR moved(std::move(constructed));
    // The source has to be null after the move; both objects run their destructors, and only one
    // may free the string.
    EXPECT_EQ(constructed.m_str, nullptr);
    EXPECT_EQ(Text(moved), Text(original));

    // Attach frees what was there; Detach hands the string over.
    moved.Attach(::SysAllocString(u"attached"));
    EXPECT_EQ(Text(moved), u"attached");
    // After Detach the CComBSTR no longer frees the string, so the test has to do it.
    BSTR detached = moved.Detach();
    EXPECT_EQ(moved.m_str, nullptr);
    EXPECT_EQ(Text(detached), u"attached");
    ::SysFreeString(detached);

    BSTR out = nullptr;
    EXPECT_EQ(original.CopyTo(&out), S_OK);
    EXPECT_EQ(Text(out), Text(original));
    ::SysFreeString(out);
    // The cast picks the BSTR overload of CopyTo, which a bare null would leave open.
    EXPECT_EQ(original.CopyTo(static_cast<BSTR*>(nullptr)), E_POINTER);

    // An out parameter filled through operator& belongs to the CComBSTR.
    auto fill = [](BSTR* p) { *p = ::SysAllocString(u"from callee"); };
    // Starts out null, so the callee's plain write through the pointer overwrites no string that
    // would then leak.
    CComBSTR received;
    fill(&received);
    EXPECT_EQ(Text(received), u"from callee");

    // A count of zero gives a null string whatever the text is, while a count without text gives
    // that many zero characters.
    EXPECT_EQ(CComBSTR(0, u"ignored").m_str, nullptr);
    EXPECT_EQ(Text(CComBSTR(3)), std::u16string(3, u'\0'));
}

TEST(CComBSTRTest, ComparisonsCountEveryCharacter)
{
    // A std::u16string cannot be null, so the two flags say which side stays a null BSTR. In the
    // last two rows the difference lies at or behind a zero: "a" sorts before "a\0" because it is
    // shorter, and a, 0, b sorts before a, 0, c.
    struct Case {
        std::u16string a, b;
        bool nullA, nullB;
        bool equal, less;
    } cases[] = {
        {u"", u"", true, true, true, false},
        {u"", u"", true, false, true, false},  // null equals empty
        {u"abc", u"abc", false, false, true, false},
        {u"abc", u"abd", false, false, false, true},
        {u"B", u"a", false, false, false, true},  // by code unit
        {u"a", std::u16string(u"a\0", 2), false, false, false, true},
        {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.a) + " / " + kestrel::ToUtf8(c.b));
        CComBSTR a, b;
        // Writing m_str directly with an explicit length gets embedded zeros in and makes an
        // allocated empty string when the text is empty. The CComBSTR still frees it.
        if (!c.nullA)
            a.m_str = ::SysAllocStringLen(c.a.data(), static_cast<UINT>(c.a.size()));
        if (!c.nullB)
            b.m_str = ::SysAllocStringLen(c.b.data(), static_cast<UINT>(c.b.size()));
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        // The order is by number, not by dictionary: B is 0x42 and a is 0x61, so "B" comes first.
        EXPECT_EQ(a < b, c.less);
        EXPECT_FALSE(b < a && a < b);
    }
    // Against plain text a null pointer only equals a null string.
    CComBSTR empty(u""), none;
    EXPECT_TRUE(none == static_cast<LPCOLESTR>(nullptr));
    EXPECT_FALSE(empty == static_cast<LPCOLESTR>(nullptr));
    // The table above has null equal to an empty CComBSTR, yet the same null differs from an empty
    // literal. Swapping a CComBSTR operand for plain text can therefore change the answer.
    EXPECT_FALSE(none == u"");
    EXPECT_TRUE(empty == u"");
    EXPECT_TRUE(CComBSTR(u"abc") == u"abc");
    EXPECT_TRUE(CComBSTR(u"abc") < u"abd");
    EXPECT_TRUE(none == nullptr);
    EXPECT_TRUE(empty != nullptr);
}

TEST(CComBSTRTest, MakesTextFromGuids)
{
    // The text has to come back exactly as written here, with braces and upper-case digits.
    const GUID guid = kestrel::GuidFromLiteral("{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}");
    EXPECT_EQ(Text(CComBSTR(guid)), u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}");
}

// ---------------------------------------------------------------------------
// CComPtr and CComQIPtr

struct ITestLeft : IUnknown {
    STDMETHOD_(int, Left)() PURE;
};
// Ties the id to the type, which is what __uuidof returns in Counted::QueryInterface.
KESTREL_UUIDOF(ITestLeft, "{5E0A1F52-8B3C-4D7E-9F10-2A3B4C5D6E01}")
struct ITestRight : IUnknown {
    STDMETHOD_(int, Right)() PURE;
};
KESTREL_UUIDOF(ITestRight, "{5E0A1F52-8B3C-4D7E-9F10-2A3B4C5D6E02}")
struct ITestMissing : IUnknown {};
// Has an id of its own that Counted does not answer to, so the tests have a well-formed query that
// must fail.
KESTREL_UUIDOF(ITestMissing, "{5E0A1F52-8B3C-4D7E-9F10-2A3B4C5D6E03}")

// Counts its references in the open.
class Counted : public ITestLeft, public ITestRight {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** pp) override
    {
        if (!pp)
            return E_POINTER;
        // Counted contains two IUnknown bases, one through each interface. COM identity needs one
        // address for IUnknown whichever interface is asked, so it is always the one under
        // ITestLeft; the identity and IsEqualObject checks further down depend on that.
        if (iid == IID_IUnknown || iid == __uuidof(ITestLeft))
            *pp = static_cast<ITestLeft*>(this);
        else if (iid == __uuidof(ITestRight))
            *pp = static_cast<ITestRight*>(this);
        else {
            *pp = nullptr;
            // The out pointer is cleared before the refusal, so a caller does not go on with an
            // old value.
            return E_NOINTERFACE;
        }
        // Reached only on success: the reference belongs to the caller, and a refused query leaves
        // the count alone.
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs); }
    // Does not delete at zero, because the tests keep these objects on the stack and read refs
    // after the smart pointers are gone.
    STDMETHOD_(ULONG, Release)() override { return static_cast<ULONG>(--refs); }
    STDMETHOD_(int, Left)() override { return 1; }
    STDMETHOD_(int, Right)() override { return 2; }

    // The first reference stands for the test itself, so the expected count is 1 plus the number
    // of pointers holding the object, and it must be 1 again at the end of a test.
    int refs = 1;
};

TEST(CComPtrTest, CopiesAndAssignmentsBalanceReferences)
{
    Counted object;
    {
        CComPtr<ITestLeft> a(&object);
        EXPECT_EQ(object.refs, 2);
        CComPtr<ITestLeft> b(a);
        EXPECT_EQ(object.refs, 3);
        b = nullptr;
        EXPECT_EQ(object.refs, 2);
        // Takes the count from 2 to 3; the two assignments after it must leave it there.
        b = a;
        b = a;  // the same pointer again changes nothing
        a = a;
        EXPECT_EQ(object.refs, 3);
        CComPtr<ITestLeft> c(std::move(a));
        EXPECT_EQ(a.p, nullptr);
        EXPECT_EQ(object.refs, 3);
        // c lets go of the reference it held and takes over the one from b, so two holders become
        // one and the count falls from 3 to 2.
        c = std::move(b);
        EXPECT_EQ(object.refs, 2);

        // Detach does not release and Attach does not add a reference. In between, raw carries the
        // one that c had, which is why the count stays at 2 throughout.
        ITestLeft* raw = c.Detach();
        EXPECT_EQ(object.refs, 2);
        c.Attach(raw);
        EXPECT_EQ(object.refs, 2);
        ITestLeft* copy = nullptr;
        // CopyTo adds a reference for the caller, and a raw pointer will not drop it, hence the
        // explicit Release below.
        EXPECT_EQ(c.CopyTo(&copy), S_OK);
        EXPECT_EQ(object.refs, 3);
        copy->Release();
        EXPECT_EQ(c->Left(), 1);

        CComPtr<ITestRight> right;
        EXPECT_EQ(c.QueryInterface(&right), S_OK);
        // The answer 2 shows that the query returned the pointer adjusted to the second base and
        // not the ITestLeft address.
        EXPECT_EQ(right->Right(), 2);
        EXPECT_EQ(object.refs, 3);
        CComPtr<ITestRight> converted(c);  // queries across interfaces
        // Held by the test, c, right and converted.
        EXPECT_EQ(object.refs, 4);
        // With a dot this is the smart pointer's own Release: it drops the reference and clears p,
        // so the destructor has nothing left to release.
        c.Release();
        EXPECT_EQ(c.p, nullptr);
        EXPECT_EQ(object.refs, 3);
    }
    EXPECT_EQ(object.refs, 1);
}

TEST(CComPtrTest, QIPtrQueriesAndIsEmptyWhenTheObjectSaysNo)
{
    Counted object;
    {
        CComQIPtr<ITestRight> right(static_cast<ITestLeft*>(&object));
        ASSERT_TRUE(right);
        EXPECT_EQ(static_cast<ITestRight*>(right), static_cast<ITestRight*>(&object));
        EXPECT_EQ(object.refs, 2);

        CComQIPtr<ITestMissing> missing(static_cast<ITestLeft*>(&object));
        EXPECT_FALSE(missing);
        EXPECT_EQ(object.refs, 2);

        // A failed query empties the pointer and releases what it held.
        CComQIPtr<ITestLeft> left(static_cast<ITestLeft*>(&object));
        EXPECT_EQ(object.refs, 3);
        // The inner cast is needed because going straight from Counted to IUnknown is ambiguous.
        // The query adds a reference and the old one is dropped, so the count stays at 3.
        left = static_cast<IUnknown*>(static_cast<ITestRight*>(&object));
        EXPECT_EQ(object.refs, 3);
        CComQIPtr<ITestMissing> again;
        again = static_cast<IUnknown*>(static_cast<ITestLeft*>(&object));
        EXPECT_FALSE(again);

        // Starts from the ITestRight side on purpose: the result must be the IUnknown under
        // ITestLeft, so the pointer has to be queried and not just converted.
        CComQIPtr<IUnknown> identity(static_cast<ITestRight*>(&object));
        EXPECT_EQ(static_cast<IUnknown*>(identity), static_cast<IUnknown*>(static_cast<ITestLeft*>(&object)));
        // The two sides are different addresses inside one object, so comparing raw pointers would
        // not do. The temporaries give their references back at the end of each statement, and two
        // nulls count as equal.
        EXPECT_TRUE(CComPtr<ITestLeft>(&object).IsEqualObject(static_cast<ITestRight*>(&object)));
        Counted another;
        EXPECT_FALSE(CComPtr<ITestLeft>(&object).IsEqualObject(static_cast<ITestLeft*>(&another)));
        EXPECT_TRUE(CComPtr<ITestLeft>().IsEqualObject(nullptr));
    }
    EXPECT_EQ(object.refs, 1);
}

// ---------------------------------------------------------------------------
// CComVariant

TEST(CComVariantTest, ConstructorsPickTheVariantType)
{
    // The integer rows all hold 5, so the C++ type alone decides vt. An HRESULT is an ordinary
    // LONG, which is why the error row has to name VT_ERROR; without it the value would become
    // VT_I4.
    struct Case {
        const char* name;
        CComVariant v;
        VARTYPE vt;
    } cases[] = {
        {"bool", CComVariant(true), VT_BOOL},   {"int", CComVariant(5), VT_I4},
        {"LONG", CComVariant(LONG(5)), VT_I4},  {"ULONG", CComVariant(ULONG(5)), VT_UI4},
        {"64-bit", CComVariant(LONGLONG(5)), VT_I8}, {"double", CComVariant(2.5), VT_R8},
        {"BYTE", CComVariant(BYTE(5)), VT_UI1}, {"SHORT", CComVariant(SHORT(5)), VT_I2},
        {"text", CComVariant(u"x"), VT_BSTR},   {"error", CComVariant(E_FAIL, VT_ERROR), VT_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.vt, c.vt) << c.name;
    // VARIANT_TRUE is -1, not 1, so storing a C++ bool unchanged would fail here.
    EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
    EXPECT_EQ(CComVariant(false).boolVal, VARIANT_FALSE);
}

TEST(CComVariantTest, CopiesOwnTheirStringsAndInterfaces)
{
    Counted object;
    {
        CComVariant text(CComBSTR(u"hello"));
        CComVariant copy(text);
        ASSERT_EQ(copy.vt, VT_BSTR);
        // Equal text at different addresses: each variant frees its own string.
        EXPECT_NE(copy.bstrVal, text.bstrVal);
        EXPECT_TRUE(copy == text);

        CComVariant unknown(static_cast<IUnknown*>(static_cast<ITestLeft*>(&object)));
        EXPECT_EQ(object.refs, 2);
        CComVariant unknownCopy;
        unknownCopy = unknown;
        EXPECT_EQ(object.refs, 3);
        unknownCopy = 7;  // a new type frees the old contents
        EXPECT_EQ(object.refs, 2);
        EXPECT_EQ(unknownCopy.vt, VT_I4);
        EXPECT_EQ(unknownCopy.lVal, 7);
        // Frees the string and takes a reference, so the holders are now the test, unknown and
        // text.
        text = static_cast<IUnknown*>(static_cast<ITestLeft*>(&object));
        EXPECT_EQ(object.refs, 3);

        // Detach and Attach move without copying.
        VARIANT raw;
        ::VariantInit(&raw);
        EXPECT_EQ(copy.Detach(&raw), S_OK);
        // The source must be left empty, or its destructor would free the string that raw now
        // owns.
        EXPECT_EQ(copy.vt, VT_EMPTY);
        EXPECT_EQ(raw.vt, VT_BSTR);
        // Remembered so that the check after Attach can show the very same string arriving, not an
        // equal copy.
        BSTR held = raw.bstrVal;
        CComVariant back;
        EXPECT_EQ(back.Attach(&raw), S_OK);
        EXPECT_EQ(raw.vt, VT_EMPTY);
        EXPECT_EQ(back.bstrVal, held);

        BSTR out = nullptr;
        EXPECT_EQ(back.CopyTo(&out), S_OK);
        EXPECT_EQ(Text(out), u"hello");
        ::SysFreeString(out);
        // CopyTo does not convert: a variant holding an interface is refused, while ChangeType
        // below does turn 42 into text.
        EXPECT_EQ(unknown.CopyTo(&out), DISP_E_TYPEMISMATCH);

        CComVariant number(42);
        EXPECT_EQ(number.ChangeType(VT_BSTR), S_OK);
        ASSERT_EQ(number.vt, VT_BSTR);
        EXPECT_EQ(Text(number.bstrVal), u"42");
        // Drops the reference held by unknown; the one in text remains until the scope ends.
        EXPECT_EQ(unknown.Clear(), S_OK);
        EXPECT_EQ(object.refs, 2);
    }
    EXPECT_EQ(object.refs, 1);
}

// ---------------------------------------------------------------------------
// CRegKey

class CRegKeyTest : public ::testing::Test {
protected:
    // Gives every test a key named after itself, so values written by one are not seen by another.
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on an open
    // key_.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = u"Software\\AtlRegKey\\" + kestrel::ToUtf16(std::string(info->name()));
        ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, path_.c_str()), ERROR_SUCCESS);
    }

    std::u16string path_;
    CRegKey key_;
};

TEST_F(CRegKeyTest, StringValuesRoundTripAndReportTheirSize)
{
    ASSERT_EQ(key_.SetStringValue(u"Name", u"value"), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetStringValue(u"Path", u"%HOME%", REG_EXPAND_SZ), ERROR_SUCCESS);
    EXPECT_EQ(key_.SetStringValue(u"Bad", nullptr), ERROR_INVALID_PARAMETER);

    TCHAR buf[16];
    // The size goes in as the room in characters and comes back as the length found, so it is set
    // again before each further call.
    ULONG n = 16;
    EXPECT_EQ(key_.QueryStringValue(u"Name", buf, &n), ERROR_SUCCESS);
    EXPECT_EQ(n, 6u);  // with the terminator
    EXPECT_EQ(std::u16string(buf), u"value");
    n = 16;
    EXPECT_EQ(key_.QueryStringValue(u"Path", buf, &n), ERROR_SUCCESS);
    // REG_EXPAND_SZ text comes back as stored, with the variable not expanded.
    EXPECT_EQ(std::u16string(buf), u"%HOME%");

    // Without a buffer the call only reports the size needed: five characters and the terminator.
    n = 0;
    EXPECT_EQ(key_.QueryStringValue(u"Name", nullptr, &n), ERROR_SUCCESS);
    EXPECT_EQ(n, 6u);
    // Fills every byte with 0x7A, so an untouched character reads 0x7A7A. With room for 3, buf[3]
    // is the first one the call must not reach.
    std::memset(buf, 'z', sizeof(buf));
    n = 3;
    EXPECT_EQ(key_.QueryStringValue(u"Name", buf, &n), ERROR_MORE_DATA);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(buf[3], u'\x7a7a') << "nothing written past the buffer";

    n = 16;
    EXPECT_EQ(key_.QueryStringValue(u"Missing", buf, &n), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key_.SetDWORDValue(u"Number", 5), ERROR_SUCCESS);
    n = 16;
    EXPECT_EQ(key_.QueryStringValue(u"Number", buf, &n), ERROR_INVALID_DATA);
    // Text stored without its terminator is not a string value here.
    ASSERT_EQ(key_.SetValue(u"Raw", REG_SZ, u"ab", 4), ERROR_SUCCESS);
    n = 16;
    // The size given to SetValue is in bytes: 4 bytes hold a and b and leave no room for a
    // terminator.
    EXPECT_EQ(key_.QueryStringValue(u"Raw", buf, &n), ERROR_INVALID_DATA);

    // The default value, through a subkey.
    ASSERT_EQ(key_.SetKeyValue(u"Sub", u"default"), ERROR_SUCCESS);
    CRegKey sub;
    ASSERT_EQ(sub.Open(key_, u"Sub", KEY_READ), ERROR_SUCCESS);
    n = 16;
    // A null name means the key's default value, which SetKeyValue wrote under Sub.
    EXPECT_EQ(sub.QueryStringValue(nullptr, buf, &n), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buf), u"default");
}

TEST_F(CRegKeyTest, NumbersAndBinaryCheckTheirType)
{
    // The first number has its top bit set and the second needs 33 bits, so a sign slip or a cut
    // to 32 bits would change what is read back.
    ASSERT_EQ(key_.SetDWORDValue(u"D", 0xDEADBEEF), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetQWORDValue(u"Q", 0x123456789ull), ERROR_SUCCESS);
    const BYTE bytes[] = {1, 2, 3};
    ASSERT_EQ(key_.SetBinaryValue(u"B", bytes, 3), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetStringValue(u"S", u"5"), ERROR_SUCCESS);

    DWORD d = 0;
    EXPECT_EQ(key_.QueryDWORDValue(u"D", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0xDEADBEEFu);
    ULONGLONG q = 0;
    EXPECT_EQ(key_.QueryQWORDValue(u"Q", q), ERROR_SUCCESS);
    EXPECT_EQ(q, 0x123456789ull);
    BYTE got[8];
    // Goes in as the capacity, 8, and comes back as the 3 bytes stored.
    ULONG size = sizeof(got);
    EXPECT_EQ(key_.QueryBinaryValue(u"B", got, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(got, bytes, 3), 0);

    d = 77;
    // "5" with its terminator takes 4 bytes, exactly the size of a DWORD, so only the check of the
    // type can refuse it.
    EXPECT_EQ(key_.QueryDWORDValue(u"S", d), ERROR_INVALID_DATA);
    EXPECT_EQ(d, 77u) << "left alone on failure";
    // The 8 stored bytes do not fit in a DWORD, so the size error wins. The other way round, 4
    // bytes fit in a QWORD and the type is what fails.
    EXPECT_EQ(key_.QueryDWORDValue(u"Q", d), ERROR_MORE_DATA);
    EXPECT_EQ(key_.QueryQWORDValue(u"D", q), ERROR_INVALID_DATA);
    EXPECT_EQ(key_.QueryDWORDValue(u"Missing", d), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(key_.DeleteValue(u"D"), ERROR_SUCCESS);
    EXPECT_EQ(key_.QueryDWORDValue(u"D", d), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key_.DeleteValue(u"D"), ERROR_FILE_NOT_FOUND);
}

TEST_F(CRegKeyTest, RecurseDeleteKeyRemovesTheWholeSubtree)
{
    CRegKey deep;
    // One call creates Tree, A and B, since missing parents are made on the way.
    ASSERT_EQ(deep.Create(key_, u"Tree\\A\\B"), ERROR_SUCCESS);
    ASSERT_EQ(deep.SetStringValue(u"v", u"x"), ERROR_SUCCESS);
    deep.Close();
    CRegKey side;
    DWORD disposition = 0;
    ASSERT_EQ(side.Create(key_, u"Tree\\C", nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    side.Close();
    // The same call as before on a key that now exists: it succeeds again, and only the
    // disposition tells opening from creating.
    ASSERT_EQ(side.Create(key_, u"Tree\\C", nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    side.Close();

    EXPECT_NE(key_.DeleteSubKey(u"Tree"), ERROR_SUCCESS) << "a key with subkeys needs RecurseDeleteKey";
    EXPECT_EQ(key_.RecurseDeleteKey(u"Tree"), ERROR_SUCCESS);
    // The snapshot has to hold this test's own key and nothing else: Tree, A, B and C are gone,
    // and the parent is still there.
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, path_), std::set<std::string>{kestrel::ToUtf8(path_)});
    EXPECT_EQ(key_.RecurseDeleteKey(u"Tree"), ERROR_FILE_NOT_FOUND);

    CRegKey missing;
    EXPECT_EQ(missing.Open(key_, u"Nope"), ERROR_FILE_NOT_FOUND);
    // A failed Open leaves the handle null, and closing such a key still counts as success.
    EXPECT_EQ(static_cast<HKEY>(missing), nullptr);
    EXPECT_EQ(missing.Close(), ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// CHandle, locks, exceptions

TEST(CHandleTest, OwnsItsHandleAndCopyingMovesIt)
{
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        CHandle first(event);
        // Copying empties the source. If both kept the value, both destructors would close it.
        CHandle second(first);
        EXPECT_EQ(static_cast<HANDLE>(first), nullptr);
        EXPECT_EQ(static_cast<HANDLE>(second), event);
    }
    // Closed exactly once, when the owner went away.
    EXPECT_FALSE(::CloseHandle(event));
    // The second close fails because the destructor of second has already closed this value.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(AtlLockTest, CritSecLockUnlocksWhenAnExceptionLeaves)
{
    CComAutoCriticalSection cs;
    try {
        // Declared inside the try block so that unwinding runs its destructor before the handler
        // is entered.
        CComCritSecLock<CComAutoCriticalSection> lock(cs);
        AtlThrow(E_OUTOFMEMORY);
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.m_hr, E_OUTOFMEMORY);
        EXPECT_EQ(static_cast<HRESULT>(e), E_OUTOFMEMORY);
    }
    bool entered = false;
    // A critical section can be entered again by the thread that owns it, so trying from this
    // thread would succeed even if the lock had leaked. Only another thread can tell.
    std::thread other([&] {
        entered = ::TryEnterCriticalSection(&cs.m_sec) != FALSE;
        if (entered)
            ::LeaveCriticalSection(&cs.m_sec);
    });
    // The join also makes it correct to read entered, which the other thread writes without a
    // lock.
    other.join();
    EXPECT_TRUE(entered);

    // Passing false puts off the locking. The explicit Unlock leaves the destructor nothing to
    // undo.
    CComCritSecLock<CComAutoCriticalSection> manual(cs, false);
    manual.Lock();
    manual.Unlock();
}

// ---------------------------------------------------------------------------
// Text conversions

TEST(AtlConvTest, ConvertsInTheNamedCodePageAndKeepsResultsAlive)
{
    const std::u16string longText(300, u'\u00e9');  // past the inline buffer
    struct Case {
        const char* name;
        std::u16string wide;
        UINT codePage;
        std::string narrow;
    } cases[] = {
        {"ANSI", u"caf\u00e9", CP_ACP, "caf\xe9"},
        {"UTF-8", u"caf\u00e9", CP_UTF8, "caf\xc3\xa9"},
        {"long UTF-8", longText, CP_UTF8, [&] {
             std::string s;
             for (size_t i = 0; i < longText.size(); ++i)
                 s += "\xc3\xa9";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A named object and not a temporary, because the converted text lives only as long as the
        // converter.
        CW2A narrow(c.wide.c_str(), c.codePage);
        EXPECT_EQ(std::string(narrow), c.narrow);
        CA2W wide(c.narrow.c_str(), c.codePage);
        EXPECT_EQ(std::u16string(wide), c.wide);
        CW2W copy(c.wide.c_str());
        EXPECT_EQ(std::u16string(copy), c.wide);
        EXPECT_NE(static_cast<LPWSTR>(copy), c.wide.c_str());
    }
    EXPECT_EQ(static_cast<LPSTR>(CW2A(nullptr)), nullptr);
    EXPECT_EQ(static_cast<LPWSTR>(CA2W(nullptr)), nullptr);

    USES_CONVERSION;
    // All three results are taken before the first is checked, so a later conversion must not
    // disturb an earlier one.
    LPSTR first = W2A(u"one");
    LPWSTR second = A2W("two");
    LPCSTR third = T2CA(longText.c_str());
    EXPECT_STREQ(first, "one");
    EXPECT_EQ(std::u16string(second), u"two");
    // In the ANSI code page each of the 300 characters is one byte; UTF-8 would give 600.
    EXPECT_EQ(std::strlen(third), longText.size());
    // Both types are UTF-16 here, so the macro returns the pointer it was given and makes no copy.
    EXPECT_EQ(OLE2T(second), second);
}

}  // namespace
