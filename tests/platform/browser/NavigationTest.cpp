// Navigation and its events: the order of a load with frames, a frame alone,
// a reload, cancelling, failing loads and downloads, pages over HTTP, the
// frames as embeddings, properties, history and quitting.
#include "BrowserTesting.h"

#include <algorithm>
#include <cstdlib>

#include <docobj.h>
#include <exdispid.h>
#include <servprov.h>
#include <shlguid.h>

#include <kestrel/responder.h>

using namespace browsertest;

namespace {

using Lines = std::vector<std::string>;

class Navigation : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        WritePage("left.html", "<html><head><title>Left</title></head><body>left</body></html>");
        WritePage("right.html", "<html><body>right</body></html>");
        WritePage("other.html", "<html><body>other</body></html>");
        index = WritePage("index.html", "<html><head><title>Index</title></head><frameset cols=\"1,1\">"
                                        "<frame name=\"l\" src=\"left.html\"><frame name=\"r\" src=\"right.html\">"
                                        "</frameset></html>");
    }
    Lines Since(size_t from) { return Lines(events->lines.begin() + static_cast<long>(from), events->lines.end()); }
    std::vector<IWebBrowser2*> Frames()
    {
        std::vector<IWebBrowser2*> out;
        IOleContainer* container = nullptr;
        if (FAILED(Doc()->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))))
            return out;
        IEnumUnknown* e = nullptr;
        container->EnumObjects(OLECONTF_EMBEDDINGS, &e);
        IUnknown* u = nullptr;
        while (e->Next(1, &u, nullptr) == S_OK) {
            IWebBrowser2* b = nullptr;
            if (SUCCEEDED(u->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&b))))
                out.push_back(b);
            u->Release();
        }
        e->Release();
        container->Release();
        return out;
    }
    static std::string Location(IWebBrowser2* b)
    {
        BSTR u = nullptr;
        b->get_LocationURL(&u);
        std::string s = N(u);
        SysFreeString(u);
        return s.substr(s.find_last_of('/') + 1);
    }
    static READYSTATE State(IWebBrowser2* b)
    {
        READYSTATE s = READYSTATE_UNINITIALIZED;
        b->get_ReadyState(&s);
        return s;
    }
    bool Settle(size_t count)
    {
        return kestrel::browser::PumpMessagesUntil([&] { return events->lines.size() >= count; }, 10000);
    }
    std::string index;
};

}  // namespace

TEST_F(Navigation, TopLoadWithFramesFiresInOrder)
{
    Load(index);
    EXPECT_EQ((Lines{"BeforeNavigate2 top index.html", "DownloadBegin", "NavigateComplete2 top index.html",
                     "TitleChange Index", "BeforeNavigate2 frame left.html", "NavigateComplete2 frame left.html",
                     "DocumentComplete frame left.html", "BeforeNavigate2 frame right.html",
                     "NavigateComplete2 frame right.html", "DocumentComplete frame right.html", "DownloadComplete",
                     "DocumentComplete top index.html"}),
              events->lines);
    EXPECT_EQ(READYSTATE_COMPLETE, State(browser));
    BSTR name = nullptr;
    browser->get_LocationName(&name);
    EXPECT_EQ("Index", N(name));
    SysFreeString(name);

    // The frames are the document's embeddings, in document order, and each
    // frame element answers as its browser.
    auto frames = Frames();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ("left.html", Location(frames[0]));
    EXPECT_EQ("right.html", Location(frames[1]));
    IHTMLDocument3* doc3 = nullptr;
    Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
    IHTMLElementCollection* list = nullptr;
    BSTR tag = SysAllocString(u"frame");
    doc3->getElementsByTagName(tag, &list);
    SysFreeString(tag);
    VARIANT i, none;
    VariantInit(&i);
    VariantInit(&none);
    i.vt = VT_I4;
    i.lVal = 1;
    IDispatch* element = nullptr;
    list->item(i, none, &element);
    IWebBrowser2* viaElement = nullptr;
    ASSERT_EQ(S_OK, element->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&viaElement)));
    EXPECT_EQ(frames[1], viaElement);
    viaElement->Release();
    element->Release();
    list->Release();
    doc3->Release();
    for (auto* f : frames)
        f->Release();
}

