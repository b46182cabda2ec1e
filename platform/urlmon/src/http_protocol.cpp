// The HTTP and HTTPS protocol objects, on libcurl.
//
// Start asks for the bind information on the caller's thread and hands the
// exchange to a thread of its own, which reports finding the resource,
// connecting, the negotiation's BeginningTransaction, the sending of the
// request and any redirect. When the answer is in, it asks the sink to Switch;
// the Continue that follows, on the client's thread, gives OnResponse, the
// content type, the cache file, the data and the result. Read hands out the
// body; S_FALSE with nothing read marks its end.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "kestrel/utf.h"
#include "urlmon_internal.h"
#include "wininet.h"
#include "winuser.h"

namespace kestrel::urlmon {
namespace {

enum : DWORD { StateAnswered = 1 };
constexpr int MaxRedirects = 20;
constexpr int MaxAuthenticationRounds = 3;

std::once_flag curlInit;

template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { reset(); }
    void reset(T* q = nullptr)
    {
        if (q)
            q->AddRef();
        if (p)
            p->Release();
        p = q;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of one header in a raw CRLF block (the first of that name).
bool HeaderValue(const std::string& raw, const std::string& name, std::string& value)
{
    std::string wanted = Lower(name) + ":";
    size_t pos = raw.find("\r\n");
    while (pos != std::string::npos && pos + 2 < raw.size()) {
        size_t start = pos + 2;
        size_t end = raw.find("\r\n", start);
        std::string line = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            size_t b = wanted.size();
            while (b < line.size() && (line[b] == ' ' || line[b] == '\t'))
                ++b;
            size_t e = line.size();
            while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t'))
                --e;
            value = line.substr(b, e - b);
            return true;
        }
        pos = end;
    }
    return false;
}

// Wide "Name: value\r\n" lines into separate header lines for curl.
std::vector<std::string> HeaderLines(const std::u16string& text)
{
    std::vector<std::string> lines;
    std::string utf8 = ToUtf8(text);
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t end = utf8.find('\n', pos);
        if (end == std::string::npos)
            end = utf8.size();
        std::string line = utf8.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A header line may not carry a line break into the request.
        if (!line.empty() && line.find('\r') == std::string::npos && line.find(':') != std::string::npos)
            lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

template <bool Secure>
class HttpProtocol final : public IInternetProtocolEx, public IWinInetHttpInfo {
public:
    HttpProtocol() { ++ObjectCount; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IInternetProtocolRoot || riid == IID_IInternetProtocol ||
            riid == IID_IInternetProtocolEx)
            *ppv = static_cast<IInternetProtocolEx*>(this);
        else if (riid == IID_IWinInetInfo || riid == IID_IWinInetHttpInfo)
            *ppv = static_cast<IWinInetHttpInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    // IInternetProtocolRoot
    STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD grfPI,
                       HANDLE_PTR) override
    {
        return StartUrl(url ? std::u16string(url) : std::u16string(), sink, bindInfo);
    }
    STDMETHODIMP Continue(PROTOCOLDATA* data) override
    {
        if (!data)
            return E_INVALIDARG;
        if (data->dwState != StateAnswered || data != &switchData_)
            return S_OK;  // not ours: nothing to do
        Deliver();
        return S_OK;
    }
    STDMETHODIMP Abort(HRESULT reason, DWORD) override
    {
        abortReason_ = reason;
        aborted_ = true;
        return S_OK;
    }
    STDMETHODIMP Terminate(DWORD) override
    {
        aborted_ = true;
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
            worker_.join();
        sink_.reset();
        bindInfo_.reset();
        negotiate_.reset();
        return S_OK;
    }
    STDMETHODIMP Suspend() override { return E_NOTIMPL; }
    STDMETHODIMP Resume() override { return E_NOTIMPL; }

    // IInternetProtocol
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override
    {
        ULONG n = 0;
        HRESULT hr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!delivered_)
                hr = E_PENDING;
            else {
                size_t left = body_.size() - readPos_;
                n = static_cast<ULONG>(std::min<size_t>(cb, left));
                if (n && pv)
                    std::memcpy(pv, body_.data() + readPos_, n);
                readPos_ += n;
                hr = (n || left) ? S_OK : S_FALSE;  // S_FALSE only at the end, with nothing read
            }
        }
        if (read)
            *read = n;
        return hr;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
    STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
    STDMETHODIMP UnlockRequest() override { return S_OK; }

