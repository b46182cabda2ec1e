#include "InfoBarTab.h"

#include <algorithm>

#include <afxcontrolbars.h>

#include "AboutDialog.h"
#include "BarTabs.h"
#include "BrowserObjects.h"
#include "InfoBarDialog.h"
#include "Language.h"
#include "Utilities.h"

const WCHAR kZoomWrapperId[] = u"__qv__kestrelstrip__zoom__";

namespace {

const int kToolbarStripHeight = 26;
const int kPickerButtonIndex = 2;

IHTMLDocument2* BrowserDocument(IWebBrowser2* browser)
{
    IDispatch* disp = nullptr;
    IHTMLDocument2* document = nullptr;
    if (browser && SUCCEEDED(browser->get_Document(&disp)) && disp) {
        disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
        disp->Release();
    }
    return document;
}

CString TagName(IHTMLElement* element)
{
    BSTR tag = nullptr;
    CString text;
    if (SUCCEEDED(element->get_tagName(&tag)) && tag)
        text = tag;
    SysFreeString(tag);
    text.MakeUpper();
    return text;
}

BOOL HasId(IHTMLElement* element, LPCWSTR id)
{
    BSTR value = nullptr;
    BOOL same = SUCCEEDED(element->get_id(&value)) && value && CString(value) == id;
    SysFreeString(value);
    return same;
}

BOOL SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return a == b;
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

// Steps shared by both searches once the point is in the document's client
// coordinates; `screenPt` goes on to a frameset's frame.
BOOL ElementAt(IHTMLDocument2* document, POINT pt, POINT screenPt, IHTMLElement** element)
{
    IHTMLElement* hit = nullptr;
    if (!document || FAILED(document->elementFromPoint(pt.x, pt.y, &hit)) || !hit)
        return FALSE;
    CString tag = TagName(hit);
    BOOL isIFrame = tag == u"IFRAME";
    if (!isIFrame && tag != u"FRAME") {
        if (HasId(hit, kZoomWrapperId)) {
            IHTMLElement* parent = nullptr;
            hit->get_parentElement(&parent);
            hit->Release();
            if (!parent)
                return FALSE;
            hit = parent;
        }
        *element = hit;
        return TRUE;
    }
    // elementFromPoint and getBoundingClientRect both answer in viewport
    // coordinates, so the page's scroll offsets stay out of the inner point.
    IHTMLDocument2* inner = nullptr;
    if (!CInfoBarTab::GetFrameDocument(hit, &inner)) {
        *element = hit;
        return TRUE;
    }
    BOOL found;
    if (isIFrame) {
        LONG left = 0, top = 0;
        CInfoBarTab::GetElementClientOrigin(hit, left, top);
        POINT innerPt{pt.x - left, pt.y - top};
        IHTMLElement* innerElement = nullptr;
        // Nothing inside (an empty frame) leaves the frame element itself.
        if (CInfoBarTab::ElementFromDocumentPoint(inner, innerPt, &innerElement) && innerElement) {
            hit->Release();
            hit = innerElement;
        }
        *element = hit;
        found = TRUE;
    } else {
        IWebBrowser2* frameBrowser = nullptr;
        hit->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frameBrowser));
        found = CInfoBarTab::ElementFromScreenPoint(inner, screenPt, element, frameBrowser);
        if (frameBrowser)
            frameBrowser->Release();
        hit->Release();
    }
    inner->Release();
    return found;
}

}  // namespace

// The dialog base has no class record of its own.
IMPLEMENT_DYNCREATE(CInfoBarTab, CDialog)

BEGIN_MESSAGE_MAP(CInfoBarTab, CDialogKST)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_KST_STARTPICKER, &CInfoBarTab::OnStartPicker)
    ON_MESSAGE(WM_KST_OPTIONSMENU, &CInfoBarTab::OnOptionsMenu)
    ON_UPDATE_COMMAND_UI(ID_KST_PICKER, &CInfoBarTab::OnUpdatePicker)
END_MESSAGE_MAP()

