// The dialog with a background colour or image of its own.
#pragma once

#include "afxwin.h"

// Declares a dialog whose background state, a brush and a bitmap with its size, placement and
// ownership flag, has public setters, while the erase, control-colour and destroy handlers are
// reached through the message map.
class CDialogEx : public CDialog {
    DECLARE_DYNAMIC(CDialogEx)
public:
    enum BackgroundLocation { BACKGR_TILE, BACKGR_TOPLEFT, BACKGR_TOPRIGHT, BACKGR_BOTTOMLEFT, BACKGR_BOTTOMRIGHT };

    CDialogEx();
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = NULL);
    explicit CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    ~CDialogEx() override;

    void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);
    void SetBackgroundImage(HBITMAP hBitmap, BackgroundLocation location = BACKGR_TILE, BOOL bAutoDestroy = TRUE,
                            BOOL bRepaint = TRUE);
    // Has no bAutoDestroy, unlike the HBITMAP form: the caller passes a resource id and holds no
    // handle to keep.
    BOOL SetBackgroundImage(UINT uiBmpResId, BackgroundLocation location = BACKGR_TILE, BOOL bRepaint = TRUE);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CBrush m_brBkgr;
    HBITMAP m_hBkgrBitmap;
    CSize m_sizeBkgrBitmap;
    BackgroundLocation m_BkgrLocation;
    BOOL m_bAutoDestroyBmp;
};
