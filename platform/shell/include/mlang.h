// The multi-language object: charsets, code pages and their conversion.
//
// The class is served by the runtime itself (no registration needed): create
// CLSID_CMultiLanguage in process and ask for IMultiLanguage or
// IMultiLanguage2. Each interface declares its methods in the published order.
// The charset lookup (GetCharsetInfo) is real; it answers only for encodings
// that the system's converter can handle. The other methods give E_NOTIMPL.
#pragma once

#include "objbase.h"
#include "objidl.h"

// Declares two COM interfaces, the structures that their calls fill and the class identifier that
// leads to them. A caller creates the class, asks it for one of the interfaces and passes a
// charset name as a BSTR to GetCharsetInfo, which fills a MIMECSETINFO. The two interfaces are
// separate descendants of IUnknown and not versions of one another, so a pointer to one must be
// turned into the other with QueryInterface and not with a cast. The order and the parameters of
// the methods are a binary contract with compiled callers.
#define MAX_MIMECP_NAME 64
// Counts the terminator, so a charset name in MIMECSETINFO has at most 49 characters. The number
// sizes an array inside the structure; changing it changes the layout that callers were compiled
// with.
#define MAX_MIMECSET_NAME 50
#define MAX_MIMEFACE_NAME 32
#define MAX_RFC1766_NAME 6
#define MAX_LOCALE_NAME 32
#define MAX_SCRIPT_NAME 48

// The caller owns this structure and GetCharsetInfo fills it only on success; after a failure its
// fields still hold what they held before. For "latin1" the answer is family 1252, encoding 28591
// and the name "latin1".
typedef struct tagMIMECSETINFO {
    UINT uiCodePage;          // the family code page (1200 for the Unicode encodings)
    UINT uiInternetEncoding;  // the code page that decodes the charset's bytes
    WCHAR wszCharset[MAX_MIMECSET_NAME];
} MIMECSETINFO, *PMIMECSETINFO;

// This and the next two types are declared without a body, so code that has only this header can
// pass pointers to them but cannot create one or read a field. That is enough for the method
// signatures below.
typedef struct tagMIMECPINFO MIMECPINFO, *PMIMECPINFO;
typedef struct tagRFC1766INFO RFC1766INFO, *PRFC1766INFO;
typedef struct tagDetectEncodingInfo DetectEncodingInfo;
typedef BYTE SCRIPT_ID;
typedef LONGLONG SCRIPT_IDS;

struct IEnumCodePage;
struct IEnumRfc1766;
struct IEnumScript;
struct IMLangConvertCharset;

// The same identifier is the key under which mlang.cpp registers its class object and the one that
// the class object compares before it answers, so creation depends on this value staying as it is.
DEFINE_GUID(CLSID_CMultiLanguage, 0x275c23e2, 0x3747, 0x11d0, 0x9f, 0xea, 0x00, 0xaa, 0x00, 0x3f, 0x86, 0x46);

// Callers reach a method by its position: IUnknown takes slots 0 to 2, GetNumberOfCodePageInfo
// slot 3 and GetCharsetInfo slot 7. Adding, removing or moving a line shifts the slots after it
// and makes compiled callers run the wrong method, so unsupported methods must stay declared too.
struct IMultiLanguage : public IUnknown {
    STDMETHOD(GetNumberOfCodePageInfo)(UINT* pcCodePage) PURE;
    STDMETHOD(GetCodePageInfo)(UINT uiCodePage, PMIMECPINFO pCodePageInfo) PURE;
    STDMETHOD(GetFamilyCodePage)(UINT uiCodePage, UINT* puiFamilyCodePage) PURE;
    STDMETHOD(EnumCodePages)(DWORD grfFlags, IEnumCodePage** ppEnumCodePage) PURE;
    STDMETHOD(GetCharsetInfo)(BSTR Charset, PMIMECSETINFO pCharsetInfo) PURE;
    STDMETHOD(IsConvertible)(DWORD dwSrcEncoding, DWORD dwDstEncoding) PURE;
    STDMETHOD(ConvertString)(DWORD* pdwMode, DWORD dwSrcEncoding, DWORD dwDstEncoding, BYTE* pSrcStr, UINT* pcSrcSize,
                             BYTE* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringToUnicode)(DWORD* pdwMode, DWORD dwEncoding, CHAR* pSrcStr, UINT* pcSrcSize,
                                      WCHAR* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringFromUnicode)(DWORD* pdwMode, DWORD dwEncoding, WCHAR* pSrcStr, UINT* pcSrcSize,
                                        CHAR* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringReset)() PURE;
    STDMETHOD(GetRfc1766FromLcid)(LCID Locale, BSTR* pbstrRfc1766) PURE;
    STDMETHOD(GetLcidFromRfc1766)(LCID* pLocale, BSTR bstrRfc1766) PURE;
    STDMETHOD(EnumRfc1766)(IEnumRfc1766** ppEnumRfc1766) PURE;
    STDMETHOD(GetRfc1766Info)(LCID Locale, PRFC1766INFO pRfc1766Info) PURE;
    STDMETHOD(CreateConvertCharset)(UINT uiSrcCodePage, UINT uiDstCodePage, DWORD dwProperty,
                                    IMLangConvertCharset** ppMLangConvertCharset) PURE;
};
KESTREL_DEFINE_IID(IMultiLanguage, "275C23E1-3747-11D0-9FEA-00AA003F8646");

