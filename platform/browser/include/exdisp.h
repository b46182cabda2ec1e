// The web browser object: IWebBrowser, IWebBrowserApp, IWebBrowser2 and the
// event interface DWebBrowserEvents2.
#pragma once

#include <oaidl.h>
#include <ocidl.h>
#include <docobj.h>

// An integer as wide as a pointer, so get_HWND can return a window handle through it without
// losing bits.
typedef LONG_PTR SHANDLE_PTR;

// The values rise as loading proceeds, so states can be compared by order as well as for equality.
typedef enum tagREADYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4
} READYSTATE;

// Each value is a separate bit, so options combine with OR: navNoHistory with navNoReadFromCache
// is 0x6. The result travels in the Flags argument of Navigate and Navigate2.
typedef enum BrowserNavConstants {
    navOpenInNewWindow = 0x1,
    navNoHistory = 0x2,
    navNoReadFromCache = 0x4,
    navNoWriteToCache = 0x8,
    navAllowAutosearch = 0x10,
    navBrowserBar = 0x20,
    navHyperlink = 0x40,
    navEnforceRestricted = 0x80,
    navNewWindowsManaged = 0x100,
    navUntrustedForDownload = 0x200,
    navTrustedForActiveX = 0x400,
    navOpenInNewTab = 0x800,
    navOpenInBackgroundTab = 0x1000,
    navKeepWordWheelText = 0x2000
} BrowserNavConstants;

// Alternative levels for the Level argument of Refresh2, not bits to combine, even though 3 looks
// like a mask.
typedef enum RefreshConstants {
    REFRESH_NORMAL = 0,
    REFRESH_IFEXPIRED = 1,
    REFRESH_COMPLETELY = 3
} RefreshConstants;

// Callers reach COM methods by their position in the vtable, so the order of declarations is part
// of the binary contract. Inserting, removing or moving one shifts all that follow. IUnknown and
// IDispatch fill slots 0 to 6, which puts GoBack at slot 7.
struct IWebBrowser : public IDispatch {
    STDMETHOD(GoBack)() PURE;
    STDMETHOD(GoForward)() PURE;
    STDMETHOD(GoHome)() PURE;
    STDMETHOD(GoSearch)() PURE;
    STDMETHOD(Navigate)(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                        VARIANT* Headers) PURE;
    STDMETHOD(Refresh)() PURE;
    // Has its own name instead of overloading Refresh, as COM methods are told apart by name and
    // slot.
    STDMETHOD(Refresh2)(VARIANT* Level) PURE;
    STDMETHOD(Stop)() PURE;
    // By COM convention, an object returned through such a pointer carries a reference that the
    // caller must release.
    STDMETHOD(get_Application)(IDispatch** ppDisp) PURE;
    STDMETHOD(get_Parent)(IDispatch** ppDisp) PURE;
    STDMETHOD(get_Container)(IDispatch** ppDisp) PURE;
    STDMETHOD(get_Document)(IDispatch** ppDisp) PURE;
    // VARIANT_TRUE is -1, so compare the result with VARIANT_FALSE and not with 1.
    STDMETHOD(get_TopLevelContainer)(VARIANT_BOOL* pBool) PURE;
    // A BSTR handed out this way belongs to the caller, who frees it with SysFreeString.
    STDMETHOD(get_Type)(BSTR* Type) PURE;
    STDMETHOD(get_Left)(LONG* pl) PURE;
    STDMETHOD(put_Left)(LONG Left) PURE;
    STDMETHOD(get_Top)(LONG* pl) PURE;
    STDMETHOD(put_Top)(LONG Top) PURE;
    STDMETHOD(get_Width)(LONG* pl) PURE;
    STDMETHOD(put_Width)(LONG Width) PURE;
    STDMETHOD(get_Height)(LONG* pl) PURE;
    STDMETHOD(put_Height)(LONG Height) PURE;
    STDMETHOD(get_LocationName)(BSTR* LocationName) PURE;
    STDMETHOD(get_LocationURL)(BSTR* LocationURL) PURE;
    STDMETHOD(get_Busy)(VARIANT_BOOL* pBool) PURE;
};
// QueryInterface recognises an interface by this identifier alone, so it has to stay tied to
// exactly this method layout.
KESTREL_DEFINE_IID(IWebBrowser, "EAB22AC1-30C1-11CF-A7EB-0000C05BAE0B");

