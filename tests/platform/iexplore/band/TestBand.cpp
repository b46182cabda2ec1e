// An explorer-bar band module for the host's tests: a vertical band and a
// bottom band, each showing a "Static" window with its name, and a band under
// the bar's own vertical class that, like the bar's module, keeps a component
// manager on the browser when it is sited. That manager only keeps its state.
#include <atomic>
#include <string>

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleidl.h>
#include <exdisp.h>
#include <servprov.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "ComponentInterfaces.h"

namespace {

// Makes bands that each show one child window, and hands them out through the usual COM entry
// point of a loadable module. DllGetClassObject turns the class id into a title and a flag,
// Factory carries both into each Band, and SetSite does the main work: it keeps the site, leaves a
// manager on the browser if the flag is set, and creates the window. Bands and factories start
// with one reference held by their creator, who drops it once QueryInterface has given the caller
// its own.
constexpr CLSID kVerticalBand = kestrel::GuidFromLiteral("{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B01}");
constexpr CLSID kBottomBand = kestrel::GuidFromLiteral("{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B02}");
constexpr char16_t kComponentManagerProperty[] = u"3455D989-81AF-4942-8D70-5AF74B63B37F";

}  // namespace


namespace {

// Each operation answers with a result of its own, so a caller that takes the
// wrong entry sees it.
class FakeManager final : public IKSTComponentManager2 {
public:
    HRESULT STDMETHODCALLTYPE IsVisible(bool* visible) override
    {
        *visible = visible_;
        return S_OK;
    }
    // Codes of the form 0x0004xxxx have the top bit clear, so SUCCEEDED accepts them although they
    // are not S_OK. Only a caller or test that looks at the value itself can tell them apart.
    HRESULT STDMETHODCALLTYPE Show() override { return 0x00040001; }
    HRESULT STDMETHODCALLTYPE Hide() override { return 0x00040002; }
    HRESULT STDMETHODCALLTYPE Toggle() override
    {
        // Flips the flag and touches no window. The flag starts as true, so the first call hides
        // and the second shows, the order the toggle test expects.
        visible_ = !visible_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUILocation(int* location) override
    {
        *location = location_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSavedUILocation(int* location) override
    {
        *location = -1;
        return 0x00040006;
    }
    HRESULT STDMETHODCALLTYPE SetUILocation(int location) override
    {
        // The detached window cannot be made here.
        if (location == 1)
            return E_FAIL;
        // Location 1 has already returned, so a refused move leaves the previous location in
        // place.
        location_ = location;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AttachHost(int, IKSTComponentHost*, IKSTComponentObject**) override { return 0x00040008; }
    HRESULT STDMETHODCALLTYPE DetachHost(IKSTComponentHost*) override { return 0x00040009; }
    HRESULT STDMETHODCALLTYPE ViewSource() override { return 0x0004000A; }
    HRESULT STDMETHODCALLTYPE QueryExtension() override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE NotifyFocusChange(BOOL) override { return 0x0004000C; }

private:
    bool visible_ = true;  // made by the band that is being shown
    int location_ = 2;
};

// Puts the manager into the property of the browser that a band's site
// belongs to, when it has none. The tests drive one window, so one manager
// serves the process.
void KeepManager(IUnknown* site)
{
    IServiceProvider* services = nullptr;
    IWebBrowser2* browser = nullptr;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))))
        return;
    // The returned code is not looked at; browser starts as null and is tested below instead.
    services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    services->Release();
    if (!browser)
        return;
    BSTR name = SysAllocString(kComponentManagerProperty);
    VARIANT v;
    VariantInit(&v);
    // A value of type VT_I8 counts as a manager already in place and is left alone. Any other
    // type, such as the VT_EMPTY of an unset property, is replaced.
    if (SUCCEEDED(browser->GetProperty(name, &v)) && v.vt != VT_I8) {
        // Must come before the type is overwritten: afterwards VariantClear would see a plain
        // integer and could not free what the old value held.
        VariantClear(&v);
        v.vt = VT_I8;
        static FakeManager manager;
        // The pointer travels as an integer, so neither copying nor clearing the variant changes a
        // reference count. It stays valid because the manager is static.
        v.llVal = reinterpret_cast<intptr_t>(&manager);
        browser->PutProperty(name, v);
    }
    VariantClear(&v);
    SysFreeString(name);
    browser->Release();
}

