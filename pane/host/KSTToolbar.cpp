#include "KSTToolbar.h"

#include "Language.h"

IMPLEMENT_DYNAMIC(CKSTToolbar, CMFCToolBar)

BEGIN_MESSAGE_MAP(CKSTToolbar, CMFCToolBar)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CKSTToolbar::CKSTToolbar() = default;
CKSTToolbar::~CKSTToolbar() = default;

BOOL CKSTToolbar::CreateToolbar(CWnd* pParent, UINT uiToolbarResID, UINT uiBitmapResID, DWORD dwStyle, UINT nID)
{
    BOOL created = Create(pParent, dwStyle, nID);
    if (!created)
        return created;
    SetLargeIcons(FALSE);
    CRect borders = GetBorders();
    borders.left = -3;
    SetBorders(&borders);
    LoadToolBar(uiToolbarResID, 0, 0, TRUE, 0, 0, 0);
    if (uiBitmapResID) {
        m_ImagesLocked.Clear();
        LoadBitmap(uiBitmapResID, 0, 0, TRUE, 0, 0);
    }
    // Commands and their updates go to the owning dialog, and the bar is
    // painted as a toolbar, not as a dialog control.
    SetOwner(pParent);
    SetRouteCommandsViaFrame(FALSE);
    m_bIsDlgControl = FALSE;
    return created;
}

int CKSTToolbar::UpdateButtons()
{
    CWnd* target = GetCommandTarget();
    int count = GetCount();
    if (!target)
        return count;
    CMFCToolBarCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)count;
    for (int i = 0; i < count; ++i) {
        if (GetButtonStyle(i) & TBBS_SEPARATOR)
            continue;
        state.m_nIndex = (UINT)i;
        state.m_nID = GetItemID(i);
        // Buttons without an update handler keep their state: the message
        // buttons have no command handler.
        state.DoUpdate(target, FALSE);
    }
    return count;
}

BOOL CKSTToolbar::OnUserToolTip(const CMFCToolBarButton* pButton, CString& strTTText) const
{
    CString text;
    if (!pButton || !LoadTranslatedString(text, pButton->m_nID))
        return FALSE;
    // "Name<Tab>Key" shows as "Name (Key)".
    if (text.Find(u'\t') > 0) {
        text.Replace(u"\t", u" (");
        text += u")";
    }
    strTTText = text;
    return TRUE;
}

void CKSTToolbar::OnMouseMove(UINT nFlags, CPoint point)
{
    // The browser's message loop does not pre-translate for the bar, so the
    // tooltip is fed here.
    if (m_pToolTip && m_pToolTip->GetSafeHwnd()) {
        MSG msg = *GetCurrentMessage();
        ::SendMessageW(m_pToolTip->GetSafeHwnd(), TTM_RELAYEVENT, 0, (LPARAM)&msg);
    }
    CMFCToolBar::OnMouseMove(nFlags, point);
}

IMPLEMENT_SERIAL(CDropdownToolbarButton, CMFCToolBarButton, VERSIONABLE_SCHEMA | 1)

CDropdownToolbarButton::CDropdownToolbarButton() : m_uiMessageID(0) {}

CDropdownToolbarButton::CDropdownToolbarButton(UINT uiCmdID, int iImage, UINT uiMessageID, LPCTSTR lpszText,
                                               BOOL bUserButton, BOOL bLocked)
    : CMFCToolBarButton(uiCmdID, iImage, lpszText, bUserButton, bLocked), m_uiMessageID(uiMessageID)
{
}

CDropdownToolbarButton::~CDropdownToolbarButton() = default;

void CDropdownToolbarButton::CopyFrom(const CMFCToolBarButton& src)
{
    CMFCToolBarButton::CopyFrom(src);
    if (const auto* from = dynamic_cast<const CDropdownToolbarButton*>(&src))
        m_uiMessageID = from->m_uiMessageID;
}

BOOL CDropdownToolbarButton::OnClick(CWnd* pWnd, BOOL)
{
    // Sent, so the tab has acted when the click returns.
    HWND toolbar = pWnd ? pWnd->GetSafeHwnd() : NULL;
    ::SendMessageW(toolbar ? ::GetParent(toolbar) : NULL, m_uiMessageID, 0, 0);
    return TRUE;
}
