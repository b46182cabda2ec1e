// The binding client, blocking streams, URIs and bind information.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "kestrel/url_binding.h"
#include "kestrel/utf.h"
#include "oleauto.h"
#include "urlmon_internal.h"
#include "wininet.h"
#include "winuser.h"

namespace kestrel::urlmon {

// Copies the text with its terminator into task memory, which the receiver frees with
// CoTaskMemFree. The size is counted in bytes: "ab" takes (2 + 1) * 2 = 6. Returns null when the
// allocation fails, and callers that must report this test for it.
LPWSTR TaskString(const std::u16string& text)
{
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (p)
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return p;
}

// Gets the URL text out of any IUri, not just the class below. An empty string may come with a
// success code, S_FALSE in this library, so emptiness is tested apart from hr and turned into
// INET_E_INVALID_URL. On failure text keeps its former value.
HRESULT UriText(IUri* uri, std::u16string& text)
{
    if (!uri)
        return E_INVALIDARG;
    BSTR absolute = nullptr;
    HRESULT hr = uri->GetAbsoluteUri(&absolute);
    if (SUCCEEDED(hr) && absolute && *absolute)
        text = absolute;
    else if (SUCCEEDED(hr))
        hr = INET_E_INVALID_URL;
    // Reached on every path after the call; SysFreeString accepts null, so a failed getter needs
    // no special case.
    SysFreeString(absolute);
    return hr;
}

namespace {

// ---------------------------------------------------------------------------
// A stream over bytes held in memory.

class MemoryStream final : public IStream {
public:
    // The reference count starts at 1, so whoever creates the stream owns that reference and must
    // not add another.
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) { ++ObjectCount; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the object may be gone by the time the value is
        // returned.
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // A position at or past the end gives 0; testing that first keeps the unsigned subtraction
        // from wrapping. With 30 bytes left and cb of 100, n is 30.
        size_t n = pos_ < bytes_.size() ? std::min<size_t>(cb, bytes_.size() - pos_) : 0;
        if (n)
            std::memcpy(pv, bytes_.data() + pos_, n);
        pos_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        // S_FALSE tells of a short read. Asking for exactly the bytes that remain is still S_OK,
        // and the end shows only at the next read.
        return n < cb ? S_FALSE : S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* written) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // Overwrites in place and grows the string only when the write reaches past its end. If an
        // earlier Seek went beyond the end, resize fills the gap with zero bytes.
        if (pos_ + cb > bytes_.size())
            bytes_.resize(pos_ + cb);
        if (cb)
            std::memcpy(&bytes_[pos_], pv, cb);
        pos_ += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        // The base is 0, the current position or the size; -1 marks an unknown origin, which is
        // refused below. With 10 bytes, STREAM_SEEK_END and a move of -3 the target is 7.
        long long base = origin == STREAM_SEEK_SET   ? 0
                         : origin == STREAM_SEEK_CUR ? static_cast<long long>(pos_)
                         : origin == STREAM_SEEK_END ? static_cast<long long>(bytes_.size())
                                                     : -1;
        if (base < 0)
            return STG_E_INVALIDFUNCTION;
        long long target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        // A target past the end is accepted: Read then yields nothing, and Write fills the gap.
        pos_ = static_cast<size_t>(target);
        if (newPos)
            newPos->QuadPart = pos_;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override
    {
        // The position stays where it was. After a shrink it can lie past the end, which Read
        // allows for.
        bytes_.resize(static_cast<size_t>(size.QuadPart));
        return S_OK;
    }
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        // The same clamp as in Read, so a request larger than the rest, such as the largest 64-bit
        // value for "everything", copies just what is left.
        size_t n = pos_ < bytes_.size() ? std::min<size_t>(cb.QuadPart, bytes_.size() - pos_) : 0;
        ULONG done = 0;
        HRESULT hr = target->Write(bytes_.data() + pos_, static_cast<ULONG>(n), &done);
        pos_ += n;
        if (read)
            read->QuadPart = n;
        if (written)
            written->QuadPart = done;
        return hr;
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        // Zeroing leaves the name pointer null, so a caller that frees the name has nothing to
        // free.
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        // The clone gets its own copy of the bytes and its own reference. It starts at the same
        // position, but later writes and seeks in one stream do not show in the other.
        auto* copy = new MemoryStream(bytes_);
        copy->pos_ = pos_;
        *out = copy;
        return S_OK;
    }

private:
    // Private, so that the object can end only through Release and cannot be placed on the stack
    // or deleted by hand.
    ~MemoryStream() { --ObjectCount; }
    std::atomic<ULONG> refs_{1};
    std::string bytes_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// A URI: the text as given, and its parts as the URL cracker finds them.

class Uri final : public IUri {
public:
    // Does all the parsing once; the getters only hand out the stored parts. When the cracker
    // refuses the text every part stays empty, which Valid detects by the missing scheme.
    explicit Uri(std::u16string text) : text_(std::move(text))
    {
        ++ObjectCount;
        URL_COMPONENTSW c{};
        c.dwStructSize = sizeof c;
        // A null pointer with a non-zero length asks the cracker for a pointer into the text and
        // the part's length, so no buffers are needed. A part whose length is left at zero would
        // not be returned.
        c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = 1;
        c.dwUserNameLength = c.dwPasswordLength = 1;
        if (InternetCrackUrlW(text_.c_str(), 0, 0, &c)) {
            // The pointers lead into text_ and are not terminated at the end of a part, so each
            // part is cut out by its length.
            auto part = [](LPWSTR p, DWORD n) { return p ? std::u16string(p, n) : std::u16string(); };
            scheme_ = part(c.lpszScheme, c.dwSchemeLength);
            host_ = part(c.lpszHostName, c.dwHostNameLength);
            path_ = part(c.lpszUrlPath, c.dwUrlPathLength);
            user_ = part(c.lpszUserName, c.dwUserNameLength);
            password_ = part(c.lpszPassword, c.dwPasswordLength);
            std::u16string extra = part(c.lpszExtraInfo, c.dwExtraInfoLength);
            // The cracker returns query and fragment as one piece. For "?q=1#top" the hash is at
            // 4, giving "?q=1" and "#top", both with their mark. Without a hash the find result is
            // npos, and substr then takes everything as the query.
            size_t hash = extra.find('#');
            query_ = extra.substr(0, hash);
            if (hash != std::u16string::npos)
                fragment_ = extra.substr(hash);
            port_ = c.nPort;
        }
    }
    bool Valid() const { return !scheme_.empty(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IUri) {
            *ppv = static_cast<IUri*>(this);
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
    STDMETHODIMP GetPropertyBSTR(Uri_PROPERTY property, BSTR* out, DWORD) override
    {
        // Null from Property means that no stored string answers for this property, whereas a
        // known but empty part goes through Give and yields S_FALSE.
        const std::u16string* text = Property(property);
        return text ? Give(*text, out) : E_INVALIDARG;
    }
    STDMETHODIMP GetPropertyLength(Uri_PROPERTY property, DWORD* length, DWORD) override
    {
        const std::u16string* text = Property(property);
        if (!length)
            return E_POINTER;
        if (!text)
            return E_INVALIDARG;
        *length = static_cast<DWORD>(text->size());
        return text->empty() ? S_FALSE : S_OK;
    }
    STDMETHODIMP GetPropertyDWORD(Uri_PROPERTY property, DWORD* value, DWORD) override
    {
        if (!value)
            return E_POINTER;
        if (property != Uri_PROPERTY_PORT)
            return E_NOTIMPL;
        *value = port_;
        return S_OK;
    }
    STDMETHODIMP HasProperty(Uri_PROPERTY property, BOOL* has) override
    {
        if (!has)
            return E_POINTER;
        const std::u16string* text = Property(property);
        *has = text ? !text->empty() : property == Uri_PROPERTY_PORT;
        return S_OK;
    }
    STDMETHODIMP GetAbsoluteUri(BSTR* out) override { return Give(text_, out); }
    STDMETHODIMP GetAuthority(BSTR* out) override { return Give(host_, out); }
    STDMETHODIMP GetDisplayUri(BSTR* out) override { return Give(text_, out); }
    STDMETHODIMP GetDomain(BSTR* out) override { return Give(host_, out); }
    STDMETHODIMP GetExtension(BSTR* out) override
    {
        // A dot counts only in the last path segment. "/x/pic.tar.gz" gives ".gz", dot included,
        // while in "/a.b/c" the dot at 2 lies before the slash at 4 and the result is empty.
        size_t dot = path_.rfind('.'), slash = path_.rfind('/');
        bool has = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
        return Give(has ? path_.substr(dot) : std::u16string(), out);
    }
    STDMETHODIMP GetFragment(BSTR* out) override { return Give(fragment_, out); }
    STDMETHODIMP GetHost(BSTR* out) override { return Give(host_, out); }
    STDMETHODIMP GetPassword(BSTR* out) override { return Give(password_, out); }
    STDMETHODIMP GetPath(BSTR* out) override { return Give(path_, out); }
    STDMETHODIMP GetPathAndQuery(BSTR* out) override { return Give(path_ + query_, out); }
    STDMETHODIMP GetQuery(BSTR* out) override { return Give(query_, out); }
    STDMETHODIMP GetRawUri(BSTR* out) override { return Give(text_, out); }
    STDMETHODIMP GetSchemeName(BSTR* out) override { return Give(scheme_, out); }
    STDMETHODIMP GetUserInfo(BSTR* out) override
    {
        // The colon appears only with a password, so a bare user name comes back as it is.
        return Give(password_.empty() ? user_ : user_ + u":" + password_, out);
    }
    STDMETHODIMP GetUserName(BSTR* out) override { return Give(user_, out); }
    STDMETHODIMP GetHostType(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPort(DWORD* port) override
    {
        if (!port)
            return E_POINTER;
        *port = port_;
        return S_OK;
    }
    STDMETHODIMP GetScheme(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetZone(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperties(LPDWORD) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqual(IUri* other, BOOL* equal) override
    {
        if (!equal)
            return E_POINTER;
        *equal = FALSE;
        // The other object may be any implementation, so it is compared through its public text,
        // exactly as given and without normalising. A null or failing one leaves the answer FALSE,
        // and the method still succeeds.
        BSTR text = nullptr;
        if (other && SUCCEEDED(other->GetAbsoluteUri(&text)) && text)
            *equal = text_ == std::u16string(text);
        SysFreeString(text);
        return S_OK;
    }

private:
    ~Uri() { --ObjectCount; }

    // Maps a property to the stored string behind it; several properties share one. Parts that are
    // put together on demand, such as path with query or the extension, have no string to point at
    // and are reached through their own getters.
    const std::u16string* Property(Uri_PROPERTY p) const
    {
        switch (p) {
        case Uri_PROPERTY_ABSOLUTE_URI:
        case Uri_PROPERTY_DISPLAY_URI:
        case Uri_PROPERTY_RAW_URI: return &text_;
        case Uri_PROPERTY_AUTHORITY:
        case Uri_PROPERTY_DOMAIN:
        case Uri_PROPERTY_HOST: return &host_;
        case Uri_PROPERTY_FRAGMENT: return &fragment_;
        case Uri_PROPERTY_PASSWORD: return &password_;
        case Uri_PROPERTY_PATH: return &path_;
        case Uri_PROPERTY_QUERY: return &query_;
        case Uri_PROPERTY_SCHEME_NAME: return &scheme_;
        case Uri_PROPERTY_USER_NAME: return &user_;
        default: return nullptr;
        }
    }

    // The common way out for the string getters. The length is passed explicitly, so the copy does
    // not depend on a terminator. An empty part still allocates a string, which the caller frees
    // like any other.
    static HRESULT Give(const std::u16string& text, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        if (!*out)
            return E_OUTOFMEMORY;
        return text.empty() ? S_FALSE : S_OK;
    }

    std::atomic<ULONG> refs_{1};
    std::u16string text_, scheme_, host_, path_, query_, fragment_, user_, password_;
    DWORD port_ = 0;
};

// ---------------------------------------------------------------------------
// The binding client.

template <class Q>
Q* AskClient(IUnknown* client, REFGUID service, REFIID iid)
{
    if (!client)
        return nullptr;
    void* out = nullptr;
    IServiceProvider* provider = nullptr;
    if (SUCCEEDED(client->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) && provider) {
        HRESULT hr = provider->QueryService(service, iid, &out);
        provider->Release();
        if (SUCCEEDED(hr) && out)
            return static_cast<Q*>(out);
    }
    if (SUCCEEDED(client->QueryInterface(iid, &out)) && out)
        return static_cast<Q*>(out);
    return nullptr;
}

CLSID ProtocolClassOf(const std::u16string& url)
{
    size_t colon = url.find(':');
    std::u16string scheme = colon == std::u16string::npos ? std::u16string() : url.substr(0, colon);
    if (lstrcmpiW(scheme.c_str(), u"http") == 0)
        return CLSID_HttpProtocol;
    if (lstrcmpiW(scheme.c_str(), u"https") == 0)
        return CLSID_HttpSProtocol;
    if (lstrcmpiW(scheme.c_str(), u"file") == 0 || lstrcmpiW(scheme.c_str(), u"res") == 0)
        return CLSID_FileProtocol;
    return GUID_NULL;
}

// One object plays every part a protocol asks for: sink, bind information, service provider and
// negotiator. Run drives the load on the caller's thread while the protocol calls in, possibly
// from another; mutex_ guards the result and the queue of switched packets, and cv_ wakes Run when
// either changes.
class BindingClient final : public IInternetProtocolSink,
                            public IInternetBindInfo,
                            public IServiceProvider,
                            public IHttpNegotiate2 {
public:
    BindingClient(const UrlBindRequest& request, UrlBindResponse& response) : request_(request), response_(response)
    {
        ++ObjectCount;
        // Clears whatever an earlier load left, since the body is built by appending. The URL
        // starts as the requested one and is replaced only by a redirect.
        response_ = UrlBindResponse();
        response_.url = request.url;
        if (request.client)
            callback_ = AskClient<IBindStatusCallback>(request.client, IID_IBindStatusCallback,
                                                       IID_IBindStatusCallback);
    }

    // Creates the protocol object, starts it, serves its switches until the result is in, then
    // takes it down. Every return goes through Finish, so the response and the client's callback
    // learn of early failures too.
    HRESULT Run()
    {
        CLSID clsid = ProtocolClassOf(request_.url);
        if (clsid == GUID_NULL)
            return Finish(INET_E_UNKNOWN_PROTOCOL);
        IClassFactory* factory = nullptr;
        HRESULT hr = GetProtocolClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr))
            return Finish(hr);
        IInternetProtocolRoot* root = nullptr;
        hr = factory->CreateInstance(nullptr, IID_IInternetProtocolRoot, reinterpret_cast<void**>(&root));
        factory->Release();
        if (FAILED(hr))
            return Finish(hr);
        // Must be set before the start, because a protocol may report data from inside Start and
        // ReportData reads through this pointer.
        if (FAILED(root->QueryInterface(IID_IInternetProtocol, reinterpret_cast<void**>(&protocol_)))) {
            root->Release();
            return Finish(E_NOINTERFACE);
        }
        // The newer interface is tried first. A URL that CreateUri refuses fails the load here,
        // with no second try through Start.
        IInternetProtocolEx* ex = nullptr;
        if (SUCCEEDED(root->QueryInterface(IID_IInternetProtocolEx, reinterpret_cast<void**>(&ex))) && ex) {
            IUri* uri = nullptr;
            hr = CreateUri(request_.url.c_str(), 0, 0, &uri);
            if (SUCCEEDED(hr)) {
                hr = ex->StartEx(uri, this, this, 0, 0);
                uri->Release();
            }
            ex->Release();
        } else
            hr = root->Start(request_.url.c_str(), this, this, 0, 0);

        if (SUCCEEDED(hr)) {
            // Locked only after the start call has returned. The sink methods take this mutex, and
            // a protocol may call them on this thread during the start.
            std::unique_lock<std::mutex> lock(mutex_);
            while (!done_) {
                // The predicate is tested before sleeping, so a result or switch that came in
                // during the start is not missed, and a spurious wake-up does no harm.
                cv_.wait(lock, [this] { return done_ || !switches_.empty(); });
                // The queue is emptied before done_ is looked at again. Packets accepted before
                // the result therefore still reach Continue, and Switch takes no more after it.
                while (!switches_.empty()) {
                    PROTOCOLDATA* data = switches_.front();
                    switches_.pop_front();
                    // Continue usually calls back into the sink on this same thread. The mutex is
                    // not recursive, so holding it here would deadlock, and it would also keep
                    // other threads from queueing packets.
                    lock.unlock();
                    protocol_->Continue(data);
                    lock.lock();
                }
            }
        } else {
            // No result can be counted on after a failed start, so the loop is skipped and the
            // start's own error becomes the result.
            std::lock_guard<std::mutex> lock(mutex_);
            result_ = hr;
        }
        // The order matters: Terminate ends the protocol's work, and the lock taken in ReportData
        // is given back only after that. Clearing protocol_ then makes a late ReportData return
        // E_UNEXPECTED.
        root->Terminate(0);
        if (locked_)
            protocol_->UnlockRequest();
        protocol_->Release();
        protocol_ = nullptr;
        root->Release();
        HRESULT result;
        {
            // Copied out in a scope of its own, because Finish takes the same mutex again.
            std::lock_guard<std::mutex> lock(mutex_);
            result = result_;
        }
        return Finish(result);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // With several bases there are several IUnknown parts. COM identity requires the same
        // pointer for each IUnknown query, so it always comes from the sink base.
        if (riid == IID_IUnknown || riid == IID_IInternetProtocolSink)
            *ppv = static_cast<IInternetProtocolSink*>(this);
        else if (riid == IID_IInternetBindInfo)
            *ppv = static_cast<IInternetBindInfo*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IHttpNegotiate || riid == IID_IHttpNegotiate2)
            *ppv = static_cast<IHttpNegotiate2*>(this);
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

    // IInternetProtocolSink
    STDMETHODIMP Switch(PROTOCOLDATA* data) override
    {
        if (!data)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested under the same lock that ReportResult holds while setting it, so a packet is
        // either queued in time to be served or turned away.
        if (done_)
            return E_UNEXPECTED;
        switches_.push_back(data);
        cv_.notify_all();
        return S_OK;
    }
    STDMETHODIMP ReportProgress(ULONG code, LPCWSTR text) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Each report overwrites the one before: redirects from a to b and then to c leave c
            // as the final URL. Codes without text change nothing.
            if (code == BINDSTATUS_REDIRECTING && text)
                response_.url = text;
            else if (code == BINDSTATUS_MIMETYPEAVAILABLE && text)
                response_.mimeType = text;
            else if (code == BINDSTATUS_CACHEFILENAMEAVAILABLE && text)
                response_.cacheFile = text;
        }
        // Called after the lock is dropped, so a callback that takes its time does not block Run
        // or the other sink methods.
        if (callback_)
            callback_->OnProgress(0, 0, code, text);
        return S_OK;
    }
    STDMETHODIMP ReportData(DWORD flags, ULONG progress, ULONG progressMax) override
    {
        if (!protocol_)
            return E_UNEXPECTED;
        // Locked once, at the first report of data. Run looks at the flag to decide whether an
        // unlock is owed.
        if (!locked_) {
            protocol_->LockRequest(0);
            locked_ = true;
        }
        char buffer[65536];
        // Takes everything available at each report. A body of 70000 bytes that is ready at once
        // comes as 65536 and then 4464. The mutex is held for the append only, not during Read,
        // which may call back into the sink.
        for (;;) {
            ULONG read = 0;
            HRESULT hr = protocol_->Read(buffer, sizeof buffer, &read);
            if (read) {
                std::lock_guard<std::mutex> lock(mutex_);
                response_.body.append(buffer, read);
            }
            // Tested after the append, so bytes that come with S_FALSE or a pending code are kept.
            // A failing Read only ends the loop; the load's outcome still comes from ReportResult.
            if (hr != S_OK || read == 0)
                break;
        }
        if (callback_)
            callback_->OnProgress(progress, progressMax, BINDSTATUS_DOWNLOADINGDATA, response_.url.c_str());
        return S_OK;
    }
    STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first result stands. A second report is accepted but ignored, so it cannot change
        // what Run is about to return.
        if (done_)
            return S_OK;
        result_ = result;
        response_.error = error;
        done_ = true;
        cv_.notify_all();
        return S_OK;
    }

