// The common controls: tree, list with header, tooltip. Their state, and
// the notifications their parent hears, in the order it hears them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UserTestSupport.h"

#include <commctrl.h>
#include <wingdi.h>

using namespace usertest;

namespace {

// A flat copy of one WM_NOTIFY. The sender's structure is only good while the message is being
// handled, so whatever a test wants to compare later has to be copied out here.
struct Heard {
    UINT code;
    HWND from;
    int item;  // tree: the item's lParam; list and header: iItem
    int sub;
    LPARAM extra;  // colours for custom draw, width for header items
};

// The window procedure has no way to reach the fixture object, so what it hears goes into globals.
// Tests clear this halfway through when the next expectation must count from that point on.
std::vector<Heard> g_heard;
// Answers the parent gives, by notification code; the handler may act too.
std::function<LRESULT(NMHDR*)> g_answer;
// The reply to WM_NOTIFYFORMAT. A control asks for it as it is created, so a test that wants the
// narrow form must set this before it makes the control.
LRESULT g_format = NFR_UNICODE;
std::vector<int> g_commands;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFYFORMAT)
        return g_format;
    if (m == WM_COMMAND) {
        g_commands.push_back(LOWORD(w));
        return 0;
    }
    if (m != WM_NOTIFY)
        return DefWindowProcW(h, m, w, l);
    // Every WM_NOTIFY structure begins with an NMHDR, so sender and code can be read at once. The
    // casts to larger structures below wait until class and code tell which one was sent.
    auto* nm = reinterpret_cast<NMHDR*>(l);
    // The item starts at -1 and stays so for notifications that no branch below decodes. Those
    // from tooltips and toolbars are among them, which is why their tests count entries instead of
    // comparing items.
    Heard heard{nm->code, nm->hwndFrom, -1, 0, 0};
    // The class name tells the senders apart, because a code such as NM_CUSTOMDRAW is shared by
    // several controls and comes with a different structure from each.
    char16_t cls[64] = {};
    GetClassNameW(nm->hwndFrom, cls, 64);
    std::u16string kind = cls;
    if (kind == WC_TREEVIEWW && nm->code == NM_CUSTOMDRAW) {
        // Custom draw is handled ahead of the general tree branch because its structure is laid
        // out differently from NMTREEVIEWW; lItemlParam gives the same item data that the other
        // tree entries record.
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(l);
        heard.item = static_cast<int>(cd->nmcd.lItemlParam);
        heard.extra = cd->nmcd.dwDrawStage;
    } else if (kind == WC_TREEVIEWW && nm->code != NM_CLICK && nm->code != NM_SETFOCUS && nm->code != NM_KILLFOCUS) {
        // The click and focus codes are kept out of this branch because they carry a bare NMHDR,
        // and reading itemNew from one would run past its end.
        auto* tv = reinterpret_cast<NMTREEVIEWW*>(l);
        // A deletion describes its item in itemOld. The other codes read here use itemNew, so a
        // selection change records the item being selected, not the one being left.
        heard.item = static_cast<int>(nm->code == TVN_DELETEITEMW ? tv->itemOld.lParam : tv->itemNew.lParam);
    } else if (kind == WC_LISTVIEWW && nm->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(l);
        heard.item = static_cast<int>(cd->nmcd.dwItemSpec);
        heard.sub = cd->iSubItem;
        heard.extra = cd->nmcd.dwDrawStage;
    } else if (kind == WC_LISTVIEWW && nm->code >= LVN_DELETEALLITEMS && nm->code <= LVN_ITEMCHANGING) {
        // These codes count down from LVN_FIRST as unsigned values: LVN_ITEMCHANGING is at offset
        // 0 and LVN_DELETEALLITEMS at offset 4. The latter is therefore the smaller number and
        // serves as the lower bound of the range.
        auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
        heard.item = lv->iItem;
        heard.sub = lv->iSubItem;
        heard.extra = static_cast<LPARAM>(lv->uNewState);
    } else if (kind == WC_HEADERW) {
        // The wide structure is used for narrow codes as well. The two forms differ only in the
        // type of their text pointers, so iItem and cxy sit at the same place.
        auto* hd = reinterpret_cast<NMHEADERW*>(l);
        heard.item = hd->iItem;
        // Both the pointer and the mask are checked first, as a header notification may come
        // without an item or without a width. -1 marks that case and cannot be mistaken for a
        // width of 0.
        heard.extra = hd->pitem && (hd->pitem->mask & HDI_WIDTH) ? hd->pitem->cxy : -1;
    }
    // The entry is stored before the answer runs. If the handler itself causes more notifications,
    // they land after the one that led to them, and the tree deletion test depends on that order.
    g_heard.push_back(heard);
    // With no handler set the answer is 0, which lets a change go ahead and leaves drawing to the
    // control.
    return g_answer ? g_answer(nm) : 0;
}

