// Explorer bars by class identifier and helper objects from the registry:
// made, sited and shown inside the call, kept while hidden, closed at quit.
#include "BrowserTesting.h"

#include <memory>

#include <exdispid.h>
#include <servprov.h>
#include <shlguid.h>

using namespace browsertest;

namespace {

using Lines = std::vector<std::string>;

// The first four are registered by the Bars fixture, kFailing with a site call that returns
// E_FAIL; kHelper is registered only by the helper object test.
constexpr CLSID kVertical = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A001}");
constexpr CLSID kOtherVertical = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A002}");
constexpr CLSID kBottom = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A003}");
constexpr CLSID kFailing = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A004}");
constexpr CLSID kHelper = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A005}");

// Creates the key with any missing parents, or opens it if it exists. A failed assertion only
// leaves this function, so the caller carries on after it.
void MakeKey(HKEY root, const std::u16string& path)
{
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
}

std::u16string Text(REFGUID g)
{
    char16_t t[40];
    StringFromGUID2(g, t, 40);
    return t;
}

// Packs the arguments as ShowBrowserBar takes them: the class as text in a BSTR and the flag as a
// VARIANT_BOOL, whose true is -1. The size stays empty. Only the id owns memory, hence the single
// VariantClear.
HRESULT Show(IWebBrowser2* b, const std::u16string& clsid, bool show)
{
    VARIANT id, flag, size;
    VariantInit(&id);
    VariantInit(&flag);
    VariantInit(&size);
    id.vt = VT_BSTR;
    id.bstrVal = SysAllocString(clsid.c_str());
    flag.vt = VT_BOOL;
    flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    HRESULT hr = b->ShowBrowserBar(&id, &flag, &size);
    VariantClear(&id);
    return hr;
}

std::u16string LowerCase(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return s;
}

// Adds four fake bands to what the base fixture sets up. Their calls go to the shared Calls log,
// which the tests compare as ordered text; a Take reads the log and also empties it for the next
// step.
class Bars : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // Gives back a factory, not a band: each call of the factory makes a new FakeBand. The
        // cast through IDeskBand fixes which IUnknown pointer is handed out.
        auto band = [](const char* name, HRESULT site = S_OK) {
            return [name, site] { return static_cast<IUnknown*>(static_cast<IDeskBand*>(new FakeBand(name, site))); };
        };
        classes_.push_back(std::make_unique<ClassRegistration>(kVertical, band("v")));
        classes_.push_back(std::make_unique<ClassRegistration>(kOtherVertical, band("w")));
        classes_.push_back(std::make_unique<ClassRegistration>(kBottom, band("b")));
        classes_.push_back(std::make_unique<ClassRegistration>(kFailing, band("f", E_FAIL)));
        // This category entry is what sets kBottom apart: the other bands are registered without
        // one, and the tests below expect this band at the bottom.
        MakeKey(HKEY_CLASSES_ROOT, u"CLSID\\" + Text(kBottom) + u"\\Implemented Categories\\" + Text(CATID_CommBand));
        Calls().Take();
    }
    void TearDown() override
    {
        classes_.clear();
        BrowserTest::TearDown();
    }
    std::vector<std::unique_ptr<ClassRegistration>> classes_;
};

// Finds a band's window through the browser's properties, where the band is kept under its braced
// class identifier. Returns null when no such object is there, which lets the tests tell a closed
// band from a hidden one. The variant and the interface are released here, so the caller gets a
// window handle and no reference.
HWND BandWindow(IWebBrowser2* b, REFCLSID clsid)
{
    BSTR name = SysAllocString(Text(clsid).c_str());
    VARIANT v;
    VariantInit(&v);
    b->GetProperty(name, &v);
    SysFreeString(name);
    HWND h = nullptr;
    if (v.vt == VT_UNKNOWN && v.punkVal) {
        IOleWindow* w = nullptr;
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
            w->GetWindow(&h);
            w->Release();
        }
    }
    VariantClear(&v);
    return h;
}

}  // namespace

