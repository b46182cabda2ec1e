// The recording layer: capture states, the recording sink and what each of
// the browser's calls records on the way through.
#include "RecordingSink.h"

#include <wininet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Language.h"
#include "ThreadTabs.h"
#include "Utilities.h"

PROTOCOLDATA OwnSwitchData = {PD_FORCE_SWITCH, 7419, nullptr, 0};

namespace {

// Not the 2,000,000-byte limit of the body: this one bounds the POST summary.
const DWORD kPostSummaryLimit = 2000000;
const UINT IDS_POST_DATA_NOT_VISIBLE = 10052;
// HTTP_QUERY_RAW_HEADERS_CRLF of the request.
const DWORD kRawRequestHeaders = HTTP_QUERY_FLAG_REQUEST_HEADERS | HTTP_QUERY_RAW_HEADERS_CRLF;

typedef CMap<void*, void*, std::shared_ptr<CGenericAPP>, const std::shared_ptr<CGenericAPP>&> CProtocolStates;
// Never destroyed: a state left by a protocol object released without
// Terminate would otherwise post from static destruction, after the tabs'
// lock is gone.
CProtocolStates& ProtocolStates = *new CProtocolStates(10);
CComAutoCriticalSection ProtocolStatesLock;
bool ProtocolStatesSized = false;

// A thread with an entry is a browser thread. Under ThreadTabsLock.
bool IsBrowserThread(DWORD thread)
{
    CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
    return BrowserThreadHttpTabs.PLookup(thread) != nullptr;
}

CString AnsiText(const char* bytes, size_t count)
{
    if (!bytes || count == 0 || count > 0x7FFFFFFF)
        return CString();
    int chars = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(count), nullptr, 0);
    if (chars <= 0)
        return CString();
    CString text;
    chars = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(count), text.GetBufferSetLength(chars), chars);
    text.ReleaseBufferSetLength(chars > 0 ? chars : 0);
    return text;
}

bool IsOwnSwitchData(const PROTOCOLDATA* data)
{
    return data && data->grfFlags == OwnSwitchData.grfFlags && data->dwState == OwnSwitchData.dwState &&
           !data->pData && data->cbData == 0;
}

}  // namespace

// --- capture states -----------------------------------------------------------

std::shared_ptr<CGenericAPP> FindProtocolState(void* protocol)
{
    CComCritSecLock<CComAutoCriticalSection> lock(ProtocolStatesLock);
    std::shared_ptr<CGenericAPP> state;
    ProtocolStates.Lookup(protocol, state);
    return state;
}

std::shared_ptr<CGenericAPP> CreateProtocolState(void* protocol)
{
    if (__atomic_load_n(&CapturingTabCount, __ATOMIC_RELAXED) == 0)
        return nullptr;
    auto state = std::make_shared<CGenericAPP>();
    // The thread filter runs before ProtocolStatesLock is taken: no capture
    // lock is held while another is taken.
    {
        CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
        if (BrowserThreadHttpTabs.IsEmpty())
            state->passThrough = true;
        else if (BrowserThreadHttpTabs.PLookup(::GetCurrentThreadId()))
            state->threadId = ::GetCurrentThreadId();
    }
    CComCritSecLock<CComAutoCriticalSection> lock(ProtocolStatesLock);
    if (!ProtocolStatesSized) {
        ProtocolStates.InitHashTable(17);
        ProtocolStatesSized = true;
    }
    ProtocolStates.SetAt(protocol, state);
    return state;
}

void RemoveProtocolState(void* protocol)
{
    std::shared_ptr<CGenericAPP> gone;
    {
        CComCritSecLock<CComAutoCriticalSection> lock(ProtocolStatesLock);
        if (ProtocolStates.Lookup(protocol, gone))
            ProtocolStates.RemoveKey(protocol);
    }
    // The state may die here, outside the lock.
}

CGenericAPP::~CGenericAPP() { DropSink(); }

bool CGenericAPP::Wrap(IUnknown* protocol, LPCWSTR url, IInternetProtocolSink* browserSink,
                       IInternetBindInfo* bindInfo)
{
    CGenericProtSink* made = CGenericProtSink::Create();
    if (!made)
        return false;
    CComPtr<IWinInetHttpInfo> info;
    protocol->QueryInterface(IID_IWinInetHttpInfo, reinterpret_cast<void**>(&info));
    if (!made->Init(browserSink, bindInfo, threadId, info, url)) {
        made->Release();
        return false;
    }
    wrapperSink.Attach(static_cast<IInternetProtocolSink*>(made));
    sink = made;
    return true;
}

