// The tab toolbar: made from its resources, translated tooltips, state
// updates from the tab, and the buttons that send the tab a message.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KSTToolbar.h"
#include "Language.h"

namespace {

// Puts a CKSTToolbar on a popup window and checks what the owning tab gets from it. The fixture
// creates the CTab window first, and tests that need a window for the bar call Make, which loads
// the toolbar resource and gives the bar a fixed size. Update requests and button messages travel
// from the bar back to CTab, which counts or records them for the test to compare. Pointer input
// goes through the thread's message queue, so it takes effect once Pump dispatches it.
const int kLeft = 60, kTop = 40;

// The tab dialog's stand-in: what reaches it from its toolbar.
class CTab : public CWnd {
public:
    std::vector<UINT> messages;  // 1149, 1150 and WM_COMMAND
    int updates = 0;

protected:
    // Records the message before handing it on, so a test sees it whether or not a handler exists,
    // and default processing still runs.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KST_STARTPICKER || message == WM_KST_OPTIONSMENU || message == WM_COMMAND)
            messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // One handler serves the four ids in the message map, so the counter holds requests and not
    // distinct buttons. Marking just 211 and 33001 lets a test see that an answer lands on the
    // button it was asked for.
    afx_msg void OnUpdateAny(CCmdUI* ui)
    {
        ++updates;
        if (ui->m_nID == 211)
            ui->SetCheck(1);
        if (ui->m_nID == 33001)
            ui->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTab, CWnd)
    ON_UPDATE_COMMAND_UI(33006, &CTab::OnUpdateAny)
    ON_UPDATE_COMMAND_UI(10007, &CTab::OnUpdateAny)
    ON_UPDATE_COMMAND_UI(211, &CTab::OnUpdateAny)
    ON_UPDATE_COMMAND_UI(33001, &CTab::OnUpdateAny)
END_MESSAGE_MAP()

class CTestToolbar : public CKSTToolbar {
public:
    // Null while the bar has no tooltip control, so check it before sending messages to the
    // handle.
    HWND Tip() const { return m_pToolTip ? m_pToolTip->GetSafeHwnd() : nullptr; }
    BOOL DialogControl() const { return m_bIsDlgControl; }
};

// Empties the queue without waiting; a message that arrives later needs another call.
void Pump()
{
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

class TabToolbar : public testing::Test {
protected:
    CTab tab;
    CTestToolbar bar;

    void SetUp() override
    {
        ASSERT_TRUE(tab.CreateEx(0, AfxRegisterWndClass(0), u"Tab", WS_POPUP | WS_VISIBLE, kLeft, kTop, 300, 200,
                                 NULL, NULL));
    }
    // The bar goes first, while its parent still exists. The handle test covers the tests that end
    // without a bar window.
    void TearDown() override
    {
        if (bar.GetSafeHwnd())
            bar.DestroyWindow();
        tab.DestroyWindow();
    }
    // A failed ASSERT leaves this function but not the calling test, which then goes on without a
    // usable bar.
    void Make(UINT toolbarRes, UINT bitmapRes, UINT id)
    {
        ASSERT_TRUE(bar.CreateToolbar(&tab, toolbarRes, bitmapRes, KST_TAB_TOOLBAR_STYLE, id));
        bar.MoveWindow(0, 0, 300, 26);
    }
    // The tab base's two message buttons.
    void ReplaceMessageButtons()
    {
        // ReplaceButton returns how many buttons it replaced, so 1 shows that the loaded toolbar
        // held the id. Call this after Make, with a resource that has both ids, such as 252.
        EXPECT_EQ(bar.ReplaceButton(10007, CDropdownToolbarButton(10007, 1, WM_KST_STARTPICKER)), 1);
        EXPECT_EQ(bar.ReplaceButton(33006, CDropdownToolbarButton(33006, 0, WM_KST_OPTIONSMENU)), 1);
    }
    // A real click in the middle of the button.
    void Click(int index)
    {
        CRect r;
        // The rectangle is in the bar's client coordinates while the cursor is placed in screen
        // coordinates, hence the conversion below.
        bar.GetItemRect(index, &r);
        CPoint at = r.CenterPoint();
        bar.ClientToScreen(&at);
        ::SetCursorPos(at.x, at.y);
        Pump();
        // Press and release are sent and dispatched one at a time, so the bar has handled the
        // press before the release arrives.
        for (DWORD flags : {DWORD(MOUSEEVENTF_LEFTDOWN), DWORD(MOUSEEVENTF_LEFTUP)}) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = flags;
            ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
            Pump();
        }
        ::SetCursorPos(0, 0);
        // The screen corner lies outside the tab, which starts at 60,40, so the bar is left
        // without the pointer before the next click.
        Pump();
    }
};

TEST_F(TabToolbar, IsMadeFromItsResourcesForTheOwningTab)
{
    // Switched on beforehand so that the FALSE expected below must come from creating the toolbar.
    CMFCToolBar::SetLargeIcons(TRUE);
    Make(252, 251, 116);
    EXPECT_EQ(bar.GetDlgCtrlID(), 116);
    EXPECT_EQ(bar.GetParent(), &tab);
    EXPECT_EQ(bar.GetOwner(), &tab);
    EXPECT_FALSE(CMFCToolBar::IsLargeIcons());
    // With frame routing off, MFC directs the bar's commands and update requests to its owner,
    // which is how CTab gets them.
    EXPECT_FALSE(bar.GetRouteCommandsViaFrame());
    EXPECT_FALSE(bar.DialogControl());
    EXPECT_EQ(bar.GetBorders().left, -3);
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(0), 33006u);
    EXPECT_EQ(bar.GetItemID(2), 10007u);
    // The given bitmap replaces the toolbar's own.
    EXPECT_EQ(bar.m_ImagesLocked.GetResourceID(), 251u);
    EXPECT_EQ(bar.m_ImagesLocked.GetCount(), 3);
}

TEST_F(TabToolbar, WithoutABitmapKeepsTheToolbarImages)
{
    // A bitmap id of 0 means no replacement, so the image list still carries the toolbar
    // resource's id.
    Make(236, 0, 109);
    EXPECT_EQ(bar.m_ImagesLocked.GetResourceID(), 236u);
    EXPECT_EQ(bar.m_ImagesLocked.GetCount(), 2);
}

TEST_F(TabToolbar, CreateFailsWithoutAWindow)
{
    EXPECT_FALSE(bar.CreateToolbar(NULL, 236, 0, KST_TAB_TOOLBAR_STYLE, 109));
}

TEST_F(TabToolbar, UpdateButtonsAsksTheTabForEachButtonButNotTheSeparators)
{
    Make(236, 235, 109);
    // The return value covers all six items while the tab is asked four times; the difference is
    // the two separators.
    EXPECT_EQ(bar.UpdateButtons(), 6);
    EXPECT_EQ(tab.updates, 4);
    EXPECT_TRUE(bar.GetButtonStyle(4) & TBBS_CHECKED);
    EXPECT_TRUE(bar.GetButtonStyle(5) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_DISABLED);
}

TEST_F(TabToolbar, TooltipsAreTranslatedWithTheKeyInParentheses)
{
    struct Case {
        UINT id;
        BOOL found;
        const char16_t* want;
    } cases[] = {
        {211, TRUE, u"Rebuild the tree (F5)"},
        {10007, TRUE, u"Select an element"},     // no tab
        {33001, TRUE, u"\tDelete node"},         // a leading tab stays
        {33006, TRUE, u"Options (Alt (O)"},      // each tab opens, one closes
        {33000, FALSE, u"unchanged"},            // no text at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CMFCToolBarButton button(c.id, 0);
        // The preset text shows that a FALSE result also leaves the caller's string alone.
        CString text = u"unchanged";
        EXPECT_EQ(bar.OnUserToolTip(&button, text), c.found);
        EXPECT_EQ(std::u16string((LPCWSTR)text), c.want);
    }
}

TEST_F(TabToolbar, TheHoveredButtonShowsTheLanguageFilesText)
{
    char path[] = "/tmp/kestrel-toolbar-lang-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file holds a backslash followed by a t, not a tab character. Loading must turn the pair
    // into a tab for the key to end up in parentheses.
    const char line[] = "211:Baum neu aufbauen\\tF5\r\n";
    ASSERT_EQ(write(fd, line, sizeof(line) - 1), ssize_t(sizeof(line) - 1));
    close(fd);
    std::u16string wpath(path, path + sizeof(path) - 1);
    // A language of its own, so the file's texts are the active translations.
    InitLanguage(u"", 0x7F);
    BOOL loaded = LoadLanguageFile(wpath.c_str());
    // Removed before the result is asserted, so a failed load leaves no file behind.
    std::remove(path);
    ASSERT_TRUE(loaded);

    Make(236, 235, 109);
    HWND tip = bar.Tip();
    ASSERT_NE(tip, nullptr);
    auto text = [&](int index) {
        WCHAR buf[128] = {};
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = bar.GetSafeHwnd();
        // Tool ids are the button index plus one: index 4 is tool 5, the id expected of the
        // hovered button.
        ti.uId = (UINT_PTR)index + 1;
        ti.lpszText = buf;
        ::SendMessageW(tip, TTM_GETTEXTW, 128, (LPARAM)&ti);
        return std::u16string(buf);
    };
    // The pointer resting on the button brings up its tip; only the bar's
    // own relay feeds the tooltip here, nothing pre-translates.
    ::SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
    CRect r;
    bar.GetItemRect(4, &r);
    CPoint at = r.CenterPoint();
    bar.ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    TOOLINFOW shown{};
    shown.cbSize = sizeof(shown);
    BOOL up = FALSE;
    // Polls up to 100 times with 5 ms between tries, about half a second, because the tip comes up
    // from a timer that needs the queue pumped.
    for (int i = 0; i < 100 && !up; ++i) {
        Pump();
        up = (BOOL)::SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, (LPARAM)&shown);
        if (!up)
            ::Sleep(5);
    }
    ::SetCursorPos(0, 0);
    Pump();
    ASSERT_TRUE(up);
    EXPECT_EQ(shown.uId, UINT_PTR(5));
    EXPECT_EQ(text(4), u"Baum neu aufbauen (F5)");
    // The loaded file translates just 211, so this button falls back on its built-in text.
    EXPECT_EQ(text(0), u"Options (Alt (O)");
    ReleaseLanguage();
}

