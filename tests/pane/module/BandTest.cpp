// The explorer-bar bands in this process, over the browser stand-in and a
// recording component manager, and the module-wide services they start.
#include <gtest/gtest.h>

#include <afxtoolbar.h>
#include <afxvisualmanager.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BandTesting.h"
#include "BrowserObjects.h"
#include "ExplorerBar.h"
#include "Harness.h"
#include "Language.h"
#include "ListenerWindowKST.h"
#include "ModuleServices.h"
#include "SettingsStore.h"
#include "kestrel/browser.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

CComModule _Module;

namespace {

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KestrelPaneBottomBar, CATLKestrelPaneBottom)
    OBJECT_ENTRY(CLSID_KestrelPaneVerticalBar, CATLKestrelPane)
END_OBJECT_MAP()

const char16_t kVerticalText[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";
const char16_t kBottomText[] = u"{5CFFF54A-8903-4A07-B599-20E3FB58D460}";
const char16_t kOldGannetText[] =
    u"You are using an old version of Gannet. Please install the latest version of Gannet to use with Kestrel.";

void SetOption(const char16_t* name, const char16_t* value)
{
    CKSTSettingsStore(KST_SETTINGS_BASE_KEY).SetString(value, u"Options", name);
}

class BandEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        harness::FreshStateRoot();
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        _Module.Init(ObjectMap, ::GetModuleHandleW(nullptr));
        // Taken before any band installs its own, which then installs nothing.
        ComponentManagerFactory factory = MakeFakeManager;
        ASSERT_TRUE(InstallComponentManagerFactory(factory, TRUE));
        ASSERT_EQ(S_OK, _Module.RegisterClassObjects(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE));
        // The browser tells a bottom band by its category.
        std::u16string key = std::u16string(u"CLSID\\") + kBottomText +
                             u"\\Implemented Categories\\{00021494-0000-0000-C000-000000000046}";
        HKEY k = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                                   &k, nullptr));
        ::RegCloseKey(k);
    }
    void TearDown() override
    {
        _Module.RevokeClassObjects();
        _Module.Term();
        ::CoUninitialize();
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new BandEnvironment);

template <class Band>
CComPtr<IUnknown> MakeBand()
{
    CComObject<Band>* band = nullptr;
    EXPECT_EQ(S_OK, CComObject<Band>::CreateInstance(&band));
    CComPtr<IUnknown> unknown;
    band->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    return unknown;
}

HRESULT ShowBar(IWebBrowser2* browser, const char16_t* clsid, bool show)
{
    CComVariant id(clsid);
    CComVariant flag;
    flag.vt = VT_BOOL;
    flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    return browser->ShowBrowserBar(&id, &flag, nullptr);
}

// The band the browser made for a bar.
CComPtr<IUnknown> BandOf(IWebBrowser2* browser, const char16_t* clsid)
{
    CComVariant value;
    CComBSTR name(clsid);
    browser->GetProperty(name, &value);
    return value.vt == VT_UNKNOWN ? CComPtr<IUnknown>(value.punkVal) : CComPtr<IUnknown>();
}

void Pump() { kestrel::browser::PumpMessagesUntil([] { return false; }, 30); }

bool ServicesRunning()
{
    WNDCLASSW wc{};
    return ::GetClassInfoW(AfxGetInstanceHandle(), u"Scintilla", &wc) != FALSE;
}

// A site with the parts a test gives it.
class FakeSite : public IOleWindow, public IInputObjectSite, public IServiceProvider {
public:
    HWND window = nullptr;
    bool inputSite = true;
    bool services = true;
    IWebBrowser2* browser = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleWindow)
            *ppv = static_cast<IOleWindow*>(this);
        else if (riid == IID_IInputObjectSite && inputSite)
            *ppv = static_cast<IInputObjectSite*>(this);
        else if (riid == IID_IServiceProvider && services)
            *ppv = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetWindow(HWND* hwnd) override
    {
        *hwnd = window;
        return window ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP OnFocusChangeIS(IUnknown*, BOOL) override { return S_OK; }
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (service != SID_SWebBrowserApp || !browser)
            return E_NOINTERFACE;
        return browser->QueryInterface(riid, ppv);
    }
    ULONG refs = 1;
};

class BandTest : public ::testing::Test {
protected:
    void SetUp() override { kestrel::Responder::Instance().Clear(); }
    void TearDown() override
    {
        if (browser) {
            browser->Quit();
            Pump();
        }
        EXPECT_EQ(ModuleServicesLockCount, 0);
        EXPECT_EQ(ActiveSiteCount, 0);
    }
    void NewBrowser()
    {
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &browser));
    }
    CComPtr<IWebBrowser2> browser;
};

