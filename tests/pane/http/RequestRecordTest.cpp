// The request record: header parsing, body capture, completion (classification
// and body text from kept bytes or the URL cache), row bindings and timings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RequestRecord.h"
#include "StateRoot.h"
#include "Utilities.h"

#include <objbase.h>
#include <wininet.h>

#include <kestrel/utf.h>

namespace {

// Body decoding goes through the system's charset table, a COM object.
class RequestRecord : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static void Keep(CHTTPRequest& request, const std::string& bytes)
    {
        request.KeepBodyBytes(reinterpret_cast<const BYTE*>(bytes.data()), ULONG(bytes.size()));
    }

    // Puts the bytes into the URL cache as the entry of the URL.
    static void Cache(const std::u16string& url, const std::string& bytes)
    {
        std::string file = testsupport::ProgramStateRoot() + "/entry.tmp";
        std::ofstream(file, std::ios::binary) << bytes;
        FILETIME none{};
        ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), kestrel::ToUtf16(file).c_str(), none, none,
                                         NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
    }

    static CString LocalFileOf(const std::u16string& url)
    {
        DWORD size = 0;
        GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
        std::vector<BYTE> block(size);
        auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(block.data());
        EXPECT_TRUE(GetUrlCacheEntryInfoW(url.c_str(), info, &size));
        return CString(info->lpszLocalFileName);
    }
};

// A page pointer for binding tests; the record only stores and hands it back.
std::shared_ptr<CPageEntry> PageToken(const std::shared_ptr<int>& owner)
{
    return std::shared_ptr<CPageEntry>(owner, reinterpret_cast<CPageEntry*>(owner.get()));
}

TEST_F(RequestRecord, NewRecordStartsEmptyWithItsKindAndUrl)
{
    LONGLONG before = GetUnixTimeMs();
    CHTTPRequest request(HttpRequestKindPost, u"http://a.test/form");
    EXPECT_GE(request.created, before);
    EXPECT_LE(request.created, GetUnixTimeMs());
    EXPECT_EQ(1, request.kind);
    EXPECT_EQ(1, request.savedKind);
    EXPECT_EQ(CString(u"http://a.test/form"), request.url);
    EXPECT_EQ(-1, request.statusCode);
    EXPECT_EQ(HRESULT(0x80070490), request.lastReadResult);
    for (LONGLONG stamp : {request.findingResource, request.connecting, request.sending, request.responding,
                           request.firstData, request.finished, request.completedAt})
        EXPECT_EQ(0, stamp);
    EXPECT_TRUE(request.verb.IsEmpty() && request.statusText.IsEmpty() && request.bodyText.IsEmpty());
    EXPECT_FALSE(request.bodyBytes || request.cacheInfo);
    EXPECT_EQ(0u, request.keptBytes + request.totalRead + request.postSize + request.errorCode);
    EXPECT_FALSE(request.fromCache || request.allFromCache || request.captureStopped || request.postNotKept);
    EXPECT_EQ(0, request.background);
}

TEST_F(RequestRecord, StatusLineGivesCodeAndTextWithItsLeadingBlank)
{
    struct Case {
        const char* headers;
        int code;
        const char16_t* text;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", 200, u" 200 OK"},
        {"HTTP/1.1 404 Not Found\r\n", 404, u" 404 Not Found"},
        {"HTTP/1.0 302 \r\nLocation: /b\r\n", 302, u" 302 "},
        // No reason: the blank after "Server:" must not stand in for one.
        {"HTTP/1.1 200\r\nServer: x\r\n\r\n", -1, u""},
        {"HTTP/1.1 200", -1, u""},
        {"HTTP/1.1 200 OK", -1, u""},  // no carriage return
        {" HTTP/1.1 200 OK\r\n", -1, u""},
        {"HTTP/1.1\r\n", -1, u""},
        {"", -1, u""},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
        request.SetResponseHeaders(c.headers);
        EXPECT_EQ(c.code, request.statusCode) << c.headers;
        EXPECT_EQ(CString(c.text), request.statusText) << c.headers;
        EXPECT_EQ(CString(kestrel::ToUtf16(c.headers).c_str()), request.responseHeaders) << c.headers;
    }
}

