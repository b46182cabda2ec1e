// The validator engine binding: where the engine is looked for, what binds,
// what is freed, and the notice dialog shown when there is none.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <afxwin.h>

#include "Harness.h"
#include "StateRoot.h"
#include "Utilities.h"
#include "ValidatorEngine.h"
#include "kestrel/module.h"
#include "kestrel/responder.h"
#include "kestrel/utf.h"

namespace fs = std::filesystem;

namespace {

const char kWhole[] = "ValidatorEngineStandIn.dll";
const char kLacking[] = "ValidatorEngineLacking.dll";

const LPCWSTR kV6 = u"Software\\AI Internet Solutions\\CSE HTML Validator v6";
const LPCWSTR kLiteV6 = u"Software\\AI Internet Solutions\\CSE HTML Validator Lite v6";
const LPCWSTR kV4 = u"Software\\AI Internet Solutions\\CSE HTML Validator v4";
const LPCWSTR kLiteV4 = u"Software\\AI Internet Solutions\\CSE HTML Validator Lite v4";
const LPCWSTR kVendorKey = u"Software\\AI Internet Solutions";

// Folders of engine files and the editions' keys, made per test; the
// system's module search is pointed at a folder of the test's own.
class ValidatorEngine : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(testsupport::ProgramStateRoot()) /
                ("engines-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        search_ = Folder("search");
        const char* old = getenv("KESTREL_MODULE_PATH");
        hadModulePath_ = old != nullptr;
        oldModulePath_ = old ? old : "";
        setenv("KESTREL_MODULE_PATH", search_.c_str(), 1);
    }
    void TearDown() override
    {
        FreeCSEValidator();
        if (hadModulePath_)
            setenv("KESTREL_MODULE_PATH", oldModulePath_.c_str(), 1);
        else
            unsetenv("KESTREL_MODULE_PATH");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kVendorKey);
        fs::remove_all(root_);
    }

    fs::path Folder(const std::string& name)
    {
        fs::path folder = root_ / name;
        fs::create_directories(folder);
        return fs::canonical(folder);
    }
    // A copy of a stand-in built by the suite, under the given file name.
    fs::path PlaceEngine(const fs::path& folder, const std::string& file, const char* build = kWhole)
    {
        fs::copy_file(fs::path(harness::BinDir()) / build, folder / file, fs::copy_options::overwrite_existing);
        return folder / file;
    }
    static void SetInstallDir(LPCWSTR keyName, const fs::path& folder)
    {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string value = kestrel::ToUtf16(folder.string());
        ::RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(char16_t)));
        ::RegCloseKey(key);
    }
    static fs::path KeptEnginePath()
    {
        return CSEValidatorModule ? fs::path(kestrel::ModulePath(CSEValidatorModule)) : fs::path();
    }
    static bool Loaded(const fs::path& file)
    {
        return ::GetModuleHandleW(kestrel::ToUtf16(file.string()).c_str()) != nullptr;
    }
    static std::string CallsOf(HMODULE engine)
    {
        auto calls = reinterpret_cast<const char* (*)()>(::GetProcAddress(engine, "StandInCalls"));
        return calls ? calls() : "<no log>";
    }

    fs::path root_, search_;
    bool hadModulePath_ = false;
    std::string oldModulePath_;
};

