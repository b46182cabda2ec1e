/*
 * Sets up the process for the browser tests, runs a browser for each one and records what happens.
 * A global environment makes a temporary root and exports the platform's settings before the first
 * test. The fixture then creates a browser on the test thread and advises a recorder, whose
 * `lines` vector is the state that loading and waiting poll while they pump messages. The HTTP
 * server answers from its own thread through a locked map. Fake bands and helpers report to one
 * shared, locked log, and a class object registered for the process hands out COM objects built by
 * a callback.
 */
#include "BrowserTesting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <exdispid.h>

#include <kestrel/utf.h>

namespace browsertest {

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so `pattern` must be a writable string
        // and holds the real directory name afterwards.
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                              "/kestrel-browser-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        // The last argument makes each setting replace a value inherited from the shell, so a run
        // does not depend on the caller's environment.
        setenv("KESTREL_PLATFORM_ROOT", root.c_str(), 1);
        setenv("KESTREL_RESPONDER", "record", 1);
        setenv("KESTREL_RESPONDER_LOG", (root + "/responder.log").c_str(), 1);
        // WritePage opens files in this folder and does not create it.
        mkdir((root + "/pages").c_str(), 0700);
    }
    std::string root;
};

// Registration happens during static initialisation, before main. Googletest owns the object and
// deletes it, so nothing here may. `root` stays empty until SetUp has run, so StateRoot is of use
// only from then on.
Environment* g_env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

// Keeps what follows the last slash, so lines do not depend on the temporary root or the port: a
// URL ending in "/pages/dom.html" gives "dom.html", and one ending in a slash gives an empty
// string.
std::string Tail(const std::u16string& url)
{
    std::string u = N(url);
    auto slash = u.find_last_of('/');
    return slash == std::string::npos ? u : u.substr(slash + 1);
}

}  // namespace

std::string StateRoot() { return g_env->root; }

std::string WritePage(const std::string& name, const std::string& text)
{
    std::string path = StateRoot() + "/pages/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the URL is handed out. Binary mode keeps the bytes as given, and an existing
    // page of that name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return "file://" + path;
}

std::u16string U(const std::string& s) { return kestrel::ToUtf16(s); }
std::string N(const std::u16string& s) { return kestrel::ToUtf8(s); }
// The length comes from the BSTR itself, so embedded nulls survive. Null reads as an empty string,
// and the caller still has to free `b`.
std::string N(BSTR b) { return b ? kestrel::ToUtf8(std::u16string(b, SysStringLen(b))) : std::string(); }

HttpServer::HttpServer()
{
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `addr` is still zero, so the system picks a free one and getsockname reads it
    // back for Url.
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_, 16);
    // The socket is already listening when the thread starts, so a client may connect as soon as
    // the constructor returns. Connections are served one after another.
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms limit lets an idle thread look at `stop_` again, which bounds the
            // destructor's wait in join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            int c = accept(listen_, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string request;
            char buf[4096];
            // Reads up to the blank line that ends the headers; a request body is not waited for.
            // A closed or failing connection ends the loop with whatever has arrived.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof(buf));
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            // "GET /a.html HTTP/1.1" is cut to "/a.html HTTP/1.1" and then to "/a.html". Without a
            // space, find gives npos, npos + 1 wraps to 0, and the whole text is kept.
            std::string path = request.substr(request.find(' ') + 1);
            path = path.substr(0, path.find(' '));
            Answer a{404, "text/html", "<html><body>missing</body></html>"};
            {
                // The answer is copied under the lock, so Set can replace the entry while the
                // reply is being written.
                std::lock_guard<std::mutex> g(lock_);
                auto it = answers_.find(path);
                if (it != answers_.end())
                    a = it->second;
            }
            std::string reply = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: " + a.type +
                                "\r\nContent-Length: " + std::to_string(a.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + a.body;
            (void)!write(c, reply.data(), reply.size());
            close(c);
        }
    });
}

HttpServer::~HttpServer()
{
    // The order matters: the thread uses `listen_` until it ends, so the socket is closed only
    // after the join.
    stop_ = true;
    thread_.join();
    close(listen_);
}

// May be called while the server runs. The key has to equal the request target exactly, leading
// slash and any query included; a second call for the same path replaces the answer.
void HttpServer::Set(const std::string& path, Answer answer)
{
    std::lock_guard<std::mutex> g(lock_);
    answers_[path] = std::move(answer);
}