TEST_F(Bars, ShowMakesSitesAndShowsTheBandBeforeReturning)
{
    // Braced identifiers are compared without regard to case.
    ASSERT_EQ(S_OK, Show(browser, LowerCase(Text(kVertical)), true));
    // The log is read straight after Show returns, with no message loop run in between, so all
    // three calls must have happened inside it.
    EXPECT_EQ((Lines{"v SetSite site", "v GetBandInfo 0 1", "v ShowDW 1"}), Calls().Take());
    HWND band = BandWindow(browser, kVertical);
    ASSERT_NE(nullptr, band);
    EXPECT_TRUE(IsWindowVisible(band));
    // The band's window sits in a host window somewhere below the tab window, and the host's title
    // carries the band's name.
    HWND host = GetParent(band);
    EXPECT_TRUE(IsChild(kestrel::browser::GetBrowserTabWindow(browser), host));
    char16_t title[64] = {};
    GetWindowTextW(host, title, 64);
    EXPECT_EQ(u"Band v", std::u16string(title));

    // The site: the bar's window, focus reports and the browser as a service.
    IUnknown* site = FakeBand::lastSite;
    ASSERT_NE(nullptr, site);
    IInputObjectSite* input = nullptr;
    EXPECT_EQ(S_OK, site->QueryInterface(IID_IInputObjectSite, reinterpret_cast<void**>(&input)));
    if (input)
        input->Release();
    IServiceProvider* sp = nullptr;
    ASSERT_EQ(S_OK, site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp)));
    IWebBrowser2* served = nullptr;
    ASSERT_EQ(S_OK, sp->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&served)));
    EXPECT_EQ(browser, served);
    served->Release();
    sp->Release();

    // Shown again: nothing. Hidden: kept, and shown again without a new site.
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), true));
    EXPECT_TRUE(Calls().Take().empty());
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), false));
    EXPECT_EQ((Lines{"v ShowDW 0"}), Calls().Take());
    EXPECT_FALSE(IsWindowVisible(band));
    EXPECT_EQ(band, BandWindow(browser, kVertical));
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), true));
    EXPECT_EQ((Lines{"v ShowDW 1"}), Calls().Take());
    EXPECT_TRUE(IsWindowVisible(band));
}

TEST_F(Bars, BottomBandHasItsOwnPlaceAndAnotherVerticalBandReplacesTheFirst)
{
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), true));
    ASSERT_EQ(S_OK, Show(browser, Text(kBottom), true));
    EXPECT_EQ((Lines{"v SetSite site", "v GetBandInfo 0 1", "v ShowDW 1", "b SetSite site", "b GetBandInfo 1 0",
                     "b ShowDW 1"}),
              Calls().Take());
    HWND v = BandWindow(browser, kVertical);
    HWND b = BandWindow(browser, kBottom);
    ASSERT_TRUE(v && b);
    EXPECT_NE(GetParent(v), GetParent(b));
    EXPECT_TRUE(IsWindowVisible(v) && IsWindowVisible(b));
    // Screen coordinates grow downwards, so the upper bar's bottom edge may be at most the lower
    // bar's top edge.
    RECT rv{}, rb{};
    GetWindowRect(GetParent(v), &rv);
    GetWindowRect(GetParent(b), &rb);
    EXPECT_LE(rv.bottom, rb.top) << "the vertical bar stands above the bottom bar";

    ASSERT_EQ(S_OK, Show(browser, Text(kOtherVertical), true));
    // Replacing goes further than hiding: the old band is hidden, closed and unsited before the
    // new one is sited. The bottom band has no line here because it keeps its own place.
    EXPECT_EQ((Lines{"v ShowDW 0", "v CloseDW", "v SetSite null", "w SetSite site", "w GetBandInfo 0 1",
                     "w ShowDW 1"}),
              Calls().Take());
    EXPECT_EQ(nullptr, BandWindow(browser, kVertical));
}

TEST_F(Bars, SiteCallsMayHideOtherBandsOrAskForThemselves)
{
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), true));
    Calls().Take();
    // Starts as a failure so that the check below also fails if the hook never gets this far.
    HRESULT again = E_FAIL;
    // Runs inside the bottom band's SetSite, while the outer ShowBrowserBar is still at work. It
    // reaches the browser through the site, then hides another bar and asks for its own bar again.
    FakeBand::onSite = [&](const std::string& name, IUnknown* site) {
        if (name != "b")
            return;
        IServiceProvider* sp = nullptr;
        site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp));
        IWebBrowser2* b = nullptr;
        sp->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&b));
        Show(b, Text(kVertical), false);
        again = Show(b, Text(kBottom), true);
        b->Release();
        sp->Release();
    };
    ASSERT_EQ(S_OK, Show(browser, Text(kBottom), true));
    // The hook is static and refers to a local of this test, so it has to be cleared before the
    // test ends.
    FakeBand::onSite = nullptr;
    EXPECT_EQ(S_OK, again);
    // The nested request for b leaves no lines of its own: b is sited once and shown once, after
    // its site call has returned.
    EXPECT_EQ((Lines{"b SetSite site", "v ShowDW 0", "b GetBandInfo 1 0", "b ShowDW 1"}), Calls().Take());
    EXPECT_FALSE(IsWindowVisible(BandWindow(browser, kVertical)));
    EXPECT_TRUE(IsWindowVisible(BandWindow(browser, kBottom)));
}

TEST_F(Bars, BandWhoseSiteCallFailsIsUnsitedAndTheCallFails)
{
    EXPECT_EQ(E_FAIL, Show(browser, Text(kFailing), true));
    // The site is taken back with a null one, and neither GetBandInfo nor ShowDW follows.
    EXPECT_EQ((Lines{"f SetSite site", "f SetSite null"}), Calls().Take());
    EXPECT_EQ(nullptr, BandWindow(browser, kFailing));
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_BSTR;
    bad.bstrVal = SysAllocString(u"not a class");
    EXPECT_EQ(E_INVALIDARG, browser->ShowBrowserBar(&bad, nullptr, nullptr));
    VariantClear(&bad);
}

