// A URL moniker library of a host whose HTTP and HTTPS classes are one
// class: two objects, one method table. Terminate notes its option, so a
// test sees a call arrive.
#include <windows.h>
#include <urlmon.h>

#include <atomic>

namespace {

std::atomic<DWORD> g_lastTerminate{0};

class Protocol final : public IInternetProtocolEx {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IInternetProtocolRoot && riid != IID_IInternetProtocol &&
            riid != IID_IInternetProtocolEx)
            return E_NOINTERFACE;
        *ppv = static_cast<IInternetProtocolEx*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }
    STDMETHODIMP Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Continue(PROTOCOLDATA*) override { return E_NOTIMPL; }
    STDMETHODIMP Abort(HRESULT, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Terminate(DWORD options) override
    {
        g_lastTerminate = options;
        return S_OK;
    }
    STDMETHODIMP Suspend() override { return E_NOTIMPL; }
    STDMETHODIMP Resume() override { return E_NOTIMPL; }
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP LockRequest(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRequest() override { return E_NOTIMPL; }
    STDMETHODIMP StartEx(IUri*, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override
    {
        return E_NOTIMPL;
    }

private:
    std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Protocol* protocol = new Protocol;
        HRESULT hr = protocol->QueryInterface(riid, ppv);
        protocol->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                                          void** ppv)
{
    if (clsid != CLSID_HttpProtocol && clsid != CLSID_HttpSProtocol) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) DWORD LastTerminateOption() { return g_lastTerminate; }
