// WinINet: the URL cache, URL combining and cracking, HTTP query codes.
//
// The cache lives in files under the platform's state root, so every process
// of one state root shares it; an entry is written whole and replaced
// atomically.
#pragma once

#include <string>

#include "winbase.h"
#include "windef.h"

#ifndef EXTERN_C
#define EXTERN_C extern "C"
#endif
// Gives each exported function C linkage, so its symbol is the plain unmangled name, and default
// visibility, so it stays exported even when the library is built with symbols hidden.
#define INTERNETAPI_(type) EXTERN_C __attribute__((visibility("default"))) type WINAPI

typedef WORD INTERNET_PORT;
typedef LPVOID HINTERNET;

// The two negative values are not schemes themselves, so a test for a concrete scheme has to
// exclude them as well as zero.
typedef enum {
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
    INTERNET_SCHEME_SOCKS = 8,
    INTERNET_SCHEME_JAVASCRIPT = 9,
    INTERNET_SCHEME_VBSCRIPT = 10,
    INTERNET_SCHEME_RES = 11
} INTERNET_SCHEME;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_MAX_URL_LENGTH 2084

// Each text part is a pointer paired with its own length, so code that reads a part should go by
// the length and not count on a terminator there.
typedef struct {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
} URL_COMPONENTSW, *LPURL_COMPONENTSW;
typedef URL_COMPONENTSW URL_COMPONENTS;
typedef LPURL_COMPONENTSW LPURL_COMPONENTS;

// Flags of InternetCombineUrl and InternetCrackUrl.
#define ICU_ESCAPE 0x80000000
// Each of these is a separate bit, so they combine with OR in the dwFlags argument.
#define ICU_USERNAME 0x40000000
#define ICU_NO_ENCODE 0x20000000
#define ICU_DECODE 0x10000000
#define ICU_NO_META 0x08000000
#define ICU_ENCODE_SPACES_ONLY 0x04000000
#define ICU_BROWSER_MODE 0x02000000
#define ICU_ENCODE_PERCENT 0x00001000

// Cache entry types.
#define NORMAL_CACHE_ENTRY 0x00000001
// Single bits again. The cache stores the value given at commit and hands it back in
// CacheEntryType, without acting on it.
#define STICKY_CACHE_ENTRY 0x00000004
#define EDITED_CACHE_ENTRY 0x00000008
#define TRACK_OFFLINE_CACHE_ENTRY 0x00000010
#define TRACK_ONLINE_CACHE_ENTRY 0x00000020
#define SPARSE_CACHE_ENTRY 0x00010000
#define COOKIE_CACHE_ENTRY 0x00100000
#define URLHISTORY_CACHE_ENTRY 0x00200000

// The fixed head of a variable-sized block: the cache writes the four strings straight after it in
// the caller's buffer and points the LPWSTR members at them. Copying only the structure leaves the
// copy pointing into the first buffer, so the strings live no longer than that buffer.
typedef struct _INTERNET_CACHE_ENTRY_INFOW {
    DWORD dwStructSize;
    LPWSTR lpszSourceUrlName;
    LPWSTR lpszLocalFileName;
    DWORD CacheEntryType;
    // The cache keeps no counters: this and dwHitRate come back as zero.
    DWORD dwUseCount;
    DWORD dwHitRate;
    // The data size in bytes, split in two halves: size = dwSizeHigh * 4294967296 + dwSizeLow. A
    // file of 5368709120 bytes gives high 1 and low 1073741824.
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    // Not stored with the entry; the cache fills in the time of the query itself.
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    LPWSTR lpHeaderInfo;
    // Counted in bytes without the terminator, so headers of 10 characters give 20.
    // CommitUrlCacheEntryW takes its header length in characters, so the value must be halved
    // before it is passed back there.
    DWORD dwHeaderInfoSize;
    LPWSTR lpszFileExtension;
    // Both names share the same four bytes, so writing one changes the other.
    union {
        DWORD dwReserved;
        DWORD dwExemptDelta;
    };
} INTERNET_CACHE_ENTRY_INFOW, *LPINTERNET_CACHE_ENTRY_INFOW;
typedef INTERNET_CACHE_ENTRY_INFOW INTERNET_CACHE_ENTRY_INFO;
typedef LPINTERNET_CACHE_ENTRY_INFOW LPINTERNET_CACHE_ENTRY_INFO;

