// The event manager on real navigations of the browser stand-in: top loads
// with nested frames, a frame alone, reloads, cancelled, failed and download
// navigations, with a receiver that defers its finished call through its
// window's queue as the bar does.
#include "BrowserTesting.h"

#include <algorithm>

#include <exdispid.h>

#include "Events.h"

using namespace browsertest;

namespace {

using Lines = std::vector<std::string>;

// Keeps only what follows the last slash, so the expected lines need no folder or port. A null URL
// counts as empty. Without a slash the search gives npos, and npos plus one wraps to 0, so the
// whole text is kept. A URL that ends in a slash gives an empty tail.
std::string Tail(LPCWSTR url)
{
    std::string u = N(std::u16string(url ? url : u""));
    return u.substr(u.find_last_of('/') + 1);
}

// Posted by End and handled by Proc; the code of the end call travels in wParam.
const UINT WM_KST_DEFERREDEVENT = WM_USER + 200;

// Writes every callback down and, after each end call, posts itself the
// deferred finished call.
class Receiver : public IKSTEvents {
public:
    Receiver()
    {
        // A function static, so the class is registered once per process although every test
        // builds its own Receiver.
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"KstEventsTestReceiver";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        window = CreateWindowExW(0, u"KstEventsTestReceiver", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // The pointer is stored only after creation, so messages sent while the window is being
        // made reach Proc without it. That works because Proc reads the pointer only for the
        // deferred message, which End posts later.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Receiver() override { DestroyWindow(window); }

    void OnDocumentLoading(IDispatch* b, LPCWSTR url, LPCWSTR path) override { Begin("DocumentLoading", b, url, path); }
    // The last argument of End is the code that comes back through OnLoadFinished: 1 for a loaded
    // document, 2 for a loaded frame, 3 for a refreshed document and 4 for a refreshed frame.
    void OnDocumentLoaded(IDispatch* b, LPCWSTR url) override { End("DocumentLoaded " + Tail(url), b, 1); }
    void OnFrameLoading(IDispatch* b, LPCWSTR url, LPCWSTR path) override { Begin("FrameLoading", b, url, path); }
    void OnFrameLoaded(IDispatch* b, LPCWSTR url) override { End("FrameLoaded " + Tail(url), b, 2); }
    void OnDocumentRefreshing(IDispatch* b, LPCWSTR url, LPCWSTR path) override { Begin("DocumentRefreshing", b, url, path); }
    // The refreshed calls carry no browser, so null is passed and End adds nothing to the browser
    // list.
    void OnDocumentRefreshed() override { End("DocumentRefreshed", nullptr, 3); }
    void OnFrameRefreshing(IDispatch* b, LPCWSTR url, LPCWSTR path) override { Begin("FrameRefreshing", b, url, path); }
    void OnFrameRefreshed() override { End("FrameRefreshed", nullptr, 4); }
    void OnLoadFinished(int code) override
    {
        lines.push_back("LoadFinished " + std::to_string(code));
        // Once set it stays set, so a single finished call made during an event shows at the end
        // of the test, whatever follows it.
        finishedInsideEvent |= insideEvent > 0;
    }

    // The lines without the deferred calls.
    Lines Calls() const
    {
        // Used where a test cares about the order of begin and end calls but not about when the
        // queue delivered the finished ones between them.
        Lines out;
        for (auto& l : lines)
            if (l.rfind("LoadFinished", 0) != 0)
                out.push_back(l);
        return out;
    }
    size_t Finished() const
    {
        // Counted from the lines themselves, so Clear resets this number too.
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [](const std::string& l) { return l.rfind("LoadFinished", 0) == 0; }));
    }
    size_t Ends() const { return ends; }
    void Clear()
    {
        // Lines and ends must be reset together, because Settle compares the finished lines with
        // the end count. A deferred message still queued at this point would add a finished line
        // with no end to match it, which is why Reset settles first.
        lines.clear();
        browsers.clear();
        ends = 0;
    }