CInfoBarTab::CInfoBarTab()
    : m_pOwner(nullptr),
      m_nZoom(100),
      m_hPickerCursor(nullptr),
      m_bPicking(0),
      m_pPickedElement(nullptr),
      m_nToolbarResID(0),
      m_nToolbarBitmapID(0),
      m_nToolbarCtrlID(0),
      m_nIndex(0)
{
}

CInfoBarTab::~CInfoBarTab()
{
    if (m_pPickedElement)
        m_pPickedElement->Release();
    if (m_wndToolTip.GetSafeHwnd())
        m_wndToolTip.DestroyWindow();
    if (m_wndToolbar.GetSafeHwnd())
        m_wndToolbar.DestroyWindow();
}

BOOL CInfoBarTab::OnSplitterMoved(int, unsigned int) { return TRUE; }

BOOL CInfoBarTab::GetSplitterRange(int, RECT& rcArea, RECT& rcLimits)
{
    ::SetRectEmpty(&rcArea);
    ::SetRectEmpty(&rcLimits);
    return FALSE;
}

int CInfoBarTab::RecalcLayout(RECT* rect)
{
    CRect strip = *rect;
    strip.bottom = strip.top + kToolbarStripHeight;
    if (m_wndToolbar.GetSafeHwnd())
        m_wndToolbar.MoveWindow(&strip);
    rect->top = std::min<LONG>(rect->top + strip.Height(), rect->bottom);
    return rect->top;
}

BOOL CInfoBarTab::OnBarShow() { return TRUE; }
BOOL CInfoBarTab::OnBarClose() { return TRUE; }
HRESULT CInfoBarTab::HasFocusIO() { return S_FALSE; }
HRESULT CInfoBarTab::TranslateAcceleratorIO(MSG*) { return S_FALSE; }
HRESULT CInfoBarTab::UIActivateIO(BOOL, MSG*) { return S_FALSE; }
UINT CInfoBarTab::GetDialogId() { return 0; }
void CInfoBarTab::OnBarHide() {}

CString CInfoBarTab::GetSettingsSection() const
{
    CString section;
    section.Format(u"Tab%d", m_nIndex);
    return section;
}

void CInfoBarTab::NotifyFocusChange(BOOL focus)
{
    if (m_pOwner)
        m_pOwner->NotifyFocusChange(focus);
}

BOOL CInfoBarTab::ActivateSelf()
{
    if (!m_pOwner)
        return FALSE;
    return m_pOwner->GetTabCtrl().SetActiveTab(m_nIndex);
}

BOOL CInfoBarTab::OnInitDialog()
{
    CDialogKST::OnInitDialog();
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        if (m_wndToolTip.Create(this))
            m_wndToolTip.SetDelayTime(TTDT_AUTOMATIC, 100);
    }
    m_wndToolbar.CreateToolbar(this, m_nToolbarResID, m_nToolbarBitmapID, KST_TAB_TOOLBAR_STYLE, m_nToolbarCtrlID);
    m_wndToolbar.ReplaceButton(ID_KST_PICKER, CDropdownToolbarButton(ID_KST_PICKER, 1, WM_KST_STARTPICKER));
    m_wndToolbar.ReplaceButton(ID_KST_OPTIONS, CDropdownToolbarButton(ID_KST_OPTIONS, 0, WM_KST_OPTIONSMENU));
    return TRUE;
}

BOOL CInfoBarTab::PreTranslateMessage(MSG* pMsg)
{
    if (m_wndToolTip.GetSafeHwnd())
        m_wndToolTip.RelayEvent(pMsg);
    return CDialogKST::PreTranslateMessage(pMsg);
}

BOOL CInfoBarTab::OnEraseBkgnd(CDC*) { return TRUE; }

void CInfoBarTab::OnSize(UINT, int cx, int cy)
{
    CRect rect(0, 0, cx, cy);
    RecalcLayout(&rect);
}

// ---------------------------------------------------------------------------
// Frames and points

