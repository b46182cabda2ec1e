// A module with an entry point: each call appends its reason (and whether the
// module's static initialisers had run) to the file KBASE_ENTRY_LOG names; the
// attach call answers FALSE while KBASE_ENTRY_REFUSE is set.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Initialised {
    bool done = true;
} g_initialised;

void Note(const char* what)
{
    const char* path = std::getenv("KBASE_ENTRY_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs(what, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    // The handle given is the one LoadLibrary hands out.
    HMODULE byAddress = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Note), &byAddress);
    if (byAddress != self)
        Note("?");
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        Note(g_initialised.done ? "A" : "a");
        return std::getenv("KBASE_ENTRY_REFUSE") ? FALSE : TRUE;
    case DLL_PROCESS_DETACH:
        Note("D");
        return TRUE;
    default:
        Note("T");
        return TRUE;
    }
}