HRESULT CGenericAPP::Start(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* browserSink,
                           IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved,
                           ProtocolStartMethod replaced)
{
    if (!passThrough && !Wrap(protocol, url, browserSink, bindInfo))
        passThrough = true;
    if (passThrough || !sink)
        return replaced(protocol, url, browserSink, bindInfo, flags, reserved);
    return replaced(protocol, url, static_cast<IInternetProtocolSink*>(sink), static_cast<IInternetBindInfo*>(sink),
                    flags, reserved);
}

HRESULT CGenericAPP::StartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* browserSink,
                             IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved,
                             ProtocolStartExMethod replaced)
{
    if (!passThrough) {
        BSTR display = nullptr;
        if (!uri || FAILED(uri->GetDisplayUri(&display)) || !display || !*display ||
            !Wrap(protocol, display, browserSink, bindInfo))
            passThrough = true;
        if (display)
            ::SysFreeString(display);
    }
    if (passThrough || !sink)
        return replaced(protocol, uri, browserSink, bindInfo, flags, reserved);
    return replaced(protocol, uri, static_cast<IInternetProtocolSink*>(sink), static_cast<IInternetBindInfo*>(sink),
                    flags, reserved);
}

void CGenericAPP::BindBrowserThread()
{
    if (threadId)
        return;
    DWORD thread = ::GetCurrentThreadId();
    if (!IsBrowserThread(thread))
        return;
    threadId = thread;
    if (sink)
        sink->SetThread(thread);
}

HRESULT CGenericAPP::Continue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data, ProtocolContinueMethod replaced)
{
    if (!passThrough && IsOwnSwitchData(data))
        BindBrowserThread();
    // Our own switch is no business of the protocol's.
    if (data == &OwnSwitchData)
        return S_OK;
    return replaced(protocol, data);
}

HRESULT CGenericAPP::Read(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read,
                          ProtocolReadMethod replaced)
{
    HRESULT hr = replaced(protocol, buffer, size, read);
    ULONG count = read ? *read : 0;
    // Bytes that come with the end of data (S_FALSE) reached the browser too.
    bool recorded = hr == S_OK || hr == E_PENDING || (hr == S_FALSE && count);
    if (passThrough || !recorded || !sink)
        return hr;
    std::shared_ptr<CHTTPRequest> record = sink->GetRequest();
    if (!record)
        return hr;
    record->lastReadResult = hr;
    if (count && buffer) {
        record->KeepBodyBytes(static_cast<const BYTE*>(buffer), std::min(count, size));
        record->totalRead += count;
    }
    return hr;
}

void CGenericAPP::CompleteAndPost()
{
    if (sink)
        sink->CompleteRequest();
}

void CGenericAPP::DropSink()
{
    sink = nullptr;
    wrapperSink.Release();
}

HRESULT CGenericAPP::UnlockRequest(IInternetProtocol* protocol, ProtocolUnlockRequestMethod replaced)
{
    locked = false;
    if (!passThrough) {
        CompleteAndPost();
        DropSink();
    }
    return replaced(protocol);
}

HRESULT CGenericAPP::Terminate(IInternetProtocolRoot* protocol, DWORD options, ProtocolTerminateMethod replaced)
{
    if (!passThrough && !locked) {
        CompleteAndPost();
        DropSink();
    }
    return replaced(protocol, options);
}

// --- the recording sink -------------------------------------------------------

CGenericProtSink* CGenericProtSink::Create() { return new (std::nothrow) CGenericProtSink(); }

CGenericProtSink::CGenericProtSink()
{
    if (_pAtlModule)
        _pAtlModule->Lock();
}

CGenericProtSink::~CGenericProtSink()
{
    // Whatever the record's thread, every tab learns the record's last state.
    Post(true);
    request.reset();
    timeouts.Release();
    serviceProvider.Release();
    bindInfoEx.Release();
    bindInfo.Release();
    realSink.Release();
    httpInfo.Release();
    if (_pAtlModule)
        _pAtlModule->Unlock();
}

