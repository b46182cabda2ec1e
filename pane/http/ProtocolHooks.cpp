#include "ProtocolHooks.h"

#include <atlbase.h>
#include <urlmon.h>

#include "ProtocolDispatch.h"

const int ProtocolHookSlots[kProtocolHookCount] = {3, 4, 13, 9, 12, 11, 6};

ProtocolHookEntry HttpHookTable[kProtocolHookCount];
ProtocolHookEntry HttpsHookTable[kProtocolHookCount];

namespace {

CComAutoCriticalSection ProtocolHooksLock;
BOOL ProtocolHooksInstalled = FALSE;

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);

// The library's threads call through the entries at any time: every read
// and write of an entry, and of a record's previous method, is one
// pointer-sized atomic access.
void* LoadPointer(void* const* p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
void StorePointer(void** p, void* value) { __atomic_store_n(p, value, __ATOMIC_SEQ_CST); }

// The hooks of one method, one per table; each passes its own table on.
template <ProtocolHookEntry (&Table)[kProtocolHookCount]>
struct Hooks {
    static HRESULT STDMETHODCALLTYPE Start(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* sink,
                                           IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved)
    {
        return DispatchStart(protocol, url, sink, bindInfo, flags, reserved, Table);
    }
    static HRESULT STDMETHODCALLTYPE Continue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data)
    {
        return DispatchContinue(protocol, data, Table);
    }
    static HRESULT STDMETHODCALLTYPE StartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* sink,
                                             IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved)
    {
        return DispatchStartEx(protocol, uri, sink, bindInfo, flags, reserved, Table);
    }
    static HRESULT STDMETHODCALLTYPE Read(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read)
    {
        return DispatchRead(protocol, buffer, size, read, Table);
    }
    static HRESULT STDMETHODCALLTYPE UnlockRequest(IInternetProtocol* protocol)
    {
        return DispatchUnlockRequest(protocol, Table);
    }
    static HRESULT STDMETHODCALLTYPE LockRequest(IInternetProtocol* protocol, DWORD options)
    {
        return DispatchLockRequest(protocol, options, Table);
    }
    static HRESULT STDMETHODCALLTYPE Terminate(IInternetProtocolRoot* protocol, DWORD options)
    {
        return DispatchTerminate(protocol, options, Table);
    }

    // In record order.
    static void* const All[kProtocolHookCount];
};

template <ProtocolHookEntry (&Table)[kProtocolHookCount]>
void* const Hooks<Table>::All[kProtocolHookCount] = {
    reinterpret_cast<void*>(&Start),         reinterpret_cast<void*>(&Continue),
    reinterpret_cast<void*>(&StartEx),       reinterpret_cast<void*>(&Read),
    reinterpret_cast<void*>(&UnlockRequest), reinterpret_cast<void*>(&LockRequest),
    reinterpret_cast<void*>(&Terminate)};

typedef Hooks<HttpHookTable> HttpHooks;
typedef Hooks<HttpsHookTable> HttpsHooks;

void PatchRecord(ProtocolHookEntry* table, int record, IUnknown* object, void* const* hooks, void* const* siblings)
{
    InstallProtocolHook(&table[record], object, ProtocolHookSlots[record], hooks[record],
                        siblings ? siblings[record] : nullptr);
}

// Root methods on the root pointer, the others on the interface that
// declares them; an interface the object does not answer leaves its records
// free. Single patches may fail without failing the whole.
void PatchProtocolObject(IInternetProtocolRoot* root, ProtocolHookEntry* table, void* const* hooks,
                         void* const* siblings)
{
    PatchRecord(table, kHookStart, root, hooks, siblings);
    PatchRecord(table, kHookContinue, root, hooks, siblings);
    PatchRecord(table, kHookTerminate, root, hooks, siblings);
    IInternetProtocol* protocol = nullptr;
    if (SUCCEEDED(root->QueryInterface(IID_IInternetProtocol, reinterpret_cast<void**>(&protocol))) && protocol) {
        PatchRecord(table, kHookRead, protocol, hooks, siblings);
        PatchRecord(table, kHookLockRequest, protocol, hooks, siblings);
        PatchRecord(table, kHookUnlockRequest, protocol, hooks, siblings);
        protocol->Release();
    }
    IInternetProtocolEx* protocolEx = nullptr;
    if (SUCCEEDED(root->QueryInterface(IID_IInternetProtocolEx, reinterpret_cast<void**>(&protocolEx))) &&
        protocolEx) {
        PatchRecord(table, kHookStartEx, protocolEx, hooks, siblings);
        protocolEx->Release();
    }
}