BOOL CInfoBarTab::GetFrameDocument(IHTMLElement* frame, IHTMLDocument2** document)
{
    *document = nullptr;
    IWebBrowser2* browser = nullptr;
    if (!frame || FAILED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser)
        return FALSE;
    *document = BrowserDocument(browser);
    browser->Release();
    return *document != nullptr;
}

BOOL CInfoBarTab::GetElementClientOrigin(IHTMLElement* element, LONG& left, LONG& top)
{
    left = top = 0;
    IHTMLElement2* element2 = nullptr;
    IHTMLRect* rect = nullptr;
    BOOL ok = FALSE;
    if (element && SUCCEEDED(element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&element2))) &&
        element2 && SUCCEEDED(element2->getBoundingClientRect(&rect)) && rect) {
        LONG l = 0, t = 0;
        if (SUCCEEDED(rect->get_left(&l)) && SUCCEEDED(rect->get_top(&t))) {
            left = l;
            top = t;
            ok = TRUE;
        }
    }
    if (rect)
        rect->Release();
    if (element2)
        element2->Release();
    return ok;
}

BOOL CInfoBarTab::ElementFromScreenPoint(IHTMLDocument2* document, POINT pt, IHTMLElement** element,
                                         IWebBrowser2* browser)
{
    *element = nullptr;
    RECT page;
    if (!browser || !GetDocumentScreenRect(page, browser) || !::PtInRect(&page, pt))
        return FALSE;
    POINT inPage{pt.x - page.left, pt.y - page.top};
    return ElementAt(document, inPage, pt, element);
}

BOOL CInfoBarTab::ElementFromDocumentPoint(IHTMLDocument2* document, POINT pt, IHTMLElement** element)
{
    *element = nullptr;
    return ElementAt(document, pt, pt, element);
}

// ---------------------------------------------------------------------------
// The element picker

void CInfoBarTab::UpdatePickerButton()
{
    if (!m_wndToolbar.GetSafeHwnd() || m_wndToolbar.GetCount() <= kPickerButtonIndex)
        return;
    CMFCToolBarCmdUI state;
    state.m_pOther = &m_wndToolbar;
    state.m_nIndexMax = (UINT)m_wndToolbar.GetCount();
    state.m_nIndex = kPickerButtonIndex;
    state.m_nID = m_wndToolbar.GetItemID(kPickerButtonIndex);
    state.DoUpdate(this, FALSE);
}

void CInfoBarTab::OnUpdatePicker(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bPicking ? 1 : 0); }

LRESULT CInfoBarTab::OnStartPicker(WPARAM, LPARAM)
{
    SetCapture();
    m_hPickerCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_KST_PICKER_CURSOR));
    ::SetCursor(m_hPickerCursor);
    m_nZoom = m_pOwner ? m_pOwner->GetZoomPercent() : 100;
    // A zoom of 0 would make every point -1.
    if (m_nZoom <= 0)
        m_nZoom = 100;
    m_bPicking = 1;
    UpdatePickerButton();
    return 0;
}

void CInfoBarTab::OnMouseMove(UINT nFlags, CPoint point)
{
    IWebBrowser2* browser = m_pOwner ? m_pOwner->GetBrowser() : nullptr;
    if (m_bPicking && browser) {
        CPoint pt = point;
        ClientToScreen(&pt);
        if (m_hPickerCursor && ::GetCursor() != m_hPickerCursor)
            ::SetCursor(m_hPickerCursor);
        // The page is magnified about its own origin: scale the point's
        // offset from there, not its screen position.
        RECT page;
        if (m_nZoom != 100 && GetDocumentScreenRect(page, browser)) {
            pt.x = page.left + MulDiv(pt.x - page.left, 100, m_nZoom);
            pt.y = page.top + MulDiv(pt.y - page.top, 100, m_nZoom);
        }
        IHTMLDocument2* document = BrowserDocument(browser);
        IHTMLElement* element = nullptr;
        if (document && ElementFromScreenPoint(document, pt, &element, browser) && element) {
            if (!SameObject(element, m_pPickedElement)) {
                m_pOwner->HighlightElement(element);
                if (m_pPickedElement)
                    m_pPickedElement->Release();
                m_pPickedElement = element;
                element = nullptr;
            }
        } else if (m_pPickedElement) {
            m_pOwner->HighlightElement(nullptr);
            m_pPickedElement->Release();
            m_pPickedElement = nullptr;
        }
        if (element)
            element->Release();
        if (document)
            document->Release();
    }
    CDialogKST::OnMouseMove(nFlags, point);
}

