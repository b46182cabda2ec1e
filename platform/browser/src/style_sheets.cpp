// The style-sheet objects of a document: its sheets, the sheets they import,
// and their rules as selector and declaration texts.
//
// A collection is a snapshot of the document's sheets when it was asked for;
// the objects are read only.
#include <string>
#include <utility>
#include <vector>

#include "browser_internal.h"

namespace kestrel::browser {

namespace {

// The five characters CSS counts as white space. Others, such as a no-break space, stay part of
// the text around them.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Narrows a half-open range from both ends. Text of nothing but blanks ends with from equal to to,
// so the result is the empty string.
std::u16string TrimSpace(const std::u16string& v)
{
    size_t from = 0, to = v.size();
    while (from < to && IsSpace(v[from]))
        ++from;
    while (to > from && IsSpace(v[to - 1]))
        --to;
    return v.substr(from, to - from);
}

std::u16string WithoutComments(const std::u16string& css)
{
    std::u16string text;
    text.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            size_t end = css.find(u"*/", i + 2);
            if (end == std::u16string::npos)
                break;
            // This lands on the closing slash; the loop's own step then moves past it.
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    return text;
}

// The end of the block that opens at `open`, or npos when it is not closed.
size_t BlockEnd(const std::u16string& text, size_t open)
{
    // `open` must be the index of a '{': that character brings the depth to 1 before any '}' is
    // counted, which keeps the unsigned counter from going below zero. For "a{b{c}}" with open at
    // 1 the depth runs 1, 2, 1, 0 and the result is 6.
    size_t depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == u'{')
            ++depth;
        else if (text[i] == u'}' && --depth == 0)
            return i;
    }
    return std::u16string::npos;
}

// The address of an @import statement's prelude: url(x), url("x") or "x".
std::u16string ImportAddress(std::u16string prelude)
{
    prelude = TrimSpace(prelude);
    if (prelude.size() >= 4 && EqualsNoCase(prelude.substr(0, 4), u"url(")) {
        // Whatever follows the closing parenthesis, such as a media list, is dropped.
        size_t close = prelude.find(u')');
        if (close == std::u16string::npos)
            return {};
        prelude = TrimSpace(prelude.substr(4, close - 4));
        // Quotes come off only as a matching pair; the size test keeps a lone quote from counting
        // as both ends.
        if (!prelude.empty() && (prelude[0] == u'"' || prelude[0] == u'\'') && prelude.size() >= 2 &&
            prelude.back() == prelude[0])
            prelude = prelude.substr(1, prelude.size() - 2);
        return prelude;
    }
    if (!prelude.empty() && (prelude[0] == u'"' || prelude[0] == u'\'')) {
        // For a quoted address the matching quote ends it, so "a.css" followed by screen gives
        // a.css. An address in neither form gives an empty text, which ImportHrefs leaves out.
        size_t close = prelude.find(prelude[0], 1);
        return close == std::u16string::npos ? std::u16string() : prelude.substr(1, close - 1);
    }
    return {};
}

// One blank between the parts of a selector and on each side of a
// combinator; attribute tests keep their own text.
std::u16string NormalisedSelector(const std::u16string& text)
{
    std::u16string out;
    // A blank is only remembered here and written when an ordinary character follows. A run of
    // blanks thus shrinks to one, and blanks before a combinator are dropped.
    bool blank = false;
    // While this is above zero, blanks and the characters > + ~ are copied as they stand, so the ~
    // in [class~=x] is not taken for a combinator.
    int bracket = 0;
    for (char16_t c : TrimSpace(text)) {
        if (bracket == 0 && IsSpace(c)) {
            blank = true;
            continue;
        }
        bool combinator = bracket == 0 && (c == u'>' || c == u'+' || c == u'~');
        if (combinator) {
            // Removes the blank that a preceding combinator wrote, so that two in a row do not
            // leave a double blank.
            while (!out.empty() && out.back() == u' ')
                out.pop_back();
            out += u" ";
            out += c;
            out += u" ";
            blank = false;
            continue;
        }
        // After a combinator the output already ends in a blank, and no second one is added: both
        // "a>b" and "a  >  b" come out as "a > b".
        if (blank && !out.empty() && out.back() != u' ')
            out += u' ';
        blank = false;
        if (c == u'[')
            ++bracket;
        else if (c == u']' && bracket > 0)
            --bracket;
        out += c;
    }
    return out;
}

