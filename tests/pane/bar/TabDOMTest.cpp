// The DOM tab's tree on real pages of the browser stand-in: what it lists and
// how it labels it, the search that selects an element, frame reloads, the
// entries that go with their elements, and the splitter setting.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <vector>

#include <exdisp.h>
#include <mshtml.h>

#include <atlbase.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

#include "BarTesting.h"
#include "Harness.h"
#include "InfoBarDialog.h"
#include "SettingsStore.h"
#include "TabDOM.h"
#include "Utilities.h"

namespace {

using bartest::Pump;
using bartest::WritePage;

// No doctype: the older document mode, where attributes read as properties
// (addresses resolved, spans as numbers).
const char kMainPage[] =
    "<html><head><title>t</title>"
    "<script src=\"code.js\"></script><script>var inline = 1;</script></head><body>"
    "<div id=\"__qv__kestrelstrip__zoom__\"><p id=\"wrapped\" class=\"c\">w</p></div>"
    "<a href=\"http://example.test/a.html\" name=\"ignored\">a</a>"
    "<!-- a comment that is longer than thirty characters -->"
    "<table><tr><td colspan=\"1\">1</td><td id=\"wide\" colspan=\"3\">3</td></tr></table>"
    "<input id=\"loose\" name=\"free\" class=\"k\">"
    "<div><form name=\"f\" action=\"http://example.test/post\"><input type=\"text\" name=\"inner\"></form>"
    "<input type=\"checkbox\" name=\"after\"></div>"
    "<img src=\"http://example.test/i.png\">"
    "<iframe id=\"frame\" src=\"outer.html\"></iframe>"
    "<iframe id=\"frame2\" src=\"side.html\"></iframe>"
    "</body></html>";
const char kOuterPage[] =
    "<!DOCTYPE html><html><body><a href=\"\" name=\"anchor\">n</a>"
    "<iframe src=\"leaf.html\"></iframe><iframe id=\"second\" src=\"leaf.html\"></iframe></body></html>";
const char kLeafPage[] = "<html><body><p id=\"deep\">deep</p></body></html>";
const char kSidePage[] = "<html><body><a href=\"http://example.test/side.html\">s</a></body></html>";

class TabDOMTest : public testing::Test {
protected:
    static void SetUpTestSuite() { bartest::FreshPageFolder(); }

    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetEmulatedIEVersion(5);  // 8.0
        WritePage("code.js", "var external = 2;");
        WritePage("outer.html", kOuterPage);
        WritePage("leaf.html", kLeafPage);
        WritePage("side.html", kSidePage);
        mainUrl = WritePage("main.html", kMainPage);
    }
    void TearDown() override
    {
        if (bar)
            bar->Destroy();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        held.clear();
        if (browser) {
            browser->Quit();
            browser.Release();
        }
        if (browserParent)
            DestroyWindow(browserParent);
        CoUninitialize();
    }

