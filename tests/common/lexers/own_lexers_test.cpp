// The program's lexers, byte by byte, on the texts their views show.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lexer_support.h"

using lexer_test::StyleChar;
using lexer_test::Styler;

namespace {

// A stretch of text and the style each of its bytes must get.
struct StyledRun {
    // Ends at its first zero byte; its length in bytes, not in characters, decides how many style
    // characters are expected.
    const char *text;
    int style;
};

// The runs are joined in order, so together they spell the complete text and leave no byte without
// an expected style.
struct StyleCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and consist of
    // letters, digits and underscores.
    const char *name;
    int lexer;
    std::vector<StyledRun> runs;
};

// GoogleTest finds this overload by the argument's type and shows the case's name in place of a
// dump of the structure's bytes.
void PrintTo(const StyleCase &c, std::ostream *os) {
    *os << c.name;
}

// In the first case "GET" with style 0 expects "000" and " /index.html" with style 1 expects
// twelve times '1'. The request line's carriage return and line feed are in separate runs because
// the style changes between them: the return still has style 2, while the line feed already
// belongs to the header name in style 3.
const StyleCase kCases[] = {
    {"get",
     KST_LEXER_HTTP_GET,
     {{"GET", 0}, {" /index.html", 1}, {" HTTP/1.1\r", 2}, {"\nHost", 3}, {": example.com\r\n", 4},
      {"Accept", 3}, {": */*\r\n\r\n", 4}, {"HTTP/1.1", 6}, {" 200", 7}, {" OK\r\n", 8},
      {"Content-Type", 9}, {": text/html\r\n", 10}, {"Content-Length", 3}, {": 5\r\n", 4}}},
    {"get_line_feeds_only",
     KST_LEXER_HTTP_GET,
     {{"GET", 0}, {"\t/", 1}, {"\tHTTP/1.0\n", 2}, {"A", 3}, {": 1\n", 4}, {"B", 3}, {": 2\n\n", 4},
      {"HTTP/1.0", 6}, {" 404", 7}, {" Not Found\n", 8}, {"X", 9}, {": y\n", 10}}},
    // After the request line a leading colon starts the value; after any other
    // line end the first character is not looked at.
    {"leading_colons",
     KST_LEXER_HTTP_GET,
     {{"GET", 0}, {" /", 1}, {" HTTP/1.1\r", 2}, {"\n", 3}, {":a\r\n", 4}, {":b", 3}, {": 2\r\n", 4}}},
    {"first_response_header_without_colon",
     KST_LEXER_HTTP_GET,
     {{"GET", 0}, {" /", 1}, {" HTTP/1.1\r", 2}, {"\n\r\n", 3}, {"HTTP/1.1", 6}, {" 200", 7}, {" OK\r\n", 8},
      {"NoColonHere\r\nDate", 9}, {": today\r\n", 10}, {"Server", 3}, {": s", 4}}},
    {"post_with_body",
     KST_LEXER_HTTP_POST,
     {{"POST", 0}, {" /form", 1}, {" HTTP/1.1\r", 2}, {"\nHost", 3}, {": a\r\n", 4}, {"Content-Length", 3},
      {": 7\r\n\r\n", 4}, {"a=1&b=2\r\n\r\n", 5}, {"HTTP/1.1", 6}, {" 302", 7}, {" Found\r\n", 8},
      {"Location", 9}, {": /\r\n", 10}, {"Server", 3}, {": x\r\n", 4}}},
    // An empty line inside the body ends it; the rest reads as the response.
    {"post_body_with_empty_line",
     KST_LEXER_HTTP_POST,
     {{"POST", 0}, {" /", 1}, {" HTTP/1.1\r", 2}, {"\nA", 3}, {": 1\r\n\r\n", 4}, {"line1\r\nline1b\r\n\r\n", 5},
      {"line2", 6}, {" here\r\n\r\n", 7}, {"HTTP/1.1 200 OK", 9}}},
    // Lexer 500 knows no body: it takes it for the status line.
    {"get_lexer_on_post",
     KST_LEXER_HTTP_GET,
     {{"POST", 0}, {" /f", 1}, {" HTTP/1.0\r", 2}, {"\nA", 3}, {": 1\r\n\r\n", 4}, {"a=1&b=2", 6},
      {" more\r\n\r\n", 7}, {"HTTP/1.0 200 OK\r\nX", 9}, {": y", 10}}},
    {"name_value_colon",
     KST_LEXER_NAME_VALUE_COLON,
     {{"Host", 0}, {": a:b:c\r\n", 1}, {"User-Agent", 0}, {": x\r\n", 1}, {": lead", 0}, {": y\r\n\r\n", 1},
      {"no separator\r\nstill name", 0}, {": v", 1}}},
    {"name_value_equals",
     KST_LEXER_NAME_VALUE_EQUALS,
     {{"a", 0}, {"=1=2\n", 1}, {"b", 0}, {"==c: d\n", 1}, {"=lead", 0}, {"=x", 1}}},
    // The multiplication sign is two bytes in UTF-8, both in the unit state.
    {"tag_info",
     KST_LEXER_TAG_INFO,
     {{"DIV", 0}, {"#main", 1}, {".box", 2}, {" 300", 3}, {"px \xC3\x97 ", 4}, {"20", 5}, {"px\r\n", 4},
      {"Position:", 6}, {" x:", 7}, {"10", 8}, {"px ", 9}, {"y:", 10}, {"20", 11}, {"px", 12}}},
    {"tag_info_without_id_or_class",
     KST_LEXER_TAG_INFO,
     {{"SPAN", 0}, {" 1", 3}, {"px \xC3\x97 ", 4}, {"2", 5}, {"px\n", 4}, {"Position:", 6}, {" x:", 7},
      {"0", 8}, {"px ", 9}, {"y:-", 10}, {"5", 11}, {"px", 12}}},
    // A style attribute's declarations: property names and values from the
    // first byte.
    {"style_text",
     KST_LEXER_CSS_STYLE_TEXT,
     {{"color", 6}, {":", 5}, {"red", 8}, {";", 5}, {" margin", 6}, {":", 5}, {"0", 8}}},
    {"style_text_property_kinds",
     KST_LEXER_CSS_STYLE_TEXT,
     {{"display", 15}, {":", 5}, {" block ", 8}, {"!", 5}, {"important", 11}, {";", 5}, {"border-radius", 17},
      {":", 5}, {"2px", 8}, {";", 5}, {"-ms-zoom", 19}, {":", 5}, {"1", 8}, {";", 5}, {"colour", 7}, {":", 5},
      {"x", 8}}},
};

