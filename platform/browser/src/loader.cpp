// Loading what a URL names: files, modules' resources, HTTP and HTTPS
// through the URL moniker library, and about:blank; URL combining and the small helpers the area shares.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "browser_internal.h"

#include <urlmon.h>
#include <kestrel/url_binding.h>
#include <kestrel/utf.h>

namespace kestrel::browser {

// INET_E codes that a failed load reports as its status.
constexpr HRESULT kResourceNotFound = static_cast<HRESULT>(0x800C0005L);
constexpr HRESULT kCannotConnect = static_cast<HRESULT>(0x800C0004L);
constexpr HRESULT kInvalidUrl = static_cast<HRESULT>(0x800C0002L);

bool SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return a == b;
    Ref<IUnknown> ua = QueryAs<IUnknown>(a), ub = QueryAs<IUnknown>(b);
    return ua && ua.get() == ub.get();
}

std::u16string VariantText(const VARIANT* v)
{
    if (!v)
        return {};
    if (v->vt == (VT_BYREF | VT_VARIANT))
        return VariantText(v->pvarVal);
    if (v->vt == VT_BSTR)
        return FromBstr(v->bstrVal);
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal)
        return FromBstr(*v->pbstrVal);
    return {};
}

std::u16string Lower(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

std::u16string Upper(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

namespace {

std::string LowerAscii(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && LowerAscii(s.substr(0, prefix.size())) == prefix;
}

std::string Scheme(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon < 2)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return LowerAscii(url.substr(0, colon));
}

std::string PercentDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Removes "." and ".." segments of a path that begins with "/".
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> parts;
    std::string seg;
    std::istringstream in(path);
    auto endsWith = [&](const std::string& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    bool trailing = endsWith("/") || endsWith("/.") || endsWith("/..");
    while (std::getline(in, seg, '/')) {
        if (seg.empty() || seg == ".")
            continue;
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::string out;
    for (auto& p : parts)
        out += "/" + p;
    if (out.empty() || trailing)
        out += "/";
    return out;
}

std::string ContentTypeOfFile(const std::string& path)
{
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : LowerAscii(path.substr(dot + 1));
    if (ext == "htm" || ext == "html" || ext == "hta")
        return "text/html";
    if (ext == "xhtml")
        return "application/xhtml+xml";
    if (ext == "txt" || ext == "log")
        return "text/plain";
    if (ext == "css")
        return "text/css";
    if (ext == "js")
        return "application/javascript";
    if (ext == "png")
        return "image/png";
    if (ext == "gif")
        return "image/gif";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "xml")
        return "text/xml";
    return "application/octet-stream";
}

Response FetchFile(const std::string& url)
{
    Response r;
    r.url = url;
    std::string path = url.substr(5);
    // file:///path and file://localhost/path
    if (path.rfind("//", 0) == 0) {
        path = path.substr(2);
        auto slash = path.find('/');
        if (slash == std::string::npos) {
            r.error = kInvalidUrl;
            return r;
        }
        std::string host = path.substr(0, slash);
        if (!host.empty() && LowerAscii(host) != "localhost") {
            r.error = kResourceNotFound;
            return r;
        }
        path = path.substr(slash);
    }
    auto cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    path = PercentDecode(path);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        r.error = kResourceNotFound;
        return r;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    r.body = ss.str();
    r.ok = true;
    r.status = 200;
    r.contentType = ContentTypeOfFile(path);
    return r;
}

// What the browser's loads offer the binding: a foreground load (it answers
// IHttpNegotiate2 with the security id of the page's origin) and the window
// that owns any question the load asks.
class LoadClient final : public IServiceProvider, public IHttpNegotiate2, public IWindowForBindingUI {
public:
    LoadClient(std::u16string url, HWND window) : url_(std::move(url)), window_(window) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IHttpNegotiate || riid == IID_IHttpNegotiate2)
            *ppv = static_cast<IHttpNegotiate2*>(this);
        else if (riid == IID_IWindowForBindingUI)
            *ppv = static_cast<IWindowForBindingUI*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Lives on the stack of the load; the binding is over when it goes.
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override { return refs_.Drop(); }

    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (service == IID_IHttpNegotiate || service == IID_IHttpNegotiate2 || service == IID_IWindowForBindingUI)
            return QueryInterface(riid, ppv);
        return E_NOINTERFACE;
    }

    STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override
    {
        if (!additional)
            return E_POINTER;
        *additional = nullptr;
        return S_OK;
    }
    STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR* additional) override
    {
        if (additional)
            *additional = nullptr;
        return S_OK;
    }
    // The origin ("scheme://host[:port]") in bytes, then the zone as four bytes.
    STDMETHODIMP GetRootSecurityId(BYTE* id, DWORD* size, DWORD_PTR) override
    {
        if (!id || !size)
            return E_INVALIDARG;
        std::string url = kestrel::ToUtf8(url_);
        auto scheme = url.find("://");
        std::string origin = scheme == std::string::npos ? url : url.substr(0, url.find_first_of("/?#", scheme + 3));
        const DWORD internetZone = 3;
        DWORD needed = static_cast<DWORD>(origin.size() + sizeof internetZone);
        if (*size < needed) {
            *size = needed;
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(id, origin.data(), origin.size());
        std::memcpy(id + origin.size(), &internetZone, sizeof internetZone);
        *size = needed;
        return S_OK;
    }

    STDMETHODIMP GetWindow(REFGUID, HWND* window) override
    {
        if (!window)
            return E_POINTER;
        *window = window_;
        return window_ ? S_OK : E_FAIL;
    }

private:
    RefCount refs_;
    std::u16string url_;
    HWND window_;
};

