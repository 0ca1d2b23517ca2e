// One of two Lumeno behind HAProxy with the shipped configuration hangs
// (SIGSTOP): its health checks time out and HAProxy takes it out, so its
// clients are moved to the other server and served within the time the
// check settings give, a few seconds.
#include "AddressClient.h"
#include "DeployCluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TEST(HungServerTest, AHungServersClientsAreMovedWithinTheCheckTime)
{
    ASSERT_EQ(CDeployCluster::Missing(), "");
    const double worst = CHaproxyFixture::CheckTimes(CHaproxyFixture::ShippedConfig()).WorstTakeOut();
    EXPECT_LE(worst, 6.0) << "the check settings leave a hung server in too long";
    CDeployCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const int port = cluster.Proxy().Port();
    const int hung = 0;
    const std::vector<std::string> addresses = cluster.AddressesOf(hung, 1);
    ASSERT_EQ(addresses.size(), 1u);

    // From the hang on, a new login from the hung server's address every
    // quarter second, each on its own connection, until one is served.
    ASSERT_TRUE(cluster.Server(hung).Hang());
    const Clock::time_point hangs = Clock::now();
    std::atomic<bool> served{false};
    std::mutex mutex;
    Clock::time_point firstServed;
    std::string session;
    std::vector<std::thread> attempts;
    while (!served && Clock::now() - hangs < std::chrono::seconds(30)) {
        attempts.emplace_back([&] {
            CAddressClient client(addresses[0], port);
            if (!client.Login()) return;
            std::lock_guard<std::mutex> lock(mutex);
            if (served) return;
            firstServed = Clock::now();
            session = client.Session();
            served = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The hung server answers what it holds once it goes on.
    cluster.Server(hung).Resume();
    for (auto& attempt : attempts) attempt.join();
    ASSERT_TRUE(served) << "no login from " << addresses[0] << " was served in 30 s";
    const std::chrono::duration<double> took = firstServed - hangs;
    EXPECT_LT(took.count(), std::min(worst + 3.0, 10.0)) << "check settings give " << worst << " s";
    EXPECT_EQ(cluster.ServerOf(session), 1 - hung);
}
