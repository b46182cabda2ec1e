#include "PageEntry.h"

#include "Utilities.h"

CPageEntry::CPageEntry(LPCTSTR url) : firstStart(GetUnixTimeMs()), url(url ? url : u"") {}

void CPageEntry::AddRequest(const std::shared_ptr<CHTTPRequest>& request)
{
    if (!request)
        return;
    push_back(request);
    UpdateRange(request);
}

void CPageEntry::UpdateRange(const std::shared_ptr<CHTTPRequest>& request)
{
    if (!request)
        return;
    if (request->created > 0 && request->created < firstStart)
        firstStart = request->created;
    LONGLONG last = request->GetLastStamp();
    if (last > 0 && last > lastEnd)
        lastEnd = last;
}

void CPageEntry::RemoveAll() { clear(); }
