// The outside HTML validator engine: found when the module-wide services
// start, bound by its export names, kept loaded until they stop. Without it
// the HTML check tab offers the notice dialog below instead.
#pragma once

#include <afxwin.h>

#include "DialogBase.h"

// The engine's flat interface as this program calls it: handles and numbers
// are 32-bit, texts zero-terminated in the thread's ANSI code page. Results
// the callers never read are declared as int all the same.
typedef int(WINAPI* PFN_CSEFreeHandle)(int handle, int reserved);
typedef int(WINAPI* PFN_CSEGetIntegerEZ)(int handle, int id);
typedef int(WINAPI* PFN_CSEGetInteger2EZ)(int handle, int id, int index);
typedef int(WINAPI* PFN_CSEGetNewHandle)(int type);
typedef const char*(WINAPI* PFN_CSEGetString2)(int handle, int id, int index);
typedef int(WINAPI* PFN_CSEHTMLConfiguration)(int reserved, int configuration, int mode);
typedef int(WINAPI* PFN_CSEOpenConfigurationEditor)(int reserved, int options, int flags);
typedef int(WINAPI* PFN_CSEOpenValidatorOptions)(int reserved, int options, int flags);
typedef int(WINAPI* PFN_CSERunJob)(int reserved, int configuration, int job, int flags);
typedef int(WINAPI* PFN_CSESetFlag)(int handle, int id, int value, int reserved);
typedef int(WINAPI* PFN_CSESetInteger)(int handle, int id, int value);
typedef int(WINAPI* PFN_CSESetString)(int handle, int id, const char* text);

// The handle types CSEGetNewHandle takes.
enum : int { CSE_HANDLE_OPTIONS = 1, CSE_HANDLE_JOB = 2, CSE_HANDLE_CONFIGURATION = 9 };

// The engine's module; NULL while it is not loaded. Every user tests it
// before calling any of the pointers below.
extern HMODULE CSEValidatorModule;

// One pointer per export, in the order they are bound. The ones this
// program never calls are kept untyped.
extern PFN_CSEFreeHandle pfnCSEFreeHandle;
extern FARPROC pfnCSEGetFlag;
extern FARPROC pfnCSEGetFlag2;
extern FARPROC pfnCSEGetInteger;
extern PFN_CSEGetIntegerEZ pfnCSEGetIntegerEZ;
extern FARPROC pfnCSEGetInteger2;
extern PFN_CSEGetInteger2EZ pfnCSEGetInteger2EZ;
extern FARPROC pfnCSEGetInteger3;
extern FARPROC pfnCSEGetInteger3EZ;
extern FARPROC pfnCSEGetInteger4;
extern FARPROC pfnCSEGetInteger4EZ;
extern FARPROC pfnCSEGetInteger5;
extern FARPROC pfnCSEGetInteger5EZ;
extern PFN_CSEGetNewHandle pfnCSEGetNewHandle;
extern FARPROC pfnCSEGetNumberOfHandles;
extern FARPROC pfnCSEGetString;
extern PFN_CSEGetString2 pfnCSEGetString2;
extern FARPROC pfnCSEGetString3;
extern FARPROC pfnCSEGetString4;
extern FARPROC pfnCSEGetString5;
extern FARPROC pfnCSEGetString6;
extern PFN_CSEHTMLConfiguration pfnCSEHTMLConfiguration;
extern PFN_CSEOpenConfigurationEditor pfnCSEOpenConfigurationEditor;
extern PFN_CSEOpenValidatorOptions pfnCSEOpenValidatorOptions;
extern FARPROC pfnCSEReadFromRegistry;
extern PFN_CSERunJob pfnCSERunJob;
extern PFN_CSESetFlag pfnCSESetFlag;
extern FARPROC pfnCSESetFlag2;
extern PFN_CSESetInteger pfnCSESetInteger;
extern FARPROC pfnCSESetInteger2;
extern FARPROC pfnCSESetInteger3;
extern PFN_CSESetString pfnCSESetString;
extern FARPROC pfnCSESetString3;
extern FARPROC pfnCSEWriteToRegistry;

// Loads and binds the engine unless it is kept already. TRUE when it is
// loaded, and also when it is simply not installed; FALSE when a file was
// found that could not be bound, or on an exception. Never throws.
BOOL LoadCSEValidator();
// Frees the kept engine, so that the next start loads it again. Never throws.
void FreeCSEValidator();
// Looks up every export of the module; 0 when none is missing, else -1.
int BindCSEEngine(HMODULE module);

// Tells the user the engine is not installed and offers the vendor's site.
// The caller reads m_bVisit after DoModal and opens the site itself.
class CDialogCSEInfo : public CDialogKST {
public:
    enum { IDD = 231 };
    enum { IDC_VISIT = 256, IDC_DESCRIPTION = 257, IDC_TITLE = 258, IDC_NOTICE = 259 };

    explicit CDialogCSEInfo(CWnd* pParent = NULL);

    BYTE m_bVisit;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnVisit();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CBrush m_brushRed;
    CFont m_fontNotice;
};
