// What the element picker asks of a page: hits and boxes in the viewport of a
// scrolled page, frame elements that are browsers, and the optical zoom,
// which makes the page larger on the screen but keeps its own units.
#include "BrowserTesting.h"

#include <docobj.h>
#include <oleidl.h>

using namespace browsertest;

namespace {

std::string Id(IHTMLElement* e)
{
    BSTR b = nullptr;
    if (e)
        e->get_id(&b);
    std::string s = N(b);
    SysFreeString(b);
    return s;
}

std::string Tag(IHTMLElement* e)
{
    BSTR b = nullptr;
    e->get_tagName(&b);
    std::string s = N(b);
    SysFreeString(b);
    return s;
}

LONG Top(IHTMLElement* e, LONG* left = nullptr)
{
    IHTMLElement2* e2 = nullptr;
    e->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&e2));
    IHTMLRect* r = nullptr;
    e2->getBoundingClientRect(&r);
    LONG top = 0;
    r->get_top(&top);
    if (left)
        r->get_left(left);
    r->Release();
    e2->Release();
    return top;
}

class Geometry : public BrowserTest {
protected:
    // The element at a point of the viewport, held by the fixture's caller.
    std::string HitId(LONG x, LONG y)
    {
        IHTMLElement* e = nullptr;
        EXPECT_EQ(S_OK, Doc()->elementFromPoint(x, y, &e));
        std::string id = Id(e);
        if (e)
            e->Release();
        return id;
    }
    IHTMLElement* Root()
    {
        IHTMLDocument3* doc3 = nullptr;
        Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
        IHTMLElement* html = nullptr;
        doc3->get_documentElement(&html);
        doc3->Release();
        return html;
    }
    // Sets the window's zoom the way the bar reads it: the document's client site.
    void Zoom(LONG percent)
    {
        IOleObject* ole = nullptr;
        ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)));
        IOleClientSite* site = nullptr;
        ASSERT_EQ(S_OK, ole->GetClientSite(&site));
        IOleCommandTarget* target = nullptr;
        ASSERT_EQ(S_OK, site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)));
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = VT_I4;
        in.lVal = percent;
        EXPECT_EQ(S_OK, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out));
        target->Release();
        site->Release();
        ole->Release();
    }
};

TEST_F(Geometry, TheDocumentsScrollMovesHitsAndBoxes)
{
    const char* blocks = "<body style=\"margin:0\"><div id=\"high\" style=\"height:500px\">a</div>"
                         "<div id=\"low\" style=\"height:500px\">b</div></body>";
    // Older pages scroll on the body, standard ones on the document element.
    struct {
        const char* doctype;
        bool onBody;
    } cases[] = {{"", true}, {"<!DOCTYPE html>", false}};
    int n = 0;
    for (auto& c : cases) {
        Load(WritePage("scroll" + std::to_string(n++) + ".html", std::string(c.doctype) + "<html>" + blocks));
        EXPECT_EQ("high", HitId(10, 150));
        IHTMLElement* scroller = nullptr;
        if (c.onBody)
            Doc()->get_body(&scroller);
        else
            scroller = Root();
        IHTMLElement2* s2 = nullptr;
        scroller->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&s2));
        s2->put_scrollTop(400);
        LONG scrolled = 0;
        s2->get_scrollTop(&scrolled);
        EXPECT_EQ(400, scrolled);
        // Client point 150 is page point 550.
        EXPECT_EQ("low", HitId(10, 150)) << c.doctype;
        IHTMLDocument3* doc3 = nullptr;
        Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
        IHTMLElement* low = nullptr;
        BSTR id = SysAllocString(u"low");
        doc3->getElementById(id, &low);
        SysFreeString(id);
        EXPECT_EQ(100, Top(low)) << c.doctype;
        // The scrolled element itself stays where it is.
        EXPECT_EQ(0, Top(scroller)) << c.doctype;
        low->Release();
        doc3->Release();
        s2->Release();
        scroller->Release();
    }
}

TEST_F(Geometry, FramesetHitsAreFrameElementsThatShowTheirDocuments)
{
    WritePage("left.html", "<p>left</p>");
    WritePage("right.html", "<p>right</p>");
    Load(WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame id=\"l\" src=\"left.html\">"
                               "<frame id=\"r\" src=\"right.html\"></frameset></html>"));
    IHTMLElement* hit = nullptr;
    ASSERT_EQ(S_OK, Doc()->elementFromPoint(700, 10, &hit));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ("FRAME", Tag(hit));
    EXPECT_EQ("r", Id(hit));
    IWebBrowser2* frame = nullptr;
    ASSERT_EQ(S_OK, hit->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)));
    IDispatch* d = nullptr;
    ASSERT_EQ(S_OK, frame->get_Document(&d));
    IHTMLDocument2* inner = nullptr;
    ASSERT_EQ(S_OK, d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&inner)));
    BSTR url = nullptr;
    inner->get_URL(&url);
    std::string u = N(url);
    EXPECT_EQ("right.html", u.substr(u.rfind('/') + 1));
    SysFreeString(url);
    inner->Release();
    d->Release();
    frame->Release();
    hit->Release();
}

TEST_F(Geometry, ZoomEnlargesThePageOnTheScreenOnly)
{
    WritePage("inner.html", "<p>inner</p>");
    Load(WritePage("zoom.html", "<body style=\"margin:0\"><div id=\"a\" style=\"height:50px\">a</div>"
                                "<div style=\"margin-left:50px\"><iframe id=\"f\" src=\"inner.html\" width=\"100\" "
                                "height=\"40\"></iframe></div></body>"));
    IHTMLElement* root = Root();
    LONG width = 0;
    root->get_offsetWidth(&width);
    EXPECT_EQ(1024, width);
    Zoom(200);
    // Twice as large on the screen: half as many page units fit the view.
    root->get_offsetWidth(&width);
    EXPECT_EQ(512, width);
    root->Release();

    // Boxes and hits stay in page units...
    IHTMLDocument3* doc3 = nullptr;
    Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
    IHTMLElement* f = nullptr;
    BSTR id = SysAllocString(u"f");
    doc3->getElementById(id, &f);
    SysFreeString(id);
    ASSERT_NE(nullptr, f);
    LONG left = 0, top = Top(f, &left);
    EXPECT_EQ(50, left);
    EXPECT_EQ(50, top);
    EXPECT_EQ("f", HitId(60, 60));
    EXPECT_EQ("a", HitId(60, 20));
    // ...while the frame's view, a window on the screen, sits twice as far in.
    IWebBrowser2* frame = nullptr;
    ASSERT_EQ(S_OK, f->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)));
    IDispatch* d = nullptr;
    ASSERT_EQ(S_OK, frame->get_Document(&d));
    IOleWindow* window = nullptr;
    ASSERT_EQ(S_OK, d->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)));
    HWND view = nullptr;
    ASSERT_EQ(S_OK, window->GetWindow(&view));
    RECT rc{};
    GetWindowRect(view, &rc);
    MapWindowPoints(nullptr, GetParent(view), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ((std::vector<LONG>{100, 100, 300, 180}), (std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}));
    window->Release();
    d->Release();
    frame->Release();
    f->Release();
    doc3->Release();
}

}  // namespace
