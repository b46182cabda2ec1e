#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/module.h"
#include "kestrel/paths.h"
#include "kestrel/state_root.h"
#include "kestrel/utf.h"
#include "module_internal.h"

namespace kestrel {
namespace {

constexpr uintptr_t kModuleBase = 0x00400000;
constexpr uintptr_t kModuleStep = 0x00010000;

struct Module {
    HMODULE handle = nullptr;
    link_map* map = nullptr;
    std::string path;        // as the loader knows it; empty for the main program
    std::string fullPath;    // absolute, for GetModuleFileName
    void* dl = nullptr;      // our dlopen reference, held while loadCount > 0
    unsigned loadCount = 0;  // LoadLibrary and counted GetModuleHandleEx calls
    bool attached = false;   // DllMain answered DLL_PROCESS_ATTACH; detach is owed
};

struct Table {
    std::mutex mutex;
    std::map<link_map*, std::shared_ptr<Module>> byMap;
    std::map<uintptr_t, std::shared_ptr<Module>> byHandle;
    uintptr_t nextSerial = 1;
};

Table& Modules()
{
    static Table* t = new Table;
    return *t;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The file names, lower case and in order of preference, a bare module name
// may stand for.
std::vector<std::string> Candidates(const std::string& name)
{
    std::string n = Lower(name);
    auto endsWith = [&](const char* suffix) {
        size_t k = strlen(suffix);
        return n.size() > k && n.compare(n.size() - k, k, suffix) == 0;
    };
    if (!n.empty() && n.back() == '.')
        return {n.substr(0, n.size() - 1)};
    if (endsWith(".dll")) {
        std::string stem = n.substr(0, n.size() - 4);
        return {n, "lib" + stem + ".so"};
    }
    if (endsWith(".exe"))
        return {n, n.substr(0, n.size() - 4)};
    if (n.find('.') == std::string::npos)
        return {n + ".dll", "lib" + n + ".so"};
    return {n};
}

link_map* MapOfHandle(void* dl)
{
    link_map* map = nullptr;
    if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

std::shared_ptr<Module> Lookup(HMODULE h)
{
    Table& t = Modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byHandle.find(reinterpret_cast<uintptr_t>(h));
    return it == t.byHandle.end() ? nullptr : it->second;
}

// The entry for a loaded object, made on first ask.
std::shared_ptr<Module> EntryFor(link_map* map)
{
    if (!map)
        return nullptr;
    bool main = map == MainProgramLinkMap();
    Table& t = Modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byMap.find(map);
    if (it != t.byMap.end())
        return it->second;
    auto m = std::make_shared<Module>();
    m->map = map;
    if (main) {
        m->handle = reinterpret_cast<HMODULE>(kModuleBase);
        m->fullPath = MainProgramPath();
    } else {
        uintptr_t value = kModuleBase + kModuleStep * t.nextSerial++;
        if (value > 0x7fff0000u) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        m->handle = reinterpret_cast<HMODULE>(value);
        m->path = map->l_name ? map->l_name : "";
        m->fullPath = RealPath(m->path);
    }
    t.byMap[map] = m;
    t.byHandle[reinterpret_cast<uintptr_t>(m->handle)] = m;
    return m;
}

void Forget(const std::shared_ptr<Module>& m)
{
    Table& t = Modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byMap.find(m->map);
    if (it != t.byMap.end() && it->second == m)
        t.byMap.erase(it);
    t.byHandle.erase(reinterpret_cast<uintptr_t>(m->handle));
}

// Adds one counted reference: the dlopen reference is taken outside the
// table lock (a module's initialisers may call back into these functions).
// True for the first one.
bool AddReference(const std::shared_ptr<Module>& m, void* dl)
{
    Table& t = Modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (m->loadCount++ == 0) {
        m->dl = dl;
        return true;
    }
    dlclose(dl);  // the loader counts once per dlopen; we hold one
    return false;
}

// Held around the entry-point calls and the loads and unloads they belong to,
// so that no thread gets a module whose DllMain has not finished. Recursive:
// a DllMain may load other modules.
std::recursive_mutex& LoaderLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// The module's own DllMain, not one of a dependency's.
PDLL_MAIN EntryPoint(const std::shared_ptr<Module>& m)
{
    if (!m->dl)
        return nullptr;
    void* sym = dlsym(m->dl, "DllMain");
    Dl_info info;
    link_map* owner = nullptr;
    if (!sym || !dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != m->map)
        return nullptr;
    return reinterpret_cast<PDLL_MAIN>(sym);
}

// Drops one counted reference; the last one unloads, and the entry goes
// unless the loader still maps the module for someone else.
void DropReference(const std::shared_ptr<Module>& m)
{
    void* dl = nullptr;
    {
        Table& t = Modules();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (m->loadCount == 0 || --m->loadCount > 0)
            return;
        dl = m->dl;
        m->dl = nullptr;
    }
    if (!dl)
        return;
    dlclose(dl);
    void* again = dlopen(m->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again && MapOfHandle(again) == m->map) {
        dlclose(again);
    } else {
        if (again)
            dlclose(again);
        Forget(m);
    }
}

DWORD LoadErrorFromDl(const std::string& path)
{
    const char* why = dlerror();
    std::string text = why ? why : "";
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return ERROR_MOD_NOT_FOUND;
    if (text.find("undefined symbol") != std::string::npos)
        return ERROR_PROC_NOT_FOUND;
    if (text.find("cannot open shared object") != std::string::npos)
        return ERROR_MOD_NOT_FOUND;  // a dependency is missing
    return ERROR_BAD_EXE_FORMAT;
}

int CollectObject(dl_phdr_info* info, size_t, void* data)
{
    auto* out = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name && info->dlpi_name[0])
        out->push_back(info->dlpi_name);
    return 0;
}

}  // namespace

link_map* MainProgramLinkMap()
{
    static link_map* main = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        link_map* map = MapOfHandle(self);
        return map;
    }();
    return main;
}

std::string MainProgramPath()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

link_map* LinkMapOfModule(HMODULE module)
{
    if (!module)
        return MainProgramLinkMap();
    auto m = Lookup(module);
    return m ? m->map : nullptr;
}

std::string ResolveModuleFile(const std::u16string& name)
{
    std::string path = PathFromWide(name);
    if (path.empty())
        return std::string();
    if (path.find('/') != std::string::npos)
        return path;
    std::string folder = ModuleFolder();
    std::vector<std::string> wanted = Candidates(path);
    std::vector<std::string> found(wanted.size());
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string lower = Lower(e->d_name);
            for (size_t i = 0; i < wanted.size(); ++i) {
                if (lower == wanted[i] && (found[i].empty() || e->d_name == wanted[i]))
                    found[i] = e->d_name;
            }
        }
        closedir(dir);
    }
    for (const std::string& f : found) {
        if (!f.empty())
            return folder + "/" + f;
    }
    return std::string();
}