// The first fifteen methods have the names and the order of IMultiLanguage, but GetCodePageInfo,
// EnumCodePages, EnumRfc1766 and GetRfc1766Info take an additional LANGID. An implementation of
// both interfaces therefore needs two overloads of these four, while one body can serve each of
// the others.
struct IMultiLanguage2 : public IUnknown {
    STDMETHOD(GetNumberOfCodePageInfo)(UINT* pcCodePage) PURE;
    STDMETHOD(GetCodePageInfo)(UINT uiCodePage, LANGID LangId, PMIMECPINFO pCodePageInfo) PURE;
    STDMETHOD(GetFamilyCodePage)(UINT uiCodePage, UINT* puiFamilyCodePage) PURE;
    STDMETHOD(EnumCodePages)(DWORD grfFlags, LANGID LangId, IEnumCodePage** ppEnumCodePage) PURE;
    STDMETHOD(GetCharsetInfo)(BSTR Charset, PMIMECSETINFO pCharsetInfo) PURE;
    STDMETHOD(IsConvertible)(DWORD dwSrcEncoding, DWORD dwDstEncoding) PURE;
    STDMETHOD(ConvertString)(DWORD* pdwMode, DWORD dwSrcEncoding, DWORD dwDstEncoding, BYTE* pSrcStr, UINT* pcSrcSize,
                             BYTE* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringToUnicode)(DWORD* pdwMode, DWORD dwEncoding, CHAR* pSrcStr, UINT* pcSrcSize,
                                      WCHAR* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringFromUnicode)(DWORD* pdwMode, DWORD dwEncoding, WCHAR* pSrcStr, UINT* pcSrcSize,
                                        CHAR* pDstStr, UINT* pcDstSize) PURE;
    STDMETHOD(ConvertStringReset)() PURE;
    STDMETHOD(GetRfc1766FromLcid)(LCID Locale, BSTR* pbstrRfc1766) PURE;
    STDMETHOD(GetLcidFromRfc1766)(LCID* pLocale, BSTR bstrRfc1766) PURE;
    STDMETHOD(EnumRfc1766)(LANGID LangId, IEnumRfc1766** ppEnumRfc1766) PURE;
    STDMETHOD(GetRfc1766Info)(LCID Locale, LANGID LangId, PRFC1766INFO pRfc1766Info) PURE;
    STDMETHOD(CreateConvertCharset)(UINT uiSrcCodePage, UINT uiDstCodePage, DWORD dwProperty,
                                    IMLangConvertCharset** ppMLangConvertCharset) PURE;
    // From here on the methods have no counterpart in IMultiLanguage. This one has slot 18, after
    // three slots of IUnknown and fifteen methods.
    STDMETHOD(ConvertStringInIStream)(DWORD* pdwMode, DWORD dwFlag, WCHAR* lpFallBack, DWORD dwSrcEncoding,
                                      DWORD dwDstEncoding, IStream* pstmIn, IStream* pstmOut) PURE;
    STDMETHOD(ConvertStringToUnicodeEx)(DWORD* pdwMode, DWORD dwEncoding, CHAR* pSrcStr, UINT* pcSrcSize,
                                        WCHAR* pDstStr, UINT* pcDstSize, DWORD dwFlag, WCHAR* lpFallBack) PURE;
    STDMETHOD(ConvertStringFromUnicodeEx)(DWORD* pdwMode, DWORD dwEncoding, WCHAR* pSrcStr, UINT* pcSrcSize,
                                          CHAR* pDstStr, UINT* pcDstSize, DWORD dwFlag, WCHAR* lpFallBack) PURE;
    STDMETHOD(DetectCodepageInIStream)(DWORD dwFlag, DWORD dwPrefWinCodePage, IStream* pstmIn,
                                       DetectEncodingInfo* lpEncoding, INT* pnScores) PURE;
    STDMETHOD(DetectInputCodepage)(DWORD dwFlag, DWORD dwPrefWinCodePage, CHAR* pSrcStr, INT* pcSrcSize,
                                   DetectEncodingInfo* lpEncoding, INT* pnScores) PURE;
    STDMETHOD(ValidateCodePage)(UINT uiCodePage, HWND hwnd) PURE;
    STDMETHOD(GetCodePageDescription)(UINT uiCodePage, LCID lcid, LPWSTR lpWideCharStr, int cchWideChar) PURE;
    STDMETHOD(IsCodePageInstallable)(UINT uiCodePage) PURE;
    STDMETHOD(SetMimeDBSource)(DWORD dwSource) PURE;
    STDMETHOD(GetNumberOfScripts)(UINT* pnScripts) PURE;
    STDMETHOD(EnumScripts)(DWORD dwFlags, LANGID LangId, IEnumScript** ppEnumScript) PURE;
    STDMETHOD(ValidateCodePageEx)(UINT uiCodePage, HWND hwnd, DWORD dwfIODControl) PURE;
};
KESTREL_DEFINE_IID(IMultiLanguage2, "DCCFC164-2B38-11D2-B7EC-00C04F8F5D9A");