STDMETHODIMP_(ULONG) CGenericProtSink::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) CGenericProtSink::Release()
{
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CGenericProtSink::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IInternetProtocolSink)
        *ppv = static_cast<IInternetProtocolSink*>(this);
    else if (riid == IID_IServiceProvider)
        *ppv = static_cast<IServiceProvider*>(this);
    else if (riid == IID_IInternetBindInfo)
        *ppv = static_cast<IInternetBindInfo*>(this);
    else if (riid == IID_IHttpNegotiate || riid == IID_IHttpNegotiate2 || riid == IID_IHttpNegotiate3)
        *ppv = static_cast<IHttpNegotiate3*>(this);
    else if (riid == IID_IAuthenticate || riid == IID_IAuthenticateEx)
        *ppv = static_cast<IAuthenticateEx*>(this);
    else if (riid == IID_IGetBindHandle)
        *ppv = static_cast<IGetBindHandle*>(this);
    else if (riid == IID_IHttpSecurity || riid == IID_IWindowForBindingUI)
        *ppv = static_cast<IHttpSecurity*>(this);
    else if (riid == IID_IInternetBindInfoEx && bindInfoEx)
        *ppv = static_cast<IInternetBindInfoEx*>(this);
    else if (riid == IID_IWinInetHttpTimeouts && timeouts)
        *ppv = static_cast<IWinInetHttpTimeouts*>(this);
    if (*ppv) {
        AddRef();
        return S_OK;
    }
    // What we do not wrap is the browser's own.
    if (realSink && SUCCEEDED(realSink->QueryInterface(riid, ppv)) && *ppv)
        return S_OK;
    if (bindInfo && SUCCEEDED(bindInfo->QueryInterface(riid, ppv)) && *ppv)
        return S_OK;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

