// The document object model read from real HTML: elements, attributes,
// family links, collections, text, frames as bodies, and the saved source.
#include "BrowserTesting.h"

#include <kestrel/utf.h>

using namespace browsertest;

namespace {

// Taking the getter as a member pointer lets one helper read any string property and free the
// BSTR. A null string reads as empty, so the two cannot be told apart here.
std::string Get(HRESULT (IHTMLElement::*getter)(BSTR*), IHTMLElement* e)
{
    BSTR b = nullptr;
    EXPECT_EQ(S_OK, (e->*getter)(&b));
    std::string s = N(b);
    SysFreeString(b);
    return s;
}

// Gives text only for a string value and an empty string for anything else. Pass `type` to tell a
// missing attribute, VT_NULL, from an empty one.
std::string Attribute(IHTMLElement* e, const char* name, VARTYPE* type = nullptr)
{
    VARIANT v;
    VariantInit(&v);
    BSTR n = SysAllocString(U(name).c_str());
    EXPECT_EQ(S_OK, e->getAttribute(n, 0, &v));
    SysFreeString(n);
    if (type)
        *type = v.vt;
    std::string s = v.vt == VT_BSTR ? N(v.bstrVal) : "";
    VariantClear(&v);
    return s;
}

// Compares COM identity through IUnknown and keeps both references until the comparison is done.
// Two nulls count as the same; null and an object do not.
bool Same(IUnknown* a, IUnknown* b)
{
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    if (a)
        a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    if (b)
        b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    bool same = ua == ub;
    if (ua)
        ua->Release();
    if (ub)
        ub->Release();
    return same;
}

// The caller releases the collection; unlike the results of Doc and ById, the fixture does not
// hold it.
IHTMLElementCollection* Children(IHTMLElement* e)
{
    IDispatch* d = nullptr;
    EXPECT_EQ(S_OK, e->get_children(&d));
    IHTMLElementCollection* c = nullptr;
    d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&c));
    d->Release();
    return c;
}

LONG Length(IHTMLElementCollection* c)
{
    // Starts at -1 so that a failing call does not look like an empty collection.
    LONG n = -1;
    c->get_length(&n);
    return n;
}

// The key may be an index or a string and stays the caller's to clear. No match is a success with
// a null result; a found element has to be released by the caller.
IHTMLElement* Item(IHTMLElementCollection* c, VARIANT key)
{
    VARIANT none;
    VariantInit(&none);
    IDispatch* d = nullptr;
    EXPECT_EQ(S_OK, c->item(key, none, &d));
    IHTMLElement* e = nullptr;
    if (d) {
        d->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e));
        d->Release();
    }
    return e;
}

VARIANT Index(LONG i)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = i;
    return v;
}

// Several tests rely on the details of this page: the untidy white space in the title, the comment
// among the children of "main", the nested bold text and the escaped ampersand. Adding or removing
// an element changes the expected counts.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><title>  Sample
   page </title><meta charset="utf-8"></head>
<body>
<div id="main" class="box wide" data-x="1">
  <p id="a">First <b>bold</b> text</p>
  <p id="b" lang="en-GB">Second</p>
  <!-- note -->
  <ul id="list"><li>one</li><li id="two">two &amp; more</li></ul>
</div>
</body></html>)";

// Adds nothing to the fixture but its own suite name; each test still starts with a fresh browser
// and recorder.
class Dom : public BrowserTest {};

}  // namespace