class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function-local static registers the class once per process. Registering the same name
        // again for the next test would fail and give a zero atom.
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = u"KestrelCommonParent";
            return RegisterClassW(&wc);
        }();
        ASSERT_NE(atom, 0);
        // The globals outlive each fixture, so they are reset here, before any window of the new
        // test exists to send something.
        g_heard.clear();
        g_commands.clear();
        g_answer = nullptr;
        g_format = NFR_UNICODE;
        parent_ = CreateWindowExW(0, u"KestrelCommonParent", u"", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override
    {
        // Handlers capture locals of the test body by reference, and those are gone by now.
        // Destroying the parent destroys its controls, which still send deletion notifications, so
        // the handler has to be dropped first.
        g_answer = nullptr;
        DestroyWindow(parent_);
    }

    // Creates a control at the parent's top left corner, 300 by 200. For a child window the menu
    // argument carries the control id. The control dies with the parent, so a test destroys it
    // only when it wants to see that happen.
    HWND Make(const char16_t* cls, DWORD style, int id = 7)
    {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Picks the items of one code in the order they arrived. The order between different codes is
    // lost, so two separate calls do not show which of two codes came first.
    std::vector<int> Items(UINT code)
    {
        std::vector<int> out;
        for (auto& h : g_heard)
            if (h.code == code)
                out.push_back(h.item);
        return out;
    }

    HWND parent_ = nullptr;
};

// --- tree ------------------------------------------------------------------

HTREEITEM Add(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM data, HTREEITEM after = TVI_LAST)
{
    // The new item goes after the given sibling, or to the end by default. Its handle is returned
    // and is what the other tree messages take.
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = data;
    // Both image numbers are derived from the data so that they can be checked without extra
    // bookkeeping: data 1 gives image 1 and selected image 101.
    in.item.iImage = static_cast<int>(data);
    in.item.iSelectedImage = static_cast<int>(data) + 100;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

// The root and caret queries need no starting item, hence the null default. A null result means
// there is no item in that direction.
HTREEITEM Nav(HWND tree, UINT code, HTREEITEM from = nullptr)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

TEST_F(CommonControlsTest, TreeKeepsItemsInOrderWithTheirData)
{
    HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT);
    HTREEITEM a = Add(tree, TVI_ROOT, u"a", 1);
    HTREEITEM c = Add(tree, TVI_ROOT, u"c", 3);
    // Added after c but placed behind a, and the next one goes to the front. The top level then
    // reads 0, a, b, c, which differs from the order of the calls.
    HTREEITEM b = Add(tree, TVI_ROOT, u"b", 2, a);
    HTREEITEM first = Add(tree, TVI_ROOT, u"0", 0, TVI_FIRST);
    HTREEITEM a1 = Add(tree, a, u"a1", 11);
    HTREEITEM a2 = Add(tree, a, u"a2", 12);
    EXPECT_EQ(Nav(tree, TVGN_ROOT), first);
    EXPECT_EQ(Nav(tree, TVGN_NEXT, first), a);
    EXPECT_EQ(Nav(tree, TVGN_NEXT, a), b);
    EXPECT_EQ(Nav(tree, TVGN_NEXT, b), c);
    EXPECT_EQ(Nav(tree, TVGN_NEXT, c), nullptr);
    EXPECT_EQ(Nav(tree, TVGN_PREVIOUS, b), a);
    EXPECT_EQ(Nav(tree, TVGN_CHILD, a), a1);
    EXPECT_EQ(Nav(tree, TVGN_NEXT, a1), a2);
    EXPECT_EQ(Nav(tree, TVGN_PARENT, a2), a);
    // A top-level item reports no parent at all, even though it was inserted under TVI_ROOT.
    EXPECT_EQ(Nav(tree, TVGN_PARENT, a), nullptr);
    // The count covers the whole tree: four top-level items plus a1 and a2, which are still hidden
    // under the collapsed a.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
    // Children of a collapsed item are not among the visible rows.
    EXPECT_EQ(Nav(tree, TVGN_NEXTVISIBLE, a), b);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(Nav(tree, TVGN_NEXTVISIBLE, a), a1);
    EXPECT_EQ(Items(TVN_ITEMEXPANDINGW), std::vector<int>{1});
    EXPECT_EQ(Items(TVN_ITEMEXPANDEDW), std::vector<int>{1});

    WCHAR buf[16] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
    it.hItem = a;
    it.pszText = buf;
    it.cchTextMax = 16;
    // Only the bits named in the mask come back in state, which lets the check below compare for
    // equality with TVIS_EXPANDED.
    it.stateMask = TVIS_EXPANDED;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(std::u16string(buf), u"a");
    EXPECT_EQ(it.lParam, 1);
    EXPECT_EQ(it.iImage, 1);
    EXPECT_EQ(it.iSelectedImage, 101);
    EXPECT_EQ(it.state, static_cast<UINT>(TVIS_EXPANDED));
    // This is a flag, not a count: a has two children and still reports 1.
    EXPECT_EQ(it.cChildren, 1);
    // A stale handle is refused.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
    it.hItem = c;
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

TEST_F(CommonControlsTest, TreeSelectionAsksTheParentFirst)
{
    HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT);
    HTREEITEM a = Add(tree, TVI_ROOT, u"a", 1);
    HTREEITEM b = Add(tree, TVI_ROOT, u"b", 2);
    HTREEITEM b1 = Add(tree, b, u"b1", 21);
    EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Nav(tree, TVGN_CARET), a);
    // The parent refuses the change: the selection stays.
    g_answer = [](NMHDR* nm) -> LRESULT { return nm->code == TVN_SELCHANGINGW; };
    // The handler returns TRUE for TVN_SELCHANGING only, and TRUE there means no. The message
    // itself then reports failure.
    EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Nav(tree, TVGN_CARET), a);
    g_answer = nullptr;
    g_heard.clear();
    // Selecting a hidden child opens its parent.
    EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b1)));
    EXPECT_EQ(Items(TVN_SELCHANGINGW), std::vector<int>{21});
    EXPECT_EQ(Items(TVN_SELCHANGEDW), std::vector<int>{21});
    // TVM_GETITEMSTATE takes the item in wParam and the mask in lParam, and returns the masked
    // bits directly.
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_SELECTED), 0);
    // Collapsing the branch moves the selection to it.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(Nav(tree, TVGN_CARET), b);

    // A click on a row selects it; rows are item-height tall from the top.
    int height = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
    TVHITTESTINFO hit{};
    // With b collapsed only a and b are visible rows. Half a row height falls in the middle of a,
    // while five heights, used further down, lies well below b.
    hit.pt = {60, height / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), a);
    // How far the one-letter label reaches depends on the font, so x = 60 may hit the label or the
    // space to its right. Either will do.
    EXPECT_TRUE(hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT));
    hit.pt = {60, height * 5};
    EXPECT_EQ(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_NOWHERE));
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, height / 2));
    EXPECT_EQ(Nav(tree, TVGN_CARET), a);
    // The key moves from a to the next visible row. That is b, whose child stays hidden since the
    // collapse above.
    SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Nav(tree, TVGN_CARET), b);
}

