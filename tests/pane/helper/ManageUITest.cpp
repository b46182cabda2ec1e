// The browser helper object as the browser stand-in makes it from the
// registry's list: one per browser window, each on its window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "BrowserObjects.h"
#include "Harness.h"
#include "ManageUI.h"
#include "ModuleServices.h"
#include "ProtocolHooks.h"
#include "SettingsStore.h"
#include "ThreadTabs.h"
#include "kestrel/browser.h"
#include "kestrel/responder.h"

CComModule _Module;

namespace {

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KSTManageUI, CKSTManageUI)
END_OBJECT_MAP()

// A component manager that counts the toggles it is asked for.
class CountingManager : public IKSTComponentManager2 {
public:
    STDMETHOD(IsVisible)(bool* visible) override
    {
        *visible = false;
        return S_OK;
    }
    STDMETHOD(Show)() override { return S_OK; }
    STDMETHOD(Hide)() override { return S_OK; }
    STDMETHOD(Toggle)() override
    {
        ++toggles;
        return S_OK;
    }
    STDMETHOD(GetUILocation)(int* location) override
    {
        *location = KST_UILOCATION_VERTICAL;
        return S_OK;
    }
    STDMETHOD(GetSavedUILocation)(int* location) override { return GetUILocation(location); }
    STDMETHOD(SetUILocation)(int) override { return S_OK; }
    STDMETHOD(AttachHost)(int, IKSTComponentHost*, IKSTComponentObject**) override { return E_FAIL; }
    STDMETHOD(DetachHost)(IKSTComponentHost*) override { return S_OK; }
    STDMETHOD(ViewSource)() override { return S_OK; }
    STDMETHOD(QueryExtension)() override { return S_OK; }
    STDMETHOD(NotifyFocusChange)(BOOL) override { return S_OK; }

    std::atomic<int> toggles{0};
};

std::mutex g_managersLock;
std::map<IWebBrowser2*, CountingManager*> g_managers;
std::vector<std::unique_ptr<CountingManager>> g_madeManagers;  // kept to the end, like the browser property

IKSTComponentManager2* MakeManager(IWebBrowser2* browser)
{
    std::lock_guard<std::mutex> lock(g_managersLock);
    g_madeManagers.push_back(std::make_unique<CountingManager>());
    g_managers[browser] = g_madeManagers.back().get();
    return g_madeManagers.back().get();
}

CountingManager* ManagerMadeFor(IWebBrowser2* browser)
{
    std::lock_guard<std::mutex> lock(g_managersLock);
    auto it = g_managers.find(browser);
    return it == g_managers.end() ? nullptr : it->second;
}

const char16_t kHelperKey[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\"
    u"{69FC0024-10EB-480A-BBF2-3BF4E78E17B1}";

class HelperEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        harness::FreshStateRoot();
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        _Module.Init(ObjectMap, ::GetModuleHandleW(nullptr));
        ComponentManagerFactory factory = MakeManager;
        ASSERT_TRUE(InstallComponentManagerFactory(factory, TRUE));
        ASSERT_EQ(S_OK, _Module.RegisterClassObjects(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE));
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHelperKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                                   &key, nullptr));
        ::RegCloseKey(key);
        // Read once, by the first helper object of the process.
        CKSTSettingsStore settings(KST_SETTINGS_BASE_KEY);
        settings.SetString(u"CD", u"Options", u"HotKeyPlover");
        settings.SetString(u"AU", u"Options", u"HotKeySourceCode");
        settings.SetString(u"D", u"Options", u"HotKeySearch");
    }
    void TearDown() override
    {
        _Module.RevokeClassObjects();
        _Module.Term();
        ::CoUninitialize();
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new HelperEnvironment);

void Pump() { kestrel::browser::PumpMessagesUntil([] { return false; }, 30); }