// The charset parameter of a Content-Type header among raw CRLF lines.
std::string HeaderCharset(const std::string& headers)
{
    std::string lower = LowerAscii(headers);
    size_t at = 0;
    while ((at = lower.find("\ncontent-type:", at)) != std::string::npos) {
        size_t end = lower.find('\r', at + 1);
        std::string value = lower.substr(at + 14, end == std::string::npos ? std::string::npos : end - at - 14);
        auto cs = value.find("charset=");
        if (cs != std::string::npos) {
            std::string v = value.substr(cs + 8);
            v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
            return v.substr(0, v.find_first_of("; "));
        }
        at = end == std::string::npos ? lower.size() : end;
    }
    return {};
}

// http: and https: go through the URL moniker library's binding client, so
// that its protocol objects (and whoever patched their method tables) see the
// request and the URL cache gets the answer.
Response FetchHttp(const std::string& url, HWND window)
{
    Response r;
    r.url = url;
    static PFNKESTRELBINDURL bind = [] {
        HMODULE module = LoadLibraryW(u"urlmon.dll");
        return module ? reinterpret_cast<PFNKESTRELBINDURL>(GetProcAddress(module, "KestrelBindUrl")) : nullptr;
    }();
    if (!bind) {
        r.error = kCannotConnect;
        return r;
    }
    LoadClient client(kestrel::ToUtf16(url), window);
    kestrel::UrlBindRequest request;
    request.url = kestrel::ToUtf16(url);
    request.client = static_cast<IServiceProvider*>(&client);
    kestrel::UrlBindResponse response;
    HRESULT hr = bind(&request, &response);
    r.url = kestrel::ToUtf8(response.url.empty() ? request.url : response.url);
    // A failed answer is still an answer: its status and body are the page.
    bool answered = response.statusCode != 0 && (SUCCEEDED(hr) || response.error == response.statusCode);
    if (!answered) {
        r.error = FAILED(hr) ? hr : kCannotConnect;
        return r;
    }
    r.ok = true;
    r.status = static_cast<long>(response.statusCode);
    r.body = std::move(response.body);
    std::string headers = "\n" + response.responseHeaders;
    // An answer that names no type is taken for a page.
    bool typed = LowerAscii(headers).find("\ncontent-type:") != std::string::npos;
    r.contentType = typed ? LowerAscii(kestrel::ToUtf8(response.mimeType)) : std::string();
    if (r.contentType.empty())
        r.contentType = "text/html";
    r.charset = HeaderCharset(headers);
    return r;
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A resource name or type of a res: URL: "#23" or "23" by number, else by name.
struct ResourceId {
    std::u16string text;
    WORD number = 0;
    LPCWSTR Get() const { return number ? MAKEINTRESOURCEW(number) : text.c_str(); }
};

ResourceId ResourcePart(std::string part)
{
    ResourceId id;
    if (!part.empty() && part[0] == '#' && AllDigits(part.substr(1)))
        part = part.substr(1);
    if (AllDigits(part) && part.size() <= 5 && std::stoul(part) <= 0xFFFF)
        id.number = static_cast<WORD>(std::stoul(part));
    else
        id.text = kestrel::ToUtf16(part);
    return id;
}

// res://module/name and res://module/type/name: a resource of a module, an
// HTML resource (type 23) when the type is not named.
Response FetchResource(const std::string& url)
{
    Response r;
    r.url = url;
    std::string rest = url.substr(6);
    auto cut = rest.find_first_of("?#", rest.find('/') == std::string::npos ? 0 : rest.rfind('/'));
    if (cut != std::string::npos)
        rest.resize(cut);
    rest = PercentDecode(rest);
    auto slash = rest.rfind('/');
    if (slash == std::string::npos || slash + 1 >= rest.size()) {
        r.error = kInvalidUrl;
        return r;
    }
    std::string name = rest.substr(slash + 1), module = rest.substr(0, slash), type = "23";
    auto open = [](const std::string& m, bool& loaded) -> HMODULE {
        loaded = false;
        if (m.empty())
            return nullptr;
        std::u16string wide = kestrel::ToUtf16(m);
        if (HMODULE h = GetModuleHandleW(wide.c_str()))
            return h;
        HMODULE h = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        loaded = h != nullptr;
        return h;
    };
    bool loaded = false;
    HMODULE h = open(module, loaded);
    if (!h) {
        auto s2 = module.rfind('/');
        if (s2 != std::string::npos) {
            type = module.substr(s2 + 1);
            h = open(module.substr(0, s2), loaded);
        }
    }
    if (!h) {
        r.error = kResourceNotFound;
        return r;
    }
    ResourceId resName = ResourcePart(name), resType = ResourcePart(type);
    HRSRC found = FindResourceW(h, resName.Get(), resType.Get());
    if (!found && !resName.number) {
        // Names of resources are kept in upper case.
        std::string upper = name;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        resName.text = kestrel::ToUtf16(upper);
        found = FindResourceW(h, resName.Get(), resType.Get());
    }
    HGLOBAL data = found ? LoadResource(h, found) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes) {
        r.body.assign(static_cast<const char*>(bytes), SizeofResource(h, found));
        r.ok = true;
        r.status = 200;
        r.contentType = resName.number ? "text/html" : ContentTypeOfFile(name);
        if (r.contentType == "application/octet-stream" && resType.number == 23)
            r.contentType = "text/html";
    } else {
        r.error = kResourceNotFound;
    }
    if (loaded)
        FreeLibrary(h);
    return r;
}

}  // namespace

