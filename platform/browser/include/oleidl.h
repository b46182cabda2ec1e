// OLE embedding interfaces: windows of in-place objects, containers, client
// sites and embedded objects.
#pragma once

#include <objidl.h>
#include <oaidl.h>

// Declares the OLE interfaces that pass between a container and the objects embedded in it: the
// container gives an object a client site, and the object answers with its window, extent, verbs
// and state. HtmlDocument implements IOleContainer, IOleObject and IOleWindow from here, so a host
// can list a page's frames, reach the browser through GetClientSite and find the view's window.
// The forward declarations are enough because the methods take only pointers to these types.
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;
struct tagLOGPALETTE;
struct tagMSG;

// As an OLE extent this counts in units of 0.01 millimetre, not in pixels.
typedef struct tagSIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL, *LPSIZEL;

// Bits to be combined in the grfFlags of EnumObjects. HtmlDocument looks at the embeddings bit
// alone.
typedef enum tagOLECONTF {
    OLECONTF_EMBEDDINGS = 1,
    OLECONTF_LINKS = 2,
    OLECONTF_OTHERS = 4,
    OLECONTF_ONLYUSER = 8,
    OLECONTF_ONLYIFRUNNING = 16
} OLECONTF;

struct IOleWindow : public IUnknown {
    STDMETHOD(GetWindow)(HWND* phwnd) PURE;
    STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) PURE;
};
typedef IOleWindow* LPOLEWINDOW;
KESTREL_DEFINE_IID(IOleWindow, "00000114-0000-0000-C000-000000000046");

struct IParseDisplayName : public IUnknown {
    STDMETHOD(ParseDisplayName)(IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) PURE;
};
KESTREL_DEFINE_IID(IParseDisplayName, "0000011A-0000-0000-C000-000000000046");

// Derives from IParseDisplayName, so an implementation can answer both identifiers with one
// pointer, as HtmlDocument does.
struct IOleContainer : public IParseDisplayName {
    STDMETHOD(EnumObjects)(DWORD grfFlags, IEnumUnknown** ppenum) PURE;
    STDMETHOD(LockContainer)(BOOL fLock) PURE;
};
typedef IOleContainer* LPOLECONTAINER;
KESTREL_DEFINE_IID(IOleContainer, "0000011B-0000-0000-C000-000000000046");

struct IOleClientSite : public IUnknown {
    STDMETHOD(SaveObject)() PURE;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) PURE;
    STDMETHOD(ShowObject)() PURE;
    STDMETHOD(OnShowWindow)(BOOL fShow) PURE;
    STDMETHOD(RequestNewObjectLayout)() PURE;
};
typedef IOleClientSite* LPOLECLIENTSITE;
KESTREL_DEFINE_IID(IOleClientSite, "00000118-0000-0000-C000-000000000046");

struct IOleObject : public IUnknown {
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) PURE;
    // The site comes back with a reference that the caller releases.
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) PURE;
    STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) PURE;
    STDMETHOD(Close)(DWORD dwSaveOption) PURE;
    STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) PURE;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
    STDMETHOD(InitFromData)(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) PURE;
    STDMETHOD(GetClipboardData)(DWORD dwReserved, IDataObject** ppDataObject) PURE;
    STDMETHOD(DoVerb)(LONG iVerb, tagMSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                      LPCRECT lprcPosRect) PURE;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) PURE;
    STDMETHOD(Update)() PURE;
    STDMETHOD(IsUpToDate)() PURE;
    STDMETHOD(GetUserClassID)(CLSID* pClsid) PURE;
    STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) PURE;
    // The extent goes with a drawing aspect, so an object may have one size as content and another
    // as an icon.
    STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
    STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
    STDMETHOD(Unadvise)(DWORD dwConnection) PURE;
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
    STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) PURE;
    STDMETHOD(SetColorScheme)(tagLOGPALETTE* pLogpal) PURE;
};
typedef IOleObject* LPOLEOBJECT;
KESTREL_DEFINE_IID(IOleObject, "00000112-0000-0000-C000-000000000046");
