// CKSTEditor on a "Scintilla" control of a dialog template: the language
// modes' lexers, colours and fonts, margins, text round trips, undo, the keys
// and the messages to the parent.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kestrel/scintilla_engine.h"

#include "KSTEditor.h"

#include "Harness.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"
#include "dialog_template.h"
#include "editor_fixture.h"

namespace {

using editor_test::EditorTest;
using editor_test::Wide;

// Colours of the program's look.
const COLORREF kRose = RGB(196, 72, 116);
const COLORREF kGrey = RGB(153, 153, 153);
const COLORREF kGreen = RGB(0, 153, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kPurple = RGB(175, 0, 175);
const COLORREF kTeal = RGB(0, 153, 153);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kPaleYellow = RGB(255, 255, 194);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// A text piece whose first byte must get the style and the colour.
struct Expect {
    // Looked up in the case's text by plain search, so it carries enough context to hit the wanted
    // byte: "b:" finds the class name in "a.b:hover", where "b" alone would leave the intent
    // unclear.
    const char *piece;
    int style;
    COLORREF fore;
    bool last = false;  // the piece's last occurrence rather than its first
};

struct ModeCase {
    const char *name;
    int mode;
    const char *text;
    std::vector<Expect> expects;
    // Expected for every style checked in the case and for the default style. The test passes
    // white to SetContent in each case, so a different value here means the mode brings its own
    // background.
    COLORREF background = kWhite;
};

// gtest finds this by argument-dependent lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const ModeCase &c, std::ostream *os) {
    *os << c.name;
}

// The mode number is also the lexer number that the test expects the control to report. The texts
// are UTF-8, and each one packs as many of its lexer's styles as possible into a short sample;
// changing a text can move the first occurrence of a piece to another place, so check the pieces
// along with it.
const ModeCase kModes[] = {
    {"text", 1, "var x = 1;", {{"var", 0, kBlack}, {"1", 0, kBlack}}},
    {"javascript",
     3,
     "var s = 'x'; // note\r\n/* c */ if (/re/.test(\"q\")) return 1.5;",
     {{"var", 5, kBlue}, {"'x'", 7, kPurple}, {"// note", 2, kGrey}, {"/* c */", 1, kGrey}, {"if", 5, kBlue},
      {"/re/", 14, kRose}, {"\"q\"", 6, kPurple}, {"return", 5, kBlue}, {"1.5", 4, kGreen}, {"s =", 11, kBlack}}},
    {"html",
     4,
     "<p class=\"a\" id=b onclick='c'>hi</p><!-- c --><blink>q</blink><b zz>r</b><script>var a=1; // z\n</script>",
     {{"<p", 1, kTeal}, {"class", 3, kTeal}, {"\"a\"", 6, kBlue}, {"b on", 19, kBlue}, {"'c'", 7, kBlue},
      {"hi", 0, kBlack}, {"<!--", 9, kGrey}, {"<blink", 2, kBlack}, {"zz", 4, kBlack}, {"var", 47, kBlue},
      {"1;", 45, kGreen}, {"// z", 43, kGrey}}},
    {"css",
     38,
     "a.b:hover, #i[href]{color:red !important; display:block; border-radius:2px; -ms-zoom:1; colour:x}"
     "/*c*/ @font-face{src:x} p{content:\"q\"; quotes:'r'}",
     {{"a.b", 1, kRose}, {"b:", 2, kRose}, {":hover", 5, kRose}, {"hover", 3, kBlue}, {"i[", 10, kRose},
      {"href", 16, kBlue}, {"color", 6, kBlue}, {"red", 8, kGreen}, {"important", 11, kRed},
      {"display", 15, kBlue}, {"border-radius", 17, kBlue}, {"-ms-zoom", 19, kBlue}, {"colour", 7, kRose},
      {"/*c*/", 9, kGrey}, {"font-face", 12, kRose}, {"\"q\"", 13, kPurple}, {"'r'", 14, kPurple}}},
    {"http_get",
     500,
     "GET /a HTTP/1.1\r\nHost: x\r\n\r\nHTTP/1.1 200 OK\r\nDate: d\r\nServer: s\r\n",
     {{"GET", 0, kRose}, {" /a", 1, kRose}, {" HTTP/1.1\r", 2, kRose}, {"Host", 3, kBlue}, {": x", 4, kGreen},
      {"HTTP/1.1 200", 6, kRose}, {" 200", 7, kRose}, {" OK", 8, kRose}, {"Date", 9, kBlue}, {": d", 10, kGreen},
      {"Server", 3, kBlue}, {": s", 4, kGreen}}},
    {"http_post",
     501,
     "POST / HTTP/1.1\r\nA: 1\r\n\r\nbody=1\r\n\r\nHTTP/1.1 302 Found\r\n",
     {{"POST", 0, kRose}, {"A", 3, kBlue}, {"body", 5, kTeal}, {"HTTP/1.1 302", 6, kRose}, {" Found", 8, kRose}}},
    {"name_colon_value", 502, "Host: a:b\r\nX: y", {{"Host", 0, kBlue}, {": a:b", 1, kGreen}, {"X", 0, kBlue}}},
    {"name_equals_value", 503, "a=1=2\nb=c", {{"a", 0, kBlue}, {"=1=2", 1, kGreen}, {"b", 0, kBlue}}},
    {"style_attribute",
     504,
     "color:red; margin-left:0",
     {{"color", 6, kBlue}, {":red", 5, kRose}, {"red", 8, kGreen}, {"margin-left", 6, kBlue}, {"0", 8, kGreen}}},
    {"tag_info",
     505,
     "DIV#main.box 300px \xC3\x97 20px\r\nPosition: x:10px y:40px",
     {{"DIV", 0, kPurple}, {"#main", 1, kGreen}, {".box", 2, kBlue}, {" 300", 3, kBlack}, {"px \xC3\x97", 4, kGrey},
      {"20px\r", 5, kBlack}, {"Position", 6, kRose}, {" x:", 7, kRose}, {"10", 8, kBlack}, {"px y", 9, kGrey},
      {"y:", 10, kRose}, {"40", 11, kBlack}, {"px", 12, kGrey, true}},
     kPaleYellow},
};

class LanguageModes : public EditorTest, public testing::WithParamInterface<ModeCase> {};

// Checks two links in turn: the lexer gives a byte the right style number, and the style has the
// right look. The look is read from the style that was actually found, so a wrong number is
// reported together with the colours it leads to.
TEST_P(LanguageModes, LexerStylesAndLook) {
    const ModeCase &c = GetParam();
    // The arguments after the mode make the editor read-only, drop the undo history and pass white
    // as the background.
    editor().SetContent(Wide(c.text).c_str(), c.mode, FALSE, TRUE, kWhite);
    EXPECT_EQ(Send(SCI_GETLEXER), c.mode);
    EXPECT_TRUE(Send(SCI_GETREADONLY));
    EXPECT_EQ(Text(), c.text);
    // Scintilla styles text lazily, as it is needed for painting, and this dialog is never shown.
    // The call styles from 0 to the end (-1) at once, so that SCI_GETSTYLEAT has something to
    // return.
    Send(SCI_COLOURISE, 0, -1);
    const std::string text = c.text;
    for (const Expect &e : c.expects) {
        // "px" occurs four times in the tag_info text. A search from the front stops at "300px",
        // style 4; the search from the back reaches the closing "40px", style 12.
        const size_t at = e.last ? text.rfind(e.piece) : text.find(e.piece);
        // Stops the case when the piece is not in the text, since npos must not be passed on as a
        // position.
        ASSERT_NE(at, std::string::npos) << e.piece;
        const int style = static_cast<int>(Send(SCI_GETSTYLEAT, at));
        EXPECT_EQ(style, e.style) << c.name << ": \"" << e.piece << "\" at " << at;
        EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETFORE, style)), e.fore) << "style " << style;
        EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETBACK, style)), c.background) << "style " << style;
        EXPECT_EQ(Font(style), "Courier New");
        EXPECT_EQ(Send(SCI_STYLEGETSIZE, style), 9);
        EXPECT_FALSE(Send(SCI_STYLEGETBOLD, style));
    }
    // The area after the text, and the line numbers.
    EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETBACK, STYLE_DEFAULT)), c.background);
    EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETFORE, STYLE_LINENUMBER)), RGB(146, 146, 180));
    EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETBACK, STYLE_LINENUMBER)), RGB(228, 228, 228));
    EXPECT_EQ(Font(STYLE_LINENUMBER), "Courier New");
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Editor, LanguageModes, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

