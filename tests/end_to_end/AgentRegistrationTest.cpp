// KestrelAgent's command line: registering and unregistering its class.
#include "EndToEnd.h"

namespace {

const char kClassKey[] = "HKCR\\CLSID\\{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}";
const char kTypeLibKey[] = "HKCR\\TypeLib\\{993EF1CE-AE91-4894-8135-DE370C2A40D5}";

bool KeyExists(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

class AgentRegistrationTest : public EndToEndTest {};

TEST_F(AgentRegistrationTest, RegServerWritesTheClassAndTypeLibraryAndUnregServerRemovesThem)
{
    RegisterAgent();
    const std::string agent = harness::BinDir() + "/KestrelAgent";

    harness::Result query = harness::Run("reg", {"query", kClassKey, "/s"});
    ASSERT_EQ(query.exitCode, 0) << query.output;
    EXPECT_NE(query.output.find("(Default)    REG_SZ    KestrelBrokerProcess Class"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("LocalServer32\n    (Default)    REG_SZ    \"" + agent + "\""), std::string::npos)
        << query.output;
    EXPECT_NE(query.output.find("ServerExecutable    REG_SZ    " + agent + "\n"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("TypeLib\n    (Default)    REG_SZ    {993EF1CE-AE91-4894-8135-DE370C2A40D5}"),
              std::string::npos)
        << query.output;
    EXPECT_NE(query.output.find("Version\n    (Default)    REG_SZ    1.0"), std::string::npos) << query.output;

    harness::Result typeLib = harness::Run("reg", {"query", std::string(kTypeLibKey) + "\\1.0\\0\\win64"});
    EXPECT_EQ(typeLib.exitCode, 0) << typeLib.output;
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"Interface\\{76D72D89-D73F-46D9-AB7F-DDB094A8FDB7}"));

    harness::Result unreg = harness::Run("KestrelAgent", {"/UnregServer"});
    ASSERT_EQ(unreg.exitCode, 0) << unreg.output;
    EXPECT_EQ(harness::Run("reg", {"query", kClassKey}).exitCode, 1);
    EXPECT_EQ(harness::Run("reg", {"query", kTypeLibKey}).exitCode, 1);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Interface\\{76D72D89-D73F-46D9-AB7F-DDB094A8FDB7}"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
}

TEST_F(AgentRegistrationTest, CommandLineTokensIgnoreCaseAndTakeDashOrSlash)
{
    struct Case {
        const char* token;
        HKEY root;
        bool registered;
    } cases[] = {
        {"-regserver", HKEY_LOCAL_MACHINE, true},
        {"/UNREGSERVER", HKEY_LOCAL_MACHINE, false},
        {"-RegServerPerUser", HKEY_CURRENT_USER, true},
        {"/unregserverperuser", HKEY_CURRENT_USER, false},
    };
    for (const Case& c : cases) {
        harness::Result result = harness::Run("KestrelAgent", {c.token});
        ASSERT_EQ(result.exitCode, 0) << c.token << ": " << result.output;
        EXPECT_EQ(KeyExists(c.root, u"Software\\Classes\\CLSID\\{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}\\LocalServer32"),
                  c.registered)
            << c.token;
    }
}

}  // namespace
