// The document object model: HTML parsed by gumbo into a node tree of our
// own, with the document, element, node and collection interfaces on it.
//
// Every node's COM object lives as long as its document: nodes forward their
// reference counts to the document, which deletes the whole tree at once.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <unordered_map>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gumbo.h>

#include "browser_internal.h"

#include <kestrel/responder.h>
#include <kestrel/utf.h>

namespace kestrel::browser {

namespace {

// Turns the bytes of a page into a node tree and answers the browser's COM interfaces for
// documents, windows, elements and styles on it. CreateDocument settles the charset and hands
// UTF-8 text to HtmlDocument::Build, which copies gumbo's result into DomNode objects that the
// document owns. Writing an attribute marks the layout and the style rules stale; EnsureLayout and
// StyleRules make them again when next asked. The layout first computes a style for each element,
// then sets boxes that read those styles through the thread-local t_styles, and last moves the
// frames' windows. Geometry and hit tests read the boxes, while style objects and collections are
// copies of the state at the time they were made.
class HtmlDocument;

// Template elements count as Element; CDATA and pure white space count as Text. The kind never
// tells whether a comment is also an element; IsElement does.
enum class NodeKind { Element, Text, Comment };

// One "property: value" pair. ParseDeclarations lower-cases the property, trims both sides and
// cuts the value at an exclamation mark, so "COLOR: Red !important" is kept as "color" and "Red".
struct Declaration {
    std::u16string property;
    std::u16string value;
};

// One step of a selector, written without white space: "div.note.big#x" gives the tag DIV, the id
// x and the classes note and big. Every field that is filled must match. A star leaves all three
// empty and so matches any element.
struct Compound {
    std::u16string tag;  // upper case, empty for any
    std::u16string id;
    std::vector<std::u16string> classes;
};

// "ul > li a" becomes the parts UL, LI and A with the joins '>' and ' '. joins[i] stands between
// parts[i] and parts[i + 1], so there is one join fewer than there are parts, and MatchesFrom
// relies on that.
struct Selector {
    std::vector<Compound> parts;  // left to right
    std::vector<char16_t> joins;  // between parts: ' ' descendant, '>' child
    // 10000 for a compound with an id, 100 for each class and 1 for each tag: "#a .b p" weighs
    // 10101.
    int specificity = 0;
};

// One selector with its declarations. A list such as "h1, h2" is stored as two rules with a copy
// of the declarations each, since each selector has its own specificity.
struct StyleRule {
    Selector selector;
    std::vector<Declaration> declarations;
    // The place in the document's whole rule list, counted on across sheets. Between rules of
    // equal specificity the higher one is applied later and so wins.
    size_t order = 0;
};



// The tags that Serialize writes without an end tag. The comparison is exact, so the tag must
// already be in upper case, as Convert stores it.
bool IsVoidTag(const std::u16string& tag)
{
    static const char16_t* kVoid[] = {u"AREA", u"BASE", u"BASEFONT", u"BR", u"COL", u"EMBED", u"FRAME",
                                      u"HR", u"IMG", u"INPUT", u"ISINDEX", u"LINK", u"META", u"PARAM",
                                      u"SOURCE", u"TRACK", u"WBR"};
    for (auto v : kVoid)
        if (tag == v)
            return true;
    return false;
}

// The tags after which InnerText starts a new line. Layout does not ask here: it goes by
// IsInlineTag and the computed display.
bool IsBlockTag(const std::u16string& tag)
{
    static const char16_t* kBlock[] = {
        u"HTML", u"HEAD", u"BODY", u"DIV", u"P", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6", u"UL", u"OL",
        u"LI", u"DL", u"DT", u"DD", u"TABLE", u"THEAD", u"TBODY", u"TFOOT", u"TR", u"TD", u"TH", u"FORM",
        u"PRE", u"BLOCKQUOTE", u"HR", u"FRAMESET", u"FRAME", u"IFRAME", u"TITLE", u"META", u"LINK",
        u"SCRIPT", u"STYLE", u"BASE", u"SECTION", u"ARTICLE", u"HEADER", u"FOOTER", u"NAV", u"ASIDE",
        u"ADDRESS", u"CENTER", u"FIELDSET", u"NOSCRIPT", u"OPTION", u"SELECT", u"CAPTION", u"COLGROUP"};
    for (auto b : kBlock)
        if (tag == b)
            return true;
    return false;
}

// Text gets its ampersands and both angle brackets replaced; an attribute value gets its
// ampersands and double quotes replaced, because it is written between double quotes. An ampersand
// is replaced even where it begins an entity, so the input must be unescaped text.
std::u16string EscapeText(const std::u16string& s, bool attribute)
{
    std::u16string out;
    for (char16_t c : s) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += attribute ? u"<" : u"&lt;";
            break;
        case u'>':
            out += attribute ? u">" : u"&gt;";
            break;
        case u'"':
            out += attribute ? u"&quot;" : u"\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

class DomNode;
LONG Pixels(const std::u16string& v);

// A live list of elements; holds its document.
class ElementCollection final
    : public DispatchObject<ElementCollection, IHTMLElementCollection, IID_IHTMLElementCollection> {
public:
    // Takes the list as it stands; items_ is not changed afterwards. The reference taken on the
    // document keeps the plain node pointers in the list valid, because nodes are freed only
    // together with their document.
    ElementCollection(HtmlDocument* doc, std::vector<DomNode*> items);
    ~ElementCollection();

    STDMETHODIMP get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<LONG>(items_.size());
        return S_OK;
    }
    // A number out of range or a name that nobody has gives null with S_OK.
    STDMETHODIMP item(VARIANT name, VARIANT index, IDispatch** pdisp) override;
    STDMETHODIMP tags(VARIANT tagName, IDispatch** pdisp) override;

private:
    // Counted by hand, in the constructor and the destructor.
    HtmlDocument* doc_;
    // In the order the maker gave, which is document order for the lists made here.
    std::vector<DomNode*> items_;
};

// A laid-out box in the view's client coordinates.
struct Box {
    // x and y count from the page's own corner, not from the parent's box, in page units before
    // zoom. Scroll offsets are not included; HitTest and getBoundingClientRect apply them.
    LONG x = 0, y = 0, w = 0, h = 0;
};

// One class serves elements, text and comments, and QueryInterface decides by kind and tag which
// interfaces show. The links between nodes are plain pointers, which is enough because the
// document deletes its nodes together. A caller that holds one node thereby holds the whole tree.
class DomNode final : public IHTMLElement, public IHTMLElement2, public IHTMLDOMNode, public IHTMLBaseElement {
public:
    DomNode(HtmlDocument* doc, NodeKind k) : kind(k), doc_(doc) {}

    NodeKind kind;
    // Empty for text nodes and "!" for comments. Tags are compared exactly throughout, so a tag in
    // any other case would match nothing.
    std::u16string tag;  // upper case
    // Names and values in source order, with attributes added later at the end.
    std::vector<std::pair<std::u16string, std::u16string>> attrs;
    // What a text or comment node says; empty for elements, whose text lies in their children.
    std::u16string text;
    // Null for the root. Set by NewNode, before the node joins its parent's children.
    DomNode* parent = nullptr;
    // Text and comments included. The document's nodes_ owns the nodes, not this vector.
    std::vector<DomNode*> children;
    Ref<IWebBrowser2> frame;  // FRAME and IFRAME: the browser inside
    // Holds what the last layout left, so readers call EnsureLayout first.
    Box box;
    bool shown = false;       // laid out and displayed
    // Bounded below at 0 by the setters. They move what the node holds, not the node itself.
    LONG scrollTop = 0, scrollLeft = 0;

    // Before version 9 comments are elements too, named "!", so element walks
    // and collections meet them.
    bool commentIsElement = true;
    // A version 8 comment passes this test. Code that must have a real element, such as selector
    // matching, tests kind instead.
    bool IsElement() const { return kind == NodeKind::Element || (kind == NodeKind::Comment && commentIsElement); }
    // The pointer leads into attrs, so it is good only until the next SetAttr or RemoveAttr. Null
    // means the attribute is absent; an attribute without a value gives a pointer to an empty
    // text.
    const std::u16string* Attr(const std::u16string& name, bool exactCase = false) const
    {
        for (auto& [n, v] : attrs)
            if (exactCase ? n == name : EqualsNoCase(n, name))
                return &v;
        return nullptr;
    }
    // An attribute that exists keeps the spelling of its name and its place; a new one is added at
    // the end with its name in lower case.
    void SetAttr(const std::u16string& name, const std::u16string& value)
    {
        // Done on every call, even when the value stays the same, because class, id, style, width,
        // rel and others feed the style rules or the boxes.
        Changed();
        for (auto& [n, v] : attrs)
            if (EqualsNoCase(n, name)) {
                v = value;
                return;
            }
        attrs.emplace_back(Lower(name), value);
    }
    // Removes the first match and tells whether there was one. The caches are marked stale in
    // either case.
    bool RemoveAttr(const std::u16string& name)
    {
        Changed();
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            if (EqualsNoCase(it->first, name)) {
                attrs.erase(it);
                return true;
            }
        return false;
    }
    // The node `step` places further among the parent's children, text and comments included. Null
    // for the root and past either end: for the first child a step of -1 gives the index -1 and so
    // null. Each call searches the siblings from the front.
    DomNode* Sibling(int step) const
    {
        if (!parent)
            return nullptr;
        auto& s = parent->children;
        auto it = std::find(s.begin(), s.end(), this);
        // Signed, so that a step back from the first child shows as negative instead of wrapping
        // round.
        long i = (it - s.begin()) + step;
        return i >= 0 && i < static_cast<long>(s.size()) ? s[static_cast<size_t>(i)] : nullptr;
    }
    // Appends the elements below this node in document order, each before its own children. The
    // node itself is not added, so callers that want it put it in first, as AllElements does. Text
    // nodes are passed over; version 8 comments are taken.
    void Descendants(std::vector<DomNode*>& out)
    {
        for (auto* c : children) {
            if (c->IsElement()) {
                out.push_back(c);
                c->Descendants(out);
            }
        }
    }
    void Serialize(std::u16string& out) const
    {
        if (kind == NodeKind::Text) {
            // Script and style content is written as it is, since replacing characters there would
            // change the code.
            bool raw = parent && (parent->tag == u"SCRIPT" || parent->tag == u"STYLE");
            out += raw ? text : EscapeText(text, false);
            return;
        }
        // Tested by kind and before the element case, so a comment that counts as an element is
        // still written as a comment and not as a tag named "!".
        if (kind == NodeKind::Comment) {
            out += u"<!--" + text + u"-->";
            return;
        }
        out += u"<" + tag;
        for (auto& [n, v] : attrs)
            out += u" " + n + u"=\"" + EscapeText(v, true) + u"\"";
        out += u">";
        // Void elements pass here too and then end without an end tag.
        SerializeChildren(out);
        if (!IsVoidTag(tag))
            out += u"</" + tag + u">";
    }
    void SerializeChildren(std::u16string& out) const
    {
        for (auto* c : children)
            c->Serialize(out);
    }
    // Appends the text below this node to what is already in `out`. Two blocks holding "a" and "b"
    // give "a", a line break, "b" and a line break; get_innerText then drops the last break.
    void InnerText(std::u16string& out) const
    {
        for (auto* c : children) {
            if (c->kind == NodeKind::Text) {
                out += c->text;
            } else if (c->IsElement()) {
                // What these hold is not shown on the page, so their whole subtree is left out.
                if (c->tag == u"SCRIPT" || c->tag == u"STYLE" || c->tag == u"TITLE" || c->tag == u"HEAD")
                    continue;
                if (c->tag == u"BR") {
                    out += u"\r\n";
                    continue;
                }
                c->InnerText(out);
                // `out` holds everything gathered so far, so a block whose last inner block has
                // just ended the line adds no second break, and neither does an empty block.
                if (IsBlockTag(c->tag) && !out.empty() && out.back() != u'\n')
                    out += u"\r\n";
            }
        }
    }

    // IUnknown: one identity per node, the lifetime of the document.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    KESTREL_DISPATCH_WITHOUT_TYPE_INFO

    // IHTMLElement
    STDMETHODIMP setAttribute(BSTR name, VARIANT value, LONG) override
    {
        // An empty name is refused like a null one.
        if (!name || !*name)
            return E_INVALIDARG;
        VARIANT text;
        VariantInit(&text);
        // Any value that converts to a string is accepted, so the number 5 is stored as "5". The
        // caller's variant stays as it was, because the result goes into a separate one.
        HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
        if (FAILED(hr))
            return hr;
        // Names pass through MapAttributeName in all three attribute methods, so "className" here
        // and put_className write the same attribute.
        SetAttr(MapAttributeName(FromBstr(name)), FromBstr(text.bstrVal));
        VariantClear(&text);
        return S_OK;
    }
    // Bit 1 of the flags compares the name in exact case, bit 2 asks for the value as written and
    // bit 4 for an absolute address. An absent attribute is a success with VT_NULL, so callers
    // must look at vt and not just at the result code.
    STDMETHODIMP getAttribute(BSTR name, LONG flags, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        // Done before the name is looked at, so a refused call leaves VT_EMPTY behind.
        VariantInit(value);
        if (!name)
            return E_INVALIDARG;
        std::u16string attr = MapAttributeName(FromBstr(name));
        const std::u16string* v = Attr(attr, (flags & 1) != 0);
        if (!v) {
            value->vt = VT_NULL;
            return S_OK;
        }
        // Flag 4 asks for the addresses of URL attributes as absolute ones, in
        // every document mode.
        if ((flags & 4) && IsUrlAttribute(Lower(attr))) {
            value->vt = VT_BSTR;
            value->bstrVal = AllocBstr(Resolved(*v));
            return S_OK;
        }
        // Without flag 2 a document in the older modes answers with the
        // property: addresses resolved, spans as numbers.
        if (!(flags & 2) && PropertyMode()) {
            std::u16string a = Lower(attr);
            if ((a == u"href" && (tag == u"A" || tag == u"AREA" || tag == u"LINK")) ||
                (a == u"src" && (tag == u"IMG" || tag == u"SCRIPT" || tag == u"FRAME" || tag == u"IFRAME" ||
                                 tag == u"INPUT"))) {
                value->vt = VT_BSTR;
                value->bstrVal = AllocBstr(Resolved(*v));
                return S_OK;
            }
            // Spans come back as numbers: "2" gives 2, while "0" and a text that is no number both
            // give 1, the span of a plain cell.
            if ((a == u"colspan" || a == u"rowspan") && (tag == u"TD" || tag == u"TH")) {
                LONG n = Pixels(*v);
                value->vt = VT_I4;
                value->lVal = n > 0 ? n : 1;
                return S_OK;
            }
        }
        value->vt = VT_BSTR;
        value->bstrVal = AllocBstr(*v);
        return S_OK;
    }
    // Answers S_OK also when there was nothing to remove; `ok`, which may be null, tells the two
    // apart.
    STDMETHODIMP removeAttribute(BSTR name, LONG, VARIANT_BOOL* ok) override
    {
        bool removed = name && RemoveAttr(MapAttributeName(FromBstr(name)));
        if (ok)
            *ok = removed ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP put_className(BSTR v) override
    {
        SetAttr(u"class", FromBstr(v));
        return S_OK;
    }
    STDMETHODIMP get_className(BSTR* p) override { return PutAttrOrEmpty(u"class", p); }
    STDMETHODIMP put_id(BSTR v) override
    {
        SetAttr(u"id", FromBstr(v));
        return S_OK;
    }
    STDMETHODIMP get_id(BSTR* p) override { return PutAttrOrEmpty(u"id", p); }
    STDMETHODIMP get_tagName(BSTR* p) override { return PutBstr(p, tag); }
    STDMETHODIMP get_parentElement(IHTMLElement** p) override
    {
        if (!p)
            return E_POINTER;
        *p = parent && parent->IsElement() ? static_cast<IHTMLElement*>(parent) : nullptr;
        // The root has no parent element and gives null with S_OK, which is how a walk upwards
        // ends.
        if (*p)
            (*p)->AddRef();
        return S_OK;
    }
    STDMETHODIMP get_document(IDispatch** p) override;
    // Climbs from the child by get_parentElement until it meets this element. An element contains
    // itself, and a null child is contained nowhere.
    STDMETHODIMP contains(IHTMLElement* child, VARIANT_BOOL* result) override
    {
        if (!result)
            return E_POINTER;
        *result = VARIANT_FALSE;
        Ref<IHTMLElement> walk(child);
        while (walk) {
            // Goes by object identity, not by comparing interface pointers, since the same object
            // may be reached through different ones.
            if (SameObject(walk.get(), static_cast<IHTMLElement*>(this))) {
                *result = VARIANT_TRUE;
                break;
            }
            Ref<IHTMLElement> up;
            if (FAILED(walk->get_parentElement(up.put())))
                break;
            walk = up;
        }
        return S_OK;
    }
    STDMETHODIMP get_sourceIndex(LONG* p) override;
    STDMETHODIMP get_innerHTML(BSTR* p) override
    {
        std::u16string s;
        SerializeChildren(s);
        return PutBstr(p, s);
    }
    STDMETHODIMP get_innerText(BSTR* p) override
    {
        std::u16string s;
        InnerText(s);
        // Takes off the break that the last block added, and with it any line breaks that the text
        // itself ends in.
        while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r'))
            s.pop_back();
        return PutBstr(p, s);
    }
    STDMETHODIMP get_outerHTML(BSTR* p) override
    {
        std::u16string s;
        Serialize(s);
        return PutBstr(p, s);
    }
    STDMETHODIMP get_children(IDispatch** p) override
    {
        // Direct children only. Text nodes are reached through IHTMLDOMNode instead.
        std::vector<DomNode*> items;
        for (auto* c : children)
            if (c->IsElement())
                items.push_back(c);
        return PutCollection(std::move(items), p);
    }
    STDMETHODIMP get_all(IDispatch** p) override
    {
        // The whole subtree in document order, without this element.
        std::vector<DomNode*> items;
        Descendants(items);
        return PutCollection(std::move(items), p);
    }

    // Geometry, from the document's layout.
    STDMETHODIMP get_offsetLeft(LONG* p) override { return Offset(p, 0); }
    STDMETHODIMP get_offsetTop(LONG* p) override { return Offset(p, 1); }
    STDMETHODIMP get_offsetWidth(LONG* p) override { return Offset(p, 2); }
    STDMETHODIMP get_offsetHeight(LONG* p) override { return Offset(p, 3); }
    STDMETHODIMP get_offsetParent(IHTMLElement** p) override;

    // IHTMLElement2
    STDMETHODIMP getBoundingClientRect(IHTMLRect** p) override;
    STDMETHODIMP get_currentStyle(IHTMLCurrentStyle** p) override;
    STDMETHODIMP get_clientHeight(LONG* p) override { return Client(p, 3); }
    STDMETHODIMP get_clientWidth(LONG* p) override { return Client(p, 2); }
    STDMETHODIMP get_clientTop(LONG* p) override { return Client(p, 1); }
    STDMETHODIMP get_clientLeft(LONG* p) override { return Client(p, 0); }
    STDMETHODIMP get_scrollHeight(LONG* p) override { return Scroll(p, false); }
    STDMETHODIMP get_scrollWidth(LONG* p) override { return Scroll(p, true); }
    STDMETHODIMP put_scrollTop(LONG v) override
    {
        // The layout stays valid: boxes keep the places the layout gave them, and HitTest and
        // getBoundingClientRect apply the offset when they are asked.
        scrollTop = std::max<LONG>(0, v);
        return S_OK;
    }
    STDMETHODIMP get_scrollTop(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = scrollTop;
        return S_OK;
    }
    STDMETHODIMP put_scrollLeft(LONG v) override
    {
        scrollLeft = std::max<LONG>(0, v);
        return S_OK;
    }
    STDMETHODIMP get_scrollLeft(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = scrollLeft;
        return S_OK;
    }
    // Searches below this element, not the element itself. The name is raised to upper case
    // because stored tags are, and a star takes every element.
    STDMETHODIMP getElementsByTagName(BSTR v, IHTMLElementCollection** p) override
    {
        std::u16string t = Upper(FromBstr(v));
        std::vector<DomNode*> all, found;
        Descendants(all);
        for (auto* e : all)
            if (t == u"*" || e->tag == t)
                found.push_back(e);
        if (!p)
            return E_POINTER;
        IDispatch* d = nullptr;
        HRESULT hr = PutCollection(std::move(found), &d);
        if (FAILED(hr))
            return hr;
        // QueryInterface adds the caller's reference, so the one PutCollection gave is released
        // right after; the collection then belongs to the caller alone.
        hr = d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(p));
        d->Release();
        return hr;
    }