// The counterpart to the explicit SCI_COLOURISE of the other tests: here painting alone has to
// bring the lexer to run.
TEST_F(EditorTest, AShownEditorIsStyledByItsPaint) {
    editor().SetContent(u"var a = 1; // one", 3, FALSE, TRUE, kWhite);
    ShowWindow(::GetParent(editor().m_hWnd), SW_SHOW);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Paint messages are handled only while this thread pumps its queue. The loop ends when the
    // styled end reaches the text length; the three-second limit keeps a missing paint from
    // hanging the run, and the checks below then fail instead.
    while (Send(SCI_GETENDSTYLED) < Send(SCI_GETLENGTH) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    EXPECT_EQ(Send(SCI_GETSTYLEAT, 0), 5);
    // Position 11 is the first slash: "var a = 1; " takes positions 0 to 10.
    EXPECT_EQ(Send(SCI_GETSTYLEAT, 11), 2);
}

// Mode -1 leaves the lexer alone but changes the look of the styles. After HTML content the HTML
// lexer therefore still divides the new text into tags and plain text, and each of the styles it
// hands out must be rose and bold.
TEST_F(EditorTest, MessageTextAfterHtmlIsRoseAndBold) {
    // Sets lexer 4 and its colours first, so that the second call has an earlier look to override.
    editor().SetContent(u"<b>bold</b> <!-- c -->", 4, FALSE, TRUE, kWhite);
    editor().SetContent(u"<i>note</i> // 1", -1, FALSE, TRUE, kWhite);
    EXPECT_EQ(Send(SCI_GETLEXER), 4);  // the lexer stays
    Send(SCI_COLOURISE, 0, -1);
    // Goes through every byte because the markup gives different parts different styles; one style
    // left with its HTML colour would show up here with its position.
    for (sptr_t pos = 0; pos < Send(SCI_GETLENGTH); pos++) {
        const int style = static_cast<int>(Send(SCI_GETSTYLEAT, pos));
        EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETFORE, style)), kRose) << pos;
        EXPECT_TRUE(Send(SCI_STYLEGETBOLD, style)) << pos;
        EXPECT_EQ(Font(style), "Courier New");
    }
}

