// The visual managers: which look the library's bars and buttons take. The
// choice is kept as state (the default manager's class, its one instance,
// the Office 2007 colour style) for the module.
#pragma once

#include "afxwin.h"

class CMFCVisualManager : public CObject {
    DECLARE_DYNCREATE(CMFCVisualManager)
public:
    explicit CMFCVisualManager(BOOL bTemporary = FALSE);
    ~CMFCVisualManager() override;

    // Makes the class the default and replaces the instance by one of it.
    static void SetDefaultManager(CRuntimeClass* pRTI);
    // The class set as default; NULL while none was set.
    static CRuntimeClass* GetDefaultManager();
    // The instance, made of the default class on first need.
    static CMFCVisualManager* GetInstance();
    // Deletes the instance (with bAutoDestroyOnly, only one the library made
    // itself). The default class is kept.
    static void DestroyInstance(BOOL bAutoDestroyOnly = FALSE);
    static BOOL HasInstance();

    virtual void OnUpdateSystemColors() {}
    virtual BOOL IsOwnerDrawCaption() { return FALSE; }
    virtual void RedrawAll() {}

    BOOL m_bAutoDestroy;
};

class CMFCVisualManagerOfficeXP : public CMFCVisualManager {
    DECLARE_DYNCREATE(CMFCVisualManagerOfficeXP)
public:
    CMFCVisualManagerOfficeXP() = default;
};

class CMFCVisualManagerWindows : public CMFCVisualManagerOfficeXP {
    DECLARE_DYNCREATE(CMFCVisualManagerWindows)
public:
    CMFCVisualManagerWindows() = default;
};

class CMFCVisualManagerOffice2003 : public CMFCVisualManagerOfficeXP {
    DECLARE_DYNCREATE(CMFCVisualManagerOffice2003)
public:
    CMFCVisualManagerOffice2003() = default;
};

class CMFCVisualManagerOffice2007 : public CMFCVisualManagerOffice2003 {
    DECLARE_DYNCREATE(CMFCVisualManagerOffice2007)
public:
    enum Style { Office2007_LunaBlue, Office2007_ObsidianBlack, Office2007_Aqua, Office2007_Silver };
    CMFCVisualManagerOffice2007() = default;
    // The colour variant the Office 2007 look takes; the path of a style
    // library is kept but nothing is loaded from it.
    static BOOL SetStyle(Style style, LPCTSTR lpszPath = NULL);
    static Style GetStyle();
};
