#include "ThreadTabs.h"

#include <atomic>

CMap<DWORD, DWORD, CTabHTTP*, CTabHTTP*> BrowserThreadHttpTabs;
CComAutoCriticalSection ThreadTabsLock;
volatile LONG CapturingTabCount = 0;

namespace {

std::atomic<HttpTabWindowLookup> TabWindowLookup{nullptr};

// Under ThreadTabsLock, so a tab that hides (clearing its entry under the
// lock) gets no post started after that. A post that fails frees its holder:
// nobody else would.
BOOL PostToTab(CTabHTTP* tab, const std::shared_ptr<CHTTPRequest>& request)
{
    HttpTabWindowLookup lookup = TabWindowLookup.load();
    HWND window = lookup ? lookup(tab) : nullptr;
    if (!window)
        return FALSE;
    auto* holder = new CHTTPRequestUpdate(request);
    if (!::PostMessageW(window, WM_HTTP_REQUEST_UPDATE, reinterpret_cast<WPARAM>(holder), 0)) {
        delete holder;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void SetHttpTabWindowLookup(HttpTabWindowLookup lookup) { TabWindowLookup.store(lookup); }

BOOL PostCapturedRequest(DWORD thread, const std::shared_ptr<CHTTPRequest>& request, bool allTabs)
{
    if (!request)
        return FALSE;
    CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
    if (thread) {
        CTabHTTP* tab = nullptr;
        if (!BrowserThreadHttpTabs.Lookup(thread, tab) || !tab)
            return FALSE;
        return PostToTab(tab, request);
    }
    if (!allTabs)
        return FALSE;
    BOOL posted = FALSE;
    POSITION at = BrowserThreadHttpTabs.GetStartPosition();
    while (at) {
        DWORD key = 0;
        CTabHTTP* tab = nullptr;
        BrowserThreadHttpTabs.GetNextAssoc(at, key, tab);
        if (tab && PostToTab(tab, request))
            posted = TRUE;
    }
    return posted;
}
