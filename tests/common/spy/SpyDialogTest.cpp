// The spy dialog on pages of the browser stand-in: the tree of browsers,
// documents and frames, the views of the chosen document, the find box and Go.
// Each test runs the modal dialog and acts on it from inside its loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "IEInstancesDialog.h"
#include "OwnLexers.h"
#include "Utilities.h"
#include "kestrel/scintilla_window.h"

#include <exdisp.h>
#include <mshtml.h>

#include <kestrel/browser.h>
#include <kestrel/responder.h>
#include <kestrel/utf.h>

namespace {

// A private message in the WM_APP range, which the system leaves to programs; it must differ from
// those the dialog uses itself.
constexpr UINT WM_TEST_RUN = WM_APP + 40;

// The directory for the test pages, without a closing slash. SetUpTestSuite fills it, so WritePage
// can be used from then on.
std::string g_root;

// All tests of the suite share the directory, so a name used twice replaces the earlier page.
std::string WritePage(const std::string& name, const std::string& text)
{
    std::string path = g_root + "/" + name;
    // The stream is a temporary that ends with this statement, so the file is written and closed
    // before anyone gets its URL. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return "file://" + path;
}

CString U(const std::string& s) { return CString(kestrel::ToUtf16(s).c_str()); }

}  // namespace

// Texts in failure messages.
void PrintTo(const CStringW& s, std::ostream* os) { *os << '"' << kestrel::ToUtf8(std::u16string(s.GetString())) << '"'; }

namespace {

// The dialog with the test's hands inside: the script runs once the dialog
// is up, inside its modal loop, and ends it unless Go already did.
class CSpyProbe : public CDialogIEInstances {
public:
    // Runs once, inside the modal loop. An ASSERT in it leaves just the script; OnRun still closes
    // the dialog afterwards.
    std::function<void(CSpyProbe&)> m_script;

    BOOL OnInitDialog() override
    {
        BOOL result = CDialogIEInstances::OnInitDialog();
        // Posted and not sent, so it waits in the queue until the modal loop fetches it, by which
        // time this method has returned and the dialog is complete.
        PostMessage(WM_TEST_RUN);
        return result;
    }
    afx_msg LRESULT OnRun(WPARAM, LPARAM)
    {
        if (m_script)
            m_script(*this);
        // After Go has ended the dialog ContinueModal is false. Without this check IDCANCEL would
        // replace the result Go gave.
        if (ContinueModal())
            EndDialog(IDCANCEL);
        return 0;
    }

    CTreeCtrl& Tree() { return m_tree; }
    CKSTEditor& Interpreted() { return m_sourceInterpreted; }
    CKSTEditor& Served() { return m_sourceServed; }
    HWND FindBox() { return m_find.GetSafeHwnd(); }
    HBRUSH RedBrush() { return (HBRUSH)m_redBrush.GetSafeHandle(); }

    // Lists the given item and the siblings after it, without their children. A null item gives an
    // empty list, so a node without children can be passed on directly.
    std::vector<CString> Labels(HTREEITEM first)
    {
        std::vector<CString> labels;
        for (HTREEITEM item = first; item; item = m_tree.GetNextSiblingItem(item))
            labels.push_back(m_tree.GetItemText(item));
        return labels;
    }
    CString Url()
    {
        CString text;
        GetDlgItemText(IDC_IEI_URL, text);
        return text;
    }
    static CString Text(CKSTEditor& editor) { return editor.GetTextW(editor.GetTextLength() + 1); }
    // Sends the command a button would send to its parent. The handler has finished when this
    // returns, so a script can check the result on the next line.
    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(id)->GetSafeHwnd()); }
    // Presses in the middle of the tab. The ASSERT returns from this helper alone, not from the
    // script that called it.
    void ClickTab(int index)
    {
        RECT r{};
        ASSERT_TRUE(m_tabs.GetItemRect(index, &r));
        m_tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Typing: the edit tells the dialog of the change.
    void Type(LPCWSTR text) { ::SetWindowTextW(FindBox(), text); }
    // The brush and text colour the find box would be painted with.
    HBRUSH FindBoxBrush(COLORREF* textColor)
    {
        // The dialog sets its colours on this device context while it answers the message, so the
        // text colour is read before the context is released.
        HDC dc = ::GetDC(FindBox());
        // An edit control asks its parent for its colours with this message; sending it directly
        // gives the answer without waiting for a repaint.
        HBRUSH brush = (HBRUSH)SendMessage(WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)FindBox());
        *textColor = ::GetTextColor(dc);
        ::ReleaseDC(FindBox(), dc);
        return brush;
    }
    // Start and end are byte positions in the editor's UTF-8 text, not character counts.
    std::pair<int, int> Selection(CKSTEditor& editor)
    {
        return {editor.GetSelectionStart(), editor.GetSelectionEnd()};
    }

    DECLARE_MESSAGE_MAP()
};

