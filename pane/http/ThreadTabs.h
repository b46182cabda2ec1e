// Which browser threads there are, and the HTTP(S) tab shown on each: the
// join between the threads that record requests and the tabs that show them,
// and the delivery of records from the one to the other.
#pragma once

#include <afx.h>
#include <afxtempl.h>
#include <atlbase.h>

#include <memory>

class CTabHTTP;
class CHTTPRequest;

// A thread with an entry is a browser thread; its tab is null while no
// HTTP(S) tab of that thread is shown. Read and written only under
// ThreadTabsLock.
extern CMap<DWORD, DWORD, CTabHTTP*, CTabHTTP*> BrowserThreadHttpTabs;
extern CComAutoCriticalSection ThreadTabsLock;

// HTTP(S) tabs shown in the process; while 0 nothing is recorded. Changed
// with interlocked operations only.
extern volatile LONG CapturingTabCount;

// Posted to a tab's window with a heap-allocated CHTTPRequestUpdate in
// wParam (lParam 0); the receiver takes its copy and deletes the holder.
const UINT WM_HTTP_REQUEST_UPDATE = WM_USER + 201;
typedef std::shared_ptr<CHTTPRequest> CHTTPRequestUpdate;

// The window an HTTP(S) tab receives its records on. The tab's class lives
// above this library, so its code hands the look-up in; without one no
// record is delivered.
typedef HWND (*HttpTabWindowLookup)(CTabHTTP* tab);
void SetHttpTabWindowLookup(HttpTabWindowLookup lookup);

// Posts the record to the tab of `thread`; with thread 0, and only with
// allTabs, to every shown tab. TRUE when a post was made.
BOOL PostCapturedRequest(DWORD thread, const std::shared_ptr<CHTTPRequest>& request, bool allTabs);