    // IInternetBindInfo
    STDMETHODIMP GetBindInfo(DWORD* bindf, BINDINFO* info) override
    {
        // Everything up to dwOptions must fit, as the verb, the body and its length lie before it.
        // A shorter structure is refused rather than filled in part.
        if (!bindf || !info || info->cbSize < offsetof(BINDINFO, dwOptions))
            return E_INVALIDARG;
        *bindf = request_.bindFlags;
        // Built in a full-size local first, so the fields can be set without checking each against
        // the caller's size. Unset fields go out as zero, which for the medium means no body.
        BINDINFO bi{};
        bi.cbSize = info->cbSize;
        bi.dwBindVerb = request_.verb;
        if (request_.verb == BINDVERB_CUSTOM)
            bi.szCustomVerb = TaskString(request_.customVerb);
        if (!request_.postData.empty()) {
            // The block becomes the receiver's, as pUnkForRelease stays null, and ReleaseBindInfo
            // frees it. Until it is stored in the medium it still belongs here, so it is freed
            // below if locking fails.
            HGLOBAL memory = GlobalAlloc(0, request_.postData.size());
            if (void* p = memory ? GlobalLock(memory) : nullptr) {
                std::memcpy(p, request_.postData.data(), request_.postData.size());
                GlobalUnlock(memory);
                bi.stgmedData.tymed = TYMED_HGLOBAL;
                bi.stgmedData.hGlobal = memory;
                bi.cbstgmedData = static_cast<DWORD>(request_.postData.size());
            } else if (memory)
                GlobalFree(memory);
        }
        // Copies no more than the caller declared and no more than exists here. cbSize was carried
        // over above, so the caller's own value survives the copy.
        std::memcpy(info, &bi, std::min<size_t>(info->cbSize, sizeof bi));
        return S_OK;
    }
    STDMETHODIMP GetBindString(ULONG type, LPOLESTR* strings, ULONG count, ULONG* fetched) override
    {
        // One string is the most that is ever returned, so a capacity of 1 is enough and only 0 is
        // refused.
        if (!strings || !fetched || count == 0)
            return E_INVALIDARG;
        *fetched = 0;
        std::u16string text;
        if (type == BINDSTRING_URL)
            text = request_.url;
        else if (type == BINDSTRING_ACCEPT_MIMES)
            text = u"*/*";
        else
            return E_NOTIMPL;
        strings[0] = TaskString(text);
        *fetched = strings[0] ? 1 : 0;
        return strings[0] ? S_OK : E_OUTOFMEMORY;
    }