    // IInternetProtocolEx
    STDMETHODIMP StartEx(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD grfPI,
                         HANDLE_PTR) override
    {
        std::u16string url;
        HRESULT hr = UriText(uri, url);
        return FAILED(hr) ? hr : StartUrl(url, sink, bindInfo);
    }

    // IWinInetInfo
    STDMETHODIMP QueryOption(DWORD option, LPVOID buffer, DWORD* size) override
    {
        if (option != INTERNET_OPTION_REQUEST_FLAGS)
            return E_INVALIDARG;
        if (!size)
            return E_POINTER;
        if (!buffer || *size < sizeof(DWORD)) {
            *size = sizeof(DWORD);
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
        DWORD flags = fromCache_ ? INTERNET_REQFLAG_FROM_CACHE : 0;
        std::memcpy(buffer, &flags, sizeof flags);
        *size = sizeof flags;
        return S_OK;
    }

    // IWinInetHttpInfo
    STDMETHODIMP QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD*) override
    {
        if (!size)
            return E_POINTER;
        std::string text;
        bool found;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            found = InfoText(option, text);
        }
        if (!found)
            return HRESULT_FROM_WIN32(ERROR_HTTP_HEADER_NOT_FOUND);
        if (option & HTTP_QUERY_FLAG_NUMBER) {
            DWORD number = static_cast<DWORD>(strtoul(text.c_str(), nullptr, 10));
            if (!buffer || *size < sizeof number) {
                *size = sizeof number;
                return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(buffer, &number, sizeof number);
            *size = sizeof number;
            return S_OK;
        }
        if (!buffer || *size < text.size() + 1) {
            *size = static_cast<DWORD>(text.size() + 1);
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        *size = static_cast<DWORD>(text.size());
        return S_OK;
    }

private:
    ~HttpProtocol()
    {
        aborted_ = true;
        // The last reference may be the thread's own, given back as it ends.
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id())
                worker_.detach();
            else
                worker_.join();
        }
        --ObjectCount;
    }

    static bool SchemeAllowed(const std::u16string& url)
    {
        auto starts = [&](const char16_t* p) {
            size_t n = std::char_traits<char16_t>::length(p);
            return url.size() > n && lstrcmpiW(url.substr(0, n).c_str(), p) == 0;
        };
        return starts(u"http://") || starts(u"https://");
    }

    HRESULT StartUrl(const std::u16string& url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo)
    {
        if (!sink || !bindInfo)
            return E_INVALIDARG;
        if (!SchemeAllowed(url))
            return INET_E_INVALID_URL;
        if (started_)
            return E_UNEXPECTED;
        started_ = true;
        url_ = url;
        sink_.reset(sink);
        bindInfo_.reset(bindInfo);

        BINDINFO bi{};
        bi.cbSize = sizeof bi;
        DWORD bindf = 0;
        HRESULT hr = bindInfo->GetBindInfo(&bindf, &bi);
        if (FAILED(hr))
            return hr;
        bindFlags_ = bindf;
        verb_ = bi.dwBindVerb;
        if (verb_ == BINDVERB_CUSTOM && bi.szCustomVerb)
            customVerb_ = ToUtf8(bi.szCustomVerb);
        if (bi.stgmedData.tymed == TYMED_HGLOBAL && bi.stgmedData.hGlobal) {
            if (auto* p = static_cast<const char*>(GlobalLock(bi.stgmedData.hGlobal))) {
                size_t n = std::min<size_t>(bi.cbstgmedData, GlobalSize(bi.stgmedData.hGlobal));
                postData_.assign(p, n);
                GlobalUnlock(bi.stgmedData.hGlobal);
            }
        } else if (bi.stgmedData.tymed == TYMED_ISTREAM && bi.stgmedData.pstm) {
            char chunk[16384];
            ULONG got = 0;
            while (SUCCEEDED(bi.stgmedData.pstm->Read(chunk, sizeof chunk, &got)) && got) {
                postData_.append(chunk, got);
                got = 0;
            }
        }
        ReleaseBindInfo(&bi);

        LPOLESTR agent = nullptr;
        ULONG fetched = 0;
        if (SUCCEEDED(bindInfo->GetBindString(BINDSTRING_USER_AGENT, &agent, 1, &fetched)) && fetched && agent)
            userAgent_ = ToUtf8(agent);
        if (agent)
            CoTaskMemFree(agent);
        if (userAgent_.empty())
            userAgent_ = "Mozilla/4.0 (compatible; Kestrel)";

        IServiceProvider* services = nullptr;
        if (SUCCEEDED(sink->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) &&
            services) {
            IHttpNegotiate* negotiate = nullptr;
            if (SUCCEEDED(services->QueryService(IID_IHttpNegotiate, IID_IHttpNegotiate,
                                                 reinterpret_cast<void**>(&negotiate))) &&
                negotiate) {
                negotiate_.reset(negotiate);
                negotiate->Release();
            }
            services->Release();
        }

        AddRef();  // the thread's reference, given back when it ends
        worker_ = std::thread([this] {
            Exchange();
            sink_->Switch(&switchData_);
            Release();
        });
        return S_OK;
    }