// "name: value" pairs joined by "; ", names in lower case.
std::u16string DeclarationText(const std::u16string& block)
{
    std::u16string out;
    size_t at = 0;
    // The bound is inclusive because a text that ends in ';' leaves `at` equal to the size; the
    // last piece is then empty and is dropped for want of a colon. "COLOR : red;;top:1px;" gives
    // "color: red; top: 1px".
    while (at <= block.size()) {
        size_t end = block.find(u';', at);
        std::u16string one = block.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        // The first colon splits name from value, so later colons stay in the value. A piece
        // without a colon, a name or a value adds nothing.
        size_t colon = one.find(u':');
        if (colon != std::u16string::npos) {
            std::u16string name = Lower(TrimSpace(one.substr(0, colon)));
            std::u16string value = TrimSpace(one.substr(colon + 1));
            if (!name.empty() && !value.empty()) {
                if (!out.empty())
                    out += u"; ";
                out += name + u": " + value;
            }
        }
        if (end == std::u16string::npos)
            break;
        at = end + 1;
    }
    return out;
}

// One selector with its finished declaration text. It is copied by value from the parser into the
// collection and from there into each rule object, so none of them depends on the sheet
// afterwards.
struct RuleText {
    std::u16string selector;
    std::u16string style;
};

// The style rules of a sheet in order; a group of selectors gives a rule
// each, and at-rules are passed over with their blocks.
std::vector<RuleText> ParseRules(const std::u16string& css)
{
    std::vector<RuleText> rules;
    std::u16string text = WithoutComments(css);
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(u'{', at);
        size_t semicolon = text.find(u';', at);
        std::u16string head = TrimSpace(text.substr(at, open == std::u16string::npos ? std::u16string::npos
                                                                                    : open - at));
        // npos is the largest size_t, so this comparison also covers the missing cases: a
        // statement with no '{' after it is still skipped, and with neither character found the
        // test fails and the loop ends below.
        if (!head.empty() && head[0] == u'@' && semicolon < open) {
            at = semicolon + 1;  // a statement: @import, @charset, @namespace
            continue;
        }
        if (open == std::u16string::npos)
            break;
        size_t close = BlockEnd(text, open);
        if (close == std::u16string::npos)
            break;
        // The whole block of an at-rule is stepped over, so rules nested in @media do not appear
        // in the list.
        if (!head.empty() && head[0] != u'@') {
            std::u16string style = DeclarationText(text.substr(open + 1, close - open - 1));
            size_t from = 0;
            // The declarations were worked out once and are shared by the group: "h1, h2{top:0}"
            // gives two rules, each with "top: 0". Empty members of the group are left out.
            while (from <= head.size()) {
                size_t comma = head.find(u',', from);
                std::u16string one = NormalisedSelector(
                    head.substr(from, comma == std::u16string::npos ? std::u16string::npos : comma - from));
                if (!one.empty())
                    rules.push_back(RuleText{one, style});
                if (comma == std::u16string::npos)
                    break;
                from = comma + 1;
            }
        }
        at = close + 1;
    }
    return rules;
}

class RuleStyle final : public DispatchObject<RuleStyle, IHTMLRuleStyle, IID_IHTMLRuleStyle> {
public:
    explicit RuleStyle(std::u16string text) : text_(std::move(text)) {}
    STDMETHODIMP get_cssText(BSTR* p) override { return PutBstr(p, text_); }

private:
    std::u16string text_;
};

// Holds a copy of one rule. Each get_style call makes a new style object, so two calls give
// different objects with the same text.
class StyleSheetRule final : public DispatchObject<StyleSheetRule, IHTMLStyleSheetRule, IID_IHTMLStyleSheetRule> {
public:
    explicit StyleSheetRule(RuleText rule) : rule_(std::move(rule)) {}
    STDMETHODIMP get_selectorText(BSTR* p) override { return PutBstr(p, rule_.selector); }
    STDMETHODIMP get_style(IHTMLRuleStyle** p) override
    {
        if (!p)
            return E_POINTER;
        *p = new RuleStyle(rule_.style);
        return S_OK;
    }
    STDMETHODIMP get_readOnly(VARIANT_BOOL* p) override
    {
        if (!p)
            return E_POINTER;
        *p = VARIANT_TRUE;
        return S_OK;
    }

private:
    RuleText rule_;
};

// Owns the rules parsed when get_rules was called. Positions run from 0 to length - 1; any other
// gives E_INVALIDARG with the result already set to null.
class RulesCollection final
    : public DispatchObject<RulesCollection, IHTMLStyleSheetRulesCollection, IID_IHTMLStyleSheetRulesCollection> {
public:
    explicit RulesCollection(std::vector<RuleText> rules) : rules_(std::move(rules)) {}
    STDMETHODIMP get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<LONG>(rules_.size());
        return S_OK;
    }
    STDMETHODIMP item(LONG index, IHTMLStyleSheetRule** p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= rules_.size())
            return E_INVALIDARG;
        *p = new StyleSheetRule(rules_[static_cast<size_t>(index)]);
        return S_OK;
    }