TEST_F(EditorTest, TextRoundTripsOutsideLatin1) {
    // Has characters of one, two, three and four bytes in UTF-8, and the last kind is a surrogate
    // pair in UTF-16, so mixing up bytes, units and characters changes the result.
    const std::u16string text = u"Gr\u00fc\u00dfe \u2014 \u65e5\u672c\u8a9e \U0001F600\r\n\u0416z";
    editor().SetContent(text.c_str(), 1, TRUE, TRUE, kWhite);
    EXPECT_EQ(std::u16string(editor().GetTextW(100)), text);
    // At most count - 1 characters.
    EXPECT_EQ(std::u16string(editor().GetTextW(5)), text.substr(0, 4));
    // A count of 1 has room for the terminator only.
    EXPECT_EQ(std::u16string(editor().GetTextW(1)), u"");
    EXPECT_EQ(std::u16string(editor().GetTextW(INT_MAX)), text);  // no overflow of 4 * count
    // The window text is the same.
    CString windowText;
    editor().GetWindowText(windowText);
    EXPECT_EQ(std::u16string(windowText), text);
    // Searching wide text in the target.
    editor().SetTargetStart(0);
    editor().SetTargetEnd(editor().GetTextLength());
    // The length 3 counts UTF-16 units, but the result is a byte position: "Grüße" takes 1+1+2+2+1
    // = 7 bytes, the blank 1, the dash 3 and the second blank 1, together 12. Counted in UTF-16
    // units it would be 8.
    EXPECT_EQ(editor().SearchInTargetW(3, u"\u65e5\u672c\u8a9e"), 12);  // the bytes of "Grüße — "
}

