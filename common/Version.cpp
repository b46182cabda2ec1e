// The browser version, the functions bound by name and the module version.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Utilities.h"

#include <winver.h>

namespace {

// Per-thread versions set by outside hosts; written rarely, read from every
// browser thread.
std::mutex g_threadVersionsLock;
std::map<DWORD, double> g_threadVersions;

std::once_flag g_hostVersionOnce;
// Written only inside the call_once in GetHostIEVersion and read after it, so it needs no lock.
double g_hostVersion = 0;

// 0 not asked yet, 1 yes, 2 no.
std::atomic<unsigned char> g_protectedMode{0};

const double kVersionOfIndex[] = {4.0, 5.0, 5.5, 6.0, 7.0, 8.0, 9.0, 10.0};

// The fixed version block of a file, read into block.
const VS_FIXEDFILEINFO* ReadFixedVersion(LPCWSTR fileName, std::vector<BYTE>& block)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(fileName, &handle);
    if (size == 0)
        return nullptr;
    // The returned pointer points into block, so the caller must keep block alive and unchanged
    // while using it.
    block.assign(size, 0);
    if (!GetFileVersionInfoW(fileName, handle, size, block.data()))
        return nullptr;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len) || !fixed ||
        len < sizeof(VS_FIXEDFILEINFO))
        return nullptr;
    return fixed;
}

// The file of a module, or empty.
std::u16string ModuleFile(HMODULE module)
{
    WCHAR path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A return of MAX_PATH means the path was cut, so it counts as no file instead of naming a
    // wrong one.
    if (n == 0 || n >= MAX_PATH)
        return std::u16string();
    return std::u16string(path, n);
}

template <typename Fn>
Fn BoundFunction(LPCWSTR moduleName, LPCSTR functionName)
{
    // GetModuleHandleW adds no reference, so the function pointer is good only while something
    // else keeps the module loaded; the callers here use it at once.
    HMODULE module = GetModuleHandleW(moduleName);
    return module ? reinterpret_cast<Fn>(GetProcAddress(module, functionName)) : nullptr;
}

}  // namespace

double GetProductVersionNumber(LPCWSTR fileName)
{
    if (!fileName || !*fileName)
        return 0;
    std::vector<BYTE> block;
    const VS_FIXEDFILEINFO* fixed = ReadFixedVersion(fileName, block);
    if (!fixed)
        return 0;
    // The digits of the minor word become the fraction: 50 goes to 5 and then 0.5, so 5.50 gives
    // 5.5, while 16 goes to 1.6 and then 0.16. Minor 5 and minor 50 therefore give the same
    // number; 0 skips the loop.
    double minor = LOWORD(fixed->dwProductVersionMS);
    while (minor >= 1)
        minor /= 10;
    return HIWORD(fixed->dwProductVersionMS) + minor;
}

double GetHostIEVersion()
{
    {
        // The thread's own entry wins over the host's version. The lock ends with this block, so
        // the host's file is not read while other threads wait for the map.
        std::lock_guard<std::mutex> lock(g_threadVersionsLock);
        auto it = g_threadVersions.find(GetCurrentThreadId());
        if (it != g_threadVersions.end())
            return it->second;
    }
    // One thread reads the host's file while others wait here. A failure to read the version
    // leaves 0, is not tried again and makes the three IsIE tests false.
    std::call_once(g_hostVersionOnce, [] {
        std::u16string host = ModuleFile(NULL);
        if (!host.empty())
            g_hostVersion = GetProductVersionNumber(host.c_str());
    });
    return g_hostVersion;
}

BOOL IsIE8OrLater() { return GetHostIEVersion() >= 8.0; }
BOOL IsIE7OrLater() { return GetHostIEVersion() >= 7.0; }
BOOL IsIE55OrLater() { return GetHostIEVersion() >= 5.5; }

