// The program's about box: translated captions, the program's components
// loaded in the browser process with their versions, and the credits.
#pragma once

#include <afxwin.h>

#include "DialogBase.h"

class CKSTAboutDlg : public CDialogKST {
public:
    enum { IDD = 210 };
    enum { IDC_COMPONENTS = 232, IDC_CREDITS = 249, IDC_PRODUCT_GROUP = 231, IDC_CREDITS_GROUP = 237 };

    explicit CKSTAboutDlg(CWnd* pParent = NULL);
    ~CKSTAboutDlg() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CListBox m_listComponents;
    CEdit m_editCredits;
    CBrush m_brushWhite;
};
