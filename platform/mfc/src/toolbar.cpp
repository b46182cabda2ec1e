#include <algorithm>
#include <vector>

#include <afxtoolbar.h>

IMPLEMENT_SERIAL(CMFCToolBarButton, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CMFCToolBar, CWnd, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kTextPad = 12;
const CSize kButtonPad(7, 7);

}  // namespace

// --- buttons ------------------------------------------------------------------

CMFCToolBarButton::CMFCToolBarButton()
    : m_nID(0), m_nStyle(TBBS_BUTTON), m_bUserButton(FALSE), m_bText(FALSE), m_bImage(TRUE), m_iImage(-1),
      m_bLocked(FALSE)
{
}

CMFCToolBarButton::CMFCToolBarButton(UINT uiID, int iImage, LPCTSTR lpszText, BOOL bUserButton, BOOL bLocked)
    : m_nID(uiID), m_nStyle(TBBS_BUTTON), m_strText(lpszText ? lpszText : u""), m_bUserButton(bUserButton),
      m_bText(FALSE), m_bImage(iImage >= 0), m_iImage(iImage), m_bLocked(bLocked)
{
}

void CMFCToolBarButton::CopyFrom(const CMFCToolBarButton& src)
{
    m_nID = src.m_nID;
    m_nStyle = src.m_nStyle;
    m_strText = src.m_strText;
    m_bUserButton = src.m_bUserButton;
    m_bText = src.m_bText;
    m_bImage = src.m_bImage;
    m_iImage = src.m_iImage;
    m_bLocked = src.m_bLocked;
    m_rect = src.m_rect;
}

// --- images -------------------------------------------------------------------

CObject* CMFCToolBarImages::m_pPngImage = nullptr;

CMFCToolBarImages::CMFCToolBarImages() : m_sizeImage(16, 15), m_uiResID(0) {}

void AFXAPI CMFCToolBarImages::CleanUp()
{
    delete m_pPngImage;
    m_pPngImage = nullptr;
}

CMFCToolBarImages::~CMFCToolBarImages() = default;

BOOL CMFCToolBarImages::Load(UINT uiResID, HINSTANCE hinstRes, BOOL bAdd)
{
    if (!bAdd)
        Clear();
    CBitmap bmp;
    if (!bmp.LoadBitmap(uiResID))
        return FALSE;
    BITMAP bm{};
    if (!bmp.GetBitmap(&bm) || bm.bmWidth < m_sizeImage.cx)
        return FALSE;
    if (!m_list.GetSafeHandle() && !m_list.Create(m_sizeImage.cx, bm.bmHeight, ILC_COLOR32 | ILC_MASK, 0, 4))
        return FALSE;
    // The colour of the strip's top-left corner is transparent, as the
    // toolbar bitmaps are drawn.
    if (m_list.Add(&bmp, RGB(192, 192, 192)) < 0)
        return FALSE;
    m_sizeImage.cy = bm.bmHeight;
    m_uiResID = uiResID;
    return TRUE;
}

void CMFCToolBarImages::Clear()
{
    m_list.DeleteImageList();
    m_uiResID = 0;
}

int CMFCToolBarImages::GetCount() const { return m_list.GetImageCount(); }

BOOL CMFCToolBarImages::Draw(CDC* pDC, int x, int y, int iImage)
{
    return m_list.Draw(pDC, iImage, CPoint(x, y), ILD_TRANSPARENT);
}

// --- command-UI ---------------------------------------------------------------

void CMFCToolBarCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CMFCToolBar*>(m_pOther);
    if (!bar || (int)m_nIndex >= bar->GetCount())
        return;
    UINT style = bar->GetButtonStyle((int)m_nIndex) & ~TBBS_DISABLED;
    bar->SetButtonStyle((int)m_nIndex, bOn ? style : (style | TBBS_DISABLED));
}

