// The bar dialog and the tab base on pages loaded by the browser stand-in:
// the tabs it makes, the events it fans out, the focus hand-over, the zoom,
// the highlight, the element picker and the options menu.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <afxcontrolbars.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>

#include <kestrel/browser.h>
#include <kestrel/responder.h>
#include <kestrel/utf.h>

#include "BarTabs.h"
#include "BarTesting.h"
#include "BrowserObjects.h"
#include "Harness.h"
#include "HighlightElementWnd.h"
#include "InfoBarDialog.h"
#include "InfoBarTab.h"
#include "TabInfo.h"
#include "Utilities.h"

namespace {

using bartest::Pump;
using bartest::WritePage;

// A null pointer gives an empty string, so a log line can be built from any path that arrives.
std::string Utf8(LPCWSTR text) { return text ? kestrel::ToUtf8(text) : std::string(); }

// What the tabs hear, as "<index> <call>", and whether the browser's event
// call was still running.
std::vector<std::string> g_log;
// A depth and not a flag: Forwarder raises it before the bar sees an event and lowers it
// afterwards, so with nested events it stays above zero until the outermost one returns.
int g_insideEvent = 0;

// Puts the same recording overrides on top of any tab class. They do not call the base class, so
// the tab's own handling of these calls does not run; what remains is a line in g_log or an entry
// in `calls`.
template <class Base>
class Recording : public Base {
public:
    // S_FALSE declines the focus. A test sets S_OK to play a tab that takes it.
    HRESULT uiActivateAnswer = S_FALSE;
    std::vector<std::string> calls;  // the focus operations

    void OnDocumentLoading(IDispatch*, LPCWSTR, LPCWSTR path) override { Log("Loading " + Utf8(path)); }
    void OnDocumentLoaded(IDispatch*, LPCWSTR) override { Log("Loaded"); }
    void OnFrameLoading(IDispatch*, LPCWSTR, LPCWSTR path) override { Log("FrameLoading " + Utf8(path)); }
    void OnFrameLoaded(IDispatch*, LPCWSTR) override { Log("FrameLoaded"); }
    void OnDocumentRefreshing(IDispatch*, LPCWSTR, LPCWSTR path) override { Log("Refreshing " + Utf8(path)); }
    void OnDocumentRefreshed() override { Log("Refreshed"); }
    // The suffix is added while Forwarder is still inside the bar's event handling. The expected
    // lists hold plain lines such as "0 Finished 1", so a call made directly from the event, and
    // not from the message queue, fails the comparison.
    void OnLoadFinished(int code) override
    {
        Log("Finished " + std::to_string(code) + (g_insideEvent ? " inside the event" : ""));
    }
    HRESULT UIActivateIO(BOOL activate, MSG*) override
    {
        calls.push_back(activate ? "UIActivate TRUE" : "UIActivate FALSE");
        return uiActivateAnswer;
    }
    // Declines the key, so the bar has to decide by itself what the key does next.
    HRESULT TranslateAcceleratorIO(MSG*) override
    {
        calls.push_back("Translate");
        return S_FALSE;
    }

private:
    // `this->` is needed because GetIndex belongs to a base that depends on the template
    // parameter. The index in front shows which tab was called and in what order.
    void Log(const std::string& line) { g_log.push_back(std::to_string(this->GetIndex()) + " " + line); }
};

class CRecDOM : public Recording<CTabDOM> {
    DECLARE_DYNCREATE(CRecDOM)
};
class CRecHTTP : public Recording<CTabHTTP> {
    DECLARE_DYNCREATE(CRecHTTP)
};
class CRecScript : public Recording<CTabScript> {
    DECLARE_DYNCREATE(CRecScript)
};
class CRecInfo : public Recording<CTabInfo> {
    DECLARE_DYNCREATE(CRecInfo)
};
// The second argument is the tab class and not Recording, because the template has no runtime
// class of its own. A recording tab is therefore still a kind of CTabDOM to IsKindOf.
IMPLEMENT_DYNCREATE(CRecDOM, CTabDOM)
IMPLEMENT_DYNCREATE(CRecHTTP, CTabHTTP)
IMPLEMENT_DYNCREATE(CRecScript, CTabScript)
IMPLEMENT_DYNCREATE(CRecInfo, CTabInfo)

class CTestBar : public CInfoBarDialog {
public:
    // The enabled rows make recording tabs instead.
    void UseRecordingTabs()
    {
        // These are table rows, not tab indexes. Rows 1 and 4 are disabled and get no tab, so row
        // 2 becomes tab 1, row 3 tab 2 and row 5 tab 3.
        m_tabTable[0].tabClass = RUNTIME_CLASS(CRecDOM);
        m_tabTable[2].tabClass = RUNTIME_CLASS(CRecHTTP);
        m_tabTable[3].tabClass = RUNTIME_CLASS(CRecScript);
        m_tabTable[5].tabClass = RUNTIME_CLASS(CRecInfo);
    }
};

// The component manager of the browser, as far as the bar asks it.
class FakeManager : public IKSTComponentManager2 {
public:
    // What the options menu is told about the bar's place. A test sets it; SetUILocation does not
    // change it.
    int location = KST_UILOCATION_VERTICAL;
    std::vector<int> locationsSet;
    std::vector<BOOL> focusChanges;