    // IHTMLDOMNode
    STDMETHODIMP get_nodeType(LONG* p) override
    {
        // The numbers of the DOM: 1 for an element, 3 for text, 8 for a comment. A comment stays 8
        // even in documents where it counts as an element.
        if (!p)
            return E_POINTER;
        *p = kind == NodeKind::Element ? 1 : kind == NodeKind::Text ? 3 : 8;
        return S_OK;
    }
    STDMETHODIMP get_parentNode(IHTMLDOMNode** p) override { return PutNode(parent, p); }
    STDMETHODIMP hasChildNodes(VARIANT_BOOL* p) override
    {
        if (!p)
            return E_POINTER;
        *p = children.empty() ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    // Goes by kind, so a comment is "#comment" here while get_tagName calls it "!".
    STDMETHODIMP get_nodeName(BSTR* p) override
    {
        return PutBstr(p, kind == NodeKind::Element ? tag : kind == NodeKind::Text ? u"#text" : u"#comment");
    }
    STDMETHODIMP get_nodeValue(VARIANT* p) override
    {
        if (!p)
            return E_POINTER;
        VariantInit(p);
        // An element has no value of its own; VT_NULL tells this from a text node whose text is
        // empty.
        if (kind == NodeKind::Element) {
            p->vt = VT_NULL;
            return S_OK;
        }
        p->vt = VT_BSTR;
        p->bstrVal = AllocBstr(text);
        return S_OK;
    }
    STDMETHODIMP get_firstChild(IHTMLDOMNode** p) override
    {
        return PutNode(children.empty() ? nullptr : children.front(), p);
    }
    STDMETHODIMP get_lastChild(IHTMLDOMNode** p) override
    {
        return PutNode(children.empty() ? nullptr : children.back(), p);
    }
    // Meets text nodes as well as elements. In a version 8 document the white space between
    // elements made no node, so there this is usually the element before.
    STDMETHODIMP get_previousSibling(IHTMLDOMNode** p) override { return PutNode(Sibling(-1), p); }

    // IHTMLBaseElement (BASE elements only)
    STDMETHODIMP put_href(BSTR v) override
    {
        SetAttr(u"href", FromBstr(v));
        return S_OK;
    }
    STDMETHODIMP get_href(BSTR* p) override { return PutAttrOrEmpty(u"href", p); }
    STDMETHODIMP put_target(BSTR v) override
    {
        SetAttr(u"target", FromBstr(v));
        return S_OK;
    }
    STDMETHODIMP get_target(BSTR* p) override { return PutAttrOrEmpty(u"target", p); }
    STDMETHODIMP get_nextSibling(IHTMLDOMNode** p) override { return PutNode(Sibling(1), p); }

private:
    void Changed();
    // Whether getAttribute answers with properties rather than attribute texts; see the
    // definition.
    bool PropertyMode();
    // Attributes that hold an address, by their lower-case name.
    static bool IsUrlAttribute(const std::u16string& name)
    {
        return name == u"href" || name == u"src" || name == u"action" || name == u"background";
    }
    std::u16string Resolved(const std::u16string& ref);
    // `part` means the same for Offset and Client: 0 is left, 1 top, 2 width and 3 height.
    HRESULT Offset(LONG* p, int part);
    HRESULT Client(LONG* p, int part);
    HRESULT Scroll(LONG* p, bool width);

    // Turns the two script names that differ from their attribute into the attribute's name; every
    // other name passes unchanged.
    static std::u16string MapAttributeName(const std::u16string& name)
    {
        if (EqualsNoCase(name, u"className"))
            return u"class";
        if (EqualsNoCase(name, u"htmlFor"))
            return u"for";
        return name;
    }
    // An absent attribute reads as empty text, where getAttribute would give VT_NULL.
    HRESULT PutAttrOrEmpty(const std::u16string& name, BSTR* p)
    {
        const std::u16string* v = Attr(name);
        return PutBstr(p, v ? *v : std::u16string());
    }
    // Hands out a node with a reference for the caller. A null node is a success with null, so
    // sibling and child walks end without an error.
    static HRESULT PutNode(DomNode* node, IHTMLDOMNode** p)
    {
        if (!p)
            return E_POINTER;
        *p = node;
        if (node)
            node->AddRef();
        return S_OK;
    }
    HRESULT PutCollection(std::vector<DomNode*> items, IDispatch** p);

    // Not counted: the document deletes this node and so outlives it.
    HtmlDocument* doc_;
};

// Enumerates a fixed list of objects for EnumObjects. Each is held by a Ref, so the objects last
// as long as the enumerator even if the document lets go of its frames meanwhile.
class UnknownEnum final : public IEnumUnknown {
public:
    explicit UnknownEnum(std::vector<Ref<IUnknown>> items, size_t at = 0) : items_(std::move(items)), at_(at) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumUnknown) {
            *ppv = static_cast<IEnumUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = refs_.Drop();
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP Next(ULONG count, IUnknown** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG got = 0;
        // Gives as many as are left, up to `count`, each with a reference for the caller. With
        // three items, two calls of Next(2) give two items with S_OK and then one with S_FALSE.
        while (got < count && at_ < items_.size()) {
            out[got] = items_[at_++].get();
            out[got]->AddRef();
            ++got;
        }
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        at_ = std::min(items_.size(), at_ + count);
        return at_ < items_.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        at_ = 0;
        return S_OK;
    }
    // The copy goes on from the same place and holds references of its own, so the two move on
    // independently.
    STDMETHODIMP Clone(IEnumUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new UnknownEnum(items_, at_);
        return S_OK;
    }

private:
    RefCount refs_;
    std::vector<Ref<IUnknown>> items_;
    // Index of the next item to hand out; equal to the size of the list at its end.
    size_t at_;
};

// Converts with iconv. A charset that iconv does not know is read as windows-1252, and if that is
// not to be had either the bytes come back as they are.
std::string Utf8FromCharset(const std::string& bytes, const std::string& charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return bytes;
    std::string out;
    // iconv takes a pointer to writable input, so it works on a copy.
    std::vector<char> in(bytes.begin(), bytes.end());
    char* src = in.data();
    size_t left = in.size();
    char buf[4096];
    // One round fills at most buf; iconv moves src and left on by what it consumed, and the next
    // round goes on from there.
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof(buf);
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        // E2BIG only means that buf is full. Any other error, such as a sequence cut short by the
        // end of the input, uses up one byte below, so the loop gets past it.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // An undecodable byte becomes U+FFFD and decoding goes on.
            out += "\xEF\xBF\xBD";
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}

// Changes ASCII letters alone, so the length stays the same and the bytes of other characters are
// left as they are.
std::string LowerAscii(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The charset a META element of the first bytes declares.
std::string DeclaredCharset(const std::string& bytes)
{
    // Only the first 2048 bytes count. Because they are lower-cased before the search, the name
    // that comes back is in lower case too.
    std::string head = LowerAscii(bytes.substr(0, 2048));
    size_t at = 0;
    while ((at = head.find("<meta", at)) != std::string::npos) {
        size_t end = head.find('>', at);
        std::string tag = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Finds both ways of declaring it: a charset attribute, and "charset=" inside a content
        // attribute.
        auto cs = tag.find("charset");
        if (cs != std::string::npos) {
            // 7 is the length of "charset". From content="text/html; charset=gb2312" the loops
            // step over the equals sign, read up to the closing quote and give gb2312.
            size_t v = cs + 7;
            while (v < tag.size() && (tag[v] == ' ' || tag[v] == '='))
                ++v;
            while (v < tag.size() && (tag[v] == '"' || tag[v] == '\''))
                ++v;
            size_t e = v;
            while (e < tag.size() && tag[e] != '"' && tag[e] != '\'' && tag[e] != ' ' && tag[e] != ';' &&
                   tag[e] != '/')
                ++e;
            // An empty name does not end the search; the next META element is looked at.
            if (e > v)
                return tag.substr(v, e - v);
        }
        // Steps over the five characters just found, so that the search does not meet the same tag
        // again.
        at += 5;
    }
    return {};
}


// The document's window: frames, names, the family of windows, the page's
// dialogs and its place on the screen. Lives as long as its document.
class HtmlWindow final : public IHTMLWindow2, public IHTMLWindow3, public IHTMLWindow7, public IServiceProvider {
public:
    explicit HtmlWindow(HtmlDocument* doc) : doc_(doc) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IHTMLWindow7 is answered only for version 9 documents, so a caller can tell the version
        // by asking for it. IUnknown goes through IHTMLWindow2 at every call, as tests of identity
        // need.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLFramesCollection2 ||
            riid == IID_IHTMLWindow2)
            *ppv = static_cast<IHTMLWindow2*>(this);
        else if (riid == IID_IHTMLWindow3)
            *ppv = static_cast<IHTMLWindow3*>(this);
        else if (riid == IID_IHTMLWindow7 && Version9())
            *ppv = static_cast<IHTMLWindow7*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    KESTREL_DISPATCH_WITHOUT_TYPE_INFO

    // IHTMLFramesCollection2: the windows of the document's frames.
    STDMETHODIMP item(VARIANT* index, VARIANT* result) override;
    STDMETHODIMP get_length(LONG* p) override;

    // IHTMLWindow2
    STDMETHODIMP get_frames(IHTMLFramesCollection2** p) override
    {
        // The window is its own collection of frames: item and get_length answer for both.
        if (!p)
            return E_POINTER;
        *p = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP alert(BSTR message) override
    {
        MessageBoxW(View(), message ? message : u"", kDialogCaption, MB_OK | MB_ICONWARNING);
        return S_OK;
    }
    STDMETHODIMP confirm(BSTR message, VARIANT_BOOL* confirmed) override
    {
        if (!confirmed)
            return E_POINTER;
        // Only OK confirms; closing the box any other way answers false.
        int answer = MessageBoxW(View(), message ? message : u"", kDialogCaption, MB_OKCANCEL | MB_ICONQUESTION);
        *confirmed = answer == IDOK ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Asks for a line of text through the Responder, with the page's message and the default text.
    STDMETHODIMP prompt(BSTR message, BSTR defstr, VARIANT* textdata) override
    {
        if (!textdata)
            return E_POINTER;
        VariantInit(textdata);
        Prompt p;
        p.kind = "prompt";
        p.text = FromBstr(message);
        p.caption = kDialogCaption;
        p.extra = FromBstr(defstr);
        p.owner = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(View()));
        // A copy for the fallback answer, which is OK with the default text left unchanged.
        std::u16string fallbackText = p.extra;
        Answer a = Responder::Instance().Ask(p, [&] { return Answer{IDOK, fallbackText}; });
        // Cancel gives VT_NULL, which tells it from an empty text that was confirmed.
        if (a.value == IDCANCEL) {
            textdata->vt = VT_NULL;
        } else {
            textdata->vt = VT_BSTR;
            textdata->bstrVal = AllocBstr(a.text);
        }
        return S_OK;
    }
    STDMETHODIMP get_name(BSTR* p) override;
    STDMETHODIMP get_parent(IHTMLWindow2** p) override;
    STDMETHODIMP get_self(IHTMLWindow2** p) override { return PutWindow(this, p); }
    STDMETHODIMP get_top(IHTMLWindow2** p) override;
    STDMETHODIMP get_window(IHTMLWindow2** p) override { return PutWindow(this, p); }
    STDMETHODIMP navigate(BSTR url) override;
    STDMETHODIMP get_document(IHTMLDocument2** p) override;
    STDMETHODIMP get_closed(VARIANT_BOOL* p) override
    {
        if (!p)
            return E_POINTER;
        *p = VARIANT_FALSE;
        return S_OK;
    }

    // IHTMLWindow3
    STDMETHODIMP get_screenLeft(LONG* p) override { return ScreenOrigin(p, true); }
    STDMETHODIMP get_screenTop(LONG* p) override { return ScreenOrigin(p, false); }

    // IHTMLWindow7 (version 9 browsers): the element's computed style; no
    // pseudo-elements.
    STDMETHODIMP getComputedStyle(IHTMLDOMNode* node, BSTR pseudoElement,
                                  IHTMLCSSStyleDeclaration** style) override;

    // IServiceProvider: the browser that shows the document.
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override;

private:
    bool Version9();
    static constexpr const char16_t* kDialogCaption = u"Message from the page";
    // Hands out a window with a reference for the caller; null passes through with S_OK.
    static HRESULT PutWindow(IHTMLWindow2* w, IHTMLWindow2** p)
    {
        if (!p)
            return E_POINTER;
        *p = w;
        if (w)
            w->AddRef();
        return S_OK;
    }
    HWND View();
    void EnsureDocumentLayout();
    // The place on the screen of the view's client corner 0, 0. Fails when the document has no
    // view, as after Detach.
    HRESULT ScreenOrigin(LONG* p, bool left)
    {
        if (!p)
            return E_POINTER;
        POINT pt{0, 0};
        // Comes first because a frame's view is moved to its place by its parent's layout; without
        // it the answer could be the place before that move.
        EnsureDocumentLayout();
        HWND view = View();
        if (!view || !ClientToScreen(view, &pt))
            return E_FAIL;
        *p = left ? pt.x : pt.y;
        return S_OK;
    }

    // Not counted: the window is a member of the document, and a reference from here would keep
    // the document alive for ever.
    HtmlDocument* doc_;
};

// Holds the tree, the sheets the browser delivers and the caches made from both. It begins with
// one reference, which CreateDocument passes on to its caller. The owning browser is a plain
// pointer that Detach sets to null, so code here tests it before use.
class HtmlDocument final : public IHTMLDocument2,
                           public IHTMLDocument3,
                           public IHTMLDocument5,
                           public IHTMLDocument6,
                           public IHTMLDocument7,
                           public IOleContainer,
                           public IPersistStreamInit,
                           public IOleObject,
                           public IOleWindow,
                           public Document {
public:
    // Keeps the bytes for Save and get_fileSize. There is no tree until Build has run, and the
    // methods answer for an empty page until then.
    HtmlDocument(WebBrowser* owner, std::u16string url, std::string bytes, std::string charset)
        : owner_(owner),
          version9_(owner && MakesVersion9Documents(owner)),
          url_(std::move(url)),
          source_(std::move(bytes)),
          charset_(std::move(charset)),
          window_(this)
    {
    }

    WebBrowser* Owner() { return owner_; }
    HtmlWindow* Window() { return &window_; }
    bool Version9() const { return version9_; }
    // Called for every attribute write. A LINK element's rel and href decide which sheets count,
    // and class, style or width decide the boxes, so both caches go. Nothing is computed here;
    // several writes in a row cost one new layout.
    void Changed()
    {
        layoutValid_ = false;
        rulesValid_ = false;
    }
    // The rules of the document's STYLE elements, in document order.
    const std::vector<StyleRule>& StyleRules();
    void EnsureLayout();
    SIZE Viewport();
    // At least as large as the viewport once there is a tree, because EnsureLayout stretches the
    // page to it.
    SIZE ContentSize()
    {
        EnsureLayout();
        return content_;
    }

    // To be called once, before the document is handed out. Convert copies all it needs, so
    // gumbo's output can be freed at the end.
    void Build(const std::string& utf8)
    {
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
        // Only full quirks counts as quirks; limited quirks is taken as standards.
        quirks_ = out->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
        root_ = Convert(out->root, nullptr);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }

    DomNode* Root() { return root_; }
    // Depth first in document order, starting with `from` itself, which may be null. Recurses once
    // for each level of the tree.
    DomNode* FirstByTag(DomNode* from, const std::u16string& tag)
    {
        if (!from)
            return nullptr;
        if (from->IsElement() && from->tag == tag)
            return from;
        for (auto* c : from->children)
            if (auto* f = FirstByTag(c, tag))
                return f;
        return nullptr;
    }
    // Builds a new list at each call, the root first. An element's index in it is its sourceIndex.
    std::vector<DomNode*> AllElements()
    {
        std::vector<DomNode*> all;
        if (root_) {
            all.push_back(root_);
            root_->Descendants(all);
        }
        return all;
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The object has several bases with different addresses, so every identifier needs its own
        // cast. IUnknown goes through IHTMLDocument2 each time, since COM identity compares that
        // pointer.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDocument ||
            riid == IID_IHTMLDocument2)
            *ppv = static_cast<IHTMLDocument2*>(this);
        else if (riid == IID_IHTMLDocument3)
            *ppv = static_cast<IHTMLDocument3*>(this);
        else if (riid == IID_IHTMLDocument5)
            *ppv = static_cast<IHTMLDocument5*>(this);
        else if (riid == IID_IHTMLDocument6)
            *ppv = static_cast<IHTMLDocument6*>(this);
        else if (riid == IID_IHTMLDocument7 && version9_)
            *ppv = static_cast<IHTMLDocument7*>(this);
        else if (riid == IID_IOleContainer || riid == IID_IParseDisplayName)
            *ppv = static_cast<IOleContainer*>(this);
        else if (riid == IID_IPersistStreamInit || riid == IID_IPersist)
            *ppv = static_cast<IPersistStreamInit*>(this);
        else if (riid == IID_IOleObject)
            *ppv = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleWindow)
            *ppv = static_cast<IOleWindow*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = refs_.Drop();
        if (!n)
            delete this;
        return n;
    }
    KESTREL_DISPATCH_WITHOUT_TYPE_INFO

