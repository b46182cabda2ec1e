// The matcher against a selector engine written to the standard, over the
// same parsed tree: generated documents, generated selectors and the
// selectors of real style sheets. The generators stay inside what both must
// agree on: lower-case names and values, no white space or comments between
// elements, values without ".", "#", ":" or "[", no single quotes and no
// empty values for the substring tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CSSSelector.h"
#include "InspectTesting.h"

using namespace inspecttest;

namespace {

// ---- the tree as the reference engine sees it ----

struct Node {
    std::string tag;  // lower case
    std::map<std::string, std::string> attrs;
    // Index into the same vector, or -1 for the root and for a parent that is not among the
    // elements.
    int parent = -1;
    std::vector<int> children;  // elements, in order
};

// The attributes Mirror copies. The reference engine sees any other attribute as absent, so a name
// the generators start to use has to be added here too.
const char* const kAttributeNames[] = {"id", "class", "title", "lang", "href", "data-k"};

// Copies the live document into plain nodes, where node i describes elements[i]. The test relies
// on these equal indices when it asks both engines about the same element. Two passes over the
// elements are needed, because a parent can be looked up only once the identity of each element is
// known.
std::vector<Node> Mirror(const std::vector<CComPtr<IHTMLElement>>& elements)
{
    std::map<IUnknown*, int> index;
    // Holds a reference to each identity pointer, so that no address used as a map key can be
    // freed and reused while the map is in use.
    std::vector<CComPtr<IUnknown>> identities;
    for (size_t i = 0; i < elements.size(); ++i) {
        CComPtr<IUnknown> u;
        // COM guarantees one pointer per object only for IUnknown. Other interface pointers to the
        // same element may differ, so comparing those could miss a parent.
        elements[i]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u));
        index[u] = static_cast<int>(i);
        identities.push_back(u);
    }
    auto indexOf = [&](IUnknown* p) {
        CComPtr<IUnknown> u;
        if (p)
            p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u));
        auto it = index.find(u);
        return it == index.end() ? -1 : it->second;
    };
    std::vector<Node> nodes(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        IHTMLElement* e = elements[i];
        Node& n = nodes[i];
        n.tag = Text(e, &IHTMLElement::get_tagName);
        std::transform(n.tag.begin(), n.tag.end(), n.tag.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* name : kAttributeNames) {
            CComBSTR b(U(name).c_str());
            CComVariant v;
            // Only a string result is stored, so an absent attribute gets no entry while an empty
            // one is stored as an empty string. Presence tests such as [data-k] depend on this
            // difference.
            if (SUCCEEDED(e->getAttribute(b, 0, &v)) && v.vt == VT_BSTR)
                n.attrs[name] = N(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)));
        }
        CComPtr<IHTMLElement> parent;
        e->get_parentElement(&parent);
        n.parent = indexOf(parent);
    }
    // Children in the order the document holds them.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parent >= 0)
            nodes[static_cast<size_t>(nodes[i].parent)].children.push_back(static_cast<int>(i));
    return nodes;
}

// ---- the reference engine ----