TEST_F(Dom, DocumentFacts)
{
    std::string url = WritePage("dom.html", kPage);
    Load(url);
    IHTMLDocument2* doc = Doc();
    ASSERT_NE(nullptr, doc);
    BSTR b = nullptr;
    doc->get_title(&b);
    // Runs of white space, the line break included, shrink to one space, and both ends are
    // trimmed.
    EXPECT_EQ("Sample page", N(b));
    SysFreeString(b);
    doc->get_URL(&b);
    EXPECT_EQ(url, N(b));
    SysFreeString(b);
    doc->get_charset(&b);
    EXPECT_EQ("utf-8", N(b));
    SysFreeString(b);
    doc->get_readyState(&b);
    EXPECT_EQ("complete", N(b));
    SysFreeString(b);

    IHTMLElement* body = nullptr;
    ASSERT_EQ(S_OK, doc->get_body(&body));
    EXPECT_EQ("BODY", Get(&IHTMLElement::get_tagName, body));
    IHTMLDocument3* doc3 = nullptr;
    ASSERT_EQ(S_OK, doc->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3)));
    IHTMLElement* html = nullptr;
    ASSERT_EQ(S_OK, doc3->get_documentElement(&html));
    EXPECT_EQ("HTML", Get(&IHTMLElement::get_tagName, html));
    // Starts as a pointer that is not null, so the check below proves that the getter wrote null
    // for the root element rather than leaving the variable alone.
    IHTMLElement* up = reinterpret_cast<IHTMLElement*>(1);
    EXPECT_EQ(S_OK, html->get_parentElement(&up));
    EXPECT_EQ(nullptr, up);

    // The page has twelve elements from html to the last li, and "*" also counts the comment,
    // which makes 13. The capital "P" shows that names match without regard to case, and an
    // unknown tag gives an empty collection rather than an error.
    struct {
        const char* tag;
        LONG count;
    } tags[] = {{"li", 2}, {"P", 2}, {"*", 13}, {"table", 0}};
    for (auto& t : tags) {
        IHTMLElementCollection* c = nullptr;
        BSTR name = SysAllocString(U(t.tag).c_str());
        ASSERT_EQ(S_OK, doc3->getElementsByTagName(name, &c));
        SysFreeString(name);
        EXPECT_EQ(t.count, Length(c)) << t.tag;
        c->Release();
    }
    // These interfaces were fetched by the test itself and are released here; `doc` came from Doc
    // and belongs to the fixture.
    html->Release();
    body->Release();
    doc3->Release();
}

TEST_F(Dom, ElementNamesAndAttributes)
{
    Load(WritePage("dom.html", kPage));
    IHTMLElement* main = ById("main");
    ASSERT_NE(nullptr, main);
    EXPECT_EQ("DIV", Get(&IHTMLElement::get_tagName, main));
    EXPECT_EQ("main", Get(&IHTMLElement::get_id, main));
    EXPECT_EQ("box wide", Get(&IHTMLElement::get_className, main));
    EXPECT_EQ("1", Attribute(main, "data-x"));
    // Attribute names are matched without regard to case, and the next check reaches the class
    // attribute by its property name.
    EXPECT_EQ("1", Attribute(main, "DATA-X"));
    EXPECT_EQ("box wide", Attribute(main, "className"));
    // Starts as something other than VT_NULL, so the value checked below must come from the call.
    VARTYPE type = VT_EMPTY;
    Attribute(main, "missing", &type);
    EXPECT_EQ(VT_NULL, type);

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    // A number goes in, and the text "42" is expected back. Attribute returns text only for
    // VT_BSTR, so the check also proves that the value was converted.
    v.lVal = 42;
    BSTR name = SysAllocString(u"data-y");
    ASSERT_EQ(S_OK, main->setAttribute(name, v, 0));
    EXPECT_EQ("42", Attribute(main, "data-y"));
    VARIANT_BOOL removed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, main->removeAttribute(name, 0, &removed));
    EXPECT_EQ(VARIANT_TRUE, removed);
    Attribute(main, "data-y", &type);
    EXPECT_EQ(VT_NULL, type);
    SysFreeString(name);

    IHTMLElement* a = ById("a");
    IHTMLElement* b = ById("b");
    // The text of nested elements is joined and the bold tags vanish.
    EXPECT_EQ("First bold text", Get(&IHTMLElement::get_innerText, a));
    // Markup is written afresh from the tree: tag names in capitals, attribute names in lower case
    // and values in quotes.
    EXPECT_EQ("<P id=\"b\" lang=\"en-GB\">Second</P>", Get(&IHTMLElement::get_outerHTML, b));
    // The parsed text holds a plain ampersand, which has to be escaped again on the way out.
    EXPECT_EQ("two &amp; more", Get(&IHTMLElement::get_innerHTML, ById("two")));
}