TEST_F(ValidatorEngine, EveryExportIsBoundByItsNameAndCallsReachTheEngine)
{
    fs::path file = PlaceEngine(search_, "csevalidator.dll");
    ASSERT_TRUE(LoadCSEValidator());
    ASSERT_EQ(KeptEnginePath(), file);

    const struct {
        const char* name;
        void* bound;
    } exports[] = {
        {"CSEFreeHandle", (void*)pfnCSEFreeHandle},
        {"CSEGetFlag", (void*)pfnCSEGetFlag},
        {"CSEGetFlag2", (void*)pfnCSEGetFlag2},
        {"CSEGetInteger", (void*)pfnCSEGetInteger},
        {"CSEGetIntegerEZ", (void*)pfnCSEGetIntegerEZ},
        {"CSEGetInteger2", (void*)pfnCSEGetInteger2},
        {"CSEGetInteger2EZ", (void*)pfnCSEGetInteger2EZ},
        {"CSEGetInteger3", (void*)pfnCSEGetInteger3},
        {"CSEGetInteger3EZ", (void*)pfnCSEGetInteger3EZ},
        {"CSEGetInteger4", (void*)pfnCSEGetInteger4},
        {"CSEGetInteger4EZ", (void*)pfnCSEGetInteger4EZ},
        {"CSEGetInteger5", (void*)pfnCSEGetInteger5},
        {"CSEGetInteger5EZ", (void*)pfnCSEGetInteger5EZ},
        {"CSEGetNewHandle", (void*)pfnCSEGetNewHandle},
        {"CSEGetNumberOfHandles", (void*)pfnCSEGetNumberOfHandles},
        {"CSEGetString", (void*)pfnCSEGetString},
        {"CSEGetString2", (void*)pfnCSEGetString2},
        {"CSEGetString3", (void*)pfnCSEGetString3},
        {"CSEGetString4", (void*)pfnCSEGetString4},
        {"CSEGetString5", (void*)pfnCSEGetString5},
        {"CSEGetString6", (void*)pfnCSEGetString6},
        {"CSEHTMLConfiguration", (void*)pfnCSEHTMLConfiguration},
        {"CSEOpenConfigurationEditor", (void*)pfnCSEOpenConfigurationEditor},
        {"CSEOpenValidatorOptions", (void*)pfnCSEOpenValidatorOptions},
        {"CSEReadFromRegistry", (void*)pfnCSEReadFromRegistry},
        {"CSERunJob", (void*)pfnCSERunJob},
        {"CSESetFlag", (void*)pfnCSESetFlag},
        {"CSESetFlag2", (void*)pfnCSESetFlag2},
        {"CSESetInteger", (void*)pfnCSESetInteger},
        {"CSESetInteger2", (void*)pfnCSESetInteger2},
        {"CSESetInteger3", (void*)pfnCSESetInteger3},
        {"CSESetString", (void*)pfnCSESetString},
        {"CSESetString3", (void*)pfnCSESetString3},
        {"CSEWriteToRegistry", (void*)pfnCSEWriteToRegistry},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        EXPECT_NE(e.bound, nullptr);
        EXPECT_EQ(e.bound, (void*)::GetProcAddress(CSEValidatorModule, e.name));
    }

    // One validation run as the HTML check tab makes it.
    int configuration = pfnCSEGetNewHandle(CSE_HANDLE_CONFIGURATION);
    pfnCSEHTMLConfiguration(0, configuration, 1);
    int job = pfnCSEGetNewHandle(CSE_HANDLE_JOB);
    pfnCSESetInteger(job, 5001, 6);
    pfnCSESetFlag(job, 2000, 8, 0);
    pfnCSESetString(job, 8002, "<p><b>bold</p>");
    int result = pfnCSERunJob(0, configuration, job, 0);
    EXPECT_EQ(pfnCSEGetIntegerEZ(result, 6003), 2);
    EXPECT_STREQ(pfnCSEGetString2(result, 12001, 2), "The b element is not closed.");
    EXPECT_EQ(pfnCSEGetInteger2EZ(result, 15001, 1), -1);
    EXPECT_EQ(pfnCSEGetInteger2EZ(result, 15001, 2), 7);
    pfnCSEFreeHandle(job, 0);
    int options = pfnCSEGetNewHandle(CSE_HANDLE_OPTIONS);
    pfnCSEOpenValidatorOptions(0, options, 0);
    EXPECT_EQ(CallsOf(CSEValidatorModule),
              "CSEGetNewHandle(9);CSEHTMLConfiguration(0,100,1);CSEGetNewHandle(2);CSESetInteger(101,5001,6);"
              "CSESetFlag(101,2000,8,0);CSESetString(101,8002,\"<p><b>bold</p>\");CSERunJob(0,100,101,0);"
              "CSEGetIntegerEZ(500,6003);CSEGetString2(500,12001,2);CSEGetInteger2EZ(500,15001,1);"
              "CSEGetInteger2EZ(500,15001,2);CSEFreeHandle(101,0);CSEGetNewHandle(1);"
              "CSEOpenValidatorOptions(0,102,0);");
}

TEST_F(ValidatorEngine, TheKeptEngineIsLoadedOnceFreedOnceAndLoadedAfresh)
{
    fs::path file = PlaceEngine(search_, "CSEValidator.dll");  // names are found without regard to case
    ASSERT_TRUE(LoadCSEValidator());
    HMODULE first = CSEValidatorModule;
    ASSERT_NE(first, nullptr);
    pfnCSEGetNewHandle(CSE_HANDLE_JOB);

    EXPECT_TRUE(LoadCSEValidator());  // kept: neither loaded again nor replaced
    EXPECT_EQ(CSEValidatorModule, first);

    FreeCSEValidator();
    EXPECT_EQ(CSEValidatorModule, nullptr);
    EXPECT_EQ(pfnCSEGetNewHandle, nullptr);
    EXPECT_FALSE(Loaded(file));  // one load, so one free unloads it
    FreeCSEValidator();          // nothing kept: nothing to do

    // A new start of the services loads the engine anew, with fresh state.
    ASSERT_TRUE(LoadCSEValidator());
    ASSERT_NE(CSEValidatorModule, nullptr);
    EXPECT_EQ(CallsOf(CSEValidatorModule), "");
    EXPECT_EQ(pfnCSEGetNewHandle(CSE_HANDLE_CONFIGURATION), 100);
}