class OwnLexerStyles : public testing::TestWithParam<StyleCase> {};

// Builds the text and the expected styles side by side from the same runs, so both strings have
// the same length and an index in one is the byte position in the other.
TEST_P(OwnLexerStyles, ByteByByte) {
    const StyleCase &c = GetParam();
    std::string text, expected;
    for (const StyledRun &run : c.runs) {
        text += run.text;
        // The length is counted in bytes, so the two bytes of the multiplication sign add two
        // style characters.
        expected += std::string(std::char_traits<char>::length(run.text), StyleChar(run.style));
    }
    // A new engine for each case keeps the text, styles and keywords of one case out of the next.
    Styler styler(c.lexer);
    // The style text cases depend on these lists: display is expected as 15 from the CSS2 set,
    // border-radius as 17 from the CSS3 set and -ms-zoom as 19 from the browser set, while colour
    // is in no list and gets 7.
    styler.SetCssKeywords();
    EXPECT_EQ(styler.Whole(text), expected);
}

// The generator supplies the suffix, so a case runs under a name like
// Texts/OwnLexerStyles.ByteByByte/get and can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Texts, OwnLexerStyles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StyleCase> &info) { return std::string(info.param.name); });

// Inside a rule's braces lexer 38 colours declarations as 504 colours them bare.
TEST(StyleText, ColouredAsInsideBraces) {
    // Semicolons, quotes and parentheses appear inside strings, a comment and url() here, where a
    // wrong idea of the state would shift the styles of what follows.
    const char *const kDeclarations[] = {
        "color:red; margin:0",
        "  font-weight : bold ! important ;\r\n  background: url(data:a;b) no-repeat",
        "/* lead */ content: \"a;b\" ; quotes: '\\'' '\"'",
        "zoom: 1; *width: 10px; _height: 2px; filter: progid:DX.Alpha(opacity=5)",
    };
    Styler styleText(KST_LEXER_CSS_STYLE_TEXT);
    Styler sheet(KST_LEXER_CSS);
    // Both engines need the same lists, as a property's style depends on the set that holds it.
    styleText.SetCssKeywords();
    sheet.SetCssKeywords();
    // Each literal is copied into a std::string, which the concatenation and size() below rely on.
    for (const std::string declarations : kDeclarations) {
        // The two bytes of "a{" come first, so the declarations start at index 2. For "color:red;
        // margin:0", 19 bytes long, the rule has 22 style characters and the ones at 2 to 20 are
        // compared.
        const std::string inRule = sheet.Whole("a{" + declarations + "}");
        EXPECT_EQ(styleText.Whole(declarations), inRule.substr(2, declarations.size())) << declarations;
    }
}

