// One of two Lumeno behind HAProxy with the shipped configuration is paused
// (SIGUSR1, every command waits): its health check fails, so HAProxy sends
// its clients to the other server within the time the check settings give,
// and takes it back once it continues (SIGUSR2).
#include "AddressClient.h"
#include "DeployCluster.h"
#include "FileText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(PausedServerTest, APausedServersClientsAreMovedUntilItContinues)
{
    ASSERT_EQ(CDeployCluster::Missing(), "");
    const CHaproxyFixture::CCheckTimes checks =
        CHaproxyFixture::CheckTimes(CHaproxyFixture::ShippedConfig());
    CDeployCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const int port = cluster.Proxy().Port();
    const int paused = 0;
    const std::vector<std::string> addresses = cluster.AddressesOf(paused, 1);
    ASSERT_EQ(addresses.size(), 1u);

    // From the pause on, a new login from the paused server's address every
    // quarter second, each on its own connection, until one is served: those
    // sent to the paused server wait there.
    // The pause holds once the server logs it: a login sent before may
    // still be served there.
    const std::string log = cluster.Server(paused).Dir() + "/" + cluster.Server(paused).Program() + ".log";
    const size_t logStart = ReadFileText(log).size();
    kill(cluster.Server(paused).Pid(), SIGUSR1);
    const Clock::time_point pause = Clock::now();
    while (ReadFileText(log).find("paused\n", logStart) == std::string::npos && SecondsSince(pause) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(ReadFileText(log).find("paused\n", logStart), std::string::npos) << "no pause logged in 10 s";
    std::atomic<bool> served{false};
    std::mutex mutex;
    double firstServed = 0;
    std::string session;
    std::vector<std::thread> attempts;
    while (!served && SecondsSince(pause) < 30) {
        attempts.emplace_back([&] {
            CAddressClient client(addresses[0], port);
            if (!client.Login()) return;
            std::lock_guard<std::mutex> lock(mutex);
            if (served) return;
            firstServed = SecondsSince(pause);
            session = client.Session();
            served = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const long pausedHealth = cluster.Server(paused).Get("/health").status;
    // The waiting logins are answered once it continues.
    kill(cluster.Server(paused).Pid(), SIGUSR2);
    const Clock::time_point resumed = Clock::now();
    for (auto& attempt : attempts) attempt.join();
    EXPECT_EQ(pausedHealth, 503);
    ASSERT_TRUE(served) << "no login from " << addresses[0] << " was served in 30 s";
    EXPECT_LT(firstServed, checks.WorstTakeOut() + 3.0) << "check settings give " << checks.WorstTakeOut() << " s";
    EXPECT_EQ(cluster.ServerOf(session), 1 - paused);

    // HAProxy takes it back after its checks pass again.
    ASSERT_TRUE(cluster.WaitForRoute(paused, addresses[0], std::chrono::seconds(30)))
        << "the server was not taken back in 30 s after it continued";
    EXPECT_LT(SecondsSince(resumed), checks.inter * (checks.rise + 1) + 3.0);
    EXPECT_EQ(cluster.Server(paused).Get("/health").status, 200);
}
