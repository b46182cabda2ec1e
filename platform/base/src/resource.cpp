#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/module.h"
#include "kestrel/resource_table.h"
#include "module_internal.h"
#include "winver.h"
#include "wstring_internal.h"

namespace kestrel {
namespace {

constexpr uintptr_t kResourceHandleBase = 0x20000000;
constexpr uintptr_t kResourceDataBase = 0x30000000;
constexpr size_t kMaxResources = 0x0FFFFFFF;

struct Resource {
    uint32_t typeId = 0;
    std::u16string typeName;
    uint32_t nameId = 0;
    std::u16string name;
    WORD language = 0;
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    link_map* owner = nullptr;
    bool live = true;
};

struct Registry {
    std::mutex mutex;
    std::vector<Resource> all;  // index = handle number; never reused
    std::map<link_map*, std::vector<size_t>> byModule;
    std::map<const void*, std::pair<link_map*, std::vector<size_t>>> byBlob;
};

Registry& Resources()
{
    static Registry* r = new Registry;
    return *r;
}

std::u16string NameAt(const unsigned char* base, uint32_t total, uint32_t offset)
{
    std::u16string out;
    if (offset == 0 || offset >= total || (offset & 1))
        return out;
    for (uint32_t i = offset; i + 1 < total; i += 2) {
        char16_t c = char16_t(base[i] | (base[i + 1] << 8));
        if (!c)
            break;
        out += c;
    }
    return out;
}

// Reads one blob; false when it is not a well-formed blob of ours.
bool ParseBlob(const unsigned char* p, size_t available, std::vector<Resource>& out, uint32_t& total)
{
    ResourceBlobHeader h;
    if (available < sizeof h)
        return false;
    memcpy(&h, p, sizeof h);
    if (h.magic != kResourceBlobMagic || h.version != kResourceBlobVersion || h.totalSize > available ||
        h.totalSize < sizeof h || h.count > (h.totalSize - sizeof h) / sizeof(ResourceBlobEntry))
        return false;
    total = h.totalSize;
    for (uint32_t i = 0; i < h.count; ++i) {
        ResourceBlobEntry e;
        memcpy(&e, p + sizeof h + i * sizeof e, sizeof e);
        if (e.dataOffset > total || e.dataSize > total - e.dataOffset)
            return false;
        Resource r;
        r.typeId = e.typeId;
        r.typeName = NameAt(p, total, e.typeNameOffset);
        r.nameId = e.nameId;
        r.name = NameAt(p, total, e.nameOffset);
        r.language = WORD(e.language);
        r.data = p + e.dataOffset;
        r.size = e.dataSize;
        out.push_back(std::move(r));
    }
    return true;
}

// Every blob in a ".kstres" section; the linker pads between them with zeros.
void ParseSection(const unsigned char* p, size_t size, std::vector<Resource>& out)
{
    size_t at = 0;
    while (at + sizeof(ResourceBlobHeader) <= size) {
        uint32_t total = 0;
        if (ParseBlob(p + at, size - at, out, total))
            at += (total + 7) & ~size_t(7);
        else
            at += 8;
    }
}

bool ReadAt(int fd, void* buf, size_t n, off_t at)
{
    return pread(fd, buf, n, at) == ssize_t(n);
}

// The ".kstres" section of an ELF file, read without loading it. Returns an
// error code, ERROR_SUCCESS when found.
DWORD ReadResourceSection(const std::string& path, std::vector<unsigned char>& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ERROR_FILE_NOT_FOUND;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    Elf64_Ehdr eh;
    if (!ReadAt(fd, &eh, sizeof eh, 0) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return ERROR_BAD_FORMAT;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), off_t(eh.e_shoff)))
        return ERROR_BAD_FORMAT;
    const Elf64_Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > (1u << 24))
        return ERROR_BAD_FORMAT;
    std::vector<char> names(strtab.sh_size + 1, 0);
    if (!ReadAt(fd, names.data(), strtab.sh_size, off_t(strtab.sh_offset)))
        return ERROR_BAD_FORMAT;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= strtab.sh_size || strcmp(&names[s.sh_name], kResourceSection) != 0)
            continue;
        if (s.sh_type == SHT_NOBITS || s.sh_size > (size_t(1) << 28))
            return ERROR_BAD_FORMAT;
        out.resize(s.sh_size);
        if (!ReadAt(fd, out.data(), out.size(), off_t(s.sh_offset)))
            return ERROR_BAD_FORMAT;
        return ERROR_SUCCESS;
    }
    return ERROR_RESOURCE_DATA_NOT_FOUND;
}

struct Key {
    bool byName = false;
    uint32_t id = 0;
    std::u16string name;
};

Key KeyOf(LPCWSTR value)
{
    Key k;
    if (IS_INTRESOURCE(value)) {
        k.id = LOWORD(reinterpret_cast<ULONG_PTR>(value));
        return k;
    }
    if (value[0] == u'#') {
        k.id = uint32_t(wcstoul(value + 1, nullptr, 10));
        return k;
    }
    k.byName = true;
    for (const char16_t* p = value; *p; ++p)
        k.name += (*p >= u'a' && *p <= u'z') ? char16_t(*p - 32) : *p;
    return k;
}