    // IHTMLDocument2
    STDMETHODIMP get_all(IHTMLElementCollection** p) override { return PutCollection(AllElements(), p); }
    STDMETHODIMP get_body(IHTMLElement** p) override
    {
        if (!p)
            return E_POINTER;
        DomNode* body = nullptr;
        // Looks at the root's own children and takes the last that fits. With neither BODY nor
        // FRAMESET the answer is null with S_OK.
        if (root_)
            for (auto* c : root_->children)
                if (c->IsElement() && (c->tag == u"BODY" || c->tag == u"FRAMESET"))
                    body = c;
        *p = body;
        if (body)
            body->AddRef();
        return S_OK;
    }
    STDMETHODIMP get_title(BSTR* p) override { return PutBstr(p, Title()); }
    STDMETHODIMP get_styleSheets(IHTMLStyleSheetsCollection** p) override
    {
        // Each call makes a new collection from the sheets as they are then; one made earlier does
        // not see sheets that arrive later.
        return CreateStyleSheetsCollection(SheetTree(), p);
    }
    STDMETHODIMP get_nameProp(BSTR* p) override { return get_title(p); }
    STDMETHODIMP get_images(IHTMLElementCollection** p) override
    {
        std::vector<DomNode*> found;
        for (auto* e : AllElements())
            if (e->tag == u"IMG")
                found.push_back(e);
        return PutCollection(std::move(found), p);
    }
    // The size of the document as it was received, in bytes.
    STDMETHODIMP get_fileSize(BSTR* p) override { return PutBstr(p, ToUtf16(std::to_string(source_.size()))); }
    STDMETHODIMP get_mimeType(BSTR* p) override { return PutBstr(p, u"HTML Document"); }
    STDMETHODIMP get_protocol(BSTR* p) override
    {
        // "about:blank" gives "about", which ends as "Unknown Protocol". Without a colon the whole
        // text is taken as the scheme and ends the same way.
        std::u16string scheme = url_.substr(0, url_.find(u':'));
        for (auto& c : scheme)
            c = static_cast<char16_t>(std::tolower(c));
        return PutBstr(p, scheme == u"https" ? u"HyperText Transfer Protocol with Privacy"
                          : scheme == u"http" ? u"HyperText Transfer Protocol"
                          : scheme == u"file" ? u"File Protocol"
                                              : u"Unknown Protocol");
    }
    STDMETHODIMP get_readyState(BSTR* p) override
    {
        switch (ready_) {
        case READYSTATE_COMPLETE:
            return PutBstr(p, u"complete");
        case READYSTATE_INTERACTIVE:
            return PutBstr(p, u"interactive");
        case READYSTATE_LOADED:
            return PutBstr(p, u"loaded");
        case READYSTATE_UNINITIALIZED:
            return PutBstr(p, u"uninitialized");
        default:
            return PutBstr(p, u"loading");
        }
    }
    STDMETHODIMP get_URL(BSTR* p) override { return PutBstr(p, url_); }
    STDMETHODIMP get_charset(BSTR* p) override { return PutBstr(p, ToUtf16(charset_)); }
    STDMETHODIMP get_parentWindow(IHTMLWindow2** p) override
    {
        if (!p)
            return E_POINTER;
        *p = &window_;
        // The window's references are the document's, so this counts the window that was just
        // handed out.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP get_frames(IHTMLFramesCollection2** p) override { return window_.get_frames(p); }
    // IHTMLDocument7
    STDMETHODIMP get_defaultView(IHTMLWindow2** p) override { return get_parentWindow(p); }

    STDMETHODIMP elementFromPoint(LONG x, LONG y, IHTMLElement** hit) override;

    // IHTMLDocument3
    STDMETHODIMP get_documentElement(IHTMLElement** p) override
    {
        if (!p)
            return E_POINTER;
        *p = root_;
        if (root_)
            root_->AddRef();
        return S_OK;
    }
    STDMETHODIMP getElementsByName(BSTR v, IHTMLElementCollection** p) override
    {
        std::u16string name = FromBstr(v);
        std::vector<DomNode*> found;
        // Compares the name attribute alone, in exact case; ids do not count here, unlike in
        // getElementById.
        for (auto* e : AllElements())
            if (auto* n = e->Attr(u"name"); n && *n == name)
                found.push_back(e);
        return PutCollection(std::move(found), p);
    }
    STDMETHODIMP getElementById(BSTR v, IHTMLElement** p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        std::u16string id = FromBstr(v);
        auto all = AllElements();
        DomNode* hit = nullptr;
        // The whole tree is searched for the exact id first, so that an exact match near the end
        // beats a looser one near the start.
        for (auto* e : all)
            if (auto* a = e->Attr(u"id"); a && *a == id) {
                hit = e;
                break;
            }
        // Failing an exact id, a name or an id in another case answers.
        if (!hit)
            for (auto* e : all) {
                auto* a = e->Attr(u"id");
                auto* n = e->Attr(u"name");
                if ((a && EqualsNoCase(*a, id)) || (n && *n == id)) {
                    hit = e;
                    break;
                }
            }
        *p = hit;
        if (hit)
            hit->AddRef();
        return S_OK;
    }
    STDMETHODIMP getElementsByTagName(BSTR v, IHTMLElementCollection** p) override
    {
        std::u16string tag = Upper(FromBstr(v));
        std::vector<DomNode*> found;
        // The star also takes version 8 comments, because they count as elements there.
        for (auto* e : AllElements())
            if (tag == u"*" || e->tag == tag)
                found.push_back(e);
        return PutCollection(std::move(found), p);
    }

    // IHTMLDocument5 and 6: the rendering mode of a version 8 browser:
    // standards with a standards doctype, else quirks, unless the page asks
    // for another mode with X-UA-Compatible.
    STDMETHODIMP get_compatMode(BSTR* p) override { return PutBstr(p, quirks_ ? u"BackCompat" : u"CSS1Compat"); }
    STDMETHODIMP get_documentMode(VARIANT* p) override
    {
        if (!p)
            return E_POINTER;
        VariantInit(p);
        // Answered as a floating-point number, so mode 8 comes out as 8.0.
        p->vt = VT_R4;
        p->fltVal = static_cast<float>(DocumentMode());
        return S_OK;
    }
    // Goes through the META elements in document order until one names a mode known here. "IE=7"
    // gives 7; "IE=EmulateIE7" gives 7 for a standards page but 5 for a quirks page; "IE=edge"
    // gives 8, the highest mode there is here.
    int DocumentMode()
    {
        int standards = quirks_ ? 5 : 8;
        for (auto* e : AllElements()) {
            if (e->tag != u"META")
                continue;
            const std::u16string* equiv = e->Attr(u"http-equiv");
            const std::u16string* content = e->Attr(u"content");
            if (!equiv || !content || !EqualsNoCase(*equiv, u"X-UA-Compatible"))
                continue;
            std::u16string c = Lower(*content);
            auto at = c.find(u"ie=");
            if (at == std::u16string::npos)
                continue;
            std::u16string v = c.substr(at + 3);
            if (v.rfind(u"edge", 0) == 0)
                return 8;
            bool emulate = v.rfind(u"emulateie", 0) == 0;
            // 9 is the length of "emulateie"; what is left starts with the number.
            if (emulate)
                v = v.substr(9);
            int n = 0;
            // Reads the digits at the start, so "7; something" counts as 7.
            for (char16_t ch : v) {
                if (ch < u'0' || ch > u'9')
                    break;
                n = n * 10 + (ch - u'0');
            }
            // Any other number, such as 9, is passed over: a later META may still name a mode, and
            // failing that the doctype decides.
            if (n == 5 || n == 7 || n == 8)
                return emulate && quirks_ ? 5 : n;
        }
        return standards;
    }

    // IOleContainer: the frames' browsers are the embeddings.
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        std::vector<Ref<IUnknown>> items;
        // Any other flags alone give an empty enumerator, not an error. Frames without a browser
        // attached yet are left out.
        if (flags & OLECONTF_EMBEDDINGS)
            for (auto* e : AllElements())
                if (e->frame)
                    items.push_back(QueryAs<IUnknown>(e->frame.get()));
        *out = new UnknownEnum(std::move(items));
        return S_OK;
    }
    STDMETHODIMP LockContainer(BOOL) override { return S_OK; }