// The window that has the focus in the page: it records the keys it gets.
struct Page {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
            std::lock_guard<std::mutex> lock(keysLock);
            keys.push_back({hwnd, msg, wParam});
        }
        if (msg == WM_KST_FOCUSSEARCH)
            ++searchFocus;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    struct Key {
        HWND window;
        UINT message;
        WPARAM key;
    };
    static std::vector<Key> KeysOf(HWND window)
    {
        std::lock_guard<std::mutex> lock(keysLock);
        std::vector<Key> of;
        for (const Key& k : keys)
            if (k.window == window)
                of.push_back(k);
        return of;
    }
    static inline std::mutex keysLock;
    static inline std::vector<Key> keys;
    static inline std::atomic<int> searchFocus{0};
};

HWND MakePage(IWebBrowser2* browser)
{
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Page::Proc;
        wc.lpszClassName = u"KestrelTestPage";
        return ::RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    HWND tab = kestrel::browser::GetBrowserTabWindow(browser);
    HWND page = ::CreateWindowExW(0, u"KestrelTestPage", u"page", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, tab, nullptr,
                                  nullptr, nullptr);
    ::SetForegroundWindow(::GetAncestor(tab, GA_ROOT));
    ::SetFocus(page);
    return page;
}

void Key(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
}

void Press(std::initializer_list<WORD> modifiers, WORD vk)
{
    for (WORD m : modifiers)
        Key(m, false);
    Key(vk, false);
    Key(vk, true);
    for (WORD m : modifiers)
        Key(m, true);
}

HHOOK HookOf(DWORD thread)
{
    HHOOK hook = nullptr;
    return KeyboardHooks.Lookup(thread, hook) ? hook : nullptr;
}

bool IsBrowserThread(DWORD thread)
{
    CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
    return BrowserThreadHttpTabs.PLookup(thread) != nullptr;
}

TEST(HelperHooks, TheFirstHelperObjectInstallsTheCaptureHooksAndTheLastRemovesThem)
{
    // Installed once per process: a process that already removed them never
    // installs them again. First in the file, so a run of the whole program
    // gets here before any other helper object.
    if (HttpHookTable[kHookStart].hook)
        GTEST_SKIP() << "the hooks came and went earlier in this process";
    CComPtr<IObjectWithSite> first, second;
    ASSERT_EQ(S_OK, first.CoCreateInstance(CLSID_KSTManageUI));
    EXPECT_NE(HttpHookTable[kHookStart].previous, nullptr);
    EXPECT_NE(HttpsHookTable[kHookRead].previous, nullptr);
    ASSERT_EQ(S_OK, second.CoCreateInstance(CLSID_KSTManageUI));
    first.Release();
    EXPECT_NE(HttpHookTable[kHookStart].previous, nullptr);
    second.Release();
    for (int record = 0; record < kProtocolHookCount; ++record) {
        EXPECT_EQ(HttpHookTable[record].previous, nullptr);
        EXPECT_EQ(HttpsHookTable[record].previous, nullptr);
    }
    EXPECT_EQ(ManageUIInstanceCount, 0);
}

class HelperTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (browser) {
            browser->Quit();
            browser.Release();
        }
        // The module services start and stop through a window's messages.
        Pump();
        EXPECT_EQ(ModuleServicesLockCount, 0);
        EXPECT_EQ(ActiveSiteCount, 0);
        EXPECT_EQ(ManageUIInstanceCount, 0);
        EXPECT_EQ(HookOf(::GetCurrentThreadId()), nullptr);
    }
    void NewBrowser(DWORD flags = kestrel::browser::kLoadHelperObjects)
    {
        ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, flags, &browser));
    }
    CComPtr<IWebBrowser2> browser;
};