template <class Q>
HRESULT CGenericProtSink::Service(REFIID iid, Q** out)
{
    *out = nullptr;
    if (!serviceProvider)
        return E_NOINTERFACE;
    HRESULT hr = serviceProvider->QueryService(iid, iid, reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && !*out)
        hr = E_NOINTERFACE;
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

STDMETHODIMP CGenericProtSink::QueryService(REFGUID service, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    CComPtr<IServiceProvider> provider = serviceProvider;
    // The negotiation and authentication services are recorded, so the sink
    // answers them itself, but only where the browser has them: a browser
    // without them must not see its requests aborted or its logins refused.
    // IHttpNegotiate2 and 3 are always answered; without the browser's they
    // give "not implemented", which tells a background request.
    if (service == IID_IHttpNegotiate2 || service == IID_IHttpNegotiate3)
        return QueryInterface(riid, ppv);
    bool recorded = service == IID_IHttpNegotiate || service == IID_IAuthenticate || service == IID_IAuthenticateEx;
    bool forwarded = service == IID_IWindowForBindingUI || service == IID_IHttpSecurity ||
                     service == IID_IGetBindHandle;
    if (!provider)
        return E_NOINTERFACE;
    if (recorded || forwarded) {
        // AuthenticateEx goes to the IAuthenticate service's IAuthenticateEx.
        REFGUID offered = service == IID_IAuthenticateEx ? IID_IAuthenticate : service;
        IUnknown* theirs = nullptr;
        HRESULT hr = provider->QueryService(offered, riid, reinterpret_cast<void**>(&theirs));
        if (theirs)
            theirs->Release();
        bool offeredByBrowser = recorded ? SUCCEEDED(hr) && theirs : hr != E_NOINTERFACE;
        return offeredByBrowser ? QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    return provider->QueryService(service, riid, ppv);
}

BOOL CGenericProtSink::Init(IInternetProtocolSink* browserSink, IInternetBindInfo* browserBindInfo, DWORD thread,
                            IWinInetHttpInfo* info, LPCWSTR url)
{
    if (!browserSink)
        return FALSE;
    CComPtr<IServiceProvider> provider;
    if (FAILED(browserSink->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider)
        return FALSE;
    serviceProvider = provider;
    realSink = browserSink;
    bindInfo = browserBindInfo;
    if (browserBindInfo) {
        browserBindInfo->QueryInterface(IID_IInternetBindInfoEx, reinterpret_cast<void**>(&bindInfoEx));
        browserBindInfo->QueryInterface(IID_IWinInetHttpTimeouts, reinterpret_cast<void**>(&timeouts));
    }
    httpInfo = info;
    threadId = thread;
    request = std::make_shared<CHTTPRequest>(HttpRequestKindRequest, url);
    Post();
    return TRUE;
}

std::shared_ptr<CHTTPRequest> CGenericProtSink::GetRequest() const { return request; }

void CGenericProtSink::Post(bool allTabs) { PostCapturedRequest(threadId, request, allTabs); }

void CGenericProtSink::NewRecord(int kind, LPCWSTR url, bool keepUrl)
{
    CString address = url ? CString(url) : (keepUrl && request ? request->url : CString());
    request = std::make_shared<CHTTPRequest>(kind, address);
}

void CGenericProtSink::CompleteRequest()
{
    if (!request)
        return;
    request->Complete();
    Post();
}

void CGenericProtSink::CaptureRequestHeaders()
{
    if (!request || !httpInfo)
        return;
    DWORD size = 0;
    httpInfo->QueryInfo(kRawRequestHeaders, nullptr, &size, nullptr, nullptr);
    if (!size)
        return;
    std::vector<char> text(size_t(size) + 1, 0);
    if (FAILED(httpInfo->QueryInfo(kRawRequestHeaders, text.data(), &size, nullptr, nullptr)) || !size)
        return;
    text[std::min<size_t>(size, text.size() - 1)] = 0;
    request->SetRequestHeaders(text.data());
}

BOOL CGenericProtSink::CaptureResponseHeaders()
{
    if (!request)
        return FALSE;
    if (!request->responseHeaders.IsEmpty())
        return TRUE;
    if (!httpInfo)
        return FALSE;
    DWORD size = 0;
    httpInfo->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr, nullptr);
    if (!size)
        return FALSE;
    std::vector<char> text(size_t(size) + 1, 0);
    if (FAILED(httpInfo->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &size, nullptr, nullptr)) || !size)
        return FALSE;
    text[std::min<size_t>(size, text.size() - 1)] = 0;
    request->SetResponseHeaders(text.data());
    DWORD flags = 0, length = sizeof flags;
    if (SUCCEEDED(httpInfo->QueryOption(INTERNET_OPTION_REQUEST_FLAGS, &flags, &length)))
        request->fromCache = (flags & INTERNET_REQFLAG_FROM_CACHE) != 0;
    return TRUE;
}

void CGenericProtSink::CaptureContentType()
{
    if (!request || !httpInfo)
        return;
    DWORD size = 0;
    httpInfo->QueryInfo(HTTP_QUERY_CONTENT_TYPE, nullptr, &size, nullptr, nullptr);
    if (!size)
        return;
    std::vector<char> text(size_t(size) + 1, 0);
    if (FAILED(httpInfo->QueryInfo(HTTP_QUERY_CONTENT_TYPE, text.data(), &size, nullptr, nullptr)))
        return;
    text[std::min<size_t>(size, text.size() - 1)] = 0;
    CString type = AnsiText(text.data(), std::strlen(text.data()));
    CSingleLock hold(request.get(), TRUE);
    request->contentType = type;
}

STDMETHODIMP CGenericProtSink::Switch(PROTOCOLDATA* data)
{
    return realSink ? realSink->Switch(data) : E_UNEXPECTED;
}

STDMETHODIMP CGenericProtSink::ReportProgress(ULONG code, LPCWSTR text)
{
    if (!realSink)
        return E_UNEXPECTED;
    if (!request)
        NewRecord(HttpRequestKindRequest, nullptr, false);
    const LONGLONG now = GetUnixTimeMs();
    switch (code) {
    case BINDSTATUS_FINDINGRESOURCE:
        request->findingResource = now;
        Post();
        break;
    case BINDSTATUS_CONNECTING:
        if (request->kind == HttpRequestKindAuthentication) {
            Post();
            NewRecord(HttpRequestKindRequest);
        } else if (request->connecting || request->sending) {
            // A new connection of the same protocol object: a new exchange.
            CaptureResponseHeaders();
            Post();
            NewRecord(HttpRequestKindRequest);
        }
        request->connecting = now;
        Post();
        break;
    case BINDSTATUS_REDIRECTING:
        if (!text)
            break;
        request->responding = now;
        CaptureResponseHeaders();
        if (request->fromCache && request->cacheFile.IsEmpty() && request->totalRead == 0) {
            request->allFromCache = true;
            CaptureRequestHeaders();
        }
        request->Complete();
        request->kind = HttpRequestKindRedirect;
        Post(true);
        NewRecord(HttpRequestKindRequest, nullptr, false);
        {
            CSingleLock hold(request.get(), TRUE);
            request->url = text;
        }
        Post();
        break;
    case BINDSTATUS_SENDINGREQUEST: {
        int before = sendCount++;
        if (!request->sending) {
            if (request->kind == HttpRequestKindAuthentication)
                NewRecord(HttpRequestKindSent);
            else if (!authenticated || request->requestHeaders.IsEmpty())
                request->kind = HttpRequestKindSent;
            else {
                CaptureResponseHeaders();
                NewRecord(HttpRequestKindSent);
            }
            Post();
        } else if (request->postText.IsEmpty() || before != 1) {
            // A resend; only a POST's second report stays on its record.
            CaptureResponseHeaders();
            Post();
            NewRecord(HttpRequestKindRequest);
            request->connecting = GetUnixTimeMs();
            Post();
        }
        CaptureRequestHeaders();
        request->sending = GetUnixTimeMs();
        Post();
        break;
    }
    case BINDSTATUS_MIMETYPEAVAILABLE:
        CaptureContentType();
        break;
    case BINDSTATUS_CACHEFILENAMEAVAILABLE:
        if (request->requestHeaders.IsEmpty()) {
            request->allFromCache = true;
            CaptureRequestHeaders();
        }
        if (text) {
            CSingleLock hold(request.get(), TRUE);
            request->cacheFile = text;
        }
        break;
    default:
        break;
    }
    return realSink->ReportProgress(code, text);
}

STDMETHODIMP CGenericProtSink::ReportData(DWORD flags, ULONG progress, ULONG progressMax)
{
    if (!realSink)
        return E_UNEXPECTED;
    if (request) {
        if (!request->firstData)
            request->firstData = GetUnixTimeMs();
        Post();
    }
    return realSink->ReportData(flags, progress, progressMax);
}

STDMETHODIMP CGenericProtSink::ReportResult(HRESULT result, DWORD error, LPCWSTR text)
{
    if (!realSink)
        return E_UNEXPECTED;
    if (request) {
        request->finished = GetUnixTimeMs();
        request->resultCode = result;
        request->errorCode = error;
        if (request->responseHeaders.IsEmpty())
            CaptureResponseHeaders();
        if (request->contentType.IsEmpty())
            CaptureContentType();
    } else {
        NewRecord(HttpRequestKindRequest, nullptr, false);
    }
    Post();
    return realSink->ReportResult(result, error, text);
}

void CGenericProtSink::SummarizeMultipart(IStream* stream, DWORD size)
{
    if (!request || !stream)
        return;
    CComPtr<IStream> held = stream;
    if (size > kPostSummaryLimit) {
        CString text;
        if (!LoadTranslatedString(text, IDS_POST_DATA_NOT_VISIBLE))
            text = u"<Post Data not visible when more than 2Mbytes for performance reasons>";
        CSingleLock hold(request.get(), TRUE);
        request->postNotKept = true;
        request->postText = text;
        return;
    }
    // A stream that cannot go back to its start would lose to us the bytes
    // the server must get: leave it unread.
    LARGE_INTEGER zero{};
    if (FAILED(held->Seek(zero, STREAM_SEEK_CUR, nullptr)))
        return;
    std::vector<char> data(size_t(size) + 1, 0);
    ULONG got = 0;
    if (size)
        held->Read(data.data(), size, &got);
    held->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (!got)
        return;
    // Binary file parts may hold zeros: the walk goes by length.
    std::string body(data.data(), got);
    size_t firstBreak = body.find("\r\n");
    if (firstBreak == std::string::npos) {
        CString text = AnsiText(body.data(), body.size());
        CSingleLock hold(request.get(), TRUE);
        request->postText = text;
        return;
    }
    std::string boundary = body.substr(0, firstBreak);
    std::string summary, pendingFile;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find("\r\n", at);
        if (end == std::string::npos)
            break;  // a last piece without a line break is dropped
        std::string line = body.substr(at, end - at);
        at = end + 2;
        summary += line + "\r\n";
        std::string trimmed = line;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
        if (!trimmed.empty()) {
            size_t name = line.find("filename=\"");
            if (name != std::string::npos) {
                size_t start = name + 10;
                size_t close = line.find('"', start);
                pendingFile = line.substr(start, close == std::string::npos ? std::string::npos : close - start);
            }
        } else if (!pendingFile.empty()) {
            size_t next = boundary.empty() ? std::string::npos : body.find(boundary, at);
            at = next == std::string::npos ? body.size() : next;
            summary += "...<\"" + pendingFile + "\" Data>...\r\n";
            pendingFile.clear();
        }
    }
    CString boundaryText = AnsiText(boundary.data(), boundary.size());
    CString text = AnsiText(summary.data(), summary.size());
    CSingleLock hold(request.get(), TRUE);
    request->multipartBoundary = boundaryText;
    request->postText = text;
}

