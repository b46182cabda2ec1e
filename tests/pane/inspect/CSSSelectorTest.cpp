// Selector texts against elements of pages of the browser stand-in, for a
// browser before version 9 and one of version 9, and the selector cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSSSelector.h"
#include "InspectTesting.h"

using namespace inspecttest;

namespace {

// An answer that differs between the versions; kBoth when it does not.
enum Expect { kNo = 0, kYes = 1, kOnly8 = 2, kOnly9 = 3 };

struct Row {
    const char* selector;
    const char* target;  // "#id" or a tag name
    Expect expected;
};

struct Table {
    const char* name;
    const char* body;  // the page's BODY content
    std::vector<Row> rows;
};

const Table kTables[] = {
    {"blanks, dynamic pseudo-classes and combinator spelling",
     "<div id='outer' class='box wide'><p id='p1'>one</p><p id='p2'>two</p>"
     "<a id='link' href='x.html'>link</a><span id='s'>s</span></div>",
     {
         {"", "#p1", kYes},
         {"   ", "#p1", kYes},
         {" \t\r\n ", "#link", kYes},
         {"a:hover", "#link", kYes},
         {"a:hover", "#p1", kNo},
         {"a:visited:focus", "#link", kYes},
         {":hover", "#p1", kYes},
         {"*:hover", "#s", kYes},
         {"*", "#p1", kYes},
         {"p::first-letter", "#p1", kYes},
         {"div > p", "#p1", kYes},
         {"div  >   p", "#p1", kYes},
         {"\tdiv > p  ", "#p2", kYes},
         {"div>p", "#p1", kNo},
         {"div >", "#p1", kNo},
         {"div > p >", "#p1", kNo},
         {"div p", "#p2", kYes},
         {"body div p", "#p2", kYes},
         {"body > p", "#p1", kNo},
         {"html > body > div > span", "#s", kYes},
         {"#p1 + #p2", "#p2", kYes},
         {"#p1 + p", "#p1", kNo},
         {"#p1 + a", "#link", kNo},
         {"#p1 ~ a", "#link", kYes},
         {"a ~ #p1", "#p1", kNo},
         {"span ~ span", "#s", kNo},
         {"p:UNKNOWN", "#p1", kNo},
         {":unknown", "#s", kNo},
         {"div :UNKNOWN", "#p1", kNo},
     }},
    {"letter case of types, ids and classes",
     "<div id='Main'><p id='one' class='Foo'>1</p><p id='two' class='foo BAR baz'>2</p></div>",
     {
         {"P", "#one", kYes},
         {"dIv", "#Main", kYes},
         {"#main", "#Main", kYes},
         {"#MAIN > #ONE", "#one", kYes},
         {"#one", "#two", kNo},
         {".Foo", "#one", kYes},
         {".foo", "#one", kNo},
         {"p.FOO", "#two", kYes},
         {".bar.Baz", "#two", kYes},
         {".foo.qux", "#two", kNo},
         {".Foo.Foo", "#one", kNo},
         {".Foo.other", "#one", kNo},
         {"div.Foo", "#one", kNo},
     }},
    {"attribute tests",
     "<div id='d' class='box wide' title='some word here' lang='en'>"
     "<span id='s1' lang='en'>e</span><span id='s2' lang='en-US'>u</span>"
     "<span id='s3' lang='english'>g</span><span id='w' title='word'>w</span>"
     "<a id='f' href='report.pdf' data-x='Say &quot;hi&quot;' rel=''>pdf</a></div>",
     {
         {"[title~=word]", "#w", kYes},
         {"[title~=word]", "#d", kYes},
         {"[title~=WORD]", "#d", kYes},
         {"[title~=wor]", "#d", kNo},
         {"[title~=\"some word\"]", "#d", kNo},
         {"[title=\"some word here\"]", "#d", kYes},
         {"[title=Word]", "#w", kNo},
         {"[lang|=en]", "#s1", kYes},
         {"[lang|=en]", "#s2", kYes},
         {"[lang|=en]", "#s3", kNo},
         {"span[lang^=en]", "#s3", kYes},
         {"[lang*=glis]", "#s3", kYes},
         {"[lang$=US]", "#s2", kYes},
         {"[lang$=us]", "#s2", kNo},
         {"[href$=\".pdf\"]", "#f", kNo},
         {"[href$=\"pdf\"]", "#f", kYes},
         {"a[href]", "#f", kYes},
         {"a[HREF]", "#f", kYes},
         {"[href]", "#w", kNo},
         {"[rel]", "#f", kYes},
         {"[rel=\"\"]", "#f", kYes},
         {"[rel^=\"\"]", "#f", kYes},
         {"[class~=box]", "#d", kYes},
         {"[CLASS~=wide]", "#d", kYes},
         {"[class=box]", "#d", kNo},
         {"[data-x='Say \"hi\"']", "#f", kNo},
         {"[title  =  word]", "#w", kYes},
         {"[title!=word]", "#w", kNo},
         {"div [lang=en]", "#s1", kYes},
         {"span[lang=en][title]", "#s1", kNo},
     }},
    {"first-child, comments and white space",
     "<ul id='list'>\n  <!-- first -->\n  <li id='i1'>a</li>\n  <li id='i2'>b</li>\n</ul>\n"
     "<div id='d'><p id='p1'>x</p>\n<p id='p2'>y</p><p id='p3'>z</p></div>"
     "<p><b id='b1'>x</b> <i id='it'>y</i></p>",
     {
         {"li:first-child", "#i1", kOnly9},
         {"#list :first-child", "#i1", kOnly9},
         {"p:first-child", "#p1", kYes},
         {"p:FIRST-CHILD", "#p2", kNo},
         {"html:first-child", "HTML", kNo},
         {"li + li", "#i2", kOnly8},
         {"! + li", "#i1", kOnly8},
         {"#p1 + #p2", "#p2", kOnly8},
         {"#p2 + #p3", "#p3", kYes},
         {"#b1 + #it", "#it", kOnly8},  // white space between inline elements too
         {"#p1 ~ #p3", "#p3", kYes},
         {"li ~ li", "#i2", kYes},
         {"ul > li", "#i2", kYes},
     }},
};

class SelectorTables : public ::testing::TestWithParam<int> {};

TEST_P(SelectorTables, MatchAsTheRulesSay)
{
    int version = GetParam();
    std::unique_ptr<Page> page = Page::Open(version);
    ASSERT_NE(page, nullptr);
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        ASSERT_TRUE(page->Load(std::string("<!DOCTYPE html><html><head><title>t</title></head><body>") +
                               table.body + "</body></html>"));
        for (const Row& row : table.rows) {
            CComPtr<IHTMLElement> e = page->Find(row.target);
            ASSERT_TRUE(e) << row.target;
            bool expected = row.expected == kYes || (row.expected == kOnly8 && version < 9) ||
                            (row.expected == kOnly9 && version >= 9);
            EXPECT_EQ(expected, MatchesCSSSelector(U(row.selector).c_str(), e) != FALSE)
                << "'" << row.selector << "' on " << row.target;
        }
    }
    FreeSelectorCache();
}

