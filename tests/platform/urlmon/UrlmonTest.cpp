#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Harness.h"
#include "LoopbackServer.h"
#include "kestrel/url_binding.h"
#include "kestrel/utf.h"
#include "urlmon.h"
#include "wininet.h"

namespace {

using kestrel::ToUtf16;
using kestrel::ToUtf8;

std::string Narrow(const std::u16string& s) { return ToUtf8(s); }

std::string Site(const HttpRequest& r)
{
    if (r.path == "/page")
        return LoopbackServer::Answer(200, "OK", "text/html; charset=utf-8", "<html>page</html>");
    if (r.path == "/redirect")
        return "HTTP/1.1 302 Found\r\nLocation: /page\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (r.path == "/missing")
        return LoopbackServer::Answer(404, "Not Found", "text/html", "gone");
    if (r.path == "/secret") {
        if (r.Header("Authorization") == "Basic dXNlcjpwdw==")
            return LoopbackServer::Answer(200, "OK", "text/plain", "welcome");
        return LoopbackServer::Answer(401, "Unauthorized", "text/plain", "no", "WWW-Authenticate: Basic realm=\"r\"\r\n");
    }
    if (r.path == "/echo")
        return LoopbackServer::Answer(200, "OK", "text/plain",
                                      r.method + "|" + r.Header("X-Extra") + "|" + r.Header("X-Client") + "|" + r.body);
    return LoopbackServer::Answer(500, "Error", "text/plain", "?");
}

// A caller of the binding: records the progress it is told and the
// negotiation calls, adds a header, and logs in when asked.
class Client final : public IBindStatusCallback, public IHttpNegotiate, public IAuthenticate, public IHttpSecurity {
public:
    bool answerAuthentication = false;
    bool acceptCertificates = false;
    IUnknown* Unknown() { return static_cast<IBindStatusCallback*>(this); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback)
            *ppv = static_cast<IBindStatusCallback*>(this);
        else if (riid == IID_IHttpNegotiate)
            *ppv = static_cast<IHttpNegotiate*>(this);
        else if (riid == IID_IAuthenticate && answerAuthentication)
            *ppv = static_cast<IAuthenticate*>(this);
        else if (riid == IID_IHttpSecurity && acceptCertificates)
            *ppv = static_cast<IHttpSecurity*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives on the test's stack

    STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
    STDMETHODIMP OnProgress(ULONG, ULONG, ULONG code, LPCWSTR text) override
    {
        if (code != BINDSTATUS_DOWNLOADINGDATA)
            Log("progress " + std::to_string(code) +
                (code == BINDSTATUS_MIMETYPEAVAILABLE && text ? " " + ToUtf8(text) : std::string()));
        return S_OK;
    }
    STDMETHODIMP OnStopBinding(HRESULT hr, LPCWSTR) override
    {
        Log("stop");
        return S_OK;
    }
    STDMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
    STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override
    {
        Log("begin");
        std::u16string text = u"X-Client: yes\r\n";
        *additional = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * 2));
        std::memcpy(*additional, text.c_str(), (text.size() + 1) * 2);
        return S_OK;
    }
    STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR*) override
    {
        Log("response " + std::to_string(code));
        return S_OK;
    }
    STDMETHODIMP Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override
    {
        Log("authenticate");
        *window = nullptr;
        *user = static_cast<LPWSTR>(CoTaskMemAlloc(10));
        std::memcpy(*user, u"user", 10);
        *password = static_cast<LPWSTR>(CoTaskMemAlloc(6));
        std::memcpy(*password, u"pw", 6);
        return S_OK;
    }

    STDMETHODIMP GetWindow(REFGUID, HWND* window) override
    {
        *window = nullptr;
        return S_FALSE;
    }
    STDMETHODIMP OnSecurityProblem(DWORD problem) override
    {
        Log("security " + std::to_string(problem));
        return S_OK;
    }