    STDMETHODIMP IsVisible(bool* visible) override
    {
        *visible = true;
        return S_OK;
    }
    STDMETHODIMP Show() override { return S_OK; }
    STDMETHODIMP Hide() override { return S_OK; }
    STDMETHODIMP Toggle() override { return S_OK; }
    STDMETHODIMP GetUILocation(int* value) override
    {
        *value = location;
        return S_OK;
    }
    STDMETHODIMP GetSavedUILocation(int* value) override { return GetUILocation(value); }
    // Records the request and leaves `location` alone, so a test can tell the place the bar asked
    // for from the place it was told.
    STDMETHODIMP SetUILocation(int value) override
    {
        locationsSet.push_back(value);
        return S_OK;
    }
    STDMETHODIMP AttachHost(int, IKSTComponentHost*, IKSTComponentObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DetachHost(IKSTComponentHost*) override { return E_NOTIMPL; }
    STDMETHODIMP ViewSource() override { return E_NOTIMPL; }
    STDMETHODIMP QueryExtension() override { return E_NOINTERFACE; }
    STDMETHODIMP NotifyFocusChange(BOOL focus) override
    {
        focusChanges.push_back(focus);
        return S_OK;
    }
};

// What the component manager does with the browser's events: hands them to
// the bar's event manager.
class Forwarder final : public CWebBrowserEventsListener {
public:
    explicit Forwarder(IWebBrowser2* browser) : CWebBrowserEventsListener(browser) {}
    // Null until Open has finished and again from the start of TearDown. Events that come in
    // between these states are answered with S_OK and go nowhere, so the bar gets none while it is
    // being made or destroyed.
    CInfoBarDialog* bar = nullptr;
    HRESULT OnBrowserEvent(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result,
                           EXCEPINFO* info, UINT* err) override
    {
        if (!bar)
            return S_OK;
        // The count has to enclose the whole call, since the recording tabs look at it from
        // within.
        ++g_insideEvent;
        HRESULT hr = bar->GetEventManager()->OnBrowserEvent(id, riid, lcid, flags, dp, result, info, err);
        --g_insideEvent;
        return hr;
    }
};

// With no margin the blocks stack from y 0: `top` covers 0 to 40, `outer` 40 to 100, and the
// nested strip the upper half of `outer`, 40 to 70. The free half, 70 to 100, is where a point
// hits `outer` directly. The frame follows below.
const char kPickerPage[] =
    "<html><body style=\"margin:0\">"
    "<div id=\"top\" style=\"height:40px\">top</div>"
    "<div id=\"outer\" style=\"height:60px\"><div id=\"__qv__kestrelstrip__zoom__\" style=\"height:30px\"></div></div>"
    "<iframe id=\"frame\" src=\"inner.html\" width=\"200\" height=\"100\"></iframe>"
    "</body></html>";
// The pad moves `deep` to y 30 to 60 of the frame's own page, so its centre is at 45 there. A
// lookup has to take off the frame's origin to reach it.
const char kInnerPage[] =
    "<html><body style=\"margin:0\"><div id=\"pad\" style=\"height:30px\"></div>"
    "<p id=\"deep\" style=\"margin:0;height:30px\">deep</p></body></html>";

// Holds one browser, one bar and one fake manager for each test. A test calls Open first, then
// Load if it needs a page. COM pointers that the helpers hand out are collected in `held` and
// released together in TearDown.
class BarDialog : public testing::Test {
protected:
    // One folder serves the whole suite. A page written again under the same name replaces the
    // earlier one.
    static void SetUpTestSuite() { bartest::FreshPageFolder(); }

    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        g_log.clear();
        SetEmulatedIEVersion(5);  // 8.0
        // Drops answers and records left by an earlier test, since the menu tests count the
        // records.
        kestrel::Responder::Instance().Clear();
        ComponentManagerFactory factory = [this](IWebBrowser2*) { return &manager; };
        InstallComponentManagerFactory(factory, TRUE);
        // The variable is filled again so that the second install does not depend on what the
        // first one left in it.
        factory = [this](IWebBrowser2*) { return &manager; };
        InstallComponentAliasFactory(factory, TRUE);
        WritePage("inner.html", kInnerPage);
        pickerUrl = WritePage("picker.html", kPickerPage);
    }
    // The order matters: events are cut off first, the bar goes while its browser still exists,
    // the collected page objects are released before the browser quits, and COM is closed last.
    // The null checks let it clean up after an Open that stopped halfway at a failed assertion.
    void TearDown() override
    {
        if (forwarder)
            forwarder->bar = nullptr;
        if (bar)
            bar->Destroy();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        for (IUnknown* u : held)
            u->Release();
        held.clear();
        if (browser) {
            browser->Quit();
            browser->Release();
        }
        if (forwarder)
            forwarder->Release();
        if (browserParent)
            DestroyWindow(browserParent);
        // The installed lambdas hold `this` and return the address of a member, so they must be
        // replaced before the fixture is gone.
        ComponentManagerFactory none;
        InstallComponentManagerFactory(none, TRUE);
        none = nullptr;
        InstallComponentAliasFactory(none, TRUE);
        CoUninitialize();
    }