    // The page loaded with all its frames, then the bar shown beside it;
    // `loaded` tells when the frames are there (the main page's by default).
    void Open(std::function<bool()> loaded = nullptr)
    {
        if (!loaded)
            loaded = [&] { return Deep() != nullptr; };
        browserParent = CreateWindowExW(0, u"Static", u"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 600,
                                        500, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(browserParent);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(browserParent, 0, &browser));
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 600, 500, TRUE);
        ShowWindow(tab, SW_SHOW);
        CComBSTR url(kestrel::ToUtf16(mainUrl).c_str());
        ASSERT_EQ(S_OK, browser->Navigate(url, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                return state == READYSTATE_COMPLETE && loaded();
            },
            10000));

        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 720, 50, 320, 400,
                                  NULL, NULL));
        bar = new CInfoBarDialog;
        bar->SetBrowser(browser);
        ASSERT_TRUE(bar->Create(CInfoBarDialog::IDD, &host));
        bar->MoveWindow(0, 0, 320, 400);
        dom = bar->GetDOMTab();
        ASSERT_TRUE(dom);
        bar->ShowTabs();
    }

    CComPtr<IHTMLDocument2> DocOf(IHTMLElement* frame)
    {
        IHTMLDocument2* doc = nullptr;
        CComPtr<IHTMLDocument2> result;
        if (frame && CInfoBarTab::GetFrameDocument(frame, &doc))
            result.Attach(doc);
        return result;
    }
    CComPtr<IHTMLDocument2> TopDoc()
    {
        CComPtr<IDispatch> d;
        browser->get_Document(&d);
        return CComQIPtr<IHTMLDocument2>(d);
    }
    IHTMLElement* ById(IHTMLDocument2* doc, LPCWSTR id)
    {
        CComQIPtr<IHTMLDocument3> doc3(doc);
        CComPtr<IHTMLElement> element;
        if (doc3)
            doc3->getElementById(CComBSTR(id), &element);
        if (element)
            held.push_back(element);
        return element;
    }
    // The P inside the second frame of the first frame.
    IHTMLElement* Deep()
    {
        CComPtr<IHTMLDocument2> outer = DocOf(ById(TopDoc(), u"frame"));
        CComPtr<IHTMLDocument2> leaf = DocOf(ById(outer, u"second"));
        return ById(leaf, u"deep");
    }

    CKSTTreeCtrlEx& Tree() { return dom->GetTree(); }
    std::string Text(HTREEITEM item) { return kestrel::ToUtf8((LPCWSTR)Tree().GetItemText(item)); }
    std::vector<std::string> Children(HTREEITEM parent)
    {
        std::vector<std::string> texts;
        for (HTREEITEM c = parent == TVI_ROOT ? Tree().GetRootItem() : Tree().GetChildItem(parent); c;
             c = Tree().GetNextSiblingItem(c))
            texts.push_back(Text(c));
        return texts;
    }
    // The first item, depth first, whose text begins with `prefix`.
    HTREEITEM Find(const std::string& prefix, HTREEITEM from = TVI_ROOT)
    {
        for (HTREEITEM c = from == TVI_ROOT ? Tree().GetRootItem() : Tree().GetChildItem(from); c;
             c = Tree().GetNextSiblingItem(c)) {
            if (Text(c).rfind(prefix, 0) == 0)
                return c;
            if (HTREEITEM found = Find(prefix, c))
                return found;
        }
        return nullptr;
    }
    // The FRAME or IFRAME item of a frame path.
    HTREEITEM FrameItem(const CString& path, HTREEITEM from = TVI_ROOT)
    {
        for (HTREEITEM c = from == TVI_ROOT ? Tree().GetRootItem() : Tree().GetChildItem(from); c;
             c = Tree().GetNextSiblingItem(c)) {
            CDataDOMNode* node = dom->GetNode(c);
            if (node && node->m_nFrame && node->m_strFramePath == path)
                return c;
            if (HTREEITEM found = FrameItem(path, c))
                return found;
        }
        return nullptr;
    }
    HTREEITEM Top(CTabDOM::TopItem which) { return dom->GetTopItem(which); }
    int Image(HTREEITEM item)
    {
        int image = -1, selected = -1;
        Tree().GetItemImage(item, image, selected);
        return image;
    }
    std::string FileUrl(const char* name) { return bartest::PageUrl(name); }

    HWND browserParent = nullptr;
    CComPtr<IWebBrowser2> browser;
    CWnd host;
    CInfoBarDialog* bar = nullptr;
    CTabDOM* dom = nullptr;
    std::vector<CComPtr<IHTMLElement>> held;
    std::string mainUrl;
};

