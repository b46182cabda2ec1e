// The accessibility library stand-in. A reference answered by a window is a
// number into this module's table of held interfaces; the asker spends it with
// ObjectFromLresult. Both sides must be in this process: a window of another
// process answers numbers that mean nothing here, and the stand-in refuses
// them as unknown.
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#define KESTREL_OLEACC_API extern "C" __attribute__((visibility("default")))
#include <windows.h>

#include <objbase.h>

#include "oleacc.h"

namespace {

// An answer the asker never collected (it gave up waiting) is released after
// this long, so that it does not hold its object for the life of the process.
constexpr auto kUncollectedLifetime = std::chrono::seconds(30);

struct Held {
    IUnknown* object;  // one reference, of the interface asked for
    IID iid;
    std::chrono::steady_clock::time_point made;
};

struct Table {
    std::mutex mutex;
    std::map<LRESULT, Held> held;
    LRESULT next = 1;
};

Table& T()
{
    static Table* t = new Table;
    return *t;
}

// Takes out what has waited too long; the caller releases it unlocked.
void TakeStaleLocked(Table& t, std::vector<IUnknown*>& stale)
{
    auto now = std::chrono::steady_clock::now();
    for (auto it = t.held.begin(); it != t.held.end();) {
        if (now - it->second.made > kUncollectedLifetime) {
            stale.push_back(it->second.object);
            it = t.held.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM, LPUNKNOWN punk)
{
    if (!punk)
        return E_INVALIDARG;
    IUnknown* object = nullptr;
    HRESULT hr = punk->QueryInterface(riid, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    std::vector<IUnknown*> stale;
    LRESULT reference;
    {
        Table& t = T();
        std::lock_guard<std::mutex> lock(t.mutex);
        TakeStaleLocked(t, stale);
        reference = t.next;
        // Positive and within 31 bits, as an answer that is not an error must be.
        t.next = t.next >= 0x7FFFFFFF ? 1 : t.next + 1;
        t.held[reference] = Held{object, riid, std::chrono::steady_clock::now()};
    }
    for (IUnknown* u : stale)
        u->Release();
    return reference;
}

extern "C" __attribute__((visibility("default"))) HRESULT WINAPI ObjectFromLresult(LRESULT lResult, REFIID riid,
                                                                                   WPARAM, void** ppvObject)
{
    if (!ppvObject)
        return E_INVALIDARG;
    *ppvObject = nullptr;
    if (lResult <= 0)
        return E_INVALIDARG;
    IUnknown* object = nullptr;
    {
        Table& t = T();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.held.find(lResult);
        if (it == t.held.end())
            return E_INVALIDARG;
        object = it->second.object;
        t.held.erase(it);
    }
    HRESULT hr = object->QueryInterface(riid, ppvObject);
    object->Release();
    return hr;
}
