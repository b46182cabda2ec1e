// Lexer choice through the older messages: built-in lexers by number and by
// name, the program's own modules, outside libraries, style bits.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor_support.h"
#include "sample_lexer.h"

using editor_test::Ptr;
using editor_test::SetText;
using editor_test::Styles;
using kestrel::ScintillaEngine;

namespace {

// The expected styles are decimal numbers, one for each byte of the text, in the form that Styles
// builds.
struct BuiltInCase {
    const char *name;
    int lexer;
    const char *keywords0;
    const char *keywords1;
    const char *text;
    const char *styles;
};

void PrintTo(const BuiltInCase &c, std::ostream *os) {
    *os << c.name;
}

// Keywords are set before the lexer, in the order callers set them; the
// lists must still reach the lexer chosen afterwards.
const BuiltInCase kBuiltIn[] = {
    {"html_with_script", SCLEX_HTML, "b script", "var", "<b x=1>hi</b><script>var a=1;</script>",
     "1 1 8 4 8 5 1 0 0 1 1 1 1 1 1 1 1 1 1 1 1 47 47 47 41 46 50 45 50 1 1 1 1 1 1 1 1 1"},
    {"cpp", SCLEX_CPP, "int return", "", "int f(){return 42;} // c\n\"s\"",
     "5 5 5 0 11 10 10 10 5 5 5 5 5 5 0 4 4 10 10 0 2 2 2 2 2 6 6 6"},
    {"css", SCLEX_CSS, "color", "", "a{color:red}/*x*/", "1 5 6 6 6 6 6 5 8 8 8 5 9 9 9 9 9"},
};

class BuiltInLexers : public testing::TestWithParam<BuiltInCase> {};

TEST_P(BuiltInLexers, StyleBytesBySetLexer) {
    const BuiltInCase &c = GetParam();
    ScintillaEngine e;
    e.Send(SCI_SETKEYWORDS, 0, Ptr(c.keywords0));
    e.Send(SCI_SETKEYWORDS, 1, Ptr(c.keywords1));
    e.Send(SCI_SETLEXER, static_cast<uptr_t>(c.lexer));
    SetText(e, c.text);
    // The range 0 to -1 means the whole text. Nothing is painted in this test, so styling has to
    // be asked for.
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), c.lexer);
    EXPECT_EQ(Styles(e), c.styles);
}

INSTANTIATE_TEST_SUITE_P(Samples, BuiltInLexers, testing::ValuesIn(kBuiltIn),
                         [](const testing::TestParamInfo<BuiltInCase> &info) { return std::string(info.param.name); });

TEST(LexerChoice, ByNameAndUnknowns) {
    ScintillaEngine e;
    e.Send(SCI_SETLEXERLANGUAGE, 0, Ptr("css"));
    EXPECT_EQ(e.Send(SCI_GETLEXER), SCLEX_CSS);

    char name[32] = {};
    e.Send(SCI_SETLEXER, SCLEX_HTML);
    e.Send(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(name));
    // The name belonging to a number need not resemble its constant: SCLEX_HTML answers
    // "hypertext".
    EXPECT_STREQ(name, "hypertext");

    // An unknown name falls back to the null lexer.
    e.Send(SCI_SETLEXERLANGUAGE, 0, Ptr("no-such-language"));
    EXPECT_EQ(e.Send(SCI_GETLEXER), SCLEX_NULL);

    // An unknown number styles nothing yet is still what SCI_GETLEXER answers.
    e.Send(SCI_SETLEXER, 499);
    SetText(e, "ab 12");
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), 499);
    EXPECT_EQ(Styles(e), "0 0 0 0 0");

    // The container lexer asks the parent to style.
    editor_test::RecordingHost host;
    ScintillaEngine c(&host);
    c.Send(SCI_SETLEXER, SCLEX_CONTAINER);
    SetText(c, "abc");
    c.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(c.Send(SCI_GETLEXER), SCLEX_CONTAINER);
    // One request must cover the whole text; the engine does not ask line by line or again for the
    // same range.
    EXPECT_EQ(host.Count(SCN_STYLENEEDED), 1);
}