// Names the dialog's own class as the base, so messages not listed here reach its handlers.
BEGIN_MESSAGE_MAP(CSpyProbe, CDialogIEInstances)
    ON_MESSAGE(WM_TEST_RUN, &CSpyProbe::OnRun)
END_MESSAGE_MAP()

size_t Beeps() { return kestrel::Responder::Instance().Records("beep").size(); }

// Owns the browsers, their windows and the documents a test opens, and frees them in TearDown,
// also when an assertion ends the test early.
class SpyDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/kestrel-spy-XXXXXX";
        g_root = mkdtemp(pattern);
        // The environment is set before any test opens a browser or a dialog.
        setenv("KESTREL_PLATFORM_ROOT", g_root.c_str(), 1);
        // Beeps and message boxes are recorded, which lets the tests count them and read their
        // text.
        setenv("KESTREL_RESPONDER", "record", 1);
        LinkOwnLexers();
        // The dialog's editor controls need the window classes registered before the first one is
        // created.
        ASSERT_NE(Scintilla_RegisterClasses(GetModuleHandleW(nullptr)), 0);
    }
    void SetUp() override
    {
        // Browsers and documents are COM objects used on this thread, so COM has to be started
        // before Open; TearDown ends it with the matching call.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The records outlive a test, so they are emptied here and the counts of beeps and boxes
        // start from zero.
        kestrel::Responder::Instance().Clear();
    }
    void TearDown() override
    {
        // The documents go first, then each browser, then the window it sits in, and COM is closed
        // when no object is held any more.
        for (IHTMLDocument2* d : docs_)
            d->Release();
        for (auto& b : browsers_) {
            b.browser->Quit();
            b.browser->Release();
            DestroyWindow(b.parent);
        }
        CoUninitialize();
    }

    // A browser in a top-level window with the title, loaded with the page
    // and its frames; its document.
    IHTMLDocument2* Open(const char16_t* title, const std::string& url, size_t frames = 0)
    {
        // The frames argument counts the direct frames of the top document; an iframe inside one
        // of its frames is not included. The returned document is borrowed: docs_ holds the
        // reference, so the caller must not release it.
        Browser b;
        b.parent = CreateWindowExW(0, u"Static", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr);
        EXPECT_EQ(S_OK, kestrel::browser::CreateWebBrowser(b.parent, 0, &b.browser));
        // Stored before the navigation, so TearDown also closes a browser whose page fails to
        // load.
        browsers_.push_back(b);
        BSTR u = SysAllocString(kestrel::ToUtf16(url).c_str());
        EXPECT_EQ(S_OK, b.browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
        // The condition is tried while messages are handled, as loading moves on through them. A
        // timeout is reported as a failure, yet the method goes on and returns what document there
        // is.
        EXPECT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                b.browser->get_ReadyState(&state);
                // A document fetched here carries a reference, which is given back before the
                // result is returned, so repeated tries leave no count behind.
                IHTMLDocument2* doc = state == READYSTATE_COMPLETE ? DocumentOf(b.browser) : nullptr;
                if (!doc)
                    return false;
                IHTMLFramesCollection2* collection = nullptr;
                LONG count = 0;
                if (SUCCEEDED(doc->get_frames(&collection)) && collection) {
                    collection->get_length(&count);
                    collection->Release();
                }
                doc->Release();
                // A complete page with too few frames is not enough, as the tests compare the
                // frame nodes of the tree.
                return count == static_cast<long>(frames);
            },
            10000));
        IHTMLDocument2* doc = DocumentOf(b.browser);
        if (doc)
            docs_.push_back(doc);
        return doc;
    }
    // The caller receives a reference and has to release it. The result is null when the browser
    // has no document or the document lacks this interface.
    static IHTMLDocument2* DocumentOf(IWebBrowser2* browser)
    {
        IDispatch* d = nullptr;
        IHTMLDocument2* doc = nullptr;
        if (SUCCEEDED(browser->get_Document(&d)) && d) {
            d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
            d->Release();
        }
        return doc;
    }
    static CString UrlOf(IHTMLDocument2* doc)
    {
        BSTR url = nullptr;
        doc->get_URL(&url);
        // A null string becomes an empty one, and SysFreeString accepts null as well.
        CString text(url ? url : u"");
        SysFreeString(url);
        return text;
    }
    // Reads the reference count by adding one and taking it back: Release returns the count left,
    // which is the one from before the call.
    static ULONG Uses(IUnknown* u)
    {
        u->AddRef();
        return u->Release();
    }

    struct Browser {
        HWND parent = nullptr;
        IWebBrowser2* browser = nullptr;
    };
    std::vector<Browser> browsers_;
    // One reference for each document returned by Open, released in TearDown.
    std::vector<IHTMLDocument2*> docs_;
};

// Follows the tree through three levels of documents: the frameset, its two frames and the iframe
// inside the second one.
TEST_F(SpyDialog, OpenedForADocumentListsOnlyItsBrowserWithFramesAndSelectsIt)
{
    std::string a = WritePage("a.html", "<p>a</p>");
    std::string c = WritePage("c.html", "<p>c</p>");
    std::string b = WritePage("b.html", "<body><iframe name=\"inner\" src=\"c.html\"></iframe></body>");
    std::string set = WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame name=\"menu\" src=\"a.html\">"
                                            "<frame src=\"b.html\"></frameset></html>");
    // The frameset has two direct frames, so two are awaited; the iframe in b.html does not count.
    IHTMLDocument2* top = Open(u"Frames window", set, 2);
    ASSERT_TRUE(top);
    // A second browser in the same process, which must not appear in the tree.
    Open(u"Other window", WritePage("other.html", "<p>other</p>"));
    // Taken before the dialog exists, to be compared once it has let go of its documents.
    ULONG before = Uses(top);

    CSpyProbe dlg;
    dlg.SetInstanceDocument(top);
    dlg.SetDocumentToSelect(top);
    dlg.m_script = [&](CSpyProbe& d) {
        CTreeCtrl& tree = d.Tree();
        HTREEITEM root = tree.GetRootItem();
        ASSERT_EQ(d.Labels(root), (std::vector<CString>{u"Frames window"}));
        HTREEITEM main = tree.GetChildItem(root);
        EXPECT_EQ(d.Labels(main), (std::vector<CString>{CString(u"<MAIN DOCUMENT> ") + UrlOf(top)}));
        EXPECT_EQ(tree.GetSelectedItem(), main);
        EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
        // The first frame has a name and the second has none, so the labels show both forms.
        EXPECT_EQ(d.Labels(tree.GetChildItem(main)),
                  (std::vector<CString>{U("<FRAME> name=menu src=" + a), U("<FRAME> src=" + b)}));
        HTREEITEM second = tree.GetNextSiblingItem(tree.GetChildItem(main));
        EXPECT_EQ(d.Labels(tree.GetChildItem(second)), (std::vector<CString>{U("<IFRAME> name=inner src=" + c)}));

        // The selected document is shown: its URL and both sources.
        EXPECT_EQ(d.Url(), UrlOf(top));
        CString interpreted = CSpyProbe::Text(d.Interpreted());
        // The interpreted source is written out anew from the document, so the search does not
        // depend on the case of its tags. MakeLower changes the local copy.
        EXPECT_NE(interpreted.MakeLower().Find(u"<frameset"), -1) << interpreted;
        // The served source is the file's text as it was read.
        EXPECT_EQ(CSpyProbe::Text(d.Served()),
                  CString(u"<html><frameset cols=\"50%,50%\"><frame name=\"menu\" src=\"a.html\"><frame "
                          u"src=\"b.html\"></frameset></html>"));

        // The tabs switch the views; the served source shows first.
        EXPECT_TRUE(d.Served().GetStyle() & WS_VISIBLE);
        EXPECT_FALSE(d.Interpreted().GetStyle() & WS_VISIBLE);
        d.ClickTab(1);
        EXPECT_TRUE(d.Interpreted().GetStyle() & WS_VISIBLE);
        EXPECT_FALSE(d.Served().GetStyle() & WS_VISIBLE);
        d.ClickTab(0);
        EXPECT_TRUE(d.Served().GetStyle() & WS_VISIBLE);

        // The window's own item clears the views.
        tree.SelectItem(root);
        EXPECT_EQ(d.Url(), CString());
        EXPECT_EQ(CSpyProbe::Text(d.Interpreted()), CString());
    };
    // The script never presses Go, so the dialog ends with the IDCANCEL from OnRun and no URL is
    // chosen.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetChosenURL(), CString());
    // Every node gave its document back with the window.
    dlg.SetInstanceDocument(nullptr);
    // The dialog object still exists here, so both of its documents are replaced by null before
    // the references are counted.
    dlg.SetDocumentToSelect(nullptr);
    EXPECT_EQ(Uses(top), before);
}

TEST_F(SpyDialog, RefreshListsEveryBrowserWindowOfTheProcess)
{
    IHTMLDocument2* first = Open(u"First", WritePage("one.html", "<p>one</p>"));
    IHTMLDocument2* second = Open(u"Second", WritePage("two.html", "<p>two</p>"));
    ASSERT_TRUE(first && second);

    CSpyProbe dlg;
    // Limits the first listing to one browser, so that the second window can appear through the
    // refresh alone.
    dlg.SetInstanceDocument(first);
    dlg.m_script = [&](CSpyProbe& d) {
        CTreeCtrl& tree = d.Tree();
        EXPECT_EQ(d.Labels(tree.GetRootItem()), (std::vector<CString>{u"First"}));
        d.Click(IDC_IEI_REFRESH);
        // Each window handed out its document through the accessibility library.
        std::vector<std::pair<CString, std::vector<CString>>> listed;
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
            listed.emplace_back(tree.GetItemText(root), d.Labels(tree.GetChildItem(root)));
        // Sorted by title, so the test does not depend on the order in which the windows are
        // found.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::pair<CString, std::vector<CString>>>{
                              {u"First", {CString(u"<MAIN DOCUMENT> ") + UrlOf(first)}},
                              {u"Second", {CString(u"<MAIN DOCUMENT> ") + UrlOf(second)}},
                          }));
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);  // nothing to select after a refresh
    };
    dlg.DoModal();
    // An empty record means that the warning about the accessibility library did not come up.
    EXPECT_TRUE(kestrel::Responder::Instance().Records("messagebox").empty());
}

