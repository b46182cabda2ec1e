// The item data of the inspection trees: the references the nodes hold on
// page objects, the element questions the DOM tab asks, and Tidy report lines.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "InspectTesting.h"
#include "TreeDataNodes.h"

using namespace inspecttest;

namespace {

// Builds tree nodes over live page objects and compares reference counts before, during and after
// the nodes' lives. The parameterised fixture loads one page in browser versions 8 and 9; its
// tests find elements, wrap them in nodes and ask whether they can be edited or followed. The
// plain tests cover comment elements, script nodes and validator lines, the last without any
// browser. A count is read through a paired AddRef and Release, so the baseline has to be taken
// once the test holds its own pointers.
ULONG Refs(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// This overload hides the one in inspecttest within this namespace, so a plain UTF-16 string needs
// the qualified name, as in Beside.
std::string N(const CString& s) { return inspecttest::N(s.Str()); }

// The handles are bare numbers to compare; no tree control stands behind them.
HTREEITEM Item(UINT_PTR n) { return reinterpret_cast<HTREEITEM>(n); }

// The second anchor has a name but no href, which gives a link tag without an address.
const char kPage[] =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<p id='p'>text</p><div id='div'>d</div>"
    "<a id='rel' href='sub/page.html'>rel</a><a id='bare' name='x'>bare</a>"
    "<img id='img' src='pics/a.png'><form id='form' action='post.cgi'><input id='in'></form>"
    "<table><tbody><tr id='tr'><td id='td'>c</td></tr></tbody></table>"
    "<script id='script' src='js/s.js'></script>"
    "</body></html>";

class DataNodes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the tests use page_ without
        // checking it.
        page_ = Page::Open(GetParam());
        ASSERT_TRUE(page_);
        ASSERT_TRUE(page_->Load(kPage));
    }
    CComPtr<IHTMLElement> Find(const std::string& target)
    {
        CComPtr<IHTMLElement> e = page_->Find(target);
        // An ASSERT cannot be used in a function that returns a value, so a miss is only recorded
        // here and callers check the pointer themselves.
        EXPECT_TRUE(e) << target;
        return e;
    }
    // The page's own address with `relative` in place of the file name.
    std::string Beside(const std::string& relative)
    {
        CComBSTR url;
        page_->Document()->get_URL(&url);
        std::string base = inspecttest::N(std::u16string(url, url.Length()));
        // Keeps everything up to and including the last slash: with a page at dir/t.html,
        // "sub/page.html" becomes dir/sub/page.html.
        return base.substr(0, base.rfind('/') + 1) + relative;
    }
    // The base URL is left empty, so an absolute address from GetURL cannot have come from that
    // argument.
    std::unique_ptr<CDataDOMNode> ElementNode(IHTMLElement* e)
    {
        return std::make_unique<CDataDOMNode>(DOMNodeElement, e, 0, CString(u"1."), 0, CString(), Item(1));
    }

    std::unique_ptr<Page> page_;
};