    // IPersistStreamInit: the source as it was received.
    STDMETHODIMP GetClassID(CLSID* id) override
    {
        if (!id)
            return E_POINTER;
        *id = CLSID_HTMLDocument;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    // Writes the received bytes, not the tree, so attributes changed since then do not show in
    // what is saved.
    STDMETHODIMP Save(LPSTREAM stream, BOOL) override
    {
        if (!stream)
            return E_POINTER;
        ULONG written = 0;
        // Nothing to write is a success, and the stream is not touched.
        if (source_.empty())
            return S_OK;
        HRESULT hr = stream->Write(source_.data(), static_cast<ULONG>(source_.size()), &written);
        return FAILED(hr) ? hr : written == source_.size() ? S_OK : static_cast<HRESULT>(0x80030070L);  // the medium is full
    }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override
    {
        if (!size)
            return E_POINTER;
        size->QuadPart = source_.size();
        return S_OK;
    }
    STDMETHODIMP InitNew() override { return S_OK; }

    // IOleObject: only the client site, which is the browser.
    STDMETHODIMP SetClientSite(IOleClientSite*) override { return E_NOTIMPL; }
    STDMETHODIMP GetClientSite(IOleClientSite** site) override
    {
        if (!site)
            return E_POINTER;
        *site = owner_ ? AsClientSite(owner_) : nullptr;
        // After Detach there is no browser to name, and the call fails.
        if (!*site)
            return E_FAIL;
        (*site)->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP Close(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG, tagMSG*, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_NOTIMPL; }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* id) override { return GetClassID(id); }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorScheme(tagLOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow: the view that shows the document.
    STDMETHODIMP GetWindow(HWND* hwnd) override
    {
        if (!hwnd)
            return E_POINTER;
        *hwnd = owner_ ? BrowserViewWindow(owner_) : nullptr;
        return *hwnd ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

    // Document
    IHTMLDocument2* Html() override { return this; }
    std::u16string Title() override
    {
        DomNode* title = FirstByTag(root_, u"TITLE");
        if (!title)
            return {};
        std::u16string t;
        // The text of TITLE's direct text children, joined.
        for (auto* c : title->children)
            if (c->kind == NodeKind::Text)
                t += c->text;
        // Runs of white space read as one blank, as a title bar shows them.
        std::u16string out;
        for (char16_t ch : t) {
            bool space = ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r';
            if (space) {
                // The test for empty output drops leading blanks, and a trailing one is taken off
                // after the loop: " a", a line break and "b " read as "a b".
                if (!out.empty() && out.back() != u' ')
                    out += u' ';
            } else {
                out += ch;
            }
        }
        while (!out.empty() && out.back() == u' ')
            out.pop_back();
        return out;
    }
    std::u16string Url() override { return url_; }
    void SetReadyState(READYSTATE state) override
    {
        ready_ = state;
        // A loaded document is laid out, which also places its frames' views.
        if (state == READYSTATE_COMPLETE)
            EnsureLayout();
    }
    std::vector<FrameSlot> FrameSlots() override
    {
        std::vector<FrameSlot> slots;
        std::string base = ToUtf8(BaseUrl());
        for (auto* e : AllElements()) {
            if (e->tag != u"FRAME" && e->tag != u"IFRAME")
                continue;
            const std::u16string* src = e->Attr(u"src");
            const std::u16string* name = e->Attr(u"name");
            FrameSlot slot;
            // A frame element without an address still gets a slot, so each FRAME and IFRAME can
            // have a browser.
            slot.url = src && !src->empty() ? ToUtf16(CombineUrl(base, ToUtf8(*src))) : u"about:blank";
            // The id stands in when there is no name, so such a frame can still be found by
            // HtmlWindow::item.
            slot.name = name ? *name : (e->Attr(u"id") ? *e->Attr(u"id") : std::u16string());
            // The node itself, as an opaque mark that AttachFrame casts back.
            slot.element = e;
            slots.push_back(slot);
        }
        return slots;
    }
    void AttachFrame(void* element, WebBrowser* frame) override
    {
        // `element` must come from this document's FrameSlots, since it is cast without a check.
        // The node takes a reference on the frame's browser; frames_ keeps the plain pointer and
        // the order of attachment.
        static_cast<DomNode*>(element)->frame = AsWebBrowser2(frame);
        frames_.push_back(frame);
        // The next layout then moves the new frame's view to its element.
        layoutValid_ = false;
    }
    std::vector<WebBrowser*> Frames() override { return frames_; }
    std::u16string BaseUrl() override
    {
        DomNode* base = FirstByTag(root_, u"BASE");
        // Only the first BASE counts, and its own address may be relative to the document's URL.
        // Without an address in it the document's URL stays the base.
        if (base)
            if (auto* href = base->Attr(u"href"); href && !href->empty())
                return ToUtf16(CombineUrl(ToUtf8(url_), ToUtf8(*href)));
        return url_;
    }
    // A sheet's place in this list is the index SetLinkedSheet takes. DocumentSheets counts LINK
    // elements by the same test; if the two tests ever differed, texts would end up with the wrong
    // elements.
    std::vector<std::u16string> LinkedSheetUrls() override
    {
        std::vector<std::u16string> urls;
        std::string base = ToUtf8(BaseUrl());
        for (auto* e : AllElements()) {
            const std::u16string* rel = e->Attr(u"rel");
            const std::u16string* href = e->Attr(u"href");
            // rel must be "stylesheet" as a whole, in any case; a list of words such as "alternate
            // stylesheet" does not fit.
            if (e->tag == u"LINK" && rel && EqualsNoCase(*rel, u"stylesheet") && href && !href->empty())
                urls.push_back(ToUtf16(CombineUrl(base, ToUtf8(*href))));
        }
        return urls;
    }
    std::vector<std::u16string> ResourceUrls() override
    {
        std::vector<std::u16string> urls;
        std::string base = ToUtf8(BaseUrl());
        for (auto* e : AllElements()) {
            if (e->tag != u"SCRIPT" && e->tag != u"IMG")
                continue;
            const std::u16string* src = e->Attr(u"src");
            if (!src || src->empty())
                continue;
            std::u16string url = ToUtf16(CombineUrl(base, ToUtf8(*src)));
            // Keeps the first place of an address that several elements name.
            if (std::find(urls.begin(), urls.end(), url) == urls.end())
                urls.push_back(url);
        }
        return urls;
    }
    void SetLinkedSheet(size_t index, std::string css) override
    {
        // Sheets may arrive in any order: the list grows as far as needed, and those still missing
        // read as empty.
        if (linked_.size() <= index)
            linked_.resize(index + 1);
        linked_[index] = SheetText(css);
        rulesValid_ = false;
    }
    std::vector<std::u16string> PendingImportUrls() override
    {
        std::vector<std::u16string> pending;
        std::vector<std::u16string> chain;
        // Follows the imports of one sheet. An address not in imported_ is pending, one that
        // loaded is followed in its turn, and one that failed is passed over. The imports of a
        // sheet show only once its text is here, so asking again after SetImportedSheet finds the
        // next level.
        std::function<void(const std::u16string&, const std::u16string&)> walk =
            [&](const std::u16string& css, const std::u16string& base) {
                // Ends chains in which each sheet imports yet another address.
                if (chain.size() >= kMaxImportDepth)
                    return;
                for (auto& href : ImportHrefs(css)) {
                    std::u16string url = ToUtf16(CombineUrl(ToUtf8(base), ToUtf8(href)));
                    auto found = imported_.find(url);
                    if (found == imported_.end()) {
                        // Two sheets may import the same address, which is to be fetched once.
                        if (std::find(pending.begin(), pending.end(), url) == pending.end())
                            pending.push_back(url);
                    } else if (found->second && std::find(chain.begin(), chain.end(), url) == chain.end()) {
                        // The chain holds the sheets now being followed, so a circle of imports
                        // ends here. Taking the address off afterwards lets another branch import
                        // the same sheet.
                        chain.push_back(url);
                        walk(*found->second, url);
                        chain.pop_back();
                    }
                }
            };
        for (auto& sheet : DocumentSheets())
            walk(sheet.text, sheet.url);
        return pending;
    }
    void SetImportedSheet(const std::u16string& url, bool loaded, std::string css) override
    {
        // A sheet that failed is entered too, without a text; leaving it out would make it pending
        // again.
        imported_[url] = loaded ? std::optional<std::u16string>(SheetText(css)) : std::nullopt;
        rulesValid_ = false;
    }
    // The document's sheets in document order, with their imports: what the
    // style-sheet objects show and what the current style is made from.
    std::vector<SheetData> SheetTree()
    {
        std::vector<SheetData> sheets;
        std::vector<std::u16string> chain;
        for (auto& spot : DocumentSheets()) {
            // The owner becomes a counted reference here, so the sheet data keeps the document
            // alive as long as it is used.
            SheetData sheet{spot.href, spot.text, Ref<IHTMLElement>(spot.owner), {}};
            // Imports resolve against the sheet's own absolute URL, not against the address as the
            // LINK element writes it.
            AddImports(sheet, spot.url, chain);
            sheets.push_back(std::move(sheet));
        }
        return sheets;
    }
    void Detach() override
    {
        // The frames are closed while the nodes below still hold their references, because frames_
        // itself holds none.
        for (auto* f : frames_)
            CloseFrameBrowser(f);
        frames_.clear();
        for (auto* e : AllElements())
            e->frame = Ref<IWebBrowser2>();
        // From here on the document has no view and no client site. It may live on in a caller's
        // hands: its tree still answers, and layout falls back to the size of a view not shown
        // yet.
        owner_ = nullptr;
    }

    // The new collection starts with one reference, which is the caller's.
    HRESULT PutCollection(std::vector<DomNode*> items, IHTMLElementCollection** p)
    {
        if (!p)
            return E_POINTER;
        *p = new ElementCollection(this, std::move(items));
        return S_OK;
    }

private:
    // Bounds both walks over imports, PendingImportUrls and AddImports. They must share the limit,
    // or sheets would be fetched that are not used.
    static constexpr size_t kMaxImportDepth = 16;

    // Takes valid UTF-8 as such and anything else as windows-1252. A @charset statement in the
    // sheet has no say.
    static std::u16string SheetText(const std::string& css)
    {
        return IsValidUtf8(css) ? ToUtf16(css) : ToUtf16(Utf8FromCharset(css, "WINDOWS-1252"));
    }
    // A record for one pass over the document; its owner is not counted.
    struct SheetSpot {
        IHTMLElement* owner;
        std::u16string href;  // as written; empty for STYLE
        std::u16string url;   // what its own imports resolve against
        std::u16string text;
    };
    // The LINK rel=stylesheet and STYLE elements' sheets in document order.
    std::vector<SheetSpot> DocumentSheets()
    {
        std::vector<SheetSpot> spots;
        std::u16string base = BaseUrl();
        // Numbers the LINK sheets as LinkedSheetUrls lists them; STYLE elements take no number.
        size_t link = 0;
        for (auto* e : AllElements()) {
            const std::u16string* rel = e->Attr(u"rel");
            const std::u16string* href = e->Attr(u"href");
            if (e->tag == u"LINK" && rel && EqualsNoCase(*rel, u"stylesheet") && href && !href->empty()) {
                // A sheet not delivered yet is listed with empty text, so its place among the
                // sheets is already right.
                std::u16string text = link < linked_.size() ? linked_[link] : std::u16string();
                ++link;
                spots.push_back(SheetSpot{e, *href, ToUtf16(CombineUrl(ToUtf8(base), ToUtf8(*href))), text});
            } else if (e->tag == u"STYLE") {
                std::u16string css;
                for (auto* c : e->children)
                    if (c->kind == NodeKind::Text)
                        css += c->text;
                // A STYLE element has no address of its own, so its imports resolve against the
                // document's base.
                spots.push_back(SheetSpot{e, {}, base, css});
            }
        }
        return spots;
    }
    // `chain` holds the sheets that import `url`, nearest last: an import of
    // one of them (or of itself) is listed without its own imports.
    void AddImports(SheetData& sheet, const std::u16string& url, std::vector<std::u16string>& chain)
    {
        for (auto& href : ImportHrefs(sheet.text)) {
            std::u16string child = ToUtf16(CombineUrl(ToUtf8(url), ToUtf8(href)));
            auto found = imported_.find(child);
            // An import that is pending or failed is listed with its address and no text.
            SheetData import{href, found != imported_.end() && found->second ? *found->second : std::u16string(),
                             Ref<IHTMLElement>(), {}};
            // `url` itself is not on the chain yet, hence the test of its own. Where a imports b
            // and b imports a, the tree is a, in it b, in it a once more, and that last a shows no
            // imports.
            bool cycle = child == url || std::find(chain.begin(), chain.end(), child) != chain.end();
            if (!cycle && chain.size() < kMaxImportDepth) {
                // On the chain only while its import is followed, so sheets side by side do not
                // count as a circle.
                chain.push_back(url);
                AddImports(import, child, chain);
                chain.pop_back();
            }
            sheet.imports.push_back(std::move(import));
        }
    }

    // Private, so that only Release can end the document. Goes by the list of nodes and not by the
    // tree, which needs no recursion.
    ~HtmlDocument()
    {
        for (auto* n : nodes_)
            delete n;
    }

    // Makes every node of the document and enters it in nodes_, which frees it later whether or
    // not it joined the tree. The caller adds it to its parent's children.
    DomNode* NewNode(NodeKind kind, DomNode* parent)
    {
        auto* n = new DomNode(this, kind);
        n->parent = parent;
        nodes_.push_back(n);
        return n;
    }

    // Copies one gumbo node and what lies below it; recurses once for each level. Null for kinds
    // of node that have no counterpart here.
    DomNode* Convert(GumboNode* g, DomNode* parent)
    {
        switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            DomNode* n = NewNode(NodeKind::Element, parent);
            const GumboElement& el = g->v.element;
            std::string tag = gumbo_normalized_tagname(el.tag);
            // gumbo has a normal name only for tags it knows. For others the name is cut from the
            // source text, which the piece is narrowed to.
            if (tag.empty() && el.original_tag.length) {
                GumboStringPiece piece = el.original_tag;
                gumbo_tag_from_original_text(&piece);
                tag.assign(piece.data, piece.length);
            }
            // All later comparisons of tags rely on this upper case.
            n->tag = Upper(ToUtf16(tag));
            for (unsigned i = 0; i < el.attributes.length; ++i) {
                auto* a = static_cast<GumboAttribute*>(el.attributes.data[i]);
                // Attributes are entered directly, not through SetAttr: the caches are still
                // empty, so there is nothing to mark stale.
                n->attrs.emplace_back(ToUtf16(a->name), ToUtf16(a->value));
            }
            for (unsigned i = 0; i < el.children.length; ++i) {
                auto* child = static_cast<GumboNode*>(el.children.data[i]);
                // This node type is text made of white space alone. Blanks within or around other
                // text belong to that text and are kept.
                if (child->type == GUMBO_NODE_WHITESPACE && !version9_ && !KeepWhitespace(el))
                    continue;
                // The child already points to n as its parent; this adds the link downwards.
                if (DomNode* c = Convert(child, n))
                    n->children.push_back(c);
            }
            return n;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: {
            DomNode* n = NewNode(NodeKind::Text, parent);
            n->text = ToUtf16(g->v.text.text);
            return n;
        }
        case GUMBO_NODE_COMMENT: {
            DomNode* n = NewNode(NodeKind::Comment, parent);
            // Decides whether walks over elements and collections meet this comment.
            n->commentIsElement = !version9_;
            n->tag = u"!";
            n->text = ToUtf16(g->v.text.text);
            return n;
        }
        default:
            return nullptr;
        }
    }

    // Before version 9 white space between elements makes no node, so an
    // element's previous sibling is the element before it; inside
    // preformatted text it stays.
    static bool KeepWhitespace(const GumboElement& parent)
    {
        GumboTag t = parent.tag;
        return t == GUMBO_TAG_PRE || t == GUMBO_TAG_TEXTAREA || t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE ||
               t == GUMBO_TAG_TITLE;
    }

    // Counts for the document, its window and all its nodes together.
    RefCount refs_;
    // Not counted; null after Detach, or from the start for a document without a browser.
    WebBrowser* owner_;
    // Settled in the constructor, because Build needs it for white space and comments.
    bool version9_;
    std::u16string url_;
    // The bytes as received, also where CreateDocument parsed a page it made around them.
    std::string source_;
    // As the header or a META element gave it; empty when neither did, even though some charset
    // was then used to decode.
    std::string charset_;
    READYSTATE ready_ = READYSTATE_LOADING;
    // The HTML element, or null until Build has run.
    DomNode* root_ = nullptr;
    // Owns every node.
    std::vector<DomNode*> nodes_;
    // In the order of AttachFrame, which is the order of HtmlWindow's numbers. Not counted; the
    // elements' frame members hold the references.
    std::vector<WebBrowser*> frames_;
    HtmlWindow window_;
    bool quirks_ = true;
    // False after an attribute write or a sheet's arrival; StyleRules then parses all the sheets
    // again.
    bool rulesValid_ = false;
    std::vector<StyleRule> rules_;
    // By the index of LinkedSheetUrls.
    std::vector<std::u16string> linked_;
    // Imported sheets by absolute URL; a sheet that could not be had maps to
    // nothing, so that it is asked for once.
    std::map<std::u16string, std::optional<std::u16string>> imported_;
    bool layoutValid_ = false;
    // The viewport the boxes were made for. A view that was resized or zoomed differs from it,
    // which brings on a new layout even while layoutValid_ holds.
    SIZE laidOutFor_{0, 0};
    // The size of the whole page from the last layout.
    SIZE content_{0, 0};
};

// The window is part of the document, so holding either of them keeps both. These bodies stand
// here because they need the complete HtmlDocument.
STDMETHODIMP_(ULONG) HtmlWindow::AddRef() { return doc_->AddRef(); }
STDMETHODIMP_(ULONG) HtmlWindow::Release() { return doc_->Release(); }

bool HtmlWindow::Version9() { return doc_->Version9(); }
// Null once the browser is gone, which callers must expect.
HWND HtmlWindow::View() { return doc_->Owner() ? BrowserViewWindow(doc_->Owner()) : nullptr; }
void HtmlWindow::EnsureDocumentLayout() { doc_->EnsureLayout(); }

// The window of a browser's current document, or null.
IHTMLWindow2* WindowOf(WebBrowser* b)
{
    Document* d = b ? BrowserDocument(b) : nullptr;
    // The cast relies on the browser's documents coming from CreateDocument, which makes
    // HtmlDocument objects. The pointer is not counted; callers add their own reference.
    return d ? static_cast<HtmlDocument*>(d)->Window() : nullptr;
}

STDMETHODIMP HtmlWindow::item(VARIANT* index, VARIANT* result)
{
    if (!index || !result)
        return E_POINTER;
    VariantInit(result);
    auto frames = doc_->Frames();
    WebBrowser* hit = nullptr;
    // A variant that only refers to another is followed one step.
    VARIANT* key = index->vt == (VT_BYREF | VT_VARIANT) ? index->pvarVal : index;
    // A string is looked up among the frame names in exact case, even when it holds digits;
    // anything else must convert to a number.
    if (key->vt == VT_BSTR) {
        std::u16string name = FromBstr(key->bstrVal);
        for (auto* f : frames)
            if (BrowserFrameName(f) == name) {
                hit = f;
                break;
            }
    } else {
        VARIANT n;
        VariantInit(&n);
        if (FAILED(VariantChangeType(&n, key, 0, VT_I4)))
            return E_INVALIDARG;
        // Frames are numbered from 0 in the order they were attached.
        if (n.lVal < 0 || static_cast<size_t>(n.lVal) >= frames.size())
            return E_INVALIDARG;
        hit = frames[static_cast<size_t>(n.lVal)];
    }
    IHTMLWindow2* w = WindowOf(hit);
    // Reached when no name fitted, and also when the frame has no document yet.
    if (!w)
        return E_INVALIDARG;
    result->vt = VT_DISPATCH;
    result->pdispVal = w;
    w->AddRef();
    return S_OK;
}

STDMETHODIMP HtmlWindow::get_length(LONG* p)
{
    if (!p)
        return E_POINTER;
    *p = static_cast<LONG>(doc_->Frames().size());
    return S_OK;
}

STDMETHODIMP HtmlWindow::get_name(BSTR* p)
{
    return PutBstr(p, doc_->Owner() ? BrowserFrameName(doc_->Owner()) : std::u16string());
}

STDMETHODIMP HtmlWindow::get_parent(IHTMLWindow2** p)
{
    WebBrowser* parent = doc_->Owner() ? ParentBrowser(doc_->Owner()) : nullptr;
    IHTMLWindow2* w = parent ? WindowOf(parent) : nullptr;
    // A top window is its own parent, so a climb by get_parent must stop when the window repeats,
    // not wait for null. A window whose browser is gone answers itself too.
    return PutWindow(w ? w : this, p);
}

STDMETHODIMP HtmlWindow::get_top(IHTMLWindow2** p)
{
    IHTMLWindow2* w = doc_->Owner() ? WindowOf(TopBrowser(doc_->Owner())) : nullptr;
    // A frame reaches the document now shown at the top; the top window gets itself.
    return PutWindow(w ? w : this, p);
}

STDMETHODIMP HtmlWindow::navigate(BSTR url)
{
    if (!doc_->Owner())
        return E_FAIL;
    // Moves the browser that shows this document: in a frame that is the frame's own browser, not
    // the top one.
    return AsWebBrowser2(doc_->Owner())->Navigate(url, nullptr, nullptr, nullptr, nullptr);
}

STDMETHODIMP HtmlWindow::get_document(IHTMLDocument2** p)
{
    if (!p)
        return E_POINTER;
    *p = doc_;
    doc_->AddRef();
    return S_OK;
}

STDMETHODIMP HtmlWindow::QueryService(REFGUID service, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!doc_->Owner())
        return E_FAIL;
    // The request goes on unchanged to the browser's service provider, so a caller that has just a
    // window can get from it to the browser.
    Ref<IServiceProvider> sp = QueryAs<IServiceProvider>(AsWebBrowser2(doc_->Owner()));
    return sp ? sp->QueryService(service, riid, ppv) : E_NOINTERFACE;
}


// ---- layout ----
//
// A plain block layout of our own: blocks stack at the width of their
// container, inline content runs in lines of fixed-size characters, replaced
// elements take their width and height attributes, table cells share their
// row. No style sheets are applied; inline "display:none", "width" and
// "height" in pixels are.

constexpr LONG kCharWidth = 8;
// Every line of text is this high, whatever the font size.
constexpr LONG kLineHeight = 18;

using StyleMap = std::map<std::u16string, std::u16string>;
StyleMap ComputeStyleWith(HtmlDocument* doc, DomNode* n, const StyleMap* parent);

// The styles of the layout pass running on this thread, by element.
thread_local const std::unordered_map<const DomNode*, StyleMap>* t_styles = nullptr;

// The computed value while a layout pass runs. Null outside a pass and for nodes without a style,
// such as comments; callers then fall back on the style attribute and the tag.
const std::u16string* StyleValue(const DomNode* n, const char16_t* property)
{
    if (!t_styles)
        return nullptr;
    auto it = t_styles->find(n);
    if (it == t_styles->end())
        return nullptr;
    auto v = it->second.find(property);
    return v == it->second.end() ? nullptr : &v->second;
}

// A length of the style language in pixels: px, pt, em (16 pixels) or a
// bare number; -1 for anything else ("auto", percentages).
LONG LengthPx(const std::u16string& v)
{
    std::string t = ToUtf8(Lower(v));
    char* end = nullptr;
    // The number may be negative, so -1 can also be a real "-1px"; LayoutMargins looks at the sign
    // to tell the two apart.
    double n = std::strtod(t.c_str(), &end);
    if (end == t.c_str())
        return -1;
    // Everything after the number counts as the unit, so "10px solid" is no length.
    std::string unit = end;
    if (unit.empty() || unit == "px")
        return static_cast<LONG>(n);
    // 72 points and 96 pixels both make an inch, so "12pt" is 16 pixels. Fractions are cut off.
    if (unit == "pt")
        return static_cast<LONG>(n * 4 / 3);
    if (unit == "em")
        return static_cast<LONG>(n * 16);
    return -1;
}

// Tags that take no room unless a style gives them another display. "!" is among them so that
// version 8 comments, which count as elements, stay out of the layout.
bool IsHiddenTag(const std::u16string& t)
{
    return t == u"!" || t == u"HEAD" || t == u"SCRIPT" || t == u"STYLE" || t == u"TITLE" || t == u"META" || t == u"LINK" ||
           t == u"BASE" || t == u"NOSCRIPT" || t == u"TEMPLATE";
}

// Tags that run within a line by default. A tag that is not listed, an unknown one included, is
// laid out as a block.
bool IsInlineTag(const std::u16string& t)
{
    static const char16_t* kInline[] = {u"A",     u"SPAN",   u"B",     u"I",       u"EM",    u"STRONG", u"CODE",
                                        u"SMALL", u"BIG",    u"U",     u"S",       u"SUB",   u"SUP",    u"FONT",
                                        u"LABEL", u"ABBR",   u"CITE",  u"Q",       u"TT",    u"KBD",    u"VAR",
                                        u"SAMP",  u"STRIKE", u"DFN",   u"ACRONYM", u"IMG",   u"INPUT",  u"BUTTON",
                                        u"SELECT", u"TEXTAREA", u"BR", u"IFRAME",  u"OBJECT", u"EMBED", u"NOBR"};
    for (auto i : kInline)
        if (t == i)
            return true;
    return false;
}

// A style attribute's value for a property, lower case; empty when absent.
std::u16string InlineStyle(const DomNode* n, const std::u16string& property)
{
    const std::u16string* style = n->Attr(u"style");
    if (!style)
        return {};
    // Lower-casing the whole text lets callers compare the answer directly with words such as
    // "none"; the property asked for must be in lower case as well.
    std::u16string text = Lower(*style);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(u';', at);
        std::u16string decl = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        size_t colon = decl.find(u':');
        if (colon != std::u16string::npos) {
            auto trim = [](std::u16string v) {
                while (!v.empty() && (v.front() == u' ' || v.front() == u'\t'))
                    v.erase(v.begin());
                while (!v.empty() && (v.back() == u' ' || v.back() == u'\t'))
                    v.pop_back();
                return v;
            };
            if (trim(decl.substr(0, colon)) == property)
                return trim(decl.substr(colon + 1));
        }
        if (end == std::u16string::npos)
            break;
        at = end + 1;
    }
    return {};
}

// A length in pixels ("120", "120px"); -1 when it is none.
LONG Pixels(const std::u16string& v)
{
    // Stricter than LengthPx: no sign, no fraction and no unit but px, so "12.5" and "2em" both
    // give -1. Percentages are refused because they need a container to refer to.
    if (v.empty() || v.find(u'%') != std::u16string::npos)
        return -1;
    LONG n = 0;
    size_t i = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        n = n * 10 + (v[i] - u'0');
    if (i == 0)
        return -1;
    std::u16string rest = v.substr(i);
    return rest.empty() || rest == u"px" ? n : -1;
}

// Asks the computed style first, then the style attribute, then the attribute of the same name,
// and gives `fallback` if none holds a length in pixels. A value such as "auto" or "50%" does not
// end the search, so width="120" still counts behind it.
LONG SizeOf(const DomNode* n, const char16_t* name, LONG fallback)
{
    if (const std::u16string* v = StyleValue(n, name)) {
        // Negative sizes are passed over like values that are no length.
        LONG px = LengthPx(*v);
        if (px >= 0)
            return px;
    }
    LONG fromStyle = Pixels(InlineStyle(n, name));
    if (fromStyle >= 0)
        return fromStyle;
    if (const std::u16string* a = n->Attr(name)) {
        LONG v = Pixels(*a);
        if (v >= 0)
            return v;
    }
    return fallback;
}

// During a layout pass the computed display alone decides, so a style can show a tag that is
// hidden by default. Outside a pass the tag and the style attribute decide.
bool Displayed(const DomNode* n)
{
    if (const std::u16string* display = StyleValue(n, u"display"))
        return *display != u"none";
    return !IsHiddenTag(n->tag) && InlineStyle(n, u"display") != u"none";
}

bool LaysOutInline(const DomNode* n)
{
    // Any other display, such as table-cell, is laid out as a block.
    if (const std::u16string* styled = StyleValue(n, u"display"))
        return *styled == u"inline" || *styled == u"inline-block";
    std::u16string display = InlineStyle(n, u"display");
    if (display == u"block" || display == u"list-item" || display == u"table")
        return false;
    if (display == u"inline" || display == u"inline-block")
        return true;
    return IsInlineTag(n->tag);
}

// The size of an element that is placed as one piece. {-1, -1} means that it is not of that kind,
// and the caller tests cx for it; 0 is a real size, as for an image without width and height.
SIZE ReplacedSize(const DomNode* n)
{
    const std::u16string& t = n->tag;
    if (t == u"IMG")
        return {SizeOf(n, u"width", 0), SizeOf(n, u"height", 0)};
    if (t == u"IFRAME" || t == u"OBJECT" || t == u"EMBED")
        return {SizeOf(n, u"width", 300), SizeOf(n, u"height", 150)};
    if (t == u"TEXTAREA")
        return {SizeOf(n, u"width", 200), SizeOf(n, u"height", 40)};
    if (t == u"INPUT" || t == u"SELECT" || t == u"BUTTON") {
        const std::u16string* type = n->Attr(u"type");
        if (type && EqualsNoCase(*type, u"hidden"))
            return {0, 0};
        return {SizeOf(n, u"width", 150), SizeOf(n, u"height", 22)};
    }
    return {-1, -1};
}

// The pen that writes lines between left and right. x and y are where the next item goes, and line
// is the height of the tallest item so far. open tells that the current line holds something, so
// that a Break on an empty line adds no height.
struct Flow {
    LONG left, right;
    LONG y;
    LONG x;
    LONG line = kLineHeight;
    bool open = false;
    LONG maxRight = 0;
    void Break()
    {
        // Only a line that was begun moves y down, so two calls in a row count as one.
        if (open)
            y += line;
        x = left;
        line = kLineHeight;
        open = false;
    }
    void Place(LONG w, LONG h)
    {
        // Wraps before an item that does not fit. Between 0 and 100 with x at 80, a word of three
        // characters needs 24 and would end at 104, so it goes to the next line. An item at the
        // start of a line stays there however wide it is, since a new line would give it no more
        // room.
        if (open && x + w > right && x > left)
            Break();
        open = true;
        line = std::max(line, h);
        x += w;
        maxRight = std::max(maxRight, x);
    }
};

// Gives the whole subtree empty boxes at the place where it would have been. Clearing shown keeps
// boxes of an earlier layout out of hit tests and scroll sizes.
void Hide(DomNode* n, LONG x, LONG y)
{
    n->box = Box{x, y, 0, 0};
    n->shown = false;
    for (auto* c : n->children)
        if (c->IsElement())
            Hide(c, x, y);
}

// Declared ahead because LayoutInline and LayoutBlock call each other.
LONG LayoutBlock(DomNode* n, LONG x, LONG y, LONG width);

// Places one node and what it holds at the pen of f. Text goes word by word and a replaced element
// in one piece; an inline element is the sum of its children, and its box is drawn round them
// afterwards.
void LayoutInline(DomNode* n, Flow& f)
{
    if (n->kind == NodeKind::Comment)
        return;
    if (n->kind == NodeKind::Text) {
        bool pre = n->parent && (n->parent->tag == u"PRE" || n->parent->tag == u"TEXTAREA");
        size_t i = 0;
        const std::u16string& t = n->text;
        while (i < t.size()) {
            if (t[i] == u'\n' && pre) {
                f.Break();
                // Opening the new line makes it count even if nothing follows, so two line breaks
                // in preformatted text leave an empty line between them.
                f.open = true;
                ++i;
                continue;
            }
            if (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\n' || t[i] == u'\r') {
                // Blanks at the start of a line take no room, nor do those beyond its right end.
                // After a line break in preformatted text the line is already open, so indentation
                // counts there.
                if (f.open && f.x < f.right)
                    f.x += kCharWidth;
                ++i;
                continue;
            }
            size_t j = i;
            while (j < t.size() && t[j] != u' ' && t[j] != u'\t' && t[j] != u'\n' && t[j] != u'\r')
                ++j;
            // A word is never split: five characters are one item 40 wide.
            f.Place(static_cast<LONG>(j - i) * kCharWidth, kLineHeight);
            i = j;
        }
        return;
    }
    if (!Displayed(n)) {
        // Content that is not displayed leaves the pen where it is.
        Hide(n, f.x, f.y);
        return;
    }
    n->shown = true;
    if (n->tag == u"BR") {
        n->box = Box{f.x, f.y, 0, kLineHeight};
        // Opened first so that Break moves down even on an empty line: two BR elements in a row
        // give an empty line.
        f.open = true;
        f.Break();
        return;
    }
    SIZE replaced = ReplacedSize(n);
    if (replaced.cx >= 0) {
        f.Place(replaced.cx, replaced.cy);
        // Place may have begun a new line, so the left edge is reckoned back from where the pen
        // stands now.
        n->box = Box{f.x - replaced.cx, f.y, replaced.cx, replaced.cy};
        // What lies inside, such as the options of a SELECT, has no boxes of its own.
        for (auto* c : n->children)
            if (c->IsElement())
                Hide(c, n->box.x, n->box.y);
        return;
    }
    if (!LaysOutInline(n)) {
        // A block inside inline content starts a line of its own.
        f.Break();
        // The block gets the full width of the lines around it, and the pen goes on below it.
        LONG h = LayoutBlock(n, f.left, f.y, f.right - f.left);
        f.y += h;
        return;
    }
    LONG startX = f.x, startY = f.y;
    // On a full line the first item will wrap, so the box starts where that item will be.
    if (f.open && f.x >= f.right) {
        startX = f.left;
        startY = f.y + f.line;
    }
    for (auto* c : n->children)
        LayoutInline(c, f);
    // Content that stayed on one line gets a box from the start to the pen. Content over several
    // lines gets one box of full width over all of them: begun at y 0 and ended at y 18, it is 36
    // high.
    if (f.y == startY)
        n->box = Box{startX, startY, std::max<LONG>(0, f.x - startX), kLineHeight};
    else
        n->box = Box{f.left, startY, f.right - f.left, f.y - startY + kLineHeight};
}

struct Margins {
    // indent is the room for list marks. It is a padding and not a margin, and DefaultValue gives
    // it out as padding-left.
    LONG top = 0, right = 0, bottom = 0, left = 0, indent = 0;
};

// Our defaults by tag, in pixels. DefaultValue turns them into style values, and so they also
// reach a layout that works from computed styles.
Margins MarginsOf(const DomNode* n)
{
    const std::u16string& t = n->tag;
    Margins m;
    if (t == u"BODY")
        m.top = m.right = m.bottom = m.left = 8;
    else if (t == u"P" || t == u"DL" || t == u"PRE" || t == u"H1" || t == u"H2" || t == u"H3" || t == u"H4" ||
             t == u"H5" || t == u"H6")
        m.top = m.bottom = 16;
    else if (t == u"UL" || t == u"OL") {
        m.top = m.bottom = 16;
        m.indent = 40;
    } else if (t == u"BLOCKQUOTE") {
        m.top = m.bottom = 16;
        m.left = m.right = 40;
    } else if (t == u"HR")
        m.top = m.bottom = 8;
    else if (t == u"DD")
        m.left = 40;
    return m;
}

// The margins a block is placed with: its style's, else our defaults.
Margins LayoutMargins(const DomNode* n)
{
    if (!t_styles)
        return MarginsOf(n);
    // Margins may be negative: the block then starts before its container.
    auto side = [&](const char16_t* p) {
        const std::u16string* v = StyleValue(n, p);
        if (!v)
            return LONG(0);
        // LengthPx gives -1 for what is no length ("auto"): no margin.
        LONG px = LengthPx(*v);
        // "-1px" begins with a minus and stays -1, while "auto" does not and gives 0.
        return px < 0 && (v->empty() || (*v)[0] != u'-') ? LONG(0) : px;
    };
    // indent stays 0 here, because InsetsOf counts it as the computed padding-left; setting both
    // would indent lists twice.
    Margins m;
    m.top = side(u"margin-top");
    m.right = side(u"margin-right");
    m.bottom = side(u"margin-bottom");
    m.left = side(u"margin-left");
    return m;
}

// Padding plus border on each side of a block's content.
struct Insets {
    LONG top = 0, right = 0, bottom = 0, left = 0;
};

Insets InsetsOf(const DomNode* n)
{
    Insets in;
    if (!t_styles) {
        // Without computed styles only the indent of lists is known.
        in.left = MarginsOf(n).indent;
        return in;
    }
    auto one = [&](const char16_t* side) {
        std::u16string s = side;
        LONG pad = 0, border = 0;
        // A padding cannot be negative, and the -1 of a value that is no length becomes 0 here
        // too.
        if (const std::u16string* v = StyleValue(n, (u"padding-" + s).c_str()))
            pad = std::max<LONG>(0, LengthPx(*v));
        const std::u16string* style = StyleValue(n, (u"border-" + s + u"-style").c_str());
        // A border takes room only if it has a style, whatever width it declares.
        if (style && *style != u"none" && *style != u"hidden") {
            const std::u16string* width = StyleValue(n, (u"border-" + s + u"-width").c_str());
            LONG px = width ? LengthPx(*width) : -1;
            // thin is 1, thick is 5, and medium or any other word is 3. A left padding of 4px with
            // a solid left border of medium width makes an inset of 7.
            border = px >= 0 ? px : (width && *width == u"thin" ? 1 : width && *width == u"thick" ? 5 : 3);
        }
        return pad + border;
    };
    in.top = one(u"top");
    in.right = one(u"right");
    in.bottom = one(u"bottom");
    in.left = one(u"left");
    return in;
}

// Lays out a block and its content; the height of its box.
LONG LayoutBlock(DomNode* n, LONG x, LONG y, LONG width)
{
    n->shown = true;
    Insets in = InsetsOf(n);
    LONG w = SizeOf(n, u"width", -1);
    // The declared width is that of the content, and padding and border come on top: 100 with 10
    // on each side makes a box of 120.
    if (w >= 0)
        w += in.left + in.right;
    // A block without a width fills the room it is given, and one that asks for more is cut to it.
    // Room that margins have used up counts as 0.
    if (w < 0 || w > width)
        w = std::max<LONG>(0, width);
    // -1 stands for a height that the content decides.
    LONG fixedHeight = SizeOf(n, u"height", -1);
    if (fixedHeight >= 0)
        fixedHeight += in.top + in.bottom;
    if (n->tag == u"HR") {
        // A rule is 2 high and has no content to place.
        n->box = Box{x, y, w, 2};
        return 2;
    }
    if (n->tag == u"TR") {
        std::vector<DomNode*> cells;
        for (auto* c : n->children)
            if (c->IsElement()) {
                if ((c->tag == u"TD" || c->tag == u"TH") && Displayed(c))
                    cells.push_back(c);
                else
                    Hide(c, x, y);
            }
        LONG h = 0;
        // The cells share the row evenly by their number; widths and spans have no say. A row of
        // 300 with three cells puts them at 0, 100 and 200. What the division leaves over stays
        // free at the right.
        LONG each = cells.empty() ? 0 : w / static_cast<LONG>(cells.size());
        for (size_t i = 0; i < cells.size(); ++i)
            h = std::max(h, LayoutBlock(cells[i], x + static_cast<LONG>(i) * each, y, each));
        // All cells become as high as the tallest; their content stays where it was placed, at the
        // top.
        for (auto* c : cells)
            c->box.h = h;
        n->box = Box{x, y, w, fixedHeight >= 0 ? fixedHeight : h};
        return n->box.h;
    }
    // Insets wider than the box leave a content area of width 0 instead of a negative one.
    LONG left = x + in.left, right = std::max(left, x + w - in.right);
    Flow f{left, right, y + in.top, left};
    for (auto* c : n->children) {
        if (c->IsElement() && !Displayed(c)) {
            // Marked as hidden at the pen's place, which moves neither the pen nor the line.
            Hide(c, f.x, f.y);
            continue;
        }
        if (c->IsElement() && !LaysOutInline(c)) {
            // Ends the line of text before the block, so that the block starts below it.
            f.Break();
            Margins m = LayoutMargins(c);
            LONG h = LayoutBlock(c, f.left + m.left, f.y + m.top, (f.right - f.left) - m.left - m.right);
            // The margins of neighbours add up and are not merged: two paragraphs with 16 each
            // stand 32 apart.
            f.y += m.top + h + m.bottom;
            continue;
        }
        LayoutInline(c, f);
    }
    // Closes the last line so that its height is counted in h.
    f.Break();
    LONG h = f.y - y + in.bottom;
    // A fixed height sets the box alone. Content that needs more keeps its places beyond the lower
    // edge, and Scroll finds it there.
    n->box = Box{x, y, w, fixedHeight >= 0 ? fixedHeight : h};
    return n->box.h;
}

// A frameset shares its box among its frames by its cols or rows.
void LayoutFrameset(DomNode* set, Box area)
{
    set->shown = true;
    set->box = area;
    std::vector<DomNode*> parts;
    for (auto* c : set->children)
        if (c->IsElement() && (c->tag == u"FRAME" || c->tag == u"FRAMESET"))
            parts.push_back(c);
        else if (c->IsElement())
            Hide(c, area.x, area.y);
    if (parts.empty())
        return;
    // The attribute only tells the direction; the numbers in it are not read and all parts become
    // equal. Without cols the parts stand one below the other.
    bool byCols = set->Attr(u"cols") != nullptr;
    LONG n = static_cast<LONG>(parts.size());
    for (LONG i = 0; i < n; ++i) {
        Box b = area;
        if (byCols) {
            // Rounded down, so an area 1000 wide gives three frames of 333 each.
            b.w = area.w / n;
            b.x = area.x + i * b.w;
        } else {
            b.h = area.h / n;
            b.y = area.y + i * b.h;
        }
        if (parts[static_cast<size_t>(i)]->tag == u"FRAMESET")
            LayoutFrameset(parts[static_cast<size_t>(i)], b);
        else {
            parts[static_cast<size_t>(i)]->shown = true;
            parts[static_cast<size_t>(i)]->box = b;
        }
    }
}

// A length times a percentage, rounded half away from zero.
LONG Scaled(LONG value, int percent, int base = 100)
{
    // The product is formed in 64 bits, since a large length times a percentage can pass 32. 25 at
    // 150 percent is 3750, and with half the base added 3800, which gives 38 for 37.5.
    long long v = static_cast<long long>(value) * percent;
    return static_cast<LONG>(v >= 0 ? (v + base / 2) / base : (v - base / 2) / base);
}

// Never 0 or less, because Viewport divides by it.
int ZoomOf(WebBrowser* owner)
{
    int zoom = owner ? BrowserZoom(owner) : 100;
    return zoom > 0 ? zoom : 100;
}

// The view's client area in page units: a zoomed page has less room.
SIZE HtmlDocument::Viewport()
{
    HWND view = owner_ ? BrowserViewWindow(owner_) : nullptr;
    RECT rc{};
    int zoom = ZoomOf(owner_);
    // At a zoom of 200 percent a client area 1000 wide is 500 page units. A view without any area
    // is treated like one that is not there.
    if (view && GetClientRect(view, &rc) && rc.right > 0 && rc.bottom > 0)
        return {Scaled(rc.right, 100, zoom), Scaled(rc.bottom, 100, zoom)};
    // A view not shown yet stands for a screen of 1024 x 768.
    return {Scaled(1024, 100, zoom), Scaled(768, 100, zoom)};
}

// Every reader of boxes calls this first. It returns early while the caches hold and the viewport
// is the one they were made for, so calling it often costs little more than the climb through the
// parents.
void HtmlDocument::EnsureLayout()
{
    // A frame's view is placed by its parent's layout.
    if (owner_)
        if (WebBrowser* parent = ParentBrowser(owner_))
            if (Document* pd = BrowserDocument(parent))
                static_cast<HtmlDocument*>(pd)->EnsureLayout();
    SIZE view = Viewport();
    if (layoutValid_ && view.cx == laidOutFor_.cx && view.cy == laidOutFor_.cy)
        return;
    // Set before the work, so that a call which comes back here while the frames' views are being
    // moved finds the layout valid and returns.
    layoutValid_ = true;
    laidOutFor_ = view;
    if (!root_)
        return;
    std::unordered_map<const DomNode*, StyleMap> styles;
    std::function<void(DomNode*, const StyleMap*)> style = [&](DomNode* n, const StyleMap* parent) {
        // Text and comments get no style. StyleValue gives null for them, and comments are then
        // hidden by their tag.
        if (n->kind != NodeKind::Element)
            return;
        // The reference stays good while the children add their own entries, because an
        // unordered_map does not move its elements when it grows. Each child thus reads its
        // parent's finished style.
        const StyleMap& mine = styles[n] = ComputeStyleWith(this, n, parent);
        for (auto* c : n->children)
            style(c, &mine);
    };
    style(root_, nullptr);
    // Makes the styles visible to the layout functions and takes them away again however the pass
    // ends. Declared after styles, it is destroyed before it, so t_styles never points to a map
    // that is gone.
    struct Scope {
        explicit Scope(const std::unordered_map<const DomNode*, StyleMap>* s) { t_styles = s; }
        ~Scope() { t_styles = nullptr; }
    } scope(&styles);
    root_->shown = true;
    LONG contentHeight = 0;
    for (auto* c : root_->children) {
        if (!c->IsElement())
            continue;
        if (c->tag == u"FRAMESET") {
            // A frameset takes the whole viewport, so such a page does not grow beyond it.
            LayoutFrameset(c, Box{0, 0, view.cx, view.cy});
            contentHeight = view.cy;
        } else if (!Displayed(c)) {
            // HEAD and whatever else takes no room.
            Hide(c, 0, 0);
        } else {
            Margins m = LayoutMargins(c);
            LONG h = LayoutBlock(c, m.left, contentHeight + m.top, view.cx - m.left - m.right);
            contentHeight += m.top + h + m.bottom;
        }
    }
    // The root covers at least the viewport, so that a point below a short page still hits an
    // element.
    root_->box = Box{0, 0, view.cx, std::max<LONG>(view.cy, contentHeight)};
    content_ = {view.cx, std::max<LONG>(view.cy, contentHeight)};
    // The frames' views follow their elements.
    for (auto* e : AllElements())
        if (e->frame && e->shown) {
            HWND frameView = nullptr;
            for (WebBrowser* f : frames_)
                if (AsWebBrowser2(f) == e->frame.get())
                    frameView = BrowserViewWindow(f);
            // The views are windows on the screen, where the page is zoomed.
            int zoom = ZoomOf(owner_);
            if (frameView)
                MoveWindow(frameView, Scaled(e->box.x, zoom), Scaled(e->box.y, zoom), Scaled(e->box.w, zoom),
                           Scaled(e->box.h, zoom), FALSE);
        }
}

// The deepest displayed element whose box holds the point; later siblings lie
// on top. The point is in the coordinates of n's parent's content: a scrolled
// element moves what it holds, not itself.
DomNode* HitTest(DomNode* n, LONG x, LONG y)
{
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        DomNode* c = *it;
        if (!c->IsElement())
            continue;
        // Children are asked even when the point lies outside n's own box, since content may reach
        // beyond it. The offsets turn the point into the coordinates of n's scrolled content.
        if (DomNode* deeper = HitTest(c, x + n->scrollLeft, y + n->scrollTop))
            return deeper;
    }
    // The left and top edges belong to the box, the right and bottom ones do not, so a point
    // between two neighbours hits just one of them.
    if (n->shown && x >= n->box.x && y >= n->box.y && x < n->box.x + n->box.w && y < n->box.y + n->box.h)
        return n;
    return nullptr;
}

STDMETHODIMP HtmlDocument::elementFromPoint(LONG x, LONG y, IHTMLElement** hit)
{
    if (!hit)
        return E_POINTER;
    *hit = nullptr;
    EnsureLayout();
    SIZE view = Viewport();
    // A point outside the viewport hits nothing, which is null with S_OK and not an error.
    if (!root_ || x < 0 || y < 0 || x >= view.cx || y >= view.cy)
        return S_OK;
    DomNode* n = HitTest(root_, x, y);
    if (!n) {
        IHTMLElement* body = nullptr;
        // get_body has already counted the reference that is handed out.
        get_body(&body);
        *hit = body;
        return S_OK;
    }
    *hit = n;
    n->AddRef();
    return S_OK;
}

// A copy of one box, kept as edges: x 10, y 20, width 30 and height 40 become left 10, top 20,
// right 40 and bottom 60. The setters change this copy and not the page.
class Rect final : public DispatchObject<Rect, IHTMLRect, IID_IHTMLRect> {
public:
    explicit Rect(const Box& b) : left_(b.x), top_(b.y), right_(b.x + b.w), bottom_(b.y + b.h) {}
    STDMETHODIMP put_left(LONG v) override { return Set(left_, v); }
    STDMETHODIMP get_left(LONG* p) override { return Get(left_, p); }
    STDMETHODIMP put_top(LONG v) override { return Set(top_, v); }
    STDMETHODIMP get_top(LONG* p) override { return Get(top_, p); }
    STDMETHODIMP put_right(LONG v) override { return Set(right_, v); }
    STDMETHODIMP get_right(LONG* p) override { return Get(right_, p); }
    STDMETHODIMP put_bottom(LONG v) override { return Set(bottom_, v); }
    STDMETHODIMP get_bottom(LONG* p) override { return Get(bottom_, p); }

private:
    static HRESULT Set(LONG& field, LONG v)
    {
        field = v;
        return S_OK;
    }
    static HRESULT Get(LONG field, LONG* p)
    {
        if (!p)
            return E_POINTER;
        *p = field;
        return S_OK;
    }
    LONG left_, top_, right_, bottom_;
};

void DomNode::Changed() { doc_->Changed(); }

STDMETHODIMP DomNode::getBoundingClientRect(IHTMLRect** p)
{
    if (!p)
        return E_POINTER;
    doc_->EnsureLayout();
    // In the viewport: the scroll offsets of the element's ancestors (the
    // document's among them) move it.
    Box b = box;
    // Starts at the parent, because an element's own offset moves what it holds and not itself. An
    // element at y 150 in a parent scrolled by 100 is given at 50.
    for (DomNode* up = parent; up; up = up->parent) {
        b.x -= up->scrollLeft;
        b.y -= up->scrollTop;
    }
    *p = new Rect(b);
    return S_OK;
}

// The nearest cell, table or BODY above the element. Null for BODY and HTML themselves, and for
// elements with none of these above them.
DomNode* OffsetParentOf(DomNode* n)
{
    if (n->tag == u"BODY" || n->tag == u"HTML")
        return nullptr;
    for (DomNode* up = n->parent; up; up = up->parent)
        if (up->tag == u"TD" || up->tag == u"TH" || up->tag == u"TABLE" || up->tag == u"BODY")
            return up;
    return nullptr;
}

STDMETHODIMP DomNode::get_offsetParent(IHTMLElement** p)
{
    if (!p)
        return E_POINTER;
    *p = OffsetParentOf(this);
    if (*p)
        (*p)->AddRef();
    return S_OK;
}

HRESULT DomNode::Offset(LONG* p, int part)
{
    if (!p)
        return E_POINTER;
    doc_->EnsureLayout();
    // Boxes are absolute, so the difference gives the place within the offset parent: a cell at x
    // 108 in a table at 8 is at 100. Without an offset parent the place on the page is given.
    // Scroll offsets do not enter.
    DomNode* parent = OffsetParentOf(this);
    switch (part) {
    case 0:
        *p = box.x - (parent ? parent->box.x : 0);
        break;
    case 1:
        *p = box.y - (parent ? parent->box.y : 0);
        break;
    case 2:
        *p = box.w;
        break;
    default:
        *p = box.h;
    }
    return S_OK;
}

HRESULT DomNode::Client(LONG* p, int part)
{
    if (!p)
        return E_POINTER;
    doc_->EnsureLayout();
    if (part < 2) {
        *p = 0;
        return S_OK;
    }
    // The root answers with the viewport, whereas its box may be as high as the whole page.
    if (tag == u"HTML") {
        SIZE view = doc_->Viewport();
        *p = part == 2 ? view.cx : view.cy;
        return S_OK;
    }
    *p = part == 2 ? box.w : box.h;
    return S_OK;
}

HRESULT DomNode::Scroll(LONG* p, bool width)
{
    if (!p)
        return E_POINTER;
    doc_->EnsureLayout();
    // The farthest right and lower edges found so far, beginning with the element's own, so the
    // answer is never less than its box.
    LONG r = box.x + box.w, b = box.y + box.h;
    std::vector<DomNode*> all;
    Descendants(all);
    // Takes every displayed descendant, not just the children, as each may reach beyond its
    // parent. A box that starts at 0 and is 100 high, with a descendant ending at 250, gives 250.
    for (auto* d : all)
        if (d->shown) {
            r = std::max(r, d->box.x + d->box.w);
            b = std::max(b, d->box.y + d->box.h);
        }
    *p = width ? r - box.x : b - box.y;
    return S_OK;
}

// ---- style ----
//
// The current style of an element: the declarations of the document's STYLE
// elements whose selectors match (type, class, id, descendant and child
// combinators), by specificity and order, then the element's style
// attribute, then inheritance, then the defaults of our layout.

std::u16string Trim(std::u16string v)
{
    // Line breaks and form feeds count too, because style sheets are written over several lines.
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    while (!v.empty() && space(v.front()))
        v.erase(v.begin());
    while (!v.empty() && space(v.back()))
        v.pop_back();
    return v;
}

// Used for rule blocks and for style attributes. Declarations keep their order and repeats stay
// in, so that a later one overrides an earlier one when they are applied. A piece without a colon
// is dropped.
std::vector<Declaration> ParseDeclarations(const std::u16string& text)
{
    std::vector<Declaration> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(u';', at);
        std::u16string decl = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        size_t colon = decl.find(u':');
        if (colon != std::u16string::npos) {
            // Splits at the first colon only, so a value that holds an address with a colon stays
            // whole.
            Declaration d{Lower(Trim(decl.substr(0, colon))), Trim(decl.substr(colon + 1))};
            auto bang = d.value.find(u'!');
            if (bang != std::u16string::npos)
                d.value = Trim(d.value.substr(0, bang));
            if (!d.property.empty())
                out.push_back(d);
        }
        if (end == std::u16string::npos)
            break;
        at = end + 1;
    }
    return out;
}

