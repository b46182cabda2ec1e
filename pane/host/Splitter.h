// The bar between two stacked panes of a tab: dragging it reports a position
// percentage to the dialog that holds it, which then lays out its panes.
#pragma once

#include <afxwin.h>

class CHorizontalSplitter : public CStatic {
    DECLARE_DYNAMIC(CHorizontalSplitter)
public:
    CHorizontalSplitter();
    ~CHorizontalSplitter() override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    BOOL BeginDrag();
    BOOL EndDrag();

    void SetSplitterID(int nID) { m_nSplitterID = nID; }
    int GetSplitterID() const { return m_nSplitterID; }
    void SetBottomLine(BOOL bBottomLine) { m_bBottomLine = bBottomLine ? true : false; }
    bool IsDragging() const { return m_bDragging; }
    bool IsHot() const { return m_bHot; }

protected:
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    void Redraw();

    bool m_bDragging;
    bool m_bHot;
    HCURSOR m_hCursor;
    bool m_bBottomLine;
    int m_nSplitterID;
};
