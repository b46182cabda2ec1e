// The about box: its translated texts, the credits and the components loaded
// in the process.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "AboutDialog.h"

namespace {

class CShownAbout : public CKSTAboutDlg {
public:
    CString Text(int id) const
    {
        CString text;
        GetDlgItemText(id, text);
        return text;
    }
    std::vector<CString> Components() const
    {
        std::vector<CString> lines;
        CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_COMPONENTS));
        for (int i = 0; i < list->GetCount(); ++i) {
            CString line;
            list->GetText(i, line);
            lines.push_back(line);
        }
        return lines;
    }
};

TEST(AboutBox, ShowsItsTextsTheCreditsAndTheLoadedComponents)
{
    HMODULE petrel = ::LoadLibraryW(u"Petrel.dll");
    ASSERT_TRUE(petrel);
    CShownAbout about;
    ASSERT_TRUE(about.Create(CKSTAboutDlg::IDD, nullptr));
    CString caption;
    about.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"About the Kestrel..."));
    EXPECT_EQ(about.Text(IDOK), CString(u"OK"));
    EXPECT_EQ(about.Text(CKSTAboutDlg::IDC_PRODUCT_GROUP), CString(u"Product Information"));
    EXPECT_EQ(about.Text(CKSTAboutDlg::IDC_CREDITS_GROUP), CString(u"Credits"));
    CString rights, icons;
    rights.LoadString(236);
    icons.LoadString(238);
    EXPECT_EQ(about.Text(CKSTAboutDlg::IDC_CREDITS),
              rights + u"\r\n------------------------------\r\n" + icons);
    // Neither deliverable is loaded in the test program.
    EXPECT_EQ(about.Components(), (std::vector<CString>{u"Petrel v2.4"}));

    // Every control is painted on white.
    HDC dc = ::GetDC(about.GetSafeHwnd());
    HBRUSH brush = (HBRUSH)about.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc,
                                             (LPARAM)about.GetDlgItem(CKSTAboutDlg::IDC_PRODUCT_GROUP)->GetSafeHwnd());
    LOGBRUSH lb{};
    ASSERT_TRUE(brush);
    ::GetObjectW(brush, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    EXPECT_EQ(::GetBkColor(dc), RGB(255, 255, 255));
    ::ReleaseDC(about.GetSafeHwnd(), dc);
    about.DestroyWindow();
    ::FreeLibrary(petrel);
}

}  // namespace
