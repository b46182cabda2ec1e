// Loading what a URL names: files, HTTP and HTTPS through libcurl, and
// about:blank; URL combining and the small helpers the area shares.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <curl/curl.h>

#include "browser_internal.h"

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

size_t CurlWrite(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

Response FetchHttp(const std::string& url)
{
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Response r;
    r.url = url;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = E_OUTOFMEMORY;
        return r;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        r.ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            r.url = effective;
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            std::string t = LowerAscii(type);
            auto semi = t.find(';');
            r.contentType = t.substr(0, semi);
            while (!r.contentType.empty() && r.contentType.back() == ' ')
                r.contentType.pop_back();
            auto cs = t.find("charset=");
            if (cs != std::string::npos) {
                std::string v = t.substr(cs + 8);
                v = v.substr(0, v.find_first_of("; "));
                v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
                r.charset = v;
            }
        }
        if (r.contentType.empty())
            r.contentType = "text/html";
    } else {
        r.error = rc == CURLE_COULDNT_RESOLVE_HOST ? kResourceNotFound : kCannotConnect;
    }
    curl_easy_cleanup(curl);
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

Response Fetch(const std::string& url)
{
    std::string scheme = Scheme(url);
    if (scheme == "file")
        return FetchFile(url);
    if (scheme == "http" || scheme == "https")
        return FetchHttp(url);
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
