#include "BarTabs.h"

#include <map>

namespace {

struct DomTabMap {
    DomTabMap() { ::InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::map<DWORD, CTabDOM*> tabs;
};

// Never destroyed: a tab may go after the process's static destructors ran.
DomTabMap& DomTabs()
{
    static DomTabMap* map = new DomTabMap;
    return *map;
}

class DomTabsLock {
public:
    DomTabsLock() { ::EnterCriticalSection(&DomTabs().lock); }
    ~DomTabsLock() { ::LeaveCriticalSection(&DomTabs().lock); }
    DomTabsLock(const DomTabsLock&) = delete;
    DomTabsLock& operator=(const DomTabsLock&) = delete;
};

}  // namespace

void DomTabsByThread::Add(DWORD threadId, CTabDOM* tab)
{
    DomTabsLock hold;
    DomTabs().tabs[threadId] = tab;
}

void DomTabsByThread::Remove(DWORD threadId, CTabDOM* tab)
{
    DomTabsLock hold;
    auto found = DomTabs().tabs.find(threadId);
    if (found != DomTabs().tabs.end() && found->second == tab)
        DomTabs().tabs.erase(found);
}

CTabDOM* DomTabsByThread::Find(DWORD threadId)
{
    DomTabsLock hold;
    auto found = DomTabs().tabs.find(threadId);
    return found != DomTabs().tabs.end() ? found->second : nullptr;
}

IMPLEMENT_DYNCREATE(CTabDOM, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabHTTP, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabScript, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabHTMLValidator, CInfoBarTab)

// Each tab names its toolbar resource, its bitmap and the toolbar's control id.

BEGIN_MESSAGE_MAP(CTabDOM, CInfoBarTab)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabDOM::CTabDOM() : m_pSelectedElement(nullptr), m_dwThreadId(::GetCurrentThreadId())
{
    m_nToolbarResID = 236;
    m_nToolbarBitmapID = 235;
    m_nToolbarCtrlID = 109;
}

CTabDOM::~CTabDOM()
{
    // A window destroyed from the class library's destructor no longer
    // reaches OnDestroy; the map must not keep a deleted tab.
    DomTabsByThread::Remove(m_dwThreadId, this);
    if (m_pSelectedElement)
        m_pSelectedElement->Release();
}

BOOL CTabDOM::OnInitDialog()
{
    BOOL result = CInfoBarTab::OnInitDialog();
    DomTabsByThread::Add(m_dwThreadId, this);
    return result;
}

void CTabDOM::OnDestroy()
{
    DomTabsByThread::Remove(m_dwThreadId, this);
    CInfoBarTab::OnDestroy();
}

void CTabDOM::SelectElementInTree(IHTMLElement* element)
{
    if (element)
        element->AddRef();
    if (m_pSelectedElement)
        m_pSelectedElement->Release();
    m_pSelectedElement = element;
}

CTabHTTP::CTabHTTP()
{
    m_nToolbarResID = 252;
    m_nToolbarBitmapID = 251;
    m_nToolbarCtrlID = 116;
}

CTabScript::CTabScript()
{
    m_nToolbarResID = 247;
    m_nToolbarBitmapID = 248;
    m_nToolbarCtrlID = 114;
}

CTabHTMLValidator::CTabHTMLValidator()
{
    m_nToolbarResID = 244;
    m_nToolbarBitmapID = 246;
    m_nToolbarCtrlID = 113;
}
