// Dialogs from the resource module, data exchange, and menus, over the
// window manager's dialog manager, controls and menus.
#include <string>

#include <gtest/gtest.h>

#include <afxwin.h>

#include "MfcTestIds.h"
#include "kestrel/responder.h"

namespace {

// Messages from WM_APP up are left to applications, so this one does not clash with those of the
// system or the controls.
constexpr UINT WM_TEST_END = WM_APP + 20;

// A dialog that ends itself. Fields set before DoModal choose how, and OnInitDialog notes what it
// sees in other fields, so the test can check them after the window is gone.
class CSampleDlg : public CDialog {
public:
    explicit CSampleDlg(CWnd* parent = nullptr) : CDialog(IDD_SAMPLE, parent) {}
    CString m_name = u"initial";
    // Starts checked while OnInitDialog clears the box, so a 0 after the run proves that the value
    // was read back from the control.
    int m_agree = 1;
    bool m_hadControls = false;
    bool m_parentDisabled = false;
    bool m_pressEnter = false;  // end by an Enter key on the edit box instead
    int m_keysSeen = 0;
    // The edit box as it really lies in the client area, and the place expected for it, both in
    // pixels once OnInitDialog has run.
    CRect m_nameRect, m_nameDlu;
    DWORD m_defId = 0;
    CString m_typed = u"typed";
    int m_endWith = 0;  // 0: press OK, -1: leave it to a person, else EndDialog with it

    BOOL OnInitDialog() override
    {
        // The base class comes first: it fills the controls through DoDataExchange, and the check
        // below relies on the edit box already showing m_name.
        CDialog::OnInitDialog();
        m_hadControls = GetDlgItem(IDC_NAME) && GetDlgItem(IDC_AGREE) && GetDlgItem(IDOK);
        CString shown;
        GetDlgItemText(IDC_NAME, shown);
        m_hadControls = m_hadControls && shown == m_name;
        // The owner is disabled only while the dialog runs, so its state has to be noted here and
        // not after DoModal.
        if (m_pParentWnd) m_parentDisabled = !m_pParentWnd->IsWindowEnabled();
        // This changes the control and not the member. m_name becomes "typed" only if OK runs the
        // exchange back.
        SetDlgItemText(IDC_NAME, m_typed);
        CheckDlgButton(IDC_AGREE, BST_UNCHECKED);
        GetDlgItem(IDC_NAME)->GetWindowRect(&m_nameRect);
        ScreenToClient(&m_nameRect);
        // The rectangle is given in dialog units, and MapDialogRect turns it into pixels in place.
        m_nameDlu = CRect(10, 10, 110, 24);
        MapDialogRect(&m_nameDlu);
        m_defId = GetDefID();
        // The keys are posted, not sent, because they must pass through the modal loop, which
        // starts only after this method returns. Q comes first, so it is counted before Enter ends
        // the dialog.
        if (m_pressEnter) {
            HWND edit = GetDlgItem(IDC_NAME)->GetSafeHwnd();
            ::PostMessageW(edit, WM_KEYDOWN, 'Q', 0x00100001);
            ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        } else if (m_endWith >= 0) {
            // Posted so that the dialog ends from inside the running loop and not during its
            // initialisation.
            PostMessage(WM_TEST_END);
        }
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // The modal loop offers every message first; this one swallows Q.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'Q') {
            ++m_keysSeen;
            // TRUE means the message is dealt with, so it is neither translated nor dispatched and
            // no letter reaches the edit box.
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
    // One method serves both directions: pDX decides whether the members fill the controls or are
    // read from them.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDX_Check(pDX, IDC_AGREE, m_agree);
    }
    afx_msg LRESULT OnEnd(WPARAM, LPARAM)
    {
        // A result other than 0 ends the dialog directly, with no data exchange. With 0 the dialog
        // gets the same WM_COMMAND as a real press of OK, which also reads the controls back.
        if (m_endWith) EndDialog(m_endWith);
        else SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(IDOK)->GetSafeHwnd());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
    ON_MESSAGE(WM_TEST_END, &CSampleDlg::OnEnd)
END_MESSAGE_MAP()

TEST(Dialog, ModalRunExchangesDataAndEndsWithOk)
{
    CSampleDlg dlg;
    INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.m_hadControls);
    EXPECT_EQ(dlg.m_name, u"typed");
    EXPECT_EQ(dlg.m_agree, 0);
    // The window is destroyed before DoModal returns, so only the members remain to be checked.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // Sizes come from dialog units; OK is the default button.
    EXPECT_EQ(dlg.m_nameRect, dlg.m_nameDlu);
    // The answer packs two words: the button's id in the low one and the flag that a default
    // button exists in the high one.
    EXPECT_EQ(dlg.m_defId, (DWORD)MAKELONG(IDOK, DC_HASDEFID));
}

TEST(Dialog, ModalLoopOffersMessagesAndEnterPressesTheDefault)
{
    CSampleDlg dlg;
    dlg.m_pressEnter = true;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Only Q is counted. Enter goes on to the base class, which presses the default button.
    EXPECT_EQ(dlg.m_keysSeen, 1);
    EXPECT_EQ(dlg.m_name, u"typed");
}

TEST(Dialog, ModalRunDisablesItsOwnerAndGivesEndDialogsResult)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                               nullptr));
    CSampleDlg dlg(&owner);
    dlg.m_endWith = 42;
    INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(dlg.m_parentDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.m_name, u"initial");  // no OK, no exchange back
}

