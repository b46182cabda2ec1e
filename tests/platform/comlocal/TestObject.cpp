/*
 * Implements a COM object with three interfaces and the class factory that makes it. The factory
 * passes its owner thread id to the objects it creates, and Wrap, Add, Mix and Scalars turn away
 * calls that arrive on another thread. IDispatch calls go through type information loaded on first
 * use from the registered type library, so that library has to be registered before they can
 * succeed. A process-wide counter follows object lifetimes, and a handler kept under a mutex lets
 * the hosting process decide what Stop does.
 */
#include "TestObject.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "kestrel/utf.h"
#include "winbase.h"

namespace comlocal {

namespace {

// Counts objects, not references: the constructor raises it and the destructor lowers it, possibly
// on different threads, hence the atomic.
std::atomic<LONG> g_live{0};
std::mutex g_stopLock;
std::function<void(LONG)> g_stop;

// Converts into a separate VARIANT, so v keeps its type and contents. A failed conversion or a
// null BSTR leaves the question mark as the result.
std::u16string Text(const VARIANT& v)
{
    VARIANT s;
    VariantInit(&s);
    std::u16string text = u"?";
    if (SUCCEEDED(VariantChangeType(&s, &v, 0, VT_BSTR)) && s.bstrVal)
        text.assign(s.bstrVal, SysStringLen(s.bstrVal));
    VariantClear(&s);
    return text;
}

class TestObject final : public IComLocalTest, public IComLocalSecond, public IComLocalPlain {
public:
    explicit TestObject(DWORD owner) : owner_(owner) { ++g_live; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown, IDispatch and IComLocalTest share one pointer. COM tells objects apart by
        // their IUnknown address, so a query for IUnknown has to give this same address whichever
        // of the three interfaces it came through.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IComLocalTest)
            *ppv = static_cast<IComLocalTest*>(this);
        else if (riid == IID_IComLocalSecond)
            *ppv = static_cast<IComLocalSecond*>(this);
        else if (riid == IID_IComLocalPlain)
            *ppv = static_cast<IComLocalPlain*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The decremented value is kept in a local because refs_ is gone after delete this, and
        // because only one thread can see the step to zero.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch from the registered type library, for IComLocalTest.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        HRESULT hr = Load();
        if (SUCCEEDED(hr)) {
            *info = info_;
            // The caller gets a reference of its own; the one in info_ stays until the destructor.
            info_->AddRef();
        }
        return hr;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        HRESULT hr = Load();
        return FAILED(hr) ? hr : info_->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                        UINT* argErr) override
    {
        HRESULT hr = Load();
        // The type information calls through the vtable of the pointer it is given, so that has to
        // be the IComLocalTest base it describes.
        return FAILED(hr) ? hr
                          : info_->Invoke(static_cast<IComLocalTest*>(this), id, flags, params, result, excep, argErr);
    }