// Continues the vtable of IWebBrowser: its 25 methods fill slots 7 to 31, so Quit is slot 32.
struct IWebBrowserApp : public IWebBrowser {
    STDMETHOD(Quit)() PURE;
    STDMETHOD(ClientToWindow)(int* pcx, int* pcy) PURE;
    // The VARIANT is passed by value, but the caller still owns its contents and clears it
    // afterwards.
    STDMETHOD(PutProperty)(BSTR Property, VARIANT vtValue) PURE;
    STDMETHOD(GetProperty)(BSTR Property, VARIANT* pvtValue) PURE;
    STDMETHOD(get_Name)(BSTR* Name) PURE;
    STDMETHOD(get_HWND)(SHANDLE_PTR* pHWND) PURE;
    STDMETHOD(get_FullName)(BSTR* FullName) PURE;
    STDMETHOD(get_Path)(BSTR* Path) PURE;
    STDMETHOD(get_Visible)(VARIANT_BOOL* pBool) PURE;
    STDMETHOD(put_Visible)(VARIANT_BOOL Value) PURE;
    STDMETHOD(get_StatusBar)(VARIANT_BOOL* pBool) PURE;
    STDMETHOD(put_StatusBar)(VARIANT_BOOL Value) PURE;
    STDMETHOD(get_StatusText)(BSTR* StatusText) PURE;
    STDMETHOD(put_StatusText)(BSTR StatusText) PURE;
    // Takes an int, unlike the neighbouring VARIANT_BOOL properties. A VARIANT_BOOL is only 2
    // bytes wide, so its address must not be passed here.
    STDMETHOD(get_ToolBar)(int* Value) PURE;
    STDMETHOD(put_ToolBar)(int Value) PURE;
    STDMETHOD(get_MenuBar)(VARIANT_BOOL* Value) PURE;
    STDMETHOD(put_MenuBar)(VARIANT_BOOL Value) PURE;
    STDMETHOD(get_FullScreen)(VARIANT_BOOL* pbFullScreen) PURE;
    STDMETHOD(put_FullScreen)(VARIANT_BOOL bFullScreen) PURE;
};
KESTREL_DEFINE_IID(IWebBrowserApp, "0002DF05-0000-0000-C000-000000000046");

// Follows the 20 methods of IWebBrowserApp, so Navigate2 is slot 52. One pointer to this interface
// also serves the calls of both bases.
struct IWebBrowser2 : public IWebBrowserApp {
    // Unlike Navigate, the target arrives as a VARIANT, so it is not limited to a string.
    STDMETHOD(Navigate2)(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                         VARIANT* Headers) PURE;
    // This and ExecWB use the command ids and flags of IOleCommandTarget; asking for the status
    // first tells whether a command is enabled.
    STDMETHOD(QueryStatusWB)(OLECMDID cmdID, OLECMDF* pcmdf) PURE;
    STDMETHOD(ExecWB)(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) PURE;
    STDMETHOD(ShowBrowserBar)(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize) PURE;
    STDMETHOD(get_ReadyState)(READYSTATE* plReadyState) PURE;
    STDMETHOD(get_Offline)(VARIANT_BOOL* pbOffline) PURE;
    STDMETHOD(put_Offline)(VARIANT_BOOL bOffline) PURE;
    STDMETHOD(get_Silent)(VARIANT_BOOL* pbSilent) PURE;
    STDMETHOD(put_Silent)(VARIANT_BOOL bSilent) PURE;
    STDMETHOD(get_RegisterAsBrowser)(VARIANT_BOOL* pbRegister) PURE;
    STDMETHOD(put_RegisterAsBrowser)(VARIANT_BOOL bRegister) PURE;
    STDMETHOD(get_RegisterAsDropTarget)(VARIANT_BOOL* pbRegister) PURE;
    STDMETHOD(put_RegisterAsDropTarget)(VARIANT_BOOL bRegister) PURE;
    STDMETHOD(get_TheaterMode)(VARIANT_BOOL* pbRegister) PURE;
    STDMETHOD(put_TheaterMode)(VARIANT_BOOL bRegister) PURE;
    STDMETHOD(get_AddressBar)(VARIANT_BOOL* Value) PURE;
    STDMETHOD(put_AddressBar)(VARIANT_BOOL Value) PURE;
    STDMETHOD(get_Resizable)(VARIANT_BOOL* Value) PURE;
    STDMETHOD(put_Resizable)(VARIANT_BOOL Value) PURE;
};
KESTREL_DEFINE_IID(IWebBrowser2, "D30C1661-CDAF-11D0-8A3E-00C04FC9E26E");

// Event interfaces: dispatch only, reached through Invoke with the ids of exdispid.h.
struct DWebBrowserEvents2 : public IDispatch {};
// The interface adds no methods of its own, so it gets its identifier here and a DIID_ constant
// below. Both literals must stay identical.
KESTREL_UUIDOF(DWebBrowserEvents2, "34A715A0-6587-11D0-924A-0020AFC7AC4D")
inline constexpr IID DIID_DWebBrowserEvents2 = ::kestrel::GuidFromLiteral("34A715A0-6587-11D0-924A-0020AFC7AC4D");
struct DWebBrowserEvents : public IDispatch {};
// A distinct event set with its own identifier; a sink for one does not answer for the other.
KESTREL_UUIDOF(DWebBrowserEvents, "EAB22AC2-30C1-11CF-A7EB-0000C05BAE0B")
inline constexpr IID DIID_DWebBrowserEvents = ::kestrel::GuidFromLiteral("EAB22AC2-30C1-11CF-A7EB-0000C05BAE0B");

// Class identifiers name an object to create, while the IIDs above name interfaces to ask it for.
// This one is the control that a host window embeds.
inline constexpr CLSID CLSID_WebBrowser = ::kestrel::GuidFromLiteral("8856F961-340A-11D0-A96B-00C04FD705A2");
// The separate browser application, as opposed to the embedded control.
inline constexpr CLSID CLSID_InternetExplorer = ::kestrel::GuidFromLiteral("0002DF01-0000-0000-C000-000000000046");
