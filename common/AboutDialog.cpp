/*
 * Fills the about box when it opens and paints it white. Texts come from the translated strings,
 * and the component list from the modules found in the current process. Later painting uses the
 * brush made in OnInitDialog.
 */
#include "AboutDialog.h"

#include "Language.h"
#include "Utilities.h"

namespace {

enum : UINT {
    IDS_ABOUT_CAPTION = 139,
    IDS_ABOUT_OK = 140,
    IDS_ABOUT_PRODUCT = 141,
    IDS_ABOUT_RIGHTS = 236,
    IDS_ABOUT_CREDITS_CAPTION = 237,
    IDS_ABOUT_ICON_CREDIT = 238,
};

const LPCWSTR kComponents[] = {u"KestrelStrip.x64.dll", u"KestrelPane.x64.dll", u"Petrel.dll"};

// If the control or the translation is missing, the text from the dialog template stays.
void SetTranslatedText(CWnd* wnd, UINT id)
{
    CString text;
    if (wnd && LoadTranslatedString(text, id))
        wnd->SetWindowText(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CKSTAboutDlg, CDialogKST)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CKSTAboutDlg::CKSTAboutDlg(CWnd* pParent) : CDialogKST(IDD, pParent) {}

CKSTAboutDlg::~CKSTAboutDlg() = default;

BOOL CKSTAboutDlg::OnInitDialog()
{
    // The base class goes first; the controls are subclassed and filled after it.
    CDialogKST::OnInitDialog();
    m_brushWhite.CreateSolidBrush(RGB(255, 255, 255));
    m_listComponents.SubclassDlgItem(IDC_COMPONENTS, this);
    m_editCredits.SubclassDlgItem(IDC_CREDITS, this);

    SetTranslatedText(this, IDS_ABOUT_CAPTION);
    SetTranslatedText(GetDlgItem(IDOK), IDS_ABOUT_OK);
    SetTranslatedText(GetDlgItem(IDC_PRODUCT_GROUP), IDS_ABOUT_PRODUCT);
    SetTranslatedText(GetDlgItem(IDC_CREDITS_GROUP), IDS_ABOUT_CREDITS_CAPTION);

    CString rights, iconCredit;
    LoadTranslatedString(rights, IDS_ABOUT_RIGHTS);
    LoadTranslatedString(iconCredit, IDS_ABOUT_ICON_CREDIT);
    m_editCredits.SetWindowText(rights + u"\r\n" + CString(u'-', 30) + u"\r\n" + iconCredit);

    for (LPCWSTR name : kComponents) {
        // Only looks the module up and loads nothing, so a component that is not in the process
        // gets no line.
        HMODULE module = ::GetModuleHandleW(name);
        if (!module)
            continue;
        // The file name without ".dll".
        CString shortName(name);
        // "KestrelPane.x64.dll" becomes "KestrelPane.x64"; names in kComponents must therefore end
        // in a four-character extension.
        shortName = shortName.Left(shortName.GetLength() - 4);
        CString line;
        line.Format(u"%s v%s", (LPCWSTR)shortName, (LPCWSTR)GetModuleVersionString(module));
        m_listComponents.AddString(line);
    }
    return TRUE;
}

HBRUSH CKSTAboutDlg::OnCtlColor(CDC* pDC, CWnd*, UINT)
{
    pDC->SetBkColor(RGB(255, 255, 255));
    // The dialog keeps ownership of the brush, which must outlive the painting.
    return m_brushWhite;
}