TEST_F(Navigation, FrameAloneAndReload)
{
    Load(index);
    auto frames = Frames();
    ASSERT_EQ(2u, frames.size());
    std::vector<READYSTATE> topStates;
    events->onEvent = [&](DISPID, DISPPARAMS*) { topStates.push_back(State(browser)); };

    size_t from = events->lines.size();
    BSTR other = SysAllocString(U(index.substr(0, index.rfind('/') + 1) + "other.html").c_str());
    ASSERT_EQ(S_OK, frames[1]->Navigate(other, nullptr, nullptr, nullptr, nullptr));
    SysFreeString(other);
    ASSERT_TRUE(WaitFor("DocumentComplete frame other.html"));
    EXPECT_EQ((Lines{"BeforeNavigate2 frame other.html", "DownloadBegin", "NavigateComplete2 frame other.html",
                     "DownloadComplete", "DocumentComplete frame other.html"}),
              Since(from));
    for (auto s : topStates)
        EXPECT_EQ(READYSTATE_COMPLETE, s) << "the top stays complete while a frame alone loads";
    EXPECT_EQ("other.html", Location(frames[1]));

    // A reload brings only download events; the top reads as loading at its
    // start, and the frames are made anew.
    from = events->lines.size();
    topStates.clear();
    ASSERT_EQ(S_OK, browser->Refresh());
    ASSERT_TRUE(Settle(from + 3));
    EXPECT_EQ((Lines{"DownloadBegin", "TitleChange Index", "DownloadComplete"}), Since(from));
    ASSERT_FALSE(topStates.empty());
    EXPECT_NE(READYSTATE_COMPLETE, topStates.front());
    EXPECT_EQ(READYSTATE_COMPLETE, State(browser));
    auto again = Frames();
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("right.html", Location(again[1]));
    for (auto* f : again)
        f->Release();
    for (auto* f : frames)
        f->Release();
}

TEST_F(Navigation, CancelledNavigationEndsAtBeforeNavigate2)
{
    std::string a = WritePage("a.html", "<title>A</title>");
    std::string b = WritePage("b.html", "<title>B</title>");
    Load(a);
    size_t from = events->lines.size();
    events->cancel[DISPID_BEFORENAVIGATE2] = true;
    Navigate(b);
    ASSERT_TRUE(Settle(from + 1));
    kestrel::browser::PumpMessagesUntil([] { return false; }, 100);
    EXPECT_EQ((Lines{"BeforeNavigate2 top b.html"}), Since(from));
    EXPECT_EQ("a.html", Location(browser));

    events->cancel.clear();
    from = events->lines.size();
    Load(b);
    EXPECT_EQ("BeforeNavigate2 top b.html", Since(from).front());
    EXPECT_EQ("b.html", Location(browser));
}

TEST_F(Navigation, FailedLoadsReportNavigateError)
{
    HttpServer server;
    std::string a = WritePage("a.html", "<title>A</title>");
    struct Case {
        std::string url;
        LONG status;
        bool cancel;
    } cases[] = {
        {"file:///nonexistent/missing.html", static_cast<LONG>(0x800C0005), false},
        {server.Url("/gone.html"), 404, false},
        {server.Url("/gone.html"), 404, true},
    };
    for (auto& c : cases) {
        Load(a);
        LONG status = 0;
        events->cancel.clear();
        if (c.cancel)
            events->cancel[DISPID_NAVIGATEERROR] = true;
        events->onEvent = [&](DISPID id, DISPPARAMS* dp) {
            if (id == DISPID_NAVIGATEERROR)
                status = dp->rgvarg[1].pvarVal->lVal;
        };
        size_t from = events->lines.size();
        Navigate(c.url);
        std::string tail = c.url.substr(c.url.rfind('/') + 1);
        if (c.cancel) {
            ASSERT_TRUE(Settle(from + 4));
            EXPECT_EQ((Lines{"BeforeNavigate2 top " + tail, "DownloadBegin", "NavigateError top " + tail,
                             "DownloadComplete"}),
                      Since(from));
            EXPECT_EQ("a.html", Location(browser));
        } else {
            ASSERT_TRUE(WaitFor("DocumentComplete top " + tail));
            Lines got = Since(from);
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ("NavigateError top " + tail, got[2]);
            EXPECT_EQ("DocumentComplete top " + tail, got.back());
        }
        EXPECT_EQ(c.status, status) << c.url;
        events->onEvent = nullptr;
    }
}