TEST_F(Dom, FamilyLinksAndChildren)
{
    Load(WritePage("dom.html", kPage));
    IHTMLElement* main = ById("main");
    IHTMLElement* a = ById("a");
    IHTMLElement* b = ById("b");
    IHTMLElement* list = ById("list");
    ASSERT_TRUE(main && a && b && list);

    IHTMLElement* parent = nullptr;
    ASSERT_EQ(S_OK, a->get_parentElement(&parent));
    EXPECT_TRUE(Same(parent, main));
    parent->Release();

    // White space between blocks makes no node: b's previous sibling is a.
    IHTMLDOMNode* node = nullptr;
    ASSERT_EQ(S_OK, b->QueryInterface(IID_IHTMLDOMNode, reinterpret_cast<void**>(&node)));
    IHTMLDOMNode* prev = nullptr;
    ASSERT_EQ(S_OK, node->get_previousSibling(&prev));
    EXPECT_TRUE(Same(prev, a));
    prev->Release();
    node->Release();

    // The comment before the list is a comment node that is also an element
    // named "!".
    ASSERT_EQ(S_OK, list->QueryInterface(IID_IHTMLDOMNode, reinterpret_cast<void**>(&node)));
    ASSERT_EQ(S_OK, node->get_previousSibling(&prev));
    LONG type = 0;
    prev->get_nodeType(&type);
    // 8 is the DOM's node type for a comment.
    EXPECT_EQ(8, type);
    IHTMLElement* asElement = nullptr;
    ASSERT_EQ(S_OK, prev->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&asElement)));
    EXPECT_EQ("!", Get(&IHTMLElement::get_tagName, asElement));
    EXPECT_EQ("<!-- note -->", Get(&IHTMLElement::get_outerHTML, asElement));
    asElement->Release();
    prev->Release();
    node->Release();

    IHTMLElementCollection* kids = Children(main);
    // The four are both paragraphs, the comment and the list; text nodes would not count.
    EXPECT_EQ(4, Length(kids));
    IHTMLElement* first = Item(kids, Index(0));
    EXPECT_TRUE(Same(first, a));
    first->Release();
    // A string key finds a child by its id.
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = SysAllocString(u"list");
    IHTMLElement* byName = Item(kids, key);
    EXPECT_TRUE(Same(byName, list));
    byName->Release();
    VariantClear(&key);
    // Index 4 is one past the end. Item still expects S_OK, so being out of range shows only as
    // null.
    EXPECT_EQ(nullptr, Item(kids, Index(4)));
    VARIANT tag;
    VariantInit(&tag);
    tag.vt = VT_BSTR;
    tag.bstrVal = SysAllocString(u"p");
    IDispatch* ps = nullptr;
    // The filter takes the tag name in lower case and leaves the two paragraphs out of the four
    // children.
    ASSERT_EQ(S_OK, kids->tags(tag, &ps));
    IHTMLElementCollection* pc = nullptr;
    ps->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&pc));
    EXPECT_EQ(2, Length(pc));
    pc->Release();
    ps->Release();
    VariantClear(&tag);
    kids->Release();

    // The second item of a list is not its parent's first child.
    IHTMLElement* two = ById("two");
    IHTMLElement* ul = nullptr;
    two->get_parentElement(&ul);
    IHTMLElementCollection* items = Children(ul);
    IHTMLElement* head = Item(items, Index(0));
    EXPECT_FALSE(Same(head, two));
    EXPECT_EQ("LI", Get(&IHTMLElement::get_tagName, head));
    head->Release();
    items->Release();
    ul->Release();

    VARIANT_BOOL inside = VARIANT_FALSE;
    // "two" lies two levels below "main". The flag is true after this call, so the false expected
    // next has to be written by the second one.
    main->contains(two, &inside);
    EXPECT_EQ(VARIANT_TRUE, inside);
    a->contains(two, &inside);
    EXPECT_EQ(VARIANT_FALSE, inside);
}