struct RefAttr {
    // An empty op stands for the bare presence test, as in [href]; value is then empty and unused.
    std::string name, op, value;
};
struct RefCompound {
    std::string text;  // as written
    std::string tag;   // lower case; empty for any
    std::string id;
    std::vector<std::string> classes;
    std::vector<RefAttr> attrs;
    // Has a field because it affects matching; the other pseudo-classes that the parser accepts
    // survive only in text.
    bool firstChild = false;
};
struct RefSelector {
    std::vector<RefCompound> compounds;
    // Holds one entry fewer than compounds: combinators[i] joins compounds[i] to compounds[i + 1].
    std::vector<char> combinators;  // between compounds: ' ', '>', '+', '~'
    // The text as the browser reports it: one blank around each combinator.
    std::string Spelling() const
    {
        // Needs at least one compound, which a successful parse ensures. "a>b" and "a  >  b" both
        // come out as "a > b", while the letter case inside a compound stays as written.
        std::string s = compounds[0].text;
        for (size_t i = 0; i < combinators.size(); ++i) {
            s += combinators[i] == ' ' ? std::string(" ") : std::string(" ") + combinators[i] + " ";
            s += compounds[i + 1].text;
        }
        return s;
    }
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// False for what the reference does not take or where the rules of the
// matcher purposely part from the standard.
bool ParseReference(const std::string& text, RefSelector& out)
{
    // The lambdas below share i as their cursor and move it past whatever they consume. When
    // parsing fails, out may already hold some compounds, so callers pass a new selector and drop
    // it on false.
    size_t i = 0, n = text.size();
    auto skipSpace = [&] {
        bool any = false;
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            any = true;
        }
        return any;
    };
    auto name = [&](std::string& s) {
        size_t start = i;
        while (i < n && IsNameChar(text[i]))
            ++i;
        s = text.substr(start, i - start);
        return !s.empty();
    };
    auto lower = [](std::string s) {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    skipSpace();
    // Each pass reads one compound and the combinator behind it. For "div.nav > li" the first pass
    // stores "div.nav" and '>', the second stores "li" and returns at the end of the text.
    while (true) {
        RefCompound c;
        size_t start = i;
        if (i < n && text[i] == '*') {
            ++i;
        } else if (i < n && IsNameChar(text[i])) {
            name(c.tag);
            c.tag = lower(c.tag);
        }
        // White space or a combinator ends the compound only out here. The "[" branch consumes
        // everything up to its "]", so the '~' in [title~="word"] and blanks inside the brackets
        // do not split it.
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' && text[i] != '+' &&
               text[i] != '~') {
            char d = text[i++];
            std::string s;
            if (d == '#') {
                if (!name(c.id))
                    return false;
            } else if (d == '.') {
                // A class repeated within one compound, as in ".a.a", is refused, and the selector
                // generator avoids producing one.
                if (!name(s) || std::find(c.classes.begin(), c.classes.end(), s) != c.classes.end())
                    return false;
                c.classes.push_back(s);
            } else if (d == ':') {
                // A second colon is optional, so "::first-line" is read like ":first-line". The
                // text keeps the spelling that was used.
                if (i < n && text[i] == ':')
                    ++i;
                if (!name(s))
                    return false;
                s = lower(s);
                // The dynamic pseudo-classes and the two pseudo-elements are accepted but leave no
                // condition behind. For the reference, "a:hover" therefore matches the same
                // elements as "a", and the matcher is expected to agree.
                if (s == "first-child")
                    c.firstChild = true;
                else if (s != "hover" && s != "focus" && s != "active" && s != "link" && s != "visited" &&
                         s != "first-line" && s != "first-letter")
                    return false;
            } else if (d == '[') {
                RefAttr a;
                skipSpace();
                if (!name(a.name))
                    return false;
                a.name = lower(a.name);
                skipSpace();
                if (i < n && text[i] != ']') {
                    // Takes the first character of a two-character operator; the "=" that must
                    // follow is appended below. "[lang|=en]" gives op "|=", and "[lang=en]" skips
                    // this step and gives "=".
                    if (i < n && std::string("|^*$~").find(text[i]) != std::string::npos)
                        a.op += text[i++];
                    if (i >= n || text[i] != '=')
                        return false;
                    a.op += text[i++];
                    skipSpace();
                    if (i < n && text[i] == '"') {
                        size_t close = text.find('"', i + 1);
                        if (close == std::string::npos)
                            return false;
                        // A quoted value may hold characters a name cannot, so it is cut out
                        // between the quotes and checked afterwards. With i at the opening quote,
                        // the length close - i - 1 leaves out both quotes.
                        a.value = text.substr(i + 1, close - i - 1);
                        i = close + 1;
                    } else if (!name(a.value)) {
                        return false;
                    }
                    skipSpace();
                    if (a.value.find_first_of(".#:[]'\"\\ ") != std::string::npos)
                        return false;
                    // An empty value is kept for "=", where it means an attribute that is present
                    // and empty.
                    if (a.value.empty() && a.op != "=")
                        return false;
                }
                if (i >= n || text[i] != ']')
                    return false;
                ++i;
                c.attrs.push_back(a);
            } else {
                return false;
            }
        }
        c.text = text.substr(start, i - start);
        // Catches a missing compound on either side of a combinator: "> a" fails on the first
        // pass, "a >" on the second. An empty text fails here as well.
        if (c.text.empty())
            return false;
        out.compounds.push_back(c);
        // White space is consumed before the end is tested, so "a " is a single compound and not a
        // descendant selector with nothing on its right.
        bool space = skipSpace();
        if (i >= n)
            return true;
        // A blank counts as the descendant combinator only if no explicit one follows it. In "a >
        // b" the blanks are skipped and only '>' is stored.
        char comb = ' ';
        if (text[i] == '>' || text[i] == '+' || text[i] == '~') {
            comb = text[i++];
            skipSpace();
        } else if (!space) {
            return false;
        }
        out.combinators.push_back(comb);
    }
}

