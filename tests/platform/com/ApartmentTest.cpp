// Apartments: per-thread initialisation, its results, and activation without one.
#include <thread>

#include "ComTesting.h"

using namespace comtest;

namespace {

// Runs on a fresh thread so each sequence starts uninitialised.
template <typename F>
void OnThread(F&& f)
{
    std::thread t(std::forward<F>(f));
    // Waits for the thread to end, so callables may capture locals by reference, and whatever
    // thread exit does to the apartment has happened before the next statement.
    t.join();
}

TEST(Apartment, InitialisationResults)
{
    struct Step {
        DWORD mode; // ~0: CoUninitialize
        // Not read for a CoUninitialize step, since that call returns nothing.
        HRESULT expected;
    };
    // A marker for the table; the loop tests for it first, so it is not passed to CoInitializeEx.
    const DWORD uninit = ~DWORD(0);
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"single twice", {{COINIT_APARTMENTTHREADED, S_OK}, {COINIT_APARTMENTTHREADED, S_FALSE}}},
        {"multi twice", {{COINIT_MULTITHREADED, S_OK}, {COINIT_MULTITHREADED, S_FALSE}}},
        {"single then multi", {{COINIT_APARTMENTTHREADED, S_OK}, {COINIT_MULTITHREADED, RPC_E_CHANGED_MODE}}},
        {"multi then single", {{COINIT_MULTITHREADED, S_OK}, {COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE}}},
        {"flags beside the model", {{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE, S_OK},
                                    {COINIT_APARTMENTTHREADED, S_FALSE}}},
        // A refused change does not count: one CoUninitialize leaves the apartment.
        {"refused change is not counted",
         {{COINIT_APARTMENTTHREADED, S_OK}, {COINIT_MULTITHREADED, RPC_E_CHANGED_MODE}, {uninit, S_OK},
          {COINIT_MULTITHREADED, S_OK}}},
        {"balanced calls leave", {{COINIT_MULTITHREADED, S_OK}, {COINIT_MULTITHREADED, S_FALSE}, {uninit, S_OK},
                                  {COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE}, {uninit, S_OK},
                                  {COINIT_APARTMENTTHREADED, S_OK}}},
        {"unknown flag", {{0x100, E_INVALIDARG}, {COINIT_APARTMENTTHREADED, S_OK}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnThread([&] {
            // Counts the initialisations still to be balanced. S_OK and S_FALSE both add one,
            // refusals add none: in "refused change is not counted" it runs 1, 1, 0, 1.
            int open = 0;
            for (const Step& s : c.steps) {
                if (s.mode == uninit) {
                    CoUninitialize();
                    --open;
                    continue;
                }
                HRESULT hr = CoInitializeEx(nullptr, s.mode);
                EXPECT_EQ(hr, s.expected) << "mode " << s.mode;
                if (SUCCEEDED(hr))
                    ++open;
            }
            // Undoes what the steps left open, so that no case ends with its thread still in an
            // apartment. With `open` at 1 the body runs once.
            while (open-- > 0)
                CoUninitialize();
        });
    }
}

TEST(Apartment, ReservedArgumentAndOle)
{
    OnThread([] {
        int reserved = 0;
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED), E_INVALIDARG);
        // Ole and Co calls share one count per thread. Three succeed here, the reserved-argument
        // and multithreaded ones are refused, and the three uninitialise calls below bring the
        // thread back to no apartment.
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        OleUninitialize();
        OleUninitialize();
        EXPECT_EQ(kestrel::CurrentApartment(), kestrel::Apartment::None);
    });
}

TEST(Apartment, ActivationNeedsAnApartment)
{
    OnThread([] {
        void* p = reinterpret_cast<void*>(1);
        // The missing apartment is reported ahead of the missing registration, and the preset
        // pointer must still be cleared.
        EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoGetClassObject(CLSID_KtPlainObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &p),
                  CO_E_NOTINITIALIZED);
    });
}

TEST(Apartment, UninitialisedThreadsJoinALiveMultithreadedApartment)
{
    // This thread keeps the multithreaded apartment alive while the worker runs; the worker itself
    // initialises nothing.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    OnThread([] {
        EXPECT_EQ(kestrel::CurrentApartment(), kestrel::Apartment::ImplicitMulti);
        void* p = nullptr;
        // Past the apartment check: the class is simply not registered.
        EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
                  REGDB_E_CLASSNOTREG);
    });
    CoUninitialize();
    // With the last member gone the apartment no longer exists, so a new thread has nothing to
    // join.
    OnThread([] { EXPECT_EQ(kestrel::CurrentApartment(), kestrel::Apartment::None); });
}

TEST(Apartment, ThreadExitLeavesTheMultithreadedApartment)
{
    // The thread ends without CoUninitialize. If its membership outlived it, the next thread would
    // report ImplicitMulti instead of None.
    OnThread([] { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
    OnThread([] { EXPECT_EQ(kestrel::CurrentApartment(), kestrel::Apartment::None); });
}

TEST(TaskMemory, AllocatesReallocatesAndFrees)
{
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(p, nullptr);
    // Three letters and the terminator fill the block exactly. Growing it to 4096 bytes may move
    // it, so the pointer is replaced and the content compared again.
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    CoTaskMemFree(p);
    // Freeing null is allowed and does nothing.
    CoTaskMemFree(nullptr);

    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
    void* q = malloc->Alloc(16);
    // An allocator may round a block up, so the size is checked as a lower bound.
    EXPECT_GE(malloc->GetSize(q), 16u);
    malloc->Free(q);
    malloc->Release();
    EXPECT_EQ(CoGetMalloc(0, &malloc), E_INVALIDARG);
}

TEST(ErrorInfo, OnePerThreadHandedOverOnce)
{
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(u"it broke"));
    create->SetSource(const_cast<LPOLESTR>(u"Kestrel.Test"));
    IErrorInfo* info = nullptr;
    // One object with two faces: it is filled through ICreateErrorInfo and read through
    // IErrorInfo.
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    // The thread's error slot takes its own reference, so the object survives the Release that
    // follows.
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release();

    OnThread([] {
        IErrorInfo* other = reinterpret_cast<IErrorInfo*>(1);
        // The error was set on another thread, so this one finds none: S_FALSE, with the preset
        // pointer cleared.
        EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
        EXPECT_EQ(other, nullptr);
    });

    IErrorInfo* got = nullptr;
    // Fetching passes the reference to the caller and empties the slot, which is why the same call
    // at the end returns S_FALSE.
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    Bstr description, source;
    got->GetDescription(&description);
    got->GetSource(&source);
    EXPECT_EQ(description.Text(), u"it broke");
    EXPECT_EQ(source.Text(), u"Kestrel.Test");
    got->Release();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
}

} // namespace
