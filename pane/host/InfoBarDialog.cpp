#include "InfoBarDialog.h"

#include <cstring>

#include <docobj.h>
#include <oleidl.h>

#include "BarTabs.h"
#include "BrowserObjects.h"
#include "HighlightElementWnd.h"
#include "IEInstancesDialog.h"
#include "InfoBarTab.h"
#include "Language.h"
#include "TabInfo.h"
#include "Utilities.h"

namespace {

LPWSTR LoadOwnedText(UINT id)
{
    CString text;
    LoadTranslatedString(text, id);
    int length = text.GetLength();
    LPWSTR copy = new WCHAR[length + 1];
    std::memcpy(copy, (LPCWSTR)text, sizeof(WCHAR) * length);
    copy[length] = 0;
    return copy;
}

BOOL IsKeyDown(const MSG* msg, UINT vk) { return msg && msg->message == WM_KEYDOWN && msg->wParam == vk; }

BOOL IsShiftHeld() { return ::GetKeyState(VK_SHIFT) < 0; }

}  // namespace

// The dialog base has no class record of its own.
IMPLEMENT_DYNAMIC(CInfoBarDialog, CDialog)

BEGIN_MESSAGE_MAP(CInfoBarDialog, CDialogKST)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_KST_DEFERREDEVENT, &CInfoBarDialog::OnDeferredEvent)
END_MESSAGE_MAP()

CInfoBarDialog::CInfoBarDialog(CWnd* pParent)
    : CDialogKST(IDD, pParent),
      CKSTEventManager(this),
      m_pBrowser(nullptr),
      m_pTabDOM(nullptr),
      m_pHighlightWnd(nullptr),
      m_pTabCtrl(new CMFCTabCtrl),
      m_pFont(new CFont),
      m_pImageList(new CImageListEx),
      m_pTabs{}
{
    struct Row {
        CRuntimeClass* tabClass;
        UINT title;
        UINT tooltip;
        int enabled;
    };
    // The Resources and HTML check rows stay disabled: the bar has four tabs.
    const Row rows[MAX_TABS] = {
        {RUNTIME_CLASS(CTabDOM), 20000, 20100, 1},
        {RUNTIME_CLASS(CTabResources), 20001, 20101, 0},
        {RUNTIME_CLASS(CTabHTTP), 20002, 20102, 1},
        {RUNTIME_CLASS(CTabScript), 20003, 20103, 1},
        {RUNTIME_CLASS(CTabHTMLValidator), 20004, 20104, 0},
        {RUNTIME_CLASS(CTabInfo), 20005, 20105, 1},
    };
    for (int i = 0; i < MAX_TABS; ++i)
        m_tabTable[i] = InfoBarTabDesc{LoadOwnedText(rows[i].title), LoadOwnedText(rows[i].tooltip),
                                       rows[i].enabled, rows[i].tabClass};
}

CInfoBarDialog::~CInfoBarDialog()
{
    for (CInfoBarTab*& tab : m_pTabs) {
        delete tab;
        tab = nullptr;
    }
    delete m_pHighlightWnd;
    delete m_pFont;
    delete m_pImageList;
    delete m_pTabCtrl;
    for (InfoBarTabDesc& row : m_tabTable) {
        delete[] row.title;
        delete[] row.tooltip;
    }
    if (m_pBrowser)
        m_pBrowser->Release();
}

void CInfoBarDialog::SetBrowser(IWebBrowser2* browser)
{
    if (browser)
        browser->AddRef();
    if (m_pBrowser)
        m_pBrowser->Release();
    m_pBrowser = browser;
    SetEventBrowser(browser);
}

BOOL CInfoBarDialog::OnInitDialog()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CDialogKST::OnInitDialog();
    m_pTabCtrl->Create(CMFCTabCtrl::STYLE_3D, CRect(0, 0, 0, 0), this, IDC_TABCTRL, CMFCTabCtrl::LOCATION_TOP, FALSE);

    LOGFONT lf;
    std::memset(&lf, 0, sizeof(lf));
    lf.lfHeight = 14;
    std::memcpy(lf.lfFaceName, u"Courier New", sizeof(u"Courier New"));
    m_pFont->CreateFontIndirect(&lf);

    int made = 0;
    for (int row = 0; row < MAX_TABS; ++row) {
        const InfoBarTabDesc& desc = m_tabTable[row];
        if (!desc.enabled)
            continue;
        CObject* object = desc.tabClass->CreateObject();
        CInfoBarTab* tab = DYNAMIC_DOWNCAST(CInfoBarTab, object);
        if (!tab) {
            delete object;
            continue;
        }
        if (tab->IsKindOf(RUNTIME_CLASS(CTabDOM)))
            m_pTabDOM = static_cast<CTabDOM*>(tab);
        tab->SetIndex(made);
        tab->SetOwner(this);
        // A tab whose window cannot be made is kept: its page stays empty.
        tab->Create(tab->GetDialogId(), m_pTabCtrl);
        m_pTabCtrl->InsertTab(tab, desc.title, row, (UINT)-1, TRUE);
        m_pTabs[made++] = tab;
    }
    return TRUE;
}

void CInfoBarDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialogKST::OnSize(nType, cx, cy);
    if (m_hWnd && m_pTabCtrl->GetSafeHwnd())
        m_pTabCtrl->MoveWindow(0, 0, cx, cy);
}

void CInfoBarDialog::OnDestroy()
{
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        for (CInfoBarTab* tab : m_pTabs)
            if (tab)
                tab->OnBarClose();
        if (m_pHighlightWnd) {
            if (m_pHighlightWnd->GetSafeHwnd())
                m_pHighlightWnd->DestroyWindow();
            delete m_pHighlightWnd;
            m_pHighlightWnd = nullptr;
        }
    }
    CDialogKST::OnDestroy();
}

BOOL CInfoBarDialog::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT CInfoBarDialog::OnDeferredEvent(WPARAM wParam, LPARAM)
{
    OnLoadFinished((int)wParam);
    return 0;
}

// ---------------------------------------------------------------------------
// Events

#define FOR_EACH_TAB(call)                  \
    for (CInfoBarTab* tab : m_pTabs) {      \
        if (tab)                            \
            tab->call;                      \
    }

void CInfoBarDialog::OnDocumentLoading(IDispatch* browser, LPCWSTR url, LPCWSTR framePath)
{
    FOR_EACH_TAB(OnDocumentLoading(browser, url, framePath))
}

void CInfoBarDialog::OnDocumentLoaded(IDispatch* browser, LPCWSTR url)
{
    FOR_EACH_TAB(OnDocumentLoaded(browser, url))
    PostMessage(WM_KST_DEFERREDEVENT, 1);
}

void CInfoBarDialog::OnFrameLoading(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath)
{
    FOR_EACH_TAB(OnFrameLoading(frameBrowser, url, framePath))
}

void CInfoBarDialog::OnFrameLoaded(IDispatch* frameBrowser, LPCWSTR url)
{
    FOR_EACH_TAB(OnFrameLoaded(frameBrowser, url))
    PostMessage(WM_KST_DEFERREDEVENT, 2);
}

void CInfoBarDialog::OnDocumentRefreshing(IDispatch* browser, LPCWSTR url, LPCWSTR framePath)
{
    FOR_EACH_TAB(OnDocumentRefreshing(browser, url, framePath))
}

void CInfoBarDialog::OnDocumentRefreshed()
{
    FOR_EACH_TAB(OnDocumentRefreshed())
    PostMessage(WM_KST_DEFERREDEVENT, 3);
}

void CInfoBarDialog::OnFrameRefreshing(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath)
{
    FOR_EACH_TAB(OnFrameRefreshing(frameBrowser, url, framePath))
}

void CInfoBarDialog::OnFrameRefreshed()
{
    FOR_EACH_TAB(OnFrameRefreshed())
    PostMessage(WM_KST_DEFERREDEVENT, 4);
}

void CInfoBarDialog::OnLoadFinished(int code) { FOR_EACH_TAB(OnLoadFinished(code)) }

#undef FOR_EACH_TAB

// ---------------------------------------------------------------------------
// The component object

CInfoBarTab* CInfoBarDialog::GetActiveTab() const
{
    int active = m_pTabCtrl->GetActiveTab();
    return active >= 0 && active < MAX_TABS ? m_pTabs[active] : nullptr;
}

BOOL CInfoBarDialog::TabCtrlHasFocus() const
{
    HWND tabs = m_pTabCtrl->GetSafeHwnd();
    return tabs && ::GetFocus() == tabs;
}

HRESULT CInfoBarDialog::HasFocusIO()
{
    if (TabCtrlHasFocus())
        return S_OK;
    CInfoBarTab* tab = GetActiveTab();
    return tab ? tab->HasFocusIO() : S_FALSE;
}

HRESULT CInfoBarDialog::TranslateAcceleratorIO(MSG* msg)
{
    CInfoBarTab* tab = GetActiveTab();
    if (TabCtrlHasFocus() && IsKeyDown(msg, VK_TAB)) {
        // Shift+Tab leaves the bar: the browser moves the focus back.
        if (IsShiftHeld())
            return S_FALSE;
        if (tab)
            return tab->UIActivateIO(TRUE, msg);
    } else if (!TabCtrlHasFocus() && tab) {
        HRESULT r = tab->TranslateAcceleratorIO(msg);
        if (r == S_FALSE && IsKeyDown(msg, VK_TAB) && IsShiftHeld()) {
            SendMessage(WM_NEXTDLGCTL, (WPARAM)m_pTabCtrl->GetSafeHwnd(), TRUE);
            return S_OK;
        }
        return r;
    }
    if (msg) {
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
    }
    return S_OK;
}

