// KestrelPane.x64.dll as the browser and the registrar load it: registration,
// the hosts it refuses or recognises, its class objects and its unload test.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <shlguid.h>
#include <shobjidl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ComponentInterfaces.h"
#include "Harness.h"
#include "KestrelPane_h.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

namespace {

const char kModule[] = "KestrelPane.x64.dll";
const char16_t kVertical[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";
const char16_t kBottom[] = u"{5CFFF54A-8903-4A07-B599-20E3FB58D460}";
const char16_t kHelper[] = u"{69FC0024-10EB-480A-BBF2-3BF4E78E17B1}";
const char16_t kInspect[] = u"{E139CF27-09B7-4DD5-8C05-9690751BBA18}";
const char16_t kLibrary[] = u"{AB7E5FFA-ABBF-42BF-8287-9148DDFDD075}";
const char16_t kMenuExt[] = u"Software\\Microsoft\\Internet Explorer\\MenuExt";
const char16_t kHelpers[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
constexpr IID kOldGannet = ::kestrel::GuidFromLiteral("3293C04C-F14F-46E5-89DE-917BC0F610F3");

std::string ModulePath() { return harness::BinDir() + "/" + kModule; }

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { harness::FreshStateRoot(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

bool KeyExists(HKEY root, const std::u16string& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The value as text (a DWORD in decimal); "<none>" when absent.
std::u16string Value(HKEY root, const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<none>";
    BYTE data[1024] = {};
    DWORD type = 0;
    DWORD size = sizeof(data) - sizeof(char16_t);
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, data, &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return u"<none>";
    if (type == REG_DWORD)
        return kestrel::ToUtf16(std::to_string(*reinterpret_cast<DWORD*>(data)));
    return std::u16string(reinterpret_cast<char16_t*>(data));
}

struct Expected {
    HKEY root;
    std::u16string key;
    const char16_t* name;  // null: the default value
    std::u16string value;  // empty: the key only
};

std::vector<Expected> Written(const std::u16string& module)
{
    auto cls = [](const char16_t* clsid) { return std::u16string(u"CLSID\\") + clsid; };
    std::vector<Expected> rows = {
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPane.1", nullptr, u"Kestrel"},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPane.1\\CLSID", nullptr, kVertical},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPane", nullptr, u"Kestrel"},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPane\\CLSID", nullptr, kVertical},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPane\\CurVer", nullptr, u"KestrelPane.ATLKestrelPane.1"},
        {HKEY_CLASSES_ROOT, cls(kVertical), nullptr, u"Kestrel (Plover/Left)"},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\ProgID", nullptr, u"KestrelPane.ATLKestrelPane.1"},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\VersionIndependentProgID", nullptr, u"KestrelPane.ATLKestrelPane"},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\Programmable", nullptr, u""},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\InprocServer32", nullptr, module},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
        {HKEY_CLASSES_ROOT, cls(kVertical) + u"\\TypeLib", nullptr, kLibrary},
        {HKEY_CLASSES_ROOT,
         cls(kVertical) + u"\\Implemented Categories\\{00021493-0000-0000-C000-000000000046}", nullptr, u""},
        {HKEY_CLASSES_ROOT,
         cls(kVertical) + u"\\Implemented Categories\\{59FB2056-D625-48D0-A944-1A85B5AB2640}", nullptr, u""},
        {HKEY_CURRENT_USER, std::u16string(kMenuExt) + u"\\Inspect Element with Kestrel", nullptr,
         u"res://" + module + u"/247"},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPaneBottom.1\\CLSID", nullptr, kBottom},
        {HKEY_CLASSES_ROOT, u"KestrelPane.ATLKestrelPaneBottom\\CurVer", nullptr, u"KestrelPane.ATLKestrelPaneBottom.1"},
        {HKEY_CLASSES_ROOT, cls(kBottom), nullptr, u"Kestrel (Plover/Bottom)"},
        {HKEY_CLASSES_ROOT, cls(kBottom) + u"\\InprocServer32", nullptr, module},
        {HKEY_CLASSES_ROOT,
         cls(kBottom) + u"\\Implemented Categories\\{00021494-0000-0000-C000-000000000046}", nullptr, u""},
        {HKEY_CLASSES_ROOT, u"KestrelPane.KSTManageUI.1", nullptr, u"Kestrel BHO"},
        {HKEY_CLASSES_ROOT, u"KestrelPane.KSTManageUI\\CurVer", nullptr, u"KestrelPane.KSTManageUI.1"},
        {HKEY_CLASSES_ROOT, cls(kHelper), nullptr, u"Kestrel BHO"},
        {HKEY_CLASSES_ROOT, cls(kHelper) + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
        {HKEY_CLASSES_ROOT,
         cls(kHelper) + u"\\Implemented Categories\\{59FB2056-D625-48D0-A944-1A85B5AB2640}", nullptr, u""},
        {HKEY_LOCAL_MACHINE, std::u16string(kHelpers) + u"\\" + kHelper, nullptr, u"Kestrel BHO"},
        {HKEY_LOCAL_MACHINE, std::u16string(kHelpers) + u"\\" + kHelper, u"NoExplorer", u"1"},
        {HKEY_CLASSES_ROOT, u"Kestrel.InspectElementMenu.1", nullptr, u"InspectElementMenu Class"},
        {HKEY_CLASSES_ROOT, u"Kestrel.InspectElementMenu\\CurVer", nullptr, u"Kestrel.InspectElementMenu.1"},
        {HKEY_CLASSES_ROOT, cls(kInspect), nullptr, u"InspectElementMenu Class"},
        {HKEY_CLASSES_ROOT, cls(kInspect) + u"\\Version", nullptr, u"1.0"},
        {HKEY_CLASSES_ROOT, cls(kInspect) + u"\\TypeLib", nullptr, kLibrary},
        {HKEY_CLASSES_ROOT, std::u16string(u"TypeLib\\") + kLibrary + u"\\1.0", nullptr,
         u"KestrelPane 1.0 Type Library"},
    };
    return rows;
}

TEST(ModuleRegistration, WritesEveryKeyAndRemovesAllButTheSharedParents)
{
    std::u16string module = kestrel::ToUtf16(ModulePath());
    // A stale subkey under a class key goes: the class key is made anew.
    HKEY stale = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + kVertical + u"\\Stale").c_str(),
                                               0, nullptr, 0, KEY_WRITE, nullptr, &stale, nullptr));
    ::RegCloseKey(stale);

