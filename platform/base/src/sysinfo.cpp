// The version and processor of the system the programs believe they run on:
// fixed, so that what they send and show does not depend on the machine.
#include <unistd.h>

#include <cstring>

#include <windows.h>

namespace {

const char16_t kServicePack[] = u"Service Pack 1";

}  // namespace

KESTREL_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memcpy(info->szCSDVersion, kServicePack, sizeof(kServicePack));
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return TRUE;
}

KESTREL_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof(*info));
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? DWORD(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus < 1)
        cpus = 1;
    if (cpus > 64)
        cpus = 64;
    info->dwNumberOfProcessors = DWORD(cpus);
    info->dwActiveProcessorMask = cpus == 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << cpus) - 1;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

// The programs and the system are both 64-bit, so the native view is the same.
KESTREL_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }
