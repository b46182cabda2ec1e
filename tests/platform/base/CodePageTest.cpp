/*
 * Checks MultiByteToWideChar and WideCharToMultiByte over several code pages: decoding, encoding,
 * replacement of bad input, and the errors for bad sizes and arguments. Two helpers wrap the usual
 * pair of calls, one to measure and one to convert, and the first two tests compare whole strings
 * through them. The last test mostly calls the functions directly, because it needs control over
 * buffer sizes, flags and the last error.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kestrel/utf.h"

namespace {

std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0)
{
    // Without a buffer the call returns the number of UTF-16 units needed. Zero means failure or
    // no input, and the result is then an empty string.
    int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), &out[0], n), n);
    }
    return out;
}

std::string ToBytes(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr)
{
    // The text is passed with its length and not -1, so no terminator ends up in the result.
    int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, nullptr, usedDefault);
    std::string out(size_t(n), '\0');
    if (n)
        WideCharToMultiByte(cp, 0, text.data(), int(text.size()), &out[0], n, nullptr, usedDefault);
    return out;
}

TEST(CodePages, Utf8AndAnsiDecode)
{
    // The four-byte sequence becomes a surrogate pair, two units in the result.
    EXPECT_EQ(ToWide(CP_UTF8, "caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
    // The ANSI code page is 1252 on every machine, C1 range included.
    EXPECT_EQ(ToWide(CP_ACP, "caf\xE9 \x80\x9F\x81"), u"caf\u00E9 \u20AC\u0178\u0081");
    EXPECT_EQ(ToWide(1252, "\x93q\x94"), u"\u201Cq\u201D");
    EXPECT_EQ(ToWide(CP_OEMCP, "\x82\xDB"), u"\u00E9\u2588");
    EXPECT_EQ(ToWide(28591, "\xE9"), u"\u00E9");
    EXPECT_EQ(ToWide(1251, "\xC0"), u"\u0410");
}

TEST(CodePages, EncodeAndRoundTrip)
{
    const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \u4E2D \U0001F600";
    std::string utf8 = ToBytes(CP_UTF8, text);
    // The literal is split because a hex escape takes every hex digit that follows, and the e
    // would become part of it.
    EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
    EXPECT_EQ(kestrel::ToUtf16(kestrel::ToUtf8(text)), text);

    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(CP_ACP, u"\u00FC\u20AC", &used), "\xFC\x80");
    EXPECT_FALSE(used);
    // The emoji is two UTF-16 units but one character, so it gives one question mark, not two.
    EXPECT_EQ(ToBytes(CP_ACP, u"a\u4E2Db\U0001F600", &used), "a?b?");
    EXPECT_TRUE(used);
    char out[4];
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E2D", 1, out, 4, "#", nullptr), 1);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(ToBytes(1251, u"\u0410"), "\xC0");
}

TEST(CodePages, InvalidInputAndSizes)
{
    // Broken UTF-8 becomes U+FFFD, one per broken piece, unless refused.
    EXPECT_EQ(ToWide(CP_UTF8, "a\xC3(b\xE2\x82"), u"a\uFFFD(b\uFFFD");
    // None of the three bytes can be part of a valid sequence, so each is replaced on its own.
    EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(ToWide(CP_UTF8, "\xC0\xAF"), u"\uFFFD\uFFFD");           // overlong
    char16_t w[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    char b[8];
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The lone surrogate becomes U+FFFD, three bytes in UTF-8: 1 + 3 + 1 = 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, b, 8, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(b, 5), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    BOOL used;
    // UTF-8 accepts no used-default pointer, which is why ToBytes leaves it null unless asked.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // -1 counts and converts the terminator; too small a buffer fails.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 8), 4);
    EXPECT_EQ(std::u16string(w), u"abc");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, w, 3), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcdef", -1, b, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // A length of zero is an error and not an empty conversion, so a caller has to handle empty
    // text itself.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    EXPECT_EQ(MultiByteToWideChar(54321, 0, "abc", 3, w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