TEST_F(BandTest, TitleFollowsTheHotKeySetting)
{
    struct Case {
        const char16_t* hotKey;
        const char16_t* title;
    } cases[] = {
        {u"CD", u"Kestrel v7.3 (Ctrl+D)"}, {u"AD", u"Kestrel v7.3 (Alt+D)"}, {u"XQ", u"Kestrel v7.3 (Alt+Q)"},
        {u"D", u"Kestrel v7.3"},           {u"", u"Kestrel v7.3"},          {u"CDE", u"Kestrel v7.3"},
    };
    CComQIPtr<IDeskBand> band(MakeBand<CATLKestrelPane>());
    ASSERT_TRUE(band);
    for (const Case& c : cases) {
        SetOption(u"HotKeyPlover", c.hotKey);
        DESKBANDINFO info{};
        info.dwMask = DBIM_TITLE;
        ASSERT_EQ(S_OK, band->GetBandInfo(0, DBIF_VIEWMODE_VERTICAL, &info));
        EXPECT_EQ(std::u16string(info.wszTitle), c.title) << kestrel::ToUtf8(c.hotKey);
    }
}

TEST_F(BandTest, BandInfoFillsWhatTheMaskAsksAndMarksTheFirstShow)
{
    SetOption(u"InfoBarFirstTime", u"");
    CComQIPtr<IDeskBand> band(MakeBand<CATLKestrelPaneBottom>());
    DESKBANDINFO info{};
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_MODEFLAGS | DBIM_BKCOLOR;
    info.wszTitle[0] = u'x';
    ASSERT_EQ(S_OK, band->GetBandInfo(7, DBIF_VIEWMODE_NORMAL, &info));
    EXPECT_EQ(info.dwMask, DWORD(DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_MODEFLAGS));
    EXPECT_EQ(info.ptMinSize.x, 20);
    EXPECT_EQ(info.ptMinSize.y, 20);
    EXPECT_EQ(info.ptMaxSize.x, 0);
    EXPECT_EQ(info.ptMaxSize.y, -1);
    EXPECT_EQ(info.ptIntegral.x, 1);
    EXPECT_EQ(info.ptIntegral.y, 1);
    EXPECT_EQ(info.ptActual.x, 20);
    EXPECT_EQ(info.ptActual.y, 20);
    EXPECT_EQ(info.dwModeFlags, DWORD(DBIMF_VARIABLEHEIGHT));
    EXPECT_EQ(info.wszTitle[0], u'x');  // not asked for
    EXPECT_EQ(CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetInt(u"Options", u"InfoBarFirstTime"), 1);
    EXPECT_EQ(E_INVALIDARG, band->GetBandInfo(0, 0, nullptr));
}

TEST_F(BandTest, IdentityInterfacesAndTheOldGannetQuestion)
{
    struct Case {
        CComPtr<IUnknown> band;
        CLSID clsid;
    } cases[] = {{MakeBand<CATLKestrelPane>(), CLSID_KestrelPaneVerticalBar},
                 {MakeBand<CATLKestrelPaneBottom>(), CLSID_KestrelPaneBottomBar}};
    const IID* answered[] = {&IID_IATLKestrelPane, &IID_IOleWindow,   &IID_IDockingWindow, &IID_IObjectWithSite,
                             &IID_IDeskBand,       &IID_IPersist,     &IID_IInputObject,   &IID_IPersistStream,
                             &IID_IDispatch,       &IID_IKSTComponentFactory};
    for (Case& c : cases) {
        for (const IID* iid : answered) {
            CComPtr<IUnknown> p;
            EXPECT_EQ(S_OK, c.band->QueryInterface(*iid, reinterpret_cast<void**>(&p)));
        }
        CComQIPtr<IPersistStream> persist(c.band);
        CLSID clsid{};
        ASSERT_EQ(S_OK, persist->GetClassID(&clsid));
        EXPECT_TRUE(InlineIsEqualGUID(clsid, c.clsid));
        EXPECT_EQ(S_FALSE, persist->IsDirty());
        EXPECT_EQ(S_OK, persist->Load(nullptr));
        EXPECT_EQ(S_OK, persist->Save(nullptr, TRUE));
        EXPECT_EQ(E_NOTIMPL, persist->GetSizeMax(nullptr));

        // Asked for twice, told twice, never given.
        for (int i = 0; i < 2; ++i) {
            void* old = reinterpret_cast<void*>(1);
            EXPECT_EQ(E_NOINTERFACE, c.band->QueryInterface(IID_IOldGannetFactory, &old));
            EXPECT_EQ(old, nullptr);
        }
    }
    auto shown = kestrel::Responder::Instance().Records("messagebox");
    ASSERT_EQ(shown.size(), 4u);
    for (const auto& record : shown) {
        EXPECT_EQ(record.prompt.text, kOldGannetText);
        EXPECT_EQ(record.prompt.flags & MB_ICONMASK, long(MB_ICONINFORMATION));
    }
}