    // On the protocol's thread: the whole exchange, redirects and
    // authentication rounds included.
    void Exchange()
    {
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if ((bindFlags_ & BINDF_OFFLINEOPERATION) && ServeFromCache())
            return;
        std::u16string url = url_;
        bool verifyPeer = !(bindFlags_ & BINDF_IGNORESECURITYPROBLEM);
        int redirects = 0, authRounds = 0;
        std::string user, password;
        for (;;) {
            if (aborted_) {
                Fail(abortReason_, 0);
                return;
            }
            std::string host = HostOf(url);
            sink_->ReportProgress(BINDSTATUS_FINDINGRESOURCE, ToUtf16(host).c_str());
            sink_->ReportProgress(BINDSTATUS_CONNECTING, ToUtf16(host).c_str());

            std::u16string additional;
            if (negotiate_) {
                LPWSTR more = nullptr;
                HRESULT hr = negotiate_->BeginningTransaction(url.c_str(), u"Accept: */*\r\n", 0, &more);
                if (more) {
                    additional += more;
                    CoTaskMemFree(more);
                }
                if (FAILED(hr)) {
                    Fail(hr, 0);
                    return;
                }
            }
            CURLcode rc = Perform(url, additional, verifyPeer, user, password);
            if (rc == CURLE_PEER_FAILED_VERIFICATION && verifyPeer) {
                HRESULT answer = AskSecurity(ERROR_INTERNET_INVALID_CA);
                if (answer == S_OK || answer == RPC_E_RETRY) {
                    verifyPeer = false;
                    continue;
                }
                Fail(INET_E_SECURITY_PROBLEM, ERROR_INTERNET_INVALID_CA);
                return;
            }
            if (rc != CURLE_OK) {
                if (aborted_)
                    Fail(abortReason_, 0);
                else if (rc == CURLE_COULDNT_RESOLVE_HOST)
                    Fail(INET_E_RESOURCE_NOT_FOUND, ERROR_INTERNET_NAME_NOT_RESOLVED);
                else if (rc == CURLE_COULDNT_CONNECT)
                    Fail(INET_E_CANNOT_CONNECT, ERROR_INTERNET_CANNOT_CONNECT);
                else if (rc == CURLE_OPERATION_TIMEDOUT)
                    Fail(INET_E_CONNECTION_TIMEOUT, ERROR_INTERNET_TIMEOUT);
                else
                    Fail(INET_E_DOWNLOAD_FAILURE, ERROR_INTERNET_CONNECTION_ABORTED);
                return;
            }
            long status = status_;
            std::string location;
            bool isRedirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
            if (isRedirect && HeaderOf("Location", location)) {
                if (++redirects > MaxRedirects) {
                    Fail(INET_E_REDIRECT_FAILED, 0);
                    return;
                }
                WCHAR next[INTERNET_MAX_URL_LENGTH];
                DWORD length = INTERNET_MAX_URL_LENGTH;
                if (!InternetCombineUrlW(url.c_str(), ToUtf16(location).c_str(), next, &length, ICU_NO_ENCODE) ||
                    !SchemeAllowed(next)) {
                    Fail(INET_E_REDIRECT_FAILED, 0);
                    return;
                }
                url = next;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    finalUrl_ = url;
                }
                sink_->ReportProgress(BINDSTATUS_REDIRECTING, url.c_str());
                if (status == 303 || ((status == 301 || status == 302) && verb_ == BINDVERB_POST)) {
                    verb_ = BINDVERB_GET;
                    postData_.clear();
                }
                continue;
            }
            if (status == 401 && authRounds < MaxAuthenticationRounds && AskCredentials(user, password)) {
                ++authRounds;
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                finalUrl_ = url;
            }
            if (status >= 200 && status < 300 && verb_ == BINDVERB_GET && !(bindFlags_ & BINDF_NOWRITECACHE)) {
                std::string headers;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    headers = responseHeaders_;
                }
                // Kept under the URL that was sent, without its fragment.
                cacheFile_ = StoreUrlCacheEntry(url.substr(0, url.find('#')), received_.data(), received_.size(),
                                                headers);
            }
            if (status >= 400) {
                result_ = (status == 404 || status == 410) ? INET_E_OBJECT_NOT_FOUND : INET_E_DOWNLOAD_FAILURE;
                error_ = static_cast<DWORD>(status);
            } else {
                result_ = S_OK;
                error_ = 0;
            }
            answered_ = true;
            return;
        }
    }

    bool ServeFromCache()
    {
        std::u16string key = url_.substr(0, url_.find('#'));
        DWORD size = 0;
        GetUrlCacheEntryInfoW(key.c_str(), nullptr, &size);
        if (!size)
            return false;
        std::vector<unsigned char> buffer(size);
        auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        HANDLE stream = RetrieveUrlCacheEntryStreamW(key.c_str(), info, &size, FALSE, 0);
        if (!stream)
            return false;
        std::string data(info->dwSizeLow, '\0');
        DWORD length = info->dwSizeLow;
        BOOL ok = ReadUrlCacheEntryStream(stream, 0, data.empty() ? nullptr : &data[0], &length, 0);
        UnlockUrlCacheEntryStream(stream, 0);
        if (!ok)
            return false;
        data.resize(length);
        std::lock_guard<std::mutex> lock(mutex_);
        received_ = data;
        responseHeaders_ = info->lpHeaderInfo ? ToUtf8(info->lpHeaderInfo) : std::string();
        status_ = ParseStatus(responseHeaders_);
        cacheFile_ = info->lpszLocalFileName ? info->lpszLocalFileName : u"";
        finalUrl_ = url_;
        fromCache_ = true;
        result_ = S_OK;
        answered_ = true;
        return true;
    }

    static long ParseStatus(const std::string& headers)
    {
        size_t blank = headers.find(' ');
        return blank == std::string::npos ? 0 : strtol(headers.c_str() + blank + 1, nullptr, 10);
    }

    static std::string HostOf(const std::u16string& url)
    {
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = 1;
        if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName)
            return std::string();
        return ToUtf8(std::u16string(parts.lpszHostName, parts.dwHostNameLength));
    }

    bool HeaderOf(const std::string& name, std::string& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return HeaderValue(responseHeaders_, name, value);
    }

    template <class Q>
    Q* Service(REFIID iid)
    {
        IServiceProvider* services = nullptr;
        Q* out = nullptr;
        if (sink_ && SUCCEEDED(sink_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) &&
            services) {
            if (FAILED(services->QueryService(iid, iid, reinterpret_cast<void**>(&out))))
                out = nullptr;
            services->Release();
        }
        return out;
    }

    HRESULT AskSecurity(DWORD problem)
    {
        IHttpSecurity* security = Service<IHttpSecurity>(IID_IHttpSecurity);
        if (!security)
            return E_FAIL;
        HRESULT hr = security->OnSecurityProblem(problem);
        security->Release();
        return hr;
    }

    bool AskCredentials(std::string& user, std::string& password)
    {
        IAuthenticate* authenticate = Service<IAuthenticate>(IID_IAuthenticate);
        if (!authenticate)
            return false;
        HWND window = nullptr;
        LPWSTR u = nullptr, p = nullptr;
        HRESULT hr = authenticate->Authenticate(&window, &u, &p);
        authenticate->Release();
        bool ok = SUCCEEDED(hr) && u && *u;
        if (ok) {
            user = ToUtf8(u);
            password = p ? ToUtf8(p) : std::string();
        }
        if (u)
            CoTaskMemFree(u);
        if (p)
            CoTaskMemFree(p);
        return ok;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* me = static_cast<HttpProtocol*>(self);
        me->received_.append(data, size * count);
        return me->aborted_ ? 0 : size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* me = static_cast<HttpProtocol*>(self);
        std::string line(data, size * count);
        std::lock_guard<std::mutex> lock(me->mutex_);
        // Each answer (an interim 100, an authentication round) starts anew.
        if (line.compare(0, 5, "HTTP/") == 0) {
            me->responseHeaders_.clear();
            me->status_ = ParseStatus(line);
        }
        me->responseHeaders_ += line;
        return size * count;
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        if (type == CURLINFO_HEADER_OUT) {
            auto* me = static_cast<HttpProtocol*>(self);
            std::lock_guard<std::mutex> lock(me->mutex_);
            me->requestHeaders_.assign(data, size);
        }
        return 0;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<HttpProtocol*>(self)->aborted_ ? 1 : 0;
    }

    // Called once the connection stands, just before the request goes out.
    static int OnConnected(void* self, char*, char*, int, int)
    {
        auto* me = static_cast<HttpProtocol*>(self);
        me->sink_->ReportProgress(BINDSTATUS_SENDINGREQUEST, nullptr);
        return CURL_PREREQFUNC_OK;
    }

    CURLcode Perform(const std::u16string& url, const std::u16string& additional, bool verifyPeer,
                     const std::string& user, const std::string& password)
    {
        CURL* curl = curl_easy_init();
        if (!curl)
            return CURLE_OUT_OF_MEMORY;
        received_.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            responseHeaders_.clear();
            status_ = 0;
            requestHeaders_ = PredictedRequest(url, additional);
        }
        std::string utf8 = ToUtf8(url);
        curl_easy_setopt(curl, CURLOPT_URL, utf8.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpProtocol::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpProtocol::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &HttpProtocol::OnDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpProtocol::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &HttpProtocol::OnConnected);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
        if (!verifyPeer) {
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        if (!user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
        }
        if (verb_ == BINDVERB_POST || (verb_ == BINDVERB_PUT) || !postData_.empty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData_.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData_.data());
        }
        if (verb_ == BINDVERB_PUT)
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        else if (verb_ == BINDVERB_CUSTOM && !customVerb_.empty())
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customVerb_.c_str());
        curl_slist* headers = nullptr;
        for (const std::string& line : HeaderLines(additional))
            headers = curl_slist_append(headers, line.c_str());
        if (headers)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        CURLcode rc = curl_easy_perform(curl);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return rc;
    }

    // The request as it will be sent, for the sink that asks at the sending
    // report; replaced by what went out once curl has sent it.
    std::string PredictedRequest(const std::u16string& url, const std::u16string& additional) const
    {
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
        std::string path = "/", host;
        if (InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
            host = ToUtf8(std::u16string(parts.lpszHostName, parts.dwHostNameLength));
            std::u16string p(parts.lpszUrlPath, parts.dwUrlPathLength);
            std::u16string extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
            size_t hash = extra.find('#');
            if (hash != std::u16string::npos)
                extra.erase(hash);
            path = ToUtf8((p.empty() ? u"/" : p) + extra);
            bool defaultPort = parts.nPort == (Secure || parts.nScheme == INTERNET_SCHEME_HTTPS ? 443 : 80);
            if (!defaultPort)
                host += ":" + std::to_string(parts.nPort);
        }
        const char* verb = verb_ == BINDVERB_POST ? "POST" : verb_ == BINDVERB_PUT ? "PUT" : "GET";
        std::string text = std::string(verb_ == BINDVERB_CUSTOM && !customVerb_.empty() ? customVerb_.c_str() : verb) +
                           " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + userAgent_ +
                           "\r\nAccept: */*\r\n";
        for (const std::string& line : HeaderLines(additional))
            text += line + "\r\n";
        return text + "\r\n";
    }

    void Fail(HRESULT hr, DWORD error)
    {
        result_ = FAILED(hr) ? hr : INET_E_DOWNLOAD_FAILURE;
        error_ = error;
        answered_ = false;
    }

    // On the client's thread, after the Switch.
    void Deliver()
    {
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
            worker_.join();
        if (!sink_)
            return;
        if (!answered_) {
            sink_->ReportResult(result_, error_, nullptr);
            return;
        }
        std::string headers, request;
        long status;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            headers = responseHeaders_;
            request = requestHeaders_;
            status = status_;
        }
        if (negotiate_ && !fromCache_) {
            LPWSTR more = nullptr;
            negotiate_->OnResponse(static_cast<DWORD>(status), ToUtf16(headers).c_str(), ToUtf16(request).c_str(),
                                   &more);
            if (more)
                CoTaskMemFree(more);
        }
        std::string type;
        if (!HeaderValue(headers, "Content-Type", type))
            type = "application/octet-stream";
        std::u16string mime = ToUtf16(type.substr(0, type.find(';')));
        while (!mime.empty() && mime.back() == ' ')
            mime.pop_back();
        sink_->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, mime.c_str());
        if (!cacheFile_.empty())
            sink_->ReportProgress(BINDSTATUS_CACHEFILENAMEAVAILABLE, cacheFile_.c_str());
        ULONG size;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            body_ = received_;
            size = static_cast<ULONG>(body_.size());
            delivered_ = true;
        }
        if (sink_)
            sink_->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size,
                              size);
        if (sink_)
            sink_->ReportResult(result_, error_, nullptr);
    }

    bool InfoText(DWORD option, std::string& text) const
    {
        bool request = (option & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
        const std::string& raw = request ? requestHeaders_ : responseHeaders_;
        if (raw.empty())
            return false;
        switch (option & HTTP_QUERY_HEADER_MASK) {
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            text = raw;
            return true;
        case HTTP_QUERY_RAW_HEADERS: {
            text.clear();
            size_t pos = 0;
            while (pos < raw.size()) {
                size_t end = raw.find("\r\n", pos);
                if (end == std::string::npos)
                    end = raw.size();
                if (end > pos)
                    text += raw.substr(pos, end - pos) + '\0';
                pos = end + 2;
            }
            return true;
        }
        case HTTP_QUERY_STATUS_CODE:
            if (request)
                return false;
            text = std::to_string(status_);
            return true;
        case HTTP_QUERY_STATUS_TEXT: {
            if (request)
                return false;
            size_t a = raw.find(' '), b = a == std::string::npos ? a : raw.find(' ', a + 1);
            size_t e = raw.find("\r\n");
            text = b == std::string::npos || b > e ? std::string() : raw.substr(b + 1, e - b - 1);
            return true;
        }
        case HTTP_QUERY_REQUEST_METHOD:
            if (!request)
                return false;
            text = raw.substr(0, raw.find(' '));
            return true;
        default:
            break;
        }
        static const struct {
            DWORD code;
            const char* name;
        } names[] = {{HTTP_QUERY_CONTENT_TYPE, "Content-Type"},
                     {HTTP_QUERY_CONTENT_LENGTH, "Content-Length"},
                     {HTTP_QUERY_CONTENT_LANGUAGE, "Content-Language"},
                     {HTTP_QUERY_DATE, "Date"},
                     {HTTP_QUERY_EXPIRES, "Expires"},
                     {HTTP_QUERY_LAST_MODIFIED, "Last-Modified"},
                     {HTTP_QUERY_CONTENT_ENCODING, "Content-Encoding"},
                     {HTTP_QUERY_LOCATION, "Location"},
                     {HTTP_QUERY_SET_COOKIE, "Set-Cookie"}};
        for (const auto& n : names)
            if (n.code == (option & HTTP_QUERY_HEADER_MASK))
                return HeaderValue(raw, n.name, text);
        return false;
    }

    std::atomic<ULONG> refs_{1};
    std::atomic<bool> aborted_{false};
    std::atomic<bool> started_{false};
    HRESULT abortReason_ = E_ABORT;
    PROTOCOLDATA switchData_{PD_FORCE_SWITCH, StateAnswered, nullptr, 0};
    std::thread worker_;
    Held<IInternetProtocolSink> sink_;
    Held<IInternetBindInfo> bindInfo_;
    Held<IHttpNegotiate> negotiate_;
    std::u16string url_;
    DWORD bindFlags_ = 0;
    DWORD verb_ = BINDVERB_GET;
    std::string customVerb_;
    std::string postData_;
    std::string userAgent_;

    // Written by the protocol's thread; read after the Switch, and by
    // QueryInfo at any time under mutex_.
    mutable std::mutex mutex_;
    std::string requestHeaders_;
    std::string responseHeaders_;
    long status_ = 0;
    std::string received_;
    std::u16string finalUrl_;
    std::u16string cacheFile_;
    std::atomic<bool> fromCache_{false};
    bool answered_ = false;
    HRESULT result_ = E_FAIL;
    DWORD error_ = 0;

    // Handed out by Read once delivered.
    std::string body_;
    size_t readPos_ = 0;
    bool delivered_ = false;
};

}  // namespace

HRESULT CreateHttpProtocol(bool secure, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IInternetProtocolEx* object = secure ? static_cast<IInternetProtocolEx*>(new HttpProtocol<true>())
                                         : static_cast<IInternetProtocolEx*>(new HttpProtocol<false>());
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace kestrel::urlmon
