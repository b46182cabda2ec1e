// The "Inspect Element" object over the browser stand-in: its creation and
// module-services use, its argument checks, the bar it opens, the DOM tab of
// its thread, the Gannet road, and the page the menu entry runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <mshtml.h>

#include "BandTesting.h"
#include "BarTabs.h"
#include "BrowserObjects.h"
#include "ExplorerBar.h"
#include "Harness.h"
#include "InfoBarDialog.h"
#include "InspectElementMenu.h"
#include "ModuleServices.h"
#include "kestrel/browser.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

CComModule _Module;

namespace {

// The bar's class is listed beside the menu object's because the tests show the bar by its class
// id as well.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KestrelPaneVerticalBar, CATLKestrelPane)
    OBJECT_ENTRY(CLSID_InspectElementMenu, CInspectElementMenu)
END_OBJECT_MAP()

const char16_t kVerticalText[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";
const char16_t kOpenOnGannetFirst[] =
    u"Kestrel must be already opened on Gannet in order to use \"Inspect Element\". This limitation will be fixed in "
    u"a future version.";

// Filled in when the environment starts; the fixture writes its page below it and builds its file
// addresses from it.
std::string g_root;

// Setup order matters: COM must be up before the module registers its class objects. Teardown goes
// the other way, revoking the class objects before the module ends and leaving COM last.
class InspectEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_root = harness::FreshStateRoot();
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        _Module.Init(ObjectMap, ::GetModuleHandleW(nullptr));
        ComponentManagerFactory factory = MakeFakeManager;
        ASSERT_TRUE(InstallComponentManagerFactory(factory, TRUE));
        ASSERT_EQ(S_OK, _Module.RegisterClassObjects(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE));
    }
    void TearDown() override
    {
        _Module.RevokeClassObjects();
        _Module.Term();
        ::CoUninitialize();
    }
};
// The initialiser runs before main, so the environment is in place when the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new InspectEnvironment);

// The condition is never true, so this keeps handling messages until the time limit of 30 is used
// up.
void Pump() { kestrel::browser::PumpMessagesUntil([] { return false; }, 30); }