TEST_F(ValidatorEngine, TheSearchPathComesFirstThenTheEditionsKeysInOrder)
{
    enum Where { kNone, kSearch, kV6Dir, kLiteV6Dir, kV4Dir, kLiteV4Dir };
    struct Case {
        const char* what;
        bool onSearchPath;
        // The edition keys present: InstallDir folder names, "" for no key.
        const char* v6;
        const char* liteV6;
        const char* v4;
        const char* liteV4;
        Where expected;
    } cases[] = {
        {"nothing installed", false, "", "", "", "", kNone},
        {"on the search path, registry never used", true, "v6", "", "", "", kSearch},
        {"only Lite v4, a versioned file name", false, "", "", "", "litev4", kLiteV4Dir},
        {"v6 and v4 both installed", false, "v6", "", "v4", "", kV6Dir},
        {"Lite v6 before v4 and Lite v4", false, "", "litev6", "v4", "litev4", kLiteV6Dir},
        {"v4 before Lite v4", false, "", "", "v4", "litev4", kV4Dir},
        {"v6 folder without the engine", false, "empty", "", "", "litev4", kLiteV4Dir},
        {"v6 folder missing", false, "missing", "", "v4", "", kV4Dir},
    };
    fs::path v6 = Folder("v6"), liteV6 = Folder("litev6"), v4 = Folder("v4"), liteV4 = Folder("litev4");
    Folder("empty");
    PlaceEngine(v6, "csevalidator.dll");
    PlaceEngine(liteV6, "csevalidatorlite.dll");
    PlaceEngine(v4, "csevalidator4.dll");
    PlaceEngine(liteV4, "CSEValidator_4.2.dll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kVendorKey);
        fs::remove(search_ / "csevalidator.dll");
        if (c.onSearchPath)
            PlaceEngine(search_, "csevalidator.dll");
        const std::pair<LPCWSTR, const char*> keys[] = {{kV6, c.v6}, {kLiteV6, c.liteV6}, {kV4, c.v4}, {kLiteV4, c.liteV4}};
        for (const auto& k : keys)
            if (*k.second)
                SetInstallDir(k.first, root_ / k.second);

        EXPECT_TRUE(LoadCSEValidator());
        fs::path expected;
        switch (c.expected) {
        case kNone: break;
        case kSearch: expected = search_ / "csevalidator.dll"; break;
        case kV6Dir: expected = v6 / "csevalidator.dll"; break;
        case kLiteV6Dir: expected = liteV6 / "csevalidatorlite.dll"; break;
        case kV4Dir: expected = v4 / "csevalidator4.dll"; break;
        case kLiteV4Dir: expected = liteV4 / "CSEValidator_4.2.dll"; break;
        }
        EXPECT_EQ(KeptEnginePath(), expected);
        FreeCSEValidator();
    }
}

