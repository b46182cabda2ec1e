// Registration scripts: what registering writes, what unregistering leaves,
// replacements, and scripts that must not write anything.
#include <atlbase.h>

#include <gtest/gtest.h>

#include "AtlTesting.h"
#include "kestrel/registrar.h"
#include "kestrel/utf.h"

namespace {

using Lines = std::set<std::string>;

// The script is passed with its length. The replacements are optional, and an empty list reaches
// the registrar with a count of zero.
HRESULT RunScript(const std::u16string& script, bool doRegister,
                  std::vector<kestrel::RegistrarReplacement> replacements = {})
{
    return kestrel::RegistrarRunScript(script.data(), script.size(), doRegister, replacements.data(),
                                       replacements.size());
}

// Creates missing parent keys as well. The caller owns the returned handle and closes it. The
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value, so a
// failure is reported and null comes back.
HKEY CreateKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
}

// The registry wants the size in bytes with the terminating zero included: "yes" takes (3 + 1) * 2
// = 8 bytes.
void SetString(HKEY key, const char16_t* name, const std::u16string& text)
{
    ASSERT_EQ(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
}

// One script with the complete contents of its branch after registering and after unregistering.
// Both sets are compared for equality, so leftovers are found too.
struct RoundTrip {
    const char* name;
    const char16_t* branch;  // below HKCU, the part the script writes
    const char16_t* script;
    Lines registered;
    Lines afterUnregister;
};

TEST(RegistrarTest, RegisterWritesTheScriptAndUnregisterLeavesOnlyNoRemoveKeys)
{
    // The second script covers the literal forms. Inside quotes '' gives one quote and %% one
    // percent sign. Type d reads decimal and hexadecimal, so '4096' is stored as 0x1000 and '0x1F'
    // as 0x1f. Type b reads pairs of hex digits, and an empty string gives a value without data.
    const RoundTrip cases[] = {
        {"class registration",
         u"Software\\T1",
         u"HKCU\n{\n  NoRemove Software\n  {\n    NoRemove T1\n    {\n"
         u"      ForceRemove Broker = s 'Broker Class'\n      {\n"
         u"        LocalServer32 = s '\"/opt/x y/agent\"'\n        {\n"
         u"          val ServerExecutable = s '/opt/x y/agent'\n        }\n"
         u"        Version = s '1.0'\n      }\n    }\n  }\n}\n",
         {"Software\\T1", "Software\\T1\\Broker", "Software\\T1\\Broker|=REG_SZ:Broker Class",
          "Software\\T1\\Broker\\LocalServer32", "Software\\T1\\Broker\\LocalServer32|=REG_SZ:\"/opt/x y/agent\"",
          "Software\\T1\\Broker\\LocalServer32|ServerExecutable=REG_SZ:/opt/x y/agent", "Software\\T1\\Broker\\Version",
          "Software\\T1\\Broker\\Version|=REG_SZ:1.0"},
         {"Software\\T1"}},
        {"value types, quoting, values of a NoRemove key",
         u"Software\\T2",
         u"HKCU { NoRemove Software { NoRemove T2 {\n"
         u"  val Top = s 'top'\n"
         u"  Values {\n"
         u"    val Text = s 'it''s a b'  val Expand = e '%%PATH%%'\n"
         u"    val Count = d '4096'  val Hex = d '0x1F'  val Blob = b '00FFa0'  val Empty = b ''\n"
         u"    val '' = s 'default by val'\n"
         u"    'Key With Spaces' = s ''\n"
         u"  }\n"
         u"} } }",
         {"Software\\T2", "Software\\T2|Top=REG_SZ:top", "Software\\T2\\Values",
          "Software\\T2\\Values|Text=REG_SZ:it's a b", "Software\\T2\\Values|Expand=REG_EXPAND_SZ:%PATH%",
          "Software\\T2\\Values|Count=REG_DWORD:0x1000", "Software\\T2\\Values|Hex=REG_DWORD:0x1f",
          "Software\\T2\\Values|Blob=REG_BINARY:00FFA0", "Software\\T2\\Values|Empty=REG_BINARY:",
          "Software\\T2\\Values|=REG_SZ:default by val", "Software\\T2\\Values\\Key With Spaces",
          "Software\\T2\\Values\\Key With Spaces|=REG_SZ:"},
         {"Software\\T2"}},
        {"keywords, roots and types ignore case",
         u"Software\\T3",
         u"hkey_current_user { noremove Software { NOREMOVE T3 { forceremove K = S 'v' { VAL n = D '1' } } } }",
         {"Software\\T3", "Software\\T3\\K", "Software\\T3\\K|=REG_SZ:v", "Software\\T3\\K|n=REG_DWORD:0x1"},
         {"Software\\T3"}},
        {"two roots, nested plain keys",
         u"Software\\T4",
         u"HKCU { NoRemove Software { NoRemove T4 { A { B { C = s 'c' } } } } }\r\n"
         u"HKEY_CURRENT_USER { NoRemove Software { NoRemove T4 { D } } }",
         {"Software\\T4", "Software\\T4\\A", "Software\\T4\\A\\B", "Software\\T4\\A\\B\\C",
          "Software\\T4\\A\\B\\C|=REG_SZ:c", "Software\\T4\\D"},
         {"Software\\T4"}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RunScript(c.script, true), S_OK) << kestrel::RegistrarLastError();
        EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, c.branch), c.registered);
        ASSERT_EQ(RunScript(c.script, false), S_OK) << kestrel::RegistrarLastError();
        // A NoRemove key survives, but the values that the script put into it do not: the key T2
        // stays while its value Top is gone.
        EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, c.branch), c.afterUnregister);
        // Unregistering what is already gone is not an error.
        EXPECT_EQ(RunScript(c.script, false), S_OK);
    }
}

