// A planned stop of one of two Lumeno behind HAProxy with the shipped
// configuration, as `systemctl restart` makes it: SIGTERM while writes wait
// in both servers for a lock, then a start. The stopping server finishes
// the writes it holds and replies to them; its clients go on with the other
// server and come back. No client sees an error for a write that landed,
// and no write lands twice.
#include "AddressClient.h"
#include "DeployCluster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const int kRounds = 2;

// A write and when it was under way.
struct CWrite {
    std::string mark;
    Clock::time_point start, end;
    bool acked = false;
    std::string reply;
};

// The writes of one client, one after another until stop (a few a second:
// each is looked up at the end).
void WriteUntilStopped(CAddressClient& client, const std::string& name, std::atomic<bool>& stop,
                       std::vector<CWrite>& writes) {
    if (!client.Login()) return;
    for (int step = 0; !stop; ++step) {
        CWrite write;
        write.mark = "s-" + name + "-" + std::to_string(step);
        const std::string sql =
            "insert into t_bug_status (BG_BUG_ID, BG_STATUS_DATE, BG_STATUS_FROM, BG_STATUS_TO,"
            " BG_RESPONSIBLE) values (" + std::to_string(1 + step % CDeployCluster::kDefects) +
            ", '2026-12-11 09:00:00', '00-New', '01-Open', '" + write.mark + "')";
        write.start = Clock::now();
        write.acked = client.Command("exec_sql", "sql=" + CServerFixture::Encode(sql), write.reply) &&
                      write.reply == "success";
        write.end = Clock::now();
        writes.push_back(write);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

TEST(PlannedStopTest, EveryWriteThatLandedIsAcknowledgedThroughARestart)
{
    ASSERT_EQ(CDeployCluster::Missing(), "");
    CDeployCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const int port = cluster.Proxy().Port();
    const int victim = 0;
    std::vector<std::string> addresses = cluster.AddressesOf(victim, 3);
    const std::vector<std::string> others = cluster.AddressesOf(1 - victim, 2);
    ASSERT_EQ(addresses.size(), 3u);
    ASSERT_EQ(others.size(), 2u);
    addresses.insert(addresses.end(), others.begin(), others.end());

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<CAddressClient>> clients;
    std::vector<std::vector<CWrite>> writes(addresses.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < addresses.size(); ++i) {
        clients.push_back(std::make_unique<CAddressClient>(addresses[i], port));
        threads.emplace_back(WriteUntilStopped, std::ref(*clients.back()), "c" + std::to_string(i),
                             std::ref(stop), std::ref(writes[i]));
    }

    std::vector<Clock::time_point> signalled;
    for (int round = 0; round < kRounds; ++round) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Every write waits for the lock, in both servers, while one of them
        // is told to stop.
        auto locked = std::async(std::launch::async, [&] {
            return cluster.Server(1 - victim).RunSql(
                "begin; lock table t_bug_status in exclusive mode; select pg_sleep(4); commit;");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        signalled.push_back(Clock::now());
        EXPECT_TRUE(cluster.Server(victim).Stop(SIGTERM, 30000));
        EXPECT_EQ(cluster.Server(victim).ExitCode(), 0);
        EXPECT_TRUE(locked.get());
        ASSERT_TRUE(cluster.Server(victim).Start()) << cluster.Server(victim).Output();
        // Back in HAProxy once its health check has seen it up.
        bool back = false;
        for (int i = 0; i < 300 && !back; ++i) {
            CAddressClient probe(addresses[0], port);
            back = probe.Login() && cluster.ServerOf(probe.Session()) == victim;
            if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(back) << "HAProxy did not take the restarted server back";
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (auto& thread : threads) thread.join();

    CAddressClient reader("127.0.0.1", cluster.Server(1 - victim).Port());
    ASSERT_TRUE(reader.Login());
    std::map<std::string, int> count;
    for (const auto& list : writes) {
        for (const CWrite& write : list) {
            std::string reply;
            ASSERT_TRUE(reader.Command(
                "select", "sql=" + CServerFixture::Encode("select count(*) from t_bug_status where "
                                                          "BG_RESPONSIBLE = '" + write.mark + "'"),
                reply));
            count[write.mark] = atoi(reply.c_str());
        }
    }
    // The stopping server's clients had writes in flight at each stop; each
    // write that landed was acknowledged, once.
    int inFlight = 0, acked = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        for (const CWrite& write : writes[i]) {
            SCOPED_TRACE(write.mark + " from " + addresses[i] + ": " + write.reply);
            EXPECT_EQ(count[write.mark], write.acked ? 1 : 0);
            acked += write.acked ? 1 : 0;
            for (const Clock::time_point& at : signalled)
                inFlight += i < 3 && write.acked && write.start < at && write.end > at ? 1 : 0;
        }
    }
    EXPECT_GE(inFlight, kRounds);
    EXPECT_GT(acked, 0);
}