// Compares whole words, separated by any white space and with case respected: "nav item" has
// "item" but not "nav i" or "na". An empty word is not found in any list.
bool HasWord(const std::string& list, const std::string& word)
{
    std::istringstream in(list);
    std::string w;
    while (in >> w)
        if (w == word)
            return true;
    return false;
}

// Tests one element against one compound, without looking at combinators. The conditions are
// joined by "and", so the first that fails decides, and a compound without conditions, such as
// "*", accepts any element.
bool MatchesCompound(const std::vector<Node>& t, int e, const RefCompound& c)
{
    const Node& n = t[static_cast<size_t>(e)];
    if (!c.tag.empty() && n.tag != c.tag)
        return false;
    // Returns null for an absent attribute, which the callers must tell apart from a pointer to an
    // empty string.
    auto attr = [&](const std::string& name) -> const std::string* {
        auto it = n.attrs.find(name);
        return it == n.attrs.end() ? nullptr : &it->second;
    };
    if (!c.id.empty() && (!attr("id") || *attr("id") != c.id))
        return false;
    for (auto& cls : c.classes)
        if (!attr("class") || !HasWord(*attr("class"), cls))
            return false;
    for (auto& a : c.attrs) {
        const std::string* v = attr(a.name);
        if (!v)
            return false;
        const std::string& s = *v;
        // rfind with position 0 can only match at the start, so it serves as a prefix test. With
        // the value "en", "|=" accepts "en" and "en-us" but not "english", while "^=" accepts all
        // three. For "$=" the size is compared first, because the unsigned subtraction would wrap
        // for a value longer than the attribute.
        bool ok = a.op.empty() ? true
                  : a.op == "="  ? s == a.value
                  : a.op == "|=" ? s == a.value || s.rfind(a.value + "-", 0) == 0
                  : a.op == "^=" ? s.rfind(a.value, 0) == 0
                  : a.op == "$=" ? s.size() >= a.value.size() &&
                                       s.compare(s.size() - a.value.size(), a.value.size(), a.value) == 0
                  : a.op == "*=" ? s.find(a.value) != std::string::npos
                  : a.op == "~=" ? HasWord(s, a.value)
                                 : false;
        if (!ok)
            return false;
    }
    if (c.firstChild) {
        // An element without a parent is not a first child here. With a parent, front() is valid,
        // since Mirror has put at least this element into the parent's list.
        if (n.parent < 0 || t[static_cast<size_t>(n.parent)].children.front() != e)
            return false;
    }
    return true;
}

