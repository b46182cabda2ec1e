/*
 * Wraps GDI handles and device contexts in objects whose destructors free what they hold. A handle
 * enters through Attach, which refuses null and so turns a failed create call into FALSE, and
 * leaves through Detach, which empties the wrapper. FromHandle hands out a wrapper from a
 * per-thread map instead, and that pointer lasts only until AfxDeleteGdiTempMaps runs. A CDC draws
 * through m_hDC and reads origins and text sizes through m_hAttribDC, which Attach sets to the
 * same handle. The window DC classes detach before the base destructor runs, since their handles
 * are released and not deleted.
 */
#include <cstdlib>
#include <unordered_map>

#include <afxwin.h>

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// Temporary wrappers for handles the program did not wrap itself; each
// thread deletes its own when idle. They never delete the handle.
namespace {

struct GdiTemps {
    std::unordered_map<HGDIOBJ, CGdiObject*> objects;
    std::unordered_map<HDC, CDC*> dcs;
    void Clear()
    {
        // The map is moved out first, so a FromHandle call made during the loop would fill a fresh
        // map and not disturb the iteration.
        auto objs = std::move(objects);
        objects.clear();
        for (auto& [h, o] : objs) {
            // Without this the destructor would call DeleteObject on a handle that belongs to
            // other code.
            o->m_hObject = nullptr;
            delete o;
        }
        auto d = std::move(dcs);
        dcs.clear();
        for (auto& [h, dc] : d) {
            dc->m_hDC = dc->m_hAttribDC = nullptr;
            delete dc;
        }
    }
    ~GdiTemps() { Clear(); }
};
thread_local GdiTemps t_gdi;

}  // namespace

// Other threads keep their temporary wrappers, since the maps are thread_local.
void AfxDeleteGdiTempMaps() { t_gdi.Clear(); }

CGdiObject::~CGdiObject() { DeleteObject(); }

// Two calls for one handle on the same thread give the same pointer while the map lives. The
// wrapper is a plain CGdiObject, whatever kind of handle it holds.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject) return nullptr;
    auto it = t_gdi.objects.find(hObject);
    if (it != t_gdi.objects.end()) return it->second;
    CGdiObject* o = new CGdiObject;
    o->m_hObject = hObject;
    t_gdi.objects.emplace(hObject, o);
    return o;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject) return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    // Detach runs first, so the wrapper is empty afterwards even when the system call fails.
    return ::DeleteObject(Detach());
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    // A constructor cannot return FALSE, so a null pen becomes an exception. Nothing is held at
    // that point, and the base destructor frees nothing.
    if (!Attach(::CreatePen(nPenStyle, nWidth, crColor))) AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor)
{
    if (!Attach(::CreateSolidBrush(crColor))) AfxThrowResourceException();
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle())); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // The height is still in tenths of a point here; CreatePointFontIndirect turns it into pixels.
    lf.lfHeight = nPointSize;
    if (lpszFaceName) {
        int i = 0;
        // Copies at most LF_FACESIZE - 1 characters so that the terminator fits; a longer face
        // name is cut, not refused.
        for (; i < LF_FACESIZE - 1 && lpszFaceName[i]; ++i) lf.lfFaceName[i] = lpszFaceName[i];
        lf.lfFaceName[i] = 0;
    }
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    LOGFONT lf = *lpLogFont;
    HDC hDC = pDC ? pDC->m_hAttribDC : nullptr;
    int dpi = hDC ? ::GetDeviceCaps(hDC, LOGPIXELSY) : 0;
    // Without a DC, or with one that reports no resolution, 96 dots per inch is assumed.
    if (dpi <= 0) dpi = 96;
    // Tenths of a point to a character height in pixels.
    int pixels = (int)(((long long)dpi * lf.lfHeight + 360) / 720);
    // A negative lfHeight asks GDI for a character height, a positive one for a cell height. For
    // 80 tenths at 96 dpi, (96 * 80 + 360) / 720 gives 11, the 360 rounding 10.67 to the nearest
    // pixel, so lfHeight becomes -11.
    lf.lfHeight = -std::abs(pixels);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const
{
    // Reads the size stored by SetBitmapDimensionEx, which GDI keeps apart from the width and
    // height in pixels. A bitmap that never had one set gives 0 by 0.
    SIZE size{0, 0};
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
    return CSize(size);
}

// ---------------------------------------------------------------------------
// Device contexts

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE) {}

CDC::~CDC()
{
    // DeleteDC suits DCs that were created. A subclass that got its handle from a window must
    // detach it in its own destructor, which runs before this one.
    if (m_hDC) ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC)
{
    if (!hDC) return nullptr;
    auto it = t_gdi.dcs.find(hDC);
    if (it != t_gdi.dcs.end()) return it->second;
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = hDC;
    t_gdi.dcs.emplace(hDC, dc);
    return dc;
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

CPen* CDC::SelectObject(CPen* pPen) { return CPen::FromHandle((HPEN)::SelectObject(m_hDC, pPen->GetSafeHandle())); }
CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, pBrush->GetSafeHandle()));
}
CFont* CDC::SelectObject(CFont* pFont) { return CFont::FromHandle((HFONT)::SelectObject(m_hDC, pFont->GetSafeHandle())); }
CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, pBitmap->GetSafeHandle()));
}
// The region becomes the clip region and GDI works on a copy of it, so pRgn may be deleted
// afterwards. The result is a region complexity code, not a previous object.
int CDC::SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
// The result stands for the object selected before. Select it back before deleting pObject, and
// before the temporary map is cleared.
CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->GetSafeHandle()));
}
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Stays at 0, 0 if the call fails, so the caller gets a defined point. The other origin and
    // position methods below work the same way.
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &p);
    return CPoint(p);
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
    return CPoint(old);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetWindowOrg() const
{
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hAttribDC, &p);
    return CPoint(p);
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hAttribDC, &p);
    return CPoint(p);
}

// Leaves the DC's background colour set to clr, which later opaque text drawing will show.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    HBRUSH brush = ::CreateSolidBrush(clr);
    ::FillRect(m_hDC, lpRect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// Draws a one pixel frame from four thin fills. For a 10 by 6 box at 0, 0 the top covers x 0 to 8
// and the left y 0 to 4, while the right column and bottom row run full length, so the top right
// and bottom left corners take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
{
    return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush)
{
    // DST_ICON tells DrawStateW that the LPARAM is an icon handle.
    return ::DrawStateW(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, pt.x, pt.y, size.cx, size.cy,
                        nFlags | DST_ICON);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hAttribDC, lpszString, nCount, &size);
    return CSize(size);
}

int CDC::GetTextFace(CString& rString) const
{
    // Makes room for a full face name; ReleaseBuffer then cuts the string at the terminator.
    LPWSTR buf = rString.GetBuffer(LF_FACESIZE);
    int n = ::GetTextFaceW(m_hAttribDC, LF_FACESIZE, buf);
    rString.ReleaseBuffer();
    return n;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->GetSafeHwnd())
{
    // Without a drawing layer BeginPaint gives no DC; drawing then does
    // nothing rather than fail the handler.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the handle back, so it is dropped here to keep ~CDC from passing
    // it to DeleteDC.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC()
{
    // Detaching empties the base class, and the copy in h goes back to the window it came from. If
    // GetDC gave nothing, h is null and nothing is released.
    HDC h = Detach();
    if (h) ::ReleaseDC(m_hWnd, h);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC()
{
    HDC h = Detach();
    if (h) ::ReleaseDC(m_hWnd, h);
}
