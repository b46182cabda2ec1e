// Kernel calls: errors, handles, synchronisation, threads, time, modules,
// processes, environment, memory, files, resources and code-page conversion.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "kestrel/wcrt.h"

#ifndef KESTREL_API
#ifdef __cplusplus
#define KESTREL_API extern "C"
#else
#define KESTREL_API extern
#endif
#endif

// ---------------------------------------------------------------------------
// Structures

typedef UINT* PUINT;
typedef UINT* LPUINT;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        PVOID Pointer;
    };
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// Same size and field names as on Windows. LockCount is the lock word and
// OwningThread holds the owner's thread id.
typedef struct _RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW, STARTUPINFO, *LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;
// Windows declares FARPROC as returning INT_PTR; void(*)() is the one type
// GCC lets callers cast to any function type without -Wcast-function-type.
typedef void(WINAPI* FARPROC)();

// ---------------------------------------------------------------------------
// Constants

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)

#define DEBUG_PROCESS 0x00000001
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000
#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100

#define EVENT_ALL_ACCESS 0x1F0003
#define SYNCHRONIZE 0x00100000L
#define CREATE_EVENT_MANUAL_RESET 0x00000001
#define CREATE_EVENT_INITIAL_SET 0x00000002

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
#define PAGE_GUARD 0x100
#define PAGE_NOCACHE 0x200
#define PAGE_WRITECOMBINE 0x400
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define MEM_FREE 0x00010000
#define MEM_PRIVATE 0x00020000

#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define ZeroMemory(dest, length) memset((dest), 0, (length))
#define FillMemory(dest, length, fill) memset((dest), (fill), (length))
#define CopyMemory(dest, source, length) memcpy((dest), (source), (length))
#define MoveMemory(dest, source, length) memmove((dest), (source), (length))
#ifndef ARRAYSIZE
#define ARRAYSIZE(array) _countof(array)
#endif

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Resource types. Numeric ones are MAKEINTRESOURCE values; custom types such
// as u"REGISTRY" and u"TYPELIB" are found by name.
#ifndef RT_CURSOR
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEW(17)
#define RT_PLUGPLAY MAKEINTRESOURCEW(19)
#define RT_VXD MAKEINTRESOURCEW(20)
#define RT_ANICURSOR MAKEINTRESOURCEW(21)
#define RT_ANIICON MAKEINTRESOURCEW(22)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)
#endif

#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01

// The user's language: the environment variable KESTREL_USER_LANGID (hex with
// 0x, else decimal) when it holds a valid id, else English (United States).
// The locale id is the language id with the default sort order.
KESTREL_API LANGID WINAPI GetUserDefaultLangID(void);
KESTREL_API LCID WINAPI GetUserDefaultLCID(void);

// ---------------------------------------------------------------------------
// Errors

KESTREL_API DWORD WINAPI GetLastError(void);
KESTREL_API void WINAPI SetLastError(DWORD dwErrCode);

// ---------------------------------------------------------------------------
// Handles and waiting

KESTREL_API BOOL WINAPI CloseHandle(HANDLE hObject);
// Names are kept per process: a second CreateEvent of the same name opens the
// first event and reports ERROR_ALREADY_EXISTS.
KESTREL_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                       BOOL bInitialState, LPCWSTR lpName);
KESTREL_API HANDLE WINAPI CreateEventExW(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCWSTR lpName,
                                         DWORD dwFlags, DWORD dwDesiredAccess);
KESTREL_API HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
KESTREL_API BOOL WINAPI SetEvent(HANDLE hEvent);
KESTREL_API BOOL WINAPI ResetEvent(HANDLE hEvent);
KESTREL_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
KESTREL_API DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
KESTREL_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                DWORD dwMilliseconds);
KESTREL_API DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                  DWORD dwMilliseconds, BOOL bAlertable);
#define CreateEvent CreateEventW
#define CreateEventEx CreateEventExW
#define OpenEvent OpenEventW

// ---------------------------------------------------------------------------
// Critical sections and interlocked operations

KESTREL_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KESTREL_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                              DWORD dwSpinCount);
KESTREL_API BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount,
                                                    DWORD Flags);