    // The incoming BSTR is freed and replaced, and the caller owns the new one. length gives the
    // old length in UTF-16 units, or -1 for null: "ab" comes back as "<ab>" with length 2, "null"
    // as a null BSTR with length 4.
    STDMETHODIMP Wrap(BSTR* text, LONG* length) override
    {
        if (!OnOwner())
            return RPC_E_WRONG_THREAD;
        if (!text || !length)
            return E_POINTER;
        if (!*text) {
            *length = -1;
            return S_OK;
        }
        // Copied before the free below, since the old text still chooses and fills the
        // replacement.
        std::u16string old(*text, SysStringLen(*text));
        *length = static_cast<LONG>(old.size());
        SysFreeString(*text);
        if (old == u"clear")
            *text = SysAllocString(u"");
        else if (old == u"null")
            *text = nullptr;
        else
            *text = SysAllocStringLen((u"<" + old + u">").c_str(), static_cast<UINT>(old.size() + 2));
        return S_OK;
    }
    STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override
    {
        if (!OnOwner())
            return RPC_E_WRONG_THREAD;
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    // Joins the arguments into one string. With s "a", sh -2, by 3, flag VARIANT_TRUE, d 1.5 and
    // the integers 4 in v and 5 in io, desc is "a|-2|3|-1|1.5|4|5".
    STDMETHODIMP Mix(BSTR s, SHORT sh, BYTE by, VARIANT_BOOL flag, double d, VARIANT v, VARIANT* io,
                     BSTR* desc) override
    {
        if (!OnOwner())
            return RPC_E_WRONG_THREAD;
        if (!io || !desc)
            return E_POINTER;
        char number[64];
        std::snprintf(number, sizeof number, "|%d|%u|%d|%g|", sh, by, flag, d);
        std::u16string text = (s ? std::u16string(s, SysStringLen(s)) : u"(null)") + kestrel::ToUtf16(number) +
                              Text(v) + u"|" + Text(*io);
        *desc = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        // The old value is already in the text. Clearing releases it before the new BSTR goes in;
        // overwriting it directly would leak a string passed in.
        VariantClear(io);
        io->vt = VT_BSTR;
        io->bstrVal = SysAllocString(u"io");
        return S_OK;
    }
    // Reads and writes the first three in place: 4, 3 and 5.0 come back as 5, 6 and 2.5. flag
    // becomes true whatever it was.
    STDMETHODIMP Scalars(LONG* count, SHORT* small, double* real, VARIANT_BOOL* flag) override
    {
        if (!OnOwner())
            return RPC_E_WRONG_THREAD;
        if (!count || !small || !real || !flag)
            return E_POINTER;
        *count += 1;
        *small = static_cast<SHORT>(*small * 2);
        *real /= 2;
        *flag = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP ProcessId(LONG* pid) override
    {
        *pid = static_cast<LONG>(GetCurrentProcessId());
        return S_OK;
    }
    STDMETHODIMP LiveObjects(LONG* count) override
    {
        *count = g_live.load();
        return S_OK;
    }
    STDMETHODIMP Stop(LONG how) override
    {
        std::function<void(LONG)> stop;
        {
            // Only the copy happens under the lock. The handler runs after it is released, so it
            // may take long, or set another handler, without blocking on g_stopLock.
            std::lock_guard<std::mutex> lock(g_stopLock);
            stop = g_stop;
        }
        if (!stop)
            return E_NOTIMPL;
        stop(how);
        return S_OK;
    }

    STDMETHODIMP Ping(LONG* value) override
    {
        *value = 7;
        return S_OK;
    }
    STDMETHODIMP Touch() override { return S_OK; }

private:
    ~TestObject()
    {
        if (info_)
            info_->Release();
        --g_live;
    }
    // An owner of 0 turns the check off, as the server does in its mta mode.
    bool OnOwner() const { return owner_ == 0 || owner_ == GetCurrentThreadId(); }
    // Keeps info_ after the first success. A failed library load returns before info_ is touched,
    // so a later call tries again.
    HRESULT Load()
    {
        if (info_)
            return S_OK;
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadRegTypeLib(LIBID_ComLocalTestLib, 1, 0, 0, &lib);
        if (FAILED(hr))
            return hr;
        hr = lib->GetTypeInfoOfGuid(IID_IComLocalTest, &info_);
        lib->Release();
        return hr;
    }

    std::atomic<ULONG> refs_{1};
    DWORD owner_;
    ITypeInfo* info_ = nullptr;
};

class TestFactory final : public IClassFactory {
public:
    explicit TestFactory(DWORD owner) : owner_(owner) {}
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
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* obj = new TestObject(owner_);
        // The new object starts with one reference, held here. QueryInterface makes it 2 and
        // Release brings it back to 1 for the caller; for an unknown interface Release takes it
        // from 1 to 0 and the object is deleted.
        HRESULT hr = obj->QueryInterface(riid, ppv);
        obj->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
    DWORD owner_;
};

}  // namespace

LONG LiveObjects() { return g_live.load(); }

// The caller owns the single reference the factory starts with.
IClassFactory* NewTestFactory(DWORD ownerThread) { return new TestFactory(ownerThread); }

// Replaces the previous handler; an empty function makes Stop answer E_NOTIMPL again.
void SetStopHandler(std::function<void(LONG how)> handler)
{
    std::lock_guard<std::mutex> lock(g_stopLock);
    g_stop = std::move(handler);
}

}  // namespace comlocal
