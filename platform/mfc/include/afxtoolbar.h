// The library's own toolbar and its buttons: a window that lays its buttons
// out in a row from a toolbar resource, draws them itself, takes command-UI
// updates into their enabled and checked states, sends WM_COMMAND to its
// owner on a click (unless the button handles the click) and feeds its own
// tooltip control with the buttons' texts.
#pragma once

#include <vector>

#include "afxwin.h"
#include "afxcmn.h"

// Button styles: a toolbar button style in the low word, its state above.
#define TBBS_BUTTON 0x00000000
#define TBBS_SEPARATOR 0x00000001
#define TBBS_CHECKBOX 0x00000002
#define TBBS_GROUP 0x00000004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED 0x00010000
#define TBBS_PRESSED 0x00020000
#define TBBS_DISABLED 0x00040000
#define TBBS_HIDDEN 0x00080000
#define TBBS_INDETERMINATE 0x00100000

// Bar styles.
#ifndef CBRS_ALIGN_TOP
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0040L
#define CBRS_SIZE_FIXED 0x0080L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#endif
#ifndef AFX_IDW_TOOLBAR
#define AFX_IDW_TOOLBAR 0xE800
#endif
#define AFX_DEFAULT_TOOLBAR_STYLE (WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE)

class CMFCToolBar;

class CMFCToolBarButton : public CObject {
    DECLARE_SERIAL(CMFCToolBarButton)
public:
    CMFCToolBarButton();
    CMFCToolBarButton(UINT uiID, int iImage, LPCTSTR lpszText = NULL, BOOL bUserButton = FALSE,
                      BOOL bLocked = FALSE);
    ~CMFCToolBarButton() override = default;

    virtual void CopyFrom(const CMFCToolBarButton& src);
    // TRUE: the click is handled and no WM_COMMAND goes to the owner.
    virtual BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) { return FALSE; }
    void Serialize(CArchive& ar) override {}

    BOOL IsLocked() const { return m_bLocked; }
    const CRect& Rect() const { return m_rect; }
    void SetRect(const CRect rect) { m_rect = rect; }
    int GetImage() const { return m_iImage; }
    void SetImage(int iImage) { m_iImage = iImage; }
    BOOL IsHidden() const { return (m_nStyle & TBBS_HIDDEN) != 0; }
    virtual void SetStyle(UINT nStyle) { m_nStyle = nStyle; }

    UINT m_nID;
    UINT m_nStyle;
    CString m_strText;
    BOOL m_bUserButton;
    BOOL m_bText;
    BOOL m_bImage;

protected:
    int m_iImage;
    BOOL m_bLocked;
    CRect m_rect;
};

// The images of a toolbar: one strip bitmap cut into equal images.
class CMFCToolBarImages : public CObject {
public:
    CMFCToolBarImages();
    ~CMFCToolBarImages() override;
    BOOL Load(UINT uiResID, HINSTANCE hinstRes = NULL, BOOL bAdd = FALSE);
    void Clear();
    int GetCount() const;
    BOOL IsValid() const { return m_list.GetSafeHandle() != NULL && GetCount() > 0; }
    void SetImageSize(SIZE sizeImage, BOOL bUpdateCount = FALSE) { m_sizeImage = sizeImage; }
    SIZE GetImageSize(BOOL bDPI = FALSE) const { return m_sizeImage; }
    UINT GetResourceID() const { return m_uiResID; }
    BOOL Draw(CDC* pDC, int x, int y, int iImage);

    // Deletes the image loader shared by the module's image lists (the one
    // PNG strips go through); the next load that needs one makes it again.
    static void AFXAPI CleanUp();

private:
    static CObject* m_pPngImage;
    CImageList m_list;
    CSize m_sizeImage;
    UINT m_uiResID;
};

// Command-UI update of one toolbar button, by index.
class CMFCToolBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR lpszText) override;
};

class CMFCToolBar : public CWnd {
    DECLARE_SERIAL(CMFCToolBar)
public:
    CMFCToolBar();
    ~CMFCToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE, UINT nID = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE,
                          CRect rcBorders = CRect(1, 1, 1, 1), UINT nID = AFX_IDW_TOOLBAR);

    virtual BOOL LoadToolBar(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                             UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0);
    virtual BOOL LoadBitmap(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                            UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0);
    // The buttons' command ids, 0 for a separator.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount, BOOL bRemoveLockedImages = TRUE);

    static void AFXAPI SetLargeIcons(BOOL bLargeIcons = TRUE);
    static BOOL AFXAPI IsLargeIcons() { return m_bLargeIcons; }

    CRect GetBorders() const { return m_rectBorders; }
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0)
    {
        m_rectBorders = CRect(cxLeft, cyTop, cxRight, cyBottom);
        AdjustLayout();
    }
    void SetBorders(LPCRECT lpRect)
    {
        m_rectBorders = *lpRect;
        AdjustLayout();
    }

    void SetRouteCommandsViaFrame(BOOL bValue) { m_bRouteCommandsViaFrame = bValue; }
    BOOL GetRouteCommandsViaFrame() const { return m_bRouteCommandsViaFrame; }
    BOOL IsDialogControl() const { return m_bIsDlgControl; }
    DWORD GetPaneStyle() const { return m_dwStyle; }

    int GetCount() const { return (int)m_Buttons.size(); }
    CMFCToolBarButton* GetButton(int iIndex) const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind, int iIndexFirst = 0) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // Replaces the first (or every) button of the command by a copy of
    // `button` made through its runtime class; the number replaced.
    int ReplaceButton(UINT uiCmd, const CMFCToolBarButton& button, BOOL bAll = FALSE);
    int InsertButton(const CMFCToolBarButton& button, INT_PTR iInsertAt = -1);
    int InsertSeparator(INT_PTR iInsertAt = -1);
    BOOL RemoveButton(int iIndex);
    void RemoveAllButtons();
    int HitTest(CPoint point);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void AdjustLayout();
    // Updates every button from the command target's command-UI handlers.
    virtual void OnUpdateCmdUI(CWnd* pTarget, BOOL bDisableIfNoHndler);
    // The command target of the buttons' commands and updates.
    CWnd* GetCommandTarget() const;
    // The tooltip text of a button; FALSE takes the library's own text.
    virtual BOOL OnUserToolTip(const CMFCToolBarButton* pButton, CString& strTTText) const { return FALSE; }

    CMFCToolBarImages m_ImagesLocked;
    CMFCToolBarImages m_Images;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The library's tooltip text for a button: the part of the command's
    // string after a line feed, the whole string, or the button's text.
    CString DefaultToolTip(const CMFCToolBarButton* pButton) const;
    void UpdateTools();

    std::vector<CMFCToolBarButton*> m_Buttons;
    CToolTipCtrl* m_pToolTip;
    CRect m_rectBorders;
    BOOL m_bRouteCommandsViaFrame;
    BOOL m_bIsDlgControl;
    BOOL m_bLocked;
    CSize m_sizeButton;
    CSize m_sizeImage;
    int m_iPressed;  // the button the mouse went down on
    UINT m_uiResID;
    DWORD m_dwStyle;  // the bar's CBRS_* styles

    static BOOL m_bLargeIcons;
};
