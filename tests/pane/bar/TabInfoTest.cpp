// The Info tab in the bar over pages of the browser stand-in: its list, the
// rows it shows after the load events, a reload, the display modes, and the
// document properties the stand-in does not serve, through a document that
// adds them to a loaded page.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <exdisp.h>
#include <mshtml.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

#include "BarTesting.h"
#include "BrowserObjects.h"
#include "Harness.h"
#include "InfoBarDialog.h"
#include "TabInfo.h"
#include "Utilities.h"

namespace {

using bartest::Pump;
using bartest::WritePage;

std::string Utf8(const CString& text) { return kestrel::ToUtf8((LPCWSTR)text); }

// The caller owns the string and frees it with SysFreeString, unless it passes it on as an out
// value.
BSTR Bstr(const std::string& text) { return SysAllocString(kestrel::ToUtf16(text).c_str()); }

// ---------------------------------------------------------------------------
// A loaded page's document with the properties the stand-in does not serve:
// images with their file sizes, file size, referrer, MIME type, protocol, and
// a documentMode of choice. Everything else is the page's.

class FakeImage final : public IDispatch {
public:
    // Null: an image whose size cannot be read.
    explicit FakeImage(const char* size) : size_(size) {}
    // Offers only IUnknown and IDispatch, so the tab can reach the size by name alone. COM
    // requires the out pointer to be null on failure.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IDispatch) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    // The count is copied first because refs_ no longer exists after the delete.
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override
    {
        // An image without a size fails here, at the name lookup, so Invoke is not reached for it
        // and Bstr does not see the null. The id 7 given out below is arbitrary but has to agree
        // with the one Invoke checks.
        if (!size_ || CString(names[0]) != u"fileSize")
            return DISP_E_UNKNOWNNAME;
        *id = 7;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        // Answers only a property read of that id with somewhere to put the value.
        if (id != 7 || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        // The VARIANT carries a newly allocated string, which the caller frees by clearing it.
        result->vt = VT_BSTR;
        result->bstrVal = Bstr(size_);
        return S_OK;
    }

private:
    // Borrowed, not copied: the text has to outlive the image. The tests pass literals.
    const char* size_;
    // Starts at 1 for whoever creates the object, so item() can hand out a new image without an
    // AddRef.
    ULONG refs_ = 1;
};

// An image collection made from a list of sizes. It has no image objects of its own: item() builds
// a new FakeImage per call, so two requests for one index give different objects.
class FakeImages final : public IHTMLElementCollection {
public:
    explicit FakeImages(std::vector<const char*> sizes) : sizes_(std::move(sizes)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IHTMLElementCollection) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are not served, so the collection works only through its typed get_length and item.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_length(LONG* p) override
    {
        *p = (LONG)sizes_.size();
        return S_OK;
    }
    STDMETHODIMP item(VARIANT name, VARIANT, IDispatch** p) override
    {
        *p = nullptr;
        // Takes a zero-based VT_I4 index. With four images, 3 gives the last one and 4 gives
        // E_INVALIDARG, with the out pointer already null.
        if (name.vt != VT_I4 || name.lVal < 0 || name.lVal >= (LONG)sizes_.size())
            return E_INVALIDARG;
        *p = new FakeImage(sizes_[name.lVal]);
        return S_OK;
    }
    STDMETHODIMP tags(VARIANT, IDispatch**) override { return E_NOTIMPL; }

private:
    std::vector<const char*> sizes_;
    ULONG refs_ = 1;
};

// What a ServingDocument answers in place of the page. The defaults describe a page without
// images, file size or referrer, in document mode 8. The strings are borrowed and have to outlive
// the document.
struct Served {
    std::vector<const char*> images;
    const char* fileSize = nullptr;  // null: not served
    // Empty gives no referrer row in the list.
    const char* referrer = "";
    const char* mimeType = "HTML Document";
    const char* protocol = "HyperText Transfer Protocol";
    // False makes QueryInterface refuse IHTMLDocument6, so documentMode cannot be read at all and
    // the tab has to use its fallback.
    bool hasDocumentMode = true;
    int documentMode = 8;
};

// Wraps a loaded page's document: a few typed getters answer from served_, and the rest is passed
// to the page. It has two interface bases with one reference count, so a pointer to either keeps
// the whole object alive.
class ServingDocument final : public IHTMLDocument2, public IHTMLDocument6 {
public:
    ServingDocument(IHTMLDocument2* page, Served served) : page_(page), served_(std::move(served))
    {
        // Holds its own reference on the page until the destructor, so the caller's may go
        // earlier.
        page_->AddRef();
    }
    ~ServingDocument() { page_->Release(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // With two bases, a plain conversion to IUnknown would be ambiguous. These ids always take
        // the IHTMLDocument2 side, which also keeps the IUnknown pointer the same on every
        // request, as COM demands.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDocument ||
            riid == IID_IHTMLDocument2)
            *ppv = static_cast<IHTMLDocument2*>(this);
        else if (riid == IID_IHTMLDocument6 && served_.hasDocumentMode)
            *ppv = static_cast<IHTMLDocument6*>(this);
        else if (riid == IID_IHTMLDocument6)
            return *ppv = nullptr, E_NOINTERFACE;
        else
            return page_->QueryInterface(riid, ppv);
        // Reached only for the wrapper's own interfaces. For the ones passed on, the page has
        // already counted a reference on itself, and the pointer returned is the page's, not the
        // wrapper's.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return page_->GetTypeInfoCount(n); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return page_->GetTypeInfo(i, l, t); }
    // Calls by name go to the page and do not see served_; only the typed getters below do.
    STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override
    {
        return page_->GetIDsOfNames(r, n, c, l, d);
    }
    STDMETHODIMP Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                        UINT* u) override
    {
        return page_->Invoke(d, r, l, f, p, v, e, u);
    }

    // The page's own.
    STDMETHODIMP get_all(IHTMLElementCollection** p) override { return page_->get_all(p); }
    STDMETHODIMP get_body(IHTMLElement** p) override { return page_->get_body(p); }
    STDMETHODIMP get_title(BSTR* p) override { return page_->get_title(p); }
    STDMETHODIMP get_styleSheets(IHTMLStyleSheetsCollection** p) override { return page_->get_styleSheets(p); }
    STDMETHODIMP get_nameProp(BSTR* p) override { return page_->get_nameProp(p); }
    STDMETHODIMP get_readyState(BSTR* p) override { return page_->get_readyState(p); }
    STDMETHODIMP get_frames(IHTMLFramesCollection2** p) override { return page_->get_frames(p); }
    STDMETHODIMP get_URL(BSTR* p) override { return page_->get_URL(p); }
    STDMETHODIMP get_charset(BSTR* p) override { return page_->get_charset(p); }
    STDMETHODIMP elementFromPoint(LONG x, LONG y, IHTMLElement** e) override
    {
        return page_->elementFromPoint(x, y, e);
    }
    STDMETHODIMP get_parentWindow(IHTMLWindow2** p) override { return page_->get_parentWindow(p); }

    // Served here.
    STDMETHODIMP get_images(IHTMLElementCollection** p) override
    {
        *p = new FakeImages(served_.images);
        return S_OK;
    }
    // Without a file size the call fails, which is a different answer from success with an empty
    // string.
    STDMETHODIMP get_fileSize(BSTR* p) override { return served_.fileSize ? Text(p, served_.fileSize) : E_FAIL; }
    STDMETHODIMP get_referrer(BSTR* p) override { return Text(p, served_.referrer); }
    STDMETHODIMP get_mimeType(BSTR* p) override { return Text(p, served_.mimeType); }
    STDMETHODIMP get_protocol(BSTR* p) override { return Text(p, served_.protocol); }
    STDMETHODIMP get_documentMode(VARIANT* p) override
    {
        p->vt = VT_I4;
        p->lVal = served_.documentMode;
        return S_OK;
    }

private:
    // Makes a new BSTR per call, which the caller frees.
    static HRESULT Text(BSTR* p, const char* text)
    {
        *p = Bstr(text);
        return S_OK;
    }
    // A raw pointer with its reference counted by hand in the constructor and destructor.
    IHTMLDocument2* page_;
    Served served_;
    ULONG refs_ = 1;
};

// ---------------------------------------------------------------------------

// The Info tab with the rows of a given document.
class CProbeInfo : public CTabInfo {
    // The bar creates its tabs from the runtime class in its table, so a replacement class needs
    // dynamic creation. The class adds nothing but public access to ShowDocument, which lets a
    // test choose the document.
    DECLARE_DYNCREATE(CProbeInfo)
public:
    using CTabInfo::ShowDocument;
};
IMPLEMENT_DYNCREATE(CProbeInfo, CTabInfo)

class CTestBar : public CInfoBarDialog {
public:
    // Replaces the class in the table's Info entry. It works only before Create, which makes the
    // tabs.
    void UseProbeInfoTab() { m_tabTable[5].tabClass = RUNTIME_CLASS(CProbeInfo); }
};

// What the component manager does with the browser's events.
class Forwarder final : public CWebBrowserEventsListener {
public:
    explicit Forwarder(IWebBrowser2* browser) : CWebBrowserEventsListener(browser) {}
    // Null until OpenBar has created the bar and again from the start of TearDown. In between,
    // events go to the bar; otherwise they are answered with S_OK and dropped.
    CInfoBarDialog* bar = nullptr;
    HRESULT OnBrowserEvent(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result,
                           EXCEPINFO* info, UINT* err) override
    {
        return bar ? bar->GetEventManager()->OnBrowserEvent(id, riid, lcid, flags, dp, result, info, err) : S_OK;
    }
};

// One row of the Info list: first column, icon, second column. The value stays text, as sizes and
// times are shown as text too.
struct Row {
    std::string text;
    int image;
    std::string value;
    bool operator==(const Row& o) const { return text == o.text && image == o.image && value == o.value; }
};

// Used by gtest to print rows when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.text << ", " << row.image << ", " << row.value << "}";
}

// Two images, and a style sheet, script and frame that SetUp writes beside the page; it does not
// write the images. The text is ASCII, so its length in bytes is the file size the tests expect.
const char kRichPage[] =
    "<!DOCTYPE html><html><head><title>Rich page</title>"
    "<link rel=\"stylesheet\" href=\"rich.css\"><script src=\"rich.js\"></script></head>"
    "<body><h1>Facts</h1><img src=\"a.png\" width=\"10\" height=\"10\"><img src=\"b.png\">"
    "<a href=\"other.html\">other</a> <a href=\"#top\">top</a>"
    "<script>var n = 1;</script><iframe id=\"frame\" src=\"inner.html\"></iframe></body></html>";

// Fixture for a browser with the bar next to it. OpenBrowser makes the browser and its Forwarder,
// OpenBar makes the bar and connects it, Load navigates, and Rows reads the list back from the
// Info tab. The order matters: a page loaded before OpenBar sends its events to no one, which one
// test uses on purpose.
class InfoTab : public testing::Test {
protected:
    static void SetUpTestSuite() { bartest::FreshPageFolder(); }

    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Set before a browser exists. The expected "Standards mode IE8" for a page with a doctype
        // depends on it.
        SetEmulatedIEVersion(5);  // 8.0
        WritePage("rich.css", "h1 { color: red }");
        WritePage("rich.js", "var loaded = true;");
        WritePage("inner.html", "<html><body><p>inner</p></body></html>");
        // Written anew for each test, because the reload test overwrites rich.html.
        richUrl = WritePage("rich.html", kRichPage);
    }
    void TearDown() override
    {
        // Disconnected first, so events sent while things are shut down, such as those from Quit,
        // do not reach a bar that is gone.
        if (forwarder)
            forwarder->bar = nullptr;
        if (bar)
            bar->Destroy();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        // The documents handed out by Doc are let go before the browser that owns them quits.
        for (IUnknown* u : held)
            u->Release();
        if (browser) {
            browser->Quit();
            browser->Release();
        }
        // Kept until after the browser's release, since it is the listener for that browser's
        // events.
        if (forwarder)
            forwarder->Release();
        if (browserParent)
            DestroyWindow(browserParent);
        CoUninitialize();
    }

