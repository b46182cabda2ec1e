// Object classes for the template library: the object root, the CComObject
// family, creators and class factories, CComCoClass, COM maps, category maps,
// registry declarations, automatic object entries, IDispatchImpl and
// ISupportErrorInfoImpl.
#pragma once

#include "atlbase.h"

namespace ATL {

// ---------------------------------------------------------------------------
// The object root

class CComObjectRootBase {
public:
    // A new object starts at 0, not 1: the creators run the construction steps first and the
    // closing QueryInterface takes the first reference. In a CComContainedObject the pointer view
    // of the union is stored over this zero.
    CComObjectRootBase() noexcept : m_dwRef(0) {}

    // These defaults are not virtual. The templates derived from an object class call them by
    // name, so a class replaces one by declaring a method with the same name, and the choice is
    // made at compile time. A replacement of FinalConstruct must return exactly S_OK to succeed,
    // because the creators delete the object on any other value.
    HRESULT FinalConstruct() noexcept { return S_OK; }
    HRESULT _AtlFinalConstruct() noexcept { return S_OK; }
    // Called from the destructors of the object templates, also after a failed or skipped
    // FinalConstruct, so a replacement must cope with members that were not set up.
    void FinalRelease() noexcept {}
    void _AtlFinalRelease() noexcept {}
    void _HRPass(HRESULT) noexcept {}
    void _HRFail(HRESULT) noexcept {}

    // Default of DECLARE_PROTECT_FINAL_CONSTRUCT's absence: no guard.
    void InternalFinalConstructAddRef() noexcept {}
    // Without the guard, references taken during FinalConstruct must all be given back by its end;
    // the assertion checks that the count is back at 0.
    void InternalFinalConstructRelease() noexcept { ATLASSERT(m_dwRef == 0); }

    static void WINAPI ObjectMain(bool) noexcept {}
    // Null means that the class declares no categories; BEGIN_CATEGORY_MAP replaces this method
    // with one returning a table.
    static const _ATL_CATMAP_ENTRY* GetCategoryMap() noexcept { return nullptr; }

    // The offsets in pEntries are relative to pThis, so both must belong to the same class. _Chain
    // therefore adjusts the pointer before it passes a base class's table here.
    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                                 void** ppvObject) noexcept
    {
        return AtlInternalQueryInterface(pThis, pEntries, iid, ppvObject);
    }

    // The three Outer methods read m_pOuterUnknown, so they are valid only in an aggregated inner
    // object. Elsewhere the same storage holds the reference count.
    ULONG OuterAddRef() noexcept { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() noexcept { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppvObject) noexcept
    {
        return m_pOuterUnknown->QueryInterface(iid, ppvObject);
    }

    // The creators pass their pv argument here after construction. Most objects have no use for
    // it; CComClassFactory hides this method to receive its creator function.
    void SetVoid(void*) noexcept {}
    void InternalSetVoid(void*) noexcept {}

    // COM map entries that are functions.
    static HRESULT WINAPI _Break(void*, REFIID, void**, DWORD_PTR) noexcept { return S_FALSE; }
    // Used by COM_INTERFACE_ENTRY_NOINTERFACE to refuse one interface explicitly, whatever a later
    // entry might offer.
    static HRESULT WINAPI _NoInterface(void*, REFIID, void**, DWORD_PTR) noexcept { return E_NOINTERFACE; }
    // dw: a function giving the inner object's IUnknown from the outer object.
    static HRESULT WINAPI _Delegate(void* pv, REFIID iid, void** ppvObject, DWORD_PTR dw) noexcept
    {
        // dw carries a function pointer, not an offset. The aggregate macros build it from a
        // captureless lambda, which converts to exactly this type.
        typedef IUnknown* (*Getter)(void*);
        IUnknown* p = reinterpret_cast<Getter>(dw)(pv);
        // The member may still be null, for instance before the inner object has been created; the
        // interface is then reported as not supported.
        if (!p)
            return E_NOINTERFACE;
        return p->QueryInterface(iid, ppvObject);
    }
    // What _Chain needs to search a base class's map: where the base lies inside the derived
    // object, and the function returning its entries.
    struct _ChainData {
        DWORD_PTR dwOffset;
        const _ATL_INTMAP_ENTRY* (*pFunc)();
    };
    static HRESULT WINAPI _Chain(void* pv, REFIID iid, void** ppvObject, DWORD_PTR dw) noexcept
    {
        const _ChainData* pcd = reinterpret_cast<const _ChainData*>(dw);
        // Move from the derived object to its base part, because the base's entries count from
        // there. With pv at 0x1000 and dwOffset 24, the search runs on 0x1018.
        void* p = reinterpret_cast<void*>(reinterpret_cast<DWORD_PTR>(pv) + pcd->dwOffset);
        return InternalQueryInterface(p, pcd->pFunc(), iid, ppvObject);
    }

    // One storage, two uses: a free-standing object counts itself, an aggregated inner object
    // keeps its outer object's IUnknown. InternalAddRef or InternalRelease on an inner object
    // would therefore alter the pointer. The outer pointer is stored without AddRef, since a
    // counted reference from inner to outer would form a cycle.
    union {
        LONG m_dwRef;
        IUnknown* m_pOuterUnknown;  // when aggregated
    };
};

// Adds counting and a lock whose cost depends on ThreadModel. The Internal methods change only the
// number; the object templates derived from this class decide what reaching 0 means.
template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    typedef typename ThreadModel::AutoCriticalSection _CritSec;
    typedef typename ThreadModel::AutoDeleteCriticalSection _AutoDelCritSec;

    ULONG InternalAddRef() noexcept
    {
        // Catches an increment that would bring a count of -1 to 0. The large negative value set
        // by the destructors is far from -1 and passes.
        ATLASSERT(m_dwRef != -1L);
        return _ThreadModel::Increment(&m_dwRef);
    }
    // Returns the new count and deletes nothing, which lets the construction guards drop back to 0
    // while the object stays alive.
    ULONG InternalRelease() noexcept { return _ThreadModel::Decrement(&m_dwRef); }

