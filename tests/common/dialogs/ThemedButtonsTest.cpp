// Themed buttons and the small controls, driven with mouse and key messages;
// what they paint is read back from their window's pixels.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "DialogsTestIds.h"
#include "ThemedButtons.h"

namespace {

// One message as the parent received it, kept so that a test can check the order and the
// parameters later.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A parent that keeps what its controls tell it.
class CRecorder : public CWnd {
public:
    std::vector<Sent> sent;
    int Count(UINT message) const
    {
        // The comparison yields 0 or 1, so adding it counts the matches.
        int n = 0;
        for (const Sent& s : sent)
            n += s.message == message;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only the click command and the two private notifications are kept. Tests check the exact
        // size of the list, so other traffic must stay out of it.
        if (message == WM_COMMAND || message == WM_USER + 1 || message == WM_USER + 2)
            sent.push_back(Sent{message, wParam, lParam});
        // Recorded or not, the message still gets its normal handling.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Packs client coordinates as mouse messages carry them, x in the low word: At(300, 5) is
// 0x0005012C.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

class ThemedButtons : public testing::Test {
protected:
    CRecorder parent;

    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Controls", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200,
                                    NULL, NULL));
    }
    // The controls are locals of the test body, so their C++ objects are already gone when this
    // runs.
    void TearDown() override { parent.DestroyWindow(); }

    // A window-manager control subclassed as a dialog would do it.
    template <class T>
    void Make(T& control, LPCWSTR cls, LPCWSTR text, DWORD style, int id, int x, int y, int w = 80, int h = 24)
    {
        // The window exists before the C++ object takes it over, so the control has to set itself
        // up on subclassing and never sees the creation messages.
        HWND hwnd = ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent.GetSafeHwnd(),
                                      (HMENU)(INT_PTR)id, NULL, NULL);
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(hwnd);
        // The window is looked up by its id, so controls that live together in one test need
        // different ids.
        ASSERT_TRUE(control.SubclassDlgItem(id, &parent));
    }

    static COLORREF Pixel(CWnd& w, int x, int y)
    {
        // Forces a pending paint through first; otherwise the pixel would still show the previous
        // state.
        w.UpdateWindow();
        HDC dc = ::GetDC(w.GetSafeHwnd());
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(w.GetSafeHwnd(), dc);
        return c;
    }
};

