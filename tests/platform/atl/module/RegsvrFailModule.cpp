// A module whose registration always fails, and that cannot unregister.
#include <objbase.h>

STDAPI DllRegisterServer() { return SELFREG_E_CLASS; }
