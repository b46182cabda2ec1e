// The binding client of "urlmon.dll": loads one URL through the protocol
// object of its scheme (http:, https:, file:, res:), making the calls a
// binding makes: the protocol's Start (StartEx when it has it), Continue on
// the calling thread for every Switch, Read while data is reported,
// LockRequest at the first data, then Terminate and UnlockRequest.
#pragma once

#include <string>

#include "urlmon.h"

namespace kestrel {

struct UrlBindRequest {
    std::u16string url;
    DWORD bindFlags = 0;            // BINDF_*
    DWORD verb = BINDVERB_GET;      // BINDVERB_*
    std::u16string customVerb;      // with BINDVERB_CUSTOM
    std::string postData;           // the body, handed over as an HGLOBAL medium
    std::u16string extraHeaders;    // request headers to add, "Name: value\r\n" lines
    // Asked for IHttpNegotiate(2), IAuthenticate, IHttpSecurity and
    // IWindowForBindingUI (through IServiceProvider, else QueryInterface), and
    // told the progress when it has IBindStatusCallback. Without
    // IHttpNegotiate2 the load counts as a background one. Its methods may be
    // called on the protocol's own thread as well as the caller's. May be null.
    IUnknown* client = nullptr;
};

struct UrlBindResponse {
    HRESULT result = E_FAIL;        // what ReportResult reported
    DWORD error = 0;                // its error code (HTTP status of a failed answer)
    DWORD statusCode = 0;           // HTTP status; 0 for other schemes
    std::u16string url;             // the URL finally loaded (after redirects)
    std::u16string mimeType;
    std::u16string cacheFile;       // the local file that holds the data, if any
    std::string responseHeaders;    // raw, CRLF lines
    std::string body;
};

}  // namespace kestrel

// Loads on the calling thread and returns when the load is over; the result
// is that of the load. Found by name in "urlmon.dll" (PFNKESTRELBINDURL) by
// code that does not link the library.
EXTERN_C KESTREL_URLMON_API HRESULT STDAPICALLTYPE KestrelBindUrl(const kestrel::UrlBindRequest* request,
                                                                  kestrel::UrlBindResponse* response);
typedef HRESULT(STDAPICALLTYPE* PFNKESTRELBINDURL)(const kestrel::UrlBindRequest*, kestrel::UrlBindResponse*);
