// The record of one HTTP exchange of one protocol object: the request sent and
// its answer. The recording layer fills it on the URL moniker library's
// threads; the HTTP(S) tabs and the HAR export read it on the tab's thread.
// Always held by a shared pointer.
#pragma once

#include <afx.h>
#include <afxmt.h>
#include <afxtempl.h>

#include <wininet.h>

#include <cstdlib>
#include <memory>

class CPageEntry;

// Also the row's icon index.
enum HttpRequestKind {
    HttpRequestKindPost = 1,
    HttpRequestKindRequest = 2,
    HttpRequestKindSent = 3,
    HttpRequestKindRedirect = 4,
    HttpRequestKindHtml = 5,
    HttpRequestKindScript = 6,
    HttpRequestKindCss = 7,
    HttpRequestKindFlash = 8,
    HttpRequestKindImage = 9,
    HttpRequestKindVideo = 10,
    HttpRequestKindPlainText = 11,
    HttpRequestKindOther = 12,
    HttpRequestKindFailed = 13,
    HttpRequestKindAuthentication = 14,
    HttpRequestKindBackground = 15,
    HttpRequestKindFailedBackground = 16,
    HttpRequestKindXml = 17,
    HttpRequestKindXsl = 18,
    HttpRequestKindJson = 19,
};

// Result of the last Read before any was recorded (HRESULT of ERROR_NOT_FOUND).
const HRESULT kNoReadRecorded = HRESULT(0x80070490);
// The URL moniker library's "redirect failed": the answer is still classified.
const HRESULT kRedirectFailed = HRESULT(0x800C0014);
// Kept body bytes stop before a block that would pass this, counting the
// terminating byte.
const DWORD kBodyCaptureLimit = 5000000;

// Where one HTTP(S) tab shows the record: its list row and the page above it.
struct CHTTPRequestRow {
    UINT rowId = 0;
    std::shared_ptr<CPageEntry> page;
};

struct CHTTPRequestFree {
    void operator()(void* block) const { std::free(block); }
};

// The lock guards `rows`. The setters, KeepBodyBytes and Complete also hold it
// while they change texts and buffers, so a reader on another thread that
// takes it copies no text half-written.
class CHTTPRequest : public CCriticalSection {
public:
    // Stamps are milliseconds since 1970 UTC; 0 means the phase was not seen.
    CHTTPRequest(int kind, LPCTSTR url);

    CHTTPRequest(const CHTTPRequest&) = delete;
    CHTTPRequest& operator=(const CHTTPRequest&) = delete;

    // Raw header texts in the thread's ANSI code page, each line ended by a
    // carriage return and line feed. The request line gives `verb`; the status
    // line `statusCode` and `statusText` (with its leading blank).
    void SetRequestHeaders(LPCSTR rawText);
    void SetResponseHeaders(LPCSTR rawText);

    // Appends bytes read from the protocol to `bodyBytes`, leaving room for
    // the zero that Complete writes. The first block is kept whatever its size.
    void KeepBodyBytes(const BYTE* data, ULONG count);

    // Run once at the end of the exchange: classifies the record by its result
    // and content type and fetches its body text (from the cache for a cached
    // answer, else from the kept bytes).
    void Complete();

    // Bindings per HTTP(S) tab window; the getters answer FALSE when the window
    // has none.
    void SetRow(HWND tab, UINT rowId, const std::shared_ptr<CPageEntry>& page);
    BOOL GetRowId(HWND tab, UINT& rowId);
    BOOL GetRowAndPage(HWND tab, UINT& rowId, std::shared_ptr<CPageEntry>& page);
    BOOL HasRow(HWND tab);
    BOOL GetPage(HWND tab, std::shared_ptr<CPageEntry>& page);

    // Phase lengths in milliseconds. Each needs the stamps it names; callers
    // test them first (a missing later stamp gives a negative figure).
    BOOL HasDnsPhase() const;
    LONGLONG GetDnsTime() const;
    LONGLONG GetConnectTime() const;
    LONGLONG GetWaitTime() const;
    LONGLONG GetReceiveTime() const;
    // The latest stamp seen, 0 with none.
    LONGLONG GetLastStamp() const;
    // From the first network stamp to the last stamp; 0 without either.
    LONGLONG GetTotalTime() const;

    LONGLONG created;
    LONGLONG findingResource = 0;
    LONGLONG connecting = 0;
    LONGLONG sending = 0;
    LONGLONG responding = 0;
    LONGLONG firstData = 0;
    LONGLONG finished = 0;
    CMap<HWND, HWND, CHTTPRequestRow, const CHTTPRequestRow&> rows{10};
    int kind;
    LONGLONG completedAt = 0;  // seconds since 1970
    CString url;
    CString verb;
    int statusCode = -1;
    CString statusText;
    CString requestHeaders;
    CString postText;
    CString postContentType;
    DWORD postSize = 0;
    bool postNotKept = false;
    CString multipartBoundary;
    CString responseHeaders;
    CString contentType;
    HRESULT resultCode = S_OK;
    DWORD errorCode = 0;
    bool fromCache = false;
    bool allFromCache = false;
    CString cacheFile;
    HRESULT lastReadResult = kNoReadRecorded;
    std::unique_ptr<BYTE, CHTTPRequestFree> bodyBytes;
    DWORD keptBytes = 0;
    DWORD totalRead = 0;
    bool captureStopped = false;
    CString bodyText;
    CString charset;
    int background = 0;
    int savedKind;
    std::unique_ptr<INTERNET_CACHE_ENTRY_INFOW, CHTTPRequestFree> cacheInfo;

private:
    // One try at the cache entry of `key`: fills cacheInfo, cacheFile and,
    // for a text body, bodyText. FALSE when no stream could be had; notFound
    // tells whether the entry was missing.
    BOOL ReadCacheEntry(const CString& key, bool textBody, bool& notFound);
};
