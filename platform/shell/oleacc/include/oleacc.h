// The accessibility library "OLEACC.DLL": a window hands an object to whoever
// asked with a window message by answering a reference number, which the asker
// turns back into the object. Programs bind these by name at run time; the
// typedefs serve GetProcAddress.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"

#ifndef KESTREL_OLEACC_API
#define KESTREL_OLEACC_API extern "C"
#endif

// A positive reference to the object's riid interface, to be answered to the
// message; a failure HRESULT (negative) when the object lacks the interface.
KESTREL_OLEACC_API LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN punk);
// The object behind a reference, once: the reference is spent by the call.
KESTREL_OLEACC_API HRESULT WINAPI ObjectFromLresult(LRESULT lResult, REFIID riid, WPARAM wParam, void** ppvObject);

typedef LRESULT(WINAPI* LPFNLRESULTFROMOBJECT)(REFIID riid, WPARAM wParam, LPUNKNOWN punk);
typedef HRESULT(WINAPI* LPFNOBJECTFROMLRESULT)(LRESULT lResult, REFIID riid, WPARAM wParam, void** ppvObject);
