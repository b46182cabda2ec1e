#include "ThreadTabs.h"

CMap<DWORD, DWORD, CTabHTTP*, CTabHTTP*> BrowserThreadHttpTabs;
CComAutoCriticalSection ThreadTabsLock;
