// The basic controls: their state and the notifications their parent hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UserTestSupport.h"

using namespace usertest;

namespace {

// One message the parent heard. A flat record lets tests compare whole sequences, and the meaning
// of code follows msg: for WM_CTLCOLOR* it repeats the message, for scrolling it is the SB_
// request, and for WM_DELETEITEM the item data cut to a UINT.
struct Note {
    UINT msg;
    int id;
    UINT code;  // the notification code; for WM_DRAWITEM the item state
    HWND from;
};

// Kept in order of arrival. It is global because the window procedure is a plain callback with no
// link to the fixture, so it outlives a test and must be cleared before a step whose notes are
// compared.
std::vector<Note> g_notes;
HBRUSH g_brush = nullptr;  // what the parent answers WM_CTLCOLOR* with

// Records first and answers second. Messages outside these cases get the default handling and
// leave no note.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_COMMAND:
        // The low word of w is the control id and the high word the notification code; l carries
        // the control's window.
        g_notes.push_back({m, LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l)});
        return 0;
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        // The structure belongs to the sender and is good only during the message, so its fields
        // are copied rather than the pointer kept.
        g_notes.push_back({m, static_cast<int>(d->CtlID), d->itemState, d->hwndItem});
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        g_notes.push_back({m, GetDlgCtrlID(reinterpret_cast<HWND>(l)), m, reinterpret_cast<HWND>(l)});
        // While g_brush is null this answers 0, so a control gets a colour only from the test that
        // sets the brush.
        return reinterpret_cast<LRESULT>(g_brush);
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll messages carry no control id, so it is looked up from the window in l. The high
        // word of w, a thumb position, is dropped.
        g_notes.push_back({m, GetDlgCtrlID(reinterpret_cast<HWND>(l)), LOWORD(w), reinterpret_cast<HWND>(l)});
        return 0;
    case WM_DELETEITEM: {
        auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(l);
        g_notes.push_back({m, static_cast<int>(d->CtlID), static_cast<UINT>(d->itemData), d->hwndItem});
        return TRUE;
    }
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window class name can be registered once per process, while SetUp runs before each
        // test. The static keeps the first result, so a failed registration stays 0 and stops
        // every later test at the assertion below.
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = u"KestrelControlParent";
            return RegisterClassW(&wc);
        }();
        ASSERT_NE(atom, 0);
        // A bare popup has no caption or border, so child coordinates start at screen position 40,
        // 40. It must be visible for painting and mouse input to reach its controls.
        parent_ = CreateWindowExW(0, u"KestrelControlParent", u"", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        // Injected keys go to the focus window of the active window, so the parent is activated
        // before any test sends input.
        SetActiveWindow(parent_);
        // Last in the set-up, so that notes from an earlier test or from creating the parent do
        // not count.
        g_notes.clear();
    }
    // Destroying the parent destroys its children too, which is why most tests leave their
    // controls alone.
    void TearDown() override { DestroyWindow(parent_); }

    // Creates a visible child of parent_. For a child window the menu argument holds its id,
    // widened through INT_PTR to pointer size. Controls made with the default place lie on top of
    // each other, which matters once the real mouse is used. The result is not checked here.
    HWND Make(const char16_t* cls, DWORD style, int id, const char16_t* text = u"", int x = 10, int y = 10,
              int w = 100, int h = 40)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Picks the codes of one control and one message, in order of arrival. Colour requests or
    // drawing that fall between two WM_COMMAND notes therefore do not disturb an expected
    // sequence.
    std::vector<UINT> Codes(int id, UINT msg = WM_COMMAND)
    {
        std::vector<UINT> out;
        for (auto& n : g_notes)
            if (n.msg == msg && n.id == id)
                out.push_back(n.code);
        return out;
    }

    HWND parent_ = nullptr;
};

// Handles everything now in the queue and returns without waiting. Input from SendInput arrives
// through the queue and has no effect on a control until this runs; messages sent with
// SendMessageW do not need it. TranslateMessage is what turns key presses into WM_CHAR.
void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Moves go through SetCursorPos, so x and y are plain screen pixels rather than the scaled units
// SendInput uses for absolute moves. They are ignored without MOUSEEVENTF_MOVE, and a button then
// acts where the pointer already is.
void Mouse(DWORD flags, int x = 0, int y = 0)
{
    if (flags & MOUSEEVENTF_MOVE)
        SetCursorPos(x, y);
    flags &= ~MOUSEEVENTF_MOVE;
    if (!flags)
        return;
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}