// Answers whether element e can stand for compound k with everything to the left of k also
// satisfied. It works from right to left: e is checked first, then the combinator before k tells
// which elements may stand for k - 1. The recursion ends at compound 0.
bool MatchesFrom(const std::vector<Node>& t, int e, const RefSelector& s, int k)
{
    if (!MatchesCompound(t, e, s.compounds[static_cast<size_t>(k)]))
        return false;
    if (k == 0)
        return true;
    char comb = s.combinators[static_cast<size_t>(k - 1)];
    int parent = t[static_cast<size_t>(e)].parent;
    if (comb == '>')
        return parent >= 0 && MatchesFrom(t, parent, s, k - 1);
    if (comb == ' ') {
        // Trying each ancestor matters, because the nearest fitting one may fail further left.
        // Take "body > div p" with p in an inner div, inside an outer div, inside body. The inner
        // div fits "div" but its parent is not body, so the search goes on to the outer div, which
        // succeeds.
        for (int up = parent; up >= 0; up = t[static_cast<size_t>(up)].parent)
            if (MatchesFrom(t, up, s, k - 1))
                return true;
        return false;
    }
    if (parent < 0)
        return false;
    const auto& siblings = t[static_cast<size_t>(parent)].children;
    // Found whenever e has a parent, since Mirror fills the child lists from the parent indices.
    // The siblings before this position are the ones that "+" and "~" may use.
    auto at = std::find(siblings.begin(), siblings.end(), e);
    if (comb == '+')
        return at != siblings.begin() && MatchesFrom(t, *(at - 1), s, k - 1);
    // As with ancestors, each earlier sibling gets a try, because one that fits its own compound
    // may still fail on the rest of the selector.
    for (auto it = siblings.begin(); it != at; ++it)
        if (MatchesFrom(t, *it, s, k - 1))
            return true;
    return false;
}

// Starts at the last compound, the one that describes the element itself. The selector must not be
// empty, or the index would be -1.
bool ReferenceMatches(const std::vector<Node>& t, int e, const RefSelector& s)
{
    return MatchesFrom(t, e, s, static_cast<int>(s.compounds.size()) - 1);
}

// ---- generators ----

const char* const kClasses[] = {"nav", "item", "active", "box", "menu", "title", "last", "first", "a", "b"};
// The words overlap on purpose of the operators: "en", "en-us" and "english" give different
// answers for "=", "|=" and "^=". Each is also a valid name, so it can be written without quotes
// in a selector.
const char* const kWords[] = {"en", "en-us", "fr", "english", "word", "some", "page-1", "x"};

// Builds random pages whose markup already has the shape the parser will give it. The generator is
// held by reference and shared with SelectorMaker, so adding or removing a draw in either class
// changes what follows in the whole run.
class DocumentMaker {
public:
    explicit DocumentMaker(std::mt19937& rng) : rng_(rng) {}

    std::string Make()
    {
        count_ = 0;
        std::string body;
        int n = Pick(3, 6);
        for (int i = 0; i < n; ++i)
            body += Element("div", 0);
        return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>";
    }
    // Meaningful after Make, which resets the count. The ids given out are then e0 up to e(count -
    // 1).
    int Ids() const { return count_; }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    template <size_t N>
    const char* One(const char* const (&list)[N])
    {
        return list[static_cast<size_t>(Pick(0, static_cast<int>(N) - 1))];
    }

    std::string Attributes()
    {
        // Numbers follow document order, because an element draws its attributes before its
        // children are built. The html, head, title and body elements get no id.
        std::string a = " id=\"e" + std::to_string(count_++) + "\"";
        int classes = Pick(0, 3);
        std::vector<std::string> chosen;
        for (int i = 0; i < classes; ++i) {
            std::string c = One(kClasses);
            if (std::find(chosen.begin(), chosen.end(), c) == chosen.end())
                chosen.push_back(c);
        }
        // Without any class chosen, one time in ten an empty class attribute is still written,
        // which tells [class] apart from a test for a particular class.
        if (!chosen.empty() || Pick(0, 9) == 0) {
            std::string text;
            for (auto& c : chosen)
                text += (text.empty() ? "" : " ") + c;
            a += " class=\"" + text + "\"";
        }
        if (Pick(0, 3) == 0)
            a += std::string(" title=\"") + One(kWords) + (Pick(0, 1) ? std::string(" ") + One(kWords) : "") + "\"";
        if (Pick(0, 3) == 0)
            a += std::string(" lang=\"") + One(kWords) + "\"";
        // One value in five is empty, so that presence and content of the attribute are tested
        // separately.
        if (Pick(0, 5) == 0)
            a += std::string(" data-k=\"") + (Pick(0, 4) ? One(kWords) : "") + "\"";
        return a;
    }