namespace {

// A stream that keeps what is written.
class MemoryStream : public IStream {
public:
    // Holds all bytes written so far, in order, for comparison with the source.
    std::string data;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
            *ppv = static_cast<IStream*>(this);
            // No reference is added because none are counted: the stream lives on the test's
            // stack.
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Fixed numbers stand in for a count, so a release never deletes the object. No user may keep
    // the pointer after the test function returns.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Reading, seeking and the calls below are refused, so a save passes only if it gets by with
    // Write alone.
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* written) override
    {
        data.append(static_cast<const char*>(pv), cb);
        // COM allows a null count here, so it is filled in only on request; a write is taken in
        // full.
        if (written)
            *written = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }
};

}  // namespace

TEST_F(Dom, DeclaredCharsetDecodesAndSaveGivesTheBytesAsServed)
{
    // Byte E9 is an accented e in windows-1252 but is not valid UTF-8 at this place, so a wrong
    // decoder shows up in the title. A \x escape swallows every hex digit that follows; here "<"
    // and "v" end it.
    const std::string bytes = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                              "<title>Caf\xE9</title></head><body><p id=\"p\">na\xEFve</p></body></html>";
    Load(WritePage("latin.html", bytes));
    IHTMLDocument2* doc = Doc();
    BSTR b = nullptr;
    doc->get_title(&b);
    // Compared as UTF-16, so the check does not pass through the conversion in N.
    EXPECT_EQ(u"Caf\u00E9", std::u16string(b, SysStringLen(b)));
    SysFreeString(b);
    doc->get_charset(&b);
    EXPECT_EQ("windows-1252", N(b));
    SysFreeString(b);

    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, doc->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    MemoryStream stream;
    ASSERT_EQ(S_OK, persist->Save(&stream, FALSE));
    // The saved text has to equal the file byte for byte, in its old encoding and with lower-case
    // tags, unlike the rebuilt markup of outerHTML.
    EXPECT_EQ(bytes, stream.data);
    persist->Release();
}

TEST_F(Dom, FramesetIsTheBody)
{
    // Written before the load because both frames name it by a relative address, which resolves to
    // the same folder.
    WritePage("f1.html", "<p>one</p>");
    Load(WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame src=\"f1.html\"><frame src=\"f1.html\">"
                               "</frameset></html>"));
    IHTMLElement* body = nullptr;
    ASSERT_EQ(S_OK, Doc()->get_body(&body));
    ASSERT_NE(nullptr, body);
    EXPECT_EQ("FRAMESET", Get(&IHTMLElement::get_tagName, body));
    body->Release();
}

