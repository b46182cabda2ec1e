// The capture hooks: seven entries of the method tables of the URL moniker
// library's HTTP and HTTPS protocol objects replaced by our functions. Every
// instance of those classes shares its class's table, so every request of the
// process passes through the hooks, which hand it to the dispatchers of
// ProtocolDispatch.h together with the method they replaced.
#pragma once

#include <windows.h>

struct IUnknown;

// One patched table entry. Used while any field is set; a restored record
// keeps its hook and so is never installed again.
struct ProtocolHookEntry {
    void* previous;  // the method the entry held before; null while free
    void* hook;      // our replacement
    void** slot;     // the entry inside the protocol object's method table
};

// Record order of the two tables.
enum ProtocolHookRecord {
    kHookStart = 0,
    kHookContinue = 1,
    kHookStartEx = 2,
    kHookRead = 3,
    kHookUnlockRequest = 4,
    kHookLockRequest = 5,
    kHookTerminate = 6,
    kProtocolHookCount = 7
};

// Each record's entry in the method table, QueryInterface being entry 0.
extern const int ProtocolHookSlots[kProtocolHookCount];

extern ProtocolHookEntry HttpHookTable[kProtocolHookCount];
extern ProtocolHookEntry HttpsHookTable[kProtocolHookCount];

// Once per process: patches the protocol classes of urlMonikerLibrary, or of
// the process's own "urlmon.dll" when null. TRUE only to the call that
// installed them; later calls and a failed installation answer FALSE, and
// nothing is tried again in this process.
BOOL InstallProtocolHooks(HMODULE urlMonikerLibrary);
// Puts back every entry of both tables that still holds our hook.
BOOL RemoveProtocolHooks();

// Patches entry `entry` of the method table `object` points to. E_UNEXPECTED
// for a used record; E_ABORT, leaving the record free, when the entry
// already holds siblingHook (the other class shares the table).
HRESULT InstallProtocolHook(ProtocolHookEntry* record, IUnknown* object, int entry, void* hook, void* siblingHook);
// Undoes a record; E_FAIL, leaving the entry alone, when someone else has
// patched it since.
HRESULT RestoreProtocolHook(ProtocolHookEntry* record);

// The method a hook replaced, for the object the hook was called on. A call
// that entered the hook just before its record was restored finds the
// record cleared; the entry itself is already back then, so that call goes
// to the object's own method.
void* GetReplacedMethod(ProtocolHookEntry* table, int record, void* object);