TEST_F(SpyDialog, FindTurnsTheBoxRedWhenAbsentAndWrapsWithABeep)
{
    IHTMLDocument2* doc = Open(u"Fruit", WritePage("fruit.html", "<p>Apple banana APPLE</p>"));
    ASSERT_TRUE(doc);
    CSpyProbe dlg;
    dlg.SetInstanceDocument(doc);
    dlg.SetDocumentToSelect(doc);
    dlg.m_script = [&](CSpyProbe& d) {
        // Shows the interpreted source, whose selection is the one checked from here on.
        d.ClickTab(1);
        CKSTEditor& view = d.Interpreted();
        // Selections are byte positions, so the text is turned into UTF-8 before the words are
        // looked up.
        CStringA bytes = WideToUtf8(CSpyProbe::Text(view), -1);
        // This search minds the case, so it tells the two spellings apart, while the dialog's own
        // search must find both.
        const int firstApple = bytes.Find("Apple");
        const int secondApple = bytes.Find("APPLE");
        ASSERT_GE(firstApple, 0);
        ASSERT_GT(secondApple, firstApple);
        COLORREF text = 0;
        // Kept to compare with later: the box has to return to this very brush.
        HBRUSH normal = d.FindBoxBrush(&text);
        EXPECT_NE(normal, d.RedBrush());

        // Typing grows the match from the start of the selection; case does not count.
        d.Type(u"app");
        EXPECT_EQ(d.Selection(view), std::make_pair(firstApple, firstApple + 3));
        d.Type(u"apple");
        EXPECT_EQ(d.Selection(view), std::make_pair(firstApple, firstApple + 5));
        EXPECT_EQ(Beeps(), 0u);

        d.Click(IDC_IEI_FIND_NEXT);
        EXPECT_EQ(d.Selection(view), std::make_pair(secondApple, secondApple + 5));
        EXPECT_EQ(Beeps(), 0u);
        d.Click(IDC_IEI_FIND_NEXT);  // past the last: back to the first, with a beep
        EXPECT_EQ(d.Selection(view), std::make_pair(firstApple, firstApple + 5));
        EXPECT_EQ(Beeps(), 1u);
        d.SendMessage(WM_EDITUPDOWN_UP);  // before the first: the last, with a beep
        EXPECT_EQ(d.Selection(view), std::make_pair(secondApple, secondApple + 5));
        EXPECT_EQ(Beeps(), 2u);
        // Enter in the find box is find next, and goes no further.
        MSG enter{};
        enter.hwnd = d.FindBox();
        enter.message = WM_KEYDOWN;
        enter.wParam = VK_RETURN;
        // Called directly, as the message loop would do before dispatching; true means the key has
        // been dealt with.
        EXPECT_TRUE(d.PreTranslateMessage(&enter));
        // The selection stood on the last match, so Enter wraps to the first one and adds the
        // third beep. The failed search below makes it four.
        EXPECT_EQ(d.Selection(view), std::make_pair(firstApple, firstApple + 5));

        d.Type(u"cherry");
        EXPECT_EQ(d.FindBoxBrush(&text), d.RedBrush());
        EXPECT_EQ(text, RGB(255, 255, 255));
        EXPECT_EQ(Beeps(), 4u);  // the wrap-around search failed too: one beep for it
        // An empty box counts as no search, so the red goes away.
        d.Type(u"");
        EXPECT_EQ(d.FindBoxBrush(&text), normal);
        d.Type(u"cherry");
        d.Type(u"banana");  // found again while typing
        EXPECT_EQ(d.FindBoxBrush(&text), normal);
    };
    dlg.DoModal();
}

// Go is pressed twice: first with nothing selected, when the dialog must stay open, then on a
// frame.
TEST_F(SpyDialog, GoEndsWithTheSelectedFramesUrlAndNotWithoutOne)
{
    std::string a = WritePage("ga.html", "<p>a</p>");
    IHTMLDocument2* top = Open(u"Go window", WritePage("gset.html", "<frameset rows=\"*\"><frame src=\"ga.html\"></frameset>"), 1);
    ASSERT_TRUE(top);
    CSpyProbe dlg;
    dlg.SetInstanceDocument(top);
    // Set in the script and checked after DoModal, so it also stays false if the script stops
    // early.
    bool stayedOpen = false;
    dlg.m_script = [&](CSpyProbe& d) {
        CTreeCtrl& tree = d.Tree();
        ASSERT_EQ(tree.GetSelectedItem(), nullptr);  // no document to select was given
        d.Click(IDC_IEI_GO);
        // Has to be read before the second press, which ends the loop and sets the URL.
        stayedOpen = d.ContinueModal() && d.GetChosenURL().IsEmpty();
        // Down from the window to its main document and on to that document's first frame.
        HTREEITEM frame = tree.GetChildItem(tree.GetChildItem(tree.GetRootItem()));
        ASSERT_TRUE(frame);
        tree.SelectItem(frame);
        d.Click(IDC_IEI_GO);
    };
    // The zero comes from Go; OnRun would have given IDCANCEL, so this also shows that it left the
    // result alone.
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.GetChosenURL(), U(a));
}

