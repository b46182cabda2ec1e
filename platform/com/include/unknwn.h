// IUnknown and IClassFactory, and the interface declaration macros.
//
// An interface is an abstract class whose virtual functions are declared in
// the published order, with no virtual destructor, so that entry n of the
// method table is Windows slot n.
#pragma once

#include "wtypes.h"

#ifndef interface
#define interface struct
#endif
#define STDMETHODCALLTYPE
#define STDMETHODVCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODV(method) virtual HRESULT STDMETHODVCALLTYPE method
#define STDMETHODV_(type, method) virtual type STDMETHODVCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHODIMPV HRESULT STDMETHODVCALLTYPE
#define STDMETHODIMPV_(type) type STDMETHODVCALLTYPE
#define IFACEMETHOD(method) STDMETHOD(method)
#define IFACEMETHOD_(type, method) STDMETHOD_(type, method)
#define IFACEMETHODIMP STDMETHODIMP
#define IFACEMETHODIMP_(type) STDMETHODIMP_(type)
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) interface iface
#define DECLARE_INTERFACE_(iface, base) interface iface : public base
#define DECLSPEC_UUID(x)
#define DECLSPEC_NOVTABLE
#define MIDL_INTERFACE(x) struct

// The platform's exported C entry points.
#define KESTREL_COM_EXPORT __attribute__((visibility("default")))
#ifndef STDAPI
#define STDAPI EXTERN_C KESTREL_COM_EXPORT HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C KESTREL_COM_EXPORT type STDAPICALLTYPE
#endif
#define WINOLEAPI STDAPI
#define WINOLEAPI_(type) STDAPI_(type)
#define WINOLEAUTAPI STDAPI
#define WINOLEAUTAPI_(type) STDAPI_(type)

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

    // Not virtual: takes no slot.
    template <class Q>
    HRESULT QueryInterface(Q** pp)
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
};
typedef IUnknown* LPUNKNOWN;
DEFINE_OLEGUID(IID_IUnknown, 0x00000000, 0, 0);
KESTREL_UUIDOF(IUnknown, "00000000-0000-0000-C000-000000000046")

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;
DEFINE_OLEGUID(IID_IClassFactory, 0x00000001, 0, 0);
KESTREL_UUIDOF(IClassFactory, "00000001-0000-0000-C000-000000000046")

// Lets a call site ask for an interface with one argument: IID_PPV_ARGS(&p).
#define IID_PPV_ARGS(pp) __uuidof(**(pp)), reinterpret_cast<void**>(pp)
