// Text files read and written line by line in UTF-16, UTF-8 and code pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonTesting.h"
#include "StdioFileEx.h"

using common_test::ReadBytes;
using common_test::kBom16;
using common_test::kBom8;
using common_test::Utf16Le;
using common_test::W;
using common_test::WriteBytes;

namespace {

std::vector<std::u16string> ReadLines(CStdioFileEx& file)
{
    std::vector<std::u16string> lines;
    CString line;
    while (file.ReadString(line))
        lines.emplace_back(line.GetString());
    // Past the end it stays at the end, the line emptied.
    line = u"stale";
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

std::vector<std::u16string> ReadFileLines(const std::string& path, int codePage = -1)
{
    CStdioFileEx file;
    file.SetCodePage(codePage);
    CFileException error;
    EXPECT_TRUE(file.Open(W(path).c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeText, &error));
    return ReadLines(file);
}

struct ReadCase {
    const char* name;
    std::string bytes;
    int codePage;
    std::vector<std::u16string> lines;
};

TEST(StdioFileExRead, LinesInEveryEncoding)
{
    const ReadCase cases[] = {
        {"utf16_signature_crlf", kBom16 + Utf16Le(u"first\r\nsecond\r\n"), -1, {u"first", u"second"}},
        // 0A in a high byte, or U+0A0A, is no line feed.
        {"utf16_0a_bytes_inside", kBom16 + Utf16Le(u"a\u0A0A\u010Ab\nc"), -1, {u"a\u0A0A\u010Ab", u"c"}},
        {"utf16_odd_trailing_byte", kBom16 + Utf16Le(u"x\ny") + "A", -1, {u"x", u"y"}},
        {"utf16_signature_only", kBom16, -1, {}},
        {"ansi_from_first_byte", "FE\xFFgh\nx", -1, {u"FE\u00FFgh", u"x"}},
        {"ansi_1252_high_bytes", "caf\xE9 \x80\r\n", -1, {u"caf\u00E9 \u20AC"}},
        {"empty_lines", "a\n\n\r\nb\n", -1, {u"a", u"", u"", u"b"}},
        {"one_carriage_return_dropped", "a\rb\nc\r\r\n", -1, {u"a\rb", u"c\r"}},
        {"zero_bytes", "", -1, {}},
        {"utf8_signature_skipped", kBom8 + "h\xC3\xA9\n\xE2\x82\xAC", 65001, {u"h\u00E9", u"\u20AC"}},
        {"utf8_without_signature_whole", "abc\ndef", 65001, {u"abc", u"def"}},
        {"utf8_signature_found_without_code_page", kBom8 + "h\xC3\xA9\n", -1, {u"h\u00E9"}},
        {"cyrillic_code_page", "\xCF\xF0\xE8\xE2\xE5\xF2\n", 1251, {u"\u041F\u0440\u0438\u0432\u0435\u0442"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteBytes(std::string("read_") + c.name + ".txt", c.bytes);
        EXPECT_EQ(ReadFileLines(path, c.codePage), c.lines);
    }
}

TEST(StdioFileExRead, LongLinesComeBackWhole)
{
    std::u16string longLine;
    for (int i = 0; i < 10000; ++i)
        longLine += char16_t(u'a' + i % 26);
    std::string narrow(longLine.begin(), longLine.end());
    const std::vector<std::u16string> expected = {u"short", longLine, u"after", longLine};

    std::string path16 = WriteBytes("long16.txt", kBom16 + Utf16Le(u"short\r\n" + longLine + u"\r\nafter\n" + longLine));
    EXPECT_EQ(ReadFileLines(path16), expected);
    std::string path8 = WriteBytes("long8.txt", "short\r\n" + narrow + "\r\nafter\n" + narrow);
    EXPECT_EQ(ReadFileLines(path8), expected);
}

TEST(StdioFileExRead, SeekToStartSkipsTheSignatureAgain)
{
    for (const std::string& bytes : {kBom16 + Utf16Le(u"one\r\ntwo\r\n"), kBom8 + "one\r\ntwo\r\n"}) {
        std::string path = WriteBytes("seek.txt", bytes);
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeRead));
        CString line;
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, u"one");
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, u"two");
        file.SeekToBegin();
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, u"one");
    }
}

