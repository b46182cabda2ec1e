// Class objects this process registers itself: the registration calls, the
// apartment calls run in, the server-process count and single use.
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "Testing.h"
#include "winbase.h"
#include "winuser.h"

namespace comlocal {
namespace {

using InProcessTest = LocalServerFixture;

// Any failure of stat counts as absent. The tests use it on SocketPath(), where the file's
// presence shows that the class is being served.
bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Activation from a single-threaded apartment of its own, so the class is
// reached through its socket. The creation's result, else the calls'.
HRESULT ActivateFromAnotherApartment()
{
    // The async policy forces a new thread, which has no apartment yet; a deferred call would run
    // on the caller's thread. get() blocks until the thread's work is done.
    return std::async(std::launch::async, [] {
               CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
               HRESULT hr;
               {
                   // The inner block ends obj's life, and with it the proxy, before CoUninitialize
                   // ends the apartment.
                   Ptr<IComLocalTest> obj;
                   hr = CreateLocal(IID_IComLocalTest, obj.Out());
                   LONG sum = 0, pid = 0;
                   if (SUCCEEDED(hr))
                       hr = obj->Add(1, 2, &sum);
                   if (SUCCEEDED(hr))
                       hr = obj->ProcessId(&pid);
                   // The process id must be this one's, which shows that the class registered here
                   // answered and not a server program. Calls that succeed with wrong values
                   // become E_UNEXPECTED.
                   if (SUCCEEDED(hr) && (sum != 3 || pid != static_cast<LONG>(GetCurrentProcessId())))
                       hr = E_UNEXPECTED;
               }
               CoUninitialize();
               return hr;
           })
        .get();
}

TEST_F(InProcessTest, RegistrationCallsCheckTheirArguments)
{
    IClassFactory* factory = NewTestFactory(0);
    // 99 is a marker: the failed registration has to overwrite it with 0.
    DWORD cookie = 99;
    EXPECT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              E_INVALIDARG);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, 0, REGCLS_MULTIPLEUSE, &cookie), E_INVALIDARG);
    EXPECT_EQ(CoRevokeClassObject(12345), E_INVALIDARG);

    ASSERT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_TRUE(Exists(SocketPath()));
    DWORD again = 0;
    // While the first registration stands, a second one for the same CLSID is refused, and the
    // first cookie stays valid for the revoke that follows.
    EXPECT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &again),
              CO_E_OBJISREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_FALSE(Exists(SocketPath()));
    // The cookie was used up by the first revoke.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);

    // Registered suspended, a class is served only once resumed.
    ASSERT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie),
              S_OK);
    EXPECT_FALSE(Exists(SocketPath()));
    EXPECT_EQ(ActivateFromAnotherApartment(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoResumeClassObjects(), S_OK);
    EXPECT_EQ(ActivateFromAnotherApartment(), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);

    // Out of its apartment, this thread may not register anything. The S_OK from CoInitializeEx
    // below, where a thread already initialized would get S_FALSE, shows that it had really left.
    CoUninitialize();
    EXPECT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    factory->Release();
}

TEST_F(InProcessTest, CallsForASingleThreadedApartmentRunOnItsThread)
{
    // The new thread sets ready last, after registering the class, so the activation below cannot
    // come too early.
    std::promise<DWORD> ready;
    std::promise<bool> direct;
    std::thread sta([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Every call on these objects off this thread fails with RPC_E_WRONG_THREAD.
        IClassFactory* factory = NewTestFactory(GetCurrentThreadId());
        DWORD cookie = 0;
        CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        // The apartment that registered the class gets the object itself.
        IClassFactory* same = nullptr;
        CoGetClassObject(CLSID_ComLocalTest, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                         reinterpret_cast<void**>(&same));
        // Comparing addresses is enough, because a proxy would be a different object from the
        // factory.
        direct.set_value(same == factory);
        if (same)
            same->Release();
        ready.set_value(GetCurrentThreadId());
        MSG msg;
        // Calls from other apartments are delivered by this loop; without it the main thread's Add
        // would wait with nobody to run it. WM_QUIT makes GetMessageW return 0 and an error gives
        // -1, and both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        CoRevokeClassObject(cookie);
        factory->Release();
        CoUninitialize();
    });
    DWORD staThread = ready.get_future().get();
    EXPECT_TRUE(direct.get_future().get());

    {
        Ptr<IComLocalTest> obj;
        ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);
        LONG sum = 0;
        EXPECT_EQ(obj->Add(40, 2, &sum), S_OK);
        EXPECT_EQ(sum, 42);
        BSTR text = SysAllocString(u"x");
        LONG length = 0;
        EXPECT_EQ(obj->Wrap(&text, &length), S_OK);
        EXPECT_EQ(Text(text), "<x>");
        SysFreeString(text);
        EXPECT_EQ(ActivateFromAnotherApartment(), S_OK);
    }
    // A proxy's release reaches the apartment as a message of its own: let it
    // run before the apartment ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls, as nothing signals that a release has run. After five seconds it gives up and the
    // check below reports what is left.
    while (LiveObjects() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(LiveObjects(), 0);
    // Posted after the objects are gone, since the loop it ends is also what runs their releases.
    // The thread then revokes the class and leaves its apartment before join returns.
    PostThreadMessageW(staThread, WM_QUIT, 0, 0);
    sta.join();
}

TEST_F(InProcessTest, TheServerProcessCountSuspendsTheClassesAtZero)
{
    IClassFactory* factory = NewTestFactory(0);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // Both calls return the new count, so two references and one release read 1, 2, 1, and at 1
    // the class is still served.
    EXPECT_EQ(CoAddRefServerProcess(), 1u);
    EXPECT_EQ(CoAddRefServerProcess(), 2u);
    EXPECT_EQ(CoReleaseServerProcess(), 1u);
    EXPECT_EQ(ActivateFromAnotherApartment(), S_OK);

    // Reaching zero takes the socket away but keeps the registration: CoResumeClassObjects brings
    // the class back, and the old cookie can still be revoked.
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
    EXPECT_FALSE(Exists(SocketPath()));
    EXPECT_EQ(ActivateFromAnotherApartment(), REGDB_E_CLASSNOTREG);

    EXPECT_EQ(CoResumeClassObjects(), S_OK);
    EXPECT_EQ(ActivateFromAnotherApartment(), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    factory->Release();
}

TEST_F(InProcessTest, ASingleUseClassHandsOutOneClassObject)
{
    IClassFactory* factory = NewTestFactory(0);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
    EXPECT_EQ(ActivateFromAnotherApartment(), S_OK);
    // With nobody serving it and no LocalServer32 to start, the class is gone.
    EXPECT_EQ(ActivateFromAnotherApartment(), REGDB_E_CLASSNOTREG);
    // The registration outlives its single use: nobody can activate the class any more, yet its
    // cookie must still be revoked.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    factory->Release();
}

}  // namespace
}  // namespace comlocal
