/*
 * Exercises the Win32 memory and file calls against real pages and real files, checking both
 * results and last-error codes. The memory tests patch a constant function table and walk a
 * reservation through commit and release. The file tests work in folders they create below
 * kestrel::StateRoot(), and those folders must not exist beforehand because their creation is
 * asserted. Error codes are read straight after the call that sets them, since a later call may
 * overwrite them.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <vector>

#include "kestrel/state_root.h"
#include "kestrel/utf.h"

namespace {

// A read-only method table, as the hooking code patches one.
struct Table {
    int (*first)();
};
int Original() { return 1; }
int Replacement() { return 2; }
// Constant data with a function's address in it, so its page is expected to be read-only when the
// test starts.
const Table kTable = {&Original};

TEST(Memory, VirtualProtectReportsTheOldProtection)
{
    DWORD old = 0;
    void* slot = const_cast<Table*>(&kTable);
    // Protection applies to whole pages, so other data sharing the table's page becomes writable
    // too until it is put back.
    ASSERT_TRUE(VirtualProtect(slot, sizeof kTable, PAGE_READWRITE, &old));
    EXPECT_EQ(old, DWORD(PAGE_READONLY));  // never changed: what the system says
    // Through a volatile slot, so the compiler cannot fold the constant.
    auto entry = reinterpret_cast<int (*volatile*)()>(slot);
    *entry = &Replacement;
    // Calls through the patched slot: 2 shows that the new pointer was both stored and used.
    EXPECT_EQ((*entry)(), 2);
    DWORD back = 0;
    // Puts back the value saved by the first call, so the page does not stay writable for the rest
    // of the run.
    ASSERT_TRUE(VirtualProtect(slot, sizeof kTable, old, &back));
    EXPECT_EQ(back, DWORD(PAGE_READWRITE));  // as we set it
    // One byte is enough to name the page. The protection asked for is the one code already has,
    // so functions on that page can go on running.
    ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(&Original), 1, PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, DWORD(PAGE_EXECUTE_READ));

    // The pointer for the old protection is required: without it the call fails.
    EXPECT_FALSE(VirtualProtect(slot, sizeof kTable, PAGE_READWRITE, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    // Page protections are alternatives, not flags to be combined.
    EXPECT_FALSE(VirtualProtect(slot, sizeof kTable, PAGE_READONLY | PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // An address in low memory where nothing is expected to be mapped.
    EXPECT_FALSE(VirtualProtect(reinterpret_cast<void*>(uintptr_t(0x1000)), 16, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
}

TEST(Memory, AllocReserveCommitFree)
{
    // Three pages let the middle one be committed while its neighbours stay merely reserved.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* p = static_cast<char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    DWORD old = 0;
    // Used as a probe: the old value handed back tells which state the page was in.
    ASSERT_TRUE(VirtualProtect(p, 1, PAGE_READONLY, &old));
    EXPECT_EQ(old, DWORD(PAGE_NOACCESS));  // reserved, not committed
    // Committing inside a reservation must return the very address asked for, not a new block.
    ASSERT_EQ(VirtualAlloc(p + page, page, MEM_COMMIT, PAGE_READWRITE), p + page);
    // The write would fault if the commit had not made the page accessible.
    p[page] = 'x';
    ASSERT_TRUE(VirtualProtect(p + page, 1, PAGE_READONLY, &old));
    EXPECT_EQ(old, DWORD(PAGE_READWRITE));
    EXPECT_FALSE(VirtualFree(p + page, 0, MEM_RELEASE));  // not the base
    EXPECT_FALSE(VirtualFree(p, page, MEM_RELEASE));      // release takes size 0
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // A size of 0 is refused here, while MEM_RELEASE above demands it.
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Files, CreateReadWriteSeekDelete)
{
    std::string folder = kestrel::StateRoot() + "/files";
    std::u16string dir = kestrel::ToUtf16(folder);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributesW(dir.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));

    // Backslashes in a path are folder separators.
    std::u16string file = dir + u"\\data.bin";
    // CREATE_NEW succeeds just when the file is absent; the same call further down must therefore
    // fail.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // Starts at 1, so the 0 expected below proves that the call wrote the high half.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);
    // 11 bytes less 5 from the end gives offset 6, where "world" starts.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {0};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);  // end of file is success with nothing read
    // The position is 11 after the reads, so moving back 100 would land before the start of the
    // file.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    CloseHandle(h);
    // The closed handle must be recognised as stale, even though its variable still holds the old
    // value.
    EXPECT_EQ(WriteFile(h, "x", 1, &n, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    EXPECT_EQ(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS opens the existing file and still sets a last error, which is how a caller tells
    // opened from created. It has to be read before CloseHandle.
    h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    // CREATE_ALWAYS empties the file even though just read access is asked for.
    h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);  // truncated
    CloseHandle(h);

    EXPECT_EQ(GetFileAttributesW(file.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_FALSE(DeleteFileW(file.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The missing part here is a parent folder, which gives the path error. Below, the parent
    // exists and the last name is missing, which gives the file error.
    EXPECT_EQ(GetFileAttributesW((dir + u"/missing/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(CreateFileW((dir + u"/missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // DeleteFileW does not remove folders, so this one stays behind after the test.
    EXPECT_FALSE(DeleteFileW(dir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace

namespace {

// Returns the matches in the order the search gives them and stores the code that ended it: the
// failure of the first call, or the one that stopped the walk.
std::vector<std::u16string> Listing(const std::u16string& pattern, DWORD* error)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return names;
    }
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for. The last error is taken before FindClose can change it.
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    *error = GetLastError();
    EXPECT_TRUE(FindClose(find));
    return names;
}

}  // namespace

TEST(Files, FindFileMatchesTheMaskWithoutCaseInNameOrder)
{
    std::string folder = kestrel::StateRoot() + "/find";
    ASSERT_TRUE(CreateDirectoryW(kestrel::ToUtf16(folder).c_str(), nullptr));
    // The names differ in case, extension and one extra character, so that a mask which is too
    // loose or too strict changes the list. The entry sub.dll becomes a folder.
    for (const char* name : {"csevalidator9.dll", "CSEValidator.dll", "csevalidator.txt", "other.dll", "sub.dll"}) {
        std::u16string path = kestrel::ToUtf16(folder + "/" + name);
        if (std::string(name) == "sub.dll") {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            continue;
        }
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // Four bytes, which the size check at the end relies on.
        ASSERT_TRUE(WriteFile(f, "four", 4, &written, nullptr));
        CloseHandle(f);
    }
    std::u16string base = kestrel::ToUtf16(folder);
    // In these cases the question mark must match one character, so it finds csevalidator9.dll but
    // not CSEValidator.dll. An existing folder without a match and a missing folder end with
    // different errors.
    const struct {
        const char16_t* mask;
        std::vector<std::u16string> names;
        DWORD error;
    } cases[] = {
        {u"\\csevalidator*.dll", {u"CSEValidator.dll", u"csevalidator9.dll"}, ERROR_NO_MORE_FILES},
        {u"\\CSEVALIDATOR?.DLL", {u"csevalidator9.dll"}, ERROR_NO_MORE_FILES},
        {u"/other.dll", {u"other.dll"}, ERROR_NO_MORE_FILES},
        {u"\\*.exe", {}, ERROR_FILE_NOT_FOUND},
        {u"\\missing\\*.dll", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.mask));
        DWORD error = 0;
        EXPECT_EQ(Listing(base + c.mask, &error), c.names);
        EXPECT_EQ(error, c.error);
    }

    WIN32_FIND_DATAW data;
    // The mask fits just the folder, showing that a search returns folders as well as files.
    HANDLE find = FindFirstFileW((base + u"\\s*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"sub.dll");
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
    find = FindFirstFileW((base + u"\\other.dll").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 4u);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));  // closed once only
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}
