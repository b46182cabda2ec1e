// A stand-in for the shell's module: the known-folder lookup.
#include <windows.h>
#include <guiddef.h>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
WCHAR g_folder[] = u"/home/user/Downloads";
}

// Knows one folder: the one whose first field is 0x374DE290.
STANDIN_EXPORT HRESULT WINAPI SHGetKnownFolderPath(const GUID& id, DWORD flags, HANDLE token, PWSTR* path)
{
    if (!path)
        return E_INVALIDARG;
    *path = nullptr;
    if (id.Data1 != 0x374DE290 || flags != 0 || token)
        return E_INVALIDARG;
    *path = g_folder;
    return S_OK;
}