TEST(RegistrarTest, ForceRemoveReplacesAKeyWhileAPlainKeyKeepsWhatItHad)
{
    struct Case {
        const char16_t* flag;
        bool staleKept;
    } cases[] = {{u"ForceRemove", false}, {u"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.flag));
        // The old contents are built again on each pass, because unregistering at the end of the
        // loop has removed Class.
        HKEY stale = CreateKey(HKEY_CURRENT_USER, u"Software\\T5\\Class\\Stale");
        SetString(stale, u"Old", u"1");
        ::RegCloseKey(stale);
        HKEY cls = CreateKey(HKEY_CURRENT_USER, u"Software\\T5\\Class");
        SetString(cls, u"OldValue", u"2");
        ::RegCloseKey(cls);

        // The flag is the only difference between the two scripts. When it is empty, Class is a
        // plain key.
        std::u16string script = u"HKCU { NoRemove Software { NoRemove T5 { " + std::u16string(c.flag) +
                                u" Class = s 'new' { Fresh } } } }";
        ASSERT_EQ(RunScript(script, true), S_OK) << kestrel::RegistrarLastError();
        Lines lines = atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T5");
        EXPECT_TRUE(lines.count("Software\\T5\\Class|=REG_SZ:new"));
        EXPECT_TRUE(lines.count("Software\\T5\\Class\\Fresh"));
        // A set holds a line at most once, so the count is 1 if the old value is still there and 0
        // if ForceRemove has cleared the key before writing.
        EXPECT_EQ(lines.count("Software\\T5\\Class\\Stale|Old=REG_SZ:1"), c.staleKept ? 1u : 0u);
        EXPECT_EQ(lines.count("Software\\T5\\Class|OldValue=REG_SZ:2"), c.staleKept ? 1u : 0u);

        // Unregistering removes the named key with everything below it.
        ASSERT_EQ(RunScript(script, false), S_OK);
        EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T5"), Lines{"Software\\T5"});
    }
}

TEST(RegistrarTest, UnregisterKeepsWhatOthersWroteBesideANoRemoveKey)
{
    HKEY other = CreateKey(HKEY_CURRENT_USER, u"Software\\T6\\Other");
    SetString(other, u"Keep", u"yes");
    ::RegCloseKey(other);
    // Software and T6 may hold data of others and are marked NoRemove. Mine is a plain key, so
    // unregistering takes it away and leaves its neighbour Other alone.
    const std::u16string script = u"HKCU { NoRemove Software { NoRemove T6 { Mine = s 'm' } } }";
    ASSERT_EQ(RunScript(script, true), S_OK);
    ASSERT_EQ(RunScript(script, false), S_OK);
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T6"),
              (Lines{"Software\\T6", "Software\\T6\\Other", "Software\\T6\\Other|Keep=REG_SZ:yes"}));
}