std::string NormaliseUrl(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.pop_back();
    size_t start = 0;
    while (start < t.size() && std::isspace(static_cast<unsigned char>(t[start])))
        ++start;
    t = t.substr(start);
    if (!t.empty() && t[0] == '/')
        return "file://" + t;
    std::string scheme = Scheme(t);
    if (scheme.empty()) {
        // A name without scheme is a file when one is there, else a host name.
        char resolved[4096];
        if (!t.empty() && realpath(t.c_str(), resolved))
            return std::string("file://") + resolved;
        return t.empty() ? t : "http://" + t;
    }
    if (scheme == "file") {
        std::string rest = t.substr(5);
        if (rest.rfind("//", 0) != 0)
            return "file://" + rest;
    }
    return t;
}

std::string CombineUrl(const std::string& base, const std::string& ref)
{
    std::string r = ref;
    while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back())))
        r.pop_back();
    size_t lead = 0;
    while (lead < r.size() && std::isspace(static_cast<unsigned char>(r[lead])))
        ++lead;
    r = r.substr(lead);
    if (!Scheme(r).empty())
        return NormaliseUrl(r);
    if (base.empty())
        return NormaliseUrl(r);
    std::string b = base;
    auto hash = b.find('#');
    if (hash != std::string::npos)
        b.resize(hash);
    if (r.empty())
        return b;
    if (r[0] == '#')
        return b + r;
    std::string scheme = Scheme(b);
    std::string rest = b.substr(scheme.size() + 1);
    std::string authority, path, query;
    if (rest.rfind("//", 0) == 0) {
        auto slash = rest.find_first_of("/?", 2);
        authority = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    auto q = rest.find('?');
    path = rest.substr(0, q);
    if (q != std::string::npos)
        query = rest.substr(q);
    if (path.empty())
        path = "/";
    std::string prefix = scheme + ":" + authority;
    if (r.rfind("//", 0) == 0)
        return scheme + ":" + r;
    if (r[0] == '?')
        return prefix + path + r;
    std::string refPath = r, refTail;
    auto tail = refPath.find_first_of("?#");
    if (tail != std::string::npos) {
        refTail = refPath.substr(tail);
        refPath.resize(tail);
    }
    std::string merged;
    if (!refPath.empty() && refPath[0] == '/')
        merged = refPath;
    else
        merged = path.substr(0, path.rfind('/') + 1) + refPath;
    return prefix + RemoveDotSegments(merged) + refTail;
}

Response Fetch(const std::string& url, HWND window)
{
    std::string scheme = Scheme(url);
    if (scheme == "file")
        return FetchFile(url);
    if (scheme == "http" || scheme == "https")
        return FetchHttp(url, window);
    if (scheme == "res")
        return FetchResource(url);
    Response r;
    r.url = url;
    if (StartsWithNoCase(url, "about:")) {
        r.ok = true;
        r.status = 200;
        r.contentType = "text/html";
        return r;
    }
    r.error = kInvalidUrl;
    return r;
}

}  // namespace kestrel::browser