IInternetProtocolRoot* NewProtocolObject(GetClassObjectFunction getClassObject, REFCLSID clsid)
{
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
        return nullptr;
    IInternetProtocolRoot* root = nullptr;
    if (FAILED(factory->CreateInstance(nullptr, IID_IInternetProtocolRoot, reinterpret_cast<void**>(&root))))
        root = nullptr;
    factory->Release();
    return root;
}

bool SameObject(IUnknown* a, IUnknown* b)
{
    IUnknown* identityA = nullptr;
    IUnknown* identityB = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityA));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityB));
    bool same = identityA && identityA == identityB;
    if (identityA)
        identityA->Release();
    if (identityB)
        identityB->Release();
    return same;
}

BOOL HookProtocolObjects(HMODULE module)
{
    if (!module)
        module = ::GetModuleHandleW(u"urlmon.dll");
    if (!module)
        module = ::LoadLibraryW(u"urlmon.dll");
    if (!module)
        return FALSE;
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(::GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject)
        return FALSE;

    IInternetProtocolRoot* http = NewProtocolObject(getClassObject, CLSID_HttpProtocol);
    if (!http)
        return FALSE;
    PatchProtocolObject(http, HttpHookTable, HttpHooks::All, nullptr);

    IInternetProtocolRoot* https = NewProtocolObject(getClassObject, CLSID_HttpSProtocol);
    if (!https) {
        http->Release();
        return FALSE;
    }
    // One object serving both schemes has only the one table.
    if (!SameObject(http, https))
        PatchProtocolObject(https, HttpsHookTable, HttpsHooks::All, HttpHooks::All);
    https->Release();
    http->Release();
    return TRUE;
}

}  // namespace

BOOL InstallProtocolHooks(HMODULE urlMonikerLibrary)
{
    CComCritSecLock<CComAutoCriticalSection> lock(ProtocolHooksLock);
    if (ProtocolHooksInstalled)
        return FALSE;
    ProtocolHooksInstalled = TRUE;
    if (!HookProtocolObjects(urlMonikerLibrary)) {
        RemoveProtocolHooks();
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveProtocolHooks()
{
    for (int record = 0; record < kProtocolHookCount; ++record) {
        RestoreProtocolHook(&HttpHookTable[record]);
        RestoreProtocolHook(&HttpsHookTable[record]);
    }
    return TRUE;
}

HRESULT InstallProtocolHook(ProtocolHookEntry* record, IUnknown* object, int entry, void* hook, void* siblingHook)
{
    if (LoadPointer(&record->previous) || record->hook || record->slot)
        return E_UNEXPECTED;
    void** slot = *reinterpret_cast<void***>(object) + entry;
    if (siblingHook && LoadPointer(slot) == siblingHook)
        return E_ABORT;
    record->hook = hook;
    record->slot = slot;
    DWORD protection = 0;
    if (!::VirtualProtect(slot, sizeof(void*), PAGE_EXECUTE_READWRITE, &protection))
        return E_FAIL;
    // While an entry leads into this module, the module stays loaded.
    if (_pAtlModule)
        _pAtlModule->Lock();
    StorePointer(&record->previous, LoadPointer(slot));
    StorePointer(slot, hook);
    DWORD ignored = 0;
    ::VirtualProtect(slot, sizeof(void*), protection, &ignored);
    return S_OK;
}

HRESULT RestoreProtocolHook(ProtocolHookEntry* record)
{
    void* previous = LoadPointer(&record->previous);
    if (!previous)
        return S_OK;
    if (LoadPointer(record->slot) != record->hook)
        return E_FAIL;
    DWORD protection = 0;
    if (!::VirtualProtect(record->slot, sizeof(void*), PAGE_EXECUTE_READWRITE, &protection))
        return E_FAIL;
    // The entry first, then the record: a hook that finds the record cleared
    // finds the entry already back.
    StorePointer(record->slot, previous);
    DWORD ignored = 0;
    ::VirtualProtect(record->slot, sizeof(void*), protection, &ignored);
    StorePointer(&record->previous, nullptr);
    record->slot = nullptr;
    if (_pAtlModule)
        _pAtlModule->Unlock();
    return S_OK;
}

void* GetReplacedMethod(ProtocolHookEntry* table, int record, void* object)
{
    if (void* previous = LoadPointer(&table[record].previous))
        return previous;
    return LoadPointer(*static_cast<void***>(object) + ProtocolHookSlots[record]);
}