    // The critical section is not ready until this has succeeded, so the creators call it before
    // FinalConstruct, where the object may already use Lock.
    HRESULT _AtlInitialConstruct() noexcept { return m_critsec.Init(); }
    void Lock() noexcept { m_critsec.Lock(); }
    void Unlock() noexcept { m_critsec.Unlock(); }

    // Holds the object's lock for a scope.
    class ObjectLock {
    public:
        // A null p is accepted and makes the guard do nothing.
        explicit ObjectLock(CComObjectRootEx* p) noexcept : m_p(p)
        {
            if (m_p)
                m_p->Lock();
        }
        ~ObjectLock() noexcept
        {
            if (m_p)
                m_p->Unlock();
        }
        // A copy would unlock the same object a second time.
        ObjectLock(const ObjectLock&) = delete;
        ObjectLock& operator=(const ObjectLock&) = delete;

    private:
        // Not counted: the object must outlive the guard.
        CComObjectRootEx* m_p;
    };

private:
    _AutoDelCritSec m_critsec;
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// Keeps the module locked while an object deletes itself, so that its
// destructor's unlock cannot let the module go away underneath it.
struct _AtlModuleLockHelper {
    _AtlModuleLockHelper() noexcept
    {
        if (_pAtlModule)
            _pAtlModule->Lock();
    }
    ~_AtlModuleLockHelper() noexcept
    {
        if (_pAtlModule)
            _pAtlModule->Unlock();
    }
};

// ---------------------------------------------------------------------------
// The object classes

// An object counted by the module: alive objects keep the module loaded (or
// the server running).
template <class Base>
class CComObject : public Base {
public:
    typedef Base _BaseClass;

    // The unused pointer parameter lets CComCreator construct all object templates in the same
    // way, with T1(pv).
    CComObject(void* = nullptr) noexcept
    {
        if (_pAtlModule)
            _pAtlModule->Lock();
    }
    virtual ~CComObject() noexcept
    {
        // A count far below zero keeps AddRef and Release pairs made during FinalRelease from
        // reaching 0 and deleting the object again. The value is -1073741823; one pair takes it to
        // -1073741822 and back.
        this->m_dwRef = -(0x7FFFFFFF / 2);
        // Runs in this destructor, not in a base one, because the virtual AddRef, Release and
        // QueryInterface of this class still work here and the members of Base are still alive.
        this->FinalRelease();
        this->_AtlFinalRelease();
        if (_pAtlModule)
            _pAtlModule->Unlock();
    }

    STDMETHOD_(ULONG, AddRef)() noexcept override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() noexcept override
    {
        ULONG l = this->InternalRelease();
        if (l == 0) {
            // With this object as the module's last lock, the module count goes from 1 to 2 here,
            // to 1 in the destructor and to 0 when the helper goes out of scope, after the delete
            // has finished.
            _AtlModuleLockHelper lock;
            delete this;
        }
        // The count was copied to a local, because the object may be gone by now and m_dwRef can
        // no longer be read.
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) noexcept
    {
        // The interface ID comes from the pointer's type, so the two cannot disagree.
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    // The new object has a reference count of 0.
    static HRESULT WINAPI CreateInstance(CComObject<Base>** pp) noexcept
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        // The nothrow form turns lack of memory into a null pointer, which a noexcept function can
        // report as an error code.
        CComObject<Base>* p = new (std::nothrow) CComObject<Base>();
        if (!p)
            return E_OUTOFMEMORY;
        p->SetVoid(nullptr);
        // The guard brackets the construction steps. It does nothing unless the class uses
        // DECLARE_PROTECT_FINAL_CONSTRUCT.
        p->InternalFinalConstructAddRef();
        // The order matters: the lock is set up first, then the class's own FinalConstruct runs,
        // and each step is skipped once an earlier one has failed.
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = p->FinalConstruct();
        if (SUCCEEDED(hr))
            hr = p->_AtlFinalConstruct();
        p->InternalFinalConstructRelease();
        // Success codes other than S_OK count as failure too: if FinalConstruct returns S_FALSE,
        // the object is deleted and the caller gets S_FALSE with a null pointer. Nobody holds a
        // reference yet, so delete is called directly.
        if (hr != S_OK) {
            delete p;
            p = nullptr;
        }
        *pp = p;
        // The caller must AddRef the object before using it through code that may release it,
        // since a single AddRef and Release pair takes the count from 0 to 1 and back to 0, which
        // deletes it.
        return hr;
    }
};

// The same without the module lock: for objects the module itself owns.
template <class Base>
class CComObjectNoLock : public Base {
public:
    typedef Base _BaseClass;

