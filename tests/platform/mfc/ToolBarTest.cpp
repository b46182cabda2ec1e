// The library's toolbar: buttons from a toolbar resource, buttons replaced
// through their runtime class, clicks, command-UI states and tooltips.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <afxcontrolbars.h>

#include "MfcTestIds.h"

namespace {

constexpr UINT kClickMessage = WM_USER + 125;

// Owner of the toolbar. It logs commands and messages in seen, and checkB and enableC are what its
// update handlers answer, so a test can change them between two updates.
class CHost : public CWnd {
public:
    std::vector<std::string> seen;
    BOOL checkB = TRUE;
    BOOL enableC = FALSE;
    afx_msg void OnToolA() { seen.push_back("command A"); }
    afx_msg void OnToolC() { seen.push_back("command C"); }
    afx_msg void OnUpdateB(CCmdUI* ui) { ui->SetCheck(checkB); }
    afx_msg void OnUpdateC(CCmdUI* ui) { ui->Enable(enableC); }
    afx_msg LRESULT OnClickMessage(WPARAM, LPARAM)
    {
        seen.push_back("message");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHost, CWnd)
    ON_COMMAND(ID_TOOL_A, &CHost::OnToolA)
    ON_COMMAND(ID_TOOL_C, &CHost::OnToolC)
    ON_UPDATE_COMMAND_UI(ID_TOOL_B, &CHost::OnUpdateB)
    ON_UPDATE_COMMAND_UI(ID_TOOL_C, &CHost::OnUpdateC)
    ON_MESSAGE(kClickMessage, &CHost::OnClickMessage)
END_MESSAGE_MAP()

// A button that sends a message of its own to the toolbar's parent.
class CMessageButton : public CMFCToolBarButton {
    DECLARE_SERIAL(CMessageButton)
public:
    // The runtime class makes the button without arguments, so a default constructor has to exist.
    CMessageButton() = default;
    CMessageButton(UINT id, int image, UINT message) : CMFCToolBarButton(id, image), m_message(message) {}
    // A replacement is first made empty and then filled from the given button. Without this
    // override m_message would stay 0 in the copy. The cast relies on src being a CMessageButton
    // too.
    void CopyFrom(const CMFCToolBarButton& src) override
    {
        CMFCToolBarButton::CopyFrom(src);
        m_message = static_cast<const CMessageButton&>(src).m_message;
    }
    BOOL OnClick(CWnd* pWnd, BOOL) override
    {
        ::SendMessageW(::GetParent(pWnd->GetSafeHwnd()), m_message, 0, 0);
        // TRUE tells the toolbar that the click is dealt with, so no command follows.
        return TRUE;
    }
    UINT m_message = 0;
};

IMPLEMENT_SERIAL(CMessageButton, CMFCToolBarButton, VERSIONABLE_SCHEMA | 1)

class CTestBar : public CMFCToolBar {
public:
    BOOL OnUserToolTip(const CMFCToolBarButton* pButton, CString& text) const override
    {
        // FALSE leaves the text to the toolbar, so only button B gets a text of its own.
        if (pButton->m_nID != ID_TOOL_B)
            return FALSE;
        text = u"Own text";
        return TRUE;
    }
    HWND Tip() const { return m_pToolTip ? m_pToolTip->GetSafeHwnd() : nullptr; }
};

struct ToolBar : ::testing::Test {
    CHost host;
    CTestBar bar;
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr));
        ASSERT_TRUE(bar.Create(&host, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS, 109));
        ASSERT_TRUE(bar.LoadToolBar(IDR_TOOLS, 0, 0, TRUE));
        // The host is no frame window, so the commands have to go straight to the toolbar's owner.
        bar.SetRouteCommandsViaFrame(FALSE);
        bar.MoveWindow(0, 0, 300, 26);
    }
    void TearDown() override
    {
        // The bar is a child of the host, so it is destroyed first, while its parent still exists.
        bar.DestroyWindow();
        host.DestroyWindow();
    }
    // Presses and releases the left button at the centre of the item, in the toolbar's client
    // coordinates. The messages are sent, so the click has been handled when this returns.
    void Click(int index)
    {
        CRect r;
        bar.GetItemRect(index, &r);
        LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar.SendMessage(WM_LBUTTONUP, 0, at);
    }
};