// What the browser's frame window was sent, as Gannet's frame would get it.
struct FrameMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<FrameMessage> g_frameMessages;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_USER is 1024, so the messages Windows itself sends to a frame, such as size and paint,
    // stay out of the list, while 2003 gets in.
    if (message >= WM_USER)
        g_frameMessages.push_back({message, wParam, lParam});
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeFrame()
{
    // The static initialiser registers the class on the first call only; registering the same name
    // again would fail, and frames are made many times in one run.
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = u"InspectTestFrame";
        return ::RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    return ::CreateWindowExW(0, u"InspectTestFrame", u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
}

HRESULT ShowBar(IWebBrowser2* browser, bool show)
{
    CComVariant id(kVerticalText);
    CComVariant flag;
    flag.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is translated and not assigned directly.
    flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    return browser->ShowBrowserBar(&id, &flag, nullptr);
}

CComPtr<IUnknown> BandOf(IWebBrowser2* browser)
{
    CComVariant value;
    CComBSTR name(kVerticalText);
    browser->GetProperty(name, &value);
    // The band is read back as a browser property named by the bar's class id. Any other variant
    // type gives an empty pointer, which is how tests see that no bar was opened. The returned
    // pointer takes its own reference before the variant lets go of its one.
    return value.vt == VT_UNKNOWN ? CComPtr<IUnknown>(value.punkVal) : CComPtr<IUnknown>();
}

CComVariant Dispatch(IUnknown* object)
{
    CComQIPtr<IDispatch> dispatch(object);
    // The variant adds its own reference, so it stays valid after the local pointer is released on
    // return.
    return CComVariant(dispatch.p);
}

// Holds what one test needs, in pieces that can be opened and closed separately. A test calls
// OpenBrowser first, because OpenBarDialog passes the browser on and Inspect needs the element,
// window and menu object. The closing methods check for null, so a test may call them early and
// TearDown can call them again.
class InspectElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrel::Responder::Instance().Clear();
        g_frameMessages.clear();
        // The temporary stream closes at the end of the statement, so the page is complete on disk
        // before a browser reads it.
        std::ofstream(g_root + "/page.html") << "<html><body><div id=\"target\">x</div><p id=\"other\">y</p></body></html>";
    }
    void TearDown() override
    {
        // Reset here so that a test which stops at a failed assertion does not leave the flag set
        // for the next one.
        HostedInGannet = 0;
        CloseBarDialog();
        menu.Release();
        element.Release();
        window.Release();
        CloseBrowser();
        // A listener start still waiting in its temporary window is dropped.
        Pump();
        // These checks come last because a menu object, band or browser still alive could hold the
        // counts above zero.
        EXPECT_EQ(ModuleServicesLockCount, 0);
        EXPECT_EQ(ActiveSiteCount, 0);
        EXPECT_EQ(_Module.GetLockCount(), 0);
    }

    // A browser in a frame window (or without one) on the page, with the
    // target element and the page's window.
    void OpenBrowser(bool inFrame = true)
    {
        frame = inFrame ? MakeFrame() : nullptr;
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(frame, 0, &browser));
        Navigate("page.html");
        CComPtr<IDispatch> d;
        ASSERT_EQ(S_OK, browser->get_Document(&d));
        // Two interfaces of the same document are needed: getElementById belongs to IHTMLDocument3
        // and the parent window to IHTMLDocument2.
        CComQIPtr<IHTMLDocument3> doc3(d);
        CComQIPtr<IHTMLDocument2> doc2(d);
        ASSERT_TRUE(doc3 && doc2);
        CComBSTR id(u"target");
        ASSERT_EQ(S_OK, doc3->getElementById(id, &element));
        ASSERT_TRUE(element);
        ASSERT_EQ(S_OK, doc2->get_parentWindow(&window));
        ASSERT_TRUE(window);
        ASSERT_EQ(S_OK, CInspectElementMenu::CreateInstance(&menu));
    }
    void Navigate(const std::string& name)
    {
        CComBSTR url(kestrel::ToUtf16("file://" + g_root + "/" + name).c_str());
        ASSERT_EQ(S_OK, browser->Navigate(url, nullptr, nullptr, nullptr, nullptr));
        // Navigate returns before the page is there. Loading goes on while messages are handled,
        // so the wait has to pump them; it gives up at 10000 and the assertion then fails.
        ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
            [&] {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                browser->get_ReadyState(&state);
                return state == READYSTATE_COMPLETE;
            },
            10000));
    }
    void CloseBrowser()
    {
        if (browser) {
            // Quit comes first and the messages it leaves are handled while the browser pointer is
            // still held; the frame window is destroyed only after that.
            browser->Quit();
            Pump();
            browser.Release();
        }
        if (frame)
            ::DestroyWindow(frame);
        frame = nullptr;
    }
    // The bar dialog with its DOM tab on this thread, another tab in front.
    void OpenBarDialog()
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 820, 0, 320, 400, NULL,
                                  NULL));
        // The dialog is given up through Destroy in CloseBarDialog; the fixture never deletes it.
        bar = new CInfoBarDialog;
        // The browser is set before the dialog is created, so it is known by the time the tabs
        // come up.
        bar->SetBrowser(browser);
        ASSERT_TRUE(bar->Create(CInfoBarDialog::IDD, &host));
        ASSERT_TRUE(bar->GetDOMTab());
        // As the band does when it shows the bar: the DOM tab fills its tree.
        bar->ShowTabs();
        // Another tab is put in front so that finding tab 0 active later proves that the inspect
        // call switched to it.
        bar->GetTabCtrl().SetActiveTab(1);
        ASSERT_EQ(bar->GetTabCtrl().GetActiveTab(), 1);
    }
    void CloseBarDialog()
    {
        if (bar)
            bar->Destroy();
        bar = nullptr;
        if (host.GetSafeHwnd())
            host.DestroyWindow();
    }
    HRESULT Inspect()
    {
        // Both arguments go in as IDispatch variants, the element as source and the page's window
        // as top, in the order the menu page passes them.
        CComVariant source = Dispatch(element), top = Dispatch(window);
        return menu->inspectElement(&source, &top);
    }

    HWND frame = nullptr;
    CComPtr<IWebBrowser2> browser;
    CComPtr<IHTMLElement> element;
    CComPtr<IHTMLWindow2> window;
    CComPtr<IInspectElementMenu> menu;
    CWnd host;
    CInfoBarDialog* bar = nullptr;
};

