/*
 * Lays a see-through popup over one element of a browser page, with margin, border, padding and
 * content in separate colours, and puts a tooltip near it. ShowElement passes one rectangle
 * through the steps: AddFrameOffsets moves it into the outer page's coordinates, ComputeBoxes
 * scales it and grows it to the margin box, BuildTooltipText words it and PlaceOverlay turns it
 * into screen coordinates. Ring widths and view rectangle stay in members, from which OnPaint
 * draws later. CreateOverlay has to come first, since it makes both windows.
 */
#include "HighlightElementWnd.h"

#include <atlbase.h>
#include <oleidl.h>
#include <servprov.h>
#include <shlguid.h>

#include "InspectBrushes.h"
#include "Utilities.h"

namespace {

const TCHAR kOverlayClass[] = u"KST_MFC_HTMLHIGHLIGHTELEMENTWND";
const int kEditorDefaultStyle = 32;

// Overlays constructed in the process; the first registers the class.
LONG g_overlaysMade = 0;

// Takes over the BSTR: it is copied and freed here, so the caller must not use or free it
// afterwards. Null gives an empty string.
CString TakeText(BSTR text)
{
    CString s(text ? text : u"");
    SysFreeString(text);
    return s;
}

// A computed length in whole pixels: the text without its trailing "p" and
// "x" characters, read as a signed decimal up to the first other character;
// 0 for anything unreadable ("auto", "medium", "").
int ReadPixels(IHTMLCSSStyleDeclaration* style, LPCWSTR property)
{
    BSTR name = SysAllocString(property);
    BSTR value = nullptr;
    HRESULT hr = style->getPropertyValue(name, &value);
    SysFreeString(name);
    if (FAILED(hr) || !value)
        return 0;
    CString text = TakeText(value);
    text.TrimRight(u"px");
    LPCWSTR p = text;
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    long long n = 0;
    for (; *p >= u'0' && *p <= u'9' && n < 0x7FFFFFFF; ++p)
        n = n * 10 + (*p - u'0');
    return static_cast<int>(negative ? -n : n);
}

// MulDiv rounds to the nearest whole number: 5 at 150 percent is 7.5 and becomes 8.
int Scaled(int value, int zoomPercent) { return zoomPercent == 100 ? value : MulDiv(value, zoomPercent, 100); }

// The class attribute as a selector suffix: blanks become dots and a run of
// dots one dot.
CString ClassSuffix(CString classes)
{
    // Trimmed first so that no dot ends up at either end: "btn  big " becomes "btn.big", and the
    // caller puts the leading dot before it.
    classes.Trim();
    CString out;
    for (int i = 0; i < classes.GetLength(); ++i) {
        WCHAR c = classes[i] == u' ' ? u'.' : classes[i];
        if (c == u'.' && !out.IsEmpty() && out[out.GetLength() - 1] == u'.')
            continue;
        out += c;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The tooltip

CDialogHighlightTooltip::CDialogHighlightTooltip() : CDialogEx(IDD) {}

void CDialogHighlightTooltip::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TOOLTIP_EDITOR, m_editor);
}

BOOL CDialogHighlightTooltip::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_editor to its window; the editor calls
    // below need that window, so they must come after it.
    CDialogEx::OnInitDialog();
    m_editor.Initialize(FALSE, FALSE, 0);
    m_editor.SetHScrollBar(FALSE);
    m_editor.SetVScrollBar(FALSE);
    m_editor.SetMarginWidthN(0, 0);
    m_editor.SetMarginWidthN(1, 0);
    m_editor.SetCaretWidth(0);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The overlay

IMPLEMENT_DYNAMIC(CHightLightElementWnd, CWnd)

BEGIN_MESSAGE_MAP(CHightLightElementWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHightLightElementWnd::CHightLightElementWnd()
    : m_pElement(nullptr), m_pBrowser(nullptr), m_rcView(0, 0, 0, 0), m_nBorderMetric(0),
      m_rcMarginWidths(0, 0, 0, 0), m_rcBorderWidths(0, 0, 0, 0), m_rcPaddingWidths(0, 0, 0, 0)
{
    if (InterlockedIncrement(&g_overlaysMade) == 1) {
        WNDCLASS wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = AfxGetInstanceHandle();
        // Must stay the same colour as the colour key in CreateOverlay. Whatever OnPaint leaves
        // unfilled keeps this background and is invisible only because the two agree.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kOverlayClass;
        if (!AfxRegisterClass(&wc))
            AfxThrowResourceException();
    }
}

CHightLightElementWnd::~CHightLightElementWnd()
{
    if (m_pElement)
        m_pElement->Release();
    if (m_pBrowser)
        m_pBrowser->Release();
}

BOOL CHightLightElementWnd::CreateOverlay(HWND owner)
{
    // A layered window with WS_EX_TRANSPARENT lets mouse input through to the page beneath. It
    // starts hidden and without size; PlaceOverlay gives it both place and size.
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, kOverlayClass, nullptr, WS_POPUP, 0, 0, 0, 0, owner, nullptr))
        return FALSE;
    // Black, the class background, is not shown; the rings are, at 150 of 255.
    ::SetLayeredWindowAttributes(m_hWnd, RGB(0, 0, 0), 150, LWA_ALPHA | LWA_COLORKEY);
    // Without its editor class the tooltip cannot be made; the boxes are
    // still shown.
    if (m_tooltip.Create(CDialogHighlightTooltip::IDD, this))
        m_tooltip.SetBackgroundColor(RGB(255, 255, 194));
    m_nBorderMetric = GetSystemMetrics(SM_CXBORDER);
    return TRUE;
}

