// The main job until the browser host stands: registers KestrelAgent into a
// fresh platform state root, writes a setting through it the way the
// in-browser modules do, and reads it back from a second process.
#include <objbase.h>
#include <windows.h>

#include <kestrel/state_root.h>
#include <kestrel/utf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SettingsStore.h"

namespace {

std::string BinFolder()
{
    WCHAR path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string self = kestrel::ToUtf8(std::u16string(path, n));
    return self.substr(0, self.rfind('/'));
}

// Runs a program of the bin folder with its output on ours; returns its exit code.
DWORD RunProgram(const std::string& commandLine)
{
    std::u16string line = kestrel::ToUtf16(commandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start %s (error %u)\n", commandLine.c_str(), ::GetLastError());
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

int ReadBack(const char* section, const char* name)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
        std::u16string value = store.GetString(kestrel::ToUtf16(section).c_str(), kestrel::ToUtf16(name).c_str());
        std::printf("   process %u read %s|%s = \"%s\" through KestrelAgent\n", ::GetCurrentProcessId(), section, name,
                    kestrel::ToUtf8(value).c_str());
    }
    ::CoUninitialize();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--read")
        return ReadBack(argv[2], argv[3]);

    char root[] = "/tmp/kestrel-demo-XXXXXX";
    if (!mkdtemp(root)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("KESTREL_PLATFORM_ROOT", root, 1);
    const std::string bin = BinFolder();
    std::printf("Kestrel settings road\n\n1. fresh platform state root: %s\n", kestrel::StateRoot().c_str());

    std::printf("2. registering KestrelAgent: %s/KestrelAgent /RegServer\n", bin.c_str());
    if (RunProgram("\"" + bin + "/KestrelAgent\" /RegServer") != 0)
        return 1;
    std::fflush(stdout);
    RunProgram("\"" + bin + "/reg\" query HKCR\\CLSID\\{E4F1E3E2-7B75-4AFB-AD12-A4D821983377} /s");

    std::printf("\n3. process %u writes Options|Test = \"x\" (COM starts KestrelAgent on this first request)\n",
                ::GetCurrentProcessId());
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
        store.SetString(u"x", u"Options", u"Test");
        store.SetInt(2, u"Options", u"UILocation");
    }
    ::CoUninitialize();
    std::printf("   the registry now holds:\n");
    std::fflush(stdout);
    RunProgram("\"" + bin + "/reg\" query HKCU\\Software\\Osprey\\Kestrel\\v5\\Options");

    std::printf("\n4. a second process, with an empty cache, asks the broker:\n");
    std::fflush(stdout);
    RunProgram("\"" + bin + "/kestrel-demo\" --read Options Test");
    RunProgram("\"" + bin + "/kestrel-demo\" --read Options UILocation");

    std::printf("\nKestrelAgent ends by itself about 6 seconds after its last object was released.\n");
    return 0;
}
