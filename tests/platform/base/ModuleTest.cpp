/*
 * Loads small test modules through the Win32 loader calls and checks names, reference counts,
 * entry-point calls, resources and version data. The fixture holds one reference to
 * KBaseTest.x64.dll while a test runs; tests that need another module load and free it themselves.
 * Loaded modules are shared by the whole process, so a load without its matching FreeLibrary would
 * upset later tests that count on a last unload or on a module being absent. Several outputs are
 * preset to a wrong value to prove that the call wrote them.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winver.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TestModule.h"
#include "kestrel/state_root.h"
#include "kestrel/utf.h"

namespace {

// KESTREL_BIN_DIR wins when set; otherwise the modules are looked for in the folder
// kestrel::ModuleFolder() reports.
std::string BinDir()
{
    const char* dir = getenv("KESTREL_BIN_DIR");
    return dir ? dir : kestrel::ModuleFolder();
}

std::u16string Wide(const std::string& s) { return kestrel::ToUtf16(s); }

// Gives an empty string for a file that cannot be opened, so a missing log and an empty one look
// alike to the callers.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryW(u"KBaseTest.x64.dll");
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(module_); }
    // Starts null because gtest runs TearDown even after the load in SetUp has failed.
    HMODULE module_ = nullptr;
};

TEST_F(Modules, NamesFoldCaseAndBothNamings)
{
    // The handle must fit a signed 32-bit integer, so it survives code that keeps it in one.
    EXPECT_LE(reinterpret_cast<uintptr_t>(module_), 0x7fffffffu);
    // Any case finds the same module, with one more reference.
    HMODULE again = LoadLibraryW(u"kbasetest.X64.DLL");
    EXPECT_EQ(again, module_);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(GetModuleHandleW(u"KBASETEST.x64.dll"), module_);

    // "x.dll" also finds a stand-in built as "libx.so"; a bare "x" means x.dll.
    HMODULE alt = LoadLibraryW(u"KBaseAlt.DLL");
    ASSERT_NE(alt, nullptr);
    // This load takes a second reference although its result is not stored; the two FreeLibrary
    // calls below pay back both.
    EXPECT_EQ(LoadLibraryW(u"kbasealt"), alt);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(alt, "KBaseAltAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 7);
    FreeLibrary(alt);
    FreeLibrary(alt);

    // A full path, backslashes and all, loads that path.
    std::string full = BinDir() + "/KBaseTest.x64.dll";
    for (char& c : full)
        if (c == '/')
            c = '\\';
    // The path leads to the file the fixture loaded, so the same handle comes back with one more
    // reference.
    HMODULE byPath = LoadLibraryW(Wide(full).c_str());
    EXPECT_EQ(byPath, module_);
    FreeLibrary(byPath);
}

TEST_F(Modules, ErrorsAsWindows)
{
    // Clears the last error, so that a code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"urlmon-missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u"/nonexistent/x.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // A file that exists but is no module must give a different error from a missing one. The
    // temporary stream closes at the end of its statement, so the text is on disk before the load.
    std::string notElf = kestrel::StateRoot() + "/not-a-module.dll";
    std::ofstream(notElf) << "text";
    EXPECT_EQ(LoadLibraryW(Wide(notElf).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));

    EXPECT_EQ(GetProcAddress(module_, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // A symbol of a dependency is not the module's export.
    EXPECT_EQ(GetProcAddress(module_, "CreateEventW"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // A small number in place of the name pointer asks for an export by ordinal, which finds
    // nothing here.
    EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(1)), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"never-loaded.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // Pinning and leaving the count unchanged contradict each other, so the call must fail. It
    // must also null the output, which starts at 1 to make that visible.
    HMODULE out = reinterpret_cast<HMODULE>(1);
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    nullptr, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(Modules, ExportsHandlesAndFileNames)
{
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module_, "KBaseTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // The module's own answer for its handle must equal what LoadLibraryW returned.
    auto self = reinterpret_cast<HMODULE (*)()>(GetProcAddress(module_, "KBaseTestSelf"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self(), module_);

    HMODULE byAddress = nullptr;
    // With this flag the name parameter is an address inside the module; the exported function
    // serves as one.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(answer), &byAddress));
    EXPECT_EQ(byAddress, module_);
    FreeLibrary(byAddress);  // that call took a reference

    // The platform runtime itself was loaded by the loader, not by us.
    HMODULE runtime = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&CreateEventW), &runtime));
    EXPECT_NE(runtime, module_);
    EXPECT_EQ(GetModuleHandleW(u"kplatform.dll"), runtime);

    HMODULE main = GetModuleHandleW(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main, module_);

    char16_t name[1024];
    DWORD n = GetModuleFileNameW(module_, name, 1024);
    std::string expected = BinDir() + "/KBaseTest.x64.dll";
    char resolved[4096];
    // The reported name has links resolved, so the expected path is resolved too. If realpath
    // fails, the plain path is compared.
    if (realpath(expected.c_str(), resolved))
        expected = resolved;
    EXPECT_EQ(kestrel::ToUtf8(name), expected);
    // Compares UTF-16 units with UTF-8 bytes, which are equal in number for an ASCII path; the
    // build folder's path has to be one.
    EXPECT_EQ(n, expected.size());
    // Too small: truncated, terminated, the size comes back.
    char16_t small[5];
    // Five elements hold four characters and the terminator, hence the four-character prefix
    // expected below.
    EXPECT_EQ(GetModuleFileNameW(module_, small, 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), Wide(expected.substr(0, 4)));
    // A null module means the running program.
    EXPECT_GT(GetModuleFileNameW(nullptr, name, 1024), 0u);
    EXPECT_NE(std::u16string(name).find(u"test_platform_base"), std::u16string::npos);
}

TEST_F(Modules, UnloadInvalidatesTheHandle)
{
    HMODULE alt = LoadLibraryW(u"kbasealt.dll");
    ASSERT_NE(alt, nullptr);
    // Looks up a resource while the module is loaded, so the later lookup can show that unloading
    // and loading again did not lose it.
    ASSERT_NE(FindResourceW(alt, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    // This is the last reference just because no other test keeps one to this module.
    EXPECT_TRUE(FreeLibrary(alt));
    // The old value must now be refused as an unknown module, not reported as a module that lacks
    // the export.
    EXPECT_EQ(GetProcAddress(alt, "KBaseAltAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(alt));
    // Loaded again it gets its resources back.
    HMODULE back = LoadLibraryW(u"kbasealt.dll");
    ASSERT_NE(back, nullptr);
    EXPECT_NE(FindResourceW(back, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    FreeLibrary(back);
}

// DllMain hears the first load after the module's initialisers and the last
// unload; a refusal fails the load, unloads, and is told to clean up.
TEST(ModuleEntry, AttachOnFirstLoadDetachOnLastFreeRefusalFailsTheLoad)
{
    std::string log = ::testing::TempDir() + "kbase-entry.log";
    // The module opens its log for appending, so text left by an earlier run would spoil the exact
    // comparisons.
    std::remove(log.c_str());
    setenv("KBASE_ENTRY_LOG", log.c_str(), 1);

    HMODULE first = LoadLibraryW(u"kbaseentry");
    ASSERT_NE(first, nullptr) << GetLastError();
    // A capital A says that the static initialisers ran before the attach call; a small a would
    // say they had not. A question mark would mean that DllMain got another handle than the
    // address lookup gives.
    EXPECT_EQ(ReadAll(log), "A");
    // The file's real name leads to the module already loaded, so this adds a reference and no
    // second attach.
    HMODULE second = LoadLibraryW(u"libkbaseentry.so");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(ReadAll(log), "A");  // one reference left
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(ReadAll(log), "AD");

    setenv("KBASE_ENTRY_REFUSE", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"kbaseentry"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    // The refused load adds its own pair: A from the attach that answered FALSE, then D from the
    // clean-up call.
    EXPECT_EQ(ReadAll(log), "ADAD");
    // Nothing of the failed load may stay registered under the name.
    EXPECT_EQ(GetModuleHandleW(u"kbaseentry"), nullptr);
    // Has to go before the next load, which would otherwise be refused as well.
    unsetenv("KBASE_ENTRY_REFUSE");

    // A refused module loads again from the beginning.
    HMODULE again = LoadLibraryW(u"kbaseentry");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(ReadAll(log), "ADADAD");
    // The environment belongs to the process, so the variable would make the module write its log
    // in later tests too.
    unsetenv("KBASE_ENTRY_LOG");
    std::remove(log.c_str());
}

TEST_F(Modules, StringTable)
{
    char16_t buf[64];
    // The result counts characters without the terminator: "Hello, world" has 12.
    EXPECT_EQ(LoadStringW(module_, IDS_HELLO, buf, 64), 12);
    EXPECT_EQ(std::u16string(buf), u"Hello, world");
    LoadStringW(module_, IDS_QUOTED, buf, 64);
    EXPECT_EQ(std::u16string(buf), u"Say \"hi\"\tand \u20AC\n");
    // Win32 stores strings in blocks of sixteen, each string led by its length, so a later slot is
    // found by stepping over those before it. These lookups try the end of one block and then
    // another block.
    LoadStringW(module_, IDS_LAST_IN_BLOCK, buf, 64);
    EXPECT_EQ(std::u16string(buf), u"fifteen");
    LoadStringW(module_, IDS_OTHER_BLOCK, buf, 64);
    EXPECT_EQ(std::u16string(buf), u"caf\u00E9 joined");

    // Truncation keeps room for the terminator.
    EXPECT_EQ(LoadStringW(module_, IDS_HELLO, buf, 6), 5);
    EXPECT_EQ(std::u16string(buf), u"Hello");
    // cchBufferMax 0: a read-only pointer into the resource, not terminated.
    const char16_t* direct = nullptr;
    // In this mode the buffer argument is really the address of a pointer. The returned length is
    // the one way to know where the text ends.
    EXPECT_EQ(LoadStringW(module_, IDS_HELLO, reinterpret_cast<LPWSTR>(&direct), 0), 12);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 12), u"Hello, world");

    // Puts text in the buffer first, so the check below shows that a failed load empties it.
    buf[0] = u'x';
    EXPECT_EQ(LoadStringW(module_, 3, buf, 64), 0);   // empty slot in a present block
    EXPECT_EQ(buf[0], 0);
    // The block number is id / 16 + 1, so 500 falls in block 32.
    EXPECT_EQ(LoadStringW(module_, 500, buf, 64), 0);  // no such block
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Modules, FindResourceContentAndErrors)
{
    // The resource must match the script it was built from byte for byte, so both sides are
    // compared at the script's full length.
    std::string script = ReadAll(std::string(KBASE_SOURCE_DIR) + "/TestModule.rgs");
    // Type names are matched without regard to case.
    for (LPCWSTR type : {u"REGISTRY", u"registry"}) {
        HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(IDR_SCRIPT), type);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(SizeofResource(module_, res), script.size());
        HGLOBAL data = LoadResource(module_, res);
        ASSERT_NE(data, nullptr);
        const char* bytes = static_cast<const char*>(LockResource(data));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, script.size()), script);
    }
    // A name starting with # is a decimal id written as text.
    EXPECT_NE(FindResourceW(module_, u"#101", u"REGISTRY"), nullptr);
    // FindResourceExW takes the type before the name, the reverse of FindResourceW; swapped
    // arguments would still compile.
    EXPECT_NE(FindResourceExW(module_, u"REGISTRY", MAKEINTRESOURCEW(IDR_SCRIPT), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr);

    HRSRC page = FindResourceW(module_, u"page", RT_HTML);
    ASSERT_NE(page, nullptr);
    // Resource bytes carry no terminator, so the length must come from SizeofResource.
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module_, page))),
                          SizeofResource(module_, page)),
              "<p>\r\n");

    // Each lookup below is right up to one part, and the error tells which part missed: first the
    // type, then the name, then the language.
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(IDR_SCRIPT), u"TYPELIB"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(999), u"REGISTRY"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceExW(module_, u"REGISTRY", MAKEINTRESOURCEW(IDR_SCRIPT), MAKELANGID(0x07, SUBLANG_DEFAULT)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
    // The running program carries no resources at all, which gives an error of its own.
    EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    // Made-up handles must be turned down, not followed as pointers.
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(uintptr_t(0x1234))), nullptr);
    EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(uintptr_t(0x1234))), 0u);
}

// Holds copies, so it stays valid after the version block it was read from is gone.
struct Version {
    DWORD fileMS, fileLS, productMS, productLS;
    std::u16string productVersion;
};

// Follows the usual three steps: ask for the size, fetch the block, query values in it. It returns
// false at the first step that fails; if just the string is missing, the numbers in v have already
// been replaced.
bool ReadVersion(const std::u16string& file, Version& v)
{
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (!size)
        return false;
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(file.c_str(), 0, size, &block[0]))
        return false;
    // VerQueryValueW hands out pointers into the block, so the values are copied before the block
    // goes out of scope.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len))
        return false;
    EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    v.fileMS = fixed->dwFileVersionMS;
    v.fileLS = fixed->dwFileVersionLS;
    v.productMS = fixed->dwProductVersionMS;
    v.productLS = fixed->dwProductVersionLS;
    char16_t* text = nullptr;
    // The folder name joins language 0409 and code page 04b0 (1200), both in hexadecimal.
    if (!VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductVersion", reinterpret_cast<LPVOID*>(&text),
                        &len))
        return false;
    // The length of a string value counts its terminator.
    EXPECT_EQ(len, wcslen(text) + 1);
    v.productVersion = text;
    return true;
}

TEST_F(Modules, VersionInformation)
{
    // Loaded: answered from the module's registered resources.
    Version v;
    ASSERT_TRUE(ReadVersion(Wide(BinDir() + "/KBaseTest.x64.dll"), v));
    // Each DWORD packs two 16-bit parts, the higher first: 0x00050000 and 0x00000001 read as
    // 5.0.0.1.
    EXPECT_EQ(v.fileMS, 0x00050000u);
    EXPECT_EQ(v.fileLS, 0x00000001u);
    EXPECT_EQ(v.productMS, 0x00050001u);
    EXPECT_EQ(v.productLS, 0x00020003u);
    EXPECT_EQ(v.productVersion, u"5.1.2.3");

    // A bare module name works as well as a full path, and the handle output may be null.
    std::string block(GetFileVersionInfoSizeW(u"KBaseTest.x64.dll", nullptr), '\0');
    ASSERT_TRUE(GetFileVersionInfoW(u"KBaseTest.x64.dll", 0, DWORD(block.size()), &block[0]));
    WORD* translation = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                               &len));
    // Four bytes are one pair of WORDs, language and code page: the same pair that names the
    // string block.
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1200);
    char16_t* name = nullptr;
    // Block and value names are found whatever their case.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\stringfileinfo\\040904B0\\productname", reinterpret_cast<LPVOID*>(&name),
                               &len));
    EXPECT_EQ(std::u16string(name), u"Kestrel test");
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileFlags, DWORD(VS_FF_PRERELEASE | VS_FF_DEBUG));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Missing", reinterpret_cast<LPVOID*>(&name),
                                &len));

    // Not loaded: read from the file.
    ASSERT_EQ(GetModuleHandleW(u"libkbasealt.so"), nullptr);
    ASSERT_TRUE(ReadVersion(Wide(BinDir() + "/libkbasealt.so"), v));
    EXPECT_EQ(v.fileMS, 0x00010002u);
    EXPECT_EQ(v.fileLS, 0x00030004u);
    EXPECT_EQ(v.productVersion, u"1.2");
    EXPECT_EQ(GetModuleHandleW(u"libkbasealt.so"), nullptr);  // still not loaded

    // A missing file and a file without resources both give size 0, so just the last error tells
    // them apart.
    EXPECT_EQ(GetFileVersionInfoSizeW(u"/nonexistent/file.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The test program has no resources at all.
    EXPECT_EQ(GetFileVersionInfoSizeW(Wide(BinDir() + "/kbase-argv").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace
