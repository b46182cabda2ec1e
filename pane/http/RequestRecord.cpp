// The request record: header parsing, completion, row bindings and timings.
#include "RequestRecord.h"

#include <cstring>

#include "Utilities.h"

namespace {

// Text in the thread's ANSI code page, exactly `count` bytes of it.
CString AnsiText(const char* bytes, size_t count)
{
    if (!bytes || count == 0 || count > 0x7FFFFFFF)
        return CString();
    int chars = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(count), nullptr, 0);
    if (chars <= 0)
        return CString();
    CString text;
    chars = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(count), text.GetBufferSetLength(chars), chars);
    text.ReleaseBufferSetLength(chars > 0 ? chars : 0);
    return text;
}

CString AnsiText(LPCSTR text) { return text ? AnsiText(text, std::strlen(text)) : CString(); }

// The end of the first line (its carriage return or line feed), or -1.
int FirstLineEnd(const CString& text) { return text.FindOneOf(u"\r\n"); }

struct ContentRule {
    LPCTSTR contains;
    int kind;
    bool textBody;
};

// The first rule whose text the lower-cased content type holds wins.
const ContentRule kContentRules[] = {
    {u"text/html", HttpRequestKindHtml, true},
    {u"/xml", HttpRequestKindXml, true},
    {u"/xsl", HttpRequestKindXsl, true},
    {u"javascript", HttpRequestKindScript, true},
    {u"text/css", HttpRequestKindCss, true},
    {u"application/x-shockwave-flash", HttpRequestKindFlash, false},
    {u"image/", HttpRequestKindImage, false},
    {u"video/", HttpRequestKindVideo, false},
    {u"text/plain", HttpRequestKindPlainText, true},
    {u"application/json", HttpRequestKindJson, true},
};

// The charset a lower-cased content type names, else ISO-8859-1.
CString CharsetOf(const CString& contentType)
{
    int at = contentType.Find(u"charset");
    if (at > 0) {
        int equals = contentType.Find(u'=', at);
        if (equals >= 0) {
            CString name = contentType.Mid(equals + 1);
            int semicolon = name.Find(u';');
            if (semicolon >= 0)
                name = name.Left(semicolon);
            name.Trim();
            if (!name.IsEmpty())
                return name;
        }
    }
    return u"ISO-8859-1";
}

}  // namespace

CHTTPRequest::CHTTPRequest(int kind, LPCTSTR url)
    : created(GetUnixTimeMs()), kind(kind), url(url ? url : u""), savedKind(kind)
{
}

void CHTTPRequest::SetRequestHeaders(LPCSTR rawText)
{
    CString text = AnsiText(rawText);
    CSingleLock hold(this, TRUE);
    requestHeaders = text;
    // The method is the request line's first word; a later line's blank is not it.
    int blank = text.Find(u' ');
    int lineEnd = FirstLineEnd(text);
    if (blank > 0 && (lineEnd < 0 || blank < lineEnd))
        verb = text.Left(blank);
}

void CHTTPRequest::SetResponseHeaders(LPCSTR rawText)
{
    CString text = AnsiText(rawText);
    CSingleLock hold(this, TRUE);
    responseHeaders = text;
    // Version, code and reason must all be on the status line: a line without
    // a reason must not take the code's end from the next header.
    int lineEnd = FirstLineEnd(text);
    if (lineEnd < 0 || text[lineEnd] != u'\r')
        return;
    int b = text.Find(u' ');
    if (b <= 0 || b >= lineEnd)
        return;
    int c = text.Find(u' ', b + 1);
    if (c <= b || c >= lineEnd)
        return;
    statusCode = int(wcstol(text.Mid(b, c - b), nullptr, 10));
    statusText = text.Mid(b, lineEnd - b);
}

void CHTTPRequest::KeepBodyBytes(const BYTE* data, ULONG count)
{
    if (!data || count == 0)
        return;
    CSingleLock hold(this, TRUE);
    if (captureStopped)
        return;
    size_t needed = size_t(keptBytes) + count + 1;
    if (bodyBytes && needed > kBodyCaptureLimit) {
        captureStopped = true;
        return;
    }
    void* block = std::realloc(bodyBytes.get(), needed);
    if (!block) {
        // Keeping a later block after a lost one would make a body with a gap.
        captureStopped = true;
        return;
    }
    bodyBytes.release();
    bodyBytes.reset(static_cast<BYTE*>(block));
    std::memcpy(bodyBytes.get() + keptBytes, data, count);
    keptBytes += count;
}

BOOL CHTTPRequest::ReadCacheEntry(const CString& key, bool textBody, bool& notFound)
{
    notFound = false;
    std::unique_ptr<INTERNET_CACHE_ENTRY_INFOW, CHTTPRequestFree> info;
    DWORD size = 0;
    HANDLE stream = RetrieveUrlCacheEntryStreamW(key, nullptr, &size, FALSE, 0);
    if (stream) {
        // Only a size was asked for; a stream without its information is of no use.
        UnlockUrlCacheEntryStream(stream, 0);
        stream = nullptr;
    } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && size >= sizeof(INTERNET_CACHE_ENTRY_INFOW)) {
        info.reset(static_cast<INTERNET_CACHE_ENTRY_INFOW*>(std::calloc(1, size)));
        if (info) {
            info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
            stream = RetrieveUrlCacheEntryStreamW(key, info.get(), &size, FALSE, 0);
        }
    }
    if (!stream) {
        notFound = GetLastError() == ERROR_FILE_NOT_FOUND;
        CSingleLock hold(this, TRUE);
        cacheInfo.reset();
        return FALSE;
    }

    CString localFile(info->lpszLocalFileName ? info->lpszLocalFileName : u"");
    {
        CSingleLock hold(this, TRUE);
        if (cacheFile.IsEmpty())
            cacheFile = localFile;
    }
    CString text;
    if (textBody) {
        DWORD length = info->dwSizeLow;
        std::unique_ptr<char, CHTTPRequestFree> bytes(static_cast<char*>(std::malloc(size_t(length) + 1)));
        DWORD read = length;
        if (bytes && ReadUrlCacheEntryStream(stream, 0, bytes.get(), &read, 0))
            text = AnsiText(bytes.get(), read < length ? read : length);
    }
    UnlockUrlCacheEntryStream(stream, 0);

    CSingleLock hold(this, TRUE);
    cacheInfo = std::move(info);
    if (textBody)
        bodyText = text;
    return TRUE;
}

