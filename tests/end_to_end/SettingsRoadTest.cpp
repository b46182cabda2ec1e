// The modules' settings store across processes: cache, broker, registry.
#include "EndToEnd.h"

#include <chrono>

#include "SettingsStore.h"

namespace {

class SettingsRoadTest : public EndToEndTest {};

std::string Probe(const std::vector<std::string>& args)
{
    harness::Result result = harness::Run("kst-probe", args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST_F(SettingsRoadTest, AWriteReachesTheRegistryAndAnotherProcessReadsItBack)
{
    RegisterAgent();
    EXPECT_EQ(Probe({"set", "Options", "Test", "x"}), "x\n");

    DWORD type = 0;
    std::u16string text;
    ASSERT_TRUE(ReadUserValue(u"Software\\Osprey\\Kestrel\\v5\\Options", u"Test", type, text));
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(text, u"x");

    EXPECT_EQ(Probe({"get", "Options", "Test"}), "x\n");

    harness::Result comcall = harness::Run("comcall", {"{E4F1E3E2-7B75-4AFB-AD12-A4D821983377}", "action",
                                                       "GetMetroStyle", "Software\\Osprey\\Kestrel\\v5\\Options|Test",
                                                       ""});
    EXPECT_EQ(comcall.exitCode, 0) << comcall.output;
    EXPECT_EQ(comcall.output, "hr=0x00000000\narg 1: GetMetroStyle\narg 2: Software\\Osprey\\Kestrel\\v5\\Options|Test\n"
                              "arg 3: x\n");
}

TEST_F(SettingsRoadTest, IntegersAreDecimalText)
{
    RegisterAgent();
    struct Row {
        const char* stored;  // null: never written
        const char* expected;
    } rows[] = {
        {nullptr, "-1\n"}, {"3", "3\n"},           {"abc", "0\n"},           {"", "-1\n"},
        {"-5", "-5\n"},    {"  42x", "42\n"},      {"99999999999", "2147483647\n"},
        {"-99999999999", "-2147483648\n"},
    };
    int n = 0;
    for (const Row& row : rows) {
        std::string name = "Int" + std::to_string(n++);
        if (row.stored)
            Probe({"set", "Options", name, row.stored});
        EXPECT_EQ(Probe({"getint", "Options", name}), row.expected) << (row.stored ? row.stored : "(absent)");
    }
    Probe({"setint", "Options", "Negative", "-5"});
    EXPECT_EQ(Probe({"get", "Options", "Negative"}), "-5\n");
}

TEST_F(SettingsRoadTest, WithoutTheBrokerReadsAreEmptyAndWritesStayInTheCache)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Probe({"get", "Options", "Test"}), "\n");
    EXPECT_EQ(Probe({"getint", "Options", "UILocation"}), "-1\n");

    // In one process the written value comes back from the cache.
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    store.SetString(u"x", u"Options", u"Test");
    EXPECT_EQ(store.GetString(u"Options", u"Test"), u"x");
    DWORD type = 0;
    std::u16string text;
    EXPECT_FALSE(ReadUserValue(u"Software\\Osprey\\Kestrel\\v5\\Options", u"Test", type, text));

    // A read that failed is not cached: once the broker is there it is asked.
    EXPECT_EQ(store.GetString(u"Options", u"Later"), u"");
    RegisterAgent();
    Probe({"set", "Options", "Later", "now"});
    EXPECT_EQ(store.GetString(u"Options", u"Later"), u"now");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(SettingsRoadTest, ConcurrentWritersLoseNothing)
{
    RegisterAgent();
    std::vector<int> writers;
    for (int p = 0; p < 8; ++p)
        writers.push_back(harness::Start("kst-probe", {"burst", "P" + std::to_string(p) + "_", "100"}));
    for (int pid : writers)
        EXPECT_EQ(harness::Wait(pid), 0);

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Osprey\\Kestrel\\v5\\Burst", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    int missing = 0;
    for (int p = 0; p < 8; ++p) {
        for (int i = 0; i < 100; ++i) {
            std::u16string name = kestrel::ToUtf16("P" + std::to_string(p) + "_" + std::to_string(i));
            WCHAR data[16] = {};
            DWORD size = sizeof(data);
            if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) !=
                    ERROR_SUCCESS ||
                std::u16string(data) != kestrel::ToUtf16(std::to_string(i)))
                ++missing;
        }
    }
    ::RegCloseKey(key);
    EXPECT_EQ(missing, 0);
}

}  // namespace
