// The library's own tab control: a window it draws itself, with a row of
// labels along one edge and one child window per tab, of which only the
// active one is shown. A click on a label activates its tab, and every change
// of the active tab is sent to the parent as AFX_WM_CHANGE_ACTIVE_TAB (wParam
// the new index, lParam the control).
#pragma once

#include <vector>

#include "afxwin.h"

// Registered by name, so every module of the process sees the same number.
extern UINT AFX_WM_CHANGE_ACTIVE_TAB;

class CMFCTabCtrl : public CWnd {
    DECLARE_DYNCREATE(CMFCTabCtrl)
public:
    enum Style {
        STYLE_3D = 0,
        STYLE_FLAT = 1,
        STYLE_FLAT_SHARED_HORZ_SCROLL = 2,
        STYLE_3D_SCROLLED = 3,
        STYLE_3D_ONENOTE = 4,
        STYLE_3D_VS2005 = 5,
        STYLE_3D_ROUNDED = 6,
        STYLE_3D_ROUNDED_SCROLL = 7,
    };
    enum Location {
        LOCATION_BOTTOM = 0,
        LOCATION_TOP = 1,
    };

    CMFCTabCtrl();
    ~CMFCTabCtrl() override;

    // Every style is drawn the 3D way, and no close button is drawn.
    virtual BOOL Create(Style style, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        Location location = LOCATION_BOTTOM, BOOL bCloseBtn = TRUE);

    virtual void AddTab(CWnd* pTabWnd, LPCTSTR lpszTabLabel, UINT uiImageId = (UINT)-1, BOOL bDetachable = TRUE);
    // A position past the last tab appends. A tab's window may be one that
    // could not be made: the tab then shows an empty page.
    virtual void InsertTab(CWnd* pNewWnd, LPCTSTR lpszTabLabel, int nInsertAt, UINT uiImageId = (UINT)-1,
                           BOOL bDetachable = TRUE);

    int GetTabsNum() const { return (int)m_tabs.size(); }
    // -1 without tabs.
    int GetActiveTab() const { return m_iActiveTab; }
    virtual BOOL SetActiveTab(int iTab);
    CWnd* GetActiveWnd() const { return GetTabWnd(m_iActiveTab); }
    CWnd* GetTabWnd(int iTab) const;
    virtual BOOL GetTabLabel(int iTab, CString& strLabel) const;
    UINT GetTabIcon(int iTab) const;
    BOOL IsTabDetachable(int iTab) const;

    // The tab whose label holds the point (client coordinates), or -1.
    int GetTabFromPoint(CPoint& pt) const;
    BOOL GetTabRect(int iTab, CRect& rect) const;
    // Where the tabs' windows go, in client coordinates.
    void GetWndArea(CRect& rect) const { rect = m_rectWndArea; }
    int GetTabsHeight() const { return m_nTabsHeight; }
    Location GetLocation() const { return m_location; }
    void SetLocation(Location location);

    virtual void RecalcLayout();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

    struct Tab {
        CWnd* wnd;
        CString label;
        UINT image;
        BOOL detachable;
        CRect rect;  // the label, client coordinates
    };

    HFONT Font() const;
    void ShowTabWnd(int iTab, BOOL bShow);

    std::vector<Tab> m_tabs;
    int m_iActiveTab;
    Style m_style;
    Location m_location;
    BOOL m_bCloseBtn;
    int m_nTabsHeight;
    CRect m_rectTabsArea;
    CRect m_rectWndArea;
};