TEST_F(InspectElementTest, EachLiveObjectHoldsTheModuleAndOneServicesUse)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, ::CoGetClassObject(CLSID_InspectElementMenu, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                       reinterpret_cast<void**>(&factory)));
    // Read once the factory is held, so that any lock the factory itself takes is already in the
    // baseline.
    LONG locksBefore = _Module.GetLockCount();
    CComPtr<IInspectElementMenu> first, second;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IInspectElementMenu, reinterpret_cast<void**>(&first)));
    EXPECT_EQ(ModuleServicesLockCount, 1);
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IInspectElementMenu, reinterpret_cast<void**>(&second)));
    EXPECT_EQ(ModuleServicesLockCount, 2);
    EXPECT_EQ(_Module.GetLockCount(), locksBefore + 2);
    first.Release();
    EXPECT_EQ(ModuleServicesLockCount, 1);
    second.Release();
    EXPECT_EQ(ModuleServicesLockCount, 0);
    EXPECT_EQ(_Module.GetLockCount(), locksBefore);

    // A refused interface and an outer object leave nothing held.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IOleWindow, &p));
    EXPECT_EQ(p, nullptr);
    CComPtr<IUnknown> outer;
    // Another menu object serves as the outer one. It counts as a live object, so it is released
    // before the counts are checked again.
    factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&outer));
    ASSERT_TRUE(outer);
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IUnknown, &p));
    EXPECT_EQ(p, nullptr);
    outer.Release();
    EXPECT_EQ(ModuleServicesLockCount, 0);
    EXPECT_EQ(_Module.GetLockCount(), locksBefore);
}

TEST_F(InspectElementTest, DispatchGoesThroughTheTypeLibrary)
{
    // No browser is opened: the type information is available from the object alone.
    ASSERT_EQ(S_OK, CInspectElementMenu::CreateInstance(&menu));
    UINT count = 0;
    EXPECT_EQ(S_OK, menu->GetTypeInfoCount(&count));
    EXPECT_EQ(count, 1u);
    CComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, menu->GetTypeInfo(0, 0, &info));
    EXPECT_TRUE(info);
    CComPtr<ITypeInfo> none;
    // With one type info, index 0 is the only valid one.
    EXPECT_EQ(DISP_E_BADINDEX, menu->GetTypeInfo(1, 0, &none));
    LPOLESTR name = const_cast<LPOLESTR>(u"inspectElement");
    DISPID id = 0;
    EXPECT_EQ(S_OK, menu->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    EXPECT_EQ(id, 1);
}

TEST_F(InspectElementTest, ArgumentsAreCheckedBeforeTheBrowserIsLookedFor)
{
    OpenBrowser();
    CComVariant source = Dispatch(element), top = Dispatch(window), number(7);
    CComVariant unknownTop;
    // The object is the right window, but it is passed as VT_UNKNOWN, which is refused on type
    // alone. The AddRef by hand balances the release the variant makes when it is destroyed.
    unknownTop.vt = VT_UNKNOWN;
    unknownTop.punkVal = window;
    unknownTop.punkVal->AddRef();
    CComVariant elementAsTop = Dispatch(element), windowAsSource = Dispatch(window);
    // Has the accepted type but no object, so it passes the type check and fails at the next step
    // with E_UNEXPECTED.
    CComVariant nullDispatch;
    nullDispatch.vt = VT_DISPATCH;
    nullDispatch.pdispVal = nullptr;
    // The order of the checks shows in the codes. A null argument wins even beside one of the
    // wrong type, as in the third row; next comes the variant type with E_INVALIDARG, and last
    // whether the object is an element or a window.
    struct Case {
        VARIANT* source;
        VARIANT* top;
        HRESULT expected;
    } cases[] = {
        {nullptr, &top, E_POINTER},
        {&source, nullptr, E_POINTER},
        {nullptr, &number, E_POINTER},
        {&source, &unknownTop, E_INVALIDARG},
        {&number, &top, E_INVALIDARG},
        {&source, &number, E_INVALIDARG},
        {&windowAsSource, &top, E_UNEXPECTED},
        {&source, &elementAsTop, E_UNEXPECTED},
        {&source, &nullDispatch, E_UNEXPECTED},
        {&nullDispatch, &top, E_UNEXPECTED},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].expected, menu->inspectElement(cases[i].source, cases[i].top)) << "case " << i;
    // None of them got as far as opening the bar.
    EXPECT_FALSE(BandOf(browser));
}