void CMFCToolBarCmdUI::SetCheck(int nCheck)
{
    auto* bar = static_cast<CMFCToolBar*>(m_pOther);
    if (!bar || (int)m_nIndex >= bar->GetCount())
        return;
    UINT style = bar->GetButtonStyle((int)m_nIndex) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1)
        style |= TBBS_CHECKED;
    else if (nCheck == 2)
        style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle((int)m_nIndex, style | TBBS_CHECKBOX);
}

void CMFCToolBarCmdUI::SetText(LPCTSTR) {}

// --- toolbar ------------------------------------------------------------------

BOOL CMFCToolBar::m_bLargeIcons = FALSE;

BEGIN_MESSAGE_MAP(CMFCToolBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CMFCToolBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CMFCToolBar::CMFCToolBar()
    : m_pToolTip(nullptr), m_rectBorders(1, 1, 1, 1), m_bRouteCommandsViaFrame(TRUE), m_bIsDlgControl(FALSE),
      m_bLocked(FALSE), m_sizeButton(23, 22), m_sizeImage(16, 15), m_iPressed(-1), m_uiResID(0), m_dwStyle(0)
{
}

CMFCToolBar::~CMFCToolBar()
{
    DestroyWindow();
    RemoveAllButtons();
    delete m_pToolTip;
}

void AFXAPI CMFCToolBar::SetLargeIcons(BOOL bLargeIcons) { m_bLargeIcons = bLargeIcons; }

BOOL CMFCToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(1, 1, 1, 1), nID);
}

BOOL CMFCToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (!pParentWnd || !pParentWnd->GetSafeHwnd())
        return FALSE;
    m_rectBorders = rcBorders;
    // Bar styles (CBRS_*) are the bar's own; the window keeps the window ones.
    m_dwStyle = dwStyle & 0xFFFF;
    DWORD windowStyle = (dwStyle & 0xFFFF0000u & ~CBRS_GRIPPER) | WS_CHILD;
    if (!CWnd::CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // Without routing through a frame the commands go to the parent.
    SetOwner(pParentWnd);
    return TRUE;
}

int CMFCToolBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (m_dwStyle & CBRS_TOOLTIPS) {
        m_pToolTip = new CToolTipCtrl;
        if (!m_pToolTip->Create(this)) {
            delete m_pToolTip;
            m_pToolTip = nullptr;
        }
    }
    return 0;
}

void CMFCToolBar::OnDestroy()
{
    if (m_pToolTip && m_pToolTip->GetSafeHwnd())
        m_pToolTip->DestroyWindow();
    Default();
}

BOOL CMFCToolBar::LoadToolBar(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL bLocked, UINT uiDisabledResID,
                              UINT uiMenuDisabledResID, UINT uiHotResID)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceW(inst, MAKEINTRESOURCEW(uiResID), RT_TOOLBAR);
    HGLOBAL loaded = res ? ::LoadResource(inst, res) : nullptr;
    const WORD* data = loaded ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    DWORD size = res ? ::SizeofResource(inst, res) : 0;
    if (!data || size < 8 || data[0] != 1)
        return FALSE;
    WORD count = data[3];
    if (size < 8u + 2u * count)
        return FALSE;
    m_sizeImage = CSize(data[1], data[2]);
    m_sizeButton = m_sizeImage + kButtonPad;
    m_bLocked = bLocked;
    std::vector<UINT> ids(data + 4, data + 4 + count);
    m_uiResID = uiResID;
    CMFCToolBarImages& images = bLocked ? m_ImagesLocked : m_Images;
    images.SetImageSize(m_sizeImage);
    // The toolbar's bitmap has the toolbar's number; one may be missing.
    images.Load(uiResID);
    return SetButtons(ids.data(), (int)ids.size(), FALSE);
}

BOOL CMFCToolBar::LoadBitmap(UINT uiResID, UINT, UINT, BOOL bLocked, UINT, UINT)
{
    CMFCToolBarImages& images = bLocked ? m_ImagesLocked : m_Images;
    images.SetImageSize(m_sizeImage);
    BOOL ok = images.Load(uiResID);
    Invalidate();
    return ok;
}

