// The hooks on a host's own URL moniker library whose HTTP and HTTPS classes
// share one method table: the process's own library is left alone.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <urlmon.h>

#include "Harness.h"
#include "ProtocolHooks.h"

CComModule _Module;

namespace {

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

IInternetProtocolRoot* NewProtocol(HMODULE module, REFCLSID clsid)
{
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IInternetProtocolRoot* root = nullptr;
    factory->CreateInstance(nullptr, IID_IInternetProtocolRoot, reinterpret_cast<void**>(&root));
    factory->Release();
    return root;
}

void** TableOf(IUnknown* object) { return *reinterpret_cast<void***>(object); }

TEST(HostLibrary, SharedTableTakesTheHttpHooksOnlyAndCallsStillArrive)
{
    harness::FreshStateRoot();
    HMODULE host = LoadLibraryW(u"kst_shared_protocols.dll");
    ASSERT_NE(host, nullptr);
    HMODULE own = LoadLibraryW(u"urlmon.dll");
    ASSERT_NE(own, nullptr);
    CComPtr<IInternetProtocolRoot> http, https, ownHttp;
    http.Attach(NewProtocol(host, CLSID_HttpProtocol));
    https.Attach(NewProtocol(host, CLSID_HttpSProtocol));
    ownHttp.Attach(NewProtocol(own, CLSID_HttpProtocol));
    ASSERT_TRUE(http && https && ownHttp);
    void** table = TableOf(http);
    ASSERT_EQ(table, TableOf(https));
    void* original[14];
    void* ownOriginal[14];
    for (int i = 0; i < 14; ++i) {
        original[i] = table[i];
        ownOriginal[i] = TableOf(ownHttp)[i];
    }

    ASSERT_TRUE(InstallProtocolHooks(host));
    for (int record = 0; record < kProtocolHookCount; ++record) {
        int entry = ProtocolHookSlots[record];
        EXPECT_EQ(table[entry], HttpHookTable[record].hook) << record;
        EXPECT_EQ(HttpHookTable[record].previous, original[entry]) << record;
        // The HTTPS patches found the HTTP hooks there and left their records free.
        EXPECT_EQ(HttpsHookTable[record].previous, nullptr) << record;
        EXPECT_EQ(HttpsHookTable[record].hook, nullptr) << record;
        EXPECT_EQ(HttpsHookTable[record].slot, nullptr) << record;
    }
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(TableOf(ownHttp)[i], ownOriginal[i]) << i;
    EXPECT_EQ(_Module.GetLockCount(), kProtocolHookCount);

    // An HTTPS object's call passes the HTTP hook and reaches its method.
    auto last = reinterpret_cast<DWORD (*)()>(GetProcAddress(host, "LastTerminateOption"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(https->Terminate(41), S_OK);
    EXPECT_EQ(last(), 41u);

    EXPECT_TRUE(RemoveProtocolHooks());
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(table[i], original[i]) << i;
    EXPECT_EQ(_Module.GetLockCount(), 0);
}

}  // namespace