TEST_F(TabDOMTest, ThePageFillsTheElementTreeAndItsLists)
{
    Open();
    EXPECT_EQ(Children(TVI_ROOT),
              (std::vector<std::string>{"Document", "Links", "Images", "Forms", "Scripts", "Style Sheets"}));
    HTREEITEM html = Tree().GetChildItem(Top(CTabDOM::TopDocument));
    ASSERT_TRUE(html);
    EXPECT_EQ(Children(Top(CTabDOM::TopDocument)), (std::vector<std::string>{"HTML"}));
    EXPECT_EQ(Children(html), (std::vector<std::string>{"HEAD", "BODY"}));
    EXPECT_EQ(Children(Find("HEAD")), (std::vector<std::string>{"TITLE", "SCRIPT", "SCRIPT"}));

    // The zoom wrapper is left out and its content stands in its place.
    HTREEITEM body = Find("BODY");
    std::vector<std::string> bodyChildren = Children(body);
    ASSERT_FALSE(bodyChildren.empty());
    EXPECT_EQ(bodyChildren[0], "P id=wrapped class=c");
    EXPECT_FALSE(Find("DIV id=__qv__"));

    struct Label {
        const char* prefix;
        const char* whole;
    } labels[] = {
        {"A href", "A href=http://example.test/a.html"},
        {"<!--", "<!-- a comment that is longer ..."},
        // A TD gets its span alone.
        {"TD colspan", "TD colspan=3"},
        {"INPUT id=loose", "INPUT id=loose name=free class=k"},
        {"FORM", "FORM name=f action=http://example.test/post"},
        {"IMG", "IMG src=http://example.test/i.png"},
        // Inside the first frame, whose page has a doctype: the href reads empty.
        {"A name", "A name=anchor"},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.prefix);
        HTREEITEM item = Find(l.prefix, Top(CTabDOM::TopDocument));
        ASSERT_TRUE(item);
        EXPECT_EQ(Text(item), l.whole);
        EXPECT_EQ(Image(item), CTabDOM::IMAGE_ELEMENT);
    }
    EXPECT_EQ(dom->GetNode(Find("<!--"))->m_nComment, 1);
    // The TD with colspan 1 shows none.
    EXPECT_TRUE(Find("TD", Find("TR")) && Text(Find("TD", Find("TR"))) == "TD");

    // Lists: the top document's entries, then those of its frames in order.
    EXPECT_EQ(Children(Top(CTabDOM::TopLinks)),
              (std::vector<std::string>{"A href=http://example.test/a.html", "A name=anchor",
                                        "A href=http://example.test/side.html"}));
    EXPECT_EQ(Children(Top(CTabDOM::TopImages)), (std::vector<std::string>{"IMG src=http://example.test/i.png"}));
    EXPECT_EQ(Image(Tree().GetChildItem(Top(CTabDOM::TopImages))), CTabDOM::IMAGE_IMAGE_UNKNOWN);
    // The field inside the form and the one after it under the same parent;
    // the INPUT before any FORM has no entry.
    HTREEITEM form = Tree().GetChildItem(Top(CTabDOM::TopForms));
    ASSERT_TRUE(form);
    EXPECT_EQ(Children(Top(CTabDOM::TopForms)).size(), 1u);
    EXPECT_EQ(Children(form),
              (std::vector<std::string>{"INPUT type=text name=inner", "INPUT type=checkbox name=after"}));
    EXPECT_EQ(Image(Tree().GetChildItem(form)), CTabDOM::IMAGE_FIELD);

    // Scripts: the external one with its fetched source, the inline one without.
    EXPECT_EQ(Children(Top(CTabDOM::TopScripts)), (std::vector<std::string>{FileUrl("code.js"), "<Inline Script>"}));
    HTREEITEM external = Tree().GetChildItem(Top(CTabDOM::TopScripts));
    EXPECT_EQ(Children(external), (std::vector<std::string>{"<Script source code>"}));
    CDataDOMNode* source = dom->GetNode(Tree().GetChildItem(external));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->m_nKind, DOMNodeScriptSource);
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)source->m_strText), "var external = 2;");
    EXPECT_FALSE(Tree().GetChildItem(Tree().GetNextSiblingItem(external)));

    // Entries carry a clone pointing back at the element's item, which points at the entry.
    HTREEITEM link = Tree().GetChildItem(Top(CTabDOM::TopLinks));
    CDataDOMNode* clone = dom->GetNode(link);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->m_hItem, Find("A href", Top(CTabDOM::TopDocument)));
    EXPECT_EQ(dom->GetNode(clone->m_hItem)->m_hLinksItem, link);
}

