// The tabs' trees, two-column lists and frame-list combo, on windows of their
// own and on frame pages loaded by the browser stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "StateRoot.h"
#include "TreeListControls.h"

#include <exdisp.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

namespace {


// Checks the tabs' trees, lists and frame-list combo by driving live windows and reading back
// their state. The Controls fixtures give the trees and lists a host that records the tree
// messages and lets other notifications through to MFC. FrameList instead loads pages into a
// browser and fills the combo from their documents. Pages are written side by side under the
// program's state root, so one can name another as a relative source, and the file address
// returned for each serves both for loading and as the expected text.
std::string WritePage(const std::string& name, const std::string& text)
{
    std::string path = testsupport::ProgramStateRoot() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return "file://" + path;
}

CString U(const std::string& s) { return CString(kestrel::ToUtf16(s).c_str()); }

// A parent that records what its tree children send it.
class CHost : public CWnd {
public:
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> sent;

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // These two are recorded and answered here, so the order in the list is the order in which
        // the tree sent them.
        if (message == WM_KSTTREE_MOUSEMOVE || message == WM_KSTTREE_MOUSELEAVE) {
            sent.push_back({message, {w, l}});
            return 0;
        }
        // A list's WM_NOTIFY must take this way: CWnd reflects it to the child, and the lists'
        // resizing and row colours depend on that reflection.
        return CWnd::WindowProc(message, w, l);
    }
};

struct Controls : ::testing::Test {
    CHost host;
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr));
    }
    void TearDown() override { host.DestroyWindow(); }
};

TEST(TreeListClasses, AreCreatableByNameAndNotSerialisable)
{
    struct Case {
        const char* name;
        CRuntimeClass* base;
    } cases[] = {
        {"CKSTTreeCtrl", RUNTIME_CLASS(CTreeCtrl)},
        {"CKSTTreeCtrlEx", RUNTIME_CLASS(CKSTTreeCtrl)},
        {"CListCtrl2Columns", RUNTIME_CLASS(CListCtrl)},
        {"CListPageInfo", RUNTIME_CLASS(CListCtrl2Columns)},
        {"CComboBoxFrameList", RUNTIME_CLASS(CComboBox)},
    };
    for (const Case& c : cases) {
        // Looks the name up among the classes registered with MFC, so a renamed class fails here
        // even if the rest still compiles.
        CRuntimeClass* rc = CRuntimeClass::FromName(c.name);
        ASSERT_NE(rc, nullptr) << c.name;
        EXPECT_EQ(rc->m_pBaseClass, c.base) << c.name;
        // MFC gives this schema to classes that are declared dynamic but not serialisable.
        EXPECT_EQ(rc->m_wSchema, 0xFFFFu) << c.name;
        // CreateObject returns null for a class without dynamic creation. No window is attached to
        // the new object, so a plain delete is enough.
        CObject* made = rc->CreateObject();
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, c.name);
        delete made;
    }
}

TEST_F(Controls, TreeFindsSiblingsNthChildrenAndTopParents)
{
    CKSTTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 10));
    // Items are appended in order, which gives a and b at the top, b0, b1 and b2 under b, and b20
    // under b2.
    HTREEITEM a = tree.InsertItem(u"a");
    HTREEITEM b = tree.InsertItem(u"b");
    HTREEITEM b0 = tree.InsertItem(u"b0", b);
    HTREEITEM b1 = tree.InsertItem(u"b1", b);
    HTREEITEM b2 = tree.InsertItem(u"b2", b);
    HTREEITEM b20 = tree.InsertItem(u"b20", b2);

    EXPECT_EQ(tree.GetSiblingIndex(a), 0);
    EXPECT_EQ(tree.GetSiblingIndex(b), 1);
    EXPECT_EQ(tree.GetSiblingIndex(b0), 0);
    EXPECT_EQ(tree.GetSiblingIndex(b2), 2);
    EXPECT_EQ(tree.GetSiblingIndex(b20), 0);

    // Climbs two levels, from b20 through b2 to b. An item already at the top is its own top
    // parent, as the case of a shows.
    EXPECT_EQ(tree.GetTopParent(b20), b);
    EXPECT_EQ(tree.GetTopParent(b1), b);
    EXPECT_EQ(tree.GetTopParent(a), a);

    // The result is the index actually selected, not the one asked for: b has three children, so
    // both 7 and -1 end on index 2. A result of -1 means there was no child to select.
    struct Case {
        HTREEITEM item;
        int n;
        int result;
        HTREEITEM selected;
    } cases[] = {
        {b, 0, 0, b0},   {b, 1, 1, b1},   {b, 2, 2, b2},
        {b, 7, 2, b2},   // beyond the last child
        {b, -1, 2, b2},  // negative
        {a, 0, -1, a},   // no children: the item itself
        {b20, 3, -1, b20},
    };
    for (const Case& c : cases) {
        // Cleared before each case because several in a row expect b2, and a leftover selection
        // would pass for a new one.
        tree.SelectItem(nullptr);
        EXPECT_EQ(tree.SelectNthChild(c.item, c.n), c.result) << "n " << c.n;
        EXPECT_EQ(tree.GetSelectedItem(), c.selected) << "n " << c.n;
    }
}

