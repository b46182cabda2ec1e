// The Info tab: facts about the page in the bar's browser as a two-column
// list, refreshed when the bar is shown and as the page loads. And the
// Resources tab, an empty tab that the bar's table keeps disabled.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>
#include <mshtml.h>

#include "InfoBarTab.h"
#include "TreeListControls.h"

class CTabInfo : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabInfo)
public:
    enum { IDD = 220 };
    enum { IDC_INFO_LIST = 224, IDB_INFO_ROW_IMAGES = 211 };

    CTabInfo();

    int RecalcLayout(RECT* rect) override;
    BOOL OnBarShow() override;
    HRESULT HasFocusIO() override;
    HRESULT TranslateAcceleratorIO(MSG* msg) override;
    HRESULT UIActivateIO(BOOL activate, MSG* msg) override;
    UINT GetDialogId() override { return IDD; }

    void OnDocumentLoading(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentLoaded(IDispatch* browser, LPCWSTR url) override;
    void OnDocumentRefreshing(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentRefreshed() override;
    void OnLoadFinished(int code) override;

    // Fills the list from the document of the owner's browser; nothing
    // without an owner, a browser or an HTML document.
    void Refresh();

    CListPageInfo& GetList() { return m_list; }

protected:
    // A moment of the page's load: both clocks, 0 until taken.
    struct TimeStamp {
        DWORD ticks;
        LONGLONG counter;
    };

    BOOL OnInitDialog() override;
    // The rows of one document, after the list was emptied.
    void ShowDocument(IHTMLDocument2* document);
    void AddRow(UINT textId, int image, LPCTSTR value);
    static void Take(TimeStamp& stamp);
    // Milliseconds from one stamp to a later one; FALSE when either was not
    // taken or the later one is older (it belongs to a load before).
    static BOOL Elapsed(const TimeStamp& earlier, const TimeStamp& later, LONGLONG& ms);

    CListPageInfo m_list;
    CImageList m_images;
    TimeStamp m_loadStart;
    TimeStamp m_documentLoaded;
    TimeStamp m_loadFinished;
};

class CTabResources : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabResources)
public:
    enum { IDD = 247 };
    CTabResources();
    BOOL OnBarShow() override { return TRUE; }
    HRESULT TranslateAcceleratorIO(MSG* msg) override;
    UINT GetDialogId() override { return IDD; }
};
