// The reg tool: its output layout, its errors and its questions.
#include "RegistryTesting.h"
#include "kestrel/utf.h"

namespace {

using regtest::GetString;
using regtest::KeyExists;
using regtest::QueryBytes;
using regtest::RunProgram;
using regtest::ScratchKeyTest;
using regtest::SetString;

// Compared with the whole output, so a question or an extra line would fail a test as well.
const char kDone[] = "The operation completed successfully.\n";
// The same text serves a missing key and a missing value.
const char kNotFound[] = "ERROR: The system was unable to find the specified registry key or value.\n";

class RegToolTest : public ScratchKeyTest {
protected:
    void SetUp() override
    {
        // Runs first so that the base fixture is ready before path_ is read for the two strings
        // below.
        ScratchKeyTest::SetUp();
        typed_ = "HKCU\\" + kestrel::ToUtf8(path_);
        full_ = "HKEY_CURRENT_USER\\" + kestrel::ToUtf8(path_);
    }
    // The same key in two spellings: typed_ goes on the command line with the short root name, and
    // full_ is what the tool prints, with the root spelled out.
    std::string typed_, full_;
};

TEST_F(RegToolTest, AddedValuesQueryInTheWindowsLayout)
{
    // Covers a value for each type the tool is asked to store. The first two rows leave out /t and
    // must become REG_SZ; the Mask row gives its type in lower case and its number in hexadecimal.
    const std::vector<std::vector<std::string>> adds = {
        { "/ve", "/d", "top" },
        { "/v", "Text", "/d", "hello world" },
        { "/v", "Count", "/t", "REG_DWORD", "/d", "42" },
        { "/v", "Mask", "/t", "reg_dword", "/d", "0xFFFFFFFF" },
        { "/v", "Blob", "/t", "REG_BINARY", "/d", "00ffA0" },
        { "/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b" },
        { "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%HOME%\\x" },
        { "/v", "Big", "/t", "REG_QWORD", "/d", "0x100000000" },
    };
    // Taken by value because each round wraps the arguments. The second row becomes: reg add, the
    // key, /v Text /d "hello world" /f.
    for (std::vector<std::string> args : adds) {
        args.insert(args.begin(), { "add", typed_ });
        // With /f the tool asks no question, which is why the output can be compared with kDone
        // alone.
        args.push_back("/f");
        regtest::Output r = RunProgram("reg", args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, kDone);
    }
    EXPECT_EQ(RunProgram("reg", { "add", typed_ + "\\Sub", "/v", "Inner", "/d", "deep", "/f" }).exitCode, 0);

    // Values come in the order they were added. Numbers are printed in lower-case hexadecimal
    // whatever way they were typed, so 42 becomes 0x2a, while binary data is printed in upper
    // case, so 00ffA0 becomes 00FFA0.
    const std::string values = "    (Default)    REG_SZ    top\n"
                               "    Text    REG_SZ    hello world\n"
                               "    Count    REG_DWORD    0x2a\n"
                               "    Mask    REG_DWORD    0xffffffff\n"
                               "    Blob    REG_BINARY    00FFA0\n"
                               "    List    REG_MULTI_SZ    a\\0b\n"
                               "    Path    REG_EXPAND_SZ    %HOME%\\x\n"
                               "    Big    REG_QWORD    0x100000000\n";
    regtest::Output all = RunProgram("reg", { "query", typed_ });
    EXPECT_EQ(all.exitCode, 0);
    // Without /s a subkey is only named, on a line of its own after the blank line, and its value
    // Inner is not printed.
    EXPECT_EQ(all.out, "\n" + full_ + "\n" + values + "\n" + full_ + "\\Sub\n");

    regtest::Output one = RunProgram("reg", { "query", typed_, "/v", "count" });
    // The name is printed as it was asked for, count, although it is stored as Count; the lookup
    // ignores case.
    EXPECT_EQ(one.out, "\n" + full_ + "\n    count    REG_DWORD    0x2a\n\n");

    regtest::Output tree = RunProgram("reg", { "query", typed_, "/s" });
    // With /s the subkey gets its own block with its values, and each block ends with a blank
    // line.
    EXPECT_EQ(tree.out, "\n" + full_ + "\n" + values + "\n" + full_ + "\\Sub\n    Inner    REG_SZ    deep\n\n");

    regtest::Output unset = RunProgram("reg", { "query", typed_ + "\\Sub", "/ve" });
    // An unset default value is not an error when asked for with /ve: the exit code stays 0 and a
    // placeholder takes the place of the data.
    EXPECT_EQ(unset.exitCode, 0);
    EXPECT_EQ(unset.out, "\n" + full_ + "\\Sub\n    (Default)    REG_SZ    (value not set)\n\n");

    // What the tool stored is what an API caller reads.
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(QueryBytes(key_, u"List", &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // The two characters \0 typed on the command line became a real zero. The list is a, zero, b,
    // zero, zero: five characters of two bytes each. The length is given because a plain string
    // would stop at the first zero byte.
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(u"a\0b\0\0"), 10));
    ASSERT_EQ(QueryBytes(key_, u"Text", &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes.size(), 24u); // eleven characters and the terminator
}

TEST_F(RegToolTest, MissingKeysAndBadArgumentsExitWithOne)
{
    // A bystander value, read again at the end to show that none of the failing commands touched
    // it.
    SetString(key_, u"here", u"x");
    // Each row holds a command line and the exact error text. The number 4294967296 is 2 to the
    // power of 32, one more than a REG_DWORD can hold. An unknown command still gets a usage hint,
    // with its own name in upper case.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        { { "query", typed_ + "\\Nope" }, kNotFound },
        { { "query", typed_, "/v", "Nope" }, kNotFound },
        { { "query", typed_, "/v", "Nope", "/s" }, kNotFound },
        { { "delete", typed_ + "\\Nope", "/f" }, kNotFound },
        { { "delete", typed_, "/v", "Nope", "/f" }, kNotFound },
        { { "query", "HKXX\\Software" }, "ERROR: Invalid key name.\nType \"REG QUERY /?\" for usage.\n" },
        { { "query", typed_, "/bogus" }, "ERROR: Invalid syntax.\nType \"REG QUERY /?\" for usage.\n" },
        { { "query", typed_, "/v" }, "ERROR: Invalid syntax.\nType \"REG QUERY /?\" for usage.\n" },
        { { "add", typed_, "/v", "n", "/t", "REG_DWORD", "/d", "twelve", "/f" },
            "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\nType \"REG ADD /?\" for usage.\n" },
        { { "add", typed_, "/v", "n", "/t", "REG_DWORD", "/d", "4294967296", "/f" },
            "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\nType \"REG ADD /?\" for usage.\n" },
        { { "add", typed_, "/v", "n", "/t", "REG_LINK", "/f" },
            "ERROR: Invalid syntax.\nType \"REG ADD /?\" for usage.\n" },
        { { "frobnicate", typed_ }, "ERROR: Invalid syntax.\nType \"REG FROBNICATE /?\" for usage.\n" },
    };
    for (const Case& c : cases) {
        regtest::Output r = RunProgram("reg", c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
    }
    EXPECT_EQ(GetString(key_, u"here"), u"x");
    DWORD size = 0;
    // None of the three refused adds may leave a value n behind, so arguments have to be checked
    // before anything is written.
    EXPECT_EQ(RegQueryValueExW(key_, u"n", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegToolTest, WithoutForceItAsksAndOnlyAYesGoesAhead)
{
    SetString(key_, u"Keep", u"old");
    regtest::Output no = RunProgram("reg", { "add", typed_, "/v", "Keep", "/d", "new" }, "no\n");
    // Declining is not a failure, so the exit code is 0 and only the stored value shows what
    // happened.
    EXPECT_EQ(no.exitCode, 0);
    // Position 0 means the output starts with the question. What follows it after a no is left
    // open.
    EXPECT_EQ(no.out.find("Value Keep exists, overwrite(Yes/No)? "), 0u) << no.out;
    EXPECT_EQ(GetString(key_, u"Keep"), u"old");

    // The first line is neither yes nor no, so the question is put again, and the second line
    // settles it. The typed answers are not echoed, so the two prompts stand side by side in the
    // output.
    regtest::Output yes = RunProgram("reg", { "add", typed_, "/v", "Keep", "/d", "new" }, "maybe\nY\n");
    const std::string prompt = "Value Keep exists, overwrite(Yes/No)? ";
    EXPECT_EQ(yes.out, prompt + prompt + kDone);
    EXPECT_EQ(GetString(key_, u"Keep"), u"new");

    RunProgram("reg", { "delete", typed_, "/v", "Keep" }, "n\n");
    EXPECT_EQ(GetString(key_, u"Keep"), u"new");
    // The full word counts as well as the single letter used above, in either case.
    regtest::Output gone = RunProgram("reg", { "delete", typed_, "/v", "Keep" }, "yes\n");
    EXPECT_EQ(gone.out, "Delete the registry value Keep (Yes/No)? " + std::string(kDone));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // /va empties the values and leaves the subkeys.
    SetString(key_, u"a", u"1");
    SetString(key_, u"b", u"2");
    // This subkey must survive the /va below, which removes values only.
    EXPECT_EQ(RunProgram("reg", { "add", typed_ + "\\Child", "/f" }).exitCode, 0);
    regtest::Output va = RunProgram("reg", { "delete", typed_, "/va" }, "y\n");
    EXPECT_EQ(va.out, "Delete all values under the registry key " + full_ + " (Yes/No)? " + kDone);
    EXPECT_EQ(regtest::ValueNames(key_), std::vector<std::u16string> {});
    EXPECT_TRUE(KeyExists(key_, u"Child"));

    // No answer at all is a no; /f deletes the whole key without asking.
    RunProgram("reg", { "delete", typed_ }, "");
    // The input was empty, so the tool met the end of input and kept the key.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path_));
    regtest::Output forced = RunProgram("reg", { "delete", typed_, "/f" });
    EXPECT_EQ(forced.out, kDone);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path_));
}

TEST_F(RegToolTest, RootsTakeShortAndLongNamesInAnyCase)
{
    // This test works outside the scratch key, in the shared classes tree, so it has to remove its
    // own key at the end.
    const std::string classes = "KestrelTest.RegTool";
    EXPECT_EQ(
        RunProgram("reg", { "add", "HKEY_CLASSES_ROOT\\" + classes + "\\Ext", "/ve", "/d", "x", "/f" }).exitCode, 0);
    // A new key at the top of the classes view belongs to the machine.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\KestrelTest.RegTool\\Ext"));
    // The trailing backslash is dropped and the root is printed by its long name, although it was
    // typed short and in lower case.
    regtest::Output q = RunProgram("reg", { "query", "hkcr\\" + classes + "\\Ext\\", "/ve" });
    EXPECT_EQ(q.out, "\nHKEY_CLASSES_ROOT\\" + classes + "\\Ext\n    (Default)    REG_SZ    x\n\n");
    // Below the root the path is printed as typed, so ext stays in lower case although the key was
    // made as Ext.
    regtest::Output m = RunProgram("reg", { "query", "hklm\\Software\\Classes\\" + classes + "\\ext", "/ve" });
    EXPECT_EQ(m.out, "\nHKEY_LOCAL_MACHINE\\Software\\Classes\\" + classes + "\\ext\n    (Default)    REG_SZ    x\n\n");
    // Removes the key together with its subkey Ext; a later run then starts without it.
    EXPECT_EQ(RunProgram("reg", { "delete", "HKCR\\" + classes, "/f" }).exitCode, 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kestrel::ToUtf16(classes)));
}

} // namespace
