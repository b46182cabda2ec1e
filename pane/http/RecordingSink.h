// The recording layer between the URL moniker library's HTTP(S) protocol
// objects and the browser: a capture state per protocol object that starts a
// request while a tab captures, and a sink put in front of the browser's own
// that forwards every call unchanged and fills the request record on the way.
#pragma once

#include <windows.h>
#include <urlmon.h>
#include <servprov.h>

#include <afx.h>
#include <afxtempl.h>
#include <atlbase.h>

#include <atomic>
#include <memory>

#include "RequestRecord.h"

class CGenericProtSink;

// The program's own Switch: its address tells our Continue from the protocol's.
extern PROTOCOLDATA OwnSwitchData;

typedef HRESULT(STDMETHODCALLTYPE* ProtocolStartMethod)(IInternetProtocolRoot*, LPCWSTR, IInternetProtocolSink*,
                                                         IInternetBindInfo*, DWORD, HANDLE_PTR);
typedef HRESULT(STDMETHODCALLTYPE* ProtocolStartExMethod)(IInternetProtocolEx*, IUri*, IInternetProtocolSink*,
                                                           IInternetBindInfo*, DWORD, HANDLE_PTR);
typedef HRESULT(STDMETHODCALLTYPE* ProtocolContinueMethod)(IInternetProtocolRoot*, PROTOCOLDATA*);
typedef HRESULT(STDMETHODCALLTYPE* ProtocolReadMethod)(IInternetProtocol*, void*, ULONG, ULONG*);
typedef HRESULT(STDMETHODCALLTYPE* ProtocolUnlockRequestMethod)(IInternetProtocol*);
typedef HRESULT(STDMETHODCALLTYPE* ProtocolTerminateMethod)(IInternetProtocolRoot*, DWORD);

// The capture state of one protocol object. Each operation ends by calling
// the replaced method and returns its result.
class CGenericAPP {
public:
    CGenericAPP() = default;
    ~CGenericAPP();
    CGenericAPP(const CGenericAPP&) = delete;
    CGenericAPP& operator=(const CGenericAPP&) = delete;

    HRESULT Start(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* sink,
                  IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolStartMethod replaced);
    HRESULT StartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* sink,
                    IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolStartExMethod replaced);
    HRESULT Continue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data, ProtocolContinueMethod replaced);
    HRESULT Read(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read, ProtocolReadMethod replaced);
    HRESULT UnlockRequest(IInternetProtocol* protocol, ProtocolUnlockRequestMethod replaced);
    HRESULT Terminate(IInternetProtocolRoot* protocol, DWORD options, ProtocolTerminateMethod replaced);

    // Thread ids and flags are touched by the library's threads and the
    // browser's apartment thread alike.
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> passThrough{false};
    std::atomic<bool> locked{false};
    CComPtr<IInternetProtocolSink> wrapperSink;
    CGenericProtSink* sink = nullptr;

private:
    // Wraps the browser's sink for a recorded Start; false leaves the
    // request unrecorded.
    bool Wrap(IUnknown* protocol, LPCWSTR url, IInternetProtocolSink* browserSink, IInternetBindInfo* bindInfo);
    void BindBrowserThread();
    void CompleteAndPost();
    void DropSink();
};

// Made with its first reference; Release frees it. Counts are interlocked: the
// library calls the sink from its own threads as well as the browser's.
class CGenericProtSink : public IServiceProvider,
                         public IInternetProtocolSink,
                         public IInternetBindInfoEx,
                         public IHttpNegotiate3,
                         public IAuthenticateEx,
                         public IHttpSecurity,
                         public IGetBindHandle,
                         public IWinInetHttpTimeouts {
public:
    static CGenericProtSink* Create();

    // FALSE when the browser's sink has no IServiceProvider.
    BOOL Init(IInternetProtocolSink* browserSink, IInternetBindInfo* browserBindInfo, DWORD thread,
              IWinInetHttpInfo* info, LPCWSTR url);
    void SetThread(DWORD thread) { threadId = thread; }

    // The record now being filled.
    std::shared_ptr<CHTTPRequest> GetRequest() const;
    // Completes the current record and posts it to the request's tab.
    void CompleteRequest();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IServiceProvider
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override;
    // IInternetProtocolSink
    STDMETHODIMP Switch(PROTOCOLDATA* data) override;
    STDMETHODIMP ReportProgress(ULONG code, LPCWSTR text) override;
    STDMETHODIMP ReportData(DWORD flags, ULONG progress, ULONG progressMax) override;
    STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR text) override;
    // IInternetBindInfo(Ex)
    STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override;
    STDMETHODIMP GetBindString(ULONG type, LPOLESTR* strings, ULONG count, ULONG* fetched) override;
    STDMETHODIMP GetBindInfoEx(DWORD* flags, BINDINFO* info, DWORD* flags2, DWORD* reserved) override;
    // IHttpNegotiate(2, 3)
    STDMETHODIMP BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved, LPWSTR* additional) override;
    STDMETHODIMP OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                            LPWSTR* additional) override;
    STDMETHODIMP GetRootSecurityId(BYTE* id, DWORD* size, DWORD_PTR reserved) override;
    STDMETHODIMP GetSerializedClientCertContext(BYTE** cert, DWORD* size) override;
    // IAuthenticate(Ex)
    STDMETHODIMP Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override;
    STDMETHODIMP AuthenticateEx(HWND* window, LPWSTR* user, LPWSTR* password, AUTHENTICATEINFO* info) override;
    // IWindowForBindingUI, IHttpSecurity
    STDMETHODIMP GetWindow(REFGUID reason, HWND* window) override;
    STDMETHODIMP OnSecurityProblem(DWORD problem) override;
    // IGetBindHandle
    STDMETHODIMP GetBindHandle(BINDHANDLETYPES type, HANDLE* handle) override;
    // IWinInetHttpTimeouts
    STDMETHODIMP GetRequestTimeouts(DWORD* connect, DWORD* send, DWORD* receive) override;

    bool authenticated = false;
    int sendCount = 0;
    CComPtr<IWinInetHttpInfo> httpInfo;
    CComPtr<IInternetProtocolSink> realSink;
    CComPtr<IInternetBindInfo> bindInfo;
    CComPtr<IInternetBindInfoEx> bindInfoEx;
    CComPtr<IServiceProvider> serviceProvider;
    CComPtr<IWinInetHttpTimeouts> timeouts;
    std::atomic<DWORD> threadId{0};
    std::shared_ptr<CHTTPRequest> request;

private:
    CGenericProtSink();
    virtual ~CGenericProtSink();

    void Post(bool allTabs = false);
    // Starts a new record of `kind` with the current record's URL, or `url`.
    void NewRecord(int kind, LPCWSTR url = nullptr, bool keepUrl = true);
    void CaptureRequestHeaders();
    BOOL CaptureResponseHeaders();
    void CaptureContentType();
    void SummarizeMultipart(IStream* stream, DWORD size);
    template <class Q>
    HRESULT Service(REFIID iid, Q** out);

    std::atomic<ULONG> refs_{1};
};

// The capture state of a protocol object, or null.
std::shared_ptr<CGenericAPP> FindProtocolState(void* protocol);
// A new state for a protocol object when a tab captures (replacing any
// earlier one), else null.
std::shared_ptr<CGenericAPP> CreateProtocolState(void* protocol);
void RemoveProtocolState(void* protocol);