private:
    void Log(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }
    std::atomic<ULONG> refs_{1};
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class Urlmon : public ::testing::Test {
protected:
    void SetUp() override { harness::FreshStateRoot(); }

    kestrel::UrlBindResponse Bind(const std::u16string& url, IUnknown* client = nullptr)
    {
        kestrel::UrlBindRequest request;
        request.url = url;
        request.client = client;
        kestrel::UrlBindResponse response;
        KestrelBindUrl(&request, &response);
        return response;
    }

    LoopbackServer server{Site};
};

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

GetClassObject ClassObjectExport()
{
    HMODULE module = LoadLibraryW(u"urlmon.dll");
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"URLMON.DLL"), module);
    return reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
}

IInternetProtocolRoot* NewProtocol(GetClassObject get, REFCLSID clsid)
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory)
        return nullptr;
    IInternetProtocolRoot* root = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocolRoot, reinterpret_cast<void**>(&root)), S_OK);
    factory->Release();
    return root;
}

void** Table(void* object) { return *static_cast<void***>(object); }

TEST(ProtocolClasses, OneMethodTablePerClassWithOneInterfacePointer)
{
    GetClassObject get = ClassObjectExport();
    ASSERT_NE(get, nullptr);
    IInternetProtocolRoot* http1 = NewProtocol(get, CLSID_HttpProtocol);
    IInternetProtocolRoot* http2 = NewProtocol(get, CLSID_HttpProtocol);
    IInternetProtocolRoot* https = NewProtocol(get, CLSID_HttpSProtocol);
    ASSERT_TRUE(http1 && http2 && https);
    EXPECT_EQ(Table(http1), Table(http2));
    EXPECT_NE(Table(http1), Table(https));

    IInternetProtocol* protocol = nullptr;
    IInternetProtocolEx* ex = nullptr;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(http1->QueryInterface(IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)), S_OK);
    ASSERT_EQ(http1->QueryInterface(IID_IInternetProtocolEx, reinterpret_cast<void**>(&ex)), S_OK);
    ASSERT_EQ(http1->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(protocol), static_cast<void*>(http1));
    EXPECT_EQ(static_cast<void*>(ex), static_cast<void*>(http1));
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(http1));
    IWinInetHttpInfo* info = nullptr;
    EXPECT_EQ(http1->QueryInterface(IID_IWinInetHttpInfo, reinterpret_cast<void**>(&info)), S_OK);
    info->Release();
    protocol->Release();
    ex->Release();
    unknown->Release();
    http1->Release();
    http2->Release();
    https->Release();

    void* none = nullptr;
    EXPECT_EQ(get(IID_IUnknown, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(CLSID_HttpProtocol, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &none),
              CLASS_E_NOAGGREGATION);
    factory->Release();
}

// Hooks on the HTTP table, as a monitor installs them: each records its
// method and calls the one it replaced.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> calls;
    void* previous[14] = {};
    std::string responseHeaders, requestHeaders, contentType;
    DWORD sizeNeeded = 0, requestFlags = 99;
} recorded;

void Note(const char* name)
{
    std::lock_guard<std::mutex> lock(recorded.mutex);
    if (recorded.calls.empty() || recorded.calls.back() != name || std::strcmp(name, "Read") != 0)
        recorded.calls.push_back(name);
}

template <class F>
F Previous(int entry)
{
    return reinterpret_cast<F>(recorded.previous[entry]);
}

