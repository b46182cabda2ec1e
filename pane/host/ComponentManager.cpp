#include "ComponentManager.h"

#include <exdispid.h>

#include "BrowserObjects.h"
#include "DetachedContainer.h"
#include "SettingsStore.h"

namespace {

const WCHAR kOptions[] = u"Options";
const WCHAR kUILocation[] = u"UILocation";
const WCHAR kVisibilitySignal[] = u"__KST__";

// The content is made as the component manager of a browser asks for it: no
// URL moniker library, and the index that stands for no emulated version.
const int kOwnBrowserVersionIndex = 8;

int SavedFormOf(int location)
{
    return location == KST_UILOCATION_DETACHED || location == KST_UILOCATION_BOTTOM ? location
                                                                                   : KST_UILOCATION_VERTICAL;
}

void PutBrowserProperty(IWebBrowser2* browser, LPCWSTR name, const VARIANT& value)
{
    BSTR n = ::SysAllocString(name);
    if (!n)
        return;
    browser->PutProperty(n, value);
    ::SysFreeString(n);
}

}  // namespace

CKSTComponentManagerImpl::CKSTComponentManagerImpl(IWebBrowser2* browser) : CWebBrowserEventsListener(browser) {}

CKSTComponentManagerImpl::~CKSTComponentManagerImpl()
{
    if (m_wndParking.GetSafeHwnd())
        m_wndParking.DestroyWindow();
}