// Reads a tag or a star, then ids and classes in any order. False for whatever it does not
// understand; the selector is then left out entirely, because dropping only the unknown part would
// make it match too much.
bool ParseCompound(const std::u16string& text, Compound& c)
{
    size_t i = 0;
    auto name = [&](size_t from) {
        size_t j = from;
        // isalnum is defined only for the values of an unsigned char, so every character from 128
        // on is tested as the letter x and counts as part of a name.
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j] < 128 ? text[j] : 'x')) ||
                                   text[j] == u'-' || text[j] == u'_'))
            ++j;
        return j;
    };
    if (i < text.size() && text[i] == u'*')
        ++i;
    else {
        // A text that starts with "#" or "." gives an empty name here, and an empty tag stands for
        // any.
        size_t j = name(i);
        c.tag = Upper(text.substr(i, j - i));
        i = j;
    }
    while (i < text.size()) {
        char16_t kind = text[i];
        if (kind != u'#' && kind != u'.')
            return false;  // attributes and pseudo-classes are not matched
        size_t j = name(i + 1);
        // A "#" or "." with no name after it is refused.
        if (j == i + 1)
            return false;
        if (kind == u'#')
            c.id = text.substr(i + 1, j - i - 1);
        else
            c.classes.push_back(text.substr(i + 1, j - i - 1));
        i = j;
    }
    return true;
}