TEST_P(DataNodes, NodesHoldOneReferenceEachAndCloneCopiesTheEntryFields)
{
    CComPtr<IHTMLElement> a = Find("#rel");
    ASSERT_TRUE(a);
    // Read after the smart pointer has taken its reference, so later differences belong to the
    // nodes alone.
    ULONG before = Refs(a);

    auto node = std::make_unique<CDataDOMNode>(DOMNodeElement, a, 1, CString(u"1.2."), 3, CString(u"http://b/"),
                                               Item(10));
    EXPECT_EQ(Refs(a), before + 1);
    EXPECT_EQ(node->m_nKind, 1);
    EXPECT_EQ(node->m_nFrame, 1);
    EXPECT_EQ(N(node->m_strFramePath), "1.2.");
    EXPECT_EQ(node->m_nFrameCounter, 3);
    EXPECT_EQ(N(node->m_strBaseURL), "http://b/");
    EXPECT_EQ(node->m_hItem, Item(10));
    EXPECT_EQ(node->m_nComment, 0);
    EXPECT_FALSE(node->m_hLinksItem || node->m_hImagesItem || node->m_hFormsItem || node->m_hScriptsItem);
    EXPECT_FALSE(node->m_pNode);

    // What the builder sets afterwards, which a clone must carry or drop.
    node->m_strText = u"markup";
    node->m_hLinksItem = Item(20);
    node->m_nComment = 1;
    // Clone returns a raw pointer that the caller owns; the unique_ptr takes it over at once.
    std::unique_ptr<CDataDOMNode> clone(node->Clone());
    ASSERT_TRUE(clone);
    // The clone holds a reference of its own and does not lean on the original's.
    EXPECT_EQ(Refs(a), before + 2);
    EXPECT_EQ(clone->m_nKind, 1);
    EXPECT_EQ(clone->m_pElement, a);
    EXPECT_EQ(N(clone->m_strText), "markup");
    EXPECT_EQ(clone->m_nFrame, 1);
    EXPECT_EQ(N(clone->m_strFramePath), "1.2.");
    EXPECT_EQ(clone->m_hItem, Item(10));
    EXPECT_EQ(clone->m_hLinksItem, Item(20));
    EXPECT_EQ(clone->m_nComment, 0);
    EXPECT_EQ(clone->m_nFrameCounter, 0);
    EXPECT_TRUE(clone->m_strBaseURL.IsEmpty());

    // Each node gives back its own reference, whichever goes first.
    node.reset();
    EXPECT_EQ(Refs(a), before + 1);
    // The original is gone by now, so this shows that the clone's element is still usable.
    EXPECT_TRUE(clone->IsPageNode());
    clone.reset();
    EXPECT_EQ(Refs(a), before);
}

TEST_P(DataNodes, TextNodeReleasesBothItsReferences)
{
    CComPtr<IHTMLElement> p = Find("#p");
    ASSERT_TRUE(p);
    CComQIPtr<IHTMLDOMNode> pNode(p);
    ASSERT_TRUE(pNode);
    CComPtr<IHTMLDOMNode> text;
    ASSERT_TRUE(SUCCEEDED(pNode->get_firstChild(&text)) && text);
    // The nodes of one page share their document's count.
    ULONG before = Refs(text);
    {
        // The inner block ends the node's life before the last count is read.
        CDataDOMNode node(DOMNodeText, CString(u"1."));
        node.m_pElement = p;
        node.m_pNode = text;
        node.m_strText = u"text";
        // One reference comes through m_pElement and one through m_pNode; because the count is
        // shared, both show up on the text node.
        EXPECT_EQ(Refs(text), before + 2);
        EXPECT_TRUE(node.IsPageNode());
        // Only elements are edited as markup or followed as links.
        EXPECT_FALSE(node.CanEditOuterHTML());
        EXPECT_FALSE(node.HasURL());
        EXPECT_TRUE(node.GetURL().IsEmpty());
    }
    EXPECT_EQ(Refs(text), before);
}

TEST_P(DataNodes, OnlyElementsAndTextNodesWithAnObjectArePageNodes)
{
    CComPtr<IHTMLElement> div = Find("#div");
    for (int kind = 1; kind <= 7; ++kind) {
        // The kind alone is not enough: without an object even kinds 1 and 7 answer no. With the
        // same element set, the other five kinds still do.
        CDataDOMNode bare(kind, CString(u"1."));
        EXPECT_FALSE(bare.IsPageNode()) << kind;
        bare.m_pElement = div;
        EXPECT_EQ(bare.IsPageNode(), kind == 1 || kind == 7) << kind;
    }
}

TEST_P(DataNodes, MarkupEditingAndLinksByTag)
{
    struct Row {
        const char* target;
        bool editable;
        bool hasURL;
    };
    // The document's frame (html, head, body) and the table parts cannot be edited as markup,
    // while title can although it sits in the head. The input shows that being editable does not
    // imply a link.
    const Row rows[] = {
        {"#p", true, false},      {"#div", true, false},   {"#td", false, false},   {"#tr", false, false},
        {"body", false, false},   {"html", false, false},  {"head", false, false},  {"tbody", false, false},
        {"title", true, false},   {"#rel", true, true},    {"#img", true, true},    {"#form", true, true},
        {"#script", true, true},  {"#in", true, false},
    };
    for (const Row& row : rows) {
        CComPtr<IHTMLElement> e = Find(row.target);
        ASSERT_TRUE(e) << row.target;
        auto node = ElementNode(e);
        // The casts reduce the answers to plain true or false, so a nonzero value other than 1
        // would still compare equal to true.
        EXPECT_EQ(bool(node->CanEditOuterHTML()), row.editable) << row.target;
        EXPECT_EQ(bool(node->HasURL()), row.hasURL) << row.target;
        // A comment answers no to both and has no link, whatever its tag.
        node->m_nComment = 1;
        EXPECT_FALSE(node->CanEditOuterHTML()) << row.target;
        EXPECT_FALSE(node->HasURL()) << row.target;
        EXPECT_TRUE(node->GetURL().IsEmpty()) << row.target;
    }
    // A node without its element has nothing to ask.
    CDataDOMNode empty(DOMNodeElement, nullptr, 0, CString(u"1."), 0, CString(), Item(1));
    EXPECT_FALSE(empty.CanEditOuterHTML());
    EXPECT_FALSE(empty.HasURL());
    EXPECT_TRUE(empty.GetURL().IsEmpty());
}

