/*
 * Paints a dialog's background with a solid colour, a bitmap or both. The setters store a brush
 * and a bitmap with its size, then invalidate the window if it exists, so they may also be called
 * before the dialog is created. Drawing happens later: OnEraseBkgnd reads that state for the
 * dialog surface, and OnCtlColor lends the same brush to static controls so they blend in.
 */
#include <afxdialogex.h>

IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialogEx::CDialogEx()
    : m_hBkgrBitmap(nullptr), m_BkgrLocation(BACKGR_TILE), m_bAutoDestroyBmp(FALSE)
{
}

CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_hBkgrBitmap(nullptr), m_BkgrLocation(BACKGR_TILE), m_bAutoDestroyBmp(FALSE)
{
}

CDialogEx::CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : CDialog(lpszTemplateName, pParentWnd), m_hBkgrBitmap(nullptr), m_BkgrLocation(BACKGR_TILE),
      m_bAutoDestroyBmp(FALSE)
{
}

CDialogEx::~CDialogEx()
{
    if (m_bAutoDestroyBmp && m_hBkgrBitmap) ::DeleteObject(m_hBkgrBitmap);
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint)
{
    m_brBkgr.DeleteObject();
    // (COLORREF)-1 means no colour: the old brush is already deleted, so painting falls back to
    // the default face colour.
    if (color != (COLORREF)-1) m_brBkgr.CreateSolidBrush(color);
    if (bRepaint && m_hWnd) Invalidate();
}

void CDialogEx::SetBackgroundImage(HBITMAP hBitmap, BackgroundLocation location, BOOL bAutoDestroy, BOOL bRepaint)
{
    // An owned bitmap is freed when another replaces it, but setting the same handle again must
    // not destroy it.
    if (m_bAutoDestroyBmp && m_hBkgrBitmap && m_hBkgrBitmap != hBitmap) ::DeleteObject(m_hBkgrBitmap);
    m_hBkgrBitmap = hBitmap;
    m_BkgrLocation = location;
    m_bAutoDestroyBmp = bAutoDestroy;
    // The size stays 0 by 0 if the bitmap can't be queried, and OnEraseBkgnd then skips drawing
    // it.
    m_sizeBkgrBitmap = CSize(0, 0);
    BITMAP bm{};
    if (hBitmap && ::GetObjectW(hBitmap, sizeof bm, &bm)) m_sizeBkgrBitmap = CSize(bm.bmWidth, bm.bmHeight);
    if (bRepaint && m_hWnd) Invalidate();
}

BOOL CDialogEx::SetBackgroundImage(UINT uiBmpResId, BackgroundLocation location, BOOL bRepaint)
{
    HBITMAP bmp = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCE(uiBmpResId));
    if (!bmp) return FALSE;
    // The bitmap was loaded here, so ownership passes to the dialog.
    SetBackgroundImage(bmp, location, TRUE, bRepaint);
    return TRUE;
}

BOOL CDialogEx::OnEraseBkgnd(CDC* pDC)
{
    if (!m_brBkgr.GetSafeHandle() && !m_hBkgrBitmap) return CDialog::OnEraseBkgnd(pDC);
    CRect client;
    GetClientRect(&client);
    if (m_brBkgr.GetSafeHandle()) pDC->FillRect(&client, &m_brBkgr);
    else pDC->FillRect(&client, CBrush::FromHandle(::GetSysColorBrush(COLOR_BTNFACE)));
    if (m_hBkgrBitmap && m_sizeBkgrBitmap.cx > 0 && m_sizeBkgrBitmap.cy > 0) {
        CDC mem;
        if (mem.CreateCompatibleDC(pDC)) {
            HGDIOBJ old = mem.SelectObject((HGDIOBJ)m_hBkgrBitmap);
            int w = m_sizeBkgrBitmap.cx, h = m_sizeBkgrBitmap.cy;
            if (m_BkgrLocation == BACKGR_TILE) {
                // Tiles start at the top left; a 250 wide client with a 100 wide bitmap gets them
                // at x = 0, 100 and 200, the last one clipped.
                for (int y = 0; y < client.bottom; y += h)
                    for (int x = 0; x < client.right; x += w) pDC->BitBlt(x, y, w, h, &mem, 0, 0, SRCCOPY);
            } else {
                int x = (m_BkgrLocation == BACKGR_TOPRIGHT || m_BkgrLocation == BACKGR_BOTTOMRIGHT) ? client.right - w : 0;
                int y = (m_BkgrLocation == BACKGR_BOTTOMLEFT || m_BkgrLocation == BACKGR_BOTTOMRIGHT) ? client.bottom - h : 0;
                pDC->BitBlt(x, y, w, h, &mem, 0, 0, SRCCOPY);
            }
            mem.SelectObject(old);
        }
    }
    return TRUE;
}

HBRUSH CDialogEx::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (m_brBkgr.GetSafeHandle() && (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC)) {
        LRESULT reflected = 0;
        // The control gets the first say; its own brush wins over the dialog's.
        if (nCtlColor == CTLCOLOR_STATIC && pWnd && ReflectLastMsg(pWnd->m_hWnd, &reflected))
            return reinterpret_cast<HBRUSH>(reflected);
        pDC->SetBkMode(TRANSPARENT);
        return (HBRUSH)m_brBkgr.GetSafeHandle();
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDialogEx::OnDestroy() { CDialog::OnDestroy(); }
