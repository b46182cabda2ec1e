#include <mutex>

#include "ThemedButtons.h"

#include <vssym32.h>

#include "DialogBase.h"

CXThemeHelper g_xpStyle;

// ------------------------------------------------------------ theme library

namespace {

struct ThemeLibrary {
    std::mutex lock;
    int users = 0;
    bool tried = false;
    HMODULE module = NULL;
    PFNCLOSETHEMEDATA closeThemeData = NULL;
    PFNDRAWTHEMEBACKGROUND drawThemeBackground = NULL;
    PFNDRAWTHEMETEXT drawThemeText = NULL;
    PFNGETTHEMEBACKGROUNDCONTENTRECT getThemeBackgroundContentRect = NULL;
    PFNISAPPTHEMED isAppThemed = NULL;
    PFNISTHEMEACTIVE isThemeActive = NULL;
    PFNOPENTHEMEDATA openThemeData = NULL;
};

ThemeLibrary& Library()
{
    static ThemeLibrary* library = new ThemeLibrary;
    return *library;
}

// Loads the library at the first call that needs it; null when unusable.
ThemeLibrary* Usable()
{
    ThemeLibrary& t = Library();
    std::lock_guard<std::mutex> hold(t.lock);
    if (t.users <= 0)
        return NULL;
    if (!t.tried) {
        t.tried = true;
        t.module = IsolationAwareLoadLibrary(u"UXTHEME.DLL");
        if (t.module) {
            t.closeThemeData = (PFNCLOSETHEMEDATA)::GetProcAddress(t.module, "CloseThemeData");
            t.drawThemeBackground = (PFNDRAWTHEMEBACKGROUND)::GetProcAddress(t.module, "DrawThemeBackground");
            t.drawThemeText = (PFNDRAWTHEMETEXT)::GetProcAddress(t.module, "DrawThemeText");
            t.getThemeBackgroundContentRect =
                (PFNGETTHEMEBACKGROUNDCONTENTRECT)::GetProcAddress(t.module, "GetThemeBackgroundContentRect");
            t.isAppThemed = (PFNISAPPTHEMED)::GetProcAddress(t.module, "IsAppThemed");
            t.isThemeActive = (PFNISTHEMEACTIVE)::GetProcAddress(t.module, "IsThemeActive");
            t.openThemeData = (PFNOPENTHEMEDATA)::GetProcAddress(t.module, "OpenThemeData");
            if (!(t.closeThemeData && t.drawThemeBackground && t.drawThemeText && t.getThemeBackgroundContentRect &&
                  t.isAppThemed && t.isThemeActive && t.openThemeData)) {
                ::FreeLibrary(t.module);
                t.module = NULL;
            }
        }
    }
    return t.module ? &t : NULL;
}

}  // namespace

CXThemeHelper::CXThemeHelper()
{
    ThemeLibrary& t = Library();
    std::lock_guard<std::mutex> hold(t.lock);
    ++t.users;
}

CXThemeHelper::~CXThemeHelper()
{
    ThemeLibrary& t = Library();
    std::lock_guard<std::mutex> hold(t.lock);
    if (--t.users > 0)
        return;
    if (t.module)
        ::FreeLibrary(t.module);
    t.module = NULL;
    t.tried = false;
}

BOOL CXThemeHelper::IsThemeLibAvailable() { return Usable() != NULL; }

HTHEME CXThemeHelper::OpenThemeData(HWND hwnd, LPCWSTR pszClassList)
{
    ThemeLibrary* t = Usable();
    return t ? t->openThemeData(hwnd, pszClassList) : NULL;
}

// The HRESULT calls fail with E_FAIL, not 0 (which would read as success).
HRESULT CXThemeHelper::CloseThemeData(HTHEME hTheme)
{
    ThemeLibrary* t = Usable();
    return t ? t->closeThemeData(hTheme) : E_FAIL;
}

HRESULT CXThemeHelper::DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                           const RECT* pClipRect)
{
    ThemeLibrary* t = Usable();
    return t ? t->drawThemeBackground(hTheme, hdc, iPartId, iStateId, pRect, pClipRect) : E_FAIL;
}