void CHightLightElementWnd::HideAll()
{
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.ShowWindow(SW_HIDE);
}

BOOL CHightLightElementWnd::ShowElement(IHTMLElement* element, IWebBrowser2* browser, int zoomPercent)
{
    // Position, zoom and browser are taken only when the element pointer changes; a repeated call
    // for the element already held does nothing. Passing null in between hides the overlay and
    // makes the next call measure again.
    if (element == m_pElement)
        return TRUE;
    // The new references are taken before the old ones are released, because the browser is often
    // the same object and might otherwise lose its last reference.
    if (element)
        element->AddRef();
    if (browser)
        browser->AddRef();
    if (m_pElement)
        m_pElement->Release();
    if (m_pBrowser)
        m_pBrowser->Release();
    m_pElement = element;
    m_pBrowser = browser;
    if (!element) {
        HideAll();
        return TRUE;
    }

    CComPtr<IDispatch> documentDispatch;
    CComPtr<IHTMLDocument2> document;
    CComPtr<IHTMLElement2> element2;
    if (FAILED(element->get_document(&documentDispatch)) || !documentDispatch ||
        FAILED(documentDispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) ||
        !document || FAILED(element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&element2))) ||
        !element2)
        return FALSE;
    CComPtr<IHTMLRect> bounds;
    LONG left = 0, top = 0, right = 0, bottom = 0;
    if (FAILED(element2->getBoundingClientRect(&bounds)) || !bounds || FAILED(bounds->get_top(&top)) ||
        FAILED(bounds->get_left(&left)) || FAILED(bounds->get_bottom(&bottom)) || FAILED(bounds->get_right(&right)))
        return FALSE;
    // A rectangle of four zeros means the element has no box on the page, as with display: none,
    // so there is nothing to outline.
    if (!left && !top && !right && !bottom) {
        HideAll();
        return TRUE;
    }

    // Used only for the position line of the tooltip. If a step below fails it stays at zero and
    // the overlay is still shown.
    POINT scroll = {0, 0};
    CComPtr<IHTMLDocument3> document3;
    CComPtr<IHTMLElement> root;
    CComPtr<IHTMLElement2> root2;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document3))) &&
        document3 && SUCCEEDED(document3->get_documentElement(&root)) && root &&
        SUCCEEDED(root->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&root2))) && root2) {
        LONG x = 0, y = 0;
        if (SUCCEEDED(root2->get_scrollLeft(&x)) && SUCCEEDED(root2->get_scrollTop(&y)))
            scroll = {x, y};
    }

    RECT rect = {left, top, right, bottom};
    // The order matters. Frame offsets are in unzoomed page units, so they are added before
    // ComputeBoxes scales the rectangle; the tooltip text needs the zoomed margin box, but before
    // PlaceOverlay adds the screen origin of the view.
    AddFrameOffsets(rect, document);
    ComputeBoxes(rect, zoomPercent);
    int tipWidth = 0, tipHeight = 0;
    BuildTooltipText(rect, scroll, zoomPercent, tipWidth, tipHeight);
    PlaceOverlay(rect, tipWidth, tipHeight);
    return TRUE;
}

