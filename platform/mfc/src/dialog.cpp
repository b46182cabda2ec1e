#include <climits>
#include <string>

#include <afxwin.h>

#include "kestrel/responder.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_lpDialogTemplate(nullptr), m_hDialogTemplate(nullptr),
      m_pParentWnd(nullptr), m_hWndTop(nullptr)
{
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD((ULONG_PTR)lpszTemplateName);
    m_pParentWnd = pParentWnd;
}

CDialog::~CDialog()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// A dialog template of the resource module, or null.
LPCDLGTEMPLATE FindTemplate(HINSTANCE hInst, LPCTSTR name)
{
    HRSRC found = ::FindResourceW(hInst, name, RT_DIALOG);
    if (!found) return nullptr;
    HGLOBAL loaded = ::LoadResource(hInst, found);
    return loaded ? static_cast<LPCDLGTEMPLATE>(::LockResource(loaded)) : nullptr;
}

}  // namespace

namespace {

// The dialog being made on this thread. Its window is the first one made, and
// is attached before its first message, so the dialog's message map sees
// WM_CREATE; its controls come after it.
// One hook per thread serves nested creations too.
thread_local CDialog* t_pDialogInit = nullptr;
thread_local HHOOK t_hDialogHook = nullptr;

LRESULT CALLBACK DialogCreateHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_pDialogInit) {
        CDialog* dialog = t_pDialogInit;
        t_pDialogInit = nullptr;
        if (!dialog->m_hWnd) dialog->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(t_hDialogHook, code, wParam, lParam);
}

}  // namespace

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    if (!lpDialogTemplate) return FALSE;
    CDialog* outer = t_pDialogInit;
    t_pDialogInit = this;
    bool installed = !t_hDialogHook;
    if (installed) t_hDialogHook = ::SetWindowsHookExW(WH_CBT, DialogCreateHook, nullptr, ::GetCurrentThreadId());
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(), AfxDlgProc,
                                             reinterpret_cast<LPARAM>(this));
    AfxUnhookWindowCreate();
    if (installed && t_hDialogHook) {
        ::UnhookWindowsHookEx(t_hDialogHook);
        t_hDialogHook = nullptr;
    }
    t_pDialogInit = outer;
    if (hWnd && !m_hWnd) SubclassWindow(hWnd);
    return hWnd != nullptr && m_hWnd == hWnd;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = LOWORD((ULONG_PTR)lpszTemplateName);
    if (!pParentWnd) pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    HINSTANCE hInst = AfxGetResourceHandle();
    return CreateDlgIndirect(FindTemplate(hInst, lpszTemplateName), pParentWnd, hInst);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    if (!pParentWnd) pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

HWND CDialog::PreModal()
{
    return CWnd::GetSafeOwner_(m_pParentWnd->GetSafeHwnd(), &m_hWndTop);
}

void CDialog::PostModal()
{
    if (m_hWndTop && ::IsWindow(m_hWndTop)) ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE hInst = AfxGetResourceHandle();
    LPCDLGTEMPLATE lpTemplate = m_lpDialogTemplate;
    if (m_lpszTemplateName) lpTemplate = FindTemplate(hInst, m_lpszTemplateName);
    if (!lpTemplate) return -1;

    HWND hWndParent = PreModal();
    bool enableParent = false;
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        enableParent = true;
    }

    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent), hInst)) {
        if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(MLF_SHOWONIDLE);
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    if (enableParent) ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || !::IsWindow(m_hWnd)) return FALSE;
    // Keys and mouse for this dialog and its controls go through the dialog
    // manager (tab order, default button, Escape).
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
    return PreTranslateInput(pMsg);
}

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

