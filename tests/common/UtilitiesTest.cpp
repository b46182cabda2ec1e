// The browser version, the functions bound by name, time stamps, strings,
// URL escaping and module versions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CommonTesting.h"
#include "Utilities.h"

using common_test::W;

namespace {

// The test program's own version resource says 10.0.
const double kHostVersion = 10.0;

HMODULE LoadStandIn(const char* name)
{
    return LoadLibraryW(W(common_test::StandInDir() + "/" + name).c_str());
}

template <typename Fn>
double OnNewThread(Fn fn)
{
    double result = -1;
    std::thread([&] { result = fn(); }).join();
    return result;
}

TEST(HostVersion, FromTheHostExecutable)
{
    EXPECT_DOUBLE_EQ(GetHostIEVersion(), kHostVersion);
    EXPECT_TRUE(IsIE8OrLater());
    EXPECT_TRUE(IsIE7OrLater());
    EXPECT_TRUE(IsIE55OrLater());
}

TEST(HostVersion, ProductVersionNumberOfFiles)
{
    // 5.50 gives 5.5, 8.16 gives 8.16; a file without a version resource 0.
    EXPECT_DOUBLE_EQ(GetProductVersionNumber(W(common_test::StandInDir() + "/ieframe.dll").c_str()), 5.5);
    EXPECT_DOUBLE_EQ(GetProductVersionNumber(W(common_test::StandInDir() + "/shell32.dll").c_str()), 8.16);
    std::string text = common_test::WriteBytes("not-a-module.dll", "text");
    EXPECT_EQ(GetProductVersionNumber(W(text).c_str()), 0.0);
    EXPECT_EQ(GetProductVersionNumber(W(common_test::Folder() + "/missing.dll").c_str()), 0.0);
    EXPECT_EQ(GetProductVersionNumber(nullptr), 0.0);
}

TEST(HostVersion, EmulatedPerThread)
{
    const double expected[] = {4.0, 5.0, 5.5, 6.0, 7.0, 8.0, 9.0, 10.0};
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_DOUBLE_EQ(OnNewThread([index] {
                             SetEmulatedIEVersion(index);
                             return GetHostIEVersion();
                         }),
                         expected[index]);
    }
    // An index out of range changes nothing.
    EXPECT_DOUBLE_EQ(OnNewThread([] {
                         SetEmulatedIEVersion(8);
                         SetEmulatedIEVersion(-1);
                         return GetHostIEVersion();
                     }),
                     kHostVersion);

    // The thread that set 5.5 sees it; the others keep the host's version.
    std::thread emulated([] {
        SetEmulatedIEVersion(2);
        EXPECT_DOUBLE_EQ(GetHostIEVersion(), 5.5);
        EXPECT_TRUE(IsIE55OrLater());
        EXPECT_FALSE(IsIE7OrLater());
        EXPECT_FALSE(IsIE8OrLater());
        SetEmulatedIEVersion(8);
        EXPECT_DOUBLE_EQ(GetHostIEVersion(), 5.5);
    });
    emulated.join();
    EXPECT_DOUBLE_EQ(GetHostIEVersion(), kHostVersion);
}

TEST(HostVersion, ManyThreadsAtOnceSeeTheSameVersion)
{
    std::vector<std::thread> threads;
    std::vector<double> seen(16, -1);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            if (i % 2)
                SetEmulatedIEVersion(4);
            seen[i] = GetHostIEVersion();
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_DOUBLE_EQ(seen[i], i % 2 ? 7.0 : kHostVersion) << i;
}

typedef void(WINAPI* SetAnswersFn)(BOOL, HRESULT);

