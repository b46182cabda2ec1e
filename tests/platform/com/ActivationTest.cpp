// In-process activation from HKCR\CLSID\{clsid}\InprocServer32.
#include <cstdlib>

#include "ComTesting.h"

using namespace comtest;

namespace {

// A class that ComTestServer.dll does not provide, used to register a module for a class it must
// turn down.
const GUID kOtherClass = {0x5C0A4E10, 0x9A51, 0x4C7E, {0x8E, 0x0B, 0x0F, 0x5D, 0x2A, 0x6B, 0x4F, 0x01}};

class Activation : public ApartmentTest {
protected:
    // Removes the registrations and then unloads idle modules, so the next test starts with
    // neither. The results are ignored because a test may have registered only one class or none.
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, Key(CLSID_KtPlainObject).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, Key(kOtherClass).c_str());
        CoFreeUnusedLibraries();
        ApartmentTest::TearDown();
    }
    static std::u16string Key(REFCLSID clsid) { return u"CLSID\\" + GuidString(clsid); }
    // Writes the server path as the unnamed default value of InprocServer32, replacing one from an
    // earlier call. A failed ASSERT leaves this function but not the test that called it.
    static void Register(REFCLSID clsid, const std::u16string& server, DWORD type = REG_SZ)
    {
        HKEY h = nullptr;
        std::u16string key = Key(clsid) + u"\\InprocServer32";
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: a path of 5 UTF-16 units is stored as
        // (5 + 1) * 2 = 12 bytes.
        ASSERT_EQ(RegSetValueExW(h, nullptr, 0, type, reinterpret_cast<const BYTE*>(server.c_str()),
                                 static_cast<DWORD>((server.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    // The out pointer is preset to a non-null value, so a null found after a failure must have
    // been written by the activation call.
    static HRESULT Create(REFCLSID clsid, IKtPlain** out)
    {
        *out = reinterpret_cast<IKtPlain*>(1);
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKtPlain, reinterpret_cast<void**>(out));
    }
};

TEST_F(Activation, CreatesFromTheRegisteredModule)
{
    // Must be set before the last case, whose REG_EXPAND_SZ path names this variable.
    setenv("KT_COM_TEST_BIN", BinDir().c_str(), 1);
    struct Case {
        const char* name;
        std::u16string server;
        DWORD type;
    } cases[] = {
        {"full path", BinFile("ComTestServer.dll"), REG_SZ},
        {"bare name, any case", u"comtestserver.DLL", REG_SZ},
        {"quoted path", u"\"" + BinFile("ComTestServer.dll") + u"\"", REG_SZ},
        {"environment", u"%KT_COM_TEST_BIN%/ComTestServer.dll", REG_EXPAND_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Register(CLSID_KtPlainObject, c.server, c.type);
        IKtPlain* plain = nullptr;
        ASSERT_EQ(Create(CLSID_KtPlainObject, &plain), S_OK);
        ULONG count = 0;
        EXPECT_EQ(plain->Count(&count), S_OK);
        EXPECT_EQ(count, 1u);
        plain->Release();
    }
}

TEST_F(Activation, FailuresHaveTheirCodes)
{
    IKtPlain* plain = nullptr;
    // Nothing registered, for every context.
    for (DWORD ctx : {DWORD(CLSCTX_INPROC_SERVER), DWORD(CLSCTX_ALL)}) {
        // The wider context must not change the answer: with no server of any kind registered,
        // both give the same code.
        EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, nullptr, ctx, IID_IKtPlain, reinterpret_cast<void**>(&plain)),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(plain, nullptr);
    }
    // A class key without InprocServer32.
    SetString(HKEY_CLASSES_ROOT, Key(CLSID_KtPlainObject), nullptr, u"No server");
    // The class key now exists, yet without the subkey the result equals that of an unknown class.
    EXPECT_EQ(Create(CLSID_KtPlainObject, &plain), REGDB_E_CLASSNOTREG);

    struct Case {
        const char* name;
        std::u16string server;
        // A reference, not a copy, so a table entry must name a GUID that outlives the table.
        REFCLSID clsid;
        HRESULT expected;
    } cases[] = {
        {"missing module", BinFile("NoSuchServer.dll"), CLSID_KtPlainObject, CO_E_DLLNOTFOUND},
        {"missing bare name", u"NoSuchServer.dll", CLSID_KtPlainObject, CO_E_DLLNOTFOUND},
        {"not a server", BinFile("ComTestEmpty.dll"), CLSID_KtPlainObject, CO_E_ERRORINDLL},
        {"class the module does not have", BinFile("ComTestServer.dll"), kOtherClass, CLASS_E_CLASSNOTAVAILABLE},
    };
    // The codes tell how far activation came: the module was not found, it was found but could not
    // act as a server, or it was asked and did not know the class.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Register(c.clsid, c.server);
        EXPECT_EQ(Create(c.clsid, &plain), c.expected);
        EXPECT_EQ(plain, nullptr);
    }
}

TEST_F(Activation, ObjectAnswersForItsInterfacesOnly)
{
    Register(CLSID_KtPlainObject, BinFile("ComTestServer.dll"));
    IDispatch* disp = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&disp)),
              E_NOINTERFACE);
    EXPECT_EQ(disp, nullptr);
    Counted outer;
    IUnknown* inner = nullptr;
    // Aggregation asks for IID_IUnknown, as COM requires, so the refusal is due to the outer
    // object and not to the interface requested.
    EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_KtPlainObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(Activation, UnusedModulesAreFreedWhenTheyAgree)
{
    Register(CLSID_KtPlainObject, BinFile("ComTestServer.dll"));
    IKtPlain* plain = nullptr;
    ASSERT_EQ(Create(CLSID_KtPlainObject, &plain), S_OK);
    CoFreeUnusedLibraries();
    // GetModuleHandleW adds no reference to the module, so looking does not itself keep it loaded.
    EXPECT_NE(GetModuleHandleW(u"ComTestServer.dll"), nullptr) << "an object is alive";
    plain->Release();

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_KtPlainObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(TRUE);
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandleW(u"ComTestServer.dll"), nullptr) << "the server is locked";
    // The unlock goes through the factory, so it has to come before the factory's Release. After
    // both, nothing from this test holds the module.
    factory->LockServer(FALSE);
    factory->Release();

    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleW(u"ComTestServer.dll"), nullptr);
    // And it comes back on the next request.
    ASSERT_EQ(Create(CLSID_KtPlainObject, &plain), S_OK);
    plain->Release();
}

TEST_F(Activation, ContextMustNameAServer)
{
    void* p = nullptr;
    // Nothing is registered in this test, so E_INVALIDARG rather than REGDB_E_CLASSNOTREG shows
    // that the arguments are checked before the class is looked up.
    EXPECT_EQ(CoGetClassObject(CLSID_KtPlainObject, 0, nullptr, IID_IClassFactory, &p), E_INVALIDARG);
    // A null out pointer gives E_INVALIDARG here, while CoCreateInstance answers E_POINTER for the
    // same mistake.
    EXPECT_EQ(CoGetClassObject(CLSID_KtPlainObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
              E_INVALIDARG);
}

} // namespace
