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

// count loopback addresses whose clients HAProxy sends to the victim, then
// two of the other server's; empty when they are not all found.
std::vector<std::string> ClientAddresses(CDeployCluster& cluster, int victim, size_t count) {
    std::vector<std::string> addresses = cluster.AddressesOf(victim, static_cast<int>(count));
    const std::vector<std::string> others = cluster.AddressesOf(1 - victim, 2);
    if (addresses.size() != count || others.size() != 2) return {};
    addresses.insert(addresses.end(), others.begin(), others.end());
    return addresses;
}

}  // namespace

// Two servers behind the shipped HAProxy; the victim is the one stopped.
class PlannedStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CDeployCluster::Missing(), "");
        std::string error;
        ASSERT_TRUE(cluster.Start(error)) << error;
        port = cluster.Proxy().Port();
    }

    static constexpr int victim = 0;
    CDeployCluster cluster;
    int port = 0;
};

TEST_F(PlannedStopTest, EveryWriteThatLandedIsAcknowledgedThroughARestart)
{
    const std::vector<std::string> addresses = ClientAddresses(cluster, victim, 3);
    ASSERT_EQ(addresses.size(), 5u);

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
        EXPECT_TRUE(cluster.WaitForRoute(victim, addresses[0], std::chrono::seconds(30)))
            << "HAProxy did not take the restarted server back";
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

// Writers that keep their connection to HAProxy alive and write every few
// dozen milliseconds, from addresses of both servers, through rounds of
// SIGTERM and start of one server with the stop_grace_ms the README gives:
// HAProxy sends their requests over the server connections it keeps, which
// sit idle in between; its check takes the stopping server out while it
// still serves, so no request meets a connection the stop closes. No
// writer sees an error; every acknowledged write is stored once, and no
// other.
TEST_F(PlannedStopTest, KeptAliveWritersSeeNoErrorThroughStops)
{
    const std::vector<std::string> addresses = ClientAddresses(cluster, victim, 4);
    ASSERT_EQ(addresses.size(), 6u);

    struct CWriter {
        std::vector<std::string> acked, failed;
    };
    std::atomic<bool> stop{false};
    std::vector<CWriter> writers(addresses.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < addresses.size(); ++i) {
        threads.emplace_back([&, i] {
            CAddressClient client(addresses[i], port, true);
            if (!client.Login()) {
                writers[i].failed.push_back("login");
                return;
            }
            for (int step = 0; !stop; ++step) {
                const std::string mark = "k-" + std::to_string(i) + "-" + std::to_string(step);
                const std::string sql =
                    "insert into t_bug_status (BG_BUG_ID, BG_STATUS_DATE, BG_STATUS_FROM,"
                    " BG_STATUS_TO, BG_RESPONSIBLE) values (" +
                    std::to_string(1 + step % CDeployCluster::kDefects) +
                    ", '2026-12-11 09:00:00', '00-New', '01-Open', '" + mark + "')";
                std::string reply;
                const bool ok =
                    client.Command("exec_sql", "sql=" + CServerFixture::Encode(sql), reply) &&
                    reply == "success";
                (ok ? writers[i].acked : writers[i].failed).push_back(ok ? mark : mark + ": " + reply);
                // A little apart, as people work: the server connections
                // HAProxy keeps sit idle in between.
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + step % 31));
            }
        });
    }

    const int kStops = 3;
    for (int round = 0; round < kStops; ++round) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_TRUE(cluster.Server(victim).Stop(SIGTERM, 60000));
        EXPECT_EQ(cluster.Server(victim).ExitCode(), 0);
        ASSERT_TRUE(cluster.Server(victim).Start()) << cluster.Server(victim).Output();
        EXPECT_TRUE(cluster.WaitForRoute(victim, addresses[0], std::chrono::seconds(30)))
            << "HAProxy did not take the restarted server back";
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (auto& thread : threads) thread.join();

    size_t acked = 0;
    for (size_t i = 0; i < writers.size(); ++i) {
        acked += writers[i].acked.size();
        EXPECT_TRUE(writers[i].failed.empty())
            << addresses[i] << ": " << writers[i].failed.size() << " failed, the first "
            << writers[i].failed.front();
    }
    // Each mark is written once: as many rows as marks and as acknowledged
    // writes means each acknowledged one is there once and no other.
    CAddressClient reader("127.0.0.1", cluster.Server(1 - victim).Port());
    ASSERT_TRUE(reader.Login());
    std::string reply;
    ASSERT_TRUE(reader.Command(
        "select", "sql=" + CServerFixture::Encode("select count(*) || '/' || count(distinct"
                                                  " BG_RESPONSIBLE) from t_bug_status where"
                                                  " BG_RESPONSIBLE like 'k-%'"),
        reply));
    EXPECT_EQ(reply, std::to_string(acked) + "/" + std::to_string(acked) + CDeployCluster::kLineSep);
    EXPECT_GT(acked, 200u);
}
