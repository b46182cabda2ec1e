// The control classes over the window manager's controls: they are made,
// keep their state and notify their parent's message map.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

// The parent window of the controls in these tests. Its handlers append a line to seen, so a test
// can check which notification arrived.
class CHost : public CWnd {
public:
    std::vector<std::string> seen;
    afx_msg void OnOk() { seen.push_back("ok clicked"); }
    afx_msg void OnNameChanged() { seen.push_back("name changed"); }
    afx_msg void OnPick() { seen.push_back("pick"); }
    DECLARE_MESSAGE_MAP()
};

// The numbers are the control ids that the tests pass to Create: 10 is the push button, 11 the
// edit box, 12 the combo box. The check box (13) and the list box (14) have no entry, so they
// leave no trace in seen.
BEGIN_MESSAGE_MAP(CHost, CWnd)
    ON_BN_CLICKED(10, &CHost::OnOk)
    ON_EN_CHANGE(11, &CHost::OnNameChanged)
    ON_CBN_SELCHANGE(12, &CHost::OnPick)
END_MESSAGE_MAP()

struct Controls : ::testing::Test {
    CHost host;
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no control is made on a
        // missing parent.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { host.DestroyWindow(); }
};

TEST_F(Controls, ButtonClickAndCheckState)
{
    CButton ok;
    ASSERT_TRUE(ok.Create(u"OK", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 60, 20), &host, 10));
    EXPECT_EQ(CWnd::FromHandlePermanent(ok.m_hWnd), &ok);
    EXPECT_EQ(ok.GetDlgCtrlID(), 10);
    ok.Click();
    EXPECT_EQ(host.seen, (std::vector<std::string>{"ok clicked"}));

    CButton box;
    ASSERT_TRUE(box.Create(u"Agree", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 60, 50), &host, 13));
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    box.SetCheck(BST_CHECKED);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    // The same state, read through the parent by control id instead of through the wrapper.
    EXPECT_EQ(host.IsDlgButtonChecked(13), (UINT)BST_CHECKED);
    EXPECT_EQ(box.GetButtonStyle() & BS_TYPEMASK, (UINT)BS_AUTOCHECKBOX);
}

TEST_F(Controls, EditTextSelectionAndChange)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &host, 11));
    host.seen.clear();
    edit.SetWindowText(u"hello");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, u"hello");
    // The end is exclusive: 1 to 3 covers "el", so the replacement below turns "hello" into
    // "hELlo".
    edit.SetSel(1, 3);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    edit.ReplaceSel(u"EL");
    edit.GetWindowText(text);
    EXPECT_EQ(text, u"hELlo");
    EXPECT_FALSE(host.seen.empty());
    EXPECT_EQ(host.seen.back(), "name changed");
    EXPECT_EQ(host.GetDlgItemInt(11), 0u);
    // The cast carries -12 as an unsigned bit pattern and TRUE marks it as signed. The read below
    // needs TRUE as well to get the sign back.
    host.SetDlgItemInt(11, (UINT)-12, TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ((int)host.GetDlgItemInt(11, &ok, TRUE), -12);
    EXPECT_TRUE(ok);
}

TEST_F(Controls, SortedListsKeepItemData)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 100), &host, 12));
    // Each result is the sorted position at that moment: pear goes to 0, apple goes before it at
    // 0, fig lands between them at 1. The final order is apple, fig, pear.
    EXPECT_EQ(combo.AddString(u"pear"), 0);
    EXPECT_EQ(combo.AddString(u"apple"), 0);
    EXPECT_EQ(combo.AddString(u"fig"), 1);
    combo.SetItemData(1, 0x1234);
    EXPECT_EQ(combo.GetCount(), 3);
    CString text;
    combo.GetLBText(2, text);
    EXPECT_EQ(text, u"pear");
    EXPECT_EQ(combo.GetItemData(combo.FindStringExact(-1, u"fig")), 0x1234u);
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // Index 7 is past the three items. The string still holds "pear" here, so the check shows that
    // a failed read empties it.
    combo.GetLBText(7, text);
    EXPECT_TRUE(text.IsEmpty());

    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_SORT | LBS_NOTIFY, CRect(0, 100, 100, 200), &host, 14));
    list.AddString(u"b");
    list.AddString(u"a");
    list.GetText(0, text);
    EXPECT_EQ(text, u"a");
    list.SetItemDataPtr(1, &list);
    EXPECT_EQ(list.GetItemDataPtr(1), &list);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