    void OpenBrowser()
    {
        browserParent = CreateWindowExW(0, u"Static", u"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 600,
                                        500, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(browserParent);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(browserParent, 0, &browser));
        // The browser's own tab window is sized to the parent and shown, so the page is laid out
        // at a real size.
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 600, 500, TRUE);
        ShowWindow(tab, SW_SHOW);
        forwarder = new Forwarder(browser);
    }
    // The bar beside the browser; the browser's events reach it from now on.
    void OpenBar(bool probe = false)
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 720, 50, 320, 400,
                                  NULL, NULL));
        bar = new CTestBar;
        // Has to come before Create, as the table is read there.
        if (probe)
            bar->UseProbeInfoTab();
        bar->SetBrowser(browser);
        ASSERT_TRUE(bar->Create(CInfoBarDialog::IDD, &host));
        bar->MoveWindow(0, 0, 320, 400);
        bar->ShowWindow(SW_SHOW);
        // Connected last, when the bar has its tabs and can take events.
        forwarder->bar = bar;
    }
    void Open(bool probe = false)
    {
        OpenBrowser();
        OpenBar(probe);
    }
    static bool Complete(IWebBrowser2* browser)
    {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        // If the call fails, state keeps its initial value and the page counts as not complete.
        browser->get_ReadyState(&state);
        return state == READYSTATE_COMPLETE;
    }
    void Load(const std::string& url)
    {
        BSTR u = Bstr(url);
        ASSERT_EQ(S_OK, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
        // Navigation goes on after Navigate returns and needs this thread's messages, hence the
        // pumping wait of up to 10 seconds.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return Complete(browser); }, 10000));
        Pump();
    }
    // Until the load-finished stamp has reached the list.
    void WaitForRenderingRow()
    {
        // The finishing stamp can come after the browser reports completion, so the list itself is
        // polled, for up to 5 seconds.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return Has("Rendering Page Time"); }, 5000));
        Pump();
    }
    // The current page's document, or null if there is none. The reference goes into held and is
    // released in TearDown, so callers use the pointer freely and must not release it.
    IHTMLDocument2* Doc()
    {
        IDispatch* d = nullptr;
        IHTMLDocument2* doc = nullptr;
        if (SUCCEEDED(browser->get_Document(&d)) && d) {
            d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
            d->Release();
        }
        if (doc)
            held.push_back(doc);
        return doc;
    }
    // Tab 3 of the bar, although its entry in the tab table is 5. The cast is unchecked; the first
    // test verifies the class.
    CTabInfo* Info() { return static_cast<CTabInfo*>(bar->GetTab(3)); }
    // Reads the list afresh on each call, so a result is a snapshot that later events do not
    // change.
    std::vector<Row> Rows()
    {
        CListPageInfo& list = Info()->GetList();
        std::vector<Row> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            list.GetItem(&item);
            rows.push_back({Utf8(list.GetItemText(i, 0)), item.iImage, Utf8(list.GetItemText(i, 1))});
        }
        return rows;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const Row& row : Rows())
            texts.push_back(row.text);
        return texts;
    }
    bool Has(const std::string& text)
    {
        for (const Row& row : Rows())
            if (row.text == text)
                return true;
        return false;
    }
    // Takes the first row with this text. "(no row)" keeps an absent row apart from one with an
    // empty value.
    std::string Value(const std::string& text)
    {
        for (const Row& row : Rows())
            if (row.text == text)
                return row.value;
        return "(no row)";
    }
    // Calls a getter given as a member pointer, so expectations come from the same document the
    // tab read. A null BSTR counts as empty text.
    std::string DocText(HRESULT (STDMETHODCALLTYPE IHTMLDocument2::*get)(BSTR*))
    {
        BSTR b = nullptr;
        EXPECT_EQ(S_OK, (Doc()->*get)(&b));
        std::string text = b ? kestrel::ToUtf8(b) : std::string();
        SysFreeString(b);
        return text;
    }
    // The rows the probe tab shows for the page with what `served` adds.
    std::vector<Row> RowsServing(const Served& served)
    {
        // Starts with one reference, given back right after ShowDocument. If the tab keeps the
        // document, its own reference has to keep it alive. The list then holds the new rows in
        // place of the earlier ones.
        auto* doc = new ServingDocument(Doc(), served);
        static_cast<CProbeInfo*>(Info())->ShowDocument(doc);
        doc->Release();
        return Rows();
    }
    static bool IsNumber(const std::string& text)
    {
        // Digits only: an empty text, a sign or a unit fails.
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    }

    HWND browserParent = nullptr;
    IWebBrowser2* browser = nullptr;
    Forwarder* forwarder = nullptr;
    CWnd host;
    CTestBar* bar = nullptr;
    // References taken by Doc, released together in TearDown.
    std::vector<IUnknown*> held;
    std::string richUrl;
};