TEST_F(RequestRecord, UnreadableStatusLineKeepsTheEarlierStatus)
{
    CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
    request.SetResponseHeaders("HTTP/1.1 401 Unauthorized\r\n\r\n");
    request.SetResponseHeaders("garbage\r\n");
    EXPECT_EQ(401, request.statusCode);
    EXPECT_EQ(CString(u" 401 Unauthorized"), request.statusText);
    EXPECT_EQ(CString(u"garbage\r\n"), request.responseHeaders);
    request.SetResponseHeaders(nullptr);
    EXPECT_TRUE(request.responseHeaders.IsEmpty());
}

TEST_F(RequestRecord, RequestLineGivesTheVerbAndHeadersAreAnsiText)
{
    struct Case {
        const char* headers;
        const char16_t* verb;
    } cases[] = {
        {"GET /x HTTP/1.1\r\nHost: a.test\r\n\r\n", u"GET"},
        {"POST /form HTTP/1.1\r\n", u"POST"},
        {" GET /x HTTP/1.1\r\n", u""},
        {"GET\r\nHost: a.test\r\n", u""},  // a blank on a later line is no verb
        {"", u""},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
        request.SetRequestHeaders(c.headers);
        EXPECT_EQ(CString(c.verb), request.verb) << c.headers;
    }
    CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
    request.SetRequestHeaders("GET / HTTP/1.1\r\nCookie: caf\xe9\r\n");
    EXPECT_EQ(CString(u"GET / HTTP/1.1\r\nCookie: caf\u00e9\r\n"), request.requestHeaders);
}

TEST_F(RequestRecord, ContentTypeClassifiesAnAnswerAndIsLowerCased)
{
    struct Case {
        const char16_t* contentType;
        int kind;
    } cases[] = {
        {u"text/html; charset=utf-8", 5},
        {u"TEXT/HTML", 5},
        {u"application/xml", 17},
        {u"text/xml", 17},
        {u"text/xsl", 18},
        {u"application/x-javascript", 6},
        {u"text/javascript", 6},
        {u"text/css", 7},
        {u"application/x-shockwave-flash", 8},
        {u"image/svg+xml", 9},
        {u"image/png", 9},
        {u"video/mp4", 10},
        {u"text/plain", 11},
        {u"application/json", 19},
        {u"application/xhtml+xml", 12},
        {u"application/octet-stream", 12},
        {u"", 12},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindSent, u"http://a.test/");
        request.contentType = c.contentType;
        request.Complete();
        EXPECT_EQ(c.kind, request.kind) << kestrel::ToUtf8(c.contentType);
        CString lowered(c.contentType);
        lowered.MakeLower();
        EXPECT_EQ(lowered, request.contentType);
    }
}

TEST_F(RequestRecord, ResultBackgroundAndAuthenticationDecideTheFinalKind)
{
    struct Case {
        const char* name;
        int startKind;
        HRESULT result;
        bool fromCache;
        int background;
        int kind;
        int savedKind;
    } cases[] = {
        {"ok", 3, S_OK, false, 0, 7, 3},
        {"redirect failed", 3, HRESULT(0x800C0014), false, 0, 7, 3},
        {"failed", 3, E_FAIL, false, 0, 13, 3},
        {"failed but from cache", 3, E_FAIL, true, 0, 7, 3},
        {"background ok", 2, S_OK, false, 1, 15, 7},
        {"background failed", 2, E_ABORT, false, 1, 16, 2},
        {"authentication failed", 14, E_ACCESSDENIED, false, 0, 14, 14},
        {"authentication ok", 14, S_OK, false, 0, 14, 14},
        {"background authentication ok", 14, S_OK, false, 1, 14, 7},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(c.startKind, u"http://nothing-cached.test/");
        request.contentType = u"text/css";
        request.resultCode = c.result;
        request.fromCache = c.fromCache;
        request.background = c.background;
        LONGLONG before = GetUnixTimeMs() / 1000;
        request.Complete();
        EXPECT_EQ(c.kind, request.kind) << c.name;
        EXPECT_EQ(c.savedKind, request.savedKind) << c.name;
        EXPECT_GE(request.completedAt, before) << c.name;
        EXPECT_LE(request.completedAt, GetUnixTimeMs() / 1000) << c.name;
    }
}

