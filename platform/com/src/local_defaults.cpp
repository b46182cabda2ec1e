// Defaults for the local-server half of the runtime. Each definition is weak:
// the real one, linked into the same runtime, replaces it.
#include "com_util.h"
#include "kestrel/com_internal.h"

// Answers for a runtime with no local servers: class lookups clear their output and report the
// class as unregistered, registration is refused, and suspend and resume succeed with nothing to
// act on. No state is kept between calls.
#define KESTREL_WEAK __attribute__((weak))

KESTREL_WEAK HRESULT kestrel::FindRegisteredClassObject(REFCLSID, DWORD, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

KESTREL_WEAK HRESULT kestrel::GetLocalClassObject(REFCLSID, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

KESTREL_WEAK HRESULT kestrel::CreateLocalInstance(REFCLSID, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT HRESULT CoRegisterClassObject(REFCLSID, LPUNKNOWN, DWORD, DWORD,
                                                                       LPDWORD lpdwRegister)
{
    // Zero goes with the failure: the caller never holds a cookie that looks usable.
    if (lpdwRegister)
        *lpdwRegister = 0;
    return E_NOTIMPL;
}

// No registration succeeds here, so no cookie can be a known one.
EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT HRESULT CoRevokeClassObject(DWORD) { return CO_E_OBJNOTREG; }
EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT HRESULT CoResumeClassObjects(void) { return S_OK; }
EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT HRESULT CoSuspendClassObjects(void) { return S_OK; }
// Fixed answers, not a count: two calls in a row both return 1.
EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT ULONG CoAddRefServerProcess(void) { return 1; }
EXTERN_C KESTREL_WEAK KESTREL_COM_EXPORT ULONG CoReleaseServerProcess(void) { return 0; }