TEST_F(CommonControlsTest, TreeDeletesChildrenFirstAndTakesDeletionsFromTheHandler)
{
    HWND tree = Make(WC_TREEVIEWW, 0);
    // The data spells the path in the tree: 111 is a11 under a1 (11) under a (1), and 21 is b1
    // under b (2). The expected deletion order can be read from the numbers.
    HTREEITEM a = Add(tree, TVI_ROOT, u"a", 1);
    HTREEITEM a1 = Add(tree, a, u"a1", 11);
    Add(tree, a1, u"a11", 111);
    Add(tree, a, u"a2", 12);
    HTREEITEM b = Add(tree, TVI_ROOT, u"b", 2);
    Add(tree, b, u"b1", 21);
    HTREEITEM c = Add(tree, TVI_ROOT, u"c", 3);
    // Deleting a11 takes b (and its child) and a2 with it, from the handler.
    g_answer = [&](NMHDR* nm) -> LRESULT {
        auto* tv = reinterpret_cast<NMTREEVIEWW*>(nm);
        if (nm->code == TVN_DELETEITEMW && tv->itemOld.lParam == 111) {
            SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
            // While a11's notification is out, a1 is still linked into the tree, so its next
            // sibling can be looked up and is a2.
            SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Nav(tree, TVGN_NEXT, a1)));
            // The item being deleted is still there to ask about.
            TVITEMW it{};
            it.mask = TVIF_PARAM;
            it.hItem = tv->itemOld.hItem;
            EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
        }
        return 0;
    };
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    // Deleting a first descends to a11, giving 111. The handler then removes b, giving 21 and 2,
    // and a2, giving 12. Once it returns, the outer deletion climbs back through a1 and a, giving
    // 11 and 1. Nothing is told twice.
    EXPECT_EQ(Items(TVN_DELETEITEMW), (std::vector<int>{111, 21, 2, 12, 11, 1}));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Nav(tree, TVGN_ROOT), c);
    // Destroying the window tells of the rest.
    g_answer = nullptr;
    g_heard.clear();
    // The parent is still alive here, so it can hear about c, the one item left.
    DestroyWindow(tree);
    EXPECT_EQ(Items(TVN_DELETEITEMW), std::vector<int>{3});
}