HRESULT CInfoBarDialog::UIActivateIO(BOOL activate, MSG* msg)
{
    if (!msg)
        return S_FALSE;
    if (activate && IsKeyDown(msg, VK_TAB) && !IsShiftHeld()) {
        m_pTabCtrl->SetFocus();
        NotifyFocusChange(TRUE);
        return S_OK;
    }
    CInfoBarTab* tab = GetActiveTab();
    if (!tab)
        return S_FALSE;
    HRESULT r = tab->UIActivateIO(activate, msg);
    if (r == S_FALSE && activate && IsKeyDown(msg, VK_TAB) && IsShiftHeld()) {
        m_pTabCtrl->SetFocus();
        NotifyFocusChange(TRUE);
        return S_OK;
    }
    return r;
}

HRESULT CInfoBarDialog::ViewSource()
{
    IHTMLDocument2* document = GetDocument();
    if (!document)
        return E_FAIL;
    CString chosen;
    {
        CXPStyleContext style;
        CDialogIEInstances dialog(this);
        dialog.SetInstanceDocument(document);
        dialog.SetDocumentToSelect(document);
        dialog.DoModal();
        chosen = dialog.GetChosenURL();
    }
    document->Release();
    if (!chosen.IsEmpty())
        Navigate(chosen);
    return S_OK;
}

void CInfoBarDialog::Destroy()
{
    DestroyWindow();
    delete this;
}

BOOL CInfoBarDialog::ShowTabs()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    for (CInfoBarTab* tab : m_pTabs)
        if (tab)
            tab->OnBarShow();
    return TRUE;
}

void CInfoBarDialog::HideTabs()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    for (CInfoBarTab* tab : m_pTabs)
        if (tab)
            tab->OnBarHide();
}

// ---------------------------------------------------------------------------
// Services

IHTMLDocument2* CInfoBarDialog::GetDocument() const
{
    IDispatch* disp = nullptr;
    IHTMLDocument2* document = nullptr;
    if (m_pBrowser && SUCCEEDED(m_pBrowser->get_Document(&disp)) && disp) {
        disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
        disp->Release();
    }
    return document;
}

void CInfoBarDialog::NotifyFocusChange(BOOL focus)
{
    if (IKSTComponentManager2* manager = GetComponentManagerAlias(m_pBrowser))
        manager->NotifyFocusChange(focus);
}

BOOL CInfoBarDialog::Navigate(LPCTSTR url)
{
    if (!m_pBrowser)
        return FALSE;
    BSTR target = SysAllocString(url);
    HRESULT hr = m_pBrowser->Navigate(target, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(target);
    return SUCCEEDED(hr);
}

int CInfoBarDialog::GetZoomPercent()
{
    IHTMLDocument2* document = GetDocument();
    if (!document)
        return 100;
    int zoom = GetOpticalZoom(document);
    document->Release();
    return zoom;
}

int CInfoBarDialog::GetOpticalZoom(IHTMLDocument2* document)
{
    if (!IsIE7OrLater() || !document)
        return 100;
    int zoom = 100;
    IOleObject* object = nullptr;
    IOleClientSite* site = nullptr;
    IOleCommandTarget* target = nullptr;
    if (SUCCEEDED(document->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) && object &&
        SUCCEEDED(object->GetClientSite(&site)) && site &&
        SUCCEEDED(site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target))) && target) {
        OLECMD command{OLECMDID_OPTICAL_ZOOM, 0};
        target->QueryStatus(nullptr, 1, &command, nullptr);
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_I4;
        out.lVal = 0;
        if (SUCCEEDED(target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out)) &&
            out.vt == VT_I4)
            zoom = out.lVal;
        VariantClear(&out);
    }
    if (target)
        target->Release();
    if (site)
        site->Release();
    if (object)
        object->Release();
    return zoom;
}

BOOL CInfoBarDialog::HighlightElement(IHTMLElement* element)
{
    if (!element && !m_pHighlightWnd)
        return TRUE;
    if (!m_pHighlightWnd) {
        HWND owner = nullptr;
        if (!GetDocumentWindowHandle(m_pBrowser, owner))
            return FALSE;
        auto* overlay = new CHightLightElementWnd;
        if (!overlay->CreateOverlay(owner)) {
            delete overlay;
            return FALSE;
        }
        m_pHighlightWnd = overlay;
    }
    if (!element)
        return m_pHighlightWnd->ShowElement(nullptr, m_pBrowser, 100);
    IHTMLDocument2* document = GetDocument();
    if (!document)
        return FALSE;
    m_pHighlightWnd->ShowElement(element, m_pBrowser, GetOpticalZoom(document));
    document->Release();
    return TRUE;
}