// ---------------------------------------------------------------------------

TEST_F(InfoTab, TheListHasItsColumnsStylesImagesAndFillsTheTabBelowTheToolbar)
{
    Open();
    CTabInfo* info = Info();
    ASSERT_TRUE(info && info->IsKindOf(RUNTIME_CLASS(CTabInfo)));
    EXPECT_EQ(info->GetDialogId(), 220u);
    EXPECT_EQ(info->GetToolbar().GetDlgCtrlID(), 115);
    CListPageInfo& list = info->GetList();
    ASSERT_TRUE(list.GetSafeHwnd());
    EXPECT_EQ(list.GetDlgCtrlID(), 224);
    const DWORD styles = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    // Masked, so further extended styles on the list do not fail the test.
    EXPECT_EQ(list.GetExtendedStyle() & styles, styles);

    const char* headings[] = {"Information", "Value"};
    for (int i = 0; i < 2; ++i) {
        WCHAR text[64] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(list.GetColumn(i, &column));
        EXPECT_EQ(kestrel::ToUtf8(text), headings[i]);
        EXPECT_EQ(column.fmt & 0x3, LVCFMT_LEFT);  // the justification bits
    }
    EXPECT_EQ(list.GetColumnWidth(0), 80);

    // Looked at through a wrapper of our own: the class library keeps its
    // temporary ones for the thread's life.
    CImageList images;
    ASSERT_TRUE(images.Attach((HIMAGELIST)list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL)));
    EXPECT_EQ(images.GetImageCount(), 12);
    int cx = 0, cy = 0;
    images.GetIconSize(&cx, &cy);
    // Has to happen before images goes out of scope: the CImageList destructor would otherwise
    // destroy the list's own icons.
    images.Detach();
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    HMODULE uxtheme = ::LoadLibraryW(u"uxtheme.dll");
    ASSERT_TRUE(uxtheme);
    // An export of this platform's uxtheme that reads a window's theme name back. It fills the
    // buffer and must answer more than 0; the text is copied out, so it remains after the library
    // is freed.
    auto windowTheme =
        reinterpret_cast<int (*)(HWND, LPWSTR, int)>(::GetProcAddress(uxtheme, "kestrel_uxtheme_WindowTheme"));
    ASSERT_TRUE(windowTheme);
    WCHAR theme[32] = {};
    EXPECT_GT(windowTheme(list.GetSafeHwnd(), theme, 32), 0);
    ::FreeLibrary(uxtheme);
    EXPECT_EQ(kestrel::ToUtf8(theme), "explorer");

    CRect client, rect;
    info->GetClientRect(&client);
    list.GetWindowRect(&rect);
    info->ScreenToClient(&rect);
    // The toolbar takes the top 26 pixels; the list fills the rest to the right and bottom edges.
    // Its rectangle was turned from screen into client coordinates first.
    EXPECT_EQ(rect, CRect(0, 26, client.right, client.bottom));
}

