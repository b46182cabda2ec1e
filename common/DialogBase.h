// The base of the program's dialogs, the activation-context scope object and
// the explorer look for tree and list-view controls.
#pragma once

#include <afxwin.h>

class CDialogKST : public CDialog {
public:
    CDialogKST();
    CDialogKST(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // What a splitter bar asks of the dialog that holds it.
    virtual BOOL OnSplitterMoved(int nSplitterID, unsigned int nPercent);
    virtual BOOL GetSplitterRange(int nSplitterID, RECT& rcArea, RECT& rcLimits);
    // The modal run inside the module's activation context, and the class
    // library's own.
    virtual INT_PTR DoModalInActivationContext();
    virtual INT_PTR DoModalPlain();

    INT_PTR DoModal() override;

protected:
    DECLARE_MESSAGE_MAP()
};

// Activates the activation context made from the resource module's manifest
// resource 2 for its scope.
class CXPStyleContext {
public:
    CXPStyleContext();
    virtual ~CXPStyleContext();

private:
    CXPStyleContext(const CXPStyleContext&) = delete;
    CXPStyleContext& operator=(const CXPStyleContext&) = delete;

    ULONG_PTR m_ulActivationCookie;
    HANDLE m_hActCtx;
};

// SetWindowTheme of the theme library, or 0 when it cannot be called.
int CallSetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList);

// LoadLibrary with this module's own activation context active.
HMODULE IsolationAwareLoadLibrary(LPCWSTR lpLibFileName);
