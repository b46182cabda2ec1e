/*
 * Draws the box model of one element as four nested rectangles and writes its current style values
 * beside them. SetElement holds a reference and invalidates the window; OnPaint hands the client
 * area to Draw, which works out the boxes from the client height and then paints from the outside
 * in, so that each text lands on a box already filled. The first constructor run registers the
 * window class and makes the font that Draw selects.
 */
#include "HTMLLayoutCtrl.h"

#include <atlbase.h>

#include "InspectBrushes.h"

namespace {

const WCHAR kWindowClass[] = u"KST_MFC_HTMLayoutCtrl";

const COLORREF kFrameColor = RGB(130, 135, 144);
const COLORREF kOffsetColor = RGB(248, 203, 156);
const COLORREF kMarginColor = RGB(252, 219, 154);
const COLORREF kBorderColor = RGB(193, 205, 137);
const COLORREF kPaddingColor = RGB(138, 179, 191);

// Each ring lies this far inside the one around it.
const int kRingWidth = 25;

// Made by the first control, kept until the module unloads.
CFont g_layoutFont;

// Counts constructions and is never lowered, so the setup in the constructor runs once even after
// the first control is gone.
LONG g_nControlsConstructed = 0;

// A value of the current style as text; false when the read fails or the
// value is null.
bool ReadValue(IHTMLCurrentStyle* style, HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*getter)(VARIANT*),
               CString& text)
{
    CComVariant value;
    if (FAILED((style->*getter)(&value)) || value.vt == VT_NULL || value.vt == VT_EMPTY)
        return false;
    // A getter may hand back a number, as z-index can, so a value that is not yet a string is
    // converted in place; one that cannot be converted counts as unread.
    if (value.vt != VT_BSTR && FAILED(value.ChangeType(VT_BSTR)))
        return false;
    text = value.bstrVal ? CString(value.bstrVal, int(SysStringLen(value.bstrVal))) : CString();
    return true;
}

bool ReadText(IHTMLCurrentStyle* style, HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*getter)(BSTR*),
              CString& text)
{
    CComBSTR value;
    if (FAILED((style->*getter)(&value)) || !value)
        return false;
    text = CString(value, int(value.Length()));
    return true;
}

// "10px" is written as 10; "auto" stays.
CString WithoutUnit(CString text)
{
    // TrimRight takes a set of characters, not a suffix: a run of p and x at the end goes, while
    // "50%" and "2em" end in other characters and pass unchanged.
    text.TrimRight(u"px");
    return text;
}

struct Ring {
    LPCWSTR label;
    HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*top)(VARIANT*);
    HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*left)(VARIANT*);
    HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*bottom)(VARIANT*);
    HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*right)(VARIANT*);
    COLORREF fill;
    bool dotted;
    bool widths;  // border widths: "medium" is not written
};

// Outermost first: Draw pairs kRings[k - 1] with box[k], so the order here is the nesting order on
// screen. The getters are member pointers so that one loop can read the sides of every ring.
const Ring kRings[] = {
    {u"margin", &IHTMLCurrentStyle::get_marginTop, &IHTMLCurrentStyle::get_marginLeft,
     &IHTMLCurrentStyle::get_marginBottom, &IHTMLCurrentStyle::get_marginRight, kMarginColor, false, false},
    {u"border", &IHTMLCurrentStyle::get_borderTopWidth, &IHTMLCurrentStyle::get_borderLeftWidth,
     &IHTMLCurrentStyle::get_borderBottomWidth, &IHTMLCurrentStyle::get_borderRightWidth, kBorderColor, true, true},
    {u"padding", &IHTMLCurrentStyle::get_paddingTop, &IHTMLCurrentStyle::get_paddingLeft,
     &IHTMLCurrentStyle::get_paddingBottom, &IHTMLCurrentStyle::get_paddingRight, kPaddingColor, false, false},
};

void DrawIn(CDC* pDC, const CString& text, int left, int top, int right, int bottom, UINT format)
{
    // Callers pass a rectangle far larger than the text and let one edge and the flags place it:
    // DT_RIGHT with a right edge of rc.left - 3 ends the text 3 pixels before the box.
    CRect rc(left, top, right, bottom);
    pDC->DrawText(text, &rc, format);
}

