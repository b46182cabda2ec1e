// The element highlight over real pages of the browser stand-in: where the
// overlay goes, what it paints and what its tooltip says.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <afxwin.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>

#include <kestrel/browser.h>
#include <kestrel/scintilla_window.h>
#include <kestrel/utf.h>

#include "Harness.h"
#include "HighlightElementWnd.h"
#include "OwnLexers.h"
#include "Utilities.h"

namespace {

const COLORREF kMargin = 0x6BB2F6, kBorder = 0x99E5FF, kPadding = 0x7DC493, kContent = 0xDCA86F;

// #ring: margin 10, border 2, padding 5 around 100 x 50; #x: a bare 100 x 50
// box with a messy class attribute, 20 pixels down.
const char kPage[] =
    "<html><body style=\"margin:0\">"
    "<div id=\"pad\" style=\"height:20px\"></div>"
    "<div id=\"x\" class=\"  a   b  \" style=\"width:100px;height:50px\"></div>"
    "<div id=\"ring\" style=\"margin:10px;border-width:2px;border-style:solid;padding:5px;"
    "width:100px;height:50px\"></div>"
    "<div id=\"neg\" style=\"margin-top:-4px;margin-left:8px;border-width:2px;border-style:solid;"
    "width:60px;height:30px\"></div>"
    "</body></html>";

std::string g_root;

class HighlightOverlay : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_root = harness::FreshStateRoot();
        static const bool registered = [] {
            LinkOwnLexers();
            return Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
        }();
        ASSERT_TRUE(registered);
        std::ofstream(g_root + "/page.html", std::ios::binary) << kPage;
    }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        overlay.reset();
        for (IUnknown* u : held)
            u->Release();
        held.clear();
        if (browser) {
            browser->Quit();
            browser->Release();
        }
        if (parent)
            DestroyWindow(parent);
        CoUninitialize();
    }

    // The page in a browser at (100, 50) on the screen and an overlay owned
    // by its document window.
    void Open(DWORD flags = kestrel::browser::kVersion9Documents)
    {
        parent = CreateWindowExW(0, u"Static", u"browser", WS_POPUP | WS_VISIBLE, 100, 50, 600, 500, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(parent, flags, &browser));
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 600, 500, TRUE);
        ShowWindow(tab, SW_SHOW);
        BSTR url = SysAllocString(kestrel::ToUtf16("file://" + g_root + "/page.html").c_str());
        ASSERT_EQ(S_OK, browser->Navigate(url, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(url);
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                return state == READYSTATE_COMPLETE;
            },
            10000));
        ASSERT_TRUE(GetDocumentWindowHandle(browser, view));
        overlay = std::make_unique<CHightLightElementWnd>();
        ASSERT_TRUE(overlay->CreateOverlay(view));
    }
    IHTMLElement* ById(LPCWSTR id)
    {
        IDispatch* d = nullptr;
        IHTMLDocument3* doc = nullptr;
        IHTMLElement* element = nullptr;
        if (SUCCEEDED(browser->get_Document(&d)) && d) {
            d->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc));
            d->Release();
        }
        if (doc) {
            BSTR b = SysAllocString(id);
            doc->getElementById(b, &element);
            SysFreeString(b);
            doc->Release();
        }
        if (element)
            held.push_back(element);
        return element;
    }
    void SetPageZoom(int zoom)
    {
        IDispatch* d = nullptr;
        IOleObject* object = nullptr;
        IOleClientSite* site = nullptr;
        IOleCommandTarget* target = nullptr;
        ASSERT_EQ(S_OK, browser->get_Document(&d));
        ASSERT_EQ(S_OK, d->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
        ASSERT_EQ(S_OK, object->GetClientSite(&site));
        ASSERT_EQ(S_OK, site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)));
        VARIANT in;
        VariantInit(&in);
        in.vt = VT_I4;
        in.lVal = zoom;
        EXPECT_EQ(S_OK, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr));
        target->Release();
        site->Release();
        object->Release();
        d->Release();
    }
    // The element's bounding rectangle in page units.
    static CRect Bounds(IHTMLElement* element)
    {
        IHTMLElement2* e2 = nullptr;
        IHTMLRect* r = nullptr;
        LONG l = 0, t = 0, rt = 0, b = 0;
        element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&e2));
        e2->getBoundingClientRect(&r);
        r->get_left(&l);
        r->get_top(&t);
        r->get_right(&rt);
        r->get_bottom(&b);
        r->Release();
        e2->Release();
        return CRect(l, t, rt, b);
    }
    CRect Placed() const
    {
        CRect r;
        overlay->GetWindowRect(&r);
        return r;
    }
    CRect ViewRect() const
    {
        CRect r;
        ::GetWindowRect(view, &r);
        return r;
    }
    // The overlay's own pixels after it painted, in client coordinates.
    COLORREF PixelAt(int x, int y)
    {
        overlay->UpdateWindow();
        HDC dc = ::GetDC(overlay->GetSafeHwnd());
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(overlay->GetSafeHwnd(), dc);
        return c;
    }

    HWND parent = nullptr;
    HWND view = nullptr;
    IWebBrowser2* browser = nullptr;
    std::unique_ptr<CHightLightElementWnd> overlay;
    std::vector<IUnknown*> held;
};