// The margin for the numbers is as wide as an underscore plus the digits of the last line number,
// measured in the line number style. Margin 1 is the gap that takes its place when numbers are
// hidden.
TEST_F(EditorTest, LineNumberMarginFitsTheLineCount) {
    std::u16string nine;
    for (int i = 0; i < 8; i++)
        nine += u"line\r\n";
    // Eight line breaks and a last line without one make nine lines, so one digit is enough.
    nine += u"last";
    editor().SetContent(nine.c_str(), 1, TRUE, TRUE, kWhite);
    EXPECT_EQ(editor().GetLineCount(), 9);
    EXPECT_EQ(editor().GetMarginWidthN(0), editor().TextWidthW(STYLE_LINENUMBER, u"_9"));
    // Ties the measured width to the engine's fixed cell: "_9" is two characters, so two cells.
    EXPECT_EQ(editor().GetMarginWidthN(0), 2 * kestrel::kScintillaCellWidth);

    std::u16string many;
    for (int i = 0; i < 9999; i++)
        many += u"x\n";
    // 9999 line breaks leave an empty last line, number 10000. That has five digits, hence five
    // zeros after the underscore below.
    editor().SetContent(many.c_str(), 1, TRUE, TRUE, kWhite);
    EXPECT_EQ(editor().GetLineCount(), 10000);
    EXPECT_EQ(editor().GetMarginWidthN(0), editor().TextWidthW(STYLE_LINENUMBER, u"_00000"));

    // Drops what came before, so that the list at the end covers only the calls from here on.
    parentLog().clear();
    editor().ShowLineNumbers(FALSE);
    EXPECT_EQ(editor().GetMarginWidthN(0), 0);
    EXPECT_EQ(editor().GetMarginWidthN(1), 10);
    // New content works out the margin again, which must not bring hidden numbers back.
    editor().SetContent(nine.c_str(), 1, TRUE, TRUE, kWhite);
    EXPECT_EQ(editor().GetMarginWidthN(0), 0);  // hidden stays hidden
    editor().ShowLineNumbers(TRUE);
    EXPECT_EQ(editor().GetMarginWidthN(0), 32);
    EXPECT_EQ(editor().GetMarginWidthN(1), 0);
    editor().SetWordWrap(1);
    EXPECT_EQ(editor().GetWrapMode(), 1);
    // One message for each ShowLineNumbers call and one for SetWordWrap. The SetContent between
    // them reports nothing to the parent, or the list would be longer.
    EXPECT_EQ(ParentMessages(), (std::vector<UINT>{WM_KST_EDITOR_MARGINS, WM_KST_EDITOR_MARGINS, WM_KST_EDITOR_WRAP}));
}