// A rectangle filled with `fill` and outlined with the DC's pen, or with a
// dotted black one.
void FillBox(CDC* pDC, const CRect& rc, COLORREF fill, bool dotted)
{
    CBrush brush;
    CPen pen;
    if (!brush.CreateSolidBrush(fill) || (dotted && !pen.CreatePen(PS_DOT, 1, RGB(0, 0, 0))))
        return;
    // The old objects go back before the brush and pen are destroyed at the end of the function,
    // because GDI cannot delete an object that is still selected.
    CBrush* oldBrush = pDC->SelectObject(&brush);
    CPen* oldPen = dotted ? pDC->SelectObject(&pen) : nullptr;
    pDC->Rectangle(rc);
    if (oldPen)
        pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

}  // namespace

IMPLEMENT_DYNAMIC(CHTMLLayoutCtrl, CWnd)

BEGIN_MESSAGE_MAP(CHTMLLayoutCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHTMLLayoutCtrl::CHTMLLayoutCtrl() : m_pElement(nullptr)
{
    if (::InterlockedIncrement(&g_nControlsConstructed) != 1)
        return;
    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // Only a starting procedure: MFC subclasses the window when a control object is attached, and
    // from then on the message map gets the messages.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = GetInspectBrush(INSPECT_BRUSH_WHITE);
    wc.lpszClassName = kWindowClass;
    if (!AfxRegisterClass(&wc))
        AfxThrowResourceException();
    g_layoutFont.CreatePointFont(80, u"Times New Roman");
}

CHTMLLayoutCtrl::~CHTMLLayoutCtrl()
{
    if (m_pElement)
        m_pElement->Release();
}

void CHTMLLayoutCtrl::SetElement(IHTMLElement* pElement)
{
    // Taken before the old one goes, in case they are the same.
    if (pElement)
        pElement->AddRef();
    if (m_pElement)
        m_pElement->Release();
    m_pElement = pElement;
    if (m_hWnd)
        InvalidateRect(NULL, TRUE);
}

BOOL CHTMLLayoutCtrl::OnEraseBkgnd(CDC* pDC) { return CWnd::OnEraseBkgnd(pDC); }

void CHTMLLayoutCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    Draw(&dc, rcClient);
}