TEST_F(HelperTest, SitedByTheBrowserItGivesAManagerAndRegistersTheThread)
{
    DWORD thread = ::GetCurrentThreadId();
    NewBrowser();
    EXPECT_EQ(ManageUIInstanceCount, 1);
    EXPECT_EQ(ActiveSiteCount, 1);
    EXPECT_EQ(ModuleServicesLockCount, 1);
    // The manager was made at the site call, before anyone asked for it.
    EXPECT_NE(ManagerMadeFor(browser), nullptr);
    CComVariant property;
    CComBSTR name(kComponentManagerProperty);
    ASSERT_EQ(S_OK, browser->GetProperty(name, &property));
    EXPECT_EQ(property.vt, VT_I8);
    EXPECT_NE(HookOf(thread), nullptr);
    EXPECT_TRUE(IsBrowserThread(thread));
    {
        CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
        CTabHTTP* tab = reinterpret_cast<CTabHTTP*>(1);
        ASSERT_TRUE(BrowserThreadHttpTabs.Lookup(thread, tab));
        EXPECT_EQ(tab, nullptr);  // no HTTP(S) tab shown
    }

    browser->Quit();
    Pump();
    browser.Release();
    EXPECT_FALSE(IsBrowserThread(thread));
}

TEST_F(HelperTest, CtrlDTogglesTheBarOnceAndThePageNeverSeesIt)
{
    NewBrowser();
    CountingManager* manager = ManagerMadeFor(browser);
    ASSERT_NE(manager, nullptr);
    HWND page = MakePage(browser);
    Pump();

    Press({VK_CONTROL}, 'D');
    Pump();
    EXPECT_EQ(manager->toggles, 1);
    for (const Page::Key& k : Page::KeysOf(page))
        EXPECT_FALSE(k.key == 'D' && (k.message == WM_KEYDOWN || k.message == WM_SYSKEYDOWN));

    // Held down: the repeats are no new press.
    Key(VK_CONTROL, false);
    for (int i = 0; i < 4; ++i)
        Key('D', false);
    Key('D', true);
    Key(VK_CONTROL, true);
    Pump();
    EXPECT_EQ(manager->toggles, 2);

    // Ctrl+Alt+D is a Ctrl key too; D alone and Shift+D are not.
    Press({VK_CONTROL, VK_MENU}, 'D');
    Press({}, 'D');
    Press({VK_SHIFT}, 'D');
    Pump();
    EXPECT_EQ(manager->toggles, 3);
    ::DestroyWindow(page);
}

TEST_F(HelperTest, AOneCharacterValueLeavesItsKeyOff)
{
    NewBrowser();
    HWND page = MakePage(browser);
    // A KestrelStrip window that would get the search focus.
    CComVariant strip(static_cast<LONG>(reinterpret_cast<ULONG_PTR>(page)));
    strip.vt = VT_I4;
    CComBSTR name(u"KESTRELSTRIP_HWND");
    ASSERT_EQ(S_OK, browser->PutProperty(name, strip));
    Pump();
    int before = static_cast<int>(Page::KeysOf(page).size());

    // "HotKeySearch" is "D": Alt+D is the page's.
    Press({VK_MENU}, 'D');
    Pump();
    EXPECT_EQ(Page::searchFocus, 0);
    bool reached = false;
    auto keys = Page::KeysOf(page);
    for (size_t i = static_cast<size_t>(before); i < keys.size(); ++i)
        reached = reached || (keys[i].key == 'D' && keys[i].message == WM_SYSKEYDOWN);
    EXPECT_TRUE(reached);
    EXPECT_EQ(ManagerMadeFor(browser)->toggles, 0);
    ::DestroyWindow(page);
}