// Fills s from one selector without commas. On false s may be partly filled and must not be used.
bool ParseSelector(const std::u16string& text, Selector& s)
{
    std::u16string t;
    // Blanks around ">" make "ul>li" fall into the same three pieces as "ul > li".
    for (char16_t ch : text)
        t += ch == u'>' ? std::u16string(u" > ") : std::u16string(1, ch);
    std::vector<std::u16string> tokens;
    std::u16string cur;
    for (char16_t ch : t) {
        if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r') {
            if (!cur.empty())
                tokens.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty())
        tokens.push_back(cur);
    // A descendant join unless a ">" comes between; it is set back after each compound, so one ">"
    // counts for one join.
    char16_t join = u' ';
    for (auto& tok : tokens) {
        if (tok == u">") {
            join = u'>';
            continue;
        }
        Compound c;
        if (!ParseCompound(tok, c))
            return false;
        if (!s.parts.empty())
            s.joins.push_back(join);
        join = u' ';
        // With these weights up to 99 tags stay below one class and up to 99 classes below one id.
        s.specificity += (c.id.empty() ? 0 : 10000) + static_cast<int>(c.classes.size()) * 100 + (c.tag.empty() ? 0 : 1);
        s.parts.push_back(c);
    }
    // An empty text, as after a stray comma, is no selector.
    return !s.parts.empty();
}

// Appends the rules of one sheet to those already in the list. @import and @charset statements are
// stepped over here, as imports are followed in SheetTree. A block without its closing brace ends
// the reading.
void ParseSheet(const std::u16string& css, std::vector<StyleRule>& rules)
{
    std::u16string text;
    // Comments out.
    for (size_t i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            size_t end = css.find(u"*/", i + 2);
            // A comment that is never closed takes the rest of the sheet with it.
            if (end == std::u16string::npos)
                break;
            // Stands on the closing slash; the loop's own step then moves past it.
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(u'{', at);
        if (open == std::u16string::npos)
            break;
        size_t close = text.find(u'}', open);
        if (close == std::u16string::npos)
            break;
        std::u16string selectors = Trim(text.substr(at, open - at));
        // Without a semicolon this is the largest value there is, and so not less than open.
        size_t semicolon = text.find(u';', at);
        if (!selectors.empty() && selectors[0] == u'@' && semicolon < open) {
            // A statement (@import, @charset) has no block of its own.
            at = semicolon + 1;
            continue;
        }
        if (!selectors.empty() && selectors[0] == u'@') {
            // At-rules are passed over, with their blocks.
            size_t depth = 0, i = open;
            for (; i < text.size(); ++i) {
                if (text[i] == u'{')
                    ++depth;
                else if (text[i] == u'}' && --depth == 0)
                    break;
            }
            at = i + 1;
            continue;
        }
        auto decls = ParseDeclarations(text.substr(open + 1, close - open - 1));
        size_t from = 0;
        while (from <= selectors.size()) {
            size_t comma = selectors.find(u',', from);
            std::u16string one = Trim(selectors.substr(from, comma == std::u16string::npos ? std::u16string::npos : comma - from));
            Selector s;
            if (ParseSelector(one, s))
                rules.push_back(StyleRule{s, decls, rules.size()});
            if (comma == std::u16string::npos)
                break;
            from = comma + 1;
        }
        at = close + 1;
    }
}

bool MatchesCompound(const DomNode* n, const Compound& c)
{
    // Asks for the kind and not IsElement, since a version 8 comment would otherwise match a star.
    if (n->kind != NodeKind::Element)
        return false;
    if (!c.tag.empty() && n->tag != c.tag)
        return false;
    // Ids and classes are compared in exact case; the tag was raised to upper case on both sides.
    if (!c.id.empty()) {
        const std::u16string* id = n->Attr(u"id");
        if (!id || *id != c.id)
            return false;
    }
    if (!c.classes.empty()) {
        const std::u16string* cls = n->Attr(u"class");
        if (!cls)
            return false;
        std::vector<std::u16string> words;
        std::u16string w;
        // The added blank ends the last word, so "a b" gives the words a and b without a step
        // after the loop.
        for (char16_t ch : *cls + u" ") {
            if (ch == u' ' || ch == u'\t') {
                if (!w.empty())
                    words.push_back(w);
                w.clear();
            } else {
                w += ch;
            }
        }
        for (auto& want : c.classes)
            if (std::find(words.begin(), words.end(), want) == words.end())
                return false;
    }
    return true;
}

// Matches from right to left: n against this part, then the nodes above it against the parts
// before. Recursing for each ancestor lets a wrong choice be taken back: for "div > p a", a P
// whose parent is no DIV is given up and a P further out is tried.
bool MatchesFrom(const DomNode* n, const Selector& s, long part)
{
    if (!MatchesCompound(n, s.parts[static_cast<size_t>(part)]))
        return false;
    if (part == 0)
        return true;
    // The join between this part and the one to its left.
    char16_t join = s.joins[static_cast<size_t>(part - 1)];
    for (const DomNode* up = n->parent; up; up = up->parent) {
        if (MatchesFrom(up, s, part - 1))
            return true;
        // For a child join only the parent may match, so the search ends after the first ancestor.
        if (join == u'>')
            return false;
    }
    return false;
}

// Starts at the last part, which is the one that names the element itself. Needs a selector with
// at least one part, as ParseSelector ensures when it returns true.
bool Matches(const DomNode* n, const Selector& s) { return MatchesFrom(n, s, static_cast<long>(s.parts.size()) - 1); }

// Properties that take the parent's value when nothing is declared. All others fall to their
// default unless "inherit" is written out.
bool Inherited(const std::u16string& p)
{
    static const char16_t* kInherited[] = {u"color", u"font-family", u"font-size", u"font-style", u"font-variant",
                                           u"font-weight", u"line-height", u"letter-spacing", u"text-align",
                                           u"text-indent", u"text-transform", u"visibility", u"white-space",
                                           u"list-style-type", u"list-style-position", u"list-style-image",
                                           u"cursor", u"direction", u"border-collapse", u"word-break"};
    for (auto i : kInherited)
        if (p == i)
            return true;
    return false;
}

