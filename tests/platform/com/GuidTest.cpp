// GUID text, the predefined IIDs and __uuidof, ProgIDs.
#include "ComTesting.h"

using namespace comtest;

namespace {

constexpr GUID kSample = {0xE4F1E3E2, 0x7B75, 0x4AFB, {0xAD, 0x12, 0xA4, 0xD8, 0x21, 0x98, 0x33, 0x77}};

TEST(GuidText, RoundTripsInUpperCaseAndParsesAnyCase)
{
    OLECHAR buf[39];
    ASSERT_EQ(StringFromGUID2(kSample, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}");

    for (const char16_t* text : {u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}", u"{e4f1e3e2-7b75-4afb-ad12-a4d821983377}"}) {
        CLSID clsid;
        IID iid;
        EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK);
        EXPECT_EQ(IIDFromString(text, &iid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, kSample));
        EXPECT_TRUE(iid == kSample);
    }

    LPOLESTR owned = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &owned), S_OK);
    EXPECT_EQ(std::u16string(owned), u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}");
    CoTaskMemFree(owned);
}

TEST(GuidText, ShortBufferGivesZero)
{
    OLECHAR buf[38];
    EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0);
}

TEST(GuidText, BadTextIsRefused)
{
    struct Case {
        const char16_t* text;
    } cases[] = {
        {u""},
        {u"{E4F1E3E2-7B75-4AFB-AD12-A4D82198337}"},    // one digit short
        {u"{E4F1E3E2-7B75-4AFB-AD12-A4D8219833770}"},  // one digit long
        {u"{E4F1E3E2-7B75-4AFB-AD12A4D821983377-}"},   // dash misplaced
        {u"{G4F1E3E2-7B75-4AFB-AD12-A4D821983377}"},   // not hexadecimal
        {u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377"},    // no closing brace
        {u"E4F1E3E2-7B75-4AFB-AD12-A4D821983377"},     // no braces: a ProgID to CLSIDFromString
        {u" {E4F1E3E2-7B75-4AFB-AD12-A4D821983377}"},  // leading blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.text));
        CLSID clsid = kSample;
        IID iid = kSample;
        EXPECT_EQ(CLSIDFromString(c.text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(IIDFromString(c.text, &iid), E_INVALIDARG);
        EXPECT_TRUE(clsid == GUID_NULL);
    }
    EXPECT_EQ(CLSIDFromString(u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}", nullptr), E_INVALIDARG);
}

TEST(GuidText, PredefinedIdsHaveTheirWindowsValues)
{
    struct Case {
        const IID& iid;
        const IID& viaUuidof;
        const char16_t* text;
    } cases[] = {
        {IID_IUnknown, __uuidof(IUnknown), u"{00000000-0000-0000-C000-000000000046}"},
        {IID_IClassFactory, __uuidof(IClassFactory), u"{00000001-0000-0000-C000-000000000046}"},
        {IID_IDispatch, __uuidof(IDispatch), u"{00020400-0000-0000-C000-000000000046}"},
        {IID_ITypeInfo, __uuidof(ITypeInfo), u"{00020401-0000-0000-C000-000000000046}"},
        {IID_ITypeLib, __uuidof(ITypeLib), u"{00020402-0000-0000-C000-000000000046}"},
        {IID_IEnumVARIANT, __uuidof(IEnumVARIANT), u"{00020404-0000-0000-C000-000000000046}"},
        {IID_IErrorInfo, __uuidof(IErrorInfo), u"{1CF2B120-547D-101B-8E65-08002B2BD119}"},
        {IID_ISupportErrorInfo, __uuidof(ISupportErrorInfo), u"{DF0B3D60-548F-101B-8E65-08002B2BD119}"},
        {IID_IStream, __uuidof(IStream), u"{0000000C-0000-0000-C000-000000000046}"},
        {IID_IPersistStream, __uuidof(IPersistStream), u"{00000109-0000-0000-C000-000000000046}"},
        {IID_IEnumUnknown, __uuidof(IEnumUnknown), u"{00000100-0000-0000-C000-000000000046}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuidString(c.iid), c.text);
        EXPECT_TRUE(c.iid == c.viaUuidof);
    }
}

TEST(GuidText, UuidofTakesTypesAndExpressions)
{
    IKtCalc* calc = nullptr;
    IKtCalc** pp = &calc;
    EXPECT_TRUE(__uuidof(IKtCalc) == IID_IKtCalc);
    EXPECT_TRUE(__uuidof(calc) == IID_IKtCalc);
    EXPECT_TRUE(__uuidof(**pp) == IID_IKtCalc);
    EXPECT_TRUE(__uuidof(KtCalc) == CLSID_KtCalc);
    // A derived interface has its own IID, not its base's.
    EXPECT_FALSE(__uuidof(IKtCalc2) == __uuidof(IKtCalc));
}

TEST(ProgId, MapsBothWaysThroughClassesRoot)
{
    std::u16string clsid = u"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}";
    SetString(HKEY_CLASSES_ROOT, u"Kestrel.GuidTest.1\\CLSID", nullptr, clsid);
    SetString(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid + u"\\ProgID", nullptr, u"Kestrel.GuidTest.1");

    CLSID found;
    ASSERT_EQ(CLSIDFromProgID(u"kestrel.guidtest.1", &found), S_OK);
    EXPECT_TRUE(found == kSample);
    // CLSIDFromString takes a ProgID too.
    ASSERT_EQ(CLSIDFromString(u"Kestrel.GuidTest.1", &found), S_OK);
    EXPECT_TRUE(found == kSample);

    LPOLESTR progid = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kSample, &progid), S_OK);
    EXPECT_EQ(std::u16string(progid), u"Kestrel.GuidTest.1");
    CoTaskMemFree(progid);
}

TEST(ProgId, UnknownNamesAndClassesFail)
{
    CLSID found;
    EXPECT_EQ(CLSIDFromProgID(u"Kestrel.NoSuch.1", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"Kestrel.NoSuch.1", &found), CO_E_CLASSSTRING);
    LPOLESTR progid = reinterpret_cast<LPOLESTR>(1);
    EXPECT_EQ(ProgIDFromCLSID(IID_IKtPlain, &progid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progid, nullptr);
}

TEST(GuidText, CreatedGuidsAreVersion4AndDiffer)
{
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}

} // namespace