TEST_F(ValidatorEngine, AnInstallDirThatIsNoTextIsPassedOver)
{
    fs::path liteV4 = Folder("litev4");
    PlaceEngine(liteV4, "csevalidator.dll");
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kV6, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD number = 6;
    ::RegSetValueExW(key, u"InstallDir", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    ::RegCloseKey(key);
    SetInstallDir(kLiteV4, liteV4);

    EXPECT_TRUE(LoadCSEValidator());
    EXPECT_EQ(KeptEnginePath(), liteV4 / "csevalidator.dll");
}

TEST_F(ValidatorEngine, AnEngineLackingOneExportIsFreedAndNothingIsKept)
{
    fs::path lacking = PlaceEngine(search_, "csevalidator.dll", kLacking);
    // The first file that loads ends the search, even when it cannot bind.
    fs::path whole = Folder("v6");
    PlaceEngine(whole, "csevalidator.dll");
    SetInstallDir(kV6, whole);

    EXPECT_FALSE(LoadCSEValidator());
    EXPECT_EQ(CSEValidatorModule, nullptr);
    EXPECT_FALSE(Loaded(lacking));
    EXPECT_FALSE(Loaded(whole / "csevalidator.dll"));
    EXPECT_EQ(pfnCSEGetNewHandle, nullptr);  // nothing points into the freed file

    // Bound directly, only the one export is missing.
    HMODULE module = ::LoadLibraryW(kestrel::ToUtf16(lacking.string()).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(BindCSEEngine(module), -1);
    EXPECT_EQ(pfnCSERunJob, nullptr);
    EXPECT_NE(pfnCSEGetNewHandle, nullptr);
    EXPECT_NE(pfnCSEWriteToRegistry, nullptr);
    ::FreeLibrary(module);

    HMODULE good = ::LoadLibraryW(kestrel::ToUtf16((whole / "csevalidator.dll").string()).c_str());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(BindCSEEngine(good), 0);
    ::FreeLibrary(good);
}

// The notice, shown modelessly to look at, then modally as the check tab
// runs it.
class CShownNotice : public CDialogCSEInfo {
public:
    CString Text(int id) const
    {
        CString text;
        GetDlgItemText(id, text);
        return text;
    }
    LONG Weight(int id) const
    {
        LOGFONT lf{};
        CFont* font = GetDlgItem(id)->GetFont();
        return font && font->GetLogFont(&lf) ? lf.lfWeight : -1;
    }
    HBRUSH CtlColor(HDC dc, int id) const
    {
        return (HBRUSH)const_cast<CShownNotice*>(this)->SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc,
                                                                    (LPARAM)GetDlgItem(id)->GetSafeHwnd());
    }
};

TEST(ValidatorNotice, ShowsItsTextsAndABoldNoticeOnRed)
{
    CShownNotice notice;
    ASSERT_TRUE(notice.Create(CDialogCSEInfo::IDD, nullptr));
    CString caption;
    notice.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"CSE HTML Validator..."));
    CString description;
    description.LoadString(164);
    EXPECT_FALSE(description.IsEmpty());
    EXPECT_EQ(notice.Text(IDOK), CString(u"Close"));
    EXPECT_EQ(notice.Text(CDialogCSEInfo::IDC_VISIT), CString(u"Visit the CSE HTML Validator Web Site"));
    EXPECT_EQ(notice.Text(CDialogCSEInfo::IDC_TITLE), CString(u"CSE HTML Validator - Description from the Web Site :"));
    EXPECT_EQ(notice.Text(CDialogCSEInfo::IDC_DESCRIPTION), description);
    EXPECT_EQ(notice.Text(CDialogCSEInfo::IDC_NOTICE), CString(u"CSE HTML Validator was not found on your computer"));
    EXPECT_EQ(notice.Weight(CDialogCSEInfo::IDC_NOTICE), FW_BOLD);
    EXPECT_LT(notice.Weight(CDialogCSEInfo::IDC_TITLE), FW_BOLD);

    HDC dc = ::GetDC(notice.GetSafeHwnd());
    HBRUSH red = notice.CtlColor(dc, CDialogCSEInfo::IDC_NOTICE);
    ASSERT_NE(red, nullptr);
    LOGBRUSH lb{};
    ::GetObjectW(red, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, COLORREF(0x0000FF));
    EXPECT_EQ(::GetBkColor(dc), COLORREF(0x0000FF));
    EXPECT_EQ(notice.CtlColor(dc, CDialogCSEInfo::IDC_NOTICE), red);  // made once

    ::SetBkColor(dc, RGB(1, 2, 3));
    EXPECT_NE(notice.CtlColor(dc, CDialogCSEInfo::IDC_TITLE), red);
    EXPECT_EQ(::GetBkColor(dc), RGB(1, 2, 3));
    ::ReleaseDC(notice.GetSafeHwnd(), dc);
    notice.DestroyWindow();
    EXPECT_EQ(::GetObjectType(red), 0u);  // the brush went with the window
}

TEST(ValidatorNotice, RunsModallyAndTellsWhetherTheSiteWasAskedFor)
{
    kestrel::Responder& responder = kestrel::Responder::Instance();
    const struct {
        int versionIndex;  // 4: before 8.0, 5: 8.0, through the activation context
        long press;        // the control the person presses, 0: Escape
        INT_PTR result;
        BYTE visit;
    } cases[] = {
        {5, CDialogCSEInfo::IDC_VISIT, 0, TRUE},
        {5, IDOK, IDOK, FALSE},
        {4, CDialogCSEInfo::IDC_VISIT, 0, TRUE},
        {4, 0, IDCANCEL, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.versionIndex << ", press " << c.press);
        SetEmulatedIEVersion(c.versionIndex);
        responder.Clear();
        if (c.press)
            responder.QueueAnswer("dialog", c.press);
        CDialogCSEInfo notice;
        EXPECT_EQ(notice.m_bVisit, FALSE);
        EXPECT_EQ(notice.DoModal(), c.result);
        EXPECT_EQ(notice.m_bVisit, c.visit);
        auto shown = responder.Records("dialog");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].prompt.text, u"#231");
        EXPECT_EQ(shown[0].prompt.caption, u"CSE HTML Validator...");
        // The site is opened by the caller, not by the notice.
        EXPECT_TRUE(responder.Records("shellopen").empty());
    }
}

}  // namespace
