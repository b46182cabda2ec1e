// Dialogs made from the templates of UserTest.rc: controls, dialog units,
// tab order, the default button, modal loops answered through the responder
// and driven by real key input, and modeless dialogs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kestrel/responder.h"
#include "kestrel/user_dialog.h"
#include "kestrel/utf.h"
#include "UserTestIds.h"
#include "UserTestSupport.h"

using namespace usertest;
using kestrel::Responder;

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Responder::Instance().Clear();
        owner_ = CreateWindowExW(0, RecordingClass(), u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner_);
        Responder::Instance().Clear();
        Responder::Instance().SetAnswerer(nullptr);
    }
    HWND owner_ = nullptr;
};

RECT ChildRect(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::u16string TextOf(HWND w)
{
    WCHAR buf[256];
    GetWindowTextW(w, buf, 256);
    return buf;
}

std::u16string Text(HWND dlg, int id)
{
    WCHAR buf[256];
    GetDlgItemTextW(dlg, id, buf, 256);
    return buf;
}

// What a dialog procedure saw, for the checks after the modal loop.
struct DialogSeen {
    HWND dlg = nullptr;
    HWND owner = nullptr;
    LPARAM param = 0;
    bool ownerEnabledAtInit = true;
    std::vector<int> tabOrder;
    int backFromFirst = 0;
    RECT name{}, list{}, client{};
    POINT clientOrigin{};
    LRESULT defId = 0;
    DWORD comboStyle = 0;
    int staticId = 0;
    std::vector<int> commands;
    std::u16string nameAtOk;
    UINT agreeAtOk = 0;
    bool ownerEnabledAtOk = true;
    HWND activeAtOk = nullptr;
    int focusAtOk = 0;
} g_seen;

INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        g_seen.dlg = dlg;
        g_seen.param = lParam;
        g_seen.ownerEnabledAtInit = IsWindowEnabled(g_seen.owner) != FALSE;
        HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
        for (HWND c = first; c;) {
            g_seen.tabOrder.push_back(GetDlgCtrlID(c));
            c = GetNextDlgTabItem(dlg, c, FALSE);
            if (c == first)
                break;
        }
        g_seen.backFromFirst = GetDlgCtrlID(GetNextDlgTabItem(dlg, first, TRUE));
        g_seen.name = ChildRect(dlg, IDC_NAME);
        g_seen.list = ChildRect(dlg, IDC_LIST);
        GetClientRect(dlg, &g_seen.client);
        g_seen.clientOrigin = {0, 0};
        ClientToScreen(dlg, &g_seen.clientOrigin);
        g_seen.defId = SendMessageW(dlg, DM_GETDEFID, 0, 0);
        g_seen.comboStyle = static_cast<DWORD>(GetWindowLongW(GetDlgItem(dlg, IDC_COMBO), GWL_STYLE));
        HWND label = GetWindow(dlg, GW_CHILD);
        g_seen.staticId = GetDlgCtrlID(label);
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            g_seen.commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            g_seen.nameAtOk = Text(dlg, IDC_NAME);
            g_seen.agreeAtOk = IsDlgButtonChecked(dlg, IDC_AGREE);
            g_seen.ownerEnabledAtOk = IsWindowEnabled(g_seen.owner) != FALSE;
            g_seen.activeAtOk = GetActiveWindow();
            g_seen.focusAtOk = GetDlgCtrlID(GetFocus());
            EndDialog(dlg, LOWORD(wParam) == IDOK ? 42 : IDCANCEL);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void Key(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(in));
}

void Press(WORD vk)
{
    Key(vk, false);
    Key(vk, true);
}

}  // namespace