std::string HttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// An id without a name here becomes its decimal number, so such an event still leaves a line.
std::string EventName(DISPID id)
{
    switch (id) {
    case DISPID_BEFORENAVIGATE2:
        return "BeforeNavigate2";
    case DISPID_NAVIGATECOMPLETE2:
        return "NavigateComplete2";
    case DISPID_DOCUMENTCOMPLETE:
        return "DocumentComplete";
    case DISPID_DOWNLOADBEGIN:
        return "DownloadBegin";
    case DISPID_DOWNLOADCOMPLETE:
        return "DownloadComplete";
    case DISPID_TITLECHANGE:
        return "TitleChange";
    case DISPID_PROPERTYCHANGE:
        return "PropertyChange";
    case DISPID_ONQUIT:
        return "OnQuit";
    case DISPID_FILEDOWNLOAD:
        return "FileDownload";
    case DISPID_NAVIGATEERROR:
        return "NavigateError";
    default:
        return std::to_string(id);
    }
}

// The reference that FindConnectionPoint returns is kept in `point_` until Unadvise. `top_` is not
// counted, so the browser has to outlive the last event.
EventRecorder::EventRecorder(IWebBrowser2* top) : top_(top)
{
    IConnectionPointContainer* cpc = nullptr;
    if (SUCCEEDED(top->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
        if (SUCCEEDED(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_)))
            point_->Advise(static_cast<IDispatch*>(this), &cookie_);
        cpc->Release();
    }
}

EventRecorder::~EventRecorder() { Unadvise(); }

// Can be called repeatedly. `point_` is cleared first because the connection point may drop the
// last reference to this recorder, whose destructor calls back in here; from then on only the
// local `p` may be used.
void EventRecorder::Unadvise()
{
    if (point_) {
        IConnectionPoint* p = point_;
        point_ = nullptr;
        p->Unadvise(cookie_);
        p->Release();
    }
}

STDMETHODIMP EventRecorder::QueryInterface(REFIID riid, void** ppv)
{
    // A dispinterface has the same vtable as IDispatch, so one pointer serves all three ids. A
    // connection point asks its sink for the event id when advising.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EventRecorder::Release()
{
    // The count is copied because the member is gone after the delete. It is not atomic here, so
    // references must be taken and dropped on one thread.
    ULONG n = --refs_;
    if (!n)
        delete this;
    return n;
}

STDMETHODIMP EventRecorder::GetTypeInfoCount(UINT* n)
{
    *n = 0;
    return S_OK;
}

STDMETHODIMP EventRecorder::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*)
{
    threads.push_back(GetCurrentThreadId());
    std::string line = EventName(id);
    if (dp && dp->cArgs > 0) {
        // IDispatch passes arguments in reverse. With the seven of BeforeNavigate2, index 6 is the
        // browser object, 5 the URL and 0 the cancel flag.
        VARIANT& first = dp->rgvarg[dp->cArgs - 1];
        if (first.vt == VT_DISPATCH) {
            IUnknown* a = nullptr;
            IUnknown* b = nullptr;
            // COM promises a stable pointer only for IUnknown, so both sides are asked for it
            // before they are compared; other interface pointers of one object may differ.
            first.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
            top_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
            line += a == b ? " top" : " frame";
            if (a)
                a->Release();
            if (b)
                b->Release();
            if (dp->cArgs > 1) {
                VARIANT& url = dp->rgvarg[dp->cArgs - 2];
                if (url.vt == (VT_BYREF | VT_VARIANT) && url.pvarVal->vt == VT_BSTR)
                    line += " " + Tail(std::u16string(url.pvarVal->bstrVal, SysStringLen(url.pvarVal->bstrVal)));
            }
        } else if (first.vt == VT_BSTR) {
            line += " " + N(first.bstrVal);
        }
        // The cancel flag is the last argument when it is there.
        VARIANT& last = dp->rgvarg[0];
        // The count test comes first so that looking up an id does not insert it in the map. A
        // false entry leaves the caller's flag as it was.
        if (last.vt == (VT_BYREF | VT_BOOL) && cancel.count(id) && cancel[id])
            *last.pboolVal = VARIANT_TRUE;
    }
    // The callback runs before the line is added, so it does not see its own event in `lines`, and
    // events raised inside it are logged ahead of this one. It can still change the arguments, the
    // cancel flag among them.
    if (onEvent)
        onEvent(id, dp);
    lines.push_back(line);
    return S_OK;
}

