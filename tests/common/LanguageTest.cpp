// The language table, language files and the translated strings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CommonTestIds.h"
#include "CommonTesting.h"
#include "Language.h"

using common_test::kBom16;
using common_test::kBom8;
using common_test::Utf16Le;
using common_test::W;
using common_test::WriteBytes;

namespace {

// Ids used only by lines of kFrench, each for one oddity of the format. They are not among the
// resource ids, so a text found for them comes from the file.
const UINT kOnlyInFile = 500;
const UINT kPlus = 114;
const UINT kLeadingColon = 115;
const UINT kDuplicate = 116;
const UINT kTrailingBlanks = 117;
const UINT kEscapes = 118;
const UINT kLoneCr = 119;

// One of every kind of line, in UTF-8; the tests write it in each encoding.
const std::string kFrench =
    "# Langue: Fran\xC3\xA7" "ais\r\n"
    "\r\n"
    "100:Ouvrir\r\n"
    "101:Enregistrer sous:fichier\r\n"
    "  \t# 102:Fermer\r\n"
    "  \t12 apples:x\r\n"
    "77\r\n"
    "104:Deux\\r\\nlignes\\tet\\\\n\r\n"
    "abc:not an id\r\n"
    "0:zero\r\n"
    "500:Caf\xC3\xA9 \xE2\x82\xAC\r\n"
    "+114:plus\r\n"
    ":115:abc\r\n"
    "116:first\r\n"
    "116:second\r\n"
    "117:Coller  \r\n"
    "118:a\\nb\\tc\\r\\nd\r\n"
    "119:x\\ry\n"
    "99999999999:clamped";

// Writes the single-byte form in which the euro sign is 0x80, as in Windows code page 1252. Other
// characters are cut to their low byte, which is right only below U+0100; that covers the accented
// letters of kFrench.
std::string ToAnsi(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text)
        bytes += c == u'\u20AC' ? '\x80' : char(c);
    return bytes;
}

std::string Utf16File(const std::string& utf8) { return kBom16 + Utf16Le(W(utf8)); }

// The marker tells two outcomes apart: it stays when the id is found nowhere, while a translation
// that is empty replaces it with "".
CString Text(UINT id)
{
    CString text(u"(unchanged)");
    LoadTranslatedString(text, id);
    return text;
}

std::u16string Str(const CString& text) { return text.GetString(); }

// The language table is shared by the whole process and counted by uses. Init() and Release() keep
// uses_ in step with that count, so TearDown() can give back what a test left open when an ASSERT
// ended it early.
class Languages : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (uses_ > 0) {
            ReleaseLanguage();
            --uses_;
        }
        // Otherwise the user language set by one test would choose the row in the next.
        unsetenv("KESTREL_USER_LANGID");
    }
    // An installation folder of its own with the given language files.
    std::string Install(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // Test name and counter make each folder new, so a second Install() in the same test never
        // sees the files of the first.
        std::string folder = common_test::Folder() + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(++made_);
        std::filesystem::create_directories(folder + "/Languages");
        // WriteBytes() expects a name relative to Folder(), so that prefix and the slash after it
        // are cut off.
        for (const auto& file : files)
            WriteBytes(folder.substr(common_test::Folder().size() + 1) + "/Languages/" + file.first, file.second);
        return folder;
    }
    void Init(const std::string& folder, DWORD id)
    {
        InitLanguage(W(folder).c_str(), id);
        ++uses_;
    }
    void Release()
    {
        ReleaseLanguage();
        --uses_;
    }
    int uses_ = 0;
    int made_ = 0;
};

