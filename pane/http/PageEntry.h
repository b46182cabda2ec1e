// One page of an HTTP(S) tab: the requests it shows under one page row, and
// the time range that scales the page's timeline cells. Touched only on its
// tab's thread.
#pragma once

#include <afx.h>

#include <memory>
#include <vector>

#include "RequestRecord.h"

class CPageEntry : public std::vector<std::shared_ptr<CHTTPRequest>> {
public:
    explicit CPageEntry(LPCTSTR url);

    // Appends the request and widens the range to it.
    void AddRequest(const std::shared_ptr<CHTTPRequest>& request);
    // Widens the range to the request's stamps; missing stamps change nothing.
    void UpdateRange(const std::shared_ptr<CHTTPRequest>& request);
    void RemoveAll();

    LONGLONG firstStart;  // milliseconds since 1970
    LONGLONG lastEnd = 0;
    UINT rowId = 0;
    bool collapsed = false;
    bool removed = false;
    CString url;
};
