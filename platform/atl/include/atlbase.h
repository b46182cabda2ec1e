// The template library's base: exceptions, critical sections and thread
// models, smart pointers (CComPtr, CComQIPtr), CComBSTR, CComVariant, CRegKey,
// CHandle, the registrar object, and the module classes (CAtlModule,
// CAtlDllModuleT, CAtlExeModuleT, CComModule).
//
// Everything here is header-only and instantiated inside each deliverable.
// The module-wide state (_pAtlModule, the object-entry list, the base and COM
// module records, type-information caches) has hidden visibility, so each
// shared object keeps its own, as each module has on Windows, even when two
// are loaded side by side.
#pragma once

#include <atomic>
#include <cassert>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <winreg.h>

#include "kestrel/registrar.h"

// The threading model of objects and of module-wide data. Modules say
// _ATL_SINGLE_THREADED, _ATL_APARTMENT_THREADED or _ATL_FREE_THREADED; saying
// nothing gives thread-safe counts with a single-threaded apartment for exes.
#if !defined(_ATL_SINGLE_THREADED) && !defined(_ATL_APARTMENT_THREADED) && !defined(_ATL_FREE_THREADED)
#define _ATL_FREE_THREADED
#define _ATL_KESTREL_DEFAULT_THREADING
#endif

#define ATL_NO_VTABLE
#define ATLAPI inline HRESULT
#define ATLAPI_(x) inline x
#define ATLINLINE inline
#define ATL_NOINLINE __attribute__((noinline))
#define ATLASSERT(expr) assert(expr)
#define ATLVERIFY(expr) ((void)(expr))
#define ATLTRACE(...) ((void)0)
#define ATLTRACE2(...) ((void)0)
#define ATLTRACENOTIMPL(funcname) return E_NOTIMPL
#define ATLENSURE_THROW(expr, hr)   \
    do {                            \
        if (!(expr))                \
            ::ATL::AtlThrow(hr);    \
    } while (0)
#define ATLENSURE(expr) ATLENSURE_THROW(expr, E_FAIL)
#define ATLENSURE_RETURN_VAL(expr, val) \
    do {                                \
        if (!(expr))                    \
            return val;                 \
    } while (0)
#define ATLENSURE_RETURN(expr) ATLENSURE_RETURN_VAL(expr, E_FAIL)
#define ATLENSURE_SUCCEEDED(hr) ATLENSURE_THROW(SUCCEEDED(hr), hr)
#define ATL_DEPRECATED(x)
// Module-wide state stays inside the module that holds it even when the
// module is built with default visibility.
#define ATL_HIDDEN __attribute__((visibility("hidden")))
#define _ATL_PACKING 8
#define _ATL_IIDOF(x) __uuidof(x)
// Offset of a base class inside a derived one.
#define offsetofclass(base, derived) \
    ((DWORD_PTR)(static_cast<base*>((derived*)_ATL_PACKING)) - _ATL_PACKING)

namespace ATL {

// ---------------------------------------------------------------------------
// Exceptions

class CAtlException {
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }

inline HRESULT AtlHresultFromWin32(DWORD error) { return HRESULT_FROM_WIN32(error); }

inline HRESULT AtlHresultFromLastError()
{
    DWORD error = ::GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

[[noreturn]] inline void AtlThrowLastWin32() { AtlThrow(AtlHresultFromLastError()); }

inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool InlineIsEqualUnknown(REFGUID riid) { return IsEqualGUID(riid, IID_IUnknown); }

// ---------------------------------------------------------------------------
// Critical sections and thread models

class CComCriticalSection {
public:
    CComCriticalSection() noexcept { std::memset(&m_sec, 0, sizeof(m_sec)); }
    HRESULT Lock() noexcept
    {
        ::EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() noexcept
    {
        ::LeaveCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Init() noexcept
    {
        ::InitializeCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Term() noexcept
    {
        ::DeleteCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;
};

class CComAutoCriticalSection : public CComCriticalSection {
public:
    CComAutoCriticalSection() { CComCriticalSection::Init(); }
    ~CComAutoCriticalSection() noexcept { CComCriticalSection::Term(); }
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;

private:
    // Construction and destruction do these.
    HRESULT Init();
    HRESULT Term();
};

class CComSafeDeleteCriticalSection : public CComCriticalSection {
public:
    CComSafeDeleteCriticalSection() noexcept : m_bInitialized(false) {}
    ~CComSafeDeleteCriticalSection() noexcept { Term(); }
    CComSafeDeleteCriticalSection(const CComSafeDeleteCriticalSection&) = delete;
    CComSafeDeleteCriticalSection& operator=(const CComSafeDeleteCriticalSection&) = delete;

    HRESULT Init() noexcept
    {
        ATLASSERT(!m_bInitialized);
        HRESULT hr = CComCriticalSection::Init();
        if (SUCCEEDED(hr))
            m_bInitialized = true;
        return hr;
    }
    HRESULT Term() noexcept
    {
        if (!m_bInitialized)
            return S_OK;
        m_bInitialized = false;
        return CComCriticalSection::Term();
    }
    HRESULT Lock()
    {
        ATLASSERT(m_bInitialized);
        return CComCriticalSection::Lock();
    }

private:
    bool m_bInitialized;
};

class CComAutoDeleteCriticalSection : public CComSafeDeleteCriticalSection {
private:
    // Deleted by the destructor only.
    HRESULT Term();
};

class CComFakeCriticalSection {
public:
    HRESULT Lock() noexcept { return S_OK; }
    HRESULT Unlock() noexcept { return S_OK; }
    HRESULT Init() noexcept { return S_OK; }
    HRESULT Term() noexcept { return S_OK; }
};

template <class TLock>
class CComCritSecLock {
public:
    CComCritSecLock(TLock& cs, bool bInitialLock = true) : m_cs(cs), m_bLocked(false)
    {
        if (bInitialLock)
            Lock();
    }
    ~CComCritSecLock() noexcept
    {
        if (m_bLocked)
            Unlock();
    }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;

    HRESULT Lock()
    {
        ATLASSERT(!m_bLocked);
        HRESULT hr = m_cs.Lock();
        if (FAILED(hr))
            AtlThrow(hr);
        m_bLocked = true;
        return S_OK;
    }
    void Unlock() noexcept
    {
        ATLASSERT(m_bLocked);
        m_cs.Unlock();
        m_bLocked = false;
    }

private:
    TLock& m_cs;
    bool m_bLocked;
};

class CComMultiThreadModelNoCS {
public:
    static ULONG WINAPI Increment(LPLONG p) noexcept { return ::InterlockedIncrement(p); }
    static ULONG WINAPI Decrement(LPLONG p) noexcept { return ::InterlockedDecrement(p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComMultiThreadModel {
public:
    static ULONG WINAPI Increment(LPLONG p) noexcept { return ::InterlockedIncrement(p); }
    static ULONG WINAPI Decrement(LPLONG p) noexcept { return ::InterlockedDecrement(p); }
    typedef CComAutoCriticalSection AutoCriticalSection;
    typedef CComAutoDeleteCriticalSection AutoDeleteCriticalSection;
    typedef CComCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComSingleThreadModel {
public:
    static ULONG WINAPI Increment(LPLONG p) noexcept { return ++(*p); }
    static ULONG WINAPI Decrement(LPLONG p) noexcept { return --(*p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComSingleThreadModel ThreadModelNoCS;
};

#if defined(_ATL_SINGLE_THREADED)
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComSingleThreadModel CComGlobalsThreadModel;
#elif defined(_ATL_APARTMENT_THREADED)
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;
#else
typedef CComMultiThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;
#endif

// ---------------------------------------------------------------------------
// Smart interface pointers

inline IUnknown* AtlComPtrAssign(IUnknown** pp, IUnknown* lp)
{
    if (!pp)
        return nullptr;
    if (lp)
        lp->AddRef();
    if (*pp)
        (*pp)->Release();
    *pp = lp;
    return lp;
}

inline IUnknown* AtlComQIPtrAssign(IUnknown** pp, IUnknown* lp, REFIID riid)
{
    if (!pp)
        return nullptr;
    IUnknown* pTemp = *pp;
    *pp = nullptr;
    if (lp)
        lp->QueryInterface(riid, reinterpret_cast<void**>(pp));
    if (pTemp)
        pTemp->Release();
    return *pp;
}

template <class T>
class CComPtrBase {
protected:
    CComPtrBase() noexcept : p(nullptr) {}
    CComPtrBase(T* lp) noexcept : p(lp)
    {
        if (p)
            p->AddRef();
    }

public:
    typedef T _PtrClass;

    ~CComPtrBase() noexcept
    {
        if (p)
            p->Release();
    }
    operator T*() const noexcept { return p; }
    T& operator*() const
    {
        ATLENSURE(p != nullptr);
        return *p;
    }
    // The pointer must be empty: the callee writes a new reference there.
    T** operator&() noexcept
    {
        ATLASSERT(p == nullptr);
        return &p;
    }
    T* operator->() const noexcept
    {
        ATLASSERT(p != nullptr);
        return p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator<(T* pT) const noexcept { return p < pT; }
    bool operator!=(T* pT) const noexcept { return !operator==(pT); }
    bool operator==(T* pT) const noexcept { return p == pT; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return p != nullptr; }

    void Release() noexcept
    {
        T* pTemp = p;
        if (pTemp) {
            p = nullptr;
            pTemp->Release();
        }
    }
    bool IsEqualObject(IUnknown* pOther) noexcept
    {
        if (!p && !pOther)
            return true;
        if (!p || !pOther)
            return false;
        IUnknown* punk1 = nullptr;
        IUnknown* punk2 = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk1));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk2));
        bool same = punk1 == punk2;
        if (punk1)
            punk1->Release();
        if (punk2)
            punk2->Release();
        return same;
    }
    void Attach(T* p2) noexcept
    {
        if (p) {
            ATLASSERT(p != p2);
            p->Release();
        }
        p = p2;
    }
    T* Detach() noexcept
    {
        T* pt = p;
        p = nullptr;
        return pt;
    }
    HRESULT CopyTo(T** ppT) noexcept
    {
        if (!ppT)
            return E_POINTER;
        *ppT = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) noexcept
    {
        ATLASSERT(p == nullptr);
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR szProgID, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) noexcept
    {
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(szProgID, &clsid);
        ATLASSERT(p == nullptr);
        if (SUCCEEDED(hr))
            hr = ::CoCreateInstance(clsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
        return hr;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const noexcept
    {
        ATLASSERT(pp != nullptr);
        if (!p)
            return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    T* p;
};

template <class T>
class CComPtr : public CComPtrBase<T> {
public:
    CComPtr() noexcept {}
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* lp) noexcept : CComPtrBase<T>(lp) {}
    CComPtr(const CComPtr<T>& lp) noexcept : CComPtrBase<T>(lp.p) {}
    CComPtr(CComPtr<T>&& lp) noexcept { this->p = lp.Detach(); }
    template <class Q>
    CComPtr(const CComPtr<Q>& lp) noexcept
    {
        if (lp.p)
            lp.p->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&this->p));
    }

    T* operator=(T* lp) noexcept
    {
        if (this->p != lp)
            return static_cast<T*>(AtlComPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp));
        return *this;
    }
    T* operator=(std::nullptr_t) noexcept
    {
        this->Release();
        return nullptr;
    }
    template <typename Q>
    T* operator=(const CComPtr<Q>& lp) noexcept
    {
        if (!this->IsEqualObject(lp))
            return static_cast<T*>(AtlComQIPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp, __uuidof(T)));
        return *this;
    }
    T* operator=(const CComPtr<T>& lp) noexcept
    {
        if (this->p != lp.p)
            return static_cast<T*>(AtlComPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp));
        return *this;
    }
    CComPtr<T>& operator=(CComPtr<T>&& lp) noexcept
    {
        if (this != std::addressof(lp)) {
            this->Release();
            this->p = lp.Detach();
        }
        return *this;
    }
};

template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept {}
    CComQIPtr(std::nullptr_t) noexcept {}
    CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr<T, piid>& lp) noexcept : CComPtr<T>(lp.p) {}
    CComQIPtr(IUnknown* lp) noexcept
    {
        if (lp)
            lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
    }
    T* operator=(T* lp) noexcept
    {
        if (this->p != lp)
            return static_cast<T*>(AtlComPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp));
        return *this;
    }
    T* operator=(const CComQIPtr<T, piid>& lp) noexcept
    {
        if (this->p != lp.p)
            return static_cast<T*>(AtlComPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp.p));
        return *this;
    }
    T* operator=(IUnknown* lp) noexcept
    {
        if (this->p != lp)
            return static_cast<T*>(AtlComQIPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp, *piid));
        return *this;
    }
};

// With T = IUnknown the T* and IUnknown* forms would be the same function.
template <>
class CComQIPtr<IUnknown, &__uuidof(IUnknown)> : public CComPtr<IUnknown> {
public:
    CComQIPtr() noexcept {}
    CComQIPtr(std::nullptr_t) noexcept {}
    CComQIPtr(IUnknown* lp) noexcept
    {
        if (lp)
            lp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p));
    }
    CComQIPtr(const CComQIPtr<IUnknown, &__uuidof(IUnknown)>& lp) noexcept : CComPtr<IUnknown>(lp.p) {}
    IUnknown* operator=(IUnknown* lp) noexcept
    {
        if (p != lp)
            return AtlComQIPtrAssign(&p, lp, IID_IUnknown);
        return *this;
    }
    IUnknown* operator=(const CComQIPtr<IUnknown, &__uuidof(IUnknown)>& lp) noexcept
    {
        if (p != lp.p)
            return AtlComPtrAssign(&p, lp.p);
        return *this;
    }
};