    // IServiceProvider: negotiation is the client's own, passed on to the
    // caller's; everything else is the caller's.
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Answered by this object even when the caller has none, because it also records the
        // status and headers and adds the request's extra headers. It passes the calls on itself.
        if (service == IID_IHttpNegotiate)
            return QueryInterface(riid, ppv);
        if (service == IID_IHttpNegotiate2) {
            // Only a caller that has it makes this a foreground load.
            IHttpNegotiate2* theirs = AskClient<IHttpNegotiate2>(request_.client, service, IID_IHttpNegotiate2);
            if (!theirs)
                return E_NOINTERFACE;
            // The pointer was wanted only as proof that the caller has the interface. It is
            // released at once, and GetRootSecurityId asks for it again when needed.
            theirs->Release();
            return QueryInterface(riid, ppv);
        }
        if (!request_.client)
            return E_NOINTERFACE;
        void* out = AskClient<IUnknown>(request_.client, service, riid);
        if (!out)
            return E_NOINTERFACE;
        *ppv = out;
        return S_OK;
    }

    // IHttpNegotiate
    STDMETHODIMP BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved, LPWSTR* additional) override
    {
        if (!additional)
            return E_POINTER;
        std::u16string text = request_.extraHeaders;
        // Ends the request's own headers with a line break so that the caller's, appended below,
        // start a new line. "X-A: 1" becomes "X-A: 1\r\n"; text that already ends so is left
        // alone.
        if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") != 0)
            text += u"\r\n";
        HRESULT hr = S_OK;
        if (IHttpNegotiate* theirs = AskClient<IHttpNegotiate>(request_.client, IID_IHttpNegotiate, IID_IHttpNegotiate)) {
            LPWSTR more = nullptr;
            // The caller's verdict is returned as the method's own, so it can stop the request.
            // Its string is copied into text and freed here, and the protocol gets one combined
            // string.
            hr = theirs->BeginningTransaction(url, headers, reserved, &more);
            theirs->Release();
            if (more) {
                text += more;
                CoTaskMemFree(more);
            }
        }
        *additional = text.empty() ? nullptr : TaskString(text);
        return hr;
    }
    STDMETHODIMP OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                            LPWSTR* additional) override
    {
        if (additional)
            *additional = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            response_.statusCode = code;
            // The header text arrives as UTF-16 and is kept as UTF-8. A later answer in the same
            // load, such as the one after a redirect, replaces both the status and the headers.
            response_.responseHeaders = responseHeaders ? ToUtf8(responseHeaders) : std::string();
        }
        HRESULT hr = S_OK;
        if (IHttpNegotiate* theirs = AskClient<IHttpNegotiate>(request_.client, IID_IHttpNegotiate, IID_IHttpNegotiate)) {
            // Runs outside the lock, and the additional pointer goes straight through, so a string
            // the caller puts there passes to the protocol untouched.
            hr = theirs->OnResponse(code, responseHeaders, requestHeaders, additional);
            theirs->Release();
        }
        return hr;
    }

    // IHttpNegotiate2
    STDMETHODIMP GetRootSecurityId(BYTE* id, DWORD* size, DWORD_PTR reserved) override
    {
        // There is no identity of its own to offer, so the question goes to the caller's object,
        // or is answered with E_NOTIMPL when it has none.
        IHttpNegotiate2* theirs = AskClient<IHttpNegotiate2>(request_.client, IID_IHttpNegotiate2, IID_IHttpNegotiate2);
        if (!theirs)
            return E_NOTIMPL;
        HRESULT hr = theirs->GetRootSecurityId(id, size, reserved);
        theirs->Release();
        return hr;
    }