TEST_F(Navigation, DownloadFiresFileDownloadAndKeepsThePage)
{
    std::string a = WritePage("a.html", "<title>A</title>");
    std::string zip = WritePage("data.zip", "PK\x03\x04");
    Load(a);
    size_t from = events->lines.size();
    Navigate(zip);
    ASSERT_TRUE(Settle(from + 4));
    EXPECT_EQ((Lines{"BeforeNavigate2 top data.zip", "DownloadBegin", "FileDownload", "DownloadComplete"}),
              Since(from));
    EXPECT_EQ("a.html", Location(browser));
}

TEST_F(Navigation, PagesOverHttpWithRelativeFrames)
{
    HttpServer server;
    server.Set("/site/", {200, "text/html; charset=utf-8",
                          "<html><head><title>Home</title><base href=\"/assets/\"></head><body>"
                          "<iframe src=\"inner.html\"></iframe><iframe src=\"file:///etc/hostname\"></iframe>"
                          "</body></html>"});
    server.Set("/assets/inner.html", {200, "text/html",
                                      "<head><link rel=\"stylesheet\" href=\"look.css\"></head>"
                                      "<body><p id=\"x\">inside</p></body>"});
    server.Set("/assets/look.css", {200, "text/css", "#x { margin-left: 33px }"});
    LONG status = 0;
    events->onEvent = [&](DISPID id, DISPPARAMS* dp) {
        if (id == DISPID_NAVIGATEERROR)
            status = dp->rgvarg[1].pvarVal->lVal;
    };
    Load(server.Url("/site/"));
    EXPECT_EQ("TitleChange Home", events->lines[3]);
    // A page from the web cannot frame a local file.
    EXPECT_NE(events->lines.end(), std::find(events->lines.begin(), events->lines.end(), "NavigateError frame hostname"))
        << ::testing::PrintToString(events->lines);
    EXPECT_EQ(static_cast<LONG>(0x800C000E), status);
    auto frames = Frames();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ("inner.html", Location(frames[0]));
    IDispatch* d = nullptr;
    frames[0]->get_Document(&d);
    IHTMLDocument3* inner = nullptr;
    d->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&inner));
    IHTMLElement* x = nullptr;
    BSTR id = SysAllocString(u"x");
    inner->getElementById(id, &x);
    SysFreeString(id);
    ASSERT_NE(nullptr, x);
    BSTR text = nullptr;
    x->get_innerText(&text);
    EXPECT_EQ("inside", N(text));
    SysFreeString(text);
    // The frame's linked sheet came with it.
    IHTMLElement2* x2 = nullptr;
    x->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&x2));
    IHTMLCurrentStyle* style = nullptr;
    ASSERT_EQ(S_OK, x2->get_currentStyle(&style));
    VARIANT margin;
    style->get_marginLeft(&margin);
    EXPECT_EQ("33px", N(margin.bstrVal));
    VariantClear(&margin);
    style->Release();
    x2->Release();
    x->Release();
    inner->Release();
    d->Release();
    for (auto* f : frames)
        f->Release();
}

TEST_F(Navigation, PropertiesAreKeptAndAnnounced)
{
    BSTR name = SysAllocString(u"3455D989-81AF-4942-8D70-5AF74B63B37F");
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, browser->GetProperty(name, &v));
    EXPECT_EQ(VT_EMPTY, v.vt);
    v.vt = VT_I8;
    v.llVal = 0x123456789ALL;
    ASSERT_EQ(S_OK, browser->PutProperty(name, v));
    EXPECT_EQ((Lines{"PropertyChange 3455D989-81AF-4942-8D70-5AF74B63B37F"}), events->lines);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(S_OK, browser->GetProperty(name, &back));
    EXPECT_EQ(VT_I8, back.vt);
    EXPECT_EQ(0x123456789ALL, back.llVal);
    VARIANT empty;
    VariantInit(&empty);
    browser->PutProperty(name, empty);
    browser->GetProperty(name, &back);
    EXPECT_EQ(VT_EMPTY, back.vt);
    EXPECT_EQ(2u, events->lines.size());
    SysFreeString(name);
}

