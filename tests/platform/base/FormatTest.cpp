/*
 * Checks the wide printf family twice over: through kestrel::Format, whose UTF-16 result is turned
 * into UTF-8 and compared with a literal, and through the Windows functions that write into a
 * fixed buffer. The first tests cover how directives are read and laid out. The last one covers
 * what a buffer function returns and leaves behind when the text fits, fits exactly or is too
 * long.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "kestrel/format.h"
#include "kestrel/utf.h"

namespace {

std::string Narrow(const std::u16string& s) { return kestrel::ToUtf8(s); }

// Drops the formatted text and reports just whether the format was accepted, which Format's
// returned string cannot show.
bool Checked(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out;
    bool ok = kestrel::FormatChecked(out, format, args);
    va_end(args);
    return ok;
}

// Prints the argument list as written when a comparison fails, since the line inside the macro
// says nothing about the case.
#define EXPECT_FORMAT(expected, ...) \
    EXPECT_EQ(Narrow(kestrel::Format(__VA_ARGS__)), std::string(expected)) << #__VA_ARGS__

TEST(Format, Integers)
{
    EXPECT_FORMAT("42 -7 42", u"%d %i %u", 42, -7, 42u);
    EXPECT_FORMAT("ff FF 0xff 0XFF 17 017", u"%x %X %#x %#X %o %#o", 255, 255, 255, 255, 15, 15);
    EXPECT_FORMAT("0 0", u"%#x %#o", 0, 0);
    // The argument's 32 bits are read as unsigned, so -1 gives 2^32 - 1.
    EXPECT_FORMAT("4294967295", u"%u", -1);
    EXPECT_FORMAT("[   42] [42   ] [00042] [-0042] [+42] [ 42]", u"[%5d] [%-5d] [%05d] [%05d] [%+d] [% d]", 42,
                  42, 42, -42, 42, 42);
    // Precision sets the least number of digits before width adds spaces: 7 becomes 007, then two
    // spaces. Zero with precision 0 has no digits at all, so a width of 4 gives four spaces.
    EXPECT_FORMAT("[  007] [007] [] [    ]", u"[%5.3d] [%.3d] [%.0d] [%4.0d]", 7, 7, 0, 0);
    // Each star takes an int ahead of the value. The negative width -5 means left-aligned in 5.
    EXPECT_FORMAT("[   42] [42   ] [  7]", u"[%*d] [%-*d] [%*.*d]", 5, 42, -5, 42, 3, 1, 7);
    // The prefix counts towards the width: 0x and four digits make 6.
    EXPECT_FORMAT("[0x00ff]", u"[%#06x]", 255);
    // %l is the 32-bit long of Windows; 64-bit needs ll or I64.
    EXPECT_FORMAT("-1 4294967295", u"%ld %lu", -1, 0xFFFFFFFFu);
    EXPECT_FORMAT("-9223372036854775807 18446744073709551615 123456789012",
                  u"%lld %llu %I64d", -9223372036854775807LL, 18446744073709551615ULL, 123456789012LL);
    EXPECT_FORMAT("12 34", u"%I32d %I32x", 12, 0x34);
    EXPECT_FORMAT("18446744073709551615 123", u"%Iu %zu", SIZE_MAX, size_t(123));
    // The value is cut to the named size first: 65535 is 0xFFFF, which is -1 as a 16-bit signed
    // number.
    EXPECT_FORMAT("-1 65535 -1 255", u"%hd %hu %hhd %hhu", 65535, -1, 255, -1);
}

TEST(Format, TextAndCharacters)
{
    EXPECT_FORMAT("wide wide wide narrow narrow", u"%s %ls %ws %S %hs", u"wide", u"wide", u"wide", "narrow",
                  "narrow");
    EXPECT_FORMAT("(null) (null)", u"%s %S", static_cast<const char16_t*>(nullptr),
                  static_cast<const char*>(nullptr));
    // Precision cuts the text before width pads it, so width 2 and precision 1 turn abc into a
    // space and an a.
    EXPECT_FORMAT("[  abc] [abc  ] [ab] [ a]", u"[%5s] [%-5s] [%.2s] [%*.*s]", u"abc", u"abc", u"abc", 2, 1,
                  u"abc");
    EXPECT_FORMAT("[ab]", u"[%.2S]", "abc");
    // Narrow text is UTF-8, or 1252 when it is not valid UTF-8.
    EXPECT_FORMAT("caf\xC3\xA9 caf\xC3\xA9 \xE2\x82\xAC", u"%S %S %S", "caf\xC3\xA9", "caf\xE9", "\x80");
    EXPECT_FORMAT("x y z \xE2\x82\xAC", u"%c %C %lc %C", u'x', 'y', u'z', 0x80);
    EXPECT_FORMAT("100%", u"%d%%", 100);
    EXPECT_FORMAT("1.2.3.4 v5.0", u"%d.%d.%d.%d v%s", 1, 2, 3, 4, u"5.0");
    EXPECT_FORMAT("_3 SP2", u"_%d SP%d", 3, 2);
}

TEST(Format, PointersAndFloats)
{
    EXPECT_FORMAT("00000000DEADBEEF", u"%p", reinterpret_cast<void*>(uintptr_t(0xDEADBEEF)));
    EXPECT_FORMAT("0000000000000000", u"%p", static_cast<void*>(nullptr));
    EXPECT_FORMAT("3.14 3.141593 1.500000e+00  2.5 0.1", u"%.2f %f %e %4g %g", 3.14159, 3.1415926, 1.5, 2.5, 0.1);
}

TEST(Format, UnknownDirectivesAreKeptOrRefused)
{
    // The unknown directive takes no argument, so the %d after it still receives 1.
    EXPECT_FORMAT("a %y b 1", u"a %y b %d", 1);
    EXPECT_FALSE(Checked(u"%"));
    EXPECT_FALSE(Checked(u"%-5"));
    EXPECT_FALSE(Checked(u"%y"));
    EXPECT_TRUE(Checked(u"%d", 1));
}

TEST(Format, SafeFunctionsTruncation)
{
    char16_t buf[8];
    EXPECT_EQ(swprintf_s(buf, u"%d-%s", 12, u"ab"), 5);
    EXPECT_EQ(std::u16string(buf), u"12-ab");
    // Exactly full: 7 characters and the terminator.
    EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"1234567"), 7);
    // One character too many: the call fails and leaves an empty string, not a shortened one.
    EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"12345678"), -1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(swprintf_s(buf, 8, u"%q"), -1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(swprintf_s(buf, 8, u"%n", nullptr), -1);

    // With _TRUNCATE the cut text is kept and terminated, yet the result is still -1.
    EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"123456789"), -1);
    EXPECT_EQ(std::u16string(buf), u"1234567");
    EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"12"), 2);
    EXPECT_EQ(_snwprintf_s(buf, 8, 3, u"%s", u"123456"), -1);
    EXPECT_EQ(std::u16string(buf), u"123");
    EXPECT_EQ(_snwprintf_s(buf, 8, 5, u"%s", u"1234"), 4);
    // The count of 5 does not fit a buffer of 4, so this is an overflow and not a requested cut:
    // the buffer is emptied.
    EXPECT_EQ(_snwprintf_s(buf, 4, 5, u"%s", u"123456"), -1);
    EXPECT_EQ(buf[0], 0);

    // The calls below pass a count of 3, so the fourth element is a marker that shows a write past
    // the count.
    char16_t raw[4] = {u'x', u'x', u'x', u'x'};
    auto legacy = [&](const char16_t* text) {
        return _snwprintf(raw, 3, u"%s", text);
    };
    EXPECT_EQ(legacy(u"ab"), 2);
    EXPECT_EQ(std::u16string(raw), u"ab");
    raw[3] = u'x';
    EXPECT_EQ(legacy(u"abc"), 3);  // filled exactly: no terminator
    EXPECT_EQ(raw[2], u'c');
    EXPECT_EQ(raw[3], u'x');
    EXPECT_EQ(legacy(u"abcd"), -1);
    EXPECT_EQ(raw[3], u'x');
    // With no buffer and a count of 0 the call just measures: 12345 needs 5 characters.
    EXPECT_EQ(_snwprintf(nullptr, 0, u"%d", 12345), 5);
    EXPECT_EQ(_scwprintf(u"%s=%d", u"key", 10), 6);

    // Larger than the 1024 characters, terminator included, that wsprintfW writes at most, so the
    // cut at 1023 comes from the function and not from the array.
    char16_t w[1100];
    std::u16string big(2000, u'z');
    EXPECT_EQ(wsprintfW(w, u"%s", big.c_str()), 1023);
    EXPECT_EQ(wcslen(w), 1023u);
    EXPECT_EQ(wsprintfW(w, u"%s %S %d", u"a", "b", 3), 5);
    EXPECT_EQ(std::u16string(w), u"a b 3");
}

}  // namespace
