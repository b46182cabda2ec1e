// URL escaping: which characters are escaped under which flags, and the
// buffer-size contract callers rely on.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

namespace {

std::u16string Escaped(const char16_t* url, DWORD flags)
{
    WCHAR buffer[256];
    DWORD size = 256;
    HRESULT hr = UrlEscapeW(url, buffer, &size, flags);
    EXPECT_EQ(hr, S_OK) << "flags " << flags;
    return hr == S_OK ? std::u16string(buffer, size) : std::u16string(u"<failed>");
}

std::u16string Unescaped(const char16_t* url, DWORD flags)
{
    std::u16string in(url);
    WCHAR buffer[256];
    DWORD size = 256;
    HRESULT hr = UrlUnescapeW(&in[0], buffer, &size, flags);
    EXPECT_EQ(hr, S_OK) << "flags " << flags;
    return hr == S_OK ? std::u16string(buffer, size) : std::u16string(u"<failed>");
}

struct EscapeCase {
    const char16_t* url;
    DWORD flags;
    const char16_t* expected;
};

TEST(UrlEscaping, EscapesUnsafeCharactersByFlags)
{
    const DWORD segPct = URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT;
    const EscapeCase cases[] = {
        {u"http://h/a b", 0, u"http://h/a%20b"},
        {u"a^&`{}|[]\"<>\\z", 0, u"a%5E%26%60%7B%7D%7C%5B%5D%22%3C%3E%5Cz"},
        {u"\t\x7f", 0, u"%09%7F"},
        // Safe characters pass.
        {u"Az09-_.~!$'()*+,;=:@", 0, u"Az09-_.~!$'()*+,;=:@"},
        // The query and fragment are left alone unless the text is one segment.
        {u"/p q?x y#z w", 0, u"/p%20q?x y#z w"},
        {u"/p q?x y#z", URL_ESCAPE_SEGMENT_ONLY, u"%2Fp%20q%3Fx%20y%23z"},
        // '%' only on request.
        {u"50%", 0, u"50%"},
        {u"50% off", URL_ESCAPE_PERCENT, u"50%25%20off"},
        {u"a/b c%?d", segPct, u"a%2Fb%20c%25%3Fd"},
        {u"WXPx64SP2", segPct, u"WXPx64SP2"},
        // Spaces only, in the query too unless told not to.
        {u"a b<c?d e", URL_ESCAPE_SPACES_ONLY, u"a%20b<c?d%20e"},
        {u"a b?d e", URL_ESCAPE_SPACES_ONLY | URL_DONT_ESCAPE_EXTRA_INFO, u"a%20b?d e"},
        // Non-ASCII: one byte up to 0xFF, UTF-8 on request.
        {u"caf\u00e9", 0, u"caf%E9"},
        {u"\u20ac", 0, u"\u20ac"},
        {u"\u00e9\u20ac\U0001F600", URL_ESCAPE_AS_UTF8, u"%C3%A9%E2%82%AC%F0%9F%98%80"},
        {u"", segPct, u""},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Escaped(c.url, c.flags), c.expected) << "input length " << std::u16string(c.url).size();
}

TEST(UrlEscaping, UnescapesValidSequencesOnly)
{
    const EscapeCase cases[] = {
        {u"a%20b%2fc%2F", 0, u"a b/c/"},
        {u"100%", 0, u"100%"},
        {u"%4", 0, u"%4"},
        {u"%zz%2", 0, u"%zz%2"},
        {u"%%41", 0, u"%A"},
        {u"%E9", 0, u"\u00e9"},
        {u"a%20b?c%20d#e%20f", 0, u"a b?c d#e f"},
        {u"a%20b?c%20d", URL_DONT_UNESCAPE_EXTRA_INFO, u"a b?c%20d"},
        {u"%C3%A9%E2%82%AC!", URL_UNESCAPE_AS_UTF8, u"\u00e9\u20ac!"},
        {u"%41%E9", URL_UNESCAPE_HIGH_ANSI_ONLY, u"%41\u00e9"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Unescaped(c.url, c.flags), c.expected);
}

TEST(UrlEscaping, RoundTripOfASegment)
{
    const char16_t* text = u"dir/a b%c?d#e&f\"g\\h";
    std::u16string escaped = Escaped(text, URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT);
    EXPECT_EQ(Unescaped(escaped.c_str(), 0), text);
}

TEST(UrlEscaping, BufferTooSmallReportsTheSizeNeededAndWritesNothing)
{
    WCHAR buffer[8];
    for (WCHAR& c : buffer)
        c = u'#';
    DWORD size = 6;  // "a%20b" needs 5 + terminator: fits exactly
    ASSERT_EQ(UrlEscapeW(u"a b", buffer, &size, 0), S_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::u16string(buffer), u"a%20b");

    for (WCHAR& c : buffer)
        c = u'#';
    size = 5;
    EXPECT_EQ(UrlEscapeW(u"a b", buffer, &size, 0), E_POINTER);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffer[0], u'#');

    size = 0;
    EXPECT_EQ(UrlEscapeW(u"", buffer, &size, 0), E_POINTER);
    EXPECT_EQ(size, 1u);

    std::u16string in = u"a%20b";
    size = 2;
    EXPECT_EQ(UrlUnescapeW(&in[0], buffer, &size, 0), E_POINTER);
    EXPECT_EQ(size, 4u);
}

TEST(UrlEscaping, NullArgumentsAreRejected)
{
    WCHAR buffer[8];
    DWORD size = 8;
    WCHAR url[] = u"a";
    EXPECT_EQ(UrlEscapeW(nullptr, buffer, &size, 0), E_INVALIDARG);
    EXPECT_EQ(UrlEscapeW(u"a", nullptr, &size, 0), E_INVALIDARG);
    EXPECT_EQ(UrlEscapeW(u"a", buffer, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(UrlUnescapeW(nullptr, buffer, &size, 0), E_INVALIDARG);
    EXPECT_EQ(UrlUnescapeW(url, nullptr, &size, 0), E_INVALIDARG);
    EXPECT_EQ(UrlUnescapeW(url, buffer, nullptr, 0), E_INVALIDARG);
}

TEST(UrlEscaping, UnescapeInPlaceIgnoresTheOutputArguments)
{
    WCHAR url[] = u"a%20b%3F%C3%A9";
    EXPECT_EQ(UrlUnescapeInPlace(url, 0), S_OK);
    EXPECT_EQ(std::u16string(url), u"a b?\u00c3\u00a9");

    WCHAR utf8[] = u"%C3%A9x";
    DWORD size = 0;
    EXPECT_EQ(UrlUnescapeW(utf8, nullptr, &size, URL_UNESCAPE_INPLACE | URL_UNESCAPE_AS_UTF8), S_OK);
    EXPECT_EQ(std::u16string(utf8), u"\u00e9x");
    EXPECT_EQ(size, 2u);
}

}  // namespace
