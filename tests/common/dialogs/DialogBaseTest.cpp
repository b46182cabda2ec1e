// The dialog base: the browser version picks the road of the modal run, and
// the result, the owner and the activation context come out right on both.
#include <gtest/gtest.h>

#include <string>

#include "DialogBase.h"
#include "DialogsTestIds.h"
#include "Utilities.h"

namespace {

constexpr UINT WM_TEST_END = WM_APP + 30;

class CProbeDlg : public CDialogKST {
public:
    explicit CProbeDlg(CWnd* parent = NULL, UINT id = IDD_PLAIN) : CDialogKST(id, parent) {}
    INT_PTR m_endWith = IDOK;
    size_t m_depth = 0;
    HANDLE m_context = NULL;
    HWND m_owner = (HWND)1;
    bool m_ownerDisabled = false;

    BOOL OnInitDialog() override
    {
        CDialogKST::OnInitDialog();
        m_depth = kestrel::ActCtxDepth();
        m_context = kestrel::CurrentActCtx();
        m_owner = ::GetWindow(m_hWnd, GW_OWNER);
        m_ownerDisabled = m_owner && !::IsWindowEnabled(m_owner);
        PostMessage(WM_TEST_END);
        return TRUE;
    }
    afx_msg LRESULT OnEnd(WPARAM, LPARAM)
    {
        if (m_endWith == IDOK)
            SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(IDOK)->GetSafeHwnd());
        else
            EndDialog(int(m_endWith));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialogKST)
    ON_MESSAGE(WM_TEST_END, &CProbeDlg::OnEnd)
END_MESSAGE_MAP()

HANDLE OwnContext() { return kestrel::ModuleActCtx(GetModuleHandleW(NULL)); }

TEST(DialogBase, BrowserVersionPicksTheRoadAndTheResultComesBack)
{
    ASSERT_NE(OwnContext(), nullptr);
    struct Case {
        int versionIndex;  // 4: 7.0, 5: 8.0, 7: 10.0
        INT_PTR endWith;
        bool inContext;
    } cases[] = {
        {4, IDOK, false}, {4, IDCANCEL, false}, {4, 42, false},
        {5, IDOK, true},  {5, IDCANCEL, true},  {7, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version index " << c.versionIndex << ", end " << c.endWith);
        SetEmulatedIEVersion(c.versionIndex);
        CProbeDlg dlg;
        dlg.m_endWith = c.endWith;
        EXPECT_EQ(dlg.DoModal(), c.endWith);
        EXPECT_EQ(dlg.m_owner, nullptr);  // no parent, no owner on either road
        if (c.inContext) {
            EXPECT_GE(dlg.m_depth, 1u);
            EXPECT_EQ(dlg.m_context, OwnContext());
        } else {
            EXPECT_EQ(dlg.m_depth, 0u);
        }
        EXPECT_EQ(kestrel::ActCtxDepth(), 0u);  // balanced afterwards
    }
}

TEST(DialogBase, OwnerIsDisabledWhileModalAndAMissingTemplateFails)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200,
                                NULL, NULL));
    for (int index : {4, 5}) {
        SCOPED_TRACE(index);
        SetEmulatedIEVersion(index);
        CProbeDlg dlg(&parent);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_owner, parent.GetSafeHwnd());
        EXPECT_TRUE(dlg.m_ownerDisabled);
        EXPECT_TRUE(parent.IsWindowEnabled());

        CProbeDlg missing(&parent, IDD_MISSING);
        EXPECT_EQ(missing.DoModal(), -1);
        EXPECT_TRUE(parent.IsWindowEnabled());
        EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
    }
    parent.DestroyWindow();
}

TEST(DialogBase, SplitterOperationsOfTheBaseDoNothing)
{
    CDialogKST dlg;
    RECT area{1, 2, 3, 4}, limits{5, 6, 7, 8};
    EXPECT_FALSE(dlg.OnSplitterMoved(100, 50));
    EXPECT_FALSE(dlg.GetSplitterRange(100, area, limits));
    EXPECT_EQ(area.left, 1);
    EXPECT_EQ(limits.bottom, 8);
}

TEST(DialogBase, StyleContextActivatesResource2ForItsScope)
{
    size_t live = kestrel::LiveActCtxCount();
    {
        CXPStyleContext outer;
        EXPECT_EQ(kestrel::ActCtxDepth(), 1u);
        HANDLE first = kestrel::CurrentActCtx();
        kestrel::ActCtxManifest m;
        ASSERT_TRUE(kestrel::ActCtxManifestOf(first, &m));
        ASSERT_EQ(m.dependencies.size(), 1u);
        EXPECT_EQ(m.dependencies[0].name, u"Microsoft.Windows.Common-Controls");
        {
            CXPStyleContext inner;  // nests
            EXPECT_EQ(kestrel::ActCtxDepth(), 2u);
        }
        EXPECT_EQ(kestrel::CurrentActCtx(), first);
    }
    EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
    EXPECT_EQ(kestrel::LiveActCtxCount(), live);  // released with the scope
}

TEST(DialogBase, TheModuleStateGuardActivatesTheModulesContext)
{
    HANDLE module = kestrel::ModuleActCtx(AfxGetInstanceHandle());
    ASSERT_NE(module, nullptr);
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        EXPECT_EQ(kestrel::ActCtxDepth(), 1u);
        EXPECT_EQ(kestrel::CurrentActCtx(), module);
        {
            AFX_MANAGE_STATE(AfxGetStaticModuleState());
            EXPECT_EQ(kestrel::ActCtxDepth(), 2u);
        }
        EXPECT_EQ(kestrel::ActCtxDepth(), 1u);
    }
    EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
}

TEST(DialogBase, SetWindowThemeThroughTheThemeLibraryOrNothing)
{
    CWnd tree;
    ASSERT_TRUE(tree.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    EXPECT_EQ(CallSetWindowTheme(tree.GetSafeHwnd(), u"explorer", NULL), 0);  // S_OK
    HMODULE uxtheme = LoadLibraryW(u"uxtheme.dll");
    ASSERT_TRUE(uxtheme);
    auto query = reinterpret_cast<int (*)(HWND, LPWSTR, int)>(GetProcAddress(uxtheme, "kestrel_uxtheme_WindowTheme"));
    ASSERT_TRUE(query);
    char16_t name[16] = {};
    EXPECT_EQ(query(tree.GetSafeHwnd(), name, 16), 8);
    EXPECT_EQ(std::u16string(name), u"explorer");
    EXPECT_EQ(CallSetWindowTheme(NULL, u"explorer", NULL), int(E_HANDLE));
    FreeLibrary(uxtheme);

    // Without the library: 0, and nothing changes.
    std::string saved = getenv("KESTREL_MODULE_PATH") ? getenv("KESTREL_MODULE_PATH") : "";
    setenv("KESTREL_MODULE_PATH", "/nonexistent", 1);
    EXPECT_EQ(CallSetWindowTheme(tree.GetSafeHwnd(), u"other", NULL), 0);
    if (saved.empty())
        unsetenv("KESTREL_MODULE_PATH");
    else
        setenv("KESTREL_MODULE_PATH", saved.c_str(), 1);
    tree.DestroyWindow();
}

}  // namespace
