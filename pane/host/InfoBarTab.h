// The base of every tab of the bar: a dialog in the bar dialog's tab control
// with its toolbar strip, the contract through which the bar dialog drives
// it, the options menu, and the element picker that lets the user point at
// an element of the page and selects it in the DOM tab.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>
#include <mshtml.h>
#include <exdisp.h>

#include "DialogBase.h"
#include "Events.h"
#include "KSTToolbar.h"

class CInfoBarDialog;

enum : UINT {
    ID_KST_PICKER = 10007,
    ID_KST_OPTIONS = 33006,
    ID_KST_UILOCATION_DETACHED = 33010,
    ID_KST_UILOCATION_LEFT = 33012,
    ID_KST_UILOCATION_BOTTOM = 33014,
    ID_KST_ABOUT = 33018,
    IDR_KST_TAB_OPTIONS_MENU = 248,
    IDC_KST_PICKER_CURSOR = 220,
};

// The element KestrelStrip's zoom button wraps the page in.
extern const WCHAR kZoomWrapperId[];

class CInfoBarTab : public CDialogKST, public IKSTEventsImpl {
    DECLARE_DYNCREATE(CInfoBarTab)
public:
    CInfoBarTab();
    ~CInfoBarTab() override;

    BOOL OnSplitterMoved(int nSplitterID, unsigned int nPercent) override;
    BOOL GetSplitterRange(int nSplitterID, RECT& rcArea, RECT& rcLimits) override;
    // Places the toolbar strip at the top of the rectangle and leaves the rest
    // in it; subclasses call this first.
    virtual int RecalcLayout(RECT* rect);
    virtual BOOL OnBarShow();
    virtual BOOL OnBarClose();
    virtual HRESULT HasFocusIO();
    virtual HRESULT TranslateAcceleratorIO(MSG* msg);
    virtual HRESULT UIActivateIO(BOOL activate, MSG* msg);
    virtual UINT GetDialogId();
    virtual void OnBarHide();

    void SetOwner(CInfoBarDialog* owner) { m_pOwner = owner; }
    CInfoBarDialog* GetOwner() const { return m_pOwner; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndex() const { return m_nIndex; }
    // "Tab%d" with the index: the tab's own settings section.
    CString GetSettingsSection() const;

    void NotifyFocusChange(BOOL focus);
    BOOL ActivateSelf();

    static BOOL GetFrameDocument(IHTMLElement* frame, IHTMLDocument2** document);
    static BOOL GetElementClientOrigin(IHTMLElement* element, LONG& left, LONG& top);
    // The element under a screen point of the browser's page, looking into
    // frames and inline frames; the element is returned with a reference.
    static BOOL ElementFromScreenPoint(IHTMLDocument2* document, POINT pt, IHTMLElement** element,
                                       IWebBrowser2* browser);
    // The same for a point in the document's client coordinates.
    static BOOL ElementFromDocumentPoint(IHTMLDocument2* document, POINT pt, IHTMLElement** element);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL IsPicking() const { return m_bPicking != 0; }
    CKSTToolbar& GetToolbar() { return m_wndToolbar; }

protected:
    BOOL OnInitDialog() override;
    // Ends the picker; with commit the picked element is selected in the DOM tab.
    void EndPicker(BOOL commit);
    void UpdatePickerButton();

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnStartPicker(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOptionsMenu(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdatePicker(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CInfoBarDialog* m_pOwner;
    CToolTipCtrl m_wndToolTip;
    CKSTToolbar m_wndToolbar;
    int m_nZoom;
    HCURSOR m_hPickerCursor;
    int m_bPicking;
    IHTMLElement* m_pPickedElement;
    UINT m_nToolbarResID;
    UINT m_nToolbarBitmapID;
    UINT m_nToolbarCtrlID;
    int m_nIndex;
};
