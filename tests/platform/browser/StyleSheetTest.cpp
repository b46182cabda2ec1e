// The style-sheet objects of a loaded page: STYLE and linked sheets in page
// order, their imports fetched relative to the importing sheet, and rules as
// selector and declaration texts.
#include "BrowserTesting.h"

#include <sys/stat.h>

using namespace browsertest;

namespace {

// Releases what it holds.
template <class T>
class Held {
public:
    Held() = default;
    // Copying is deleted because two holders of one pointer would each call Release on it when
    // destroyed.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p)
            p->Release();
    }
    // Gives the address of the raw pointer, so a holder can be passed straight to a COM getter as
    // its out-parameter. Nothing held before is released here, so fill a holder once.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    // Lets a holder go to helpers that take a raw pointer and be tested in conditions such as
    // `owner && linkOwner`. The reference stays with the holder.
    operator T*() const { return p; }
    // Open to direct assignment so that a holder can take over the reference returned by Sheet or
    // SheetsOf. No AddRef is made, so the pointer must already be owned by the caller.
    T* p = nullptr;
};

// Takes ownership of `b`: the text is copied out before the string is freed. The check is an
// EXPECT, so the string is freed even when the getter reported an error.
std::string Text(HRESULT hr, BSTR b)
{
    EXPECT_EQ(S_OK, hr);
    std::string s = N(b);
    SysFreeString(b);
    return s;
}

std::string Id(IHTMLElement* e)
{
    BSTR b = nullptr;
    // The call gets a statement of its own because the order in which arguments are evaluated is
    // not fixed: inside `Text(..., b)`, `b` could be read before the getter had filled it.
    HRESULT hr = e->get_id(&b);
    return Text(hr, b);
}

LONG Length(IHTMLStyleSheetsCollection* c)
{
    // Starts at -1 so that a getter which writes nothing is not taken for an empty collection.
    LONG n = -1;
    EXPECT_EQ(S_OK, c->get_length(&n));
    return n;
}

// The sheet at `index`; null when the collection refuses it.
IHTMLStyleSheet* Sheet(IHTMLStyleSheetsCollection* c, LONG index, HRESULT* result = nullptr)
{
    VARIANT at, out;
    VariantInit(&at);
    VariantInit(&out);
    at.vt = VT_I4;
    at.lVal = index;
    HRESULT hr = c->item(&at, &out);
    if (result)
        *result = hr;
    IHTMLStyleSheet* sheet = nullptr;
    // QueryInterface gives the caller a reference of its own, so clearing `out` below, which drops
    // the variant's reference, leaves the returned sheet alive. The caller must release it.
    if (SUCCEEDED(hr) && out.vt == VT_DISPATCH && out.pdispVal)
        out.pdispVal->QueryInterface(IID_IHTMLStyleSheet, reinterpret_cast<void**>(&sheet));
    VariantClear(&out);
    return sheet;
}

std::string Href(IHTMLStyleSheet* s)
{
    BSTR b = nullptr;
    HRESULT hr = s->get_href(&b);
    return Text(hr, b);
}

// "selector { declarations }" for each rule, in order.
std::vector<std::string> Rules(IHTMLStyleSheet* s)
{
    std::vector<std::string> out;
    Held<IHTMLStyleSheetRulesCollection> rules;
    EXPECT_EQ(S_OK, s->get_rules(&rules));
    LONG n = 0;
    rules->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
        // Declared inside the loop, so each rule and its style are released before the next index
        // is fetched.
        Held<IHTMLStyleSheetRule> rule;
        EXPECT_EQ(S_OK, rules->item(i, &rule));
        BSTR b = nullptr;
        HRESULT hr = rule->get_selectorText(&b);
        std::string line = Text(hr, b);
        Held<IHTMLRuleStyle> style;
        EXPECT_EQ(S_OK, rule->get_style(&style));
        hr = style->get_cssText(&b);
        // The inner spaces are fixed: "body" with "margin: 0" gives "body { margin: 0 }", and a
        // rule without declarations shows two spaces, as in "i {  }".
        out.push_back(line + " { " + Text(hr, b) + " }");
    }
    return out;
}