TEST_F(CommonControlsTest, TreeCustomDrawAsksPerItemWhenTold)
{
    HWND tree = Make(WC_TREEVIEWW, 0);
    Add(tree, TVI_ROOT, u"a", 1);
    Add(tree, TVI_ROOT, u"b", 2);
    g_answer = [](NMHDR* nm) -> LRESULT {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(nm);
        if (nm->code != NM_CUSTOMDRAW)
            return 0;
        // The answer to each stage decides which stages follow. Without this one the control would
        // draw its items and not ask about them.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            return cd->nmcd.lItemlParam == 2 ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
        return 0;
    };
    // RDW_UPDATENOW paints before the call returns, so the notifications are already recorded when
    // the loop below reads them.
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::vector<std::pair<LPARAM, int>> stages;
    for (auto& h : g_heard)
        if (h.code == NM_CUSTOMDRAW)
            stages.push_back({h.extra, h.item});
    // Each pair is stage, then item data. Only item 2 has an after-paint entry because only it was
    // answered with CDRF_NOTIFYPOSTPAINT. The first entry concerns the whole control, so its data
    // is 0.
    EXPECT_EQ(stages,
              (std::vector<std::pair<LPARAM, int>>{
                  {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}, {CDDS_ITEMPREPAINT, 2}, {CDDS_ITEMPOSTPAINT, 2}}));
}

// --- list and header -------------------------------------------------------

void Column(HWND list, int at, const char16_t* text, int width)
{
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<LPWSTR>(text);
    c.cx = width;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
}

// Inserting a row fills only column 0, so the second text takes a message of its own. It uses the
// index the list returned, not the one asked for, as the two differ when the position lies past
// the end.
int Row(HWND list, int at, const char16_t* text, LPARAM data, const char16_t* second = nullptr)
{
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<LPWSTR>(text);
    it.lParam = data;
    int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    if (second) {
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = const_cast<LPWSTR>(second);
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
    return row;
}

int Width(HWND list, int col) { return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, col, 0)); }