TEST_F(Controls, TreeExReportsMovesAndTheLeaveToItsParent)
{
    CKSTTreeCtrlEx tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 210), &host, 11));
    tree.InsertItem(u"a");
    // Sent straight to the tree, so the handler runs before the call returns. The queue is not
    // pumped in this test, so a leave posted by the mouse tracking cannot slip into the record.
    tree.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(15, 7));
    tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 9));
    tree.SendMessage(WM_MOUSELEAVE, 0, 0);
    tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    using Sent = std::pair<UINT, std::pair<WPARAM, LPARAM>>;
    // Key flags and position must arrive unchanged, and the last entry shows that moves are still
    // reported after a leave.
    EXPECT_EQ(host.sent, (std::vector<Sent>{
                             {WM_KSTTREE_MOUSEMOVE, {MK_SHIFT, MAKELPARAM(15, 7)}},
                             {WM_KSTTREE_MOUSEMOVE, {0, MAKELPARAM(20, 9)}},
                             {WM_KSTTREE_MOUSELEAVE, {0, 0}},
                             {WM_KSTTREE_MOUSEMOVE, {0, MAKELPARAM(1, 2)}},
                         }));
}

TEST_F(Controls, TreeExAsksForTheLeaveOnceAndAgainAfterIt)
{
    CKSTTreeCtrlEx tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 210), &host, 11));
    auto tracked = [] {
        // TME_QUERY fills the structure with the tracking now in force and starts none, so the
        // tests can look without disturbing it.
        TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
        TrackMouseEvent(&query);
        return std::make_pair(query.dwFlags, query.hwndTrack);
    };
    auto leaves = [&] {
        size_t n = 0;
        for (auto& s : host.sent)
            n += s.first == WM_KSTTREE_MOUSELEAVE;
        return n;
    };
    // Windows drops the tracking when it reports the leave, so the tree must ask again on the next
    // move. The second round fails if it asks just once in its lifetime.
    for (size_t round = 1; round <= 2; ++round) {
        // Screen point 60,60 is client point 50,50 of the tree, which starts at 10,10 in a host at
        // the screen origin, so the pointer agrees with the message sent next.
        SetCursorPos(60, 60);
        tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
        EXPECT_EQ(tracked(), std::make_pair(static_cast<DWORD>(TME_LEAVE), tree.GetSafeHwnd()));
        // The pointer leaving the tree is told to the parent.
        SetCursorPos(350, 250);
        // The leave is posted, so the queue has to be pumped for it to arrive. The new position is
        // still over the host but beyond the tree's edge at 210.
        EXPECT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return leaves() == round; }, 2000));
        EXPECT_EQ(tracked().first, 0u);
    }
}

struct TwoColumns : Controls {
    CListCtrl2Columns list;
    int clientWidth = 0;
    void SetUp() override
    {
        Controls::SetUp();
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 12));
        CRect client;
        list.GetClientRect(&client);
        // Measured on the empty list and used as the width both columns share; the tests subtract
        // the width of column 0 from it.
        clientWidth = client.Width();
    }
    // The header's notification to the list, as the header sends it.
    LRESULT FromHeader(UINT code, int column)
    {
        NMHEADERW nm = {};
        nm.hdr.hwndFrom = list.GetHeaderCtrl()->GetSafeHwnd();
        nm.hdr.idFrom = 0;
        nm.hdr.code = code;
        nm.iItem = column;
        // The list is the header's parent, so the notification goes to the list itself and not to
        // the host. The return value is the list's answer to the header.
        return list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    }
};