TEST(StdioFileExOpen, FailureFillsTheException)
{
    CStdioFileEx file;
    CFileException error;
    std::string missing = common_test::Folder() + "/no/such/file.txt";
    EXPECT_FALSE(file.Open(W(missing).c_str(), CFile::modeRead, &error));
    EXPECT_NE(error.m_cause, CFileException::none);
    // Reading an unopened file is an error, not an end of file.
    CString line;
    bool thrown = false;
    try {
        file.ReadString(line);
    } catch (CFileException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

struct WriteCase {
    const char* name;
    UINT extraFlags;
    int codePage;
    std::u16string text;
    std::string bytes;
};

TEST(StdioFileExWrite, RoundTripByteForByte)
{
    const std::u16string latin = u"Line one\r\ncaf\u00E9 \u20AC\r\n";
    const std::u16string cyrillic = u"\u041F\u0440\u0438\u0432\u0435\u0442\r\n";
    const WriteCase cases[] = {
        {"utf16", CStdioFileEx::modeWriteUnicode, -1, latin + u"\u4E2D\U0001F600\r\n",
         kBom16 + Utf16Le(latin + u"\u4E2D\U0001F600\r\n")},
        {"utf8", 0, 65001, latin + u"\u4E2D\r\n",
         kBom8 + "Line one\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n\xE4\xB8\xAD\r\n"},
        {"ansi", 0, -1, latin, "Line one\r\ncaf\xE9 \x80\r\n"},
        {"code_page_1252", 0, 1252, latin, "Line one\r\ncaf\xE9 \x80\r\n"},
        {"code_page_1251", 0, 1251, cyrillic, "\xCF\xF0\xE8\xE2\xE5\xF2\r\n"},
        // No line feed is turned into a carriage return and line feed.
        {"line_ends_as_given", 0, -1, u"a\nb\r\n", "a\nb\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = common_test::Folder() + "/write_" + c.name + ".txt";
        {
            CStdioFileEx file;
            file.SetCodePage(c.codePage);
            ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText | c.extraFlags));
            file.WriteString(c.text.c_str());
            file.Close();
        }
        EXPECT_EQ(ReadBytes(path), c.bytes);

        CStdioFileEx file;
        file.SetCodePage(c.codePage);
        ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeRead | CFile::typeText));
        EXPECT_EQ(file.IsFileUnicodeText(), c.extraFlags != 0);
        std::u16string joined;
        CString line;
        while (file.ReadString(line))
            joined += std::u16string(line.GetString()) + u"|";
        std::u16string expected;
        for (size_t at = 0; at < c.text.size();) {
            size_t lf = c.text.find(u'\n', at);
            std::u16string piece = c.text.substr(at, lf - at);
            if (!piece.empty() && piece.back() == u'\r')
                piece.pop_back();
            expected += piece + u"|";
            at = lf + 1;
        }
        EXPECT_EQ(joined, expected);
    }
}

TEST(StdioFileExWrite, SignatureOnlyAtTheStart)
{
    std::string path = common_test::Folder() + "/signature.txt";
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeCreate | CFile::modeWrite | CStdioFileEx::modeWriteUnicode));
        file.WriteString(u"a\r\n");
        file.WriteString(u"b\r\n");
    }
    EXPECT_EQ(ReadBytes(path), kBom16 + Utf16Le(u"a\r\nb\r\n"));
    {
        CStdioFileEx file;
        file.SetWriteSignature(FALSE);
        ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeCreate | CFile::modeWrite | CStdioFileEx::modeWriteUnicode));
        file.WriteString(u"a");
    }
    EXPECT_EQ(ReadBytes(path), Utf16Le(u"a"));

    // Read and write: the mark of the existing file sets UTF-16, and a line
    // added at the end gets no second mark.
    WriteBytes("append.txt", kBom16 + Utf16Le(u"old\r\n"));
    std::string append = common_test::Folder() + "/append.txt";
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(W(append).c_str(), CFile::modeReadWrite));
        EXPECT_TRUE(file.IsFileUnicodeText());
        file.SeekToEnd();
        file.WriteString(u"new\r\n");
    }
    EXPECT_EQ(ReadBytes(append), kBom16 + Utf16Le(u"old\r\nnew\r\n"));
}

TEST(StdioFileExWrite, DefaultCharacterForWhatTheCodePageLacks)
{
    std::string path = common_test::Folder() + "/default.txt";
    for (char def : {'#', '?'}) {
        CStdioFileEx file;
        if (def != '#')
            file.SetDefaultChar(def);
        ASSERT_TRUE(file.Open(W(path).c_str(), CFile::modeCreate | CFile::modeWrite));
        file.WriteString(u"\u20AC\u017E\u4E2D.");
        file.Close();
        EXPECT_EQ(ReadBytes(path), std::string("\x80\x9E") + def + ".");
    }
}

TEST(StdioFileEx, IsFileUnicode)
{
    const struct {
        const char* name;
        std::string bytes;
        BOOL unicode;
    } cases[] = {
        {"le_mark", kBom16 + Utf16Le(u"x"), TRUE},
        {"mark_only", kBom16, TRUE},
        {"be_mark", "\xFE\xFF", FALSE},
        {"utf8_mark", kBom8, FALSE},
        {"one_byte", "\xFF", FALSE},
        {"empty", "", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteBytes(std::string("unicode_") + c.name, c.bytes);
        EXPECT_EQ(CStdioFileEx::IsFileUnicode(W(path).c_str()), c.unicode);
    }
    EXPECT_FALSE(CStdioFileEx::IsFileUnicode(W(common_test::Folder() + "/missing").c_str()));
}

}  // namespace
