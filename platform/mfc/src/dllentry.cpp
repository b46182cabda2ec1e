// The entry point of a DLL built on the class library. The library is linked
// into each DLL with hidden symbols, so this file is built as an object
// library of its own that the DLL links to export DllMain.
#include <afxwin.h>

namespace {
bool g_appStarted = false;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CWinApp* app = AfxGetApp();
    if (dwReason == DLL_PROCESS_ATTACH) {
        // The instance and resource handles are the DLL's own.
        AfxWinInit(hInstance, nullptr, const_cast<LPTSTR>(u""), SW_SHOWNORMAL);
        if (app && !app->InitInstance()) {
            // Refused: the application cleans up now, for no detach of a
            // started application follows.
            app->ExitInstance();
            AfxWinTerm();
            return FALSE;
        }
        g_appStarted = true;
    } else if (dwReason == DLL_PROCESS_DETACH) {
        if (app && g_appStarted)
            app->ExitInstance();
        g_appStarted = false;
        AfxWinTerm();
    }
    return TRUE;
}
