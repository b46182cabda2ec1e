// The document and window functions on pages loaded by the browser stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Utilities.h"

#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

namespace {

// Filled once by SetUpTestSuite; WritePage depends on it.
std::string g_root;

std::string WritePage(const std::string& name, const std::string& text)
{
    std::string path = g_root + "/" + name;
    // The temporary stream closes at the end of this statement, so the page is complete on disk
    // before its URL is returned.
    std::ofstream(path, std::ios::binary) << text;
    return "file://" + path;
}

CString U(const std::string& s) { return CString(kestrel::ToUtf16(s).c_str()); }

class Document : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/kestrel-document-XXXXXX";
        g_root = mkdtemp(pattern);
        // Set before the first test of the suite creates a window or a browser.
        setenv("KESTREL_PLATFORM_ROOT", g_root.c_str(), 1);
        setenv("KESTREL_RESPONDER", "record", 1);
    }
    // Paired with the CoUninitialize in TearDown, also where a test calls the two by hand to get a
    // fresh browser.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        // The order matters: document references go first, then the browser, and COM is closed
        // last, as no interface may be used after that.
        for (IUnknown* u : held_)
            u->Release();
        // Some tests run TearDown themselves and the framework runs it again, so the list and the
        // browser pointer are reset to keep a reference from being released twice.
        held_.clear();
        if (browser) {
            browser->Quit();
            browser->Release();
            browser = nullptr;
        }
        if (parent)
            DestroyWindow(parent);
        CoUninitialize();
    }

    // A browser in a top-level window of ours at (100, 50), loading the page
    // and its frames.
    void Load(const std::string& url, size_t frames = 0)
    {
        parent = CreateWindowExW(0, u"Static", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(parent, 0, &browser));
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 800, 600, TRUE);
        ShowWindow(tab, SW_SHOW);
        BSTR u = SysAllocString(kestrel::ToUtf16(url).c_str());
        ASSERT_EQ(S_OK, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
        // Navigate only starts the load. Messages are pumped until the page is complete and the
        // expected number of frame documents can be reached, or the limit runs out.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                if (state != READYSTATE_COMPLETE)
                    return false;
                // The document is asked for anew on each poll. Doc() stores one reference each
                // time, so held_ may hold the same document repeatedly; TearDown releases them
                // all.
                std::vector<IHTMLDocument2*> docs = FrameDocuments(Doc());
                bool ready = docs.size() == frames;
                // These references belong to the caller, so each poll has to give them back.
                for (auto* d : docs)
                    d->Release();
                return ready;
            },
            10000));
    }
    // Returns a borrowed pointer, or null when there is no document. The fixture releases it, so
    // tests must not.
    IHTMLDocument2* Doc()
    {
        IDispatch* d = nullptr;
        IHTMLDocument2* doc = nullptr;
        // Success alone is not enough: the pointer is checked too, as the call may succeed without
        // a document.
        if (SUCCEEDED(browser->get_Document(&d)) && d) {
            d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
            d->Release();
        }
        if (doc)
            held_.push_back(doc);
        return doc;
    }
    // The documents of the frames, in embedding order (references owned by the caller).
    static std::vector<IHTMLDocument2*> FrameDocuments(IHTMLDocument2* doc)
    {
        // Goes from the document to its container, lists the embedded objects and asks each for a
        // browser and then for its document. An object that lacks either is skipped, so the list
        // is short while frames are loading, which Load relies on.
        std::vector<IHTMLDocument2*> docs;
        IOleContainer* container = nullptr;
        if (!doc || FAILED(doc->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))))
            return docs;
        IEnumUnknown* e = nullptr;
        if (SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &e)) && e) {
            IUnknown* u = nullptr;
            // Fetches one object at a time, which is why the count argument may be null; the end
            // of the list gives S_FALSE and stops the loop.
            while (e->Next(1, &u, nullptr) == S_OK) {
                IWebBrowser2* frame = nullptr;
                IDispatch* d = nullptr;
                IHTMLDocument2* fd = nullptr;
                if (SUCCEEDED(u->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)))) {
                    if (SUCCEEDED(frame->get_Document(&d)) && d) {
                        // Only this reference outlives the loop, in the list; the others taken on
                        // the way are released in each round.
                        if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&fd))) && fd)
                            docs.push_back(fd);
                        d->Release();
                    }
                    frame->Release();
                }
                u->Release();
            }
            e->Release();
        }
        container->Release();
        return docs;
    }

    HWND parent = nullptr;
    IWebBrowser2* browser = nullptr;
    // One entry for each reference that Doc() obtained.
    std::vector<IUnknown*> held_;
};

TEST_F(Document, BaseHrefIsTheFirstNonEmptyBaseElseTheUrl)
{
    struct Case {
        const char* name;
        const char* head;
        std::string expected;  // empty: the page's own URL
    } cases[] = {
        {"base.html", "<base href=\"http://example.test/dir/\"><base href=\"http://other.test/\">",
         "http://example.test/dir/"},
        {"nobase.html", "", ""},
        {"emptybase.html", "<base target=\"_top\">", ""},
    };
    // With two base elements the first wins. A base with only a target has no address to give, so
    // the page's own URL is expected.
    for (const Case& c : cases) {
        std::string url = WritePage(c.name, std::string("<html><head>") + c.head + "</head><body>x</body></html>");
        Load(url);
        // Starts with other text, so a result that was never written would fail.
        CString href(u"stale");
        EXPECT_TRUE(GetDocumentBaseHref(Doc(), href)) << c.name;
        EXPECT_EQ(U(c.expected.empty() ? url : c.expected), href) << c.name;
        // Load overwrites the fixture's browser and window, so the previous ones must go first.
        TearDown();
        SetUp();
    }
    CString href(u"stale");
    EXPECT_FALSE(GetDocumentBaseHref(nullptr, href));
    // On failure the output is cleared, not left as it was.
    EXPECT_TRUE(href.IsEmpty());
}