TEST_F(TwoColumns, LastColumnFillsTheWidthAndFollowsItemsAndSize)
{
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Value", LVCFMT_LEFT, 40);
    // Adding columns leaves their widths as given; the first item is what triggers the fitting.
    EXPECT_EQ(list.GetColumnWidth(1), 40);
    // Inserting reaches the list through reflection and sizes column 1.
    list.InsertItem(0, u"x");
    // Column 1 gets what column 0 leaves: with a client width of 300 it would be 300 - 100 = 200.
    EXPECT_EQ(list.GetColumnWidth(1), clientWidth - 100);

    // Stands in for a finished drag of the first divider: the width is set by hand and the end
    // notification then has to refit column 1.
    list.SetColumnWidth(0, 150);
    FromHeader(HDN_ENDTRACKW, 0);
    EXPECT_EQ(list.GetColumnWidth(1), clientWidth - 150);

    // Contents wider than what is left win.
    list.SetItemText(0, 1, CString(u'w', 120));
    EXPECT_TRUE(list.ResizeLastColumn());
    // The needed width depends on the font, so the test asks for more than the remaining space and
    // not for an exact number.
    EXPECT_GT(list.GetColumnWidth(1), clientWidth - 150);

    // Emptied first, because the wide text would otherwise still decide the width when the list is
    // resized.
    list.SetItemText(0, 1, u"");
    list.MoveWindow(0, 0, 360, 200);
    CRect client;
    // Measured again after the move, since clientWidth describes the list at its old size.
    list.GetClientRect(&client);
    EXPECT_EQ(list.GetColumnWidth(1), client.Width() - 150);

    list.DeleteAllItems();
    list.SetColumnWidth(1, 10);
    list.InsertItem(0, u"y");
    // Inserting the item has just refitted the column. Narrowing it again leaves the deletion as
    // the step that can restore the width.
    list.SetColumnWidth(1, 10);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetColumnWidth(1), client.Width() - 150);
}

TEST_F(TwoColumns, OneColumnIsNeverResized)
{
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 80);
    list.InsertItem(0, u"x");
    // Covers the direct call, while the insertion above covers the automatic one. Both must leave
    // column 0 at 80.
    EXPECT_FALSE(list.ResizeLastColumn());
    EXPECT_EQ(list.GetColumnWidth(0), 80);
}

TEST_F(TwoColumns, BatchKeepsTheWidthUntilCleared)
{
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Value", LVCFMT_LEFT, 40);
    list.SetBatchUpdate(TRUE);
    for (int i = 0; i < 5; ++i)
        list.InsertItem(i, u"row");
    // The flag holds back an explicit call as well as the resizing that insertions would cause.
    EXPECT_FALSE(list.ResizeLastColumn());
    EXPECT_EQ(list.GetColumnWidth(1), 40);
    // Clearing the flag makes up for the skipped resizing by itself; nothing else happens between
    // here and the check of the width.
    list.SetBatchUpdate(FALSE);
    EXPECT_EQ(list.GetColumnWidth(1), clientWidth - 100);
}

TEST_F(TwoColumns, OnlyColumnZerosDividerMoves)
{
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Value", LVCFMT_LEFT, 40);
    // A header may send the wide or the narrow form of a notification, so the list has to treat
    // both alike.
    for (UINT code : {HDN_BEGINTRACKW, HDN_BEGINTRACKA}) {
        // TRUE tells the header to refuse the drag and FALSE lets it begin, so column 1 keeps the
        // width computed for it.
        EXPECT_EQ(FromHeader(code, 1), TRUE);
        EXPECT_EQ(FromHeader(code, 0), FALSE);
    }
    // A divider double-click fits nothing.
    list.SetColumnWidth(0, 30);
    for (UINT code : {HDN_DIVIDERDBLCLICKW, HDN_DIVIDERDBLCLICKA}) {
        EXPECT_EQ(FromHeader(code, 0), 0);
        EXPECT_EQ(list.GetColumnWidth(0), 30);
    }
}