    CComObjectNoLock(void* = nullptr) noexcept {}
    virtual ~CComObjectNoLock() noexcept
    {
        // The same guard value as in CComObject, against a second delete while FinalRelease runs.
        this->m_dwRef = -(0x7FFFFFFF / 2);
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() noexcept override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() noexcept override
    {
        ULONG l = this->InternalRelease();
        // No module helper is needed around the delete, because this destructor does not unlock
        // the module.
        if (l == 0)
            delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
};

// A cached object (class objects): the holder's one reference does not lock
// the module, every further reference does.
template <class Base>
class CComObjectCached : public Base {
public:
    typedef Base _BaseClass;

    CComObjectCached(void* = nullptr) noexcept {}
    virtual ~CComObjectCached() noexcept
    {
        this->m_dwRef = -(0x7FFFFFFF / 2);
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() noexcept override
    {
        // The change of the count and the matching module lock must happen as one step. Otherwise
        // a Release from 2 to 1 and an AddRef from 1 to 2 on two threads could reach the module in
        // the wrong order.
        CComCritSecLock<CComGlobalsThreadModel::AutoCriticalSection> lock(m_csCached);
        ULONG l = this->InternalAddRef();
        // Only the step from 1 to 2 locks the module, so one module lock stands for all outside
        // references together. With counts 1, 2, 3, 2, 1 the module is locked once at the first 2
        // and unlocked once at the last 1.
        if (l == 2 && _pAtlModule)
            _pAtlModule->Lock();
        return l;
    }
    STDMETHOD_(ULONG, Release)() noexcept override
    {
        ULONG l;
        {
            // The inner scope ends before the delete, because the lock lives in the object and
            // must be left before its memory goes.
            CComCritSecLock<CComGlobalsThreadModel::AutoCriticalSection> lock(m_csCached);
            l = this->InternalRelease();
            if (l == 1 && _pAtlModule)
                _pAtlModule->Unlock();
        }
        if (l == 0)
            delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }

    // Separate from the object's own lock in CComObjectRootEx; it covers only the count together
    // with the module lock.
    CComGlobalsThreadModel::AutoCriticalSection m_csCached;
};

// An object on the stack or inside another: no counting at all.
template <class Base>
class CComObjectStack : public Base {
public:
    // A constructor cannot return an error, so the result of both steps is kept in
    // m_hResFinalConstruct, and the creator of the object must check it before use.
    CComObjectStack(void* = nullptr) noexcept
    {
        m_hResFinalConstruct = this->_AtlInitialConstruct();
        if (SUCCEEDED(m_hResFinalConstruct))
            m_hResFinalConstruct = this->FinalConstruct();
    }
    virtual ~CComObjectStack() noexcept
    {
        // No guard value is needed for the count here, since AddRef and Release do not touch it
        // and nothing deletes the object through them.
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    // Lifetime is that of the enclosing scope or object. Interface pointers from QueryInterface do
    // not extend it, so they must not be used after that.
    STDMETHOD_(ULONG, AddRef)() noexcept override { return 0; }
    STDMETHOD_(ULONG, Release)() noexcept override { return 0; }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }

    // A failed code means that FinalConstruct was skipped or failed; the destructor still calls
    // FinalRelease.
    HRESULT m_hResFinalConstruct;
};

// The inner object of an aggregate: its IUnknown calls go to the outer object.
template <class Base>
class CComContainedObject : public Base {
public:
    typedef Base _BaseClass;

    // The void pointer is cast back without adjustment, so it must have been made from an IUnknown
    // pointer. A pointer to the whole object, passed as void, could give a wrong address.
    CComContainedObject(void* pv) noexcept { this->m_pOuterUnknown = static_cast<IUnknown*>(pv); }

    // References on the inner object's interfaces are counted by the outer object, so the whole
    // aggregate lives and dies together.
    STDMETHOD_(ULONG, AddRef)() noexcept override { return this->OuterAddRef(); }
    STDMETHOD_(ULONG, Release)() noexcept override { return this->OuterRelease(); }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        // The outer object decides, which keeps the identity rule of COM: a query for IUnknown on
        // any interface of the aggregate gives the outer object's IUnknown. The inner COM map is
        // reached through _InternalQueryInterface instead.
        return this->OuterQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) noexcept
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
    // Hides or overrides the version from DECLARE_GET_CONTROLLING_UNKNOWN, so an aggregated object
    // hands out its outer object's IUnknown and not its own. The pointer is returned without
    // AddRef.
    IUnknown* GetControllingUnknown() noexcept { return this->m_pOuterUnknown; }
};

// Created for an outer object: the non-delegating IUnknown of the aggregate.
template <class contained>
class CComAggObject : public IUnknown,
                      public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
public:
    typedef contained _BaseClass;

    // The outer pointer goes to the contained object. This wrapper keeps its own count, which the
    // outer object holds through the non-delegating IUnknown.
    CComAggObject(void* pv) noexcept : m_contained(pv)
    {
        if (_pAtlModule)
            _pAtlModule->Lock();
    }
    virtual ~CComAggObject() noexcept
    {
        // Set before FinalRelease so that balanced AddRef and Release calls on this wrapper do not
        // start a second delete.
        this->m_dwRef = -(0x7FFFFFFF / 2);
        FinalRelease();
        if (_pAtlModule)
            _pAtlModule->Unlock();
    }

    // Two roots need setting up: the contained object, with the lock its own methods use, and this
    // wrapper, which does the counting. The wrapper is skipped if the contained object fails.
    HRESULT _AtlInitialConstruct() noexcept
    {
        HRESULT hr = m_contained._AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS>::_AtlInitialConstruct();
        return hr;
    }
    // The creators call this on the wrapper, which passes it on; the result of the contained class
    // decides whether creation succeeds.
    HRESULT FinalConstruct() noexcept
    {
        CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS>::FinalConstruct();
        return m_contained.FinalConstruct();
    }
    // Called from the destructor body, when the contained object still exists; it is destroyed as
    // a member only afterwards.
    void FinalRelease() noexcept
    {
        m_contained.FinalRelease();
        m_contained._AtlFinalRelease();
    }
    // The inner object's FinalConstruct may hand out references to the outer.
    void InternalFinalConstructAddRef() noexcept { this->InternalAddRef(); }
    // Uses InternalRelease, not Release, so the count can return to 0 without deleting the object
    // that is just being created.
    void InternalFinalConstructRelease() noexcept { this->InternalRelease(); }

    STDMETHOD_(ULONG, AddRef)() noexcept override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() noexcept override
    {
        ULONG l = this->InternalRelease();
        if (l == 0) {
            _AtlModuleLockHelper lock;
            delete this;
        }
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        // The one interface answered here is the IUnknown that counts on this wrapper. Without it
        // the outer object would get a pointer that leads back to itself and could not control the
        // inner object's lifetime.
        if (InlineIsEqualUnknown(iid)) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces come from the contained object's map. Their AddRef is the delegating
        // one, so the reference is counted on the outer object.
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) noexcept
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    static HRESULT WINAPI CreateInstance(LPUNKNOWN pUnkOuter, CComAggObject<contained>** pp) noexcept
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        // The new object holds no reference to pUnkOuter, and it is returned with a count of 0.
        CComAggObject<contained>* p = new (std::nothrow) CComAggObject<contained>(pUnkOuter);
        if (!p)
            return E_OUTOFMEMORY;
        p->SetVoid(nullptr);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = p->FinalConstruct();
        // Matches the AddRef before construction and must run on failure too; the object is
        // deleted only after it.
        p->InternalFinalConstructRelease();
        if (hr != S_OK) {
            delete p;
            p = nullptr;
        }
        *pp = p;
        return hr;
    }

