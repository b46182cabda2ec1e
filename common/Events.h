// The browser's navigation events as loads of the top document or of one
// frame: a receiver interface, the state machine that feeds it, and an event
// sink on one browser.
#pragma once

#include <afx.h>
#include <exdisp.h>
#include <oleidl.h>

// Strings are valid only during the call; browsers are not held by the callee.
struct IKSTEvents {
    virtual ~IKSTEvents() {}
    virtual void OnDocumentLoading(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) = 0;
    virtual void OnDocumentLoaded(IDispatch* browser, LPCWSTR url) = 0;
    virtual void OnFrameLoading(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) = 0;
    virtual void OnFrameLoaded(IDispatch* frameBrowser, LPCWSTR url) = 0;
    virtual void OnDocumentRefreshing(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) = 0;
    virtual void OnDocumentRefreshed() = 0;
    virtual void OnFrameRefreshing(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) = 0;
    virtual void OnFrameRefreshed() = 0;
    // 1 document load, 2 frame load, 3 document reload, 4 frame reload.
    virtual void OnLoadFinished(int code) = 0;
};

struct IKSTEventsImpl : public IKSTEvents {
    void OnDocumentLoading(IDispatch*, LPCWSTR, LPCWSTR) override {}
    void OnDocumentLoaded(IDispatch*, LPCWSTR) override {}
    void OnFrameLoading(IDispatch*, LPCWSTR, LPCWSTR) override {}
    void OnFrameLoaded(IDispatch*, LPCWSTR) override {}
    void OnDocumentRefreshing(IDispatch*, LPCWSTR, LPCWSTR) override {}
    void OnDocumentRefreshed() override {}
    void OnFrameRefreshing(IDispatch*, LPCWSTR, LPCWSTR) override {}
    void OnFrameRefreshed() override {}
    void OnLoadFinished(int) override {}
};

class CKSTEventManager {
public:
    enum {
        StateIdle = 0,
        StateDocumentLoading = 1,
        StateFrameLoading = 2,
        StateDocumentRefreshing = 3,
        StateFrameRefreshing = 4,
    };

    explicit CKSTEventManager(IKSTEvents* receiver);
    virtual ~CKSTEventManager();

    virtual HRESULT OnBrowserEvent(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                   UINT* puArgErr);

    // The top browser; held.
    void SetEventBrowser(IWebBrowser2* browser);
    IWebBrowser2* GetEventBrowser() const { return m_pBrowser; }

    // Depth-first from `start`: the first browser that is `target` or still
    // loading. The path of `start` is `path`; the found browser is AddRef'd.
    static BOOL FindLoadingFrame(IDispatch* target, const CString& path, IDispatch* start, CString& foundPath,
                                 IDispatch** foundBrowser);

    int GetState() const { return m_nState; }
    LONG GetNavigationCount() const { return m_nNavigations; }
    LONG GetDownloadCount() const { return m_nDownloads; }

private:
    void BeforeNavigate(DISPPARAMS* params);
    void DownloadBegin();
    void DownloadComplete();
    void DocumentComplete(DISPPARAMS* params);
    void FileDownload();
    // Ends a load whose browser navigates anew before it completed.
    void EndAbandonedLoad();
    // The loaded callback of the current state, then idle.
    void EndLoad(IDispatch* browser, LPCWSTR url);
    void SetCurrent(IDispatch* browser);
    CString CurrentLocation() const;

    IWebBrowser2* m_pBrowser = nullptr;
    LONG m_nNavigations = 0;
    LONG m_nDownloads = 0;
    int m_nState = StateIdle;
    IDispatch* m_pCurrent = nullptr;
    CString m_strPendingUrl;
    IKSTEvents* m_pReceiver;
    IDispatch* m_pLastNavigator = nullptr;  // compared only
    // The last navigation event was a BeforeNavigate2 of this browser and URL.
    IDispatch* m_pRepeatBrowser = nullptr;  // compared only
    CString m_strRepeatUrl;
};

// An event sink on one browser that hands every event to OnBrowserEvent and
// disconnects itself at the browser's quit.
class CWebBrowserEventsListener : public IDispatch {
public:
    explicit CWebBrowserEventsListener(IWebBrowser2* browser);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    virtual ~CWebBrowserEventsListener();
    virtual HRESULT OnBrowserEvent(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                   UINT* puArgErr) = 0;
    virtual void Disconnect();

    IWebBrowser2* GetListenedBrowser() const { return m_pBrowser; }
    DWORD GetCookie() const { return m_dwCookie; }

protected:
    LONG m_nRefs = 1;
    IWebBrowser2* m_pBrowser;
    DWORD m_dwCookie = 0;
};

// Argument `index` counted from the first (DISPPARAMS keeps them reversed).
VARIANT* GetEventArgument(DISPPARAMS* params, UINT index);
