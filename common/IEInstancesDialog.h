// The "Web Browser Spy": the browser windows of the desktop with their
// documents and frames, the chosen document's URL and its source as served
// and as interpreted, with an incremental find; Go hands the chosen URL back
// to the opener.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <oleacc.h>

#include "DataFrameNode.h"
#include "DialogBase.h"
#include "IEInstancesIds.h"
#include "KSTEditor.h"
#include "ThemedButtons.h"

struct IHTMLDocument2;

class CDialogIEInstances : public CDialogKST {
public:
    explicit CDialogIEInstances(CWnd* pParent = NULL);
    ~CDialogIEInstances() override;

    // The document the dialog is opened for: only its browser is listed.
    // Both are held until Refresh or the end of the dialog; NULL for none.
    void SetInstanceDocument(IHTMLDocument2* document);
    // The document whose item is selected when it is listed.
    void SetDocumentToSelect(IHTMLDocument2* document);
    // After DoModal: the URL to load in the opener's browser, empty for none.
    const CString& GetChosenURL() const { return m_chosenURL; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    enum FindMode { FIND_TYPING, FIND_NEXT, FIND_PREVIOUS };

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void Refresh();
    void ShowInstanceOnly();
    void AddDocumentWindow(HWND documentWindow, LPCTSTR title, int image);
    void AddDocument(IHTMLDocument2* document, IHTMLDocument2* parentDocument, HTREEITEM parentItem);
    void DeleteAllItems();
    void DeleteNodes(HTREEITEM first);
    int AddWindowIcon(HWND window);
    void Find(FindMode mode);
    void SetNotFound(BOOL notFound);
    CKSTEditor& VisibleEditor();
    void ShowSource(CKSTEditor& editor, const CString& source);
    void ClearViews();

    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGo();
    afx_msg void OnRefresh();
    afx_msg void OnFindNext();
    afx_msg void OnFindPrevious();
    afx_msg void OnFindChange();
    afx_msg LRESULT OnFindUp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindDown(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CImageList m_treeImages;
    CImageList m_images;
    UINT m_getObjectMessage;
    HMODULE m_oleacc;
    LPFNOBJECTFROMLRESULT m_objectFromLresult;
    CString m_urlLabel;
    CString m_url;
    CString m_chosenURL;
    CString m_findLabel;
    CFont m_font;
    CBrush m_redBrush;
    BOOL m_notFound;
    CToolTipCtrl m_tooltip;
    CButton m_close;
    CButton m_refresh;
    CXButtonXP m_go;
    CXButtonXP m_findNext;
    CXButtonXP m_findPrevious;
    CKSTEditor m_sourceInterpreted;  // 269
    CKSTEditor m_sourceServed;       // 270
    CTreeCtrl m_tree;
    CTabCtrl m_tabs;
    CEditUpDown m_find;
    IHTMLDocument2* m_instanceDocument;
    IHTMLDocument2* m_documentToSelect;
};