TEST_F(Languages, TableRows)
{
    // A fatal check, because the rows up to index 52 are read next.
    ASSERT_EQ(LanguageFileTableSize, 53);
    EXPECT_EQ(LanguageFileTable[0].id, 54u);
    EXPECT_EQ(Str(LanguageFileTable[0].path), u"Languages\\AFRIKAANS.lang");
    EXPECT_EQ(LanguageFileTable[52].id, 42u);
    EXPECT_EQ(Str(LanguageFileTable[52].path), u"Languages\\VIETNAMESE.lang");
    EXPECT_EQ(LanguageFileTable[21].id, 12u);
    EXPECT_EQ(Str(LanguageFileTable[21].path), u"Languages\\FRENCH.lang");
    for (int i = 0; i < LanguageFileTableSize; ++i) {
        std::u16string path = LanguageFileTable[i].path;
        // rfind() with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(path.rfind(u"Languages\\", 0), 0u) << i;
        EXPECT_EQ(path.substr(path.size() - 5), u".lang") << i;
    }
}

// Each file holds a different text for id 100, so the text that comes back names the file that was
// chosen. Where no row matches or its file is missing, the string table's "Open" must appear.
TEST_F(Languages, RowChosenByIdWithTheStringTableAsFallback)
{
    std::string folder = Install({{"FRENCH.lang", "100:Ouvrir\n"},
                                  {"CHINESE.lang", "100:CHS\n"},
                                  {"TCHINESE.lang", "100:CHT\n"},
                                  {"CROATIAN.lang", "100:HR\n"},
                                  {"SERBIAN.lang", "100:SR\n"},
                                  {"SPANISH_PERU.lang", "100:PE\n"}});
    // An id of 0 takes the user's language, and only there does 0x040C lead to French: its primary
    // id is 0x0C = 12. The same reduction turns 0x0404 into 4, the CHINESE row, while a given
    // 1028, also 0x0404, is compared whole and finds TCHINESE.
    const struct {
        DWORD id;
        const char* userLangId;
        const char16_t* open;
    } cases[] = {
        {12, nullptr, u"Ouvrir"},
        {0, "0x040C", u"Ouvrir"},  // the user's language, primary id kept
        {0x040C, nullptr, u"Open"},  // a full id matches no row
        {1028, nullptr, u"CHT"},
        {4, nullptr, u"CHS"},
        {0, "0x0404", u"CHS"},
        {26, nullptr, u"HR"},  // never SERBIAN
        {10250, nullptr, u"PE"},
        {0x1000C, nullptr, u"Ouvrir"},  // 16 bits compared
        {9, nullptr, u"Open"},  // ENGLISH has no file here
        {0x7F, nullptr, u"Open"},  // no row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Set before Init(), which has to find the value when the id is 0.
        if (c.userLangId)
            setenv("KESTREL_USER_LANGID", c.userLangId, 1);
        else
            unsetenv("KESTREL_USER_LANGID");
        Init(folder, c.id);
        EXPECT_EQ(Str(Text(IDS_OPEN)), c.open);
        // Id 102 is in none of the files, so it comes from the string table whichever row was
        // chosen.
        EXPECT_EQ(Str(Text(IDS_CLOSE)), u"Close");
        // Without this the next Init() would only count another use and keep the language of this
        // case.
        Release();
    }
    // The folder may end in a separator.
    for (const char* end : {"/", "\\"}) {
        Init(folder + end, 12);
        EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir");
        Release();
    }
}