HRESULT CXThemeHelper::DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                     int iCharCount, DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect)
{
    ThemeLibrary* t = Usable();
    return t ? t->drawThemeText(hTheme, hdc, iPartId, iStateId, pszText, iCharCount, dwTextFlags, dwTextFlags2,
                                pRect)
             : E_FAIL;
}

HRESULT CXThemeHelper::GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                     const RECT* pBoundingRect, RECT* pContentRect)
{
    ThemeLibrary* t = Usable();
    return t ? t->getThemeBackgroundContentRect(hTheme, hdc, iPartId, iStateId, pBoundingRect, pContentRect)
             : E_FAIL;
}

BOOL CXThemeHelper::IsAppThemed()
{
    ThemeLibrary* t = Usable();
    return t ? t->isAppThemed() : FALSE;
}

BOOL CXThemeHelper::IsThemeActive()
{
    ThemeLibrary* t = Usable();
    return t ? t->isThemeActive() : FALSE;
}

// ---------------------------------------------------------- off-screen DC

CMemDCCustom::CMemDCCustom(CDC* pDC, const CRect* pRect) : m_pDC(pDC), m_oldBitmap(NULL), m_bMemDC(FALSE)
{
    if (pRect)
        m_rect = *pRect;
    else
        pDC->GetClipBox(&m_rect);
    m_bMemDC = !pDC->IsPrinting();
    if (m_bMemDC && CreateCompatibleDC(pDC) && m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height())) {
        m_oldBitmap = SelectObject(&m_bitmap);
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        if (m_hDC)
            DeleteDC();
        m_bMemDC = FALSE;
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        m_hAttribDC = pDC->m_hAttribDC;
    }
}

CMemDCCustom::~CMemDCCustom()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        m_hDC = m_hAttribDC = NULL;
    }
}

// ---------------------------------------------------------------- buttons

COddButton::COddButton() : m_bCanBeDefault(FALSE), m_bIsDefault(FALSE), m_nTypeStyle(BS_TYPEMASK) {}

void COddButton::PreSubclassWindow()
{
    UINT type = GetStyle() & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON) {
        m_bIsDefault = TRUE;
        m_bCanBeDefault = TRUE;
        type = BS_PUSHBUTTON;
    } else if (type == BS_PUSHBUTTON) {
        m_bCanBeDefault = TRUE;
    }
    m_nTypeStyle = type;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

LRESULT COddButton::OwnDialogCode(WPARAM wParam, LPARAM lParam)
{
    return CButton::WindowProc(WM_GETDLGCODE, wParam, lParam);
}

LRESULT COddButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BM_SETSTYLE) {
        UINT type = UINT(wParam) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            m_bIsDefault = type == BS_DEFPUSHBUTTON;
        wParam = (wParam & ~WPARAM(BS_TYPEMASK)) | BS_OWNERDRAW;
        return CButton::WindowProc(message, wParam, lParam);
    }
    if (message == WM_GETDLGCODE) {
        LRESULT code = OwnDialogCode(wParam, lParam);
        if (m_nTypeStyle == BS_RADIOBUTTON || m_nTypeStyle == BS_AUTORADIOBUTTON)
            code |= DLGC_RADIOBUTTON;
        else if (m_nTypeStyle == BS_GROUPBOX)
            code = DLGC_STATIC;
        if (m_bCanBeDefault || m_bIsDefault)
            code |= m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
        return code;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

CXButtonXP::CXButtonXP()
    : m_hTheme(NULL), m_bOpenThemePending(TRUE), m_bHot(FALSE), m_hIcon(NULL), m_nIconAlignment(1), m_bToggle(FALSE),
      m_bToggled(FALSE), m_bMouseDown(FALSE), m_bPressedByKey(FALSE), m_bThemesAllowed(TRUE)
{
}

CXButtonXP::~CXButtonXP()
{
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    if (m_hTheme)
        g_xpStyle.CloseThemeData(m_hTheme);
}

void CXButtonXP::SetIconHandle(HICON hIcon, int nAlignment)
{
    if (m_hIcon && m_hIcon != hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    m_nIconAlignment = nAlignment == 2 ? 2 : 1;
    Redraw();
}

void CXButtonXP::SetIconFromResource(UINT nIconID, int nAlignment)
{
    HICON icon = (HICON)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIconID), IMAGE_ICON, 0, 0, 0);
    SetIconHandle(icon, nAlignment);
}