TEST_F(CommonControlsTest, ListRowsKeepTextsDataAndIds)
{
    HWND list = Make(WC_LISTVIEWW, LVS_REPORT);
    Column(list, 0, u"Name", 80);
    Column(list, 1, u"Value", 80);
    Row(list, 0, u"b", 20, u"bee");
    Row(list, 0, u"a", 10, u"ay");
    Row(list, 5, u"c", 30);  // past the end: appended
    // The parent hears where a row really went: asking for position 5 with two rows present gives
    // 2. The second insert at 0 pushed b down, so the rows are now a, b, c.
    EXPECT_EQ(Items(LVN_INSERTITEM), (std::vector<int>{0, 0, 2}));
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    WCHAR buf[16] = {};
    LVITEMW it{};
    it.iSubItem = 1;
    it.pszText = buf;
    it.cchTextMax = 16;
    // The message returns the length of the text, 3 for "bee".
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&it)), 3);
    EXPECT_EQ(std::u16string(buf), u"bee");
    // Ids stay with their rows while rows move.
    int idB = static_cast<int>(SendMessageW(list, LVM_MAPINDEXTOID, 1, 0));
    int idC = static_cast<int>(SendMessageW(list, LVM_MAPINDEXTOID, 2, 0));
    EXPECT_NE(idB, idC);
    g_heard.clear();
    SendMessageW(list, LVM_DELETEITEM, 0, 0);
    EXPECT_EQ(Items(LVN_DELETEITEM), std::vector<int>{0});
    // With a gone, b moves from index 1 to 0 and c from 2 to 1, and the ids taken before the
    // deletion find them there.
    EXPECT_EQ(SendMessageW(list, LVM_MAPIDTOINDEX, idB, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_MAPIDTOINDEX, idC, 0), 1);
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = 30;
    // A start of -1 means the search begins before the first row. Data 30 belongs to c, now at
    // index 1.
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);

    // Deleting all: one LVN_DELETEALLITEMS, then one per row unless the
    // parent answers TRUE.
    g_heard.clear();
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // The notification is about no single row, so its index is -1.
    EXPECT_EQ(Items(LVN_DELETEALLITEMS), std::vector<int>{-1});
    EXPECT_EQ(Items(LVN_DELETEITEM).size(), 2u);
    Row(list, 0, u"x", 1);
    g_heard.clear();
    g_answer = [](NMHDR* nm) -> LRESULT { return nm->code == LVN_DELETEALLITEMS; };
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_TRUE(Items(LVN_DELETEITEM).empty());
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(CommonControlsTest, ListFitsColumnsToTheirText)
{
    HWND list = Make(WC_LISTVIEWW, LVS_REPORT);
    Column(list, 0, u"N", 50);
    Column(list, 1, u"A rather long header text", 50);
    Row(list, 0, u"short", 1, u"x");
    Row(list, 1, u"a much longer first cell", 2, u"y");
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    int fitted = Width(list, 0);
    Row(list, 2, u"a much longer first cell, and longer still", 3);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    EXPECT_GT(Width(list, 0), fitted);
    // Column 0 began at 50, so this shows that the first fit widened it and the comparison above
    // did not merely start from the old width.
    EXPECT_GT(fitted, 50);
    // The contents of column 1 are narrow; with its header it is wider, and
    // as the last column it fills what is left of the client width.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
    int contents = Width(list, 1);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
    int withHeader = Width(list, 1);
    EXPECT_GT(withHeader, contents);
    RECT client;
    GetClientRect(list, &client);
    // Only a lower bound is checked, because the header text may need more room than column 0
    // leaves free.
    EXPECT_GE(withHeader, client.right - Width(list, 0));
    // Shrinking column 0 to 10 leaves so much room that the header text no longer decides the
    // width. Column 1 must then be exactly the client width less 10, for example 290 of 300.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 10);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(Width(list, 1), client.right - 10);
}

