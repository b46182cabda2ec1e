// The text behind a URL from the browser cache, a document's source as served
// and its cached copy, and bytes decoded by charset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Utilities.h"

#include <exdisp.h>
#include <mshtml.h>
#include <wininet.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

namespace {

class Fetch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/kestrel-fetch-XXXXXX";
        root = mkdtemp(pattern);
        setenv("KESTREL_PLATFORM_ROOT", root.c_str(), 1);
        setenv("KESTREL_RESPONDER", "record", 1);
    }
    // Puts the bytes into the cache as the entry of the URL.
    static void Cache(const std::u16string& url, const std::string& bytes)
    {
        // One scratch file serves all entries, so an entry must keep its bytes after the next call
        // overwrites the file.
        std::string file = root + "/entry.tmp";
        std::ofstream(file, std::ios::binary) << bytes;
        // A zero time means that no expiry and no modification time are given.
        FILETIME none{};
        ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), kestrel::ToUtf16(file).c_str(), none, none,
                                         NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
    }
    static std::string root;
};

std::string Fetch::root;

TEST_F(Fetch, CacheEntriesAreCombinedWithTheBaseAndReadAsAnsiText)
{
    // The single byte E9 stands for an accented e in the Western ANSI code page, so the text must
    // come back with U+00E9.
    Cache(u"http://cache.test/dir/site.css", "p { content: \"caf\xe9\" }");
    Cache(u"http://cache.test/empty.js", "");
    struct Case {
        const char16_t* base;
        const char16_t* url;
        BOOL ok;
        const char16_t* text;
    } cases[] = {
        {u"http://cache.test/dir/page.html", u"site.css", TRUE, u"p { content: \"caf\u00e9\" }"},
        {u"", u"http://cache.test/dir/site.css", TRUE, u"p { content: \"caf\u00e9\" }"},
        {u"http://cache.test/dir/", u"../empty.js", TRUE, u""},
        {u"http://cache.test/dir/", u"missing.css", FALSE, u""},
    };
    for (const Case& c : cases) {
        CString text(u"stale");
        // A miss must return FALSE and also clear the old text.
        EXPECT_EQ(c.ok, GetUrlTextFromCache(c.base, c.url, text)) << kestrel::ToUtf8(c.url);
        EXPECT_EQ(CString(c.text), text) << kestrel::ToUtf8(c.url);
        text = u"stale";
        // TRUE limits the general function to the cache, so it must agree with the direct lookup
        // in every case.
        EXPECT_EQ(c.ok, GetUrlText(c.base, c.url, text, TRUE)) << kestrel::ToUtf8(c.url);
        EXPECT_EQ(CString(c.text), text) << kestrel::ToUtf8(c.url);
    }
}

TEST_F(Fetch, CacheOnlyNeverAsksTheNetwork)
{
    // A loopback listener sees whether anyone tried to connect.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // The port is still zero here, so the system picks a free one; getsockname below reads it back
    // for the URL.
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    // From here the kernel completes connections by itself, so an attempt would show up without
    // any accept call.
    ASSERT_EQ(0, listen(listener, 4));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length));
    std::u16string url = kestrel::ToUtf16("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/absent.css");

    CString text(u"stale");
    EXPECT_FALSE(GetUrlText(u"", url.c_str(), text, TRUE));
    EXPECT_TRUE(text.IsEmpty());
    pollfd p{listener, POLLIN, 0};
    // poll returns 0 when 200 ms pass with nothing to accept, so no connection was made.
    EXPECT_EQ(0, poll(&p, 1, 200)) << "cache only connected to the server";
    close(listener);
}

TEST_F(Fetch, NetworkTextWhenTheCacheHasNone)
{
    std::string page = root + "/net.txt";
    std::ofstream(page, std::ios::binary) << "from the n\xe9twork";
    std::u16string url = kestrel::ToUtf16("file://" + page);
    CString text;
    // What can be expected depends on whether the platform offers the library, so the test checks
    // one road or the other.
    if (!LoadLibraryW(u"urlmon.dll")) {
        // Without the URL moniker library the network road fails, as on a
        // system that lacks it.
        EXPECT_FALSE(GetUrlTextFromNetwork(u"", url.c_str(), text));
        EXPECT_FALSE(GetUrlText(u"", url.c_str(), text, FALSE));
        return;
    }
    // Nothing was cached for this URL, so the text has to come from reading the file.
    EXPECT_TRUE(GetUrlText(u"", url.c_str(), text, FALSE));
    EXPECT_EQ(CString(u"from the n\u00e9twork"), text);
    // Even after that read, a cache-only request for the same URL finds nothing.
    EXPECT_FALSE(GetUrlText(u"", url.c_str(), text, TRUE));
}