TEST_F(Navigation, UntitledPageNamesItselfByUrlAndHistoryGoesBack)
{
    std::string a = WritePage("a.html", "<title>A</title>");
    std::string plain = WritePage("plain.html", "<p>no title</p>");
    Load(a);
    Load(plain);
    EXPECT_NE(events->lines.end(), std::find(events->lines.begin(), events->lines.end(), "TitleChange "));
    BSTR name = nullptr;
    browser->get_LocationName(&name);
    EXPECT_EQ(plain, N(name));
    SysFreeString(name);
    size_t from = events->lines.size();
    ASSERT_EQ(S_OK, browser->GoBack());
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
        [&] { return std::count(events->lines.begin(), events->lines.end(), "DocumentComplete top a.html") == 2; },
        10000));
    EXPECT_EQ("BeforeNavigate2 top a.html", Since(from).front());
    EXPECT_EQ("a.html", Location(browser));
    EXPECT_EQ(E_FAIL, browser->GoBack());
}

TEST_F(Navigation, QuitFiresOnQuitOnceAndEndsNavigation)
{
    // A browser outside a frame window cannot open another window.
    BSTR blank = SysAllocString(u"about:blank");
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = navOpenInNewWindow;
    EXPECT_EQ(E_FAIL, browser->Navigate(blank, &flags, nullptr, nullptr, nullptr));
    SysFreeString(blank);

    Load(WritePage("a.html", "<title>A</title>"));
    events->lines.clear();
    ASSERT_EQ(S_OK, browser->Quit());
    ASSERT_EQ(S_OK, browser->Quit());
    EXPECT_EQ((Lines{"OnQuit"}), events->lines);
    BSTR u = SysAllocString(u"about:blank");
    EXPECT_EQ(E_FAIL, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
    SysFreeString(u);
}

TEST_F(Navigation, WindowsOfTheDocumentAndItsFrames)
{
    Load(index);
    IHTMLWindow2* top = nullptr;
    ASSERT_EQ(S_OK, Doc()->get_parentWindow(&top));
    LONG count = 0;
    top->get_length(&count);
    EXPECT_EQ(2, count);
    VARIANT at, got;
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = 1;
    ASSERT_EQ(S_OK, top->item(&at, &got));
    ASSERT_EQ(VT_DISPATCH, got.vt);
    IHTMLWindow2* right = nullptr;
    got.pdispVal->QueryInterface(IID_IHTMLWindow2, reinterpret_cast<void**>(&right));
    VariantClear(&got);
    BSTR name = nullptr;
    right->get_name(&name);
    EXPECT_EQ("r", N(name));
    SysFreeString(name);
    IHTMLWindow2* parent = nullptr;
    right->get_parent(&parent);
    EXPECT_EQ(top, parent);
    parent->Release();
    IHTMLDocument2* rightDoc = nullptr;
    right->get_document(&rightDoc);
    BSTR url = nullptr;
    rightDoc->get_URL(&url);
    EXPECT_EQ("right.html", N(url).substr(N(url).rfind('/') + 1));
    SysFreeString(url);
    rightDoc->Release();

    // A frame's document shows in a view window inside its parent's view.
    IOleWindow* topView = nullptr;
    IOleWindow* frameView = nullptr;
    ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&topView)));
    IHTMLDocument2* frameDoc = nullptr;
    right->get_document(&frameDoc);
    ASSERT_EQ(S_OK, frameDoc->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&frameView)));
    HWND tv = nullptr, fv = nullptr;
    topView->GetWindow(&tv);
    frameView->GetWindow(&fv);
    char16_t cls[64] = {};
    GetClassNameW(tv, cls, 64);
    EXPECT_EQ(u"Internet Explorer_Server", std::u16string(cls));
    EXPECT_EQ(tv, GetParent(fv));
    LONG left = -1;
    IHTMLWindow3* right3 = nullptr;
    right->QueryInterface(IID_IHTMLWindow3, reinterpret_cast<void**>(&right3));
    right3->get_screenLeft(&left);
    EXPECT_EQ(512, left) << "the second of two columns of a 1024-pixel view";
    right3->Release();
    frameView->Release();
    topView->Release();
    frameDoc->Release();

    // The application service of any window is the top browser.
    IServiceProvider* sp = nullptr;
    ASSERT_EQ(S_OK, right->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp)));
    IWebBrowser2* app = nullptr;
    ASSERT_EQ(S_OK, sp->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&app)));
    EXPECT_EQ(browser, app);
    app->Release();
    sp->Release();

    // The page's dialogs go through the responder.
    kestrel::Responder::Instance().Clear();
    kestrel::Responder::Instance().QueueAnswer("messagebox", IDCANCEL);
    kestrel::Responder::Instance().QueueAnswer("prompt", kestrel::Answer{IDOK, u"typed"});
    BSTR text = SysAllocString(u"Sure?");
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(S_OK, top->confirm(text, &ok));
    EXPECT_EQ(VARIANT_FALSE, ok);
    VARIANT answer;
    ASSERT_EQ(S_OK, top->prompt(text, nullptr, &answer));
    ASSERT_EQ(VT_BSTR, answer.vt);
    EXPECT_EQ("typed", N(answer.bstrVal));
    VariantClear(&answer);
    SysFreeString(text);
    auto boxes = kestrel::Responder::Instance().Records("messagebox");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"Sure?", boxes[0].prompt.text);
    right->Release();
    top->Release();
}

TEST_F(Navigation, OpticalZoomThroughTheDocumentsClientSite)
{
    Load(WritePage("base.html", "<html><head><base href=\"http://example.invalid/x/\"></head><body></body></html>"));
    IOleObject* ole = nullptr;
    ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)));
    IOleClientSite* site = nullptr;
    ASSERT_EQ(S_OK, ole->GetClientSite(&site));
    IOleCommandTarget* target = nullptr;
    ASSERT_EQ(S_OK, site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)));
    OLECMD cmd{OLECMDID_OPTICAL_ZOOM, 0};
    ASSERT_EQ(S_OK, target->QueryStatus(nullptr, 1, &cmd, nullptr));
    EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), cmd.cmdf);
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    ASSERT_EQ(S_OK, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out));
    EXPECT_EQ(100, out.lVal);
    in.vt = VT_I4;
    in.lVal = 150;
    ASSERT_EQ(S_OK, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out));
    EXPECT_EQ(150, out.lVal);
    in.lVal = 5;
    EXPECT_EQ(E_INVALIDARG, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out));
    target->Release();
    site->Release();
    ole->Release();

    // The BASE element answers as one.
    IHTMLDocument3* doc3 = nullptr;
    Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
    IHTMLElementCollection* bases = nullptr;
    BSTR tag = SysAllocString(u"base");
    doc3->getElementsByTagName(tag, &bases);
    SysFreeString(tag);
    VARIANT i, none;
    VariantInit(&i);
    VariantInit(&none);
    i.vt = VT_I4;
    i.lVal = 0;
    IDispatch* d = nullptr;
    bases->item(i, none, &d);
    IHTMLBaseElement* base = nullptr;
    ASSERT_EQ(S_OK, d->QueryInterface(IID_IHTMLBaseElement, reinterpret_cast<void**>(&base)));
    BSTR href = nullptr;
    base->get_href(&href);
    EXPECT_EQ("http://example.invalid/x/", N(href));
    SysFreeString(href);
    base->Release();
    d->Release();
    bases->Release();
    doc3->Release();
}

TEST_F(Navigation, ResourceUrlsServeAModulesHtmlResources)
{
    std::string bin = std::getenv("KESTREL_BIN_DIR") ? std::getenv("KESTREL_BIN_DIR") : "";
    struct {
        std::string url;
        std::string title;
    } cases[] = {
        {"res://BrowserTestPages.dll/247", "Resource page"},
        {"res://BrowserTestPages.dll/#23/247", "Resource page"},
        {"res://BrowserTestPages.dll/inspect", "Named resource"},
    };
    for (auto& c : cases) {
        Load(c.url);
        BSTR title = nullptr;
        Doc()->get_title(&title);
        EXPECT_EQ(c.title, N(title)) << c.url;
        SysFreeString(title);
    }
    if (!bin.empty()) {
        Load("res://" + bin + "/BrowserTestPages.dll/247");
        EXPECT_NE(nullptr, ById("r"));
    }
    Navigate("res://BrowserTestPages.dll/999");
    EXPECT_TRUE(WaitFor("NavigateError top 999"));
}
