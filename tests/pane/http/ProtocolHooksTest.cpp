// The protocol hooks: one entry at a time in a method table of our own, then
// the URL moniker library's HTTP and HTTPS classes, patched once per process.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <urlmon.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "ProtocolHooks.h"

// The module whose lock every patched entry holds.
CComModule _Module;

namespace {

DWORD ProtectionOf(void* address)
{
    DWORD old = 0, ignored = 0;
    if (!VirtualProtect(address, sizeof(void*), PAGE_READONLY, &old))
        return 0;
    VirtualProtect(address, sizeof(void*), old, &ignored);
    return old;
}

void* Fn(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + n)); }

// A method table on a read-only page of its own, and an "object" pointing at it.
class OwnTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = static_cast<void**>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < 16; ++i)
            page[i] = Fn(i);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
        object = page;
    }
    void TearDown() override { VirtualFree(page, 0, MEM_RELEASE); }

    IUnknown* Object() { return reinterpret_cast<IUnknown*>(&object); }
    void Overwrite(int entry, void* value)
    {
        DWORD old = 0, ignored = 0;
        ASSERT_TRUE(VirtualProtect(&page[entry], sizeof(void*), PAGE_READWRITE, &old));
        page[entry] = value;
        VirtualProtect(&page[entry], sizeof(void*), old, &ignored);
    }

    void** page = nullptr;
    void* object = nullptr;
};

TEST_F(OwnTable, PatchAndRestoreKeepTheProtectionAndOneModuleLock)
{
    ProtocolHookEntry record{};
    void* hook = Fn(100);
    LONG locks = _Module.GetLockCount();
    ASSERT_EQ(S_OK, InstallProtocolHook(&record, Object(), 9, hook, nullptr));
    EXPECT_EQ(page[9], hook);
    EXPECT_EQ(record.previous, Fn(9));
    EXPECT_EQ(record.hook, hook);
    EXPECT_EQ(record.slot, &page[9]);
    EXPECT_EQ(page[8], Fn(8));
    EXPECT_EQ(page[10], Fn(10));
    EXPECT_EQ(ProtectionOf(&page[9]), DWORD(PAGE_READONLY));
    EXPECT_EQ(_Module.GetLockCount(), locks + 1);
    // A used record is never patched twice.
    EXPECT_EQ(E_UNEXPECTED, InstallProtocolHook(&record, Object(), 3, Fn(101), nullptr));
    EXPECT_EQ(page[3], Fn(3));

    ASSERT_EQ(S_OK, RestoreProtocolHook(&record));
    EXPECT_EQ(page[9], Fn(9));
    EXPECT_EQ(ProtectionOf(&page[9]), DWORD(PAGE_READONLY));
    EXPECT_EQ(_Module.GetLockCount(), locks);
    EXPECT_EQ(record.previous, nullptr);
    EXPECT_EQ(record.slot, nullptr);
    EXPECT_EQ(record.hook, hook);
    // Restored records stay used; restoring again does nothing.
    EXPECT_EQ(E_UNEXPECTED, InstallProtocolHook(&record, Object(), 9, hook, nullptr));
    EXPECT_EQ(S_OK, RestoreProtocolHook(&record));
    EXPECT_EQ(_Module.GetLockCount(), locks);
}

TEST_F(OwnTable, AnEntryHoldingTheSiblingHookIsLeftAndItsRecordStaysFree)
{
    ProtocolHookEntry http{}, https{};
    ASSERT_EQ(S_OK, InstallProtocolHook(&http, Object(), 3, Fn(100), nullptr));
    EXPECT_EQ(E_ABORT, InstallProtocolHook(&https, Object(), 3, Fn(200), Fn(100)));
    EXPECT_EQ(page[3], Fn(100));
    EXPECT_EQ(https.previous, nullptr);
    EXPECT_EQ(https.hook, nullptr);
    EXPECT_EQ(https.slot, nullptr);
    // A sibling elsewhere does not stop the patch.
    EXPECT_EQ(S_OK, InstallProtocolHook(&https, Object(), 4, Fn(201), Fn(100)));
    EXPECT_EQ(page[4], Fn(201));
    EXPECT_EQ(S_OK, RestoreProtocolHook(&https));
    EXPECT_EQ(S_OK, RestoreProtocolHook(&http));
    EXPECT_EQ(page[3], Fn(3));
    EXPECT_EQ(page[4], Fn(4));
}