typedef CComQIPtr<IDispatch> CComDispatchDriver;

// ---------------------------------------------------------------------------
// CComBSTR

class CComBSTR {
public:
    BSTR m_str;

    CComBSTR() noexcept : m_str(nullptr) {}
    CComBSTR(std::nullptr_t) noexcept : m_str(nullptr) {}
    explicit CComBSTR(int nSize) : m_str(nullptr)
    {
        if (nSize < 0)
            AtlThrow(E_INVALIDARG);
        if (nSize > 0) {
            m_str = ::SysAllocStringLen(nullptr, static_cast<UINT>(nSize));
            if (!m_str)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(int nSize, LPCOLESTR sz) : m_str(nullptr)
    {
        if (nSize < 0)
            AtlThrow(E_INVALIDARG);
        if (nSize > 0) {
            m_str = ::SysAllocStringLen(sz, static_cast<UINT>(nSize));
            if (!m_str)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(LPCOLESTR pSrc) : m_str(nullptr)
    {
        if (pSrc) {
            m_str = ::SysAllocString(pSrc);
            if (!m_str)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    // Narrow text is taken in the ANSI code page, as the Windows class does.
    CComBSTR(LPCSTR pSrc) : m_str(nullptr)
    {
        if (pSrc) {
            m_str = FromMultiByte(pSrc, -1);
            if (!m_str)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(const CComBSTR& src) : m_str(src.Copy())
    {
        if (!!src && !m_str)
            AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    CComBSTR(REFGUID guid) : m_str(nullptr)
    {
        OLECHAR text[64];
        if (::StringFromGUID2(guid, text, 64) <= 0)
            AtlThrow(E_FAIL);
        m_str = ::SysAllocString(text);
        if (!m_str)
            AtlThrow(E_OUTOFMEMORY);
    }
    ~CComBSTR() noexcept { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src)
    {
        if (m_str != src.m_str) {
            BSTR copy = src.Copy();
            if (!!src && !copy)
                AtlThrow(E_OUTOFMEMORY);
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept
    {
        if (this != std::addressof(src)) {
            ::SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc)
    {
        if (pSrc != m_str) {
            BSTR copy = nullptr;
            if (pSrc) {
                copy = ::SysAllocString(pSrc);
                if (!copy)
                    AtlThrow(E_OUTOFMEMORY);
            }
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(LPCSTR pSrc)
    {
        BSTR copy = nullptr;
        if (pSrc) {
            copy = FromMultiByte(pSrc, -1);
            if (!copy)
                AtlThrow(E_OUTOFMEMORY);
        }
        ::SysFreeString(m_str);
        m_str = copy;
        return *this;
    }
    CComBSTR& operator=(std::nullptr_t) noexcept
    {
        Empty();
        return *this;
    }

    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return ::SysStringByteLen(m_str); }
    operator BSTR() const noexcept { return m_str; }
    // For out parameters; whatever the string held before is not freed.
    BSTR* operator&() noexcept { return &m_str; }

    // A copy with the same length, embedded zeros included.
    BSTR Copy() const noexcept
    {
        if (!m_str)
            return nullptr;
        return ::SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), ::SysStringByteLen(m_str));
    }
    HRESULT CopyTo(BSTR* pbstr) const noexcept
    {
        if (!pbstr)
            return E_POINTER;
        *pbstr = Copy();
        if (!*pbstr && m_str)
            return E_OUTOFMEMORY;
        return S_OK;
    }
    HRESULT CopyTo(VARIANT* pvarDest) const noexcept
    {
        if (!pvarDest)
            return E_POINTER;
        pvarDest->vt = VT_BSTR;
        pvarDest->bstrVal = Copy();
        if (!pvarDest->bstrVal && m_str)
            return E_OUTOFMEMORY;
        return S_OK;
    }
    void Attach(BSTR src) noexcept
    {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() noexcept
    {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    bool operator!() const noexcept { return m_str == nullptr; }

    HRESULT Append(const CComBSTR& bstrSrc) noexcept { return AppendBSTR(bstrSrc.m_str); }
    HRESULT Append(LPCOLESTR lpsz) noexcept
    {
        return Append(lpsz, lpsz ? static_cast<int>(Len(lpsz)) : 0);
    }
    HRESULT Append(LPCSTR lpsz) noexcept
    {
        if (!lpsz)
            return S_OK;
        CComBSTR wide;
        wide.m_str = FromMultiByte(lpsz, -1);
        if (!wide.m_str)
            return E_OUTOFMEMORY;
        return Append(wide);
    }
    HRESULT Append(char ch) noexcept
    {
        char text[2] = {ch, 0};
        return Append(text);
    }
    HRESULT Append(wchar_t ch) noexcept
    {
        OLECHAR c = static_cast<OLECHAR>(ch);
        return Append(&c, 1);
    }
    HRESULT Append(char16_t ch) noexcept { return Append(&ch, 1); }
    HRESULT Append(LPCOLESTR lpsz, int nLen) noexcept
    {
        if (nLen < 0)
            return E_INVALIDARG;
        if (!lpsz || (m_str && nLen == 0))
            return S_OK;
        UINT n1 = Length();
        if (static_cast<unsigned long long>(n1) + static_cast<unsigned>(nLen) > 0x7FFFFFFEull / sizeof(OLECHAR))
            return E_OUTOFMEMORY;
        BSTR b = ::SysAllocStringLen(nullptr, n1 + static_cast<UINT>(nLen));
        if (!b)
            return E_OUTOFMEMORY;
        if (n1)
            std::memcpy(b, m_str, n1 * sizeof(OLECHAR));
        if (nLen)
            std::memcpy(b + n1, lpsz, static_cast<size_t>(nLen) * sizeof(OLECHAR));
        b[n1 + static_cast<UINT>(nLen)] = 0;
        ::SysFreeString(m_str);
        m_str = b;
        return S_OK;
    }
    HRESULT AppendBSTR(BSTR p) noexcept
    {
        if (!p)
            return S_OK;
        return Append(p, static_cast<int>(::SysStringLen(p)));
    }
    HRESULT AppendBytes(const char* lpsz, int nLen) noexcept
    {
        if (!lpsz || nLen == 0)
            return S_OK;
        if (nLen < 0)
            return E_INVALIDARG;
        UINT n1 = ByteLength();
        BSTR b = ::SysAllocStringByteLen(nullptr, n1 + static_cast<UINT>(nLen));
        if (!b)
            return E_OUTOFMEMORY;
        if (n1)
            std::memcpy(b, m_str, n1);
        std::memcpy(reinterpret_cast<char*>(b) + n1, lpsz, static_cast<size_t>(nLen));
        ::SysFreeString(m_str);
        m_str = b;
        return S_OK;
    }
    CComBSTR& operator+=(const CComBSTR& bstrSrc)
    {
        HRESULT hr = AppendBSTR(bstrSrc.m_str);
        if (FAILED(hr))
            AtlThrow(hr);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR pszSrc)
    {
        HRESULT hr = Append(pszSrc);
        if (FAILED(hr))
            AtlThrow(hr);
        return *this;
    }

    HRESULT ToLower() noexcept
    {
        for (UINT i = 0, n = Length(); i < n; ++i)
            if (m_str[i] >= u'A' && m_str[i] <= u'Z')
                m_str[i] = static_cast<OLECHAR>(m_str[i] + (u'a' - u'A'));
        return S_OK;
    }
    HRESULT ToUpper() noexcept
    {
        for (UINT i = 0, n = Length(); i < n; ++i)
            if (m_str[i] >= u'a' && m_str[i] <= u'z')
                m_str[i] = static_cast<OLECHAR>(m_str[i] - (u'a' - u'A'));
        return S_OK;
    }

    // Comparisons count every character, embedded zeros too; a null string
    // equals an empty one, as with VarBstrCmp. The order is by code unit.
    bool operator<(const CComBSTR& bstrSrc) const noexcept { return Compare(m_str, bstrSrc.m_str) < 0; }
    bool operator>(const CComBSTR& bstrSrc) const noexcept { return Compare(m_str, bstrSrc.m_str) > 0; }
    bool operator==(const CComBSTR& bstrSrc) const noexcept { return Compare(m_str, bstrSrc.m_str) == 0; }
    bool operator!=(const CComBSTR& bstrSrc) const noexcept { return !operator==(bstrSrc); }
    // Against plain text the comparison stops at the text's terminator, and a
    // null pointer only equals a null string.
    bool operator==(LPCOLESTR pszSrc) const noexcept
    {
        if (!pszSrc || !m_str)
            return !pszSrc && !m_str;
        return TextCompare(m_str, pszSrc) == 0;
    }
    bool operator!=(LPCOLESTR pszSrc) const noexcept { return !operator==(pszSrc); }
    bool operator<(LPCOLESTR pszSrc) const noexcept
    {
        if (!pszSrc || !m_str)
            return !m_str && pszSrc;
        return TextCompare(m_str, pszSrc) < 0;
    }
    bool operator>(LPCOLESTR pszSrc) const noexcept
    {
        if (!pszSrc || !m_str)
            return m_str && !pszSrc;
        return TextCompare(m_str, pszSrc) > 0;
    }
    bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return m_str != nullptr; }

    // Loads a string resource; the module's resource instance when none is named.
    bool LoadString(HINSTANCE hInst, UINT nID) noexcept
    {
        LPCWSTR text = nullptr;
        int n = ::LoadStringW(hInst, nID, reinterpret_cast<LPWSTR>(&text), 0);
        if (n <= 0 || !text)
            return false;
        BSTR b = ::SysAllocStringLen(text, static_cast<UINT>(n));
        if (!b)
            return false;
        ::SysFreeString(m_str);
        m_str = b;
        return true;
    }
    bool LoadString(UINT nID) noexcept;

private:
    static size_t Len(LPCOLESTR s) noexcept
    {
        size_t n = 0;
        while (s[n])
            ++n;
        return n;
    }
    static int Compare(BSTR a, BSTR b) noexcept
    {
        UINT na = ::SysStringLen(a), nb = ::SysStringLen(b);
        UINT n = na < nb ? na : nb;
        for (UINT i = 0; i < n; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }
    static int TextCompare(LPCOLESTR a, LPCOLESTR b) noexcept
    {
        for (;; ++a, ++b) {
            if (*a != *b)
                return *a < *b ? -1 : 1;
            if (!*a)
                return 0;
        }
    }
    static BSTR FromMultiByte(LPCSTR s, int n) noexcept
    {
        int count = ::MultiByteToWideChar(CP_ACP, 0, s, n, nullptr, 0);
        if (count <= 0)
            return ::SysAllocString(u"");
        BSTR b = ::SysAllocStringLen(nullptr, static_cast<UINT>(count - 1));
        if (b)
            ::MultiByteToWideChar(CP_ACP, 0, s, n, b, count);
        return b;
    }
};

// ---------------------------------------------------------------------------
// CComVariant

class CComVariant : public tagVARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    ~CComVariant() noexcept { Clear(); }

    CComVariant(const VARIANT& varSrc)
    {
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    CComVariant(const CComVariant& varSrc) : tagVARIANT()
    {
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    CComVariant(LPCOLESTR lpszSrc)
    {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(LPCSTR lpszSrc)
    {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(const CComBSTR& bstrSrc)
    {
        vt = VT_EMPTY;
        *this = bstrSrc;
    }
    CComVariant(bool bSrc) noexcept
    {
        vt = VT_BOOL;
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) noexcept
    {
        ATLASSERT(vtSrc == VT_I4 || vtSrc == VT_INT || vtSrc == VT_ERROR);
        vt = vtSrc;
        intVal = nSrc;
    }
    CComVariant(BYTE nSrc) noexcept
    {
        vt = VT_UI1;
        bVal = nSrc;
    }
    CComVariant(short nSrc) noexcept
    {
        vt = VT_I2;
        iVal = nSrc;
    }
    CComVariant(unsigned short nSrc) noexcept
    {
        vt = VT_UI2;
        uiVal = nSrc;
    }
    CComVariant(char cSrc) noexcept
    {
        vt = VT_I1;
        cVal = cSrc;
    }
    CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) noexcept
    {
        ATLASSERT(vtSrc == VT_UI4 || vtSrc == VT_UINT);
        vt = vtSrc;
        uintVal = nSrc;
    }
    // long is 64 bits here; 32-bit values are LONG (int).
    CComVariant(long nSrc) noexcept
    {
        vt = VT_I8;
        llVal = nSrc;
    }
    CComVariant(unsigned long nSrc) noexcept
    {
        vt = VT_UI8;
        ullVal = nSrc;
    }
    CComVariant(long long nSrc) noexcept
    {
        vt = VT_I8;
        llVal = nSrc;
    }
    CComVariant(unsigned long long nSrc) noexcept
    {
        vt = VT_UI8;
        ullVal = nSrc;
    }
    CComVariant(float fltSrc) noexcept
    {
        vt = VT_R4;
        fltVal = fltSrc;
    }
    CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) noexcept
    {
        ATLASSERT(vtSrc == VT_R8 || vtSrc == VT_DATE);
        vt = vtSrc;
        dblVal = dblSrc;
    }
    CComVariant(CY cySrc) noexcept
    {
        vt = VT_CY;
        cyVal = cySrc;
    }
    CComVariant(IDispatch* pSrc) noexcept
    {
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        if (pdispVal)
            pdispVal->AddRef();
    }
    CComVariant(IUnknown* pSrc) noexcept
    {
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (punkVal)
            punkVal->AddRef();
    }

    CComVariant& operator=(const CComVariant& varSrc)
    {
        if (this != &varSrc)
            InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(const VARIANT& varSrc)
    {
        if (static_cast<VARIANT*>(this) != &varSrc)
            InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(const CComBSTR& bstrSrc)
    {
        ClearThrow();
        vt = VT_BSTR;
        bstrVal = bstrSrc.Copy();
        if (!bstrVal && bstrSrc.m_str) {
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
            AtlThrow(E_OUTOFMEMORY);
        }
        return *this;
    }
    CComVariant& operator=(LPCOLESTR lpszSrc)
    {
        BSTR copy = lpszSrc ? ::SysAllocString(lpszSrc) : nullptr;
        ClearThrow();
        vt = VT_BSTR;
        bstrVal = copy;
        if (!bstrVal && lpszSrc) {
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
            AtlThrow(E_OUTOFMEMORY);
        }
        return *this;
    }
    CComVariant& operator=(LPCSTR lpszSrc)
    {
        CComBSTR text(lpszSrc);
        ClearThrow();
        vt = VT_BSTR;
        bstrVal = text.Detach();
        return *this;
    }
    CComVariant& operator=(bool bSrc)
    {
        SetScalar(VT_BOOL);
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    CComVariant& operator=(int nSrc)
    {
        SetScalar(VT_I4);
        lVal = nSrc;
        return *this;
    }
    CComVariant& operator=(BYTE nSrc)
    {
        SetScalar(VT_UI1);
        bVal = nSrc;
        return *this;
    }
    CComVariant& operator=(short nSrc)
    {
        SetScalar(VT_I2);
        iVal = nSrc;
        return *this;
    }
    CComVariant& operator=(unsigned short nSrc)
    {
        SetScalar(VT_UI2);
        uiVal = nSrc;
        return *this;
    }
    CComVariant& operator=(char cSrc)
    {
        SetScalar(VT_I1);
        cVal = cSrc;
        return *this;
    }
    CComVariant& operator=(unsigned int nSrc)
    {
        SetScalar(VT_UI4);
        ulVal = nSrc;
        return *this;
    }
    CComVariant& operator=(long nSrc)
    {
        SetScalar(VT_I8);
        llVal = nSrc;
        return *this;
    }
    CComVariant& operator=(unsigned long nSrc)
    {
        SetScalar(VT_UI8);
        ullVal = nSrc;
        return *this;
    }
    CComVariant& operator=(long long nSrc)
    {
        SetScalar(VT_I8);
        llVal = nSrc;
        return *this;
    }
    CComVariant& operator=(unsigned long long nSrc)
    {
        SetScalar(VT_UI8);
        ullVal = nSrc;
        return *this;
    }
    CComVariant& operator=(float fltSrc)
    {
        SetScalar(VT_R4);
        fltVal = fltSrc;
        return *this;
    }
    CComVariant& operator=(double dblSrc)
    {
        SetScalar(VT_R8);
        dblVal = dblSrc;
        return *this;
    }
    CComVariant& operator=(CY cySrc)
    {
        SetScalar(VT_CY);
        cyVal = cySrc;
        return *this;
    }
    CComVariant& operator=(IDispatch* pSrc)
    {
        if (pSrc)
            pSrc->AddRef();
        ClearThrow();
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        return *this;
    }
    CComVariant& operator=(IUnknown* pSrc)
    {
        if (pSrc)
            pSrc->AddRef();
        ClearThrow();
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        return *this;
    }

    bool operator==(const VARIANT& varSrc) const noexcept
    {
        if (this == &varSrc)
            return true;
        if (vt != varSrc.vt)
            return false;
        switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BOOL:
            return boolVal == varSrc.boolVal;
        case VT_UI1:
        case VT_I1:
            return bVal == varSrc.bVal;
        case VT_I2:
        case VT_UI2:
            return iVal == varSrc.iVal;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            return lVal == varSrc.lVal;
        case VT_I8:
        case VT_UI8:
        case VT_CY:
            return llVal == varSrc.llVal;
        case VT_R4:
            return fltVal == varSrc.fltVal;
        case VT_R8:
        case VT_DATE:
            return dblVal == varSrc.dblVal;
        case VT_BSTR: {
            UINT n = ::SysStringLen(bstrVal);
            return n == ::SysStringLen(varSrc.bstrVal) &&
                   (n == 0 || std::memcmp(bstrVal, varSrc.bstrVal, n * sizeof(OLECHAR)) == 0);
        }
        case VT_UNKNOWN:
        case VT_DISPATCH:
            return punkVal == varSrc.punkVal;
        default:
            return (vt & VT_BYREF) && byref == varSrc.byref;
        }
    }
    bool operator!=(const VARIANT& varSrc) const noexcept { return !operator==(varSrc); }

    HRESULT Clear() noexcept { return ::VariantClear(this); }
    HRESULT ClearToZero() noexcept
    {
        HRESULT hr = ::VariantClear(this);
        if (FAILED(hr))
            return hr;
        std::memset(static_cast<VARIANT*>(this), 0, sizeof(VARIANT));
        vt = VT_EMPTY;
        return hr;
    }
    HRESULT Copy(const VARIANT* pSrc) noexcept { return ::VariantCopy(this, pSrc); }
    HRESULT CopyTo(BSTR* pstrDest) const noexcept
    {
        if (!pstrDest)
            return E_POINTER;
        if (vt != VT_BSTR) {
            *pstrDest = nullptr;
            return DISP_E_TYPEMISMATCH;
        }
        *pstrDest = ::SysAllocStringByteLen(reinterpret_cast<const char*>(bstrVal), ::SysStringByteLen(bstrVal));
        if (!*pstrDest && bstrVal)
            return E_OUTOFMEMORY;
        return S_OK;
    }
    // Takes over the source's contents and leaves it VT_EMPTY.
    HRESULT Attach(VARIANT* pSrc) noexcept
    {
        if (!pSrc)
            return E_INVALIDARG;
        if (pSrc == this)
            return S_OK;
        HRESULT hr = Clear();
        if (SUCCEEDED(hr)) {
            std::memcpy(static_cast<VARIANT*>(this), pSrc, sizeof(VARIANT));
            pSrc->vt = VT_EMPTY;
        }
        return hr;
    }
    // Hands the contents to pDest (cleared first) and leaves this VT_EMPTY.
    HRESULT Detach(VARIANT* pDest) noexcept
    {
        if (!pDest)
            return E_POINTER;
        if (pDest == this)
            return S_OK;
        HRESULT hr = ::VariantClear(pDest);
        if (SUCCEEDED(hr)) {
            std::memcpy(pDest, static_cast<VARIANT*>(this), sizeof(VARIANT));
            vt = VT_EMPTY;
        }
        return hr;
    }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) noexcept
    {
        VARIANT* pVar = const_cast<VARIANT*>(pSrc);
        if (!pVar)
            pVar = this;
        return ::VariantChangeType(this, pVar, 0, vtNew);
    }

private:
    void InternalCopy(const VARIANT* pSrc)
    {
        HRESULT hr = Copy(pSrc);
        if (FAILED(hr)) {
            vt = VT_ERROR;
            scode = hr;
            AtlThrow(hr);
        }
    }
    void ClearThrow()
    {
        HRESULT hr = Clear();
        if (FAILED(hr))
            AtlThrow(hr);
    }
    void SetScalar(VARTYPE type)
    {
        if (vt != type) {
            ClearThrow();
            vt = type;
        }
    }
};

// ---------------------------------------------------------------------------
// CRegKey

class CRegKey {
public:
    CRegKey() noexcept : m_hKey(nullptr) {}
    CRegKey(CRegKey& key) noexcept : m_hKey(nullptr) { Attach(key.Detach()); }
    explicit CRegKey(HKEY hKey) noexcept : m_hKey(hKey) {}
    ~CRegKey() noexcept { Close(); }
    CRegKey& operator=(CRegKey& key) noexcept
    {
        if (m_hKey != key.m_hKey) {
            Close();
            Attach(key.Detach());
        }
        return *this;
    }

    operator HKEY() const noexcept { return m_hKey; }

    LONG Create(HKEY hKeyParent, LPCTSTR lpszKeyName, LPTSTR lpszClass = nullptr,
                DWORD dwOptions = REG_OPTION_NON_VOLATILE, REGSAM samDesired = KEY_READ | KEY_WRITE,
                LPSECURITY_ATTRIBUTES lpSecAttr = nullptr, LPDWORD lpdwDisposition = nullptr) noexcept
    {
        DWORD dw = 0;
        HKEY hKey = nullptr;
        LONG lRes = ::RegCreateKeyExW(hKeyParent, lpszKeyName, 0, lpszClass, dwOptions, samDesired, lpSecAttr,
                                      &hKey, &dw);
        if (lpdwDisposition)
            *lpdwDisposition = dw;
        if (lRes == ERROR_SUCCESS) {
            lRes = Close();
            m_hKey = hKey;
        }
        return lRes;
    }
    LONG Open(HKEY hKeyParent, LPCTSTR lpszKeyName, REGSAM samDesired = KEY_READ | KEY_WRITE) noexcept
    {
        HKEY hKey = nullptr;
        LONG lRes = ::RegOpenKeyExW(hKeyParent, lpszKeyName, 0, samDesired, &hKey);
        if (lRes == ERROR_SUCCESS) {
            lRes = Close();
            m_hKey = hKey;
        }
        return lRes;
    }
    LONG Close() noexcept
    {
        LONG lRes = ERROR_SUCCESS;
        if (m_hKey) {
            lRes = ::RegCloseKey(m_hKey);
            m_hKey = nullptr;
        }
        return lRes;
    }
    void Attach(HKEY hKey) noexcept
    {
        ATLASSERT(m_hKey == nullptr);
        m_hKey = hKey;
    }
    HKEY Detach() noexcept
    {
        HKEY hKey = m_hKey;
        m_hKey = nullptr;
        return hKey;
    }

    LONG SetValue(LPCTSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes) noexcept
    {
        return ::RegSetValueExW(m_hKey, pszValueName, 0, dwType, static_cast<const BYTE*>(pValue), nBytes);
    }
    LONG SetStringValue(LPCTSTR pszValueName, LPCTSTR pszValue, DWORD dwType = REG_SZ) noexcept
    {
        if (!pszValue)
            return ERROR_INVALID_PARAMETER;
        if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
            return ERROR_INVALID_PARAMETER;
        return SetValue(pszValueName, dwType, pszValue, static_cast<ULONG>((::lstrlenW(pszValue) + 1) * sizeof(TCHAR)));
    }
    LONG SetMultiStringValue(LPCTSTR pszValueName, LPCTSTR pszValue) noexcept
    {
        if (!pszValue)
            return ERROR_INVALID_PARAMETER;
        ULONG n = 0;
        for (LPCTSTR p = pszValue; *p; p += ::lstrlenW(p) + 1)
            n += static_cast<ULONG>(::lstrlenW(p) + 1);
        return SetValue(pszValueName, REG_MULTI_SZ, pszValue, (n + 1) * sizeof(TCHAR));
    }
    LONG SetDWORDValue(LPCTSTR pszValueName, DWORD dwValue) noexcept
    {
        return SetValue(pszValueName, REG_DWORD, &dwValue, sizeof(DWORD));
    }
    LONG SetQWORDValue(LPCTSTR pszValueName, ULONGLONG qwValue) noexcept
    {
        return SetValue(pszValueName, REG_QWORD, &qwValue, sizeof(ULONGLONG));
    }
    LONG SetBinaryValue(LPCTSTR pszValueName, const void* pValue, ULONG nBytes) noexcept
    {
        return SetValue(pszValueName, REG_BINARY, pValue, nBytes);
    }
    LONG SetGUIDValue(LPCTSTR pszValueName, REFGUID guidValue) noexcept
    {
        OLECHAR text[64];
        if (::StringFromGUID2(guidValue, text, 64) <= 0)
            return ERROR_INVALID_PARAMETER;
        return SetStringValue(pszValueName, text);
    }
    // Creates lpszKeyName under this key and sets its value there.
    LONG SetKeyValue(LPCTSTR lpszKeyName, LPCTSTR lpszValue, LPCTSTR lpszValueName = nullptr) noexcept
    {
        if (!lpszValue)
            return ERROR_INVALID_PARAMETER;
        CRegKey key;
        LONG lRes = key.Create(m_hKey, lpszKeyName);
        if (lRes == ERROR_SUCCESS)
            lRes = key.SetStringValue(lpszValueName, lpszValue);
        return lRes;
    }

    LONG QueryValue(LPCTSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes) noexcept
    {
        return ::RegQueryValueExW(m_hKey, pszValueName, nullptr, pdwType, static_cast<LPBYTE>(pData), pnBytes);
    }
    // pnChars: in, the buffer's size in characters; out, the characters of the
    // value with its terminator (also when the buffer is too small).
    LONG QueryStringValue(LPCTSTR pszValueName, LPTSTR pszValue, ULONG* pnChars) noexcept
    {
        if (!pnChars)
            return ERROR_INVALID_PARAMETER;
        ULONG nBytes = static_cast<ULONG>(*pnChars * sizeof(TCHAR));
        DWORD dwType = 0;
        LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pszValue),
                                       &nBytes);
        if (lRes != ERROR_SUCCESS && lRes != ERROR_MORE_DATA) {
            *pnChars = 0;
            return lRes;
        }
        if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) {
            *pnChars = 0;
            return ERROR_INVALID_DATA;
        }
        if (lRes == ERROR_SUCCESS && pszValue) {
            if (nBytes == 0) {
                if (*pnChars > 0)
                    pszValue[0] = 0;
            } else if (nBytes % sizeof(TCHAR) != 0 || pszValue[nBytes / sizeof(TCHAR) - 1] != 0) {
                // Stored without its terminator.
                *pnChars = 0;
                return ERROR_INVALID_DATA;
            }
        }
        *pnChars = nBytes / sizeof(TCHAR);
        return lRes;
    }
    LONG QueryMultiStringValue(LPCTSTR pszValueName, LPTSTR pszValue, ULONG* pnChars) noexcept
    {
        if (!pnChars)
            return ERROR_INVALID_PARAMETER;
        ULONG nBytes = static_cast<ULONG>(*pnChars * sizeof(TCHAR));
        DWORD dwType = 0;
        LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pszValue),
                                       &nBytes);
        if (lRes != ERROR_SUCCESS && lRes != ERROR_MORE_DATA) {
            *pnChars = 0;
            return lRes;
        }
        if (dwType != REG_MULTI_SZ) {
            *pnChars = 0;
            return ERROR_INVALID_DATA;
        }
        if (lRes == ERROR_SUCCESS && pszValue &&
            (nBytes % sizeof(TCHAR) != 0 || nBytes / sizeof(TCHAR) < 1 ||
             pszValue[nBytes / sizeof(TCHAR) - 1] != 0 ||
             (nBytes / sizeof(TCHAR) > 1 && pszValue[nBytes / sizeof(TCHAR) - 2] != 0))) {
            *pnChars = 0;
            return ERROR_INVALID_DATA;
        }
        *pnChars = nBytes / sizeof(TCHAR);
        return lRes;
    }
    LONG QueryDWORDValue(LPCTSTR pszValueName, DWORD& dwValue) noexcept
    {
        DWORD dwType = 0;
        ULONG nBytes = sizeof(DWORD);
        DWORD value = 0;
        LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&value),
                                       &nBytes);
        if (lRes != ERROR_SUCCESS)
            return lRes;
        if (dwType != REG_DWORD || nBytes != sizeof(DWORD))
            return ERROR_INVALID_DATA;
        dwValue = value;
        return ERROR_SUCCESS;
    }
    LONG QueryQWORDValue(LPCTSTR pszValueName, ULONGLONG& qwValue) noexcept
    {
        DWORD dwType = 0;
        ULONG nBytes = sizeof(ULONGLONG);
        ULONGLONG value = 0;
        LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&value),
                                       &nBytes);
        if (lRes != ERROR_SUCCESS)
            return lRes;
        if (dwType != REG_QWORD || nBytes != sizeof(ULONGLONG))
            return ERROR_INVALID_DATA;
        qwValue = value;
        return ERROR_SUCCESS;
    }
    LONG QueryBinaryValue(LPCTSTR pszValueName, void* pValue, ULONG* pnBytes) noexcept
    {
        DWORD dwType = 0;
        LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, static_cast<LPBYTE>(pValue), pnBytes);
        if (lRes != ERROR_SUCCESS)
            return lRes;
        if (dwType != REG_BINARY)
            return ERROR_INVALID_DATA;
        return ERROR_SUCCESS;
    }
    LONG QueryGUIDValue(LPCTSTR pszValueName, GUID& guidValue) noexcept
    {
        OLECHAR text[64];
        ULONG n = 64;
        LONG lRes = QueryStringValue(pszValueName, text, &n);
        if (lRes != ERROR_SUCCESS)
            return lRes;
        if (FAILED(::CLSIDFromString(text, &guidValue)))
            return ERROR_INVALID_DATA;
        return ERROR_SUCCESS;
    }

    LONG EnumKey(DWORD iIndex, LPTSTR pszName, LPDWORD pnNameLength, FILETIME* pftLastWriteTime = nullptr) noexcept
    {
        FILETIME ft;
        if (!pftLastWriteTime)
            pftLastWriteTime = &ft;
        return ::RegEnumKeyExW(m_hKey, iIndex, pszName, pnNameLength, nullptr, nullptr, nullptr, pftLastWriteTime);
    }
    LONG DeleteSubKey(LPCTSTR lpszSubKey) noexcept { return ::RegDeleteKeyW(m_hKey, lpszSubKey); }
    LONG DeleteValue(LPCTSTR lpszValue) noexcept { return ::RegDeleteValueW(m_hKey, lpszValue); }
    // Deletes a subkey with everything below it.
    LONG RecurseDeleteKey(LPCTSTR lpszKey) noexcept
    {
        CRegKey key;
        LONG lRes = key.Open(m_hKey, lpszKey, KEY_READ | KEY_WRITE);
        if (lRes != ERROR_SUCCESS)
            return lRes;
        for (;;) {
            TCHAR szBuffer[256];
            DWORD dwSize = 256;
            lRes = ::RegEnumKeyExW(key.m_hKey, 0, szBuffer, &dwSize, nullptr, nullptr, nullptr, nullptr);
            if (lRes == ERROR_NO_MORE_ITEMS)
                break;
            if (lRes == ERROR_SUCCESS)
                lRes = key.RecurseDeleteKey(szBuffer);
            if (lRes != ERROR_SUCCESS)
                return lRes;
        }
        key.Close();
        return DeleteSubKey(lpszKey);
    }

    HKEY m_hKey;
};

// ---------------------------------------------------------------------------
// CHandle: owns a kernel handle. Copying moves the handle, as the original.

class CHandle {
public:
    CHandle() noexcept : m_h(nullptr) {}
    CHandle(CHandle& h) noexcept : m_h(nullptr) { Attach(h.Detach()); }
    explicit CHandle(HANDLE h) noexcept : m_h(h) {}
    ~CHandle() noexcept
    {
        if (m_h)
            Close();
    }
    CHandle& operator=(CHandle& h) noexcept
    {
        if (this != &h) {
            if (m_h)
                Close();
            Attach(h.Detach());
        }
        return *this;
    }
    operator HANDLE() const noexcept { return m_h; }
    void Attach(HANDLE h) noexcept
    {
        ATLASSERT(m_h == nullptr);
        m_h = h;
    }
    HANDLE Detach() noexcept
    {
        HANDLE h = m_h;
        m_h = nullptr;
        return h;
    }
    void Close() noexcept
    {
        if (m_h) {
            ::CloseHandle(m_h);
            m_h = nullptr;
        }
    }

    HANDLE m_h;
};

// ---------------------------------------------------------------------------
// The registrar

struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

struct IRegistrarBase {
    virtual HRESULT STDMETHODCALLTYPE AddReplacement(LPCOLESTR key, LPCOLESTR item) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearReplacements() = 0;

protected:
    ~IRegistrarBase() = default;
};

// Registration for the current user: HKCR stands for HKCU\Software\Classes and
// type libraries go to the user's part of the registry.
ATL_HIDDEN inline bool _AtlRegisterPerUser = false;

inline HRESULT AtlSetPerUserRegistration(bool bEnable)
{
    _AtlRegisterPerUser = bEnable;
    return S_OK;
}

inline HRESULT AtlGetPerUserRegistration(bool* pbEnabled)
{
    if (!pbEnabled)
        return E_POINTER;
    *pbEnabled = _AtlRegisterPerUser;
    return S_OK;
}

// Maps HKEY_CLASSES_ROOT to the user's classes for the lifetime of the object
// when per-user registration is on.
class CAtlPerUserClassesScope {
public:
    CAtlPerUserClassesScope() : m_hClasses(nullptr), m_hr(S_OK)
    {
        if (!_AtlRegisterPerUser)
            return;
        LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &m_hClasses, nullptr);
        if (rc == ERROR_SUCCESS)
            rc = ::RegOverridePredefKey(HKEY_CLASSES_ROOT, m_hClasses);
        if (rc != ERROR_SUCCESS)
            m_hr = HRESULT_FROM_WIN32(rc);
    }
    ~CAtlPerUserClassesScope()
    {
        if (!m_hClasses)
            return;
        if (SUCCEEDED(m_hr))
            ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        ::RegCloseKey(m_hClasses);
    }
    CAtlPerUserClassesScope(const CAtlPerUserClassesScope&) = delete;
    CAtlPerUserClassesScope& operator=(const CAtlPerUserClassesScope&) = delete;

    HRESULT Status() const { return m_hr; }

private:
    HKEY m_hClasses;
    HRESULT m_hr;
};

class CRegObject : public IRegistrarBase {
public:
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    HRESULT STDMETHODCALLTYPE AddReplacement(LPCOLESTR key, LPCOLESTR item) override
    {
        if (!key || !item)
            return E_INVALIDARG;
        try {
            m_names.emplace_back(key);
            m_values.emplace_back(item);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearReplacements() override
    {
        m_names.clear();
        m_values.clear();
        return S_OK;
    }

    HRESULT StringRegister(LPCOLESTR bstrData) { return RunText(bstrData, true); }
    HRESULT StringUnregister(LPCOLESTR bstrData) { return RunText(bstrData, false); }

    // The script in a module's resource; the module given by its file name.
    HRESULT ResourceRegisterSz(LPCOLESTR resFileName, LPCOLESTR szID, LPCOLESTR szType)
    {
        return RunFile(resFileName, szID, szType, true);
    }
    HRESULT ResourceUnregisterSz(LPCOLESTR resFileName, LPCOLESTR szID, LPCOLESTR szType)
    {
        return RunFile(resFileName, szID, szType, false);
    }
    HRESULT ResourceRegister(LPCOLESTR resFileName, UINT nID, LPCOLESTR szType)
    {
        return RunFile(resFileName, MAKEINTRESOURCEW(nID), szType, true);
    }
    HRESULT ResourceUnregister(LPCOLESTR resFileName, UINT nID, LPCOLESTR szType)
    {
        return RunFile(resFileName, MAKEINTRESOURCEW(nID), szType, false);
    }

    // The same for a module already loaded.
    HRESULT ModuleResourceRun(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType, bool bRegister)
    {
        CAtlPerUserClassesScope perUser;
        if (FAILED(perUser.Status()))
            return perUser.Status();
        std::vector<kestrel::RegistrarReplacement> r = Replacements();
        return kestrel::RegistrarRunResource(hInst, szID, szType, bRegister, r.data(), r.size());
    }

private:
    std::vector<kestrel::RegistrarReplacement> Replacements() const
    {
        std::vector<kestrel::RegistrarReplacement> r;
        for (size_t i = 0; i < m_names.size(); ++i)
            r.push_back({m_names[i].c_str(), m_values[i].c_str()});
        return r;
    }
    HRESULT RunText(LPCOLESTR text, bool bRegister)
    {
        if (!text)
            return E_INVALIDARG;
        CAtlPerUserClassesScope perUser;
        if (FAILED(perUser.Status()))
            return perUser.Status();
        std::vector<kestrel::RegistrarReplacement> r = Replacements();
        size_t n = 0;
        while (text[n])
            ++n;
        return kestrel::RegistrarRunScript(text, n, bRegister, r.data(), r.size());
    }
    HRESULT RunFile(LPCOLESTR resFileName, LPCOLESTR szID, LPCOLESTR szType, bool bRegister)
    {
        if (!resFileName || !szID || !szType)
            return E_INVALIDARG;
        HMODULE hModule = ::LoadLibraryExW(resFileName, nullptr, 0);
        if (!hModule)
            return AtlHresultFromLastError();
        HRESULT hr = ModuleResourceRun(hModule, szID, szType, bRegister);
        ::FreeLibrary(hModule);
        return hr;
    }

    std::vector<std::u16string> m_names;
    std::vector<std::u16string> m_values;
};

// ---------------------------------------------------------------------------
// Object maps

typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);
typedef HRESULT(WINAPI _ATL_CREATORARGFUNC)(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw);
typedef LPCTSTR(WINAPI _ATL_DESCRIPTIONFUNC)();
typedef void(WINAPI _ATL_TERMFUNC)(DWORD_PTR dw);

struct _ATL_CATMAP_ENTRY {
    int iType;
    const GUID* pcatid;
};
#define _ATL_CATMAP_ENTRY_END 0
#define _ATL_CATMAP_ENTRY_IMPLEMENTED 1
#define _ATL_CATMAP_ENTRY_REQUIRED 2

typedef const _ATL_CATMAP_ENTRY*(_ATL_CATMAPFUNC)();

struct _ATL_INTMAP_ENTRY {
    const IID* piid;  // null ends the map, or marks a blind entry with a function
    DWORD_PTR dw;
    _ATL_CREATORARGFUNC* pFunc;  // _ATL_SIMPLEMAPENTRY: dw is an offset in the object
};
#define _ATL_SIMPLEMAPENTRY ((::ATL::_ATL_CREATORARGFUNC*)1)

struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;
    _ATL_CREATORFUNC* pfnCreateInstance;
    IUnknown* pCF;
    DWORD dwRegister;
    _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
    _ATL_CATMAPFUNC* pfnGetCategoryMap;
    void(WINAPI* pfnObjectMain)(bool bStarting);
    _ATL_OBJMAP_ENTRY* pNext;  // the automatic list, in the order of the static initialisers

    HRESULT WINAPI RevokeClassObject()
    {
        if (dwRegister == 0)
            return S_OK;
        HRESULT hr = ::CoRevokeClassObject(dwRegister);
        dwRegister = 0;
        return hr;
    }
    HRESULT WINAPI RegisterClassObject(DWORD dwClsContext, DWORD dwFlags)
    {
        if (!pfnGetClassObject)
            return S_OK;
        IUnknown* p = nullptr;
        HRESULT hr = pfnGetClassObject(reinterpret_cast<void*>(pfnCreateInstance), IID_IUnknown,
                                       reinterpret_cast<void**>(&p));
        if (SUCCEEDED(hr))
            hr = ::CoRegisterClassObject(*pclsid, p, dwClsContext, dwFlags, &dwRegister);
        if (p)
            p->Release();
        return hr;
    }
};
typedef _ATL_OBJMAP_ENTRY _ATL_OBJMAP_ENTRY_EX;

// The module's automatic object entries (OBJECT_ENTRY_AUTO), constant-
// initialised so static initialisers anywhere may add to them.
struct _AtlAutoObjectList {
    _ATL_OBJMAP_ENTRY* first;
    _ATL_OBJMAP_ENTRY* last;
};
ATL_HIDDEN inline _AtlAutoObjectList _AtlAutoObjects = {nullptr, nullptr};

class CAtlAutoObjectEntry {
public:
    explicit CAtlAutoObjectEntry(_ATL_OBJMAP_ENTRY* entry) noexcept
    {
        entry->pNext = nullptr;
        if (_AtlAutoObjects.last)
            _AtlAutoObjects.last->pNext = entry;
        else
            _AtlAutoObjects.first = entry;
        _AtlAutoObjects.last = entry;
        if (entry->pfnObjectMain)
            entry->pfnObjectMain(true);
    }
};

// ---------------------------------------------------------------------------
// QueryInterface over a COM map

inline HRESULT WINAPI AtlInternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                                void** ppvObject)
{
    ATLASSERT(pEntries->pFunc == _ATL_SIMPLEMAPENTRY);
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    if (InlineIsEqualUnknown(iid)) {
        IUnknown* pUnk = reinterpret_cast<IUnknown*>(reinterpret_cast<INT_PTR>(pThis) + pEntries->dw);
        pUnk->AddRef();
        *ppvObject = pUnk;
        return S_OK;
    }
    for (; pEntries->pFunc; ++pEntries) {
        bool blind = pEntries->piid == nullptr;
        if (!blind && !InlineIsEqualGUID(*pEntries->piid, iid))
            continue;
        if (pEntries->pFunc == _ATL_SIMPLEMAPENTRY) {
            IUnknown* pUnk = reinterpret_cast<IUnknown*>(reinterpret_cast<INT_PTR>(pThis) + pEntries->dw);
            pUnk->AddRef();
            *ppvObject = pUnk;
            return S_OK;
        }
        HRESULT hr = pEntries->pFunc(pThis, iid, ppvObject, pEntries->dw);
        if (hr == S_OK)
            return S_OK;
        if (!blind && FAILED(hr))
            break;
    }
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------------------
// Module-wide state

class CAtlBaseModule;
inline CAtlBaseModule* _AtlBaseModuleAddress();

// Which module this code is linked into, found from an address inside it.
class CAtlBaseModule {
public:
    HINSTANCE GetModuleInstance() noexcept
    {
        HINSTANCE h = __atomic_load_n(&m_hInst, __ATOMIC_ACQUIRE);
        if (!h) {
            if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<LPCWSTR>(this), &h))
                return nullptr;
            __atomic_store_n(&m_hInst, h, __ATOMIC_RELEASE);
        }
        return h;
    }
    HINSTANCE GetResourceInstance() noexcept
    {
        HINSTANCE h = __atomic_load_n(&m_hInstResource, __ATOMIC_ACQUIRE);
        return h ? h : GetModuleInstance();
    }
    HINSTANCE SetResourceInstance(HINSTANCE hInst) noexcept
    {
        return __atomic_exchange_n(&m_hInstResource, hInst, __ATOMIC_ACQ_REL);
    }

    HINSTANCE m_hInst;
    HINSTANCE m_hInstResource;
};
ATL_HIDDEN inline CAtlBaseModule _AtlBaseModule = {nullptr, nullptr};

// The module's file name; quoted when the module is the program itself, as a
// command line for LocalServer32 wants it.
inline std::u16string AtlModuleFileName(HINSTANCE hInst)
{
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(hInst, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::u16string();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

inline HRESULT WINAPI AtlLoadTypeLib(HINSTANCE hInstTypeLib, LPCOLESTR lpszIndex, BSTR* pbstrPath,
                                     ITypeLib** ppTypeLib)
{
    if (!pbstrPath || !ppTypeLib)
        return E_POINTER;
    *pbstrPath = nullptr;
    *ppTypeLib = nullptr;
    std::u16string path = AtlModuleFileName(hInstTypeLib);
    if (path.empty())
        return AtlHresultFromLastError();
    if (lpszIndex) {
        path += u'\\';
        path += lpszIndex;
    }
    HRESULT hr = ::LoadTypeLib(path.c_str(), ppTypeLib);
    if (SUCCEEDED(hr)) {
        *pbstrPath = ::SysAllocString(path.c_str());
        if (!*pbstrPath) {
            (*ppTypeLib)->Release();
            *ppTypeLib = nullptr;
            hr = E_OUTOFMEMORY;
        }
    }
    return hr;
}

inline HRESULT WINAPI AtlRegisterTypeLib(HINSTANCE hInstTypeLib, LPCOLESTR lpszIndex)
{
    CComBSTR path;
    CComPtr<ITypeLib> typeLib;
    HRESULT hr = AtlLoadTypeLib(hInstTypeLib, lpszIndex, &path, &typeLib);
    if (FAILED(hr))
        return hr;
    // The help folder is the module's folder.
    std::u16string dir(path.m_str, path.Length());
    size_t slash = dir.find_last_of(u"/\\");
    dir.resize(slash == std::u16string::npos ? 0 : slash);
    if (_AtlRegisterPerUser)
        return ::RegisterTypeLibForUser(typeLib, path.m_str, &dir[0]);
    return ::RegisterTypeLib(typeLib, path.m_str, dir.c_str());
}

inline HRESULT WINAPI AtlUnRegisterTypeLib(HINSTANCE hInstTypeLib, LPCOLESTR lpszIndex)
{
    CComBSTR path;
    CComPtr<ITypeLib> typeLib;
    HRESULT hr = AtlLoadTypeLib(hInstTypeLib, lpszIndex, &path, &typeLib);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = typeLib->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    if (_AtlRegisterPerUser)
        hr = ::UnRegisterTypeLibForUser(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                        attr->syskind);
    else
        hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    typeLib->ReleaseTLibAttr(attr);
    return hr;
}

// Implemented and required component categories of a class, kept as the
// component-category manager keeps them: HKCR\CLSID\{clsid}\Implemented
// Categories\{catid} and ...\Required Categories\{catid}.
inline HRESULT WINAPI AtlRegisterClassCategoriesHelper(REFCLSID clsid, const _ATL_CATMAP_ENTRY* pCatMap,
                                                       BOOL bRegister)
{
    if (!pCatMap)
        return S_OK;
    OLECHAR clsidText[64];
    if (::StringFromGUID2(clsid, clsidText, 64) <= 0)
        return E_INVALIDARG;
    CAtlPerUserClassesScope perUser;
    if (FAILED(perUser.Status()))
        return perUser.Status();
    std::u16string classKey = std::u16string(u"CLSID\\") + clsidText;
    const char16_t* kinds[] = {u"Implemented Categories", u"Required Categories"};
    for (int kind = 0; kind < 2; ++kind) {
        int type = kind == 0 ? _ATL_CATMAP_ENTRY_IMPLEMENTED : _ATL_CATMAP_ENTRY_REQUIRED;
        std::u16string listKey = classKey + u"\\" + kinds[kind];
        bool any = false;
        for (const _ATL_CATMAP_ENTRY* e = pCatMap; e->iType != _ATL_CATMAP_ENTRY_END; ++e) {
            if (e->iType != type)
                continue;
            any = true;
            OLECHAR catText[64];
            if (::StringFromGUID2(*e->pcatid, catText, 64) <= 0)
                return E_INVALIDARG;
            std::u16string catKey = listKey + u"\\" + catText;
            LONG rc;
            if (bRegister) {
                CRegKey key;
                rc = key.Create(HKEY_CLASSES_ROOT, catKey.c_str());
            } else {
                CRegKey list;
                rc = list.Open(HKEY_CLASSES_ROOT, listKey.c_str());
                if (rc == ERROR_SUCCESS)
                    rc = list.RecurseDeleteKey(catText);
                if (rc == ERROR_FILE_NOT_FOUND)
                    rc = ERROR_SUCCESS;
            }
            if (rc != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(rc);
        }
        if (!bRegister && any) {
            // The list key goes with its last category.
            CRegKey list;
            if (list.Open(HKEY_CLASSES_ROOT, listKey.c_str(), KEY_READ) == ERROR_SUCCESS) {
                DWORD subkeys = 0, values = 0;
                bool empty = ::RegQueryInfoKeyW(list, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                                nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                             subkeys == 0 && values == 0;
                list.Close();
                if (empty) {
                    CRegKey cls;
                    if (cls.Open(HKEY_CLASSES_ROOT, classKey.c_str()) == ERROR_SUCCESS)
                        cls.DeleteSubKey(kinds[kind]);
                }
            }
        }
    }
    return S_OK;
}

// The COM side of a module: its object entries (an explicit object map, then
// the automatic entries), class objects and type library.
class CAtlComModule {
public:
    HINSTANCE TypeLibInstance() noexcept
    {
        return m_hInstTypeLib ? m_hInstTypeLib : _AtlBaseModule.GetModuleInstance();
    }

    template <class F>
    HRESULT ForEachEntry(F f)
    {
        if (m_pObjMap) {
            for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
                HRESULT hr = f(e);
                if (FAILED(hr))
                    return hr;
            }
        }
        for (_ATL_OBJMAP_ENTRY* e = _AtlAutoObjects.first; e; e = e->pNext) {
            HRESULT hr = f(e);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr)
    {
        HRESULT hr = ForEachEntry([&](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            if (pCLSID && !IsEqualCLSID(*pCLSID, *e->pclsid))
                return S_OK;
            HRESULT r = e->pfnUpdateRegistry(TRUE);
            if (SUCCEEDED(r) && e->pfnGetCategoryMap)
                r = AtlRegisterClassCategoriesHelper(*e->pclsid, e->pfnGetCategoryMap(), TRUE);
            return r;
        });
        if (SUCCEEDED(hr) && bRegTypeLib)
            hr = AtlRegisterTypeLib(TypeLibInstance(), nullptr);
        return hr;
    }

    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID = nullptr)
    {
        HRESULT hr = ForEachEntry([&](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            if (pCLSID && !IsEqualCLSID(*pCLSID, *e->pclsid))
                return S_OK;
            HRESULT r = S_OK;
            if (e->pfnGetCategoryMap)
                r = AtlRegisterClassCategoriesHelper(*e->pclsid, e->pfnGetCategoryMap(), FALSE);
            if (SUCCEEDED(r))
                r = e->pfnUpdateRegistry(FALSE);
            return r;
        });
        if (SUCCEEDED(hr) && bUnRegTypeLib)
            hr = AtlUnRegisterTypeLib(TypeLibInstance(), nullptr);
        return hr;
    }

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        HRESULT result = CLASS_E_CLASSNOTAVAILABLE;
        ForEachEntry([&](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            if (!e->pfnGetClassObject || !IsEqualCLSID(rclsid, *e->pclsid))
                return S_OK;
            {
                std::lock_guard<std::mutex> lock(ObjMapMutex());
                if (!e->pCF) {
                    result = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance), IID_IUnknown,
                                                  reinterpret_cast<void**>(&e->pCF));
                    if (FAILED(result))
                        return E_ABORT;  // stops the walk
                }
            }
            result = e->pCF->QueryInterface(riid, ppv);
            return E_ABORT;
        });
        return result;
    }

    HRESULT RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags)
    {
        bool any = false;
        HRESULT hr = ForEachEntry([&](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            if (!e->pfnGetClassObject)
                return S_OK;
            any = true;
            return e->RegisterClassObject(dwClsContext, dwFlags);
        });
        if (SUCCEEDED(hr) && !any)
            hr = S_FALSE;
        return hr;
    }

    HRESULT RevokeClassObjects()
    {
        HRESULT result = S_OK;
        ForEachEntry([&](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            HRESULT hr = e->RevokeClassObject();
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
            return S_OK;
        });
        return result;
    }

    // Releases the cached class objects and lets each class clean up.
    void Term()
    {
        if (m_bTerminated)
            return;
        m_bTerminated = true;
        ForEachEntry([](_ATL_OBJMAP_ENTRY* e) -> HRESULT {
            if (e->pCF) {
                IUnknown* cf = e->pCF;
                e->pCF = nullptr;
                cf->Release();
            }
            if (e->pfnObjectMain)
                e->pfnObjectMain(false);
            return S_OK;
        });
    }

    ATL_HIDDEN static std::mutex& ObjMapMutex()
    {
        static std::mutex m;
        return m;
    }

    HINSTANCE m_hInstTypeLib;
    _ATL_OBJMAP_ENTRY* m_pObjMap;  // CComModule's explicit map
    bool m_bTerminated;
};
ATL_HIDDEN inline CAtlComModule _AtlComModule = {nullptr, nullptr, false};

inline HRESULT WINAPI AtlComModuleGetClassObject(CAtlComModule* pComModule, REFCLSID rclsid, REFIID riid,
                                                 LPVOID* ppv)
{
    if (!pComModule)
        return E_INVALIDARG;
    return pComModule->GetClassObject(rclsid, riid, ppv);
}

// ---------------------------------------------------------------------------
// Modules

class CAtlModule;
ATL_HIDDEN inline CAtlModule* _pAtlModule = nullptr;

class CAtlModule {
public:
    ATL_HIDDEN static inline GUID m_libid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