void BrowserTest::SetUp()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // If this fails, the test body is skipped but TearDown still runs, which is why it checks both
    // pointers for null.
    ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &browser));
    events = new EventRecorder(browser);
}

void BrowserTest::TearDown()
{
    // Document objects go first, then the recorder, which points at the browser without holding
    // it, then the browser. Since the recorder is unadvised before Quit, that call adds no line.
    // COM has to stay up until the last release.
    for (auto* u : held_)
        u->Release();
    held_.clear();
    if (events) {
        events->Unadvise();
        events->Release();
    }
    if (browser) {
        browser->Quit();
        browser->Release();
    }
    CoUninitialize();
}

void BrowserTest::Navigate(const std::string& url)
{
    BSTR u = SysAllocString(U(url).c_str());
    // A failed ASSERT only leaves this helper; the calling test goes on. The load is not waited
    // for here.
    ASSERT_EQ(S_OK, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
    SysFreeString(u);
}

void BrowserTest::Load(const std::string& url)
{
    // Taken before navigating, so events raised during the call itself count, while a
    // DocumentComplete from an earlier load does not.
    size_t before = events->lines.size();
    Navigate(url);
    bool done = kestrel::browser::PumpMessagesUntil(
        [&] {
            for (size_t i = before; i < events->lines.size(); ++i) {
                const std::string& l = events->lines[i];
                // A navigation that turns into a download ends with DownloadComplete right after
                // FileDownload. With `before` at 4, the pair at 6 and 7 ends the wait; `i >
                // before` keeps `i - 1` inside this load and from wrapping at zero.
                bool downloadEnded = l.rfind("DownloadComplete", 0) == 0 && i > before &&
                                     events->lines[i - 1].rfind("FileDownload", 0) == 0;
                if (l.rfind("DocumentComplete top", 0) == 0 || downloadEnded)
                    return true;
            }
            return false;
        },
        10000);
    ASSERT_TRUE(done) << "no end of the load of " << url;
}

// Looks through the whole history, so a line from an earlier load satisfies it at once. The match
// is exact: "DocumentComplete top" does not find "DocumentComplete top dom.html".
bool BrowserTest::WaitFor(const std::string& line, DWORD ms)
{
    return kestrel::browser::PumpMessagesUntil(
        [&] {
            for (auto& l : events->lines)
                if (l == line)
                    return true;
            return false;
        },
        ms);
}

// Each call adds a reference to `held_`, which TearDown releases, so callers must not release the
// result. Null means there is no document, or none with this interface.
IHTMLDocument2* BrowserTest::Doc()
{
    IDispatch* d = nullptr;
    if (FAILED(browser->get_Document(&d)) || !d)
        return nullptr;
    IHTMLDocument2* doc = nullptr;
    d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
    d->Release();
    if (doc)
        held_.push_back(doc);
    return doc;
}

// The element is held like the document in Doc; null means that no document or no such id was
// found.
IHTMLElement* BrowserTest::ById(const char* id)
{
    IHTMLDocument2* doc = Doc();
    if (!doc)
        return nullptr;
    IHTMLDocument3* doc3 = nullptr;
    doc->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
    IHTMLElement* e = nullptr;
    BSTR b = SysAllocString(U(id).c_str());
    doc3->getElementById(b, &e);
    SysFreeString(b);
    doc3->Release();
    if (e)
        held_.push_back(e);
    return e;
}

}  // namespace browsertest

