#include <mutex>

#include <afxvisualmanager.h>

IMPLEMENT_DYNCREATE(CMFCVisualManager, CObject)
IMPLEMENT_DYNCREATE(CMFCVisualManagerOfficeXP, CMFCVisualManager)
IMPLEMENT_DYNCREATE(CMFCVisualManagerWindows, CMFCVisualManagerOfficeXP)
IMPLEMENT_DYNCREATE(CMFCVisualManagerOffice2003, CMFCVisualManagerOfficeXP)
IMPLEMENT_DYNCREATE(CMFCVisualManagerOffice2007, CMFCVisualManagerOffice2003)

namespace {

struct VisualState {
    std::recursive_mutex lock;
    CRuntimeClass* defaultClass = nullptr;
    CMFCVisualManager* instance = nullptr;
    CMFCVisualManagerOffice2007::Style style = CMFCVisualManagerOffice2007::Office2007_LunaBlue;
    CString stylePath;
};

VisualState& Visual()
{
    static VisualState* s = new VisualState;
    return *s;
}

}  // namespace

CMFCVisualManager::CMFCVisualManager(BOOL bTemporary) : m_bAutoDestroy(FALSE) {}

CMFCVisualManager::~CMFCVisualManager()
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    if (v.instance == this) v.instance = nullptr;
}

void CMFCVisualManager::SetDefaultManager(CRuntimeClass* pRTI)
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    if (pRTI && !pRTI->IsDerivedFrom(RUNTIME_CLASS(CMFCVisualManager))) AfxThrowInvalidArgException();
    v.defaultClass = pRTI;
    DestroyInstance(FALSE);
    GetInstance();
    if (v.instance) v.instance->RedrawAll();
}

CRuntimeClass* CMFCVisualManager::GetDefaultManager()
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    return v.defaultClass;
}

CMFCVisualManager* CMFCVisualManager::GetInstance()
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    if (!v.instance) {
        CRuntimeClass* cls = v.defaultClass ? v.defaultClass : RUNTIME_CLASS(CMFCVisualManager);
        auto* made = static_cast<CMFCVisualManager*>(cls->CreateObject());
        if (!made) AfxThrowMemoryException();
        made->m_bAutoDestroy = TRUE;
        v.instance = made;
    }
    return v.instance;
}

void CMFCVisualManager::DestroyInstance(BOOL bAutoDestroyOnly)
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    if (!v.instance || (bAutoDestroyOnly && !v.instance->m_bAutoDestroy)) return;
    CMFCVisualManager* gone = v.instance;
    v.instance = nullptr;
    delete gone;
}

BOOL CMFCVisualManager::HasInstance()
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    return v.instance != nullptr;
}

BOOL CMFCVisualManagerOffice2007::SetStyle(Style style, LPCTSTR lpszPath)
{
    if (style < Office2007_LunaBlue || style > Office2007_Silver) return FALSE;
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    v.style = style;
    v.stylePath = lpszPath ? lpszPath : u"";
    return TRUE;
}

CMFCVisualManagerOffice2007::Style CMFCVisualManagerOffice2007::GetStyle()
{
    VisualState& v = Visual();
    std::lock_guard<std::recursive_mutex> hold(v.lock);
    return v.style;
}
