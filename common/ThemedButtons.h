// Owner-drawn buttons that look like themed ones, a drop-down variant, an
// edit box whose arrows notify its dialog, reference-counted access to the
// theme library, an off-screen drawing context and image lists from bitmaps.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <uxtheme.h>

// Keeps an owner-drawn button behaving as a (default) push button in a dialog.
class COddButton : public CButton {
public:
    COddButton();

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The dialog code before the default-button bits are added.
    virtual LRESULT OwnDialogCode(WPARAM wParam, LPARAM lParam);

    BOOL m_bCanBeDefault;
    BOOL m_bIsDefault;
    UINT m_nTypeStyle;
};

class CXButtonXP : public COddButton {
public:
    CXButtonXP();
    ~CXButtonXP() override;

    // Takes the icon (the previous one is destroyed); alignment 1 left, 2 right.
    void SetIconHandle(HICON hIcon, int nAlignment = 1);
    void SetIconFromResource(UINT nIconID, int nAlignment = 1);
    // A two-state switch instead of a push button.
    void SetToggle(BOOL bToggle) { m_bToggle = bToggle; }
    BOOL GetToggleState() const { return m_bToggled; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OwnDialogCode(WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    void SendClicked();
    void Redraw();

    HTHEME m_hTheme;
    BOOL m_bOpenThemePending;
    BOOL m_bHot;
    HICON m_hIcon;
    int m_nIconAlignment;
    BOOL m_bToggle;
    BOOL m_bToggled;
    BOOL m_bMouseDown;
    BOOL m_bPressedByKey;
    BOOL m_bThemesAllowed;
};

// Pressing it only tells the dialog: message 1025.
class CXButtonXPDropDown : public CXButtonXP {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Up and Down arrows tell the dialog: messages 1025 and 1026.
class CEditUpDown : public CEdit {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

#define WM_XBUTTONXP_DROPDOWN (WM_USER + 1)
#define WM_EDITUPDOWN_UP (WM_USER + 1)
#define WM_EDITUPDOWN_DOWN (WM_USER + 2)

// The theme library, loaded while any helper lives and usable only when all
// seven functions were found.
class CXThemeHelper {
public:
    CXThemeHelper();
    ~CXThemeHelper();

    BOOL IsThemeLibAvailable();
    HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
    HRESULT CloseThemeData(HTHEME hTheme);
    HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                const RECT* pClipRect);
    HRESULT DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText, int iCharCount,
                          DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect);
    HRESULT GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                          const RECT* pBoundingRect, RECT* pContentRect);
    BOOL IsAppThemed();
    BOOL IsThemeActive();
};

extern CXThemeHelper g_xpStyle;

// Draws off-screen (not on a printer) and copies the rectangle to the target
// at its end.
class CMemDCCustom : public CDC {
public:
    explicit CMemDCCustom(CDC* pDC, const CRect* pRect = NULL);
    ~CMemDCCustom() override;

private:
    CDC* m_pDC;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap;
    CRect m_rect;
    BOOL m_bMemDC;
};

BOOL CreateImageListFromBitmap(CImageList& imageList, UINT nBitmapID, int cx, int nGrow, COLORREF crMask,
                               UINT nFlags);
