// Apartments (per-thread state), task memory and OLE initialisation.
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

#include "com_util.h"
#include "errorinfo.h"
#include "kestrel/com_internal.h"

namespace {

// Threads that are in the multithreaded apartment; while there is one, every
// uninitialised thread of the process belongs to it implicitly.
std::atomic<int> g_mtaThreads{0};

// comCount counts nested CoInitializeEx calls, and single means something only while comCount is
// above zero. Each successful OleInitialize raises both oleCount and comCount.
struct ThreadState {
    int comCount = 0;
    bool single = false;
    int oleCount = 0;

    // Runs at thread exit, so a thread that ends without its last CoUninitialize still leaves
    // g_mtaThreads and drops its error object.
    ~ThreadState()
    {
        if (comCount > 0 && !single)
            --g_mtaThreads;
        kestrel::com::ClearThreadErrorInfo();
    }
};

ThreadState& State()
{
    thread_local ThreadState state;
    return state;
}

class TaskMalloc final : public IMalloc {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            // The count is a constant 1, so no AddRef is needed.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Process-wide and never freed.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void*) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    STDMETHODIMP_(void*) Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    STDMETHODIMP_(void) Free(void* pv) override { CoTaskMemFree(pv); }
    // The allocator may round a block up, so the size can exceed what was asked for.
    STDMETHODIMP_(SIZE_T) GetSize(void* pv) override { return pv ? malloc_usable_size(pv) : SIZE_T(-1); }
    STDMETHODIMP_(int) DidAlloc(void* pv) override { return pv ? -1 : 0; }
    STDMETHODIMP_(void) HeapMinimize() override {}
};

} // namespace

kestrel::Apartment kestrel::CurrentApartment()
{
    const ThreadState& s = State();
    // The thread's own mode wins; a single-threaded one stays Single even while other threads are
    // in the multithreaded apartment.
    if (s.comCount > 0)
        return s.single ? Apartment::Single : Apartment::Multi;
    return g_mtaThreads.load() > 0 ? Apartment::ImplicitMulti : Apartment::None;
}

STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved)
        return E_INVALIDARG;
    if (dwCoInit & ~DWORD(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY))
        return E_INVALIDARG;
    bool single = (dwCoInit & COINIT_APARTMENTTHREADED) != 0;
    ThreadState& s = State();
    if (s.comCount > 0) {
        // The mode is fixed until the count is back at zero. This failure adds no count, so it
        // must not be paired with CoUninitialize.
        if (s.single != single)
            return RPC_E_CHANGED_MODE;
        // S_FALSE is a success that took a count, and needs its own CoUninitialize.
        ++s.comCount;
        return S_FALSE;
    }
    s.comCount = 1;
    s.single = single;
    // Reached on the outermost call alone, so a thread adds one to g_mtaThreads however deeply it
    // nests.
    if (!single)
        ++g_mtaThreads;
    return S_OK;
}

STDAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

STDAPI_(void) CoUninitialize(void)
{
    ThreadState& s = State();
    if (s.comCount == 0)
        return;
    if (--s.comCount == 0) {
        kestrel::com::ClearThreadErrorInfo();
        // Reads the mode, so it must come before the reset below.
        if (!s.single)
            --g_mtaThreads;
        s.single = false;
    }
}

STDAPI_(DWORD) CoGetCurrentProcess(void) { return static_cast<DWORD>(getpid()); }

STDAPI OleInitialize(LPVOID pvReserved)
{
    // Repeats take a COM count too, which OleUninitialize gives back. On a multithreaded thread
    // this fails and oleCount stays as it was.
    HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        return hr;
    ThreadState& s = State();
    if (s.oleCount++ > 0) {
        // The OLE count answers S_FALSE on a repeat, whatever COM said.
        return S_FALSE;
    }
    return hr;
}

STDAPI_(void) OleUninitialize(void)
{
    ThreadState& s = State();
    // A surplus call must not use up a count that CoInitialize took.
    if (s.oleCount == 0)
        return;
    --s.oleCount;
    CoUninitialize();
}

// A request for zero bytes still gets a block, so null means out of memory.
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
    if (!pv)
        return CoTaskMemAlloc(cb);
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    // On failure the result is null and the old block is still the caller's.
    return std::realloc(pv, cb);
}

STDAPI_(void) CoTaskMemFree(LPVOID pv) { std::free(pv); }

STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc)
{
    if (!ppMalloc)
        return E_INVALIDARG;
    *ppMalloc = nullptr;
    if (dwMemContext != 1) // MEMCTX_TASK
        return E_INVALIDARG;
    static TaskMalloc task;
    *ppMalloc = &task;
    return S_OK;
}