// Dialog windows made on this thread.
std::atomic<int> g_dialogsMade{0};
LRESULT CALLBACK CountDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    WCHAR name[16] = {};
    if (code == HCBT_CREATEWND && ::GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) &&
        std::u16string(name) == u"#32770")
        ++g_dialogsMade;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(HelperTest, AltUOpensOneSourceViewerAtATime)
{
    NewBrowser();
    ASSERT_EQ(S_OK, browser->Navigate(CComBSTR(u"about:blank"), nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
        [&] {
            CComPtr<IDispatch> document;
            return SUCCEEDED(browser->get_Document(&document)) && document;
        },
        5000));
    HWND page = MakePage(browser);
    HHOOK cbt = ::SetWindowsHookExW(WH_CBT, CountDialogs, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(cbt, nullptr);
    auto focusPage = [page] {
        ::SetForegroundWindow(::GetAncestor(page, GA_ROOT));
        ::SetFocus(page);
        Pump();
    };
    focusPage();

    // Once: the viewer is cancelled as soon as it waits.
    kestrel::Responder::Instance().QueueAnswer("dialog", IDCANCEL);
    Press({VK_MENU}, 'U');
    Pump();
    ASSERT_EQ(kestrel::Responder::Instance().Records("dialog").size(), 1u);
    EXPECT_EQ(kestrel::Responder::Instance().Records("dialog")[0].prompt.text, u"#215");
    int oneViewer = g_dialogsMade.exchange(0);
    EXPECT_GT(oneViewer, 0);

    // While it is open the person presses Alt+U again, then Escape. A second
    // viewer would be cancelled as soon as it waits, and the first closed
    // after a while if the Escape went elsewhere.
    focusPage();
    std::thread person;
    kestrel::Responder::Instance().SetAnswerer([&](const kestrel::Prompt& prompt) -> std::optional<kestrel::Answer> {
        if (prompt.kind != "dialog" || person.joinable())
            return kestrel::Answer{IDCANCEL, {}};
        HWND viewer = ::GetActiveWindow();
        person = std::thread([viewer] {
            Press({VK_MENU}, 'U');
            Press({}, VK_ESCAPE);
            for (int i = 0; i < 300 && ::IsWindow(viewer); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::IsWindow(viewer))
                ::PostMessageW(viewer, WM_COMMAND, IDCANCEL, 0);
        });
        return kestrel::Answer{0, {}};  // wait for the person
    });
    Press({VK_MENU}, 'U');
    Pump();
    if (person.joinable())
        person.join();
    kestrel::Responder::Instance().SetAnswerer(nullptr);
    EXPECT_EQ(g_dialogsMade, oneViewer);
    for (const Page::Key& k : Page::KeysOf(page))
        EXPECT_FALSE(k.key == 'U' && k.message == WM_SYSKEYDOWN);
    ::UnhookWindowsHookEx(cbt);
    ::DestroyWindow(page);
}

TEST_F(HelperTest, SitingAgainOnTheSameThreadInstallsAFreshHook)
{
    DWORD thread = ::GetCurrentThreadId();
    NewBrowser(0);
    CComPtr<IObjectWithSite> helper;
    ASSERT_EQ(S_OK, helper.CoCreateInstance(CLSID_KSTManageUI));
    ASSERT_EQ(S_OK, helper->SetSite(browser));
    EXPECT_NE(HookOf(thread), nullptr);
    CComPtr<IWebBrowser2> site;
    EXPECT_EQ(S_OK, helper->GetSite(IID_IWebBrowser2, reinterpret_cast<void**>(&site)));
    EXPECT_EQ(site, browser);
    site.Release();

    ASSERT_EQ(S_OK, helper->SetSite(nullptr));
    EXPECT_EQ(HookOf(thread), nullptr);
    EXPECT_FALSE(IsBrowserThread(thread));
    EXPECT_EQ(ActiveSiteCount, 0);
    EXPECT_EQ(E_FAIL, helper->GetSite(IID_IUnknown, reinterpret_cast<void**>(&site)));

    ASSERT_EQ(S_OK, helper->SetSite(browser));
    EXPECT_NE(HookOf(thread), nullptr);
    EXPECT_TRUE(IsBrowserThread(thread));
    HWND page = MakePage(browser);
    Pump();
    Press({VK_CONTROL}, 'D');
    Pump();
    EXPECT_EQ(ManagerMadeFor(browser)->toggles, 1);

    // Dropped while sited: it gives back its hook, its thread and its site use.
    ::DestroyWindow(page);
    helper.Release();
    EXPECT_EQ(HookOf(thread), nullptr);
    EXPECT_FALSE(IsBrowserThread(thread));
    EXPECT_EQ(ActiveSiteCount, 0);
}

TEST_F(HelperTest, ASiteWithoutABrowserLeavesItInert)
{
    DWORD thread = ::GetCurrentThreadId();
    // A site that is no service provider, and one that is but has no browser.
    struct Site : IServiceProvider {
        bool services = false;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            *ppv = nullptr;
            if (riid == IID_IUnknown || (services && riid == IID_IServiceProvider)) {
                *ppv = this;
                return S_OK;
            }
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP QueryService(REFGUID, REFIID, void** ppv) override
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
    } sites[2];
    sites[1].services = true;
    for (Site& site : sites) {
        CComPtr<IObjectWithSite> helper;
        ASSERT_EQ(S_OK, helper.CoCreateInstance(CLSID_KSTManageUI));
        EXPECT_EQ(S_OK, helper->SetSite(&site));
        EXPECT_EQ(HookOf(thread), nullptr);
        EXPECT_FALSE(IsBrowserThread(thread));
        EXPECT_EQ(ActiveSiteCount, 1);
        EXPECT_EQ(S_OK, helper->SetSite(nullptr));
    }
}

// A browser window on a thread of its own, as the browser makes each tab.
class TabThread {
public:
    TabThread()
    {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return ready_; });
    }
    ~TabThread() { Close(); }

    void Close()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        thread_.join();
    }
    DWORD Id() const { return id_; }
    CountingManager* Manager() const { return manager_; }
    HHOOK Hook() const { return hook_; }