TEST_F(ToolBar, ButtonsComeFromTheResource)
{
    // Three buttons and the separator after the first, which takes an index of its own and has the
    // id 0. Button C is therefore at index 3.
    ASSERT_EQ(bar.GetCount(), 4);
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    EXPECT_EQ(ids, (std::vector<UINT>{ID_TOOL_A, 0, ID_TOOL_B, ID_TOOL_C}));
    EXPECT_TRUE(bar.GetButtonStyle(1) & TBBS_SEPARATOR);
    EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_SEPARATOR);
    EXPECT_EQ(bar.CommandToIndex(ID_TOOL_C), 3);
    // Laid out in a row from the left border.
    CRect first, second;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(2, &second);
    EXPECT_EQ(first.left, bar.GetBorders().left);
    EXPECT_GT(second.left, first.right);
    // An image 16 pixels wide with 7 more around it.
    EXPECT_EQ(first.Width(), 16 + 7);
}

TEST_F(ToolBar, ClicksGiveCommandsUnlessTheButtonTakesThem)
{
    Click(0);
    EXPECT_EQ(host.seen, (std::vector<std::string>{"command A"}));
    // The replacement is the toolbar's own copy, made through the runtime
    // class: the one given may go.
    {
        CMessageButton given(ID_TOOL_A, 1, kClickMessage);
        // The result is the number of buttons replaced, so the unknown id at the end of this test
        // gives 0.
        EXPECT_EQ(bar.ReplaceButton(ID_TOOL_A, given), 1);
    }
    auto* made = dynamic_cast<CMessageButton*>(bar.GetButton(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_message, kClickMessage);
    // The image index came along with the copy, through the base class's CopyFrom.
    EXPECT_EQ(made->GetImage(), 1);
    host.seen.clear();
    Click(0);
    EXPECT_EQ(host.seen, (std::vector<std::string>{"message"}));
    EXPECT_EQ(bar.ReplaceButton(12345, CMessageButton(12345, 0, kClickMessage)), 0);
}

TEST_F(ToolBar, CommandUiSetsChecksAndDisables)
{
    // The update is called by hand because no message loop runs here. FALSE leaves buttons without
    // an update handler as they are, so A stays enabled.
    bar.OnUpdateCmdUI(&host, FALSE);
    EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_CHECKED);
    EXPECT_TRUE(bar.GetButtonStyle(3) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(0) & TBBS_DISABLED);
    // C is disabled now, so the click must not reach the host.
    Click(3);
    EXPECT_TRUE(host.seen.empty());
    host.checkB = FALSE;
    host.enableC = TRUE;
    // The new answers take effect only when the toolbar asks again.
    bar.OnUpdateCmdUI(&host, FALSE);
    EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_CHECKED);
    EXPECT_FALSE(bar.GetButtonStyle(3) & TBBS_DISABLED);
    Click(3);
    EXPECT_EQ(host.seen, (std::vector<std::string>{"command C"}));
}

TEST_F(ToolBar, TooltipsFromTheUserOrTheStringTable)
{
    HWND tip = bar.Tip();
    ASSERT_NE(tip, nullptr);
    auto text = [&](int index) {
        WCHAR buf[128] = {};
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = bar.GetSafeHwnd();
        // The tooltip control knows each button by its index plus 1, so the button at index 2 is
        // tool 3.
        ti.uId = (UINT_PTR)index + 1;
        // The tooltip control writes the text into buf, and the 128 sent with the message is its
        // size in characters.
        ti.lpszText = buf;
        ::SendMessageW(tip, TTM_GETTEXTW, 128, (LPARAM)&ti);
        return std::u16string(buf);
    };
    // The first text comes from the string table, the second from OnUserToolTip. Button C has
    // neither, so its text is empty.
    EXPECT_EQ(text(0), u"First tool");
    EXPECT_EQ(text(2), u"Own text");
    EXPECT_EQ(text(3), u"");
}

}  // namespace