TEST_F(EditorTest, InitializeSetsTheEditorUp) {
    // The reverse of SetUp's arguments: no line numbers, not editable, wrap mode 1. Recreate
    // empties the log before Initialize, so the messages checked below come from the set-up
    // itself.
    Recreate(FALSE, FALSE, 1);
    EXPECT_EQ(Send(SCI_GETCODEPAGE), SC_CP_UTF8);
    EXPECT_TRUE(Send(SCI_GETREADONLY));
    EXPECT_EQ(Send(SCI_GETWRAPMODE), 1);
    EXPECT_EQ(editor().GetMarginWidthN(0), 0);
    EXPECT_EQ(editor().GetMarginWidthN(1), 10);
    EXPECT_EQ(Send(SCI_GETMARGINMASKN, 1), 0x2000000);
    // The order counts: wrapping is reported before the margins.
    EXPECT_EQ(ParentMessages(), (std::vector<UINT>{WM_KST_EDITOR_WRAP, WM_KST_EDITOR_MARGINS}));
    // Read-only text is still set, and stays read-only.
    editor().SetContent(u"abc", 1, FALSE, TRUE, kWhite);
    EXPECT_EQ(Text(), "abc");
    // Scintilla refuses edits to a read-only document, so the direct replacement has no effect
    // while SetContent above did get its text in.
    Send(SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(Text(), "abc");
}

// The fourth argument of SetContent decides about the history: TRUE empties it, FALSE keeps the
// replacement itself as something that can be undone.
TEST_F(EditorTest, UndoSurvivesNewContentUnlessCleared) {
    editor().SetContent(u"first", 1, TRUE, TRUE, kWhite);
    EXPECT_FALSE(editor().CanUndo());
    editor().SetContent(u"second", 1, TRUE, FALSE, kWhite);
    ASSERT_TRUE(editor().CanUndo());
    // Replacing the text may be recorded as more than one step, so the loop undoes until nothing
    // is left rather than relying on a number.
    while (editor().CanUndo())
        editor().Undo();
    EXPECT_EQ(Text(), "first");
    EXPECT_TRUE(editor().CanRedo());
    // Discards the history even though redo steps are waiting from the loop above.
    editor().SetContent(u"third", 1, TRUE, TRUE, kWhite);
    EXPECT_FALSE(editor().CanUndo());
}

TEST_F(EditorTest, DefineStyleSetsOnlyWhatItIsGiven) {
    editor().DefineStyle(40, RGB(1, 2, 3), TRUE, RGB(4, 5, 6), 12, "Mono", TRUE);
    // With only a style and a text colour given, the background, size, face and weight from the
    // call before must stay.
    editor().DefineStyle(40, RGB(7, 8, 9));
    EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETFORE, 40)), RGB(7, 8, 9));
    EXPECT_EQ(static_cast<COLORREF>(Send(SCI_STYLEGETBACK, 40)), RGB(4, 5, 6));
    EXPECT_EQ(Send(SCI_STYLEGETSIZE, 40), 12);
    EXPECT_EQ(Font(40), "Mono");
    EXPECT_TRUE(Send(SCI_STYLEGETBOLD, 40));
    // An explicit FALSE for bold turns it off, whereas leaving the argument out, as above, keeps
    // the weight. The two must not be treated as the same.
    editor().DefineStyle(40, RGB(7, 8, 9), FALSE, 0, 0, nullptr, FALSE);
    EXPECT_FALSE(Send(SCI_STYLEGETBOLD, 40));
}