void CHTMLLayoutCtrl::Draw(CDC* pDC, const CRect& rcClient)
{
    // Without a style the boxes and their labels are still drawn; only the style values are left
    // out.
    CComPtr<IHTMLCurrentStyle> style;
    if (m_pElement) {
        CComQIPtr<IHTMLElement2> element2(m_pElement);
        if (!element2 || FAILED(element2->get_currentStyle(&style)))
            style.Release();
    }

    // Clip, font and background mode are the caller's again afterwards.
    int saved = pDC->SaveDC();

    CRect rcInner(rcClient);
    pDC->Draw3dRect(rcInner, kFrameColor, kFrameColor);
    rcInner.DeflateRect(1, 1);
    pDC->IntersectClipRect(rcInner);
    if (g_layoutFont.GetSafeHandle())
        pDC->SelectObject(&g_layoutFont);
    pDC->SetBkMode(TRANSPARENT);

    // f is the height of box[3], the innermost box drawn; each ring adds 50, so box[0] is f + 150
    // high. Taking off 222 leaves 36 pixels above and below for the outer texts. A client height
    // of 300 gives f = 78 and a box[0] of 228; below 236 f stays at 14, above 316 at 94.
    int f = rcClient.Height() - 222;
    if (f < 14)
        f = 14;
    else if (f > 94)
        f = 94;
    CPoint center = rcInner.CenterPoint();
    CRect box[5];
    box[0].SetRect(center.x - 122, center.y - f / 2 - 75, center.x + 122, center.y + f / 2 + 75);
    for (int k = 1; k < 5; ++k) {
        box[k] = box[k - 1];
        box[k].DeflateRect(kRingWidth, kRingWidth);
    }

    pDC->TextOut(box[0].left - 22, box[0].top - 23, CString(u"offset"));
    if (m_pElement) {
        CString text;
        LONG offset = 0;
        if (SUCCEEDED(m_pElement->get_offsetTop(&offset))) {
            text.Format(u"%d", int(offset < 0 ? 0 : offset));
            DrawIn(pDC, text, rcInner.left, box[0].top - 23, rcInner.right, rcInner.bottom, DT_CENTER | DT_TOP);
        }
        if (SUCCEEDED(m_pElement->get_offsetLeft(&offset))) {
            text.Format(u"%d", int(offset < 0 ? 0 : offset));
            DrawIn(pDC, text, rcInner.left, rcInner.top, box[0].left - 3, rcInner.bottom,
                   DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }

    if (style) {
        CString value, line;
        if (ReadText(style, &IHTMLCurrentStyle::get_display, value) && !value.IsEmpty()) {
            line.Format(u"display: %s", value.GetString());
            pDC->TextOut(box[0].left - 22, box[0].bottom + 2, line);
        }
        if (ReadText(style, &IHTMLCurrentStyle::get_position, value) && !value.IsEmpty()) {
            line.Format(u"position: %s", value.GetString());
            pDC->TextOut(box[0].right - 22, box[0].bottom + 2, line);
        }
        if (ReadValue(style, &IHTMLCurrentStyle::get_zIndex, value) && !value.IsEmpty()) {
            line.Format(u"z-index: %s", value.GetString());
            pDC->TextOut(box[0].right - 22, box[0].bottom + 18, line);
        }
    }

    // Filled before the loop, since the margin label and values lie in the band between box[0] and
    // box[1] and would otherwise be painted over.
    FillBox(pDC, box[0], kOffsetColor, true);

    for (int k = 1; k <= 3; ++k) {
        const Ring& ring = kRings[k - 1];
        const CRect& rc = box[k];
        pDC->TextOut(rc.left - 22, rc.top - 23, CString(ring.label));
        if (style) {
            CString value;
            // Leaves the text of one side in value for the draw call that follows, and returns
            // false when there is nothing to write.
            auto side = [&](HRESULT (STDMETHODCALLTYPE IHTMLCurrentStyle::*getter)(VARIANT*)) {
                if (!ReadValue(style, getter, value))
                    return false;
                value = WithoutUnit(value);
                return !(ring.widths && value.CompareNoCase(u"medium") == 0);
            };
            if (side(ring.top))
                DrawIn(pDC, value, rcInner.left, rc.top - 23, rcInner.right, rcInner.bottom, DT_CENTER | DT_TOP);
            if (side(ring.left))
                DrawIn(pDC, value, rcInner.left, rcInner.top, rc.left - 3, rcInner.bottom,
                       DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            if (side(ring.bottom))
                DrawIn(pDC, value, rcInner.left, rcInner.top, rcInner.right, rc.bottom + 24,
                       DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
            // Right-aligned to just inside the enclosing box, so a long value grows back towards
            // the ring; the fill below covers the part that reaches into it.
            if (side(ring.right))
                DrawIn(pDC, value, rcInner.left, rcInner.top, rc.right + 24, rcInner.bottom,
                       DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        FillBox(pDC, rc, ring.fill, ring.dotted);
    }

    CString width, height;
    if (style && ReadValue(style, &IHTMLCurrentStyle::get_width, width) &&
        ReadValue(style, &IHTMLCurrentStyle::get_height, height)) {
        width = WithoutUnit(width);
        height = WithoutUnit(height);
        // A dimension that is auto is left out beside one that is not: "100px" and "auto" give "w
        // = 100", while "100px" and "40px" give "100 x 40".
        bool autoWidth = width.CompareNoCase(u"auto") == 0;
        bool autoHeight = height.CompareNoCase(u"auto") == 0;
        CString size;
        if (!autoWidth && !autoHeight)
            size.Format(u"%s x %s", width.GetString(), height.GetString());
        else if (!autoWidth)
            size.Format(u"w = %s", width.GetString());
        else if (!autoHeight)
            size.Format(u" h = %s", height.GetString());
        else
            size = u"auto";
        CRect rc(rcInner);
        pDC->DrawText(size, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

    pDC->RestoreDC(saved);
}
