// An explorer-bar band module for the host's tests: two classes, a vertical
// band and a bottom band, each showing a "Static" window with its name.
#include <atomic>
#include <string>

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleidl.h>
#include <shobjidl.h>

namespace {

constexpr CLSID kVerticalBand = kestrel::GuidFromLiteral("{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B01}");
constexpr CLSID kBottomBand = kestrel::GuidFromLiteral("{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B02}");

class Band final : public IDeskBand, public IObjectWithSite {
public:
    explicit Band(std::u16string name) : name_(std::move(name)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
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
            size_t n = name_.copy(info->wszTitle, 255);
            info->wszTitle[n] = 0;
        }
        return S_OK;
    }
    STDMETHODIMP SetSite(IUnknown* site) override
    {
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
        IOleWindow* w = nullptr;
        HWND parent = nullptr;
        if (SUCCEEDED(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
            w->GetWindow(&parent);
            w->Release();
        }
        window_ = CreateWindowExW(0, u"Static", name_.c_str(), WS_CHILD, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(700)), nullptr, nullptr);
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::u16string name_;
    HWND window_ = nullptr;
    IUnknown* site_ = nullptr;
};

class Factory final : public IClassFactory {
public:
    explicit Factory(std::u16string name) : name_(std::move(name)) {}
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
        Band* band = new Band(name_);
        HRESULT hr = band->QueryInterface(riid, ppv);
        band->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
    std::u16string name_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    const char16_t* name = IsEqualGUID(clsid, kVerticalBand) ? u"Test vertical band"
                           : IsEqualGUID(clsid, kBottomBand) ? u"Test bottom band"
                                                             : nullptr;
    if (!name)
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory* f = new Factory(name);
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