TEST(RegistrarTest, DeleteRemovesAKeyWhenRegistering)
{
    HKEY old = CreateKey(HKEY_CURRENT_USER, u"Software\\T7\\Old\\Sub");
    ::RegCloseKey(old);
    // The block after Delete Old is read but not carried out: Old goes with its subkey, and Sub is
    // not written again. New shows that the script continues after that block.
    const std::u16string script = u"HKCU { NoRemove Software { NoRemove T7 { Delete Old { Sub = s 'x' } New } } }";
    ASSERT_EQ(RunScript(script, true), S_OK);
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T7"), (Lines{"Software\\T7", "Software\\T7\\New"}));
    // Old no longer exists at this point, and unregistering still succeeds.
    ASSERT_EQ(RunScript(script, false), S_OK);
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T7"), Lines{"Software\\T7"});
}

TEST(RegistrarTest, ReplacementsFillNamesAndDataWithoutChangingTheScript)
{
    // Replacement names ignore case, so %module_raw% finds Module_Raw and %Bare% finds bare. The
    // doubled percent sign in '100%% sure' is not a replacement and ends up as a single one.
    const std::u16string script =
        u"HKCU { NoRemove Software { NoRemove T8 {\n"
        u"  'Key %weird%' = s '%MODULE%' { val Raw = s '%module_raw%'  val Pct = s '100%% sure' }\n"
        u"  %Bare% = d '%NUMBER%'\n"
        u"} } }";
    // The replaced text is not read as script again. The quote and braces in the value of WEIRD
    // become part of one key name, "Key a' } { b", and the blank in "with space" does not split
    // the unquoted name.
    std::vector<kestrel::RegistrarReplacement> replacements = {
        {u"MODULE", u"\"/opt/a b/x\""},
        {u"Module_Raw", u"/opt/a b/x"},
        {u"WEIRD", u"a' } { b"},
        {u"bare", u"with space"},
        {u"Number", u"7"},
    };
    ASSERT_EQ(RunScript(script, true, replacements), S_OK) << kestrel::RegistrarLastError();
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T8"),
              (Lines{"Software\\T8", "Software\\T8\\Key a' } { b", "Software\\T8\\Key a' } { b|=REG_SZ:\"/opt/a b/x\"",
                     "Software\\T8\\Key a' } { b|Raw=REG_SZ:/opt/a b/x",
                     "Software\\T8\\Key a' } { b|Pct=REG_SZ:100% sure", "Software\\T8\\with space",
                     "Software\\T8\\with space|=REG_DWORD:0x7"}));
    // Unregistering needs the same replacements, because the names of the keys to remove are made
    // from them.
    ASSERT_EQ(RunScript(script, false, replacements), S_OK);
    EXPECT_EQ(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T8"), Lines{"Software\\T8"});
}