TEST_F(Languages, LineFormatInEveryEncoding)
{
    // The same lines in three encodings must give the same strings. The first two carry a
    // signature; the third has none and is read as single-byte text.
    const std::pair<const char*, std::string> files[] = {
        {"utf16", Utf16File(kFrench)},
        {"utf8_signature", kBom8 + kFrench},
        {"ansi", ToAnsi(W(kFrench))},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        Init(Install({{"FRENCH.lang", file.second}}), 12);
        EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir");
        EXPECT_EQ(Str(Text(IDS_SAVE)), u"Enregistrer sous:fichier");
        EXPECT_EQ(Str(Text(IDS_CLOSE)), u"Close");  // its line is a comment
        // The line is "12 apples:x" after blanks: leading blanks and the words behind the number
        // do not spoil the id.
        EXPECT_EQ(Str(Text(IDS_APPLES)), u"x");
        // The line is "77" without a colon.
        EXPECT_EQ(Str(Text(IDS_SEVENTY_SEVEN)), u"");  // an empty text replaces the table's
        // In the file the text ends in two backslashes and an "n". A doubled backslash is no
        // escape: the first stays and the second forms a line feed with the "n".
        EXPECT_EQ(Str(Text(IDS_TWO_LINES)), u"Deux\r\nlignes\tet\\\n");
        EXPECT_EQ(Str(Text(IDS_TABLE_ONLY)), u"Table only");
        EXPECT_EQ(Str(Text(kOnlyInFile)), u"Caf\u00E9 \u20AC");
        EXPECT_EQ(Str(Text(kPlus)), u"plus");
        // The line is ":115:abc". The colon before the id is passed over, and the one after it
        // stays in the text.
        EXPECT_EQ(Str(Text(kLeadingColon)), u":abc");
        // Two lines have the id 116, and the later one wins.
        EXPECT_EQ(Str(Text(kDuplicate)), u"second");
        EXPECT_EQ(Str(Text(kTrailingBlanks)), u"Coller  ");
        EXPECT_EQ(Str(Text(kEscapes)), u"a\nb\tc\r\nd");
        // A backslash with "r" counts only when a backslash with "n" follows, as in kEscapes;
        // alone it stays as two characters.
        EXPECT_EQ(Str(Text(kLoneCr)), u"x\\ry");
        // The file's id 99999999999 is held at the largest signed 32-bit number. Its line is the
        // last and has no line end, so this also shows that such a line is kept.
        EXPECT_EQ(Str(Text(2147483647u)), u"clamped");  // ids read as 32-bit numbers
        // Neither "0:zero" nor "abc:not an id" may leave an entry under id 0.
        EXPECT_EQ(Str(Text(0)), u"(unchanged)");
        Release();
    }
}

TEST_F(Languages, MalformedFilesGiveTheStringTable)
{
    std::string garbage;
    // A fixed formula instead of random numbers, so a failure can be repeated. 7919 is odd, so
    // each run of 256 steps goes through all byte values; the first two are 13 and 252.
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919 + 13) % 256);
    const std::pair<const char*, std::string> files[] = {
        {"utf16_cut_inside_a_character", Utf16File("100:Ouvrir\r\n101:Enreg").substr(0, 37)},
        {"utf16_without_line_end", Utf16File("100:Ouvrir\r\n101:")},
        {"garbage", garbage},
        {"zeros", std::string(300, '\0')},
        {"signature_only", kBom16},
        {"empty", ""},
        {"one_huge_line", "100:" + std::string(100000, 'z')},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        Init(Install({{"FRENCH.lang", file.second}}), 12);
        // None of the files has a proper line for these ids, so damage to the file must not show
        // in them.
        EXPECT_EQ(Str(Text(IDS_TABLE_ONLY)), u"Table only");
        EXPECT_EQ(Str(Text(IDS_CLOSE)), u"Close");
        EXPECT_EQ(Str(Text(9999)), u"(unchanged)");
        Release();
    }
    Init(Install({{"FRENCH.lang", Utf16File("100:Ouvrir\r\n101:Enreg").substr(0, 37)}}), 12);
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir");
    Release();
    Init(Install({{"FRENCH.lang", "100:" + std::string(100000, 'z')}}), 12);
    // The whole text must arrive; a fixed line buffer would cut it.
    EXPECT_EQ(Text(IDS_OPEN).GetLength(), 100000);
    Release();
    // A folder where the file should be.
    std::string folder = Install({});
    // A folder by that name exists but cannot be read as a file; the result must be the same as
    // for a missing file.
    std::filesystem::create_directories(folder + "/Languages/FRENCH.lang");
    Init(folder, 12);
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Open");
    Release();
}

