// The bar's content, one per browser window: a tab control holding the tab
// dialogs, the browser's navigation events fanned out to every tab, the
// keyboard focus passed between the browser and the tabs, and the services
// the tabs share (zoom, highlight, navigation, view source).
#pragma once

#include <afxwin.h>
#include <afxcmn.h>
#include <afxcontrolbars.h>
#include <exdisp.h>
#include <mshtml.h>

#include "ComponentInterfaces.h"
#include "DialogBase.h"
#include "Events.h"

class CInfoBarTab;
class CTabDOM;
class CHightLightElementWnd;

#define WM_KST_DEFERREDEVENT (WM_USER + 200)

// The class library's image list; nothing is added.
class CImageListEx : public CImageList {
};

struct InfoBarTabDesc {
    LPWSTR title;    // owned
    LPWSTR tooltip;  // owned
    int enabled;
    CRuntimeClass* tabClass;
};

class CInfoBarDialog : public CDialogKST, public IKSTEvents, public CKSTEventManager, public IKSTComponentObject {
    DECLARE_DYNAMIC(CInfoBarDialog)
public:
    enum { IDD = 8 };
    enum { IDC_TABCTRL = 213, MAX_TABS = 6 };

    explicit CInfoBarDialog(CWnd* pParent = nullptr);
    ~CInfoBarDialog() override;

    // Held; it is also the browser the event manager follows.
    void SetBrowser(IWebBrowser2* browser);
    IWebBrowser2* GetBrowser() const { return m_pBrowser; }

    // IKSTEvents: every tab gets each call; the four end calls are followed,
    // from the message queue, by OnLoadFinished.
    void OnDocumentLoading(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentLoaded(IDispatch* browser, LPCWSTR url) override;
    void OnFrameLoading(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) override;
    void OnFrameLoaded(IDispatch* frameBrowser, LPCWSTR url) override;
    void OnDocumentRefreshing(IDispatch* browser, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentRefreshed() override;
    void OnFrameRefreshing(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath) override;
    void OnFrameRefreshed() override;
    void OnLoadFinished(int code) override;

    // IKSTComponentObject
    STDMETHOD(HasFocusIO)() override;
    STDMETHOD(TranslateAcceleratorIO)(MSG* msg) override;
    STDMETHOD(UIActivateIO)(BOOL activate, MSG* msg) override;
    STDMETHOD(ViewSource)() override;
    HWND STDMETHODCALLTYPE GetHwnd() override { return m_hWnd; }
    CKSTEventManager* STDMETHODCALLTYPE GetEventManager() override { return this; }
    CWnd* STDMETHODCALLTYPE GetWnd() override { return this; }
    void STDMETHODCALLTYPE Destroy() override;
    BOOL STDMETHODCALLTYPE ShowTabs() override;
    void STDMETHODCALLTYPE HideTabs() override;

    // Services for the tabs.
    void NotifyFocusChange(BOOL focus);
    BOOL Navigate(LPCTSTR url);
    int GetZoomPercent();
    int GetOpticalZoom(IHTMLDocument2* document);
    BOOL HighlightElement(IHTMLElement* element);
    CTabDOM* GetDOMTab() const { return m_pTabDOM; }

    CMFCTabCtrl& GetTabCtrl() { return *m_pTabCtrl; }
    // The tab at the tab control's active index, or null.
    CInfoBarTab* GetActiveTab() const;
    CInfoBarTab* GetTab(int index) const { return index >= 0 && index < MAX_TABS ? m_pTabs[index] : nullptr; }
    const InfoBarTabDesc& GetTabDesc(int row) const { return m_tabTable[row]; }
    CHightLightElementWnd* GetHighlightWnd() const { return m_pHighlightWnd; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnDeferredEvent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BOOL TabCtrlHasFocus() const;
    IHTMLDocument2* GetDocument() const;

    IWebBrowser2* m_pBrowser;
    CTabDOM* m_pTabDOM;
    CHightLightElementWnd* m_pHighlightWnd;
    CMFCTabCtrl* m_pTabCtrl;
    CFont* m_pFont;
    CImageListEx* m_pImageList;
    CInfoBarTab* m_pTabs[MAX_TABS];
    InfoBarTabDesc m_tabTable[MAX_TABS];
};
