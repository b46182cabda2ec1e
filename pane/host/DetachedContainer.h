// The bar's own top-level window, the host of the "Detached" UI location.
#pragma once

#include <afxdialogex.h>
#include <exdisp.h>

#include "ComponentInterfaces.h"

class CDialogDetachedContainer : public CDialogEx, public IKSTComponentHost {
    DECLARE_DYNAMIC(CDialogDetachedContainer)
public:
    enum { IDD = 249 };

    CDialogDetachedContainer(IWebBrowser2* browser, CWnd* parent);
    ~CDialogDetachedContainer() override;

    // Attaches to the browser's component manager and shows itself, or hides
    // itself again when the manager has no content to give.
    void AttachAndShow();
    void ResizeComponent();
    // "Kestrel", or "Kestrel - <title>" for a non-empty title.
    void SetPageTitle(LPCWSTR title);

    IKSTComponentObject* GetComponent() const { return m_pComponent; }

    // IKSTComponentHost
    void STDMETHODCALLTYPE OnFocusChange(BOOL focus) override;
    HWND STDMETHODCALLTYPE GetHostWindow() override;
    void STDMETHODCALLTYPE ReleaseComponent() override;
    void STDMETHODCALLTYPE HideHost() override;
    void STDMETHODCALLTYPE ShowHost() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    IWebBrowser2* m_pBrowser;
    IKSTComponentObject* m_pComponent = nullptr;  // not held
};