TEST_F(CommonControlsTest, ListSelectionChecksAndHitTests)
{
    HWND list = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    Column(list, 0, u"Name", 100);
    Column(list, 1, u"Value", 100);
    Row(list, 0, u"a", 1, u"1");
    Row(list, 1, u"b", 2, u"2");
    // Check boxes are kept as state images: 1 is unchecked, 2 is checked. New rows start
    // unchecked.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    RECT row1{};
    // The rectangle is input as well as output. Its left field names the part wanted and is
    // overwritten with the result.
    row1.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row1)));
    EXPECT_EQ(row1.right, 200);
    // Header and row heights depend on the font, so the middle of row 1 is computed from its
    // rectangle.
    int y = (row1.top + row1.bottom) / 2;
    // One point for each region across row 1: the check box, column 0 (up to 100), column 1 (up to
    // 200), and the empty space past the last column, where no item is hit.
    struct Case {
        int x;
        UINT flags;
        int item;
        int sub;
    } cases[] = {
        {4, LVHT_ONITEMSTATEICON, 1, 0},
        {50, LVHT_ONITEMLABEL, 1, 0},
        {150, LVHT_ONITEMLABEL, 1, 1},
        {250, LVHT_NOWHERE, -1, 0},
    };
    for (const Case& c : cases) {
        LVHITTESTINFO hit{};
        hit.pt = {c.x, y};
        EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item) << c.x;
        EXPECT_EQ(hit.flags, c.flags) << c.x;
        EXPECT_EQ(hit.iSubItem, c.sub) << c.x;
    }
    LVHITTESTINFO above{};
    // Two pixels down is still inside the header strip, so the point counts as above the rows.
    above.pt = {50, 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&above)), -1);
    EXPECT_TRUE(above.flags & LVHT_ABOVE);

    // A click on the box checks it; a click on the label selects the row.
    g_heard.clear();
    // The box changes the state image and leaves the selection alone, so exactly one
    // LVN_ITEMCHANGED is expected, for row 1.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, y));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
    EXPECT_EQ(Items(LVN_ITEMCHANGED), std::vector<int>{1});
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, y));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // The parent may refuse a change.
    g_answer = [](NMHDR* nm) -> LRESULT { return nm->code == LVN_ITEMCHANGING; };
    LVITEMW st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st)));
    // Row 1 is still selected from the click above; the refused change to row 0 added nothing.
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(CommonControlsTest, ListCustomDrawColoursCarryAcrossSubItems)
{
    HWND list = Make(WC_LISTVIEWW, LVS_REPORT);
    Column(list, 0, u"Name", 100);
    Column(list, 1, u"Value", 100);
    Row(list, 0, u"a", 1, u"1");
    Row(list, 1, u"b", 2, u"2");
    std::vector<COLORREF> seenBk;
    g_answer = [&](NMHDR* nm) -> LRESULT {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        if (nm->code != NM_CUSTOMDRAW)
            return 0;
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            // The background is set for column 0 only, white on even rows and grey on odd ones.
            // What column 1 finds in clrTextBk is recorded without being touched, so the repeated
            // colours in seenBk show that the control carries the value along within a row.
            if (cd->iSubItem == 0)
                cd->clrTextBk = cd->nmcd.dwItemSpec % 2 ? RGB(220, 220, 220) : RGB(255, 255, 255);
            seenBk.push_back(cd->clrTextBk);
            return CDRF_DODEFAULT;
        default:
            return 0;
        }
    };
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::vector<std::pair<int, int>> subs;
    for (auto& h : g_heard)
        if (h.code == NM_CUSTOMDRAW && h.extra == (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
            subs.push_back({h.item, h.sub});
    EXPECT_EQ(subs, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(seenBk, (std::vector<COLORREF>{RGB(255, 255, 255), RGB(255, 255, 255), RGB(220, 220, 220),
                                              RGB(220, 220, 220)}));
    // An empty list that the parent skips draws no rows.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    g_heard.clear();
    g_answer = [](NMHDR* nm) -> LRESULT { return nm->code == NM_CUSTOMDRAW ? CDRF_SKIPDEFAULT : 0; };
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // CDRF_SKIPDEFAULT at the first stage ends the drawing, so that one notification is all there
    // is.
    EXPECT_EQ(Items(NM_CUSTOMDRAW).size(), 1u);
}

TEST_F(CommonControlsTest, HeaderTrackingInWideAndNarrowForms)
{
    // Ties an answer to WM_NOTIFYFORMAT to the codes expected with it. The wide and narrow codes
    // are different numbers, so recording the wrong form makes the checks below fail.
    struct Form {
        LRESULT format;
        UINT begin, end, dbl;
    } forms[] = {{NFR_UNICODE, HDN_BEGINTRACKW, HDN_ENDTRACKW, HDN_DIVIDERDBLCLICKW},
                 {NFR_ANSI, HDN_BEGINTRACKA, HDN_ENDTRACKA, HDN_DIVIDERDBLCLICKA}};
    for (const Form& f : forms) {
        // Must come before Make, since the format is settled while the list is created. The
        // handler of the previous round is dropped too, as it refers to that round's codes.
        g_format = f.format;
        g_answer = nullptr;
        HWND list = Make(WC_LISTVIEWW, LVS_REPORT);
        Column(list, 0, u"Name", 60);
        Column(list, 1, u"Value", 60);
        Row(list, 0, u"a fairly long cell text", 1);
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
        // Drag the first divider 20 pixels right: the parent hears the
        // header's notifications through the list, in its form.
        g_heard.clear();
        // Column 0 is 60 wide, so its divider is at x = 60. The last move is at 70 but the button
        // is released at 80, and the release decides: 60 + 20 gives 80.
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 5));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(80, 5));
        EXPECT_EQ(Width(list, 0), 80) << f.format;
        EXPECT_EQ(Items(f.begin), std::vector<int>{0}) << f.format;
        EXPECT_EQ(Items(f.end), std::vector<int>{0}) << f.format;
        for (auto& h : g_heard) {
            if (h.code == f.end) {
                EXPECT_EQ(h.extra, 80);
            }
        }
        // The parent refuses tracking of column 1's divider.
        g_answer = [&](NMHDR* nm) -> LRESULT {
            return nm->code == f.begin && reinterpret_cast<NMHEADERW*>(nm)->iItem == 1;
        };
        // Column 0 is now 80 wide and column 1 is 60, which puts the second divider at 140. The
        // drag of 30 pixels must leave column 1 as it was.
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, 5));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(170, 5));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(170, 5));
        EXPECT_EQ(Width(list, 1), 60);
        // A divider double-click fits the column, unless the parent handles it.
        SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(80, 5));
        EXPECT_EQ(Items(f.dbl), std::vector<int>{0});
        EXPECT_GT(Width(list, 0), 80);
        DestroyWindow(list);
    }
}

