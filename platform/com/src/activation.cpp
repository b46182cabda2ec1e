// In-process activation: HKCR\CLSID\{clsid}\InprocServer32 names the module,
// whose DllGetClassObject makes the class object. Modules stay loaded until
// CoFreeUnusedLibraries finds that DllCanUnloadNow says S_OK.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "com_util.h"
#include "kestrel/com_internal.h"

#ifndef CO_S_NOTALLINTERFACES
// The top bit is clear, so SUCCEEDED accepts it: a partial result counts as success, and callers
// have to look at each entry's own hr.
#define CO_S_NOTALLINTERFACES ((HRESULT)0x00080012L)
#endif

namespace {

// One loaded module. Acquire adds the entry or raises busy, InprocClassObject calls the module and
// then Done lowers busy, and CoFreeUnusedLibrariesEx removes entries that are idle and agree to
// go.
struct Server {
    std::u16string path;
    HMODULE module;
    int busy; // calls into the module in progress; it is not freed meanwhile
};

std::mutex g_mutex;
// Guarded by g_mutex. Holds one entry per path, compared without regard to case, and each entry
// owns one LoadLibraryW reference.
std::vector<Server> g_servers;

struct SystemClass {
    CLSID clsid;
    LPFNGETCLASSOBJECT get;
};

// Filled by the areas' static initialisers, so made on first use.
std::vector<SystemClass>& SystemClasses()
{
    // The reference returned is not protected by itself; callers hold SystemClassesMutex for as
    // long as they use it.
    static std::vector<SystemClass> classes;
    return classes;
}
std::mutex& SystemClassesMutex()
{
    static std::mutex m;
    return m;
}

// Hands back a copy of the function pointer, so the caller runs it after the lock is gone and it
// may itself register or look up classes.
LPFNGETCLASSOBJECT FindSystemClass(REFCLSID rclsid)
{
    std::lock_guard<std::mutex> lock(SystemClassesMutex());
    for (const SystemClass& c : SystemClasses())
        if (IsEqualGUID(c.clsid, rclsid))
            return c.get;
    return nullptr;
}

// %NAME% replaced from the environment, as a REG_EXPAND_SZ value is read.
std::u16string ExpandEnvironment(const std::u16string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        // A percent sign without a partner finds no close and is copied as an ordinary character.
        size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
        if (close == std::u16string::npos) {
            out += text[i++];
            continue;
        }
        std::string name = kestrel::ToUtf8(std::u16string_view(text).substr(i + 1, close - i - 1));
        // Two adjacent percent signs give an empty name, which is treated like an unset variable:
        // the text stays as it was, percent signs included.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
            out += kestrel::ToUtf16(value);
        else
            out += text.substr(i, close - i + 1);
        // Continues after the closing sign, so substituted text is not expanded again and a value
        // that contains its own name cannot loop.
        i = close + 1;
    }
    return out;
}

HMODULE Acquire(const std::u16string& path)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (Server& s : g_servers)
            if (kestrel::com::EqualsNoCase(s.path, path)) {
                ++s.busy;
                return s.module;
            }
    }
    // Loaded without the lock: the module's initialisers run here, and one that came back into
    // activation on this thread would block on g_mutex. The price is the second search below.
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Server& s : g_servers)
        if (kestrel::com::EqualsNoCase(s.path, path)) {
            // Another thread loaded it meanwhile; keep one reference per entry.
            FreeLibrary(module);
            ++s.busy;
            return s.module;
        }
    // Starts with busy at 1 for the caller, who owes one call of Done.
    g_servers.push_back({path, module, 1});
    return module;
}

void Done(HMODULE module)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Server& s : g_servers)
        if (s.module == module && s.busy > 0) {
            --s.busy;
            return;
        }
}

HRESULT InprocClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    std::u16string path;
    DWORD type = 0;
    std::u16string key = u"CLSID\\" + kestrel::com::GuidText(rclsid) + u"\\InprocServer32";
    if (!kestrel::com::ReadRegString(HKEY_CLASSES_ROOT, key, nullptr, &path, &type))
        return REGDB_E_CLASSNOTREG;
    if (type == REG_EXPAND_SZ)
        path = ExpandEnvironment(path);
    // With the length check a lone quote character is not taken for both ends. A path of just two
    // quotes becomes empty and is refused below as not registered.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
        path = path.substr(1, path.size() - 2);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = Acquire(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto get = kestrel::com::ExportAs<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
    // busy stays raised during this call, so a concurrent CoFreeUnusedLibrariesEx passes the
    // module over. After Done, only the module's own DllCanUnloadNow speaks for the objects it has
    // given out.
    HRESULT hr = get ? get(rclsid, riid, ppv) : CO_E_ERRORINDLL;
    Done(module);
    return hr;
}