    // The browser in a window of its own at (100, 50), with the bar beside it.
    void Open(bool recording = false)
    {
        browserParent = CreateWindowExW(0, u"Static", u"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 600,
                                        500, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(browserParent);
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(browserParent, 0, &browser));
        HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
        MoveWindow(tab, 0, 0, 600, 500, TRUE);
        ShowWindow(tab, SW_SHOW);
        // Made before the bar, with its `bar` pointer still null, so events that arrive during the
        // setup are dropped.
        forwarder = new Forwarder(browser);

        // The browser window spans x 100 to 700 and the host starts at 720. The bar thus does not
        // cover the page, and real mouse input at a page point reaches the page.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 720, 50, 320, 400,
                                  NULL, NULL));
        bar = new CTestBar;
        // The table has to be changed before Create, because the tabs exist once the dialog has
        // been made.
        if (recording)
            bar->UseRecordingTabs();
        bar->SetBrowser(browser);
        ASSERT_TRUE(bar->Create(CInfoBarDialog::IDD, &host));
        bar->MoveWindow(0, 0, 320, 400);
        bar->ShowWindow(SW_SHOW);
        // Last step: from here on the browser's events reach a bar that is complete.
        forwarder->bar = bar;
    }
    // Navigates and pumps messages until the page is complete. `frames` works as a switch: zero
    // waits for the top document alone, another value also waits until the element `frame` holds a
    // document with an element `deep`, as the picker page does.
    void Load(const std::string& url, size_t frames = 0)
    {
        BSTR u = SysAllocString(kestrel::ToUtf16(url).c_str());
        ASSERT_EQ(S_OK, browser->Navigate(u, nullptr, nullptr, nullptr, nullptr));
        SysFreeString(u);
        // The condition is tested again and again while messages are handled. Each round fetches
        // the objects anew, since the document may change during the load, and leaves its
        // references in `held`.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                IHTMLElement* frame = frames ? ById(Doc(), u"frame") : nullptr;
                IHTMLDocument2* inner = nullptr;
                // A frame can have a document before its content has arrived, so finding `deep` is
                // what counts as ready.
                bool framesReady = !frames || (frame && CInfoBarTab::GetFrameDocument(frame, &inner) &&
                                               ById(inner, u"deep"));
                if (inner)
                    held.push_back(inner);
                return state == READYSTATE_COMPLETE && framesReady;
            },
            10000));
        Pump();
    }
    // The result is borrowed: `held` owns the reference and callers must not release it. It is
    // null when the browser has no document or the document is not HTML.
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
    // Accepts a null document and returns null for it, so it can be chained onto Doc(). Like
    // Doc(), it returns a pointer that `held` owns.
    IHTMLElement* ById(IHTMLDocument2* doc, LPCWSTR id)
    {
        IHTMLDocument3* doc3 = nullptr;
        IHTMLElement* element = nullptr;
        if (doc && SUCCEEDED(doc->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3))) && doc3) {
            BSTR b = SysAllocString(id);
            doc3->getElementById(b, &element);
            SysFreeString(b);
            doc3->Release();
        }
        if (element)
            held.push_back(element);
        return element;
    }
    // Tells two cases apart: "(none)" means no element or a failed call, while an element without
    // an id gives an empty string. The reference stays with the caller.
    static std::string IdOf(IHTMLElement* element)
    {
        BSTR id = nullptr;
        if (!element || FAILED(element->get_id(&id)))
            return "(none)";
        std::string text = id ? kestrel::ToUtf8(id) : std::string();
        SysFreeString(id);
        return text;
    }
    // The left and top edges come from the tab's own origin calculation, the right and bottom
    // edges from the bounding rectangle. The element must not be null. For an element inside a
    // frame the result is relative to the frame's page, which is why a test adds the frame's
    // origin.
    static CRect ClientRect(IHTMLElement* element)
    {
        LONG l = 0, t = 0;
        CInfoBarTab::GetElementClientOrigin(element, l, t);
        IHTMLElement2* e2 = nullptr;
        IHTMLRect* r = nullptr;
        LONG right = 0, bottom = 0;
        element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&e2));
        e2->getBoundingClientRect(&r);
        r->get_right(&right);
        r->get_bottom(&bottom);
        r->Release();
        e2->Release();
        return CRect(l, t, right, bottom);
    }
    // The screen point over the middle of an element of the top document at
    // the page's zoom; `offset` moves it, for an element inside a frame.
    CPoint ScreenPointOf(IHTMLElement* element, int zoom = 100, CPoint offset = CPoint(0, 0))
    {
        RECT page{};
        EXPECT_TRUE(GetDocumentScreenRect(page, browser));
        // The offset is in page pixels and is added before the zoom is applied.
        CPoint c = ClientRect(element).CenterPoint() + offset;
        // The zoom scales the distance from the page's corner and not the corner itself. For
        // `outer` with offset 20 at zoom 200, y is 70 + 20 = 90 in the page, so the point lies 180
        // below page.top.
        return CPoint(page.left + MulDiv(c.x, zoom, 100), page.top + MulDiv(c.y, zoom, 100));
    }
    // Goes the way a host does: from the document to its client site, and from there to the
    // command target that takes the optical zoom in percent as a VT_I4.
    void SetPageZoom(int zoom)
    {
        IOleObject* object = nullptr;
        IOleClientSite* site = nullptr;
        IOleCommandTarget* target = nullptr;
        ASSERT_EQ(S_OK, Doc()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
        ASSERT_EQ(S_OK, object->GetClientSite(&site));
        ASSERT_EQ(S_OK, site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)));
        VARIANT in;
        VariantInit(&in);
        in.vt = VT_I4;
        in.lVal = zoom;
        EXPECT_EQ(S_OK, target->Exec(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr));
        target->Release();
        site->Release();
        object->Release();
    }
    // The input carries no position, so it acts where the cursor is. Move the cursor first. The
    // pump afterwards delivers the message before the test goes on.
    static void Mouse(DWORD flags)
    {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
        Pump();
    }
    // A pressed key stays down until a second call with `up` set, which lets a test hold Shift
    // over several steps.
    static void Key(WORD vk, bool up)
    {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
        Pump();
    }
    // A real click on a toolbar button of the tab.
    static void ClickButton(CInfoBarTab* tab, int index)
    {
        CRect r;
        // The rectangle is in the toolbar's client coordinates and has to be converted for the
        // cursor. The index counts toolbar items: 0 is the options button and 2 the picker.
        tab->GetToolbar().GetItemRect(index, &r);
        CPoint at = r.CenterPoint();
        tab->GetToolbar().ClientToScreen(&at);
        ::SetCursorPos(at.x, at.y);
        // Lets the toolbar see the cursor arrive before the button goes down.
        Pump();
        Mouse(MOUSEEVENTF_LEFTDOWN);
        Mouse(MOUSEEVENTF_LEFTUP);
    }
    static void MoveTo(CPoint at)
    {
        ::SetCursorPos(at.x, at.y);
        Pump();
    }
    CTabDOM* Dom() { return bar->GetDOMTab(); }
    CInfoBarTab* Http() { return bar->GetTab(1); }
    BOOL PickerChecked(CInfoBarTab* tab) { return (tab->GetToolbar().GetButtonStyle(2) & TBBS_CHECKED) != 0; }

    FakeManager manager;
    HWND browserParent = nullptr;
    IWebBrowser2* browser = nullptr;
    Forwarder* forwarder = nullptr;
    CWnd host;
    CTestBar* bar = nullptr;
    // References the fixture owns. The same object may be in here many times, once for each
    // reference taken.
    std::vector<IUnknown*> held;
    std::string pickerUrl;
};

