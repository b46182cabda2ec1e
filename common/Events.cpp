#include "Events.h"

#include <exdispid.h>
#include <ocidl.h>

namespace {

BOOL SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return FALSE;
    if (a == b)
        return TRUE;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    BOOL same = ua && ua == ub;
    if (ua)
        ua->Release();
    if (ub)
        ub->Release();
    return same;
}

VARIANT* Deref(VARIANT* v)
{
    while (v && v->vt == (VT_BYREF | VT_VARIANT))
        v = v->pvarVal;
    return v;
}

IDispatch* DispatchOf(VARIANT* v)
{
    v = Deref(v);
    if (!v)
        return nullptr;
    if (v->vt == VT_DISPATCH)
        return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal)
        return *v->ppdispVal;
    return nullptr;
}

CString StringOf(VARIANT* v)
{
    v = Deref(v);
    if (!v)
        return CString();
    if (v->vt == VT_BSTR)
        return CString(v->bstrVal ? v->bstrVal : u"");
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal)
        return CString(*v->pbstrVal);
    return CString();
}

BOOL StartsNoCase(const CString& text, LPCWSTR prefix)
{
    int n = 0;
    while (prefix[n])
        ++n;
    return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

CString LocationOf(IDispatch* browser)
{
    CString url;
    IWebBrowser2* wb = nullptr;
    if (browser && SUCCEEDED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&wb))) && wb) {
        BSTR b = nullptr;
        if (SUCCEEDED(wb->get_LocationURL(&b)) && b)
            url = b;
        SysFreeString(b);
        wb->Release();
    }
    return url;
}

}  // namespace

VARIANT* GetEventArgument(DISPPARAMS* params, UINT index)
{
    if (!params || !params->rgvarg || index >= params->cArgs)
        return nullptr;
    return &params->rgvarg[params->cArgs - 1 - index];
}

// ---------------------------------------------------------------------------
// CKSTEventManager

CKSTEventManager::CKSTEventManager(IKSTEvents* receiver) : m_pReceiver(receiver) {}

CKSTEventManager::~CKSTEventManager()
{
    m_strPendingUrl.Empty();
    if (m_pCurrent)
        m_pCurrent->Release();
    if (m_pBrowser)
        m_pBrowser->Release();
}

void CKSTEventManager::SetEventBrowser(IWebBrowser2* browser)
{
    if (browser)
        browser->AddRef();
    if (m_pBrowser)
        m_pBrowser->Release();
    m_pBrowser = browser;
}

void CKSTEventManager::SetCurrent(IDispatch* browser)
{
    if (browser)
        browser->AddRef();
    if (m_pCurrent)
        m_pCurrent->Release();
    m_pCurrent = browser;
}

CString CKSTEventManager::CurrentLocation() const { return LocationOf(m_pCurrent); }

BOOL CKSTEventManager::FindLoadingFrame(IDispatch* target, const CString& path, IDispatch* start, CString& foundPath,
                                        IDispatch** foundBrowser)
{
    if (!start || !foundBrowser)
        return FALSE;
    IWebBrowser2* wb = nullptr;
    start->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&wb));
    BOOL match = target && SameObject(start, target);
    if (!match && wb) {
        READYSTATE state = READYSTATE_COMPLETE;
        match = SUCCEEDED(wb->get_ReadyState(&state)) && state != READYSTATE_COMPLETE;
    }
    if (match) {
        foundPath = path;
        start->AddRef();
        *foundBrowser = start;
        if (wb)
            wb->Release();
        return TRUE;
    }
    if (!wb)
        return FALSE;

    BOOL found = FALSE;
    IDispatch* doc = nullptr;
    IOleContainer* container = nullptr;
    IEnumUnknown* embeddings = nullptr;
    if (SUCCEEDED(wb->get_Document(&doc)) && doc &&
        SUCCEEDED(doc->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))) && container &&
        SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &embeddings)) && embeddings) {
        int counter = 0;
        IUnknown* item = nullptr;
        while (!found && embeddings->Next(1, &item, nullptr) == S_OK && item) {
            IWebBrowser2* child = nullptr;
            IDispatch* childDisp = nullptr;
            if (SUCCEEDED(item->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&child))) && child &&
                SUCCEEDED(item->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&childDisp))) && childDisp) {
                ++counter;
                CString childPath;
                childPath.Format(u"%s%d.", static_cast<LPCWSTR>(path), counter);
                found = FindLoadingFrame(target, childPath, childDisp, foundPath, foundBrowser);
            }
            if (childDisp)
                childDisp->Release();
            if (child)
                child->Release();
            item->Release();
            item = nullptr;
        }
    }
    if (embeddings)
        embeddings->Release();
    if (container)
        container->Release();
    if (doc)
        doc->Release();
    wb->Release();
    return found;
}