BOOL CMFCToolBar::SetButtons(const UINT* lpIDArray, int nIDCount, BOOL)
{
    RemoveAllButtons();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        if (lpIDArray[i] == 0) {
            InsertSeparator();
        } else {
            CMFCToolBarButton button(lpIDArray[i], image++, nullptr, FALSE, m_bLocked);
            InsertButton(button);
        }
    }
    return TRUE;
}

CMFCToolBarButton* CMFCToolBar::GetButton(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetCount() ? m_Buttons[(size_t)iIndex] : nullptr;
}

UINT CMFCToolBar::GetItemID(int nIndex) const
{
    CMFCToolBarButton* b = GetButton(nIndex);
    return b ? b->m_nID : 0;
}

int CMFCToolBar::CommandToIndex(UINT nIDFind, int iIndexFirst) const
{
    for (int i = std::max(iIndexFirst, 0); i < GetCount(); ++i)
        if (m_Buttons[(size_t)i]->m_nID == nIDFind && !(m_Buttons[(size_t)i]->m_nStyle & TBBS_SEPARATOR))
            return i;
    return -1;
}

UINT CMFCToolBar::GetButtonStyle(int nIndex) const
{
    CMFCToolBarButton* b = GetButton(nIndex);
    return b ? b->m_nStyle : 0;
}

void CMFCToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    CMFCToolBarButton* b = GetButton(nIndex);
    if (!b || b->m_nStyle == nStyle)
        return;
    b->SetStyle(nStyle);
    if (m_hWnd)
        InvalidateRect(&b->Rect());
}

void CMFCToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    CMFCToolBarButton* b = GetButton(nIndex);
    if (lpRect)
        *lpRect = b ? b->Rect() : CRect(0, 0, 0, 0);
}

int CMFCToolBar::ReplaceButton(UINT uiCmd, const CMFCToolBarButton& button, BOOL bAll)
{
    CRuntimeClass* cls = button.GetRuntimeClass();
    int replaced = 0;
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        CMFCToolBarButton* old = m_Buttons[i];
        if (old->m_nID != uiCmd || (old->m_nStyle & TBBS_SEPARATOR))
            continue;
        CObject* made = cls ? cls->CreateObject() : nullptr;
        auto* fresh = dynamic_cast<CMFCToolBarButton*>(made);
        if (!fresh) {
            delete made;
            break;
        }
        fresh->CopyFrom(button);
        fresh->SetRect(old->Rect());
        m_Buttons[i] = fresh;
        delete old;
        ++replaced;
        if (!bAll)
            break;
    }
    if (replaced)
        AdjustLayout();
    return replaced;
}

int CMFCToolBar::InsertButton(const CMFCToolBarButton& button, INT_PTR iInsertAt)
{
    CObject* made = button.GetRuntimeClass() ? button.GetRuntimeClass()->CreateObject() : nullptr;
    auto* fresh = dynamic_cast<CMFCToolBarButton*>(made);
    if (!fresh) {
        delete made;
        return -1;
    }
    fresh->CopyFrom(button);
    size_t at = iInsertAt < 0 || iInsertAt > (INT_PTR)m_Buttons.size() ? m_Buttons.size() : (size_t)iInsertAt;
    m_Buttons.insert(m_Buttons.begin() + (std::ptrdiff_t)at, fresh);
    AdjustLayout();
    return (int)at;
}

int CMFCToolBar::InsertSeparator(INT_PTR iInsertAt)
{
    CMFCToolBarButton separator;
    separator.m_nStyle = TBBS_SEPARATOR;
    return InsertButton(separator, iInsertAt);
}

BOOL CMFCToolBar::RemoveButton(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return FALSE;
    delete m_Buttons[(size_t)iIndex];
    m_Buttons.erase(m_Buttons.begin() + iIndex);
    AdjustLayout();
    return TRUE;
}