    Lines lines;
    std::vector<IDispatch*> browsers;  // the browser of each begin and end call, not held
    // Raised and lowered by Listener around each event. It is a depth and not a flag, so an event
    // that arrives inside another does not clear it too early.
    int insideEvent = 0;
    bool finishedInsideEvent = false;
    HWND window = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_KST_DEFERREDEVENT) {
            // The window finds its object through the stored pointer, since a window procedure has
            // no this.
            reinterpret_cast<Receiver*>(GetWindowLongPtrW(h, GWLP_USERDATA))->OnLoadFinished(static_cast<int>(w));
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
    void Begin(const char* what, IDispatch* b, LPCWSTR url, LPCWSTR path)
    {
        // The path must not be null, because the string is built from it directly; only the URL
        // may be.
        lines.push_back(std::string(what) + " " + Tail(url) + " " + N(std::u16string(path)));
        browsers.push_back(b);
    }
    void End(const std::string& line, IDispatch* b, int code)
    {
        lines.push_back(line);
        if (b)
            browsers.push_back(b);
        ++ends;
        // Posted and not sent, so the finished call waits until the queue is pumped instead of
        // running inside the event that caused the end call.
        PostMessageW(window, WM_KST_DEFERREDEVENT, static_cast<WPARAM>(code), 0);
    }
    size_t ends = 0;
};

// A listener that feeds an event manager, as the component manager does.
class Listener final : public CWebBrowserEventsListener {
public:
    // The manager calls the receiver and this class keeps a reference to it, so the receiver must
    // outlive the listener. The fixture sees to that by releasing the listener in TearDown, before
    // its members go.
    Listener(IWebBrowser2* browser, Receiver& receiver) : CWebBrowserEventsListener(browser), receiver_(receiver),
                                                           manager(&receiver)
    {
        manager.SetEventBrowser(browser);
    }
    HRESULT OnBrowserEvent(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result,
                           EXCEPINFO* info, UINT* err) override
    {
        // The receiver reads this depth in OnLoadFinished to tell a deferred call from one made
        // while the event is still being handled.
        ++receiver_.insideEvent;
        HRESULT hr = manager.OnBrowserEvent(id, riid, lcid, flags, dp, result, info, err);
        --receiver_.insideEvent;
        return hr;
    }
    void Disconnect() override
    {
        CWebBrowserEventsListener::Disconnect();
        // Counts every call, also those a test or TearDown makes itself, so a test must read it
        // before TearDown runs.
        ++disconnects;
    }
    Receiver& receiver_;
    CKSTEventManager manager;
    int disconnects = 0;
};

// The arguments of a BeforeNavigate2 or DocumentComplete: browser and URL.
struct Synthetic {
    // DISPPARAMS holds arguments in reverse, last one first, so the URL goes in slot 0 and the
    // browser in slot 1. Slot 0 points at urlVar in this same object, so the object must stay
    // where it was built while its arguments are in use.
    Synthetic(IWebBrowser2* browser, const std::string& url)
    {
        VariantInit(&urlVar);
        urlVar.vt = VT_BSTR;
        urlVar.bstrVal = SysAllocString(U(url).c_str());
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_BYREF | VT_VARIANT;  // the URL, second
        args[0].pvarVal = &urlVar;
        args[1].vt = VT_DISPATCH;  // the browser, first
        // Borrowed without a reference: the destructor clears only the URL string and leaves the
        // browser's count alone.
        args[1].pdispVal = browser;
        dp = DISPPARAMS{args, nullptr, 2, 0};
    }
    ~Synthetic() { VariantClear(&urlVar); }
    VARIANT urlVar;
    VARIANTARG args[2];
    DISPPARAMS dp;
};

// Each test starts with a set of pages on disk and a listener on the browser, but nothing loaded.
// The usual pattern is to load, settle, reset, act, wait for the expected lines, settle again and
// compare.
class Events : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        WritePage("left.html", "<html><head><title>Left</title></head><body>left</body></html>");
        WritePage("right.html", "<html><body>right</body></html>");
        WritePage("other.html", "<html><body>other</body></html>");
        WritePage("inner1.html", "<html><body>inner 1</body></html>");
        WritePage("inner2.html", "<html><body>inner 2</body></html>");
        WritePage("nest.html", "<html><frameset rows=\"1,1\"><frame src=\"inner1.html\"><frame src=\"inner2.html\">"
                               "</frameset></html>");
        // The frame tree behind the paths in the tests: the top is 1., left.html is 1.1.,
        // nest.html is 1.2., and its two frames inner1.html and inner2.html are 1.2.1. and 1.2.2.
        index = WritePage("index.html", "<html><head><title>Index</title></head><frameset cols=\"1,1\">"
                                        "<frame name=\"l\" src=\"left.html\"><frame name=\"n\" src=\"nest.html\">"
                                        "</frameset></html>");
        a = WritePage("a.html", "<title>A</title>");
        b = WritePage("b.html", "<title>B</title>");
        // Created after the base SetUp, so the base fixture's recorder is connected before this
        // listener. The test of cancelled navigations relies on that order.
        listener = new Listener(browser, receiver);
    }
    void TearDown() override
    {
        if (listener) {
            // Some tests have disconnected already, so this can be the second call. Release then
            // drops the reference that came from new.
            listener->Disconnect();
            listener->Release();
        }
        BrowserTest::TearDown();
    }
    // Pumps until every end call has had its deferred call.
    void Settle()
    {
        // The condition is never true, so this pumps for the full 50 milliseconds. Without it the
        // next wait could pass at once with 0 finished and 0 ended calls, before a late event had
        // been handled.
        kestrel::browser::PumpMessagesUntil([] { return false; }, 50);
        // A failed assertion here leaves only Settle; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return receiver.Finished() == receiver.Ends(); }, 5000));
    }
    void Reset()
    {
        Settle();
        receiver.Clear();
    }
    // Lists the direct child frames only; call it again on a child to go deeper. Each pointer in
    // the result holds a reference that the caller must release. The order is that of the
    // document, so element 1 of the top page is the frame with path 1.2.
    std::vector<IWebBrowser2*> FramesOf(IWebBrowser2* b)
    {
        std::vector<IWebBrowser2*> out;
        IDispatch* d = nullptr;
        b->get_Document(&d);
        IOleContainer* container = nullptr;
        // A page with no document, or one that is not a container, has no frames and gives an
        // empty list.
        if (!d || FAILED(d->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container)))) {
            if (d)
                d->Release();
            return out;
        }
        IEnumUnknown* e = nullptr;
        container->EnumObjects(OLECONTF_EMBEDDINGS, &e);
        IUnknown* u = nullptr;
        while (e->Next(1, &u, nullptr) == S_OK) {
            IWebBrowser2* f = nullptr;
            // Embedded objects that are not browsers are passed over.
            if (SUCCEEDED(u->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&f))))
                out.push_back(f);
            u->Release();
        }
        e->Release();
        container->Release();
        d->Release();
        return out;
    }
    static bool Same(IUnknown* x, IUnknown* y)
    {
        // COM promises one fixed pointer per object only for IUnknown. The receiver holds
        // IDispatch pointers and the tests hold IWebBrowser2 ones, so comparing them directly
        // could call one object two. Neither argument may be null.
        IUnknown* ux = nullptr;
        IUnknown* uy = nullptr;
        x->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ux));
        y->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&uy));
        bool same = ux && ux == uy;
        ux->Release();
        uy->Release();
        return same;
    }
    void NavigateFrame(IWebBrowser2* frame, const std::string& page)
    {
        // Swaps the file name at the end of the index URL for the given page, keeping the slash,
        // so the page comes from the same folder.
        BSTR u = SysAllocString(U(index.substr(0, index.rfind('/') + 1) + page).c_str());
        ASSERT_EQ(S_OK, frame->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
    }

    Receiver receiver;
    Listener* listener = nullptr;
    std::string index, a, b;
};

}  // namespace