TEST_F(TabDOMTest, StyleSheetsListTheirSourcesImportsAndRulesForEachDocument)
{
    ::mkdir(FileUrl("css").substr(7).c_str(), 0755);
    const char kLinked[] = "@import \"inner.css\";\nbody { margin: 0 }";
    WritePage("css/dom.css", kLinked);
    WritePage("css/inner.css", "p { color: blue }");
    WritePage("frame.css", "i { color: green }");
    WritePage("framed.html", "<html><head><link rel=\"stylesheet\" href=\"frame.css\"></head><body>f</body></html>");
    mainUrl = WritePage("sheets.html",
                        "<html><head><link id=\"link\" rel=\"stylesheet\" href=\"css/dom.css\">"
                        "<style>h1 { color: red }</style></head>"
                        "<body><iframe id=\"frame\" src=\"framed.html\"></iframe></body></html>");
    Open([&] { return DocOf(ById(TopDoc(), u"frame")) != nullptr; });

    HTREEITEM sheets = Top(CTabDOM::TopStyleSheets);
    // The top document's sheets, then the frame's.
    ASSERT_EQ(Children(sheets), (std::vector<std::string>{"css/dom.css", "<Inline StyleSheet>", "frame.css"}));
    HTREEITEM linked = Tree().GetChildItem(sheets);
    HTREEITEM inlined = Tree().GetNextSiblingItem(linked);
    HTREEITEM framed = Tree().GetNextSiblingItem(inlined);
    EXPECT_EQ(Image(linked), CTabDOM::IMAGE_STYLE_SHEET);

    // Under a linked sheet: its fetched text, its import, its rules.
    EXPECT_EQ(Children(linked), (std::vector<std::string>{"<CSS source code>", "inner.css", "body"}));
    CDataDOMNode* node = dom->GetNode(linked);
    EXPECT_EQ(node->m_nKind, DOMNodeLinkedStyleSheet);
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)node->m_strText).find("css/dom.css") != std::string::npos, true);
    HTREEITEM source = Tree().GetChildItem(linked);
    EXPECT_EQ(Image(source), CTabDOM::IMAGE_CSS_SOURCE);
    EXPECT_EQ(dom->GetNode(source)->m_nKind, DOMNodeStyleSheetSource);
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(source)->m_strText), kLinked);
    HTREEITEM rule = Find("body", linked);
    ASSERT_TRUE(rule);
    EXPECT_EQ(Image(rule), CTabDOM::IMAGE_STYLE_RULE);
    EXPECT_EQ(dom->GetNode(rule)->m_nKind, DOMNodeStyleRule);
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(rule)->m_strText), "margin: 0");

    // The import is fetched relative to its importing sheet, and having no
    // element of its own it carries its own text.
    HTREEITEM import = Find("inner.css", linked);
    ASSERT_TRUE(import);
    EXPECT_EQ(Children(import), (std::vector<std::string>{"<CSS source code>", "p"}));
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(import)->m_strText), "p { color: blue }");

    // An inline sheet: no source item, its STYLE element's markup, its rule.
    EXPECT_EQ(Children(inlined), (std::vector<std::string>{"h1"}));
    EXPECT_EQ(dom->GetNode(inlined)->m_nKind, DOMNodeInlineStyleSheet);
    EXPECT_NE(kestrel::ToUtf8((LPCWSTR)dom->GetNode(inlined)->m_strText).find("h1 { color: red }"),
              std::string::npos);

    // The frame's sheet carries the frame's path.
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(framed)->m_strFramePath), "1.1.");
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(linked)->m_strFramePath), "1.");
    EXPECT_EQ(Children(framed), (std::vector<std::string>{"<CSS source code>", "i"}));

    // Listed again from the documents and their embeddings, the same list.
    dom->DeleteItems(sheets, FALSE);
    EXPECT_TRUE(Children(sheets).empty());
    dom->AddFrameStyleSheets(TopDoc(), u"1.");
    EXPECT_EQ(Children(sheets), (std::vector<std::string>{"css/dom.css", "<Inline StyleSheet>", "frame.css"}));
    framed = Tree().GetNextSiblingItem(Tree().GetNextSiblingItem(Tree().GetChildItem(sheets)));
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(framed)->m_strFramePath), "1.1.");

    // Reloading the frame drops only its sheet.
    CComQIPtr<IWebBrowser2> frameBrowser(ById(TopDoc(), u"frame"));
    ASSERT_TRUE(frameBrowser);
    dom->OnFrameLoading(frameBrowser, u"", u"1.1.");
    EXPECT_EQ(Children(sheets), (std::vector<std::string>{"css/dom.css", "<Inline StyleSheet>"}));
}