// The class objects this process can reach without another process: those
// registered here, then an in-process server. REGDB_E_CLASSNOTREG when neither.
HRESULT NearClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (kestrel::CurrentApartment() == kestrel::Apartment::None)
        return CO_E_NOTINITIALIZED;
    const DWORD servers = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    // At least one server kind is required; a context made only of modifiers such as
    // CLSCTX_NO_FAILURE_LOG is refused.
    if (!(dwClsContext & servers))
        return E_INVALIDARG;
    HRESULT hr = kestrel::FindRegisteredClassObject(rclsid, dwClsContext, riid, ppv);
    // Only "not registered" moves the search on. Any other failure, such as E_NOINTERFACE from a
    // class object that was found, is the final answer.
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    if (dwClsContext & CLSCTX_INPROC_SERVER) {
        // Built-in classes come before the registry, so a registry entry with the same CLSID does
        // not replace them.
        if (LPFNGETCLASSOBJECT get = FindSystemClass(rclsid))
            return get(rclsid, riid, ppv);
        return InprocClassObject(rclsid, riid, ppv);
    }
    // Also reached with CLSCTX_INPROC_HANDLER alone, which passes the check above but has no
    // lookup of its own here. CoGetClassObject and CoCreateInstance take this code as the cue to
    // try a local server.
    return REGDB_E_CLASSNOTREG;
}

bool WantsLocalServer(DWORD dwClsContext)
{
    return (dwClsContext & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) != 0;
}

} // namespace

void kestrel::AddSystemClass(REFCLSID rclsid, LPFNGETCLASSOBJECT getClassObject)
{
    std::lock_guard<std::mutex> lock(SystemClassesMutex());
    // A CLSID added twice keeps one entry, and the later function wins.
    for (SystemClass& c : SystemClasses())
        if (IsEqualGUID(c.clsid, rclsid)) {
            c.get = getClassObject;
            return;
        }
    SystemClasses().push_back({rclsid, getClassObject});
}

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    HRESULT hr = NearClassObject(rclsid, dwClsContext, riid, ppv);
    // Another process is tried only when nothing nearer has the class and the context permits it;
    // a nearer class that fails does not fall through to it.
    if (hr == REGDB_E_CLASSNOTREG && WantsLocalServer(dwClsContext))
        return kestrel::GetLocalClassObject(rclsid, riid, ppv);
    return hr;
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = NearClassObject(rclsid, dwClsContext, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // The local path makes the instance in one call instead of fetching a factory first, so
    // factory is still null here and needs no release.
    if (hr == REGDB_E_CLASSNOTREG && WantsLocalServer(dwClsContext)) {
        // Another process's objects cannot be aggregated.
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        return kestrel::CreateLocalInstance(rclsid, riid, ppv);
    }
    if (FAILED(hr))
        return hr;
    // Covers a class object function that reports success but stores no pointer.
    if (!factory)
        return E_UNEXPECTED;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    // Released whether or not creation worked; the new object does not depend on this reference.
    factory->Release();
    if (FAILED(hr))
        *ppv = nullptr;
    return hr;
}

STDAPI CoCreateInstanceEx(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsCtx, COSERVERINFO* pServerInfo,
                          DWORD dwCount, MULTI_QI* pResults)
{
    if (dwCount == 0 || !pResults)
        return E_INVALIDARG;
    for (DWORD i = 0; i < dwCount; ++i) {
        if (!pResults[i].pIID)
            return E_INVALIDARG;
        // Every entry starts out null and failed, so a caller can go through the results whatever
        // the outcome.
        pResults[i].pItf = nullptr;
        pResults[i].hr = E_NOINTERFACE;
    }
    IUnknown* object = nullptr;
    // One object serves all the entries. It is requested as IUnknown, the only interface that may
    // be asked for when pUnkOuter is set.
    HRESULT hr = CoCreateInstance(rclsid, pUnkOuter, dwClsCtx, IID_IUnknown, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
        for (DWORD i = 0; i < dwCount; ++i)
            pResults[i].hr = hr;
        return hr;
    }
    DWORD got = 0;
    for (DWORD i = 0; i < dwCount; ++i) {
        pResults[i].hr = object->QueryInterface(*pResults[i].pIID, reinterpret_cast<void**>(&pResults[i].pItf));
        if (SUCCEEDED(pResults[i].hr))
            ++got;
    }
    // Drops only the creation reference; each successful QueryInterface holds its own. If none
    // succeeded, this lets the object go.
    object->Release();
    // With three interfaces asked for, three found give S_OK, one or two give
    // CO_S_NOTALLINTERFACES and none gives E_NOINTERFACE.
    return got == dwCount ? S_OK : got ? CO_S_NOTALLINTERFACES : E_NOINTERFACE;
}

STDAPI_(void) CoFreeUnusedLibrariesEx(DWORD, DWORD)
{
    std::vector<HMODULE> unload;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_servers.begin(); it != g_servers.end();) {
            // A busy module is not asked at all, and one without the export yields null; both stay
            // loaded.
            auto can = it->busy ? nullptr
                                : kestrel::com::ExportAs<LPFNCANUNLOADNOW>(it->module, "DllCanUnloadNow");
            if (can && can() == S_OK) {
                // Leaves the list before the lock is dropped, so Acquire cannot hand out a handle
                // that is about to be freed. A request that arrives meanwhile loads the path again
                // with a reference of its own.
                unload.push_back(it->module);
                it = g_servers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: a module's destructors may call back into the runtime.
    for (HMODULE m : unload)
        FreeLibrary(m);
}

STDAPI_(void) CoFreeUnusedLibraries(void) { CoFreeUnusedLibrariesEx(0, 0); }