TEST_F(Fetch, DocumentSourceFromTheCacheIsTheCopyOfItsUrl)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string path = root + "/doc.html";
    std::ofstream(path, std::ios::binary) << "<title>Live</title><p>live</p>";
    std::u16string url = kestrel::ToUtf16("file://" + path);
    // The file and the cache entry share a URL but differ in text, so the result tells which of
    // them was read.
    Cache(url, "<title>Cached</title>");
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &browser));
    BSTR u = SysAllocString(url.c_str());
    browser->Navigate(u, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(u);
    // The document must have finished loading before it is asked for its source.
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
        [&] {
            READYSTATE state = READYSTATE_UNINITIALIZED;
            browser->get_ReadyState(&state);
            return state == READYSTATE_COMPLETE;
        },
        10000));
    IDispatch* d = nullptr;
    IHTMLDocument2* doc = nullptr;
    ASSERT_EQ(S_OK, browser->get_Document(&d));
    ASSERT_EQ(S_OK, d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)));
    // The queried interface holds its own reference, so this one can go at once.
    d->Release();
    CString text;
    EXPECT_TRUE(GetDocumentSourceFromCache(doc, text));
    EXPECT_EQ(CString(u"<title>Cached</title>"), text);
    EXPECT_FALSE(GetDocumentSourceFromCache(nullptr, text));
    // The document and the browser must be released before COM is closed below.
    doc->Release();
    browser->Quit();
    browser->Release();
    CoUninitialize();
}

TEST_F(Fetch, CharsetBytesDecodeThroughTheirEncoding)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Case {
        const char* charset;
        // A std::string with an explicit length where needed, because UTF-16 bytes contain zeros
        // that would end a plain C string.
        std::string bytes;
        BOOL ok;
        const char16_t* text;
    } cases[] = {
        {"utf-8", "caf\xC3\xA9", TRUE, u"caf\u00e9"},
        {"UTF-16", std::string("h\0i\0!", 5), TRUE, u"hi"},  // an odd byte is left out
        {"utf-16be", std::string("\0h\0i", 4), TRUE, u"hi"},
        {"iso-8859-1", "caf\xE9", TRUE, u"caf\u00e9"},
        {"windows-1252", "\x80 5", TRUE, u"\u20ac 5"},
        {"Shift_JIS", "\x82\xA0", TRUE, u"\u3042"},
        {"koi8-r", "\xC1", TRUE, u"\u0430"},
        {"utf-8", "", TRUE, u""},
        {"x-no-such-charset", "abc", FALSE, u""},
        {"", "abc", FALSE, u""},
    };
    // The UTF-16 row has five bytes: 68 00 and 69 00 give "hi" and the lone last byte is dropped.
    // In Shift_JIS the two bytes 82 A0 make one character. The space in "\x80 5" keeps the 5 out
    // of the hex escape.
    for (const Case& c : cases) {
        CString text(u"stale");
        // The length is passed separately, so zero bytes count as data. An unknown charset must
        // fail and leave the text empty.
        EXPECT_EQ(c.ok, DecodeCharsetBytes(reinterpret_cast<const BYTE*>(c.bytes.data()), DWORD(c.bytes.size()),
                                           kestrel::ToUtf16(c.charset).c_str(), text))
            << c.charset;
        EXPECT_EQ(CString(c.text), text) << c.charset;
    }
    CoUninitialize();
}

TEST_F(Fetch, DocumentSourceIsTheBytesAsServedInTheirCharset)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* source;
    } cases[] = {
        // The declared charset decodes; the text is the served one, not the tree's.
        {"latin.html", "<meta charset=\"iso-8859-1\"><TITLE>caf\xE9</TITLE>",
         u"<meta charset=\"iso-8859-1\"><TITLE>caf\u00e9</TITLE>"},
        {"utf8.html", "<meta charset=\"utf-8\"><p>caf\xC3\xA9", u"<meta charset=\"utf-8\"><p>caf\u00e9"},
        // A page that names no charset is read as ISO-8859-1.
        {"plain.html", "<p>caf\xE9", u"<p>caf\u00e9"},
    };
    // In the expected texts the tag stays in capitals and the open paragraph gets no closing tag;
    // source rebuilt from the parsed tree would differ in both.
    for (const Case& c : cases) {
        std::string path = root + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Each page gets its own browser, so nothing carries over from one charset to the next.
        IWebBrowser2* browser = nullptr;
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &browser));
        BSTR u = SysAllocString(kestrel::ToUtf16("file://" + path).c_str());
        browser->Navigate(u, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(u);
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                return state == READYSTATE_COMPLETE;
            },
            10000));
        IDispatch* d = nullptr;
        IHTMLDocument2* doc = nullptr;
        ASSERT_EQ(S_OK, browser->get_Document(&d));
        ASSERT_EQ(S_OK, d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)));
        d->Release();
        CString text;
        EXPECT_TRUE(GetDocumentSource(doc, text)) << c.name;
        // The same byte E9 or the pair C3 A9 must end as U+00E9, depending on the charset that
        // applies to the page.
        EXPECT_EQ(CString(c.source), text) << c.name;
        doc->Release();
        // The document is released first, then the browser is told to quit, and only then is the
        // last reference dropped.
        browser->Quit();
        browser->Release();
    }
    CString text(u"stale");
    EXPECT_FALSE(GetDocumentSource(nullptr, text));
    EXPECT_TRUE(text.IsEmpty());
    // By now every interface taken in the loop has been released.
    CoUninitialize();
}

}  // namespace
