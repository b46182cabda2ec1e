// The text behind a URL: the browser cache first, then the network; the
// source of a document and the decoding of bytes in a charset.
#include <cstring>
#include <vector>

#include "Utilities.h"

#include <mlang.h>
#include <mshtml.h>
#include <objidl.h>
#include <ocidl.h>
#include <wininet.h>

namespace {

// The longest URL the browser takes, with its terminator.
const DWORD kUrlBufferSize = 2084;

bool CombineUrl(LPCTSTR base, LPCTSTR url, CString& combined)
{
    WCHAR buffer[kUrlBufferSize];
    DWORD length = kUrlBufferSize;
    if (!InternetCombineUrlW(base ? base : u"", url ? url : u"", buffer, &length, ICU_NO_ENCODE))
        return false;
    combined = CString(buffer, int(length));
    return true;
}

// Bytes as text in the ANSI code page, exactly `count` of them.
CString AnsiText(const char* bytes, int count)
{
    if (count <= 0)
        return CString();
    int chars = MultiByteToWideChar(CP_ACP, 0, bytes, count, nullptr, 0);
    if (chars <= 0)
        return CString();
    std::vector<WCHAR> text(size_t(chars) + 1, 0);
    chars = MultiByteToWideChar(CP_ACP, 0, bytes, count, text.data(), chars);
    return CString(text.data(), chars > 0 ? chars : 0);
}

// The blocking stream of the URL moniker library, which the program imports
// from "urlmon.dll"; here the module is found by name when first needed.
HRESULT OpenBlockingStream(LPCWSTR url, IStream** stream)
{
    // URLOpenBlockingStreamW(caller, URL, stream out, reserved, status callback)
    using Open = HRESULT(STDAPICALLTYPE*)(IUnknown*, LPCWSTR, IStream**, DWORD, void*);
    static Open open = [] {
        HMODULE module = LoadLibraryW(u"urlmon.dll");
        return module ? reinterpret_cast<Open>(GetProcAddress(module, "URLOpenBlockingStreamW")) : nullptr;
    }();
    return open ? open(nullptr, url, stream, 0, nullptr) : E_NOTIMPL;
}

// Bytes in a code page as text; UTF-16 in big-endian order (1201) is turned
// round here, as the code-page converter leaves the Unicode pages alone.
bool CodePageText(UINT codePage, const BYTE* bytes, DWORD count, CString& text)
{
    if (count == 0 || count > 0x7FFFFFFF)
        return false;
    if (codePage == 1201) {
        int chars = int(count / 2);
        std::vector<WCHAR> wide(size_t(chars) + 1, 0);
        for (int i = 0; i < chars; ++i)
            wide[size_t(i)] = WCHAR((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        text = CString(wide.data(), chars);
        return chars > 0;
    }
    auto source = reinterpret_cast<const char*>(bytes);
    int chars = MultiByteToWideChar(codePage, 0, source, int(count), nullptr, 0);
    if (chars <= 0)
        return false;
    std::vector<WCHAR> wide(size_t(chars) + 1, 0);
    chars = MultiByteToWideChar(codePage, 0, source, int(count), wide.data(), chars);
    if (chars <= 0)
        return false;
    text = CString(wide.data(), chars);
    return true;
}

template <class Step>
BOOL Guarded(Step step)
{
    try {
        return step();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

}  // namespace

BOOL GetUrlTextFromCache(LPCTSTR baseUrl, LPCTSTR url, CString& text)
{
    text.Empty();
    CString combined;
    if (!CombineUrl(baseUrl, url, combined))
        return FALSE;
    DWORD infoSize = 0;
    RetrieveUrlCacheEntryStreamW(combined, nullptr, &infoSize, FALSE, 0);
    if (infoSize < sizeof(INTERNET_CACHE_ENTRY_INFOW))
        return FALSE;
    std::vector<BYTE> infoBlock(infoSize);
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(infoBlock.data());
    info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    HANDLE stream = RetrieveUrlCacheEntryStreamW(combined, info, &infoSize, FALSE, 0);
    if (!stream)
        return FALSE;
    BOOL ok = TRUE;
    DWORD size = info->dwSizeLow;
    if (size > 0) {
        std::vector<char> bytes(size);
        DWORD read = size;
        ok = ReadUrlCacheEntryStream(stream, 0, bytes.data(), &read, 0);
        if (ok)
            text = AnsiText(bytes.data(), int(read < size ? read : size));
    }
    UnlockUrlCacheEntryStream(stream, 0);
    return ok;
}

BOOL GetUrlTextFromNetwork(LPCTSTR baseUrl, LPCTSTR url, CString& text)
{
    text.Empty();
    CString combined;
    if (!CombineUrl(baseUrl, url, combined))
        return FALSE;
    IStream* stream = nullptr;
    if (FAILED(OpenBlockingStream(combined, &stream)) || !stream)
        return FALSE;
    BOOL ok = FALSE;
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= 0x7FFFFFFF) {
        ULONG size = ULONG(stat.cbSize.QuadPart);
        std::vector<char> bytes(size ? size : 1);
        ULONG read = 0;
        if (SUCCEEDED(stream->Read(bytes.data(), size, &read))) {
            text = AnsiText(bytes.data(), int(read));
            ok = TRUE;
        }
    }
    stream->Release();
    return ok;
}

BOOL GetUrlText(LPCTSTR baseUrl, LPCTSTR url, CString& text, BOOL cacheOnly)
{
    if (Guarded([&] { return GetUrlTextFromCache(baseUrl, url, text); }))
        return TRUE;
    if (!cacheOnly && Guarded([&] { return GetUrlTextFromNetwork(baseUrl, url, text); }))
        return TRUE;
    return FALSE;
}

BOOL GetDocumentSourceFromCache(IHTMLDocument2* document, CString& text)
{
    text.Empty();
    if (!document)
        return FALSE;
    BSTR url = nullptr;
    if (FAILED(document->get_URL(&url)) || !url || !*url) {
        SysFreeString(url);
        return FALSE;
    }
    CString address(url);
    SysFreeString(url);
    return GetUrlText(u"", address, text, TRUE);
}

BOOL DecodeCharsetBytes(const BYTE* bytes, DWORD count, LPCTSTR charset, CString& text)
{
    text.Empty();
    if (!charset || (!bytes && count))
        return FALSE;
    IMultiLanguage2* languages = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage2,
                                reinterpret_cast<void**>(&languages))) ||
        !languages)
        return FALSE;
    MIMECSETINFO info{};
    BSTR name = SysAllocString(charset);
    HRESULT hr = name ? languages->GetCharsetInfo(name, &info) : E_OUTOFMEMORY;
    SysFreeString(name);
    languages->Release();
    if (FAILED(hr))
        return FALSE;
    // Nothing to decode is the empty text, whatever the charset.
    if (count == 0)
        return TRUE;
    if (info.uiInternetEncoding == 1200) {
        int chars = int(count / 2);
        std::vector<WCHAR> wide(size_t(chars) + 1, 0);
        std::memcpy(wide.data(), bytes, size_t(chars) * sizeof(WCHAR));
        text = CString(wide.data(), chars);
        return TRUE;
    }
    if (info.uiCodePage == 1200) {
        CodePageText(info.uiInternetEncoding, bytes, count, text);
        return TRUE;
    }
    if (CodePageText(info.uiInternetEncoding, bytes, count, text) || CodePageText(info.uiCodePage, bytes, count, text))
        return TRUE;
    return FALSE;
}

BOOL GetDocumentSource(IHTMLDocument2* document, CString& text)
{
    text.Empty();
    if (!document)
        return FALSE;
    IPersistStreamInit* persist = nullptr;
    IStream* stream = nullptr;
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    LARGE_INTEGER start{};
    bool saved = SUCCEEDED(document->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) &&
                 persist && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
                 SUCCEEDED(persist->Save(stream, FALSE)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
                 stat.cbSize.QuadPart <= 0x7FFFFFFF && SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
                 SUCCEEDED(GetHGlobalFromStream(stream, &memory));
    const BYTE* bytes = saved ? static_cast<const BYTE*>(GlobalLock(memory)) : nullptr;
    if (bytes) {
        CString charset;
        BSTR name = nullptr;
        if (SUCCEEDED(document->get_charset(&name)) && name)
            charset = name;
        SysFreeString(name);
        if (charset.IsEmpty())
            charset = u"ISO-8859-1";
        DecodeCharsetBytes(bytes, DWORD(stat.cbSize.QuadPart), charset, text);
        GlobalUnlock(memory);
    }
    if (stream)
        stream->Release();
    if (persist)
        persist->Release();
    return bytes ? TRUE : GetDocumentSourceFromCache(document, text);
}