    // Lives inside the wrapper, so one allocation and one delete serve both.
    CComContainedObject<contained> m_contained;
};

// Aggregated or not, decided at creation: with no outer object the inner
// object's IUnknown calls come back to this one.
template <class contained>
class CComPolyObject : public IUnknown,
                       public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
public:
    typedef contained _BaseClass;

    // The contained object needs an outer IUnknown in both cases. The cast to IUnknown comes
    // first, because the pointer travels as void and is later cast back to that type. No reference
    // is taken, as a reference to itself would keep the object alive for good.
    CComPolyObject(void* pv) noexcept : m_contained(pv ? pv : static_cast<IUnknown*>(this))
    {
        if (_pAtlModule)
            _pAtlModule->Lock();
    }
    virtual ~CComPolyObject() noexcept
    {
        this->m_dwRef = -(0x7FFFFFFF / 2);
        FinalRelease();
        if (_pAtlModule)
            _pAtlModule->Unlock();
    }

    HRESULT _AtlInitialConstruct() noexcept
    {
        HRESULT hr = m_contained._AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS>::_AtlInitialConstruct();
        return hr;
    }
    HRESULT FinalConstruct() noexcept
    {
        // The guard is built in here, as the contained object may count on this wrapper while it
        // is being constructed. Without it a pair of calls would go 0, 1, 0 and delete the object;
        // with it they go 1, 2, 1. InternalRelease then returns to 0 without deleting.
        this->InternalAddRef();
        CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS>::FinalConstruct();
        HRESULT hr = m_contained.FinalConstruct();
        this->InternalRelease();
        return hr;
    }
    void FinalRelease() noexcept
    {
        m_contained.FinalRelease();
        m_contained._AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() noexcept override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() noexcept override
    {
        ULONG l = this->InternalRelease();
        if (l == 0) {
            _AtlModuleLockHelper lock;
            delete this;
        }
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) noexcept override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        // IUnknown is this object's own, whether or not there is an outer one. When not
        // aggregated, a query on a contained interface comes back here too, so both routes give
        // the same pointer.
        if (InlineIsEqualUnknown(iid)) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) noexcept
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    // One class serves both cases at the price of this extra level: without an outer object,
    // AddRef on an interface goes through the contained object back to the wrapper.
    CComContainedObject<contained> m_contained;
};

// ---------------------------------------------------------------------------
// Creators

template <class T1>
class CComCreator {
public:
    // Creates T1 and returns the requested interface as one step. pv has two uses: for an object
    // it is the outer IUnknown taken by the constructor, for a class factory it is the creator
    // function taken by SetVoid.
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) noexcept
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        T1* p = new (std::nothrow) T1(pv);
        if (!p)
            return E_OUTOFMEMORY;
        // Comes before FinalConstruct, so the value is in place when the class's own code runs.
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = p->FinalConstruct();
        if (SUCCEEDED(hr))
            hr = p->_AtlFinalConstruct();
        p->InternalFinalConstructRelease();
        // This query takes the first reference: the count goes from 0 to 1 and belongs to the
        // caller.
        if (hr == S_OK)
            hr = p->QueryInterface(riid, ppv);
        // Covers a failed construction step and an interface that is not supported. In both cases
        // no reference was handed out, so Release would be wrong and delete is used.
        if (hr != S_OK)
            delete p;
        return hr;
    }
};

// Differs from CComCreator in the last step: it asks the class's own COM map directly and not the
// virtual QueryInterface, which in a contained object would forward the query to the outer object.
template <class T1>
class CComInternalCreator {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) noexcept
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        T1* p = new (std::nothrow) T1(pv);
        if (!p)
            return E_OUTOFMEMORY;
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = p->FinalConstruct();
        if (SUCCEEDED(hr))
            hr = p->_AtlFinalConstruct();
        p->InternalFinalConstructRelease();
        if (hr == S_OK)
            hr = p->_InternalQueryInterface(riid, ppv);
        if (hr != S_OK)
            delete p;
        return hr;
    }
};

// Stands in where a way of creation is not allowed. It has the same signature as the real
// creators, so CComCreator2 can use it for either branch.
template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* ppv) noexcept
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) noexcept
    {
        return pv == nullptr ? T1::CreateInstance(nullptr, riid, ppv) : T2::CreateInstance(pv, riid, ppv);
    }
};

// ---------------------------------------------------------------------------
// Class factories

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
public:
    typedef CComClassFactory _ComMapClass;

    // Null until SetVoid is called; CreateInstance reports E_UNEXPECTED in that state.
    CComClassFactory() noexcept : m_pfnCreateInstance(nullptr) {}

    STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj) noexcept override
    {
        if (!ppvObj)
            return E_POINTER;
        *ppvObj = nullptr;
        // An aggregating caller must ask for IUnknown, because only that one is the non-delegating
        // interface it needs to control the inner object. With any other ID it would receive an
        // interface that counts on itself.
        if (pUnkOuter && !InlineIsEqualUnknown(riid))
            return CLASS_E_NOAGGREGATION;
        if (!m_pfnCreateInstance)
            return E_UNEXPECTED;
        return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
    }
    STDMETHOD(LockServer)(BOOL fLock) noexcept override
    {
        // Calls with TRUE and FALSE must balance, since each moves the module's lock count by one.
        // Without a module the call still succeeds and has no effect.
        if (_pAtlModule) {
            if (fLock)
                _pAtlModule->Lock();
            else
                _pAtlModule->Unlock();
        }
        return S_OK;
    }

    // Hides the empty SetVoid of CComObjectRootBase. The creator function arrives as void because
    // CComCreator uses one pointer type for all its objects.
    void SetVoid(void* pv) noexcept { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    // Written by hand in place of a COM map: a single interface, then the null entry that ends the
    // table.
    static const _ATL_INTMAP_ENTRY* WINAPI _GetEntries() noexcept
    {
        static const _ATL_INTMAP_ENTRY entries[] = {
            {&__uuidof(IClassFactory), offsetofclass(IClassFactory, CComClassFactory), _ATL_SIMPLEMAPENTRY},
            {nullptr, 0, nullptr}};
        return entries;
    }
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) noexcept
    {
        return InternalQueryInterface(this, _GetEntries(), iid, ppvObject);
    }
    IUnknown* GetUnknown() noexcept { return static_cast<IClassFactory*>(this); }

    // The creator that CreateInstance forwards to; usually the CreateInstance of a class's
    // _CreatorClass.
    _ATL_CREATORFUNC* m_pfnCreateInstance;
};

