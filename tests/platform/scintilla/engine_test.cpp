// The engine behind an editor window: text lengths as callers count them,
// measuring, editing rules, the clipboard, idle work and what the host hears.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "editor_support.h"

using editor_test::Ptr;
using editor_test::RecordingHost;
using editor_test::SetText;
using editor_test::Text;
using kestrel::ScintillaEngine;

namespace {

// A buffer with guard bytes after the size handed to the engine.
struct Guarded {
    // The largest size a case passes is 40, so at least 24 guard bytes follow even the roomiest
    // buffer.
    char bytes[64];
    Guarded() { std::memset(bytes, 'X', sizeof(bytes)); }
    sptr_t ptr() { return reinterpret_cast<sptr_t>(bytes); }
    // An index equal to the array size passes trivially. An X the engine itself wrote would go
    // unnoticed, so the expected texts contain none.
    bool UntouchedFrom(size_t from) const {
        for (size_t i = from; i < sizeof(bytes); i++) {
            if (bytes[i] != 'X')
                return false;
        }
        return true;
    }
};

// With a null buffer the result is the room needed, zero included. With a buffer it depends on the
// message: SCI_GETTEXT gives the characters copied, SCI_GETSELTEXT still counts the zero, and
// SCI_GETCURLINE gives the caret's place in the line.
struct LengthCase {
    const char *name;
    unsigned int message;
    uptr_t size;          // the buffer size passed, the zero included
    bool nullBuffer;
    sptr_t result;
    const char *copied;   // nullptr: the buffer is left alone
};

void PrintTo(const LengthCase &c, std::ostream *os) {
    *os << c.name;
}

// Text "hello", selection "ell", caret in the middle of the selected line.
const LengthCase kLengths[] = {
    {"text_query", SCI_GETTEXT, 0, true, 6, nullptr},
    {"text_short_buffer", SCI_GETTEXT, 3, false, 2, "he"},
    {"text_exact_buffer", SCI_GETTEXT, 6, false, 5, "hello"},
    {"text_large_buffer", SCI_GETTEXT, 40, false, 5, "hello"},
    {"text_no_room", SCI_GETTEXT, 0, false, 0, nullptr},
    {"sel_query", SCI_GETSELTEXT, 0, true, 4, nullptr},
    {"sel_copy", SCI_GETSELTEXT, 0, false, 4, "ell"},
    {"curline_query", SCI_GETCURLINE, 0, true, 6, nullptr},
    {"curline_short_buffer", SCI_GETCURLINE, 3, false, 4, "he"},
    {"curline_exact_buffer", SCI_GETCURLINE, 6, false, 4, "hello"},
};

class TextLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(TextLengths, CountTheTerminatingZero) {
    const LengthCase &c = GetParam();
    ScintillaEngine e;
    SetText(e, "hello");
    // Selecting 1 to 4 takes "ell" and leaves the caret at 4, which is the answer both
    // SCI_GETCURLINE cases with a buffer expect, however much text fits.
    e.Send(SCI_SETSEL, 1, 4);
    Guarded buffer;
    EXPECT_EQ(e.Send(c.message, c.size, c.nullBuffer ? 0 : buffer.ptr()), c.result);
    if (c.copied) {
        EXPECT_STREQ(buffer.bytes, c.copied);
        // The first guarded byte comes right after the terminating zero. For "he" with size 3 that
        // is index 3, the end of the room given; for "hello" with size 40 it is index 6, so the
        // spare room must not be padded either.
        EXPECT_TRUE(buffer.UntouchedFrom(std::strlen(c.copied) + 1));
    } else {
        // This matters for text_no_room, where a real buffer is passed with size 0 and not even a
        // terminating zero may be written.
        EXPECT_TRUE(buffer.UntouchedFrom(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, TextLengths, testing::ValuesIn(kLengths),
                         [](const testing::TestParamInfo<LengthCase> &info) { return std::string(info.param.name); });

// An empty selection breaks the pattern of the table: the query answers 1 for the zero alone, but
// the copy answers 0 instead of repeating that count. The buffer must still be terminated, since
// its first byte was an X.
TEST(TextLengths, EmptySelection) {
    ScintillaEngine e;
    SetText(e, "hello");
    Guarded buffer;
    EXPECT_EQ(e.Send(SCI_GETSELTEXT, 0, 0), 1);
    EXPECT_EQ(e.Send(SCI_GETSELTEXT, 0, buffer.ptr()), 0);
    EXPECT_STREQ(buffer.bytes, "");
}

TEST(Measuring, OneCellPerCharacter) {
    ScintillaEngine e;
    // Without the UTF-8 code page the five bytes measured below would not count as two characters.
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    // The two styles get different sizes and one its own font, yet all widths below are plain
    // multiples of one cell, so neither setting may affect measuring.
    e.Send(SCI_STYLESETSIZE, STYLE_LINENUMBER, 9);
    e.Send(SCI_STYLESETFONT, STYLE_LINENUMBER, Ptr("Courier New"));
    e.Send(SCI_STYLESETSIZE, STYLE_DEFAULT, 20);
    EXPECT_EQ(e.Send(SCI_TEXTWIDTH, STYLE_LINENUMBER, Ptr("_9")), 2 * kestrel::kScintillaCellWidth);
    EXPECT_EQ(e.Send(SCI_TEXTWIDTH, STYLE_LINENUMBER, Ptr("_10000")), 6 * kestrel::kScintillaCellWidth);
    EXPECT_EQ(e.Send(SCI_TEXTWIDTH, STYLE_DEFAULT, Ptr("\xc3\xa9\xe2\x82\xac")), 2 * kestrel::kScintillaCellWidth);
    EXPECT_EQ(e.Send(SCI_TEXTWIDTH, STYLE_DEFAULT, Ptr("")), 0);
    EXPECT_EQ(e.Send(SCI_TEXTHEIGHT, 0), kestrel::kScintillaLineHeight);
}

// A result of 0 or -1 can also be an ordinary answer, as -1 is for a search that finds nothing.
// The status is what tells a failure apart, so each case is checked for both.
struct BadInputCase {
    const char *name;
    unsigned int message;
    uptr_t wParam;
    sptr_t lParam;
    sptr_t result;
};

void PrintTo(const BadInputCase &c, std::ostream *os) {
    *os << c.name;
}

const BadInputCase kBadInput[] = {
    {"textwidth_null", SCI_TEXTWIDTH, 0, 0, 0},
    {"textwidth_style_out_of_range", SCI_TEXTWIDTH, 300, Ptr("x"), 0},
    {"style_number_too_large", SCI_STYLESETFORE, 100000, 0xff, 0},
    {"addtext_null", SCI_ADDTEXT, 5, 0, 0},
    {"search_null", SCI_SEARCHINTARGET, 3, 0, -1},
    {"keywords_null", SCI_SETKEYWORDS, 0, 0, 0},
    {"lexer_language_null", SCI_SETLEXERLANGUAGE, 0, 0, 0},
    {"lexer_library_null", SCI_LOADLEXERLIBRARY, 0, 0, 0},
    {"property_null_key", SCI_SETPROPERTY, 0, Ptr("1"), 0},
};

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, FailsWithStatusAndLeavesTextAlone) {
    const BadInputCase &c = GetParam();
    // A new engine for each case keeps a failure status left by one message from passing for that
    // of the next.
    ScintillaEngine e;
    SetText(e, "abc");
    EXPECT_EQ(e.Send(c.message, c.wParam, c.lParam), c.result);
    EXPECT_EQ(e.Send(SCI_GETSTATUS), SC_STATUS_FAILURE);
    EXPECT_EQ(Text(e), "abc");
}

INSTANTIATE_TEST_SUITE_P(Messages, BadInput, testing::ValuesIn(kBadInput),
                         [](const testing::TestParamInfo<BadInputCase> &info) { return std::string(info.param.name); });

TEST(Editing, ReadOnlyRefusesEveryRoad) {
    RecordingHost host;
    ScintillaEngine e(&host);
    SetText(e, "fixed");
    // The host's clipboard is filled first, so that a refused paste and the 0 from SCI_CANPASTE
    // come from the read-only flag and not from having nothing to paste.
    host.clipboard = kestrel::ScintillaClipboardText{"pasted"};
    e.Send(SCI_SETREADONLY, 1);
    EXPECT_EQ(e.Send(SCI_GETREADONLY), 1);

    e.Send(SCI_INSERTTEXT, 0, Ptr("x"));
    e.Send(SCI_ADDTEXT, 1, Ptr("y"));
    // A real selection gives the replace, cut and clear below something to remove; with an empty
    // one they could leave the text alone for the wrong reason.
    e.Send(SCI_SETSEL, 0, 2);
    e.Send(SCI_REPLACESEL, 0, Ptr("z"));
    e.Send(SCI_PASTE);
    e.Send(SCI_CUT);
    e.Send(SCI_CLEAR);
    e.Char("q");
    EXPECT_EQ(Text(e), "fixed");
    EXPECT_EQ(e.Send(SCI_CANPASTE), 0);
    // Only a lower bound is checked, so the test does not fix which of the refused edits notify
    // the host.
    EXPECT_GE(host.Count(SCN_MODIFYATTEMPTRO), 1);

    // The insertion refused above now works, which shows that the flag alone had stopped it.
    e.Send(SCI_SETREADONLY, 0);
    e.Send(SCI_INSERTTEXT, 0, Ptr("x"));
    EXPECT_EQ(Text(e), "xfixed");
}

TEST(Editing, UndoRedoAndEmptyingTheBuffer) {
    ScintillaEngine e;
    SetText(e, "one");
    SetText(e, "two");
    EXPECT_EQ(e.Send(SCI_CANUNDO), 1);
    // Replacing the whole text is one undo step: a single undo leads from "two" straight to "one",
    // not to an empty document in between.
    e.Send(SCI_UNDO);
    EXPECT_EQ(Text(e), "one");
    EXPECT_EQ(e.Send(SCI_CANREDO), 1);
    e.Send(SCI_REDO);
    EXPECT_EQ(Text(e), "two");

    e.Send(SCI_EMPTYUNDOBUFFER);
    EXPECT_EQ(e.Send(SCI_CANUNDO), 0);
    // With the history gone, undo must do nothing, although the text still differs from the
    // earlier "one".
    e.Send(SCI_UNDO);
    EXPECT_EQ(Text(e), "two");
}

// Positions are byte offsets into the UTF-8 text, not character counts; -1 stands for no match.
struct SearchCase {
    const char *name;
    const char *text;
    const char *needle;
    int flags;
    sptr_t found;
};

void PrintTo(const SearchCase &c, std::ostream *os) {
    *os << c.name;
}

const SearchCase kSearches[] = {
    {"whole_word_skips_prefix", "betamax beta", "beta", SCFIND_WHOLEWORD, 8},
    {"plain_finds_prefix", "betamax beta", "beta", 0, 0},
    {"match_case", "Beta beta", "beta", SCFIND_MATCHCASE, 5},
    {"unicode_case_folding", "x \xc3\x89" "COLE", "\xc3\xa9" "cole", 0, 2},
    {"not_found", "alpha", "beta", 0, -1},
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, InTarget) {
    const SearchCase &c = GetParam();
    ScintillaEngine e;
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    SetText(e, c.text);
    e.Send(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(c.flags));
    e.Send(SCI_SETTARGETSTART, 0);
    // The target has to be set after the text is in place, because its end is taken from the
    // current length. The search looks only inside this range.
    e.Send(SCI_SETTARGETEND, static_cast<uptr_t>(e.Send(SCI_GETTEXTLENGTH)));
    const sptr_t length = static_cast<sptr_t>(std::strlen(c.needle));
    EXPECT_EQ(e.Send(SCI_SEARCHINTARGET, static_cast<uptr_t>(length), Ptr(c.needle)), c.found);
    if (c.found >= 0) {
        EXPECT_EQ(e.Send(SCI_GETTARGETSTART), c.found);
        // Adding the needle's length is right only if the match has as many bytes as the needle.
        // The case-folding row keeps to that: both forms of the accented letter take two bytes, so
        // the match runs from 2 to 8.
        EXPECT_EQ(e.Send(SCI_GETTARGETEND), c.found + length);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Search, testing::ValuesIn(kSearches),
                         [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST(Clipboard, CopyCutPasteThroughTheHost) {
    RecordingHost host;
    ScintillaEngine e(&host);
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    SetText(e, "caf\xc3\xa9 noir");
    // The accented letter takes two bytes, so the first word ends at 5, the blank is byte 5 and
    // "noir" covers 6 to 10.
    e.Send(SCI_SETSEL, 0, 5);
    e.Send(SCI_COPY);
    // An assertion rather than an expectation, because the optional is dereferenced next.
    ASSERT_TRUE(host.clipboard);
    EXPECT_EQ(host.clipboard->utf8, "caf\xc3\xa9");
    EXPECT_FALSE(host.clipboard->rectangular);

    e.Send(SCI_SETSEL, 6, 10);
    e.Send(SCI_CUT);
    EXPECT_EQ(host.clipboard->utf8, "noir");
    EXPECT_EQ(Text(e), "caf\xc3\xa9 ");

    e.Send(SCI_SETSEL, 0, 0);
    e.Send(SCI_PASTE);
    EXPECT_EQ(Text(e), "noircaf\xc3\xa9 ");

    // A document in the single-byte code page gets the text converted both ways.
    ScintillaEngine latin(&host);
    latin.Send(SCI_SETCODEPAGE, 0);
    // The clipboard holds UTF-8, five bytes for two characters. In the document they become the
    // single bytes E9 and 80, and copying them must give the same five bytes again.
    host.clipboard = kestrel::ScintillaClipboardText{"\xc3\xa9\xe2\x82\xac"};
    latin.Send(SCI_PASTE);
    EXPECT_EQ(Text(latin), "\xe9\x80");
    latin.Send(SCI_SELECTALL);
    latin.Send(SCI_COPY);
    EXPECT_EQ(host.clipboard->utf8, "\xc3\xa9\xe2\x82\xac");
}

// Neither engine has a host to ask, so what one copies must be reachable from the other. The first
// six bytes, "shared", are copied, which also shows that only the selection travels.
TEST(Clipboard, EnginesWithoutHostShareTheProcessClipboard) {
    ScintillaEngine a;
    ScintillaEngine b;
    SetText(a, "shared text");
    a.Send(SCI_SETSEL, 0, 6);
    a.Send(SCI_COPY);
    EXPECT_EQ(b.Send(SCI_CANPASTE), 1);
    b.Send(SCI_PASTE);
    EXPECT_EQ(Text(b), "shared");
}

TEST(Idle, WrappingWaitsForTick) {
    RecordingHost host;
    ScintillaEngine e(&host);
    e.SetPosition(0, 0, 640, 480);
    // A margin would take its width from the text area and upset the cell count worked out below.
    e.Send(SCI_SETMARGINWIDTHN, 1, 0);
    e.Send(SCI_SETWRAPMODE, SC_WRAP_WORD);
    std::string line;
    for (int i = 0; i < 80; i++)
        line += "word ";
    SetText(e, line);
    // Wrapping has been asked for but not done: the line still counts as one until idle work runs,
    // and the host has been told that such work is wanted.
    EXPECT_EQ(e.Send(SCI_WRAPCOUNT, 0), 1);
    EXPECT_TRUE(e.IdlePending());
    EXPECT_GE(host.idleWanted, 1);

    int ticks = 0;
    // The bound of 100 keeps the test from hanging if the work never ends; the check after the
    // loop then fails instead.
    while (e.Tick() && ticks < 100)
        ticks++;
    EXPECT_FALSE(e.IdlePending());
    // 638 pixels of text hold 79 cells; a word may end there but not its
    // space, so each line takes 15 words.
    EXPECT_EQ(e.Send(SCI_WRAPCOUNT, 0), 6);

    // Unwrapping waits for the next paint.
    e.Send(SCI_SETWRAPMODE, SC_WRAP_NONE);
    e.Paint();
    EXPECT_EQ(e.Send(SCI_WRAPCOUNT, 0), 1);
}

TEST(Idle, PaintStylesTheVisibleText) {
    ScintillaEngine e;
    // Painting styles what is visible, so the editor needs a size before there is anything to
    // style.
    e.SetPosition(0, 0, 400, 300);
    e.Send(SCI_SETLEXER, SCLEX_CPP);
    SetText(e, "int x; // c");
    EXPECT_EQ(e.Send(SCI_GETENDSTYLED), 0);
    e.Paint();
    EXPECT_EQ(e.Send(SCI_GETENDSTYLED), e.Send(SCI_GETLENGTH));
    // Position 8 is the second slash of the comment, so the lexer must really have run and not
    // just moved the end of styling.
    EXPECT_EQ(e.Send(SCI_GETSTYLEAT, 8), SCE_C_COMMENTLINE);
}

TEST(Host, NotificationsCommandsAndTimers) {
    RecordingHost host;
    ScintillaEngine e(&host);
    // Only the address of this variable matters; it stands in for a window handle and must come
    // back unchanged in the notifications.
    int window = 0;
    // The identity is set before any text, since the first notification recorded is the one
    // checked for it.
    e.SetIdentity(&window, 279);
    SetText(e, "abc");
    ASSERT_GE(host.Count(SCN_MODIFIED), 1);
    EXPECT_EQ(host.notifications.front().nmhdr.hwndFrom, &window);
    EXPECT_EQ(host.notifications.front().nmhdr.idFrom, 279u);
    EXPECT_EQ(host.commands.back(), SCEN_CHANGE);

    // Gaining focus has three effects: a command, a notification and a started caret timer. Losing
    // it below must stop that same timer.
    e.SetFocus(true);
    EXPECT_EQ(host.commands.back(), SCEN_SETFOCUS);
    EXPECT_EQ(host.Count(SCN_FOCUSIN), 1);
    ASSERT_FALSE(host.timersStarted.empty());
    EXPECT_EQ(host.timersStarted.back().first, kestrel::ScintillaTimer::caret);
    EXPECT_EQ(host.timersStarted.back().second, 500);
    EXPECT_TRUE(e.TimerRunning(kestrel::ScintillaTimer::caret));

    e.SetFocus(false);
    EXPECT_EQ(host.commands.back(), SCEN_KILLFOCUS);
    EXPECT_FALSE(e.TimerRunning(kestrel::ScintillaTimer::caret));
    ASSERT_FALSE(host.timersStopped.empty());
    EXPECT_EQ(host.timersStopped.back(), kestrel::ScintillaTimer::caret);
}

TEST(Host, DirectFunctionTakesTheSameRoad) {
    ScintillaEngine e;
    SetText(e, "hello");
    const auto fn = reinterpret_cast<SciFnDirect>(e.Send(SCI_GETDIRECTFUNCTION));
    const sptr_t ptr = e.Send(SCI_GETDIRECTPOINTER);
    // The pointer is called right below, so a null one has to end the test here.
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(ptr, SCI_GETTEXT, 0, 0), 6);
    fn(ptr, SCI_SETSTYLEBITS, 7, 0);
    // The value set through the direct function is read back through Send, so both must act on the
    // same engine.
    EXPECT_EQ(e.Send(SCI_GETSTYLEBITS), 7);

    const auto status = reinterpret_cast<SciFnDirectStatus>(e.Send(SCI_GETDIRECTSTATUSFUNCTION));
    // It starts at -1, a value different from the expected status, so the check below proves that
    // the call wrote to it.
    int code = -1;
    EXPECT_EQ(status(ptr, SCI_SEARCHINTARGET, 1, 0, &code), -1);
    EXPECT_EQ(code, SC_STATUS_FAILURE);
}

TEST(Input, TypingKeysAndPopups) {
    RecordingHost host;
    ScintillaEngine e(&host);
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    e.Char("a\xc3\xa9z");
    EXPECT_EQ(Text(e), "a\xc3\xa9z");
    // Four bytes are typed but three characters, and the host hears once for each character.
    EXPECT_EQ(host.Count(SCN_CHARADDED), 3);
    // Two presses remove the z and then the whole accented letter. Taking single bytes would leave
    // half a character behind.
    EXPECT_TRUE(e.KeyDown(SCK_BACK, SCMOD_NORM));
    EXPECT_TRUE(e.KeyDown(SCK_BACK, SCMOD_NORM));
    EXPECT_EQ(Text(e), "a");
    // One undo brings back both deletions, so successive backspaces form a single step.
    EXPECT_TRUE(e.KeyDown('Z', SCMOD_CTRL));
    EXPECT_EQ(Text(e), "a\xc3\xa9z");

    // The completion list keeps its items; the call tip is a window of its own.
    SetText(e, "t");
    e.Send(SCI_GOTOPOS, 1);
    // The 1 says that one character of the word is already typed. Completion replaces that "t",
    // giving "two" and not "ttwo".
    e.Send(SCI_AUTOCSHOW, 1, Ptr("one three two"));
    EXPECT_EQ(e.Send(SCI_AUTOCACTIVE), 1);
    e.Send(SCI_AUTOCSELECT, 0, Ptr("tw"));
    // Indexes count from 0 in the list, so "tw" picks the third item.
    EXPECT_EQ(e.Send(SCI_AUTOCGETCURRENT), 2);
    e.Send(SCI_AUTOCCOMPLETE);
    EXPECT_EQ(Text(e), "two");

    e.Send(SCI_CALLTIPSHOW, 0, Ptr("f(int a)"));
    EXPECT_EQ(e.Send(SCI_CALLTIPACTIVE), 1);
    e.Send(SCI_CALLTIPCANCEL);
    EXPECT_EQ(e.Send(SCI_CALLTIPACTIVE), 0);
}

}  // namespace
