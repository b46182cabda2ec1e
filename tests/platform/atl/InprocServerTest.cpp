// An in-process server built like a deliverable, seen from outside: regsvr
// registers and unregisters it, COM creates its object, dispatch goes through
// its type library, and its module state is its own.
#include <atlbase.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "AtlTestModule_h.h"
#include "AtlTesting.h"
#include "kestrel/registrar.h"
#include "kestrel/utf.h"
#include "module/resource.h"

// Implemented in another module only: an interface of a nameless namespace
// would let the compiler conclude that no object can implement it here.
struct ILegacyValue : IUnknown {
    STDMETHOD(GetValue)(LONG* value) PURE;
};
KESTREL_UUIDOF(ILegacyValue, "{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B01}")

namespace {

const char16_t kClassKey[] = u"CLSID\\{6A4E0C71-3B1F-4D52-9E0A-7C1D2B3A4F03}";
const char16_t kTypeLibKey[] = u"TypeLib\\{6A4E0C71-3B1F-4D52-9E0A-7C1D2B3A4F02}";

std::string ModulePath() { return atltest::BinDir() + "/AtlTestModule.dll"; }

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFn)();

struct Exports {
    HMODULE module = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

Exports Load(const std::string& path)
{
    Exports e;
    e.module = ::LoadLibraryW(kestrel::ToUtf16(path).c_str());
    EXPECT_NE(e.module, nullptr) << path;
    if (!e.module)
        return e;
    e.getClassObject = reinterpret_cast<GetClassObjectFn>(::GetProcAddress(e.module, "DllGetClassObject"));
    e.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(::GetProcAddress(e.module, "DllCanUnloadNow"));
    EXPECT_NE(e.getClassObject, nullptr);
    EXPECT_NE(e.canUnloadNow, nullptr);
    return e;
}

CComPtr<IAtlTestCounter> Create(const Exports& e)
{
    CComPtr<IClassFactory> factory;
    EXPECT_EQ(e.getClassObject(CLSID_AtlTestObject, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    CComPtr<IAtlTestCounter> counter;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, __uuidof(IAtlTestCounter), reinterpret_cast<void**>(&counter)),
                  S_OK);
    }
    return counter;
}

class InprocServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { ::CoUninitialize(); }
};

TEST_F(InprocServerTest, RegsvrRegistersTheModuleAndRemovesItAgain)
{
    atltest::Result reg = atltest::Run("regsvr", {ModulePath()});
    ASSERT_EQ(reg.exitCode, 0) << reg.output;
    EXPECT_NE(reg.output.find("DllRegisterServer"), std::string::npos) << reg.output;
    EXPECT_NE(reg.output.find("succeeded"), std::string::npos) << reg.output;

    const std::string cls = kestrel::ToUtf8(kClassKey);
    EXPECT_EQ(atltest::Snapshot(HKEY_CLASSES_ROOT, kClassKey),
              (std::set<std::string>{
                  cls,
                  cls + "|=REG_SZ:AtlTestObject Class",
                  cls + "\\InprocServer32",
                  cls + "\\InprocServer32|=REG_SZ:" + ModulePath(),  // a module path is not quoted
                  cls + "\\InprocServer32|ThreadingModel=REG_SZ:Apartment",
                  cls + "\\TypeLib",
                  cls + "\\TypeLib|=REG_SZ:{6A4E0C71-3B1F-4D52-9E0A-7C1D2B3A4F02}",
                  cls + "\\Version",
                  cls + "\\Version|=REG_SZ:1.0",
                  cls + "\\Implemented Categories",
                  cls + "\\Implemented Categories\\{6A4E0C71-3B1F-4D52-9E0A-7C1D2B3A4F10}",
              }));
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kTypeLibKey)
                    .count(kestrel::ToUtf8(kTypeLibKey) + "\\1.0\\0\\win64|=REG_SZ:" + ModulePath()));

    atltest::Result unreg = atltest::Run("regsvr", {"/u", "/s", ModulePath()});
    ASSERT_EQ(unreg.exitCode, 0) << unreg.output;
    EXPECT_EQ(unreg.output, "") << "/s is silent";
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kClassKey).empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kTypeLibKey).empty());
    EXPECT_FALSE(atltest::Snapshot(HKEY_CLASSES_ROOT, u"CLSID").empty()) << "the shared parent stays";

    CComPtr<IAtlTestCounter> counter;
    EXPECT_EQ(counter.CoCreateInstance(CLSID_AtlTestObject, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
}

TEST_F(InprocServerTest, CreatedObjectsWorkByVtableAndByDispatch)
{
    ASSERT_EQ(atltest::Run("regsvr", {"/s", ModulePath()}).exitCode, 0);
    CComPtr<IAtlTestCounter> counter;
    ASSERT_EQ(counter.CoCreateInstance(CLSID_AtlTestObject, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    LONG total = 0;
    EXPECT_EQ(counter->Add(2, &total), S_OK);
    EXPECT_EQ(counter->Add(3, &total), S_OK);
    EXPECT_EQ(total, 5);

    CComQIPtr<IDispatch> dispatch(counter);
    ASSERT_TRUE(dispatch);
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CComPtr<ITypeInfo> info;
    EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    EXPECT_TRUE(info);
    CComPtr<ITypeInfo> none;
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);

    struct Name {
        const char16_t* name;
        DISPID id;
    } names[] = {{u"Add", 1}, {u"echo", 2}};
    for (const Name& n : names) {
        LPOLESTR text = const_cast<LPOLESTR>(n.name);
        DISPID id = -1;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &text, 1, 0, &id), S_OK) << kestrel::ToUtf8(n.name);
        EXPECT_EQ(id, n.id);
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(u"Nope");
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);

    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 10;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    CComVariant result;
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 15);
    EXPECT_EQ(dispatch->Invoke(1, __uuidof(IAtlTestCounter), 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);

    CComBSTR text(u"hi");
    VARIANT byRef;
    ::VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_BSTR;
    byRef.pbstrVal = &text;
    DISPPARAMS echoParams = {&byRef, nullptr, 1, 0};
    EXPECT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &echoParams, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(text == u"hi!");
}