// The display of a tag when nothing is declared. Layout reads it back through StyleValue, so a
// value given here also decides whether the element stands in a line or as a block.
std::u16string DefaultDisplay(const DomNode* n)
{
    const std::u16string& t = n->tag;
    if (IsHiddenTag(t))
        return u"none";
    if (t == u"LI")
        return u"list-item";
    if (t == u"TABLE")
        return u"table";
    if (t == u"TR")
        return u"table-row";
    if (t == u"TD" || t == u"TH")
        return u"table-cell";
    if (t == u"TBODY")
        return u"table-row-group";
    if (t == u"THEAD")
        return u"table-header-group";
    if (t == u"TFOOT")
        return u"table-footer-group";
    return IsInlineTag(t) ? u"inline" : u"block";
}

std::u16string Px(LONG v) { return ToUtf16(std::to_string(v) + "px"); }

// The value our layout and the defaults give when nothing is declared.
std::u16string DefaultValue(const DomNode* n, const std::u16string& p)
{
    // Margins and list padding come from the same table the layout falls back on, so style and
    // boxes agree.
    Margins m = MarginsOf(n);
    if (p == u"display")
        return DefaultDisplay(n);
    if (p == u"margin-top")
        return Px(m.top);
    if (p == u"margin-bottom")
        return Px(m.bottom);
    if (p == u"margin-left")
        return Px(m.left);
    if (p == u"margin-right")
        return Px(m.right);
    if (p == u"padding-left")
        return Px(m.indent);
    if (p == u"padding-top" || p == u"padding-right" || p == u"padding-bottom" || p == u"text-indent")
        return u"0px";
    if (p.rfind(u"border-", 0) == 0) {
        // Goes by the last six characters, so that one test serves all four sides;
        // "border-collapse" has none of these endings and is met after them.
        if (p.size() > 6 && p.substr(p.size() - 6) == u"-style")
            return u"none";
        if (p.size() > 6 && p.substr(p.size() - 6) == u"-width")
            return u"medium";
        if (p.size() > 6 && p.substr(p.size() - 6) == u"-color")
            return u"#000000";
        if (p == u"border-collapse")
            return u"separate";
    }
    if (p == u"position")
        return u"static";
    if (p == u"float" || p == u"clear" || p == u"text-decoration" || p == u"background-image" ||
        p == u"list-style-image" || p == u"text-transform")
        return u"none";
    if (p == u"color")
        return u"#000000";
    if (p == u"background-color")
        return u"transparent";
    if (p == u"font-family")
        return u"Times New Roman";
    if (p == u"font-size")
        return u"12pt";
    // The test on the second character takes H1 to H6 and leaves out HR.
    if (p == u"font-weight")
        return n->tag == u"B" || n->tag == u"STRONG" || n->tag == u"TH" || (n->tag.size() == 2 && n->tag[0] == u'H' && n->tag[1] >= u'1' && n->tag[1] <= u'6') ? u"700" : u"400";
    if (p == u"font-style")
        return n->tag == u"I" || n->tag == u"EM" ? u"italic" : u"normal";
    if (p == u"visibility")
        return u"inherit";
    if (p == u"overflow" || p == u"overflow-x" || p == u"overflow-y")
        return u"visible";
    if (p == u"text-align")
        return u"left";
    if (p == u"vertical-align")
        return u"auto";
    if (p == u"direction")
        return u"ltr";
    if (p == u"list-style-type")
        return n->tag == u"OL" ? u"decimal" : u"disc";
    if (p == u"list-style-position")
        return u"outside";
    if (p == u"background-repeat")
        return u"repeat";
    if (p == u"background-attachment")
        return u"scroll";
    if (p == u"background-position-x" || p == u"background-position-y")
        return u"0%";
    if (p == u"letter-spacing" || p == u"line-height" || p == u"font-variant" || p == u"unicode-bidi" ||
        p == u"word-break" || p == u"line-break")
        return u"normal";
    if (p == u"width") {
        // Styles are made outside the layout pass, so SizeOf cannot see computed values here and
        // reads the element's own attributes: width="120" gives "120px".
        LONG w = SizeOf(n, u"width", -1);
        return w >= 0 ? Px(w) : u"auto";
    }
    if (p == u"height") {
        LONG h = SizeOf(n, u"height", -1);
        return h >= 0 ? Px(h) : u"auto";
    }
    // For every name without a case above, such as left, top or z-index.
    return u"auto";
}

// The computed values as they were when get_currentStyle was called; later changes to the page do
// not show. All the getters read values_ through Get, as BSTR or as VARIANT by the interface's
// types.
class CurrentStyle final
    : public DispatchObject<CurrentStyle, IHTMLCurrentStyle, IID_IHTMLCurrentStyle> {
public:
    CurrentStyle(DomNode* node, std::map<std::u16string, std::u16string> values)
        : node_(node), values_(std::move(values))
    {
        // Holding the node holds its document, so the element outlasts this object.
        node_->AddRef();
    }
    ~CurrentStyle() { static_cast<IHTMLElement*>(node_)->Release(); }

    // By the property's script name ("fontSize") or its own name ("font-size").
    STDMETHODIMP getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        std::u16string n = FromBstr(name), property;
        // Each capital becomes a hyphen and the small letter, so "fontSize" gives "font-size"; a
        // name already written with hyphens passes unchanged.
        for (char16_t ch : n) {
            if (ch >= u'A' && ch <= u'Z') {
                property += u'-';
                property += static_cast<char16_t>(ch - u'A' + u'a');
            } else {
                property += ch;
            }
        }
        // "styleFloat" is the script name of the property float and would not be found as
        // "style-float".
        if (property == u"style-float")
            property = u"float";
        auto it = values_.find(property);
        // A property not known here is VT_NULL with S_OK.
        if (it == values_.end()) {
            value->vt = VT_NULL;
            return S_OK;
        }
        return Value(value, property.c_str());
    }

    STDMETHODIMP get_position(BSTR* p) override { return Text(p, u"position"); }
    STDMETHODIMP get_styleFloat(BSTR* p) override { return Text(p, u"float"); }
    STDMETHODIMP get_color(VARIANT* p) override { return Value(p, u"color"); }
    STDMETHODIMP get_backgroundColor(VARIANT* p) override { return Value(p, u"background-color"); }
    STDMETHODIMP get_fontFamily(BSTR* p) override { return Text(p, u"font-family"); }
    STDMETHODIMP get_fontStyle(BSTR* p) override { return Text(p, u"font-style"); }
    STDMETHODIMP get_fontVariant(BSTR* p) override { return Text(p, u"font-variant"); }
    STDMETHODIMP get_fontWeight(VARIANT* p) override { return Value(p, u"font-weight"); }
    STDMETHODIMP get_fontSize(VARIANT* p) override { return Value(p, u"font-size"); }
    STDMETHODIMP get_backgroundImage(BSTR* p) override { return Text(p, u"background-image"); }
    STDMETHODIMP get_backgroundPositionX(VARIANT* p) override { return Value(p, u"background-position-x"); }
    STDMETHODIMP get_backgroundPositionY(VARIANT* p) override { return Value(p, u"background-position-y"); }
    STDMETHODIMP get_backgroundRepeat(BSTR* p) override { return Text(p, u"background-repeat"); }
    STDMETHODIMP get_borderLeftColor(VARIANT* p) override { return Value(p, u"border-left-color"); }
    STDMETHODIMP get_borderTopColor(VARIANT* p) override { return Value(p, u"border-top-color"); }
    STDMETHODIMP get_borderRightColor(VARIANT* p) override { return Value(p, u"border-right-color"); }
    STDMETHODIMP get_borderBottomColor(VARIANT* p) override { return Value(p, u"border-bottom-color"); }
    STDMETHODIMP get_borderTopStyle(BSTR* p) override { return Text(p, u"border-top-style"); }
    STDMETHODIMP get_borderRightStyle(BSTR* p) override { return Text(p, u"border-right-style"); }
    STDMETHODIMP get_borderBottomStyle(BSTR* p) override { return Text(p, u"border-bottom-style"); }
    STDMETHODIMP get_borderLeftStyle(BSTR* p) override { return Text(p, u"border-left-style"); }
    STDMETHODIMP get_borderTopWidth(VARIANT* p) override { return Value(p, u"border-top-width"); }
    STDMETHODIMP get_borderRightWidth(VARIANT* p) override { return Value(p, u"border-right-width"); }
    STDMETHODIMP get_borderBottomWidth(VARIANT* p) override { return Value(p, u"border-bottom-width"); }
    STDMETHODIMP get_borderLeftWidth(VARIANT* p) override { return Value(p, u"border-left-width"); }
    STDMETHODIMP get_left(VARIANT* p) override { return Value(p, u"left"); }
    STDMETHODIMP get_top(VARIANT* p) override { return Value(p, u"top"); }
    STDMETHODIMP get_width(VARIANT* p) override { return Value(p, u"width"); }
    STDMETHODIMP get_height(VARIANT* p) override { return Value(p, u"height"); }
    STDMETHODIMP get_paddingLeft(VARIANT* p) override { return Value(p, u"padding-left"); }
    STDMETHODIMP get_paddingTop(VARIANT* p) override { return Value(p, u"padding-top"); }
    STDMETHODIMP get_paddingRight(VARIANT* p) override { return Value(p, u"padding-right"); }
    STDMETHODIMP get_paddingBottom(VARIANT* p) override { return Value(p, u"padding-bottom"); }
    STDMETHODIMP get_textAlign(BSTR* p) override { return Text(p, u"text-align"); }
    STDMETHODIMP get_textDecoration(BSTR* p) override { return Text(p, u"text-decoration"); }
    STDMETHODIMP get_display(BSTR* p) override { return Text(p, u"display"); }
    STDMETHODIMP get_visibility(BSTR* p) override { return Text(p, u"visibility"); }
    STDMETHODIMP get_zIndex(VARIANT* p) override { return Value(p, u"z-index"); }
    STDMETHODIMP get_letterSpacing(VARIANT* p) override { return Value(p, u"letter-spacing"); }
    STDMETHODIMP get_lineHeight(VARIANT* p) override { return Value(p, u"line-height"); }
    STDMETHODIMP get_textIndent(VARIANT* p) override { return Value(p, u"text-indent"); }
    STDMETHODIMP get_verticalAlign(VARIANT* p) override { return Value(p, u"vertical-align"); }
    STDMETHODIMP get_backgroundAttachment(BSTR* p) override { return Text(p, u"background-attachment"); }
    STDMETHODIMP get_marginTop(VARIANT* p) override { return Value(p, u"margin-top"); }
    STDMETHODIMP get_marginRight(VARIANT* p) override { return Value(p, u"margin-right"); }
    STDMETHODIMP get_marginBottom(VARIANT* p) override { return Value(p, u"margin-bottom"); }
    STDMETHODIMP get_marginLeft(VARIANT* p) override { return Value(p, u"margin-left"); }
    STDMETHODIMP get_clear(BSTR* p) override { return Text(p, u"clear"); }
    STDMETHODIMP get_listStyleType(BSTR* p) override { return Text(p, u"list-style-type"); }
    STDMETHODIMP get_listStylePosition(BSTR* p) override { return Text(p, u"list-style-position"); }
    STDMETHODIMP get_listStyleImage(BSTR* p) override { return Text(p, u"list-style-image"); }
    STDMETHODIMP get_clipTop(VARIANT* p) override { return Value(p, u"clip-top"); }
    STDMETHODIMP get_clipRight(VARIANT* p) override { return Value(p, u"clip-right"); }
    STDMETHODIMP get_clipBottom(VARIANT* p) override { return Value(p, u"clip-bottom"); }
    STDMETHODIMP get_clipLeft(VARIANT* p) override { return Value(p, u"clip-left"); }
    STDMETHODIMP get_overflow(BSTR* p) override { return Text(p, u"overflow"); }
    STDMETHODIMP get_pageBreakBefore(BSTR* p) override { return Text(p, u"page-break-before"); }
    STDMETHODIMP get_pageBreakAfter(BSTR* p) override { return Text(p, u"page-break-after"); }
    STDMETHODIMP get_cursor(BSTR* p) override { return Text(p, u"cursor"); }
    STDMETHODIMP get_tableLayout(BSTR* p) override { return Text(p, u"table-layout"); }
    STDMETHODIMP get_borderCollapse(BSTR* p) override { return Text(p, u"border-collapse"); }
    STDMETHODIMP get_direction(BSTR* p) override { return Text(p, u"direction"); }
    STDMETHODIMP get_behavior(BSTR* p) override { return Text(p, u"behavior"); }
    STDMETHODIMP get_unicodeBidi(BSTR* p) override { return Text(p, u"unicode-bidi"); }
    STDMETHODIMP get_right(VARIANT* p) override { return Value(p, u"right"); }
    STDMETHODIMP get_bottom(VARIANT* p) override { return Value(p, u"bottom"); }
    STDMETHODIMP get_imeMode(BSTR* p) override { return Text(p, u"ime-mode"); }
    STDMETHODIMP get_rubyAlign(BSTR* p) override { return Text(p, u"ruby-align"); }
    STDMETHODIMP get_rubyPosition(BSTR* p) override { return Text(p, u"ruby-position"); }
    STDMETHODIMP get_rubyOverhang(BSTR* p) override { return Text(p, u"ruby-overhang"); }
    STDMETHODIMP get_textAutospace(BSTR* p) override { return Text(p, u"text-autospace"); }
    STDMETHODIMP get_lineBreak(BSTR* p) override { return Text(p, u"line-break"); }
    STDMETHODIMP get_wordBreak(BSTR* p) override { return Text(p, u"word-break"); }
    STDMETHODIMP get_textJustify(BSTR* p) override { return Text(p, u"text-justify"); }
    STDMETHODIMP get_textJustifyTrim(BSTR* p) override { return Text(p, u"text-justify-trim"); }
    STDMETHODIMP get_textKashida(VARIANT* p) override { return Value(p, u"text-kashida"); }
    STDMETHODIMP get_blockDirection(BSTR* p) override { return Text(p, u"block-direction"); }
    STDMETHODIMP get_layoutGridChar(VARIANT* p) override { return Value(p, u"layout-grid-char"); }
    STDMETHODIMP get_layoutGridLine(VARIANT* p) override { return Value(p, u"layout-grid-line"); }
    STDMETHODIMP get_layoutGridMode(BSTR* p) override { return Text(p, u"layout-grid-mode"); }
    STDMETHODIMP get_layoutGridType(BSTR* p) override { return Text(p, u"layout-grid-type"); }
    STDMETHODIMP get_borderStyle(BSTR* p) override { return Text(p, u"border-style"); }
    STDMETHODIMP get_borderColor(BSTR* p) override { return Text(p, u"border-color"); }
    STDMETHODIMP get_borderWidth(BSTR* p) override { return Text(p, u"border-width"); }
    STDMETHODIMP get_padding(BSTR* p) override { return Text(p, u"padding"); }
    STDMETHODIMP get_margin(BSTR* p) override { return Text(p, u"margin"); }
    STDMETHODIMP get_accelerator(BSTR* p) override { return Text(p, u"accelerator"); }
    STDMETHODIMP get_overflowX(BSTR* p) override { return Text(p, u"overflow-x"); }
    STDMETHODIMP get_overflowY(BSTR* p) override { return Text(p, u"overflow-y"); }
    STDMETHODIMP get_textTransform(BSTR* p) override { return Text(p, u"text-transform"); }

private:
    std::u16string Get(const char16_t* property)
    {
        std::u16string p = property;
        // These are put together from their four sides, in the order top, right, bottom, left. A
        // paragraph without declarations gives the margin "16px 0px 16px 0px".
        if (p == u"margin" || p == u"padding" || p == u"border-style" || p == u"border-color" ||
            p == u"border-width") {
            auto side = [&](const char16_t* s) {
                std::u16string key;
                if (p.rfind(u"border-", 0) == 0)
                    key = u"border-" + std::u16string(s) + u"-" + p.substr(7);
                else
                    key = p + u"-" + s;
                // Goes one level deep, as no name of a single side is put together in turn. The 7
                // above is the length of "border-", so "border-style" becomes "border-top-style".
                return Get(key.c_str());
            };
            return side(u"top") + u" " + side(u"right") + u" " + side(u"bottom") + u" " + side(u"left");
        }
        auto it = values_.find(p);
        return it == values_.end() ? u"auto" : it->second;
    }
    HRESULT Text(BSTR* p, const char16_t* property) { return PutBstr(p, Get(property)); }
    // Like Text, but gives whole numbers for weights and for a z-index that has one.
    HRESULT Value(VARIANT* p, const char16_t* property)
    {
        if (!p)
            return E_POINTER;
        VariantInit(p);
        std::u16string v = Get(property);
        std::u16string name = property;
        // The words have numbers in style sheets, and callers get the number either way.
        if (name == u"font-weight" && (v == u"bold" || v == u"normal"))
            v = v == u"bold" ? u"700" : u"400";
        // Only a value that begins with a digit is converted; "auto" stays a string.
        if ((name == u"font-weight" || name == u"z-index") && !v.empty() && v[0] >= u'0' && v[0] <= u'9') {
            p->vt = VT_I4;
            p->lVal = std::stoi(ToUtf8(v));
            return S_OK;
        }
        p->vt = VT_BSTR;
        p->bstrVal = AllocBstr(v);
        return S_OK;
    }

    // Kept for its reference alone; the answers come from values_.
    DomNode* node_;
    std::map<std::u16string, std::u16string> values_;
};