TEST_F(HighlightOverlay, CoversTheMarginBoxWithRingsScaledByTheZoom)
{
    Open();
    IHTMLElement* ring = ById(u"ring");
    ASSERT_TRUE(ring);
    DWORD flags = 0;
    BYTE alpha = 0;
    COLORREF key = 1;
    ASSERT_TRUE(GetLayeredWindowAttributes(overlay->GetSafeHwnd(), &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 0, 0));
    EXPECT_EQ(alpha, 150);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA | LWA_COLORKEY));

    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        SetPageZoom(zoom);
        ASSERT_TRUE(overlay->ShowElement(nullptr, browser, 100));
        ASSERT_TRUE(overlay->ShowElement(ring, browser, zoom));
        int k = zoom / 100;
        CRect b = Bounds(ring);
        CRect expected(b.left * k - 10 * k, b.top * k - 10 * k, b.right * k + 10 * k, b.bottom * k + 10 * k);
        EXPECT_EQ(Placed(), expected + ViewRect().TopLeft());
        EXPECT_EQ(overlay->GetMarginWidths(), CRect(10 * k, 10 * k, 10 * k, 10 * k));
        EXPECT_EQ(overlay->GetBorderWidths(), CRect(2 * k, 2 * k, 2 * k, 2 * k));
        EXPECT_EQ(overlay->GetPaddingWidths(), CRect(5 * k, 5 * k, 5 * k, 5 * k));
        EXPECT_TRUE(overlay->IsWindowVisible());
        EXPECT_EQ(overlay->GetViewRect(), ViewRect());
    }
}

TEST_F(HighlightOverlay, PaintsEachRingInItsColourOnEverySide)
{
    Open();
    ASSERT_TRUE(overlay->ShowElement(ById(u"ring"), browser, 100));
    CRect r = Placed();
    int w = r.Width(), h = r.Height();
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {0, 0, kMargin},          {9, h / 2, kMargin},      {w - 1, h / 2, kMargin}, {w / 2, h - 10, kMargin},
        {10, h / 2, kBorder},     {w / 2, 11, kBorder},     {w - 11, h / 2, kBorder}, {w / 2, h - 12, kBorder},
        {12, h / 2, kPadding},    {w / 2, 16, kPadding},    {w - 13, h / 2, kPadding}, {w / 2, h - 17, kPadding},
        {17, 17, kContent},       {w / 2, h / 2, kContent}, {w - 18, h - 18, kContent},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(HighlightOverlay, ANegativeMarginShrinksTheBoxAndPaintsNoRing)
{
    Open();
    IHTMLElement* neg = ById(u"neg");
    ASSERT_TRUE(overlay->ShowElement(neg, browser, 100));
    CRect b = Bounds(neg);
    EXPECT_EQ(overlay->GetMarginWidths().top, -4);
    EXPECT_EQ(Placed(), CRect(b.left - 8, b.top + 4, b.right, b.bottom) + ViewRect().TopLeft());
    // The top edge starts with the border; the left with the margin.
    EXPECT_EQ(PixelAt(20, 0), kBorder);
    EXPECT_EQ(PixelAt(0, 10), kMargin);
    EXPECT_EQ(PixelAt(20, 10), kContent);
}

TEST_F(HighlightOverlay, TheTooltipNamesTheElementAndSitsBelowIt)
{
    Open();
    IHTMLElement* x = ById(u"x");
    ASSERT_TRUE(overlay->ShowElement(x, browser, 100));
    CDialogHighlightTooltip& tip = overlay->GetTooltip();
    ASSERT_TRUE(tip.GetSafeHwnd());
    EXPECT_EQ(std::u16string(tip.m_editor.GetTextW(200)),
              u"DIV#x.a.b 100px \u00D7 50px\r\nPosition: x:0px y:20px");
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(GetWindowLongW(tip.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
    CRect placed = Placed();
    CRect tipRect;
    tip.GetWindowRect(&tipRect);
    EXPECT_EQ(tipRect.TopLeft(), CPoint(placed.left, placed.bottom + 4));
    CRect editor;
    tip.m_editor.GetWindowRect(&editor);
    tip.ScreenToClient(&editor);
    EXPECT_EQ(editor.TopLeft(), CPoint(3, 2));
    EXPECT_EQ(tipRect.Size(), CSize(editor.Width() + 6, editor.Height() + 6));
    EXPECT_GT(editor.Width(), 0);
}

TEST_F(HighlightOverlay, NullHidesAndTheSameElementAgainChangesNothing)
{
    Open();
    IHTMLElement* x = ById(u"x");
    ASSERT_TRUE(overlay->ShowElement(x, browser, 100));
    CRect first = Placed();
    overlay->MoveWindow(0, 0, 5, 5);
    ASSERT_TRUE(overlay->ShowElement(x, browser, 200));
    EXPECT_EQ(Placed(), CRect(0, 0, 5, 5));

    ASSERT_TRUE(overlay->ShowElement(nullptr, browser, 100));
    EXPECT_FALSE(overlay->GetElement());
    EXPECT_FALSE(overlay->IsWindowVisible());
    EXPECT_FALSE(overlay->GetTooltip().IsWindowVisible());
    ASSERT_TRUE(overlay->ShowElement(x, browser, 100));
    EXPECT_EQ(Placed(), first);
}

TEST_F(HighlightOverlay, WithoutAComputedStyleTheBorderBoxIsAllContent)
{
    Open(0);
    IHTMLElement* ring = ById(u"ring");
    ASSERT_TRUE(overlay->ShowElement(ring, browser, 100));
    EXPECT_EQ(Placed(), Bounds(ring) + ViewRect().TopLeft());
    EXPECT_EQ(overlay->GetMarginWidths(), CRect(0, 0, 0, 0));
    EXPECT_EQ(PixelAt(0, 0), kContent);
    EXPECT_EQ(PixelAt(Placed().Width() - 1, Placed().Height() - 1), kContent);
}

}  // namespace