TEST_F(TabDOMTest, FramesGetTheirDocumentsAndNumberedPaths)
{
    Open();
    // Each frame element in page order, its path from its document's counter.
    HTREEITEM first = FrameItem(u"1.1.");
    HTREEITEM second = FrameItem(u"1.2.");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(CComPtr<IHTMLElement>(dom->GetNode(first)->m_pElement).IsEqualObject(ById(TopDoc(), u"frame")));
    EXPECT_TRUE(CComPtr<IHTMLElement>(dom->GetNode(second)->m_pElement).IsEqualObject(ById(TopDoc(), u"frame2")));
    // A frame element adds nothing to its label; its document hangs below it.
    EXPECT_EQ(Text(first), "IFRAME");
    EXPECT_EQ(Children(first), (std::vector<std::string>{"HTML"}));
    HTREEITEM inner = FrameItem(u"1.1.2.");
    ASSERT_TRUE(inner);
    EXPECT_EQ(Tree().GetParentItem(Tree().GetParentItem(Tree().GetParentItem(inner))), first);
    EXPECT_TRUE(FrameItem(u"1.1.1."));
    HTREEITEM deep = Find("P id=deep", inner);
    ASSERT_TRUE(deep);
    EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)dom->GetNode(deep)->m_strFramePath), "1.1.2.");
}

