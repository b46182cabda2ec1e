// COM starts KestrelAgent on the first request; it ends by itself after a
// quiet spell and a later request starts it again.
#include "EndToEnd.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class AgentLifetimeTest : public EndToEndTest {};

// Waits until no agent serves this state root; returns how long that took.
Clock::duration WaitForNoAgent(std::chrono::seconds limit)
{
    auto start = Clock::now();
    while (!harness::AgentProcesses().empty() && Clock::now() - start < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Clock::now() - start;
}

TEST_F(AgentLifetimeTest, StartsOnDemandServesABurstAndEndsWhenIdle)
{
    RegisterAgent();
    ASSERT_TRUE(harness::AgentProcesses().empty());

    std::u16string value;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(CallBroker(u"GetMetroStyle", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", nullptr, &value), S_OK);
    std::vector<int> agents = harness::AgentProcesses();
    ASSERT_EQ(agents.size(), 1u);

    // 5 s without an object, then a pause of 1 s before the process exits.
    auto idle = WaitForNoAgent(std::chrono::seconds(20));
    EXPECT_GE(idle, std::chrono::milliseconds(5500));
    EXPECT_LE(idle, std::chrono::milliseconds(9000));
    EXPECT_TRUE(harness::AgentProcesses().empty());

    ASSERT_EQ(CallBroker(u"GetMetroStyle", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", nullptr, &value), S_OK);
    std::vector<int> again = harness::AgentProcesses();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], agents[0]);
}

}  // namespace
