// Small controls the tabs put on their dialogs by subclassing template
// controls: trees with item helpers, a two-column list whose last column
// fills the width, its striped form, and a combo of a page's documents and
// frames.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include <mshtml.h>

#include "DataFrameNode.h"

// Private messages a CKSTTreeCtrlEx sends to its parent.
#define WM_KSTTREE_MOUSEMOVE 0x700   // wParam key flags, lParam MAKELPARAM(x, y) in tree client coordinates
#define WM_KSTTREE_MOUSELEAVE 0x701  // wParam 0, lParam 0

class CKSTTreeCtrl : public CTreeCtrl {
    DECLARE_DYNCREATE(CKSTTreeCtrl)
public:
    // Position among the parent's children (the top-level items without a
    // parent); -1 when not found.
    int GetSiblingIndex(HTREEITEM item);
    // Selects the n-th child, the last one when there are fewer (or n is
    // negative), the item itself when it has none (-1); gives the index.
    int SelectNthChild(HTREEITEM item, int n);
    HTREEITEM GetTopParent(HTREEITEM item);
};

// Reports the mouse to its parent so that it can highlight what is hovered.
class CKSTTreeCtrlEx : public CKSTTreeCtrl {
    DECLARE_DYNCREATE(CKSTTreeCtrlEx)
public:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();

protected:
    BOOL m_trackingLeave = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CListCtrl2Columns : public CListCtrl {
    DECLARE_DYNCREATE(CListCtrl2Columns)
public:
    // Fits column 1 to its contents, its header and what is left of the
    // client width; FALSE while batching or with fewer than two columns.
    BOOL ResizeLastColumn();
    // Holds redrawing and resizing during a fill; clearing sizes once.
    void SetBatchUpdate(BOOL on);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnHeaderBeginTrack(NMHDR* header, LRESULT* result);
    afx_msg void OnHeaderDividerDblClick(NMHDR* header, LRESULT* result);
    afx_msg void OnItemsChanged(NMHDR* header, LRESULT* result);

protected:
    BOOL m_batch = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Rows striped by index in the first column.
class CListPageInfo : public CListCtrl2Columns {
    DECLARE_DYNCREATE(CListPageInfo)
public:
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);

protected:
    DECLARE_MESSAGE_MAP()
};

// A drop-down list of a page's documents and frames; entries own their
// CDataFrameNode.
class CComboBoxFrameList : public CComboBox {
    DECLARE_DYNCREATE(CComboBoxFrameList)
public:
    BOOL ResetFrames(BOOL addDownloading);
    // Adds the document (a frame when parent is given) and, depth first,
    // its frames, each level indented by four more blanks.
    BOOL FillFrames(IHTMLDocument2* document, IHTMLDocument2* parent, CString indent);

    afx_msg void OnDestroy();

    CString m_placeholder;
    BOOL m_mainDocumentFirst = FALSE;

protected:
    DECLARE_MESSAGE_MAP()
};
