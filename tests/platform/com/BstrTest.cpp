// BSTR layout and lengths.
#include <cstring>

#include "ComTesting.h"

using namespace comtest;

namespace {

TEST(Bstr, CountPrecedesTheCharactersAndAZeroFollows)
{
    BSTR b = SysAllocString(u"abc");
    ASSERT_NE(b, nullptr);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(b[3], u'\0');
    SysFreeString(b);
}

TEST(Bstr, EmbeddedZerosCount)
{
    const OLECHAR text[] = {u'a', 0, u'b', 0, 0};
    BSTR b = SysAllocStringLen(text, 4);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(std::u16string(b, 4), std::u16string(text, 4));
    EXPECT_EQ(b[4], u'\0');
    SysFreeString(b);
}

TEST(Bstr, ByteLengthMayBeOdd)
{
    BSTR b = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(std::memcmp(b, "abc\0\0", 5), 0);
    SysFreeString(b);
}

TEST(Bstr, NullAndEmpty)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // No source: the characters are zero.
    BSTR blank = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(std::u16string(blank, 3), std::u16string(3, u'\0'));
    SysFreeString(blank);
}

TEST(Bstr, ReallocateMayCopyFromTheOldString)
{
    BSTR b = SysAllocString(u"hello world");
    ASSERT_TRUE(SysReAllocStringLen(&b, b + 6, 5));
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"world");
    ASSERT_TRUE(SysReAllocString(&b, b + 1));
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"orld");
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(b);
}

} // namespace