void CInfoBarTab::EndPicker(BOOL commit)
{
    // A click on the tab that did not start here, and the capture change that
    // ReleaseCapture below sends, must not end anything.
    if (!m_bPicking)
        return;
    m_bPicking = 0;
    UpdatePickerButton();
    if (m_wndToolbar.GetSafeHwnd())
        m_wndToolbar.RedrawWindow();
    ::ReleaseCapture();
    ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
    if (m_pOwner)
        m_pOwner->HighlightElement(nullptr);
    CTabDOM* dom = m_pOwner ? m_pOwner->GetDOMTab() : nullptr;
    if (commit && m_pPickedElement && dom) {
        dom->SelectElementInTree(TVI_ROOT, m_pPickedElement);
        m_pPickedElement->Release();
        m_pPickedElement = nullptr;
        dom->ActivateSelf();
        dom->SetFocus();
    }
}

void CInfoBarTab::OnLButtonUp(UINT nFlags, CPoint point)
{
    EndPicker(TRUE);
    CDialogKST::OnLButtonUp(nFlags, point);
}

void CInfoBarTab::OnCaptureChanged(CWnd* pWnd)
{
    EndPicker(FALSE);
    CDialogKST::OnCaptureChanged(pWnd);
}

// ---------------------------------------------------------------------------
// The options menu

LRESULT CInfoBarTab::OnOptionsMenu(WPARAM, LPARAM)
{
    CMenu menu;
    if (!LoadTranslatedMenu(&menu, IDR_KST_TAB_OPTIONS_MENU))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;
    IKSTComponentManager2* manager = m_pOwner ? GetComponentManager(m_pOwner->GetBrowser()) : nullptr;
    int location = 0;
    if (manager && SUCCEEDED(manager->GetUILocation(&location))) {
        static const UINT kEntryOfLocation[] = {0, ID_KST_UILOCATION_DETACHED, ID_KST_UILOCATION_LEFT,
                                                ID_KST_UILOCATION_BOTTOM};
        if (location >= 1 && location <= 3)
            popup->CheckMenuItem(kEntryOfLocation[location], MF_BYCOMMAND | MF_CHECKED);
    }
    CPoint at(0, 0);
    if (m_wndToolbar.GetSafeHwnd() && m_wndToolbar.GetCount() > 0) {
        CRect first;
        m_wndToolbar.GetItemRect(0, &first);
        at = CPoint(first.left, first.bottom);
        m_wndToolbar.ClientToScreen(&at);
    }
    UINT chosen = (UINT)popup->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this);
    switch (chosen) {
    case ID_KST_UILOCATION_DETACHED:
    case ID_KST_UILOCATION_LEFT:
    case ID_KST_UILOCATION_BOTTOM:
        if (manager)
            manager->SetUILocation(chosen == ID_KST_UILOCATION_DETACHED ? KST_UILOCATION_DETACHED
                                   : chosen == ID_KST_UILOCATION_LEFT   ? KST_UILOCATION_VERTICAL
                                                                        : KST_UILOCATION_BOTTOM);
        break;
    case ID_KST_ABOUT: {
        // Before version 8 the box belongs to the browser's top-level window.
        CWnd* parent = nullptr;
        SHANDLE_PTR top = 0;
        IWebBrowser2* browser = m_pOwner ? m_pOwner->GetBrowser() : nullptr;
        if (!IsIE8OrLater() && browser && SUCCEEDED(browser->get_HWND(&top)) && top)
            parent = CWnd::FromHandle(reinterpret_cast<HWND>(top));
        CKSTAboutDlg about(parent);
        about.DoModal();
        break;
    }
    default:
        break;
    }
    return 0;
}