// The imports' hrefs, each followed by its own imports in brackets.
std::string ImportTree(IHTMLStyleSheet* s)
{
    Held<IHTMLStyleSheetsCollection> imports;
    EXPECT_EQ(S_OK, s->get_imports(&imports));
    std::string out;
    for (LONG i = 0; i < Length(imports); ++i) {
        Held<IHTMLStyleSheet> import;
        import.p = Sheet(imports, i);
        if (!out.empty())
            out += " ";
        out += Href(import);
        // The recursion keeps no list of visited sheets; it ends where a sheet reports no imports.
        // If two.css imports one.css, `inner` is "one.css" and the result is "two.css [one.css]",
        // while a sheet without imports gets no brackets.
        std::string inner = ImportTree(import);
        if (!inner.empty())
            out += " [" + inner + "]";
    }
    return out;
}

class StyleSheets : public BrowserTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because mkdir creates just the last folder of a path, so
        // pages must exist by then.
        BrowserTest::SetUp();
        ::mkdir((StateRoot() + "/pages/css").c_str(), 0755);
    }
    // The caller owns the returned collection; the tests put it into a Held.
    IHTMLStyleSheetsCollection* SheetsOf(IHTMLDocument2* doc)
    {
        IHTMLStyleSheetsCollection* sheets = nullptr;
        EXPECT_EQ(S_OK, doc->get_styleSheets(&sheets));
        return sheets;
    }
};

TEST_F(StyleSheets, PageSheetsInOrderWithImportsOwnersAndRules)
{
    // The import's address is relative to its sheet's folder, not the page's.
    WritePage("css/main.css", "@charset \"utf-8\";\n@import url(\"parts/base.css\");\n@import 'missing.css';\n"
                              "body { margin: 0 }");
    ::mkdir((StateRoot() + "/pages/css/parts").c_str(), 0755);
    // Case and spacing are uneven on purpose of the check below, where the same rule must read
    // back as "p { color: red; font-weight: bold }".
    WritePage("css/parts/base.css", "p{COLOR:red;font-weight : bold;}");
    Load(WritePage("sheets.html",
                   "<html><head><style id=\"first\">div>p , UL  li.x{color:blue}\n"
                   "@media print { p { color: black } }\n/* a comment */ a[href~=\"x>y\"] + b ~ i {}</style>"
                   "<link id=\"link\" rel=\"stylesheet\" href=\"css/main.css\">"
                   "<link rel=\"icon\" href=\"favicon.ico\">"
                   "</head><body><p id=\"p\">text</p></body></html>"));

    Held<IHTMLStyleSheetsCollection> sheets;
    sheets.p = SheetsOf(Doc());
    // The STYLE element and the stylesheet link count, the icon link does not. The check is fatal
    // because the indexes below rely on it.
    ASSERT_EQ(Length(sheets), 2);

    Held<IHTMLStyleSheet> inlineSheet, linked;
    inlineSheet.p = Sheet(sheets, 0);
    linked.p = Sheet(sheets, 1);
    ASSERT_TRUE(inlineSheet && linked);

    EXPECT_EQ(Href(inlineSheet), "");
    // The address comes back as the attribute has it, not resolved against the page.
    EXPECT_EQ(Href(linked), "css/main.css");
    Held<IHTMLElement> owner, linkOwner;
    EXPECT_EQ(S_OK, inlineSheet->get_owningElement(&owner));
    EXPECT_EQ(S_OK, linked->get_owningElement(&linkOwner));
    ASSERT_TRUE(owner && linkOwner);
    EXPECT_EQ(Id(owner), "first");
    EXPECT_EQ(Id(linkOwner), "link");

    // Grouped selectors give a rule each; at-rule blocks are passed over.
    EXPECT_EQ(Rules(inlineSheet), (std::vector<std::string>{"div > p { color: blue }", "UL li.x { color: blue }",
                                                             "a[href~=\"x>y\"] + b ~ i {  }"}));
    // Neither @charset nor @import takes a place among the rules, so body is at index 0 and index
    // 1 is already out of range further down.
    EXPECT_EQ(Rules(linked), (std::vector<std::string>{"body { margin: 0 }"}));
    BSTR css = nullptr;
    HRESULT hr = linked->get_cssText(&css);
    EXPECT_NE(Text(hr, css).find("@import url(\"parts/base.css\");"), std::string::npos);

    // The imports as written, the one that could not be had among them.
    EXPECT_EQ(ImportTree(linked), "parts/base.css missing.css");
    EXPECT_EQ(ImportTree(inlineSheet), "");
    Held<IHTMLStyleSheetsCollection> imports;
    ASSERT_EQ(S_OK, linked->get_imports(&imports));
    Held<IHTMLStyleSheet> base, missing;
    base.p = Sheet(imports, 0);
    missing.p = Sheet(imports, 1);
    // An import that could not be fetched still holds its place as a sheet object, with an empty
    // rule list.
    ASSERT_TRUE(base && missing);
    EXPECT_EQ(Rules(base), (std::vector<std::string>{"p { color: red; font-weight: bold }"}));
    EXPECT_TRUE(Rules(missing).empty());
    Held<IHTMLElement> importOwner;
    EXPECT_EQ(S_OK, base->get_owningElement(&importOwner));
    // An imported sheet belongs to no element: the getter succeeds and hands back null.
    EXPECT_FALSE(importOwner);

    // Out of range.
    HRESULT result = S_OK;
    EXPECT_FALSE(Sheet(sheets, 2, &result));
    EXPECT_EQ(result, E_INVALIDARG);
    EXPECT_FALSE(Sheet(sheets, -1, &result));
    EXPECT_EQ(result, E_INVALIDARG);
    Held<IHTMLStyleSheetRulesCollection> rules;
    ASSERT_EQ(S_OK, linked->get_rules(&rules));
    Held<IHTMLStyleSheetRule> none;
    EXPECT_EQ(E_INVALIDARG, rules->item(1, &none));
    EXPECT_FALSE(none);
}