// --- tooltip ---------------------------------------------------------------

TEST_F(CommonControlsTest, TooltipShowsAfterTheDelayForRelayedMoves)
{
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, u"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The automatic setting derives all three delays from one number: 100 to appear, ten times
    // that (1000) to stay, and a fifth of it (20) to reappear.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1000);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = parent_;
    // A tool is known by its window together with this id, so the same structure can be changed
    // and reused to add a second tool. The rectangles are in the client coordinates of that
    // window.
    ti.uId = 1;
    ti.rect = {0, 0, 50, 50};
    ti.lpszText = const_cast<LPWSTR>(u"Left corner");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    ti.uId = 2;
    ti.rect = {100, 0, 150, 50};
    // This marker in place of a text makes the tip ask for the text with TTN_GETDISPINFO when it
    // is needed.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    // The tip does not see the parent's mouse messages by itself. This hands it one built by hand,
    // and the window and point in it decide which tool is meant.
    auto relay = [&](int x, int y) {
        MSG m{};
        m.hwnd = parent_;
        m.message = WM_MOUSEMOVE;
        m.lParam = MAKELPARAM(x, y);
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    };
    auto text = [&] {
        WCHAR buf[64] = {};
        GetWindowTextW(tip, buf, 64);
        return std::u16string(buf);
    };
    relay(10, 10);
    EXPECT_FALSE(IsWindowVisible(tip));
    // The delay runs on a timer, so the tip can appear only while messages are being pumped.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 2000));
    EXPECT_EQ(text(), u"Left corner");
    EXPECT_EQ(Items(TTN_SHOW).size(), 1u);
    // Out of every tool: the tip goes.
    relay(70, 10);
    EXPECT_FALSE(IsWindowVisible(tip));
    // A callback tool asks its window for the text.
    g_answer = [](NMHDR* nm) -> LRESULT {
        // Only the pointer is handed over, so the text must outlive this handler; a string literal
        // does.
        if (nm->code == TTN_GETDISPINFOW)
            reinterpret_cast<NMTTDISPINFOW*>(nm)->lpszText = const_cast<LPWSTR>(u"From the owner");
        return 0;
    };
    relay(120, 10);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 2000));
    EXPECT_EQ(text(), u"From the owner");
    // A click pops it.
    MSG down{};
    down.hwnd = parent_;
    down.message = WM_LBUTTONDOWN;
    down.lParam = MAKELPARAM(120, 10);
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&down));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

