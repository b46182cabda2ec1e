// The declaration text of a rule or a style attribute laid out one
// declaration per line.
#include <gtest/gtest.h>

#include <string>

#include "CSSDeclarations.h"

namespace {

std::u16string Format(const std::u16string& text)
{
    CString out(u"left over");
    FormatCSSDeclarations(text.c_str(), out);
    return out.Str();
}

std::string Show(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : std::string(1, char(c));
    return out;
}

struct Case {
    const char16_t* text;
    const char16_t* expected;
};

const Case kCases[] = {
    {u"", u""},
    {u"COLOR: red; FONT-SIZE: 12px", u"color: red;\r\nfont-size: 12px"},
    // Blanks before the separator belong to the value; those after the colon become one.
    {u"color: red  ;margin:\t \r\n0", u"color: red  ;\r\nmargin: 0"},
    {u"BACKGROUND: url(http://example.test/a.png) no-repeat",
     u"background: url(http://example.test/a.png) no-repeat"},
    {u"content: \"a;b\"; color: Blue", u"content: \"a;b\";\r\ncolor: Blue"},
    {u"font-family: 'Trebuchet MS';", u"font-family: 'Trebuchet MS';\r\n"},
    {u"content: \"say \\\"hi;\\\" now\"; x: y", u"content: \"say \\\"hi;\\\" now\";\r\nx: y"},
    {u"content: 'it\\'s;'", u"content: 'it\\'s;'"},
    // A quote of the other kind does not close the string.
    {u"content: \"it's;\"; a: b", u"content: \"it's;\";\r\na: b"},
    // After the closing quote the value goes on, keeping its case.
    {u"font-family: \"A\", Serif; b: c", u"font-family: \"A\", Serif;\r\nb: c"},
    {u"color: red\r\nMARGIN: 0\nPadding: 1px", u"color: red;\r\nmargin: 0;\r\npadding: 1px"},
    // A line break right after a string ends the declaration as well, and a
    // string right after a string is read as one.
    {u"content: \"a\"\nCOLOR: red", u"content: \"a\";\r\ncolor: red"},
    {u"content: \"a\"\r\nCOLOR: red", u"content: \"a\";\r\ncolor: red"},
    {u"content: \"a\"\"b;c\"; d: e", u"content: \"a\"\"b;c\";\r\nd: e"},
    {u"color: red; TRAILING", u"color: red;\r\ntrailing"},
    {u"color:", u"color: "},
    {u"color:   ", u"color: "},
    {u"  \r\n ", u""},
    {u"WIDTH:10PX;HEIGHT:20PX;", u"width: 10PX;\r\nheight: 20PX;\r\n"},
    {u"content: \"unclosed; x: y", u"content: \"unclosed; x: y"},
    {u"content: \"ends\\", u"content: \"ends\\"},
    {u"filter: progid:DXImageTransform.Microsoft.Alpha(Opacity=80)",
     u"filter: progid:DXImageTransform.Microsoft.Alpha(Opacity=80)"},
};

TEST(CSSDeclarations, LaysOutOneDeclarationPerLine)
{
    for (const Case& c : kCases)
        EXPECT_EQ(Show(c.expected), Show(Format(c.text))) << "input: " << Show(c.text);
}

TEST(CSSDeclarations, NullTextGivesEmptyOutput)
{
    CString out(u"left over");
    FormatCSSDeclarations(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