// ---------------------------------------------------------------------------
// The tabs and their events

TEST_F(BarDialog, ShowsTheFourEnabledTabsInTableOrder)
{
    Open();
    CMFCTabCtrl& tabs = bar->GetTabCtrl();
    EXPECT_EQ(tabs.GetDlgCtrlID(), CInfoBarDialog::IDC_TABCTRL);
    ASSERT_EQ(tabs.GetTabsNum(), 4);
    const char* titles[] = {"DOM", "HTTP(S)", "Script", "Info"};
    CRuntimeClass* classes[] = {RUNTIME_CLASS(CTabDOM), RUNTIME_CLASS(CTabHTTP), RUNTIME_CLASS(CTabScript),
                                RUNTIME_CLASS(CTabInfo)};
    const UINT templates[] = {217, 218, 219, 220};
    for (int i = 0; i < 4; ++i) {
        CString title;
        tabs.GetTabLabel(i, title);
        EXPECT_EQ(kestrel::ToUtf8((LPCWSTR)title), titles[i]);
        CInfoBarTab* tab = bar->GetTab(i);
        ASSERT_TRUE(tab);
        // Compares the exact class, so a tab of a derived class would not pass.
        EXPECT_EQ(tab->GetRuntimeClass(), classes[i]);
        EXPECT_EQ(tab->GetIndex(), i);
        EXPECT_EQ(tab->GetDialogId(), templates[i]);
        EXPECT_EQ(tabs.GetTabWnd(i), tab);
        EXPECT_EQ(tab->GetParent(), &tabs);
        // The parent is the tab control but the owner is the dialog. GetOwner falls back to the
        // parent when no owner is set, so this holds only if one was set explicitly.
        EXPECT_EQ(tab->GetOwner(), bar);
        CString section;
        // The section follows the tab index and not the table row: HTTP(S), from row 2, uses
        // "Tab1".
        section.Format(u"Tab%d", i);
        EXPECT_EQ(tab->GetSettingsSection(), section);
        // The toolbar strip with its two message buttons.
        EXPECT_EQ(tab->GetToolbar().GetItemID(0), (UINT)ID_KST_OPTIONS);
        EXPECT_EQ(tab->GetToolbar().GetItemID(2), (UINT)ID_KST_PICKER);
        EXPECT_TRUE(tab->GetToolbar().GetButton(2)->IsKindOf(RUNTIME_CLASS(CDropdownToolbarButton)));
    }
    EXPECT_FALSE(bar->GetTab(4));
    EXPECT_EQ(bar->GetDOMTab(), bar->GetTab(0));
    EXPECT_EQ(bar->GetActiveTab(), bar->GetTab(0));
    // The disabled rows keep their texts.
    EXPECT_EQ(kestrel::ToUtf8(bar->GetTabDesc(1).title), "Resources");
    // GetTabDesc counts table rows where GetTab counts tabs: row 1 is the disabled "Resources",
    // while tab 1 is HTTP(S).
    EXPECT_EQ(bar->GetTabDesc(1).enabled, 0);
    EXPECT_EQ(kestrel::ToUtf8(bar->GetTabDesc(4).tooltip), "Info: Page informations");

    // The tab control fills the dialog, and the toolbar the top 26 pixels of a tab.
    CRect client, tabsRect, toolbar;
    bar->GetClientRect(&client);
    tabs.GetWindowRect(&tabsRect);
    bar->ScreenToClient(&tabsRect);
    EXPECT_EQ(tabsRect, client);
    bar->GetTab(0)->GetToolbar().GetWindowRect(&toolbar);
    bar->GetTab(0)->ScreenToClient(&toolbar);
    EXPECT_EQ(toolbar.top, 0);
    EXPECT_EQ(toolbar.Height(), 26);
}

TEST_F(BarDialog, ATopDocumentLoadReachesEveryTabAndThenFinishesFromTheQueue)
{
    Open(true);
    Load(WritePage("plain.html", "<html><body><p>text</p></body></html>"));
    // Twelve lines are three calls for each of four tabs. Load returns when the page is complete,
    // but the Finished calls come through the message queue and may still be waiting then.
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([] { return g_log.size() >= 12; }, 5000));
    // Gives surplus calls a chance to arrive, so that the exact comparison below would notice
    // them.
    Pump();
    EXPECT_EQ(g_log, (std::vector<std::string>{"0 Loading 1.", "1 Loading 1.", "2 Loading 1.", "3 Loading 1.",
                                               "0 Loaded", "1 Loaded", "2 Loaded", "3 Loaded", "0 Finished 1",
                                               "1 Finished 1", "2 Finished 1", "3 Finished 1"}));
}