    // Nesting follows the rules of HTML: ul holds only li, and p, span, a and em hold only span
    // and em. A block inside p, or an a directly inside another, would make a parser close the
    // outer element early and change the tree.
    std::string Element(const std::string& tag, int depth)
    {
        std::string open = "<" + tag + Attributes();
        if (tag == "a")
            open += std::string(" href=\"") + One(kWords) + "\"";
        open += ">";
        std::string inner;
        if (tag == "ul") {
            // A list gets its items whatever the depth. Recursion still ends, since an li at depth
            // 4 or more contains only text.
            int n = Pick(1, 4);
            for (int i = 0; i < n; ++i)
                inner += Element("li", depth + 1);
        } else if (tag == "div" || tag == "li" || tag == "section") {
            if (depth >= 4 || Pick(0, 5) == 0) {
                inner = "text";
            } else {
                // "p" is listed twice to double its chance of being picked.
                static const char* const kBlockKids[] = {"div", "section", "ul", "p", "span", "a", "p"};
                int n = Pick(1, 4);
                for (int i = 0; i < n; ++i)
                    inner += Element(One(kBlockKids), depth + 1);
            }
        } else {
            // p, span, a, em: text alone or inline children alone.
            if (depth >= 5 || Pick(0, 2) == 0) {
                inner = "text";
            } else {
                int n = Pick(1, 3);
                for (int i = 0; i < n; ++i)
                    inner += Element(Pick(0, 1) ? "span" : "em", depth + 1);
            }
        }
        return open + inner + "</" + tag + ">";
    }

    std::mt19937& rng_;
    int count_ = 0;
};

// Builds random selectors from the vocabulary of the generated pages. Each result must be accepted
// by ParseReference, because the test asserts that; a new construct here needs support there
// first.
class SelectorMaker {
public:
    SelectorMaker(std::mt19937& rng, int ids) : rng_(rng), ids_(ids) {}

