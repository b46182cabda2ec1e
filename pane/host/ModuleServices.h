// The module-wide services of KestrelPane: started by the first object that
// needs them (a sited band or helper object, an "Inspect Element" object) and
// stopped when the last one lets go.
#pragma once

#include <windows.h>

#include "ListenerThread.h"

// 1 when the host executable is Gannet; set at load, never cleared.
extern BYTE HostedInGannet;
// Live users of the module-wide services; interlocked.
extern volatile LONG ModuleServicesLockCount;
// Band and helper objects that currently hold a site; interlocked.
extern volatile LONG ActiveSiteCount;

// release FALSE takes one use (the first starts the services with the factory
// and the start flag), TRUE gives one back (the last stops them). A caller
// returns only once the start its use triggered has finished.
void LockModuleServices(BOOL release, ListenerWindowFactory factory, BOOL startThroughWindow);
// Run only by LockModuleServices.
void InitModuleServices(ListenerWindowFactory factory, BOOL startThroughWindow);
void TermModuleServices();

// The site counting of the bands' and the helper object's site calls; the
// call that brings the count to 0 frees the class library's shared image
// loader.
void IncrementActiveSiteCount();
void DecrementActiveSiteCount();

// The language the settings ask for: the low 16 bits of "langID", with an
// absent or empty setting (0xFFFF) meaning 0, the user's default language.
WORD GetConfiguredLanguageId();
// HKEY_LOCAL_MACHINE Software\Osprey\Kestrel "Install_Dir", empty when absent.
CString GetInstallationFolder();