void CHTTPRequest::Complete()
{
    const LONGLONG now = GetUnixTimeMs() / 1000;
    const int before = kind;
    int newKind = HttpRequestKindOther;
    int newSavedKind = savedKind;
    bool textBody = false;
    CString type = contentType;
    if (fromCache || resultCode == S_OK || resultCode == kRedirectFailed) {
        type.MakeLower();
        if (!type.IsEmpty()) {
            for (const ContentRule& rule : kContentRules) {
                if (type.Find(rule.contains) >= 0) {
                    newKind = rule.kind;
                    textBody = rule.textBody;
                    break;
                }
            }
        }
        if (background) {
            newSavedKind = newKind;
            newKind = HttpRequestKindBackground;
        }
    } else {
        newKind = background ? HttpRequestKindFailedBackground : HttpRequestKindFailed;
    }
    if (before == HttpRequestKindAuthentication)
        newKind = HttpRequestKindAuthentication;
    {
        CSingleLock hold(this, TRUE);
        completedAt = now;
        contentType = type;
        kind = newKind;
        savedKind = newSavedKind;
    }

    if (fromCache) {
        bool notFound = false;
        if (!ReadCacheEntry(url, textBody, notFound) && notFound) {
            bool pureCacheAnswer = allFromCache && cacheFile.IsEmpty() && totalRead == 0;
            int hash = url.Find(u'#');
            if (!pureCacheAnswer && hash >= 0)
                ReadCacheEntry(url.Left(hash), textBody, notFound);
        }
        return;
    }
    if (!textBody || keptBytes == 0 || !bodyBytes)
        return;
    CString used = CharsetOf(type);
    CString text;
    {
        CSingleLock hold(this, TRUE);
        bodyBytes.get()[keptBytes] = 0;
    }
    // The zero behind the bytes is not part of the body.
    DecodeCharsetBytes(bodyBytes.get(), keptBytes, used, text);
    CSingleLock hold(this, TRUE);
    charset = used;
    bodyText = text;
}

void CHTTPRequest::SetRow(HWND tab, UINT rowId, const std::shared_ptr<CPageEntry>& page)
{
    CSingleLock hold(this, TRUE);
    CHTTPRequestRow& row = rows[tab];
    row.rowId = rowId;
    row.page = page;
}

BOOL CHTTPRequest::GetRowId(HWND tab, UINT& rowId)
{
    CSingleLock hold(this, TRUE);
    const auto* pair = rows.PLookup(tab);
    if (!pair)
        return FALSE;
    rowId = pair->value.rowId;
    return TRUE;
}

BOOL CHTTPRequest::GetRowAndPage(HWND tab, UINT& rowId, std::shared_ptr<CPageEntry>& page)
{
    CSingleLock hold(this, TRUE);
    const auto* pair = rows.PLookup(tab);
    if (!pair)
        return FALSE;
    rowId = pair->value.rowId;
    page = pair->value.page;
    return TRUE;
}

BOOL CHTTPRequest::HasRow(HWND tab)
{
    CSingleLock hold(this, TRUE);
    return rows.PLookup(tab) != nullptr;
}

BOOL CHTTPRequest::GetPage(HWND tab, std::shared_ptr<CPageEntry>& page)
{
    CSingleLock hold(this, TRUE);
    const auto* pair = rows.PLookup(tab);
    if (!pair)
        return FALSE;
    page = pair->value.page;
    return TRUE;
}

BOOL CHTTPRequest::HasDnsPhase() const { return findingResource != 0; }

// The name look-up runs until the connection starts (or, when no connect was
// reported, until the request is sent); connecting runs until sending. The
// two phases follow each other and do not overlap.
LONGLONG CHTTPRequest::GetDnsTime() const
{
    return HasDnsPhase() ? sending - findingResource : 0;
}

LONGLONG CHTTPRequest::GetConnectTime() const
{
    return HasDnsPhase() ? connecting - findingResource : sending - connecting;
}

LONGLONG CHTTPRequest::GetWaitTime() const { return responding - sending; }

LONGLONG CHTTPRequest::GetReceiveTime() const { return finished - responding; }

LONGLONG CHTTPRequest::GetLastStamp() const
{
    for (LONGLONG stamp : {finished, firstData, responding, sending})
        if (stamp)
            return stamp;
    return connecting;
}

LONGLONG CHTTPRequest::GetTotalTime() const
{
    LONGLONG first = findingResource ? findingResource : connecting ? connecting : sending;
    LONGLONG last = GetLastStamp();
    // Without a network stamp (an answer from the cache) there is no span to measure.
    if (!first || !last)
        return 0;
    return last - first;
}
