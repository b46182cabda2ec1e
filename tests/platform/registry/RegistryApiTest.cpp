// The registry calls' edge cases, each against what Windows answers.
#include <cstring>
#include <functional>
#include <iterator>

#include "RegistryTesting.h"
#include "kestrel/utf.h"

namespace {

using regtest::GetString;
using regtest::KeyExists;
using regtest::QueryBytes;
using regtest::ScratchKeyTest;
using regtest::SetDword;
using regtest::SetString;
using regtest::SubkeyNames;
using regtest::ValueNames;
using Names = std::vector<std::u16string>;

// Takes an explicit length, so zero bytes inside the data are kept and compared like the rest.
std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// Gives the raw bytes of a string value with or without its closing zero: "text" is 10 bytes with
// it and 8 without.
std::string Utf16Bytes(const std::u16string& s, bool terminator)
{
    // Reading one unit past size() is allowed here because c_str() always ends in a zero.
    return Bytes(s.c_str(), (s.size() + (terminator ? 1 : 0)) * sizeof(char16_t));
}

// Opens the key if it exists and creates it otherwise, along with missing parents. The caller must
// close the result. A failure is recorded but does not stop the test, and the returned handle is
// then null.
HKEY Create(HKEY parent, const std::u16string& path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS)
        << kestrel::ToUtf8(path);
    return key;
}

using RegistryPathTest = ScratchKeyTest;

TEST_F(RegistryPathTest, OnlyABackslashSeparatesNames)
{
    // 255 characters is the longest key name accepted; the last row uses 256 and is refused.
    const std::u16string longest(255, u'k');
    struct Case {
        std::u16string path;
        LONG create;
    } cases[] = {
        { u"a\\b", ERROR_SUCCESS },
        { u"..\\up", ERROR_SUCCESS }, // ".." is a name, not the parent
        { u"x/y", ERROR_SUCCESS },    // "/" is a plain character
        { u"%TEMP%", ERROR_SUCCESS }, // nothing is expanded
        { u"\"q\"", ERROR_SUCCESS },  // quotes are kept
        { u".", ERROR_SUCCESS },
        { u"trail\\", ERROR_SUCCESS }, // one trailing backslash is dropped
        { longest, ERROR_SUCCESS },
        { u"\\lead", ERROR_BAD_PATHNAME },
        { u"a\\\\b", ERROR_INVALID_PARAMETER },
        { u"end\\\\", ERROR_INVALID_PARAMETER },
        { u"c\\" + std::u16string(256, u'k'), ERROR_INVALID_PARAMETER },
    };
    // All rows share one parent key, so the listing after the loop shows the combined outcome. The
    // failed rows add nothing to it: neither "end" nor "c" appears, so a path is checked whole
    // before its first part is created.
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(key_, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), c.create)
            << kestrel::ToUtf8(c.path);
        // A refused call must leave the output handle null, so the close below is skipped.
        if (c.create != ERROR_SUCCESS) {
            EXPECT_EQ(key, nullptr);
        }
        if (key)
            RegCloseKey(key);
    }
    // Sorted as Windows sorts: by the upper-cased name, code unit by code unit.
    EXPECT_EQ(SubkeyNames(key_), (Names { u"\"q\"", u"%TEMP%", u".", u"..", u"a", longest, u"trail", u"x/y" }));

    // Lookups ignore case but follow the same path rules. In "a\\..\\a" the middle part is looked
    // up as a subkey of a named "..", which does not exist; the ".." made earlier sits one level
    // higher.
    struct Open {
        const char16_t* path;
        LONG result;
    } opens[] = {
        { u"A\\B", ERROR_SUCCESS },
        { u"a/b", ERROR_FILE_NOT_FOUND },
        { u"..\\UP", ERROR_SUCCESS },
        { u"a\\..\\a", ERROR_FILE_NOT_FOUND },
        { u"\\a", ERROR_BAD_PATHNAME },
        { u"missing\\a", ERROR_FILE_NOT_FOUND },
    };
    for (const Open& o : opens) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(key_, o.path, 0, KEY_READ, &key), o.result) << kestrel::ToUtf8(o.path);
        if (key)
            RegCloseKey(key);
    }
}