private:
    ~BindingClient()
    {
        if (callback_)
            callback_->Release();
        --ObjectCount;
    }

    // The last step of each path through Run: stores the final result and tells the callback that
    // the binding has stopped.
    HRESULT Finish(HRESULT result)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        response_.result = result;
        if (callback_)
            callback_->OnStopBinding(result, nullptr);
        return result;
    }

    std::atomic<ULONG> refs_{1};
    // References, not copies: both objects belong to the caller of KestrelBindUrl and must outlive
    // this one.
    const UrlBindRequest& request_;
    UrlBindResponse& response_;
    IBindStatusCallback* callback_ = nullptr;
    IInternetProtocol* protocol_ = nullptr;
    bool locked_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Packets in order of arrival, not owned. Each is taken off the queue before Continue gets it.
    std::deque<PROTOCOLDATA*> switches_;
    bool done_ = false;
    // Read only once done_ is set or the start has failed; the starting value is a failure, so
    // nothing passes for a success by default.
    HRESULT result_ = E_FAIL;
};

}  // namespace
}  // namespace kestrel::urlmon

using namespace kestrel::urlmon;

URLMONAPI CreateUri(LPCWSTR text, DWORD flags, DWORD_PTR reserved, IUri** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text || !*text)
        return E_INVALIDARG;
    // Starts with one reference, which goes to the caller on success. On refusal Release drops
    // that one and so destroys the object, as its destructor is private.
    auto* uri = new Uri(text);
    if (!uri->Valid()) {
        uri->Release();
        return E_INVALIDARG;
    }
    *out = uri;
    return S_OK;
}

