// The editor's window classes over the window manager: "Scintilla" (one
// engine per window, made on the thread that creates the window), "CallTip"
// and the autocompletion list class "ListBoxX".
//
// A "Scintilla" window answers every SCI_* message sent to it, hands out the
// engine's direct function and pointer (SCI_GETDIRECTFUNCTION,
// SCI_GETDIRECTPOINTER, valid on the window's thread only), notifies its parent
// with WM_NOTIFY (SCN_*) and WM_COMMAND (SCEN_*), runs its timers and idle
// work from the thread's message loop and copies and pastes through the
// clipboard.
//
// The library is linked into each module that shows editors; the module
// registering the classes owns them, and with CS_GLOBALCLASS other modules of
// the process make windows of them by name (without regard to case, also from
// dialog templates).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Registers "Scintilla" and "CallTip" as global classes of the module
// hInstance. False when a class could not be registered (already registered
// by this module counts as success). "ListBoxX" is registered the first time
// an autocompletion list is asked for.
int Scintilla_RegisterClasses(void *hInstance);

// Unregisters "Scintilla", "CallTip" and "ListBoxX". False while windows of
// a class still exist.
int Scintilla_ReleaseResources(void);

#ifdef __cplusplus
}
#endif
