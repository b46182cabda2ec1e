// KestrelPane: the DLL's application object, its COM module with the class
// list, and its exports.
#include <afxwin.h>
#include <atlbase.h>
#include <atlcom.h>

#include "ExplorerBar.h"
#include "InspectElementMenu.h"
#include "KestrelPane_h.h"
#include "ListenerThread.h"
#include "ManageUI.h"
#include "ModuleServices.h"
#include "resource.h"

#define KST_EXPORT extern "C" __attribute__((visibility("default")))

// After the class map's two bands, in this order: the helper object and the
// "Inspect Element" object.
OBJECT_ENTRY_AUTO(CLSID_KSTManageUI, CKSTManageUI)
OBJECT_ENTRY_AUTO(CLSID_InspectElementMenu, CInspectElementMenu)

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KestrelPaneBottomBar, CATLKestrelPaneBottom)
    OBJECT_ENTRY(CLSID_KestrelPaneVerticalBar, CATLKestrelPane)
END_OBJECT_MAP()

}  // namespace

class CKestrelPaneApp : public CWinApp {
public:
    CKestrelPaneApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKestrelPaneApp, CWinApp)
END_MESSAGE_MAP()

namespace {
CKestrelPaneApp theApp;
}

BOOL CKestrelPaneApp::InitInstance()
{
    _Module.Init(ObjectMap, m_hInstance, &LIBID_KESTRELPANELib);

    WCHAR path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString host(path);
    host.MakeLower();
    // Never inside the Windows shell.
    if (host.Find(u"explorer.exe") >= 0)
        return FALSE;
    if (host.Find(u"gannet") >= 0)
        HostedInGannet = 1;
    return CWinApp::InitInstance();
}

int CKestrelPaneApp::ExitInstance()
{
    _Module.Term();
    return CWinApp::ExitInstance();
}

KST_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow() == S_OK && _Module.GetLockCount() == 0 && !ListenerThreadInUse() ? S_OK : S_FALSE;
}

KST_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _Module.GetClassObject(rclsid, riid, ppv);
}

KST_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() { return _Module.RegisterServer(TRUE); }

KST_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer() { return _Module.UnregisterServer(TRUE); }