void CXButtonXP::Redraw()
{
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CXButtonXP::SendClicked()
{
    CWnd* parent = GetParent();
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

LRESULT CXButtonXP::OwnDialogCode(WPARAM, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        return 0;
    return DLGC_WANTALLKEYS;
}

LRESULT CXButtonXP::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (wParam == VK_SPACE || wParam == VK_RETURN) {
            if (m_bToggle) {
                m_bToggled = !m_bToggled;
                Redraw();
            } else {
                SendMessage(BM_SETSTATE, TRUE, 0);
                m_bPressedByKey = TRUE;
            }
            if (wParam == VK_RETURN)
                SendClicked();
            return 0;
        }
        break;
    case WM_KEYUP:
        // The key's release ends the press it began.
        if ((wParam == VK_SPACE || wParam == VK_RETURN) && m_bPressedByKey) {
            m_bPressedByKey = FALSE;
            if (wParam == VK_RETURN)
                SendMessage(BM_SETSTATE, FALSE, 0);
        }
        break;
    case WM_LBUTTONDOWN:
        m_bMouseDown = TRUE;
        if (m_bToggle) {
            m_bToggled = !m_bToggled;
            Redraw();
        }
        break;
    case WM_LBUTTONUP: {
        m_bMouseDown = FALSE;
        if (m_bPressedByKey) {
            m_bPressedByKey = FALSE;
            SendMessage(BM_SETSTATE, FALSE, 0);
            SendClicked();
        }
        if (m_bToggle) {
            CRect client;
            GetClientRect(&client);
            CPoint at((short)LOWORD(lParam), (short)HIWORD(lParam));
            if (!client.PtInRect(at)) {
                m_bToggled = !m_bToggled;
                Redraw();
            }
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
        if (m_bToggle) {
            SendMessage(BM_SETSTATE, m_bToggled, 0);
        } else {
            SendMessage(BM_SETSTATE, TRUE, 0);
            m_bPressedByKey = TRUE;
        }
        return 0;
    case WM_THEMECHANGED:
        if (m_hTheme) {
            g_xpStyle.CloseThemeData(m_hTheme);
            m_hTheme = NULL;
        }
        m_bOpenThemePending = TRUE;
        break;
    case WM_MOUSEMOVE: {
        CRect client;
        GetClientRect(&client);
        CPoint at((short)LOWORD(lParam), (short)HIWORD(lParam));
        BOOL hot = client.PtInRect(at);
        if (hot) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 100};
            ::TrackMouseEvent(&track);
        }
        if (hot != m_bHot) {
            m_bHot = hot;
            Redraw();
        }
        break;
    }
    case WM_MOUSELEAVE:
        m_bHot = FALSE;
        Redraw();
        break;
    case WM_ERASEBKGND:
        return TRUE;
    default:
        break;
    }
    return COddButton::WindowProc(message, wParam, lParam);
}

