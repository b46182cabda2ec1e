// Connection points, sited objects and stream persistence with initialisation.
#pragma once

#include <objidl.h>
#include <oaidl.h>

// Declares the COM interfaces that join a source of events to its sinks, tell an object of its
// site, and load or save an object through a stream. A client asks a container for the connection
// point of one interface, calls Advise with its sink and keeps the cookie, which Unadvise later
// takes to end that connection. All the interfaces are abstract, and each is paired with its
// identifier right after its declaration.
struct IConnectionPointContainer;

// One live connection as IEnumConnections hands it out: the sink and the cookie Advise gave for
// it. By COM's rules the receiver releases pUnk.
typedef struct tagCONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
} CONNECTDATA, *PCONNECTDATA, *LPCONNECTDATA;

struct IEnumConnections : public IUnknown {
    STDMETHOD(Next)(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cConnections) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnections** ppEnum) PURE;
};
KESTREL_DEFINE_IID(IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07");

struct IConnectionPoint : public IUnknown {
    STDMETHOD(GetConnectionInterface)(IID* pIID) PURE;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) PURE;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) PURE;
    STDMETHOD(Unadvise)(DWORD dwCookie) PURE;
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) PURE;
};
typedef IConnectionPoint* LPCONNECTIONPOINT;
KESTREL_DEFINE_IID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");

struct IEnumConnectionPoints : public IUnknown {
    STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cConnections) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) PURE;
};
KESTREL_DEFINE_IID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07");

struct IConnectionPointContainer : public IUnknown {
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) PURE;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) PURE;
};
typedef IConnectionPointContainer* LPCONNECTIONPOINTCONTAINER;
KESTREL_DEFINE_IID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");

// Unadvise answers the first for a cookie it does not know; the other two refuse an Advise.
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)

struct IObjectWithSite : public IUnknown {
    // A null site tells the object to let go of the one it holds.
    STDMETHOD(SetSite)(IUnknown* pUnkSite) PURE;
    STDMETHOD(GetSite)(REFIID riid, void** ppvSite) PURE;
};
typedef IObjectWithSite* LPOBJECTWITHSITE;
KESTREL_DEFINE_IID(IObjectWithSite, "FC4801A3-2BA9-11CF-A229-00AA003D7352");

struct IPersistStreamInit : public IPersist {
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(LPSTREAM pStm) PURE;
    STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) PURE;
    // Stands in for Load when the object starts without stored data.
    STDMETHOD(InitNew)() PURE;
};
typedef IPersistStreamInit* LPPERSISTSTREAMINIT;
KESTREL_DEFINE_IID(IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713");

#include <oleidl.h>