// ---------------------------------------------------------------------------
// Declarations inside object classes

#define DECLARE_CLASSFACTORY_EX(cf) \
    typedef ::ATL::CComCreator<::ATL::CComObjectCached<cf>> _ClassFactoryCreatorClass;
// The factory is wrapped in CComObjectCached, so the one reference kept by its holder does not
// keep the module loaded by itself.
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(::ATL::CComClassFactory)

// Picks by the outer pointer: null creates a CComObject, anything else a CComAggObject. The same
// typedef name is used by all four variants, so a class states one of them.
#define DECLARE_AGGREGATABLE(x)                                                                           \
public:                                                                                                   \
    typedef ::ATL::CComCreator2<::ATL::CComCreator<::ATL::CComObject<x>>,                                 \
                                ::ATL::CComCreator<::ATL::CComAggObject<x>>>                              \
        _CreatorClass;
// A request with an outer object gets CLASS_E_NOAGGREGATION and a null pointer; nothing is
// allocated.
#define DECLARE_NOT_AGGREGATABLE(x)                                                                       \
public:                                                                                                   \
    typedef ::ATL::CComCreator2<::ATL::CComCreator<::ATL::CComObject<x>>,                                 \
                                ::ATL::CComFailCreator<CLASS_E_NOAGGREGATION>>                            \
        _CreatorClass;
// The reverse case: a request without an outer object fails with E_FAIL.
#define DECLARE_ONLY_AGGREGATABLE(x)                                                                      \
public:                                                                                                   \
    typedef ::ATL::CComCreator2<::ATL::CComFailCreator<E_FAIL>, ::ATL::CComCreator<::ATL::CComAggObject<x>>> \
        _CreatorClass;
// No choice is needed between two creators, because CComPolyObject handles both cases; only one
// object template is instantiated for the class.
#define DECLARE_POLY_AGGREGATABLE(x) \
public:                              \
    typedef ::ATL::CComCreator<::ATL::CComPolyObject<x>> _CreatorClass;

// For classes whose FinalConstruct passes out their own pointer. The temporary reference makes a
// pair of calls go 1, 2, 1 and not 0, 1, 0, which would delete the half-built object. The second
// method uses InternalRelease so that returning to 0 does not delete.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                           \
    void InternalFinalConstructAddRef() noexcept { InternalAddRef(); } \
    void InternalFinalConstructRelease() noexcept { InternalRelease(); }

// Virtual, so that code in the class reaches the version of CComContainedObject when the object is
// aggregated. Needs the GetUnknown of the COM map.
#define DECLARE_GET_CONTROLLING_UNKNOWN() \
public:                                   \
    virtual IUnknown* GetControllingUnknown() noexcept { return GetUnknown(); }

// Registration reports success without doing anything, which suits classes that are not to be
// entered in the registry but still need the method for their object entry.
#define DECLARE_NO_REGISTRY() \
    static HRESULT WINAPI UpdateRegistry(BOOL) noexcept { return S_OK; }

// One method serves both directions: bRegister tells whether the script is applied or undone. It
// needs the module object and fails with E_UNEXPECTED before that exists.
#define DECLARE_REGISTRY_RESOURCEID(x)                                                        \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister) noexcept                             \
    {                                                                                         \
        return ::ATL::_pAtlModule ? ::ATL::_pAtlModule->UpdateRegistryFromResource(x, bRegister) \
                                  : E_UNEXPECTED;                                             \
    }
#define DECLARE_REGISTRY_RESOURCE(x) DECLARE_REGISTRY_RESOURCEID(OLESTR(x))

// In the module class: the AppID script and %APPID%.
#define DECLARE_REGISTRY_APPID_RESOURCEID(resid, appid)                                        \
    static LPCOLESTR GetAppId() noexcept { return OLESTR(appid); }                             \
    static const TCHAR* GetAppIdT() noexcept { return _T(appid); }                             \
    static HRESULT WINAPI UpdateRegistryAppId(BOOL bRegister) noexcept                         \
    {                                                                                          \
        ::ATL::_ATL_REGMAP_ENTRY aMapEntries[] = {{OLESTR("APPID"), GetAppId()}, {nullptr, nullptr}}; \
        return ::ATL::_pAtlModule ? ::ATL::_pAtlModule->UpdateRegistryFromResource(resid, bRegister, aMapEntries) \
                                  : E_UNEXPECTED;                                              \
    }
// Stores the type library ID where IDispatchImpl finds it by default, so it must run before the
// first dispatch call that loads type information.
#define DECLARE_LIBID(libid) \
    static void InitLibId() noexcept { ::ATL::CAtlModule::m_libid = libid; }

// ---------------------------------------------------------------------------
// COM maps. The first entry must be a plain interface: it answers IUnknown.