TEST_F(StyleSheets, ImportCyclesEndAndImportedRulesStyleThePage)
{
    // Each sheet imports the other; the rule after the @import still counts.
    WritePage("css/one.css", "@import \"two.css\";\np { color: red }");
    // Uses the unquoted url() form, where one.css uses a plain string, and sets a colour that must
    // lose to the one in one.css.
    WritePage("css/two.css", "@import url(one.css);\np { font-weight: bold; color: green }");
    // An @import after a rule is ignored.
    Load(WritePage("cycle.html",
                   "<html><head><link rel=\"stylesheet\" href=\"css/one.css\">"
                   "<style>i { color: blue } @import url(css/late.css);</style></head>"
                   "<body><p id=\"p\">text</p></body></html>"));

    Held<IHTMLStyleSheetsCollection> sheets;
    sheets.p = SheetsOf(Doc());
    // Imported sheets are reached through their importer and do not add to the page's own count.
    ASSERT_EQ(Length(sheets), 2);
    Held<IHTMLStyleSheet> one, style;
    one.p = Sheet(sheets, 0);
    style.p = Sheet(sheets, 1);
    // The cycle stops where a sheet comes round again.
    EXPECT_EQ(ImportTree(one), "two.css [one.css]");
    EXPECT_EQ(ImportTree(style), "");

    // The imported rule comes first, so the importing sheet's colour wins.
    Held<IHTMLElement2> p;
    ASSERT_EQ(S_OK, ById("p")->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&p)));
    Held<IHTMLCurrentStyle> current;
    ASSERT_EQ(S_OK, p->get_currentStyle(&current));
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, current->get_color(&v));
    EXPECT_EQ(N(v.vt == VT_BSTR ? v.bstrVal : nullptr), "red");
    VariantClear(&v);
    // Only two.css sets the weight, so this value shows that imported rules reach the page; the
    // colour alone would also be red without the import.
    ASSERT_EQ(S_OK, current->get_fontWeight(&v));
    VARIANT text;
    VariantInit(&text);
    // Converts to text so that a number and a string compare alike. The result goes into a second
    // variant, and both are cleared.
    VariantChangeType(&text, &v, 0, VT_BSTR);
    // The used weight of "bold".
    EXPECT_EQ(N(text.vt == VT_BSTR ? text.bstrVal : nullptr), "700");
    VariantClear(&text);
    VariantClear(&v);
}

}  // namespace