TEST_F(RegistryPathTest, AnEmptySubkeyOpensTheKeyItself)
{
    SetString(key_, u"here", u"yes");
    // Null and the empty string must behave alike. The cast gives both list items the same pointer
    // type, without which the loop's type could not be deduced.
    for (const char16_t* empty : { static_cast<const char16_t*>(nullptr), u"" }) {
        HKEY again = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(key_, empty, 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
        // A second handle to the same key, with its own lifetime: it is closed here without
        // closing key_.
        EXPECT_NE(again, key_);
        EXPECT_EQ(GetString(again, u"here"), u"yes");
        RegCloseKey(again);
        ASSERT_EQ(RegOpenKeyExW(key_, empty, 0, KEY_READ, &again), ERROR_SUCCESS);
        EXPECT_EQ(GetString(again, u"here"), u"yes");
        RegCloseKey(again);
    }
    // A predefined key with no subkey hands back the predefined key.
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"", 0, KEY_READ, &root), ERROR_SUCCESS);
    // The very same handle comes back, not a new one, so there is nothing to close.
    EXPECT_EQ(root, HKEY_CURRENT_USER);
}

TEST_F(RegistryPathTest, NamesIgnoreCaseAndKeepTheCaseTheyWereMadeWith)
{
    DWORD disposition = 0;
    RegCloseKey(Create(key_, u"MixedCase", &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(Create(key_, u"MIXEDCASE", &disposition));
    // The different spelling found the first key, so no second one was made.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    // Beyond ASCII: Latin-1, Greek with accents and both final and medial sigma.
    RegCloseKey(Create(key_, u"Ärger\\Σίσυφος"));
    EXPECT_TRUE(KeyExists(key_, u"äRGER\\ΣΊΣΥΦΟΣ"));
    // Both small sigmas have the same capital, so a name made with the final form is also found
    // with the medial one.
    EXPECT_TRUE(KeyExists(key_, u"ärger\\σίσυφοσ"));
    // Simple folding only: ß does not become SS.
    RegCloseKey(Create(key_, u"Straße"));
    // Creating a new key proves the two names differ. In the listing STRASSE comes first, since S
    // (0x53) sorts before ß (0xDF), which keeps its own code when upper-cased.
    RegCloseKey(Create(key_, u"STRASSE", &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // Ordered by upper-cased code units, so "Ä" (U+00C4) sorts after ASCII.
    EXPECT_EQ(SubkeyNames(key_), (Names { u"MixedCase", u"STRASSE", u"Straße", u"Ärger" }));

    SetString(key_, u"Value", u"first");
    SetString(key_, u"VALUE", u"second");
    // The second write replaced the data under the one existing name, and the name keeps its first
    // spelling, as the listing below shows.
    EXPECT_EQ(GetString(key_, u"value"), u"second");
    EXPECT_EQ(ValueNames(key_), (Names { u"Value" }));
}

using RegistryValueTest = ScratchKeyTest;

TEST_F(RegistryValueTest, DataComesBackAsTheExactBytesGiven)
{
    const DWORD dword = 0xDEADBEEF;
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    const char binary[] = { 1, 0, 2, 0, 0, '\xff' };
    // The type is stored as a label and does not limit the data: a REG_DWORD of two bytes, a
    // REG_SZ of three bytes and an unknown type number must all come back unchanged, with no
    // terminator added or removed.
    struct Case {
        const char16_t* name;
        DWORD type;
        std::string data;
    } cases[] = {
        { u"sz", REG_SZ, Utf16Bytes(u"text", true) },
        { u"sz without terminator", REG_SZ, Utf16Bytes(u"text", false) },
        { u"empty sz", REG_SZ, std::string() },
        { u"odd sz", REG_SZ, std::string("abc", 3) },
        { u"expand", REG_EXPAND_SZ, Utf16Bytes(u"%HOME%\\x", true) },
        { u"multi", REG_MULTI_SZ, Bytes(u"a\0bc\0\0", 12) },
        { u"dword", REG_DWORD, Bytes(&dword, 4) },
        { u"short dword", REG_DWORD, Bytes(&dword, 2) },
        { u"qword", REG_QWORD, Bytes(&qword, 8) },
        { u"binary", REG_BINARY, Bytes(binary, sizeof binary) },
        { u"empty binary", REG_BINARY, std::string() },
        { u"none", REG_NONE, Bytes("\x01", 1) },
        { u"custom type", 0x1234, Bytes("zz", 2) },
        { u"", REG_SZ, Utf16Bytes(u"default", true) },
    };
    // Everything is written before anything is read, so a value that disturbed another one would
    // be noticed.
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExW(key_, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                      static_cast<DWORD>(c.data.size())),
            ERROR_SUCCESS);
    }
    for (const Case& c : cases) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(QueryBytes(key_, c.name, &type, &bytes), ERROR_SUCCESS) << kestrel::ToUtf8(c.name);
        EXPECT_EQ(type, c.type) << kestrel::ToUtf8(c.name);
        EXPECT_EQ(bytes, c.data) << kestrel::ToUtf8(c.name);
    }
    // The unnamed value is the same whether named by a null or an empty name.
    EXPECT_EQ(GetString(key_, nullptr), u"default");

    // Null data is an error only when the size says there is something to read; the next line
    // passes null with size 0 and succeeds.
    EXPECT_EQ(RegSetValueExW(key_, u"null data", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    EXPECT_EQ(RegSetValueExW(key_, u"null empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // 16383 characters is the longest value name accepted, not counting the terminator.
    const std::u16string longest(16383, u'v'), tooLong(16384, u'v');
    EXPECT_EQ(
        RegSetValueExW(key_, longest.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key_, tooLong.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4),
        ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryValueTest, MissingValuesAndDefaultsAreNotFound)
{
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"nothing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A null name asks for the default value, which is not found until someone sets it, like any
    // other.
    EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key_, u"nothing"), ERROR_FILE_NOT_FOUND);
    SetString(key_, u"gone", u"soon");
    // Deletion ignores case as well, so GONE removes gone.
    EXPECT_EQ(RegDeleteValueW(key_, u"GONE"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key_, u"gone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValueTest, ShortBuffersGetTheNeededSizeAndNoWrite)
{
    const std::string data = Utf16Bytes(u"abcd", true); // 10 bytes
    ASSERT_EQ(RegSetValueExW(key_, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()), 10), ERROR_SUCCESS);

    BYTE buf[16];
    // A known pattern fills the buffer so that any stray write shows up.
    std::memset(buf, 0xCC, sizeof buf);
    // One byte less than the value needs, to test the exact limit.
    DWORD type = 0, size = 9;
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    // Size works both ways: the caller's capacity goes in and the needed size comes out, even on
    // failure. The type is reported too.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    for (BYTE b : buf)
        EXPECT_EQ(b, 0xCC);

    size = 0;
    // A null buffer only asks for the size, so this succeeds even though size is 0.
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    // A buffer without a size cannot be bounded and is refused.
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    // The reserved argument must be null; a pointer to a zero is refused too.
    DWORD reserved = 0;
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key_, u"v", &reserved, nullptr, buf, &size), ERROR_INVALID_PARAMETER);
    // An exact fit is enough, and the byte after it must keep its pattern.
    size = 10;
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(buf[10], 0xCC);

    // Names in enumeration: the buffer counts the terminator.
    RegCloseKey(Create(key_, u"abcdef"));
    char16_t name[8];
    std::fill(std::begin(name), std::end(name), u'#');
    // The name has six characters, so a buffer of six has no room for the terminator.
    DWORD cch = 6;
    EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // On failure the count includes the terminator, 7; on success it leaves it out, 6.
    EXPECT_EQ(cch, 7u);
    EXPECT_EQ(name[6], u'#');
    // Relies on the 7 that the failed call left in cch, which is just enough.
    EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cch, 6u);
    EXPECT_EQ(std::u16string(name), u"abcdef");
    EXPECT_EQ(name[7], u'#');

    // Values in enumeration: a short name or a short data buffer.
    cch = 1;
    // The value is named v and needs two characters with its terminator, so cch = 1 fails although
    // the data buffer is large enough.
    size = sizeof buf;
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
    cch = 8;
    // Now the name fits and the data does not: 4 bytes against the 10 needed.
    size = 4;
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    // Both counts are overwritten by each call and have to be set again before the next one.
    cch = 8;
    size = sizeof buf;
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(Bytes(buf, size), data);
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryValueTest, GetValueChecksTypesAndTerminatesStrings)
{
    // Set by the test so that the expanded text is known in advance. It lasts for the rest of the
    // process.
    setenv("KESTREL_REG_TEST_DIR", "/opt/here", 1);
    const DWORD dword = 7;
    const char four[] = { 1, 2, 3, 4 };
    // The raw data going in, some of it short or unterminated on purpose. The cases further down
    // say what RegGetValueW must make of it.
    struct Stored {
        const char16_t* name;
        DWORD type;
        std::string data;
    } stored[] = {
        { u"bare", REG_SZ, Utf16Bytes(u"bare", false) },
        { u"expand", REG_EXPAND_SZ, Utf16Bytes(u"%KESTREL_REG_TEST_DIR%\\bin;%NO_SUCH_VAR_HERE%", true) },
        { u"dword", REG_DWORD, Bytes(&dword, 4) },
        { u"four", REG_BINARY, Bytes(four, 4) },
        { u"three", REG_BINARY, Bytes(four, 3) },
        { u"short", REG_DWORD, Bytes(&dword, 2) },
        { u"multi", REG_MULTI_SZ, Bytes(u"a\0b", 6) },
    };
    for (const Stored& s : stored)
        ASSERT_EQ(RegSetValueExW(key_, s.name, 0, s.type, reinterpret_cast<const BYTE*>(s.data.data()),
                      static_cast<DWORD>(s.data.size())),
            ERROR_SUCCESS);

    // Each row pairs a stored value with the types the caller accepts; type and data are compared
    // only when the call succeeds. "bare" grows from 8 to 10 bytes by its added terminator and
    // "multi" from 6 to 10 by two. An expanded string is reported as REG_SZ, so asking for
    // REG_EXPAND_SZ is valid only with RRF_NOEXPAND. RRF_RT_DWORD also accepts binary data, but
    // only of exactly four bytes. Flags of 0 accept no type at all and are refused.
    struct Case {
        const char16_t* name;
        DWORD flags;
        LONG result;
        DWORD type;
        std::string data;
    } cases[] = {
        { u"bare", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Utf16Bytes(u"bare", true) },
        { u"bare", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, REG_SZ, "" },
        { u"expand", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Utf16Bytes(u"/opt/here\\bin;%NO_SUCH_VAR_HERE%", true) },
        { u"expand", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
            Utf16Bytes(u"%KESTREL_REG_TEST_DIR%\\bin;%NO_SUCH_VAR_HERE%", true) },
        { u"expand", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0, "" },
        { u"dword", RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD, Bytes(&dword, 4) },
        { u"four", RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, Bytes(four, 4) },
        { u"three", RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, REG_BINARY, "" },
        { u"short", RRF_RT_ANY, ERROR_DATATYPE_MISMATCH, REG_DWORD, "" },
        { u"multi", RRF_RT_REG_MULTI_SZ, ERROR_SUCCESS, REG_MULTI_SZ, Bytes(u"a\0b\0\0", 10) },
        { u"missing", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, "" },
        { u"dword", 0, ERROR_INVALID_PARAMETER, 0, "" },
    };
    for (const Case& c : cases) {
        BYTE buf[256];
        DWORD type = 0, size = sizeof buf;
        EXPECT_EQ(RegGetValueW(key_, nullptr, c.name, c.flags, &type, buf, &size), c.result)
            << kestrel::ToUtf8(c.name) << " flags " << c.flags;
        // The failing rows are done here; only the return code counts for them.
        if (c.result != ERROR_SUCCESS)
            continue;
        EXPECT_EQ(type, c.type) << kestrel::ToUtf8(c.name);
        // Only the first size bytes are compared, since the rest of buf was never filled.
        EXPECT_EQ(Bytes(buf, size), c.data) << kestrel::ToUtf8(c.name);
    }

    // Through a subkey, a size query, a short buffer and zero-on-failure.
    HKEY sub = Create(key_, u"Sub");
    SetDword(sub, u"n", 42);
    RegCloseKey(sub);
    DWORD value = 0, size = 0;
    // Asks for the size alone, through a subkey named in another case, without opening it first.
    EXPECT_EQ(RegGetValueW(key_, u"SUB", u"n", RRF_RT_REG_DWORD, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    // Uses the size of 4 that the query above stored, which is the capacity of value.
    EXPECT_EQ(RegGetValueW(key_, u"sub", u"n", RRF_RT_REG_DWORD, nullptr, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
    // Six bytes of room against the ten that "bare" needs with its terminator. The x marks would
    // show a buffer that was left alone.
    char16_t small[3] = { u'x', u'x', u'x' };
    size = sizeof small;
    EXPECT_EQ(RegGetValueW(key_, nullptr, u"bare", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, small, &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    // RRF_ZEROONFAILURE clears the buffer, so a caller that ignores the error reads an empty
    // string and not stale text.
    EXPECT_EQ(small[0], 0);
    // The subkey itself is missing here, and the answer is the same as for a missing value.
    EXPECT_EQ(RegGetValueW(key_, u"nope", u"n", RRF_RT_ANY, nullptr, &value, &size), ERROR_FILE_NOT_FOUND);
}

using RegistryHandleTest = ScratchKeyTest;

TEST_F(RegistryHandleTest, BadHandlesAreRefusedEverywhere)
{
    // Closed at once, to have a handle value that was valid a moment ago.
    HKEY closed = Create(key_, u"closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    const HKEY bad[] = {
        nullptr, closed, reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1235)),
        reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000010u)),        // not a predefined key
        reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234500001000ull)), // beyond 32 bits
    };
    // Every call gets arguments that are otherwise acceptable, so the handle is the only reason to
    // fail. The outputs are not read, which is why some are left without a value.
    const std::function<LONG(HKEY)> calls[] = {
        [](HKEY h) {
            HKEY out;
            return RegOpenKeyExW(h, u"x", 0, KEY_READ, &out);
        },
        [](HKEY h) {
            HKEY out;
            return RegCreateKeyExW(h, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr);
        },
        [](HKEY h) {
            HKEY out;
            // With no subkey the call could simply return the handle it was given, so this checks
            // that the handle is still looked at.
            return RegOpenKeyW(h, nullptr, &out);
        },
        [](HKEY h) {
            DWORD v = 1;
            return RegSetValueExW(h, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        },
        [](HKEY h) {
            DWORD n = 0;
            return RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, &n);
        },
        [](HKEY h) {
            DWORD n = 0;
            return RegGetValueW(h, nullptr, u"v", RRF_RT_ANY, nullptr, nullptr, &n);
        },
        [](HKEY h) { return RegDeleteValueW(h, u"v"); },
        [](HKEY h) { return RegDeleteKeyW(h, u"x"); },
        [](HKEY h) { return RegDeleteTreeW(h, nullptr); },
        [](HKEY h) {
            char16_t n[8];
            DWORD c = 8;
            return RegEnumKeyExW(h, 0, n, &c, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) {
            char16_t n[8];
            DWORD c = 8;
            return RegEnumValueW(h, 0, n, &c, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) {
            DWORD n;
            return RegQueryInfoKeyW(
                h, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) {
            // A null second argument is valid here: it restores the predefined key. The null row
            // is therefore replaced by 8, another bad handle.
            return RegOverridePredefKey(HKEY_CLASSES_ROOT, h ? h : reinterpret_cast<HKEY>(std::uintptr_t { 8 }));
        },
        [](HKEY h) { return RegCloseKey(h); },
    };
    // Runs the full cross of 5 handles and 14 calls, 70 checks, with both indexes in the message
    // to find the failing pair.
    for (std::size_t h = 0; h < std::size(bad); ++h)
        for (std::size_t c = 0; c < std::size(calls); ++c)
            EXPECT_EQ(calls[c](bad[h]), ERROR_INVALID_HANDLE) << "handle " << h << ", call " << c;
    // key_ is a good handle but not a predefined key, and only those can be overridden.
    EXPECT_EQ(RegOverridePredefKey(key_, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(key_, u"x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryHandleTest, HandlesFit32BitsAndPredefinedKeysSurviveClosing)
{
    HKEY a = Create(key_, u"a"), b = Create(key_, u"a");
    // Opening the same key twice gives two handles, and each needs its own close.
    EXPECT_NE(a, b);
    // The limit lets a caller keep a handle in a 32-bit integer and turn it back later without
    // loss.
    for (HKEY h : { a, b, key_ })
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0xFFFFFFFFu);
    RegCloseKey(a);
    RegCloseKey(b);

    // Closing a predefined key reports success and changes nothing, as the lookup below proves.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path_));
    // A predefined value that went through a 32-bit integer still names its key.
    auto truncated = reinterpret_cast<HKEY>(
        static_cast<std::uintptr_t>(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER))));
    // The cast to DWORD drops whatever the handle held above the low 32 bits, and the key must
    // still be found.
    EXPECT_TRUE(KeyExists(truncated, path_));
}

TEST_F(RegistryHandleTest, AKeyDeletedWhileOpenAnswersKeyDeleted)
{
    // Stays open across the deletion, so it outlives the key it names.
    HKEY doomed = Create(key_, u"Doomed");
    SetString(doomed, u"v", u"x");
    RegCloseKey(Create(doomed, u"Child"));
    // Removes Doomed with its child and its value while the handle above is still open.
    ASSERT_EQ(RegDeleteTreeW(key_, u"doomed"), ERROR_SUCCESS);
    // The same name again is another key; the old handle still sees its own.
    RegCloseKey(Create(key_, u"Doomed"));

    // The value v and the subkey Child existed before the deletion. The answer must be
    // ERROR_KEY_DELETED, and neither the usual not-found error nor a success that reached the new
    // key of the same name.
    const std::function<LONG(HKEY)> calls[] = {
        [](HKEY h) {
            DWORD n = 0;
            return RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, &n);
        },
        [](HKEY h) {
            DWORD v = 1;
            return RegSetValueExW(h, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        },
        [](HKEY h) { return RegDeleteValueW(h, u"v"); },
        [](HKEY h) {
            HKEY out;
            return RegOpenKeyExW(h, u"Child", 0, KEY_READ, &out);
        },
        [](HKEY h) {
            HKEY out;
            return RegCreateKeyExW(h, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr);
        },
        [](HKEY h) {
            char16_t n[8];
            DWORD c = 8;
            return RegEnumKeyExW(h, 0, n, &c, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) {
            char16_t n[8];
            DWORD c = 8;
            return RegEnumValueW(h, 0, n, &c, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) {
            DWORD n;
            return RegQueryInfoKeyW(
                h, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY h) { return RegDeleteKeyW(h, u""); },
    };
    for (std::size_t c = 0; c < std::size(calls); ++c)
        EXPECT_EQ(calls[c](doomed), ERROR_KEY_DELETED) << "call " << c;
    // The handle itself is still valid and still has to be closed.
    EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
    // The new Doomed is untouched by all the calls made through the old handle.
    EXPECT_EQ(SubkeyNames(key_), (Names { u"Doomed" }));
}

TEST_F(RegistryHandleTest, DeleteKeyRefusesParentsAndDeleteTreeTakesAll)
{
    // Creates three levels in one call; the handle belongs to the deepest, Grandchild.
    HKEY parent = Create(key_, u"Parent\\Child\\Grandchild");
    RegCloseKey(parent);
    // A key that has subkeys is refused, so whole branches need RegDeleteTreeW.
    EXPECT_EQ(RegDeleteKeyW(key_, u"Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(key_, u"Missing"), ERROR_FILE_NOT_FOUND);
    // Null is refused here, while an empty string means the key behind the handle itself, as used
    // below.
    EXPECT_EQ(RegDeleteKeyW(key_, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    // Only the last part of the path is deleted; its parents stay.
    EXPECT_EQ(RegDeleteKeyW(key_, u"Parent\\Child\\Grandchild"), ERROR_SUCCESS);
    EXPECT_TRUE(KeyExists(key_, u"Parent\\Child"));

    // A handle opened with DELETE may delete its own key.
    HKEY self = Create(key_, u"Parent\\Child");
    // Works because Grandchild has already gone, leaving Child without subkeys. The handle must
    // still be closed afterwards.
    EXPECT_EQ(RegDeleteKeyW(self, u""), ERROR_SUCCESS);
    RegCloseKey(self);
    EXPECT_FALSE(KeyExists(key_, u"Parent\\Child"));

    // With no subkey the tree call empties the key and keeps it.
    HKEY full = Create(key_, u"Full\\A\\B");
    RegCloseKey(full);
    // The first handle pointed to B at the bottom of the path, so it is closed and Full itself is
    // opened in the same variable.
    full = Create(key_, u"Full");
    SetString(full, u"v", u"x");
    EXPECT_EQ(RegDeleteTreeW(full, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(full), Names {});
    EXPECT_EQ(ValueNames(full), Names {});
    RegCloseKey(full);
    EXPECT_TRUE(KeyExists(key_, u"Full"));
    // Given a name, the tree call removes the key itself as well, so the second attempt finds
    // nothing.
    EXPECT_EQ(RegDeleteTreeW(key_, u"Full"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(key_, u"Full"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubkeyNames(key_), (Names { u"Parent" }));
}

TEST_F(RegistryHandleTest, ReadOnlyHandlesRefuseWrites)
{
    RegCloseKey(Create(key_, u"Existing"));
    SetString(key_, u"v", u"x");
    // Each row names the access asked for and the four kinds of operation it must allow. KEY_READ
    // covers querying and enumerating, KEY_WRITE covers setting and creating, and KEY_QUERY_VALUE
    // alone does not permit enumeration. The WOW64 flags choose a view and grant nothing. With 0
    // the key still opens, but the handle can do none of the four.
    struct Case {
        REGSAM sam;
        bool query, set, create, enumerate;
    } cases[] = {
        { KEY_READ, true, false, false, true },
        { KEY_READ | KEY_WOW64_64KEY, true, false, false, true },
        { KEY_EXECUTE | KEY_WOW64_32KEY, true, false, false, true },
        { GENERIC_READ, true, false, false, true },
        { KEY_QUERY_VALUE, true, false, false, false },
        { KEY_WRITE, false, true, true, false },
        { KEY_SET_VALUE, false, true, false, false },
        { KEY_ALL_ACCESS, true, true, true, true },
        { MAXIMUM_ALLOWED, true, true, true, true },
        { 0, false, false, false, false },
    };
    auto expect = [](bool allowed) {
        return allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sam 0x" << std::hex << c.sam);
        HKEY key;
        // Opened by path from the root, so each row gets a fresh handle with exactly the access
        // asked for.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, c.sam, &key), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &size), expect(c.query));
        const BYTE data[] = { 1, 0 };
        EXPECT_EQ(RegSetValueExW(key, u"w", 0, REG_SZ, data, 2), expect(c.set));
        // Deleting a value needs the same right as setting one. Where it is allowed, w exists
        // because the line above has just written it.
        EXPECT_EQ(RegDeleteValueW(key, u"w"), expect(c.set));
        HKEY sub = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(key, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), expect(c.create));
        if (sub)
            RegCloseKey(sub);
        // Cleans up through key_, whatever the tested handle may do. Without it New would still
        // exist in the next rows, and opening an existing key needs no create right, so the
        // refusals there would not happen. The result is ignored because New is often absent.
        RegDeleteKeyW(key_, u"New");
        // Opening an existing subkey needs no right on the parent.
        EXPECT_EQ(RegCreateKeyExW(key, u"Existing", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
        char16_t name[16];
        DWORD cch = 16;
        // Existing guarantees an entry at index 0, so a refusal can only come from the access
        // rights.
        EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), expect(c.enumerate));
        RegCloseKey(key);
    }
    // No row may have altered the value that was there from the start.
    EXPECT_EQ(GetString(key_, u"v"), u"x");
}

using RegistryEnumTest = ScratchKeyTest;

TEST_F(RegistryEnumTest, KeysSortWithoutCaseAndValuesKeepTheirOrder)
{
    // Created out of order, so the sorted listing below cannot be an accident of creation order.
    for (const char16_t* name : { u"b", u"C", u"A", u"a2" })
        RegCloseKey(Create(key_, name));
    for (const char16_t* name : { u"zeta", u"Alpha", u"mid" })
        SetString(key_, name, u"0123456789");
    SetString(key_, u"longer name", u"x");
    EXPECT_EQ(SubkeyNames(key_), (Names { u"A", u"a2", u"b", u"C" }));
    EXPECT_EQ(ValueNames(key_), (Names { u"zeta", u"Alpha", u"mid", u"longer name" }));

    char16_t name[32];
    DWORD cch = 32;
    // Four keys have the indexes 0 to 3, so 4 is the first one past the end; that is how a loop
    // learns to stop.
    EXPECT_EQ(RegEnumKeyExW(key_, 4, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    cch = 32;
    EXPECT_EQ(RegEnumValueW(key_, 4, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    cch = 32;
    DWORD reserved = 0;
    EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &cch, &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // The name buffer is required, unlike the data buffer of a value, which may be null.
    EXPECT_EQ(RegEnumKeyExW(key_, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);

    // Counts and longest lengths: names in characters, data in bytes.
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    FILETIME written {};
    ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxName,
                  &maxData, nullptr, &written),
        ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 4u);
    // The longest subkey name is a2, counted without a terminator.
    EXPECT_EQ(maxSubkey, 2u);
    EXPECT_EQ(values, 4u);
    // "longer name" has 11 characters, again without the terminator.
    EXPECT_EQ(maxName, 11u);
    // Ten digits and the terminator, two bytes each, make 22. The value with the longest name does
    // not hold the longest data, so the two maxima are found separately.
    EXPECT_EQ(maxData, 22u);
    // The time counts steps of 100 nanoseconds from the year 1601, so any present-day date has a
    // non-zero upper half.
    EXPECT_NE(written.dwHighDateTime, 0u);

    // Deleting shifts what follows; setting again keeps a value's place.
    ASSERT_EQ(RegDeleteValueW(key_, u"Alpha"), ERROR_SUCCESS);
    // Writes to the existing zeta, which stays in first place and keeps its spelling.
    SetString(key_, u"ZETA", u"again");
    EXPECT_EQ(ValueNames(key_), (Names { u"zeta", u"mid", u"longer name" }));
}

// HKEY_CLASSES_ROOT over HKCU\Software\Classes and HKLM\Software\Classes.
class RegistryClassesTest : public ::testing::Test {
protected:
    // Opens Software\Classes in both hives and clears this test's own key in each, so keys left by
    // an earlier run cannot affect the outcome.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Built from the running test's name, so the tests of this class do not meet each other's
        // keys in the shared tree.
        name_ = kestrel::ToUtf16(std::string("KestrelTest.") + info->name());
        for (HKEY hive : { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE }) {
            HKEY classes = Create(hive, u"Software\\Classes");
            // The result is ignored, since on a first run there is nothing to delete.
            RegDeleteTreeW(classes, name_.c_str());
            (hive == HKEY_CURRENT_USER ? user_ : machine_) = classes;
        }
    }
    // Closes the handles only. Keys made by a test remain until the next SetUp of that same test.
    void TearDown() override
    {
        RegCloseKey(user_);
        RegCloseKey(machine_);
    }
    std::u16string At(const std::u16string& sub) const { return name_ + u"\\" + sub; }

    std::u16string name_;
    // The Software\Classes key of each hive, owned by the fixture. Tests use them to look at one
    // side without the merged view.
    HKEY user_ = nullptr, machine_ = nullptr;
};

TEST_F(RegistryClassesTest, ReadsPreferTheUserAndEnumerationMergesBoth)
{
    for (const char16_t* k : { u"OnlyMachine", u"Both", u"Shared" }) {
        HKEY key = Create(machine_, At(k));
        SetString(key, u"who", u"machine");
        SetString(key, u"extra", u"machine");
        RegCloseKey(key);
    }
    // BOTH differs in case from the machine's Both, to show that the two are treated as one name.
    for (const char16_t* k : { u"OnlyUser", u"BOTH" }) {
        HKEY key = Create(user_, At(k));
        SetString(key, u"who", u"user");
        RegCloseKey(key);
    }
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, At(u"OnlyMachine").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, u"who"), u"machine");
    RegCloseKey(key);
    // The user's key hides the machine's key of the same name, values and all.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, At(u"both").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, u"who"), u"user");
    DWORD size = 0;
    // The value extra exists only in the machine's key. Not finding it shows that a user key
    // replaces the machine's key as a whole and is not filled up from it.
    EXPECT_EQ(RegQueryValueExW(key, u"extra", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, At(u"Neither")));

    // The user's subkeys first, then the machine's that the user lacks.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, name_.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // The shared name appears once, in the user's spelling and at the user's place in the order.
    EXPECT_EQ(SubkeyNames(key), (Names { u"BOTH", u"OnlyUser", u"OnlyMachine", u"Shared" }));
    DWORD subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr),
        ERROR_SUCCESS);
    // Two user keys and two more from the machine: three and two would make 5 if Both were counted
    // twice.
    EXPECT_EQ(subkeys, 4u);
    RegCloseKey(key);
}

TEST_F(RegistryClassesTest, WritesGoToTheUserWhenTheKeyIsThereElseToTheMachine)
{
    RegCloseKey(Create(machine_, At(u"Both")));
    RegCloseKey(Create(machine_, At(u"OnlyMachine")));
    RegCloseKey(Create(user_, At(u"Both")));
    RegCloseKey(Create(user_, At(u"OnlyUser")));

    // landsIn is the hive where a write through HKEY_CLASSES_ROOT must end up. The rows run in
    // order, and each one creates its key if it is not there yet.
    struct Case {
        std::u16string path;
        HKEY landsIn;
    } cases[] = {
        { At(u"Both"), user_ }, { At(u"OnlyMachine"), machine_ },
        { At(u"OnlyUser\\New"), user_ }, // a new key follows its parent
        { At(u"OnlyMachine\\New\\Deeper"), machine_ },
        { name_ + u"Fresh\\Key", machine_ }, // nothing of it anywhere: the machine
    };
    for (const Case& c : cases) {
        HKEY key = Create(HKEY_CLASSES_ROOT, c.path);
        SetString(key, u"written", u"here");
        RegCloseKey(key);
        // The opposite hive, checked below to make sure the value was not written to both.
        HKEY other = c.landsIn == user_ ? machine_ : user_;
        HKEY where;
        ASSERT_EQ(RegOpenKeyExW(c.landsIn, c.path.c_str(), 0, KEY_READ, &where), ERROR_SUCCESS)
            << kestrel::ToUtf8(c.path);
        EXPECT_EQ(GetString(where, u"written"), u"here");
        RegCloseKey(where);
        // The key may well exist on the other side, as Both does. That is fine as long as the
        // value is not in it.
        if (RegOpenKeyExW(other, c.path.c_str(), 0, KEY_READ, &where) == ERROR_SUCCESS) {
            DWORD size = 0;
            EXPECT_EQ(RegQueryValueExW(where, u"written", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
                << kestrel::ToUtf8(c.path);
            RegCloseKey(where);
        }
    }
    // This key's name only begins with name_ and is not below it, so SetUp would not clear it.
    RegDeleteTreeW(machine_, (name_ + u"Fresh").c_str());

    // Deleting through the view removes the user's key first.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, At(u"Both").c_str()), ERROR_SUCCESS);
    // One delete takes away one layer: the user's key goes, and the view then shows the machine's
    // key, which the user's had hidden.
    EXPECT_FALSE(KeyExists(user_, At(u"Both")));
    EXPECT_TRUE(KeyExists(machine_, At(u"Both")));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, At(u"Both")));
}

TEST_F(RegistryClassesTest, OverridingTheRootMapsItToOneKeyForTheProcess)
{
    RegCloseKey(Create(machine_, At(u"OnlyMachine")));
    // From here on HKEY_CLASSES_ROOT is the user's classes key alone, with no merging, for the
    // whole process.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, user_), ERROR_SUCCESS);
    HKEY key = Create(HKEY_CLASSES_ROOT, At(u"PerUser"));
    RegCloseKey(key);
    // Taken while the override is in force and checked only after the root has been restored.
    const bool hidden = !KeyExists(HKEY_CLASSES_ROOT, At(u"OnlyMachine"));
    // A null handle brings the merged view back. Left in place, the override would change what
    // later tests in this process see.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);

    EXPECT_TRUE(hidden);
    // Found in the user's key and not in the machine's, although a new key here normally goes to
    // the machine; the override decided where it landed.
    EXPECT_TRUE(KeyExists(user_, At(u"PerUser")));
    EXPECT_FALSE(KeyExists(machine_, At(u"PerUser")));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, At(u"OnlyMachine")));
}

} // namespace