    harness::Result reg = harness::Run("regsvr", {"/s", ModulePath()});
    ASSERT_EQ(reg.exitCode, 0) << reg.output;
    for (const Expected& row : Written(module)) {
        std::string where = kestrel::ToUtf8(row.key) + " " + (row.name ? kestrel::ToUtf8(row.name) : "(default)");
        EXPECT_TRUE(KeyExists(row.root, row.key)) << where;
        if (!row.value.empty()) {
            EXPECT_EQ(Value(row.root, row.key, row.name), row.value) << where;
        }
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kVertical + u"\\Stale"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\KestrelPane.x64.dll"));

    harness::Result unreg = harness::Run("regsvr", {"/u", "/s", ModulePath()});
    ASSERT_EQ(unreg.exitCode, 0) << unreg.output;
    for (const Expected& row : Written(module))
        EXPECT_FALSE(KeyExists(row.root, row.key)) << kestrel::ToUtf8(row.key);
    for (const char16_t* clsid : {kVertical, kBottom, kHelper, kInspect})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + clsid));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMenuExt));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kHelpers));
}

// The host program copied to `path` loads `module`.
harness::Result RunHostAt(const std::string& path, const std::string& module)
{
    std::string dir = path.substr(0, path.rfind('/'));
    std::string copy = "mkdir -p '" + dir + "' && cp '" + harness::BinDir() + "/kst-pane-host' '" + path + "'";
    if (std::system(copy.c_str()) != 0)
        return {};
    harness::Result result;
    std::string command = "'" + path + "' '" + module + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    int status = pipe ? pclose(pipe) : -1;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ModuleHosts, ShellRefusedGannetRecognisedInAnyCase)
{
    std::string root = harness::StateRoot() + "/hosts";
    std::string probe = harness::BinDir() + "/KestrelPaneProbe.dll";
    std::string refused = "refused " + std::to_string(ERROR_DLL_INIT_FAILED) + "\n";
    struct Case {
        std::string host;
        std::string module;
        int exitCode;
        std::string output;
    } cases[] = {
        {root + "/EXPLORER.EXE", ModulePath(), 3, refused},
        {root + "/Shell/explorer.exe", probe, 3, refused},
        {root + "/Explorer.Exe.d/host", ModulePath(), 3, refused},
        {root + "/GaNNet.exe", probe, 0, "loaded\ngannet=1\n"},
        {root + "/GANNET-builds/host", probe, 0, "loaded\ngannet=1\n"},
        {root + "/browser", probe, 0, "loaded\ngannet=0\n"},
        {root + "/explorer", ModulePath(), 0, "loaded\n"},
    };
    for (const Case& c : cases) {
        harness::Result result = RunHostAt(c.host, c.module);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.host << ": " << result.output;
        EXPECT_EQ(result.output, c.output) << c.host;
    }
}