TEST_F(Bars, QuitTellsTheSinksFirstThenClosesTheBands)
{
    ASSERT_EQ(S_OK, Show(browser, Text(kVertical), true));
    Calls().Take();
    events->onEvent = [](DISPID id, DISPPARAMS*) {
        if (id == DISPID_ONQUIT)
            Calls().Add("OnQuit");
    };
    ASSERT_EQ(S_OK, browser->Quit());
    EXPECT_EQ((Lines{"OnQuit", "v ShowDW 0", "v CloseDW", "v SetSite null"}), Calls().Take());
}

TEST(HelperObjects, RegisteredHelpersAreSitedOnTheBrowserAndUnsitedAtQuit)
{
    // There is no fixture here, so the test starts COM itself; the inner scope makes the
    // registration end before CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ClassRegistration helper(kHelper, [] { return static_cast<IObjectWithSite*>(new FakeHelper); });
        MakeKey(HKEY_LOCAL_MACHINE,
                u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" + Text(kHelper));
        Calls().Take();
        // The helper's log lines carry a thread id; comparing with this one shows that both site
        // calls came on the thread that made the browser.
        std::string thread = std::to_string(GetCurrentThreadId());
        IWebBrowser2* plain = nullptr;
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &plain));
        EXPECT_TRUE(Calls().Take().empty()) << "only browsers that ask load helper objects";
        plain->Quit();
        plain->Release();

        IWebBrowser2* b = nullptr;
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, kestrel::browser::kLoadHelperObjects, &b));
        EXPECT_EQ((Lines{"helper SetSite browser thread " + thread}), Calls().Take());
        b->Quit();
        EXPECT_EQ((Lines{"helper SetSite null thread " + thread}), Calls().Take());
        b->Release();
        HKEY k = nullptr;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
                      0, KEY_ALL_ACCESS, &k);
        // The registry entry would outlast this test, so it is removed to keep later browsers made
        // with kLoadHelperObjects from finding it.
        RegDeleteKeyW(k, Text(kHelper).c_str());
        RegCloseKey(k);
    }
    CoUninitialize();
}

TEST(Toolbars, ListedToolbarsAreSitedAndShownAboveThePageAndClosedAtQuit)
{
    constexpr CLSID kToolbar = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A007}");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ClassRegistration toolbar(kToolbar, [] { return static_cast<IUnknown*>(static_cast<IDeskBand*>(new FakeBand("t"))); });
        HKEY k = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer\\Toolbar", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
        // The value's name alone lists the toolbar; its data is empty.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, Text(kToolbar).c_str(), 0, REG_BINARY, nullptr, 0));
        Calls().Take();
        IWebBrowser2* b = nullptr;
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, kestrel::browser::kLoadToolbars, &b));
        EXPECT_EQ((Lines{"t SetSite site", "t GetBandInfo 0 0", "t ShowDW 1"}), Calls().Take());
        IServiceProvider* sp = nullptr;
        ASSERT_EQ(S_OK, FakeBand::lastSite->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp)));
        IWebBrowser2* served = nullptr;
        sp->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&served));
        EXPECT_EQ(b, served);
        served->Release();
        IOleWindow* siteWindow = nullptr;
        FakeBand::lastSite->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&siteWindow));
        HWND host = nullptr;
        siteWindow->GetWindow(&host);
        siteWindow->Release();
        sp->Release();
        EXPECT_TRUE(IsWindowVisible(host));
        // The site's window is the host, and the band's own window is expected as its first child.
        HWND band = GetWindow(host, GW_CHILD);
        ASSERT_NE(nullptr, band);
        EXPECT_TRUE(IsWindowVisible(band));
        RECT bandRect{};
        GetWindowRect(band, &bandRect);

        // The page's view starts below the toolbar row.
        IDispatch* none = nullptr;
        // Nothing has been navigated, so there is no document, yet the view window is already
        // there to be measured.
        b->get_Document(&none);
        EXPECT_EQ(nullptr, none);
        HWND tab = kestrel::browser::GetBrowserTabWindow(b);
        HWND view = FindWindowExW(tab, nullptr, u"Internet Explorer_Server", nullptr);
        RECT viewRect{};
        GetWindowRect(view, &viewRect);
        // Equal edges mean neither a gap nor an overlap; both rectangles are in screen
        // coordinates.
        EXPECT_EQ(bandRect.bottom, viewRect.top);

        b->Quit();
        EXPECT_EQ((Lines{"t ShowDW 0", "t CloseDW", "t SetSite null"}), Calls().Take());
        b->Release();
        RegDeleteValueW(k, Text(kToolbar).c_str());
        RegCloseKey(k);
    }
    CoUninitialize();
}