TEST_F(Events, TopLoadWithNestedFramesIsOneDocumentLoad)
{
    Load(index);
    Settle();
    // The four frames below the top page leave no line of their own: their navigations belong to
    // the document load in progress.
    EXPECT_EQ((Lines{"DocumentLoading index.html 1.", "DocumentLoaded index.html", "LoadFinished 1"}), receiver.lines);
    ASSERT_EQ(2u, receiver.browsers.size());
    EXPECT_TRUE(Same(receiver.browsers[0], browser));
    EXPECT_TRUE(Same(receiver.browsers[1], browser));
    // Shows that the finished call came from the queue after the event had returned.
    EXPECT_FALSE(receiver.finishedInsideEvent);
    // Both counts must be back at zero, or the next navigation would be taken for part of this
    // load.
    EXPECT_EQ(0, listener->manager.GetNavigationCount());
    EXPECT_EQ(0, listener->manager.GetDownloadCount());
    EXPECT_EQ(CKSTEventManager::StateIdle, listener->manager.GetState());
}

TEST_F(Events, FramesAloneLoadAndReloadWithTheirPaths)
{
    Load(index);
    Settle();
    auto frames = FramesOf(browser);
    // Checked before the indexes below are used; frames[1] is nest.html, which has two frames of
    // its own.
    ASSERT_EQ(2u, frames.size());
    auto inner = FramesOf(frames[1]);
    ASSERT_EQ(2u, inner.size());

    struct Case {
        IWebBrowser2* frame;
        const char* page;  // null: reload the frame
        Lines expected;
    } cases[] = {
        {frames[0], "other.html", {"FrameLoading other.html 1.1.", "FrameLoaded other.html", "LoadFinished 2"}},
        {inner[1], "other.html", {"FrameLoading other.html 1.2.2.", "FrameLoaded other.html", "LoadFinished 2"}},
        {inner[1], nullptr, {"FrameRefreshing other.html 1.2.2.", "FrameRefreshed", "LoadFinished 4"}},
        {frames[1], nullptr, {"FrameRefreshing nest.html 1.2.", "FrameRefreshed", "LoadFinished 4"}},
    };
    // The order of the cases matters: the third reloads the frame that the second one moved, so it
    // expects other.html at 1.2.2. and not inner2.html.
    for (auto& c : cases) {
        Reset();
        if (c.page)
            NavigateFrame(c.frame, c.page);
        else
            ASSERT_EQ(S_OK, c.frame->Refresh());
        // Waits for the lines themselves, since Settle alone could return before the navigation
        // has begun. Settle then leaves time for surplus calls, which the exact comparison would
        // catch.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return receiver.lines.size() >= c.expected.size(); },
                                                        5000));
        Settle();
        EXPECT_EQ(c.expected, receiver.lines) << (c.page ? c.page : "reload");
        ASSERT_FALSE(receiver.browsers.empty());
        EXPECT_TRUE(Same(receiver.browsers[0], c.frame)) << "the frame's own browser";
    }

    // A reload of the whole page is one document reload.
    Reset();
    ASSERT_EQ(S_OK, browser->Refresh());
    // Three lines are a begin, an end and the finished call with code 3; the frames reloaded along
    // with the page must add none.
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return receiver.lines.size() >= 3; }, 5000));
    Settle();
    EXPECT_EQ((Lines{"DocumentRefreshing index.html 1.", "DocumentRefreshed", "LoadFinished 3"}), receiver.lines);
    for (auto* f : inner)
        f->Release();
    for (auto* f : frames)
        f->Release();
}