TEST_P(DataNodes, GetURLGivesTheAbsoluteAddressOfTheLinkAttribute)
{
    struct Row {
        const char* target;
        const char* relative;  // null: no address
    };
    // Both null rows expect an empty string: one is an anchor without href, the other a tag that
    // carries no link.
    const Row rows[] = {
        {"#rel", "sub/page.html"}, {"#img", "pics/a.png"}, {"#form", "post.cgi"},
        {"#script", "js/s.js"},    {"#bare", nullptr},     {"#div", nullptr},
    };
    for (const Row& row : rows) {
        CComPtr<IHTMLElement> e = Find(row.target);
        ASSERT_TRUE(e) << row.target;
        // For "#img" the page says "pics/a.png" and the expected answer is the page's folder
        // followed by that, not the attribute as written.
        EXPECT_EQ(N(ElementNode(e)->GetURL()), row.relative ? Beside(row.relative) : std::string()) << row.target;
    }
}

// Each test runs once per version, with the suffix Browser8 or Browser9; suffixes may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, DataNodes, ::testing::Values(8, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Browser" + std::to_string(info.param);
                         });

TEST(DataDOMNode, CommentElementsAreNeverEditedOrFollowed)
{
    // Browsers before 9 show comments as elements named "!".
    auto page = Page::Open(8);
    ASSERT_TRUE(page);
    // The anchor stands inside the comment, so it is comment text and not an element of its own.
    ASSERT_TRUE(page->Load("<html><body><!-- <a href='x.html'>x</a> --><p>p</p></body></html>"));
    int comments = 0;
    for (const auto& e : page->Elements()) {
        if (Text(e, &IHTMLElement::get_tagName) != "!")
            continue;
        ++comments;
        CDataDOMNode node(DOMNodeElement, e, 0, CString(u"1."), 0, CString(), Item(1));
        // The constructor leaves this mark at 0, so it is set by hand, as for a node of a comment.
        node.m_nComment = 1;
        EXPECT_TRUE(node.IsPageNode());
        EXPECT_FALSE(node.CanEditOuterHTML());
        EXPECT_FALSE(node.HasURL());
        EXPECT_TRUE(node.GetURL().IsEmpty());
    }
    // Guards the loop: had no comment element turned up, the checks inside it would have passed
    // without running.
    EXPECT_EQ(comments, 1);
}

TEST(DataJSNode, HoldsItsDocumentWithTheArgumentCount)
{
    auto page = Page::Open(9);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->Load("<html><body></body></html>"));
    IHTMLDocument2* doc = page->Document();
    ULONG before = Refs(doc);
    {
        // The form without a count leaves m_nArgumentCount at 0; the four-argument form takes it
        // before the text. Each of the two nodes adds one reference to the document.
        CDataJSNode document(1, doc, CString(u"1"));
        CDataJSNode function(2, doc, 3, CString(u"1.2."));
        EXPECT_EQ(Refs(doc), before + 2);
        EXPECT_EQ(document.m_nKind, 1);
        EXPECT_EQ(document.m_nArgumentCount, 0);
        EXPECT_EQ(N(document.m_strText), "1");
        EXPECT_EQ(function.m_nKind, 2);
        EXPECT_EQ(function.m_nArgumentCount, 3);
        EXPECT_EQ(N(function.m_strText), "1.2.");
        EXPECT_EQ(function.m_pDocument, doc);
    }
    // Both nodes ended with the block, so the count must be back at its baseline.
    EXPECT_EQ(Refs(doc), before);
}