STDMETHODIMP CGenericProtSink::GetBindInfo(DWORD* flags, BINDINFO* info)
{
    if (!bindInfo)
        return E_UNEXPECTED;
    HRESULT hr = bindInfo->GetBindInfo(flags, info);
    if (!info || FAILED(hr))
        return hr;
    const STGMEDIUM& medium = info->stgmedData;
    bool global = medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
    bool stream = medium.tymed == TYMED_ISTREAM && medium.pstm;
    if (!global && !stream)
        return hr;
    if (!request)
        NewRecord(HttpRequestKindPost, nullptr, false);
    request->kind = HttpRequestKindPost;
    request->postSize = info->cbstgmedData;
    if (global) {
        // Never past the block, whatever size the bind information claims.
        SIZE_T length = std::min<SIZE_T>(info->cbstgmedData, ::GlobalSize(medium.hGlobal));
        CString text;
        if (const char* bytes = static_cast<const char*>(::GlobalLock(medium.hGlobal))) {
            std::string copy(bytes, length);
            ::GlobalUnlock(medium.hGlobal);
            text = AnsiText(copy.c_str(), std::strlen(copy.c_str()));
        }
        CSingleLock hold(request.get(), TRUE);
        request->postText = text;
        request->postContentType = u"application/x-www-form-urlencoded";
    } else {
        SummarizeMultipart(medium.pstm, info->cbstgmedData);
        CSingleLock hold(request.get(), TRUE);
        request->postContentType = u"multipart/form-data";
    }
    Post();
    return hr;
}