HRESULT HookStart(IInternetProtocolRoot* p, LPCWSTR url, IInternetProtocolSink* s, IInternetBindInfo* b, DWORD f,
                  HANDLE_PTR r)
{
    Note("Start");
    return Previous<decltype(&HookStart)>(3)(p, url, s, b, f, r);
}
HRESULT HookContinue(IInternetProtocolRoot* p, PROTOCOLDATA* d)
{
    Note("Continue");
    return Previous<decltype(&HookContinue)>(4)(p, d);
}
HRESULT HookTerminate(IInternetProtocolRoot* p, DWORD o)
{
    Note("Terminate");
    IWinInetHttpInfo* info = nullptr;
    if (SUCCEEDED(p->QueryInterface(IID_IWinInetHttpInfo, reinterpret_cast<void**>(&info)))) {
        char buffer[1024];
        DWORD size = 0;
        info->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr, nullptr);
        recorded.sizeNeeded = size;
        size = sizeof buffer;
        if (info->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &size, nullptr, nullptr) == S_OK)
            recorded.responseHeaders.assign(buffer, size);
        size = sizeof buffer;
        if (info->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF | HTTP_QUERY_FLAG_REQUEST_HEADERS, buffer, &size, nullptr,
                            nullptr) == S_OK)
            recorded.requestHeaders.assign(buffer, size);
        size = sizeof buffer;
        if (info->QueryInfo(HTTP_QUERY_CONTENT_TYPE, buffer, &size, nullptr, nullptr) == S_OK)
            recorded.contentType.assign(buffer, size);
        DWORD flags = 0;
        size = sizeof flags;
        if (info->QueryOption(INTERNET_OPTION_REQUEST_FLAGS, &flags, &size) == S_OK)
            recorded.requestFlags = flags;
        info->Release();
    }
    return Previous<decltype(&HookTerminate)>(6)(p, o);
}
HRESULT HookRead(IInternetProtocol* p, void* v, ULONG cb, ULONG* n)
{
    Note("Read");
    return Previous<decltype(&HookRead)>(9)(p, v, cb, n);
}
HRESULT HookLock(IInternetProtocol* p, DWORD o)
{
    Note("LockRequest");
    return Previous<decltype(&HookLock)>(11)(p, o);
}
HRESULT HookUnlock(IInternetProtocol* p)
{
    Note("UnlockRequest");
    return Previous<decltype(&HookUnlock)>(12)(p);
}
HRESULT HookStartEx(IInternetProtocolEx* p, IUri* u, IInternetProtocolSink* s, IInternetBindInfo* b, DWORD f,
                    HANDLE_PTR r)
{
    Note("StartEx");
    return Previous<decltype(&HookStartEx)>(13)(p, u, s, b, f, r);
}

void Patch(void** table, int entry, void* with)
{
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(&table[entry], sizeof(void*), PAGE_EXECUTE_READWRITE, &old));
    if (with) {
        recorded.previous[entry] = table[entry];
        table[entry] = with;
    } else
        table[entry] = recorded.previous[entry];
    DWORD ignored = 0;
    VirtualProtect(&table[entry], sizeof(void*), old, &ignored);
}