STDMETHODIMP CKSTComponentManagerImpl::IsVisible(bool* visible)
{
    if (!visible)
        return E_POINTER;
    *visible = m_bVisible;
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::Show()
{
    if (m_pComponent && m_pHost) {
        if (m_bVisible)
            return S_OK;
        m_pComponent->GetWnd()->ShowWindow(SW_SHOW);
        // A move between hosts is no show for the tabs.
        if (!m_bSwitching)
            m_pComponent->ShowTabs();
        m_bVisible = true;
        SignalVisibilityChange();
        return S_OK;
    }
    int location = KST_UILOCATION_NONE;
    GetUILocation(&location);
    OpenHost(location);
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::Hide()
{
    if (!m_bVisible)
        return S_OK;
    if (!m_pComponent)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    m_pComponent->GetWnd()->ShowWindow(SW_HIDE);
    if (m_bSwitching) {
        m_bVisible = false;
        return S_OK;
    }
    m_pComponent->HideTabs();
    m_bVisible = false;
    SignalVisibilityChange();
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::Toggle()
{
    if (m_bVisible) {
        if (!m_pHost)
            return E_FAIL;
        m_pHost->HideHost();
        return S_OK;
    }
    if (m_pHost) {
        m_pHost->ShowHost();
        return S_OK;
    }
    return Show();
}

STDMETHODIMP CKSTComponentManagerImpl::GetUILocation(int* location)
{
    if (!location)
        return E_POINTER;
    if (m_nLocation != KST_UILOCATION_NONE) {
        *location = m_nLocation;
        return S_OK;
    }
    return GetSavedUILocation(location);
}

STDMETHODIMP CKSTComponentManagerImpl::GetSavedUILocation(int* location)
{
    if (!location)
        return E_POINTER;
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    *location = SavedFormOf(store.GetInt(kOptions, kUILocation));
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::SetUILocation(int location)
{
    if (location == m_nLocation)
        return S_OK;
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    store.SetInt(SavedFormOf(location), kOptions, kUILocation);

    if (!m_bVisible) {
        // The next show opens the chosen location, whether or not a host
        // still held the hidden bar.
        if (m_pHost) {
            m_pHost->ReleaseComponent();
            m_pHost = nullptr;
            ParkComponent();
        }
        m_nLocation = SavedFormOf(location);
        return S_OK;
    }

    // The new host's attach moves the content and the old host's hide and
    // the new one's show reach Hide and Show while switching is set, so the
    // tabs keep their state.
    m_bSwitching = true;
    OpenHost(location);
    m_bSwitching = false;
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::AttachHost(int location, IKSTComponentHost* host,
                                                  IKSTComponentObject** component)
{
    if (!host)
        return E_POINTER;
    HWND hostWindow = host->GetHostWindow();
    if (!m_pComponent) {
        IWebBrowser2* browser = m_pBrowser;
        m_pComponent = CreateBarComponent(hostWindow, &browser, nullptr, kOwnBrowserVersionIndex, nullptr);
        if (!m_pComponent)
            return E_FAIL;
    } else if (host != m_pHost) {
        // Only the host that holds the bar is hidden: with none, the location
        // field may name the very band that is attaching now.
        if (IKSTComponentHost* previous = m_pHost) {
            previous->HideHost();
            // The hide may come back here through DetachHost.
            if (m_pHost == previous)
                previous->ReleaseComponent();
            m_pHost = nullptr;
        }
        ::SetParent(m_pComponent->GetHwnd(), hostWindow);
    }
    if (component)
        *component = m_pComponent;
    m_pHost = host;
    m_nLocation = location;
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::DetachHost(IKSTComponentHost* host)
{
    if (!host || host != m_pHost)
        return S_OK;
    // A host that goes while it shows the bar leaves it hidden, so that a
    // later Toggle shows it again.
    if (m_bVisible)
        Hide();
    m_pHost = nullptr;
    ParkComponent();
    return S_OK;
}

STDMETHODIMP CKSTComponentManagerImpl::ViewSource()
{
    if (!m_pComponent)
        return E_POINTER;
    return m_pComponent->ViewSource();
}

STDMETHODIMP CKSTComponentManagerImpl::QueryExtension() { return E_NOINTERFACE; }

STDMETHODIMP CKSTComponentManagerImpl::NotifyFocusChange(BOOL focus)
{
    if (!m_pHost)
        return E_FAIL;
    m_pHost->OnFocusChange(focus);
    return S_OK;
}

HRESULT CKSTComponentManagerImpl::OnBrowserEvent(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                                 DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                                 EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (dispIdMember == DISPID_TITLECHANGE && m_pDetached && pDispParams && pDispParams->cArgs > 0) {
        VARIANT title;
        VariantInit(&title);
        if (SUCCEEDED(VariantChangeType(&title, GetEventArgument(pDispParams, 0), 0, VT_BSTR)))
            m_pDetached->SetPageTitle(title.bstrVal);
        VariantClear(&title);
    }
    if (m_pComponent) {
        if (CKSTEventManager* events = m_pComponent->GetEventManager())
            events->OnBrowserEvent(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    }
    return S_OK;
}

void CKSTComponentManagerImpl::Disconnect()
{
    if (m_bDisconnected)
        return;
    m_bDisconnected = true;
    CWebBrowserEventsListener::Disconnect();
    if (m_bVisible)
        Hide();
    SignalVisibilityChange();
    if (IKSTComponentHost* host = m_pHost) {
        host->ReleaseComponent();
        DetachHost(host);
    }
    if (m_pComponent) {
        m_pComponent->Destroy();
        m_pComponent = nullptr;
    }
    if (m_pDetached) {
        m_pDetached->DestroyWindow();
        delete m_pDetached;
        m_pDetached = nullptr;
    }
    if (m_wndParking.GetSafeHwnd())
        m_wndParking.DestroyWindow();
    ClearBrowserProperties();
    Release();
}

void CKSTComponentManagerImpl::ShowBand(int location, BOOL show)
{
    if (!m_pBrowser)
        return;
    WCHAR text[40];
    ::StringFromGUID2(location == KST_UILOCATION_BOTTOM ? CLSID_KestrelPaneBottomBar : CLSID_KestrelPaneVerticalBar,
                      text, _countof(text));
    VARIANT clsid, flag, size;
    VariantInit(&clsid);
    VariantInit(&flag);
    VariantInit(&size);
    clsid.vt = VT_BSTR;
    clsid.bstrVal = ::SysAllocString(text);
    flag.vt = VT_BOOL;
    flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    if (clsid.bstrVal)
        m_pBrowser->ShowBrowserBar(&clsid, &flag, &size);
    VariantClear(&clsid);
}

void CKSTComponentManagerImpl::OpenHost(int location)
{
    switch (location) {
    case KST_UILOCATION_DETACHED:
        if (CDialogDetachedContainer* window = EnsureDetachedWindow())
            window->AttachAndShow();
        break;
    case KST_UILOCATION_VERTICAL:
    case KST_UILOCATION_BOTTOM:
        ShowBand(location, TRUE);
        break;
    default:
        break;
    }
}

CDialogDetachedContainer* CKSTComponentManagerImpl::EnsureDetachedWindow()
{
    if (m_pDetached || !m_pBrowser)
        return m_pDetached;
    auto* window = new CDialogDetachedContainer(m_pBrowser, CWnd::GetDesktopWindow());
    if (!window->Create(CDialogDetachedContainer::IDD, CWnd::GetDesktopWindow())) {
        delete window;
        return nullptr;
    }
    BSTR name = nullptr;
    window->SetPageTitle(SUCCEEDED(m_pBrowser->get_LocationName(&name)) ? name : nullptr);
    ::SysFreeString(name);
    m_pDetached = window;
    return m_pDetached;
}

void CKSTComponentManagerImpl::ParkComponent()
{
    if (!m_pComponent)
        return;
    HWND content = m_pComponent->GetHwnd();
    if (!::IsWindow(content))
        return;
    if (!m_wndParking.GetSafeHwnd() &&
        !m_wndParking.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return;
    ::SetParent(content, m_wndParking.GetSafeHwnd());
}

void CKSTComponentManagerImpl::SignalVisibilityChange()
{
    if (!m_pBrowser)
        return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 0;
    PutBrowserProperty(m_pBrowser, kVisibilitySignal, value);
}

void CKSTComponentManagerImpl::ClearBrowserProperties()
{
    if (!m_pBrowser)
        return;
    VARIANT empty;
    VariantInit(&empty);
    PutBrowserProperty(m_pBrowser, kComponentManagerProperty, empty);
    PutBrowserProperty(m_pBrowser, kComponentManagerAliasProperty, empty);
}

IKSTComponentManager2* CreateComponentManager(IWebBrowser2* browser)
{
    if (!browser)
        return nullptr;
    auto* manager = new CKSTComponentManagerImpl(browser);
    ComponentManagerFactory alias = [](IWebBrowser2* b) { return GetComponentManager(b); };
    InstallComponentAliasFactory(alias, FALSE);
    return manager;
}