STDMETHODIMP CGenericProtSink::GetBindString(ULONG type, LPOLESTR* strings, ULONG count, ULONG* fetched)
{
    return bindInfo ? bindInfo->GetBindString(type, strings, count, fetched) : E_UNEXPECTED;
}

STDMETHODIMP CGenericProtSink::GetBindInfoEx(DWORD* flags, BINDINFO* info, DWORD* flags2, DWORD* reserved)
{
    return bindInfoEx ? bindInfoEx->GetBindInfoEx(flags, info, flags2, reserved) : E_UNEXPECTED;
}

STDMETHODIMP CGenericProtSink::BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                    LPWSTR* additional)
{
    if (!serviceProvider)
        return E_UNEXPECTED;
    CComPtr<IHttpNegotiate> negotiate;
    if (FAILED(Service(IID_IHttpNegotiate, &negotiate.p)))
        return E_ABORT;
    HRESULT hr = negotiate->BeginningTransaction(url, headers, reserved, additional);
    if (request) {
        CSingleLock hold(request.get(), TRUE);
        request->requestHeaders.Empty();
        request->responseHeaders.Empty();
    } else {
        NewRecord(HttpRequestKindRequest, nullptr, false);
    }
    if (url) {
        CSingleLock hold(request.get(), TRUE);
        request->url = url;
    }
    if (threadId)
        Post();
    else if (realSink)
        // Continue comes back on the browser's apartment thread and binds it.
        realSink->Switch(&OwnSwitchData);
    return hr;
}