void CMFCToolBar::RemoveAllButtons()
{
    for (CMFCToolBarButton* b : m_Buttons)
        delete b;
    m_Buttons.clear();
    m_iPressed = -1;
}

int CMFCToolBar::HitTest(CPoint point)
{
    for (int i = 0; i < GetCount(); ++i) {
        const CMFCToolBarButton* b = m_Buttons[(size_t)i];
        if (!(b->m_nStyle & (TBBS_SEPARATOR | TBBS_HIDDEN)) && b->Rect().PtInRect(point))
            return i;
    }
    return -1;
}

CSize CMFCToolBar::CalcFixedLayout(BOOL, BOOL)
{
    int x = m_rectBorders.left;
    for (const CMFCToolBarButton* b : m_Buttons) {
        if (b->IsHidden())
            continue;
        x += (b->m_nStyle & TBBS_SEPARATOR) ? kSeparatorWidth : m_sizeButton.cx;
    }
    return CSize(x + m_rectBorders.right, m_sizeButton.cy + m_rectBorders.top + m_rectBorders.bottom);
}

// Buttons in a row from the left border; a button with text and no image
// is as wide as its text.
void CMFCToolBar::AdjustLayout()
{
    int x = m_rectBorders.left;
    int y = m_rectBorders.top;
    CDC* dc = m_hWnd ? GetDC() : nullptr;
    for (CMFCToolBarButton* b : m_Buttons) {
        if (b->IsHidden()) {
            b->SetRect(CRect(0, 0, 0, 0));
            continue;
        }
        int width = m_sizeButton.cx;
        if (b->m_nStyle & TBBS_SEPARATOR)
            width = kSeparatorWidth;
        else if (b->GetImage() < 0 && !b->m_strText.IsEmpty())
            width = (dc ? dc->GetTextExtent(b->m_strText).cx : 7 * b->m_strText.GetLength()) + kTextPad;
        b->SetRect(CRect(x, y, x + width, y + m_sizeButton.cy));
        x += width;
    }
    if (dc)
        ReleaseDC(dc);
    UpdateTools();
    if (m_hWnd)
        Invalidate();
}

void CMFCToolBar::UpdateTools()
{
    if (!m_pToolTip || !m_pToolTip->GetSafeHwnd())
        return;
    while (m_pToolTip->GetToolCount() > 0) {
        TOOLINFO ti{};
        ti.cbSize = sizeof(ti);
        if (!::SendMessageW(m_pToolTip->GetSafeHwnd(), TTM_ENUMTOOLSW, 0, (LPARAM)&ti))
            break;
        ::SendMessageW(m_pToolTip->GetSafeHwnd(), TTM_DELTOOLW, 0, (LPARAM)&ti);
    }
    // Tool ids are the button index plus one; the text is asked for.
    for (int i = 0; i < GetCount(); ++i) {
        const CMFCToolBarButton* b = m_Buttons[(size_t)i];
        if (b->m_nStyle & (TBBS_SEPARATOR | TBBS_HIDDEN))
            continue;
        CRect r = b->Rect();
        m_pToolTip->AddTool(this, LPSTR_TEXTCALLBACK, &r, (UINT_PTR)i + 1);
    }
}

CString CMFCToolBar::DefaultToolTip(const CMFCToolBarButton* pButton) const
{
    CString text;
    if (pButton && text.LoadString(pButton->m_nID)) {
        int lf = text.Find(u'\n');
        if (lf >= 0)
            text = text.Mid(lf + 1);
        return text;
    }
    return pButton ? pButton->m_strText : CString();
}