TEST_F(Document, FrameLabelsTellFramesFromInlineFrames)
{
    // Both frame pages are written before the frameset loads, because its relative addresses lead
    // to them.
    std::string a = WritePage("a.html", "<title>A</title><p>a</p>");
    std::string b = WritePage("b.html", "<title>B</title><p>b</p>");
    Load(WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame name=\"menu\" src=\"a.html\">"
                               "<frame src=\"b.html\"></frameset></html>"),
         2);
    IHTMLDocument2* top = Doc();
    auto frames = FrameDocuments(top);
    ASSERT_EQ(2u, frames.size());
    CString label;
    GetFrameLabel(frames[0], top, label);
    // The source appears as the full URL, not as the "a.html" in the markup. The second frame has
    // no name, and its label leaves that part out.
    EXPECT_EQ(U("<FRAME> name=menu src=" + a), label);
    GetFrameLabel(frames[1], top, label);
    EXPECT_EQ(U("<FRAME> src=" + b), label);
    // Without a parent whose body can be read, the kind is unknown.
    GetFrameLabel(frames[0], nullptr, label);
    EXPECT_EQ(CString(u"<?frame?/?iframe?>"), label);
    // Released before TearDown quits the browser they came from.
    for (auto* f : frames)
        f->Release();
    TearDown();
    SetUp();

    // The same a.html as before, now inside a body, so only the parent page can account for the
    // different label.
    Load(WritePage("inline.html", "<body><iframe name=\"inner\" src=\"a.html\"></iframe></body>"), 1);
    top = Doc();
    frames = FrameDocuments(top);
    ASSERT_EQ(1u, frames.size());
    GetFrameLabel(frames[0], top, label);
    EXPECT_EQ(U("<IFRAME> name=inner src=" + a), label);
    frames[0]->Release();
}

TEST_F(Document, WindowsOfTheDocumentAndItsBrowser)
{
    // No margin and a block 300 high, so the rectangle checked below has a known least height.
    Load(WritePage("page.html", "<body style=\"margin:0\"><div style=\"height:300px\">x</div></body>"));
    HWND view = nullptr;
    ASSERT_TRUE(GetDocumentWindowHandle(browser, view));
    char16_t cls[64] = {};
    GetClassNameW(view, cls, 64);
    EXPECT_EQ(std::u16string(u"Internet Explorer_Server"), std::u16string(cls));
    // The search climbs from the view to the top-level window that Load created; the next check
    // gets there from the document alone.
    EXPECT_EQ(parent, GetBrowserTopWindow(browser));
    EXPECT_EQ(parent, GetSiteTopWindow(Doc()));

    HWND window = nullptr;
    HDC dc = nullptr;
    ASSERT_TRUE(GetDocumentWindowDC(browser, window, dc));
    EXPECT_EQ(view, window);
    EXPECT_NE(nullptr, dc);
    // The DC is the caller's to release, with the window it was returned with.
    ReleaseDC(window, dc);

    // The page's rectangle lies in the view, in screen coordinates.
    RECT rect{};
    ASSERT_TRUE(GetDocumentScreenRect(rect, browser));
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    EXPECT_EQ(origin.x, rect.left);
    EXPECT_EQ(origin.y, rect.top);
    // The parent stands at (100, 50), so nothing inside it can begin further left or higher.
    EXPECT_GE(rect.left, 100);
    EXPECT_GE(rect.top, 50);
    EXPECT_GT(rect.right, rect.left);
    EXPECT_GE(rect.bottom - rect.top, 300);
}

TEST_F(Document, FunctionsFailWithoutADocument)
{
    // Created but never navigated and without a parent window, so there is neither a document nor
    // a window to find.
    ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &browser));
    // Non-null markers that are never used as handles: the null checks below show that a failing
    // call resets its outputs.
    HWND window = reinterpret_cast<HWND>(1);
    HDC dc = reinterpret_cast<HDC>(1);
    RECT rect{};
    EXPECT_FALSE(GetDocumentWindowHandle(browser, window));
    EXPECT_EQ(nullptr, window);
    EXPECT_FALSE(GetDocumentWindowDC(browser, window, dc));
    EXPECT_EQ(nullptr, dc);
    EXPECT_FALSE(GetDocumentScreenRect(rect, browser));
    EXPECT_EQ(nullptr, GetBrowserTopWindow(browser));
    EXPECT_FALSE(GetDocumentWindowHandle(nullptr, window));
    EXPECT_FALSE(GetDocumentScreenRect(rect, nullptr));
    EXPECT_EQ(nullptr, GetBrowserTopWindow(nullptr));
    EXPECT_EQ(nullptr, GetSiteTopWindow(nullptr));
}

}  // namespace