// HTTP query codes (IWinInetHttpInfo::QueryInfo, HttpQueryInfo).
#define HTTP_QUERY_MIME_VERSION 0
#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_TRANSFER_ENCODING 2
#define HTTP_QUERY_CONTENT_ID 3
#define HTTP_QUERY_CONTENT_DESCRIPTION 4
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_CONTENT_LANGUAGE 6
#define HTTP_QUERY_ALLOW 7
#define HTTP_QUERY_PUBLIC 8
#define HTTP_QUERY_DATE 9
#define HTTP_QUERY_EXPIRES 10
#define HTTP_QUERY_LAST_MODIFIED 11
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS 21
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_CONTENT_ENCODING 29
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_SET_COOKIE 43
#define HTTP_QUERY_REQUEST_METHOD 45
// A query value is a header code in the low 16 bits with modifier bits in the top four.
// HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER is 0x20000013; HTTP_QUERY_HEADER_MASK takes 0x13
// (19) back out of it and HTTP_QUERY_MODIFIER_FLAGS_MASK takes 0x20000000.
#define HTTP_QUERY_FLAG_REQUEST_HEADERS 0x80000000
#define HTTP_QUERY_FLAG_SYSTEMTIME 0x40000000
#define HTTP_QUERY_FLAG_NUMBER 0x20000000
#define HTTP_QUERY_MODIFIER_FLAGS_MASK 0xF0000000
#define HTTP_QUERY_HEADER_MASK 0x0000FFFF

#define INTERNET_OPTION_REQUEST_FLAGS 23
#define INTERNET_REQFLAG_FROM_CACHE 0x00000001
#define INTERNET_REQFLAG_ASYNC 0x00000002
#define INTERNET_REQFLAG_NO_HEADERS 0x00000008

#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038
#define ERROR_HTTP_HEADER_NOT_FOUND 12150

INTERNETAPI_(BOOL) InternetCombineUrlW(LPCWSTR lpszBaseUrl, LPCWSTR lpszRelativeUrl, LPWSTR lpszBuffer,
                                      LPDWORD lpdwBufferLength, DWORD dwFlags);
INTERNETAPI_(BOOL) InternetCanonicalizeUrlW(LPCWSTR lpszUrl, LPWSTR lpszBuffer, LPDWORD lpdwBufferLength,
                                           DWORD dwFlags);
INTERNETAPI_(BOOL) InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags,
                                    LPURL_COMPONENTSW lpUrlComponents);
// Only the wide functions are declared. As these are macros, they rewrite the plain name wherever
// it appears after this header, including a method that happens to share it.
#define InternetCombineUrl InternetCombineUrlW
#define InternetCanonicalizeUrl InternetCanonicalizeUrlW
#define InternetCrackUrl InternetCrackUrlW

// The cache. Size queries: a null or short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and sets *lpcbCacheEntryInfo to the size needed.
INTERNETAPI_(BOOL) CommitUrlCacheEntryW(LPCWSTR lpszUrlName, LPCWSTR lpszLocalFileName, FILETIME ExpireTime,
                                       FILETIME LastModifiedTime, DWORD CacheEntryType, LPWSTR lpHeaderInfo,
                                       DWORD cchHeaderInfo, LPCWSTR lpszFileExtension, LPCWSTR lpszOriginalUrl);
// Another process may replace the entry between the size query and the second call, so a caller
// should be ready for ERROR_INSUFFICIENT_BUFFER again and retry with the new size.
INTERNETAPI_(BOOL) GetUrlCacheEntryInfoW(LPCWSTR lpszUrlName, LPINTERNET_CACHE_ENTRY_INFOW lpCacheEntryInfo,
                                        LPDWORD lpcbCacheEntryInfo);
INTERNETAPI_(BOOL) DeleteUrlCacheEntryW(LPCWSTR lpszUrlName);
// Returns null on failure, not INVALID_HANDLE_VALUE. The handle is a key into a table of this
// process, so it means nothing in another process and must be released with
// UnlockUrlCacheEntryStream, not CloseHandle.
INTERNETAPI_(HANDLE) RetrieveUrlCacheEntryStreamW(LPCWSTR lpszUrlName,
                                                 LPINTERNET_CACHE_ENTRY_INFOW lpCacheEntryInfo,
                                                 LPDWORD lpcbCacheEntryInfo, BOOL fRandomRead, DWORD dwReserved);
// *lpdwLen is the buffer size on entry and the count of bytes read on return. Reading exactly at
// the end succeeds with a count of 0, which is how a read loop knows to stop.
INTERNETAPI_(BOOL) ReadUrlCacheEntryStream(HANDLE hUrlCacheStream, DWORD dwLocation, LPVOID lpBuffer,
                                          LPDWORD lpdwLen, DWORD Reserved);
INTERNETAPI_(BOOL) UnlockUrlCacheEntryStream(HANDLE hUrlCacheStream, DWORD Reserved);
#define CommitUrlCacheEntry CommitUrlCacheEntryW
#define GetUrlCacheEntryInfo GetUrlCacheEntryInfoW
#define DeleteUrlCacheEntry DeleteUrlCacheEntryW
#define RetrieveUrlCacheEntryStream RetrieveUrlCacheEntryStreamW

namespace kestrel {
// Stores bytes under a URL in one step (what a finished load does); returns
// the entry's local file, empty on failure.
__attribute__((visibility("default"))) std::u16string
StoreUrlCacheEntry(const std::u16string& url, const void* data, size_t size, const std::string& headers);
}  // namespace kestrel