KESTREL_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KESTREL_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KESTREL_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KESTREL_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Full barriers, results as on Windows: Increment/Decrement return the new
// value, Exchange/CompareExchange/ExchangeAdd the old one.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline ULONG InterlockedIncrement(ULONG volatile* p) { return __atomic_add_fetch(p, 1u, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedDecrement(ULONG volatile* p) { return __atomic_sub_fetch(p, 1u, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedExchange(ULONG volatile* p, ULONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedExchangeAdd(ULONG volatile* p, ULONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedCompareExchange(ULONG volatile* p, ULONG exchange, ULONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedExchange64(LONGLONG volatile* p, LONGLONG v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* p, LONGLONG v)
{
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* p, LONGLONG exchange, LONGLONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// ---------------------------------------------------------------------------
// Threads and thread-local storage

KESTREL_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                       LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                       DWORD dwCreationFlags, LPDWORD lpThreadId);
KESTREL_API UINT_PTR _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                                     void* arglist, unsigned initflag, unsigned* thrdaddr);
KESTREL_API void _endthreadex(unsigned retval);
KESTREL_API void WINAPI ExitThread(DWORD dwExitCode);
KESTREL_API DWORD WINAPI ResumeThread(HANDLE hThread);
KESTREL_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
KESTREL_API HANDLE WINAPI GetCurrentThread(void);
KESTREL_API DWORD WINAPI GetCurrentThreadId(void);
KESTREL_API HANDLE WINAPI GetCurrentProcess(void);
KESTREL_API DWORD WINAPI GetCurrentProcessId(void);
KESTREL_API DWORD WINAPI GetThreadId(HANDLE Thread);
KESTREL_API DWORD WINAPI GetProcessId(HANDLE Process);

KESTREL_API DWORD WINAPI TlsAlloc(void);
KESTREL_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
KESTREL_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
KESTREL_API BOOL WINAPI TlsFree(DWORD dwTlsIndex);

// ---------------------------------------------------------------------------
// Arithmetic

// number * numerator / denominator with a 64-bit product, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit.
KESTREL_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// ---------------------------------------------------------------------------
// Time

KESTREL_API void WINAPI Sleep(DWORD dwMilliseconds);
KESTREL_API DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
KESTREL_API DWORD WINAPI GetTickCount(void);
KESTREL_API ULONGLONG WINAPI GetTickCount64(void);
// The counter runs at 10 MHz, as on current Windows.
KESTREL_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
KESTREL_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
KESTREL_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
KESTREL_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
KESTREL_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
KESTREL_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
KESTREL_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);

// ---------------------------------------------------------------------------
// Modules
//
// A bare name (no '/' or '\') is looked up, ignoring case, in the module
// folder (kestrel::ModuleFolder()). "x.dll" (or "x" with no extension) is the
// file "x.dll" if there is one, else "libx.so"; any other name is the file of
// that name. A name with a folder in it loads that path. HMODULE values come
// from a table, are reference counted by LoadLibrary/FreeLibrary, and any
// shared object the dynamic loader already holds gets an entry when first
// asked for. GetModuleHandle(NULL) is the main program.
//
// A module exporting DllMain has it called with DLL_PROCESS_ATTACH by the
// LoadLibrary that first loads it (FALSE fails that load with
// ERROR_DLL_INIT_FAILED, after a DLL_PROCESS_DETACH call) and with
// DLL_PROCESS_DETACH by the FreeLibrary that drops the last reference. The
// calls are serialised by one process-wide loader lock.

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
typedef BOOL(WINAPI* PDLL_MAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

KESTREL_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
KESTREL_API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
KESTREL_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
KESTREL_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
KESTREL_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
KESTREL_API BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
KESTREL_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetModuleHandle GetModuleHandleW
#define GetModuleHandleEx GetModuleHandleExW
#define GetModuleFileName GetModuleFileNameW

// ---------------------------------------------------------------------------
// Processes and environment

KESTREL_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                       LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                       LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                       DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                       LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
KESTREL_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
KESTREL_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
KESTREL_API void WINAPI ExitProcess(UINT uExitCode);
KESTREL_API LPWSTR WINAPI GetCommandLineW(void);
// The array is one LocalAlloc block; free it with LocalFree.
KESTREL_API LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
KESTREL_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
KESTREL_API BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
// A folder under the state root, ending in '/'.
KESTREL_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
KESTREL_API DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
KESTREL_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
KESTREL_API HLOCAL WINAPI LocalFree(HLOCAL hMem);
#define CreateProcess CreateProcessW
#define GetCommandLine GetCommandLineW
#define GetEnvironmentVariable GetEnvironmentVariableW
#define SetEnvironmentVariable SetEnvironmentVariableW
#define GetTempPath GetTempPathW
#define GetCurrentDirectory GetCurrentDirectoryW

// ---------------------------------------------------------------------------
// Memory

// The old protection is that of the first page: as last set through these
// calls, else what the system reports for the page.
KESTREL_API BOOL WINAPI VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect);
KESTREL_API LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
KESTREL_API BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// ---------------------------------------------------------------------------
// Files (paths are the Linux path in UTF-16; '\' is taken as '/')