class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        module = ::LoadLibraryW(kestrel::ToUtf16(ModulePath()).c_str());
        ASSERT_NE(module, nullptr) << ::GetLastError();
        canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(::GetProcAddress(module, "DllCanUnloadNow"));
        getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
            ::GetProcAddress(module, "DllGetClassObject"));
        ASSERT_TRUE(canUnload && getClassObject);
        kestrel::Responder::Instance().Clear();
    }
    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
        ::CoUninitialize();
    }
    IUnknown* Make(REFCLSID clsid)
    {
        IClassFactory* factory = nullptr;
        if (FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            return nullptr;
        IUnknown* object = nullptr;
        factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
        factory->Release();
        return object;
    }

    HMODULE module = nullptr;
    HRESULT(STDAPICALLTYPE* canUnload)() = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
};

TEST_F(LoadedModule, ExportsOnlyTheComEntriesAndDllMain)
{
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer",
                             "DllMain"})
        EXPECT_NE(::GetProcAddress(module, name), nullptr) << name;
    // Process-wide variables keep their plain names in the symbol table.
    for (const char* name : {"HostedInGannet", "ModuleServicesLockCount", "ActiveSiteCount"})
        EXPECT_EQ(::GetProcAddress(module, name), nullptr) << name;
}

TEST_F(LoadedModule, ServesTheBandsAndNoOtherClass)
{
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(IID_IUnknown, IID_IClassFactory, &p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(S_OK, canUnload());

    struct Case {
        CLSID clsid;
    } cases[] = {{CLSID_KestrelPaneVerticalBar}, {CLSID_KestrelPaneBottomBar}};
    for (const Case& c : cases) {
        IUnknown* band = Make(c.clsid);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(S_FALSE, canUnload());  // a live object holds a module lock
        IPersist* persist = nullptr;
        ASSERT_EQ(S_OK, band->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)));
        CLSID clsid{};
        EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
        EXPECT_TRUE(IsEqualGUID(clsid, c.clsid));
        persist->Release();

        // The module's version and string table.
        IDeskBand* desk = nullptr;
        ASSERT_EQ(S_OK, band->QueryInterface(IID_IDeskBand, reinterpret_cast<void**>(&desk)));
        DESKBANDINFO info{};
        info.dwMask = DBIM_TITLE;
        EXPECT_EQ(S_OK, desk->GetBandInfo(0, 0, &info));
        EXPECT_EQ(std::u16string(info.wszTitle), u"Kestrel v7.3");
        desk->Release();
        void* old = nullptr;
        EXPECT_EQ(E_NOINTERFACE, band->QueryInterface(kOldGannet, &old));
        band->Release();
    }
    EXPECT_EQ(S_OK, canUnload());
    auto shown = kestrel::Responder::Instance().Records("messagebox");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].prompt.text, u"You are using an old version of Gannet. Please install the latest version of "
                                    u"Gannet to use with Kestrel.");
}

