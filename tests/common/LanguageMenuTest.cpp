// Menus loaded with the translations of their command ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <afxwin.h>

#include "CommonTestIds.h"
#include "CommonTesting.h"
#include "Language.h"

using common_test::W;

namespace {

std::u16string ItemText(CMenu* menu, UINT pos)
{
    CString text;
    menu->GetMenuString(pos, text, MF_BYPOSITION);
    return text.GetString();
}

// Each test starts with the French file loaded and gives its use back at the end, so no
// translation leaks into other tests of the process.
class TranslatedMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same folder that WriteBytes() fills through its relative name "menus/..."; the two
        // must agree or the file is not found.
        std::string folder = common_test::Folder() + "/menus";
        common_test::WriteBytes("menus/Languages/FRENCH.lang",
                                "110:&Copier\\tCtrl+C\n112:&Chercher\n120:Premier\n");
        // 12 is the id of the FRENCH row in the language table. The file must be written before
        // this call.
        InitLanguage(W(folder).c_str(), 12);
    }
    void TearDown() override { ReleaseLanguage(); }
};

TEST_F(TranslatedMenus, CommandItemsByIdSeparatorsAndCaptionsKept)
{
    CMenu menu;
    ASSERT_TRUE(LoadTranslatedMenu(&menu, IDM_EDIT));
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(ItemText(&menu, 0), u"&Edit");
    CMenu* edit = menu.GetSubMenu(0);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->GetMenuItemCount(), 5u);

    // The file holds a backslash and a "t"; the caption must come out with a real tab, which sets
    // off the shortcut.
    EXPECT_EQ(ItemText(edit, 0), u"&Copier\tCtrl+C");
    // Only the caption may change: the command id has to survive, or the item would no longer
    // reach its handler.
    EXPECT_EQ(edit->GetMenuItemID(0), UINT(ID_EDIT_COPY));
    EXPECT_TRUE(edit->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    // No translation in the file: the string table's text; the item stays grayed.
    EXPECT_EQ(ItemText(edit, 2), u"Paste from table");
    EXPECT_EQ(edit->GetMenuItemID(2), UINT(ID_EDIT_PASTE));
    EXPECT_TRUE(edit->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(ItemText(edit, 3), u"&More");

    CMenu* more = edit->GetSubMenu(3);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(ItemText(more, 0), u"&Chercher");
    EXPECT_TRUE(more->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(ItemText(more, 1), u"Untranslated");  // neither the file nor the table has it

    // A submenu of eight items is no separator.
    CMenu* many = edit->GetSubMenu(4);
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(ItemText(edit, 4), u"&Many");
    // Only the first of the eight items has a line in the file (120); the last one shows that the
    // others keep their captions.
    EXPECT_EQ(ItemText(many, 0), u"Premier");
    EXPECT_EQ(ItemText(many, 7), u"Item 7");
}

// A menu id that is not in the resources and null menus must be refused with FALSE and without a
// crash, even while a language is loaded.
TEST_F(TranslatedMenus, Failures)
{
    CMenu menu;
    EXPECT_FALSE(LoadTranslatedMenu(&menu, 999));
    EXPECT_FALSE(LoadTranslatedMenu(nullptr, IDM_EDIT));
    EXPECT_FALSE(TranslateMenu(nullptr));
}

}  // namespace