    CAtlModule() noexcept : m_nLockCnt(0), m_bTermed(false)
    {
        ATLASSERT(_pAtlModule == nullptr);
        _pAtlModule = this;
        m_csStaticDataInitAndTypeInfo.Init();
    }
    virtual ~CAtlModule() noexcept
    {
        Term();
        if (_pAtlModule == this)
            _pAtlModule = nullptr;
    }
    CAtlModule(const CAtlModule&) = delete;
    CAtlModule& operator=(const CAtlModule&) = delete;

    void Term() noexcept
    {
        if (m_bTermed)
            return;
        m_bTermed = true;
        _AtlComModule.Term();
        // Last added, first run.
        for (size_t i = m_termFuncs.size(); i-- > 0;)
            m_termFuncs[i].first(m_termFuncs[i].second);
        m_termFuncs.clear();
        m_csStaticDataInitAndTypeInfo.Term();
    }

    virtual LONG Lock() noexcept { return static_cast<LONG>(CComGlobalsThreadModel::Increment(&m_nLockCnt)); }
    virtual LONG Unlock() noexcept { return static_cast<LONG>(CComGlobalsThreadModel::Decrement(&m_nLockCnt)); }
    virtual LONG GetLockCount() noexcept { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

    HRESULT AddTermFunc(_ATL_TERMFUNC* pFunc, DWORD_PTR dw)
    {
        if (!pFunc)
            return E_INVALIDARG;
        CComCritSecLock<CComCriticalSection> lock(m_csStaticDataInitAndTypeInfo);
        try {
            m_termFuncs.emplace_back(pFunc, dw);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // A replacement every script of this module sees.
    HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item)
    {
        if (!key || !item)
            return E_INVALIDARG;
        try {
            m_replacements.emplace_back(key, item);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    virtual HRESULT AddCommonRGSReplacements(IRegistrarBase* pRegistrar) = 0;

    // Runs the module's REGISTRY resource with %MODULE%, %MODULE_RAW%, the
    // common replacements and the given ones.
    HRESULT UpdateRegistryFromResource(LPCTSTR lpszRes, BOOL bRegister,
                                       _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        CRegObject ro;
        HRESULT hr = AddRGSReplacements(ro, pMapEntries);
        if (FAILED(hr))
            return hr;
        return ro.ModuleResourceRun(_AtlBaseModule.GetModuleInstance(), lpszRes, u"REGISTRY", bRegister != FALSE);
    }
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        return UpdateRegistryFromResource(MAKEINTRESOURCEW(nResID), bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceD(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        return UpdateRegistryFromResource(nResID, bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceD(LPCTSTR lpszRes, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        return UpdateRegistryFromResource(lpszRes, bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceS(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        return UpdateRegistryFromResource(nResID, bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceS(LPCTSTR lpszRes, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr)
    {
        return UpdateRegistryFromResource(lpszRes, bRegister, pMapEntries);
    }

    LONG m_nLockCnt;
    CComCriticalSection m_csStaticDataInitAndTypeInfo;

private:
    HRESULT AddRGSReplacements(CRegObject& ro, _ATL_REGMAP_ENTRY* pMapEntries)
    {
        HINSTANCE hInst = _AtlBaseModule.GetModuleInstance();
        std::u16string path = AtlModuleFileName(hInst);
        if (path.empty())
            return AtlHresultFromLastError();
        // A program's path is quoted: LocalServer32 holds a command line.
        bool isProgram = hInst == ::GetModuleHandleW(nullptr);
        std::u16string quoted = isProgram ? u"\"" + path + u"\"" : path;
        HRESULT hr = ro.AddReplacement(u"MODULE", quoted.c_str());
        if (SUCCEEDED(hr))
            hr = ro.AddReplacement(u"MODULE_RAW", path.c_str());
        if (SUCCEEDED(hr))
            hr = AddCommonRGSReplacements(&ro);
        for (size_t i = 0; SUCCEEDED(hr) && i < m_replacements.size(); ++i)
            hr = ro.AddReplacement(m_replacements[i].first.c_str(), m_replacements[i].second.c_str());
        for (; SUCCEEDED(hr) && pMapEntries && pMapEntries->szKey; ++pMapEntries)
            hr = ro.AddReplacement(pMapEntries->szKey, pMapEntries->szData ? pMapEntries->szData : u"");
        return hr;
    }

    bool m_bTermed;
    std::vector<std::pair<_ATL_TERMFUNC*, DWORD_PTR>> m_termFuncs;
    std::vector<std::pair<std::u16string, std::u16string>> m_replacements;
};

template <class T>
class CAtlModuleT : public CAtlModule {
public:
    CAtlModuleT() noexcept { T::InitLibId(); }

    static void InitLibId() noexcept {}
    static LPCOLESTR GetAppId() noexcept { return u""; }
    static HRESULT WINAPI UpdateRegistryAppId(BOOL) noexcept { return S_OK; }

    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr)
    {
        return _AtlComModule.RegisterServer(bRegTypeLib, pCLSID);
    }
    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID = nullptr)
    {
        return _AtlComModule.UnregisterServer(bUnRegTypeLib, pCLSID);
    }
    HRESULT RegisterAppId() { return T::UpdateRegistryAppId(TRUE); }
    HRESULT UnregisterAppId() { return T::UpdateRegistryAppId(FALSE); }

    HRESULT AddCommonRGSReplacements(IRegistrarBase* pRegistrar) override
    {
        return pRegistrar->AddReplacement(u"APPID", T::GetAppId());
    }
};

template <class T>
class CAtlDllModuleT : public CAtlModuleT<T> {
public:
    BOOL WINAPI DllMain(DWORD, LPVOID) noexcept { return TRUE; }

    HRESULT DllCanUnloadNow() noexcept
    {
        T* pT = static_cast<T*>(this);
        return pT->GetLockCount() > 0 ? S_FALSE : S_OK;
    }
    HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) noexcept
    {
        T* pT = static_cast<T*>(this);
        return pT->GetClassObject(rclsid, riid, ppv);
    }
    HRESULT DllRegisterServer(BOOL bRegTypeLib = TRUE)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->RegisterAppId();
        if (SUCCEEDED(hr))
            hr = pT->RegisterServer(bRegTypeLib);
        return hr;
    }
    HRESULT DllUnregisterServer(BOOL bUnRegTypeLib = TRUE)
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->UnregisterServer(bUnRegTypeLib);
        if (SUCCEEDED(hr))
            hr = pT->UnregisterAppId();
        return hr;
    }
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
    {
        return AtlComModuleGetClassObject(&_AtlComModule, rclsid, riid, ppv);
    }
};

}  // namespace ATL

#if __has_include(<winuser.h>)
namespace ATL {

// A program serving classes to other processes. WinMain registers, unregisters
// or runs the server: class objects registered suspended, then resumed; the
// message loop until WM_QUIT; the shutdown monitor ends the loop once the
// server has had no object for m_dwTimeOut ms, and the program waits a further
// m_dwPause ms after revoking its class objects.
template <class T>
class CAtlExeModuleT : public CAtlModuleT<T> {
public:
    CAtlExeModuleT() noexcept
        : m_dwMainThreadID(::GetCurrentThreadId()),
          m_dwTimeOut(5000),
          m_dwPause(1000),
          m_hEventShutdown(nullptr),
          m_bDelayShutdown(true),
          m_bActivity(false),
          m_bComInitialized(false)
    {
    }
    ~CAtlExeModuleT() noexcept
    {
        if (m_bComInitialized) {
            T::UninitializeCom();
            m_bComInitialized = false;
        }
    }

    static HRESULT InitializeCom() noexcept
    {
#if defined(_ATL_FREE_THREADED) && !defined(_ATL_KESTREL_DEFAULT_THREADING)
        return ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
#else
        return ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    }
    static void UninitializeCom() noexcept { ::CoUninitialize(); }

    // With the delayed shutdown the monitor decides when the classes stop
    // being served, so requests in the quiet spell reach this process; without
    // it the server-process count suspends them the moment it reaches zero.
    LONG Lock() noexcept override
    {
        LONG count = CComGlobalsThreadModel::Increment(&this->m_nLockCnt);
        if (!m_bDelayShutdown)
            ::CoAddRefServerProcess();
        return count;
    }
    LONG Unlock() noexcept override
    {
        LONG count = CComGlobalsThreadModel::Decrement(&this->m_nLockCnt);
        if (!m_bDelayShutdown)
            ::CoReleaseServerProcess();
        if (count == 0) {
            if (m_bDelayShutdown) {
                // The monitor decides; before it runs there is nothing to end.
                m_bActivity = true;
                if (m_hEventShutdown)
                    ::SetEvent(m_hEventShutdown);
            } else {
                ::PostThreadMessageW(m_dwMainThreadID, WM_QUIT, 0, 0);
            }
        }
        return count;
    }

    int WinMain(int nShowCmd) noexcept
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->EnsureCom();
        if (FAILED(hr))
            return hr;
        LPTSTR lpCmdLine = ::GetCommandLineW();
        if (pT->ParseCommandLine(lpCmdLine, &hr))
            hr = pT->Run(nShowCmd);
        return hr;
    }

    // Tokens after '-' or '/', compared without regard to case. The program's
    // own path (the first word) is skipped: a path here is full of slashes.
    bool ParseCommandLine(LPCTSTR lpCmdLine, HRESULT* pnRetCode) noexcept
    {
        T* pT = static_cast<T*>(this);
        *pnRetCode = S_OK;
        std::vector<std::u16string> words = SplitCommandLine(lpCmdLine);
        for (size_t i = 1; i < words.size(); ++i) {
            const std::u16string& w = words[i];
            if (w.size() < 2 || (w[0] != u'-' && w[0] != u'/'))
                continue;
            const char16_t* token = w.c_str() + 1;
            bool perUser = false;
            if (EqualsNoCase(token, u"UnregServer") || (perUser = EqualsNoCase(token, u"UnregServerPerUser"))) {
                *pnRetCode = AtlSetPerUserRegistration(perUser);
                if (SUCCEEDED(*pnRetCode))
                    *pnRetCode = pT->UnregisterServer(TRUE);
                if (SUCCEEDED(*pnRetCode))
                    *pnRetCode = pT->UnregisterAppId();
                return false;
            }
            if (EqualsNoCase(token, u"RegServer") || (perUser = EqualsNoCase(token, u"RegServerPerUser"))) {
                *pnRetCode = AtlSetPerUserRegistration(perUser);
                if (SUCCEEDED(*pnRetCode))
                    *pnRetCode = pT->RegisterAppId();
                if (SUCCEEDED(*pnRetCode))
                    *pnRetCode = pT->RegisterServer(TRUE);
                return false;
            }
        }
        return true;
    }

    HRESULT Run(int nShowCmd = SW_HIDE) noexcept
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->PreMessageLoop(nShowCmd);
        if (hr == S_OK) {
            pT->RunMessageLoop();
            hr = pT->PostMessageLoop();
        } else if (SUCCEEDED(hr)) {
            // Nothing to serve.
            hr = pT->PostMessageLoop();
        }
        return hr;
    }

    HRESULT PreMessageLoop(int) noexcept
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->EnsureCom();
        if (FAILED(hr))
            return hr;
        // Make sure the thread has a queue before anyone posts WM_QUIT to it.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        hr = pT->RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED);
        if (hr == S_OK) {
            if (m_bDelayShutdown && !StartMonitor())
                hr = E_FAIL;
        } else {
            m_bDelayShutdown = false;
        }
        if (hr == S_OK)
            hr = ::CoResumeClassObjects();
        return hr;
    }

    void RunMessageLoop() noexcept
    {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    HRESULT PostMessageLoop() noexcept
    {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->RevokeClassObjects();
        if (m_bDelayShutdown)
            ::Sleep(m_dwPause);
        return hr;
    }

    HRESULT RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags) noexcept
    {
        return _AtlComModule.RegisterClassObjects(dwClsContext, dwFlags);
    }
    HRESULT RevokeClassObjects() noexcept { return _AtlComModule.RevokeClassObjects(); }

    // The monitor thread: once the count has gone to zero, wait until a whole
    // m_dwTimeOut passes with no activity and still no object, then stop.
    void MonitorShutdown() noexcept
    {
        for (;;) {
            ::WaitForSingleObject(m_hEventShutdown, INFINITE);
            DWORD dwWait;
            do {
                m_bActivity = false;
                dwWait = ::WaitForSingleObject(m_hEventShutdown, m_dwTimeOut);
            } while (dwWait == WAIT_OBJECT_0);
            if (!m_bActivity && LockCount() == 0) {
                ::CoSuspendClassObjects();
                if (!m_bActivity && LockCount() == 0)
                    break;
            }
        }
        ::PostThreadMessageW(m_dwMainThreadID, WM_QUIT, 0, 0);
    }

    bool StartMonitor() noexcept
    {
        m_hEventShutdown = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!m_hEventShutdown)
            return false;
        DWORD dwThreadID = 0;
        HANDLE h = ::CreateThread(nullptr, 0, MonitorProc, this, 0, &dwThreadID);
        if (!h) {
            ::CloseHandle(m_hEventShutdown);
            m_hEventShutdown = nullptr;
            return false;
        }
        ::CloseHandle(h);
        return true;
    }

    static DWORD WINAPI MonitorProc(void* pv) noexcept
    {
        static_cast<CAtlExeModuleT<T>*>(pv)->MonitorShutdown();
        return 0;
    }

    HRESULT EnsureCom() noexcept
    {
        if (m_bComInitialized)
            return S_OK;
        HRESULT hr = T::InitializeCom();
        if (FAILED(hr))
            return hr;
        m_bComInitialized = true;
        return S_OK;
    }

    DWORD m_dwMainThreadID;
    DWORD m_dwTimeOut;
    DWORD m_dwPause;
    HANDLE m_hEventShutdown;
    bool m_bDelayShutdown;
    std::atomic<bool> m_bActivity;
    bool m_bComInitialized;

private:
    LONG LockCount() const noexcept { return __atomic_load_n(&this->m_nLockCnt, __ATOMIC_SEQ_CST); }
    static bool EqualsNoCase(const char16_t* a, const char16_t* b) noexcept
    {
        for (;; ++a, ++b) {
            char16_t ca = (*a >= u'A' && *a <= u'Z') ? static_cast<char16_t>(*a + 32) : *a;
            char16_t cb = (*b >= u'A' && *b <= u'Z') ? static_cast<char16_t>(*b + 32) : *b;
            if (ca != cb)
                return false;
            if (!ca)
                return true;
        }
    }
    // Words of a command line: white space separates, double quotes group.
    static std::vector<std::u16string> SplitCommandLine(LPCTSTR s)
    {
        std::vector<std::u16string> words;
        if (!s)
            return words;
        while (*s) {
            while (*s == u' ' || *s == u'\t')
                ++s;
            if (!*s)
                break;
            std::u16string w;
            bool quoted = false;
            for (; *s && (quoted || (*s != u' ' && *s != u'\t')); ++s) {
                if (*s == u'"')
                    quoted = !quoted;
                else
                    w += *s;
            }
            words.push_back(w);
        }
        return words;
    }
};

}  // namespace ATL
#endif

namespace ATL {

// The older module class: an explicit object map given to Init, served before
// the automatic entries.
class CComModule : public CAtlModuleT<CComModule> {
public:
    HRESULT Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid = nullptr) noexcept
    {
        if (plibid)
            m_libid = *plibid;
        m_pObjMap = p;
        _AtlComModule.m_pObjMap = p;
        if (h) {
            _AtlBaseModule.m_hInst = h;
            _AtlComModule.m_hInstTypeLib = h;
        }
        if (p)
            for (_ATL_OBJMAP_ENTRY* e = p; e->pclsid; ++e)
                if (e->pfnObjectMain)
                    e->pfnObjectMain(true);
        m_hInst = m_hInstResource = m_hInstTypeLib = _AtlBaseModule.GetModuleInstance();
        return S_OK;
    }
    void Term() noexcept { CAtlModule::Term(); }