TEST_F(LoadedModule, ServesTheInspectElementObjectWhichHoldsTheModuleWhileAlive)
{
    IUnknown* object = Make(CLSID_InspectElementMenu);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(S_FALSE, canUnload());
    IInspectElementMenu* menu = nullptr;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IInspectElementMenu, reinterpret_cast<void**>(&menu)));
    EXPECT_EQ(E_POINTER, menu->inspectElement(nullptr, nullptr));
    menu->Release();
    object->Release();
    // Its use of the module-wide services went with it; the listener start
    // still waiting in its temporary window is dropped there.
    EXPECT_EQ(S_OK, canUnload());
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

TEST_F(LoadedModule, AnOutsideHostsVersionOutsideTheTableIsRefused)
{
    HWND parent = ::CreateWindowExW(0, u"STATIC", u"host", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                    nullptr);
    IUnknown* band = Make(CLSID_KestrelPaneVerticalBar);
    ASSERT_TRUE(band);
    IKSTComponentFactory* factory = nullptr;
    ASSERT_EQ(S_OK, band->QueryInterface(IID_IKSTComponentFactory, reinterpret_cast<void**>(&factory)));
    HMODULE library = ::GetModuleHandleW(nullptr);
    for (int index : {-1, 8, 9}) {
        BSTR title = nullptr;
        EXPECT_EQ(factory->CreateComponent(parent, nullptr, library, index, &title), nullptr) << index;
        EXPECT_EQ(title, nullptr);
    }
    factory->Release();
    band->Release();
    ::DestroyWindow(parent);
    // Nothing was made, so nothing keeps the module loaded.
    EXPECT_EQ(S_OK, canUnload());
}

// The HTTP protocol class's Start entry (3) in the URL moniker library's
// shared method table.
void* HttpStartEntry(HMODULE urlmon)
{
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(::GetProcAddress(urlmon, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    IUnknown* protocol = nullptr;
    const CLSID http = kestrel::GuidFromLiteral("79EAC9E2-BAF9-11CE-8C82-00AA004BA90B");
    if (!getClassObject || FAILED(getClassObject(http, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&protocol));
    factory->Release();
    if (!protocol)
        return nullptr;
    void* entry = (*reinterpret_cast<void***>(protocol))[3];
    protocol->Release();
    return entry;
}

// An outside host's first bar of a version asks for the capture hooks on the
// host's library. Run in a child process: the hooks and the bar's listener
// use stay for the process.
TEST_F(LoadedModule, AnOutsideHostsFirstBarHooksItsLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HMODULE urlmon = ::LoadLibraryW(u"urlmon.dll");
            void* before = urlmon ? HttpStartEntry(urlmon) : nullptr;
            HWND parent = ::CreateWindowExW(0, u"STATIC", u"host", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                            nullptr, nullptr);
            IUnknown* band = Make(CLSID_KestrelPaneVerticalBar);
            IKSTComponentFactory* factory = nullptr;
            band->QueryInterface(IID_IKSTComponentFactory, reinterpret_cast<void**>(&factory));
            IKSTComponentObject* content = factory->CreateComponent(parent, nullptr, urlmon, 5, nullptr);
            void* after = HttpStartEntry(urlmon);
            if (content)
                content->Destroy();
            factory->Release();
            band->Release();
            std::_Exit(before && content && after && after != before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A bar content made once keeps the module loaded for good. Run in a child
// process: that listener use is never given back.
TEST_F(LoadedModule, StaysLoadedOnceABarWasMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HWND parent = ::CreateWindowExW(0, u"STATIC", u"host", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                            nullptr, nullptr);
            IUnknown* band = Make(CLSID_KestrelPaneVerticalBar);
            IKSTComponentFactory* factory = nullptr;
            band->QueryInterface(IID_IKSTComponentFactory, reinterpret_cast<void**>(&factory));
            BSTR title = nullptr;
            IKSTComponentObject* content = factory->CreateComponent(parent, nullptr, nullptr, 8, &title);
            if (content)
                content->Destroy();
            factory->Release();
            band->Release();
            bool titled = !content || (title && std::u16string(title) == u"Kestrel v7.3");
            ::SysFreeString(title);
            std::_Exit(titled && canUnload() == S_FALSE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