TEST(Dialog, AnIdleDialogAsksThePerson)
{
    auto& responder = kestrel::Responder::Instance();
    responder.Clear();
    // The answer fills the edit box and presses OK.
    responder.QueueAnswer("dialog", kestrel::Answer{IDOK, u"1001=answered"});
    CSampleDlg dlg;
    // With -1 OnInitDialog posts nothing, so the loop runs out of messages and the responder is
    // asked.
    dlg.m_endWith = -1;
    INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, IDOK);
    // The answer names control 1001, which is IDC_NAME, and its text replaces the "typed" set by
    // OnInitDialog before OK reads it back.
    EXPECT_EQ(dlg.m_name, u"answered");
    auto records = responder.Records("dialog");
    ASSERT_EQ(records.size(), 1u);
    // The prompt's text is the number of the template, IDD_SAMPLE, after a "#".
    EXPECT_EQ(records[0].prompt.text, u"#201");
    EXPECT_EQ(records[0].prompt.caption, u"Sample");

    // Nobody answers: Escape cancels it.
    responder.Clear();
    CSampleDlg unanswered;
    unanswered.m_endWith = -1;
    EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
    EXPECT_EQ(unanswered.m_name, u"initial");
    // The question is recorded even though nobody answered it.
    EXPECT_EQ(responder.Records("dialog").size(), 1u);
    responder.Clear();
}

TEST(Dialog, MissingTemplateFailsTheModalRun)
{
    CDialog dlg(4242u);
    // There is no template 4242, and -1 cannot be mistaken for the id of a button.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, ModelessDialogLivesUntilDestroyed)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetDlgCtrlID(), IDOK);
    // Kept aside because DestroyWindow clears the handle in the wrapper.
    HWND h = dlg.m_hWnd;
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(::IsWindow(h));
}

// A dialog whose message map sees its creation, and the order of what it saw.
class CCreationDlg : public CDialog {
public:
    std::string seen;
    CCreationDlg* inner = nullptr;  // made while this one is being made
    int OnCreate(LPCREATESTRUCT cs)
    {
        // Looks for a control of the template to tell whether the controls exist yet. The test
        // expects the plain "create ", so they must not.
        seen += GetDlgItem(IDOK) ? "create-with-controls " : "create ";
        // The second dialog is made completely, its initialisation included, while the first is
        // still in WM_CREATE. Returning -1 makes the creation of the outer window fail too.
        if (inner && !inner->Create(IDD_SAMPLE))
            return -1;
        return CDialog::OnCreate(cs);
    }
    BOOL OnInitDialog() override
    {
        seen += "init";
        return CDialog::OnInitDialog();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCreationDlg, CDialog)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(Dialog, TheMessageMapSeesWMCreateBeforeTheControlsAndTheInitialisation)
{
    CCreationDlg dlg, second;
    // Another dialog made from inside the creation keeps to its own object.
    dlg.inner = &second;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    EXPECT_EQ(dlg.seen, "create init");
    // Each object logged its own two steps once, so messages of the inner dialog did not go to the
    // outer one.
    EXPECT_EQ(second.seen, "create init");
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    EXPECT_EQ(CWnd::FromHandlePermanent(second.m_hWnd), &second);
    EXPECT_NE(dlg.m_hWnd, second.m_hWnd);
    second.DestroyWindow();
    dlg.DestroyWindow();
}

TEST(Menu, LoadedMenuItemsAndChanges)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_SAMPLE));
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.GetMenuItemID(0), (UINT)-1);  // a popup
    // The menu keeps ownership of the submenu, so the wrapper returned here is not deleted by the
    // test.
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetMenuItemCount(), 3u);
    EXPECT_EQ(file->GetMenuItemID(0), (UINT)ID_FIRST);
    EXPECT_EQ(file->GetMenuItemID(1), 0u);  // the separator
    EXPECT_TRUE(file->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    CString text;
    file->GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, u"Second");
    EXPECT_TRUE(file->ModifyMenu(2, MF_BYPOSITION | MF_STRING, ID_SECOND, u"Zweite"));
    // Position 2 now answers to ID_SECOND, so the changed item can be found by command as well.
    file->GetMenuString(ID_SECOND, text, MF_BYCOMMAND);
    EXPECT_EQ(text, u"Zweite");
    file->CheckMenuItem(ID_FIRST, MF_CHECKED);
    EXPECT_TRUE(file->GetMenuState(ID_FIRST, MF_BYCOMMAND) & MF_CHECKED);
    // Detach hands over the handle without destroying the menu. Attach takes it back, so that
    // DestroyMenu has something to destroy.
    HMENU h = menu.Detach();
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_TRUE(menu.Attach(h));
    EXPECT_TRUE(menu.DestroyMenu());
}

TEST(Menu, CallsWithoutAMenuFail)
{
    CMenu menu;
    EXPECT_FALSE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
}

}  // namespace