// Climbs from the element's document to the page of m_pBrowser, adding the position of each frame
// on the way: an element at (10, 20) in a frame at (100, 50) comes out at (110, 70). A document
// already shown by m_pBrowser needs no shift. When a step of the climb fails, the offsets added so
// far remain. IsEqualObject compares COM identity, which plain pointers to different interfaces
// would not show.
void CHightLightElementWnd::AddFrameOffsets(RECT& rect, IHTMLDocument2* document)
{
    CComPtr<IHTMLDocument2> current(document);
    while (current) {
        CComPtr<IServiceProvider> services;
        CComPtr<IWebBrowser2> shownBy;
        if (FAILED(current->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) ||
            !services ||
            FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&shownBy))) ||
            !shownBy || shownBy.IsEqualObject(m_pBrowser))
            return;
        CComPtr<IDispatch> parent;
        CComPtr<IOleContainer> container;
        CComPtr<IEnumUnknown> embeddings;
        if (FAILED(shownBy->get_Parent(&parent)) || !parent ||
            FAILED(parent->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))) || !container ||
            FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, &embeddings)) || !embeddings)
            return;
        for (;;) {
            CComPtr<IUnknown> item;
            ULONG fetched = 0;
            if (embeddings->Next(1, &item, &fetched) != S_OK || !item)
                break;
            CComPtr<IWebBrowser2> frame;
            CComPtr<IDispatch> frameDocument;
            // The container also lists embedded objects that are not frames. Only the one whose
            // document is the current one gives the offset; the others are passed over.
            if (FAILED(item->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame))) || !frame ||
                FAILED(frame->get_Document(&frameDocument)) || !frameDocument ||
                !frameDocument.IsEqualObject(current))
                continue;
            CComPtr<IHTMLElement2> frameElement;
            CComPtr<IHTMLRect> frameRect;
            LONG left = 0, top = 0;
            if (SUCCEEDED(item->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&frameElement))) &&
                frameElement && SUCCEEDED(frameElement->getBoundingClientRect(&frameRect)) && frameRect &&
                SUCCEEDED(frameRect->get_top(&top)) && SUCCEEDED(frameRect->get_left(&left)))
                OffsetRect(&rect, left, top);
            break;
        }
        CComPtr<IHTMLDocument2> containing;
        // A failed query leaves containing null, which ends the climb.
        parent->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&containing));
        current = containing;
    }
}

void CHightLightElementWnd::ComputeBoxes(RECT& rect, int zoomPercent)
{
    // The rectangle is scaled before the margins are added, as those arrive already scaled. At 150
    // percent a left edge of 30 becomes 45, and a left margin of 10 becomes 15 and moves it to 30.
    if (zoomPercent != 100) {
        rect.left = MulDiv(rect.left, zoomPercent, 100);
        rect.top = MulDiv(rect.top, zoomPercent, 100);
        rect.right = MulDiv(rect.right, zoomPercent, 100);
        rect.bottom = MulDiv(rect.bottom, zoomPercent, 100);
    }
    CComPtr<IHTMLCSSStyleDeclaration> style;
    if (!GetComputedStyleDeclaration(m_pElement, &style)) {
        // The widths of the element shown before must not remain, or OnPaint would draw them here;
        // with empty ones the whole box is painted as content.
        m_rcMarginWidths.SetRectEmpty();
        m_rcBorderWidths.SetRectEmpty();
        m_rcPaddingWidths.SetRectEmpty();
        return;
    }
    SetMarginWidths(ReadPixels(style, u"margin-top"), ReadPixels(style, u"margin-left"),
                    ReadPixels(style, u"margin-bottom"), ReadPixels(style, u"margin-right"), zoomPercent);
    // Grows the border box to the margin box, which is the size the window gets. A negative margin
    // moves its edge inwards, and OnPaint draws no strip for it.
    rect.top -= m_rcMarginWidths.top;
    rect.left -= m_rcMarginWidths.left;
    rect.bottom += m_rcMarginWidths.bottom;
    rect.right += m_rcMarginWidths.right;
    // The bounding rectangle is the border box: these rings lie inside it.
    SetBorderWidths(ReadPixels(style, u"border-top-width"), ReadPixels(style, u"border-left-width"),
                    ReadPixels(style, u"border-bottom-width"), ReadPixels(style, u"border-right-width"), zoomPercent);
    SetPaddingWidths(ReadPixels(style, u"padding-top"), ReadPixels(style, u"padding-left"),
                     ReadPixels(style, u"padding-bottom"), ReadPixels(style, u"padding-right"), zoomPercent);
}

