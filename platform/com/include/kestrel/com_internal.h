// Seams between the in-process half of the component runtime and the local
// server half (class-object table, activation of other processes, proxies and
// stubs). Not Windows API.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objbase.h"
#include "oaidl.h"

namespace kestrel {

// --- Provided by the local-server half ------------------------------------
// Each has a weak default in the in-process half so the runtime links before
// that half exists; a strong definition anywhere in the runtime replaces it.

// Class objects registered in this process with CoRegisterClassObject whose
// context matches dwClsContext. Asked first by CoGetClassObject for every
// context. S_OK with *ppv set, or REGDB_E_CLASSNOTREG when none is registered.
// Default: REGDB_E_CLASSNOTREG.
HRESULT FindRegisteredClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, void** ppv);

// CLSCTX_LOCAL_SERVER activation: the class object of a server process,
// started from HKCR\CLSID\{..}\LocalServer32 when it is not running.
// Default: REGDB_E_CLASSNOTREG.
HRESULT GetLocalClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

// CoCreateInstance's CLSCTX_LOCAL_SERVER road: a new instance of the server
// process's class, asked for in one trip. Default: REGDB_E_CLASSNOTREG.
HRESULT CreateLocalInstance(REFCLSID rclsid, REFIID riid, void** ppv);

// --- Provided by the in-process half ---------------------------------------

// Classes that the runtime serves itself, as the system's own in-process
// servers are there without a registration of their own. CoGetClassObject and
// CoCreateInstance ask them after the class objects registered in the process
// and before HKCR's InprocServer32. A second entry for a class replaces the
// first.
void AddSystemClass(REFCLSID rclsid, LPFNGETCLASSOBJECT getClassObject);

enum class Apartment {
    None,         // CoInitialize(Ex) not called, and no multithreaded apartment exists
    Single,       // COINIT_APARTMENTTHREADED on this thread
    Multi,        // COINIT_MULTITHREADED on this thread
    ImplicitMulti // not initialised, but another thread keeps the multithreaded apartment alive
};
Apartment CurrentApartment();

// Calls method table entry `slot` of the interface pointer `obj` with `obj`
// as the first argument and `args` after it, and returns its HRESULT.
//
// Rule (x86-64 System V): every argument here is one integer register or
// stack word: integers of any width up to 64 bits (sign- or zero-extended by
// the caller), BOOL, VARIANT_BOOL, pointers (BSTR, BSTR*, interface pointers,
// VARIANT*, REFIID). Up to 16 arguments; E_INVALIDARG beyond.
HRESULT CallSlot(void* obj, unsigned slot, const std::uintptr_t* args, unsigned count);

// The general form: floating-point arguments travel in SSE registers and
// structures larger than 16 bytes (VARIANT, DECIMAL) are copied onto the stack.
struct SlotArg {
    enum Kind { Integer, Double, Float, Memory } kind = Integer;
    std::uintptr_t integer = 0; // Integer
    double real = 0;            // Double and Float
    const void* memory = nullptr; // Memory: the bytes to copy, a multiple of 8 long
    std::size_t size = 0;
};
// E_INVALIDARG when the arguments need more than 8 SSE registers or more than
// 32 stack words.
HRESULT CallSlotEx(void* obj, unsigned slot, const SlotArg* args, unsigned count);

// The type description of an interface through
// HKCR\Interface\{iid}\TypeLib (and its "Version"), for proxies and stubs.
HRESULT GetTypeInfoOfIID(REFIID riid, ITypeInfo** ppTInfo);

} // namespace kestrel
