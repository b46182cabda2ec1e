// A host program for the module tests: loads the module given and reports.
// Copied under other names, it shows how the module judges its host.
// Prints "loaded" (and "gannet=N" when the module is the probe build) and
// exits 0, or prints "refused N" with the load error and exits 3.
#include <windows.h>

#include <cstdio>

#include "kestrel/utf.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    HMODULE module = ::LoadLibraryW(kestrel::ToUtf16(argv[1]).c_str());
    if (!module) {
        std::printf("refused %lu\n", static_cast<unsigned long>(::GetLastError()));
        return 3;
    }
    std::printf("loaded\n");
    typedef BYTE (*Probe)();
    if (Probe gannet = reinterpret_cast<Probe>(::GetProcAddress(module, "KstProbeHostedInGannet")))
        std::printf("gannet=%d\n", int(gannet()));
    ::FreeLibrary(module);
    return 0;
}
