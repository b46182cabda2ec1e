// The multi-language object's charset lookup, reached as callers reach the
// system's: CoCreateInstance without any registration.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <mlang.h>
#include <oleauto.h>

#include <kestrel/utf.h>

namespace {

class MultiLanguage : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

HRESULT Lookup(IMultiLanguage2* languages, const char16_t* name, MIMECSETINFO& info)
{
    BSTR text = SysAllocString(name);
    HRESULT hr = languages->GetCharsetInfo(text, &info);
    SysFreeString(text);
    return hr;
}

TEST_F(MultiLanguage, CharsetsGiveTheirFamilyAndDecodingCodePages)
{
    IMultiLanguage2* languages = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage2,
                                     reinterpret_cast<void**>(&languages)));
    struct Case {
        const char16_t* name;
        UINT family, encoding;
        const char16_t* canonical;
    } cases[] = {
        {u"utf-8", 1200, 65001, u"utf-8"},
        {u"UTF-8", 1200, 65001, u"utf-8"},
        {u"unicode", 1200, 1200, u"unicode"},
        {u"utf-16BE", 1200, 1201, u"utf-16be"},
        {u"ISO-8859-1", 1252, 28591, u"iso-8859-1"},
        {u"latin1", 1252, 28591, u"latin1"},
        {u"us-ascii", 1252, 20127, u"us-ascii"},
        {u"windows-1251", 1251, 1251, u"windows-1251"},
        {u"koi8-r", 1251, 20866, u"koi8-r"},
        {u"Shift_JIS", 932, 932, u"shift_jis"},
        {u"euc-jp", 932, 51932, u"euc-jp"},
        {u"gb2312", 936, 936, u"gb2312"},
        {u"big5", 950, 950, u"big5"},
    };
    for (const Case& c : cases) {
        MIMECSETINFO info{};
        ASSERT_EQ(S_OK, Lookup(languages, c.name, info)) << kestrel::ToUtf8(c.name);
        EXPECT_EQ(c.family, info.uiCodePage);
        EXPECT_EQ(c.encoding, info.uiInternetEncoding);
        EXPECT_EQ(std::u16string(c.canonical), std::u16string(info.wszCharset));
    }
    MIMECSETINFO info{};
    for (const char16_t* unknown : {u"x-no-such-charset", u"", u"utf-8 ", u"\u00e9"})
        EXPECT_EQ(E_FAIL, Lookup(languages, unknown, info));
    EXPECT_EQ(E_INVALIDARG, languages->GetCharsetInfo(nullptr, &info));
    BSTR name = SysAllocString(u"utf-8");
    EXPECT_EQ(E_INVALIDARG, languages->GetCharsetInfo(name, nullptr));
    SysFreeString(name);
    languages->Release();
}

TEST_F(MultiLanguage, BothInterfacesAreOneObject)
{
    IMultiLanguage* first = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage,
                                     reinterpret_cast<void**>(&first)));
    IMultiLanguage2* second = nullptr;
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IMultiLanguage2, reinterpret_cast<void**>(&second)));
    IUnknown *a = nullptr, *b = nullptr;
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    // The lookup is the same through the older interface.
    MIMECSETINFO info{};
    BSTR name = SysAllocString(u"iso-8859-2");
    EXPECT_EQ(S_OK, first->GetCharsetInfo(name, &info));
    EXPECT_EQ(28592u, info.uiInternetEncoding);
    SysFreeString(name);
    a->Release();
    b->Release();
    second->Release();
    first->Release();
}

}  // namespace