// The CRect serves as four separate widths, not as an area. Arguments come in the order top, left,
// bottom, right, while SetRect wants left, top, right, bottom.
void CHightLightElementWnd::SetMarginWidths(int top, int left, int bottom, int right, int zoomPercent)
{
    m_rcMarginWidths.SetRect(Scaled(left, zoomPercent), Scaled(top, zoomPercent), Scaled(right, zoomPercent),
                             Scaled(bottom, zoomPercent));
}

void CHightLightElementWnd::SetBorderWidths(int top, int left, int bottom, int right, int zoomPercent)
{
    m_rcBorderWidths.SetRect(Scaled(left, zoomPercent), Scaled(top, zoomPercent), Scaled(right, zoomPercent),
                             Scaled(bottom, zoomPercent));
}

void CHightLightElementWnd::SetPaddingWidths(int top, int left, int bottom, int right, int zoomPercent)
{
    m_rcPaddingWidths.SetRect(Scaled(left, zoomPercent), Scaled(top, zoomPercent), Scaled(right, zoomPercent),
                              Scaled(bottom, zoomPercent));
}

// Words the tooltip and measures it, giving for example "DIV#main.btn.big 120px × 40px" as the
// first line. As ComputeBoxes has already run, size and position are those of the margin box at
// the current zoom; adding the scroll offset makes the position relative to the document instead
// of the view.
void CHightLightElementWnd::BuildTooltipText(const RECT& rect, POINT scroll, int zoomPercent, int& tipWidth,
                                             int& tipHeight)
{
    CString name;
    BSTR text = nullptr;
    if (SUCCEEDED(m_pElement->get_tagName(&text)))
        name = TakeText(text);
    text = nullptr;
    if (SUCCEEDED(m_pElement->get_id(&text))) {
        CString id = TakeText(text);
        if (!id.IsEmpty())
            name.AppendFormat(u"#%s", static_cast<LPCWSTR>(id));
    }
    text = nullptr;
    if (SUCCEEDED(m_pElement->get_className(&text))) {
        CString classes = ClassSuffix(TakeText(text));
        if (!classes.IsEmpty())
            name.AppendFormat(u".%s", static_cast<LPCWSTR>(classes));
    }
    CString lines[2];
    lines[0].Format(u"%s %dpx \u00D7 %dpx", static_cast<LPCWSTR>(name), static_cast<int>(rect.right - rect.left),
                    static_cast<int>(rect.bottom - rect.top));
    // The rectangle is in screen pixels at the zoom, so the scroll offset is
    // scaled the same way.
    lines[1].Format(u"Position: x:%dpx y:%dpx", static_cast<int>(rect.left + Scaled(scroll.x, zoomPercent)),
                    static_cast<int>(rect.top + Scaled(scroll.y, zoomPercent)));

    // Stays zero when the tooltip could not be made; PlaceOverlay then places only the overlay.
    tipWidth = tipHeight = 0;
    if (!m_tooltip.m_editor.GetSafeHwnd())
        return;
    CKSTEditor& editor = m_tooltip.m_editor;
    editor.SetContent(lines[0] + u"\r\n" + lines[1], EDITOR_LANGUAGE_TAG_INFO, FALSE, TRUE, RGB(255, 255, 255));
    int widest = 0;
    for (const CString& line : lines)
        widest = std::max(widest, editor.TextWidthW(kEditorDefaultStyle, line));
    int width = widest + editor.GetMarginLeft() + editor.GetMarginRight() + 2 * m_nBorderMetric;
    int height = editor.TextHeight(0) * 2;
    editor.MoveWindow(3, 2, width, height);
    tipWidth = width + 6;
    tipHeight = height + 6;
}

