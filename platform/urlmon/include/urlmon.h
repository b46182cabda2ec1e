// The URL moniker library: pluggable protocols and their sinks, bind
// information, negotiation and authentication services, blocking streams.
//
// Each interface declares its methods in the published order and derives in a
// single chain, so a protocol object's entries are QueryInterface 0, AddRef 1,
// Release 2, Start 3, Continue 4, Abort 5, Terminate 6, Suspend 7, Resume 8,
// Read 9, Seek 10, LockRequest 11, UnlockRequest 12 and StartEx 13.
#pragma once

#include "objbase.h"
#include "objidl.h"
#include "oleauto.h"
#include "servprov.h"
#include "winbase.h"

#ifndef KESTREL_URLMON_API
// The guard lets a build supply its own definition first. The default marks a function as visible,
// so it stays exported even when the library is compiled with hidden visibility.
#define KESTREL_URLMON_API __attribute__((visibility("default")))
#endif
// C linkage keeps the exported name unmangled, so a lookup by plain name finds the function. This
// form fixes the return type to HRESULT; the one below takes another type, such as void for
// ReleaseBindInfo.
#define URLMONAPI EXTERN_C KESTREL_URLMON_API HRESULT STDAPICALLTYPE
#define URLMONAPI_(type) EXTERN_C KESTREL_URLMON_API type STDAPICALLTYPE

typedef ULONG_PTR HANDLE_PTR;

#ifndef KESTREL_STGMEDIUM_DEFINED
#define KESTREL_STGMEDIUM_DEFINED
// The values are single bits, so a set of acceptable media can be written as a sum, while one
// medium carries exactly one of them. TYMED_NULL is zero, so a zeroed STGMEDIUM means that there
// is no data.
typedef enum tagTYMED {
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64,
    TYMED_NULL = 0
} TYMED;

// tymed says which union member is valid and has to be tested before one is read: TYMED_HGLOBAL
// goes with hGlobal, TYMED_ISTREAM with pstm. The members share storage, so reading the wrong one
// reinterprets another kind of handle.
typedef struct tagSTGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HANDLE hMetaFilePict;
        HANDLE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    // When this is set, the data belongs to that object. ReleaseBindInfo then releases the object
    // and leaves the handle in the union alone.
    IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;
#endif
// Declaring the name is enough here, because only a pointer to it is passed, in
// IBindStatusCallback::OnDataAvailable.
typedef struct tagFORMATETC FORMATETC;

// Protocol classes.
DEFINE_GUID(CLSID_HttpProtocol, 0x79eac9e2, 0xbaf9, 0x11ce, 0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b);
// This has the same value as the interface id of IInternetProtocolSink further down. Class ids and
// interface ids are looked up separately, so the two do not meet.
DEFINE_GUID(CLSID_HttpSProtocol, 0x79eac9e5, 0xbaf9, 0x11ce, 0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b);
// The binding client picks this class for res: as well as for file: URLs.
DEFINE_GUID(CLSID_FileProtocol, 0x79eac9e7, 0xbaf9, 0x11ce, 0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b);

// A packet of work that a protocol hands to its sink's Switch and gets back in Continue. The
// binding client never looks inside and returns the very pointer it was given, so the packet must
// stay alive until Continue has received it.
typedef struct _tagPROTOCOLDATA {
    DWORD grfFlags;
    DWORD dwState;
    LPVOID pData;
    ULONG cbData;
} PROTOCOLDATA;
#define PD_FORCE_SWITCH 0x00010000