TEST_F(InfoTab, AfterTheLoadEventsTheRowsShowThePagesFacts)
{
    Open();
    Load(richUrl);
    WaitForRenderingRow();
    std::vector<Row> rows = Rows();
    // A page from a file has no referrer.
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Main page URL", "Page title", "Main page Size",
                                                 "# inline images (<img> tags only)",
                                                 "Size inline images (<img> tags only)", "Download time",
                                                 "Rendering Page Time", "Page charset", "Mime Type", "Protocol",
                                                 "Display mode"}));
    EXPECT_EQ(rows[0], (Row{"Main page URL", 0, DocText(&IHTMLDocument2::get_URL)}));
    EXPECT_EQ(rows[1], (Row{"Page title", 4, "Rich page"}));
    // sizeof counts the literal's closing NUL, which is not in the file, hence the minus 1.
    EXPECT_EQ(rows[2].value, std::to_string(sizeof(kRichPage) - 1));
    EXPECT_EQ(rows[5].image, 8);
    // The measured times differ from run to run, so only their form is checked.
    EXPECT_TRUE(IsNumber(rows[5].value)) << rows[5].value;
    EXPECT_EQ(rows[6].image, 11);
    EXPECT_TRUE(IsNumber(rows[6].value)) << rows[6].value;
    EXPECT_EQ(rows[7], (Row{"Page charset", 1, DocText(&IHTMLDocument2::get_charset)}));
    EXPECT_EQ(rows[8].value, "HTML Document");
    EXPECT_EQ(rows[9].value, "File Protocol");
    EXPECT_EQ(rows[10], (Row{"Display mode", 10, "Standards mode IE8"}));

    // Showing the bar fills the list again from the same page.
    Info()->GetList().DeleteAllItems();
    // The list was just emptied, so the rows can only come from this call. Comparing them with the
    // earlier ones includes both times, which shows that the measurements survive a refill.
    EXPECT_TRUE(bar->ShowTabs());
    EXPECT_EQ(Rows(), rows);
}