TEST_F(RequestRecord, KeptTextBodyIsDecodedWithTheContentTypesCharset)
{
    struct Case {
        const char16_t* contentType;
        std::string bytes;
        const char16_t* charset;
        const char16_t* text;
    } cases[] = {
        {u"text/html; Charset=UTF-8", "caf\xC3\xA9", u"utf-8", u"caf\u00e9"},
        {u"text/html", "caf\xE9", u"ISO-8859-1", u"caf\u00e9"},
        {u"text/plain; charset= koi8-r ; format=flowed", "\xC1", u"koi8-r", u"\u0430"},
        {u"text/css; charset=", "a{}", u"ISO-8859-1", u"a{}"},
        {u"application/json;charset=utf-8", "{\"a\":1}", u"utf-8", u"{\"a\":1}"},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindSent, u"http://a.test/");
        request.contentType = c.contentType;
        Keep(request, c.bytes);
        request.Complete();
        EXPECT_EQ(CString(c.charset), request.charset) << kestrel::ToUtf8(c.contentType);
        // Exactly the body: the terminating zero written behind it is not text.
        EXPECT_EQ(CString(c.text), request.bodyText) << kestrel::ToUtf8(c.contentType);
        EXPECT_EQ(CString(c.text).GetLength(), request.bodyText.GetLength()) << kestrel::ToUtf8(c.contentType);
        EXPECT_EQ(0, request.bodyBytes.get()[request.keptBytes]);
    }
}

TEST_F(RequestRecord, NoBodyTextForBinaryKindsFailuresOrNothingKept)
{
    struct Case {
        const char* name;
        const char16_t* contentType;
        HRESULT result;
        std::string bytes;
    } cases[] = {
        {"image", u"image/png", S_OK, "\x89PNG"},
        {"failed", u"text/html", E_FAIL, "<p>"},
        {"nothing kept", u"text/html", S_OK, ""},
        {"no type", u"", S_OK, "<p>"},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindSent, u"http://a.test/");
        request.contentType = c.contentType;
        request.resultCode = c.result;
        Keep(request, c.bytes);
        request.Complete();
        EXPECT_TRUE(request.bodyText.IsEmpty()) << c.name;
        EXPECT_TRUE(request.charset.IsEmpty()) << c.name;
    }
}

TEST_F(RequestRecord, BodyCaptureStopsAtTheFirstBlockThatWouldPassTheLimit)
{
    const size_t limit = 5000000;
    struct Case {
        const char* name;
        std::vector<size_t> blocks;
        DWORD kept;
        bool stopped;
    } cases[] = {
        {"small blocks", {10, 20, 30}, 60, false},
        {"exactly at the limit with the terminator", {limit - 11, 10}, DWORD(limit - 1), false},
        {"one byte over", {limit - 11, 11}, DWORD(limit - 11), true},
        {"first block kept whatever its size", {limit + 100}, DWORD(limit + 100), false},
        {"nothing after the first oversized block", {limit + 100, 1}, DWORD(limit + 100), true},
        {"nothing after a stop, however small", {limit - 11, 100, 1}, DWORD(limit - 11), true},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindSent, u"http://a.test/");
        // What is kept is always the start of everything read.
        std::string all;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            std::string block(c.blocks[i], char('a' + i));
            Keep(request, block);
            all += block;
        }
        ASSERT_EQ(c.kept, request.keptBytes) << c.name;
        EXPECT_EQ(c.stopped, request.captureStopped) << c.name;
        ASSERT_TRUE(request.bodyBytes) << c.name;
        EXPECT_EQ(0, std::memcmp(all.data(), request.bodyBytes.get(), c.kept)) << c.name;
    }
    CHTTPRequest empty(HttpRequestKindSent, u"http://a.test/");
    Keep(empty, "");
    EXPECT_FALSE(empty.bodyBytes);
}

