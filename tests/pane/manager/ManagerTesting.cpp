#include "ManagerTesting.h"

#include <servprov.h>
#include <shlguid.h>

#include "BrowserObjects.h"
#include "SettingsStore.h"

using namespace browsertest;

namespace managertest {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> TakeLog()
{
    std::vector<std::string> lines;
    lines.swap(Log());
    return lines;
}

std::u16string WindowText(HWND window)
{
    char16_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

namespace {

std::string Tail(LPCWSTR url)
{
    std::string u = N(std::u16string(url ? url : u""));
    size_t slash = u.find_last_of('/');
    return slash == std::string::npos ? u : u.substr(slash + 1);
}

CWnd* MakeWindow(CWnd& wnd, LPCWSTR name, DWORD style, HWND parent)
{
    RECT rc{0, 0, 300, 200};
    if (parent)
        GetClientRect(parent, &rc);
    wnd.CreateEx(0, AfxRegisterWndClass(0), name, style, rc, CWnd::FromHandle(parent), 0);
    return &wnd;
}

}  // namespace

// ---- FakeContent ----

FakeContent* FakeContent::live = nullptr;
int FakeContent::made = 0;

FakeContent::FakeContent(HWND parent, IWebBrowser2* browser) : events_(this)
{
    events_.SetEventBrowser(browser);
    MakeWindow(wnd_, u"content", WS_CHILD, parent);
    ++made;
    live = this;
}

FakeContent::~FakeContent()
{
    if (live == this)
        live = nullptr;
}

STDMETHODIMP FakeContent::ViewSource()
{
    Log().push_back("content ViewSource");
    return S_FALSE;
}

void STDMETHODCALLTYPE FakeContent::Destroy()
{
    Log().push_back("content Destroy");
    wnd_.DestroyWindow();
    delete this;
}

BOOL STDMETHODCALLTYPE FakeContent::ShowTabs()
{
    Log().push_back("content ShowTabs");
    return TRUE;
}

void STDMETHODCALLTYPE FakeContent::HideTabs() { Log().push_back("content HideTabs"); }

void FakeContent::OnDocumentLoading(IDispatch*, LPCWSTR url, LPCWSTR framePath)
{
    Log().push_back("content OnDocumentLoading " + Tail(url) + " " + N(std::u16string(framePath)));
}

void FakeContent::OnDocumentLoaded(IDispatch*, LPCWSTR url) { Log().push_back("content OnDocumentLoaded " + Tail(url)); }

// ---- FakeHost ----

FakeHost::FakeHost(std::string name, IKSTComponentManager2* manager) : name_(std::move(name)), manager_(manager)
{
    MakeWindow(window_, U(name_).c_str(), WS_POPUP, nullptr);
}

FakeHost::~FakeHost()
{
    if (window_.GetSafeHwnd())
        window_.DestroyWindow();
}

void STDMETHODCALLTYPE FakeHost::OnFocusChange(BOOL focus)
{
    Log().push_back(name_ + " OnFocusChange " + std::to_string(focus));
}

void STDMETHODCALLTYPE FakeHost::ReleaseComponent() { Log().push_back(name_ + " ReleaseComponent"); }

void STDMETHODCALLTYPE FakeHost::HideHost()
{
    Log().push_back(name_ + " HideHost");
    if (manager_)
        manager_->Hide();
}

void STDMETHODCALLTYPE FakeHost::ShowHost()
{
    Log().push_back(name_ + " ShowHost");
    if (manager_)
        manager_->Show();
}

// ---- FakePaneBand ----

FakePaneBand* FakePaneBand::vertical = nullptr;
FakePaneBand* FakePaneBand::bottom = nullptr;

FakePaneBand::FakePaneBand(REFCLSID clsid) : clsid_(clsid)
{
    bool isBottom = clsid == CLSID_KestrelPaneBottomBar;
    name_ = isBottom ? "b" : "v";
    location_ = isBottom ? KST_UILOCATION_BOTTOM : KST_UILOCATION_VERTICAL;
}

FakePaneBand::~FakePaneBand()
{
    if (browser_)
        browser_->Release();
}

STDMETHODIMP FakePaneBand::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch)
        *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IDockingWindow)
        *ppv = static_cast<IDockingWindow*>(this);
    else if (riid == IID_IObjectWithSite)
        *ppv = static_cast<IObjectWithSite*>(this);
    else if (riid == IID_IKSTComponentFactory)
        *ppv = static_cast<IKSTComponentFactory*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FakePaneBand::Release()
{
    ULONG n = --refs_;
    if (!n)
        delete this;
    return n;
}

STDMETHODIMP FakePaneBand::GetTypeInfoCount(UINT* n)
{
    *n = 0;
    return S_OK;
}

STDMETHODIMP FakePaneBand::GetWindow(HWND* h)
{
    *h = container_;
    return S_OK;
}

STDMETHODIMP FakePaneBand::ShowDW(BOOL show)
{
    Log().push_back(name_ + " ShowDW " + std::to_string(show));
    if (show == shown_)
        return S_OK;
    shown_ = show;
    // Only a band that holds the content asks for the manager to hide it, so
    // nothing makes a manager after the browser's quit.
    if (!show) {
        if (content_)
            GetComponentManager(browser_)->Hide();
        return S_OK;
    }
    if (!content_ && !Attach())
        return E_FAIL;
    GetComponentManager(browser_)->Show();
    return S_OK;
}

