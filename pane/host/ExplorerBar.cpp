#include "ExplorerBar.h"

#include "BrowserObjects.h"
#include "ComponentManager.h"
#include "Language.h"
#include "ListenerWindowKST.h"
#include "ModuleServices.h"
#include "SettingsStore.h"
#include "Utilities.h"

namespace {
const WCHAR kOptions[] = u"Options";
}

// --- container ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CKSTComponentObjectContainer, CWnd)

BEGIN_MESSAGE_MAP(CKSTComponentObjectContainer, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CKSTComponentObjectContainer::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (!m_pComponent)
        return;
    HWND content = m_pComponent->GetHwnd();
    if (::IsWindow(content))
        ::MoveWindow(content, 0, 0, cx, cy, TRUE);
}

void CKSTComponentObjectContainer::ResizeComponent()
{
    if (!m_pComponent)
        return;
    HWND content = m_pComponent->GetHwnd();
    if (!::IsWindow(content))
        return;
    CRect client;
    GetClientRect(&client);
    ::MoveWindow(content, client.left, client.top, client.Width(), client.Height(), TRUE);
}

// --- band ----------------------------------------------------------------------

CKestrelPaneBand::CKestrelPaneBand(REFCLSID clsid, int uiLocation)
    : m_clsid(clsid),
      m_nUILocation(uiLocation),
      m_dwThreadId(::GetCurrentThreadId()),
      m_dwBandID(0),
      m_dwViewMode(0),
      m_bShow(FALSE),
      m_bEnterHelpMode(FALSE),
      m_hWndParent(nullptr),
      m_pSite(nullptr),
      m_pContainer(nullptr),
      m_pBrowser(nullptr),
      m_bSiteUse(FALSE)
{
}

CKestrelPaneBand::~CKestrelPaneBand()
{
    if (m_pBrowser)
        m_pBrowser->Release();
}

HRESULT CKestrelPaneBand::GetWindow(HWND* phwnd)
{
    if (!phwnd)
        return E_INVALIDARG;
    *phwnd = m_pContainer ? m_pContainer->GetSafeHwnd() : nullptr;
    return S_OK;
}

HRESULT CKestrelPaneBand::ContextSensitiveHelp(BOOL fEnterMode)
{
    m_bEnterHelpMode = fEnterMode;
    return S_OK;
}

HRESULT CKestrelPaneBand::ShowDW(BOOL fShow)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    BOOL previous = m_bShow;
    m_bShow = fShow;
    if (previous == fShow)
        return S_OK;
    if (fShow) {
        if (!m_pContainer || !m_pContainer->m_pComponent) {
            if (!AttachToManager())
                return E_FAIL;
        }
        if (IKSTComponentManager2* manager = GetComponentManager(m_pBrowser))
            manager->Show();
        m_pContainer->ResizeComponent();
    } else if (m_pContainer && m_pContainer->m_pComponent) {
        if (IKSTComponentManager2* manager = GetComponentManager(m_pBrowser))
            manager->Hide();
    }
    return S_OK;
}

HRESULT CKestrelPaneBand::CloseDW(DWORD)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    DetachFromManager();
    return S_OK;
}

CString CKestrelPaneBand::BarTitle(BOOL withHotKey)
{
    CString title = u"Kestrel v";
    title += GetModuleVersionString(AfxGetInstanceHandle());
    if (!withHotKey)
        return title;
    std::u16string hotKey = CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetString(kOptions, u"HotKeyPlover");
    if (hotKey.size() == 2) {
        title += hotKey[0] == u'C' ? u" (Ctrl+" : u" (Alt+";
        title += hotKey[1];
        title += u')';
    }
    return title;
}

HRESULT CKestrelPaneBand::GetBandInfo(DWORD dwBandID, DWORD dwViewMode, DESKBANDINFO* pdbi)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    m_dwBandID = dwBandID;
    m_dwViewMode = dwViewMode;

    // KestrelStrip shows the bar once on a new installation until this is set.
    CKSTSettingsStore settings(KST_SETTINGS_BASE_KEY);
    if (settings.GetInt(kOptions, u"InfoBarFirstTime") != 1)
        settings.SetInt(1, kOptions, u"InfoBarFirstTime");

    if (!pdbi)
        return E_INVALIDARG;
    if (pdbi->dwMask & DBIM_MINSIZE) {
        pdbi->ptMinSize.x = 20;
        pdbi->ptMinSize.y = 20;
    }
    if (pdbi->dwMask & DBIM_MAXSIZE) {
        pdbi->ptMaxSize.x = 0;
        pdbi->ptMaxSize.y = -1;
    }
    if (pdbi->dwMask & DBIM_INTEGRAL) {
        pdbi->ptIntegral.x = 1;
        pdbi->ptIntegral.y = 1;
    }
    if (pdbi->dwMask & DBIM_ACTUAL) {
        pdbi->ptActual.x = 20;
        pdbi->ptActual.y = 20;
    }
    if (pdbi->dwMask & DBIM_TITLE)
        lstrcpynW(pdbi->wszTitle, BarTitle(TRUE), _countof(pdbi->wszTitle));
    if (pdbi->dwMask & DBIM_MODEFLAGS)
        pdbi->dwModeFlags = DBIMF_VARIABLEHEIGHT;
    pdbi->dwMask &= ~DWORD(DBIM_BKCOLOR);
    return S_OK;
}