// The key messages are sent straight to the window, without a message loop to translate them. The
// test therefore supplies both the key press and the character Windows would derive from it: a
// line feed with Ctrl held, a carriage return without.
TEST_F(EditorTest, CtrlEnterInAnEditableEditorAsksTheParentToRun) {
    editor().SetContent(u"alert(1)\r\nalert('\u00e9')", 3, TRUE, TRUE, kWhite);
    // The caret matters for the second half: a plain Enter at 4 splits "alert" into "aler" and
    // "t".
    Send(SCI_GOTOPOS, 4);
    parentLog().clear();
    // The message itself does not say whether Ctrl is down, so the thread's key state has to be
    // set before it is sent.
    HoldControl(true);
    SendToEditor(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendToEditor(WM_CHAR, '\n', 0x001C0001);
    // Released before the first assertion that can leave the test, or a failure would let later
    // tests start with Ctrl held.
    HoldControl(false);
    ASSERT_EQ(ParentMessages(), std::vector<UINT>{WM_KST_EDITOR_RUN});
    EXPECT_EQ(runText(), u"alert(1)\r\nalert('\u00e9')");
    // The parent is told which editor asked by the address of the editor object, not by a window
    // handle.
    EXPECT_EQ(runEditor(), reinterpret_cast<LPARAM>(&editor()));
    EXPECT_EQ(Text(), "alert(1)\r\nalert('\xC3\xA9')");  // no line break added

    // Enter alone is a line break.
    parentLog().clear();
    SendToEditor(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendToEditor(WM_CHAR, '\r', 0x001C0001);
    EXPECT_TRUE(ParentMessages().empty());
    EXPECT_EQ(Text(), "aler\r\nt(1)\r\nalert('\xC3\xA9')");
}

// Read-only editors neither ask the parent to run nor take a line break. The direct messages and
// PreTranslateMessage are checked separately because SendMessage bypasses the latter.
TEST_F(EditorTest, CtrlEnterInAReadOnlyEditorDoesNothingSpecial) {
    editor().SetContent(u"text", 1, FALSE, TRUE, kWhite);
    parentLog().clear();
    HoldControl(true);
    SendToEditor(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendToEditor(WM_CHAR, '\n', 0x001C0001);
    // The same MSG is used twice, so the Ctrl state alone makes the difference between swallowed
    // and passed on.
    MSG msg{editor().m_hWnd, WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {0, 0}};
    // Inside modal dialogs the key is swallowed before it reaches the editor.
    EXPECT_TRUE(editor().PreTranslateMessage(&msg));
    HoldControl(false);
    EXPECT_FALSE(editor().PreTranslateMessage(&msg));
    EXPECT_TRUE(ParentMessages().empty());
    EXPECT_EQ(Text(), "text");
}

TEST_F(EditorTest, BothRoadsAndWideText) {
    CKSTEditor &e = editor();
    editor().SetContent(u"abc", 1, TRUE, TRUE, kWhite);
    // Same answers on both paths.
    EXPECT_EQ(e.GetTextLength(TRUE), 3);
    EXPECT_EQ(e.GetTextLength(FALSE), 3);
    // Text is added at the caret, so the caret goes to the end first.
    Send(SCI_GOTOPOS, 3);
    // The count is in UTF-16 units: of the five given, "d" and "é" are added, which makes three
    // bytes in the document.
    e.AddTextW(2, u"d\u00e9xyz");
    EXPECT_EQ(Text(), "abcd\xC3\xA9");
    e.SetTextW(u"");
    EXPECT_EQ(e.GetTextLength(), 0);
}

// The commands of the last popup menu shown, by id: its state flags.
struct MenuItem {
    bool grayed;
    bool checked;
};
// Rebuilds the menu from the text the responder recorded for it, one item to a line: optional
// indent, the id, then tab-separated fields that may include the flags. A line such as "
// 12<tab>Cut<tab>grayed" would give id 12, grayed and not checked. The map is empty when no menu
// was shown.
std::map<UINT, MenuItem> LastMenu() {
    std::map<UINT, MenuItem> items;
    const auto records = kestrel::Responder::Instance().Records("popupmenu");
    if (records.empty())
        return items;
    std::stringstream lines(kestrel::ToUtf8(records.back().prompt.text));
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        // Lines that do not start with a digit after the indent carry no command id and would make
        // stoul throw. The cast is there because isdigit is undefined for negative char values.
        if (start == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[start])))
            continue;
        items[static_cast<UINT>(std::stoul(line.substr(start)))] = {line.find("\tgrayed") != std::string::npos,
                                                                     line.find("\tchecked") != std::string::npos};
    }
    return items;
}

// The ids come out in ascending order, as the map keeps them, so the lists they are compared with
// must be ascending too and not in the order of the menu on screen.
std::vector<UINT> Enabled(const std::map<UINT, MenuItem> &menu) {
    std::vector<UINT> ids;
    for (const auto &[id, item] : menu)
        if (!item.grayed)
            ids.push_back(id);
    return ids;
}