TEST_F(BarDialog, FrameLoadsAndReloadsReachEveryTabWithTheFramePath)
{
    Open(true);
    WritePage("left.html", "<p>left</p>");
    WritePage("right.html", "<p>right</p>");
    std::string next = WritePage("next.html", "<p>next</p>");
    Load(WritePage("set.html", "<html><frameset cols=\"50%,50%\"><frame src=\"left.html\">"
                               "<frame id=\"second\" src=\"right.html\"></frameset></html>"));
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([] { return g_log.size() >= 12; }, 5000));
    Pump();
    // The lines of the first load are not checked here; they would mix with those of the frame's
    // own navigation.
    g_log.clear();

    // The second frame goes to another page on its own.
    IWebBrowser2* frame = nullptr;
    // A frame element can be asked for a browser object of its own, and navigating that one leaves
    // the top document in place.
    IHTMLElement* element = ById(Doc(), u"second");
    ASSERT_TRUE(element);
    ASSERT_EQ(S_OK, element->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)));
    BSTR url = SysAllocString(kestrel::ToUtf16(next).c_str());
    ASSERT_EQ(S_OK, frame->Navigate(url, nullptr, nullptr, nullptr, nullptr));
    SysFreeString(url);
    frame->Release();
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([] { return g_log.size() >= 12; }, 5000));
    Pump();
    // The path "1.2." is the second frame below the top document "1.". The closing code is 2 for a
    // frame, where a top load gave 1.
    EXPECT_EQ(g_log, (std::vector<std::string>{"0 FrameLoading 1.2.", "1 FrameLoading 1.2.",
                                               "2 FrameLoading 1.2.", "3 FrameLoading 1.2.", "0 FrameLoaded",
                                               "1 FrameLoaded", "2 FrameLoaded", "3 FrameLoaded", "0 Finished 2",
                                               "1 Finished 2", "2 Finished 2", "3 Finished 2"}));

    g_log.clear();
    ASSERT_EQ(S_OK, browser->Refresh());
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil([] { return g_log.size() >= 12; }, 5000));
    Pump();
    // A refresh has its own pair of calls and the code 3, and the frames of the set add no lines
    // of their own.
    EXPECT_EQ(g_log, (std::vector<std::string>{"0 Refreshing 1.", "1 Refreshing 1.", "2 Refreshing 1.",
                                               "3 Refreshing 1.", "0 Refreshed", "1 Refreshed", "2 Refreshed",
                                               "3 Refreshed", "0 Finished 3", "1 Finished 3", "2 Finished 3",
                                               "3 Finished 3"}));
}