#define BEGIN_COM_MAP(x)                                                                    \
public:                                                                                     \
    typedef x _ComMapClass;                                                                 \
    IUnknown* _GetRawUnknown() noexcept                                                     \
    {                                                                                       \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<INT_PTR>(this) + _GetEntries()->dw); \
    }                                                                                       \
    IUnknown* GetUnknown() noexcept { return _GetRawUnknown(); }                            \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) noexcept                  \
    {                                                                                       \
        return this->InternalQueryInterface(this, _GetEntries(), iid, ppvObject);           \
    }                                                                                       \
    static const ::ATL::_ATL_INTMAP_ENTRY* WINAPI _GetEntries() noexcept                    \
    {                                                                                       \
        static const ::ATL::_ATL_INTMAP_ENTRY _entries[] = {
// The null entry ends the table. The pure declarations give AddRef, Release and QueryInterface a
// single meaning in a class with several interface bases and keep the class abstract, so it can be
// instantiated only through a template that implements them, such as CComObject.
#define END_COM_MAP()              \
    {nullptr, 0, nullptr}};        \
    return _entries;               \
    }                              \
    virtual ULONG STDMETHODCALLTYPE AddRef() noexcept = 0;  \
    virtual ULONG STDMETHODCALLTYPE Release() noexcept = 0; \
    STDMETHOD(QueryInterface)(REFIID, void**) noexcept = 0;

// x must be an unambiguous base of the class, or the offset cannot be formed; COM_INTERFACE_ENTRY2
// covers the other case.
#define COM_INTERFACE_ENTRY(x) {&_ATL_IIDOF(x), offsetofclass(x, _ComMapClass), _ATL_SIMPLEMAPENTRY},
// For an ID that is not attached to x, or for a second ID answered by the same interface.
#define COM_INTERFACE_ENTRY_IID(iid, x) {&iid, offsetofclass(x, _ComMapClass), _ATL_SIMPLEMAPENTRY},
// x reached through x2, when several bases derive from x.
#define COM_INTERFACE_ENTRY2(x, x2)                                                                           \
    {&_ATL_IIDOF(x),                                                                                         \
     reinterpret_cast<DWORD_PTR>(static_cast<x*>(static_cast<x2*>(reinterpret_cast<_ComMapClass*>(_ATL_PACKING)))) - \
         _ATL_PACKING,                                                                                       \
     _ATL_SIMPLEMAPENTRY},
// The cast starts from a made-up address that is not null, because static_cast leaves a null
// pointer unadjusted and the offset would be lost. Subtracting the same address leaves the offset:
// with x2 at 16 and x at its start, the result is 16.
#define COM_INTERFACE_ENTRY2_IID(iid, x, x2)                                                                  \
    {&iid,                                                                                                   \
     reinterpret_cast<DWORD_PTR>(static_cast<x*>(static_cast<x2*>(reinterpret_cast<_ComMapClass*>(_ATL_PACKING)))) - \
         _ATL_PACKING,                                                                                       \
     _ATL_SIMPLEMAPENTRY},
// dw is handed to func unchanged as its last argument, so its meaning is up to func.
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) {&iid, dw, func},
// With no ID the entry is not tied to one interface; func receives the requested ID and must
// decide for itself.
#define COM_INTERFACE_ENTRY_FUNC_BLIND(dw, func) {nullptr, dw, func},
// Place it before a chained or blind entry that would otherwise supply the interface, since the
// map is searched in order.
#define COM_INTERFACE_ENTRY_NOINTERFACE(x) {&_ATL_IIDOF(x), 0, _NoInterface},
#define COM_INTERFACE_ENTRY_BREAK(x) {&_ATL_IIDOF(x), 0, _Break},
// punk: a member holding the inner object's IUnknown.
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                                                             \
    {&iid,                                                                                                   \
     reinterpret_cast<DWORD_PTR>(static_cast<IUnknown* (*)(void*)>(                                          \
         [](void* pv) -> IUnknown* { return static_cast<IUnknown*>(static_cast<_ComMapClass*>(pv)->punk); })), \
     _Delegate},
// Offers whatever the inner object supports, including interfaces the outer class does not know
// of. It belongs after the explicit entries, so that these are found first.
#define COM_INTERFACE_ENTRY_AGGREGATE_BLIND(punk)                                                            \
    {nullptr,                                                                                                \
     reinterpret_cast<DWORD_PTR>(static_cast<IUnknown* (*)(void*)>(                                          \
         [](void* pv) -> IUnknown* { return static_cast<IUnknown*>(static_cast<_ComMapClass*>(pv)->punk); })), \
     _Delegate},
// The COM map of a base class, for the interfaces it brings.
#define COM_INTERFACE_ENTRY_CHAIN(classname)                                                               \
    {nullptr, reinterpret_cast<DWORD_PTR>(&::ATL::_CComChainData<classname, _ComMapClass>::data), _Chain},

// A map entry has room for one number, so a chain entry stores the address of this constant. Being
// static, it outlives the map, and there is one for each pair of base and derived class.
template <class base, class derived>
struct _CComChainData {
    ATL_HIDDEN static inline const CComObjectRootBase::_ChainData data = {offsetofclass(base, derived), base::_GetEntries};
};

// ---------------------------------------------------------------------------
// Category maps

#define BEGIN_CATEGORY_MAP(x)                                         \
    static const ::ATL::_ATL_CATMAP_ENTRY* GetCategoryMap() noexcept \
    {                                                                 \
        static const ::ATL::_ATL_CATMAP_ENTRY pMap[] = {
#define IMPLEMENTED_CATEGORY(catid) {_ATL_CATMAP_ENTRY_IMPLEMENTED, &catid},
#define REQUIRED_CATEGORY(catid) {_ATL_CATMAP_ENTRY_REQUIRED, &catid},
// The end marker takes the place of a count, so a reader of the table must stop there.
#define END_CATEGORY_MAP()                   \
    {_ATL_CATMAP_ENTRY_END, nullptr}};       \
    return pMap;                             \
    }

// ---------------------------------------------------------------------------
// Error information