URLMONAPI_(void) ReleaseBindInfo(BINDINFO* info)
{
    if (!info)
        return;
    if (info->szExtraInfo)
        CoTaskMemFree(info->szExtraInfo);
    if (info->szCustomVerb)
        CoTaskMemFree(info->szCustomVerb);
    // An owner object takes precedence, since freeing the handle as well would release memory that
    // belongs to it. Otherwise tymed decides how the handle is given up.
    if (info->stgmedData.pUnkForRelease)
        info->stgmedData.pUnkForRelease->Release();
    else if (info->stgmedData.tymed == TYMED_HGLOBAL && info->stgmedData.hGlobal)
        GlobalFree(info->stgmedData.hGlobal);
    else if (info->stgmedData.tymed == TYMED_ISTREAM && info->stgmedData.pstm)
        info->stgmedData.pstm->Release();
    // pUnk is looked at only when the declared size reaches past it; in a shorter structure those
    // bytes belong to something else.
    if (info->cbSize >= offsetof(BINDINFO, dwReserved) && info->pUnk)
        info->pUnk->Release();
    // Saved before the wipe and put back after it. The wipe covers no more than the declared size,
    // and the cleared pointers make a second call find nothing to free.
    ULONG size = info->cbSize;
    std::memset(info, 0, std::min<size_t>(size, sizeof *info));
    info->cbSize = size;
}

