// The tab control: its tabs and current tab, the display area, and a click
// that the parent may refuse before it is told of the change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

namespace {

struct ParentLog {
    std::vector<UINT> codes;
    int currentWhenChanging = -2;
    bool refuse = false;
};
ParentLog* g_log = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NOTIFY && g_log) {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        g_log->codes.push_back(nm->code);
        if (nm->code == TCN_SELCHANGING) {
            g_log->currentWhenChanging = (int)SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0);
            return g_log->refuse;
        }
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

class TabControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"TabTestParent";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"TabTestParent", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(tabs);
        g_log = &log;
    }
    void TearDown() override
    {
        g_log = nullptr;
        DestroyWindow(parent);
    }
    int Insert(int at, const char16_t* text, LPARAM data = 0)
    {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = data;
        return (int)SendMessageW(tabs, TCM_INSERTITEMW, at, (LPARAM)&item);
    }
    std::u16string Text(int index)
    {
        char16_t buffer[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        return SendMessageW(tabs, TCM_GETITEMW, index, (LPARAM)&item) ? std::u16string(buffer) : u"?";
    }
    int Current() { return (int)SendMessageW(tabs, TCM_GETCURSEL, 0, 0); }
    void ClickOn(int index)
    {
        RECT r{};
        ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, index, (LPARAM)&r));
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    HWND parent = nullptr;
    HWND tabs = nullptr;
    ParentLog log;
};

TEST_F(TabControl, InsertingKeepsTheCurrentTabAndSettingItTellsNobody)
{
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(Insert(0, u"One", 11), 0);
    EXPECT_EQ(Current(), 0);  // the first tab becomes current
    EXPECT_EQ(Insert(5, u"Three"), 1);  // past the end: appended
    EXPECT_EQ(Insert(0, u"Zero"), 0);
    EXPECT_EQ(Current(), 1);  // still "One"
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(0) + Text(1) + Text(2), u"ZeroOneThree");
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, (LPARAM)&item));
    EXPECT_EQ(item.lParam, 11);

    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 1);  // the previous one
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 3, 0), -1);  // out of range: no change
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(log.codes.empty());

    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(Current(), -1);  // the current tab went
    EXPECT_FALSE(SendMessageW(tabs, TCM_DELETEITEM, 4, 0));
}

TEST_F(TabControl, AClickAsksTheParentThenTellsItUnlessRefused)
{
    Insert(0, u"Served");
    Insert(1, u"Interpreted");
    ClickOn(1);
    EXPECT_EQ(log.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(log.currentWhenChanging, 0);  // asked before the change
    EXPECT_EQ(Current(), 1);

    log.codes.clear();
    ClickOn(1);  // already current
    EXPECT_TRUE(log.codes.empty());

    log.refuse = true;
    ClickOn(0);
    EXPECT_EQ(log.codes, (std::vector<UINT>{TCN_SELCHANGING}));
    EXPECT_EQ(Current(), 1);

    log.codes.clear();
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 190));  // below the tabs
    EXPECT_TRUE(log.codes.empty());
    TCHITTESTINFO hit{{290, 190}, 0};
    EXPECT_EQ(SendMessageW(tabs, TCM_HITTEST, 0, (LPARAM)&hit), -1);
    EXPECT_EQ(hit.flags, (UINT)TCHT_NOWHERE);
}

TEST_F(TabControl, DisplayAreaLiesBelowTheTabsAndAdjustsBothWays)
{
    Insert(0, u"Tab");
    RECT tab{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 0, (LPARAM)&tab));
    RECT area{0, 0, 300, 200};
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
    EXPECT_GE(area.top, tab.bottom);
    EXPECT_GT(area.left, 0);
    EXPECT_LT(area.right, 300);
    EXPECT_LT(area.bottom, 200);
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, (LPARAM)&area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 200);
}

}  // namespace