// Registration takes the address of the module, so it lives at namespace scope and outlasts every
// engine of the tests.
const Lexilla::LexerModule lmSample500(500, editor_test::ColouriseSample, "kestrelsample500", nullptr,
                                        editor_test::kSampleWordLists);

TEST(LexerChoice, OwnModuleBySetLexer) {
    kestrel::RegisterLexerModule(&lmSample500);
    ScintillaEngine e;
    e.Send(SCI_SETKEYWORDS, 0, Ptr("abcd"));
    e.Send(SCI_SETLEXER, 500);
    SetText(e, "abc 123 x9 abcd;");
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), 500);
    // The digit in "x9" continues the word, so it gets style 2 and not 1. "abc" stays a plain word
    // because only the full "abcd" is in the list.
    EXPECT_EQ(Styles(e), "2 2 2 0 1 1 1 0 2 2 0 3 3 3 3 0");

    // Moving to another lexer and back keeps the editor's keyword list.
    e.Send(SCI_SETLEXER, SCLEX_CPP);
    // The way back goes by name, so the module must be found by both its number and its name. The
    // 3s for "abcd" show that the keywords survived the change.
    e.Send(SCI_SETLEXERLANGUAGE, 0, Ptr("kestrelsample500"));
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), 500);
    EXPECT_EQ(Styles(e), "2 2 2 0 1 1 1 0 2 2 0 3 3 3 3 0");
}

TEST(LexerChoice, OutsideLibrary) {
    ScintillaEngine e;
    EXPECT_EQ(e.Send(SCI_LOADLEXERLIBRARY, 0, Ptr("/nonexistent/liblexers.so")), 0);
    EXPECT_EQ(e.Send(SCI_GETSTATUS), SC_STATUS_FAILURE);
    // The failure of the first load is cleared, so that the next status check speaks for the
    // second load alone.
    e.Send(SCI_SETSTATUS, SC_STATUS_OK);

    e.Send(SCI_LOADLEXERLIBRARY, 0, Ptr(KESTREL_TEST_LEXER_LIBRARY));
    EXPECT_EQ(e.Send(SCI_GETSTATUS), SC_STATUS_OK);
    e.Send(SCI_SETKEYWORDS, 0, Ptr("if"));
    e.Send(SCI_SETLEXER, 501);
    SetText(e, "if 7 x");
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), 501);
    EXPECT_EQ(Styles(e), "3 3 0 1 0 2");

    // This engine loads no library itself. Finding the name shows that a library loaded through
    // one engine serves the others too.
    ScintillaEngine byName;
    byName.Send(SCI_SETLEXERLANGUAGE, 0, Ptr("kestrelsample501"));
    EXPECT_EQ(byName.Send(SCI_GETLEXER), 501);
}

// The count starts at 5 although the lexers need 8. Callers ask for the needed number and set it,
// which must succeed; 9 is more than a style byte holds, so it is refused and the 8 stays.
TEST(LexerChoice, StyleBitsAnswerAsBefore) {
    ScintillaEngine e;
    EXPECT_EQ(e.Send(SCI_GETSTYLEBITS), 5);
    EXPECT_EQ(e.Send(SCI_GETSTYLEBITSNEEDED), 8);
    e.Send(SCI_SETSTYLEBITS, static_cast<uptr_t>(e.Send(SCI_GETSTYLEBITSNEEDED)));
    EXPECT_EQ(e.Send(SCI_GETSTYLEBITS), 8);
    EXPECT_EQ(e.Send(SCI_GETSTATUS), SC_STATUS_OK);

    e.Send(SCI_SETSTYLEBITS, 9);
    EXPECT_EQ(e.Send(SCI_GETSTATUS), SC_STATUS_FAILURE);
    EXPECT_EQ(e.Send(SCI_GETSTYLEBITS), 8);
}

}  // namespace