// The receiver sets cbSize before calling GetBindInfo, and the filler must not write past that
// size, since a caller built with a shorter form of the structure has less room. The strings, the
// medium and pUnk then belong to the receiver, which gives them up with ReleaseBindInfo.
typedef struct _tagBINDINFO {
    ULONG cbSize;
    LPWSTR szExtraInfo;
    STGMEDIUM stgmedData;
    DWORD grfBindInfoF;
    DWORD dwBindVerb;
    LPWSTR szCustomVerb;
    // The exact length of the data in stgmedData. It is needed because a global memory block may
    // be larger than the size that was asked for, so GlobalSize cannot stand in for it.
    DWORD cbstgmedData;
    // The shortest structure that the binding client's GetBindInfo accepts ends just before this
    // field.
    DWORD dwOptions;
    DWORD dwOptionsFlags;
    DWORD dwCodePage;
    SECURITY_ATTRIBUTES securityAttributes;
    IID iid;
    IUnknown* pUnk;
    // ReleaseBindInfo compares cbSize with the offset of this field to learn whether pUnk, the
    // field before it, is present. Moving either field changes that test.
    DWORD dwReserved;
} BINDINFO;

// szCustomVerb is filled in only for BINDVERB_CUSTOM; with the other values the number alone names
// the method.
typedef enum tagBINDVERB { BINDVERB_GET = 0, BINDVERB_POST = 1, BINDVERB_PUT = 2, BINDVERB_CUSTOM = 3 } BINDVERB;

// Bit flags to be combined with OR: BINDF_ASYNCHRONOUS with BINDF_PULLDATA gives 0x81. The binding
// client hands UrlBindRequest::bindFlags to the protocol unchanged and acts on none of the bits
// itself.
typedef enum tagBINDF {
    BINDF_ASYNCHRONOUS = 0x1,
    BINDF_ASYNCSTORAGE = 0x2,
    BINDF_NOPROGRESSIVERENDERING = 0x4,
    BINDF_OFFLINEOPERATION = 0x8,
    BINDF_GETNEWESTVERSION = 0x10,
    BINDF_NOWRITECACHE = 0x20,
    BINDF_NEEDFILE = 0x40,
    BINDF_PULLDATA = 0x80,
    BINDF_IGNORESECURITYPROBLEM = 0x100,
    BINDF_RESYNCHRONIZE = 0x200,
    BINDF_HYPERLINK = 0x400,
    BINDF_NO_UI = 0x800,
    BINDF_SILENTOPERATION = 0x1000,
    BINDF_PRAGMA_NO_CACHE = 0x2000,
    BINDF_FROMURLMON = 0x10000,
    BINDF_FWD_BACK = 0x20000,
    BINDF_FORMS_SUBMIT = 0x40000
} BINDF;

// Consecutive codes and not bits, so compare them with ==; a mask test would confuse 3 with 1 and
// 2. The binding client keeps the text of the redirect, MIME type and cache file codes, and passes
// every code on to the client's callback.
typedef enum tagBINDSTATUS {
    BINDSTATUS_FINDINGRESOURCE = 1,
    BINDSTATUS_CONNECTING = 2,
    BINDSTATUS_REDIRECTING = 3,
    BINDSTATUS_BEGINDOWNLOADDATA = 4,
    BINDSTATUS_DOWNLOADINGDATA = 5,
    BINDSTATUS_ENDDOWNLOADDATA = 6,
    BINDSTATUS_BEGINDOWNLOADCOMPONENTS = 7,
    BINDSTATUS_INSTALLINGCOMPONENTS = 8,
    BINDSTATUS_ENDDOWNLOADCOMPONENTS = 9,
    BINDSTATUS_USINGCACHEDCOPY = 10,
    BINDSTATUS_SENDINGREQUEST = 11,
    BINDSTATUS_CLASSIDAVAILABLE = 12,
    BINDSTATUS_MIMETYPEAVAILABLE = 13,
    BINDSTATUS_CACHEFILENAMEAVAILABLE = 14,
    BINDSTATUS_BEGINSYNCOPERATION = 15,
    BINDSTATUS_ENDSYNCOPERATION = 16,
    BINDSTATUS_BEGINUPLOADDATA = 17,
    BINDSTATUS_UPLOADINGDATA = 18,
    BINDSTATUS_ENDUPLOADDATA = 19,
    BINDSTATUS_PROTOCOLCLASSID = 20,
    BINDSTATUS_ENCODING = 21,
    BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE = 22,
    BINDSTATUS_CLASSINSTALLLOCATION = 23,
    BINDSTATUS_DECODING = 24,
    BINDSTATUS_LOADINGMIMEHANDLER = 25,
    BINDSTATUS_CONTENTDISPOSITIONATTACH = 26,
    BINDSTATUS_FILTERREPORTMIMETYPE = 27,
    BINDSTATUS_CLSIDCANINSTANTIATE = 28,
    BINDSTATUS_IUNKNOWNAVAILABLE = 29,
    BINDSTATUS_DIRECTBIND = 30,
    BINDSTATUS_RAWMIMETYPE = 31,
    BINDSTATUS_PROXYDETECTING = 32,
    BINDSTATUS_ACCEPTRANGES = 33
} BINDSTATUS;