bool Matches(const Key& k, uint32_t id, const std::u16string& name)
{
    if (!k.byName)
        return name.empty() && id == k.id;
    if (name.size() != k.name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (FoldCase(name[i]) != FoldCase(k.name[i]))
            return false;
    return true;
}

// Resources are searched in a list (a module's, or one read from a file);
// language 0 with anyLanguage picks neutral, then US English, then any.
template <typename Get>
long long Choose(size_t count, Get get, const Key& type, const Key& name, WORD language, bool anyLanguage,
                 DWORD& error)
{
    bool typeSeen = false, nameSeen = false;
    long long best = -1;
    int bestRank = 99;
    for (size_t i = 0; i < count; ++i) {
        const Resource& r = get(i);
        if (!r.live || !Matches(type, r.typeId, r.typeName))
            continue;
        typeSeen = true;
        if (!Matches(name, r.nameId, r.name))
            continue;
        nameSeen = true;
        int rank;
        if (r.language == language)
            rank = 0;
        else if (!anyLanguage)
            continue;
        else if (r.language == 0)
            rank = 1;
        else if (r.language == 0x409)
            rank = 2;
        else
            rank = 3;
        if (rank < bestRank) {
            bestRank = rank;
            best = (long long)i;
        }
    }
    if (best < 0)
        error = !typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND
                : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                            : ERROR_RESOURCE_LANG_NOT_FOUND;
    return best;
}

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, bool anyLanguage)
{
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    link_map* map = LinkMapOfModule(module);
    if (!map) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Key typeKey = KeyOf(type), nameKey = KeyOf(name);
    Registry& reg = Resources();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.byModule.find(map);
    if (it == reg.byModule.end() || it->second.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const std::vector<size_t>& list = it->second;
    DWORD error = ERROR_SUCCESS;
    long long pick = Choose(
        list.size(), [&](size_t i) -> const Resource& { return reg.all[list[i]]; }, typeKey, nameKey, language,
        anyLanguage, error);
    if (pick < 0) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(kResourceHandleBase + list[size_t(pick)]);
}

bool Resolve(uintptr_t value, uintptr_t base, Resource& out)
{
    if (value < base || value - base >= kMaxResources)
        return false;
    size_t index = value - base;
    Registry& reg = Resources();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (index >= reg.all.size() || !reg.all[index].live)
        return false;
    out = reg.all[index];
    return true;
}

WORD ReadWord(const unsigned char* p) { return WORD(p[0] | (p[1] << 8)); }

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

struct VersionNode {
    size_t start = 0, end = 0;
    WORD valueLength = 0, type = 0;
    std::u16string key;
    size_t value = 0, children = 0;
};

bool ReadNode(const unsigned char* base, size_t limit, size_t at, VersionNode& n)
{
    if (at + 6 > limit)
        return false;
    WORD length = ReadWord(base + at);
    if (length < 6 || at + length > limit)
        return false;
    n.start = at;
    n.end = at + length;
    n.valueLength = ReadWord(base + at + 2);
    n.type = ReadWord(base + at + 4);
    n.key.clear();
    size_t p = at + 6;
    for (; p + 1 < n.end; p += 2) {
        char16_t c = char16_t(ReadWord(base + p));
        if (!c)
            break;
        n.key += c;
    }
    n.value = Align4(p + 2);
    size_t valueBytes = n.type == 1 ? size_t(n.valueLength) * 2 : n.valueLength;
    n.children = Align4(n.value + valueBytes);
    return n.value + valueBytes <= n.end || valueBytes == 0;
}

bool SameKey(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

}  // namespace

// A resource of a file or module name, copied out: from the loaded module when
// it is loaded, else read from the file without loading it (as a data file is
// on Windows, which also serves programs, whose code cannot be loaded twice).
// A null name takes the first resource of the type.
DWORD FileResource(LPCWSTR file, LPCWSTR type, LPCWSTR name, std::vector<unsigned char>& out)
{
    if (!file || !*file || !type)
        return ERROR_INVALID_PARAMETER;
    std::string path = ResolveModuleFile(file);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    const Key typeKey = KeyOf(type);
    const Key nameKey = name ? KeyOf(name) : Key{};
    auto wanted = [&](const Resource& r) {
        return r.live && Matches(typeKey, r.typeId, r.typeName) && (!name || Matches(nameKey, r.nameId, r.name));
    };

    link_map* map = nullptr;
    char resolved[PATH_MAX];
    std::string real = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    if (real == MainProgramPath()) {
        map = MainProgramLinkMap();
    } else if (void* dl = dlopen(real.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlinfo(dl, RTLD_DI_LINKMAP, &map);
        dlclose(dl);
    }
    if (map) {
        Registry& reg = Resources();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto it = reg.byModule.find(map);
        if (it == reg.byModule.end())
            return ERROR_RESOURCE_DATA_NOT_FOUND;
        for (size_t index : it->second) {
            const Resource& r = reg.all[index];
            if (wanted(r)) {
                out.assign(r.data, r.data + r.size);
                return ERROR_SUCCESS;
            }
        }
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    std::vector<unsigned char> section;
    DWORD error = ReadResourceSection(real, section);
    if (error != ERROR_SUCCESS)
        return error;
    std::vector<Resource> found;
    ParseSection(section.data(), section.size(), found);
    for (const Resource& r : found) {
        if (wanted(r)) {
            out.assign(r.data, r.data + r.size);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

}  // namespace kestrel

using namespace kestrel;

extern "C" void kestrel_RegisterResources(const void* blob)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!blob || !dladdr1(blob, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return;
    std::vector<Resource> parsed;
    uint32_t total = 0;
    ResourceBlobHeader h;
    memcpy(&h, blob, sizeof h);
    if (!ParseBlob(static_cast<const unsigned char*>(blob), h.totalSize, parsed, total))
        return;
    Registry& reg = Resources();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.byBlob.count(blob) || reg.all.size() + parsed.size() > kMaxResources)
        return;
    auto& record = reg.byBlob[blob];
    record.first = map;
    for (Resource& r : parsed) {
        r.owner = map;
        record.second.push_back(reg.all.size());
        reg.byModule[map].push_back(reg.all.size());
        reg.all.push_back(std::move(r));
    }
}

extern "C" void kestrel_UnregisterResources(const void* blob)
{
    Registry& reg = Resources();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.byBlob.find(blob);
    if (it == reg.byBlob.end())
        return;
    std::vector<size_t>& mine = it->second.second;
    for (size_t index : mine)
        reg.all[index].live = false;
    auto mod = reg.byModule.find(it->second.first);
    if (mod != reg.byModule.end()) {
        std::vector<size_t> kept;
        for (size_t index : mod->second)
            if (reg.all[index].live)
                kept.push_back(index);
        if (kept.empty())
            reg.byModule.erase(mod);
        else
            mod->second.swap(kept);
    }
    reg.byBlob.erase(it);
}

extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    return Find(module, type, name, 0, true);
}

extern "C" HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    return Find(module, type, name, language, language == 0);
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC res)
{
    Resource r;
    if (!Resolve(reinterpret_cast<uintptr_t>(res), kResourceHandleBase, r)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(res) - kResourceHandleBase + kResourceDataBase);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL data)
{
    Resource r;
    if (!Resolve(reinterpret_cast<uintptr_t>(data), kResourceDataBase, r))
        return nullptr;
    return const_cast<unsigned char*>(r.data);
}

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC res)
{
    Resource r;
    if (!Resolve(reinterpret_cast<uintptr_t>(res), kResourceHandleBase, r)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return r.size;
}

// Resources are part of the module image; there is nothing to free.
extern "C" BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

extern "C" int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max)
{
    if (!buffer || max < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HRSRC res = Find(instance, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), 0, true);
    Resource r;
    if (!res || !Resolve(reinterpret_cast<uintptr_t>(res), kResourceHandleBase, r)) {
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    // A block holds 16 strings, each a length word and that many characters.
    const unsigned char* p = r.data;
    const unsigned char* end = r.data + r.size;
    for (UINT i = 0; i < (id & 15); ++i) {
        if (p + 2 > end)
            break;
        p += 2 + size_t(ReadWord(p)) * 2;
    }
    size_t length = 0;
    if (p + 2 <= end) {
        length = ReadWord(p);
        p += 2;
        if (p + length * 2 > end)
            length = 0;
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(p);
    if (max == 0) {
        *reinterpret_cast<const char16_t**>(buffer) = length ? text : nullptr;
        return int(length);
    }
    size_t take = length < size_t(max - 1) ? length : size_t(max - 1);
    memcpy(buffer, text, take * sizeof(char16_t));
    buffer[take] = 0;
    return int(take);
}

extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    std::vector<unsigned char> data;
    DWORD error = FileResource(file, MAKEINTRESOURCEW(16), nullptr, data);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return DWORD(data.size());
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD length, LPVOID out)
{
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> data;
    DWORD error = FileResource(file, MAKEINTRESOURCEW(16), nullptr, data);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    memcpy(out, data.data(), data.size() < length ? data.size() : length);
    return TRUE;
}

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* out, PUINT length)
{
    if (!block || !subBlock || !out || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned char* base = static_cast<const unsigned char*>(block);
    size_t limit = ReadWord(base);
    VersionNode node;
    if (!ReadNode(base, limit, 0, node)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const char16_t* p = subBlock;
    while (*p) {
        while (*p == u'\\')
            ++p;
        if (!*p)
            break;
        std::u16string part;
        while (*p && *p != u'\\')
            part += *p++;
        bool found = false;
        VersionNode child;
        for (size_t at = node.children; at < node.end; at = Align4(child.end)) {
            if (!ReadNode(base, node.end, at, child))
                break;
            if (SameKey(child.key, part)) {
                found = true;
                break;
            }
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = child;
    }
    *out = const_cast<unsigned char*>(base + node.value);
    *length = node.valueLength;
    return TRUE;
}
