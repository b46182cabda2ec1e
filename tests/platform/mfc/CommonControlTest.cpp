// The tree, list, header and tooltip classes over the common controls: their
// calls, and notifications reaching the message maps of the parent (by id)
// and of the control itself (reflected, and from the list's own header).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <afxcmn.h>

#include "MfcTesting.h"

namespace {

// Drives the MFC control classes on real windows and checks which message map their notifications
// arrive in. CHost is the parent and logs what the tree with id 20 sends, while CWatchedList logs
// its header's notifications and its own reflected inserts. A handler adds a short text to its
// object's seen list and sets *result, the answer the control gets back. The tests compare seen in
// exact order, so it is cleared first where earlier steps have already added to it.
class CHost : public CWnd {
public:
    std::vector<std::string> seen;
    afx_msg void OnSelChanged(NMHDR* nm, LRESULT* result)
    {
        auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
        seen.push_back("selchanged " + std::to_string(tv->itemNew.lParam));
        *result = 0;
    }
    afx_msg void OnDeleteItem(NMHDR* nm, LRESULT* result)
    {
        // A deletion describes its item in itemOld, while a selection change names the newly
        // selected one in itemNew. In both, lParam is the number given with SetItemData.
        auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
        seen.push_back("deleted " + std::to_string(tv->itemOld.lParam));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The 20 must equal the id passed to tree.Create. The list test uses 21, so nothing from its list
// matches these entries.
BEGIN_MESSAGE_MAP(CHost, CWnd)
    ON_NOTIFY(TVN_SELCHANGEDW, 20, &CHost::OnSelChanged)
    ON_NOTIFY(TVN_DELETEITEMW, 20, &CHost::OnDeleteItem)
END_MESSAGE_MAP()

// A list that keeps its last column's width to itself, as a two-column list
// of the program does: header notifications in its own map.
class CWatchedList : public CListCtrl {
public:
    std::vector<std::string> seen;
    afx_msg void OnBeginTrack(NMHDR* nm, LRESULT* result)
    {
        // A nonzero answer to this notification refuses the drag, so column 1 keeps its width
        // while column 0 can be resized.
        int item = reinterpret_cast<NMHEADER*>(nm)->iItem;
        seen.push_back("begintrack " + std::to_string(item));
        *result = item == 1;
    }
    afx_msg void OnDividerDblClick(NMHDR* nm, LRESULT* result)
    {
        seen.push_back("dividerdblclick");
        *result = 0;
    }
    afx_msg void OnInserted(NMHDR* nm, LRESULT* result)
    {
        seen.push_back("inserted " + std::to_string(reinterpret_cast<NMLISTVIEW*>(nm)->iItem));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

// A list's header has control id 0. The W and A codes share a handler, so it runs whichever form
// the header sends. The reflected entry takes what the list sent to its parent and the parent
// passed back.
BEGIN_MESSAGE_MAP(CWatchedList, CListCtrl)
    ON_NOTIFY(HDN_BEGINTRACKW, 0, &CWatchedList::OnBeginTrack)
    ON_NOTIFY(HDN_BEGINTRACKA, 0, &CWatchedList::OnBeginTrack)
    ON_NOTIFY(HDN_DIVIDERDBLCLICKW, 0, &CWatchedList::OnDividerDblClick)
    ON_NOTIFY(HDN_DIVIDERDBLCLICKA, 0, &CWatchedList::OnDividerDblClick)
    ON_NOTIFY_REFLECT(LVN_INSERTITEM, &CWatchedList::OnInserted)
END_MESSAGE_MAP()

struct CommonControls : ::testing::Test {
    CHost host;
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use host as
        // a parent without checking it.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr));
    }
    void TearDown() override { host.DestroyWindow(); }
};

TEST_F(CommonControls, TreeItemsNavigationAndParentNotifications)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 150), &host, 20));
    HTREEITEM a = tree.InsertItem(u"alpha");
    HTREEITEM a1 = tree.InsertItem(u"one", 3, 4, a);
    HTREEITEM b = tree.InsertItem(u"beta");
    // These numbers identify the items in the host's log: 1 and 2 for the two roots, 11 for the
    // child of 1.
    tree.SetItemData(a, 1);
    tree.SetItemData(a1, 11);
    tree.SetItemData(b, 2);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_EQ(tree.GetItemText(a1), CString(u"one"));
    int image = 0, selected = 0;
    ASSERT_TRUE(tree.GetItemImage(a1, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);
    tree.SetItemText(a1, u"uno");
    EXPECT_EQ(tree.GetItemText(a1), CString(u"uno"));
    EXPECT_EQ(tree.GetCount(), 3u);

    EXPECT_TRUE(tree.SelectItem(a1));
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    // The child was inside a collapsed item, and selecting it has to expand the parent so that it
    // can be seen.
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), (UINT)TVIS_EXPANDED);
    CRect r;
    // FALSE asks for the rectangle of the whole row, not only the text, so the point 100 pixels in
    // does not have to be on the label.
    ASSERT_TRUE(tree.GetItemRect(b, &r, FALSE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(r.left + 100, r.CenterPoint().y), &flags), b);

    host.seen.clear();
    tree.DeleteAllItems();
    // A child is reported before its parent, which gives 11, then 1, then 2. The clear above
    // removed the entry logged when a1 was selected.
    EXPECT_EQ(host.seen, (std::vector<std::string>{"deleted 11", "deleted 1", "deleted 2"}));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(CommonControls, ListColumnsItemsAndHeaderNotificationsInTheListsMap)
{
    CWatchedList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 150), &host, 21));
    EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 60), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Value", LVCFMT_LEFT, 60), 1);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 2);
    EXPECT_EQ(list.InsertItem(0, u"first"), 0);
    EXPECT_EQ(list.InsertItem(1, u"a second, longer name"), 1);
    list.SetItemText(1, 1, u"v");
    list.SetItemData(1, 42);
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"v"));
    EXPECT_EQ(list.GetItemData(1), (DWORD_PTR)42);
    EXPECT_EQ(list.seen, (std::vector<std::string>{"inserted 0", "inserted 1"}));

    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    EXPECT_FALSE(list.GetCheck(0));
    list.SetCheck(0);
    EXPECT_TRUE(list.GetCheck(0));
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The position is a cursor: GetNextSelectedItem returns the item it stands on and moves it
    // ahead, leaving null after the last selected one.
    POSITION pos = list.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
    EXPECT_EQ(pos, nullptr);
    // The id stays with the item while its index shifts: deleting row 0 moves this item from index
    // 1 to 0, and the id must still find it.
    UINT id = list.MapIndexToID(1);
    list.DeleteItem(0);
    EXPECT_EQ(list.MapIDToIndex(id), 0u);

    // The header's notifications reach the list's own map; what it answers
    // holds, and a double-click it handles does not fit the column.
    list.seen.clear();
    // Two columns of 60 put the dividers at x = 60 and x = 120. Dragging from 120 to 150 would
    // make column 1 90 wide, but it is refused; dragging from 60 to 70 makes column 0 70 wide and
    // moves its divider to 70, where the double-click goes.
    HWND hh = header->GetSafeHwnd();
    ::SendMessageW(hh, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 5));
    ::SendMessageW(hh, WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
    EXPECT_EQ(list.GetColumnWidth(1), 60);
    ::SendMessageW(hh, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
    ::SendMessageW(hh, WM_LBUTTONUP, 0, MAKELPARAM(70, 5));
    EXPECT_EQ(list.GetColumnWidth(0), 70);
    ::SendMessageW(hh, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(70, 5));
    EXPECT_EQ(list.GetColumnWidth(0), 70);
    EXPECT_EQ(list.seen, (std::vector<std::string>{"begintrack 1", "begintrack 0", "dividerdblclick"}));

    // Asked for directly, the fit does happen. Row 0 is now the item with the longer name, which
    // needs more than 70 pixels.
    list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    EXPECT_GT(list.GetColumnWidth(0), 70);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell));
    EXPECT_EQ(cell.left, list.GetColumnWidth(0));
    UINT flags = 0;
    // The point lies 2 pixels into the second column, and the row is still found.
    EXPECT_EQ(list.HitTest(CPoint(cell.left + 2, cell.CenterPoint().y), &flags), 0);
    EXPECT_EQ(flags, (UINT)LVHT_ONITEMLABEL);
}