TEST_F(Events, ScriptAndSourceUrlsAreNotLoads)
{
    Load(a);
    Reset();
    // The stand-in runs script URLs in place.
    for (const char* url : {"JavaScript:void(0)", "VBSCRIPT:x"}) {
        // Marks the recorder's position, so the wait below ends on an event of this navigation and
        // not on an older one. The mixed and upper case in the URLs checks that the scheme is
        // matched whatever its case.
        size_t from = events->lines.size();
        Navigate(url);
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return events->lines.size() > from; }, 2000));
        // Gives a wrong begin call time to show up before the list is checked for emptiness.
        kestrel::browser::PumpMessagesUntil([] { return false; }, 100);
        EXPECT_TRUE(receiver.lines.empty()) << url;
        EXPECT_EQ(0, listener->manager.GetNavigationCount()) << url;
    }
    // A source view opens elsewhere: its BeforeNavigate2 is all this browser sees.
    listener->Disconnect();
    Synthetic view(browser, "VIEW-SOURCE:" + b);
    // No DocumentComplete will follow for this URL, so counting it as a navigation would leave the
    // count at 1 for good.
    listener->manager.OnBrowserEvent(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &view.dp, nullptr, nullptr,
                                     nullptr);
    EXPECT_TRUE(receiver.lines.empty());
    EXPECT_EQ(0, listener->manager.GetNavigationCount());
}