TEST(RegistrarTest, ABrokenScriptWritesNothing)
{
    // Each script starts with a good part that would write Software\T9.
    const std::u16string good = u"HKCU { NoRemove Software { T9 = s 'x' { val v = d '1' } } }\n";
    // Some rows sit right at a limit. 4294967296 is one more than the largest DWORD, 'ABC' has an
    // odd number of hex digits, and the percent sign in '50%' opens a replacement that is never
    // closed.
    struct Case {
        const char* name;
        std::u16string script;
        const char* line;  // where the error is reported
    } cases[] = {
        {"unknown root", good + u"HKXX { }", "line 2:"},
        {"root without a block", good + u"HKCU NoRemove", "line 2:"},
        {"missing closing brace", good + u"HKCU { NoRemove Software { T9b }", "line 2:"},
        {"unterminated quote", good + u"HKCU { T9c = s 'x }\n}", "line 2:"},
        {"val without =", good + u"HKCU { T9d { val a s 'x' } }", "line 2:"},
        {"unknown value type", good + u"HKCU { T9e = q 'x' }", "line 2:"},
        {"bad number", good + u"HKCU { T9f { val a = d '12ab' } }", "line 2:"},
        {"number out of range", good + u"HKCU { T9g { val a = d '4294967296' } }", "line 2:"},
        {"odd hex digits", good + u"HKCU { T9h { val a = b 'ABC' } }", "line 2:"},
        {"not hex", good + u"HKCU { T9i { val a = b 'ZZ' } }", "line 2:"},
        {"unknown replacement", good + u"HKCU { T9j = s '%NOPE%' }", "line 2:"},
        {"unterminated replacement", good + u"HKCU { T9k = s '50%' }", "line 2:"},
        {"stray brace", good + u"\n}", "line 3:"},
        {"key without a name", good + u"HKCU { = s 'x' }", "line 2:"},
        {"value without data", good + u"HKCU { T9l = s }", "line 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunScript(c.script, true), DISP_E_EXCEPTION);
        // A backward search that starts at position 0 can match only at the very beginning, so
        // this checks that the message starts with the expected line number.
        EXPECT_EQ(kestrel::RegistrarLastError().rfind(c.line, 0), 0u) << kestrel::RegistrarLastError();
        // The good first line would have created this key, so finding nothing shows that a later
        // error keeps the earlier part from taking effect as well.
        EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T9").empty());
        // Unregistering rejects the same scripts, so a broken one does not pass as already
        // removed.
        EXPECT_EQ(RunScript(c.script, false), DISP_E_EXCEPTION);
    }
    // A script with no content, or with white space alone, is valid and does nothing in either
    // direction.
    EXPECT_EQ(RunScript(u"", true), S_OK);
    EXPECT_EQ(RunScript(u" \r\n\t", false), S_OK);
}

TEST(RegistrarTest, PerUserRegistrationSendsClassesToTheUser)
{
    // The braces around the class id belong to the key name and do not open a block, even though
    // the name is not quoted.
    const char16_t* script = u"HKCR { NoRemove CLSID { ForceRemove {0B1E7C59-6D2A-4E11-9C3B-A1B2C3D4E5F6} = s 'c' } }";
    const char16_t* key = u"Software\\Classes\\CLSID\\{0B1E7C59-6D2A-4E11-9C3B-A1B2C3D4E5F6}";
    struct Case {
        bool perUser;
        HKEY written;
        HKEY untouched;
    } cases[] = {{false, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}, {true, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perUser ? "per user" : "machine");
        // The setting lies outside the registrar object, so it is switched on just for the run of
        // the script and reset before the checks. Left on, it would affect later registrations
        // too.
        ASSERT_EQ(ATL::AtlSetPerUserRegistration(c.perUser), S_OK);
        CRegObject registrar;
        ASSERT_EQ(registrar.StringRegister(script), S_OK) << kestrel::RegistrarLastError();
        ASSERT_EQ(ATL::AtlSetPerUserRegistration(false), S_OK);
        EXPECT_FALSE(atltest::Snapshot(c.written, key).empty());
        EXPECT_TRUE(atltest::Snapshot(c.untouched, key).empty());

        // HKCR is itself again once the script has run.
        CRegKey later;
        ASSERT_EQ(later.Create(HKEY_CLASSES_ROOT, u"KestrelAtlAfterPerUser"), ERROR_SUCCESS);
        later.Close();
        EXPECT_FALSE(atltest::Snapshot(HKEY_LOCAL_MACHINE, u"Software\\Classes\\KestrelAtlAfterPerUser").empty());

        ASSERT_EQ(ATL::AtlSetPerUserRegistration(c.perUser), S_OK);
        // Unregistering has to run under the same setting as registering, or it would look for the
        // class in the other hive.
        ASSERT_EQ(registrar.StringUnregister(script), S_OK);
        ASSERT_EQ(ATL::AtlSetPerUserRegistration(false), S_OK);
        EXPECT_TRUE(atltest::Snapshot(c.written, key).empty());
        // CLSID is marked NoRemove and is shared with other classes, so it must remain after the
        // class key below it is gone.
        EXPECT_FALSE(atltest::Snapshot(c.written, u"Software\\Classes\\CLSID").empty());
    }
}

TEST(RegistrarTest, RegistrarObjectAddsReplacements)
{
    CRegObject registrar;
    ASSERT_EQ(registrar.AddReplacement(u"NAME", u"first"), S_OK);
    ASSERT_EQ(registrar.AddReplacement(u"name", u"second"), S_OK);  // the later one wins
    // A null name is refused, and the replacements added before it stay usable, as the
    // registration below shows.
    EXPECT_EQ(registrar.AddReplacement(nullptr, u"x"), E_INVALIDARG);
    const char16_t* script = u"HKCU { NoRemove Software { NoRemove T10 { val V = s '%Name%' } } }";
    ASSERT_EQ(registrar.StringRegister(script), S_OK);
    EXPECT_TRUE(atltest::Snapshot(HKEY_CURRENT_USER, u"Software\\T10").count("Software\\T10|V=REG_SZ:second"));
    registrar.ClearReplacements();
    // With the list cleared %Name% is unknown, and the script that has just been registered now
    // fails. Replacements must therefore stay in place until unregistering is done.
    EXPECT_EQ(registrar.StringUnregister(script), DISP_E_EXCEPTION);
    EXPECT_EQ(registrar.StringRegister(nullptr), E_INVALIDARG);
}

}  // namespace
