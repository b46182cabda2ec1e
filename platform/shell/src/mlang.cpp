// The multi-language object's charset lookup: a charset name (a MIME name or
// one of its aliases) gives its family code page and the code page that
// decodes its bytes. Only charsets that the code-page converter (iconv
// underneath) can decode are answered.
#include <atomic>
#include <cstring>
#include <string>

#include "kestrel/com_internal.h"
#include "mlang.h"
#include "oleauto.h"
#include "winbase.h"

namespace {

// Answers charset names from a fixed table and wraps that lookup in a COM object. A static
// initialiser registers MultiLanguageClassObject for the class identifier; that function hands out
// the one class factory, whose CreateInstance makes a reference-counted MultiLanguage.
// GetCharsetInfo then finds the name with FindCharset, asks Decodable whether the row's encoding
// can be read here, and copies the row to the caller. The table is constant and the objects hold
// nothing but their reference count, so lookups share no changing state. Names in the table must
// be lower case, since only the name asked for is folded before the comparison.
struct Charset {
    const char* name;   // lower case
    UINT family;
    UINT encoding;
};

// The Unicode encodings belong to family 1200; the others to the Windows code
// page of their script.
const Charset kCharsets[] = {
    {"utf-8", 1200, 65001},
    {"unicode-1-1-utf-8", 1200, 65001},
    {"unicode-2-0-utf-8", 1200, 65001},
    {"x-unicode20utf8", 1200, 65001},
    {"utf-7", 1200, 65000},
    {"unicode-1-1-utf-7", 1200, 65000},
    {"csunicode11utf7", 1200, 65000},
    {"utf-16", 1200, 1200},
    {"utf-16le", 1200, 1200},
    {"unicode", 1200, 1200},
    {"ucs-2", 1200, 1200},
    {"iso-10646-ucs-2", 1200, 1200},
    {"csunicode", 1200, 1200},
    {"utf-16be", 1200, 1201},
    {"unicodefffe", 1200, 1201},
    {"us-ascii", 1252, 20127},
    {"ascii", 1252, 20127},
    {"ansi_x3.4-1968", 1252, 20127},
    {"iso646-us", 1252, 20127},
    {"csascii", 1252, 20127},
    {"iso-8859-1", 1252, 28591},
    {"iso_8859-1", 1252, 28591},
    {"iso8859-1", 1252, 28591},
    {"latin1", 1252, 28591},
    {"l1", 1252, 28591},
    {"cp819", 1252, 28591},
    {"ibm819", 1252, 28591},
    {"csisolatin1", 1252, 28591},
    {"iso-ir-100", 1252, 28591},
    {"windows-1252", 1252, 1252},
    {"cp1252", 1252, 1252},
    {"x-ansi", 1252, 1252},
    {"iso-8859-15", 1252, 28605},
    {"iso_8859-15", 1252, 28605},
    {"latin-9", 1252, 28605},
    {"l9", 1252, 28605},
    {"iso-8859-2", 1250, 28592},
    {"iso_8859-2", 1250, 28592},
    {"latin2", 1250, 28592},
    {"l2", 1250, 28592},
    {"csisolatin2", 1250, 28592},
    {"windows-1250", 1250, 1250},
    {"x-cp1250", 1250, 1250},
    {"iso-8859-3", 1254, 28593},
    {"latin3", 1254, 28593},
    {"iso-8859-4", 1257, 28594},
    {"latin4", 1257, 28594},
    {"iso-8859-5", 1251, 28595},
    {"cyrillic", 1251, 28595},
    {"windows-1251", 1251, 1251},
    {"x-cp1251", 1251, 1251},
    {"koi8-r", 1251, 20866},
    {"koi8", 1251, 20866},
    {"koi", 1251, 20866},
    {"cskoi8r", 1251, 20866},
    {"koi8-u", 1251, 21866},
    {"iso-8859-6", 1256, 28596},
    {"arabic", 1256, 28596},
    {"windows-1256", 1256, 1256},
    {"iso-8859-7", 1253, 28597},
    {"greek", 1253, 28597},
    {"windows-1253", 1253, 1253},
    {"iso-8859-8", 1255, 28598},
    {"hebrew", 1255, 28598},
    {"visual", 1255, 28598},
    {"windows-1255", 1255, 1255},
    {"iso-8859-9", 1254, 28599},
    {"latin5", 1254, 28599},
    {"windows-1254", 1254, 1254},
    {"iso-8859-13", 1257, 28603},
    {"windows-1257", 1257, 1257},
    {"windows-1258", 1258, 1258},
    {"windows-874", 874, 874},
    {"tis-620", 874, 874},
    {"shift_jis", 932, 932},
    {"shift-jis", 932, 932},
    {"sjis", 932, 932},
    {"x-sjis", 932, 932},
    {"ms_kanji", 932, 932},
    {"csshiftjis", 932, 932},
    {"euc-jp", 932, 51932},
    {"x-euc-jp", 932, 51932},
    {"cseucpkdfmtjapanese", 932, 51932},
    {"iso-2022-jp", 932, 50220},
    {"csiso2022jp", 932, 50220},
    {"gb2312", 936, 936},
    {"gbk", 936, 936},
    {"x-gbk", 936, 936},
    {"cp936", 936, 936},
    {"csgb2312", 936, 936},
    {"chinese", 936, 936},
    {"gb_2312-80", 936, 936},
    {"gb18030", 936, 54936},
    {"big5", 950, 950},
    {"cn-big5", 950, 950},
    {"x-x-big5", 950, 950},
    {"csbig5", 950, 950},
    {"ks_c_5601-1987", 949, 949},
    {"ks_c_5601", 949, 949},
    {"ksc_5601", 949, 949},
    {"korean", 949, 949},
    {"csksc56011987", 949, 949},
    {"euc-kr", 949, 51949},
};

// Gives the table row for a name, or null when there is none. The search is linear and the first
// match wins, so a second row with the same name would never be reached. Nothing is trimmed:
// "UTF-8" finds the row "utf-8", but the same name with a space in front finds nothing. The row
// lives as long as the process and the caller must not free it.
const Charset* FindCharset(const std::u16string& name)
{
    std::string lower;
    for (char16_t c : name) {
        // The table's names are pure ASCII, so a character above 0x7F can match no row. Leaving
        // here also keeps the narrowing to char below from turning such a character into a
        // different one that might match.
        if (c > 0x7F)
            return nullptr;
        // Folds A to Z by hand, so the result does not depend on the process locale.
        lower += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    for (const Charset& c : kCharsets)
        if (lower == c.name)
            return &c;
    return nullptr;
}

// Whether the converter decodes the code page. UTF-16 in either byte order is
// read without it.
bool Decodable(UINT codePage)
{
    if (codePage == 1200 || codePage == 1201)
        return true;
    // With no output buffer and size 0 the call only reports the length needed. The single byte
    // "A" must become one character, so 1 means that the code page works and 0 means that the
    // converter refused it. The flags stay 0 because the Windows rules for this call allow no
    // others for some code pages in the table, such as 50220 and 65000.
    return MultiByteToWideChar(codePage, 0, "A", 1, nullptr, 0) == 1;
}

// One object behind two interfaces. Each base brings its own IUnknown, but the single
// QueryInterface, AddRef and Release here override both, so there is one count whichever pointer
// the caller holds. Methods with equal signatures in both interfaces likewise share one body.
class MultiLanguage final : public IMultiLanguage, public IMultiLanguage2 {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // COM compares IUnknown pointers to tell whether two interfaces belong to one object, so
        // this request must give the same address every time. It goes through IMultiLanguage by
        // choice; the cast to IMultiLanguage2 would give a different address, and a direct cast to
        // IUnknown would be ambiguous.
        if (riid == IID_IUnknown || riid == IID_IMultiLanguage)
            *ppv = static_cast<IMultiLanguage*>(this);
        else if (riid == IID_IMultiLanguage2)
            *ppv = static_cast<IMultiLanguage2*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries a reference that the caller must release. The failure
        // path above returns before this line and leaves the count alone.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because refs_ no longer exists after the delete.
        // Decrementing and reading in one atomic step lets exactly one thread see zero.
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    // A null argument gives E_INVALIDARG; an unknown name and a known charset that the converter
    // cannot decode both give E_FAIL. For "Windows-1251" the caller receives 1251 in both code
    // page fields and the name "windows-1251".
    STDMETHODIMP GetCharsetInfo(BSTR charset, PMIMECSETINFO info) override
    {
        if (!charset || !info)
            return E_INVALIDARG;
        // Takes the length from the BSTR and does not stop at a null character. A name with one
        // inside therefore stays longer than the table's entry and does not match.
        const Charset* found = FindCharset(std::u16string(charset, SysStringLen(charset)));
        if (!found || !Decodable(found->encoding))
            return E_FAIL;
        info->uiCodePage = found->family;
        info->uiInternetEncoding = found->encoding;
        size_t i = 0;
        // The bound keeps one place for the terminator: the last index copied is at most 48, so
        // the zero below lands at 49 or earlier. The name written is the row that matched, which
        // means an alias comes back as that alias in lower case.
        for (; found->name[i] && i + 1 < MAX_MIMECSET_NAME; ++i)
            info->wszCharset[i] = static_cast<WCHAR>(found->name[i]);
        info->wszCharset[i] = 0;
        return S_OK;
    }

    // The rest of both interfaces is not offered.
    STDMETHODIMP GetNumberOfCodePageInfo(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCodePageInfo(UINT, PMIMECPINFO) override { return E_NOTIMPL; }
    // Overload for IMultiLanguage2, whose version takes a language. Without it that base's pure
    // method would stay open and the class could not be created.
    STDMETHODIMP GetCodePageInfo(UINT, LANGID, PMIMECPINFO) override { return E_NOTIMPL; }
    STDMETHODIMP GetFamilyCodePage(UINT, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumCodePages(DWORD, IEnumCodePage**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumCodePages(DWORD, LANGID, IEnumCodePage**) override { return E_NOTIMPL; }
    STDMETHODIMP IsConvertible(DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertString(DWORD*, DWORD, DWORD, BYTE*, UINT*, BYTE*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertStringToUnicode(DWORD*, DWORD, CHAR*, UINT*, WCHAR*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertStringFromUnicode(DWORD*, DWORD, WCHAR*, UINT*, CHAR*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertStringReset() override { return E_NOTIMPL; }
    STDMETHODIMP GetRfc1766FromLcid(LCID, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetLcidFromRfc1766(LCID*, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP EnumRfc1766(IEnumRfc1766**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumRfc1766(LANGID, IEnumRfc1766**) override { return E_NOTIMPL; }
    STDMETHODIMP GetRfc1766Info(LCID, PRFC1766INFO) override { return E_NOTIMPL; }
    STDMETHODIMP GetRfc1766Info(LCID, LANGID, PRFC1766INFO) override { return E_NOTIMPL; }
    STDMETHODIMP CreateConvertCharset(UINT, UINT, DWORD, IMLangConvertCharset**) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertStringInIStream(DWORD*, DWORD, WCHAR*, DWORD, DWORD, IStream*, IStream*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP ConvertStringToUnicodeEx(DWORD*, DWORD, CHAR*, UINT*, WCHAR*, UINT*, DWORD, WCHAR*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP ConvertStringFromUnicodeEx(DWORD*, DWORD, WCHAR*, UINT*, CHAR*, UINT*, DWORD, WCHAR*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP DetectCodepageInIStream(DWORD, DWORD, IStream*, DetectEncodingInfo*, INT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP DetectInputCodepage(DWORD, DWORD, CHAR*, INT*, DetectEncodingInfo*, INT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP ValidateCodePage(UINT, HWND) override { return E_NOTIMPL; }
    STDMETHODIMP GetCodePageDescription(UINT, LCID, LPWSTR, int) override { return E_NOTIMPL; }
    STDMETHODIMP IsCodePageInstallable(UINT) override { return E_NOTIMPL; }
    STDMETHODIMP SetMimeDBSource(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetNumberOfScripts(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumScripts(DWORD, LANGID, IEnumScript**) override { return E_NOTIMPL; }
    STDMETHODIMP ValidateCodePageEx(UINT, HWND, DWORD) override { return E_NOTIMPL; }

private:
    // Private, so that code outside the class can neither delete the object nor put it on the
    // stack; Release is the way it ends. It need not be virtual, because the class is final and is
    // deleted through its own type.
    ~MultiLanguage() = default;
    // Starts at 1, the reference held by whoever calls new. CreateInstance gives that one back.
    std::atomic<ULONG> refs_{1};
};

// The factory is a static object, so its count is a formality and it must never be deleted.
class MultiLanguageClass final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            // No AddRef is needed before returning, since the object outlives every reference to
            // it.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One object for the process; references do not count.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // Never reports 0, which a caller could take as the end of the object.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Aggregation would need an inner IUnknown that defers to the outer object, and
        // MultiLanguage has none.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* object = new MultiLanguage;
        // The new object has one reference. If the query succeeds the count goes to 2 and the
        // Release below brings it to 1, which is the caller's; if it fails the count goes from 1
        // to 0 and the object is destroyed. The same two lines thus serve both outcomes.
        HRESULT hr = static_cast<IMultiLanguage*>(object)->QueryInterface(riid, ppv);
        static_cast<IMultiLanguage*>(object)->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// Built on the first call, the factory is shared by all later ones. The output is cleared before
// the class identifier is compared, so a refused request leaves null behind.
HRESULT STDAPICALLTYPE MultiLanguageClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv)
{
    static MultiLanguageClass factory;
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(clsid, CLSID_CMultiLanguage))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, ppv);
}

// Exists for its initialiser, which runs while the module's static objects are set up and so
// registers the class before ordinary code asks for it. The comma expression drops the call's own
// result and yields true.
const bool registered = (kestrel::AddSystemClass(CLSID_CMultiLanguage, &MultiLanguageClassObject), true);

}  // namespace