class Band final : public IDeskBand, public IObjectWithSite {
public:
    Band(std::u16string name, bool keepsManager) : name_(std::move(name)), keepsManager_(keepsManager) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered through the same base as the deskband interfaces. COM requires one
        // fixed IUnknown pointer per object, and the cast also settles which of the two bases is
        // meant.
        if (riid == IID_IUnknown || riid == IID_IDeskBand || riid == IID_IDockingWindow || riid == IID_IOleWindow)
            *ppv = static_cast<IDeskBand*>(this);
        else if (riid == IID_IObjectWithSite)
            *ppv = static_cast<IObjectWithSite*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because refs_ is gone after delete this.
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetWindow(HWND* h) override
    {
        if (!h)
            return E_POINTER;
        *h = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP ShowDW(BOOL show) override
    {
        if (window_)
            ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    STDMETHODIMP CloseDW(DWORD) override { return S_OK; }
    STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) override
    {
        if (info && (info->dwMask & DBIM_TITLE)) {
            // copy adds no terminator, so the next line does. At most 255 characters are taken,
            // which leaves room for the zero in the 256 of wszTitle; "Test bar band" puts it at
            // index 13.
            size_t n = name_.copy(info->wszTitle, 255);
            info->wszTitle[n] = 0;
        }
        return S_OK;
    }
    STDMETHODIMP SetSite(IUnknown* site) override
    {
        // Runs for a null site as well. SetSite(nullptr) is how a host makes the band give up its
        // site reference and window, since Release on its own only deletes the band.
        if (site_) {
            site_->Release();
            site_ = nullptr;
            if (window_)
                DestroyWindow(window_);
            window_ = nullptr;
        }
        if (!site)
            return S_OK;
        site_ = site;
        site_->AddRef();
        if (keepsManager_)
            KeepManager(site);
        IOleWindow* w = nullptr;
        HWND parent = nullptr;
        if (SUCCEEDED(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
            w->GetWindow(&parent);
            w->Release();
        }
        // Without WS_VISIBLE the window stays hidden until ShowDW(TRUE). For a child window the
        // menu argument carries the control id, here the 700 that shows up in the printed tree.
        window_ = CreateWindowExW(0, u"Static", name_.c_str(), WS_CHILD, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(700)), nullptr, nullptr);
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // QueryInterface adds the reference that the caller must release; without a site there is
        // nothing to ask and the answer is E_FAIL.
        return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::u16string name_;
    bool keepsManager_;
    HWND window_ = nullptr;
    IUnknown* site_ = nullptr;
};

class Factory final : public IClassFactory {
public:
    Factory(std::u16string name, bool keepsManager) : name_(std::move(name)), keepsManager_(keepsManager) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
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
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Band* band = new Band(name_, keepsManager_);
        // The band is born with one reference and a successful query makes it two, so the Release
        // below leaves the caller's. If the query fails, that Release brings the count to zero and
        // deletes the band.
        HRESULT hr = band->QueryInterface(riid, ppv);
        band->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
    std::u16string name_;
    bool keepsManager_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Picks the band by class id, and the title doubles as the sign that the class is known: null
    // means no match.
    const char16_t* name = IsEqualGUID(clsid, kVerticalBand)      ? u"Test vertical band"
                           : IsEqualGUID(clsid, kBottomBand)      ? u"Test bottom band"
                           : IsEqualGUID(clsid, CLSID_KestrelPaneVerticalBar) ? u"Test bar band"
                                                                  : nullptr;
    if (!name)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Only the bar's own class gets the flag that makes SetSite leave a manager on the browser;
    // the two plain test bands do not.
    Factory* f = new Factory(name, IsEqualGUID(clsid, CLSID_KestrelPaneVerticalBar));
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
}

// S_FALSE asks the host to keep the module loaded. The static manager, whose address may sit in a
// browser property, would go away with the module.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
