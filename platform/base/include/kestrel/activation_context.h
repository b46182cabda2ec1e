// Activation contexts: made from a manifest (a file, or an RT_MANIFEST
// resource of a module), reference counted, and activated on a per-thread
// stack that must unwind in order. Nothing here changes which code a call
// reaches; the state is kept so that code and tests can see it balanced.
#pragma once

#include "windef.h"

#ifndef KESTREL_API
#ifdef __cplusplus
#define KESTREL_API extern "C"
#else
#define KESTREL_API extern
#endif
#endif

typedef struct tagACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;
typedef ACTCTXW ACTCTX;
typedef PACTCTXW PACTCTX;
typedef PCACTCTXW PCACTCTX;

#define ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID 0x00000001
#define ACTCTX_FLAG_LANGID_VALID 0x00000002
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020
#define ACTCTX_FLAG_SOURCE_IS_ASSEMBLYREF 0x00000040
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080

#define DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION 0x00000001

// Manifest resource ids.
#ifndef CREATEPROCESS_MANIFEST_RESOURCE_ID
#define CREATEPROCESS_MANIFEST_RESOURCE_ID MAKEINTRESOURCEW(1)
#define ISOLATIONAWARE_MANIFEST_RESOURCE_ID MAKEINTRESOURCEW(2)
#define ISOLATIONAWARE_NOSTATICIMPORT_MANIFEST_RESOURCE_ID MAKEINTRESOURCEW(3)
#endif

// CreateActCtx gives INVALID_HANDLE_VALUE and the error on failure:
// ERROR_INVALID_PARAMETER, a file or resource lookup error, or
// ERROR_SXS_CANT_GEN_ACTCTX for a manifest that is not one.
KESTREL_API HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx);
KESTREL_API void WINAPI AddRefActCtx(HANDLE hActCtx);
KESTREL_API void WINAPI ReleaseActCtx(HANDLE hActCtx);
// A NULL context may be activated too (it stands for "no context").
KESTREL_API BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
// Only the innermost activation of the calling thread may be deactivated
// (ERROR_SXS_EARLY_DEACTIVATION otherwise, unless forced, which unwinds to
// it); a cookie of another thread or none is ERROR_SXS_INVALID_DEACTIVATION.
// Cookie 0 is accepted and does nothing.
KESTREL_API BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);
// The innermost active context of the thread (with a reference the caller
// releases), or NULL.
KESTREL_API BOOL WINAPI GetCurrentActCtx(HANDLE* lphActCtx);
#define CreateActCtx CreateActCtxW

#ifdef __cplusplus
#include <string>
#include <vector>

namespace kestrel {

// What a context's manifest asks for.
struct ActCtxDependency {
    std::u16string name, version, processorArchitecture, language, publicKeyToken;
};
struct ActCtxManifest {
    std::u16string executionLevel;  // e.g. u"asInvoker"; empty when not requested
    bool uiAccess = false;
    std::vector<ActCtxDependency> dependencies;
};

// The calling thread's activation stack: its depth and its innermost context
// (no reference taken; NULL when empty or a NULL context is innermost).
std::size_t ActCtxDepth();
HANDLE CurrentActCtx();
// Contexts made and not yet released to their end, in the whole process.
std::size_t LiveActCtxCount();
// The manifest of a live context; false for anything else.
bool ActCtxManifestOf(HANDLE hActCtx, ActCtxManifest* out);

// The context the system keeps for a module from its manifest resource 2
// (what isolation-aware code activates), made at first ask and kept while
// the process runs; NULL when the module has no such manifest.
HANDLE ModuleActCtx(HMODULE module);

}  // namespace kestrel
#endif