std::string ResolveModulePath(std::u16string_view name) { return ResolveModuleFile(std::u16string(name)); }

std::string ModulePath(HMODULE module)
{
    if (!module)
        return MainProgramPath();
    auto m = Lookup(module);
    return m ? m->fullPath : std::string();
}

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return nullptr;
    auto m = EntryFor(map);
    return m ? m->handle : nullptr;
}

}  // namespace kestrel

using namespace kestrel;

extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE hFile, DWORD flags)
{
    if (!name || hFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = ResolveModuleFile(name);
    if (path.empty()) {
        SetLastError(*name ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The running program is loaded already and cannot be opened again; as on
    // Windows, loading it by its path gives its own handle.
    if (RealPath(path) == RealPath(MainProgramPath())) {
        auto main = EntryFor(MainProgramLinkMap());
        if (main)
            return main->handle;
    }
    std::lock_guard<std::recursive_mutex> loader(LoaderLock());
    dlerror();
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(LoadErrorFromDl(path));
        return nullptr;
    }
    auto m = EntryFor(MapOfHandle(dl));
    if (!m) {
        dlclose(dl);
        return nullptr;
    }
    if (AddReference(m, dl) && !m->attached) {
        if (PDLL_MAIN entry = EntryPoint(m)) {
            if (!entry(m->handle, DLL_PROCESS_ATTACH, nullptr)) {
                // As on Windows: the module is told to clean up and unloaded.
                entry(m->handle, DLL_PROCESS_DETACH, nullptr);
                DropReference(m);
                SetLastError(ERROR_DLL_INIT_FAILED);
                return nullptr;
            }
            m->attached = true;
        }
    }
    return m->handle;
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

extern "C" BOOL WINAPI FreeLibrary(HMODULE h)
{
    auto m = Lookup(h);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> loader(LoaderLock());
    bool last = false;
    {
        Table& t = Modules();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (m->loadCount == 0)
            return TRUE;  // loaded by the loader itself: nothing of ours to drop
        last = m->loadCount == 1;
    }
    // The module hears of its unload while it is still fully there.
    if (last && m->attached) {
        m->attached = false;
        if (PDLL_MAIN entry = EntryPoint(m))
            entry(m->handle, DLL_PROCESS_DETACH, nullptr);
    }
    // Still mapped afterwards (a dependency of something else, or loaded
    // elsewhere)? Then the entry stays; otherwise the handle dies with it.
    DropReference(m);
    return TRUE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE h, LPCSTR procName)
{
    link_map* map = LinkMapOfModule(h);
    if (!map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!procName || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // no exports by ordinal here
        return nullptr;
    }
    void* dl = map == MainProgramLinkMap() ? dlopen(nullptr, RTLD_NOW) : dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* sym = dlsym(dl, procName);
    // dlsym also searches the module's dependencies; Windows looks only at
    // the module's own exports.
    Dl_info info;
    link_map* owner = nullptr;
    if (sym && (!dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != map))
        sym = nullptr;
    dlclose(dl);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

static std::shared_ptr<Module> FindLoadedByName(LPCWSTR name)
{
    std::string path = PathFromWide(name);
    if (path.empty())
        return nullptr;
    std::string mainPath = MainProgramPath();
    if (path.find('/') != std::string::npos) {
        std::string real = RealPath(path);
        if (real == RealPath(mainPath))
            return EntryFor(MainProgramLinkMap());
        void* dl = dlopen(real.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!dl)
            return nullptr;
        auto m = EntryFor(MapOfHandle(dl));
        dlclose(dl);
        return m;
    }
    std::vector<std::string> wanted = Candidates(path);
    auto matches = [&](const std::string& file) {
        std::string base = Lower(BaseName(file));
        for (const auto& w : wanted)
            if (base == w)
                return true;
        return false;
    };
    if (matches(mainPath))
        return EntryFor(MainProgramLinkMap());
    std::vector<std::string> loaded;
    dl_iterate_phdr(CollectObject, &loaded);
    for (const std::string& file : loaded) {
        if (!matches(file))
            continue;
        void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!dl)
            continue;
        auto m = EntryFor(MapOfHandle(dl));
        dlclose(dl);
        if (m)
            return m;
    }
    return nullptr;
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR name)
{
    if (!name) {
        auto m = EntryFor(MainProgramLinkMap());
        return m ? m->handle : nullptr;
    }
    auto m = FindLoadedByName(name);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return m->handle;
}

extern "C" BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* out)
{
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = nullptr;
    const DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if ((flags & ~known) || ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) &&
                             (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Module> m;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        HMODULE h = ModuleFromAddress(name);
        m = h ? Lookup(h) : nullptr;
    } else if (!name) {
        m = EntryFor(MainProgramLinkMap());
    } else {
        m = FindLoadedByName(name);
    }
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    bool main = m->map == MainProgramLinkMap();
    if (!main && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        int mode = RTLD_NOW | RTLD_NOLOAD | ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) ? RTLD_NODELETE : 0);
        void* dl = dlopen(m->path.c_str(), mode);
        if (!dl) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
            dlclose(dl);  // pinned for good: no count to give back
        else
            AddReference(m, dl);
    }
    *out = m->handle;
    return TRUE;
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE h, LPWSTR buffer, DWORD size)
{
    std::string path = ModulePath(h);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string wide = ToUtf16(path);
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide.size() >= size) {
        // Truncated and terminated, as Windows does.
        memcpy(buffer, wide.data(), (size - 1) * sizeof(char16_t));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    buffer[wide.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(wide.size());
}
