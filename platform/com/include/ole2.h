// OLE on top of the component object library.
#pragma once

#include "objbase.h"
#include "oleauto.h"

// An apartment-threaded CoInitializeEx with its own count.
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize(void);