private:
    std::vector<RuleText> rules_;
};

class StyleSheet final : public DispatchObject<StyleSheet, IHTMLStyleSheet, IID_IHTMLStyleSheet> {
public:
    explicit StyleSheet(SheetData data) : data_(std::move(data)) {}

    STDMETHODIMP get_owningElement(IHTMLElement** p) override
    {
        if (!p)
            return E_POINTER;
        *p = data_.owner.get();
        // The sheet keeps its own reference to the owner, and the caller gets one more to release.
        // Without an owner the answer is S_OK with null.
        if (*p)
            (*p)->AddRef();
        return S_OK;
    }
    STDMETHODIMP get_readOnly(VARIANT_BOOL* p) override
    {
        if (!p)
            return E_POINTER;
        *p = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP get_imports(IHTMLStyleSheetsCollection** p) override
    {
        // The imported sheets go by value, so the nested collection has its own copy; the check
        // for a null `p` is made in the function called.
        return CreateStyleSheetsCollection(data_.imports, p);
    }
    STDMETHODIMP get_href(BSTR* p) override { return PutBstr(p, data_.href); }
    STDMETHODIMP get_cssText(BSTR* p) override { return PutBstr(p, data_.text); }
    // The text is parsed anew on each call, and a sheet's text does not change during its life, so
    // repeated calls give equal but separate collections.
    STDMETHODIMP get_rules(IHTMLStyleSheetRulesCollection** p) override
    {
        if (!p)
            return E_POINTER;
        *p = new RulesCollection(ParseRules(data_.text));
        return S_OK;
    }

private:
    SheetData data_;
};

class StyleSheetsCollection final
    : public DispatchObject<StyleSheetsCollection, IHTMLStyleSheetsCollection, IID_IHTMLStyleSheetsCollection> {
public:
    explicit StyleSheetsCollection(std::vector<SheetData> sheets) : sheets_(std::move(sheets)) {}

    STDMETHODIMP get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<LONG>(sheets_.size());
        return S_OK;
    }
    // By position only; a position of another type is converted.
    STDMETHODIMP item(VARIANT* index, VARIANT* result) override
    {
        if (!index || !result)
            return E_POINTER;
        // The result is initialised, not cleared: what it held on entry is not released here.
        VariantInit(result);
        VARIANT position;
        VariantInit(&position);
        // The string "1" works as position 1, while text that is not a number gives E_INVALIDARG.
        // A VT_I4 result owns nothing, so `position` needs no clearing.
        if (FAILED(VariantChangeType(&position, index, 0, VT_I4)))
            return E_INVALIDARG;
        LONG at = position.lVal;
        if (at < 0 || static_cast<size_t>(at) >= sheets_.size())
            return E_INVALIDARG;
        result->vt = VT_DISPATCH;
        result->pdispVal = new StyleSheet(sheets_[static_cast<size_t>(at)]);
        return S_OK;
    }

private:
    std::vector<SheetData> sheets_;
};

}  // namespace

std::vector<std::u16string> ImportHrefs(const std::u16string& css)
{
    std::vector<std::u16string> hrefs;
    std::u16string text = WithoutComments(css);
    size_t at = 0;
    // Only the leading statements import: an @import after a rule is ignored.
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        // Comparing at the very end of the text is allowed and simply does not match, so trailing
        // blanks end the loop.
        if (text.compare(at, 7, u"@import") == 0 || text.compare(at, 8, u"@charset") == 0) {
            size_t end = text.find(u';', at);
            size_t open = text.find(u'{', at);
            // A '{' ahead of the semicolon means the statement ran into a block; nothing from
            // there on is read as an import.
            if (end == std::u16string::npos || open < end)
                break;
            // @charset is stepped over without giving an address, so it may stand ahead of the
            // imports.
            if (text.compare(at, 7, u"@import") == 0) {
                std::u16string address = ImportAddress(text.substr(at + 7, end - at - 7));
                if (!address.empty())
                    hrefs.push_back(address);
            }
            at = end + 1;
            continue;
        }
        break;
    }
    return hrefs;
}

HRESULT CreateStyleSheetsCollection(std::vector<SheetData> sheets, IHTMLStyleSheetsCollection** out)
{
    // The sheets are moved into the new object, which the caller owns and must release.
    if (!out)
        return E_POINTER;
    *out = new StyleSheetsCollection(std::move(sheets));
    return S_OK;
}

}  // namespace kestrel::browser
