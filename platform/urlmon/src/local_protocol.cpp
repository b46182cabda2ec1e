// The file: and res: protocol: a file of the disk, or an HTML resource (or a
// resource of another type) of a module. Everything is reported within
// Start: the content type, the local file, the data and the result.
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kestrel/module.h"
#include "kestrel/utf.h"
#include "urlmon_internal.h"
#include "wininet.h"

namespace kestrel::urlmon {
namespace {

// Decoding works on UTF-8 bytes and converts back at the end, so a character written as several
// escapes comes out whole: "%C3%A9" becomes two bytes and then one é. A '%' without two hex digits
// after it is copied as it stands.
std::u16string Unescape(const std::u16string& s)
{
    std::string bytes;
    std::string utf8 = ToUtf8(s);
    for (size_t i = 0; i < utf8.size(); ++i) {
        // The bound i + 2 < size leaves room for both digits: in "%41" i is 0, 2 < 3 holds and the
        // byte is 0x41, while "%4" stays text.
        if (utf8[i] == '%' && i + 2 < utf8.size() && isxdigit(static_cast<unsigned char>(utf8[i + 1])) &&
            isxdigit(static_cast<unsigned char>(utf8[i + 2]))) {
            bytes += static_cast<char>(std::stoi(utf8.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            bytes += utf8[i];
    }
    return ToUtf16(bytes);
}

// Cuts a piece of the prefix's length before comparing, since lstrcmpiW compares whole strings. A
// shorter string fails on the length test first.
bool StartsWithNoCase(const std::u16string& s, const char16_t* prefix)
{
    size_t n = std::char_traits<char16_t>::length(prefix);
    return s.size() >= n && lstrcmpiW(s.substr(0, n).c_str(), prefix) == 0;
}

// "file:///a/b", "file://localhost/a/b" and "file:/a/b" name /a/b.
bool FilePath(const std::u16string& url, std::u16string& path)
{
    // Skips the five characters of "file:", so the caller must have matched that prefix already.
    std::u16string rest = url.substr(5);
    if (rest.compare(0, 2, u"//") == 0) {
        rest.erase(0, 2);
        size_t slash = rest.find('/');
        if (slash == std::u16string::npos)
            return false;
        std::u16string host = rest.substr(0, slash);
        if (!host.empty() && lstrcmpiW(host.c_str(), u"localhost") != 0)
            return false;  // no other machine's files
        rest.erase(0, slash);
    }
    // The query and fragment are cut before unescaping, so an escaped "%3F" or "%23" stays part of
    // the file name.
    size_t end = rest.find_first_of(u"?#");
    path = Unescape(rest.substr(0, end));
    // Runs after unescaping, so a backslash written as "%5C" is turned into a slash too.
    for (char16_t& c : path)
        if (c == '\\')
            c = '/';
    // A "%00" would end the name early once it is passed on as a C string, so a path holding a
    // null character is refused.
    return !path.empty() && path.find(u'\0') == std::u16string::npos;
}

// "res://module/name" or "res://module/type/name"; a type or name "#n" is
// the number n. The type defaults to HTML (23).
bool ResourceParts(const std::u16string& url, std::u16string& module, std::u16string& type, std::u16string& name)
{
    std::u16string rest = url.substr(4);
    if (rest.compare(0, 2, u"//") != 0)
        return false;
    rest.erase(0, 2);
    size_t query = rest.find('?');
    if (query != std::u16string::npos)
        rest.erase(query);
    std::vector<std::u16string> parts;
    size_t pos = 0;
    // The loop runs while pos <= size, so a trailing slash yields one last empty part, which the
    // test below refuses. Splitting comes before unescaping: "a%2Fb.dll/page.htm" gives the two
    // parts "a/b.dll" and "page.htm".
    while (pos <= rest.size()) {
        size_t slash = rest.find('/', pos);
        if (slash == std::u16string::npos)
            slash = rest.size();
        parts.push_back(Unescape(rest.substr(pos, slash - pos)));
        pos = slash + 1;
    }
    if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || parts.back().empty())
        return false;
    module = parts[0];
    type = parts.size() == 3 ? parts[1] : u"#23";
    name = parts.back();
    return true;
}

// Turns "#101" into the integer id 101 and leaves other text as a name. In the name case the
// result points into the argument's own buffer, so the string must outlive the use of the pointer.
LPCWSTR ResourceId(const std::u16string& text)
{
    if (text.size() > 1 && text[0] == '#') {
        unsigned long n = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            // Testing n before it is multiplied keeps it from overflowing: the largest value
            // reached is 65535 * 10 + 9. "#65536" passes the loop but fails the 16-bit test after
            // it, and is then taken as a name.
            if (text[i] < '0' || text[i] > '9' || n > 0xFFFF)
                return text.c_str();
            n = n * 10 + (text[i] - '0');
        }
        if (n <= 0xFFFF)
            return MAKEINTRESOURCEW(n);
    }
    return text.c_str();
}

// Start loads the whole content into data_ and makes its reports to the sink before it returns;
// Read then hands the bytes out from pos_. The object counts itself in ObjectCount for as long as
// it lives.
class LocalProtocol final : public IInternetProtocolEx {
public:
    LocalProtocol() { ++ObjectCount; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IInternetProtocolRoot || riid == IID_IInternetProtocol ||
            riid == IID_IInternetProtocolEx) {
            *ppv = static_cast<IInternetProtocolEx*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD, HANDLE_PTR) override
    {
        return StartUrl(url ? std::u16string(url) : std::u16string(), sink, bindInfo);
    }
    STDMETHODIMP Continue(PROTOCOLDATA*) override { return S_OK; }
    STDMETHODIMP Abort(HRESULT, DWORD) override { return S_OK; }
    // Can be called again without harm, as the pointer is cleared after its release. The
    // destructor does the same release when Terminate was not called.
    STDMETHODIMP Terminate(DWORD) override
    {
        if (sink_) {
            sink_->Release();
            sink_ = nullptr;
        }
        return S_OK;
    }
    STDMETHODIMP Suspend() override { return E_NOTIMPL; }
    STDMETHODIMP Resume() override { return E_NOTIMPL; }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override
    {
        size_t left = data_.size() - pos_;
        size_t n = std::min<size_t>(cb, left);
        if (n && pv)
            std::memcpy(pv, data_.data() + pos_, n);
        pos_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        // The result tells what was left before this call. With 10 bytes and cb of 8, the reads
        // give 8 with S_OK, 2 with S_OK, then 0 with S_FALSE.
        return left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
    STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
    STDMETHODIMP UnlockRequest() override { return S_OK; }
    STDMETHODIMP StartEx(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD, HANDLE_PTR) override
    {
        std::u16string url;
        HRESULT hr = UriText(uri, url);
        return FAILED(hr) ? hr : StartUrl(url, sink, bindInfo);
    }

private:
    ~LocalProtocol()
    {
        if (sink_)
            sink_->Release();
        --ObjectCount;
    }

    // A malformed URL or a missing sink fails the call itself, and no reference to the sink is
    // taken. A well-formed URL whose content can't be found returns S_OK and carries the failure
    // in ReportResult instead.
    HRESULT StartUrl(const std::u16string& url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo)
    {
        if (!sink)
            return E_INVALIDARG;
        std::u16string mime, localFile;
        HRESULT result = S_OK;
        DWORD error = 0;
        if (StartsWithNoCase(url, u"file:")) {
            std::u16string path;
            if (!FilePath(url, path))
                return INET_E_INVALID_URL;
            struct stat st;
            std::string file = ToUtf8(path);
            std::ifstream in;
            // The regular-file test makes a directory or a device count as not found.
            if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                in.open(file, std::ios::binary);
            if (in.is_open()) {
                std::ostringstream s;
                // Inserting a stream buffer that yields no characters sets the fail bit on the
                // output stream, so an empty file skips the copy and gives empty data.
                if (st.st_size > 0)
                    s << in.rdbuf();
                data_ = s.str();
                localFile = path;
                mime = MimeFromPath(path);
            } else {
                result = INET_E_RESOURCE_NOT_FOUND;
                error = ERROR_FILE_NOT_FOUND;
            }
        } else if (StartsWithNoCase(url, u"res:")) {
            std::u16string module, type, name;
            if (!ResourceParts(url, module, type, name))
                return INET_E_INVALID_URL;
            std::vector<unsigned char> bytes;
            // type and name are locals that live past this call, which keeps the pointers from
            // ResourceId valid.
            DWORD rc = FileResource(module.c_str(), ResourceId(type), ResourceId(name), bytes);
            if (rc == ERROR_SUCCESS) {
                data_.assign(bytes.begin(), bytes.end());
                bool html = type == u"#23" || type == u"23";
                mime = html ? u"text/html" : MimeFromPath(name);
            } else {
                result = INET_E_RESOURCE_NOT_FOUND;
                error = rc;
            }
        } else
            return INET_E_INVALID_URL;

        sink_ = sink;
        sink_->AddRef();
        if (SUCCEEDED(result)) {
            // data_ is complete before the first report, so a sink may call Read from inside
            // ReportData. The calls use the parameter, because a Terminate made from within a
            // callback sets sink_ to null.
            sink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, mime.c_str());
            if (!localFile.empty())
                sink->ReportProgress(BINDSTATUS_CACHEFILENAMEAVAILABLE, localFile.c_str());
            ULONG size = static_cast<ULONG>(data_.size());
            sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size,
                             size);
        }
        sink->ReportResult(result, error, nullptr);
        return S_OK;
    }

    // Starts at 1, the reference held by CreateLocalProtocol until it has asked for the interface.
    std::atomic<ULONG> refs_{1};
    IInternetProtocolSink* sink_ = nullptr;
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace

HRESULT CreateLocalProtocol(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* object = new LocalProtocol();
    HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the creating reference. After a successful QueryInterface the caller holds the one
    // left; after a failed one this deletes the object.
    object->Release();
    return hr;
}

std::u16string MimeFromPath(const std::u16string& path)
{
    static const struct {
        const char16_t* extension;
        const char16_t* mime;
    } table[] = {{u"htm", u"text/html"},        {u"html", u"text/html"},
                 {u"css", u"text/css"},         {u"js", u"application/javascript"},
                 {u"txt", u"text/plain"},       {u"xml", u"text/xml"},
                 {u"json", u"application/json"}, {u"png", u"image/png"},
                 {u"gif", u"image/gif"},        {u"jpg", u"image/jpeg"},
                 {u"jpeg", u"image/jpeg"},      {u"bmp", u"image/bmp"},
                 {u"ico", u"image/x-icon"},     {u"svg", u"image/svg+xml"}};
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.b/readme" has no extension and gets
    // the default type. "/a/photo.JPG" matches "jpg", as case is ignored.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
        std::u16string ext = path.substr(dot + 1);
        for (const auto& e : table)
            if (lstrcmpiW(ext.c_str(), e.extension) == 0)
                return e.mime;
    }
    return u"application/octet-stream";
}

}  // namespace kestrel::urlmon
