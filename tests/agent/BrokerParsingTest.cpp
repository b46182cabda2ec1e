// The broker's text parsing, apart from COM.
#include <gtest/gtest.h>
#include <kestrel/utf.h>

#include "BrokerCommands.h"

namespace {

// Separators at the start are skipped and one at the end adds no piece, but two in a row inside
// the text give an empty piece between them: "a--b----c" split at "--" gives "a", "b", "" and "c".
TEST(SplitStringTest, Pieces)
{
    struct Row {
        std::u16string text, separator;
        std::vector<std::u16string> pieces;
    } rows[] = {
        {u"800x600", u"x", {u"800", u"600"}},
        {u"800x600x", u"x", {u"800", u"600"}},
        {u"800x600x2", u"x", {u"800", u"600", u"2"}},
        {u"800xx600", u"x", {u"800", u"", u"600"}},
        {u"x800x600", u"x", {u"800", u"600"}},
        {u"xx800", u"x", {u"800"}},
        {u"800", u"x", {u"800"}},
        {u"", u"x", {}},
        {u"x", u"x", {}},
        {u"800x600", u"", {}},
        {u"a--b----c", u"--", {u"a", u"b", u"", u"c"}},
    };
    for (const Row& row : rows) {
        // The old entry must be gone afterwards: the pieces replace what the vector held and are
        // not added to it.
        std::vector<std::u16string> pieces{u"stale"};
        EXPECT_EQ(SplitString(row.text, row.separator, pieces), static_cast<int>(row.pieces.size()))
            << kestrel::ToUtf8(row.text);
        EXPECT_EQ(pieces, row.pieces) << kestrel::ToUtf8(row.text);
    }
}

// After "v5" only the end, a backslash or a bar may follow, so "v5Other" and "v50" are refused.
// Case counts, and no backslash may come first. A second bar belongs to the name: "v5|a|b" gives
// "a|b".
TEST(ParseKeyPathArgumentTest, OnlyTheProgramsBranchSplitAtTheFirstBar)
{
    struct Row {
        std::u16string key;
        bool accepted;
        std::u16string path, name;
    } rows[] = {
        {u"Software\\Osprey\\Kestrel\\v5\\Options|UILocation", true, u"Software\\Osprey\\Kestrel\\v5\\Options",
         u"UILocation"},
        {u"Software\\Osprey\\Kestrel\\v5\\Options", true, u"Software\\Osprey\\Kestrel\\v5\\Options", u""},
        {u"Software\\Osprey\\Kestrel\\v5", true, u"Software\\Osprey\\Kestrel\\v5", u""},
        {u"Software\\Osprey\\Kestrel\\v5|a|b", true, u"Software\\Osprey\\Kestrel\\v5", u"a|b"},
        {u"Software\\Osprey\\Kestrel\\v5Other|x", false, u"", u""},
        {u"Software\\Osprey\\Kestrel\\v50\\Options|x", false, u"", u""},
        {u"Software\\Osprey\\Kestrel\\v|x", false, u"", u""},
        {u"software\\Osprey\\Kestrel\\v5\\Options|x", false, u"", u""},
        {u"\\Software\\Osprey\\Kestrel\\v5\\Options|x", false, u"", u""},
        {u"", false, u"", u""},
    };
    for (const Row& row : rows) {
        std::u16string path, name;
        EXPECT_EQ(ParseKeyPathArgument(row.key, path, name), row.accepted) << kestrel::ToUtf8(row.key);
        // For a refused key the two outputs are not checked, so the test promises nothing about
        // them.
        if (row.accepted) {
            EXPECT_EQ(path, row.path);
            EXPECT_EQ(name, row.name);
        }
    }
}

}  // namespace