    std::string Make()
    {
        int compounds = Pick(1, 4);
        std::string s;
        for (int i = 0; i < compounds; ++i) {
            if (i > 0) {
                static const char* const kCombinators[] = {" ", " > ", " + ", " ~ "};
                s += kCombinators[Pick(0, 3)];
            }
            // Only the rightmost compound is told it is the last, which is what permits a
            // pseudo-element in it.
            s += Compound(i == compounds - 1);
        }
        return s;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    template <size_t N>
    const char* One(const char* const (&list)[N])
    {
        return list[static_cast<size_t>(Pick(0, static_cast<int>(N) - 1))];
    }

    std::string Compound(bool last)
    {
        // Mixed-case tag names check that tags compare without regard to case; the reference
        // lowers them while parsing, and Mirror lowers those of the document.
        static const char* const kTags[] = {"div", "DIV", "p", "P", "span", "Span", "ul", "li", "LI", "a", "em",
                                            "section", "body", "html", "*"};
        std::string c;
        bool any = false;
        if (Pick(0, 2)) {
            c += One(kTags);
            any = true;
        }
        if (Pick(0, 5) == 0) {
            // Reaches a little past the ids in use: with 10 ids the draw is from 0 to 12, and e10,
            // e11 and e12 match nothing.
            c += "#e" + std::to_string(Pick(0, ids_ + 2));
            any = true;
        }
        int classes = Pick(0, 4) == 0 ? 2 : Pick(0, 1);
        std::string first;
        for (int i = 0; i < classes; ++i) {
            std::string cls = One(kClasses);
            // With two classes at most, remembering the previous one is enough to keep out a
            // duplicate, which ParseReference would refuse.
            if (cls == first)
                continue;
            first = cls;
            c += "." + cls;
            any = true;
        }
        if (Pick(0, 3) == 0) {
            static const char* const kNames[] = {"title", "lang", "class", "data-k", "href", "id"};
            static const char* const kOps[] = {"", "=", "|=", "^=", "*=", "$=", "~="};
            std::string op = One(kOps);
            c += std::string("[") + One(kNames);
            if (!op.empty()) {
                std::string value = Pick(0, 5) ? One(kWords) : One(kClasses);
                // Both spellings of a value, quoted and bare, are produced to exercise both
                // branches of a parser.
                if (Pick(0, 1))
                    c += op + "\"" + value + "\"";
                else
                    c += op + value;
            }
            c += "]";
            any = true;
        }
        if (Pick(0, 5) == 0) {
            c += ":first-child";
            any = true;
        }
        if (Pick(0, 6) == 0) {
            static const char* const kDynamic[] = {":hover", ":focus", ":active", ":link", ":visited"};
            c += One(kDynamic);
            any = true;
        }
        if (last && Pick(0, 12) == 0) {
            c += Pick(0, 1) ? ":first-line" : ":first-letter";
            any = true;
        }
        // When every draw came out negative, "*" stands in, since an empty compound would not
        // parse.
        if (!any)
            c = "*";
        return c;
    }

    std::mt19937& rng_;
    int ids_;
};

// Selectors as real style sheets write them, on the vocabulary of the
// generated pages.
const char kRealWorldSheet[] = R"(
html, body { margin: 0 }
body > div:first-child { padding: 0 }
div.nav ul li a:hover, div.nav ul li a:visited { color: red }
.menu > li + li { border-left: 1px solid }
.menu li.active > a { font-weight: bold }
ul.menu li:first-child a { padding-left: 0 }
#e1 .item, #e2 .item.active { display: block }
div#e0 > section p span { color: blue }
.box .title ~ p { margin-top: 0 }
.box + .box { margin-top: 1em }
section > ul > li > a[href] { text-decoration: none }
a[href^="page"] { color: green }
a[href$="1"], a[href*="eng"] { color: gray }
[lang|="en"] em { font-style: normal }
p[title~="word"] span:first-child { color: maroon }
*[data-k] { outline: 1px dotted }
div *.last { margin-bottom: 0 }
li.first.last { list-style: none }
.nav .a, .nav .b { float: left }
div div div div p { font-size: small }
html > body > div > div ~ div { clear: both }
section em:first-child:hover { color: red }
UL LI EM { font-weight: bold }
p:first-letter { font-size: 2em }
div.box > p:first-line { font-variant: small-caps }
span[class="title"] { color: black }
)";

// The selectors of a sheet: the text before each "{" outside at-rules, split
// at commas.
std::vector<std::string> SheetSelectors(const std::string& css)
{
    std::vector<std::string> out;
    std::string text;
    for (size_t i = 0; i < css.size(); ++i) {
        // Comments go first, so that braces, commas and semicolons inside them cannot be taken for
        // structure. After a comment i rests on its closing slash and the loop steps over it; an
        // unclosed comment drops the rest of the sheet.
        if (css.compare(i, 2, "/*") == 0) {
            size_t end = css.find("*/", i + 2);
            i = end == std::string::npos ? css.size() : end + 1;
            continue;
        }
        text += css[i];
    }
    size_t i = 0;
    int depth = 0;
    std::string prelude;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            std::string p = prelude;
            prelude.clear();
            ++depth;
            size_t at = p.find_first_not_of(" \t\r\n");
            if (at == std::string::npos || p[at] == '@') {
                // The rules inside an at-rule with a block of rules stay readable.
                if (at != std::string::npos && (p.compare(at, 6, "@media") == 0 || p.compare(at, 9, "@supports") == 0))
                    --depth;
                continue;
            }
            std::stringstream parts(p);
            std::string one;
            while (std::getline(parts, one, ','))
                out.push_back(one);
        } else if (c == '}') {
            // The closing brace of an @media block was not counted when it opened, so depth is
            // held at 0 instead of going to -1. Clearing the prelude also discards the
            // declarations gathered since the opening brace.
            depth = std::max(0, depth - 1);
            prelude.clear();
        } else if (c == ';' && depth == 0) {
            // Ends a statement without a block, such as "@import", whose text would otherwise be
            // joined to the next selector.
            prelude.clear();
        } else {
            prelude += c;
        }
    }
    return out;
}

