// The program's own module under a built-in lexer's number and name replaces
// it for every editor made afterwards.

#include <gtest/gtest.h>

#include "editor_support.h"
#include "sample_lexer.h"

using editor_test::Ptr;
using editor_test::SetText;
using editor_test::Styles;
using kestrel::ScintillaEngine;

namespace {

const Lexilla::LexerModule lmOwnCss(SCLEX_CSS, editor_test::ColouriseSample, "css", nullptr,
                                     editor_test::kSampleWordLists);

std::string CssStyles(bool byName) {
    ScintillaEngine e;
    if (byName)
        e.Send(SCI_SETLEXERLANGUAGE, 0, Ptr("css"));
    else
        e.Send(SCI_SETLEXER, SCLEX_CSS);
    SetText(e, "a{b:1}");
    e.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e.Send(SCI_GETLEXER), SCLEX_CSS);
    return Styles(e);
}

TEST(LexerOverride, OwnCssReplacesBuiltIn) {
    EXPECT_EQ(CssStyles(false), "1 5 7 5 8 5");
    kestrel::RegisterLexerModule(&lmOwnCss);
    EXPECT_EQ(CssStyles(false), "2 0 2 0 1 0");
    EXPECT_EQ(CssStyles(true), "2 0 2 0 1 0");
}

}  // namespace