HRESULT CKSTEventManager::OnBrowserEvent(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                         VARIANT*, EXCEPINFO*, UINT*)
{
    if (!pDispParams || !m_pReceiver || !m_pBrowser)
        return S_OK;
    switch (dispIdMember) {
    case DISPID_BEFORENAVIGATE2:
        BeforeNavigate(pDispParams);
        return S_OK;
    case DISPID_DOWNLOADBEGIN:
    case DISPID_DOWNLOADCOMPLETE:
    case DISPID_DOCUMENTCOMPLETE:
    case DISPID_FILEDOWNLOAD:
    case DISPID_NAVIGATECOMPLETE2:
    case DISPID_NAVIGATEERROR:
        // Something happened since the last BeforeNavigate2.
        m_pRepeatBrowser = nullptr;
        m_strRepeatUrl.Empty();
        break;
    default:
        return S_OK;
    }
    switch (dispIdMember) {
    case DISPID_DOWNLOADBEGIN:
        DownloadBegin();
        break;
    case DISPID_DOWNLOADCOMPLETE:
        DownloadComplete();
        break;
    case DISPID_DOCUMENTCOMPLETE:
        DocumentComplete(pDispParams);
        break;
    case DISPID_FILEDOWNLOAD:
        FileDownload();
        break;
    default:
        break;
    }
    return S_OK;
}

void CKSTEventManager::BeforeNavigate(DISPPARAMS* params)
{
    IDispatch* frame = DispatchOf(GetEventArgument(params, 0));
    CString url = StringOf(GetEventArgument(params, 1));
    if (StartsNoCase(url, u"javascript:") || StartsNoCase(url, u"vbscript:") || StartsNoCase(url, u"view-source:"))
        return;
    // A sink before this one already cancelled: nothing will load.
    VARIANT* cancel = GetEventArgument(params, 6);
    if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal && *cancel->pboolVal != VARIANT_FALSE)
        return;

    // The browser whose load is in progress, or the top, navigating anew (not
    // the same BeforeNavigate2 reported twice): that load was cancelled,
    // failed without completing, or is replaced; end it so that this one's
    // calls arrive.
    BOOL repeat = frame == m_pRepeatBrowser && url == m_strRepeatUrl;
    m_pRepeatBrowser = frame;
    m_strRepeatUrl = url;
    if (!repeat && (m_nState == StateDocumentLoading || m_nState == StateFrameLoading) && m_pCurrent &&
        (SameObject(frame, m_pCurrent) || SameObject(frame, m_pBrowser)))
        EndAbandonedLoad();

    if (frame != m_pLastNavigator)
        ++m_nNavigations;
    m_pLastNavigator = frame;
    if (m_nNavigations != 1 || m_nState != StateIdle)
        return;
    CString path;
    IDispatch* found = nullptr;
    if (FindLoadingFrame(frame, u"1.", m_pBrowser, path, &found)) {
        IDispatch* browser = frame ? frame : found;
        SetCurrent(browser);
        if (path == u"1.") {
            m_nState = StateDocumentLoading;
            m_pReceiver->OnDocumentLoading(browser, url, path);
        } else {
            m_nState = StateFrameLoading;
            m_pReceiver->OnFrameLoading(browser, url, path);
        }
        m_strPendingUrl.Empty();
        found->Release();
    } else {
        m_strPendingUrl = url;
    }
}

void CKSTEventManager::DownloadBegin()
{
    LONG before = m_nDownloads++;
    if (before != 0 || m_nState != StateIdle || (m_nNavigations != 0 && m_nNavigations != 1))
        return;
    CString path;
    IDispatch* found = nullptr;
    if (!FindLoadingFrame(nullptr, u"1.", m_pBrowser, path, &found))
        return;
    BOOL top = path == u"1.";
    SetCurrent(found);
    if (m_nNavigations == 0) {
        CString url = LocationOf(found);
        m_nState = top ? StateDocumentRefreshing : StateFrameRefreshing;
        if (top)
            m_pReceiver->OnDocumentRefreshing(found, url, path);
        else
            m_pReceiver->OnFrameRefreshing(found, url, path);
    } else {
        CString url = m_strPendingUrl;
        m_nState = top ? StateDocumentLoading : StateFrameLoading;
        if (top)
            m_pReceiver->OnDocumentLoading(found, url, path);
        else
            m_pReceiver->OnFrameLoading(found, url, path);
    }
    m_strPendingUrl.Empty();
    found->Release();
}