// What a person does in an idle modal dialog, as the window manager's own
// modal loop asks it: the responder (kind "dialog", text the template name
// such as "#215", caption the title, flags the style, owner the owner) names
// the control to press, 0 to wait; its text, lines of "id=text", fills
// controls first. Without an answer Escape is pressed. FALSE: wait.
BOOL AfxAskPersonInModalDialog(CWnd* pWnd, BOOL* pUsedDefault)
{
    CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, pWnd);
    *pUsedDefault = FALSE;
    if (!dlg) return FALSE;
    kestrel::Prompt prompt;
    prompt.kind = "dialog";
    if (IS_INTRESOURCE(dlg->m_lpszTemplateName)) {
        if (dlg->m_lpszTemplateName) {
            std::string id = "#" + std::to_string(LOWORD((ULONG_PTR)dlg->m_lpszTemplateName));
            prompt.text.assign(id.begin(), id.end());
        }
    } else {
        prompt.text = dlg->m_lpszTemplateName;
    }
    CString caption;
    dlg->GetWindowText(caption);
    prompt.caption = caption.Str();
    prompt.flags = (long)dlg->GetStyle();
    prompt.owner = (std::uint32_t)(UINT_PTR)::GetWindow(dlg->m_hWnd, GW_OWNER);
    bool byDefault = false;
    kestrel::Answer answer = kestrel::Responder::Instance().Ask(prompt, [&byDefault] {
        byDefault = true;
        return kestrel::Answer{IDCANCEL, {}};
    });
    *pUsedDefault = byDefault;
    HWND h = dlg->m_hWnd;
    if (!::IsWindow(h) || !dlg->ContinueModal()) return TRUE;
    const std::u16string& text = answer.text;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        size_t eq = line.find(u'=');
        bool digits = eq != std::u16string::npos && eq > 0;
        int id = 0;
        for (size_t k = 0; digits && k < eq; ++k) {
            if (line[k] < u'0' || line[k] > u'9') digits = false;
            else id = id * 10 + (line[k] - u'0');
        }
        if (digits) ::SetWindowTextW(::GetDlgItem(h, id), line.substr(eq + 1).c_str());
        start = end + 1;
    }
    int id = (int)answer.value;
    if (id == 0) return FALSE;
    HWND ctrl = ::GetDlgItem(h, id);
    WCHAR cls[16] = {};
    if (ctrl) ::GetClassNameW(ctrl, cls, 16);
    bool button = ctrl && CString(cls).CompareNoCase(u"Button") == 0;
    if (button && ::IsWindowEnabled(ctrl)) ::SendMessageW(ctrl, BM_CLICK, 0, 0);
    else if (!ctrl || ::IsWindowEnabled(ctrl))
        ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctrl));
    return TRUE;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) {
        // The dialog being made attaches at WM_INITDIALOG, whose parameter
        // is the dialog object.
        if (message != WM_INITDIALOG) return FALSE;
        CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, reinterpret_cast<CWnd*>(lParam));
        if (!dlg || dlg->m_hWnd || !dlg->SubclassWindow(hWnd)) return FALSE;
        pWnd = dlg;
    }
    if (message == WM_INITDIALOG) {
        CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, pWnd);
        return dlg ? dlg->OnInitDialog() : FALSE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (!h) AfxThrowNotSupportedException();
    m_idLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    if (m_idLastControl && ::IsWindow(m_idLastControl)) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString TextOf(HWND h)
{
    CWnd w(h);
    CString s;
    w.GetWindowText(s);
    w.m_hWnd = nullptr;
    return s;
}

bool ParseLong(const CString& text, long long lo, long long hi, long long* out)
{
    CString t(text);
    t.Trim();
    int i = 0;
    bool neg = false;
    if (i < t.GetLength() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
    if (i >= t.GetLength()) return false;
    long long v = 0;
    for (; i < t.GetLength(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
        v = v * 10 + (t[i] - u'0');
        if (v > (1ll << 33)) return false;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

template <typename T>
void TextNumber(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, LPCTSTR format)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!ParseLong(TextOf(h), lo, hi, &v)) {
            AfxMessageBox(u"Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = (T)v;
    } else {
        CString s;
        s.Format(format, value);
        ::SetWindowTextW(h, s);
    }
}

}  // namespace

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = TextOf(h);
    else ::SetWindowTextW(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextNumber(pDX, nIDC, value, INT_MIN, INT_MAX, u"%d");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextNumber(pDX, nIDC, value, INT_MIN, INT_MAX, u"%ld");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextNumber(pDX, nIDC, value, 0, UINT_MAX, u"%u");
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = (int)::SendMessageW(h, BM_GETCHECK, 0, 0);
    else ::SendMessageW(h, BM_SETCHECK, (WPARAM)value, 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    // The group runs from the control with nIDC to the next WS_GROUP.
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    do {
        DWORD type = (DWORD)::GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK;
        bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        if (radio) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageW(h, BM_GETCHECK, 0, 0)) value = index;
            } else {
                ::SendMessageW(h, BM_SETCHECK, index == value, 0);
            }
            ++index;
        }
        h = ::GetWindow(h, GW_HWNDNEXT);
    } while (h && !(::GetWindowLongW(h, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageW(h, CB_GETCURSEL, 0, 0);
    else ::SendMessageW(h, CB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(h);
    } else if (::SendMessageW(h, CB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>(value.GetString())) ==
               CB_ERR) {
        ::SetWindowTextW(h, value);
    }
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageW(h, LB_GETCURSEL, 0, 0);
    else ::SendMessageW(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int sel = (int)::SendMessageW(h, LB_GETCURSEL, 0, 0);
        value.Empty();
        if (sel != LB_ERR) {
            int n = (int)::SendMessageW(h, LB_GETTEXTLEN, sel, 0);
            if (n > 0) {
                LPWSTR buf = value.GetBuffer(n + 1);
                int got = (int)::SendMessageW(h, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(buf));
                value.ReleaseBuffer(got < 0 ? 0 : got);
            }
        }
    } else {
        ::SendMessageW(h, LB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>(value.GetString()));
    }
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString text;
            text.Format(u"Enter no more than %d characters.", nChars);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else if (pDX->m_idLastControl && pDX->m_bEditLastControl) {
        ::SendMessageW(pDX->m_idLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format(u"Enter an integer between %d and %d.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}