// Bits that may arrive together: a load that fits in one report can carry first, last and fully
// available, 0x1 + 0x4 + 0x8 = 0xD. The binding client does not test them and reads until Read has
// nothing more to give.
typedef enum tagBSCF {
    BSCF_FIRSTDATANOTIFICATION = 0x1,
    BSCF_INTERMEDIATEDATANOTIFICATION = 0x2,
    BSCF_LASTDATANOTIFICATION = 0x4,
    BSCF_DATAFULLYAVAILABLE = 0x8,
    BSCF_AVAILABLEDATASIZEUNKNOWN = 0x10
} BSCF;

// The binding client answers only BINDSTRING_URL and BINDSTRING_ACCEPT_MIMES. A protocol has to
// take E_NOTIMPL for the others as "no value supplied" and go on.
typedef enum tagBINDSTRING {
    BINDSTRING_HEADERS = 1,
    BINDSTRING_ACCEPT_MIMES = 2,
    BINDSTRING_EXTRA_URL = 3,
    BINDSTRING_LANGUAGE = 4,
    BINDSTRING_USERNAME = 5,
    BINDSTRING_PASSWORD = 6,
    BINDSTRING_UA_PIXELS = 7,
    BINDSTRING_UA_COLOR = 8,
    BINDSTRING_OS = 9,
    BINDSTRING_USER_AGENT = 10,
    BINDSTRING_ACCEPT_ENCODINGS = 11,
    BINDSTRING_POST_COOKIE = 12,
    BINDSTRING_POST_DATA_MIME = 13,
    BINDSTRING_URL = 14
} BINDSTRING;

typedef enum tagBINDHANDLETYPES { BINDHANDLETYPES_APPCACHE = 0, BINDHANDLETYPES_DEPENDENCY = 1 } BINDHANDLETYPES;

typedef struct _tagAUTHENTICATEINFO {
    DWORD dwFlags;
    DWORD dwReserved;
} AUTHENTICATEINFO;

#ifndef RPC_E_RETRY
#define RPC_E_RETRY ((HRESULT)0x80010109L)
#endif
// The cast matters where long has 64 bits: there the literal is positive, and only as a 32-bit
// HRESULT does its top bit make it negative, which is what FAILED tests.
#define INET_E_CANNOT_CONNECT ((HRESULT)0x800C0004L)
#define INET_E_OBJECT_NOT_FOUND ((HRESULT)0x800C0006L)
#define INET_E_AUTHENTICATION_REQUIRED ((HRESULT)0x800C0009L)
#define INET_E_CONNECTION_TIMEOUT ((HRESULT)0x800C000BL)
#define INET_E_INVALID_REQUEST ((HRESULT)0x800C000DL)
#define INET_E_SECURITY_PROBLEM ((HRESULT)0x800C000EL)
#define INET_E_REDIRECT_FAILED ((HRESULT)0x800C0014L)
#define INET_E_UNKNOWN_PROTOCOL ((HRESULT)0x800C000DL)

struct IUri;
struct IBinding;
struct IInternetProtocolSink;
struct IInternetBindInfo;