TEST_F(RequestRecord, CachedAnswerTakesItsEntryAndAnsiBodyText)
{
    const std::u16string url = u"http://cache.test/style.css";
    Cache(url, "p { content: \"caf\xe9\" }");
    CHTTPRequest request(HttpRequestKindSent, url.c_str());
    request.fromCache = true;
    request.contentType = u"text/css";
    request.Complete();
    EXPECT_EQ(7, request.kind);
    ASSERT_TRUE(request.cacheInfo);
    EXPECT_EQ(21u, request.cacheInfo->dwSizeLow);
    EXPECT_EQ(LocalFileOf(url), request.cacheFile);
    EXPECT_FALSE(request.cacheFile.IsEmpty());
    EXPECT_EQ(CString(u"p { content: \"caf\u00e9\" }"), request.bodyText);

    // A known cache file stays; a binary kind reads no text.
    Cache(u"http://cache.test/logo.png", "\x89PNG");
    CHTTPRequest image(HttpRequestKindSent, u"http://cache.test/logo.png");
    image.fromCache = true;
    image.contentType = u"image/png";
    image.cacheFile = u"/already/known";
    image.Complete();
    ASSERT_TRUE(image.cacheInfo);
    EXPECT_EQ(CString(u"/already/known"), image.cacheFile);
    EXPECT_TRUE(image.bodyText.IsEmpty());
}

TEST_F(RequestRecord, CachedAnswerWithAFragmentRetriesWithoutIt)
{
    Cache(u"http://cache.test/page.html", "<p>cached</p>");
    struct Case {
        const char* name;
        const char16_t* url;
        bool allFromCache;
        const char16_t* cacheFile;
        DWORD totalRead;
        bool found;
    } cases[] = {
        {"network answer", u"http://cache.test/page.html#top", false, u"", 0, true},
        {"pure cache answer with a known file", u"http://cache.test/page.html#top", true, u"/f", 0, true},
        {"pure cache answer with bytes read", u"http://cache.test/page.html#top", true, u"", 5, true},
        {"pure cache answer", u"http://cache.test/page.html#top", true, u"", 0, false},
        {"no fragment to cut", u"http://cache.test/missing.html", false, u"", 0, false},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindSent, c.url);
        request.fromCache = true;
        request.contentType = u"text/html";
        request.allFromCache = c.allFromCache;
        request.cacheFile = c.cacheFile;
        request.totalRead = c.totalRead;
        request.Complete();
        EXPECT_EQ(c.found, bool(request.cacheInfo)) << c.name;
        EXPECT_EQ(CString(c.found ? u"<p>cached</p>" : u""), request.bodyText) << c.name;
        EXPECT_EQ(CString(c.url), request.url) << c.name;
    }
}

TEST_F(RequestRecord, RowBindingsArePerWindowAndReplaced)
{
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    HWND tabA = reinterpret_cast<HWND>(0x10010);
    HWND tabB = reinterpret_cast<HWND>(0x10020);
    CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");

    UINT rowId = 99;
    std::shared_ptr<CPageEntry> page = PageToken(second);
    EXPECT_FALSE(request.HasRow(tabA));
    EXPECT_FALSE(request.GetRowId(tabA, rowId));
    EXPECT_FALSE(request.GetPage(tabA, page));
    EXPECT_FALSE(request.GetRowAndPage(tabA, rowId, page));
    EXPECT_EQ(99u, rowId);
    EXPECT_EQ(PageToken(second), page);

    request.SetRow(tabA, 7, PageToken(first));
    request.SetRow(tabB, 8, PageToken(second));
    EXPECT_TRUE(request.HasRow(tabA));
    ASSERT_TRUE(request.GetRowAndPage(tabA, rowId, page));
    EXPECT_EQ(7u, rowId);
    EXPECT_EQ(PageToken(first), page);

    request.SetRow(tabA, 12, PageToken(second));
    ASSERT_TRUE(request.GetRowId(tabA, rowId));
    EXPECT_EQ(12u, rowId);
    ASSERT_TRUE(request.GetPage(tabA, page));
    EXPECT_EQ(PageToken(second), page);
    ASSERT_TRUE(request.GetRowId(tabB, rowId));
    EXPECT_EQ(8u, rowId);
    EXPECT_EQ(2, request.rows.GetCount());
}

