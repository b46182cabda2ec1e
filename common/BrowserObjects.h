// The objects kept per browser window on the browser itself: the component
// manager as a browser property, made on first need through a process-wide
// factory, and the creation of the bar content through COM.
#pragma once

#include <functional>

#include <windows.h>
#include <exdisp.h>

#include "ComponentInterfaces.h"

// Gives the component manager for a browser (may be null).
typedef std::function<IKSTComponentManager2*(IWebBrowser2* browser)> ComponentManagerFactory;

// Property names; each holds a manager's address as VT_I8, not a reference.
extern const WCHAR kComponentManagerProperty[];
extern const WCHAR kComponentManagerAliasProperty[];

// The slot takes the factory when it is empty or when forced; the argument is
// emptied either way. TRUE when the slot took it.
BOOL InstallComponentManagerFactory(ComponentManagerFactory& factory, BOOL force);
BOOL InstallComponentAliasFactory(ComponentManagerFactory& factory, BOOL force);

IKSTComponentManager2* GetComponentManager(IWebBrowser2* browser);
IKSTComponentManager2* GetComponentManagerAlias(IWebBrowser2* browser);

// Creates the bar content through the vertical bar's component factory; on
// failure the user may open the download page, and the result is null.
IKSTComponentObject* CreateBarComponent(HWND parent, IWebBrowser2** browser, HMODULE urlMonikerLibrary,
                                        int versionIndex, BSTR* title);