TEST_F(Events, CancelledAndFailedNavigationsEndSoTheNextOneArrives)
{
    HttpServer server;
    std::string other = WritePage("c.html", "<title>C</title>");
    Load(a);
    Settle();

    // A sink before ours cancels: nothing begins.
    Reset();
    // The recorder of the base fixture sees the event first and sets the cancel flag, which the
    // manager must respect when its turn comes.
    events->cancel[DISPID_BEFORENAVIGATE2] = true;
    size_t from = events->lines.size();
    Navigate(b);
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return events->lines.size() > from; }, 2000));
    // Left in place, this would cancel the loads below as well.
    events->cancel.clear();
    EXPECT_TRUE(receiver.lines.empty());

    // A sink after ours cancels, or a failed load is cancelled: the begin call
    // came, and the next navigation ends it before it begins.
    EventRecorder* late = new EventRecorder(browser);
    // The late recorder is connected after the listener, so the manager has already reported the
    // begin when the cancel comes. In the second case the server has no such page, and cancelling
    // the error event keeps the error page away.
    struct Case {
        std::string url;
        DISPID cancelled;
        std::string tail;
    } cases[] = {
        {b, DISPID_BEFORENAVIGATE2, "b.html"},
        {server.Url("/gone.html"), DISPID_NAVIGATEERROR, "gone.html"},
    };
    for (auto& c : cases) {
        // Every case starts from a.html fully loaded, because that is the page the later end call
        // must name.
        Load(a);
        Settle();
        Reset();
        late->cancel.clear();
        late->cancel[c.cancelled] = true;
        from = late->lines.size();
        Navigate(c.url);
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                // Searches only what was recorded since the navigation started, for the cancelled
                // event of the top browser with this page's tail.
                return std::find(late->lines.begin() + static_cast<long>(from), late->lines.end(),
                                 EventName(c.cancelled) + " top " + c.tail) != late->lines.end();
            },
            5000));
        kestrel::browser::PumpMessagesUntil([] { return false; }, 100);
        late->cancel.clear();
        // The begin stands alone: nothing has told the manager that this navigation is over.
        EXPECT_EQ((Lines{"DocumentLoading " + c.tail + " 1."}), receiver.Calls()) << c.url;
        Load(other);
        Settle();
        // The overdue end comes first and names a.html, the page the browser never left. Only then
        // does c.html begin and end.
        EXPECT_EQ((Lines{"DocumentLoading " + c.tail + " 1.", "DocumentLoaded a.html", "DocumentLoading c.html 1.",
                         "DocumentLoaded c.html"}),
                  receiver.Calls())
            << c.url;
        // One finished call for the overdue end and one for c.html.
        EXPECT_EQ(2u, receiver.Finished());
    }
    late->Unadvise();
    late->Release();
}

TEST_F(Events, FileDownloadEndsTheLoadAndTheNextNavigationCounts)
{
    std::string zip = WritePage("data.zip", "PK\x03\x04");
    Load(a);
    Settle();
    Reset();
    size_t from = events->lines.size();
    Navigate(zip);
    // A download brings no new document, so the test waits for the recorder to note
    // DownloadComplete.
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
        [&] { return std::find(events->lines.begin() + static_cast<long>(from), events->lines.end(),
                               "DownloadComplete") != events->lines.end(); },
        5000));
    Settle();
    // The end call names a.html because the browser still shows it; data.zip never became its
    // document.
    EXPECT_EQ((Lines{"DocumentLoading data.zip 1.", "DocumentLoaded a.html", "LoadFinished 1"}), receiver.lines);
    Reset();
    Load(a);
    Settle();
    // A begin and an end of its own show that the download left no count behind; otherwise this
    // load would have been taken for part of the old one.
    EXPECT_EQ((Lines{"DocumentLoading a.html 1.", "DocumentLoaded a.html", "LoadFinished 1"}), receiver.lines);
}