// Each case in a fresh process: the first answer is kept for the process.
TEST(BoundByName, ProtectedModeAnswer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto answer = [](bool load, BOOL isProtected, HRESULT hr) {
        if (load) {
            HMODULE frame = LoadStandIn("ieframe.dll");
            if (!frame)
                std::exit(10);
            reinterpret_cast<SetAnswersFn>(GetProcAddress(frame, "StandInSetAnswers"))(isProtected, hr);
        }
        return IsProtectedModeProcess() ? 1 : 0;
    };
    EXPECT_EXIT(std::exit(answer(false, TRUE, S_OK)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(answer(true, FALSE, S_OK)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(answer(true, TRUE, E_FAIL)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(answer(true, TRUE, S_OK)), testing::ExitedWithCode(1), "");
    // Kept: the frame changing its mind later is not seen.
    EXPECT_EXIT(
        {
            int first = answer(true, TRUE, S_OK);
            reinterpret_cast<SetAnswersFn>(GetProcAddress(GetModuleHandleW(u"ieframe.dll"), "StandInSetAnswers"))(
                FALSE, S_OK);
            std::exit(first * 2 + (IsProtectedModeProcess() ? 1 : 0));
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            int first = answer(false, FALSE, S_OK);
            answer(true, TRUE, S_OK);
            std::exit(first * 2 + (IsProtectedModeProcess() ? 1 : 0));
        },
        testing::ExitedWithCode(0), "");
}

TEST(BoundByName, OnlyModulesAlreadyInTheProcess)
{
    LPWSTR destination = nullptr;
    HANDLE state = nullptr;
    PWSTR folder = nullptr;
    const GUID downloads = {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
    EXPECT_EQ(GetModuleHandleW(u"ieframe.dll"), nullptr);
    EXPECT_EQ(CallIEShowSaveFileDialog(nullptr, u"a.har", u"", u"", u"har", 1, 0, &destination, &state), E_NOTIMPL);
    EXPECT_EQ(CallIESaveFile(state, u"/tmp/x"), E_NOTIMPL);
    EXPECT_EQ(CallIECancelSaveFile(state), E_NOTIMPL);
    EXPECT_EQ(CallSHGetKnownFolderPath(downloads, 0, nullptr, &folder), E_NOTIMPL);

    HMODULE frame = LoadStandIn("ieframe.dll");
    HMODULE shell = LoadStandIn("shell32.dll");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(shell, nullptr);
    // The arguments arrive in their places and the results come back as given.
    EXPECT_EQ(CallIEShowSaveFileDialog(nullptr, u"a.har", u"", u"HAR\0*.har\0", u"har", 2, 0x40, &destination, &state),
              MAKE_HRESULT(0, 0, 0x42));
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(std::u16string(destination), u"/tmp/chosen.har");
    EXPECT_EQ(CallIEShowSaveFileDialog(nullptr, u"a.har", u"", u"", u"txt", 1, 0, &destination, &state), E_INVALIDARG);
    EXPECT_EQ(CallIESaveFile(state, u"/tmp/x"), S_OK);
    EXPECT_EQ(CallIESaveFile(state, u""), E_INVALIDARG);
    EXPECT_EQ(CallIECancelSaveFile(state), S_FALSE);
    EXPECT_EQ(CallSHGetKnownFolderPath(downloads, 0, nullptr, &folder), S_OK);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::u16string(folder), u"/home/user/Downloads");
    EXPECT_EQ(CallSHGetKnownFolderPath(GUID{}, 0, nullptr, &folder), E_INVALIDARG);
    FreeLibrary(shell);
    FreeLibrary(frame);
}

TEST(Time, UnixMillisecondsNow)
{
    using namespace std::chrono;
    long long before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    LONGLONG stamp = GetUnixTimeMs();
    long long after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(stamp, before - 1);
    EXPECT_LE(stamp, after + 1);
}

CStringArray& Array(CStringArray& array, std::initializer_list<const char16_t*> items)
{
    array.RemoveAll();
    for (const char16_t* item : items)
        array.Add(item);
    return array;
}

std::vector<std::u16string> Items(const CStringArray& array)
{
    std::vector<std::u16string> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.emplace_back(array[i].GetString());
    return items;
}

TEST(Strings, FindStringInArrayIgnoresCase)
{
    CStringArray array;
    Array(array, {u"Content-Type", u"HOST", u""});
    EXPECT_TRUE(FindStringInArray(u"content-type", array));
    EXPECT_TRUE(FindStringInArray(u"host", array));
    EXPECT_TRUE(FindStringInArray(u"", array));
    EXPECT_FALSE(FindStringInArray(u"Content", array));
    EXPECT_FALSE(FindStringInArray(u"host", Array(array, {})));
}

TEST(Strings, CssNameToScriptName)
{
    const struct {
        const char16_t* css;
        const char16_t* script;
    } cases[] = {
        {u"font-size", u"fontSize"},        {u"-ms-filter", u"MsFilter"},
        {u"border-TOP-Width", u"borderTopWidth"}, {u"Color", u"Color"},
        {u"a--b", u"aB"},                   {u"x-", u"x"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        CString out(u"stale");
        EXPECT_TRUE(CssNameToScriptName(c.css, out));
        EXPECT_EQ(std::u16string(out.GetString()), c.script) << std::u16string(c.css).size();
    }
}

TEST(Strings, SplitStringAppendsNonEmptyPieces)
{
    const struct {
        const char16_t* text;
        const char16_t* separator;
        int found;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a b c", u" ", 2, {u"a", u"b", u"c"}},
        {u"abc", u" ", 0, {}},
        {u"a  b", u" ", 2, {u"a", u"b"}},
        {u" a", u" ", 1, {u"a"}},
        {u"a b ", u" ", 2, {u"a", u"b"}},
        {u"k: v: w", u": ", 2, {u"k", u"v", u"w"}},
        {u"aaa", u"aa", 1, {u"a"}},
        {u"a b", u"", 0, {}},
        {u"", u" ", 0, {}},
    };
    for (const auto& c : cases) {
        CStringArray array;
        array.Add(u"kept");
        EXPECT_EQ(SplitString(c.text, c.separator, array), c.found) << std::u16string(c.text).size();
        std::vector<std::u16string> expected = {u"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(Items(array), expected);
    }
}

TEST(Strings, TokenizeStringKeepsInnerEmptyPieces)
{
    const struct {
        const char16_t* text;
        const char16_t* separator;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u"a,b,", u",", {u"a", u"b"}},
        {u",a,b", u",", {u"a", u"b"}},
        {u",,a,,", u",", {u"", u"a", u""}},
        {u"abc", u",", {u"abc"}},
        {u",", u",", {}},
        {u"", u",", {}},
        {u"a\r\nb\r\n", u"\r\n", {u"a", u"b"}},
        {u"a,b", u"", {}},
    };
    for (const auto& c : cases) {
        CStringArray array;
        array.Add(u"dropped");
        EXPECT_EQ(TokenizeString(c.text, c.separator, array), int(c.pieces.size()));
        EXPECT_EQ(Items(array), c.pieces);
    }
}

TEST(Strings, JoinStrings)
{
    CStringArray array;
    EXPECT_EQ(JoinStrings(Array(array, {u"a", u"", u"b"}), u", "), u"a, , b");
    EXPECT_EQ(JoinStrings(Array(array, {u"one"}), u";"), u"one");
    EXPECT_EQ(JoinStrings(Array(array, {}), u";"), u"");
}

TEST(Url, EscapeOneSegmentAndBack)
{
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"W7x64SP1", u"W7x64SP1"},
        {u"a b/c%d?e#f", u"a%20b%2Fc%25d%3Fe%23f"},
        {u"x<y>&\"z\"", u"x%3Cy%3E%26%22z%22"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::u16string(EscapeUrl(c.text).GetString()), c.escaped);
        EXPECT_EQ(std::u16string(UnescapeUrl(c.escaped).GetString()), c.text);
    }
    // Unescaping leaves a '%' without two hexadecimal digits.
    EXPECT_EQ(UnescapeUrl(u"100%25 %zz %4"), u"100% %zz %4");
}

TEST(Url, LongTextsStopAtTheBuffer)
{
    // 2083 characters and the terminator fit; escaping that makes more does not.
    std::u16string fits(2083, u'a');
    EXPECT_EQ(EscapeUrl(fits.c_str()).GetLength(), 2083);
    EXPECT_EQ(UnescapeUrl(fits.c_str()).GetLength(), 2083);
    std::u16string grows(1000, u' ');
    EXPECT_TRUE(EscapeUrl(grows.c_str()).IsEmpty());
    std::u16string tooLong(3000, u'a');
    EXPECT_TRUE(EscapeUrl(tooLong.c_str()).IsEmpty());
    EXPECT_TRUE(UnescapeUrl(tooLong.c_str()).IsEmpty());
}

TEST(ModuleVersion, TrailingZerosDropped)
{
    const struct {
        WORD major, minor, build, revision;
        const char16_t* text;
    } cases[] = {
        {5, 1, 0, 0, u"5.1"},   {5, 0, 0, 0, u"5.0"},   {10, 0, 0, 0, u"10.0"}, {5, 1, 2, 3, u"5.1.2.3"},
        {5, 10, 0, 0, u"5.10"}, {5, 1, 2, 0, u"5.1.2"}, {5, 0, 0, 1, u"5.0.0.1"}, {0, 0, 0, 0, u"0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(FormatModuleVersion(MAKELONG(c.minor, c.major), MAKELONG(c.revision, c.build))
                                     .GetString()),
                  c.text);
}

TEST(ModuleVersion, OfLoadedModules)
{
    EXPECT_EQ(GetModuleVersionString(nullptr), u"10.0");
    HMODULE frame = LoadStandIn("ieframe.dll");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetModuleVersionString(frame), u"5.50");
    FreeLibrary(frame);
    // A module without a version resource.
    EXPECT_EQ(GetModuleVersionString(GetModuleHandleW(u"kplatform.dll")), u".0");
}

}  // namespace