// A protocol pulls its parameters through this interface instead of getting them as arguments of
// Start. What it receives is its own to free: strings with CoTaskMemFree, the BINDINFO with
// ReleaseBindInfo.
struct IInternetBindInfo : public IUnknown {
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) PURE;
    // cEl is the room in ppwzStr counted in strings, not characters, and pcElFetched receives how
    // many were stored.
    STDMETHOD(GetBindString)(ULONG ulStringType, LPOLESTR* ppwzStr, ULONG cEl, ULONG* pcElFetched) PURE;
};
KESTREL_DEFINE_IID(IInternetBindInfo, "79EAC9E1-BAF9-11CE-8C82-00AA004BA90B");

// The binding client's QueryInterface does not answer for this interface, so a protocol that
// prefers it needs a path through plain GetBindInfo too.
struct IInternetBindInfoEx : public IInternetBindInfo {
    STDMETHOD(GetBindInfoEx)(DWORD* grfBINDF, BINDINFO* pbindinfo, DWORD* grfBINDF2, DWORD* pdwReserved) PURE;
};
KESTREL_DEFINE_IID(IInternetBindInfoEx, "A3E015B7-A82C-4DCD-A150-569AEEED36AB");

// Start may return before the load is over. A success from it means only that the load is under
// way, and the outcome arrives through the sink's ReportResult; a failure from it ends the binding
// at once.
struct IInternetProtocolRoot : public IUnknown {
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pOIProtSink, IInternetBindInfo* pOIBindInfo, DWORD grfPI,
                     HANDLE_PTR dwReserved) PURE;
    // Runs on the thread that calls it, which is the reason for the Switch and Continue pair: a
    // worker thread can have a step done on the thread that waits for the binding.
    STDMETHOD(Continue)(PROTOCOLDATA* pProtocolData) PURE;
    STDMETHOD(Abort)(HRESULT hrReason, DWORD dwOptions) PURE;
    // The binding client calls this once the load is over and also after a Start that failed, so
    // an implementation must cope with being only partly started.
    STDMETHOD(Terminate)(DWORD dwOptions) PURE;
    STDMETHOD(Suspend)() PURE;
    STDMETHOD(Resume)() PURE;
};
KESTREL_DEFINE_IID(IInternetProtocolRoot, "79EAC9E3-BAF9-11CE-8C82-00AA004BA90B");

struct IInternetProtocol : public IInternetProtocolRoot {
    // S_OK with bytes means that more may follow. The binding client stops at any other result or
    // at zero bytes, but still keeps bytes that came with such a result.
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
    // Keeps the downloaded data usable after Terminate, until UnlockRequest. The binding client
    // locks before its first Read and unlocks after Terminate.
    STDMETHOD(LockRequest)(DWORD dwOptions) PURE;
    STDMETHOD(UnlockRequest)() PURE;
};
KESTREL_DEFINE_IID(IInternetProtocol, "79EAC9E4-BAF9-11CE-8C82-00AA004BA90B");

// Adds a start that takes a parsed IUri in place of text. The binding client uses it whenever the
// protocol object has this interface, and falls back to Start otherwise.
struct IInternetProtocolEx : public IInternetProtocol {
    STDMETHOD(StartEx)(IUri* pUri, IInternetProtocolSink* pOIProtSink, IInternetBindInfo* pOIBindInfo, DWORD grfPI,
                       HANDLE_PTR dwReserved) PURE;
};
KESTREL_DEFINE_IID(IInternetProtocolEx, "C7A98E66-1010-492C-A1C8-C809E1F75905");

// The calls may come on a thread of the protocol's own, at the same time as the starter is
// waiting, so an implementation has to guard the state it shares.
struct IInternetProtocolSink : public IUnknown {
    STDMETHOD(Switch)(PROTOCOLDATA* pProtocolData) PURE;
    STDMETHOD(ReportProgress)(ULONG ulStatusCode, LPCWSTR szStatusText) PURE;
    STDMETHOD(ReportData)(DWORD grfBSCF, ULONG ulProgress, ULONG ulProgressMax) PURE;
    // The call that ends a load. After a successful start the binding client waits until it
    // arrives, so a protocol must make it on its failure paths as well.
    STDMETHOD(ReportResult)(HRESULT hrResult, DWORD dwError, LPCWSTR szResult) PURE;
};
KESTREL_DEFINE_IID(IInternetProtocolSink, "79EAC9E5-BAF9-11CE-8C82-00AA004BA90B");

