#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wininet.h"

namespace {

std::u16string Combine(const char16_t* base, const char16_t* relative, DWORD flags = ICU_NO_ENCODE)
{
    WCHAR buffer[INTERNET_MAX_URL_LENGTH];
    DWORD length = INTERNET_MAX_URL_LENGTH;
    if (!InternetCombineUrlW(base, relative, buffer, &length, flags))
        return u"<failed>";
    EXPECT_EQ(length, std::char_traits<char16_t>::length(buffer));
    return buffer;
}

TEST(CombineUrl, ResolvesReferencesAgainstABase)
{
    const char16_t* base = u"http://a/b/c/d;p?q";
    const struct {
        const char16_t* relative;
        const char16_t* expected;
    } cases[] = {
        {u"g", u"http://a/b/c/g"},           {u"./g", u"http://a/b/c/g"},
        {u"g/", u"http://a/b/c/g/"},         {u"/g", u"http://a/g"},
        {u"//g", u"http://g"},               {u"?y", u"http://a/b/c/d;p?y"},
        {u"g?y", u"http://a/b/c/g?y"},       {u"#s", u"http://a/b/c/d;p?q#s"},
        {u"g#s", u"http://a/b/c/g#s"},       {u"..", u"http://a/b/"},
        {u"../g", u"http://a/b/g"},          {u"../../g", u"http://a/g"},
        {u"../../../g", u"http://a/g"},      {u"/./g", u"http://a/g"},
        {u"g/../h", u"http://a/b/c/h"},      {u"", u"http://a/b/c/d;p?q"},
        {u"https://x/y/../z", u"https://x/z"}, {u"mailto:someone", u"mailto:someone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Combine(base, c.relative), c.expected) ;
    EXPECT_EQ(Combine(u"http://host", u"style.css"), u"http://host/style.css");
    EXPECT_EQ(Combine(u"", u"http://host/x"), u"http://host/x");
    EXPECT_EQ(Combine(u"file:///srv/site/index.html", u"img/a.png"), u"file:///srv/site/img/a.png");
}

TEST(CombineUrl, EncodesUnlessToldNot)
{
    EXPECT_EQ(Combine(u"http://h/a/", u"b c.html", ICU_NO_ENCODE), u"http://h/a/b c.html");
    EXPECT_EQ(Combine(u"http://h/a/", u"b c\".html", 0), u"http://h/a/b%20c%22.html");
    EXPECT_EQ(Combine(u"http://h/a/", u"b c<.html", ICU_ENCODE_SPACES_ONLY), u"http://h/a/b%20c<.html");
    EXPECT_EQ(Combine(u"http://h/a/", u"b%20c.html", ICU_DECODE), u"http://h/a/b c.html");
}

TEST(CombineUrl, AShortBufferGetsTheSizeNeeded)
{
    WCHAR buffer[8];
    DWORD length = 8;
    EXPECT_FALSE(InternetCombineUrlW(u"http://host/", u"page.html", buffer, &length, ICU_NO_ENCODE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 22u);  // "http://host/page.html" and its terminator
    length = 0;
    EXPECT_FALSE(InternetCombineUrlW(u"http://host/", u"x", nullptr, &length, 0));
    EXPECT_FALSE(InternetCombineUrlW(nullptr, u"x", buffer, &length, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

std::u16string Part(LPWSTR p, DWORD n) { return p ? std::u16string(p, n) : u"<null>"; }

TEST(CrackUrl, PointsIntoTheUrl)
{
    const char16_t* url = u"http://user:pw@host.example:8080/dir/x.html?q=1#frag";
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof c;
    c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength = c.dwUrlPathLength =
        c.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &c));
    EXPECT_EQ(c.nScheme, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(Part(c.lpszScheme, c.dwSchemeLength), u"http");
    EXPECT_EQ(Part(c.lpszHostName, c.dwHostNameLength), u"host.example");
    EXPECT_EQ(Part(c.lpszUserName, c.dwUserNameLength), u"user");
    EXPECT_EQ(Part(c.lpszPassword, c.dwPasswordLength), u"pw");
    EXPECT_EQ(Part(c.lpszUrlPath, c.dwUrlPathLength), u"/dir/x.html");
    EXPECT_EQ(Part(c.lpszExtraInfo, c.dwExtraInfoLength), u"?q=1#frag");
    EXPECT_EQ(c.nPort, 8080);
    EXPECT_EQ(c.lpszHostName, url + 15);  // a pointer into the text, not a copy
}

TEST(CrackUrl, SchemesAndDefaultPorts)
{
    const struct {
        const char16_t* url;
        INTERNET_SCHEME scheme;
        int port;
    } cases[] = {{u"https://h/", INTERNET_SCHEME_HTTPS, 443}, {u"HTTP://h", INTERNET_SCHEME_HTTP, 80},
                 {u"ftp://h/f", INTERNET_SCHEME_FTP, 21},      {u"file:///tmp/x", INTERNET_SCHEME_FILE, 0},
                 {u"res://m.dll/x", INTERNET_SCHEME_RES, 0},   {u"about:blank", INTERNET_SCHEME_UNKNOWN, 0}};
    for (const auto& c : cases) {
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &parts));
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(parts.nPort, c.port);
    }
}

TEST(CrackUrl, CopiesIntoBuffersAndRefusesShortOnesAndBadUrls)
{
    WCHAR host[32], path[4];
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof c;
    c.lpszHostName = host;
    c.dwHostNameLength = 32;
    ASSERT_TRUE(InternetCrackUrlW(u"http://h%41st/a%20b", 0, ICU_DECODE, &c));
    EXPECT_EQ(std::u16string(host), u"hAst");
    EXPECT_EQ(c.dwHostNameLength, 4u);

    c.lpszUrlPath = path;
    c.dwUrlPathLength = 4;
    c.dwHostNameLength = 32;
    EXPECT_FALSE(InternetCrackUrlW(u"http://h/long/path", 0, 0, &c));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(c.dwUrlPathLength, 11u);

    URL_COMPONENTSW bad{};
    bad.dwStructSize = sizeof bad;
    EXPECT_FALSE(InternetCrackUrlW(u"no scheme here", 0, 0, &bad));
    EXPECT_FALSE(InternetCrackUrlW(u"http://h:99999/", 0, 0, &bad));
    bad.dwStructSize = 3;
    EXPECT_FALSE(InternetCrackUrlW(u"http://h/", 0, 0, &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
