// The DOM tab: a tree of the page (its live element tree under "Document",
// and lists of its links, images, forms, scripts and style sheets) above a
// view of the selected item, kept in step with the browser's load events.
#pragma once

#include <map>

#include "HTMLLayoutCtrl.h"
#include "InfoBarTab.h"
#include "Splitter.h"
#include "TreeDataNodes.h"
#include "TreeListControls.h"

class CTabDOM;

// The DOM tab made on each browser thread, so that "Inspect Element" can find
// the one of its thread. Shared by every browser thread of the process: each
// call takes the map's own lock and nothing else.
namespace DomTabsByThread {
void Add(DWORD threadId, CTabDOM* tab);
// Only while the entry is still `tab`: a newer tab of the thread stays.
void Remove(DWORD threadId, CTabDOM* tab);
// The lock is left before returning; the tab belongs to `threadId`, so only
// that thread may use what it gets.
CTabDOM* Find(DWORD threadId);
}  // namespace DomTabsByThread

class CTabDOM : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabDOM)
public:
    enum { IDD = 217 };
    enum {
        IDC_DOM_TREE = 214,
        IDC_DOM_SPLITTER = 219,
        IDC_DOM_LAYOUT = 266,
        IDC_DOM_VIEW_TOOLBAR = 264,
        IDC_DOM_EDITOR_TOOLBAR = 110,
        IDR_DOM_VIEW_TOOLBAR = 241,
        IDR_DOM_EDITOR_TOOLBAR = 243,
        IDB_DOM_EDITOR_TOOLBAR = 245,
        IDB_DOM_TREE_IMAGES = 201,
    };
    enum { ID_VIEW_SOURCE = 12000, ID_VIEW_STYLE = 12001, ID_VIEW_COMPSTYLE = 12002, ID_VIEW_LAYOUT = 12003 };
    enum { ID_REBUILD_TREE = 211, ID_DELETE_NODE = 33001 };
    enum TopItem { TopDocument, TopLinks, TopImages, TopForms, TopScripts, TopStyleSheets, TopItemCount };
    // Images of the tree's image list.
    enum {
        IMAGE_STYLE_SHEET = 4,
        IMAGE_ELEMENT = 11,
        IMAGE_IMAGE_UNKNOWN = 12,
        IMAGE_IMAGE_COMPLETE = 14,
        IMAGE_IMAGE_INCOMPLETE = 15,
        IMAGE_LOADING = 16,
        IMAGE_STYLE_RULE = 17,
        IMAGE_CSS_SOURCE = 18,
        IMAGE_SCRIPT = 19,
        IMAGE_SCRIPT_SOURCE = 20,
        IMAGE_FIELD = 21,
    };

    CTabDOM();
    ~CTabDOM() override;

    BOOL OnSplitterMoved(int nSplitterID, unsigned int nPercent) override;
    BOOL GetSplitterRange(int nSplitterID, RECT& rcArea, RECT& rcLimits) override;
    int RecalcLayout(RECT* rect) override;
    BOOL OnBarShow() override;
    BOOL OnBarClose() override;
    HRESULT HasFocusIO() override;
    HRESULT TranslateAcceleratorIO(MSG* msg) override;
    HRESULT UIActivateIO(BOOL activate, MSG* msg) override;
    UINT GetDialogId() override { return IDD; }

    void OnDocumentLoading(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentLoaded(IDispatch* browser, LPCWSTR url) override;
    void OnFrameLoading(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) override;
    void OnFrameLoaded(IDispatch* frameBrowser, LPCWSTR url) override;
    void OnDocumentRefreshing(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentRefreshed() override;
    void OnFrameRefreshing(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) override;
    void OnFrameRefreshed() override;

    // Depth first below `start` (TVI_ROOT for the whole tree), each item
    // before its children, for the first item whose node holds the same
    // object as `element`; that item is scrolled to and selected.
    BOOL SelectElementInTree(HTREEITEM start, IHTMLElement* element);
    // FALSE, with the tree left empty, when the page's document is out of reach.
    BOOL RebuildTree();
    void DeleteItems(HTREEITEM item, BOOL withItem);
    // The document's sheets under Style Sheets, then those of the documents
    // of its frames, each frame numbered after its place among the
    // document's embeddings.
    void AddFrameStyleSheets(IHTMLDocument2* document, const CString& framePath);

    // The page object of the selected item's node; no reference is added.
    IHTMLElement* GetSelectedElement() const;
    CKSTTreeCtrlEx& GetTree() { return m_wndTree; }
    HTREEITEM GetTopItem(TopItem which) const { return m_hTopItems[which]; }
    CDataDOMNode* GetNode(HTREEITEM item) const;
    unsigned int GetSplitterPercent() const { return m_nSplitterPercent; }
    UINT GetCurrentView() const { return m_nCurrentView; }
    CKSTToolbar& GetViewToolbar() { return m_wndViewToolbar; }
    CKSTToolbar& GetEditorToolbar() { return m_wndEditorToolbar; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDestroy();
    afx_msg LRESULT OnTreeMouseMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTreeKillFocus(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeDeleteItem(NMHDR* header, LRESULT* result);
    afx_msg void OnUpdateViewButton(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM InsertItem(LPCWSTR text, int image, HTREEITEM parent, CDataDOMNode* node);
    // An entry of the Links, Images, Forms or Scripts lists for the element's
    // node; the entry carries a clone and is recorded so that it is deleted
    // at most once.
    HTREEITEM AddEntry(CDataDOMNode* node, LPCWSTR text, int image, HTREEITEM parent, HTREEITEM CDataDOMNode::*slot);
    // Walks the element's children under `parent`. The form entry and the
    // base address are this level's own: a FORM or BASE child changes them
    // for its later siblings, never for the caller.
    void AddChildNodes(HTREEITEM parent, IHTMLElement* element, HTREEITEM formEntry, const CString& framePath,
                       int& frameCounter, CString baseUrl);
    void AddElement(HTREEITEM parent, IHTMLElement* element, HTREEITEM& formEntry, const CString& framePath,
                    int& frameCounter, CString& baseUrl);
    void AddFrame(HTREEITEM item, IHTMLElement* frame, CDataDOMNode* node, HTREEITEM formEntry,
                  const CString& framePath, int& frameCounter);
    void AddScriptEntry(CDataDOMNode* node, IHTMLElement* script, const CString& baseUrl);
    void AddDocumentStyleSheets(IHTMLDocument2* document, const CString& framePath);
    // Each sheet with its fetched text, its imports (relative to the sheet)
    // and its rules, under `parent`.
    void AddStyleSheets(HTREEITEM parent, IHTMLStyleSheetsCollection* sheets, const CString& baseUrl,
                        const CString& framePath);
    void OnFrameLoadingPath(const CString& framePath);
    HTREEITEM FindFrameItem(HTREEITEM start, const CString& framePath) const;
    void ClearTree();
    void ShowLoadingItem();
    void LoadSplitterPercent();
    void UpdateViewButtons();
    CWnd* CurrentEditor();
    CString Translated(UINT id) const;

    CKSTTreeCtrlEx m_wndTree;
    CHorizontalSplitter m_wndSplitter;
    BOOL m_bRefillSource;
    BOOL m_bRefillStyle;
    BOOL m_bRefillCompStyle;
    CHTMLLayoutCtrl m_wndLayout;
    CImageList m_imageList;
    CKSTToolbar m_wndViewToolbar;
    CKSTToolbar m_wndEditorToolbar;
    UINT m_nCurrentView;
    HTREEITEM m_hTopItems[TopItemCount];
    IWebBrowser2* m_pFrameBrowser;
    unsigned int m_nSplitterPercent;
    const DWORD m_dwThreadId;
    // Live list entries and the element node each was made for: the node's
    // handle is cleared when its entry goes first (a FORM's entry takes its
    // fields' entries with it), so no handle is ever deleted twice.
    std::map<HTREEITEM, CDataDOMNode*> m_entries;
};