namespace {

struct Rect4 {
    LONG left, top, right, bottom;
    bool operator==(const Rect4& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Googletest finds this by the type's namespace and uses it to print a failed comparison, so it
// has to stay next to Rect4.
std::ostream& operator<<(std::ostream& os, const Rect4& r)
{
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

// Returns the four edges, not a width and height, in the coordinates that elementFromPoint takes.
// All interfaces fetched on the way are released.
Rect4 ClientRect(IHTMLElement* e)
{
    IHTMLElement2* e2 = nullptr;
    EXPECT_EQ(S_OK, e->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&e2)));
    IHTMLRect* r = nullptr;
    EXPECT_EQ(S_OK, e2->getBoundingClientRect(&r));
    Rect4 out{};
    r->get_left(&out.left);
    r->get_top(&out.top);
    r->get_right(&out.right);
    r->get_bottom(&out.bottom);
    r->Release();
    e2->Release();
    return out;
}

}  // namespace

// The plain layout: blocks stack inside the body's 8-pixel margin, inline
// text runs in 8 x 18 pixel cells, replaced elements take their attributes.
TEST_F(Dom, LayoutGivesBoxesOffsetsAndHits)
{
    Load(WritePage("layout.html", "<html><body><div id=\"d\" style=\"height:50px\">x</div>"
                                  "<p id=\"p\">hello <span id=\"s\">world</span></p>"
                                  "<img id=\"i\" width=\"40\" height=\"30\"><div id=\"gone\" style=\"display: none\">"
                                  "hidden</div></body></html>"));
    // The window is 1024 wide, so blocks span 8 to 1016. "d" ends at 8 + 50 = 58; a 16-pixel
    // paragraph margin puts "p" at 74, and one 18-pixel line ends it at 92. "hello " fills six
    // cells, so "s" starts at 8 + 48 = 56 and its five letters end at 96. The image follows
    // another 16 pixels down, at 108, and ends at 138.
    struct {
        const char* id;
        Rect4 rect;
    } boxes[] = {
        {"d", {8, 8, 1016, 58}},
        {"p", {8, 74, 1016, 92}},
        {"s", {56, 74, 96, 92}},
        {"i", {8, 108, 48, 138}},
        {"gone", {0, 0, 0, 0}},
    };
    for (auto& b : boxes) {
        IHTMLElement* e = ById(b.id);
        ASSERT_NE(nullptr, e) << b.id;
        Rect4 r = ClientRect(e);
        // An element that is not displayed has no box; only its width is compared, not the zeros
        // in the table.
        if (std::string(b.id) == "gone")
            EXPECT_EQ(r.right - r.left, 0) << b.id;
        else
            EXPECT_EQ(b.rect, r) << b.id;
    }
    IHTMLElement* s = ById("s");
    LONG v = 0;
    s->get_offsetLeft(&v);
    // Offsets count from the offset parent, the body at 8,8, and not from the window: 56 - 8 = 48
    // across and 74 - 8 = 66 down.
    EXPECT_EQ(48, v);
    s->get_offsetTop(&v);
    EXPECT_EQ(66, v);
    IHTMLElement* parent = nullptr;
    s->get_offsetParent(&parent);
    ASSERT_NE(nullptr, parent);
    EXPECT_EQ("BODY", Get(&IHTMLElement::get_tagName, parent));
    parent->Release();

    IHTMLDocument3* doc3 = nullptr;
    Doc()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3));
    IHTMLElement* html = nullptr;
    doc3->get_documentElement(&html);
    html->get_offsetWidth(&v);
    // The root element reports the size of the whole window, without the body's margin.
    EXPECT_EQ(1024, v);
    html->get_offsetHeight(&v);
    EXPECT_EQ(768, v);
    html->Release();
    doc3->Release();

    // The points follow from the boxes above: 60,80 lies inside the span, while 500,80 is on the
    // same line but past the text and so hits the paragraph.
    struct {
        LONG x, y;
        const char* tag;
    } hits[] = {{60, 80, "SPAN"}, {10, 10, "DIV"}, {20, 120, "IMG"}, {500, 80, "P"}};
    for (auto& h : hits) {
        IHTMLElement* e = nullptr;
        ASSERT_EQ(S_OK, Doc()->elementFromPoint(h.x, h.y, &e));
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(h.tag, Get(&IHTMLElement::get_tagName, e)) << h.x << "," << h.y;
        e->Release();
    }
    IHTMLElement* outside = reinterpret_cast<IHTMLElement*>(1);
    // 5000 is beyond the 1024-pixel width, and the answer there must be null, written over the
    // starting value.
    Doc()->elementFromPoint(5000, 5, &outside);
    EXPECT_EQ(nullptr, outside);
}

