// The small toolbar along a tab's top edge: a library toolbar living inside a
// browser-hosted dialog, with translated tooltips, and the button that sends
// the tab a message instead of a command.
#pragma once

#include <afxwin.h>
#include <afxtoolbar.h>

#define WM_KST_STARTPICKER 1149
#define WM_KST_OPTIONSMENU 1150

// WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
// CBRS_TOOLTIPS | CBRS_HIDE_INPLACE
#define KST_TAB_TOOLBAR_STYLE 0x50402818

class CKSTToolbar : public CMFCToolBar {
    DECLARE_DYNAMIC(CKSTToolbar)
public:
    CKSTToolbar();
    ~CKSTToolbar() override;

    BOOL OnUserToolTip(const CMFCToolBarButton* pButton, CString& strTTText) const override;
    virtual BOOL CreateToolbar(CWnd* pParent, UINT uiToolbarResID, UINT uiBitmapResID, DWORD dwStyle, UINT nID);

    // Refreshes every button's state from the owner; the count, separators included.
    int UpdateButtons();

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CDropdownToolbarButton : public CMFCToolBarButton {
    DECLARE_SERIAL(CDropdownToolbarButton)
public:
    CDropdownToolbarButton();
    CDropdownToolbarButton(UINT uiCmdID, int iImage, UINT uiMessageID, LPCTSTR lpszText = NULL,
                           BOOL bUserButton = FALSE, BOOL bLocked = FALSE);
    ~CDropdownToolbarButton() override;

    void CopyFrom(const CMFCToolBarButton& src) override;
    BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;

    UINT GetMessageID() const { return m_uiMessageID; }

protected:
    UINT m_uiMessageID;
};