STDMETHODIMP CGenericProtSink::OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                                          LPWSTR* additional)
{
    CComPtr<IHttpNegotiate> negotiate;
    HRESULT query = Service(IID_IHttpNegotiate, &negotiate.p);
    if (!negotiate)
        return FAILED(query) ? query : E_UNEXPECTED;
    HRESULT hr = negotiate->OnResponse(code, responseHeaders, requestHeaders, additional);
    if (hr == S_OK && request) {
        request->responding = GetUnixTimeMs();
        if (request->kind != HttpRequestKindAuthentication)
            CaptureResponseHeaders();
        Post();
    }
    return hr;
}

STDMETHODIMP CGenericProtSink::GetRootSecurityId(BYTE* id, DWORD* size, DWORD_PTR reserved)
{
    CComPtr<IHttpNegotiate2> negotiate;
    HRESULT query = Service(IID_IHttpNegotiate2, &negotiate.p);
    if (!negotiate) {
        if (query == E_NOINTERFACE && IsIE55OrLater() && request)
            request->background = 1;
        return E_NOTIMPL;
    }
    return negotiate->GetRootSecurityId(id, size, reserved);
}

STDMETHODIMP CGenericProtSink::GetSerializedClientCertContext(BYTE** cert, DWORD* size)
{
    CComPtr<IHttpNegotiate3> negotiate;
    if (FAILED(Service(IID_IHttpNegotiate3, &negotiate.p)))
        return E_NOTIMPL;
    return negotiate->GetSerializedClientCertContext(cert, size);
}

STDMETHODIMP CGenericProtSink::Authenticate(HWND* window, LPWSTR* user, LPWSTR* password)
{
    CComPtr<IAuthenticate> authenticate;
    if (FAILED(Service(IID_IAuthenticate, &authenticate.p)))
        return E_ABORT;
    if (CaptureResponseHeaders()) {
        request->kind = HttpRequestKindAuthentication;
        request->responding = GetUnixTimeMs();
        Post();
    }
    HRESULT hr = authenticate->Authenticate(window, user, password);
    authenticated = true;
    return hr;
}

STDMETHODIMP CGenericProtSink::AuthenticateEx(HWND* window, LPWSTR* user, LPWSTR* password, AUTHENTICATEINFO* info)
{
    CComPtr<IAuthenticate> authenticate;
    CComPtr<IAuthenticateEx> authenticateEx;
    if (FAILED(Service(IID_IAuthenticate, &authenticate.p)) ||
        FAILED(authenticate->QueryInterface(IID_IAuthenticateEx, reinterpret_cast<void**>(&authenticateEx))) ||
        !authenticateEx)
        return E_ABORT;
    if (CaptureResponseHeaders()) {
        request->kind = HttpRequestKindAuthentication;
        request->responding = GetUnixTimeMs();
        Post();
    }
    HRESULT hr = authenticateEx->AuthenticateEx(window, user, password, info);
    authenticated = true;
    return hr;
}

STDMETHODIMP CGenericProtSink::GetWindow(REFGUID reason, HWND* window)
{
    CComPtr<IWindowForBindingUI> theirs;
    if (FAILED(Service(IID_IWindowForBindingUI, &theirs.p)))
        return E_FAIL;
    return theirs->GetWindow(reason, window);
}

STDMETHODIMP CGenericProtSink::OnSecurityProblem(DWORD problem)
{
    // The bind information's provider first; the sink's, which told the
    // protocol there is a security service, after it.
    CComPtr<IHttpSecurity> theirs;
    CComPtr<IServiceProvider> bindProvider;
    if (bindInfo && SUCCEEDED(bindInfo->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&bindProvider))) &&
        bindProvider)
        bindProvider->QueryService(IID_IHttpSecurity, IID_IHttpSecurity, reinterpret_cast<void**>(&theirs));
    if (!theirs)
        Service(IID_IHttpSecurity, &theirs.p);
    if (!theirs)
        return E_FAIL;
    return theirs->OnSecurityProblem(problem);
}

STDMETHODIMP CGenericProtSink::GetBindHandle(BINDHANDLETYPES type, HANDLE* handle)
{
    CComPtr<IGetBindHandle> theirs;
    if (FAILED(Service(IID_IGetBindHandle, &theirs.p)))
        return E_FAIL;
    return theirs->GetBindHandle(type, handle);
}

STDMETHODIMP CGenericProtSink::GetRequestTimeouts(DWORD* connect, DWORD* send, DWORD* receive)
{
    return timeouts ? timeouts->GetRequestTimeouts(connect, send, receive) : E_FAIL;
}