TEST_F(Languages, OnlyTheInstallationFolderIsRead)
{
    // A file under the current folder must not replace the program's texts.
    std::string planted = Install({{"FRENCH.lang", "100:Planted\n"}});
    std::string empty = Install({});
    char previous[4096];
    // Fatal, because without the old folder the test could not go back at its end.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(planted.c_str()), 0);
    Init(empty, 12);
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Open");
    Release();
    // With an empty installation folder the file's path could become relative and lead to the
    // planted file in the current folder.
    Init("", 12);
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Open");
    Release();
    // The current folder belongs to the whole process, so later tests would otherwise run in the
    // planted one.
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(Languages, UsesAreCountedAndTheLastReleaseDropsTheTable)
{
    std::string french = Install({{"FRENCH.lang", "100:Ouvrir\n"}});
    // The literal is split because "\xD6ff" would be read as one long hex escape. The byte is a
    // capital O with diaeresis in the single-byte encoding.
    std::string german = Install({{"GERMAN.lang", "100:\xD6" "ffnen\n"}});
    Init(french, 12);
    Init(german, 7);  // counted only: the language stays until the table is loaded anew
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir");
    // Gives back the second use only; the first still holds the table, so French must stay.
    Release();
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir");
    Release();
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Open");
    // An unmatched release does not stop the next first use from loading.
    ReleaseLanguage();
    // The count must not have gone below zero: otherwise this use would not be seen as the first
    // and German would not load.
    Init(german, 7);
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"\u00D6ffnen");
    Release();
}

// A file loaded by hand goes on top of the language already there: its line for id 100 replaces
// the French one, and 103 hides the string table's text. The missing file returns FALSE and must
// leave both in place.
TEST_F(Languages, LoadLanguageFileAddsToTheTable)
{
    std::string folder = Install({{"FRENCH.lang", "100:Ouvrir\n"}});
    Init(folder, 12);
    std::string extra = WriteBytes("extra.lang", Utf16File("100:Ouvrir le fichier\r\n103:Seulement\r\n"));
    EXPECT_TRUE(LoadLanguageFile(W(extra).c_str()));
    EXPECT_FALSE(LoadLanguageFile(W(folder + "/missing.lang").c_str()));
    EXPECT_EQ(Str(Text(IDS_OPEN)), u"Ouvrir le fichier");
    EXPECT_EQ(Str(Text(IDS_TABLE_ONLY)), u"Seulement");
    Release();
}

TEST_F(Languages, TwoThreadsStartingAtOnceBothSeeTheTable)
{
    // Long enough that the second thread asks while the first still reads.
    std::string lines = "100:Ouvrir\n";
    for (int id = 1000; id < 6000; ++id)
        lines += std::to_string(id) + ":filler\n";
    // Id 101 comes after 5000 filler lines, so a thread let through before the reading is done
    // would find "Save" or nothing new there.
    std::string folder = Install({{"FRENCH.lang", lines + "101:Sous\n"}});
    // The overlap depends on timing, so it is tried repeatedly.
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ready{0};
        std::atomic<int> translated{0};
        auto start = [&] {
            ++ready;
            // Both threads wait here until the other has arrived, so that they call InitLanguage()
            // as close together as possible.
            while (ready < 2) {
            }
            // Called directly and not through Init(), whose uses_ is a plain int that two threads
            // may not change at once.
            InitLanguage(W(folder).c_str(), 12);
            // The first and the last line of the file together show that the table is complete.
            if (Text(IDS_OPEN) == u"Ouvrir" && Text(IDS_SAVE) == u"Sous")
                ++translated;
        };
        std::thread a(start), b(start);
        a.join();
        b.join();
        EXPECT_EQ(translated, 2) << round;
        // One release for each thread. The count falls back to zero, so the next round has to load
        // the file again.
        ReleaseLanguage();
        ReleaseLanguage();
    }
}

}  // namespace