TEST_F(Controls, StripedListColoursFollowTheRowIndex)
{
    CListPageInfo list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 13));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Value", LVCFMT_LEFT, 100);
    auto draw = [&](DWORD stage, DWORD_PTR row, int sub, NMLVCUSTOMDRAW* out = nullptr) {
        NMLVCUSTOMDRAW cd = {};
        cd.nmcd.hdr.hwndFrom = list.GetSafeHwnd();
        cd.nmcd.hdr.idFrom = 13;
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.dwItemSpec = row;
        cd.iSubItem = sub;
        // A colour the list does not use itself, so a field still holding it afterwards was left
        // untouched.
        cd.clrText = cd.clrTextBk = RGB(1, 2, 3);
        // Through the parent, as the list sends it.
        LRESULT r = host.SendMessage(WM_NOTIFY, 13, reinterpret_cast<LPARAM>(&cd));
        // The list answers by writing into the structure, so the copy is taken after the message
        // has been handled.
        if (out)
            *out = cd;
        return r;
    };
    // Without items the list reports that it has dealt with the painting itself, and the control
    // then skips its default drawing.
    EXPECT_EQ(draw(CDDS_PREPAINT, 0, 0), CDRF_SKIPDEFAULT);
    for (int i = 0; i < 5; ++i)
        list.InsertItem(i, u"row");
    // Moves the later rows down by one. The colours checked below must follow the new positions
    // and not the order of insertion.
    list.InsertItem(2, u"middle");
    // Each answer asks for the next, finer stage: the whole list leads to the items and an item to
    // its cells. Without either of them the colours for single cells would not be requested.
    EXPECT_EQ(draw(CDDS_PREPAINT, 0, 0), CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 0, 0), CDRF_NOTIFYSUBITEMDRAW);
    EXPECT_EQ(draw(CDDS_POSTPAINT, 0, 0), 0);
    for (DWORD_PTR row = 0; row < 6; ++row) {
        NMLVCUSTOMDRAW cd;
        EXPECT_EQ(draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, 0, &cd), CDRF_DODEFAULT);
        EXPECT_EQ(cd.clrText, RGB(0, 0, 0));
        // Even rows are white and odd rows grey: row 3 gives 0xDCDCDC and row 4 gives 0xFFFFFF.
        EXPECT_EQ(cd.clrTextBk, row % 2 ? 0xDCDCDCu : 0xFFFFFFu) << "row " << row;
        EXPECT_EQ(draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, 1, &cd), CDRF_DODEFAULT);
        // The second column keeps the preset background, so the stripes cover column 0 alone.
        EXPECT_EQ(cd.clrTextBk, RGB(1, 2, 3));
    }
}

// The frame-list combo on pages of the browser stand-in.
class FrameList : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr));
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 300, 200), &host, 20));
    }
    // The order matters. The combo goes first because its nodes hold documents, then the top
    // document, the browser and the window around it. COM is closed last, after the interfaces
    // have been released.
    void TearDown() override
    {
        if (combo.GetSafeHwnd())
            combo.DestroyWindow();
        host.DestroyWindow();
        if (top)
            top->Release();
        if (browser) {
            browser->Quit();
            browser->Release();
        }
        if (parent)
            DestroyWindow(parent);
        CoUninitialize();
    }
    // Loads the page and waits until `frames` frame documents are complete.
    void Load(const std::string& url, int frames)
    {
        parent = CreateWindowExW(0, u"Static", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(parent, 0, &browser));
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 800, 600, TRUE);
        ShowWindow(tab, SW_SHOW);
        BSTR u = SysAllocString(kestrel::ToUtf16(url).c_str());
        // Navigate returns before the page has loaded, so the wait below is needed before a
        // document can be used.
        ASSERT_EQ(S_OK, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
        // A complete main document does not prove that its frames are there. A throwaway combo is
        // therefore filled on each try and its entries counted.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                if (state != READYSTATE_COMPLETE)
                    return false;
                CComboBoxFrameList probe;
                probe.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), &host, 21);
                probe.FillFrames(Top(), nullptr, CString());
                // The two extra entries are the placeholder and the main document: three frames
                // make five entries.
                bool ready = probe.GetCount() == frames + 2;
                // Destroying the probe frees its nodes and the documents they hold, so repeated
                // tries do not pile up references.
                probe.DestroyWindow();
                return ready;
            },
            10000));
    }
    // Fetched once and then kept; TearDown releases it, so callers must not. Load first calls this
    // when the browser reports completion, so the document kept is that of the loaded page. The
    // result is null while there is no document.
    IHTMLDocument2* Top()
    {
        if (!top) {
            IDispatch* d = nullptr;
            if (SUCCEEDED(browser->get_Document(&d)) && d) {
                d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&top));
                d->Release();
            }
        }
        return top;
    }
    std::vector<CString> Entries()
    {
        std::vector<CString> texts;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString t;
            combo.GetLBText(i, t);
            texts.push_back(t);
        }
        return texts;
    }
    // The string returned by get_URL belongs to the caller and is freed here once copied. A null
    // string comes out as empty text.
    static CString Url(IHTMLDocument2* d)
    {
        BSTR b = nullptr;
        d->get_URL(&b);
        CString s(b ? b : u"");
        SysFreeString(b);
        return s;
    }

    CWnd host;
    CComboBoxFrameList combo;
    HWND parent = nullptr;
    IWebBrowser2* browser = nullptr;
    IHTMLDocument2* top = nullptr;
};

