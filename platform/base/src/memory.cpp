#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "kestrel/errors.h"
#include "winbase.h"

namespace kestrel {
namespace {

uintptr_t PageSize()
{
    static const uintptr_t size = uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
}

struct Range {
    uintptr_t end;
    DWORD protection;
};

// Protection of the pages set through these calls, as [start, end) ranges,
// and the regions VirtualAlloc made (start -> size).
struct Memory {
    std::mutex mutex;
    std::map<uintptr_t, Range> protections;
    std::map<uintptr_t, size_t> allocations;

    void Set(uintptr_t start, uintptr_t end, DWORD protection)
    {
        Clear(start, end);
        protections[start] = {end, protection};
    }

    void Clear(uintptr_t start, uintptr_t end)
    {
        auto it = protections.lower_bound(start);
        if (it != protections.begin()) {
            auto prev = std::prev(it);
            if (prev->second.end > start) {
                Range tail = prev->second;
                prev->second.end = start;
                if (tail.end > end)
                    protections[end] = tail;
            }
        }
        while (it != protections.end() && it->first < end) {
            if (it->second.end > end)
                protections[end] = it->second;
            it = protections.erase(it);
        }
    }

    bool Recorded(uintptr_t page, DWORD& protection)
    {
        auto it = protections.upper_bound(page);
        if (it == protections.begin())
            return false;
        --it;
        if (page >= it->second.end)
            return false;
        protection = it->second.protection;
        return true;
    }
};

Memory& State()
{
    static Memory* m = new Memory;
    return *m;
}

int ToPosix(DWORD protection)
{
    switch (protection & 0xFF) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
    }
}

bool ValidProtection(DWORD protection)
{
    DWORD base = protection & 0xFF;
    if (protection & ~DWORD(0x7FF))
        return false;
    if ((base & (base - 1)) != 0 || ToPosix(protection) < 0)
        return false;
    return !(base == PAGE_NOACCESS && (protection & PAGE_GUARD));
}

DWORD FromPermissions(const std::string& perms)
{
    bool r = perms.size() > 0 && perms[0] == 'r';
    bool w = perms.size() > 1 && perms[1] == 'w';
    bool x = perms.size() > 2 && perms[2] == 'x';
    if (x)
        return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w)
        return PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// What the system reports for a page; false if it is not mapped.
bool SystemProtection(uintptr_t page, DWORD& protection)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0;
        char perms[8] = {0};
        if (sscanf(line.c_str(), "%llx-%llx %7s", &start, &end, perms) != 3)
            continue;
        if (page >= start && page < end) {
            protection = FromPermissions(perms);
            return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace kestrel

using namespace kestrel;

extern "C" BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD protection, PDWORD oldProtection)
{
    if (!oldProtection) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (size == 0 || !ValidProtection(protection)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t page = PageSize();
    uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    Memory& m = State();
    std::lock_guard<std::mutex> lock(m.mutex);
    DWORD old;
    if (!m.Recorded(start, old) && !SystemProtection(start, old)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    if (mprotect(reinterpret_cast<void*>(start), end - start, ToPosix(protection)) != 0) {
        SetLastError(errno == ENOMEM ? DWORD(ERROR_INVALID_ADDRESS) : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    m.Set(start, end, protection);
    *oldProtection = old;
    return TRUE;
}

extern "C" LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection)
{
    if (size == 0 || !(type & (MEM_COMMIT | MEM_RESERVE)) || (type & ~DWORD(MEM_COMMIT | MEM_RESERVE)) ||
        !ValidProtection(protection)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t page = PageSize();
    Memory& m = State();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!(type & MEM_RESERVE) && address) {
        // Committing pages of a region reserved before.
        uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
        uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
        auto it = m.allocations.upper_bound(start);
        if (it == m.allocations.begin() || (--it, end > it->first + it->second)) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
        if (mprotect(reinterpret_cast<void*>(start), end - start, ToPosix(protection)) != 0) {
            FailWithErrno(errno);
            return nullptr;
        }
        m.Set(start, end, protection);
        return reinterpret_cast<void*>(start);
    }
    size_t length = (size + page - 1) & ~(page - 1);
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (address ? MAP_FIXED_NOREPLACE : 0);
    int prot = (type & MEM_COMMIT) ? ToPosix(protection) : PROT_NONE;
    void* where = address ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(page - 1)) : nullptr;
    void* p = mmap(where, length, prot, flags, -1, 0);
    if (p == MAP_FAILED || (where && p != where)) {
        if (p != MAP_FAILED)
            munmap(p, length);
        SetLastError(address ? DWORD(ERROR_INVALID_ADDRESS) : DWORD(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    m.allocations[start] = length;
    m.Set(start, start + length, (type & MEM_COMMIT) ? protection : PAGE_NOACCESS);
    return p;
}

extern "C" BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD type)
{
    bool release = type == MEM_RELEASE, decommit = type == MEM_DECOMMIT;
    if (!address || (!release && !decommit) || (release && size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t page = PageSize();
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    Memory& m = State();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.allocations.upper_bound(at);
    if (it == m.allocations.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    uintptr_t base = it->first, limit = it->first + it->second;
    if (at >= limit || (release && at != base)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    if (release) {
        munmap(reinterpret_cast<void*>(base), it->second);
        m.Clear(base, limit);
        m.allocations.erase(it);
        return TRUE;
    }
    uintptr_t start = at & ~(page - 1);
    uintptr_t end = size ? ((at + size + page - 1) & ~(page - 1)) : limit;
    if (end > limit) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    mprotect(reinterpret_cast<void*>(start), end - start, PROT_NONE);
    m.Set(start, end, PAGE_NOACCESS);
    return TRUE;
}
