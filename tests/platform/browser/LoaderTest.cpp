// Pages from the web load through the URL moniker library: its HTTP protocol
// object sees the page, its frames, sheets, scripts and images on the
// browser's thread, and the URL cache keeps them.
#include "BrowserTesting.h"

#include <algorithm>
#include <mutex>

#include <exdispid.h>
#include <urlmon.h>
#include <wininet.h>

using namespace browsertest;

namespace {

using StartExFn = HRESULT(STDMETHODCALLTYPE*)(IInternetProtocolEx*, IUri*, IInternetProtocolSink*,
                                               IInternetBindInfo*, DWORD, HANDLE_PTR);

std::mutex seenLock;
std::vector<std::pair<std::string, DWORD>> seen;  // URL and thread of every StartEx
StartExFn previousStartEx = nullptr;

HRESULT STDMETHODCALLTYPE RecordingStartEx(IInternetProtocolEx* self, IUri* uri, IInternetProtocolSink* sink,
                                           IInternetBindInfo* info, DWORD flags, HANDLE_PTR reserved)
{
    BSTR text = nullptr;
    uri->GetAbsoluteUri(&text);
    {
        std::lock_guard<std::mutex> lock(seenLock);
        seen.emplace_back(N(text), GetCurrentThreadId());
    }
    SysFreeString(text);
    return previousStartEx(self, uri, sink, info, flags, reserved);
}

// Replaces the StartEx entry of the HTTP protocol class's method table, as a
// monitor in the process does, and puts it back at the end.
class StartExHook {
public:
    StartExHook()
    {
        HMODULE urlmon = LoadLibraryW(u"urlmon.dll");
        auto get = urlmon ? reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(urlmon, "DllGetClassObject")) : nullptr;
        IClassFactory* factory = nullptr;
        if (!get || FAILED(get(CLSID_HttpProtocol, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            return;
        IInternetProtocolEx* protocol = nullptr;
        factory->CreateInstance(nullptr, IID_IInternetProtocolEx, reinterpret_cast<void**>(&protocol));
        factory->Release();
        if (!protocol)
            return;
        table_ = *reinterpret_cast<void***>(protocol);
        protocol->Release();
        previousStartEx = reinterpret_cast<StartExFn>(table_[13]);
        Write(reinterpret_cast<void*>(&RecordingStartEx));
        std::lock_guard<std::mutex> lock(seenLock);
        seen.clear();
    }
    ~StartExHook()
    {
        if (table_)
            Write(reinterpret_cast<void*>(previousStartEx));
    }
    bool Installed() const { return table_ != nullptr; }

private:
    void Write(void* entry)
    {
        DWORD old = 0, ignored = 0;
        VirtualProtect(&table_[13], sizeof(void*), PAGE_EXECUTE_READWRITE, &old);
        table_[13] = entry;
        VirtualProtect(&table_[13], sizeof(void*), old, &ignored);
    }
    void** table_ = nullptr;
};

bool Cached(const std::string& url)
{
    DWORD size = 0;
    GetUrlCacheEntryInfoW(U(url).c_str(), nullptr, &size);
    return size >= sizeof(INTERNET_CACHE_ENTRY_INFOW);
}

class Loader : public BrowserTest {};

TEST_F(Loader, EveryWebLoadGoesThroughTheProtocolObjectAndFillsTheCache)
{
    HttpServer server;
    server.Set("/page", {200, "text/html; charset=utf-8",
                         "<html><head><link rel=\"stylesheet\" href=\"look.css\"><script src=\"run.js\"></script>"
                         "</head><body><img src=\"pic.png\"><img src=\"pic.png\"><iframe src=\"inner\"></iframe>"
                         "</body></html>"});
    server.Set("/look.css", {200, "text/css", "p { color: red }"});
    server.Set("/run.js", {200, "application/javascript", "var x = 1;"});
    server.Set("/pic.png", {200, "image/png", "\x89PNG"});
    server.Set("/inner", {200, "text/html", "<p>inner</p>"});
    StartExHook hook;
    ASSERT_TRUE(hook.Installed());
    Load(server.Url("/page"));

    std::vector<std::pair<std::string, DWORD>> calls;
    {
        std::lock_guard<std::mutex> lock(seenLock);
        calls = seen;
    }
    std::vector<std::string> urls;
    for (auto& c : calls) {
        urls.push_back(c.first.substr(c.first.rfind('/') + 1));
        // The binding starts on the thread that loads: the browser's.
        EXPECT_EQ(GetCurrentThreadId(), c.second) << c.first;
    }
    // The image named twice is asked for once.
    EXPECT_EQ((std::vector<std::string>{"page", "look.css", "run.js", "pic.png", "inner"}), urls);
    for (const char* path : {"/page", "/look.css", "/run.js", "/pic.png", "/inner"})
        EXPECT_TRUE(Cached(server.Url(path))) << path;
}

TEST_F(Loader, AnErrorAnswerIsShownWithItsStatusAndNotCached)
{
    HttpServer server;
    server.Set("/gone", {404, "text/html", "<html><head><title>Not here</title></head><body>gone</body></html>"});
    LONG status = 0;
    events->onEvent = [&](DISPID id, DISPPARAMS* dp) {
        if (id == DISPID_NAVIGATEERROR)
            status = dp->rgvarg[1].pvarVal->lVal;
    };
    Load(server.Url("/gone"));
    EXPECT_EQ(404, status);
    BSTR title = nullptr;
    Doc()->get_title(&title);
    EXPECT_EQ("Not here", N(title));
    SysFreeString(title);
    EXPECT_FALSE(Cached(server.Url("/gone")));
}

TEST_F(Loader, TheHeadersCharsetDecodesThePage)
{
    HttpServer server;
    server.Set("/latin", {200, "text/html; charset=iso-8859-1", "<html><head><title>caf\xE9</title></head></html>"});
    Load(server.Url("/latin"));
    BSTR title = nullptr, charset = nullptr;
    Doc()->get_title(&title);
    Doc()->get_charset(&charset);
    EXPECT_EQ(u"caf\u00e9", std::u16string(title));
    EXPECT_EQ("iso-8859-1", N(charset));
    SysFreeString(title);
    SysFreeString(charset);
}

}  // namespace
