// Activation contexts: a table of reference-counted contexts made from
// manifests, and one activation stack per thread.
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/activation_context.h"
#include "kestrel/module.h"
#include "kestrel/paths.h"
#include "kestrel/utf.h"
#include "winbase.h"

#ifndef ERROR_SXS_CANT_GEN_ACTCTX
#define ERROR_SXS_CANT_GEN_ACTCTX 14001L
#endif
#ifndef ERROR_SXS_EARLY_DEACTIVATION
#define ERROR_SXS_EARLY_DEACTIVATION 14084L
#endif
#ifndef ERROR_SXS_INVALID_DEACTIVATION
#define ERROR_SXS_INVALID_DEACTIVATION 14085L
#endif

namespace kestrel {
namespace {

// Context handles are small numbers of their own, apart from kernel handles
// (CloseHandle does not apply to them) and within 32 bits.
constexpr std::uintptr_t kHandleBase = 0x0AC70000;

struct Context {
    ActCtxManifest manifest;
    long refs = 1;
};

struct Table {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<Context>> live;
    std::uintptr_t next = kHandleBase + 4;
    std::map<std::string, HANDLE> modules;  // module path -> its resource-2 context
};

Table& Contexts()
{
    static Table* t = new Table;  // used by threads that end after exit starts
    return *t;
}

struct Frame {
    ULONG_PTR cookie;
    HANDLE context;
};
thread_local std::vector<Frame> t_stack;
std::atomic<ULONG_PTR> g_nextCookie{0x1000};

std::uintptr_t Key(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

std::shared_ptr<Context> Find(HANDLE h)
{
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(Key(h));
    return it == t.live.end() ? nullptr : it->second;
}

void AddRef(HANDLE h)
{
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(Key(h));
    if (it != t.live.end())
        ++it->second->refs;
}

void Release(HANDLE h)
{
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(Key(h));
    if (it != t.live.end() && --it->second->refs <= 0)
        t.live.erase(it);
}

// ------------------------------------------------------------ manifests

struct Tag {
    std::string name;  // local name, without a namespace prefix
    bool closing = false;
    bool empty = false;
    std::map<std::string, std::string> attributes;
};

// Reads the element tags of an XML text; false when it is not well formed
// enough to be read (an unterminated tag, a bad attribute).
bool ReadTags(const std::string& text, std::vector<Tag>* out)
{
    std::size_t i = 0, n = text.size();
    while (true) {
        std::size_t lt = text.find('<', i);
        if (lt == std::string::npos)
            return true;
        if (text.compare(lt, 4, "<!--") == 0) {
            std::size_t end = text.find("-->", lt + 4);
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (text.compare(lt, 2, "<?") == 0 || text.compare(lt, 2, "<!") == 0) {
            std::size_t end = text.find('>', lt);
            if (end == std::string::npos)
                return false;
            i = end + 1;
            continue;
        }
        Tag tag;
        std::size_t p = lt + 1;
        if (p < n && text[p] == '/') {
            tag.closing = true;
            ++p;
        }
        std::size_t nameStart = p;
        while (p < n && !std::isspace(static_cast<unsigned char>(text[p])) && text[p] != '>' && text[p] != '/')
            ++p;
        std::string qname = text.substr(nameStart, p - nameStart);
        if (qname.empty())
            return false;
        std::size_t colon = qname.rfind(':');
        tag.name = colon == std::string::npos ? qname : qname.substr(colon + 1);
        while (true) {
            while (p < n && std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= n)
                return false;
            if (text[p] == '>') {
                ++p;
                break;
            }
            if (text[p] == '/' && p + 1 < n && text[p + 1] == '>') {
                tag.empty = true;
                p += 2;
                break;
            }
            std::size_t a = p;
            while (p < n && text[p] != '=' && text[p] != '>' && !std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            std::string attr = text.substr(a, p - a);
            while (p < n && std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= n || text[p] != '=' || attr.empty())
                return false;
            ++p;
            while (p < n && std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= n || (text[p] != '"' && text[p] != '\''))
                return false;
            char quote = text[p++];
            std::size_t close = text.find(quote, p);
            if (close == std::string::npos)
                return false;
            std::size_t acolon = attr.rfind(':');
            tag.attributes[acolon == std::string::npos ? attr : attr.substr(acolon + 1)] = text.substr(p, close - p);
            p = close + 1;
        }
        out->push_back(std::move(tag));
        i = p;
    }
}

bool ParseManifest(std::string text, ActCtxManifest* out)
{
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    if (!IsValidUtf8(text))
        return false;
    std::vector<Tag> tags;
    if (!ReadTags(text, &tags) || tags.empty() || tags.front().name != "assembly" || tags.front().closing)
        return false;
    ActCtxManifest m;
    int dependentDepth = 0;
    for (const Tag& tag : tags) {
        auto attr = [&](const char* name) {
            auto it = tag.attributes.find(name);
            return it == tag.attributes.end() ? std::u16string() : ToUtf16(it->second);
        };
        if (tag.name == "dependentAssembly" && !tag.empty) {
            dependentDepth += tag.closing ? -1 : 1;
            continue;
        }
        if (tag.closing)
            continue;
        if (tag.name == "requestedExecutionLevel") {
            m.executionLevel = attr("level");
            m.uiAccess = attr("uiAccess") == u"true";
        } else if (tag.name == "assemblyIdentity" && dependentDepth > 0) {
            m.dependencies.push_back(ActCtxDependency{attr("name"), attr("version"), attr("processorArchitecture"),
                                                      attr("language"), attr("publicKeyToken")});
        }
    }
    *out = std::move(m);
    return true;
}

// The manifest text the creation asks for, or an error code.
DWORD ManifestText(const ACTCTXW& a, std::string* text)
{
    bool byResource = (a.dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) != 0;
    LPCWSTR name = byResource ? a.lpResourceName : CREATEPROCESS_MANIFEST_RESOURCE_ID;
    if (byResource && !name)
        return ERROR_INVALID_PARAMETER;
    if (a.dwFlags & ACTCTX_FLAG_HMODULE_VALID) {
        HRSRC res = FindResourceW(a.hModule, name, MAKEINTRESOURCEW(24));
        if (!res)
            return GetLastError();
        HGLOBAL data = LoadResource(a.hModule, res);
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes)
            return ERROR_RESOURCE_DATA_NOT_FOUND;
        text->assign(static_cast<const char*>(bytes), SizeofResource(a.hModule, res));
        return ERROR_SUCCESS;
    }
    if (!a.lpSource || !*a.lpSource)
        return ERROR_INVALID_PARAMETER;
    if (!byResource) {
        // A manifest file of its own, or else a module's resource 1.
        std::ifstream in(PathFromWide(a.lpSource), std::ios::binary);
        if (in) {
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (content.find("<") != std::string::npos && content.find('\0') == std::string::npos) {
                *text = std::move(content);
                return ERROR_SUCCESS;
            }
        }
    }
    std::vector<unsigned char> bytes;
    DWORD error = FileResource(a.lpSource, MAKEINTRESOURCEW(24), name, bytes);
    if (error != ERROR_SUCCESS)
        return error;
    text->assign(bytes.begin(), bytes.end());
    return ERROR_SUCCESS;
}

HANDLE NewContext(ActCtxManifest manifest)
{
    auto c = std::make_shared<Context>();
    c->manifest = std::move(manifest);
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.next >= kHandleBase + 0x3FFFFFFC)
        t.next = kHandleBase + 4;
    while (t.live.count(t.next))
        t.next += 4;
    std::uintptr_t key = t.next;
    t.next += 4;
    t.live[key] = c;
    return reinterpret_cast<HANDLE>(key);
}

}  // namespace

std::size_t ActCtxDepth() { return t_stack.size(); }

HANDLE CurrentActCtx() { return t_stack.empty() ? nullptr : t_stack.back().context; }

std::size_t LiveActCtxCount()
{
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.live.size();
}

bool ActCtxManifestOf(HANDLE hActCtx, ActCtxManifest* out)
{
    auto c = Find(hActCtx);
    if (!c || !out)
        return false;
    *out = c->manifest;
    return true;
}

HANDLE ModuleActCtx(HMODULE module)
{
    std::string path = ModulePath(module);
    if (path.empty())
        return nullptr;
    {
        Table& t = Contexts();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.modules.find(path);
        if (it != t.modules.end())
            return it->second;
    }
    ACTCTXW a{};
    a.cbSize = sizeof a;
    a.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    a.lpResourceName = ISOLATIONAWARE_MANIFEST_RESOURCE_ID;
    a.hModule = module;
    DWORD saved = GetLastError();
    HANDLE h = CreateActCtxW(&a);
    SetLastError(saved);
    if (h == INVALID_HANDLE_VALUE)
        h = nullptr;
    Table& t = Contexts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto [it, inserted] = t.modules.emplace(path, h);
    if (!inserted && h) {
        // Another thread made it first: keep one.
        auto dup = t.live.find(Key(h));
        if (dup != t.live.end())
            t.live.erase(dup);
    }
    return it->second;
}

}  // namespace kestrel

using namespace kestrel;

extern "C" HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx)
{
    if (!pActCtx || pActCtx->cbSize < offsetof(ACTCTXW, lpResourceName) ||
        ((pActCtx->dwFlags & (ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID)) &&
         pActCtx->cbSize < sizeof(ACTCTXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text;
    DWORD error = ManifestText(*pActCtx, &text);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    ActCtxManifest manifest;
    if (!ParseManifest(std::move(text), &manifest)) {
        SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
        return INVALID_HANDLE_VALUE;
    }
    return NewContext(std::move(manifest));
}

extern "C" void WINAPI AddRefActCtx(HANDLE hActCtx) { AddRef(hActCtx); }

extern "C" void WINAPI ReleaseActCtx(HANDLE hActCtx) { Release(hActCtx); }

extern "C" BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie)
{
    if (!lpCookie || hActCtx == INVALID_HANDLE_VALUE || (hActCtx && !Find(hActCtx))) {
        SetLastError(lpCookie ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hActCtx)
        AddRef(hActCtx);  // an active context stays alive until deactivated
    ULONG_PTR cookie = g_nextCookie.fetch_add(1);
    t_stack.push_back(Frame{cookie, hActCtx});
    *lpCookie = cookie;
    return TRUE;
}

extern "C" BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie)
{
    if (ulCookie == 0)
        return TRUE;
    std::size_t at = t_stack.size();
    while (at > 0 && t_stack[at - 1].cookie != ulCookie)
        --at;
    if (at == 0) {
        SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
        return FALSE;
    }
    if (at != t_stack.size() && !(dwFlags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
        SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
        return FALSE;
    }
    while (t_stack.size() >= at) {
        HANDLE h = t_stack.back().context;
        t_stack.pop_back();
        if (h)
            Release(h);
    }
    return TRUE;
}

extern "C" BOOL WINAPI GetCurrentActCtx(HANDLE* lphActCtx)
{
    if (!lphActCtx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE h = CurrentActCtx();
    if (h)
        AddRef(h);
    *lphActCtx = h;
    return TRUE;
}