TEST_F(TabToolbar, MessageButtonsSendTheirMessageToTheTabInsteadOfACommand)
{
    Make(252, 251, 116);
    ReplaceMessageButtons();
    // The bar holds a copy made by ReplaceButton, so the type, message and image checked here have
    // survived the copying.
    auto* picker = dynamic_cast<CDropdownToolbarButton*>(bar.GetButton(2));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetMessageID(), UINT(WM_KST_STARTPICKER));
    EXPECT_EQ(picker->GetImage(), 1);

    Click(2);
    // CTab records WM_COMMAND too, so a list with this single entry also proves that no command
    // was sent.
    EXPECT_EQ(tab.messages, std::vector<UINT>{WM_KST_STARTPICKER});
    tab.messages.clear();
    Click(0);
    EXPECT_EQ(tab.messages, std::vector<UINT>{WM_KST_OPTIONSMENU});

    // Sent, not posted: the tab has it when the click returns.
    tab.messages.clear();
    EXPECT_TRUE(picker->OnClick(&bar, FALSE));
    EXPECT_EQ(tab.messages, std::vector<UINT>{WM_KST_STARTPICKER});
}

TEST_F(TabToolbar, CopiesKeepTheMessage)
{
    CDropdownToolbarButton from(33006, 0, WM_KST_OPTIONSMENU, u"Options");
    CDropdownToolbarButton to;
    to.CopyFrom(from);
    EXPECT_EQ(to.m_nID, 33006u);
    EXPECT_EQ(to.GetMessageID(), UINT(WM_KST_OPTIONSMENU));
    EXPECT_EQ(std::u16string((LPCWSTR)to.m_strText), u"Options");
    // MFC writes the schema number with a serialised object, so changing it affects whether stored
    // buttons can be read back.
    EXPECT_EQ(RUNTIME_CLASS(CDropdownToolbarButton)->m_wSchema, UINT(VERSIONABLE_SCHEMA | 1));
    EXPECT_STREQ(RUNTIME_CLASS(CKSTToolbar)->m_lpszClassName, "CKSTToolbar");
}

}  // namespace
