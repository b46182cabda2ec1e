// Error objects: CreateErrorInfo, and the one per thread that SetErrorInfo
// stores and GetErrorInfo hands over.
#include "errorinfo.h"

#include "com_util.h"

namespace {

// Both interfaces share one object and one count: a caller fills it through ICreateErrorInfo, then
// queries for IErrorInfo to pass to SetErrorInfo.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered through the IErrorInfo base whichever interface is asked, so that
        // comparing IUnknown pointers identifies the object.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo)
            *ppv = static_cast<ICreateErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because refs_ is gone after the delete.
        ULONG n = refs_.Release();
        if (n == 0)
            delete this;
        return n;
    }

    STDMETHODIMP GetGUID(GUID* pGUID) override
    {
        if (!pGUID)
            return E_INVALIDARG;
        *pGUID = guid_;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* p) override { return Give(source_, p); }
    STDMETHODIMP GetDescription(BSTR* p) override { return Give(description_, p); }
    STDMETHODIMP GetHelpFile(BSTR* p) override { return Give(helpFile_, p); }
    STDMETHODIMP GetHelpContext(DWORD* p) override
    {
        if (!p)
            return E_INVALIDARG;
        *p = helpContext_;
        return S_OK;
    }

    STDMETHODIMP SetGUID(REFGUID rguid) override
    {
        guid_ = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR s) override { return Take(&source_, s); }
    STDMETHODIMP SetDescription(LPOLESTR s) override { return Take(&description_, s); }
    STDMETHODIMP SetHelpFile(LPOLESTR s) override { return Take(&helpFile_, s); }
    STDMETHODIMP SetHelpContext(DWORD n) override
    {
        helpContext_ = n;
        return S_OK;
    }

private:
    // The caller owns the returned BSTR. An empty field still yields an allocated, empty string,
    // so null here means the allocation failed.
    static HRESULT Give(const std::u16string& s, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = kestrel::com::MakeBstr(s);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Copies up to the first zero character; null empties the field.
    static HRESULT Take(std::u16string* field, LPOLESTR s)
    {
        *field = s ? std::u16string(s) : std::u16string();
        return S_OK;
    }

    kestrel::com::RefCount refs_;
    GUID guid_ = GUID_NULL;
    std::u16string source_, description_, helpFile_;
    DWORD helpContext_ = 0;
};

// Returns a reference to the calling thread's slot, so callers can replace the pointer in place. A
// non-null pointer there owns one reference.
IErrorInfo*& ThreadError()
{
    thread_local IErrorInfo* current = nullptr;
    return current;
}

} // namespace

void kestrel::com::ClearThreadErrorInfo()
{
    IErrorInfo*& current = ThreadError();
    if (IErrorInfo* old = current) {
        // Emptied before the Release, so code run by the final Release finds no pointer to a dying
        // object.
        current = nullptr;
        old->Release();
    }
}

STDAPI CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = new ErrorInfo;
    // The count starts at 1, and that reference is the caller's.
    return S_OK;
}

STDAPI SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo)
{
    if (dwReserved != 0)
        return E_INVALIDARG;
    // Taken before the old object is released. Setting the same object again goes from 1 to 2 and
    // back to 1; the other order would reach 0 and destroy it. Null just clears the slot.
    if (perrinfo)
        perrinfo->AddRef();
    IErrorInfo*& current = ThreadError();
    IErrorInfo* old = current;
    current = perrinfo;
    if (old)
        old->Release();
    return S_OK;
}

STDAPI GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo)
{
    if (!pperrinfo || dwReserved != 0)
        return E_INVALIDARG;
    IErrorInfo*& current = ThreadError();
    *pperrinfo = current;
    // The slot's reference moves to the caller, hence no AddRef. A second call in a row finds
    // nothing and answers S_FALSE with a null pointer.
    current = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