KESTREL_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                      DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
KESTREL_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                 LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
KESTREL_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                  LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
KESTREL_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
KESTREL_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
KESTREL_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                        DWORD dwMoveMethod);
KESTREL_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                         PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
KESTREL_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
KESTREL_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
KESTREL_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
#define CreateFile CreateFileW
#define DeleteFile DeleteFileW
#define GetFileAttributes GetFileAttributesW
#define CreateDirectory CreateDirectoryW

// Listing a folder: the last part of the name may hold '*' and '?', matched
// without regard to case. Entries come in name order, "." and ".." included
// as a folder's listing has them; ftLastWriteTime is the only time given.
typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

KESTREL_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
KESTREL_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
KESTREL_API BOOL WINAPI FindClose(HANDLE hFindFile);
#define WIN32_FIND_DATA WIN32_FIND_DATAW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW

// ---------------------------------------------------------------------------
// Resources compiled into a module (see kestrel/resource_table.h)

KESTREL_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
KESTREL_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
KESTREL_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
KESTREL_API LPVOID WINAPI LockResource(HGLOBAL hResData);
KESTREL_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
KESTREL_API BOOL WINAPI FreeResource(HGLOBAL hResData);
// cchBufferMax 0: *(LPWSTR*)lpBuffer receives a read-only pointer to the
// string in the resource (not terminated); the result is its length.
KESTREL_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define LoadString LoadStringW

// ---------------------------------------------------------------------------
// Code pages. CP_ACP and CP_THREAD_ACP are fixed to 1252 and CP_OEMCP to 437,
// so results are the same on every machine. Characters 1252 cannot hold
// become the default character ('?'); there is no best-fit mapping.

KESTREL_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                           LPWSTR lpWideCharStr, int cchWideChar);
KESTREL_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                           LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                           LPBOOL lpUsedDefaultChar);
KESTREL_API UINT WINAPI GetACP(void);
KESTREL_API UINT WINAPI GetOEMCP(void);

// ---------------------------------------------------------------------------
// Strings

KESTREL_API int WINAPI lstrlenW(LPCWSTR lpString);
KESTREL_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
// Ordinal comparisons (lstrcmpiW folds case over the whole basic plane);
// results are -1, 0 or 1, and a null string sorts first.
KESTREL_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
KESTREL_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
// Formats into at most 1024 characters, terminator included.
KESTREL_API int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
KESTREL_API int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arglist);
#define lstrlen lstrlenW
#define lstrcpyn lstrcpynW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW

// ---------------------------------------------------------------------------
// System information
//
// The stand-in reports one fixed system on every machine: Windows 7 with
// service pack 1 (6.1.7601), a workstation, on a 64-bit processor.

typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_AMD_X8664 8664

typedef OSVERSIONINFOW OSVERSIONINFO;
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;
typedef LPOSVERSIONINFOW LPOSVERSIONINFO;

// The size field must be that of one of the two structures, else
// ERROR_INSUFFICIENT_BUFFER.
KESTREL_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
#define GetVersionEx GetVersionExW
KESTREL_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
KESTREL_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

#include "kestrel/activation_context.h"
