/*
 * Fixes the exact results of the wide-character runtime and Win32 string calls for 16-bit
 * characters and a 32-bit LONG. The tests pass literals in and check the return value and, where
 * it matters, the end pointer, errno or the buffer left behind. Number parsing runs from a table
 * through several parsers at once. The copy tests reuse one buffer, so a step there can depend on
 * what the step before left in it.
 */
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace {

struct LongCase {
    const char16_t* text;
    LONG value;
    int stop;  // characters read; 0 when there was no number
    bool range;
};

TEST(WideToLong, ReadsAs32BitLong)
{
    // The rows at the limits matter most: -2147483648 still fits, while 2147483648 is one too many
    // and clamps to 2147483647 with range set. An overflowing number is still read to its end, so
    // stop is 10 there.
    const LongCase cases[] = {
        {u"3", 3, 1, false},
        {u"  \t-5", -5, 5, false},
        {u"+42x", 42, 3, false},
        {u"12abc", 12, 2, false},
        {u"abc", 0, 0, false},
        {u"", 0, 0, false},
        {u"-", 0, 0, false},
        {u"2147483647", 2147483647, 10, false},
        {u"-2147483648", LONG(-2147483647 - 1), 11, false},
        {u"2147483648", 2147483647, 10, true},
        {u"99999999999", 2147483647, 11, true},
        {u"-99999999999", LONG(-2147483647 - 1), 12, true},
        {u"999999999999999999999999", 2147483647, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        EXPECT_EQ(_wtol(c.text), c.value);
        EXPECT_EQ(_wtoi(c.text), int(c.value));
        // A successful wcstol leaves errno alone, so without this an ERANGE from an earlier call
        // would be taken for this row's.
        errno = 0;
        char16_t* end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, 10), c.value);
        EXPECT_EQ(end - c.text, c.stop);
        EXPECT_EQ(errno == ERANGE, c.range);
    }
}

TEST(WideToLong, BasesAndUnsigned)
{
    char16_t* end;
    // Base 0 takes the base from the prefix: 0x means 16 and a leading 0 means 8, so 017 is 8 + 7
    // = 15.
    EXPECT_EQ(wcstol(u"0x1F", &end, 0), 31);
    EXPECT_EQ(wcstol(u"0x1F", &end, 16), 31);
    EXPECT_EQ(wcstol(u"017", &end, 0), 15);
    EXPECT_EQ(wcstol(u"0x", &end, 16), 0);
    EXPECT_EQ(*end, u'x');  // "0" was the number
    EXPECT_EQ(wcstol(u"z", &end, 36), 35);
    errno = 0;
    EXPECT_EQ(wcstol(u"1", &end, 1), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295u);
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295u);
    errno = 0;
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wtoi64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_wtoi64(u"9223372036854775808"), INT64_MAX);
    EXPECT_EQ(_ttoi(_T(" 77")), 77);
}

TEST(WideStrings, CompareAndSearch)
{
    EXPECT_EQ(wcslen(u"abc"), 3u);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp(u"\xE9", u"z"), 0);  // unsigned units
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(_wcsicmp(u"JavaScript:", u"javascript:"), 0);
    EXPECT_EQ(_wcsnicmp(u"VIEW-SOURCE:x", u"view-source:y", 12), 0);
    // Folding is to lower case, so '_' sorts before letters.
    EXPECT_GT(_wcsicmp(u"A", u"_"), 0);
    // The runtime's default locale folds ASCII only.
    EXPECT_NE(_wcsicmp(u"\xC9", u"\xE9"), 0);
    // Unlike _wcsicmp above, lstrcmpiW folds letters beyond ASCII. The lstrcmp calls return
    // exactly -1 or 1, and null sorts before text.
    EXPECT_EQ(lstrcmpiW(u"\xC9t\xC9", u"\xE9t\xE9"), 0);
    EXPECT_EQ(lstrcmpiW(u"abc", u"ABD"), -1);
    EXPECT_EQ(lstrcmpW(u"b", u"a"), 1);
    EXPECT_EQ(lstrcmpW(nullptr, u"a"), -1);
    EXPECT_EQ(lstrlenW(nullptr), 0);

    const char16_t* s = u"a/b/c";
    EXPECT_EQ(wcschr(s, u'/'), s + 1);
    EXPECT_EQ(wcsrchr(s, u'/'), s + 3);
    EXPECT_EQ(wcschr(s, u'\0'), s + 5);
    EXPECT_EQ(wcschr(s, u'x'), nullptr);
    EXPECT_EQ(wcsstr(s, u"b/c"), s + 2);
    EXPECT_EQ(wcsstr(s, u"b/d"), nullptr);
    EXPECT_EQ(wcsstr(s, u""), s);
}

TEST(WideStrings, SafeCopiesNeverOverflow)
{
    // Room for five characters and the terminator: hello just fits, hello! needs seven units, and
    // the failed copy leaves an empty string, not a cut one.
    char16_t buf[6];
    EXPECT_EQ(wcscpy_s(buf, u"hello"), 0);
    EXPECT_EQ(std::u16string(buf), u"hello");
    EXPECT_EQ(wcscpy_s(buf, u"hello!"), ERANGE);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(wcscpy_s(buf, nullptr), EINVAL);

    wcscpy_s(buf, u"ab");
    EXPECT_EQ(wcscat_s(buf, u"cde"), 0);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    EXPECT_EQ(wcscat_s(buf, u"f"), ERANGE);
    EXPECT_EQ(buf[0], 0);

    EXPECT_EQ(wcsncpy_s(buf, u"abcdefgh", 3), 0);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // _TRUNCATE keeps the five characters that fit and reports STRUNCATE; the explicit count of 7
    // below needs eight units and fails instead.
    EXPECT_EQ(wcsncpy_s(buf, u"abcdefgh", _TRUNCATE), STRUNCATE);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    EXPECT_EQ(wcsncpy_s(buf, u"abcdefgh", 7), ERANGE);
    EXPECT_EQ(buf[0], 0);

    // Filled with non-zero units so that the terminator can only come from lstrcpynW, whose count
    // of 4 includes it.
    char16_t small[4] = {u'x', u'y', u'z', u'w'};
    EXPECT_EQ(lstrcpynW(small, u"abcdef", 4), small);
    EXPECT_EQ(std::u16string(small), u"abc");

    char16_t mixed[] = u"MiXeD \xC9";
    EXPECT_EQ(_wcslwr_s(mixed), 0);
    EXPECT_EQ(std::u16string(mixed), u"mixed \xC9");
    EXPECT_EQ(_wcsupr_s(mixed), 0);
    EXPECT_EQ(std::u16string(mixed), u"MIXED \xC9");
    char16_t unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(_wcslwr_s(unterminated, 3), EINVAL);
}

TEST(WideStrings, IntegerToText)
{
    // Twelve units hold the longest case, the eleven characters of -2147483648 and a terminator.
    char16_t buf[12];
    EXPECT_EQ(_itow_s(-123, buf, 10), 0);
    EXPECT_EQ(std::u16string(buf), u"-123");
    EXPECT_EQ(_ltow_s(255, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"ff");
    // Only base 10 shows a sign; other bases show the bits.
    EXPECT_EQ(_itow_s(-1, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"ffffffff");
    EXPECT_EQ(_ltow_s(LONG(-2147483647 - 1), buf, 10), 0);
    EXPECT_EQ(std::u16string(buf), u"-2147483648");
    char16_t tiny[3];
    EXPECT_EQ(_itow_s(-12, tiny, 10), ERANGE);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_EQ(_itow_s(1, buf, 1), EINVAL);
}

}  // namespace