TEST_F(BarDialog, TheDeferredEventCarriesItsCodeToEveryTab)
{
    Open(true);
    for (WPARAM code : {1, 2, 3, 4})
        bar->PostMessage(WM_KST_DEFERREDEVENT, code);
    Pump();
    ASSERT_EQ(g_log.size(), 16u);
    EXPECT_EQ(g_log[4], "0 Finished 2");
    EXPECT_EQ(g_log[15], "3 Finished 4");
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(BarDialog, TabAndShiftTabMoveTheFocusBetweenTheBrowserAndTheTabs)
{
    Open(true);
    // The cast holds because Open(true) put CRecDOM into the first table row.
    auto* dom = static_cast<CRecDOM*>(bar->GetTab(0));
    CMFCTabCtrl& tabs = bar->GetTabCtrl();
    // Built by hand and passed straight to the bar; it does not go through the message queue.
    MSG tabKey{};
    tabKey.hwnd = bar->GetSafeHwnd();
    tabKey.message = WM_KEYDOWN;
    tabKey.wParam = VK_TAB;

    // From the browser, forward: the tab control takes the focus.
    EXPECT_EQ(bar->UIActivateIO(TRUE, nullptr), S_FALSE);
    EXPECT_EQ(bar->UIActivateIO(TRUE, &tabKey), S_OK);
    EXPECT_EQ(CWnd::GetFocus(), &tabs);
    EXPECT_EQ(bar->HasFocusIO(), S_OK);
    EXPECT_EQ(manager.focusChanges, (std::vector<BOOL>{TRUE}));
    EXPECT_TRUE(dom->calls.empty());

    // Tab on the tab control goes on into the active tab.
    dom->uiActivateAnswer = S_OK;
    // The recording tab answers S_OK without moving the focus, so the tab control still has it for
    // the next step.
    EXPECT_EQ(bar->TranslateAcceleratorIO(&tabKey), S_OK);
    EXPECT_EQ(dom->calls, (std::vector<std::string>{"UIActivate TRUE"}));

    // Shift+Tab there hands the focus back to the browser.
    Key(VK_SHIFT, false);
    dom->calls.clear();
    // The message itself says nothing about Shift. The direction comes from the keyboard state,
    // which the injected key has changed. S_FALSE leaves the key to the browser.
    EXPECT_EQ(bar->TranslateAcceleratorIO(&tabKey), S_FALSE);
    EXPECT_TRUE(dom->calls.empty());

    // Shift+Tab inside the tab, which does not take it, comes up to the tab control.
    dom->SetFocus();
    EXPECT_EQ(bar->TranslateAcceleratorIO(&tabKey), S_OK);
    EXPECT_EQ(dom->calls, (std::vector<std::string>{"Translate"}));
    EXPECT_EQ(CWnd::GetFocus(), &tabs);

    // From the browser, backward: the tab is asked first, then the tab control.
    dom->uiActivateAnswer = S_FALSE;
    dom->calls.clear();
    dom->SetFocus();
    EXPECT_EQ(bar->UIActivateIO(TRUE, &tabKey), S_OK);
    EXPECT_EQ(dom->calls, (std::vector<std::string>{"UIActivate TRUE"}));
    EXPECT_EQ(CWnd::GetFocus(), &tabs);
    EXPECT_EQ(manager.focusChanges, (std::vector<BOOL>{TRUE, TRUE}));
    // The injected key would otherwise stay down for whatever runs afterwards.
    Key(VK_SHIFT, true);

    // Focus elsewhere in the tab (not on its tree): the tab answers.
    dom->GetViewToolbar().SetFocus();
    EXPECT_EQ(bar->HasFocusIO(), S_FALSE);
}

// ---------------------------------------------------------------------------
// Zoom and highlight

TEST_F(BarDialog, TheZoomIsTheDocumentsOpticalZoomFromVersion7On)
{
    Open();
    Load(pickerUrl, 1);
    // Version index 3 reports 100 although the page is at 200; index 4 is the first whose page
    // zoom counts.
    struct Case {
        int versionIndex;
        int pageZoom;
        int expected;
    } cases[] = {{3, 200, 100}, {4, 150, 150}, {5, 200, 200}, {5, 100, 100}};
    for (const Case& c : cases) {
        SetPageZoom(c.pageZoom);
        SetEmulatedIEVersion(c.versionIndex);
        EXPECT_EQ(bar->GetZoomPercent(), c.expected) << c.versionIndex << " " << c.pageZoom;
    }
    SetEmulatedIEVersion(5);
    // A bar without window or browser has to fall back: zoom 100, and failure from the calls that
    // need a browser.
    CTestBar noBrowser;
    EXPECT_EQ(noBrowser.GetZoomPercent(), 100);
    EXPECT_FALSE(noBrowser.Navigate(u"about:blank"));
    EXPECT_EQ(noBrowser.ViewSource(), E_FAIL);
}

TEST_F(BarDialog, TheOverlayIsMadeOnTheFirstElementOwnedByTheDocumentWindow)
{
    Open();
    Load(pickerUrl, 1);
    // With no overlay yet, clearing the highlight succeeds and does not create one.
    EXPECT_TRUE(bar->HighlightElement(nullptr));
    EXPECT_FALSE(bar->GetHighlightWnd());

    SetPageZoom(200);
    IHTMLElement* top = ById(Doc(), u"top");
    ASSERT_TRUE(top);
    EXPECT_TRUE(bar->HighlightElement(top));
    CHightLightElementWnd* overlay = bar->GetHighlightWnd();
    ASSERT_TRUE(overlay);
    HWND documentWindow = nullptr;
    ASSERT_TRUE(GetDocumentWindowHandle(browser, documentWindow));
    // A child cannot own a popup: its top-level window does.
    EXPECT_EQ(::GetWindow(overlay->GetSafeHwnd(), GW_OWNER), ::GetAncestor(documentWindow, GA_ROOT));
    EXPECT_EQ(IdOf(overlay->GetElement()), "top");
    // Over the element's box at the page's zoom.
    CRect r = ClientRect(top);
    CRect view;
    ::GetWindowRect(documentWindow, &view);
    CRect placed;
    overlay->GetWindowRect(&placed);
    // All four edges are doubled and then moved by the window's corner: `top`, 0 to 40 in the
    // page, lies 0 to 80 below the corner of the document window.
    EXPECT_EQ(placed, CRect(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2) + view.TopLeft());

    EXPECT_TRUE(bar->HighlightElement(nullptr));
    // Clearing keeps the same window for the next highlight; it loses its element and is hidden.
    EXPECT_EQ(bar->GetHighlightWnd(), overlay);
    EXPECT_FALSE(overlay->GetElement());
    EXPECT_FALSE(overlay->IsWindowVisible());
}

// ---------------------------------------------------------------------------
// The element picker

TEST_F(BarDialog, ThePickerStartsFromItsButtonAndCommitsIntoTheDOMTab)
{
    Open();
    Load(pickerUrl, 1);
    // Starting from another tab makes the switch to the DOM tab at the end visible.
    bar->GetTabCtrl().SetActiveTab(1);
    CInfoBarTab* http = Http();
    ClickButton(http, 2);
    ASSERT_TRUE(http->IsPicking());
    // With the capture the tab keeps getting mouse messages while the cursor is over the browser's
    // window.
    EXPECT_EQ(CWnd::GetCapture(), http);
    HCURSOR picker = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_KST_PICKER_CURSOR));
    ASSERT_TRUE(picker);
    EXPECT_EQ(::GetCursor(), picker);
    EXPECT_TRUE(PickerChecked(http));

    MoveTo(ScreenPointOf(ById(Doc(), u"top")));
    ASSERT_TRUE(bar->GetHighlightWnd());
    EXPECT_EQ(IdOf(bar->GetHighlightWnd()->GetElement()), "top");
    EXPECT_EQ(::GetCursor(), picker);
    // Hovering highlights; the selection waits for the click.
    EXPECT_FALSE(Dom()->GetSelectedElement());

    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(http->IsPicking());
    EXPECT_FALSE(PickerChecked(http));
    EXPECT_FALSE(CWnd::GetCapture());
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(NULL, IDC_ARROW));
    EXPECT_EQ(IdOf(Dom()->GetSelectedElement()), "top");
    EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 0);
    // The dialog hands its focus on to its first control.
    EXPECT_EQ(CWnd::GetFocus(), &Dom()->GetTree());
    EXPECT_FALSE(bar->GetHighlightWnd()->GetElement());
}