TEST_F(OwnTable, AnEntryPatchedByOthersSinceIsLeftWithItsLock)
{
    ProtocolHookEntry record{};
    LONG locks = _Module.GetLockCount();
    ASSERT_EQ(S_OK, InstallProtocolHook(&record, Object(), 6, Fn(100), nullptr));
    Overwrite(6, Fn(300));
    EXPECT_EQ(E_FAIL, RestoreProtocolHook(&record));
    EXPECT_EQ(page[6], Fn(300));
    EXPECT_EQ(record.previous, Fn(6));
    EXPECT_EQ(_Module.GetLockCount(), locks + 1);
    // Given back to us, it restores.
    Overwrite(6, Fn(100));
    EXPECT_EQ(S_OK, RestoreProtocolHook(&record));
    EXPECT_EQ(page[6], Fn(6));
    EXPECT_EQ(_Module.GetLockCount(), locks);
}

TEST_F(OwnTable, AnEntryWhoseProtectionCannotChangeStaysUnpatched)
{
    // A table pointer into memory that is no longer there.
    void* gone = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(VirtualFree(gone, 0, MEM_RELEASE));
    void* dangling = gone;
    ProtocolHookEntry record{};
    LONG locks = _Module.GetLockCount();
    EXPECT_EQ(E_FAIL, InstallProtocolHook(&record, reinterpret_cast<IUnknown*>(&dangling), 3, Fn(100), nullptr));
    EXPECT_EQ(record.previous, nullptr);
    EXPECT_EQ(_Module.GetLockCount(), locks);
    // Nothing was patched, so nothing is restored.
    EXPECT_EQ(S_OK, RestoreProtocolHook(&record));
    EXPECT_EQ(_Module.GetLockCount(), locks);
}

// --- the URL moniker library -------------------------------------------------

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

IInternetProtocolRoot* NewProtocol(REFCLSID clsid)
{
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(LoadLibraryW(u"urlmon.dll"), "DllGetClassObject"));
    if (!get)
        return nullptr;
    IClassFactory* factory = nullptr;
    if (FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IInternetProtocolRoot* root = nullptr;
    factory->CreateInstance(nullptr, IID_IInternetProtocolRoot, reinterpret_cast<void**>(&root));
    factory->Release();
    return root;
}

void** TableOf(IUnknown* object) { return *reinterpret_cast<void***>(object); }

std::string Load(const std::u16string& url)
{
    IStream* stream = nullptr;
    if (URLOpenBlockingStreamW(nullptr, url.c_str(), &stream, 0, nullptr) != S_OK || !stream)
        return "(failed)";
    std::string body;
    char buffer[256];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read)
        body.append(buffer, read);
    stream->Release();
    return body;
}