private:
    void Run()
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CComPtr<IWebBrowser2> browser;
        kestrel::browser::CreateWebBrowser(nullptr, kestrel::browser::kLoadHelperObjects, &browser);
        HWND page = browser ? MakePage(browser) : nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            id_ = ::GetCurrentThreadId();
            manager_ = browser ? ManagerMadeFor(browser) : nullptr;
            hook_ = HookOf(id_);
            ready_ = true;
        }
        cv_.notify_all();
        kestrel::browser::PumpMessagesUntil(
            [this] {
                std::lock_guard<std::mutex> lock(mutex_);
                return closing_;
            },
            30000);
        if (page)
            ::DestroyWindow(page);
        if (browser) {
            browser->Quit();
            Pump();
        }
        browser.Release();
        ::CoUninitialize();
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
    bool closing_ = false;
    DWORD id_ = 0;
    CountingManager* manager_ = nullptr;
    HHOOK hook_ = nullptr;
};

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST_F(HelperTest, EachTabThreadGetsItsOwnHookAndItsOwnKeys)
{
    auto first = std::make_unique<TabThread>();
    ASSERT_NE(first->Manager(), nullptr);
    ASSERT_NE(first->Hook(), nullptr);
    DWORD firstId = first->Id();
    first->Close();
    EXPECT_EQ(HookOf(firstId), nullptr);
    EXPECT_FALSE(IsBrowserThread(firstId));

    // A new tab on a new thread: its own hook, and Ctrl+D toggles its own bar.
    NewBrowser();
    CountingManager* mine = ManagerMadeFor(browser);
    ASSERT_NE(mine, nullptr);
    TabThread second;
    ASSERT_NE(second.Manager(), nullptr);
    ASSERT_NE(second.Hook(), nullptr);
    EXPECT_NE(second.Hook(), HookOf(::GetCurrentThreadId()));
    EXPECT_TRUE(IsBrowserThread(second.Id()));

    Press({VK_CONTROL}, 'D');  // the second tab's window is in front
    EXPECT_TRUE(WaitFor([&] { return second.Manager()->toggles == 1; }));
    Pump();
    EXPECT_EQ(mine->toggles, 0);
    EXPECT_EQ(first->Manager()->toggles, 0);
    second.Close();
    EXPECT_FALSE(IsBrowserThread(second.Id()));
}

}  // namespace