class ContextMenu : public EditorTest {
protected:
    // Shows the menu at a screen point and picks the command (0: none).
    std::map<UINT, MenuItem> Show(UINT command = 0) {
        // Clears earlier menus and leftover answers. The new answer must be queued before the
        // message is sent, because the menu is shown and answered while Send is still running.
        kestrel::Responder::Instance().Clear();
        kestrel::Responder::Instance().QueueAnswer("popupmenu", static_cast<long>(command));
        Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor().m_hWnd), MAKELPARAM(40, 50));
        return LastMenu();
    }
};

TEST_F(ContextMenu, EmptyReadOnlyEditorOffersOnlyWrapAndLines) {
    editor().SetContent(u"", 1, FALSE, TRUE, kWhite);
    const auto menu = Show();
    // Greyed commands are still in the menu, so the number stays at nine whatever the state.
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(Enabled(menu), (std::vector<UINT>{ID_KST_EDITOR_SHOWLINES, ID_KST_EDITOR_WORDWRAP}));
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_SHOWLINES).checked);
    EXPECT_FALSE(menu.at(ID_KST_EDITOR_WORDWRAP).checked);
    // The screen point packed into lParam must arrive at the popup menu unchanged.
    EXPECT_EQ(kestrel::ToUtf8(kestrel::Responder::Instance().Records("popupmenu").back().prompt.extra), "40,50");
}

TEST_F(ContextMenu, GreyingFollowsTheEditorsState) {
    editor().SetContent(u"some text", 1, TRUE, TRUE, kWhite);
    // Editable, nothing selected, nothing to undo: Cut and Delete stay on.
    auto menu = Show();
    EXPECT_EQ(Enabled(menu), (std::vector<UINT>{ID_KST_EDITOR_SHOWLINES, ID_KST_EDITOR_WORDWRAP,
                                                ID_KST_EDITOR_SELECTALL, ID_KST_EDITOR_CUT, ID_KST_EDITOR_PASTE,
                                                ID_KST_EDITOR_DELETE}));
    // Removing "some" gives one thing to undo and nothing to redo, and leaves no selection.
    editor().SetSel(0, 4);
    editor().Clear();
    // These two flags grey the commands but do not block the methods: SetWordWrap below still
    // takes effect, so the item ends up greyed and checked at once.
    editor().m_bWordWrapAllowed = FALSE;
    editor().m_bShowLinesAllowed = FALSE;
    editor().SetWordWrap(1);
    menu = Show();
    EXPECT_FALSE(menu.at(ID_KST_EDITOR_UNDO).grayed);
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_REDO).grayed);
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_COPY).grayed);  // the selection went with the text
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_WORDWRAP).grayed);
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_WORDWRAP).checked);
    EXPECT_TRUE(menu.at(ID_KST_EDITOR_SHOWLINES).grayed);
    // Brings "some" back and so moves the step over to redo; the new selection then enables Copy.
    editor().Undo();
    editor().SetSel(1, 3);
    menu = Show();
    EXPECT_FALSE(menu.at(ID_KST_EDITOR_COPY).grayed);
    EXPECT_FALSE(menu.at(ID_KST_EDITOR_REDO).grayed);
}