TEST_F(DialogTest, ModalTemplateGivesControlsUnitsTabOrderAndResult)
{
    g_seen = DialogSeen();
    g_seen.owner = owner_;
    Responder::Instance().QueueAnswer("dialog", kestrel::Answer{IDOK, u"1001=Ada"});
    INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, OptionsProc, 77);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(g_seen.param, 77);

    // 8-point dialog units are 6 by 13 pixels: x * 6 / 4, y * 13 / 8.
    EXPECT_EQ(g_seen.client.right, 300);
    EXPECT_EQ(g_seen.client.bottom, 195);
    RECT name{68, 16, 68 + 150, 16 + 23};
    EXPECT_EQ(g_seen.name.left, name.left);
    EXPECT_EQ(g_seen.name.top, name.top);
    EXPECT_EQ(g_seen.name.right, name.right);
    EXPECT_EQ(g_seen.name.bottom, name.bottom);
    EXPECT_EQ(g_seen.list.right - g_seen.list.left, 120);
    // The template's place counts from the owner's client corner.
    POINT ownerClient{0, 0};
    ClientToScreen(owner_, &ownerClient);
    EXPECT_EQ(g_seen.clientOrigin.x, ownerClient.x + 15);
    EXPECT_EQ(g_seen.clientOrigin.y, ownerClient.y + 33);

    // Tab stops in template order; NOT WS_TABSTOP left the combo box out;
    // the label kept IDC_STATIC's id.
    EXPECT_EQ(g_seen.tabOrder, (std::vector<int>{IDC_NAME, IDC_AGREE, IDC_FIRST, IDC_LIST, IDOK, IDCANCEL}));
    EXPECT_EQ(g_seen.backFromFirst, IDCANCEL);
    EXPECT_EQ(g_seen.comboStyle & WS_TABSTOP, 0u);
    EXPECT_EQ(g_seen.comboStyle & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(g_seen.staticId, -1);  // DIALOGEX ids are 32 bits
    EXPECT_EQ(g_seen.defId, MAKELRESULT(IDOK, DC_HASDEFID));

    // The answer filled the edit box and pressed OK while the owner was
    // disabled and the dialog active; afterwards the owner is back.
    EXPECT_FALSE(g_seen.ownerEnabledAtInit);
    EXPECT_FALSE(g_seen.ownerEnabledAtOk);
    EXPECT_EQ(g_seen.activeAtOk, g_seen.dlg);
    EXPECT_EQ(g_seen.nameAtOk, u"Ada");
    EXPECT_EQ(g_seen.commands, (std::vector<int>{IDOK}));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindow(g_seen.dlg));
    EXPECT_EQ(GetActiveWindow(), owner_);

    auto records = Responder::Instance().Records("dialog");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].prompt.text, u"#100");
    EXPECT_EQ(records[0].prompt.caption, u"Options");
    EXPECT_EQ(records[0].prompt.owner, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner_)));
    EXPECT_TRUE(records[0].scripted);
}

TEST_F(DialogTest, KeysTypedIntoAModalDialogMoveFocusToggleAndPressTheDefault)
{
    g_seen = DialogSeen();
    g_seen.owner = owner_;
    // The person: Tab to the check box, Space toggles it, Enter presses the
    // default button; the loop then waits for the dialog to end itself.
    int asked = 0;
    Responder::Instance().SetAnswerer([&](const kestrel::Prompt& p) -> std::optional<kestrel::Answer> {
        if (p.kind != "dialog" || asked++)
            return std::nullopt;
        EXPECT_EQ(kestrel::CurrentModalDialog(), g_seen.dlg);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);
        for (char16_t c : std::u16string(u"BO"))
            Press(static_cast<WORD>(c));
        Press(VK_TAB);
        Key(VK_SPACE, false);
        Key(VK_SPACE, true);
        Press(VK_RETURN);
        return kestrel::Answer{0, {}};
    });
    INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, OptionsProc, 0);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g_seen.nameAtOk, u"bo");
    EXPECT_EQ(g_seen.agreeAtOk, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(g_seen.focusAtOk, IDC_AGREE);
    // The check box told its click before Enter reached the default button.
    EXPECT_EQ(g_seen.commands, (std::vector<int>{IDC_AGREE, IDOK}));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, EscapeAndTheDefaultAnswerCancel)
{
    g_seen = DialogSeen();
    g_seen.owner = owner_;
    Responder::Instance().SetAnswerer([](const kestrel::Prompt&) -> std::optional<kestrel::Answer> {
        Press(VK_ESCAPE);
        return kestrel::Answer{0, {}};
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, OptionsProc, 0), IDCANCEL);
    EXPECT_EQ(g_seen.commands, (std::vector<int>{IDCANCEL}));

    // Nobody answers: Escape is the default.
    Responder::Instance().SetAnswerer(nullptr);
    g_seen.commands.clear();
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, OptionsProc, 0), IDCANCEL);
    EXPECT_FALSE(Responder::Instance().Records("dialog").back().scripted);

    // A dialog that ignores Cancel is still ended, with IDCANCEL.
    auto ignoring = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG || msg == WM_COMMAND; };
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, ignoring, 0), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner_));

    // No such template, no such owner.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner_, OptionsProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), reinterpret_cast<HWND>(0x7654321), OptionsProc, 0),
              -1);
}