// Every property the current style answers, by its own name.
const std::vector<std::u16string>& StyleProperties()
{
    // ComputeStyleWith gives each of these a value and leaves out every other property, even a
    // declared one, so a property must be entered here to be seen. The names that Get puts
    // together are listed as well, or getAttribute would not find them.
    static const std::vector<std::u16string> names = {
        u"position",
        u"float",
        u"color",
        u"background-color",
        u"font-family",
        u"font-style",
        u"font-variant",
        u"font-weight",
        u"font-size",
        u"background-image",
        u"background-position-x",
        u"background-position-y",
        u"background-repeat",
        u"border-left-color",
        u"border-top-color",
        u"border-right-color",
        u"border-bottom-color",
        u"border-top-style",
        u"border-right-style",
        u"border-bottom-style",
        u"border-left-style",
        u"border-top-width",
        u"border-right-width",
        u"border-bottom-width",
        u"border-left-width",
        u"left",
        u"top",
        u"width",
        u"height",
        u"padding-left",
        u"padding-top",
        u"padding-right",
        u"padding-bottom",
        u"text-align",
        u"text-decoration",
        u"display",
        u"visibility",
        u"z-index",
        u"letter-spacing",
        u"line-height",
        u"text-indent",
        u"vertical-align",
        u"background-attachment",
        u"margin-top",
        u"margin-right",
        u"margin-bottom",
        u"margin-left",
        u"clear",
        u"list-style-type",
        u"list-style-position",
        u"list-style-image",
        u"clip-top",
        u"clip-right",
        u"clip-bottom",
        u"clip-left",
        u"overflow",
        u"page-break-before",
        u"page-break-after",
        u"cursor",
        u"table-layout",
        u"border-collapse",
        u"direction",
        u"behavior",
        u"unicode-bidi",
        u"right",
        u"bottom",
        u"ime-mode",
        u"ruby-align",
        u"ruby-position",
        u"ruby-overhang",
        u"text-autospace",
        u"line-break",
        u"word-break",
        u"text-justify",
        u"text-justify-trim",
        u"text-kashida",
        u"block-direction",
        u"layout-grid-char",
        u"layout-grid-line",
        u"layout-grid-mode",
        u"layout-grid-type",
        u"border-style",
        u"border-color",
        u"border-width",
        u"padding",
        u"margin",
        u"accelerator",
        u"overflow-x",
        u"overflow-y",
        u"text-transform",
    };
    return names;
}

std::map<std::u16string, std::u16string> ComputeStyle(HtmlDocument* doc, DomNode* n);

// Parses on the first call after a change and gives the kept list otherwise. The reference and the
// rules in it hold until the next rebuild.
const std::vector<StyleRule>& HtmlDocument::StyleRules()
{
    if (!rulesValid_) {
        rulesValid_ = true;
        rules_.clear();
        // Sheets count in document order, linked ones where their LINK
        // stands, and a sheet's imports before its own rules.
        std::function<void(const SheetData&)> add = [&](const SheetData& sheet) {
            for (auto& import : sheet.imports)
                add(import);
            // ParseSheet numbers the rules as it appends them, so the order of these calls settles
            // which of two rules with equal specificity wins.
            ParseSheet(sheet.text, rules_);
        };
        for (auto& sheet : SheetTree())
            add(sheet);
    }
    return rules_;
}

STDMETHODIMP DomNode::get_currentStyle(IHTMLCurrentStyle** p)
{
    // No layout is run for this: width and height are what is declared or set by attribute, else
    // "auto", and not the size of the box.
    if (!p)
        return E_POINTER;
    *p = new CurrentStyle(this, ComputeStyle(doc_, this));
    return S_OK;
}

// A length in px, pt or em (16 pixels), or a bare number, as whole pixels
// ("12.5pt" is "16px"); other values ("auto", percentages) stay as they are.
std::u16string UsedLength(const std::u16string& v)
{
    std::string t = ToUtf8(Lower(v));
    char* end = nullptr;
    double n = std::strtod(t.c_str(), &end);
    if (end == t.c_str())
        return v;
    std::string unit = end;
    if (unit == "pt")
        n = n * 4 / 3;
    else if (unit == "em")
        n *= 16;
    else if (!unit.empty() && unit != "px")
        return v;
    return Px(static_cast<LONG>(n));
}

// The used value of a property as a version 9 browser's computed style
// gives it: lengths in pixels, and a border side without a style has no
// width, as our layout draws it.
std::u16string UsedValue(const StyleMap& style, const std::u16string& property)
{
    auto it = style.find(property);
    // An unknown name gives the empty text, not an error.
    if (it == style.end())
        return std::u16string();
    const std::u16string& v = it->second;
    bool border = property.rfind(u"border-", 0) == 0 && property.size() > 6 &&
                  property.compare(property.size() - 6, 6, u"-width") == 0;
    // Takes off the six letters of "-width" to find the style of the same side: for
    // "border-top-width" that is "border-top-style".
    if (border) {
        auto st = style.find(property.substr(0, property.size() - 6) + u"-style");
        if (st == style.end() || st->second == u"none" || st->second == u"hidden")
            return u"0px";
        // The same three widths that InsetsOf uses, so what is reported is what is drawn.
        if (v == u"thin")
            return u"1px";
        if (v == u"medium")
            return u"3px";
        if (v == u"thick")
            return u"5px";
    }
    // Only these are turned into pixels; any other property is given as it was declared.
    bool length = border || property.rfind(u"margin-", 0) == 0 || property.rfind(u"padding-", 0) == 0 ||
                  property == u"width" || property == u"height" || property == u"font-size";
    return length ? UsedLength(v) : v;
}

// Holds a copy of the values and neither the node nor the document, so it can outlive both.
class ComputedStyle final
    : public DispatchObject<ComputedStyle, IHTMLCSSStyleDeclaration, IID_IHTMLCSSStyleDeclaration> {
public:
    explicit ComputedStyle(StyleMap values) : values_(std::move(values)) {}
    // An unknown property gives the empty text, as the browser does.
    STDMETHODIMP getPropertyValue(BSTR name, BSTR* value) override
    {
        return PutBstr(value, UsedValue(values_, Lower(FromBstr(name))));
    }

private:
    StyleMap values_;
};

STDMETHODIMP HtmlWindow::getComputedStyle(IHTMLDOMNode* node, BSTR, IHTMLCSSStyleDeclaration** style)
{
    if (!style)
        return E_POINTER;
    *style = nullptr;
    // A text node does not answer IHTMLElement and so ends here, as a null node does.
    Ref<IHTMLElement> element = QueryAs<IHTMLElement>(node);
    if (!element)
        return E_INVALIDARG;
    // Only an element of this window's document, which is one of ours.
    Ref<IDispatch> owner;
    // This test must come before the cast to DomNode below, which is right only for nodes of our
    // own making.
    if (FAILED(element->get_document(owner.put())) || !SameObject(owner.get(), static_cast<IHTMLDocument2*>(doc_)))
        return E_INVALIDARG;
    *style = new ComputedStyle(ComputeStyle(doc_, static_cast<DomNode*>(element.get())));
    return S_OK;
}

// Works out the parent's style first, and through it the whole chain up to the root, at every
// call. The layout needs every element's style and so hands the parents' maps down instead.
std::map<std::u16string, std::u16string> ComputeStyle(HtmlDocument* doc, DomNode* n)
{
    if (n->parent && n->parent->kind == NodeKind::Element) {
        StyleMap parent = ComputeStyle(doc, n->parent);
        return ComputeStyleWith(doc, n, &parent);
    }
    return ComputeStyleWith(doc, n, nullptr);
}

// The style of one element from its parent's finished one. Declarations are written into
// `declared` from the weakest to the strongest, so the last write stays; then every name in
// StyleProperties gets a value in `out`. A null parent means the root, where inherited properties
// start from their defaults.
StyleMap ComputeStyleWith(HtmlDocument* doc, DomNode* n, const StyleMap* parentValues)
{
    std::map<std::u16string, std::u16string> declared;
    // Points into the document's rule list, so nothing below may change an attribute or a sheet.
    std::vector<const StyleRule*> hits;
    for (auto& r : doc->StyleRules())
        if (Matches(n, r.selector))
            hits.push_back(&r);
    // Weakest first, because apply overwrites. By order a later rule comes after an earlier one of
    // the same specificity.
    std::stable_sort(hits.begin(), hits.end(), [](const StyleRule* a, const StyleRule* b) {
        return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                                  : a->order < b->order;
    });
    auto apply = [&](const Declaration& d) {
        // Spreads a value over four sides. "4px 8px" gives top 4px, right 8px, bottom 4px and left
        // 8px; with three values the left takes the right's, and a single one serves all sides.
        auto four = [&](const std::u16string& prefix, const std::u16string& suffix) {
            std::vector<std::u16string> v;
            std::u16string cur;
            // The added blank ends the last word.
            for (char16_t ch : d.value + u" ") {
                if (ch == u' ') {
                    if (!cur.empty())
                        v.push_back(cur);
                    cur.clear();
                } else {
                    cur += ch;
                }
            }
            // An empty value leaves the sides as earlier declarations set them.
            if (v.empty())
                return;
            std::u16string top = v[0], right = v.size() > 1 ? v[1] : top, bottom = v.size() > 2 ? v[2] : top,
                           left = v.size() > 3 ? v[3] : right;
            declared[prefix + u"top" + suffix] = top;
            declared[prefix + u"right" + suffix] = right;
            declared[prefix + u"bottom" + suffix] = bottom;
            declared[prefix + u"left" + suffix] = left;
        };
        if (d.property == u"margin")
            four(u"margin-", u"");
        else if (d.property == u"padding")
            four(u"padding-", u"");
        else if (d.property == u"border-width")
            four(u"border-", u"-width");
        else if (d.property == u"border-style")
            four(u"border-", u"-style");
        else if (d.property == u"border-color")
            four(u"border-", u"-color");
        else
            declared[d.property] = d.value;
    };
    for (auto* r : hits)
        for (auto& d : r->declarations)
            apply(d);
    // Applied after all the rules, so the style attribute wins over any specificity.
    if (const std::u16string* style = n->Attr(u"style"))
        for (auto& d : ParseDeclarations(*style))
            apply(d);

    std::map<std::u16string, std::u16string> out;
    for (auto& p : StyleProperties()) {
        auto it = declared.find(p);
        // Either the property is passed on by nature or "inherit" is written out. Undeclared text
        // in a red DIV is red too, but it does not take over the DIV's margin. At the root
        // "inherit" falls back on the default.
        bool inherit = Inherited(p) || (it != declared.end() && it->second == u"inherit");
        if (it != declared.end() && it->second != u"inherit")
            out[p] = it->second;
        else if (inherit && parentValues && parentValues->count(p))
            out[p] = parentValues->at(p);
        else
            out[p] = DefaultValue(n, p);
    }
    return out;
}

ElementCollection::ElementCollection(HtmlDocument* doc, std::vector<DomNode*> items)
    : doc_(doc), items_(std::move(items))
{
    doc_->AddRef();
}

ElementCollection::~ElementCollection() { doc_->Release(); }

// item(number) is the n-th element; item(text) the first whose id or name
// is that text, or with an index the index-th of those.
STDMETHODIMP ElementCollection::item(VARIANT name, VARIANT index, IDispatch** pdisp)
{
    if (!pdisp)
        return E_POINTER;
    *pdisp = nullptr;
    VARIANT* key = &name;
    if (key->vt == (VT_BYREF | VT_VARIANT))
        key = key->pvarVal;
    DomNode* hit = nullptr;
    if (key->vt == VT_BSTR) {
        std::u16string text = FromBstr(key->bstrVal);
        VARIANT n;
        VariantInit(&n);
        // A missing index, or one that is no number, counts as 0 and so asks for the first match.
        LONG wanted = SUCCEEDED(VariantChangeType(&n, &index, 0, VT_I4)) ? n.lVal : 0;
        LONG seen = 0;
        for (auto* e : items_) {
            auto* id = e->Attr(u"id");
            auto* nm = e->Attr(u"name");
            if ((id && *id == text) || (nm && *nm == text)) {
                // Counts the matches and not the places in the list: index 1 is the second element
                // with that name.
                if (seen++ == wanted) {
                    hit = e;
                    break;
                }
            }
        }
    } else {
        VARIANT n;
        VariantInit(&n);
        if (FAILED(VariantChangeType(&n, key, 0, VT_I4)))
            return E_INVALIDARG;
        // Beyond the end the answer is null with S_OK, whereas HtmlWindow::item refuses such a
        // number.
        if (n.lVal >= 0 && static_cast<size_t>(n.lVal) < items_.size())
            hit = items_[static_cast<size_t>(n.lVal)];
    }
    if (hit) {
        *pdisp = static_cast<IHTMLElement*>(hit);
        hit->AddRef();
    }
    return S_OK;
}

STDMETHODIMP ElementCollection::tags(VARIANT tagName, IDispatch** pdisp)
{
    if (!pdisp)
        return E_POINTER;
    // A value that is no string gives empty text, which no element has as its tag, and so an empty
    // collection.
    std::u16string tag = Upper(VariantText(&tagName));
    std::vector<DomNode*> found;
    for (auto* e : items_)
        if (e->tag == tag)
            found.push_back(e);
    *pdisp = new ElementCollection(doc_, std::move(found));
    return S_OK;
}

STDMETHODIMP DomNode::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Elements give their IUnknown through IHTMLElement and other nodes through IHTMLDOMNode. A
    // node's kind does not change, so the pointer is the same at every call and identity can be
    // tested by it.
    if (riid == IID_IUnknown)
        *ppv = IsElement() ? static_cast<IUnknown*>(static_cast<IHTMLElement*>(this))
                           : static_cast<IUnknown*>(static_cast<IHTMLDOMNode*>(this));
    else if (riid == IID_IDispatch)
        *ppv = IsElement() ? static_cast<IDispatch*>(static_cast<IHTMLElement*>(this))
                           : static_cast<IDispatch*>(static_cast<IHTMLDOMNode*>(this));
    else if (riid == IID_IHTMLElement && IsElement())
        *ppv = static_cast<IHTMLElement*>(this);
    else if (riid == IID_IHTMLElement2 && IsElement())
        *ppv = static_cast<IHTMLElement2*>(this);
    else if (riid == IID_IHTMLDOMNode)
        *ppv = static_cast<IHTMLDOMNode*>(this);
    else if (riid == IID_IHTMLBaseElement && tag == u"BASE")
        *ppv = static_cast<IHTMLBaseElement*>(this);
    else if (frame && (riid == IID_IWebBrowser2 || riid == IID_IWebBrowserApp || riid == IID_IWebBrowser))
        return frame->QueryInterface(riid, ppv);
    else
        return E_NOINTERFACE;
    // Reached only for the node's own interfaces. For a frame's browser interfaces the call above
    // returned already, with a reference on that browser and not on this document.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) DomNode::AddRef() { return doc_->AddRef(); }
STDMETHODIMP_(ULONG) DomNode::Release() { return doc_->Release(); }

STDMETHODIMP DomNode::get_document(IDispatch** p)
{
    if (!p)
        return E_POINTER;
    *p = static_cast<IHTMLDocument2*>(doc_);
    doc_->AddRef();
    return S_OK;
}

// Works out the document mode anew at each call, going through all the elements for a META;
// getAttribute therefore looks at its flags first.
bool DomNode::PropertyMode() { return doc_->DocumentMode() < 8; }

std::u16string DomNode::Resolved(const std::u16string& ref)
{
    // Follows a BASE element when the page has one, as the frame and sheet addresses do.
    return ToUtf16(CombineUrl(ToUtf8(doc_->BaseUrl()), ToUtf8(ref)));
}

STDMETHODIMP DomNode::get_sourceIndex(LONG* p)
{
    if (!p)
        return E_POINTER;
    auto all = doc_->AllElements();
    // Text nodes are not in the list and give -1. The root is 0, and version 8 comments take a
    // number like other elements.
    auto it = std::find(all.begin(), all.end(), this);
    *p = it == all.end() ? -1 : static_cast<LONG>(it - all.begin());
    return S_OK;
}

HRESULT DomNode::PutCollection(std::vector<DomNode*> items, IDispatch** p)
{
    if (!p)
        return E_POINTER;
    *p = new ElementCollection(doc_, std::move(items));
    return S_OK;
}

// Takes UTF-8, as CreateDocument has it at that point.
std::u16string HtmlEscape(const std::string& text) { return EscapeText(ToUtf16(text), false); }

}  // namespace

Ref<Document> CreateDocument(WebBrowser* owner, const std::string& url, const std::string& bytes,
                             const std::string& contentType, const std::string& headerCharset)
{
    std::string charset = headerCharset;
    std::string html;
    // An image is shown by a small page made round its address; its bytes are not decoded but are
    // still kept as the document's source.
    if (contentType.rfind("image/", 0) == 0) {
        html = "<html><head><title></title></head><body><img src=\"" + ToUtf8(EscapeText(ToUtf16(url), true)) +
               "\"></body></html>";
    } else {
        // The header's charset comes first; a META element is asked only when the header gave
        // none, and only in HTML.
        if (charset.empty() && contentType == "text/html")
            charset = DeclaredCharset(bytes);
        std::string utf8;
        // With nothing declared the bytes are taken as UTF-8 if they are valid as such, else as
        // windows-1252.
        if (charset.empty())
            utf8 = IsValidUtf8(bytes) ? bytes : Utf8FromCharset(bytes, "WINDOWS-1252");
        else if (LowerAscii(charset) == "utf-8" || LowerAscii(charset) == "utf8")
            utf8 = bytes;
        else
            utf8 = Utf8FromCharset(bytes, charset);
        // Plain text is escaped and put into a PRE element, so it passes through the same parser
        // and keeps its line breaks.
        if (contentType == "text/plain")
            html = "<html><head><title></title></head><body><pre>" + ToUtf8(HtmlEscape(utf8)) + "</pre></body></html>";
        else
            html = std::move(utf8);
    }
    // Receives the bytes as they came, not the text just made, so Save gives back what was loaded.
    auto* doc = new HtmlDocument(owner, ToUtf16(url), bytes, charset);
    doc->Build(html);
    // The new document already counts one reference. Adopt takes that one over; a plain Ref would
    // add a second that nobody releases.
    return Ref<Document>::Adopt(doc);
}

}  // namespace kestrel::browser
