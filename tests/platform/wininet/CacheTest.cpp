#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "kestrel/utf.h"
#include "wininet.h"

namespace {

class UrlCache : public ::testing::Test {
protected:
    void SetUp() override { harness::FreshStateRoot(); }

    // Opens the entry the two-step way its callers use: size first.
    HANDLE Open(const char16_t* url, std::vector<unsigned char>& info)
    {
        DWORD size = 0;
        EXPECT_EQ(RetrieveUrlCacheEntryStreamW(url, nullptr, &size, FALSE, 0), nullptr);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return nullptr;
        EXPECT_GT(size, sizeof(INTERNET_CACHE_ENTRY_INFOW));
        info.assign(size, 0);
        return RetrieveUrlCacheEntryStreamW(url, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(info.data()), &size,
                                            FALSE, 0);
    }

    static std::string ReadAll(HANDLE h, DWORD size)
    {
        std::string out(size, '\0');
        DWORD length = size;
        EXPECT_TRUE(ReadUrlCacheEntryStream(h, 0, out.empty() ? nullptr : &out[0], &length, 0));
        out.resize(length);
        return out;
    }
};

TEST_F(UrlCache, AStoredEntryReadsBackWithItsInformation)
{
    std::string body = "body { color: red }";
    std::u16string file = kestrel::StoreUrlCacheEntry(u"http://h/site.css", body.data(), body.size(),
                                                      "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n\r\n");
    ASSERT_FALSE(file.empty());

    std::vector<unsigned char> buffer;
    HANDLE h = Open(u"http://h/site.css", buffer);
    ASSERT_NE(h, nullptr);
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    EXPECT_EQ(std::u16string(info->lpszSourceUrlName), u"http://h/site.css");
    EXPECT_EQ(std::u16string(info->lpszLocalFileName), file);
    EXPECT_EQ(info->dwSizeLow, body.size());
    EXPECT_EQ(info->dwSizeHigh, 0u);
    EXPECT_NE(std::u16string(info->lpHeaderInfo).find(u"Content-Type: text/css"), std::u16string::npos);
    EXPECT_EQ(std::u16string(info->lpszFileExtension), u"css");

    EXPECT_EQ(ReadAll(h, info->dwSizeLow), body);
    char part[5] = {};
    DWORD length = 5;
    ASSERT_TRUE(ReadUrlCacheEntryStream(h, 7, part, &length, 0));
    EXPECT_EQ(std::string(part, length), "color");
    length = 4;
    EXPECT_TRUE(ReadUrlCacheEntryStream(h, static_cast<DWORD>(body.size()), part, &length, 0));
    EXPECT_EQ(length, 0u);
    length = 4;
    EXPECT_FALSE(ReadUrlCacheEntryStream(h, static_cast<DWORD>(body.size()) + 1, part, &length, 0));

    EXPECT_TRUE(UnlockUrlCacheEntryStream(h, 0));
    EXPECT_FALSE(UnlockUrlCacheEntryStream(h, 0));
    length = 4;
    EXPECT_FALSE(ReadUrlCacheEntryStream(h, 0, part, &length, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(UrlCache, MissingEntriesAndOtherUrlsAreNotFound)
{
    std::string body = "x";
    kestrel::StoreUrlCacheEntry(u"http://h/a", body.data(), body.size(), "");
    DWORD size = 0;
    for (const char16_t* url : {u"http://h/b", u"http://h/a#frag", u"HTTP://H/A"}) {
        EXPECT_EQ(RetrieveUrlCacheEntryStreamW(url, nullptr, &size, FALSE, 0), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_FALSE(GetUrlCacheEntryInfoW(u"http://h/b", nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteUrlCacheEntryW(u"http://h/a"));
    EXPECT_FALSE(GetUrlCacheEntryInfoW(u"http://h/a", nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(UrlCache, AnOpenStreamKeepsWhatItOpenedWhenTheEntryIsReplaced)
{
    std::string first = "first", second = "second and longer";
    kestrel::StoreUrlCacheEntry(u"http://h/p", first.data(), first.size(), "");
    std::vector<unsigned char> buffer;
    HANDLE h = Open(u"http://h/p", buffer);
    ASSERT_NE(h, nullptr);
    kestrel::StoreUrlCacheEntry(u"http://h/p", second.data(), second.size(), "");
    EXPECT_EQ(ReadAll(h, 64), first);
    UnlockUrlCacheEntryStream(h, 0);

    HANDLE again = Open(u"http://h/p", buffer);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again, 64), second);
    UnlockUrlCacheEntryStream(again, 0);
}

TEST_F(UrlCache, CommitCopiesALocalFileAndAnEmptyEntryIsValid)
{
    std::string path = harness::StateRoot() + "/download.html";
    std::ofstream(path) << "<p>hi</p>";
    FILETIME none{};
    std::u16string wide = kestrel::ToUtf16(path);
    ASSERT_TRUE(CommitUrlCacheEntryW(u"http://h/page", wide.c_str(), none, none, NORMAL_CACHE_ENTRY, nullptr, 0,
                                     u"html", nullptr));
    std::remove(path.c_str());
    std::vector<unsigned char> buffer;
    HANDLE h = Open(u"http://h/page", buffer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ReadAll(h, 64), "<p>hi</p>");
    UnlockUrlCacheEntryStream(h, 0);

    ASSERT_TRUE(CommitUrlCacheEntryW(u"http://h/empty", nullptr, none, none, 0, nullptr, 0, nullptr, nullptr));
    h = Open(u"http://h/empty", buffer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data())->dwSizeLow, 0u);
    UnlockUrlCacheEntryStream(h, 0);

    EXPECT_FALSE(CommitUrlCacheEntryW(u"http://h/x", u"/no/such/file", none, none, 0, nullptr, 0, nullptr,
                                      nullptr));
}

}  // namespace