TEST_F(Urlmon, PatchedTableEntriesSeeTheBindingsCallsInOrder)
{
    GetClassObject get = ClassObjectExport();
    IInternetProtocolRoot* sample = NewProtocol(get, CLSID_HttpProtocol);
    ASSERT_NE(sample, nullptr);
    void** table = Table(sample);
    sample->Release();
    const struct {
        int entry;
        void* hook;
    } hooks[] = {{3, reinterpret_cast<void*>(&HookStart)},      {4, reinterpret_cast<void*>(&HookContinue)},
                 {6, reinterpret_cast<void*>(&HookTerminate)},  {9, reinterpret_cast<void*>(&HookRead)},
                 {11, reinterpret_cast<void*>(&HookLock)},      {12, reinterpret_cast<void*>(&HookUnlock)},
                 {13, reinterpret_cast<void*>(&HookStartEx)}};
    for (const auto& h : hooks)
        Patch(table, h.entry, h.hook);

    kestrel::UrlBindResponse response = Bind(server.Url("/page"));

    for (const auto& h : hooks)
        Patch(table, h.entry, nullptr);
    EXPECT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "<html>page</html>");
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"StartEx", "Continue", "LockRequest", "Read", "Terminate", "UnlockRequest"}));
    EXPECT_EQ(recorded.responseHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(recorded.responseHeaders.substr(recorded.responseHeaders.size() - 4), "\r\n\r\n");
    EXPECT_EQ(recorded.sizeNeeded, recorded.responseHeaders.size() + 1);
    EXPECT_EQ(recorded.requestHeaders.rfind("GET /page HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(recorded.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(recorded.requestFlags, 0u);

    // The entries are back: a later load passes no hook.
    recorded.calls.clear();
    EXPECT_EQ(Bind(server.Url("/page")).result, S_OK);
    EXPECT_TRUE(recorded.calls.empty());
}

TEST_F(Urlmon, AnHttpLoadMakesTheSinkCallsInOrder)
{
    Client client;
    kestrel::UrlBindRequest request;
    request.url = server.Url("/page");
    request.client = client.Unknown();
    kestrel::UrlBindResponse response;
    ASSERT_EQ(KestrelBindUrl(&request, &response), S_OK);
    EXPECT_EQ(client.Events(),
              (std::vector<std::string>{"progress 1", "progress 2", "begin", "progress 11", "response 200",
                                        "progress 13 text/html", "progress 14", "stop"}));
    EXPECT_EQ(response.statusCode, 200u);
    EXPECT_EQ(response.mimeType, u"text/html");
    EXPECT_EQ(response.body, "<html>page</html>");
    EXPECT_NE(response.responseHeaders.find("Content-Type: text/html"), std::string::npos);
    EXPECT_FALSE(response.cacheFile.empty());
    EXPECT_EQ(response.url, server.Url("/page"));
}

TEST_F(Urlmon, ARedirectIsReportedAndFollowed)
{
    Client client;
    kestrel::UrlBindResponse response = Bind(server.Url("/redirect"), client.Unknown());
    EXPECT_EQ(response.result, S_OK);
    EXPECT_EQ(response.url, server.Url("/page"));
    EXPECT_EQ(response.body, "<html>page</html>");
    EXPECT_EQ(client.Events(),
              (std::vector<std::string>{"progress 1", "progress 2", "begin", "progress 11", "progress 3",
                                        "progress 1", "progress 2", "begin", "progress 11", "response 200",
                                        "progress 13 text/html", "progress 14", "stop"}));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/page");
}

TEST_F(Urlmon, FailuresGiveTheirResults)
{
    kestrel::UrlBindResponse missing = Bind(server.Url("/missing"));
    EXPECT_EQ(missing.result, INET_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(missing.error, 404u);
    EXPECT_EQ(missing.statusCode, 404u);
    EXPECT_EQ(missing.body, "gone");  // the error page still arrives

    std::u16string closed;
    {
        LoopbackServer gone{Site};
        closed = gone.Url("/page");
    }
    EXPECT_EQ(Bind(closed).result, INET_E_CANNOT_CONNECT);
    EXPECT_EQ(Bind(u"gopher://127.0.0.1/").result, INET_E_UNKNOWN_PROTOCOL);
    EXPECT_EQ(Bind(u"not a url").result, INET_E_UNKNOWN_PROTOCOL);
}

TEST_F(Urlmon, PostDataAndHeadersReachTheServer)
{
    Client client;
    kestrel::UrlBindRequest request;
    request.url = server.Url("/echo");
    request.verb = BINDVERB_POST;
    request.postData = "a=1&b=2";
    request.extraHeaders = u"X-Extra: given";
    request.client = client.Unknown();
    kestrel::UrlBindResponse response;
    ASSERT_EQ(KestrelBindUrl(&request, &response), S_OK);
    EXPECT_EQ(response.body, "POST|given|yes|a=1&b=2");
    // A posted answer is not kept in the cache.
    EXPECT_TRUE(response.cacheFile.empty());
}

TEST_F(Urlmon, AuthenticationAsksTheClient)
{
    Client refusing;
    kestrel::UrlBindResponse refused = Bind(server.Url("/secret"), refusing.Unknown());
    EXPECT_EQ(refused.result, INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(refused.error, 401u);

    Client client;
    client.answerAuthentication = true;
    kestrel::UrlBindResponse response = Bind(server.Url("/secret"), client.Unknown());
    EXPECT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "welcome");
    auto events = client.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "authenticate"), events.end());
}

TEST_F(Urlmon, BlockingStreamHoldsTheBodyAndTheLoadFillsTheCache)
{
    std::u16string url = server.Url("/page");
    IStream* stream = nullptr;
    ASSERT_EQ(URLOpenBlockingStreamW(nullptr, url.c_str(), &stream, 0, nullptr), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    std::string body(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(&body[0], static_cast<ULONG>(body.size()), &read), S_OK);
    EXPECT_EQ(body, "<html>page</html>");
    stream->Release();

    DWORD size = 0;
    RetrieveUrlCacheEntryStreamW(url.c_str(), nullptr, &size, FALSE, 0);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    HANDLE entry = RetrieveUrlCacheEntryStreamW(url.c_str(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(info.data()),
                                                &size, FALSE, 0);
    ASSERT_NE(entry, nullptr);
    char cached[64] = {};
    DWORD length = sizeof cached;
    EXPECT_TRUE(ReadUrlCacheEntryStream(entry, 0, cached, &length, 0));
    EXPECT_EQ(std::string(cached, length), "<html>page</html>");
    UnlockUrlCacheEntryStream(entry, 0);

    EXPECT_EQ(URLOpenBlockingStreamW(nullptr, url.c_str(), nullptr, 0, nullptr), E_POINTER);
    stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(URLOpenBlockingStreamW(nullptr, server.Url("/missing").c_str(), &stream, 0, nullptr),
              INET_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(Urlmon, OfflineLoadsAreServedFromTheCache)
{
    std::u16string url = server.Url("/page");
    ASSERT_EQ(Bind(url + u"#top").result, S_OK);
    DWORD size = 0;
    GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));  // kept without the fragment
    kestrel::UrlBindRequest request;
    request.url = url;
    request.bindFlags = BINDF_OFFLINEOPERATION;
    kestrel::UrlBindResponse response;
    ASSERT_EQ(KestrelBindUrl(&request, &response), S_OK);
    EXPECT_EQ(response.body, "<html>page</html>");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(Urlmon, LoadsRunOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 3; ++j) {
                Client client;
                kestrel::UrlBindResponse r = Bind(server.Url(j == 1 ? "/redirect" : "/page"), client.Unknown());
                if (r.result == S_OK && r.body == "<html>page</html>")
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 12);
}

TEST_F(Urlmon, FileAndResourceUrls)
{
    std::string path = harness::StateRoot() + "/index.html";
    std::ofstream(path) << "<p>file</p>";
    kestrel::UrlBindResponse file = Bind(u"file://" + ToUtf16(path));
    EXPECT_EQ(file.result, S_OK);
    EXPECT_EQ(file.body, "<p>file</p>");
    EXPECT_EQ(file.mimeType, u"text/html");
    EXPECT_EQ(file.cacheFile, ToUtf16(path));

    EXPECT_EQ(Bind(u"file://" + ToUtf16(harness::StateRoot()) + u"/none.html").result, INET_E_RESOURCE_NOT_FOUND);
    EXPECT_EQ(Bind(u"file://" + ToUtf16(harness::StateRoot())).result, INET_E_RESOURCE_NOT_FOUND);  // a folder
    EXPECT_EQ(Bind(u"file://elsewhere/etc/passwd").result, INET_E_INVALID_URL);

    // A trailing dot names the program itself, not "test_platform_urlmon.dll".
    kestrel::UrlBindResponse resource = Bind(u"res://test_platform_urlmon./#101");
    EXPECT_EQ(resource.result, S_OK);
    EXPECT_EQ(resource.mimeType, u"text/html");
    EXPECT_EQ(resource.body.rfind("<html><body>from a resource</body></html>", 0), 0u);
    EXPECT_EQ(Bind(u"res://test_platform_urlmon./#999").result, INET_E_RESOURCE_NOT_FOUND);
    EXPECT_EQ(Bind(u"res://no-such-module.dll/#101").result, INET_E_RESOURCE_NOT_FOUND);
}

// An HTTPS server of the openssl program, with a certificate made now that
// no one trusts.
class HttpsServer {
public:
    HttpsServer()
    {
        dir_ = harness::StateRoot() + "/https";
        std::string cmd = "mkdir -p " + dir_ + " && cd " + dir_ +
                          " && openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1"
                          " -keyout key.pem -out cert.pem >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        std::ofstream(dir_ + "/secure.html") << "<p>secure</p>";
        {
            LoopbackServer probe{Site};  // a free port, given back at once
            std::string url = Narrow(probe.Url(""));
            port_ = url.substr(url.rfind(':') + 1);
        }
        std::string args = "cd " + dir_ + " && exec openssl s_server -quiet -accept 127.0.0.1:" + port_ +
                           " -cert cert.pem -key key.pem -WWW";
        const char* argv[] = {"/bin/sh", "-c", args.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        for (int i = 0; i < 100 && pid_ && !Accepting(); ++i)
            usleep(50000);
    }
    ~HttpsServer()
    {
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return pid_ != 0 && Accepting(); }
    std::u16string Url(const std::string& path) const { return ToUtf16("https://127.0.0.1:" + port_ + path); }

private:
    bool Accepting() const
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(atoi(port_.c_str())));
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        return ok;
    }
    std::string dir_, port_ = "0";
    pid_t pid_ = 0;
};

TEST_F(Urlmon, HttpsAsksTheClientAboutAnUntrustedCertificate)
{
    HttpsServer https;
    if (!https.Running())
        GTEST_SKIP() << "no openssl server";
    Client refusing;
    EXPECT_EQ(Bind(https.Url("/secure.html"), refusing.Unknown()).result, INET_E_SECURITY_PROBLEM);

    Client client;
    client.acceptCertificates = true;
    kestrel::UrlBindResponse response = Bind(https.Url("/secure.html"), client.Unknown());
    EXPECT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "<p>secure</p>");
    auto events = client.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "security 12045"), events.end());

    kestrel::UrlBindRequest request;
    request.url = https.Url("/secure.html");
    request.bindFlags = BINDF_IGNORESECURITYPROBLEM;
    kestrel::UrlBindResponse ignored;
    EXPECT_EQ(KestrelBindUrl(&request, &ignored), S_OK);
    EXPECT_EQ(ignored.body, "<p>secure</p>");
}

