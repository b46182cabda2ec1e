// The exports of "urlmon.dll" that make its classes: one class object per
// protocol class, shared by every caller.
#include <atomic>

#include "urlmon_internal.h"

namespace kestrel::urlmon {

std::atomic<long> ObjectCount{0};

namespace {

// One of these exists per kind as a static object, and kind_ decides what CreateInstance makes.
// There is no count per object: references, server locks and live protocol objects add up in
// ObjectCount.
class ProtocolClassObject final : public IClassFactory {
public:
    enum Kind { Http, Https, Local };
    explicit constexpr ProtocolClassObject(Kind kind) : kind_(kind) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: its references only keep the library in use.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++ObjectCount); }
    // Returns the library-wide count, not the references to this object, and deletes nothing at 0.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--ObjectCount); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The protocol objects can't be made part of an outer object, so a request with one is
        // refused.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The file and res schemes share the Local kind. The two web kinds share one creator and
        // differ in the secure flag.
        return kind_ == Local ? CreateLocalProtocol(riid, ppv) : CreateHttpProtocol(kind_ == Https, riid, ppv);
    }
    // A lock is one more unit in ObjectCount, so each TRUE needs a matching FALSE before
    // DllCanUnloadNow can answer S_OK.
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            ++ObjectCount;
        else
            --ObjectCount;
        return S_OK;
    }

private:
    Kind kind_;
};

ProtocolClassObject httpClass(ProtocolClassObject::Http);
ProtocolClassObject httpsClass(ProtocolClassObject::Https);
ProtocolClassObject localClass(ProtocolClassObject::Local);

}  // namespace

HRESULT GetProtocolClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An unknown class id leaves *ppv null, as it was cleared above. A known one gets a counted
    // reference that the caller must release.
    ProtocolClassObject* object = clsid == CLSID_HttpProtocol    ? &httpClass
                                  : clsid == CLSID_HttpSProtocol ? &httpsClass
                                  : clsid == CLSID_FileProtocol  ? &localClass
                                                                 : nullptr;
    if (!object)
        return CLASS_E_CLASSNOTAVAILABLE;
    return object->QueryInterface(riid, ppv);
}

}  // namespace kestrel::urlmon

EXTERN_C KESTREL_URLMON_API HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return kestrel::urlmon::GetProtocolClassObject(rclsid, riid, ppv);
}

EXTERN_C KESTREL_URLMON_API HRESULT STDAPICALLTYPE DllCanUnloadNow(void)
{
    return kestrel::urlmon::ObjectCount.load() == 0 ? S_OK : S_FALSE;
}