// Both methods can hand back headers through their last argument: null for none, else a task
// memory string that the receiver frees.
struct IHttpNegotiate : public IUnknown {
    STDMETHOD(BeginningTransaction)(LPCWSTR szURL, LPCWSTR szHeaders, DWORD dwReserved,
                                    LPWSTR* pszAdditionalHeaders) PURE;
    STDMETHOD(OnResponse)(DWORD dwResponseCode, LPCWSTR szResponseHeaders, LPCWSTR szRequestHeaders,
                          LPWSTR* pszAdditionalRequestHeaders) PURE;
};
KESTREL_DEFINE_IID(IHttpNegotiate, "79EAC9D2-BAF9-11CE-8C82-00AA004BA90B");

struct IHttpNegotiate2 : public IHttpNegotiate {
    STDMETHOD(GetRootSecurityId)(BYTE* pbSecurityId, DWORD* pcbSecurityId, DWORD_PTR dwReserved) PURE;
};
KESTREL_DEFINE_IID(IHttpNegotiate2, "4F9F9FCB-E0F4-48EB-B7AB-FA2EA9365CB4");

// The binding client does not implement this one. A query for it as a service goes to the caller's
// object.
struct IHttpNegotiate3 : public IHttpNegotiate2 {
    STDMETHOD(GetSerializedClientCertContext)(BYTE** ppbCert, DWORD* pcbCert) PURE;
};
KESTREL_DEFINE_IID(IHttpNegotiate3, "57B6C80A-34C2-4602-BC26-66A02FC57153");

struct IAuthenticate : public IUnknown {
    STDMETHOD(Authenticate)(HWND* phwnd, LPWSTR* pszUsername, LPWSTR* pszPassword) PURE;
};
KESTREL_DEFINE_IID(IAuthenticate, "79EAC9D0-BAF9-11CE-8C82-00AA004BA90B");

struct IAuthenticateEx : public IAuthenticate {
    STDMETHOD(AuthenticateEx)(HWND* phwnd, LPWSTR* pszUsername, LPWSTR* pszPassword, AUTHENTICATEINFO* pauthinfo) PURE;
};
KESTREL_DEFINE_IID(IAuthenticateEx, "2AD1EDAF-D83D-48B5-9ADF-03DBE19F53BD");

struct IWindowForBindingUI : public IUnknown {
    STDMETHOD(GetWindow)(REFGUID rguidReason, HWND* phwnd) PURE;
};
KESTREL_DEFINE_IID(IWindowForBindingUI, "79EAC9D5-BAFA-11CE-8C82-00AA004BA90B");

// Deriving from IWindowForBindingUI puts GetWindow ahead of OnSecurityProblem in the method table,
// so the base cannot be dropped without shifting the entry.
struct IHttpSecurity : public IWindowForBindingUI {
    STDMETHOD(OnSecurityProblem)(DWORD dwProblem) PURE;
};
KESTREL_DEFINE_IID(IHttpSecurity, "79EAC9D7-BAFA-11CE-8C82-00AA004BA90B");

struct IGetBindHandle : public IUnknown {
    STDMETHOD(GetBindHandle)(BINDHANDLETYPES enumRequestedHandle, HANDLE* pRetHandle) PURE;
};
KESTREL_DEFINE_IID(IGetBindHandle, "AF0FF408-129D-4B20-91F0-02BD23D88352");

struct IWinInetInfo : public IUnknown {
    STDMETHOD(QueryOption)(DWORD dwOption, LPVOID pBuffer, DWORD* pcbBuf) PURE;
};
KESTREL_DEFINE_IID(IWinInetInfo, "79EAC9D6-BAFA-11CE-8C82-00AA004BA90B");

