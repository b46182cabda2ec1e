// The class library's tab control: pages shown and hidden with the active
// tab, labels that a real click activates, the notification to the parent,
// and where labels and pages lie.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <afxcontrolbars.h>

#include "BarTesting.h"

namespace {

using bartest::Pump;

// The parent: every AFX_WM_CHANGE_ACTIVE_TAB it hears, as (index, control).
class CParent : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> changes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == AFX_WM_CHANGE_ACTIVE_TAB)
            changes.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TabCtrl : public testing::Test {
protected:
    static const int kLeft = 40, kTop = 30;
    CParent parent;
    CMFCTabCtrl tabs;
    std::vector<std::unique_ptr<CWnd>> pages;

    void SetUp() override
    {
        ASSERT_NE(AFX_WM_CHANGE_ACTIVE_TAB, 0u);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Parent", WS_POPUP | WS_VISIBLE, kLeft, kTop, 400,
                                    300, NULL, NULL));
    }
    void TearDown() override
    {
        if (tabs.GetSafeHwnd())
            tabs.DestroyWindow();
        pages.clear();
        parent.DestroyWindow();
    }
    void Make(CMFCTabCtrl::Location location, int count)
    {
        ASSERT_TRUE(tabs.Create(CMFCTabCtrl::STYLE_3D, CRect(0, 0, 400, 300), &parent, 213, location, FALSE));
        for (int i = 0; i < count; ++i)
            tabs.AddTab(Page(), i == 0 ? u"DOM" : i == 1 ? u"HTTP(S)" : u"Script", (UINT)-1, TRUE);
    }
    CWnd* Page()
    {
        pages.push_back(std::make_unique<CWnd>());
        CWnd* page = pages.back().get();
        page->Create(AfxRegisterWndClass(0), u"", WS_CHILD, CRect(0, 0, 10, 10), &tabs, 100 + (UINT)pages.size());
        return page;
    }
    // A real click in the middle of a tab's label.
    void Click(int index)
    {
        CRect label;
        ASSERT_TRUE(tabs.GetTabRect(index, label));
        ClickAt(label.CenterPoint());
    }
    void ClickAt(CPoint at)
    {
        tabs.ClientToScreen(&at);
        ::SetCursorPos(at.x, at.y);
        for (DWORD flags : {DWORD(MOUSEEVENTF_LEFTDOWN), DWORD(MOUSEEVENTF_LEFTUP)}) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = flags;
            ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
            Pump();
        }
        ::SetCursorPos(0, 0);
        Pump();
    }
    std::vector<bool> Shown() const
    {
        std::vector<bool> shown;
        for (const auto& p : pages)
            shown.push_back(p->IsWindowVisible() != FALSE);
        return shown;
    }
};

TEST_F(TabCtrl, TheFirstTabShowsAndAClickOnALabelActivatesItsTab)
{
    Make(CMFCTabCtrl::LOCATION_TOP, 3);
    EXPECT_EQ(tabs.GetTabsNum(), 3);
    EXPECT_EQ(tabs.GetActiveTab(), 0);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(parent.changes.empty());

    Click(2);
    EXPECT_EQ(tabs.GetActiveTab(), 2);
    EXPECT_EQ(tabs.GetActiveWnd(), pages[2].get());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].first, 2u);
    EXPECT_EQ(parent.changes[0].second, (LPARAM)&tabs);
    EXPECT_EQ(CWnd::GetFocus(), &tabs);

    // The active label again, and the empty strip beside the labels, change nothing.
    Click(2);
    CRect last;
    tabs.GetTabRect(2, last);
    ClickAt(CPoint(last.right + 20, last.CenterPoint().y));
    EXPECT_EQ(tabs.GetActiveTab(), 2);
    EXPECT_EQ(parent.changes.size(), 1u);

    Click(0);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(parent.changes.size(), 2u);
}

