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
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A duration of the configuration ("1500ms", "2s", "500" in ms) in seconds.
double Seconds(const std::string& text) {
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    const std::string unit = end ? end : "";
    return unit == "s" ? value : unit == "m" ? value * 60 : value / 1000;
}

// The longest a hung server stays in, by the shipped check settings: the
// check that first meets the hang may start up to inter after it, then
// fall checks in a row time out, fastinter apart.
double WorstTakeOut(const std::string& config) {
    std::istringstream lines(config);
    std::string line, word;
    double inter = 2, fastinter = -1, check = -1;
    int fall = 3;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        while (words >> word) w.push_back(word);
        if (w.size() == 3 && w[0] == "timeout" && w[1] == "check") check = Seconds(w[2]);
        if (w.empty() || w[0] != "default-server") continue;
        for (size_t i = 1; i + 1 < w.size(); ++i) {
            if (w[i] == "inter") inter = Seconds(w[i + 1]);
            if (w[i] == "fastinter") fastinter = Seconds(w[i + 1]);
            if (w[i] == "fall") fall = atoi(w[i + 1].c_str());
        }
    }
    if (check < 0) check = inter;
    if (fastinter < 0) fastinter = inter;
    return inter + fall * check + (fall - 1) * fastinter;
}

}  // namespace

TEST(HungServerTest, AHungServersClientsAreMovedWithinTheCheckTime)
{
    ASSERT_EQ(CDeployCluster::Missing(), "");
    const double worst = WorstTakeOut(CHaproxyFixture::ShippedConfig());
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