TEST_F(Dom, RenderingModeFollowsDoctypeAndCompatibilityMeta)
{
    // Without a doctype the mode is 5, and with one it is 8. "IE=7" sets 7, while "IE=EmulateIE7"
    // follows the doctype: 7 with it and still 5 without. The compatibility text depends on the
    // doctype alone in these rows.
    struct {
        const char* page;
        const char* compat;
        float mode;
    } cases[] = {
        {"<html><body>x</body></html>", "BackCompat", 5},
        {"<!DOCTYPE html><html><body>x</body></html>", "CSS1Compat", 8},
        {"<!DOCTYPE html><html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=7\"></head></html>",
         "CSS1Compat", 7},
        {"<!DOCTYPE html><meta http-equiv=\"X-UA-Compatible\" content=\"IE=EmulateIE7\">", "CSS1Compat", 7},
        {"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=EmulateIE7\">", "BackCompat", 5},
    };
    int n = 0;
    for (auto& c : cases) {
        // The counter gives each case its own file and URL, so no case loads the page of another.
        Load(WritePage("mode" + std::to_string(n++) + ".html", c.page));
        IHTMLDocument5* d5 = nullptr;
        IHTMLDocument6* d6 = nullptr;
        ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IHTMLDocument5, reinterpret_cast<void**>(&d5)));
        ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IHTMLDocument6, reinterpret_cast<void**>(&d6)));
        BSTR compat = nullptr;
        d5->get_compatMode(&compat);
        EXPECT_EQ(c.compat, N(compat)) << c.page;
        SysFreeString(compat);
        VARIANT mode;
        d6->get_documentMode(&mode);
        EXPECT_EQ(VT_R4, mode.vt);
        // Small whole numbers are exact in a float, so plain equality is enough.
        EXPECT_EQ(c.mode, mode.fltVal) << c.page;
        d5->Release();
        d6->Release();
    }
}

namespace {

std::string StyleText(IHTMLCurrentStyle* style, const char* name)
{
    VARIANT v;
    BSTR n = SysAllocString(U(name).c_str());
    EXPECT_EQ(S_OK, style->getAttribute(n, 0, &v));
    SysFreeString(n);
    // Numbers become decimal text so that one table can hold all expectations; any other type
    // turns into "?", which matches no row.
    std::string out = v.vt == VT_BSTR ? N(v.bstrVal) : v.vt == VT_I4 ? std::to_string(v.lVal) : "?";
    VariantClear(&v);
    return out;
}

// The caller releases the style. The element must not be null, so an id passed through ById has to
// exist in the page.
IHTMLCurrentStyle* StyleOf(IHTMLElement* e)
{
    IHTMLElement2* e2 = nullptr;
    e->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&e2));
    IHTMLCurrentStyle* style = nullptr;
    EXPECT_EQ(S_OK, e2->get_currentStyle(&style));
    e2->Release();
    return style;
}

}  // namespace

TEST_F(Dom, CurrentStyleCascadesStyleElementsInlineStyleAndInheritance)
{
    // The comment between the rules must be skipped, or the `.note` rule after it is lost. No
    // element has the id "x", so the rule that hides a span must not apply.
    Load(WritePage("style.html", "<html><head><style>p { color: red; margin: 4px 2px } /* note */ .note { font-weight: bold }"
                                 " #x > span { display: none } div p.note { padding-left: 12px } a:hover { color: blue }"
                                 "</style></head><body><div><p id=\"p1\" class=\"note\" style=\"margin-top: 9px\">a "
                                 "<span id=\"s\">b</span></p></div><ul id=\"u\"><li id=\"l\">x</li></ul></body></html>"));
    // The rows cover the sources of a value. The inline style beats the sheet for the top margin
    // only, and "bold" reads as 700. The span inherits color and weight but not display, and the
    // list rows come from the built-in defaults.
    struct {
        const char* id;
        const char* property;
        const char* value;
    } cases[] = {
        {"p1", "color", "red"},           {"p1", "marginTop", "9px"},     {"p1", "marginRight", "2px"},
        {"p1", "marginBottom", "4px"},    {"p1", "fontWeight", "700"},    {"p1", "paddingLeft", "12px"},
        {"p1", "display", "block"},       {"s", "color", "red"},          {"s", "display", "inline"},
        {"s", "fontWeight", "700"},       {"l", "display", "list-item"},  {"u", "paddingLeft", "40px"},
        {"u", "marginTop", "16px"},       {"s", "fontSize", "12pt"},      {"s", "position", "static"},
    };
    for (auto& c : cases) {
        IHTMLCurrentStyle* style = StyleOf(ById(c.id));
        EXPECT_EQ(c.value, StyleText(style, c.property)) << c.id << " " << c.property;
        style->Release();
    }
    IHTMLCurrentStyle* style = StyleOf(ById("p1"));
    BSTR margin = nullptr;
    style->get_margin(&margin);
    // The sheet's "4px 2px" means 4 above and below and 2 at the sides; the inline 9px then
    // replaces the top, giving 9, 2, 4, 2 clockwise.
    EXPECT_EQ("9px 2px 4px 2px", N(margin));
    SysFreeString(margin);
    VARIANT color;
    style->get_color(&color);
    EXPECT_EQ(VT_BSTR, color.vt);
    VariantClear(&color);
    style->Release();
}