TEST_F(InfoTab, BeforeAnyLoadEventTheTimeRowsAreMissing)
{
    OpenBrowser();
    // The page loads while the Forwarder has no bar, so the tab hears neither the start nor the
    // end of the load.
    Load(richUrl);
    OpenBar();  // the page loaded before the bar was there
    // Creating the bar alone lists nothing; ShowTabs does.
    EXPECT_EQ(Info()->GetList().GetItemCount(), 0);
    ASSERT_TRUE(bar->ShowTabs());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Main page URL", "Page title", "Main page Size",
                                                 "# inline images (<img> tags only)",
                                                 "Size inline images (<img> tags only)", "Page charset", "Mime Type",
                                                 "Protocol", "Display mode"}));

    // A load end without its start measures nothing either.
    Info()->OnDocumentLoaded(nullptr, nullptr);
    EXPECT_FALSE(Has("Download time"));
    // The finish alone is enough for the rendering row, but the download row still needs a start
    // that did not happen.
    Info()->OnLoadFinished(1);
    EXPECT_TRUE(Has("Rendering Page Time"));
    EXPECT_FALSE(Has("Download time"));
}

TEST_F(InfoTab, AReloadRefreshesTheRowsAndTimesTheDownloadFromTheRefresh)
{
    Open();
    Load(richUrl);
    WaitForRenderingRow();
    ASSERT_EQ(Value("Page title"), "Rich page");

    // The page changes on disk while it is shown; a while passes before the reload.
    std::string changed = "<html><head><title>Changed</title></head><body>now quirks</body></html>";
    WritePage("rich.html", changed);
    // The pause makes a wrong starting point visible: a download timed from the first navigation
    // would include these 400 ms and exceed the limit below.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    auto refreshed = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, browser->Refresh());
    // Completion alone will not do, because the old page may still count as complete just after
    // Refresh. The new title shows that the changed file has been read.
    ASSERT_TRUE(
        kestrel::browser::PumpMessagesUntil([&] { return Complete(browser) && Value("Page title") == "Changed"; },
                                            10000));
    long sinceRefresh = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - refreshed).count());
    WaitForRenderingRow();
    EXPECT_EQ(Value("Main page Size"), std::to_string(changed.size()));
    // The new text has no doctype, so the mode changes along with the size.
    EXPECT_EQ(Value("Display mode"), "Quirks mode IE5");
    // Timed from the refresh, not from the first navigation 400 ms before it
    // (the slack covers the tick count's granularity).
    std::string download = Value("Download time");
    ASSERT_TRUE(IsNumber(download)) << download;
    EXPECT_LE(std::stoi(download), sinceRefresh + 50);
}

