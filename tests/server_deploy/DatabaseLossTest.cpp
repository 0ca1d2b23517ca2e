// One of two Lumeno behind HAProxy with the shipped configuration loses its
// database (PostgreSQL refuses its role and ends its connections) while the
// other keeps it: HAProxy's health check sees it, so the cut server's
// clients are served by the other one within the time the check settings
// give, and go back to it once the database takes it again.
#include "AddressClient.h"
#include "DeployCluster.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(DatabaseLossTest, AServerCutOffFromItsDatabaseLeavesTheRotationAndComesBack)
{
    ASSERT_EQ(CDeployCluster::Missing(), "");
    const CHaproxyFixture::CCheckTimes checks =
        CHaproxyFixture::CheckTimes(CHaproxyFixture::ShippedConfig());
    CDeployCluster cluster;
    const int cut = 0;
    cluster.Server(cut).UseOwnRole();
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const std::vector<std::string> addresses = cluster.AddressesOf(cut, 1);
    ASSERT_EQ(addresses.size(), 1u);

    ASSERT_TRUE(cluster.Server(cut).SetRoleRefused(true));
    const Clock::time_point refused = Clock::now();
    ASSERT_TRUE(cluster.WaitForRoute(1 - cut, addresses[0], std::chrono::seconds(30)))
        << "the clients of the server without its database were not moved in 30 s";
    const double moved = SecondsSince(refused);
    EXPECT_LT(moved, checks.WorstTakeOut() + 3.0) << "check settings give " << checks.WorstTakeOut() << " s";
    // The cut server itself says why.
    EXPECT_EQ(cluster.Server(cut).Get("/health").status, 503);

    ASSERT_TRUE(cluster.Server(cut).SetRoleRefused(false));
    const Clock::time_point allowed = Clock::now();
    ASSERT_TRUE(cluster.WaitForRoute(cut, addresses[0], std::chrono::seconds(30)))
        << "the server was not taken back in 30 s after its database took it again";
    EXPECT_LT(SecondsSince(allowed), checks.inter * (checks.rise + 1) + 3.0);
    EXPECT_EQ(cluster.Server(cut).Get("/health").status, 200);
}