// QueryInfo fills pBuffer with the header text (ANSI) and sets *pcbBuf to its
// length; a null or short buffer gets the needed size, terminator included,
// and ERROR_INSUFFICIENT_BUFFER as an HRESULT.
struct IWinInetHttpInfo : public IWinInetInfo {
    // For the text "text/html" a large enough buffer leaves *pcbBuf at 9, while a null or short
    // one sets it to 10, as that answer counts the terminator.
    STDMETHOD(QueryInfo)(DWORD dwOption, LPVOID pBuffer, DWORD* pcbBuf, DWORD* pdwFlags, DWORD* pdwReserved) PURE;
};
KESTREL_DEFINE_IID(IWinInetHttpInfo, "79EAC9D8-BAFA-11CE-8C82-00AA004BA90B");

struct IWinInetHttpTimeouts : public IUnknown {
    STDMETHOD(GetRequestTimeouts)(DWORD* pdwConnectTimeout, DWORD* pdwSendTimeout, DWORD* pdwReceiveTimeout) PURE;
};
KESTREL_DEFINE_IID(IWinInetHttpTimeouts, "F286FA56-C1FD-4270-8E67-B3EB790A81E8");

// The START and LAST names are aliases that bound two ranges: 0 to 14 are strings, 15 to 18 are
// numbers. A switch cannot list both an alias and the name it equals, as they would be duplicate
// cases.
typedef enum __MIDL_IUri_0001 {
    Uri_PROPERTY_ABSOLUTE_URI = 0,
    Uri_PROPERTY_STRING_START = 0,
    Uri_PROPERTY_AUTHORITY = 1,
    Uri_PROPERTY_DISPLAY_URI = 2,
    Uri_PROPERTY_DOMAIN = 3,
    Uri_PROPERTY_EXTENSION = 4,
    Uri_PROPERTY_FRAGMENT = 5,
    Uri_PROPERTY_HOST = 6,
    Uri_PROPERTY_PASSWORD = 7,
    Uri_PROPERTY_PATH = 8,
    Uri_PROPERTY_PATH_AND_QUERY = 9,
    Uri_PROPERTY_QUERY = 10,
    Uri_PROPERTY_RAW_URI = 11,
    Uri_PROPERTY_SCHEME_NAME = 12,
    Uri_PROPERTY_USER_INFO = 13,
    Uri_PROPERTY_USER_NAME = 14,
    Uri_PROPERTY_STRING_LAST = 14,
    Uri_PROPERTY_HOST_TYPE = 15,
    Uri_PROPERTY_DWORD_START = 15,
    Uri_PROPERTY_PORT = 16,
    Uri_PROPERTY_SCHEME = 17,
    Uri_PROPERTY_ZONE = 18,
    Uri_PROPERTY_DWORD_LAST = 18
} Uri_PROPERTY;

// Each BSTR a getter returns is a new string that the caller frees with SysFreeString. In the
// library's own class an absent part yields an empty string with S_FALSE, so SUCCEEDED alone does
// not show that the part exists.
struct IUri : public IUnknown {
    STDMETHOD(GetPropertyBSTR)(Uri_PROPERTY uriProp, BSTR* pbstrProperty, DWORD dwFlags) PURE;
    STDMETHOD(GetPropertyLength)(Uri_PROPERTY uriProp, DWORD* pcchProperty, DWORD dwFlags) PURE;
    STDMETHOD(GetPropertyDWORD)(Uri_PROPERTY uriProp, DWORD* pdwProperty, DWORD dwFlags) PURE;
    STDMETHOD(HasProperty)(Uri_PROPERTY uriProp, BOOL* pfHasProperty) PURE;
    STDMETHOD(GetAbsoluteUri)(BSTR* pbstrAbsoluteUri) PURE;
    STDMETHOD(GetAuthority)(BSTR* pbstrAuthority) PURE;
    STDMETHOD(GetDisplayUri)(BSTR* pbstrDisplayString) PURE;
    STDMETHOD(GetDomain)(BSTR* pbstrDomain) PURE;
    STDMETHOD(GetExtension)(BSTR* pbstrExtension) PURE;
    STDMETHOD(GetFragment)(BSTR* pbstrFragment) PURE;
    STDMETHOD(GetHost)(BSTR* pbstrHost) PURE;
    STDMETHOD(GetPassword)(BSTR* pbstrPassword) PURE;
    STDMETHOD(GetPath)(BSTR* pbstrPath) PURE;
    STDMETHOD(GetPathAndQuery)(BSTR* pbstrPathAndQuery) PURE;
    STDMETHOD(GetQuery)(BSTR* pbstrQuery) PURE;
    STDMETHOD(GetRawUri)(BSTR* pbstrRawUri) PURE;
    STDMETHOD(GetSchemeName)(BSTR* pbstrSchemeName) PURE;
    STDMETHOD(GetUserInfo)(BSTR* pbstrUserInfo) PURE;
    STDMETHOD(GetUserName)(BSTR* pbstrUserName) PURE;
    STDMETHOD(GetHostType)(DWORD* pdwHostType) PURE;
    STDMETHOD(GetPort)(DWORD* pdwPort) PURE;
    STDMETHOD(GetScheme)(DWORD* pdwScheme) PURE;
    STDMETHOD(GetZone)(DWORD* pdwZone) PURE;
    STDMETHOD(GetProperties)(LPDWORD pdwFlags) PURE;
    STDMETHOD(IsEqual)(IUri* pUri, BOOL* pfEqual) PURE;
};
KESTREL_DEFINE_IID(IUri, "A39EE748-6A27-4817-A6F2-13914BEF5890");

