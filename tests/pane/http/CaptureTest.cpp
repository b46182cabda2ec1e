// Loads over loopback through the installed hooks while a fake HTTP(S) tab
// captures: what the records hold, where they are delivered, and that the
// browser gets exactly what it would have got unhooked.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <urlmon.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "FakeHttpTab.h"
#include "Harness.h"
#include "LoopbackServer.h"
#include "ProtocolHooks.h"
#include "RequestRecord.h"
#include "kestrel/url_binding.h"

// Every patched entry and every recording sink holds a lock on it.
CComModule _Module;

namespace {

const LONG kHookLocks = 2 * kProtocolHookCount;

// The client of a load: notes the module locks when the request goes out,
// which tells whether a recording sink stands between it and the protocol.
class Client : public IHttpNegotiate {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IHttpNegotiate) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IHttpNegotiate*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override
    {
        locksWhenSending = _Module.GetLockCount();
        *additional = nullptr;
        return S_OK;
    }
    STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR* additional) override
    {
        *additional = nullptr;
        return S_OK;
    }
    std::atomic<LONG> locksWhenSending{-1};
};

std::string BigBody() { return std::string(6000000, 'x'); }

std::string Answer(const HttpRequest& r)
{
    if (r.path == "/page")
        return LoopbackServer::Answer(200, "OK", "text/html; charset=utf-8", "<p>caf\xc3\xa9</p>");
    if (r.path == "/old")
        return LoopbackServer::Answer(302, "Found", "text/html", "moved", "Location: /page\r\n");
    if (r.path == "/form")
        return LoopbackServer::Answer(200, "OK", "text/plain", "got " + r.body);
    if (r.path == "/big")
        return LoopbackServer::Answer(200, "OK", "application/octet-stream", BigBody());
    return LoopbackServer::Answer(404, "Not Found", "text/plain", "no");
}

// The hooks are installed once per process, for every test of this file.
class Capture : public ::testing::Test {
protected:
    // The loading thread is a browser's apartment thread.
    static void SetUpTestSuite()
    {
        harness::FreshStateRoot();
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(InstallProtocolHooks(nullptr));
    }
    static void TearDownTestSuite()
    {
        RemoveProtocolHooks();
        ::CoUninitialize();
    }

    kestrel::UrlBindResponse Load(const std::string& path, const std::string& post = std::string())
    {
        kestrel::UrlBindRequest request;
        request.url = server.Url(path);
        request.bindFlags = BINDF_NOWRITECACHE;
        if (!post.empty()) {
            request.verb = BINDVERB_POST;
            request.postData = post;
        }
        request.client = &client;
        kestrel::UrlBindResponse response;
        KestrelBindUrl(&request, &response);
        return response;
    }

    // The distinct records a tab received, in order of arrival.
    static std::vector<std::shared_ptr<CHTTPRequest>> Distinct(CTabHTTP& tab)
    {
        std::vector<std::shared_ptr<CHTTPRequest>> out;
        for (const auto& r : tab.Received())
            if (std::find(out.begin(), out.end(), r) == out.end())
                out.push_back(r);
        return out;
    }

    LoopbackServer server{Answer};
    Client client;
    CTabHTTP tab, otherTab;
    const DWORD self = ::GetCurrentThreadId();
};

TEST_F(Capture, ALoadIsRecordedWholeAndDeliveredToItsThreadsTab)
{
    BrowserThreadEntry shown(self, &tab), other(self + 1000, &otherTab);
    kestrel::UrlBindResponse response = Load("/page");
    ASSERT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "<p>caf\xc3\xa9</p>");
    // A sink stood in between while the request went out, and is gone now.
    EXPECT_EQ(client.locksWhenSending, kHookLocks + 1);
    EXPECT_EQ(_Module.GetLockCount(), kHookLocks);

    auto records = Distinct(tab);
    EXPECT_TRUE(otherTab.Received().empty());
    ASSERT_EQ(records.size(), 1u);
    const CHTTPRequest& r = *records[0];
    EXPECT_EQ(r.url, CString(server.Url("/page").c_str()));
    EXPECT_EQ(r.verb, u"GET");
    EXPECT_EQ(r.requestHeaders.Left(15), u"GET /page HTTP/");
    EXPECT_GE(r.requestHeaders.Find(u"\r\nHost: 127.0.0.1:"), 0);
    EXPECT_EQ(r.responseHeaders.Left(17), u"HTTP/1.1 200 OK\r\n");
    EXPECT_GE(r.responseHeaders.Find(u"Content-Type: text/html; charset=utf-8\r\n"), 0);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.statusText, u" 200 OK");
    EXPECT_EQ(r.resultCode, S_OK);
    EXPECT_EQ(r.kind, HttpRequestKindHtml);
    EXPECT_EQ(r.contentType, u"text/html; charset=utf-8");
    EXPECT_EQ(r.charset, u"utf-8");
    EXPECT_EQ(r.bodyText, u"<p>caf\u00e9</p>");
    EXPECT_EQ(r.keptBytes, response.body.size());
    EXPECT_EQ(r.totalRead, response.body.size());
    EXPECT_FALSE(r.fromCache);
    EXPECT_NE(r.completedAt, 0);

    const LONGLONG stamps[] = {r.created, r.findingResource, r.connecting, r.sending,
                               r.responding, r.firstData, r.finished};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_NE(stamps[i], 0) << i;
        if (i) {
            EXPECT_LE(stamps[i - 1], stamps[i]) << i;
        }
    }
}