BOOL CHightLightElementWnd::PlaceOverlay(RECT& rect, int tipWidth, int tipHeight)
{
    HWND view = nullptr;
    if (!GetDocumentWindowHandle(m_pBrowser, view))
        return FALSE;
    ::GetWindowRect(view, &m_rcView);
    // From here on the rectangle is in screen coordinates, like m_rcView, so the two can be
    // compared directly.
    OffsetRect(&rect, m_rcView.left, m_rcView.top);
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    RECT shown;
    // SW_SHOWNA shows the window without activating it, so the focus stays where it was. For an
    // element scrolled out of view an overlay already visible stays so, but OnPaint fills nothing
    // there.
    if (IntersectRect(&shown, &rect, &m_rcView))
        ShowWindow(SW_SHOWNA);

    int y;
    // Below the element if the tooltip fits with a gap of 4, otherwise above it. In a view from 0
    // to 600 with a tooltip 40 high, a bottom edge of 500 gives y = 504; an element from 530 to
    // 570 gives 486. If that would lie above the view, as with an element that fills it, the
    // tooltip goes 4 pixels below the view's top.
    if (rect.bottom < m_rcView.bottom - tipHeight - 4) {
        y = rect.bottom + 4;
        if (y < m_rcView.top)
            y = m_rcView.top + 4;
    } else {
        y = rect.top - tipHeight - 4;
        if (y < m_rcView.top)
            y = m_rcView.top + 4;
        else if (rect.top > m_rcView.bottom)
            y = m_rcView.bottom - tipHeight - 4;
    }
    int x = rect.left;
    // Pushed left to end at the view's right edge: with a view from 0 to 800 and a width of 200,
    // an element at 700 gives x = 600. The left test comes last and so wins for an element that
    // starts before the view.
    if (rect.left + tipWidth > m_rcView.right)
        x = m_rcView.right - tipWidth;
    if (rect.left < m_rcView.left)
        x = m_rcView.left;
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.SetWindowPos(nullptr, x, y, tipWidth, tipHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

void CHightLightElementWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect visible;
    CRect window;
    GetWindowRect(&window);
    // The overlay can be larger than the view, so painting is cut to the part both share;
    // otherwise it would cover the browser's toolbars. Both rectangles are in screen coordinates
    // here and the result is converted afterwards.
    if (!visible.IntersectRect(&window, &m_rcView))
        return;
    ScreenToClient(&visible);

    auto fill = [&](const CRect& part, InspectBrush brush) {
        CRect shown;
        if (shown.IntersectRect(&part, &visible))
            ::FillRect(dc.GetSafeHdc(), &shown, GetInspectBrush(brush));
    };
    struct Ring {
        const CRect& widths;
        InspectBrush brush;
    } rings[] = {{m_rcMarginWidths, INSPECT_BRUSH_MARGIN},
                 {m_rcBorderWidths, INSPECT_BRUSH_BORDER},
                 {m_rcPaddingWidths, INSPECT_BRUSH_PADDING}};
    CRect rest;
    GetClientRect(&rest);
    // Outermost ring first, as each one takes its strips off rest and leaves the next ring's outer
    // edge. Top and bottom take the full width, left and right only the height between them: 10 on
    // every side of 200 x 100 gives two strips of 200 x 10, two of 10 x 80, and a rest of 180 x
    // 80.
    for (const Ring& ring : rings) {
        const CRect& w = ring.widths;
        if (w.top > 0) {
            fill(CRect(rest.left, rest.top, rest.right, rest.top + w.top), ring.brush);
            rest.top += w.top;
        }
        if (w.bottom > 0) {
            fill(CRect(rest.left, rest.bottom - w.bottom, rest.right, rest.bottom), ring.brush);
            rest.bottom -= w.bottom;
        }
        if (w.left > 0) {
            fill(CRect(rest.left, rest.top, rest.left + w.left, rest.bottom), ring.brush);
            rest.left += w.left;
        }
        if (w.right > 0) {
            fill(CRect(rest.right - w.right, rest.top, rest.right, rest.bottom), ring.brush);
            rest.right -= w.right;
        }
    }
    fill(rest, INSPECT_BRUSH_CONTENT);
}

void CHightLightElementWnd::OnDestroy()
{
    // The handle is tested because CreateOverlay carries on when the tooltip cannot be made.
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.DestroyWindow();
    CWnd::OnDestroy();
}
