#include "DialogBase.h"

#include "Utilities.h"
#include "kestrel/module.h"

namespace {

// The context the system keeps for this module (the DLL that carries this
// code) from its manifest resource 2.
HANDLE OwnActCtx()
{
    static const char kHere = 0;
    return kestrel::ModuleActCtx(kestrel::ModuleFromAddress(&kHere));
}

INT_PTR CALLBACK ActivationContextDialogProc(HWND hwndDlg, UINT uMsg, WPARAM, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG) {
        // The real dialog runs its whole modal loop in here; the carrier is
        // never shown.
        CDialogKST* dialog = reinterpret_cast<CDialogKST*>(lParam);
        INT_PTR result = dialog ? dialog->DoModalPlain() : -1;
        ::EndDialog(hwndDlg, result);
    }
    return FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogKST, CDialog)
END_MESSAGE_MAP()

CDialogKST::CDialogKST() {}

CDialogKST::CDialogKST(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

BOOL CDialogKST::OnSplitterMoved(int, unsigned int) { return FALSE; }

BOOL CDialogKST::GetSplitterRange(int, RECT&, RECT&) { return FALSE; }

INT_PTR CDialogKST::DoModal()
{
    if (IsIE8OrLater())
        return DoModalInActivationContext();
    return CDialog::DoModal();
}

INT_PTR CDialogKST::DoModalPlain() { return CDialog::DoModal(); }

INT_PTR CDialogKST::DoModalInActivationContext()
{
    // The owner as the class library's modal run finds it; no parent, none.
    HWND hWndOwner = m_pParentWnd ? CWnd::GetSafeOwner_(m_pParentWnd->GetSafeHwnd(), &m_hWndTop) : NULL;
    HWND hWndTop = m_pParentWnd ? m_hWndTop : NULL;

    HANDLE context = OwnActCtx();
    ULONG_PTR cookie = 0;
    if (!context || !::ActivateActCtx(context, &cookie)) {
        if (hWndTop)
            ::EnableWindow(hWndTop, TRUE);
        m_hWndTop = NULL;
        return -1;
    }
    WORD templateId = LOWORD(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName));
    INT_PTR result = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId), hWndOwner,
                                       ActivationContextDialogProc, reinterpret_cast<LPARAM>(this));
    DWORD error = ::GetLastError();
    ::DeactivateActCtx(0, cookie);
    // The inner run remembered its own top window; the one disabled here is
    // given back here.
    if (hWndTop && !::IsWindowEnabled(hWndTop))
        ::EnableWindow(hWndTop, TRUE);
    m_hWndTop = NULL;
    if (result == -1)
        ::SetLastError(error);
    return result;
}

// ------------------------------------------------------------ scope object

CXPStyleContext::CXPStyleContext() : m_ulActivationCookie(0), m_hActCtx(NULL)
{
    HINSTANCE module = AfxGetResourceHandle();
    WCHAR fileName[MAX_PATH] = {0};
    ::GetModuleFileNameW(module, fileName, MAX_PATH);
    ACTCTXW actCtx = {};
    actCtx.cbSize = sizeof(actCtx);
    actCtx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    actCtx.lpSource = fileName;
    actCtx.lpResourceName = MAKEINTRESOURCEW(2);
    actCtx.hModule = module;
    m_hActCtx = ::CreateActCtxW(&actCtx);
    if (m_hActCtx != NULL && m_hActCtx != INVALID_HANDLE_VALUE)
        ::ActivateActCtx(m_hActCtx, &m_ulActivationCookie);
}

CXPStyleContext::~CXPStyleContext()
{
    if (m_hActCtx != NULL && m_hActCtx != INVALID_HANDLE_VALUE) {
        ::DeactivateActCtx(0, m_ulActivationCookie);
        ::ReleaseActCtx(m_hActCtx);
    }
}

// ------------------------------------------------------------------ themes

HMODULE IsolationAwareLoadLibrary(LPCWSTR lpLibFileName)
{
    HANDLE context = OwnActCtx();
    ULONG_PTR cookie = 0;
    BOOL active = context && ::ActivateActCtx(context, &cookie);
    HMODULE module = ::LoadLibraryW(lpLibFileName);
    DWORD error = ::GetLastError();
    if (active)
        ::DeactivateActCtx(0, cookie);
    ::SetLastError(error);
    return module;
}

int CallSetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList)
{
    typedef HRESULT(WINAPI * SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);
    try {
        HMODULE uxtheme = IsolationAwareLoadLibrary(u"uxtheme.dll");
        if (!uxtheme)
            return 0;
        SetWindowThemeFn setWindowTheme =
            reinterpret_cast<SetWindowThemeFn>(::GetProcAddress(uxtheme, "SetWindowTheme"));
        if (!setWindowTheme) {
            ::FreeLibrary(uxtheme);
            return 0;
        }
        int result = int(setWindowTheme(hwnd, pszSubAppName, pszSubIdList));
        ::FreeLibrary(uxtheme);
        return result;
    } catch (...) {
        return 0;
    }
}