TEST_F(Dom, StyleSheetsShapeTheLayout)
{
    Load(WritePage("styled.html", "<html><head><style>#b { display: block; margin-left: 20px; padding: 4px; width: 100px }"
                                  " .gone { display: none }</style></head><body><span id=\"b\">x</span>"
                                  "<p class=\"gone\" id=\"g\">hidden</p><div id=\"after\">y</div></body></html>"));
    // The left edge is 8 + 20 = 28; width 100 plus twice 4 of padding ends at 136, and a line of
    // 18 plus 8 ends at 34. The extra parentheses stop the macro from splitting the braces at
    // their commas.
    EXPECT_EQ((Rect4{28, 8, 136, 34}), ClientRect(ById("b")));
    // Starts right at 34: the hidden paragraph before it adds neither a line nor its margins.
    EXPECT_EQ((Rect4{8, 34, 1016, 52}), ClientRect(ById("after")));
    Rect4 gone = ClientRect(ById("g"));
    EXPECT_EQ(gone.left, gone.right);
    IHTMLElement* hit = nullptr;
    // 40,20 lies within the first box, 28 to 136 by 8 to 34, so the hit test has to use the styled
    // box.
    ASSERT_EQ(S_OK, Doc()->elementFromPoint(40, 20, &hit));
    EXPECT_EQ("b", Get(&IHTMLElement::get_id, hit));
    hit->Release();
}

TEST_F(Dom, OlderModesReadAttributesAsProperties)
{
    const std::string body = "<body><a id=\"a\" href=\"x.html\">x</a><table><tr><td id=\"c\" colspan=\"3\">c</td>"
                             "</tr></table></body></html>";
    // The first row expects a resolved link and an integer span, the second the link as written
    // and a string. The body is the same in both, so only the text put before it can make the
    // difference.
    struct {
        const char* doctype;
        std::string href;
        VARTYPE spanType;
    } cases[] = {
        {"", "", VT_I4},
        {"<!DOCTYPE html>", "x.html", VT_BSTR},
    };
    int n = 0;
    for (auto& c : cases) {
        std::string url = WritePage("attrs" + std::to_string(n++) + ".html", std::string(c.doctype) + "<html>" + body);
        // An empty `href` in the table stands for the resolved address, which is known only at run
        // time: the page's URL up to its last slash, with "x.html" added.
        std::string expected = c.href.empty() ? url.substr(0, url.rfind('/') + 1) + "x.html" : c.href;
        Load(url);
        EXPECT_EQ(expected, Attribute(ById("a"), "href")) << c.doctype;
        VARIANT v;
        BSTR asWritten = SysAllocString(u"href");
        // Flag 2 asks for the value as it stands in the source, so both rows must give the same
        // short text.
        ById("a")->getAttribute(asWritten, 2, &v);
        EXPECT_EQ("x.html", N(v.bstrVal));
        VariantClear(&v);
        SysFreeString(asWritten);
        // The property's spelling, with a capital S, has to find the lower-case attribute of the
        // page.
        BSTR span = SysAllocString(u"colSpan");
        ById("c")->getAttribute(span, 0, &v);
        EXPECT_EQ(c.spanType, v.vt) << c.doctype;
        if (v.vt == VT_I4) {
            EXPECT_EQ(3, v.lVal);
        }
        // `v` is used for both reads, so it is cleared after each to free any string it holds.
        VariantClear(&v);
        SysFreeString(span);
    }
}