    HINSTANCE GetModuleInstance() noexcept { return _AtlBaseModule.GetModuleInstance(); }
    HINSTANCE GetResourceInstance() noexcept { return _AtlBaseModule.GetResourceInstance(); }
    HINSTANCE GetTypeLibInstance() noexcept { return _AtlComModule.TypeLibInstance(); }

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
    {
        return AtlComModuleGetClassObject(&_AtlComModule, rclsid, riid, ppv);
    }
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr)
    {
        return _AtlComModule.RegisterServer(bRegTypeLib, pCLSID);
    }
    HRESULT UnregisterServer(BOOL bUnRegTypeLib = FALSE, const CLSID* pCLSID = nullptr)
    {
        return _AtlComModule.UnregisterServer(bUnRegTypeLib, pCLSID);
    }
    HRESULT RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags)
    {
        return _AtlComModule.RegisterClassObjects(dwClsContext, dwFlags);
    }
    HRESULT RevokeClassObjects() { return _AtlComModule.RevokeClassObjects(); }
    HRESULT RegisterTypeLib() { return AtlRegisterTypeLib(GetTypeLibInstance(), nullptr); }
    HRESULT UnRegisterTypeLib() { return AtlUnRegisterTypeLib(GetTypeLibInstance(), nullptr); }