// The hooks are installed once per process, so their whole life is one test.
TEST(UrlMonikerLibrary, HooksPatchBothClassesOnceAndALoadCompletesThroughThem)
{
    harness::FreshStateRoot();
    LoopbackServer server([](const HttpRequest& r) {
        return r.path == "/page" ? LoopbackServer::Answer(200, "OK", "text/html", "<p>hooked</p>")
                                 : LoopbackServer::Answer(404, "Not Found", "text/plain", "no");
    });

    CComPtr<IInternetProtocolRoot> http, https;
    http.Attach(NewProtocol(CLSID_HttpProtocol));
    https.Attach(NewProtocol(CLSID_HttpSProtocol));
    ASSERT_TRUE(http && https);
    void** httpTable = TableOf(http);
    void** httpsTable = TableOf(https);
    ASSERT_NE(httpTable, httpsTable);
    void* original[2][14];
    for (int i = 0; i < 14; ++i) {
        original[0][i] = httpTable[i];
        original[1][i] = httpsTable[i];
    }
    DWORD protection = ProtectionOf(&httpTable[3]);
    ASSERT_NE(protection, 0u);

    // Helper objects of several threads asking at once: one installs.
    std::atomic<int> installed{0}, refused{0};
    {
        std::vector<std::thread> callers;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([&] { ++(InstallProtocolHooks(nullptr) ? installed : refused); });
        for (auto& t : callers)
            t.join();
    }
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(_Module.GetLockCount(), 2 * kProtocolHookCount);

    struct Side {
        ProtocolHookEntry* table;
        void** methods;
        void* const* original;
    } sides[] = {{HttpHookTable, httpTable, original[0]}, {HttpsHookTable, httpsTable, original[1]}};
    for (const Side& side : sides) {
        for (int record = 0; record < kProtocolHookCount; ++record) {
            int entry = ProtocolHookSlots[record];
            const ProtocolHookEntry& r = side.table[record];
            EXPECT_EQ(r.slot, &side.methods[entry]) << record;
            EXPECT_EQ(side.methods[entry], r.hook) << record;
            EXPECT_EQ(r.previous, side.original[entry]) << record;
            EXPECT_EQ(ProtectionOf(&side.methods[entry]), protection) << record;
        }
        // Abort, Suspend, Resume and Seek stay.
        for (int entry : {5, 7, 8, 10})
            EXPECT_EQ(side.methods[entry], side.original[entry]) << entry;
    }
    // Each class has hooks of its own, and new instances share the patched table.
    EXPECT_NE(HttpHookTable[kHookStart].hook, HttpsHookTable[kHookStart].hook);
    {
        CComPtr<IInternetProtocolRoot> later;
        later.Attach(NewProtocol(CLSID_HttpProtocol));
        ASSERT_TRUE(later);
        EXPECT_EQ(TableOf(later)[3], HttpHookTable[kHookStart].hook);
    }

    EXPECT_EQ(Load(server.Url("/page")), "<p>hooked</p>");
    EXPECT_EQ(Load(server.Url("/missing")), "(failed)");

    EXPECT_TRUE(RemoveProtocolHooks());
    for (const Side& side : sides) {
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(side.methods[i], side.original[i]) << i;
        for (int record = 0; record < kProtocolHookCount; ++record) {
            EXPECT_EQ(side.table[record].previous, nullptr);
            EXPECT_EQ(side.table[record].slot, nullptr);
            EXPECT_EQ(ProtectionOf(&side.methods[ProtocolHookSlots[record]]), protection);
        }
    }
    EXPECT_EQ(_Module.GetLockCount(), 0);

    // A call that entered a hook just as removal ran reaches the real method.
    using Terminate = HRESULT(STDMETHODCALLTYPE*)(IInternetProtocolRoot*, DWORD);
    CComPtr<IInternetProtocolRoot> late, direct;
    late.Attach(NewProtocol(CLSID_HttpProtocol));
    direct.Attach(NewProtocol(CLSID_HttpProtocol));
    ASSERT_TRUE(late && direct);
    EXPECT_EQ(reinterpret_cast<Terminate>(HttpHookTable[kHookTerminate].hook)(late, 0), direct->Terminate(0));

    // A second removal changes nothing; the hooks are never installed again.
    EXPECT_TRUE(RemoveProtocolHooks());
    EXPECT_FALSE(InstallProtocolHooks(nullptr));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(httpTable[i], original[0][i]) << i;
    EXPECT_EQ(Load(server.Url("/page")), "<p>hooked</p>");
}

}  // namespace