TEST(CreateUri, GivesTheParts)
{
    IUri* uri = nullptr;
    ASSERT_EQ(CreateUri(u"http://h:81/a/b.css?x=1#f", 0, 0, &uri), S_OK);
    BSTR text = nullptr;
    auto take = [&](HRESULT hr) {
        std::string s = SUCCEEDED(hr) && text ? ToUtf8(std::u16string(text)) : "<failed>";
        SysFreeString(text);
        text = nullptr;
        return s;
    };
    EXPECT_EQ(take(uri->GetDisplayUri(&text)), "http://h:81/a/b.css?x=1#f");
    EXPECT_EQ(take(uri->GetHost(&text)), "h");
    EXPECT_EQ(take(uri->GetPath(&text)), "/a/b.css");
    EXPECT_EQ(take(uri->GetQuery(&text)), "?x=1");
    EXPECT_EQ(take(uri->GetFragment(&text)), "#f");
    EXPECT_EQ(take(uri->GetExtension(&text)), ".css");
    DWORD port = 0;
    EXPECT_EQ(uri->GetPort(&port), S_OK);
    EXPECT_EQ(port, 81u);
    uri->Release();
    EXPECT_EQ(CreateUri(u"relative/path", 0, 0, &uri), E_INVALIDARG);
    EXPECT_EQ(uri, nullptr);
}

}  // namespace