// --- toolbar window ---------------------------------------------------------

TEST_F(CommonControlsTest, ToolbarButtonsClicksAndDropDowns)
{
    // CCS_NORESIZE keeps the bar at the size Make gives it, where a toolbar would otherwise fit
    // itself to its parent.
    HWND bar = Make(TOOLBARCLASSNAMEW, TBSTYLE_FLAT | CCS_NORESIZE);
    // Has to come before the buttons are added: it tells the bar which layout of TBBUTTON the
    // caller uses.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTON buttons[4] = {};
    // The leading fields are image, command id, state and style. The separator has command 0 but
    // still takes up an index, so command 102 is found at index 3.
    buttons[0] = {0, 100, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0};
    buttons[2] = {1, 101, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0};
    buttons[3] = {2, 102, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0};
    ASSERT_TRUE(SendMessageW(bar, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons)));
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 102, 0), 3);
    RECT r[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r[i])));
    EXPECT_EQ(r[1].left, r[0].right);
    EXPECT_GT(r[3].right - r[3].left, r[0].right - r[0].left);  // room for the arrow
    POINT inSeparator{(r[1].left + r[1].right) / 2, r[1].top + 2};
    // The separator is at index 1 and answers -2. Any negative result means the point is on no
    // button.
    EXPECT_EQ(SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&inSeparator)), -2);

    // dx counts from the button's left edge. The press and the release go to the same point,
    // because a button gives its command only when the mouse is released over it.
    auto click = [&](const RECT& at, int dx) {
        LPARAM p = MAKELPARAM(at.left + dx, (at.top + at.bottom) / 2);
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, p);
        SendMessageW(bar, WM_LBUTTONUP, 0, p);
    };
    click(r[0], 3);
    click(r[2], 3);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, 101, 0));
    // The arrow part asks with TBN_DROPDOWN and gives no command; the rest
    // of the button is a plain button.
    click(r[3], r[3].right - r[3].left - 3);
    click(r[3], 3);
    EXPECT_EQ(g_commands, (std::vector<int>{100, 101, 102}));
    ASSERT_EQ(Items(TBN_DROPDOWN).size(), 1u);
    // A disabled button does nothing.
    SendMessageW(bar, TB_ENABLEBUTTON, 100, FALSE);
    click(r[0], 3);
    EXPECT_EQ(g_commands.size(), 3u);
    // Commands can go to another window than the parent.
    static std::vector<int> otherCommands;
    otherCommands.clear();
    static ATOM otherClass = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_COMMAND)
                otherCommands.push_back(LOWORD(w));
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"KestrelCommandSink";
        return RegisterClassW(&wc);
    }();
    ASSERT_NE(otherClass, 0);
    HWND other = Make(u"KestrelCommandSink", 0, 9);
    // TB_SETPARENT returns the window that received the notifications before, which was the
    // parent.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(bar, TB_SETPARENT, reinterpret_cast<WPARAM>(other), 0)), parent_);
    SendMessageW(bar, TB_ENABLEBUTTON, 100, TRUE);
    g_commands.clear();
    // The rectangle measured earlier still fits, as enabling or disabling a button does not move
    // it.
    click(r[0], 3);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(otherCommands, std::vector<int>{100});
    SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    // Index 0 held command 100, so looking it up now finds nothing.
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 100, 0), -1);
}

}  // namespace