TEST(DataValidatorMessageNode, EngineMessagesAreKeptAsGiven)
{
    CDataValidatorMessageNode node(CString(u"Error: line 3 column 4 - x"), 7, -1, 12, 0);
    EXPECT_EQ(N(node.m_strText), "Error: line 3 column 4 - x");
    EXPECT_EQ(node.m_nType, 7);
    EXPECT_EQ(node.m_nLine, -1);
    EXPECT_EQ(node.m_nColumn, 12);
    EXPECT_EQ(node.m_nLength, 0);
}

TEST(DataValidatorMessageNode, TidyReportLines)
{
    struct Row {
        const char* line;
        const char* text;
        int type, lineNo, column;
    };
    // The types seen here are 0 for Error, 1 for Warning and Access, 2 for Info and 3 when no
    // known prefix follows the position. In the first row the scan takes 12 and 5, the text is cut
    // after " - ", and "Warning: " is removed, leaving "missing </p>".
    const Row rows[] = {
        {"line 12 column 5 - Warning: missing </p>", "missing </p>", 1, 12, 5},
        {"line 1 column 1 - Error: <foo> is not recognized!", "<foo> is not recognized!", 0, 1, 1},
        {"line 2 column 9 - Access: [1.1.1.1]: <img> missing 'alt' text.", "[1.1.1.1]: <img> missing 'alt' text.",
         1, 2, 9},
        {"line 4 column 3 - Info: <p> proprietary", "<p> proprietary", 2, 4, 3},
        // Only the first " - " ends the position; only one prefix goes.
        {"line 7 column 2 - Warning: a - b", "a - b", 1, 7, 2},
        {"line 7 column 2 - Warning: Error: x", "Error: x", 1, 7, 2},
        // Prefixes count at the start only, and exactly.
        {"line 3 column 8 - Note Error: x", "Note Error: x", 3, 3, 8},
        {"line 3 column 8 - warning: x", "warning: x", 3, 3, 8},
        {"line 3 column 8 - Warning:x", "Warning:x", 3, 3, 8},
        // Blanks in the position are skipped as the scan format skips them.
        {"line  5 column\t6 - Error: x", "x", 0, 5, 6},
        {"line -1 column +2 - Error: x", "x", 0, -1, 2},
        // Two numbers but no " - ": the whole line stays.
        {"line 5 column 6", "line 5 column 6", 3, 5, 6},
        {"line 5 column 6 -Error: x", "line 5 column 6 -Error: x", 3, 5, 6},
        // Fewer than two numbers: the line as it stands.
        {"Info: Document content looks like HTML5", "Info: Document content looks like HTML5", 3, -1, -1},
        {"Tidy found 2 warnings and 1 error!", "Tidy found 2 warnings and 1 error!", 3, -1, -1},
        {"line 5 col 6 - Error: x", "line 5 col 6 - Error: x", 3, -1, -1},
        {"line x column 6 - Error: x", "line x column 6 - Error: x", 3, -1, -1},
        {" line 5 column 6 - Error: x", " line 5 column 6 - Error: x", 3, -1, -1},
        {"", "", 3, -1, -1},
    };
    for (const Row& row : rows) {
        CDataValidatorMessageNode node{CString(row.line)};
        EXPECT_EQ(N(node.m_strText), row.text) << row.line;
        EXPECT_EQ(node.m_nType, row.type) << row.line;
        EXPECT_EQ(node.m_nLine, row.lineNo) << row.line;
        EXPECT_EQ(node.m_nColumn, row.column) << row.line;
        // A report line carries no length, so the field is -1 even when line and column were
        // found.
        EXPECT_EQ(node.m_nLength, -1) << row.line;
    }
}

TEST(DataValidatorMessageNode, OversizedNumbersSaturate)
{
    // 99999999999 is above INT_MAX (2147483647). The line number stops at that limit, and the
    // column and the prefix after it are still read.
    CDataValidatorMessageNode node{CString(u"line 99999999999 column 3 - Error: x")};
    EXPECT_EQ(node.m_nLine, INT_MAX);
    EXPECT_EQ(node.m_nColumn, 3);
    EXPECT_EQ(node.m_nType, 0);
}

}  // namespace