TEST_F(BandTest, UnsitedBandAnswersWithoutContent)
{
    CComPtr<IUnknown> band = MakeBand<CATLKestrelPane>();
    CComQIPtr<IDeskBand> desk(band);
    CComQIPtr<IObjectWithSite> withSite(band);
    CComQIPtr<IInputObject> input(band);
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(E_INVALIDARG, desk->GetWindow(nullptr));
    EXPECT_EQ(S_OK, desk->GetWindow(&window));
    EXPECT_EQ(window, nullptr);
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_FAIL, withSite->GetSite(IID_IUnknown, &site));
    EXPECT_EQ(site, nullptr);
    EXPECT_EQ(S_FALSE, input->HasFocusIO());
    EXPECT_EQ(S_FALSE, input->UIActivateIO(TRUE, nullptr));
    EXPECT_EQ(S_FALSE, input->TranslateAcceleratorIO(nullptr));
    EXPECT_EQ(E_NOTIMPL, desk->ResizeBorderDW(nullptr, nullptr, FALSE));
    EXPECT_EQ(E_FAIL, desk->ShowDW(TRUE));  // nothing to attach to
    // An unsite of a band that was never sited gives back nothing it did not take.
    EXPECT_EQ(S_OK, withSite->SetSite(nullptr));
    EXPECT_EQ(ModuleServicesLockCount, 0);
    EXPECT_EQ(ActiveSiteCount, 0);
}

TEST_F(BandTest, SitesMissingAPartFailButHoldTheirUseUntilUnsited)
{
    NewBrowser();
    HWND parent = kestrel::browser::GetBrowserTabWindow(browser);
    ASSERT_TRUE(::IsWindow(parent));
    struct Case {
        const char* what;
        HWND window;
        bool inputSite;
        bool services;
        bool browser;
    } cases[] = {
        {"no window", nullptr, true, true, true},
        {"not a window", reinterpret_cast<HWND>(0x7ff0), true, true, true},
        {"no input-object site", parent, false, true, true},
        {"no service provider", parent, true, false, true},
        {"no browser to attach to", parent, true, true, false},
    };
    for (const Case& c : cases) {
        FakeSite site;
        site.window = c.window;
        site.inputSite = c.inputSite;
        site.services = c.services;
        site.browser = c.browser ? browser.p : nullptr;
        CComQIPtr<IObjectWithSite> band(MakeBand<CATLKestrelPane>());
        EXPECT_EQ(E_FAIL, band->SetSite(static_cast<IOleWindow*>(&site))) << c.what;
        EXPECT_EQ(ModuleServicesLockCount, 1) << c.what;
        EXPECT_EQ(ActiveSiteCount, 1) << c.what;
        EXPECT_EQ(S_OK, band->SetSite(nullptr));
        EXPECT_EQ(ModuleServicesLockCount, 0) << c.what;
        EXPECT_EQ(ActiveSiteCount, 0) << c.what;
        EXPECT_EQ(site.refs, 1u) << c.what;
    }
    // A band dropped while it holds a site's use gives the use back.
    FakeSite site;
    CComQIPtr<IObjectWithSite> band(MakeBand<CATLKestrelPane>());
    EXPECT_EQ(E_FAIL, band->SetSite(static_cast<IOleWindow*>(&site)));
    EXPECT_EQ(ModuleServicesLockCount, 1);
    band.Release();
    EXPECT_EQ(ModuleServicesLockCount, 0);
    EXPECT_EQ(ActiveSiteCount, 0);
}

