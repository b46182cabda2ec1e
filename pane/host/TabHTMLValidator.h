// The HTML check tab: validates the source of the page or of one of its
// frames with HTML Tidy, or with the outside validator engine when it is
// installed, lists the messages and selects each one's place in the source.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include "InfoBarTab.h"
#include "KSTEditor.h"
#include "Splitter.h"
#include "ThemedButtons.h"
#include "TreeDataNodes.h"
#include "TreeListControls.h"

class CTabHTMLValidator : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabHTMLValidator)
public:
    enum { IDD = 221 };
    enum {
        IDC_FRAME_LIST = 248,
        IDC_OPTIONS = 255,
        IDC_SOURCE = 269,
        IDC_UPPER_SPLITTER = 233,
        IDC_RESULTS = 249,
        IDC_LOWER_SPLITTER = 232,
        IDC_MESSAGE = 211,
    };
    enum { IDR_OPTIONS_MENU = 230, IDB_MESSAGE_IMAGES = 224, IDI_OPTIONS = 229 };
    enum {
        ID_VALIDATE_AGAIN = 32779,
        ID_USE_TIDY = 32780,
        ID_USE_CSE = 32781,
        ID_CSE_CONFIGURATION = 32782,
        ID_CSE_OPTIONS = 32783,
    };
    enum Validator { VALIDATOR_TIDY = 0, VALIDATOR_CSE = 1 };

    CTabHTMLValidator();
    ~CTabHTMLValidator() override;

    BOOL OnSplitterMoved(int nSplitterID, unsigned int nPercent) override;
    BOOL GetSplitterRange(int nSplitterID, RECT& rcArea, RECT& rcLimits) override;
    int RecalcLayout(RECT* rect) override;
    BOOL OnBarShow() override;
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
    void OnLoadFinished(int) override {}

    // The back end in use: the engine only while it is loaded.
    Validator GetValidator() const;
    // Shows the text in the source view and validates it with the back end
    // in use; the results are cleared first.
    void ShowAndValidate(const CString& source);
    BOOL ValidateWithTidy(const CString& source);
    // FALSE when the engine is not loaded, its run fails or it raises.
    BOOL ValidateWithCSE(const CString& source);
    void ClearResults();

    // The states menu 230 shows for the current choice and entry.
    void SetOptionsMenuStates(CMenu* menu);
    // What a command chosen from menu 230 does.
    void OnOptionsCommand(UINT command);

    unsigned int GetSplitter1() const { return m_nSplitter1; }
    unsigned int GetSplitter2() const { return m_nSplitter2; }
    CComboBoxFrameList& GetFrameList() { return m_wndFrameList; }
    CListCtrl2Columns& GetResultList() { return m_wndResults; }
    CKSTEditor& GetSourceView() { return m_wndSource; }
    CEdit& GetMessageView() { return m_wndMessage; }
    CXButtonXPDropDown& GetOptionsButton() { return m_wndOptions; }
    CHorizontalSplitter& GetUpperSplitter() { return m_wndUpperSplitter; }
    CHorizontalSplitter& GetLowerSplitter() { return m_wndLowerSplitter; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDestroy();
    afx_msg void OnFrameSelChange();
    afx_msg void OnResultChanged(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnOptionsButton(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnControlSetFocus();
    afx_msg void OnResultsSetFocus(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void LoadSettings();
    void ResetFrameList();
    void FillFrameList();
    // The node of the selected frame-list entry when it holds a document.
    CDataFrameNode* SelectedFrame();
    // A row owning its node; the node is deleted when it cannot be added.
    void AddResultRow(const CString& lineText, int image, CDataValidatorMessageNode* node);
    void ShowMessage(const CDataValidatorMessageNode& node);
    int FrameListHeight();

    CComboBoxFrameList m_wndFrameList;
    CXButtonXPDropDown m_wndOptions;
    CKSTEditor m_wndSource;
    CHorizontalSplitter m_wndUpperSplitter;
    CListCtrl2Columns m_wndResults;
    CHorizontalSplitter m_wndLowerSplitter;
    CEdit m_wndMessage;
    CImageList m_images;
    CBrush m_brushWhite;
    unsigned int m_nSplitter1;
    unsigned int m_nSplitter2;
    int m_nValidator;
    // Tidy counts lines and columns from 1, the source view from 0; the
    // engine's rows are taken as they come.
    BOOL m_bResultsFromTidy;
};