void CXButtonXP::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* target = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (!target)
        return;
    CRect item(lpDrawItemStruct->rcItem);
    CMemDCCustom dc(target, &item);
    CWnd* parent = GetParent();
    CFont* font = parent ? parent->GetFont() : NULL;
    CFont* oldFont = font ? dc.SelectObject(font) : NULL;

    if (m_bOpenThemePending) {
        m_bOpenThemePending = FALSE;
        if (g_xpStyle.IsThemeLibAvailable())
            m_hTheme = g_xpStyle.OpenThemeData(m_hWnd, u"Button");
    }
    UINT state = lpDrawItemStruct->itemState;
    BOOL focused = (state & ODS_FOCUS) != 0;
    BOOL disabled = (state & ODS_DISABLED) != 0;
    BOOL pressed;
    if (m_bToggle)
        pressed = (m_bMouseDown && !m_bHot) ? !m_bToggled : m_bToggled;
    else
        pressed = (state & ODS_SELECTED) != 0;
    BOOL themed = m_hTheme && m_bThemesAllowed && g_xpStyle.IsAppThemed();

    CRect rc = item;
    int themeState = PBS_NORMAL;
    if (themed) {
        // A disabled button draws disabled.
        themeState = disabled ? PBS_DISABLED
                              : pressed ? PBS_PRESSED : m_bHot ? PBS_HOT : focused ? PBS_DEFAULTED : PBS_NORMAL;
        g_xpStyle.DrawThemeBackground(m_hTheme, dc.m_hDC, BP_PUSHBUTTON, themeState, &rc, NULL);
        RECT content;
        if (SUCCEEDED(g_xpStyle.GetThemeBackgroundContentRect(m_hTheme, dc.m_hDC, BP_PUSHBUTTON, themeState, &rc,
                                                              &content)))
            rc = content;
    } else {
        dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
        if (focused && !(m_bToggle && pressed)) {
            ::FrameRect(dc.m_hDC, &rc, (HBRUSH)::GetStockObject(BLACK_BRUSH));
            rc.DeflateRect(1, 1);
        }
        if (m_bToggle) {
            ::DrawEdge(dc.m_hDC, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
        } else if (pressed) {
            dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
            ::FrameRect(dc.m_hDC, &rc, ::GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            RECT frame = rc;
            ::DrawFrameControl(dc.m_hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (m_bHot ? DFCS_HOT : 0));
        }
        if (pressed)
            rc.OffsetRect(1, 1);
    }

    CString text;
    GetWindowText(text);
    CRect textRect = rc;
    if (m_hIcon) {
        int cx = 32, cy = 32;
        ICONINFO info = {};
        if (::GetIconInfo(m_hIcon, &info)) {
            BITMAP bm = {};
            if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof(bm), &bm)) {
                cx = bm.bmWidth;
                cy = bm.bmHeight;
            }
            if (info.hbmColor)
                ::DeleteObject(info.hbmColor);
            if (info.hbmMask)
                ::DeleteObject(info.hbmMask);
        }
        int y = rc.top + (rc.Height() - cy) / 2;
        int x;
        if (text.IsEmpty()) {
            x = rc.left + (rc.Width() - cx) / 2;
        } else if (m_nIconAlignment == 2) {
            x = rc.right - cx - 3;
            textRect.right = x - 1;
        } else {
            x = rc.left + 3;
            textRect.left = x + cx + 1;
        }
        ::DrawStateW(dc.m_hDC, NULL, NULL, (LPARAM)m_hIcon, 0, x, y, cx, cy,
                     DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    }
    if (!text.IsEmpty()) {
        UINT format = DT_SINGLELINE | DT_VCENTER | (m_hIcon ? DT_LEFT : DT_CENTER);
        if (themed) {
            g_xpStyle.DrawThemeText(m_hTheme, dc.m_hDC, BP_PUSHBUTTON, themeState, text, text.GetLength(), format, 0,
                                    &textRect);
        } else {
            dc.SetBkMode(TRANSPARENT);
            if (disabled) {
                CRect light = textRect;
                light.OffsetRect(1, 1);
                dc.SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
                dc.DrawText(text, &light, format);
                dc.SetTextColor(::GetSysColor(COLOR_3DSHADOW));
            } else {
                dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
            }
            dc.DrawText(text, &textRect, format);
        }
    }
    if (focused && !(SendMessage(WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        CRect focus = item;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
}

LRESULT CXButtonXPDropDown::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        CWnd* parent = GetParent();
        if (parent)
            parent->SendMessage(WM_XBUTTONXP_DROPDOWN, 0, 0);
        return 0;
    }
    return CXButtonXP::WindowProc(message, wParam, lParam);
}

LRESULT CEditUpDown::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        CWnd* parent = GetParent();
        if (parent)
            parent->SendMessage(wParam == VK_UP ? WM_EDITUPDOWN_UP : WM_EDITUPDOWN_DOWN, 0, 0);
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------- image lists

BOOL CreateImageListFromBitmap(CImageList& imageList, UINT nBitmapID, int cx, int nGrow, COLORREF crMask,
                               UINT nFlags)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapID))
        return FALSE;
    BITMAP bm = {};
    if (!bitmap.GetBitmap(&bm))
        return FALSE;
    if (!imageList.Create(cx, bm.bmHeight, nFlags | ILC_MASK, 0, nGrow))
        return FALSE;
    imageList.Add(&bitmap, crMask);
    return TRUE;
}