TEST_F(BarDialog, ThePickerFindsElementsThroughFramesAndTheZoomWrapper)
{
    Open();
    Load(pickerUrl, 1);
    IHTMLDocument2* doc = Doc();
    IHTMLElement* frame = ById(doc, u"frame");
    IHTMLDocument2* inner = nullptr;
    ASSERT_TRUE(CInfoBarTab::GetFrameDocument(frame, &inner));
    held.push_back(inner);
    CPoint frameOrigin = ClientRect(frame).TopLeft();
    // Relative to the frame's page, so the frame's origin still has to be added.
    CPoint deep = ClientRect(ById(inner, u"deep")).CenterPoint();

    // ScreenPointOf adds the centre of the element it is given, so the frame case subtracts that
    // centre again. If a frame covers y 100 to 200 and the target is at 45, the offset is 45 + 100
    // - 150 = -5, and 150 - 5 gives 145, which is 100 + 45. The strip case expects the parent,
    // `outer`, and not the strip itself.
    struct Case {
        const char* name;
        CPoint screen;
        const char* picked;
    } cases[] = {
        {"element", ScreenPointOf(ById(doc, u"top")), "top"},
        {"zoom wrapper", ScreenPointOf(ById(doc, u"__qv__kestrelstrip__zoom__")), "outer"},
        {"inside the inline frame", ScreenPointOf(frame, 100, deep + frameOrigin - ClientRect(frame).CenterPoint()),
         "deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IHTMLElement* found = nullptr;
        ASSERT_TRUE(CInfoBarTab::ElementFromScreenPoint(doc, c.screen, &found, browser));
        EXPECT_EQ(IdOf(found), c.picked);
        // The lookup hands over a reference, unlike ById, so it is released here.
        if (found)
            found->Release();
    }
    // Outside the page nothing is found.
    RECT page;
    GetDocumentScreenRect(page, browser);
    IHTMLElement* none = nullptr;
    EXPECT_FALSE(CInfoBarTab::ElementFromScreenPoint(doc, CPoint(page.left - 5, page.top + 5), &none, browser));
    EXPECT_FALSE(none);

    // Released over the inner element, the picker selects it and shows the DOM tab.
    bar->GetTabCtrl().SetActiveTab(2);
    // The message starts the picker without a click on the button.
    bar->GetTab(2)->SendMessage(WM_KST_STARTPICKER);
    MoveTo(cases[2].screen);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(IdOf(Dom()->GetSelectedElement()), "deep");
    EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 0);
}

TEST_F(BarDialog, AtZoom200ThePointIntoThePageIsHalved)
{
    Open();
    Load(pickerUrl, 1);
    SetPageZoom(200);
    CInfoBarTab* http = Http();
    http->SendMessage(WM_KST_STARTPICKER);
    // The page at (>= 100, >= 50) on the screen: only its offset is scaled.
    MoveTo(ScreenPointOf(ById(Doc(), u"outer"), 200, CPoint(0, 20)));
    // The cursor is 180 below the page's top. Halved, this is 90, in the free part of `outer`;
    // unhalved it would lie below `outer`, which ends at 100.
    ASSERT_TRUE(bar->GetHighlightWnd());
    EXPECT_EQ(IdOf(bar->GetHighlightWnd()->GetElement()), "outer");
    CRect outer = ClientRect(ById(Doc(), u"outer"));
    CRect placed;
    bar->GetHighlightWnd()->GetWindowRect(&placed);
    EXPECT_EQ(placed.Size(), CSize(outer.Width() * 2, outer.Height() * 2));
    // The centre of `top` is at y 20, so the cursor goes to 40. Taken without halving, 40 would
    // already belong to `outer`.
    MoveTo(ScreenPointOf(ById(Doc(), u"top"), 200));
    EXPECT_EQ(IdOf(bar->GetHighlightWnd()->GetElement()), "top");
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(IdOf(Dom()->GetSelectedElement()), "top");
}

TEST_F(BarDialog, LosingTheCaptureEndsThePickerWithoutSelecting)
{
    Open();
    Load(pickerUrl, 1);
    bar->GetTabCtrl().SetActiveTab(1);
    CInfoBarTab* http = Http();
    http->SendMessage(WM_KST_STARTPICKER);
    MoveTo(ScreenPointOf(ById(Doc(), u"top")));
    ASSERT_EQ(IdOf(bar->GetHighlightWnd()->GetElement()), "top");

    host.SetCapture();  // Esc or a click elsewhere takes the capture away
    // No pump is needed: SetCapture notifies the window that loses the capture before it returns.
    EXPECT_FALSE(http->IsPicking());
    EXPECT_FALSE(PickerChecked(http));
    EXPECT_FALSE(Dom()->GetSelectedElement());
    EXPECT_FALSE(bar->GetHighlightWnd()->GetElement());
    EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 1);
    ::ReleaseCapture();

    // A click on the tab afterwards is no pick either.
    http->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 40));
    // The point (5, 40) is below the toolbar's 26 pixels, so the message is for the tab itself.
    // Without a running picker it must change nothing.
    EXPECT_FALSE(Dom()->GetSelectedElement());
    EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 1);
}