TEST_F(ThemedButtons, ClicksAndKeysSendOneCommandEachAndThePressShows)
{
    CXButtonXP button;
    Make(button, u"Button", u"Go", BS_PUSHBUTTON, IDC_PUSH, 10, 10);
    // Subclassing has replaced the push-button type the window was created with.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    // Every look is sampled at this same point, half-way across the 80 by 24 button and 4 pixels
    // down, so the colours can be compared directly.
    COLORREF normal = Pixel(button, 40, 4);

    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    COLORREF down = Pixel(button, 40, 4);
    EXPECT_NE(down, normal);  // pressed looks pressed
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(parent.Count(WM_COMMAND), 1);
    ASSERT_FALSE(parent.sent.empty());
    // The id is in the low word and the notification in the high one; BN_CLICKED is 0, so the
    // value is plainly 313.
    EXPECT_EQ(parent.sent.back().wParam, MAKEWPARAM(IDC_PUSH, BN_CLICKED));
    EXPECT_EQ(Pixel(button, 40, 4), normal);

    // Enter clicks at once; its release ends the press, so the next mouse
    // click is one command, not two.
    button.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    button.SendMessage(WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(parent.Count(WM_COMMAND), 2);
    // The command has gone out, yet the button looks pressed until the key comes up.
    EXPECT_EQ(Pixel(button, 40, 4), down);
    button.SendMessage(WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(Pixel(button, 40, 4), normal);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(parent.Count(WM_COMMAND), 3);

    // Space clicks on its release.
    button.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    button.SendMessage(WM_CHAR, VK_SPACE, 0);
    // Still 3: pressing Space sends nothing yet.
    EXPECT_EQ(parent.Count(WM_COMMAND), 3);
    button.SendMessage(WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(parent.Count(WM_COMMAND), 4);

    // A double click counts as a second click.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    // Windows sends WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN. If it did not press
    // the button, the release after it would not click and the count would stop at 5.
    EXPECT_EQ(parent.Count(WM_COMMAND), 6);

    // Hot while the mouse is over it.
    button.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    COLORREF hot = Pixel(button, 40, 4);
    EXPECT_NE(hot, normal);
    // Sent by hand, so the test does not depend on where the real pointer is.
    button.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Pixel(button, 40, 4), normal);

    // The screen shows the button where it is.
    POINT onScreen{40, 4};
    ::ClientToScreen(button.GetSafeHwnd(), &onScreen);
    // The DC of the whole screen takes screen coordinates, hence the conversion above.
    HDC screen = ::GetDC(NULL);
    EXPECT_EQ(::GetPixel(screen, onScreen.x, onScreen.y), normal);
    ::ReleaseDC(NULL, screen);
}

TEST_F(ThemedButtons, DefaultPushButtonKeepsItsDialogCodes)
{
    CXButtonXP ok;
    Make(ok, u"Button", u"OK", BS_DEFPUSHBUTTON, IDC_DEFAULT, 10, 10);
    EXPECT_EQ(ok.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    // WM_GETDLGCODE carries the key message being asked about in lParam, and the button's answer
    // depends on it.
    MSG tab{}, enter{};
    tab.hwnd = enter.hwnd = ok.GetSafeHwnd();
    tab.message = enter.message = WM_KEYDOWN;
    tab.wParam = VK_TAB;
    enter.wParam = VK_RETURN;
    EXPECT_EQ(ok.SendMessage(WM_GETDLGCODE, 0, (LPARAM)&enter), LRESULT(DLGC_WANTALLKEYS | DLGC_DEFPUSHBUTTON));
    // For Tab the button does not claim the key, so the dialog can still use it to move the focus.
    EXPECT_EQ(ok.SendMessage(WM_GETDLGCODE, VK_TAB, (LPARAM)&tab), LRESULT(DLGC_DEFPUSHBUTTON));
    // The dialog manager moving the default away: still owner-drawn.
    ok.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // The type bits hold one value at a time, so an owner-drawn button cannot also carry
    // BS_DEFPUSHBUTTON there. Whether it is the default shows only in its dialog code, which
    // BM_SETSTYLE must still change.
    EXPECT_EQ(ok.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    EXPECT_EQ(ok.SendMessage(WM_GETDLGCODE, 0, (LPARAM)&enter), LRESULT(DLGC_WANTALLKEYS | DLGC_UNDEFPUSHBUTTON));
    ok.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(ok.SendMessage(WM_GETDLGCODE, 0, (LPARAM)&enter), LRESULT(DLGC_WANTALLKEYS | DLGC_DEFPUSHBUTTON));

    CXButtonXP radio;
    Make(radio, u"Button", u"One", BS_AUTORADIOBUTTON, IDC_TOGGLE, 100, 10);
    // A radio button claims Enter as well but reports neither of the push-button codes.
    EXPECT_EQ(radio.SendMessage(WM_GETDLGCODE, 0, (LPARAM)&enter), LRESULT(DLGC_WANTALLKEYS | DLGC_RADIOBUTTON));
}

// A dialog whose two buttons are subclassed as it opens, and which counts OK commands.
class CEnterDlg : public CDialog {
public:
    CEnterDlg() : CDialog(IDD_ENTER) {}
    CXButtonXP m_ok, m_other;
    int m_oks = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_ok.SubclassDlgItem(IDOK, this);
        m_other.SubclassDlgItem(IDC_PUSH, this);
        return TRUE;
    }
    // The base class is not called, since it would close the dialog; it stays open for the test to
    // check and destroy.
    void OnOK() override { ++m_oks; }
};

TEST(ThemedButtonsInADialog, OwnerDrawnDefaultButtonStillAnswersEnter)
{
    CEnterDlg dlg;
    // Modeless, so control returns here and the test can feed the key itself.
    ASSERT_TRUE(dlg.Create(IDD_ENTER));
    EXPECT_EQ(dlg.m_ok.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    CWnd* edit = dlg.GetDlgItem(IDC_UPDOWN);
    ASSERT_TRUE(edit);
    // Enter has to come from a control that is not a button, so that the dialog must find its
    // default button.
    edit->SetFocus();
    MSG enter{};
    enter.hwnd = edit->GetSafeHwnd();
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    // Hands the key to the dialog manager as a message loop would; it turns Enter into the default
    // button's command, which ends in OnOK.
    EXPECT_TRUE(IsDialogMessageW(dlg.GetSafeHwnd(), &enter));
    EXPECT_EQ(dlg.m_oks, 1);
    dlg.DestroyWindow();
}

TEST_F(ThemedButtons, ToggleDraggedOutBeforeReleaseKeepsItsState)
{
    CXButtonXP toggle;
    Make(toggle, u"Button", u"Wrap", BS_PUSHBUTTON, IDC_TOGGLE, 10, 10);
    toggle.SetToggle(TRUE);
    COLORREF off = Pixel(toggle, 40, 4);
    toggle.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    toggle.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    // The press switched it on and the release inside the button keeps that.
    EXPECT_TRUE(toggle.GetToggleState());
    COLORREF on = Pixel(toggle, 40, 4);
    EXPECT_NE(on, off);

    toggle.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // The state flips on the press already: on becomes off before any release.
    EXPECT_FALSE(toggle.GetToggleState());
    toggle.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(300, 5));
    toggle.SendMessage(WM_LBUTTONUP, 0, At(300, 5));
    // x = 300 lies outside the 80 pixel wide button, so the release takes the flip back and the
    // toggle is on again.
    EXPECT_TRUE(toggle.GetToggleState());
    EXPECT_EQ(Pixel(toggle, 40, 4), on);

    toggle.SendMessage(WM_CHAR, VK_SPACE, 0);  // keys switch it too
    EXPECT_FALSE(toggle.GetToggleState());
}

TEST_F(ThemedButtons, DropDownAndUpDownOnlyNotifyTheDialog)
{
    CXButtonXPDropDown drop;
    Make(drop, u"Button", u"", BS_PUSHBUTTON, IDC_DROPDOWN, 10, 10, 14, 20);
    drop.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
    drop.SendMessage(WM_LBUTTONUP, 0, At(3, 3));
    // An exact size, so an ordinary click command besides the notification would fail here; it
    // also guards the indexing below.
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].message, UINT(WM_USER + 1));
    EXPECT_EQ(parent.sent[0].wParam, 0u);
    EXPECT_EQ(parent.sent[0].lParam, 0);

    CEditUpDown edit;
    Make(edit, u"Edit", u"find", ES_AUTOHSCROLL, IDC_UPDOWN, 50, 10, 100, 20);
    parent.sent.clear();
    edit.SendMessage(WM_KEYDOWN, VK_UP, 0);
    edit.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    edit.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    // Three keys went in and two came out: Left is not reported.
    ASSERT_EQ(parent.sent.size(), 2u);
    EXPECT_EQ(parent.sent[0].message, UINT(WM_USER + 1));
    EXPECT_EQ(parent.sent[1].message, UINT(WM_USER + 2));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, u"find");
}