TEST_F(BandTest, SitedBandHostsTheContentAndShowsItOnce)
{
    NewBrowser();
    ASSERT_EQ(S_OK, ShowBar(browser, kBottomText, true));
    CComPtr<IUnknown> band = BandOf(browser, kBottomText);
    ASSERT_TRUE(band);
    FakeManager* manager = ManagerOf(browser);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->location, KST_UILOCATION_BOTTOM);
    EXPECT_EQ(manager->attaches, 1);
    EXPECT_EQ(manager->shows, 1);

    // The container: a child of the site's window with id 118, holding the
    // content at its own size.
    CComQIPtr<IDockingWindow> dock(band);
    HWND container = nullptr;
    ASSERT_EQ(S_OK, dock->GetWindow(&container));
    ASSERT_TRUE(::IsWindow(container));
    EXPECT_EQ(::GetDlgCtrlID(container), 118);
    EXPECT_TRUE(::GetWindowLongW(container, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(::GetParent(manager->content.window), container);
    EXPECT_EQ(manager->host->GetHostWindow(), container);
    ::MoveWindow(container, 0, 0, 300, 120, TRUE);
    RECT content{};
    ::GetWindowRect(manager->content.window, &content);
    EXPECT_EQ(content.right - content.left, 300);
    EXPECT_EQ(content.bottom - content.top, 120);

    // The host side hides and shows the band's own bar through the browser.
    manager->host->HideHost();
    EXPECT_EQ(manager->hides, 1);
    manager->host->ShowHost();
    EXPECT_EQ(manager->shows, 2);

    // Shown again: nothing more; hidden twice: hidden once.
    EXPECT_EQ(S_OK, dock->ShowDW(TRUE));
    EXPECT_EQ(manager->shows, 2);
    EXPECT_EQ(S_OK, dock->ShowDW(FALSE));
    EXPECT_EQ(S_OK, dock->ShowDW(FALSE));
    EXPECT_EQ(manager->hides, 2);

    // The input calls reach the content.
    CComQIPtr<IInputObject> input(band);
    EXPECT_EQ(S_OK, input->UIActivateIO(TRUE, nullptr));
    EXPECT_EQ(manager->content.activations, 1);
    manager->content.hasFocus = S_FALSE;
    EXPECT_EQ(S_FALSE, input->HasFocusIO());

    // Closed: detached, the content forgotten, the window kept.
    EXPECT_EQ(S_OK, dock->CloseDW(0));
    EXPECT_EQ(manager->detaches, 1);
    EXPECT_EQ(S_FALSE, input->UIActivateIO(TRUE, nullptr));
    EXPECT_TRUE(::IsWindow(container));
    EXPECT_EQ(ActiveSiteCount, 1);

    // At the browser's quit the band is unsited and its container goes.
    browser->Quit();
    Pump();
    EXPECT_FALSE(::IsWindow(container));
    browser.Release();
}

TEST_F(BandTest, ShowingAfterAFailedAttachFailsOnceAndRecordsShown)
{
    NewBrowser();
    FakeManager* manager = ManagerOf(browser);
    ASSERT_NE(manager, nullptr);
    FakeSite site;
    site.window = kestrel::browser::GetBrowserTabWindow(browser);
    site.browser = browser;
    CComPtr<IUnknown> band = MakeBand<CATLKestrelPane>();
    CComQIPtr<IObjectWithSite> withSite(band);
    CComQIPtr<IDockingWindow> dock(band);
    ASSERT_EQ(S_OK, withSite->SetSite(static_cast<IOleWindow*>(&site)));
    EXPECT_EQ(manager->location, KST_UILOCATION_VERTICAL);
    // The content moved elsewhere: the next show attaches again, and fails.
    manager->host->ReleaseComponent();
    manager->attachResult = E_FAIL;
    EXPECT_EQ(E_FAIL, dock->ShowDW(TRUE));
    EXPECT_EQ(manager->attaches, 2);
    EXPECT_EQ(S_OK, dock->ShowDW(TRUE));  // recorded as shown
    EXPECT_EQ(manager->shows, 0);
    // The site is held, and its answers are the band's GetSite.
    CComPtr<IOleWindow> again;
    EXPECT_EQ(S_OK, withSite->GetSite(IID_IOleWindow, reinterpret_cast<void**>(&again)));
    EXPECT_EQ(again.p, static_cast<IOleWindow*>(&site));
    again.Release();
    EXPECT_EQ(S_OK, withSite->SetSite(nullptr));
    EXPECT_EQ(site.refs, 1u);
}

// Two bands and a helper object's use: one start, one stop after the last.
TEST_F(BandTest, ServicesStartOnceAndStopAfterTheLastUse)
{
    NewBrowser();
    ASSERT_FALSE(ServicesRunning());
    ASSERT_EQ(S_OK, ShowBar(browser, kVerticalText, true));
    EXPECT_TRUE(ServicesRunning());
    EXPECT_TRUE(ListenerThreadInUse());
    EXPECT_EQ(CMFCVisualManager::GetDefaultManager(), RUNTIME_CLASS(CMFCVisualManagerOffice2007));
    EXPECT_EQ(CMFCVisualManagerOffice2007::GetStyle(), CMFCVisualManagerOffice2007::Office2007_LunaBlue);
    // A start again would put the style back.
    CMFCVisualManagerOffice2007::SetStyle(CMFCVisualManagerOffice2007::Office2007_Silver);

    ASSERT_EQ(S_OK, ShowBar(browser, kBottomText, true));
    LockModuleServices(FALSE, CreateListenerWindowKST, TRUE);
    EXPECT_EQ(ModuleServicesLockCount, 3);
    EXPECT_EQ(ActiveSiteCount, 2);
    EXPECT_EQ(CMFCVisualManagerOffice2007::GetStyle(), CMFCVisualManagerOffice2007::Office2007_Silver);
    Pump();

    browser->Quit();  // both bands unsited
    Pump();
    browser.Release();
    EXPECT_EQ(ActiveSiteCount, 0);
    EXPECT_EQ(ModuleServicesLockCount, 1);
    EXPECT_TRUE(ServicesRunning());
    EXPECT_TRUE(CMFCVisualManager::HasInstance());

    LockModuleServices(TRUE, CreateListenerWindowKST, TRUE);
    EXPECT_FALSE(ServicesRunning());
    EXPECT_FALSE(CMFCVisualManager::HasInstance());
    // The listener thread counts as alive until its last instructions ran.
    EXPECT_TRUE(kestrel::browser::PumpMessagesUntil([] { return !ListenerThreadInUse(); }, 2000));
}

// Uses from many threads at once: every user finds the services running.
TEST(ModuleServicesThreads, EveryUserFindsTheServicesStarted)
{
    std::vector<std::thread> threads;
    std::atomic<int> missing{0};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&] {
                LockModuleServices(FALSE, CreateListenerWindowKST, FALSE);
                if (!ServicesRunning())
                    ++missing;
                LockModuleServices(TRUE, CreateListenerWindowKST, FALSE);
            });
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(ModuleServicesLockCount, 0);
    EXPECT_FALSE(ServicesRunning());
}

