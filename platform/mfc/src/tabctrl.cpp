/*
 * Shows one of several page windows beside a row of labels at the top or bottom of the control.
 * RecalcLayout measures the labels and stores their rectangles and the page area, which hit
 * testing, page placement and painting then read, so it has to run after a change to the tabs,
 * size or location. A click is matched against those rectangles and passed to SetActiveTab, which
 * swaps the pages and then tells the parent. The control keeps pointers to the pages and does not
 * delete them; m_iActiveTab is -1 while there are no tabs.
 */
#include "afxtabctrl.h"

#include <algorithm>

// The number is assigned at run time, so a parent has to compare against this variable and cannot
// use it as a case label.
UINT AFX_WM_CHANGE_ACTIVE_TAB = ::RegisterWindowMessageW(u"AFX_WM_CHANGE_ACTIVE_TAB");

namespace {

const int kLabelMargin = 8;    // either side of a label's text
const int kLabelPadding = 6;   // above and below it
const int kFirstLabelLeft = 2;

}  // namespace

IMPLEMENT_DYNCREATE(CMFCTabCtrl, CWnd)

BEGIN_MESSAGE_MAP(CMFCTabCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CMFCTabCtrl::CMFCTabCtrl()
    : m_iActiveTab(-1), m_style(STYLE_3D), m_location(LOCATION_BOTTOM), m_bCloseBtn(FALSE), m_nTabsHeight(0)
{
}

CMFCTabCtrl::~CMFCTabCtrl() = default;

BOOL CMFCTabCtrl::Create(Style style, const RECT& rect, CWnd* pParentWnd, UINT nID, Location location, BOOL bCloseBtn)
{
    m_style = style;
    m_location = location;
    m_bCloseBtn = bCloseBtn;
    // No background brush is passed; OnPaint fills the whole client area itself.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(NULL, IDC_ARROW));
    return CWnd::Create(cls, NULL, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

HFONT CMFCTabCtrl::Font() const { return (HFONT)::GetStockObject(DEFAULT_GUI_FONT); }

void CMFCTabCtrl::AddTab(CWnd* pTabWnd, LPCTSTR lpszTabLabel, UINT uiImageId, BOOL bDetachable)
{
    InsertTab(pTabWnd, lpszTabLabel, GetTabsNum(), uiImageId, bDetachable);
}

void CMFCTabCtrl::InsertTab(CWnd* pNewWnd, LPCTSTR lpszTabLabel, int nInsertAt, UINT uiImageId, BOOL bDetachable)
{
    if (!pNewWnd)
        return;
    // Out-of-range positions are clamped: with three tabs, 10 becomes 3 (append) and -1 becomes 0.
    int at = std::max(0, std::min(nInsertAt, GetTabsNum()));
    m_tabs.insert(m_tabs.begin() + at, Tab{pNewWnd, lpszTabLabel ? lpszTabLabel : u"", uiImageId, bDetachable, CRect()});
    // A detachable page carries its label, the caption it has when it floats.
    if (bDetachable && pNewWnd->GetSafeHwnd())
        pNewWnd->SetWindowText(m_tabs[at].label);
    // Keeps the same page active when its index shifts: with tab 1 active, inserting at 0 makes it
    // 2, while inserting at 2 leaves it at 1.
    if (m_iActiveTab >= at)
        ++m_iActiveTab;
    // The first tab shows until another is chosen; the parent hears only of
    // changes, and this is the first state.
    if (m_iActiveTab < 0)
        m_iActiveTab = 0;
    // Must come before the loop, because ShowTabWnd places the page by m_rectWndArea. The loop
    // also hides a new page that was created visible but is not the active one.
    RecalcLayout();
    for (int i = 0; i < GetTabsNum(); ++i)
        ShowTabWnd(i, i == m_iActiveTab);
}

CWnd* CMFCTabCtrl::GetTabWnd(int iTab) const
{
    if (iTab < 0 || iTab >= GetTabsNum())
        return nullptr;
    return m_tabs[iTab].wnd;
}

BOOL CMFCTabCtrl::GetTabLabel(int iTab, CString& strLabel) const
{
    if (iTab < 0 || iTab >= GetTabsNum())
        return FALSE;
    strLabel = m_tabs[iTab].label;
    return TRUE;
}

UINT CMFCTabCtrl::GetTabIcon(int iTab) const
{
    return iTab >= 0 && iTab < GetTabsNum() ? m_tabs[iTab].image : (UINT)-1;
}

BOOL CMFCTabCtrl::IsTabDetachable(int iTab) const
{
    return iTab >= 0 && iTab < GetTabsNum() && m_tabs[iTab].detachable;
}

// iTab is not checked here, so callers must pass a valid index. A page that has no window yet is
// skipped.
void CMFCTabCtrl::ShowTabWnd(int iTab, BOOL bShow)
{
    HWND hwnd = m_tabs[iTab].wnd->GetSafeHwnd();
    if (!hwnd)
        return;
    if (bShow) {
        ::MoveWindow(hwnd, m_rectWndArea.left, m_rectWndArea.top, m_rectWndArea.Width(), m_rectWndArea.Height(), TRUE);
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    } else {
        ::ShowWindow(hwnd, SW_HIDE);
    }
}

BOOL CMFCTabCtrl::SetActiveTab(int iTab)
{
    if (iTab < 0 || iTab >= GetTabsNum())
        return FALSE;
    // Choosing the tab that is already active succeeds without a message to the parent.
    if (iTab == m_iActiveTab)
        return TRUE;
    int old = m_iActiveTab;
    // The new page shows before the old one hides, so the area never flashes
    // empty.
    m_iActiveTab = iTab;
    ShowTabWnd(iTab, TRUE);
    if (old >= 0)
        ShowTabWnd(old, FALSE);
    if (m_hWnd)
        Invalidate();
    // Sent rather than posted, so the parent handles the change before this call returns, with
    // m_iActiveTab and the pages already switched.
    if (CWnd* parent = GetParent())
        parent->SendMessage(AFX_WM_CHANGE_ACTIVE_TAB, (WPARAM)iTab, (LPARAM)this);
    return TRUE;
}

int CMFCTabCtrl::GetTabFromPoint(CPoint& pt) const
{
    // Neighbouring labels share an edge coordinate; PtInRect leaves out the right and bottom
    // edges, so a point there belongs to the label on the right.
    for (int i = 0; i < GetTabsNum(); ++i)
        if (m_tabs[i].rect.PtInRect(pt))
            return i;
    return -1;
}

BOOL CMFCTabCtrl::GetTabRect(int iTab, CRect& rect) const
{
    if (iTab < 0 || iTab >= GetTabsNum())
        return FALSE;
    rect = m_tabs[iTab].rect;
    return TRUE;
}

void CMFCTabCtrl::SetLocation(Location location)
{
    m_location = location;
    RecalcLayout();
}

void CMFCTabCtrl::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    HDC dc = ::GetDC(m_hWnd);
    // Measuring needs the font that OnPaint draws with, or the rectangles would not fit the text.
    HGDIOBJ oldFont = ::SelectObject(dc, Font());
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    m_nTabsHeight = tm.tmHeight + 2 * kLabelPadding;
    m_rectTabsArea = client;
    // The row is cut to the client height when the control is shorter than the row.
    if (m_location == LOCATION_TOP)
        m_rectTabsArea.bottom = std::min(client.bottom, client.top + m_nTabsHeight);
    else
        m_rectTabsArea.top = std::max(client.top, client.bottom - m_nTabsHeight);
    int x = m_rectTabsArea.left + kFirstLabelLeft;
    for (Tab& tab : m_tabs) {
        SIZE text{};
        ::GetTextExtentPoint32W(dc, tab.label, tab.label.GetLength(), &text);
        // A text 40 pixels wide gives a label of 56; as the first one it runs from x = 2 to 58,
        // and the next starts at 58.
        int width = text.cx + 2 * kLabelMargin;
        tab.rect = CRect(x, m_rectTabsArea.top, x + width, m_rectTabsArea.bottom);
        x += width;
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);

    // The pages sit inside a one-pixel frame on the sides away from the labels.
    m_rectWndArea = client;
    if (m_location == LOCATION_TOP)
        m_rectWndArea.top = m_rectTabsArea.bottom;
    else
        m_rectWndArea.bottom = m_rectTabsArea.top;
    // For example, a 200 by 100 client with a 25-pixel row at the bottom leaves the page (1, 1) to
    // (199, 75).
    m_rectWndArea.DeflateRect(1, m_location == LOCATION_TOP ? 0 : 1, 1, m_location == LOCATION_TOP ? 1 : 0);
    // In a very small control the deflated edges can cross; this turns a negative size into an
    // empty one.
    if (m_rectWndArea.right < m_rectWndArea.left)
        m_rectWndArea.right = m_rectWndArea.left;
    if (m_rectWndArea.bottom < m_rectWndArea.top)
        m_rectWndArea.bottom = m_rectWndArea.top;
    // Hidden pages are not moved here; ShowTabWnd gives them the current area when they are next
    // shown.
    if (CWnd* active = GetActiveWnd(); active && active->GetSafeHwnd())
        active->MoveWindow(&m_rectWndArea);
    Invalidate();
}

void CMFCTabCtrl::OnSize(UINT, int, int) { RecalcLayout(); }

void CMFCTabCtrl::OnDestroy()
{
    // The pages are children and go with the control; their objects may go
    // soon after, so nothing of them is kept for a later window.
    m_tabs.clear();
    // Back to -1 so that the first tab inserted afterwards becomes the active one.
    m_iActiveTab = -1;
    CWnd::OnDestroy();
}

void CMFCTabCtrl::OnLButtonDown(UINT, CPoint point)
{
    int hit = GetTabFromPoint(point);
    if (hit < 0)
        return;
    SetFocus();
    SetActiveTab(hit);
}

// The focus rectangle is drawn only while the control has the focus, so gaining and losing it both
// need a repaint.
void CMFCTabCtrl::OnSetFocus(CWnd*) { Invalidate(); }

void CMFCTabCtrl::OnKillFocus(CWnd*) { Invalidate(); }

void CMFCTabCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    COLORREF face = ::GetSysColor(COLOR_3DFACE), light = ::GetSysColor(COLOR_3DHILIGHT),
             shadow = ::GetSysColor(COLOR_3DSHADOW);
    dc.FillSolidRect(&client, face);

    // The frame overlaps the label row by one pixel. The labels are painted later and cover that
    // line where they stand, so it stays visible only beside them.
    CRect frame = client;
    if (m_location == LOCATION_TOP)
        frame.top = m_rectTabsArea.bottom - 1;
    else
        frame.bottom = m_rectTabsArea.top + 1;
    dc.Draw3dRect(&frame, light, shadow);

    HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, Font());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    BOOL focused = ::GetFocus() == m_hWnd;
    for (int i = 0; i < GetTabsNum(); ++i) {
        CRect r = m_tabs[i].rect;
        BOOL active = i == m_iActiveTab;
        // The active label stands out of the row and joins its page.
        if (!active) {
            // Inactive labels lose two pixels on the side away from the page, so they still touch
            // the frame.
            if (m_location == LOCATION_TOP)
                r.top += 2;
            else
                r.bottom -= 2;
        }
        dc.FillSolidRect(&r, active ? ::GetSysColor(COLOR_WINDOW) : face);
        dc.Draw3dRect(&r, light, shadow);
        CRect text = r;
        dc.DrawText(m_tabs[i].label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (active && focused) {
            CRect focus = r;
            focus.DeflateRect(3, 3);
            dc.DrawFocusRect(&focus);
        }
    }
    ::SelectObject(dc.m_hDC, oldFont);
}