HRESULT CKestrelPaneBand::SetSite(IUnknown* pUnkSite)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // One use per band: a second site call without an unsite between takes
    // nothing more, and an unsite of a band that holds none gives nothing back.
    if (pUnkSite && !m_bSiteUse) {
        m_bSiteUse = TRUE;
        IncrementActiveSiteCount();
        LockModuleServices(FALSE, CreateListenerWindowKST, TRUE);
    }
    BOOL giveBack = !pUnkSite && m_bSiteUse;
    if (giveBack)
        LockModuleServices(TRUE, CreateListenerWindowKST, TRUE);

    if (m_pSite) {
        if (m_pContainer) {
            DetachFromManager();
            m_pContainer->DestroyWindow();
            delete m_pContainer;
            m_pContainer = nullptr;
        }
        m_pSite->Release();
        m_pSite = nullptr;
    }

    if (!pUnkSite) {
        if (giveBack) {
            m_bSiteUse = FALSE;
            DecrementActiveSiteCount();
        }
        return S_OK;
    }

    m_hWndParent = nullptr;
    CComQIPtr<IOleWindow> oleWindow(pUnkSite);
    if (oleWindow)
        oleWindow->GetWindow(&m_hWndParent);
    if (!::IsWindow(m_hWndParent))
        return E_FAIL;
    if (FAILED(pUnkSite->QueryInterface(IID_IInputObjectSite, reinterpret_cast<void**>(&m_pSite))) || !m_pSite) {
        m_pSite = nullptr;
        return E_FAIL;
    }

    CComQIPtr<IServiceProvider> services(pUnkSite);
    if (!services)
        return E_FAIL;
    if (m_pBrowser) {
        m_pBrowser->Release();
        m_pBrowser = nullptr;
    }
    services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser));

    m_pContainer = new CKSTComponentObjectContainer;
    if (!m_pContainer->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(m_hWndParent),
                              IDC_KST_COMPONENT_CONTAINER)) {
        delete m_pContainer;
        m_pContainer = nullptr;
        return E_FAIL;
    }

    ComponentManagerFactory factory = CreateComponentManager;
    InstallComponentManagerFactory(factory, FALSE);
    return AttachToManager() ? S_OK : E_FAIL;
}

void CKestrelPaneBand::ReleaseSiteUse()
{
    if (m_pSite || m_bSiteUse)
        SetSite(nullptr);
}

HRESULT CKestrelPaneBand::GetSite(REFIID riid, void** ppvSite)
{
    if (!ppvSite)
        return E_POINTER;
    *ppvSite = nullptr;
    if (!m_pSite)
        return E_FAIL;
    return m_pSite->QueryInterface(riid, ppvSite);
}

HRESULT CKestrelPaneBand::UIActivateIO(BOOL fActivate, MSG* pMsg)
{
    if (!m_pContainer || !m_pContainer->m_pComponent)
        return S_FALSE;
    return m_pContainer->m_pComponent->UIActivateIO(fActivate, pMsg);
}

HRESULT CKestrelPaneBand::HasFocusIO()
{
    if (!m_pContainer || !m_pContainer->m_pComponent)
        return S_FALSE;
    return m_pContainer->m_pComponent->HasFocusIO();
}

HRESULT CKestrelPaneBand::TranslateAcceleratorIO(MSG* pMsg)
{
    if (!m_pContainer || !m_pContainer->m_pComponent)
        return S_FALSE;
    return m_pContainer->m_pComponent->TranslateAcceleratorIO(pMsg);
}

void CKestrelPaneBand::OnFocusChange(BOOL focus)
{
    if (m_pSite && ::GetCurrentThreadId() == m_dwThreadId)
        m_pSite->OnFocusChangeIS(BandUnknown(), focus);
}

HWND CKestrelPaneBand::GetHostWindow() { return m_pContainer ? m_pContainer->GetSafeHwnd() : nullptr; }

void CKestrelPaneBand::ReleaseComponent()
{
    if (m_pContainer)
        m_pContainer->m_pComponent = nullptr;
}

void CKestrelPaneBand::HideHost() { ShowOwnBar(FALSE); }

void CKestrelPaneBand::ShowHost() { ShowOwnBar(TRUE); }

BOOL CKestrelPaneBand::ShowOwnBar(BOOL show)
{
    if (!m_pBrowser)
        return FALSE;
    OLECHAR guid[64];
    if (::StringFromGUID2(m_clsid, guid, _countof(guid)) <= 0)
        return FALSE;
    // The string form carries its braces already; the bar is named with them.
    CComVariant clsid(guid);
    CComVariant visible;
    visible.vt = VT_BOOL;
    visible.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    return SUCCEEDED(m_pBrowser->ShowBrowserBar(&clsid, &visible, nullptr));
}

BOOL CKestrelPaneBand::AttachToManager()
{
    if (!m_pContainer)
        return FALSE;
    IKSTComponentManager2* manager = GetComponentManager(m_pBrowser);
    if (!manager)
        return FALSE;
    return SUCCEEDED(manager->AttachHost(m_nUILocation, this, &m_pContainer->m_pComponent));
}

void CKestrelPaneBand::DetachFromManager()
{
    if (!m_pContainer || !m_pContainer->m_pComponent)
        return;
    if (IKSTComponentManager2* manager = GetComponentManager(m_pBrowser))
        manager->DetachHost(this);
    m_pContainer->m_pComponent = nullptr;
}

HRESULT WINAPI CKestrelPaneBand::OldGannetQuery(void*, REFIID, LPVOID* ppv, DWORD_PTR)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (ppv)
        *ppv = nullptr;
    CString text;
    LoadTranslatedString(text, IDS_OLD_GANNET_VERSION);
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return E_NOINTERFACE;
}