TEST(ModuleServicesSettings, LanguageIdFromTheSetting)
{
    // Absent first: nothing in this process's cache yet, and no broker.
    EXPECT_EQ(GetConfiguredLanguageId(), 0);
    struct Case {
        const char16_t* value;
        WORD id;
    } cases[] = {{u"1036", 1036}, {u"-1", 0}, {u"0", 0}, {u"66572", 1036}, {u"", 0}, {u"12", 12}};
    for (const Case& c : cases) {
        SetOption(u"langID", c.value);
        EXPECT_EQ(GetConfiguredLanguageId(), c.id) << kestrel::ToUtf8(c.value);
    }
}

// The installation folder's language file answers the bands' texts.
TEST(ModuleServicesSettings, LanguageFileOfTheInstallationFolder)
{
    std::string folder = harness::StateRoot() + "/install";
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "/Languages'").c_str()));
    FILE* f = fopen((folder + "/Languages/FRENCH.lang").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("\xEF\xBB\xBF" "195:Ancienne version de Gannet.\r\n", f);
    fclose(f);
    std::u16string wide = kestrel::ToUtf16(folder);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, KST_INSTALL_KEY, 0, nullptr, 0, KEY_WRITE, nullptr,
                                               &key, nullptr));
    ::RegSetValueExW(key, u"Install_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                     DWORD((wide.size() + 1) * sizeof(char16_t)));
    ::RegCloseKey(key);
    EXPECT_EQ(GetInstallationFolder(), CString(wide.c_str()));

    SetOption(u"langID", u"12");
    kestrel::Responder::Instance().Clear();
    LockModuleServices(FALSE, CreateListenerWindowKST, FALSE);
    CComPtr<IUnknown> band = MakeBand<CATLKestrelPane>();
    void* old = nullptr;
    EXPECT_EQ(E_NOINTERFACE, band->QueryInterface(IID_IOldGannetFactory, &old));
    LockModuleServices(TRUE, CreateListenerWindowKST, FALSE);
    auto shown = kestrel::Responder::Instance().Records("messagebox");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt.text, u"Ancienne version de Gannet.");
    SetOption(u"langID", u"");
}

}  // namespace
