/*
 * Provides run-time class information for CObject types: identity tests, creation by name and
 * checked casts. AFX_CLASSINIT objects add each class to one locked list, which FromName searches.
 * IsKindOf and AfxDynamicDownCast start from the descriptor that GetRuntimeClass returns and
 * follow its base class links.
 */
#include <afx.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "kestrel/utf.h"

const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, NULL, NULL, NULL};

namespace {

// The classes of this module (each deliverable links its own copy).
struct ClassList {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};
ClassList& Classes()
{
    // Built on first use and never freed, so classes can register from static constructors in
    // whatever order those run.
    static ClassList* list = new ClassList;
    return *list;
}

}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    list.classes.push_back(pNewClass);
}

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject) return nullptr;
    // Only a lack of memory becomes null; other exceptions from the constructor reach the caller.
    try {
        return (*m_pfnCreateObject)();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass) return FALSE;
    // The walk starts at this class, so a class counts as derived from itself. Descriptors are
    // compared by address, not by name.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    // The CObject descriptor is defined above without being registered, so it gets its own test.
    if (std::strcmp(lpszClassName, "CObject") == 0) return RUNTIME_CLASS(CObject);
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    for (CRuntimeClass* c : list.classes)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    return nullptr;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCWSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    return FromName(kestrel::ToUtf8(lpszClassName).c_str());
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCWSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return (pObject && pObject->IsKindOf(pClass)) ? pObject : nullptr;
}
