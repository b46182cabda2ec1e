// A minimal in-process server: one class whose objects implement IKtPlain.
// DllCanUnloadNow answers S_OK once no object and no server lock is left.
#include <atomic>

#include "com_test_h.h"

namespace {

// Counts the Plain objects alive: the constructor adds one, the destructor takes one away. It is
// atomic so that objects made and released on different threads lose no update.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

class Plain final : public IKtPlain {
public:
    Plain() { ++g_objects; }
    ~Plain() { --g_objects; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IKtPlain) {
            *ppv = static_cast<IKtPlain*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local, since refs_ must not be read once delete this has run.
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP Ping(REFIID riid, void** ppv) override { return QueryInterface(riid, ppv); }
    STDMETHODIMP Count(ULONG* count) override
    {
        *count = static_cast<ULONG>(g_objects.load());
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is the static g_factory, which no reference owns, so the counts are fixed
    // answers and its QueryInterface can skip AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Plain* p = new Plain;
        HRESULT hr = p->QueryInterface(riid, ppv);
        // Drops the reference refs_ started with. After a successful QueryInterface the count goes
        // from 2 to 1, which the caller owns; after a failed one it goes from 1 to 0 and the
        // object deletes itself.
        p->Release();
        return hr;
    }
    // A client's pointer to the factory is counted nowhere, so a lock is what holds
    // DllCanUnloadNow at S_FALSE while no Plain exists.
    STDMETHODIMP LockServer(BOOL lock) override
    {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }
};

Factory g_factory;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_KtPlainObject)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}