void SetEmulatedIEVersion(int index)
{
    if (index < 0 || index >= int(_countof(kVersionOfIndex)))
        return;
    std::lock_guard<std::mutex> lock(g_threadVersionsLock);
    g_threadVersions[GetCurrentThreadId()] = kVersionOfIndex[index];
}

BOOL IsProtectedModeProcess()
{
    unsigned char answer = g_protectedMode.load();
    if (answer == 0) {
        // Two threads at once may both ask; they get the same answer.
        typedef HRESULT(WINAPI * IsProtectedFn)(BOOL*);
        BOOL result = FALSE;
        IsProtectedFn fn = BoundFunction<IsProtectedFn>(u"ieframe.dll", "IEIsProtectedModeProcess");
        // A missing module, a missing function, a failed call and a plain no all store 2, so later
        // calls find an answer and do not ask again.
        answer = (fn && SUCCEEDED(fn(&result)) && result) ? 1 : 2;
        g_protectedMode.store(answer);
    }
    return answer == 1;
}

HRESULT CallIEShowSaveFileDialog(HWND hwnd, LPCWSTR initialFileName, LPCWSTR initialDir, LPCWSTR filter,
                                 LPCWSTR defExt, DWORD filterIndex, DWORD flags, LPWSTR* destinationFilePath,
                                 HANDLE* state)
{
    typedef HRESULT(WINAPI * Fn)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD, DWORD, LPWSTR*, HANDLE*);
    Fn fn = BoundFunction<Fn>(u"ieframe.dll", "IEShowSaveFileDialog");
    if (!fn)
        return E_NOTIMPL;
    return fn(hwnd, initialFileName, initialDir, filter, defExt, filterIndex, flags, destinationFilePath, state);
}

HRESULT CallIESaveFile(HANDLE state, LPCWSTR sourceFile)
{
    typedef HRESULT(WINAPI * Fn)(HANDLE, LPCWSTR);
    Fn fn = BoundFunction<Fn>(u"ieframe.dll", "IESaveFile");
    return fn ? fn(state, sourceFile) : E_NOTIMPL;
}

HRESULT CallIECancelSaveFile(HANDLE state)
{
    typedef HRESULT(WINAPI * Fn)(HANDLE);
    Fn fn = BoundFunction<Fn>(u"ieframe.dll", "IECancelSaveFile");
    return fn ? fn(state) : E_NOTIMPL;
}

HRESULT CallSHGetKnownFolderPath(const GUID& folderId, DWORD flags, HANDLE token, PWSTR* path)
{
    typedef HRESULT(WINAPI * Fn)(const GUID&, DWORD, HANDLE, PWSTR*);
    Fn fn = BoundFunction<Fn>(u"shell32.dll", "SHGetKnownFolderPath");
    return fn ? fn(folderId, flags, token, path) : E_NOTIMPL;
}

namespace {

CString TrimmedVersion(CString text)
{
    while (text.GetLength() >= 3 && text.Right(2) == u".0")
        text.Truncate(text.GetLength() - 2);
    // Also the text of a module without a version becomes ".0".
    if (text.Find(u'.') < 0)
        text += u".0";
    return text;
}

}  // namespace

CString FormatModuleVersion(DWORD productVersionMS, DWORD productVersionLS)
{
    CString text;
    text.Format(u"%d.%d.%d.%d", HIWORD(productVersionMS), LOWORD(productVersionMS), HIWORD(productVersionLS),
                LOWORD(productVersionLS));
    return TrimmedVersion(text);
}

CString GetModuleVersionString(HMODULE module)
{
    std::u16string file = ModuleFile(module);
    std::vector<BYTE> block;
    const VS_FIXEDFILEINFO* fixed = file.empty() ? nullptr : ReadFixedVersion(file.c_str(), block);
    // An empty text skips the trimming loop and gets .0, the answer for a module without a usable
    // file name or version block.
    if (!fixed)
        return TrimmedVersion(CString());
    return FormatModuleVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
}