TEST_F(InspectElementTest, AnElementWhoseBrowserQuitHasNoBrowser)
{
    OpenBrowser();
    OpenBarDialog();
    // The element and window pointers outlive the browser here, so the arguments pass their checks
    // and the search for the browser is what fails.
    browser->Quit();
    Pump();
    EXPECT_EQ(E_UNEXPECTED, Inspect());
    // The dialog is open on this thread, so a tab was there to receive the element; the failure
    // came before that.
    EXPECT_EQ(bar->GetDOMTab()->GetSelectedElement(), nullptr);
}

// The bar is opened unless its band's window is visible; the DOM tab of the
// thread then gets the element and comes to the front.
TEST_F(InspectElementTest, OpensTheBarUnlessItIsShownAndSelectsInTheDOMTab)
{
    enum Before { kNoBand, kShown, kHidden };
    struct Case {
        const char* name;
        Before before;
        // "no band yet" counts the one show made by the inspect call. "bar shown" counts the one
        // from the preparation and none after it. "band hidden" counts both, giving 2.
        int showsAfter;  // ShowDW(TRUE) calls the band passed on to its manager
    } cases[] = {
        {"no band yet", kNoBand, 1},
        {"bar shown", kShown, 1},
        {"band hidden", kHidden, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBrowser();
        if (c.before != kNoBand) {
            ASSERT_EQ(S_OK, ShowBar(browser, true));
        }
        if (c.before == kHidden) {
            ASSERT_EQ(S_OK, ShowBar(browser, false));
        }
        OpenBarDialog();

        EXPECT_EQ(S_OK, Inspect());
        CComQIPtr<IOleWindow> band(BandOf(browser));
        ASSERT_TRUE(band);
        HWND bandWindow = nullptr;
        band->GetWindow(&bandWindow);
        EXPECT_TRUE(::IsWindowVisible(bandWindow));
        EXPECT_EQ(ManagerOf(browser)->shows, c.showsAfter);
        // Identity is compared through IUnknown, since two interface pointers to the same element
        // need not be equal.
        EXPECT_TRUE(CComPtr<IHTMLElement>(bar->GetDOMTab()->GetSelectedElement()).IsEqualObject(element));
        EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 0);

        // Everything is closed so that the next case gets a new browser without a band and its
        // count starts from nothing. The pointers are released because OpenBrowser fills them
        // again, and CComPtr expects to be empty when its address is taken.
        CloseBarDialog();
        menu.Release();
        element.Release();
        window.Release();
        CloseBrowser();
    }
}

TEST_F(InspectElementTest, WithoutADOMTabOnTheThreadItFails)
{
    OpenBrowser();
    EXPECT_EQ(E_FAIL, Inspect());
    // The bar was opened all the same; its content here has no DOM tab.
    EXPECT_TRUE(BandOf(browser));

    // A DOM tab whose window went is no longer found.
    OpenBarDialog();
    // The same call now succeeds, so the missing tab was the only thing that failed before.
    EXPECT_EQ(S_OK, Inspect());
    CloseBarDialog();
    EXPECT_EQ(E_FAIL, Inspect());

    // Nor is the DOM tab of another thread.
    OpenBarDialog();
    CTabDOM* tab = bar->GetDOMTab();
    DWORD other = 0;
    // Only the id of another thread is wanted, so the thread may end at once.
    std::thread([&] { other = ::GetCurrentThreadId(); }).join();
    // Moves the entry of the open tab to the other thread's id. The tab and its window still
    // exist, so only the thread key can make the call fail.
    DomTabsByThread::Remove(::GetCurrentThreadId(), tab);
    DomTabsByThread::Add(other, tab);
    EXPECT_EQ(E_FAIL, Inspect());
    EXPECT_EQ(tab->GetSelectedElement(), nullptr);
    // The entry is put back under this thread before the fixture closes the dialog.
    DomTabsByThread::Remove(other, tab);
    DomTabsByThread::Add(::GetCurrentThreadId(), tab);
}

TEST(DomTabsByThread, ATabLeavingDoesNotTakeANewerTabOfItsThreadWithIt)
{
    // The registry only stores and compares these pointers, so made-up addresses do; they must
    // never be dereferenced.
    CTabDOM* older = reinterpret_cast<CTabDOM*>(0x10);
    CTabDOM* newer = reinterpret_cast<CTabDOM*>(0x20);
    const DWORD thread = 0x7FFF0001;
    DomTabsByThread::Add(thread, older);
    DomTabsByThread::Add(thread, newer);
    // The second Add replaced the first for this thread. Remove takes both thread and tab, and as
    // the stored tab is the newer one, removing the older changes nothing.
    DomTabsByThread::Remove(thread, older);
    EXPECT_EQ(DomTabsByThread::Find(thread), newer);
    DomTabsByThread::Remove(thread, newer);
    EXPECT_EQ(DomTabsByThread::Find(thread), nullptr);
}

// Inside Gannet the bar is Gannet's to show: its frame, the parent of the
// shell browser's window, is asked, and the browser's own bar is left alone.
TEST_F(InspectElementTest, InsideGannetTheFrameIsAskedToShowTheBar)
{
    HostedInGannet = 1;
    OpenBrowser();

    // There is no DOM tab on this thread yet. Outside Gannet that gives E_FAIL; here the call
    // shows a notice and still returns S_OK.
    EXPECT_EQ(S_OK, Inspect());
    ASSERT_EQ(g_frameMessages.size(), 1u);
    EXPECT_EQ(g_frameMessages[0].message, 2003u);
    EXPECT_EQ(g_frameMessages[0].wParam, 1u);
    EXPECT_EQ(g_frameMessages[0].lParam, 0);
    auto shown = kestrel::Responder::Instance().Records("messagebox");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt.text, kOpenOnGannetFirst);
    // Masked because the flags may also hold an icon or other style beside the button type.
    EXPECT_EQ(shown[0].prompt.flags & MB_TYPEMASK, long(MB_OK));
    EXPECT_FALSE(BandOf(browser));

    // With the bar open in Gannet the element is selected, without a notice.
    OpenBarDialog();
    EXPECT_EQ(S_OK, Inspect());
    // The frame is asked on each call, whether or not the bar is open, so the count goes to 2
    // while the number of notices stays at 1.
    EXPECT_EQ(g_frameMessages.size(), 2u);
    EXPECT_EQ(kestrel::Responder::Instance().Records("messagebox").size(), 1u);
    EXPECT_TRUE(CComPtr<IHTMLElement>(bar->GetDOMTab()->GetSelectedElement()).IsEqualObject(element));
    EXPECT_EQ(bar->GetTabCtrl().GetActiveTab(), 0);
}

TEST_F(InspectElementTest, InsideGannetABrowserWithoutAFrameFails)
{
    HostedInGannet = 1;
    // Without a parent window there is no frame to ask, so the call fails before it reaches the
    // notice.
    OpenBrowser(false);
    EXPECT_EQ(E_FAIL, Inspect());
    EXPECT_TRUE(kestrel::Responder::Instance().Records("messagebox").empty());
}

TEST(InspectElementPage, ThePageHandsTheClickedElementToTheObject)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(247), RT_HTML);
    ASSERT_TRUE(found);
    HGLOBAL loaded = ::LoadResource(module, found);
    ASSERT_TRUE(loaded);
    // The size is passed explicitly because resource data need not end in a null character.
    std::string page(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
    // Looks for the script's key phrases in the page's source without running it. The phrase with
    // 0xFFFFFFFF adds 2 to the power of 32, which turns a negative error number into its unsigned
    // form: -2147467259 becomes 2147500037, shown in hex as 80004005.
    for (const char* part : {
             "navigator.platform.toLowerCase() == \"win64\"",
             "new ActiveXObject(\"Kestrel.InspectElementMenu\")",
             ".inspectElement(external.menuArguments.event.srcElement, external.menuArguments.top)",
             "number + 0xFFFFFFFF + 1",
             "\"The error \\\"\" + e.message + \"\\\" (0x\" + number.toString(16).toUpperCase() + \")\"",
             "\" occured while trying to open Kestrel\\n\\n\"",
         })
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // The object is made only on the 32-bit road, after the platform check.
    EXPECT_LT(page.find("win64"), page.find("ActiveXObject"));
}

}  // namespace