// Checks the link between number and name in both directions, then the names of the keyword sets.
TEST(Registration, NamesAndWordLists) {
    const struct {
        int id;
        const char *name;
    } kModules[] = {
        {KST_LEXER_CSS, "css"},
        {KST_LEXER_HTTP_GET, "http get headers"},
        {KST_LEXER_HTTP_POST, "http post headers"},
        {KST_LEXER_NAME_VALUE_COLON, "name/value text colon"},
        {KST_LEXER_NAME_VALUE_EQUALS, "name/value text equals sign"},
        {KST_LEXER_CSS_STYLE_TEXT, "css style text"},
        {KST_LEXER_TAG_INFO, "tag info text"},
    };
    // One name per line, in the order of the set numbers: Pseudo-elements is the fifth line and
    // therefore set 4, as SetCssKeywords fills it.
    const std::string cssLists =
        "CSS1 Properties\nPseudo-classes\nCSS2 Properties\nCSS3 Properties\nPseudo-elements\n"
        "Browser-Specific CSS Properties\nBrowser-Specific Pseudo-classes\nBrowser-Specific Pseudo-elements";
    LinkOwnLexers();
    LinkOwnLexers();  // a second call changes nothing
    for (const auto &module : kModules) {
        // A new engine per module, so that the number read back cannot be left over from the
        // module before.
        kestrel::ScintillaEngine e;
        e.Send(SCI_SETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(module.name));
        EXPECT_EQ(e.Send(SCI_GETLEXER), module.id) << module.name;
        e.Send(SCI_SETLEXER, static_cast<uptr_t>(module.id));
        // The message is given no buffer size, so the array has to hold the longest name in the
        // table and its closing zero.
        char name[64] = {};
        e.Send(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(name));
        EXPECT_STREQ(name, module.name);
        char lists[512] = {};
        e.Send(SCI_DESCRIBEKEYWORDSETS, 0, reinterpret_cast<sptr_t>(lists));
        const bool css = module.id == KST_LEXER_CSS || module.id == KST_LEXER_CSS_STYLE_TEXT;
        // One operand is a std::string, so the contents of the buffer are compared and not its
        // address. The other five lexers must describe no sets at all.
        EXPECT_EQ(lists, css ? cssLists : std::string()) << module.name;
    }
}

}  // namespace
