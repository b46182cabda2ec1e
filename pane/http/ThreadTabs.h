// Which browser threads there are, and the HTTP(S) tab shown on each: the
// join between the threads that record requests and the tabs that show them.
#pragma once

#include <afx.h>
#include <afxtempl.h>
#include <atlbase.h>

class CTabHTTP;

// A thread with an entry is a browser thread; its tab is null while no
// HTTP(S) tab of that thread is shown. Read and written only under
// ThreadTabsLock.
extern CMap<DWORD, DWORD, CTabHTTP*, CTabHTTP*> BrowserThreadHttpTabs;
extern CComAutoCriticalSection ThreadTabsLock;