TEST_F(InfoTab, TheDisplayModeFollowsThePagesRenderingMode)
{
    Open();
    // Under the emulated version 8, no doctype gives mode 5, a doctype gives 8, and the
    // compatibility tag lowers a doctype page to 7.
    struct Case {
        const char* page;
        const char* mode;
    } cases[] = {
        {"<html><body>no doctype</body></html>", "Quirks mode IE5"},
        {"<!DOCTYPE html><html><body>standards</body></html>", "Standards mode IE8"},
        {"<!DOCTYPE html><html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=7\"></head>"
         "<body>seven</body></html>",
         "Strict mode IE7"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A file of its own per case, mode0.html to mode2.html, so each load is a navigation to a
        // new address.
        Load(WritePage("mode" + std::to_string(n++) + ".html", c.page));
        EXPECT_EQ(Value("Display mode"), c.mode);
    }
}

TEST_F(InfoTab, DocumentModesTheStandInCannotGiveAndTheCompatModeFallback)
{
    Open(true);
    std::string quirks = WritePage("quirks.html", "<html><body>q</body></html>");
    std::string standards = WritePage("standards.html", "<!DOCTYPE html><html><body>s</body></html>");
    // The page decides the compatMode and the other two fields the documentMode. With 6, which has
    // no text of its own, the quirks page gives IE5 and the standards page IE6.
    struct Case {
        const std::string* page;
        bool hasDocumentMode;
        int documentMode;
        const char* mode;
    } cases[] = {
        {&standards, true, 0, "Standard mode IE6"},
        {&standards, true, 9, "Standards mode IE9"},
        {&standards, true, 10, "Standards mode IE10"},
        {&standards, true, 11, "Standards mode IE11"},
        // Another number, or none, leaves it to the compatMode.
        {&quirks, true, 6, "Quirks mode IE5"},
        {&standards, true, 6, "Standard mode IE6"},
        {&standards, false, 0, "Standard mode IE6"},
    };
    for (const Case& c : cases) {
        // The mode text alone would not identify a case, since several expect "Standard mode IE6".
        SCOPED_TRACE(std::string(c.mode) + " from " + std::to_string(c.documentMode));
        // The wrapper does not serve compatMode itself, so the fallback reads it from the page
        // loaded here.
        Load(*c.page);
        Served served;
        served.hasDocumentMode = c.hasDocumentMode;
        served.documentMode = c.documentMode;
        std::vector<Row> rows = RowsServing(served);
        ASSERT_FALSE(rows.empty());
        // The display mode is the last row, whichever optional rows come before it.
        EXPECT_EQ(rows.back(), (Row{"Display mode", 10, c.mode}));
    }
}

TEST_F(InfoTab, EveryRowInItsOrderWhenTheDocumentServesAllItsProperties)
{
    Open(true);
    Load(richUrl);
    // Both time rows belong to the twelve expected below, so the load must have been stamped
    // first.
    WaitForRenderingRow();
    Served served;
    // Unreadable and non-numeric sizes add nothing.
    served.images = {"1200", nullptr, "many", "300"};
    served.fileSize = "4321";
    served.referrer = "http://example.test/from.html";
    std::vector<Row> rows = RowsServing(served);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (Row{"Main page URL", 0, DocText(&IHTMLDocument2::get_URL)}));
    EXPECT_EQ(rows[1], (Row{"Page title", 4, "Rich page"}));
    EXPECT_EQ(rows[2], (Row{"Main page Size", 5, "4321"}));
    EXPECT_EQ(rows[3], (Row{"# inline images (<img> tags only)", 6, "4"}));
    // 1200 + 300 = 1500. The other two images still count in the 4 of the row above.
    EXPECT_EQ(rows[4], (Row{"Size inline images (<img> tags only)", 7, "1500"}));
    EXPECT_EQ(rows[5].text, "Download time");
    EXPECT_EQ(rows[5].image, 8);
    EXPECT_EQ(rows[6].text, "Rendering Page Time");
    EXPECT_EQ(rows[6].image, 11);
    EXPECT_EQ(rows[7], (Row{"Referrer", 9, "http://example.test/from.html"}));
    EXPECT_EQ(rows[8], (Row{"Page charset", 1, DocText(&IHTMLDocument2::get_charset)}));
    EXPECT_EQ(rows[9], (Row{"Mime Type", 2, "HTML Document"}));
    EXPECT_EQ(rows[10], (Row{"Protocol", 3, "HyperText Transfer Protocol"}));
    EXPECT_EQ(rows[11], (Row{"Display mode", 10, "Standards mode IE8"}));

    // No images gives 0 twice; an empty referrer gives no row.
    served.images = {};
    served.referrer = "";
    rows = RowsServing(served);
    // The referrer row is gone, which leaves 11 and moves the charset from place 8 to 7. The time
    // rows stay, as they come from the load and not from the document.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[3], (Row{"# inline images (<img> tags only)", 6, "0"}));
    EXPECT_EQ(rows[4], (Row{"Size inline images (<img> tags only)", 7, "0"}));
    EXPECT_EQ(rows[7].text, "Page charset");
}