// Needs no browser, as just the positions of the controls are compared.
TEST_F(SpyDialog, ResizingStretchesTheViewsAndKeepsTheFindRowAtTheBottom)
{
    CSpyProbe dlg;
    dlg.m_script = [&](CSpyProbe& d) {
        MINMAXINFO info{};
        // Asks for the smallest size the window may take, the same question the system puts when a
        // user drags the border.
        d.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&info);
        EXPECT_EQ(info.ptMinTrackSize.x, 395);
        EXPECT_EQ(info.ptMinTrackSize.y, 406);

        // First one size, then a smaller one in both directions, so the controls have to follow
        // when the window shrinks as well.
        for (SIZE size : {SIZE{700, 620}, SIZE{500, 450}}) {
            d.SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
            CRect client;
            d.GetClientRect(&client);
            // GetWindowRect answers in screen coordinates, so the corners are converted to compare
            // with the client area.
            auto rect = [&](int id) {
                CRect r;
                d.GetDlgItem(id)->GetWindowRect(&r);
                d.ScreenToClient(&r);
                return r;
            };
            // Reads each control's right edge against the current client width, so one expectation
            // holds for both sizes.
            for (int id : {IDC_IEI_TREE, IDC_IEI_TABS, IDC_IEI_SOURCE_SERVED, IDC_IEI_SOURCE_INTERPRETED, IDC_IEI_GO})
                EXPECT_EQ(rect(id).right, client.right - 10) << id;
            EXPECT_EQ(rect(IDC_IEI_URL).right, rect(IDC_IEI_GO).left - 4);
            for (int id : {IDC_IEI_FIND, IDC_IEI_FIND_NEXT, IDC_IEI_FIND_PREVIOUS, IDC_IEI_REFRESH, IDOK})
                EXPECT_EQ(rect(id).bottom, client.bottom - 10) << id;
            EXPECT_EQ(rect(IDC_IEI_FIND_LABEL).bottom, client.bottom - 17);
            // The view ends three pixels above the find row, so it takes up the change in height
            // while the row stays at the bottom.
            EXPECT_EQ(rect(IDC_IEI_SOURCE_SERVED).bottom, rect(IDC_IEI_FIND).top - 3);
            EXPECT_EQ(rect(IDC_IEI_TREE).left, rect(IDC_IEI_SOURCE_SERVED).left);  // nothing moved sideways
        }
    };
    dlg.DoModal();
}

// The window must still be listed when its document cannot be fetched, as a root node without
// children.
TEST_F(SpyDialog, WithoutTheAccessibilityLibraryWindowsAreListedWithoutDocuments)
{
    Open(u"Lonely", WritePage("lonely.html", "<p>x</p>"));
    char pattern[] = "/tmp/kestrel-spy-modules-XXXXXX";
    // Points the module search at a new, empty directory, so that loading the accessibility
    // library fails.
    setenv("KESTREL_MODULE_PATH", mkdtemp(pattern), 1);
    // No instance document is given, so the dialog lists the windows itself and needs the library
    // for their documents.
    CSpyProbe dlg;
    dlg.m_script = [&](CSpyProbe& d) {
        HTREEITEM root = d.Tree().GetRootItem();
        ASSERT_EQ(d.Labels(root), (std::vector<CString>{u"Lonely"}));
        EXPECT_EQ(d.Tree().GetChildItem(root), nullptr);
    };
    dlg.DoModal();
    // The variable belongs to the whole process, so it is removed before the checks that could end
    // the test, and later tests find the library again.
    unsetenv("KESTREL_MODULE_PATH");
    auto boxes = kestrel::Responder::Instance().Records("messagebox");
    // An ASSERT, because the lines below read the first record. One box is expected for the whole
    // listing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt.text,
              u"Unable to load the OLEACC.DLL library. This functionality is not supported (You must have Windows XP "
              u"or later or Windows 2000 with the Accessibility libraries)");
    EXPECT_TRUE(boxes[0].prompt.flags & MB_ICONWARNING);
}

}  // namespace