TEST_F(Capture, ARedirectEndsItsRecordAndTheNewAddressGetsANewOne)
{
    BrowserThreadEntry shown(self, &tab);
    kestrel::UrlBindResponse response = Load("/old");
    ASSERT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "<p>caf\xc3\xa9</p>");

    auto records = Distinct(tab);
    ASSERT_EQ(records.size(), 2u);
    const CHTTPRequest& moved = *records[0];
    const CHTTPRequest& page = *records[1];
    EXPECT_EQ(moved.url, CString(server.Url("/old").c_str()));
    EXPECT_EQ(moved.kind, HttpRequestKindRedirect);
    EXPECT_EQ(moved.statusCode, 302);
    EXPECT_NE(moved.sending, 0);
    EXPECT_NE(moved.responding, 0);
    EXPECT_NE(moved.completedAt, 0);
    EXPECT_EQ(page.url, CString(server.Url("/page").c_str()));
    EXPECT_EQ(page.kind, HttpRequestKindHtml);
    EXPECT_EQ(page.statusCode, 200);
    EXPECT_EQ(page.requestHeaders.Left(15), u"GET /page HTTP/");
    EXPECT_GE(page.connecting, moved.responding);
}

TEST_F(Capture, APostKeepsItsDataAndTheServerStillGetsAllOfIt)
{
    BrowserThreadEntry shown(self, &tab);
    kestrel::UrlBindResponse response = Load("/form", "a=1&b=caf");
    ASSERT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "got a=1&b=caf");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "a=1&b=caf");

    auto records = Distinct(tab);
    ASSERT_EQ(records.size(), 1u);
    const CHTTPRequest& r = *records[0];
    EXPECT_EQ(r.verb, u"POST");
    EXPECT_EQ(r.postText, u"a=1&b=caf");
    EXPECT_EQ(r.postSize, 9u);
    EXPECT_EQ(r.postContentType, u"application/x-www-form-urlencoded");
    EXPECT_EQ(r.kind, HttpRequestKindPlainText);
    EXPECT_EQ(r.bodyText, u"got a=1&b=caf");
}

TEST_F(Capture, KeptBodyBytesStopAtTheLimitWhileTheTotalKeepsCounting)
{
    BrowserThreadEntry shown(self, &tab);
    kestrel::UrlBindResponse response = Load("/big");
    ASSERT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, BigBody());

    auto records = Distinct(tab);
    ASSERT_EQ(records.size(), 1u);
    const CHTTPRequest& r = *records[0];
    EXPECT_EQ(r.totalRead, 6000000u);
    EXPECT_TRUE(r.captureStopped);
    // The binding reads in 64 KiB blocks: kept are the whole blocks that fit
    // with the terminating byte.
    const DWORD block = 65536;
    EXPECT_EQ(r.keptBytes % block, 0u);
    EXPECT_LE(r.keptBytes + 1, kBodyCaptureLimit);
    EXPECT_GT(r.keptBytes + block + 1, kBodyCaptureLimit);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bodyBytes.get()), r.keptBytes),
              BigBody().substr(0, r.keptBytes));
}

TEST_F(Capture, ARecordOfAnUnknownThreadReachesEveryTabOnlyAtItsEnd)
{
    // The loading thread is no browser thread; two other threads show tabs.
    BrowserThreadEntry one(self + 1000, &tab), two(self + 2000, &otherTab);
    kestrel::UrlBindResponse response = Load("/page");
    ASSERT_EQ(response.result, S_OK);
    EXPECT_EQ(response.body, "<p>caf\xc3\xa9</p>");
    for (CTabHTTP* t : {&tab, &otherTab}) {
        auto got = t->Received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->statusCode, 200);
        EXPECT_NE(got[0]->completedAt, 0);
    }
}

TEST_F(Capture, NothingIsRecordedWithoutAShownTabOrABrowserThread)
{
    // A sited thread whose bar is hidden: no tab captures, no state is made.
    {
        BrowserThreadEntry hidden(self, nullptr);
        ASSERT_EQ(CapturingTabCount, 0);
        EXPECT_EQ(Load("/page").body, "<p>caf\xc3\xa9</p>");
        EXPECT_EQ(client.locksWhenSending, kHookLocks);
    }
    // A tab counts as shown, but no browser thread is registered: pass through.
    InterlockedIncrement(&CapturingTabCount);
    client.locksWhenSending = -1;
    EXPECT_EQ(Load("/page").body, "<p>caf\xc3\xa9</p>");
    EXPECT_EQ(client.locksWhenSending, kHookLocks);
    InterlockedDecrement(&CapturingTabCount);
    EXPECT_EQ(Load("/missing").body, "no");
    EXPECT_TRUE(tab.Received().empty());
    EXPECT_EQ(_Module.GetLockCount(), kHookLocks);
}

TEST_F(Capture, AFailedAnswerIsRecordedAsFailed)
{
    BrowserThreadEntry shown(self, &tab);
    kestrel::UrlBindResponse response = Load("/missing");
    EXPECT_EQ(response.result, INET_E_OBJECT_NOT_FOUND);
    auto records = Distinct(tab);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->statusCode, 404);
    EXPECT_EQ(records[0]->resultCode, INET_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(records[0]->errorCode, 404u);
    EXPECT_EQ(records[0]->kind, HttpRequestKindFailed);
}

}  // namespace
