#include "ModuleServices.h"

#include <afxtoolbar.h>
#include <afxvisualmanager.h>

#include <mutex>

#include "CSSSelector.h"
#include "Language.h"
#include "ListenerWindowKST.h"
#include "OwnLexers.h"
#include "SettingsStore.h"
#include "ValidatorEngine.h"
#include "kestrel/scintilla_window.h"

BYTE HostedInGannet = 0;
volatile LONG ModuleServicesLockCount = 0;
volatile LONG ActiveSiteCount = 0;

namespace {

// Start and stop run under it, so that a stop and a new start never overlap
// and a second user waits for the start the first one triggered. Recursive:
// a start that waits on a COM call may dispatch a message that takes a use
// on the same thread.
std::recursive_mutex& ServicesLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

const WCHAR kInstallDirValue[] = u"Install_Dir";

}  // namespace

void LockModuleServices(BOOL release, ListenerWindowFactory factory, BOOL startThroughWindow)
{
    std::lock_guard<std::recursive_mutex> hold(ServicesLock());
    if (!release) {
        if (InterlockedIncrement(&ModuleServicesLockCount) == 1)
            InitModuleServices(factory, startThroughWindow);
    } else {
        if (InterlockedDecrement(&ModuleServicesLockCount) == 0)
            TermModuleServices();
    }
}

CString GetInstallationFolder()
{
    CString folder;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KST_INSTALL_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return folder;
    WCHAR buffer[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD size = MAX_PATH * sizeof(WCHAR);  // room for a terminator the value may lack
    if (::RegQueryValueExW(key, kInstallDirValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        buffer[size / sizeof(WCHAR)] = 0;
        folder = buffer;
    }
    ::RegCloseKey(key);
    return folder;
}

WORD GetConfiguredLanguageId()
{
    CKSTSettingsStore settings(KST_SETTINGS_BASE_KEY);
    WORD id = WORD(settings.GetInt(u"Options", u"langID") & 0xFFFF);
    return id == 0xFFFF ? 0 : id;
}

void InitModuleServices(ListenerWindowFactory factory, BOOL startThroughWindow)
{
    AfxEnableControlContainer();
    LoadCSEValidator();  // catches its own failures; without the engine Tidy serves alone
    CString folder = GetInstallationFolder();
    InitLanguage(folder, GetConfiguredLanguageId());
    LinkOwnLexers();
    Scintilla_RegisterClasses(AfxGetInstanceHandle());
    CMFCVisualManagerOffice2007::SetStyle(CMFCVisualManagerOffice2007::Office2007_LunaBlue);
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerOffice2007));
    StartListenerThread(factory, startThroughWindow);
}

void TermModuleServices()
{
    StopListenerThread();
    CMFCVisualManager::DestroyInstance();
    Scintilla_ReleaseResources();
    ReleaseLanguage();
    FreeCSEValidator();
    FreeSelectorCache();
}

void IncrementActiveSiteCount() { InterlockedIncrement(&ActiveSiteCount); }

void DecrementActiveSiteCount()
{
    if (InterlockedDecrement(&ActiveSiteCount) == 0)
        CMFCToolBarImages::CleanUp();
}