// A 16 by 16 icon of one colour.
HICON SolidIcon(COLORREF c)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 16;
    // A negative height means the rows run from the top down.
    bmi.bmiHeader.biHeight = -16;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<DWORD*>(bits);
    // 256 is 16 times 16 pixels. A COLORREF keeps red in its lowest byte while the bitmap wants it
    // above green and blue, so the channels are reordered under an opaque alpha: RGB(255, 0, 0),
    // stored as 0x000000FF, becomes 0xFFFF0000.
    for (int i = 0; i < 256; ++i)
        px[i] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // The icon holds its own copies of both bitmaps, so these are deleted here. The icon itself
    // belongs to the caller until it is given to a button.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

TEST_F(ThemedButtons, IconsAreOwnedAndDrawn)
{
    CXButtonXP button;
    Make(button, u"Button", u"", BS_PUSHBUTTON, IDC_PUSH, 10, 10, 40, 30);
    HICON first = SolidIcon(RGB(255, 0, 0)), second = SolidIcon(RGB(0, 0, 255));
    button.SetIconHandle(first);
    // (20, 15) is the middle of the 40 by 30 button, well inside a centred 16 by 16 icon.
    EXPECT_EQ(Pixel(button, 20, 15), RGB(255, 0, 0));  // centred without text
    button.SetIconHandle(second, 2);
    EXPECT_FALSE(DestroyIcon(first));  // replaced: destroyed already
    EXPECT_EQ(Pixel(button, 20, 15), RGB(0, 0, 255));
    ICONINFO info{};
    // Succeeds only on a live handle, so the button has not destroyed its current icon. The call
    // creates two bitmaps that the caller must delete.
    ASSERT_TRUE(GetIconInfo(second, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    button.EnableWindow(FALSE);  // a disabled icon is greyed
    EXPECT_EQ(Pixel(button, 20, 15), COLORREF(GetSysColor(COLOR_3DSHADOW)));
    button.EnableWindow(TRUE);

    // From the resource module, at its own size, centred.
    button.SetIconFromResource(IDI_GO);
    EXPECT_FALSE(DestroyIcon(second));
    // Two neighbouring pixels of different colours pin the position down: an icon drawn one row
    // higher or lower would fail.
    EXPECT_EQ(Pixel(button, 19, 14), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(button, 19, 15), RGB(0, 0, 255));
}

TEST_F(ThemedButtons, ThemedOrClassicAndDisabledDrawsDisabled)
{
    CXThemeHelper helper;
    // Without the theme library the first button would draw the classic way and the comparison
    // below would mean nothing.
    ASSERT_TRUE(helper.IsThemeLibAvailable());
    CXButtonXP themed;
    Make(themed, u"Button", u"", BS_PUSHBUTTON, IDC_PUSH, 10, 10);
    // The button has no text, so its middle shows the bare face.
    COLORREF face = Pixel(themed, 40, 12);
    EXPECT_NE(face, COLORREF(GetSysColor(COLOR_BTNFACE)));
    themed.EnableWindow(FALSE);
    EXPECT_EQ(Pixel(themed, 40, 12), RGB(244, 244, 244));  // the theme's disabled face

    // With themes off every button draws the classic way.
    setenv("KESTREL_THEMES", "off", 1);
    // Created after the variable is set, so that it comes up with themes off.
    CXButtonXP classic;
    Make(classic, u"Button", u"", BS_PUSHBUTTON, IDC_DEFAULT, 100, 10);
    EXPECT_EQ(Pixel(classic, 40, 12), COLORREF(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Pixel(classic, 0, 0), COLORREF(GetSysColor(COLOR_3DHILIGHT)));
    classic.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));  // pressed, and focused by the click
    // The focused press puts a black frame on the outermost pixels, which moves the sunken edge's
    // shadow one pixel inwards to (1, 1).
    EXPECT_EQ(Pixel(classic, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(classic, 1, 1), COLORREF(GetSysColor(COLOR_BTNSHADOW)));
    classic.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    // The setting holds for the whole process, so it is removed for the tests that follow.
    unsetenv("KESTREL_THEMES");
}

TEST(ImageList, MadeFromABitmapUsesItsHeight)
{
    CImageList list;
    // The caller gives only the image width, 2. The height of 3 checked below can only come from
    // the bitmap, and the count of 3 from its width.
    ASSERT_TRUE(CreateImageListFromBitmap(list, IDB_STRIP, 2, 1, RGB(255, 255, 255), ILC_COLOR24));
    EXPECT_EQ(list.GetImageCount(), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 3);
    CImageList none;
    // No bitmap is expected under the next id, so the call must report failure.
    EXPECT_FALSE(CreateImageListFromBitmap(none, IDB_STRIP + 1, 2, 1, RGB(255, 255, 255), ILC_COLOR24));
}

}  // namespace
