/*
 * Holds the state that library calls look up implicitly: instance and resource handles, the
 * application object and its name. AfxGetModuleState returns the state that AFX_MAINTAIN_STATE2
 * set for the current thread, or else this module's own, and the handle and application getters go
 * through it. Start-up, message boxes, text templates and window class registration build on those
 * getters. A separate lock count tells whether the module may be unloaded.
 */
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include <afxwin.h>

#include <objbase.h>

#include "kestrel/module.h"

// The module's state: one per deliverable, since each links its own copy of
// the library. The instance is the module this code was linked into.

namespace {

AFX_MODULE_STATE& State()
{
    // Runs once, on first use. The address of a constant inside this code identifies the module
    // that contains it; if that lookup fails, the process's executable is used.
    static AFX_MODULE_STATE state = [] {
        AFX_MODULE_STATE s;
        static const int anchor = 0;
        HMODULE self = kestrel::ModuleFromAddress(&anchor);
        if (!self) self = ::GetModuleHandleW(nullptr);
        s.m_hCurrentInstanceHandle = self;
        s.m_hCurrentResourceHandle = self;
        return s;
    }();
    return state;
}

thread_local AFX_MODULE_STATE* t_current = nullptr;

}  // namespace

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() { return t_current ? t_current : &State(); }
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return &State(); }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return &State(); }

// Switches the calling thread to another module's state and activation context while this object
// lives. Nested objects must end in reverse order on the same thread, because each one restores
// the pointer it found. A null state makes the thread fall back to State().
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState) : m_pPrevModuleState(t_current)
{
    t_current = pModuleState;
    HANDLE context = pModuleState ? kestrel::ModuleActCtx(pModuleState->m_hCurrentInstanceHandle) : nullptr;
    if (context)
        m_bValidActCtxCookie = ::ActivateActCtx(context, &m_ulActCtxCookie);
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2()
{
    if (m_bValidActCtxCookie)
        ::DeactivateActCtx(0, m_ulActCtxCookie);
    t_current = m_pPrevModuleState;
}

HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    // Null is ignored, so string, bitmap and menu loading keep the handle they had.
    if (hInstResource) AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}
HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
LPCTSTR AFXAPI AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (hInstance) {
        state->m_hCurrentInstanceHandle = hInstance;
        state->m_hCurrentResourceHandle = hInstance;
    }
    // The application object must already be in the state to receive the handle, command line and
    // show mode. With a null hInstance it gets the instance handle the state already holds.
    if (CWinApp* app = state->m_pCurrentWinApp) {
        app->m_hInstance = state->m_hCurrentInstanceHandle;
        app->m_lpCmdLine = lpCmdLine;
        app->m_nCmdShow = nCmdShow;
    }
    return TRUE;
}

void AFXAPI AfxWinTerm() { CWnd::DeleteTempMap(); }

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
    HWND owner = CWnd::GetSafeOwner_(nullptr, nullptr);
    LPCTSTR caption = AfxGetAppName();
    return ::MessageBoxW(owner, lpszText, caption ? caption : u"", nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    // A missing string shows its ID as a number, so the box is not blank.
    if (!text.LoadString(nIDPrompt)) text.Format(u"%u", nIDPrompt);
    // A help ID of -1 means none was given, and the prompt's ID then serves as one.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    AfxFormatString2(rString, nIDS, lpsz1, nullptr);
}

// Replaces %1 and %2 and copies everything else, other percent signs included. Inserted text is
// not scanned again: the template Save %1? with a%2.txt gives Save a%2.txt?. A null argument
// inserts nothing, so AfxFormatString1 drops any %2.
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    CString format;
    format.LoadString(nIDS);
    // The result is built apart from rString, so lpsz1 and lpsz2 may point into rString's own
    // text.
    CString out;
    for (int i = 0; i < format.GetLength(); ++i) {
        WCHAR c = format[i];
        if (c == u'%' && i + 1 < format.GetLength() && (format[i + 1] == u'1' || format[i + 1] == u'2')) {
            LPCTSTR arg = format[i + 1] == u'1' ? lpsz1 : lpsz2;
            if (arg) out += arg;
            ++i;
        } else {
            out += c;
        }
    }
    rString = out;
}

// ---------------------------------------------------------------------------
// Window classes of the library

namespace {

std::mutex& ClassLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

}  // namespace

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass)
{
    WNDCLASSW existing{};
    // An existing class of that name counts as success, and its settings are not compared.
    if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
    return ::RegisterClassW(lpWndClass) != 0;
}

// Builds the class name from the arguments, so equal arguments lead to the same class and it is
// registered once.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // Names are kept for the process's life, so callers may hold the pointer.
    static std::set<std::u16string>* names = new std::set<std::u16string>;
    HINSTANCE instance = AfxGetInstanceHandle();
    char buffer[160];
    if (!hCursor && !hbrBackground && !hIcon)
        std::snprintf(buffer, sizeof buffer, "Afx:%p:%x", (void*)instance, nClassStyle);
    else
        std::snprintf(buffer, sizeof buffer, "Afx:%p:%x:%p:%p:%p", (void*)instance, nClassStyle, (void*)hCursor,
                      (void*)hbrBackground, (void*)hIcon);
    std::u16string wanted(buffer, buffer + std::char_traits<char>::length(buffer));

    // The lock covers lookup and registration together. Otherwise two threads could both find the
    // class missing, and the second registration would fail.
    std::lock_guard<std::mutex> hold(ClassLock());
    // A set does not move its elements when others are added, which keeps earlier returned
    // pointers valid.
    const std::u16string& name = *names->insert(wanted).first;
    WNDCLASSW wc{};
    if (!::GetClassInfoW(instance, name.c_str(), &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = instance;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = name.c_str();
        if (!::RegisterClassW(&wc)) AfxThrowResourceException();
    }
    return name.c_str();
}

WNDPROC AFXAPI AfxGetAfxWndProc() { return AfxWndProc; }

BOOL AFXAPI AfxEnableControlContainer() { return TRUE; }
BOOL AFXAPI AfxInitRichEdit2() { return TRUE; }

// ---------------------------------------------------------------------------
// OLE application locks: the module may be unloaded when none remain.

namespace {
std::atomic<long> g_oleLocks{0};
}

// CoInitialize returns S_FALSE, a success code, when COM is already set up on this thread, so a
// repeated call also gives TRUE.
BOOL AFXAPI AfxOleInit() { return SUCCEEDED(::CoInitialize(nullptr)); }
void AFXAPI AfxOleTerm(BOOL) {}
void AFXAPI AfxOleLockApp() { ++g_oleLocks; }
// Must pair with an earlier AfxOleLockApp, because the unload tests look for exactly zero.
void AFXAPI AfxOleUnlockApp() { --g_oleLocks; }
BOOL AFXAPI AfxOleCanExitApp() { return g_oleLocks.load() == 0; }
SCODE AFXAPI AfxDllCanUnloadNow() { return g_oleLocks.load() == 0 ? S_OK : S_FALSE; }