TEST_F(RequestRecord, TabsOnSeveralThreadsBindOneRecord)
{
    CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
    const int perThread = 400;
    std::vector<std::thread> tabs;
    for (int t = 0; t < 4; ++t) {
        tabs.emplace_back([&request, t] {
            for (int i = 0; i < perThread; ++i) {
                HWND tab = reinterpret_cast<HWND>(uintptr_t(0x10000 + (t * perThread + i) * 16));
                request.SetRow(tab, UINT(i), nullptr);
                UINT rowId = 0;
                request.GetRowId(reinterpret_cast<HWND>(uintptr_t(0x10000 + t * perThread * 16)), rowId);
            }
        });
    }
    for (std::thread& tab : tabs)
        tab.join();
    ASSERT_EQ(4 * perThread, request.rows.GetCount());
    for (int n = 0; n < 4 * perThread; ++n) {
        UINT rowId = 0;
        ASSERT_TRUE(request.GetRowId(reinterpret_cast<HWND>(uintptr_t(0x10000 + n * 16)), rowId));
        EXPECT_EQ(UINT(n % perThread), rowId);
    }
}

TEST_F(RequestRecord, TimingFiguresFromTheStamps)
{
    struct Case {
        const char* name;
        LONGLONG finding, connecting, sending, responding, firstData, finished;
        BOOL dns;
        LONGLONG dnsTime, connect, last, total;
    } cases[] = {
        {"every phase", 1000, 1010, 1030, 1100, 1120, 1200, TRUE, 30, 10, 1200, 200},
        {"no name look-up", 0, 1010, 1030, 1100, 1120, 1200, FALSE, 0, 20, 1200, 190},
        {"name look-up, no connect report", 1000, 0, 1030, 1100, 0, 1200, TRUE, 30, -1000, 1200, 200},
        {"kept-alive connection", 0, 0, 1030, 1100, 1120, 1200, FALSE, 0, 1030, 1200, 170},
        {"still waiting", 0, 1010, 1030, 0, 0, 0, FALSE, 0, 20, 1030, 20},
        {"only connecting", 0, 1010, 0, 0, 0, 0, FALSE, 0, -1010, 1010, 0},
        {"only first data", 0, 0, 0, 0, 1120, 0, FALSE, 0, 0, 1120, 0},
        {"from the cache, no network stamp", 0, 0, 0, 1100, 1120, 1200, FALSE, 0, 0, 1200, 0},
        {"only a name look-up", 1000, 0, 0, 0, 0, 0, TRUE, -1000, -1000, 0, 0},
        {"no stamps", 0, 0, 0, 0, 0, 0, FALSE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CHTTPRequest request(HttpRequestKindRequest, u"http://a.test/");
        request.findingResource = c.finding;
        request.connecting = c.connecting;
        request.sending = c.sending;
        request.responding = c.responding;
        request.firstData = c.firstData;
        request.finished = c.finished;
        EXPECT_EQ(c.dns, request.HasDnsPhase()) << c.name;
        EXPECT_EQ(c.dnsTime, request.GetDnsTime()) << c.name;
        EXPECT_EQ(c.connect, request.GetConnectTime()) << c.name;
        EXPECT_EQ(c.responding - c.sending, request.GetWaitTime()) << c.name;
        EXPECT_EQ(c.finished - c.responding, request.GetReceiveTime()) << c.name;
        EXPECT_EQ(c.last, request.GetLastStamp()) << c.name;
        EXPECT_EQ(c.total, request.GetTotalTime()) << c.name;
    }
}

}  // namespace