void CKSTEventManager::DownloadComplete()
{
    if (m_nDownloads > 0)
        --m_nDownloads;
    if (m_nDownloads != 0)
        return;
    if (m_nState == StateDocumentRefreshing || m_nState == StateFrameRefreshing) {
        int state = m_nState;
        m_nState = StateIdle;
        SetCurrent(nullptr);
        if (state == StateDocumentRefreshing)
            m_pReceiver->OnDocumentRefreshed();
        else
            m_pReceiver->OnFrameRefreshed();
        m_strPendingUrl.Empty();
    }
}

void CKSTEventManager::EndLoad(IDispatch* browser, LPCWSTR url)
{
    int state = m_nState;
    m_nState = StateIdle;
    // Held across the call: the current browser may be what the caller gave.
    IDispatch* current = m_pCurrent;
    m_pCurrent = nullptr;
    switch (state) {
    case StateDocumentLoading:
        m_pReceiver->OnDocumentLoaded(browser, url);
        break;
    case StateFrameLoading:
        m_pReceiver->OnFrameLoaded(browser, url);
        break;
    // A reload that ends in a DocumentComplete still ends.
    case StateDocumentRefreshing:
        m_pReceiver->OnDocumentRefreshed();
        break;
    case StateFrameRefreshing:
        m_pReceiver->OnFrameRefreshed();
        break;
    default:
        break;
    }
    if (state != StateIdle)
        m_strPendingUrl.Empty();
    if (current)
        current->Release();
}

void CKSTEventManager::EndAbandonedLoad()
{
    IDispatch* current = m_pCurrent;
    current->AddRef();
    CString url = CurrentLocation();
    EndLoad(current, url);
    current->Release();
    m_nNavigations = 0;
    m_pLastNavigator = nullptr;
}

void CKSTEventManager::DocumentComplete(DISPPARAMS* params)
{
    IDispatch* frame = DispatchOf(GetEventArgument(params, 0));
    CString url = StringOf(GetEventArgument(params, 1));
    m_pLastNavigator = nullptr;
    LONG before = m_nNavigations--;
    if (before == 1) {
        EndLoad(frame, url);
    } else if (SameObject(frame, m_pBrowser)) {
        m_nNavigations = 0;
        m_nDownloads = 0;
        EndLoad(frame, url);
    }
    if (m_nNavigations < 0)
        m_nNavigations = 0;
}

void CKSTEventManager::FileDownload()
{
    if (m_nNavigations == 1 && m_nState != StateIdle) {
        IDispatch* current = m_pCurrent;
        if (current)
            current->AddRef();
        CString url = CurrentLocation();
        --m_nNavigations;
        // The navigation ended here: the same frame's next one counts again.
        m_pLastNavigator = nullptr;
        EndLoad(current, url);
        if (current)
            current->Release();
    }
    if (m_nNavigations < 0)
        m_nNavigations = 0;
}

// ---------------------------------------------------------------------------
// CWebBrowserEventsListener

CWebBrowserEventsListener::CWebBrowserEventsListener(IWebBrowser2* browser) : m_pBrowser(browser)
{
    if (!m_pBrowser)
        return;
    m_pBrowser->AddRef();
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container) {
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
            if (FAILED(point->Advise(static_cast<IDispatch*>(this), &m_dwCookie)))
                m_dwCookie = 0;
            point->Release();
        }
        container->Release();
    }
}

CWebBrowserEventsListener::~CWebBrowserEventsListener()
{
    if (m_pBrowser)
        m_pBrowser->Release();
}

STDMETHODIMP CWebBrowserEventsListener::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *ppvObject = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWebBrowserEventsListener::AddRef() { return static_cast<ULONG>(++m_nRefs); }

STDMETHODIMP_(ULONG) CWebBrowserEventsListener::Release()
{
    LONG n = --m_nRefs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

STDMETHODIMP CWebBrowserEventsListener::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo)
        *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CWebBrowserEventsListener::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP CWebBrowserEventsListener::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CWebBrowserEventsListener::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                               UINT* puArgErr)
{
    if (pVarResult) {
        VariantClear(pVarResult);
        VariantInit(pVarResult);
    }
    if (!pDispParams)
        return E_INVALIDARG;
    HRESULT hr = OnBrowserEvent(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    // Disconnect may give back the last reference: nothing of this object is
    // touched after it.
    if (dispIdMember == DISPID_ONQUIT)
        Disconnect();
    return hr;
}

void CWebBrowserEventsListener::Disconnect()
{
    if (!m_pBrowser || !m_dwCookie)
        return;
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container) {
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
            point->Unadvise(m_dwCookie);
            point->Release();
        }
        container->Release();
    }
    m_dwCookie = 0;
}