    _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
    HINSTANCE m_hInst = nullptr;
    HINSTANCE m_hInstResource = nullptr;
    HINSTANCE m_hInstTypeLib = nullptr;
};

inline bool CComBSTR::LoadString(UINT nID) noexcept { return LoadString(_AtlBaseModule.GetResourceInstance(), nID); }

}  // namespace ATL

// An explicit object map for CComModule::Init.
#define BEGIN_OBJECT_MAP(x) static ::ATL::_ATL_OBJMAP_ENTRY x[] = {
#define END_OBJECT_MAP() \
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr}};
#define OBJECT_ENTRY(clsid, cls)                                                                         \
    {&clsid,        cls::UpdateRegistry,       cls::_ClassFactoryCreatorClass::CreateInstance,           \
     cls::_CreatorClass::CreateInstance, nullptr, 0, cls::GetObjectDescription, cls::GetCategoryMap, \
     cls::ObjectMain, nullptr},
#define OBJECT_ENTRY_NON_CREATEABLE_EX(clsid, cls) \
    {&clsid, cls::UpdateRegistry, nullptr, nullptr, nullptr, 0, nullptr, cls::GetCategoryMap, cls::ObjectMain, nullptr},
#define OBJECT_ENTRY_NON_CREATEABLE(cls) OBJECT_ENTRY_NON_CREATEABLE_EX(CLSID_NULL, cls)

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