BOOL CMFCToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm && m_pToolTip && nm->hwndFrom == m_pToolTip->GetSafeHwnd() && nm->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        CMFCToolBarButton* b = GetButton((int)nm->idFrom - 1);
        CString text;
        if (b && !OnUserToolTip(b, text))
            text = DefaultToolTip(b);
        // The text must outlive this call: it is kept until the next one.
        static thread_local CString kept;
        kept = text;
        di->lpszText = const_cast<LPWSTR>((LPCWSTR)kept);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CMFCToolBar::PreTranslateMessage(MSG* pMsg)
{
    if (m_pToolTip && m_pToolTip->GetSafeHwnd() && pMsg && pMsg->hwnd == m_hWnd &&
        pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST)
        m_pToolTip->RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

CWnd* CMFCToolBar::GetCommandTarget() const
{
    CWnd* owner = GetOwner();
    return owner ? owner : GetParent();
}

void CMFCToolBar::OnUpdateCmdUI(CWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        pTarget = GetCommandTarget();
    if (!pTarget)
        return;
    CMFCToolBarCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (int i = 0; i < GetCount(); ++i) {
        CMFCToolBarButton* b = m_Buttons[(size_t)i];
        if (b->m_nStyle & TBBS_SEPARATOR)
            continue;
        state.m_nIndex = (UINT)i;
        state.m_nID = b->m_nID;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

LRESULT CMFCToolBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (IsWindowVisible())
        OnUpdateCmdUI(GetCommandTarget(), (BOOL)wParam);
    return 0;
}

void CMFCToolBar::OnSize(UINT, int, int) { AdjustLayout(); }

void CMFCToolBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CMFCToolBarImages& images = m_bLocked ? m_ImagesLocked : m_Images;
    for (int i = 0; i < GetCount(); ++i) {
        CMFCToolBarButton* b = m_Buttons[(size_t)i];
        CRect r = b->Rect();
        if (b->IsHidden())
            continue;
        if (b->m_nStyle & TBBS_SEPARATOR) {
            CRect line(r.CenterPoint().x, r.top + 2, r.CenterPoint().x + 1, r.bottom - 2);
            dc.FillSolidRect(&line, ::GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        if (b->m_nStyle & (TBBS_CHECKED | TBBS_PRESSED))
            dc.FillSolidRect(&r, ::GetSysColor(COLOR_HIGHLIGHT));
        if (b->GetImage() >= 0 && images.IsValid())
            images.Draw(&dc, r.left + (r.Width() - m_sizeImage.cx) / 2, r.top + (r.Height() - m_sizeImage.cy) / 2,
                        b->GetImage());
        else if (!b->m_strText.IsEmpty()) {
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(::GetSysColor((b->m_nStyle & TBBS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
            dc.DrawText(b->m_strText, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}

void CMFCToolBar::OnMouseMove(UINT, CPoint) { Default(); }

void CMFCToolBar::OnLButtonDown(UINT, CPoint point)
{
    int i = HitTest(point);
    if (i < 0 || (GetButtonStyle(i) & TBBS_DISABLED))
        return;
    m_iPressed = i;
    SetButtonStyle(i, GetButtonStyle(i) | TBBS_PRESSED);
    SetCapture();
}

void CMFCToolBar::OnLButtonUp(UINT, CPoint point)
{
    int pressed = m_iPressed;
    m_iPressed = -1;
    if (pressed < 0)
        return;
    SetButtonStyle(pressed, GetButtonStyle(pressed) & ~TBBS_PRESSED);
    if (GetCapture() == this)
        ReleaseCapture();
    if (HitTest(point) != pressed)
        return;
    CMFCToolBarButton* b = GetButton(pressed);
    if (!b || (b->m_nStyle & TBBS_DISABLED))
        return;
    UINT id = b->m_nID;
    if (b->OnClick(this, FALSE))
        return;
    CWnd* target = GetCommandTarget();
    if (target)
        target->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)m_hWnd);
}

void CMFCToolBar::OnCaptureChanged(CWnd*)
{
    if (m_iPressed >= 0) {
        SetButtonStyle(m_iPressed, GetButtonStyle(m_iPressed) & ~TBBS_PRESSED);
        m_iPressed = -1;
    }
}