namespace browsertest {

void CallLog::Add(const std::string& line)
{
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(line);
}

std::vector<std::string> CallLog::Take()
{
    std::lock_guard<std::mutex> g(lock_);
    // The swap happens under the lock, so a line added from another thread lands in this batch or
    // the next and is not lost.
    return std::exchange(lines_, {});
}

std::vector<std::string> CallLog::Lines() const
{
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
}

CallLog& Calls()
{
    // One log serves the whole process, so lines from an earlier test remain until someone calls
    // Take.
    static CallLog log;
    return log;
}

IUnknown* FakeBand::lastSite = nullptr;
std::function<void(const std::string&, IUnknown*)> FakeBand::onSite;

STDMETHODIMP FakeBand::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    // IDeskBand derives from IDockingWindow and that from IOleWindow, so one pointer fits all.
    // IUnknown must resolve to the same base each time, as the class inherits it twice.
    if (riid == IID_IUnknown || riid == IID_IDeskBand || riid == IID_IDockingWindow || riid == IID_IOleWindow)
        *ppv = static_cast<IDeskBand*>(this);
    else if (riid == IID_IObjectWithSite)
        *ppv = static_cast<IObjectWithSite*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FakeBand::Release()
{
    ULONG n = --refs_;
    if (!n)
        delete this;
    return n;
}

STDMETHODIMP FakeBand::GetWindow(HWND* h)
{
    *h = window_;
    return S_OK;
}

STDMETHODIMP FakeBand::ShowDW(BOOL show)
{
    Calls().Add(name_ + " ShowDW " + std::to_string(show ? 1 : 0));
    return S_OK;
}

STDMETHODIMP FakeBand::CloseDW(DWORD)
{
    Calls().Add(name_ + " CloseDW");
    return S_OK;
}

STDMETHODIMP FakeBand::GetBandInfo(DWORD id, DWORD mode, DESKBANDINFO* info)
{
    Calls().Add(name_ + " GetBandInfo " + std::to_string(id) + " " + std::to_string(mode));
    if (info->dwMask & DBIM_TITLE) {
        std::u16string title = U("Band " + name_);
        // copy adds no terminator, so the next line writes it. The name "one" gives "Band one"
        // with the null at index 8; the title must stay within 255 units.
        title.copy(info->wszTitle, 255);
        info->wszTitle[title.size()] = 0;
    }
    return S_OK;
}

STDMETHODIMP FakeBand::SetSite(IUnknown* site)
{
    Calls().Add(name_ + (site ? " SetSite site" : " SetSite null"));
    // An old site is given up even when a new one follows, so the band never keeps two windows.
    if (site_) {
        site_->Release();
        site_ = nullptr;
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        lastSite = nullptr;
    }
    if (!site)
        return S_OK;
    site_ = site;
    site_->AddRef();
    lastSite = site;
    IOleWindow* w = nullptr;
    HWND parent = nullptr;
    if (SUCCEEDED(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
        w->GetWindow(&parent);
        w->Release();
    }
    window_ = CreateWindowExW(0, u"Static", U(name_).c_str(), WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr,
                              nullptr);
    if (onSite)
        onSite(name_, site);
    // The chosen result is returned after the site is kept and the window made. A band built with
    // a failure code therefore still holds its site until it is given null.
    return siteResult_;
}

STDMETHODIMP FakeBand::GetSite(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
}

STDMETHODIMP FakeHelper::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IObjectWithSite) {
        *ppv = static_cast<IObjectWithSite*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeHelper::Release()
{
    ULONG n = --refs_;
    if (!n)
        delete this;
    return n;
}

STDMETHODIMP FakeHelper::SetSite(IUnknown* site)
{
    std::string line = "helper SetSite ";
    if (site) {
        IWebBrowser2* b = nullptr;
        // Tells by interface whether the helper was handed a browser; a line reads like "helper
        // SetSite browser thread 12".
        line += SUCCEEDED(site->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&b))) ? "browser" : "other";
        if (b)
            b->Release();
    } else {
        line += "null";
    }
    Calls().Add(line + " thread " + std::to_string(GetCurrentThreadId()));
    if (site_)
        site_->Release();
    site_ = site;
    if (site_)
        site_->AddRef();
    return S_OK;
}

STDMETHODIMP FakeHelper::GetSite(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
}

namespace {

class Factory final : public IClassFactory {
public:
    explicit Factory(std::function<IUnknown*()> make) : make_(std::move(make)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // `make_` must return an object carrying one reference, which is dropped below. The caller
        // is left with the one from QueryInterface, and if that fails the object loses its
        // creating reference.
        IUnknown* o = make_();
        HRESULT hr = o->QueryInterface(riid, ppv);
        o->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
    std::function<IUnknown*()> make_;
};

}  // namespace

ClassRegistration::ClassRegistration(REFCLSID clsid, std::function<IUnknown*()> make)
{
    auto* f = new Factory(std::move(make));
    EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    // COM holds its own reference to a registered factory, so the creating one is dropped here and
    // revoking frees the object.
    f->Release();
}

ClassRegistration::~ClassRegistration()
{
    // The cookie stays zero when registration failed, and there is nothing to revoke.
    if (cookie_)
        CoRevokeClassObject(cookie_);
}

}  // namespace browsertest