struct IBinding : public IUnknown {
    STDMETHOD(Abort)() PURE;
    STDMETHOD(Suspend)() PURE;
    STDMETHOD(Resume)() PURE;
    STDMETHOD(SetPriority)(LONG nPriority) PURE;
    STDMETHOD(GetPriority)(LONG* pnPriority) PURE;
    STDMETHOD(GetBindResult)(CLSID* pclsidProtocol, DWORD* pdwResult, LPOLESTR* pszResult, DWORD* pdwReserved) PURE;
};
KESTREL_DEFINE_IID(IBinding, "79EAC9C0-BAF9-11CE-8C82-00AA004BA90B");

// The binding client calls only OnProgress and OnStopBinding. Flags, verb and body come from the
// UrlBindRequest, not from this interface's GetBindInfo.
struct IBindStatusCallback : public IUnknown {
    STDMETHOD(OnStartBinding)(DWORD dwReserved, IBinding* pib) PURE;
    STDMETHOD(GetPriority)(LONG* pnPriority) PURE;
    STDMETHOD(OnLowResource)(DWORD reserved) PURE;
    STDMETHOD(OnProgress)(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCWSTR szStatusText) PURE;
    STDMETHOD(OnStopBinding)(HRESULT hresult, LPCWSTR szError) PURE;
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) PURE;
    STDMETHOD(OnDataAvailable)(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc, STGMEDIUM* pstgmed) PURE;
    STDMETHOD(OnObjectAvailable)(REFIID riid, IUnknown* punk) PURE;
};
typedef IBindStatusCallback* LPBINDSTATUSCALLBACK;
KESTREL_DEFINE_IID(IBindStatusCallback, "79EAC9C1-BAF9-11CE-8C82-00AA004BA90B");

#define Uri_CREATE_CANONICALIZE 0x00000100

// Exports of "urlmon.dll".
URLMONAPI CreateUri(LPCWSTR pwzURI, DWORD dwFlags, DWORD_PTR dwReserved, IUri** ppURI);
// Frees what the structure owns and zeroes it but keeps cbSize, so the same structure can be
// filled again.
URLMONAPI_(void) ReleaseBindInfo(BINDINFO* pbindinfo);
// Reads the whole resource (http:, https:, file:, res:) before it returns;
// the stream is positioned at its start and Stat gives the size. Progress
// goes to lpfnCB; it and pCaller are asked for IHttpNegotiate and
// IAuthenticate as services.
URLMONAPI URLOpenBlockingStreamW(LPUNKNOWN pCaller, LPCWSTR szURL, LPSTREAM* ppStream, DWORD dwReserved,
                                 LPBINDSTATUSCALLBACK lpfnCB);
#define URLOpenBlockingStream URLOpenBlockingStreamW
