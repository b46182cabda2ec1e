// Fakes around the component manager on the browser stand-in: the bar
// content, plain hosts, and explorer-bar bands registered under the two bar
// classes that host the content as the real bands do and also make it.
#pragma once

#include "BrowserTesting.h"

#include <memory>
#include <string>
#include <vector>

#include <afxwin.h>

#include "ComponentInterfaces.h"
#include "ComponentManager.h"
#include "Events.h"

namespace managertest {

// What the fakes were called with, in order, all on the test thread.
std::vector<std::string>& Log();
std::vector<std::string> TakeLog();

// The bar content: a child window of the host it was made for, and an event
// manager whose callbacks are logged.
class FakeContent final : public IKSTComponentObject, public IKSTEventsImpl {
public:
    FakeContent(HWND parent, IWebBrowser2* browser);
    ~FakeContent() override;

    STDMETHODIMP HasFocusIO() override { return S_FALSE; }
    STDMETHODIMP TranslateAcceleratorIO(tagMSG*) override { return S_FALSE; }
    STDMETHODIMP UIActivateIO(BOOL, tagMSG*) override { return S_FALSE; }
    STDMETHODIMP ViewSource() override;
    HWND STDMETHODCALLTYPE GetHwnd() override { return wnd_.GetSafeHwnd(); }
    CKSTEventManager* STDMETHODCALLTYPE GetEventManager() override { return &events_; }
    CWnd* STDMETHODCALLTYPE GetWnd() override { return &wnd_; }
    void STDMETHODCALLTYPE Destroy() override;
    BOOL STDMETHODCALLTYPE ShowTabs() override;
    void STDMETHODCALLTYPE HideTabs() override;

    void OnDocumentLoading(IDispatch*, LPCWSTR url, LPCWSTR framePath) override;
    void OnDocumentLoaded(IDispatch*, LPCWSTR url) override;

    static FakeContent* live;  // the one not destroyed yet
    static int made;

private:
    CWnd wnd_;
    CKSTEventManager events_;
};

// A host that only writes down its calls; with a manager it shows and hides
// the bar as a real host's window would.
class FakeHost final : public IKSTComponentHost {
public:
    explicit FakeHost(std::string name, IKSTComponentManager2* manager = nullptr);
    ~FakeHost();
    void STDMETHODCALLTYPE OnFocusChange(BOOL focus) override;
    HWND STDMETHODCALLTYPE GetHostWindow() override { return window_.GetSafeHwnd(); }
    void STDMETHODCALLTYPE ReleaseComponent() override;
    void STDMETHODCALLTYPE HideHost() override;
    void STDMETHODCALLTYPE ShowHost() override;
    void DestroyWindow() { window_.DestroyWindow(); }

private:
    std::string name_;
    IKSTComponentManager2* manager_;
    CWnd window_;
};

// A band of one of the two bar classes ("v" vertical, "b" bottom): sited, it
// makes a container window and attaches to the browser's manager; shown and
// hidden, it shows and hides the bar; as host it shows and hides itself
// through the browser.
class FakePaneBand final : public IDispatch,
                           public IDockingWindow,
                           public IObjectWithSite,
                           public IKSTComponentFactory,
                           public IKSTComponentHost {
public:
    explicit FakePaneBand(REFCLSID clsid);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* n) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetWindow(HWND* h) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP ShowDW(BOOL show) override;
    STDMETHODIMP CloseDW(DWORD) override;
    STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID, void** ppv) override;
    IKSTComponentObject* STDMETHODCALLTYPE CreateComponent(HWND parent, IWebBrowser2** browser, HMODULE library,
                                                           int index, BSTR* title) override;

    void STDMETHODCALLTYPE OnFocusChange(BOOL focus) override;
    HWND STDMETHODCALLTYPE GetHostWindow() override { return container_; }
    void STDMETHODCALLTYPE ReleaseComponent() override;
    void STDMETHODCALLTYPE HideHost() override;
    void STDMETHODCALLTYPE ShowHost() override;

    // The latest sited band of each class, or null.
    static FakePaneBand* vertical;
    static FakePaneBand* bottom;

private:
    ~FakePaneBand();
    bool Attach();
    void Detach();
    void ShowOwnBar(bool show);

    ULONG refs_ = 1;
    CLSID clsid_;
    std::string name_;
    int location_;
    IUnknown* site_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    HWND container_ = nullptr;
    BOOL shown_ = FALSE;
    IKSTComponentObject* content_ = nullptr;
};

// A browser on the test thread whose manager factory is CreateComponentManager
// and whose bar classes are the fake bands; "UILocation" is unset.
class ManagerTest : public browsertest::BrowserTest {
protected:
    void SetUp() override;
    void TearDown() override;

    IKSTComponentManager2* Manager();
    CKSTComponentManagerImpl* Impl() { return static_cast<CKSTComponentManagerImpl*>(Manager()); }
    bool Visible();
    int Location();
    static void SetSavedLocation(LPCWSTR value);
    static std::u16string SavedLocation();
    // Lines of the browser's property-change events for "__KST__" since the last call.
    int TakeSignals();

    std::vector<std::unique_ptr<browsertest::ClassRegistration>> classes_;
    size_t signalsSeen_ = 0;
};

std::u16string WindowText(HWND window);

}  // namespace managertest