// A file that cannot be opened gives an empty string, which contributes no selectors.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SelectorDifferential : public ::testing::TestWithParam<int> {};

TEST_P(SelectorDifferential, AgreesWithTheStandardOnGeneratedPages)
{
    std::unique_ptr<Page> page = Page::Open(GetParam());
    ASSERT_NE(page, nullptr);

    std::vector<RefSelector> sheet;
    std::vector<std::string> sources = {kRealWorldSheet};
    for (const char* file : {"site.css", "hacks.css", "modern.css"})
        sources.push_back(ReadFile(std::string(KESTREL_SHEETS_DIR) + "/" + file));
    sources.push_back(ReadFile(KESTREL_SAMPLE_SITE_SHEET));
    size_t sheetSelectors = 0;
    for (auto& css : sources) {
        for (auto& text : SheetSelectors(css)) {
            ++sheetSelectors;
            RefSelector s;
            // Sheets may contain selectors outside the reference's range, so a refusal here only
            // skips that selector. For generated ones it is a test failure.
            if (ParseReference(text, s))
                sheet.push_back(s);
        }
    }
    ASSERT_GE(sheet.size(), 30u) << "of " << sheetSelectors;

    // The fixed seed makes a run repeatable, so a reported difference can be reproduced.
    std::mt19937 rng(20261231);
    size_t compared = 0, matched = 0, differing = 0;
    for (int doc = 0; doc < 24; ++doc) {
        DocumentMaker makeDocument(rng);
        std::string html = makeDocument.Make();
        ASSERT_TRUE(page->Load(html));
        std::vector<CComPtr<IHTMLElement>> elements = page->Elements();
        std::vector<Node> tree = Mirror(elements);
        ASSERT_GT(tree.size(), 8u);

        std::vector<RefSelector> selectors = sheet;
        // Created after Make, because the number of ids is known only then.
        SelectorMaker makeSelector(rng, makeDocument.Ids());
        while (selectors.size() < sheet.size() + 150) {
            RefSelector s;
            std::string text = makeSelector.Make();
            ASSERT_TRUE(ParseReference(text, s)) << text;
            selectors.push_back(s);
        }
        for (auto& s : selectors) {
            // The matcher receives the normalised spelling, not the original text, so both engines
            // judge the same selector in the form a browser would report it.
            std::u16string text = U(s.Spelling());
            for (size_t e = 0; e < elements.size(); ++e) {
                bool expected = ReferenceMatches(tree, static_cast<int>(e), s);
                bool got = MatchesCSSSelector(text.c_str(), elements[e]) != FALSE;
                ++compared;
                matched += expected;
                // The counter grows on each disagreement, but only the first 20 are printed, as
                // each message carries the whole page.
                if (expected != got && ++differing <= 20)
                    ADD_FAILURE() << "'" << s.Spelling() << "' on element " << e << " <" << tree[e].tag
                                  << " id=" << (tree[e].attrs.count("id") ? tree[e].attrs["id"] : "")
                                  << "> standard " << expected << ", matcher " << got << "\n"
                                  << html;
            }
        }
    }
    EXPECT_EQ(0u, differing);
    EXPECT_GT(compared, 100000u);
    // Enough of them match for the comparison to mean something.
    EXPECT_GT(matched, compared / 50);
    FreeSelectorCache();
}

INSTANTIATE_TEST_SUITE_P(Versions, SelectorDifferential, ::testing::Values(8, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives test names ending in "Version8" and "Version9"; GoogleTest
                             // allows only letters, digits and underscores in them.
                             return "Version" + std::to_string(info.param);
                         });

}  // namespace