namespace {

std::vector<int> g_plainCommands;

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        g_plainCommands.push_back(LOWORD(wParam));
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

UINT ButtonType(HWND dlg, int id) { return static_cast<UINT>(GetWindowLongW(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK; }

bool Enter(HWND dlg)
{
    MSG m{};
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = VK_RETURN;
    m.lParam = 1 | (0x1C << 16);
    return IsDialogMessageW(dlg, &m) != FALSE;
}

}  // namespace

TEST_F(DialogTest, ModelessDialogFollowsTheFocusWithItsDefaultButton)
{
    g_plainCommands.clear();
    // The template names a class of the program's own: it must exist.
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_PLAIN), owner_, PlainProc, 0), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"KestrelTestCustom";
    static ATOM custom = RegisterClassW(&wc);
    ASSERT_NE(custom, 0);
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_PLAIN), owner_, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND mine = GetDlgItem(dlg, IDC_CUSTOM);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(TextOf(mine), u"custom");
    EXPECT_EQ(GetWindowLongW(mine, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetWindowLongW(mine, GWL_STYLE) & (WS_BORDER | WS_CHILD | WS_VISIBLE),
              static_cast<LONG>(WS_BORDER | WS_CHILD | WS_VISIBLE));
    // The icon control: a static with SS_ICON, its resource id as title.
    HWND icon = GetWindow(mine, GW_HWNDNEXT);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetWindowLongW(icon, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
    EXPECT_EQ(GetDlgCtrlID(icon), 0xFFFF);  // DIALOG ids are 16 bits
    EXPECT_TRUE(IsWindowEnabled(owner_));  // modeless: the owner stays usable
    EXPECT_FALSE(IsWindowVisible(dlg));
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);

    // A DIALOG template in a 10-point font: units of 8 by 16 pixels.
    RECT name = ChildRect(dlg, IDC_NAME);
    EXPECT_EQ(name.left, 16);
    EXPECT_EQ(name.top, 16);
    EXPECT_EQ(name.right - name.left, 200);
    EXPECT_EQ(name.bottom - name.top, 24);
    // DS_CENTER: centred on the owner.
    RECT d, o;
    GetWindowRect(dlg, &d);
    GetWindowRect(owner_, &o);
    EXPECT_LE(std::abs((d.left + d.right) - (o.left + o.right)), 1);
    EXPECT_LE(std::abs((d.top + d.bottom) - (o.top + o.bottom)), 1);

    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);
    EXPECT_TRUE(Enter(dlg));
    EXPECT_EQ(g_plainCommands.back(), IDOK);

    // A push button with the focus is the default; OK gets it back after.
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_APPLY)), TRUE);
    EXPECT_EQ(ButtonType(dlg, IDC_APPLY), static_cast<UINT>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(ButtonType(dlg, IDOK), static_cast<UINT>(BS_PUSHBUTTON));
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    EXPECT_TRUE(Enter(dlg));
    EXPECT_EQ(g_plainCommands.back(), IDC_APPLY);

    // Forward from Apply: OK, then (Cancel is no tab stop) the edit box.
    SendMessageW(dlg, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    EXPECT_EQ(ButtonType(dlg, IDC_APPLY), static_cast<UINT>(BS_PUSHBUTTON));
    SetDlgItemTextW(dlg, IDC_NAME, u"abc");
    SendMessageW(dlg, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);
    EXPECT_EQ(ButtonType(dlg, IDOK), static_cast<UINT>(BS_DEFPUSHBUTTON));
    DWORD a = 9, b = 9;
    SendDlgItemMessageW(dlg, IDC_NAME, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);  // an edit box reached by the keyboard selects its text
    EXPECT_EQ(b, 3u);

    // DM_SETDEFID moves the default look.
    SendMessageW(dlg, DM_SETDEFID, IDC_APPLY, 0);
    EXPECT_EQ(ButtonType(dlg, IDC_APPLY), static_cast<UINT>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(ButtonType(dlg, IDOK), static_cast<UINT>(BS_PUSHBUTTON));
    EXPECT_TRUE(Enter(dlg));
    EXPECT_EQ(g_plainCommands.back(), IDC_APPLY);

    // WM_CLOSE asks for Cancel; EndDialog only hides a modeless dialog.
    SendMessageW(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return !g_plainCommands.empty() && g_plainCommands.back() == IDCANCEL; }));
    EXPECT_TRUE(EndDialog(dlg, 5));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(IsWindowVisible(dlg));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ItemHelpersAndTemplatesInMemory)
{
    // A DIALOG template built by hand: one edit box and a default button.
    alignas(4) WORD t[64] = {};
    size_t n = 0;
    auto dword = [&](DWORD v) {
        t[n++] = LOWORD(v);
        t[n++] = HIWORD(v);
    };
    dword(WS_POPUP | WS_CAPTION);
    dword(0);
    t[n++] = 2;  // items
    t[n++] = 0;
    t[n++] = 0;
    t[n++] = 100;
    t[n++] = 50;
    t[n++] = 0;  // menu
    t[n++] = 0;  // class
    t[n++] = u'T';
    t[n++] = 0;
    auto item = [&](DWORD style, WORD id, WORD atom) {
        if (n % 2)
            ++n;
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        t[n++] = 4;
        t[n++] = 4;
        t[n++] = 40;
        t[n++] = 12;
        t[n++] = id;
        t[n++] = 0xFFFF;
        t[n++] = atom;
        t[n++] = 0;  // no title
        t[n++] = 0;  // no data
    };
    item(WS_TABSTOP, 7, 0x81);
    item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 0x80);
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(t), owner_, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    // No font: the system font's 8 by 16 units.
    RECT r{4, 4, 44, 16};
    EXPECT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.right, 88);
    EXPECT_EQ(r.bottom, 32);

    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    } cases[] = {
        {u"42", FALSE, 42, TRUE},     {u" -17 ", TRUE, static_cast<UINT>(-17), TRUE},
        {u"-17", FALSE, 0, FALSE},    {u"12x", TRUE, 0, FALSE},
        {u"", TRUE, 0, FALSE},        {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE},
    };
    for (auto& c : cases) {
        SetDlgItemTextW(dlg, 7, c.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 7, &ok, c.isSigned), c.value) << kestrel::ToUtf8(c.text);
        EXPECT_EQ(ok, c.ok) << kestrel::ToUtf8(c.text);
    }
    SetDlgItemInt(dlg, 7, static_cast<UINT>(-5), TRUE);
    EXPECT_EQ(Text(dlg, 7), u"-5");
    EXPECT_FALSE(SetDlgItemTextW(dlg, 99, u"x"));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, MnemonicsFocusLabelledControlsAndPressButtons)
{
    g_plainCommands.clear();
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), owner_, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    auto sys = [&](char16_t c) {
        MSG m{};
        m.hwnd = GetFocus();
        m.message = WM_SYSCHAR;
        m.wParam = c;
        m.lParam = 1 << 29;
        return IsDialogMessageW(dlg, &m) != FALSE;
    };
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDOK)), TRUE);
    EXPECT_TRUE(sys(u'n'));  // "&Name:" labels the edit box after it
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);
    EXPECT_TRUE(sys(u'A'));  // a check box takes the focus and toggles
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_AGREE);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_AGREE), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(sys(u'c'));  // a push button is pressed where the focus is
    EXPECT_EQ(g_plainCommands, (std::vector<int>{IDC_AGREE, IDCANCEL}));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_AGREE);
    // A plain letter is a mnemonic only where the focus takes no characters.
    MSG typed{};
    typed.hwnd = GetFocus();
    typed.message = WM_CHAR;
    typed.wParam = u'n';
    EXPECT_TRUE(IsDialogMessageW(dlg, &typed));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);
    typed.hwnd = GetFocus();
    typed.wParam = u'a';
    IsDialogMessageW(dlg, &typed);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME);  // typed into the edit box instead
    EXPECT_EQ(Text(dlg, IDC_NAME), u"a");
    DestroyWindow(dlg);
}