TEST_F(TabDOMTest, SelectElementInTreeFindsElementsDeepAndInsideFrames)
{
    Open();
    struct Case {
        const char* name;
        IHTMLElement* element;
        const char* selected;
    } cases[] = {
        {"top document", ById(TopDoc(), u"wide"), "TD colspan=3"},
        {"inside the zoom wrapper", ById(TopDoc(), u"wrapped"), "P id=wrapped class=c"},
        {"frame inside a frame", Deep(), "P id=deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.element);
        EXPECT_TRUE(dom->SelectElementInTree(TVI_ROOT, c.element));
        HTREEITEM selected = Tree().GetSelectedItem();
        EXPECT_EQ(Text(selected), c.selected);
        // Found at its place in the element tree, not as a list entry.
        EXPECT_EQ(Tree().GetTopParent(selected), Top(CTabDOM::TopDocument));
        EXPECT_TRUE(CComPtr<IHTMLElement>(dom->GetSelectedElement()).IsEqualObject(c.element));
    }
    // Below a start item only its own subtree is searched.
    HTREEITEM before = Tree().GetSelectedItem();
    EXPECT_FALSE(dom->SelectElementInTree(FrameItem(u"1.2."), Deep()));
    EXPECT_FALSE(dom->SelectElementInTree(TVI_ROOT, nullptr));
    EXPECT_EQ(Tree().GetSelectedItem(), before);

    // The links of a list are found through the list item.
    IHTMLElement* sideLink = nullptr;
    HTREEITEM sideEntry = Tree().GetChildItem(Top(CTabDOM::TopLinks));
    while (sideEntry && Text(sideEntry) != "A href=http://example.test/side.html")
        sideEntry = Tree().GetNextSiblingItem(sideEntry);
    ASSERT_TRUE(sideEntry);
    sideLink = dom->GetNode(sideEntry)->m_pElement;
    EXPECT_TRUE(dom->SelectElementInTree(Top(CTabDOM::TopLinks), sideLink));
    EXPECT_EQ(Tree().GetSelectedItem(), sideEntry);
}

TEST_F(TabDOMTest, ReloadingAFrameEmptiesItsItemAndDropsOnlyItsEntries)
{
    Open();
    HTREEITEM first = FrameItem(u"1.1.");
    ASSERT_TRUE(first);
    CComQIPtr<IWebBrowser2> frameBrowser(ById(TopDoc(), u"frame"));
    ASSERT_TRUE(frameBrowser);
    dom->OnFrameLoading(frameBrowser, u"", u"1.1.");

    EXPECT_EQ(Text(first), "Frame downloading...");
    EXPECT_EQ(Image(first), CTabDOM::IMAGE_LOADING);
    EXPECT_FALSE(Tree().GetChildItem(first));
    // The first frame's link (1.1.) went; the top document's and the second frame's (1.2.) stay.
    EXPECT_EQ(Children(Top(CTabDOM::TopLinks)),
              (std::vector<std::string>{"A href=http://example.test/a.html", "A href=http://example.test/side.html"}));
    EXPECT_EQ(Children(Top(CTabDOM::TopForms)).size(), 1u);

    // A frame object that is no browser changes nothing.
    CComPtr<IDispatch> notABrowser = TopDoc();
    dom->OnFrameLoading(notABrowser, u"", u"1.2.");
    EXPECT_EQ(Children(Top(CTabDOM::TopLinks)).size(), 2u);

    // The load of the frame rebuilds everything.
    dom->OnFrameLoaded(frameBrowser, u"");
    EXPECT_EQ(Children(Top(CTabDOM::TopLinks)).size(), 3u);
    EXPECT_EQ(Children(FrameItem(u"1.1.")), (std::vector<std::string>{"HTML"}));
}

TEST_F(TabDOMTest, DeletingElementItemsTakesTheirEntriesWithThem)
{
    Open();
    // An A element's item takes its Links entry.
    dom->DeleteItems(Find("A href=http://example.test/a.html", Top(CTabDOM::TopDocument)), TRUE);
    EXPECT_EQ(Children(Top(CTabDOM::TopLinks)),
              (std::vector<std::string>{"A name=anchor", "A href=http://example.test/side.html"}));

    // The FORM's entry takes its fields' entries, among them that of the INPUT
    // after the FORM, whose own item stays: deleting that item afterwards
    // must not delete the gone entry again.
    HTREEITEM after = Find("INPUT type=checkbox", Top(CTabDOM::TopDocument));
    ASSERT_TRUE(after);
    dom->DeleteItems(Find("FORM", Top(CTabDOM::TopDocument)), TRUE);
    EXPECT_FALSE(Tree().GetChildItem(Top(CTabDOM::TopForms)));
    EXPECT_FALSE(dom->GetNode(after)->m_hFormsItem);
    // An item added meanwhile must survive the later deletion.
    HTREEITEM bystander = Tree().InsertItem(u"bystander", Top(CTabDOM::TopForms));
    dom->DeleteItems(after, TRUE);
    EXPECT_EQ(Children(Top(CTabDOM::TopForms)), (std::vector<std::string>{"bystander"}));

    // Only the children: the item itself stays.
    HTREEITEM body = Find("BODY");
    dom->DeleteItems(body, FALSE);
    EXPECT_EQ(Text(body), "BODY");
    EXPECT_FALSE(Tree().GetChildItem(body));
    EXPECT_FALSE(Tree().GetChildItem(Top(CTabDOM::TopImages)));
    (void)bystander;
}

TEST_F(TabDOMTest, LoadEventsEmptyTheTreeAndTheLoadRebuildsIt)
{
    Open();
    dom->OnDocumentLoading(browser, u"", u"1.");
    EXPECT_EQ(Children(TVI_ROOT), (std::vector<std::string>{"Document downloading..."}));
    EXPECT_EQ(Image(Tree().GetRootItem()), CTabDOM::IMAGE_LOADING);
    EXPECT_FALSE(Top(CTabDOM::TopDocument));
    // Frame loading finds nothing to work on until the rebuild.
    CComQIPtr<IWebBrowser2> frameBrowser(ById(TopDoc(), u"frame"));
    dom->OnFrameLoading(frameBrowser, u"", u"1.1.");
    EXPECT_EQ(Children(TVI_ROOT).size(), 1u);

    dom->OnDocumentLoaded(browser, u"");
    EXPECT_EQ(Children(TVI_ROOT).size(), 6u);
    EXPECT_TRUE(Find("P id=deep"));

    // A frame refresh holds the frame's browser until the refreshed call rebuilds.
    dom->OnFrameRefreshing(frameBrowser, u"", u"1.1.");
    EXPECT_EQ(Text(FrameItem(u"1.1.")), "Frame downloading...");
    dom->OnFrameRefreshed();
    EXPECT_EQ(Text(FrameItem(u"1.1.")), "IFRAME");
    EXPECT_TRUE(Find("P id=deep"));

    EXPECT_TRUE(dom->OnBarClose());
    EXPECT_FALSE(Tree().GetRootItem());
}

TEST_F(TabDOMTest, TheSplitterPositionIsStoredAndOutOfRangeValuesAreRefused)
{
    Open();
    CKSTSettingsStore settings(KST_SETTINGS_BASE_KEY);
    // Nothing stored yet: 40 per cent of what the toolbar strip leaves.
    CRect client;
    dom->GetClientRect(&client);
    CRect tree;
    Tree().GetWindowRect(&tree);
    dom->ScreenToClient(&tree);
    EXPECT_EQ(dom->GetSplitterPercent(), 40u);
    EXPECT_EQ(tree.top, 26);
    EXPECT_EQ(tree.bottom, 26 + (client.Height() - 26) * 40 / 100);

    EXPECT_FALSE(dom->OnSplitterMoved(CTabDOM::IDC_DOM_SPLITTER, 101));
    EXPECT_EQ(dom->GetSplitterPercent(), 40u);
    EXPECT_EQ(settings.GetInt(dom->GetSettingsSection(), u"Splitter"), -1);

    EXPECT_TRUE(dom->OnSplitterMoved(CTabDOM::IDC_DOM_SPLITTER, 100));
    EXPECT_EQ(settings.GetInt(dom->GetSettingsSection(), u"Splitter"), 100);
    Tree().GetWindowRect(&tree);
    dom->ScreenToClient(&tree);
    // The tree stops 8 pixels above the bottom.
    EXPECT_EQ(tree.bottom, client.bottom - 8);
    // The Source view shows the editor toolbar below the view toolbar.
    CRect viewBar, editorBar;
    dom->GetViewToolbar().GetWindowRect(&viewBar);
    dom->GetEditorToolbar().GetWindowRect(&editorBar);
    EXPECT_EQ(editorBar.top, viewBar.bottom);
    EXPECT_TRUE(dom->GetEditorToolbar().GetStyle() & WS_VISIBLE);
}

}  // namespace