// Each step works on the text and clipboard the step before left behind, so the order is part of
// the test.
TEST_F(ContextMenu, CommandsDoWhatTheirIdsSay) {
    editor().SetContent(u"hello world", 1, TRUE, TRUE, kWhite);
    Show(ID_KST_EDITOR_SELECTALL);
    EXPECT_EQ(editor().GetSelectionStart(), 0);
    EXPECT_EQ(editor().GetSelectionEnd(), 11);
    // Selects "hello". Copy must leave the selection standing, since Cut follows without selecting
    // again.
    editor().SetSel(0, 5);
    Show(ID_KST_EDITOR_COPY);
    Show(ID_KST_EDITOR_CUT);
    EXPECT_EQ(Text(), " world");
    // " world" has six bytes, so this is an empty selection at the end and the paste appends.
    editor().SetSel(6, 6);
    Show(ID_KST_EDITOR_PASTE);
    EXPECT_EQ(Text(), " worldhello");
    // Selects only the leading blank, which Delete removes and the next two commands restore and
    // remove again.
    editor().SetSel(0, 1);
    Show(ID_KST_EDITOR_DELETE);
    EXPECT_EQ(Text(), "worldhello");
    Show(ID_KST_EDITOR_UNDO);
    EXPECT_EQ(Text(), " worldhello");
    Show(ID_KST_EDITOR_REDO);
    EXPECT_EQ(Text(), "worldhello");

    parentLog().clear();
    Show(ID_KST_EDITOR_WORDWRAP);
    EXPECT_EQ(editor().GetWrapMode(), 1);
    Show(ID_KST_EDITOR_WORDWRAP);
    EXPECT_EQ(editor().GetWrapMode(), 0);
    Show(ID_KST_EDITOR_SHOWLINES);
    EXPECT_EQ(editor().GetMarginWidthN(0), 0);
    EXPECT_EQ(editor().GetMarginWidthN(1), 10);
    Show(ID_KST_EDITOR_SHOWLINES);
    EXPECT_EQ(editor().GetMarginWidthN(0), 32);
    // Both toggles report each change, on and off alike, in the order the commands were chosen.
    EXPECT_EQ(ParentMessages(), (std::vector<UINT>{WM_KST_EDITOR_WRAP, WM_KST_EDITOR_WRAP, WM_KST_EDITOR_MARGINS,
                                                   WM_KST_EDITOR_MARGINS}));
    // No choice changes nothing.
    Show(0);
    EXPECT_EQ(Text(), "worldhello");
}

TEST(EditorConversions, CutAtTheFirstZero) {
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(std::u16string(Utf8ToWide("a\xC3\xA9" "b", -1)), u"a\u00e9b");
    // A length of 5 covers the zero and "cd", yet the result ends at the zero. With -1 the input's
    // own terminator sets the end.
    EXPECT_EQ(std::u16string(Utf8ToWide("ab\0cd", 5)), u"ab");
    EXPECT_EQ(std::u16string(Utf8ToWide(nullptr, -1)), u"");
    EXPECT_EQ(std::string(WideToUtf8(u"\u65e5x", -1)), "\xE6\x97\xA5x");
    EXPECT_EQ(std::string(WideToUtf8(u"ab\0cd", 5)), "ab");
    // The given length also cuts text that has no zero within it.
    EXPECT_EQ(std::string(WideToUtf8(u"abcd", 2)), "ab");
}

// Counts words separated by single blanks, to catch a word lost, doubled or run into its neighbour
// when a list is edited. A deliberate change to a list needs its number here changed as well.
TEST(EditorWordLists, HaveTheirWords) {
    const struct {
        const char *list;
        size_t words;
    } kLists[] = {
        {kEditorJavaScriptWords, 47}, {kEditorHtmlWords, 230},     {kEditorCss1Properties, 105},
        {kEditorPseudoClasses, 31},   {kEditorCss2Properties, 24}, {kEditorCss3Properties, 30},
        {kEditorBrowserProperties, 84},
    };
    for (const auto &l : kLists) {
        const std::string list = l.list;
        size_t words = 0, at = 0;
        while (at < list.size()) {
            // The last word has no blank after it, so find returns npos and min turns that into
            // the end of the list. For "a b" the ends are 1 and 3, giving two words.
            const size_t end = std::min(list.find(' ', at), list.size());
            // A second blank is found at the very place the word should start, so end equals at.
            // The loop goes on from end + 1 in that case too and cannot stall.
            EXPECT_GT(end, at) << "double blank in " << list.substr(0, 20);
            words++;
            at = end + 1;
        }
        EXPECT_EQ(words, l.words) << list.substr(0, 20);
    }
}

}  // namespace