TEST_F(BarDialog, MovingOffTheElementsHidesTheHighlight)
{
    Open();
    Load(pickerUrl, 1);
    CInfoBarTab* http = Http();
    http->SendMessage(WM_KST_STARTPICKER);
    MoveTo(ScreenPointOf(ById(Doc(), u"top")));
    ASSERT_EQ(IdOf(bar->GetHighlightWnd()->GetElement()), "top");
    RECT page;
    GetDocumentScreenRect(page, browser);
    // The browser window ends at x 700 and the host begins at 720, so ten pixels right of the page
    // is over neither the page nor the bar.
    MoveTo(CPoint(page.right + 10, page.top + 10));
    EXPECT_FALSE(bar->GetHighlightWnd()->GetElement());
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    // A click over no element still ends the picker, but selects nothing.
    EXPECT_FALSE(http->IsPicking());
    EXPECT_FALSE(Dom()->GetSelectedElement());
}

// ---------------------------------------------------------------------------
// The options menu

TEST_F(BarDialog, TheOptionsMenuChecksTheLocationAndMovesTheBar)
{
    Open();
    // Each row gives the current place, the menu line that must be checked, the command the user
    // picks and the places then requested. The entry "Left" stands for the vertical location. A
    // choice of 0 is a menu closed without a pick, so no request follows.
    struct Case {
        int location;
        const char* checked;
        long chosen;
        std::vector<int> set;
    } cases[] = {
        {KST_UILOCATION_VERTICAL, "33012\tLeft\tchecked", ID_KST_UILOCATION_BOTTOM, {KST_UILOCATION_BOTTOM}},
        {KST_UILOCATION_DETACHED, "33010\tDetached\tchecked", ID_KST_UILOCATION_LEFT, {KST_UILOCATION_VERTICAL}},
        {KST_UILOCATION_BOTTOM, "33014\tBottom\tchecked", ID_KST_UILOCATION_DETACHED, {KST_UILOCATION_DETACHED}},
        {KST_UILOCATION_VERTICAL, "33012\tLeft\tchecked", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        kestrel::Responder::Instance().Clear();
        manager.location = c.location;
        manager.locationsSet.clear();
        // The answer has to be queued before the menu opens, because the responder stands in for
        // the user.
        kestrel::Responder::Instance().QueueAnswer("popupmenu", c.chosen);
        CInfoBarTab* tab = bar->GetTab(3);
        tab->SendMessage(WM_KST_OPTIONSMENU);
        auto shown = kestrel::Responder::Instance().Records("popupmenu");
        ASSERT_EQ(shown.size(), 1u);
        std::string menu = kestrel::ToUtf8(shown[0].prompt.text);
        EXPECT_NE(menu.find(c.checked), std::string::npos) << menu;
        EXPECT_NE(menu.find("33018\tAbout Kestrel ..."), std::string::npos) << menu;
        // The first and the last match are the same, so there is exactly one.
        EXPECT_EQ(menu.find("checked"), menu.rfind("checked")) << "one entry checked";
        EXPECT_EQ(manager.locationsSet, c.set);
        // At the bottom-left corner of the toolbar's first button.
        CRect first;
        tab->GetToolbar().GetItemRect(0, &first);
        CPoint at(first.left, first.bottom);
        tab->GetToolbar().ClientToScreen(&at);
        EXPECT_EQ(kestrel::ToUtf8(shown[0].prompt.extra), std::to_string(at.x) + "," + std::to_string(at.y));
        // With this flag the chosen command comes back as the menu call's result and is not sent
        // as a command message.
        EXPECT_TRUE(shown[0].prompt.flags & TPM_RETURNCMD);
    }
}

TEST_F(BarDialog, AboutRunsTheAboutBoxOwnedByTheBrowserBeforeVersion8)
{
    Open();
    SHANDLE_PTR top = 0;
    ASSERT_EQ(S_OK, browser->get_HWND(&top));
    // Indexes 5 and 6 expect no owner and index 4 the browser's top-level window. The handle is
    // cut to 32 bits to match the recorded value.
    struct Case {
        int versionIndex;
        std::uint32_t owner;
    } cases[] = {{5, 0}, {6, 0}, {4, (std::uint32_t)(UINT_PTR)top}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionIndex);
        SetEmulatedIEVersion(c.versionIndex);
        kestrel::Responder::Instance().Clear();
        kestrel::Responder::Instance().QueueAnswer("popupmenu", ID_KST_ABOUT);
        // Two answers are needed: the first picks About in the menu, the second closes the box
        // that it opens.
        kestrel::Responder::Instance().QueueAnswer("dialog", IDOK);
        bar->GetTab(0)->SendMessage(WM_KST_OPTIONSMENU);
        auto shown = kestrel::Responder::Instance().Records("dialog");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(kestrel::ToUtf8(shown[0].prompt.text), "#210");
        EXPECT_EQ(kestrel::ToUtf8(shown[0].prompt.caption), "About the Kestrel...");
        EXPECT_EQ(shown[0].prompt.owner, c.owner);
    }
    EXPECT_TRUE(manager.locationsSet.empty());
}

TEST_F(BarDialog, FocusNoticesGoToTheBrowsersComponentManager)
{
    Open();
    bar->GetTab(2)->NotifyFocusChange(TRUE);
    bar->NotifyFocusChange(FALSE);
    // Both ways in, through a tab and through the bar itself, end at the same manager, once each
    // and in order.
    EXPECT_EQ(manager.focusChanges, (std::vector<BOOL>{TRUE, FALSE}));
    CInfoBarTab orphan;
    orphan.NotifyFocusChange(TRUE);  // no owner: nothing
    // Still two, so the tab without an owner reached no manager.
    EXPECT_EQ(manager.focusChanges.size(), 2u);
}

}  // namespace
