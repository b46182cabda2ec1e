// regsvr [/u] [/s] MODULE: loads a module and calls its DllRegisterServer
// (DllUnregisterServer with /u). /s prints nothing. Exit codes: 0 done,
// 1 bad arguments, 3 the module did not load, 4 no such entry point, 5 the
// entry point failed.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "kestrel/registrar.h"
#include "kestrel/utf.h"

namespace {

bool IsOption(const char* arg, char letter)
{
    return (arg[0] == '/' || arg[0] == '-') && (arg[1] == letter || arg[1] == letter - 'a' + 'A') && arg[2] == 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: regsvr [/u] [/s] MODULE\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], 'u'))
            unregister = true;
        else if (IsOption(argv[i], 's'))
            silent = true;
        else if ((argv[i][0] == '/' || argv[i][0] == '-') && argv[i][1] != 0 && argv[i][2] == 0)
            return Usage();  // an unknown option (a module path is longer)
        else if (!module)
            module = argv[i];
        else
            return Usage();
    }
    if (!module)
        return Usage();

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::u16string name = kestrel::ToUtf16(module);
    HMODULE h = ::LoadLibraryW(name.c_str());
    if (!h) {
        DWORD err = ::GetLastError();
        if (!silent)
            std::fprintf(stderr, "The module \"%s\" failed to load (error %lu).\n", module,
                         static_cast<unsigned long>(err));
        return 3;
    }
    typedef HRESULT(STDAPICALLTYPE * EntryPoint)();
    EntryPoint call = reinterpret_cast<EntryPoint>(::GetProcAddress(h, entry));
    if (!call) {
        if (!silent)
            std::fprintf(stderr, "The module \"%s\" was loaded but the entry point %s was not found.\n", module,
                         entry);
        ::FreeLibrary(h);
        return 4;
    }

    // Registration may load type libraries and create objects.
    HRESULT hrInit = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr = call();
    std::string detail = kestrel::RegistrarLastError();
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    ::FreeLibrary(h);

    if (FAILED(hr)) {
        if (!silent) {
            std::fprintf(stderr, "The call to %s in \"%s\" failed with error code 0x%08X.\n", entry, module,
                         static_cast<unsigned>(hr));
            if (!detail.empty())
                std::fprintf(stderr, "%s\n", detail.c_str());
        }
        return 5;
    }
    if (!silent)
        std::printf("%s in \"%s\" succeeded.\n", entry, module);
    return 0;
}