TEST_F(FrameList, ListsTheDocumentAndItsFramesIndentedDepthFirst)
{
    std::string a = WritePage("a.html", "<title>A</title><p>a</p>");
    std::string c = WritePage("c.html", "<title>C</title><p>c</p>");
    std::string b = WritePage("b.html", "<body><iframe name=\"inner\" src=\"c.html\"></iframe></body>");
    // The frameset holds a.html and b.html, and b.html holds c.html, so the nesting is two levels
    // deep with three frames in all.
    std::string set = WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame name=\"menu\" src=\"a.html\">"
                                            "<frame src=\"b.html\"></frameset></html>");
    Load(set, 3);
    combo.m_placeholder = u"Select a frame to validate...";
    ASSERT_TRUE(combo.FillFrames(Top(), nullptr, CString()));

    // Each level adds four spaces, so c.html under b.html starts with eight. A frame without a
    // name has that part left out.
    EXPECT_EQ(Entries(), (std::vector<CString>{
                             u"Select a frame to validate...",
                             CString(u"<MAIN DOCUMENT> url=") + Url(Top()),
                             U("    <FRAME> name=menu src=" + a),
                             U("    <FRAME> src=" + b),
                             U("        <IFRAME> name=inner src=" + c),
                         }));
    EXPECT_EQ(combo.GetCurSel(), 0);
    // The placeholder carries no node, so code that reads the item data must expect null here.
    EXPECT_EQ(combo.GetItemDataPtr(0), nullptr);
    // Each document entry holds its own document.
    std::vector<CString> urls;
    for (int i = 1; i < combo.GetCount(); ++i) {
        auto* node = static_cast<CDataFrameNode*>(combo.GetItemDataPtr(i));
        ASSERT_NE(node, nullptr);
        // The comparison holds for entry 1 and must fail for the others, which proves that a
        // frame's entry does not simply carry the top document.
        EXPECT_EQ(node->m_document == Top(), i == 1);
        urls.push_back(Url(node->m_document));
    }
    EXPECT_EQ(urls, (std::vector<CString>{Url(Top()), U(a), U(b), U(c)}));

    // Filling again starts over.
    ASSERT_TRUE(combo.FillFrames(Top(), nullptr, CString()));
    // Five again and not ten, so the old entries are gone before the new ones are added.
    EXPECT_EQ(combo.GetCount(), 5);

    ASSERT_TRUE(combo.ResetFrames(TRUE));
    EXPECT_EQ(Entries(), (std::vector<CString>{u"Document or frame downloading..."}));
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetItemDataPtr(0), nullptr);
}

TEST_F(FrameList, MainDocumentFirstSelectsItWithoutPlaceholder)
{
    std::string a = WritePage("a2.html", "<p>a</p>");
    Load(WritePage("inline.html", "<body><iframe src=\"a2.html\"></iframe></body>"), 1);
    // Set on this combo and not on the probe inside Load. The same page therefore counts as three
    // entries there, placeholder included, and as two here.
    combo.m_mainDocumentFirst = TRUE;
    auto uses = [&] {
        // Release returns the remaining count, so a matched AddRef and Release reads the number of
        // references without changing it.
        Top()->AddRef();
        return Top()->Release();
    };
    // Taken after Top has stored its own reference, so any later difference comes from the combo.
    ULONG before = uses();
    // The given prefix goes in front of each entry, before the indentation, as the frame line
    // below shows.
    ASSERT_TRUE(combo.FillFrames(Top(), nullptr, CString(u"> ")));
    EXPECT_EQ(Entries(), (std::vector<CString>{
                             CString(u"> <MAIN DOCUMENT> url=") + Url(Top()),
                             U(">     <IFRAME> src=" + a),
                         }));
    EXPECT_EQ(combo.GetCurSel(), 0);
    // One more reference, held by the node of the main document. The frame's node holds a
    // different document and does not count here.
    EXPECT_EQ(uses(), before + 1);
    // Destroying the window deletes the nodes, which give their documents back.
    combo.DestroyWindow();
    EXPECT_EQ(uses(), before);
}

}  // namespace