STDMETHODIMP FakePaneBand::CloseDW(DWORD)
{
    Log().push_back(name_ + " CloseDW");
    Detach();
    return S_OK;
}

STDMETHODIMP FakePaneBand::SetSite(IUnknown* site)
{
    Log().push_back(name_ + (site ? " SetSite site" : " SetSite null"));
    if (site_) {
        Detach();
        if (container_)
            DestroyWindow(container_);
        container_ = nullptr;
        site_->Release();
        site_ = nullptr;
        (location_ == KST_UILOCATION_BOTTOM ? bottom : vertical) = nullptr;
    }
    if (!site)
        return S_OK;
    site_ = site;
    site_->AddRef();
    HWND parent = nullptr;
    IOleWindow* window = nullptr;
    if (SUCCEEDED(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
        window->GetWindow(&parent);
        window->Release();
    }
    IServiceProvider* services = nullptr;
    if (SUCCEEDED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)))) {
        if (browser_)
            browser_->Release();
        browser_ = nullptr;
        services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
        services->Release();
    }
    container_ = CreateWindowExW(0, u"Static", U(name_).c_str(), WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr,
                                 nullptr);
    (location_ == KST_UILOCATION_BOTTOM ? bottom : vertical) = this;
    return Attach() ? S_OK : E_FAIL;
}

STDMETHODIMP FakePaneBand::GetSite(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
}

IKSTComponentObject* STDMETHODCALLTYPE FakePaneBand::CreateComponent(HWND parent, IWebBrowser2** browser,
                                                                     HMODULE library, int index, BSTR* title)
{
    Log().push_back("CreateComponent " + std::to_string(index) + (library || title ? " extra" : ""));
    return new FakeContent(parent, browser ? *browser : nullptr);
}

bool FakePaneBand::Attach()
{
    IKSTComponentManager2* manager = GetComponentManager(browser_);
    return manager && SUCCEEDED(manager->AttachHost(location_, this, &content_));
}

void FakePaneBand::Detach()
{
    if (!content_)
        return;
    if (IKSTComponentManager2* manager = GetComponentManager(browser_))
        manager->DetachHost(this);
    content_ = nullptr;
}

void STDMETHODCALLTYPE FakePaneBand::OnFocusChange(BOOL focus)
{
    Log().push_back(name_ + " OnFocusChange " + std::to_string(focus));
}

void STDMETHODCALLTYPE FakePaneBand::ReleaseComponent()
{
    Log().push_back(name_ + " ReleaseComponent");
    content_ = nullptr;
}

void STDMETHODCALLTYPE FakePaneBand::HideHost()
{
    Log().push_back(name_ + " HideHost");
    ShowOwnBar(false);
}

void STDMETHODCALLTYPE FakePaneBand::ShowHost()
{
    Log().push_back(name_ + " ShowHost");
    ShowOwnBar(true);
}

void FakePaneBand::ShowOwnBar(bool show)
{
    char16_t text[40];
    StringFromGUID2(clsid_, text, 40);
    VARIANT id, flag, size;
    VariantInit(&id);
    VariantInit(&flag);
    VariantInit(&size);
    id.vt = VT_BSTR;
    id.bstrVal = SysAllocString(text);
    flag.vt = VT_BOOL;
    flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
    browser_->ShowBrowserBar(&id, &flag, &size);
    VariantClear(&id);
}

// ---- ManagerTest ----

void ManagerTest::SetUp()
{
    BrowserTest::SetUp();
    ComponentManagerFactory factory = CreateComponentManager;
    InstallComponentManagerFactory(factory, TRUE);
    for (REFCLSID clsid : {CLSID_KestrelPaneVerticalBar, CLSID_KestrelPaneBottomBar})
        classes_.push_back(std::make_unique<ClassRegistration>(
            clsid, [clsid] { return static_cast<IUnknown*>(static_cast<IDispatch*>(new FakePaneBand(clsid))); }));
    char16_t bottom[40], category[40];
    StringFromGUID2(CLSID_KestrelPaneBottomBar, bottom, 40);
    StringFromGUID2(CATID_CommBand, category, 40);
    HKEY key = nullptr;
    std::u16string path = std::u16string(u"CLSID\\") + bottom + u"\\Implemented Categories\\" + category;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
    SetSavedLocation(u"");
    TakeLog();
    signalsSeen_ = events->lines.size();
}

void ManagerTest::TearDown()
{
    BrowserTest::TearDown();
    classes_.clear();
    TakeLog();
}

IKSTComponentManager2* ManagerTest::Manager() { return GetComponentManager(browser); }

bool ManagerTest::Visible()
{
    bool visible = false;
    EXPECT_EQ(S_OK, Manager()->IsVisible(&visible));
    return visible;
}

int ManagerTest::Location()
{
    int location = -1;
    EXPECT_EQ(S_OK, Manager()->GetUILocation(&location));
    return location;
}

void ManagerTest::SetSavedLocation(LPCWSTR value)
{
    CKSTSettingsStore(KST_SETTINGS_BASE_KEY).SetString(value, u"Options", u"UILocation");
}

std::u16string ManagerTest::SavedLocation()
{
    return CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetString(u"Options", u"UILocation");
}

int ManagerTest::TakeSignals()
{
    int n = 0;
    for (size_t i = signalsSeen_; i < events->lines.size(); ++i)
        if (events->lines[i] == "PropertyChange __KST__")
            ++n;
    signalsSeen_ = events->lines.size();
    return n;
}

}  // namespace managertest