TEST_F(Events, PagesOverHttp)
{
    HttpServer server;
    server.Set("/site/", {200, "text/html", "<html><head><title>Home</title></head><body>"
                                            "<iframe src=\"one.html\"></iframe><iframe src=\"two.html\"></iframe>"
                                            "</body></html>"});
    server.Set("/site/one.html", {200, "text/html", "<p>one</p>"});
    server.Set("/site/two.html", {200, "text/html", "<p>two</p>"});
    server.Set("/site/three.html", {200, "text/html", "<p>three</p>"});
    Load(server.Url("/site/"));
    Settle();
    // The address ends in a slash, so its tail is empty. That accounts for the two spaces in the
    // first line and the one at the end of the second.
    EXPECT_EQ((Lines{"DocumentLoading  1.", "DocumentLoaded ", "LoadFinished 1"}), receiver.lines);
    auto frames = FramesOf(browser);
    ASSERT_EQ(2u, frames.size());
    Reset();
    BSTR u = SysAllocString(U(server.Url("/site/three.html")).c_str());
    // The second iframe is numbered like a frame of a frameset, hence the path 1.2. below.
    frames[1]->Navigate(u, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(u);
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return receiver.lines.size() >= 2; }, 5000));
    Settle();
    EXPECT_EQ((Lines{"FrameLoading three.html 1.2.", "FrameLoaded three.html", "LoadFinished 2"}), receiver.lines);
    for (auto* f : frames)
        f->Release();
}

// Events given straight to the manager: the cases the stand-in does not make.
TEST_F(Events, RepeatedBeforeNavigateCountsOnce)
{
    Load(a);
    Settle();
    // From here on only the events handed over by the test reach the manager, so the counts depend
    // on nothing else.
    listener->Disconnect();
    Reset();
    Synthetic event(browser, b);
    DISPPARAMS& dp = event.dp;
    CKSTEventManager& m = listener->manager;
    m.OnBrowserEvent(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    m.OnBrowserEvent(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    // The second BeforeNavigate2 for the same browser and URL must not raise the count to 2,
    // because only one DocumentComplete will come to lower it.
    EXPECT_EQ(1, m.GetNavigationCount());
    EXPECT_EQ(CKSTEventManager::StateDocumentLoading, m.GetState());
    // The same arguments serve here, since this event also takes the browser first and the URL
    // second.
    m.OnBrowserEvent(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    EXPECT_EQ((Lines{"DocumentLoading b.html 1.", "DocumentLoaded b.html"}), receiver.Calls());

    // A DocumentComplete of the top with no navigation begun sets the counts
    // right and calls nothing.
    Reset();
    // Opens a download with no navigation behind it, so that the DocumentComplete has a count to
    // put right.
    m.OnBrowserEvent(DISPID_DOWNLOADBEGIN, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    m.OnBrowserEvent(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, m.GetNavigationCount());
    EXPECT_EQ(0, m.GetDownloadCount());
    EXPECT_TRUE(receiver.Calls().empty());
    Settle();
}

TEST_F(Events, ListenerAnswersAndDisconnectsAtQuit)
{
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    // Filled with a value beforehand, so that VT_EMPTY below proves the listener cleared the
    // result even though the call failed for want of parameters.
    result.lVal = 7;
    EXPECT_EQ(E_INVALIDARG, listener->Invoke(DISPID_DOWNLOADBEGIN, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result,
                                             nullptr, nullptr));
    EXPECT_EQ(VT_EMPTY, result.vt);
    // Any start value but zero will do: it shows that the listener really writes the count.
    UINT n = 9;
    EXPECT_EQ(S_OK, listener->GetTypeInfoCount(&n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(E_NOTIMPL, listener->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr));
    IUnknown* u = nullptr;
    // The events interface is refused when asked for by its own id, although the listener takes
    // those events through Invoke.
    EXPECT_EQ(E_NOINTERFACE, listener->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&u)));

    // A cookie other than zero means the listener is connected. Quit must bring exactly one
    // Disconnect, which sets it back to zero.
    EXPECT_NE(0u, listener->GetCookie());
    ASSERT_EQ(S_OK, browser->Quit());
    EXPECT_EQ(1, listener->disconnects);
    EXPECT_EQ(0u, listener->GetCookie());
}