TEST_F(InfoTab, TheFocusGoesToTheListAndTabLeavesIt)
{
    Open();
    CTabInfo* info = Info();
    // The Info tab must be the active one. The focus then starts on the tab control, outside the
    // list, so HasFocusIO has a "no" to give first.
    bar->GetTabCtrl().SetActiveTab(3);
    bar->GetTabCtrl().SetFocus();
    EXPECT_EQ(info->HasFocusIO(), S_FALSE);
    EXPECT_EQ(info->UIActivateIO(TRUE, nullptr), S_OK);
    // Comparing pointers works because the list is a permanent window object, so GetFocus returns
    // that same object.
    EXPECT_EQ(CWnd::GetFocus(), &info->GetList());
    EXPECT_EQ(info->HasFocusIO(), S_OK);

    MSG tabKey{};
    // The message is built by hand and passed straight to the tab, so the result does not depend
    // on the keyboard or the queue.
    tabKey.hwnd = info->GetList().GetSafeHwnd();
    tabKey.message = WM_KEYDOWN;
    tabKey.wParam = VK_TAB;
    MSG downKey = tabKey;
    downKey.wParam = VK_DOWN;
    // S_FALSE leaves Tab unhandled, so the focus can move on out of the list. The arrow key is
    // taken by the list and gives S_OK.
    EXPECT_EQ(info->TranslateAcceleratorIO(&tabKey), S_FALSE);
    EXPECT_EQ(info->TranslateAcceleratorIO(&downKey), S_OK);

    // Elsewhere, Tab is the tab's to dispatch.
    bar->GetTabCtrl().SetFocus();
    EXPECT_EQ(info->HasFocusIO(), S_FALSE);
    // The same message as before, still addressed to the list. Only the focus has changed, so the
    // answer depends on the focus and not on the message's window.
    EXPECT_EQ(info->TranslateAcceleratorIO(&tabKey), S_OK);
}

}  // namespace