TEST_F(TabCtrl, SetActiveTabRefusesIndexesOutsideTheTabs)
{
    Make(CMFCTabCtrl::LOCATION_TOP, 2);
    for (int bad : {-1, 2, 100}) {
        EXPECT_FALSE(tabs.SetActiveTab(bad)) << bad;
        EXPECT_FALSE(tabs.GetTabWnd(bad)) << bad;
    }
    EXPECT_EQ(tabs.GetActiveTab(), 0);
    EXPECT_TRUE(tabs.SetActiveTab(1));
    EXPECT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
}

TEST_F(TabCtrl, InsertedTabsTakeTheirPlaceAndTheActivePageStays)
{
    Make(CMFCTabCtrl::LOCATION_TOP, 2);
    tabs.SetActiveTab(1);
    // Past the end appends; at 0 the active tab moves up one place.
    tabs.InsertTab(Page(), u"Info", 10, (UINT)-1, TRUE);
    tabs.InsertTab(Page(), u"First", 0, 7, FALSE);
    CString labels;
    for (int i = 0; i < tabs.GetTabsNum(); ++i) {
        CString label;
        ASSERT_TRUE(tabs.GetTabLabel(i, label));
        labels += label + u"|";
    }
    EXPECT_EQ(labels, CString(u"First|DOM|HTTP(S)|Info|"));
    EXPECT_EQ(tabs.GetActiveTab(), 2);
    EXPECT_EQ(tabs.GetActiveWnd(), pages[1].get());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(tabs.GetTabIcon(0), 7u);
    EXPECT_FALSE(tabs.IsTabDetachable(0));
    EXPECT_TRUE(tabs.IsTabDetachable(1));
}

TEST_F(TabCtrl, LabelsLieAlongTheirEdgeAndThePageFillsTheRest)
{
    for (auto location : {CMFCTabCtrl::LOCATION_TOP, CMFCTabCtrl::LOCATION_BOTTOM}) {
        Make(location, 2);
        tabs.MoveWindow(0, 0, 300, 200);
        CRect first, second, area, page;
        tabs.GetTabRect(0, first);
        tabs.GetTabRect(1, second);
        tabs.GetWndArea(area);
        pages[0]->GetWindowRect(&page);
        tabs.ScreenToClient(&page);
        EXPECT_GT(tabs.GetTabsHeight(), 0);
        EXPECT_EQ(first.Height(), tabs.GetTabsHeight());
        EXPECT_EQ(second.left, first.right);
        EXPECT_GT(first.Width(), 0);
        EXPECT_EQ(page, area);
        if (location == CMFCTabCtrl::LOCATION_TOP) {
            EXPECT_EQ(first.top, 0);
            EXPECT_EQ(area.top, first.bottom);
        } else {
            EXPECT_EQ(first.bottom, 200);
            EXPECT_EQ(area.bottom, first.top);
        }
        EXPECT_GT(area.Height(), 150);
        CPoint onLabel = first.CenterPoint(), inPage = area.CenterPoint();
        EXPECT_EQ(tabs.GetTabFromPoint(onLabel), 0);
        EXPECT_EQ(tabs.GetTabFromPoint(inPage), -1);
        // Destroying the control forgets its pages with their windows.
        tabs.DestroyWindow();
        EXPECT_EQ(tabs.GetTabsNum(), 0);
        EXPECT_EQ(tabs.GetActiveTab(), -1);
        pages.clear();
    }
}

TEST_F(TabCtrl, ATabWithoutAWindowIsKeptAsAnEmptyPage)
{
    Make(CMFCTabCtrl::LOCATION_TOP, 1);
    CWnd missing;  // its window could not be made
    tabs.AddTab(&missing, u"Broken", (UINT)-1, TRUE);
    EXPECT_EQ(tabs.GetTabsNum(), 2);
    EXPECT_TRUE(tabs.SetActiveTab(1));
    EXPECT_EQ(tabs.GetTabWnd(1), &missing);
    EXPECT_EQ(Shown(), (std::vector<bool>{false}));
    EXPECT_TRUE(tabs.SetActiveTab(0));
    EXPECT_EQ(Shown(), (std::vector<bool>{true}));
}

}  // namespace