EXTERN_C KESTREL_URLMON_API HRESULT STDAPICALLTYPE KestrelBindUrl(const kestrel::UrlBindRequest* request,
                                                                  kestrel::UrlBindResponse* response)
{
    if (!request || !response)
        return E_POINTER;
    // Run blocks until the load is over, so the Release below normally drops the last reference. A
    // protocol that kept one would keep the client alive past the life of request and response,
    // which it refers to.
    auto* client = new BindingClient(*request, *response);
    HRESULT hr = client->Run();
    client->Release();
    return hr;
}

URLMONAPI URLOpenBlockingStreamW(LPUNKNOWN caller, LPCWSTR url, LPSTREAM* stream, DWORD, LPBINDSTATUSCALLBACK callback)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!url || !*url)
        return E_INVALIDARG;
    kestrel::UrlBindRequest request;
    request.url = url;
    // Only one object can be the client: the callback when there is one, otherwise the caller. The
    // other fields keep their defaults, a GET with no flags.
    request.client = callback ? static_cast<IUnknown*>(callback) : caller;
    kestrel::UrlBindResponse response;
    HRESULT hr = KestrelBindUrl(&request, &response);
    if (FAILED(hr))
        return hr;
    *stream = new MemoryStream(std::move(response.body));
    // The body is moved, not copied, into the stream, whose position starts at 0. The stream's
    // first reference passes to the caller, who releases it.
    return S_OK;
}