// Holds up to 255 characters and the closing null; longer text comes back cut.
std::u16string TextOf(HWND h)
{
    WCHAR buf[256];
    GetWindowTextW(h, buf, 256);
    return buf;
}

// Sends the characters straight to the window, so neither focus nor Pump is needed. Backspace and
// Enter are passed as \b and \r.
void Type(HWND h, const std::u16string& s)
{
    for (char16_t c : s)
        SendMessageW(h, WM_CHAR, c, 1);
}

}  // namespace

TEST_F(ControlsTest, ButtonsClickAndCheckByTheirType)
{
    struct Case {
        DWORD style;
        LRESULT dlgCode;
        // The check state expected after each click. Its length also sets how many clicks are made
        // and how many notifications must come, so the empty list of the group box tests its
        // dialog code alone.
        std::vector<UINT> checksAfterClicks;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, {0, 0}},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, {0}},
        {BS_CHECKBOX, DLGC_BUTTON, {0, 0}},  // not automatic: the parent decides
        {BS_AUTOCHECKBOX, DLGC_BUTTON, {1, 0, 1}},
        {BS_AUTO3STATE, DLGC_BUTTON, {1, 2, 0}},
        {BS_OWNERDRAW, DLGC_BUTTON, {0}},
        {BS_GROUPBOX, DLGC_STATIC, {}},
    };
    int id = 100;
    for (auto& c : cases) {
        // A fresh id per button, from 101 up, keeps the count below to this button's notes.
        HWND b = Make(u"Button", c.style, ++id, u"B");
        EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.dlgCode) << c.style;
        g_notes.clear();
        for (size_t k = 0; k < c.checksAfterClicks.size(); ++k) {
            SendMessageW(b, BM_CLICK, 0, 0);
            EXPECT_EQ(static_cast<UINT>(SendMessageW(b, BM_GETCHECK, 0, 0)), c.checksAfterClicks[k]) << c.style;
        }
        // Counts WM_COMMAND notes of any code, so an extra notification beside the click would
        // fail here.
        EXPECT_EQ(Codes(id).size(), c.checksAfterClicks.size()) << c.style;
        DestroyWindow(b);
    }

    // BM_SETCHECK: a two-state box takes "indeterminate" as checked.
    HWND two = Make(u"Button", BS_AUTOCHECKBOX, 120);
    HWND three = Make(u"Button", BS_3STATE, 121);
    SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    // The pushed state is separate from the check state: setting it leaves the indeterminate mark,
    // and BM_GETSTATE reports both bits together.
    SendMessageW(three, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageW(three, BM_GETSTATE, 0, 0), BST_INDETERMINATE | BST_PUSHED);
    // A disabled button does not click.
    EnableWindow(two, FALSE);
    g_notes.clear();
    SendMessageW(two, BM_CLICK, 0, 0);
    EXPECT_TRUE(g_notes.empty());

    // Automatic radio buttons of one group: one on, and it is the tab stop.
    HWND r1 = Make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 131, u"1", 10, 100);
    HWND r2 = Make(u"Button", BS_AUTORADIOBUTTON, 132, u"2", 10, 130);
    HWND r3 = Make(u"Button", BS_AUTORADIOBUTTON, 133, u"3", 10, 160);
    HWND next = Make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 134, u"other group", 10, 190);
    SendMessageW(next, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(r1, BM_CLICK, 0, 0);
    SendMessageW(r2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Checked before the clicks and still checked after them: clearing the others stops at the
    // group's edge.
    EXPECT_EQ(SendMessageW(next, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetWindowLongW(r2, GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
    EXPECT_EQ(GetWindowLongW(r1, GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(ControlsTest, OwnerDrawnButtonPressedByMouseAndKey)
{
    HWND b = Make(u"Button", BS_OWNERDRAW, 200, u"Go", 10, 10, 80, 30);
    // UpdateWindow sends the paint message directly, so the draw requests are recorded before the
    // next line without a Pump.
    UpdateWindow(parent_);
    UpdateWindow(b);
    auto draws = Codes(200, WM_DRAWITEM);
    ASSERT_FALSE(draws.empty());  // painting asks the owner to draw
    EXPECT_EQ(draws.back() & ODS_SELECTED, 0u);

    // Press inside, release inside: pressed look, then a click.
    g_notes.clear();
    // Mouse takes screen pixels, so the button's client origin is converted once and used for all
    // the moves below.
    POINT o{0, 0};
    ClientToScreen(b, &o);
    Mouse(MOUSEEVENTF_MOVE, o.x + 5, o.y + 5);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    // The capture keeps mouse messages coming to the button even when the pointer leaves it, which
    // the dragging step below relies on.
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Codes(200), (std::vector<UINT>{BN_CLICKED}));
    draws = Codes(200, WM_DRAWITEM);
    // Guards the index size() - 2 on the next line. The last two draws must be the pressed look
    // and then the released one.
    ASSERT_GE(draws.size(), 2u);
    EXPECT_NE(draws[draws.size() - 2] & ODS_SELECTED, 0u);
    EXPECT_EQ(draws.back() & ODS_SELECTED, 0u);
    EXPECT_NE(draws.back() & ODS_FOCUS, 0u);

    // A second press there at once is a double click, which an owner-drawn
    // button tells as such.
    g_notes.clear();
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_EQ(Codes(200), (std::vector<UINT>{BN_DOUBLECLICKED}));

    // Dragged out before the release: no click, not pushed.
    g_notes.clear();
    // Starts 15 pixels from the earlier presses, beyond the usual double-click distance, so this
    // counts as a new single press. The button is 80 wide, so the later move to 200 is well
    // outside.
    Mouse(MOUSEEVENTF_MOVE, o.x + 20, o.y + 5);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    // The press must be handled before the pointer moves on, or the button would not yet hold the
    // capture when it leaves.
    Pump();
    Mouse(MOUSEEVENTF_MOVE, o.x + 200, o.y + 5);
    Pump();
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);  // out: up again
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_TRUE(Codes(200).empty());
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);

    // Space presses and releases it from the keyboard.
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_SPACE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    g_notes.clear();
    // The button still has the focus from the mouse presses, so the keys reach it. Down and up go
    // in one call, in that order.
    SendInput(2, keys, sizeof(INPUT));
    Pump();
    EXPECT_EQ(Codes(200), (std::vector<UINT>{BN_CLICKED}));
}

TEST_F(ControlsTest, EditNotifiesChangesAsWindowsDoes)
{
    HWND e = Make(u"Edit", ES_AUTOHSCROLL, 300, u"seed");
    EXPECT_TRUE(g_notes.empty());  // the text it is made with is no change
    EXPECT_EQ(TextOf(e), u"seed");

    SetWindowTextW(e, u"abc");
    EXPECT_EQ(Codes(300), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    // Text set by the program is announced like typing but does not mark the box as modified.
    EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));

    g_notes.clear();
    SendMessageW(e, EM_SETSEL, 2, 1);  // either order; the caret is at the second
    DWORD a = 0, b = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_TRUE(g_notes.empty());
    // The selection from 1 to 2 covers the b of abc, and the typed character replaces it.
    Type(e, u"X");
    EXPECT_EQ(TextOf(e), u"aXc");
    EXPECT_EQ(Codes(300), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
    // The caret stands after the X, so the first backspace removes X and the second a.
    Type(e, u"\b\b");
    EXPECT_EQ(TextOf(e), u"c");
    // From 0 to -1 selects all the text.
    SendMessageW(e, EM_SETSEL, 0, -1);
    // TRUE makes the replacement undoable, which EM_UNDO below depends on.
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"new\r\nline"));
    EXPECT_EQ(TextOf(e), u"new");  // one line only
    EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
    SendMessageW(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"c");

    // The limit cuts typing short with EN_MAXTEXT and no change.
    SendMessageW(e, EM_LIMITTEXT, 2, 0);
    // The caret goes behind the c. Y brings the text to the limit of 2 with the usual pair of
    // notes, and Z would be the third character.
    SendMessageW(e, EM_SETSEL, 1, 1);
    g_notes.clear();
    Type(e, u"YZ");
    EXPECT_EQ(TextOf(e), u"cY");
    EXPECT_EQ(Codes(300), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));

    // Read-only and number-only boxes refuse what they do not take.
    HWND ro = Make(u"Edit", ES_READONLY, 301, u"fixed");
    HWND num = Make(u"Edit", ES_NUMBER, 302);
    g_notes.clear();
    Type(ro, u"x");
    Type(num, u"4a2");
    EXPECT_EQ(TextOf(ro), u"fixed");
    EXPECT_EQ(TextOf(num), u"42");
    EXPECT_TRUE(Codes(301).empty());
    // The digits 4 and 2 give an update and a change each; the refused letter gives neither.
    EXPECT_EQ(Codes(302).size(), 4u);

    // Lines of a multi-line box.
    HWND m = Make(u"Edit", ES_MULTILINE | ES_WANTRETURN, 303, u"one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(m, EM_LINEINDEX, 1, 0), 5);
    // Takes a character position, not a line number; 5 is the start of the second line.
    EXPECT_EQ(SendMessageW(m, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessageW(m, EM_LINEFROMCHAR, 11, 0), 2);
    EXPECT_EQ(SendMessageW(m, EM_LINEINDEX, 3, 0), -1);
    WCHAR line[8] = {};
    // The first element tells the control how many characters fit. EM_GETLINE adds no closing
    // null, so the string below is built from the returned length of 5.
    line[0] = 7;  // room, as EM_GETLINE wants it
    EXPECT_EQ(SendMessageW(m, EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::u16string(line, 5), u"three");
    // Enter at the end of the first line adds an empty line after it, making four.
    SendMessageW(m, EM_SETSEL, 3, 3);
    Type(m, u"\r");
    EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 4);

    // Cut and paste through the clipboard.
    SendMessageW(m, EM_SETSEL, 0, 3);
    SendMessageW(m, WM_CUT, 0, 0);
    SendMessageW(num, EM_SETSEL, 0, -1);
    SendMessageW(num, WM_PASTE, 0, 0);
    // ES_NUMBER filters typed characters, not pasted text, so the letters go in and replace 42.
    EXPECT_EQ(TextOf(num), u"one");
    // Cutting the word leaves its line break, so the first line is still there but empty.
    EXPECT_EQ(SendMessageW(m, EM_LINELENGTH, 0, 0), 0);
}

TEST_F(ControlsTest, ListBoxKeepsSortedItemsAndTellsWhatAPersonSelects)
{
    HWND l = Make(u"ListBox", LBS_SORT | LBS_NOTIFY, 400, u"", 10, 10, 120, 130);
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"pear")), 0);
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"apple")), 0);
    // LB_ADDSTRING returns the place the item got. Orange lands between apple and pear because
    // sorting ignores case; by character code its capital would put it first.
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Orange")), 1);
    // An index beyond the end is refused and adds nothing, so the count stays 3.
    EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 3);
    WCHAR buf[32];
    EXPECT_EQ(SendMessageW(l, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::u16string(buf), u"pear");
    EXPECT_EQ(SendMessageW(l, LB_GETTEXTLEN, 1, 0), 6);
    EXPECT_EQ(SendMessageW(l, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    // Put on Orange here and looked for again after a deletion, to show that the data moves with
    // its item.
    SendMessageW(l, LB_SETITEMDATA, 1, 0xBEEF);
    EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 1, 0), 0xBEEF);
    // Starting after -1 searches from the top. LB_FINDSTRING matches a beginning,
    // LB_FINDSTRINGEXACT the whole text; both ignore case.
    EXPECT_EQ(SendMessageW(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"or")), 1);
    EXPECT_EQ(SendMessageW(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"APPLE")), 0);
    EXPECT_EQ(SendMessageW(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"app")), LB_ERR);

    // The program's own choice is not announced; a person's is.
    g_notes.clear();
    EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Codes(400).empty());
    int h = static_cast<int>(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0));
    // One pixel into the third row, since two rows of height h lie above it: index 2.
    SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * h + 1));
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 2);
    SendMessageW(l, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
    SendMessageW(l, WM_KEYDOWN, VK_HOME, 0);
    // Home has already selected the first item, so the double click there adds LBN_DBLCLK but no
    // further LBN_SELCHANGE. The three changes come from the click, Up and Home.
    SendMessageW(l, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 1));
    EXPECT_EQ(Codes(400), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));

    // Returns how many items are left. Orange moves from index 1 to 0.
    EXPECT_EQ(SendMessageW(l, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);  // the selected one went
    EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 0, 0), 0xBEEF);
    // A selection count exists only for multiple-selection boxes; a single-selection one answers
    // with an error.
    EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), LB_ERR);

    // Several selected at once.
    HWND multi = Make(u"ListBox", LBS_MULTIPLESEL, 401, u"", 150, 10, 100, 100);
    for (auto* s : {u"a", u"b", u"c"})
        SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageW(multi, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"z")), 0);  // not sorted
    // The flag comes first and the index second. With z inserted at the top the order is z, a, b,
    // c, so 1 and 3 are a and c.
    SendMessageW(multi, LB_SETSEL, TRUE, 1);
    SendMessageW(multi, LB_SETSEL, TRUE, 3);
    int sel[4] = {};
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(sel)), 2);
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(sel[1], 3);
    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlsTest, ComboBoxesSelectEditAndDropDown)
{
    HWND list = Make(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 500, u"", 10, 10, 120, 100);
    for (auto* s : {u"beta", u"alpha", u"gamma"})
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Sorting gives alpha 0, beta 1, gamma 2, so the value belongs to gamma.
    SendMessageW(list, CB_SETITEMDATA, 2, 7);
    g_notes.clear();
    EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(TextOf(list), u"beta");
    EXPECT_TRUE(Codes(500).empty());
    // With the list closed an arrow key still changes the choice, and as a person's action it is
    // announced.
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(TextOf(list), u"gamma");
    EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, SendMessageW(list, CB_GETCURSEL, 0, 0), 0), 7);
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    // The first change is Down on the closed box. Then come opening, the change by Up, and Enter,
    // which accepts before the list closes.
    EXPECT_EQ(Codes(500), (std::vector<UINT>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(TextOf(list), u"beta");
    EXPECT_EQ(SendMessageW(list, CB_GETLBTEXTLEN, 5, 0), CB_ERR);

    // Its box is as tall as its field; the list drops below it and a click
    // there picks an item and closes it.
    RECT box;
    GetWindowRect(list, &box);
    // The height of 100 given to Make does not become the height of the closed box.
    EXPECT_EQ(box.bottom - box.top, 21);
    g_notes.clear();
    Mouse(MOUSEEVENTF_MOVE, box.left + 5, box.top + 5);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    ASSERT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped;
    SendMessageW(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    int h = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
    // Just below the box the list begins; two rows of height h and 3 pixels more reach the third
    // item, gamma.
    Mouse(MOUSEEVENTF_MOVE, box.left + 5, box.bottom + 2 * h + 3);  // the third item
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(TextOf(list), u"gamma");
    // The click on the field brings the focus first, as earlier keys were sent straight to the box
    // without focusing it.
    EXPECT_EQ(Codes(500), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    // Dropped again, a click elsewhere closes it and keeps the choice.
    g_notes.clear();
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    // Lands on the parent beside the box, outside both the field and the list.
    Mouse(MOUSEEVENTF_MOVE, box.right + 100, box.top);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(500), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(TextOf(list), u"gamma");

    // With an edit field: typing is told as the combo box's own change.
    HWND drop = Make(u"ComboBox", CBS_DROPDOWN, 501, u"", 150, 10, 120, 100);
    // The edit field is a child of the combo box with id 1001. Characters are sent to it, while
    // the notes are expected under the combo box's id.
    HWND edit = GetDlgItem(drop, 1001);
    ASSERT_NE(edit, nullptr);
    SendMessageW(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"red"));
    g_notes.clear();
    Type(edit, u"bl");
    EXPECT_EQ(TextOf(drop), u"bl");
    EXPECT_EQ(Codes(501), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    // The edit field's own window must not show through: every note names the combo box as sender.
    for (auto& n : g_notes)
        EXPECT_EQ(n.from, drop);
    g_notes.clear();
    SendMessageW(drop, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(TextOf(drop), u"red");
    EXPECT_TRUE(Codes(501).empty());
    SetFocus(drop);
    // Focus given to the combo box is handed on to its edit field, yet the parent hears of it
    // once.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Codes(501), (std::vector<UINT>{CBN_SETFOCUS}));
}

TEST_F(ControlsTest, StaticsTellClicksOnlyWhenAsked)
{
    HWND quiet = Make(u"Static", SS_LEFT, 600, u"label");
    HWND loud = Make(u"Static", SS_NOTIFY, 601, u"link", 10, 60);
    // HTTRANSPARENT lets mouse input fall through to the window beneath, so a real click would
    // miss this label.
    EXPECT_EQ(SendMessageW(quiet, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(quiet, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // Sent directly, past the hit test, to show that the label stays silent even when the message
    // reaches it.
    SendMessageW(quiet, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(loud, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(loud, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_TRUE(Codes(600).empty());
    EXPECT_EQ(Codes(601), (std::vector<UINT>{STN_CLICKED, STN_DBLCLK}));
    HICON icon = reinterpret_cast<HICON>(static_cast<uintptr_t>(0x1234));
    // Returns the icon held before, none here, so 0. The handle must come back unchanged below,
    // and the text stays.
    EXPECT_EQ(SendMessageW(loud, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageW(loud, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(TextOf(loud), u"link");
}

TEST_F(ControlsTest, ScrollBarsKeepTheirPositionWithinRangeAndPage)
{
    HWND bar = Make(u"ScrollBar", SBS_VERT, 800, u"", 300, 10, 16, 100);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    // The highest position is maximum - page + 1, here 99 - 10 + 1 = 90, so the 95 asked for is
    // cut to 90.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90);  // a page short of the end
    // Returns the previous position, not the new one; -5 itself is raised to the minimum of 0.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
    // A window's own bar is kept for it; the style shows it.
    SetScrollRange(parent_, SB_HORZ, 10, 20, FALSE);
    // The previous position is already 10 because setting the range lifted it to the minimum.
    // Without a page the limit is the maximum, so 50 becomes 20.
    EXPECT_EQ(SetScrollPos(parent_, SB_HORZ, 50, FALSE), 10);
    EXPECT_EQ(GetScrollPos(parent_, SB_HORZ), 20);
    EXPECT_TRUE(ShowScrollBar(parent_, SB_VERT, TRUE));
    EXPECT_EQ(GetWindowLongW(parent_, GWL_STYLE) & WS_VSCROLL, WS_VSCROLL);
    // Keys on the control ask the parent to scroll.
    g_notes.clear();
    SendMessageW(bar, WM_KEYDOWN, VK_DOWN, 0);
    // One key press gives two requests, the step and then the end of scrolling.
    EXPECT_EQ(Codes(800, WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);  // the parent moves it, not the key
}

#if __has_include(<wingdi.h>)
TEST_F(ControlsTest, ControlsAskTheirParentForColoursAndPaintWithThem)
{
    // One kind of control, the colour message it must send and whether the brush shows at the
    // sampled point. A read-only edit and a check box ask with the static message, not the one of
    // their class.
    struct Case {
        const char16_t* cls;
        DWORD style;
        UINT ctlColor;
        bool brushIsFace;  // a push button draws its own face over the brush
    } cases[] = {
        {u"Static", SS_LEFT, WM_CTLCOLORSTATIC, true},         {u"Edit", 0, WM_CTLCOLOREDIT, true},
        {u"Edit", ES_READONLY, WM_CTLCOLORSTATIC, true},       {u"Button", BS_PUSHBUTTON, WM_CTLCOLORBTN, false},
        {u"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC, true}, {u"ListBox", 0, WM_CTLCOLORLISTBOX, true},
    };
    // Must exist before the controls paint, as ParentProc hands it out on request. Pure red stands
    // apart from the usual system face colours.
    g_brush = CreateSolidBrush(RGB(255, 0, 0));
    int id = 700;
    for (auto& c : cases) {
        HWND w = Make(c.cls, c.style, ++id, u"", 10, 10, 60, 30);
        // Drops requests made while the control was created, so the count below belongs to the one
        // forced repaint.
        g_notes.clear();
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        auto asked = Codes(id, c.ctlColor);
        EXPECT_EQ(asked.size(), 1u) << id;
        // The parent's brush is what the control's face shows.
        HDC dc = GetDC(w);
        // In a control 60 by 30 this is the last column but one, at half height. There a push
        // button shows its frame's shadow edge and the others their background, and with empty
        // text no letter can cover the point.
        COLORREF face = GetPixel(dc, 58, 15) & 0xFFFFFF;
        if (c.brushIsFace)
            EXPECT_EQ(face, RGB(255, 0, 0)) << id;
        else
            EXPECT_EQ(face, GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF) << id;  // the frame's edge
        ReleaseDC(w, dc);
        DestroyWindow(w);
    }
    DeleteObject(g_brush);
    // Later tests share this global, so it must not keep a deleted handle for ParentProc to
    // return.
    g_brush = nullptr;
}
#endif