inline HRESULT WINAPI AtlSetErrorInfo(REFCLSID clsid, LPCOLESTR lpszDesc, DWORD dwHelpID, LPCOLESTR lpszHelpFile,
                                      REFIID iid, HRESULT hRes) noexcept
{
    // Building the error object is best effort: a failure on the way leaves the return value as it
    // would have been.
    CComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(::CreateErrorInfo(&create)) && create) {
        create->SetDescription(const_cast<LPOLESTR>(lpszDesc));
        create->SetGUID(iid);
        // A help context has a meaning only within a help file, so both are set together or not at
        // all.
        if (lpszHelpFile) {
            create->SetHelpFile(const_cast<LPOLESTR>(lpszHelpFile));
            create->SetHelpContext(dwHelpID);
        }
        // A GUID in text form takes 38 characters and the terminating null, so 64 is enough. The
        // text is made first to serve as the source name for classes without a ProgID.
        OLECHAR source[64];
        if (::StringFromGUID2(clsid, source, 64) > 0) {
            // The string is allocated by COM and must be freed here; SetSource keeps its own copy.
            LPOLESTR progId = nullptr;
            if (SUCCEEDED(::ProgIDFromCLSID(clsid, &progId)) && progId) {
                create->SetSource(progId);
                ::CoTaskMemFree(progId);
            } else {
                create->SetSource(source);
            }
        }
        // Publishing needs the IErrorInfo side of the same object. SetErrorInfo attaches it to the
        // calling thread and takes its own reference.
        CComQIPtr<IErrorInfo> info(create);
        if (info)
            ::SetErrorInfo(0, info);
    }
    // An error report must not end in S_OK, so that value becomes E_FAIL. Other codes pass through
    // unchanged, S_FALSE included.
    return hRes == S_OK ? E_FAIL : hRes;
}

inline HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, const IID& iid = GUID_NULL,
                                     HRESULT hRes = 0) noexcept
{
    // A zero hRes is replaced here by DISP_E_EXCEPTION, so the E_FAIL of AtlSetErrorInfo applies
    // only to callers that use that function directly.
    return AtlSetErrorInfo(clsid, lpszDesc, 0, nullptr, iid, hRes == 0 ? DISP_E_EXCEPTION : hRes);
}

// Answers for the single interface *piid; a class reporting errors for several interfaces needs
// its own implementation.
template <const IID* piid>
class ATL_NO_VTABLE ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) noexcept override
    {
        return InlineIsEqualGUID(riid, *piid) ? S_OK : S_FALSE;
    }
};

// ---------------------------------------------------------------------------
// CComCoClass

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
public:
    // These are defaults. A class that uses another DECLARE macro in its own body hides the
    // typedef given here.
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)

    typedef T _CoClass;
    static const CLSID& WINAPI GetObjectCLSID() noexcept { return *pclsid; }
    // No description by default; a class replaces it by declaring a method of the same name, which
    // OBJECT_ENTRY_AUTO then picks up through cls.
    static LPCTSTR WINAPI GetObjectDescription() noexcept { return nullptr; }

    static HRESULT WINAPI Error(LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0) noexcept
    {
        // Meant to be used in a return statement: it publishes the text and gives back a code to
        // return, DISP_E_EXCEPTION if hRes is left at 0.
        return AtlReportError(GetObjectCLSID(), lpszDesc, iid, hRes);
    }
    static HRESULT WINAPI Error(LPCOLESTR lpszDesc, DWORD dwHelpID, LPCOLESTR lpszHelpFile,
                                const IID& iid = GUID_NULL, HRESULT hRes = 0) noexcept
    {
        return AtlSetErrorInfo(GetObjectCLSID(), lpszDesc, dwHelpID, lpszHelpFile, iid,
                               hRes == 0 ? DISP_E_EXCEPTION : hRes);
    }

    template <class Q>
    static HRESULT CreateInstance(IUnknown* punkOuter, Q** pp) noexcept
    {
        // Goes through T and not through the typedef of this class, so a different aggregation
        // macro in T takes effect. The returned interface carries one reference, owned by the
        // caller.
        return T::_CreatorClass::CreateInstance(punkOuter, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp) noexcept
    {
        return T::_CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
};

// ---------------------------------------------------------------------------
// Automatic object entries: one per class, collected by static initialisers
// into the module's list in the order they run.

// The entries are inline variables, so a header that several sources include
// still adds each class once.
#define OBJECT_ENTRY_AUTO(clsid, cls)                                                                          \
    inline ::ATL::_ATL_OBJMAP_ENTRY __objMap_##cls = {&clsid,                                                \
                                                      cls::UpdateRegistry,                                    \
                                                      cls::_ClassFactoryCreatorClass::CreateInstance,         \
                                                      cls::_CreatorClass::CreateInstance,                     \
                                                      nullptr,                                                \
                                                      0,                                                      \
                                                      cls::GetObjectDescription,                              \
                                                      cls::GetCategoryMap,                                    \
                                                      cls::ObjectMain,                                        \
                                                      nullptr};                                               \
    inline const ::ATL::CAtlAutoObjectEntry __objMapAuto_##cls{&__objMap_##cls};
// Both creator slots are null, so clients cannot create the class, but its registry update,
// categories and ObjectMain are still listed with the module.
#define OBJECT_ENTRY_NON_CREATEABLE_EX_AUTO(clsid, cls)                                                       \
    inline ::ATL::_ATL_OBJMAP_ENTRY __objMap_##cls = {                                                        \
        &clsid, cls::UpdateRegistry, nullptr, nullptr, nullptr, 0, nullptr, cls::GetCategoryMap, cls::ObjectMain, \
        nullptr};                                                                                             \
    inline const ::ATL::CAtlAutoObjectEntry __objMapAuto_##cls{&__objMap_##cls};

// ---------------------------------------------------------------------------
// IDispatch from a type library

// Type information of one interface, loaded on first use from the registered
// type library or, failing that, from the module's own TYPELIB resource.
class CComTypeInfoHolder {
public:
    // The first five members are filled by an aggregate initialiser in IDispatchImpl, so their
    // order matters and the class must have no constructor.
    const GUID* m_pguid;
    // Points to the ID and is read only when the library is loaded, so the module may set the ID
    // after static initialisation.
    const GUID* m_plibid;
    WORD m_wMajor;
    WORD m_wMinor;
    // Null until the first successful load. The holder owns one reference, which Cleanup releases.
    ITypeInfo* m_pInfo;

    HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo) noexcept
    {
        if (!ppInfo)
            return E_POINTER;
        *ppInfo = nullptr;
        HRESULT hr = EnsureTI(lcid);
        if (SUCCEEDED(hr)) {
            *ppInfo = m_pInfo;
            // The caller gets a reference of its own, apart from the one in the cache.
            m_pInfo->AddRef();
        }
        return hr;
    }
    HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) noexcept
    {
        if (!pptinfo)
            return E_POINTER;
        *pptinfo = nullptr;
        // There is one type information per interface, matching the count of 1 from
        // GetTypeInfoCount, so 0 is the only valid index.
        if (itinfo != 0)
            return DISP_E_BADINDEX;
        return GetTI(lcid, pptinfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) noexcept
    {
        // riid is reserved in IDispatch and must be IID_NULL; the check comes before any loading.
        if (!InlineIsEqualGUID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        HRESULT hr = EnsureTI(lcid);
        if (FAILED(hr))
            return hr;
        return m_pInfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
    }
    HRESULT Invoke(IDispatch* p, DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) noexcept
    {
        if (!InlineIsEqualGUID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        HRESULT hr = EnsureTI(lcid);
        if (FAILED(hr))
            return hr;
        // The type information finds the method by its DISPID, unpacks the arguments and calls it
        // through p, which must therefore point to the interface that m_pguid describes.
        return m_pInfo->Invoke(p, dispidMember, wFlags, pdispparams, pvarResult, pexcepinfo, puArgErr);
    }

private:
    // One mutex serves all holders. It is taken only while nothing is cached, and as a local
    // static it is built on first use, whatever the order of static initialisation.
    ATL_HIDDEN static std::mutex& Mutex() noexcept
    {
        static std::mutex m;
        return m;
    }
    static void WINAPI Cleanup(DWORD_PTR dw) noexcept
    {
        CComTypeInfoHolder* p = reinterpret_cast<CComTypeInfoHolder*>(dw);
        // The swap takes the pointer out in one step, so it is released once even if this runs
        // again. A later call of EnsureTI would find null and load anew.
        ITypeInfo* info = __atomic_exchange_n(&p->m_pInfo, nullptr, __ATOMIC_ACQ_REL);
        if (info)
            info->Release();
    }
    // Fills the cache once. lcid matters only for the call that does the loading; later calls get
    // the same type information whatever language they ask for.
    HRESULT EnsureTI(LCID lcid) noexcept
    {
        // The usual path, without the mutex. The acquire load pairs with the release store below,
        // so a thread that sees the pointer also sees the object behind it complete.
        if (__atomic_load_n(&m_pInfo, __ATOMIC_ACQUIRE))
            return S_OK;
        std::lock_guard<std::mutex> lock(Mutex());
        // Another thread may have finished loading while this one waited for the mutex; without
        // the second check its reference would be overwritten and lost.
        if (m_pInfo)
            return S_OK;
        CComPtr<ITypeLib> typeLib;
        HRESULT hr = ::LoadRegTypeLib(*m_plibid, m_wMajor, m_wMinor, lcid, &typeLib);
        if (FAILED(hr)) {
            CComBSTR path;
            HRESULT hrModule = AtlLoadTypeLib(_AtlComModule.TypeLibInstance(), nullptr, &path, &typeLib);
            // On a double failure the error from the registry lookup is kept, not the one from the
            // module's resource.
            if (SUCCEEDED(hrModule))
                hr = hrModule;
        }
        if (FAILED(hr))
            return hr;
        // A plain pointer, because its reference passes to m_pInfo and must not be released at the
        // end of the scope. The type library itself is released there.
        ITypeInfo* info = nullptr;
        hr = typeLib->GetTypeInfoOfGuid(*m_pguid, &info);
        if (FAILED(hr))
            return hr;
        // Stored only after everything has succeeded, so a failed call leaves the cache empty and
        // the next one tries again.
        __atomic_store_n(&m_pInfo, info, __ATOMIC_RELEASE);
        if (!_pAtlModule || FAILED(_pAtlModule->AddTermFunc(Cleanup, reinterpret_cast<DWORD_PTR>(this)))) {
            // Nobody would release it later; keep it for the life of the process.
        }
        return S_OK;
    }
};

// Implements the four IDispatch methods for a dual interface T by passing them to a shared holder.
// By default it uses T's own ID, the module's library ID and version 1.0, which must match the
// type library.
template <class T, const IID* piid = &__uuidof(T), const GUID* plibid = &CAtlModule::m_libid, WORD wMajor = 1,
          WORD wMinor = 0, class tihclass = CComTypeInfoHolder>
class ATL_NO_VTABLE IDispatchImpl : public T {
public:
    typedef tihclass _tihclass;

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) noexcept override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) noexcept override
    {
        return _tih.GetTypeInfo(itinfo, lcid, pptinfo);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgdispid) noexcept override
    {
        return _tih.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgdispid);
    }
    STDMETHOD(Invoke)(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                      VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) noexcept override
    {
        // The cast selects the T part of the object, whose method table is laid out as the type
        // information describes.
        return _tih.Invoke(static_cast<T*>(this), dispidMember, riid, lcid, wFlags, pdispparams, pvarResult,
                           pexcepinfo, puArgErr);
    }

protected:
    // One holder for each combination of template arguments, shared by all objects and classes
    // that use it, so the type library is loaded once for them.
    ATL_HIDDEN static _tihclass _tih;
    static HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo) noexcept { return _tih.GetTI(lcid, ppInfo); }
};

// The values follow the order of the members in the holder: interface ID, library ID, major and
// minor version, and null for type information not yet loaded. Another tihclass must accept the
// same list.
template <class T, const IID* piid, const GUID* plibid, WORD wMajor, WORD wMinor, class tihclass>
typename IDispatchImpl<T, piid, plibid, wMajor, wMinor, tihclass>::_tihclass
    IDispatchImpl<T, piid, plibid, wMajor, wMinor, tihclass>::_tih = {piid, plibid, wMajor, wMinor, nullptr};

}  // namespace ATL