INSTANTIATE_TEST_SUITE_P(Versions, SelectorTables, ::testing::Values(8, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

TEST(SelectorCache, PartsAreSharedAndFreedAtStop)
{
    std::unique_ptr<Page> page = Page::Open(8);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->Load("<html><body><div id='a'><p id='b' class='x'>t</p></div></body></html>"));
    CComPtr<IHTMLElement> p = page->Find("#b");

    EXPECT_TRUE(MatchesCSSSelector(u"body  div > p.x", p));
    auto* whole = dynamic_cast<CCSSSelectorComplex*>(LookupSelectorCache(u"body div > p.x"));
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(CSSCombinatorChild, whole->m_combinator);
    EXPECT_EQ(LookupSelectorCache(u"p.x"), whole->m_pSubject);
    auto* left = dynamic_cast<CCSSSelectorComplex*>(LookupSelectorCache(u"body div"));
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(left, whole->m_pLeft);
    EXPECT_EQ(CSSCombinatorDescendant, left->m_combinator);
    EXPECT_EQ(LookupSelectorCache(u"body"), left->m_pLeft);
    EXPECT_EQ(LookupSelectorCache(u"div"), left->m_pSubject);

    // A later selector with the same parts reuses them.
    EXPECT_TRUE(MatchesCSSSelector(u"body div > p.x:hover", p));
    auto* again = dynamic_cast<CCSSSelectorComplex*>(LookupSelectorCache(u"body div > p.x:hover"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(left, again->m_pLeft);
    EXPECT_TRUE(MatchesCSSSelector(u"body div", page->Find("#a")));
    EXPECT_EQ(left, LookupSelectorCache(u"body div"));

    // Nothing is cached for a text without tokens or an empty text.
    EXPECT_TRUE(MatchesCSSSelector(u"  ", p));
    EXPECT_EQ(nullptr, LookupSelectorCache(u""));

    FreeSelectorCache();
    EXPECT_EQ(nullptr, LookupSelectorCache(u"body div > p.x"));
    EXPECT_EQ(nullptr, LookupSelectorCache(u"p.x"));
    // The cache fills again after it was emptied.
    EXPECT_TRUE(MatchesCSSSelector(u"body div > p.x", p));
    EXPECT_NE(nullptr, LookupSelectorCache(u"body div > p.x"));
    FreeSelectorCache();
}

TEST(SelectorParts, CompoundsAndAttributeTestsAreReadAsWritten)
{
    CCSSSelectorSimple s(u"*p#Id.a.b:first-child:hover[class~=\" x \"][lang|=en]SPAN[z]");
    EXPECT_FALSE(s.m_bMatchesAll);
    EXPECT_TRUE(s.m_bFirstChild);
    EXPECT_FALSE(s.m_bMatchesNothing);
    EXPECT_EQ(u"SPAN", s.m_strTagName.Str());
    EXPECT_EQ(u"Id", s.m_strId.Str());
    ASSERT_EQ(2, s.m_classNames.GetSize());
    EXPECT_EQ(u"a", s.m_classNames[0].Str());
    EXPECT_EQ(u"b", s.m_classNames[1].Str());
    ASSERT_EQ(3, s.m_attributes.GetSize());
    EXPECT_EQ(CSSAttributeOperatorIncludes, s.m_attributes[0]->m_operator);
    EXPECT_EQ(u"className", s.m_attributes[0]->m_strName.Str());
    EXPECT_EQ(u" x ", s.m_attributes[0]->m_strValue.Str());
    EXPECT_EQ(CSSAttributeOperatorDashMatch, s.m_attributes[1]->m_operator);
    EXPECT_EQ(CSSAttributeOperatorExists, s.m_attributes[2]->m_operator);

    CCSSSelectorSimple all(u"*");
    EXPECT_TRUE(all.m_bMatchesAll);
    CCSSSelectorSimple nothing(u"a:Unknown");
    EXPECT_TRUE(nothing.m_bMatchesNothing);

    struct Op {
        const char16_t* text;
        CSSAttributeOperator op;
        const char16_t* value;
    };
    const Op ops[] = {
        {u"[a]", CSSAttributeOperatorExists, u""},   {u"[a=b=c]", CSSAttributeOperatorEquals, u"b=c"},
        {u"[a|=b]", CSSAttributeOperatorDashMatch, u"b"}, {u"[a^='b']", CSSAttributeOperatorPrefix, u"'b'"},
        {u"[a*=b]", CSSAttributeOperatorContains, u"b"}, {u"[a$=\"b\"]", CSSAttributeOperatorSuffix, u"b"},
        {u"[a~=b]", CSSAttributeOperatorIncludes, u"b"}, {u"[a!=b]", CSSAttributeOperatorEquals, u"b"},
    };
    for (const Op& o : ops) {
        CCSSSelectorSimple t(o.text);
        ASSERT_EQ(1, t.m_attributes.GetSize()) << N(o.text);
        EXPECT_EQ(o.op, t.m_attributes[0]->m_operator) << N(o.text);
        EXPECT_EQ(std::u16string(o.value), t.m_attributes[0]->m_strValue.Str()) << N(o.text);
    }
    // The "!" stays in the name of a test written with "!=".
    CCSSSelectorSimple bang(u"[a!=b]");
    EXPECT_EQ(u"a!", bang.m_attributes[0]->m_strName.Str());
}

TEST(SelectorTokens, CombinatorsAndBrackets)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> tokens;
    };
    const Case cases[] = {
        {u"div", {u"div"}},
        {u"div p", {u"div", u" ", u"p"}},
        {u"ul > li + li ~ a", {u"ul", u">", u"li", u"+", u"li", u"~", u"a"}},
        {u"a[title=\"x y\"] b", {u"a[title=\"x y\"]", u" ", u"b"}},
        {u"div >", {u"div", u">"}},
        {u"div>p", {u"div>p"}},
        // The character after a combinator is taken for the browser's blank.
        {u"a >b c", {u"a", u">", u" ", u"c"}},
    };
    for (const Case& c : cases) {
        CStringArray tokens;
        TokenizeSelector(c.text, tokens);
        std::vector<std::u16string> got;
        for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
            got.push_back(tokens[i].Str());
        EXPECT_EQ(c.tokens, got) << N(c.text);
    }
}

}  // namespace