TEST_F(CommonControls, ToolTipToolsDelaysAndRelay)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&host));
    tip.SetDelayTime(TTDT_AUTOMATIC, 100);
    // Setting the automatic time derives the other delays from it, and the initial delay is the
    // same value.
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 100);
    // The tool covers only this rectangle of the host and is known by the pair of window and id 5,
    // which the later calls must repeat.
    CRect corner(0, 0, 40, 40);
    ASSERT_TRUE(tip.AddTool(&host, u"Corner", &corner, 5));
    EXPECT_EQ(tip.GetToolCount(), 1);
    CString text;
    tip.GetText(text, &host, 5);
    EXPECT_EQ(text, CString(u"Corner"));
    tip.UpdateTipText(u"Changed", &host, 5);
    tip.GetText(text, &host, 5);
    EXPECT_EQ(text, CString(u"Changed"));
    // A hand-made mouse move is enough, since the tip reads the message it is given. The point
    // (10, 10) lies inside the 40 by 40 tool.
    MSG m{};
    m.hwnd = host.GetSafeHwnd();
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(10, 10);
    tip.RelayEvent(&m);
    // The tip appears from a timer after the 100 ms delay, so messages must be pumped for it to
    // show; 2000 ms is the limit for waiting.
    EXPECT_TRUE(mfctest::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, 2000));
    tip.Pop();
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DelTool(&host, 5);
    EXPECT_EQ(tip.GetToolCount(), 0);
    tip.DestroyWindow();
}

}  // namespace