TEST_F(InprocServerTest, CanUnloadNowFollowsObjectsAndLocks)
{
    ASSERT_EQ(atltest::Run("regsvr", {"/s", ModulePath()}).exitCode, 0);
    CComPtr<IAtlTestCounter> counter;
    ASSERT_EQ(counter.CoCreateInstance(CLSID_AtlTestObject, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    Exports e = Load(ModulePath());  // the module COM loaded
    ASSERT_NE(e.canUnloadNow, nullptr);
    EXPECT_EQ(e.canUnloadNow(), S_FALSE);
    counter.Release();
    EXPECT_EQ(e.canUnloadNow(), S_OK);

    CComPtr<IClassFactory> factory;
    ASSERT_EQ(::CoGetClassObject(CLSID_AtlTestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(e.canUnloadNow(), S_FALSE) << "a held class object";
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Release();
    EXPECT_EQ(e.canUnloadNow(), S_FALSE) << "a server lock";
    ASSERT_EQ(::CoGetClassObject(CLSID_AtlTestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    EXPECT_EQ(e.canUnloadNow(), S_OK);
    ::FreeLibrary(e.module);
}

// Two copies of one module in a process keep their own module object and
// object list, and each finds its type library in its own resources.
TEST_F(InprocServerTest, EachLoadedModuleKeepsItsOwnState)
{
    atltest::Run("regsvr", {"/u", "/s", ModulePath()});  // when an earlier test in this process registered it
    std::string copy = atltest::StateRoot() + "/AtlTestModuleCopy.dll";
    std::filesystem::copy_file(ModulePath(), copy, std::filesystem::copy_options::overwrite_existing);
    Exports a = Load(ModulePath());
    Exports b = Load(copy);
    ASSERT_TRUE(a.module && b.module);
    ASSERT_NE(a.module, b.module);

    CComPtr<IAtlTestCounter> fromA = Create(a);
    ASSERT_TRUE(fromA);
    EXPECT_EQ(a.canUnloadNow(), S_FALSE);
    EXPECT_EQ(b.canUnloadNow(), S_OK);
    CComPtr<IAtlTestCounter> fromB = Create(b);
    ASSERT_TRUE(fromB);
    fromA.Release();
    EXPECT_EQ(a.canUnloadNow(), S_OK);
    EXPECT_EQ(b.canUnloadNow(), S_FALSE);

    // Nothing is registered: the type information comes from the module.
    ASSERT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, kTypeLibKey).empty());
    CComQIPtr<IDispatch> dispatch(fromB);
    LPOLESTR name = const_cast<LPOLESTR>(u"Add");
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    fromB.Release();
    dispatch.Release();
    EXPECT_EQ(b.canUnloadNow(), S_OK);
    ::FreeLibrary(a.module);
    ::FreeLibrary(b.module);
}

TEST_F(InprocServerTest, AnObjectMapModuleServesItsMapBeforeItsAutomaticEntries)
{
    const std::string module = atltest::BinDir() + "/AtlTestLegacy.dll";
    ASSERT_EQ(atltest::Run("regsvr", {"/s", module}).exitCode, 0);
    // Both scripts write Last; the automatic entry's runs second.
    EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\KestrelAtlLegacy")
                    .count("Software\\KestrelAtlLegacy|Last=REG_SZ:auto"));

    struct Case {
        const char* clsid;
        LONG value;
    } cases[] = {{"{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B02}", 1}, {"{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B03}", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsid);
        CLSID clsid;
        ASSERT_EQ(::CLSIDFromString(kestrel::ToUtf16(c.clsid).c_str(), &clsid), S_OK);
        CComPtr<ILegacyValue> object;
        ASSERT_EQ(object.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        LONG value = 0;
        EXPECT_EQ(object->GetValue(&value), S_OK);
        EXPECT_EQ(value, c.value);
        Exports e = Load(module);
        EXPECT_EQ(e.canUnloadNow(), S_FALSE);
        object.Release();
        EXPECT_EQ(e.canUnloadNow(), S_OK);
        ::FreeLibrary(e.module);
    }

    ASSERT_EQ(atltest::Run("regsvr", {"/u", "/s", module}).exitCode, 0);
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, u"CLSID\\{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B02}").empty());
    EXPECT_TRUE(atltest::Snapshot(HKEY_CLASSES_ROOT, u"CLSID\\{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B03}").empty());
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\KestrelAtlLegacy"),
              std::set<std::string>{"Software\\KestrelAtlLegacy"});
}

TEST_F(InprocServerTest, RegsvrReportsWhatWentWrong)
{
    const std::string failing = atltest::BinDir() + "/AtlTestFailing.dll";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* output;  // a part of it; "" for no output at all
    } cases[] = {
        {"no module named", {}, 1, "usage"},
        {"unknown option", {"/x", ModulePath()}, 1, "usage"},
        {"missing module", {atltest::StateRoot() + "/none.dll"}, 3, "failed to load"},
        {"missing entry point", {"/u", failing}, 4, "DllUnregisterServer was not found"},
        {"failing registration", {failing}, 5, "0x80040201"},
        {"failing registration, silent", {"-s", failing}, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atltest::Result r = atltest::Run("regsvr", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        if (*c.output)
            EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        else
            EXPECT_EQ(r.output, "");
    }
}

TEST_F(InprocServerTest, ModuleResourcesFeedScriptsAndStrings)
{
    Exports e = Load(ModulePath());
    ASSERT_NE(e.module, nullptr);
    for (int id : {IDR_UTF8_SCRIPT, IDR_UTF16_SCRIPT}) {
        SCOPED_TRACE(id);
        const kestrel::RegistrarReplacement raw[] = {{u"MODULE_RAW", u"/m"}};
        ASSERT_EQ(kestrel::RegistrarRunResource(e.module, MAKEINTRESOURCEW(id), u"REGISTRY", true, raw, 1), S_OK)
            << kestrel::RegistrarLastError();
        EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\KestrelAtlEncoding")
                        .count("Software\\KestrelAtlEncoding|=REG_SZ:Gr\xc3\xbc\xc3\x9f" "e aus /m"));
        ASSERT_EQ(kestrel::RegistrarRunResource(e.module, MAKEINTRESOURCEW(id), u"REGISTRY", false, raw, 1), S_OK);
        EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\KestrelAtlEncoding").empty());
    }
    EXPECT_EQ(kestrel::RegistrarRunResource(e.module, MAKEINTRESOURCEW(999), u"REGISTRY", true, nullptr, 0),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));

    CComBSTR greeting;
    EXPECT_TRUE(greeting.LoadString(e.module, IDS_GREETING));
    EXPECT_TRUE(greeting == u"Hello from the test module");
    EXPECT_FALSE(greeting.LoadString(e.module, 999));
    EXPECT_TRUE(greeting == u"Hello from the test module") << "unchanged after a failed load";
    ::FreeLibrary(e.module);
}

}  // namespace
