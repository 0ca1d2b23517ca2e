// The health path a load balancer checks: GET /health answers 200 when the
// server's own database takes a trivial statement within a short bound and
// 503 otherwise, whatever the form root, the files and the commands under
// way; while the server is paused, and during a planned stop's
// stop_grace_ms, it answers 503 while everything else is served as before.
// HEAD gets the same answer without a body.
#include "HostTestUtil.h"
#include "Programs.h"
#include "ServerFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The health check's bound and a little room for a loaded machine.
const double kAnswerSeconds = 1.5;

// The status of GET /health and how long the answer took.
int Health(const CServerFixture& server, double& seconds) {
    const Clock::time_point start = Clock::now();
    const CHttpReply reply = server.Get("/health");
    seconds = SecondsSince(start);
    return reply.ok ? static_cast<int>(reply.status) : -1;
}

// GET /health until it answers the status (or seconds pass); the last
// reply.
CHttpReply HealthUntil(const CServerFixture& server, long status, double seconds) {
    const Clock::time_point start = Clock::now();
    CHttpReply reply;
    while ((reply = server.Get("/health")).status != status && SecondsSince(start) < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return reply;
}

// HEAD /health, then GET /health on the same connection: the head of the
// first reply and all that came after it.
std::string HeadOfHealth(int port, std::string& after) {
    const int fd = ConnectLoopback(port);
    const std::string requests = "HEAD /health HTTP/1.1\r\nHost: lumeno\r\n\r\n"
                                 "GET /health HTTP/1.1\r\nHost: lumeno\r\nConnection: close\r\n\r\n";
    if (fd < 0 || send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(requests.size()))
        return std::string();
    const std::string replies = ReadUntilClosed(fd, 10);
    const size_t end = replies.find("\r\n\r\n");
    if (end == std::string::npos) return replies;
    after = replies.substr(end + 4);
    return replies.substr(0, end + 4);
}

// A write that runs many seconds on the program's database (a constant
// subquery that takes that long).
std::string LongStatement(const CServerFixture& server) {
    return std::string("update t_num set n = n where (") +
           (server.IsPostgres() ? "select count(*) from pg_sleep(30)"
                                : "with recursive c(x) as (select 1 union all select x + 1 from c"
                                  " where x < 2000000000) select count(*) from c") +
           ") > 0";
}

class HealthCheckTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }
};

TEST_P(HealthCheckTest, AnswersWithoutASessionBeforeFilesAndForms) {
    // A file of that name, and a form root that makes every path a form,
    // change nothing.
    for (const char* root : {"/Lumeno", ""}) {
        SCOPED_TRACE(std::string("web_form_root=") + root);
        std::string failure;
        auto server = StartSeeded(GetParam(), {{"web_form_root", root}}, failure);
        ASSERT_TRUE(server) << failure;
        std::ofstream(server->Dir() + "/web/health") << "a file";
        const CHttpReply reply = server->Get("/health");
        EXPECT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.body, "ok");
        // HEAD gets the same answer without its body: the next bytes on the
        // connection are the next reply.
        std::string after;
        const std::string head = HeadOfHealth(server->Port(), after);
        EXPECT_EQ(StatusOf(head), 200) << head;
        EXPECT_NE(head.find("\r\nContent-Length: 2\r\n"), std::string::npos) << head;
        EXPECT_EQ(StatusOf(after), 200) << after.substr(0, 300);
        EXPECT_EQ(BodyOf(after), "ok") << after.substr(0, 300);
    }
}

TEST_P(HealthCheckTest, APausedServerFailsItUntilItContinues) {
    // SIGUSR1 holds every command; a load balancer must send the clients
    // elsewhere meanwhile.
    std::string failure;
    auto server = StartSeeded(GetParam(), {}, failure);
    ASSERT_TRUE(server) << failure;
    EXPECT_EQ(server->Get("/health").status, 200);
    kill(server->Pid(), SIGUSR1);
    const CHttpReply paused = HealthUntil(*server, 503, 5);
    EXPECT_EQ(paused.status, 503) << paused.body;
    EXPECT_EQ(paused.body, "paused");
    auto pending = std::async(std::launch::async, [&] { return server->Command("version"); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Asked while commands wait, the answer stays within its bound.
    double seconds = 0;
    EXPECT_EQ(Health(*server, seconds), 503);
    EXPECT_LT(seconds, kAnswerSeconds);
    std::string after;
    EXPECT_EQ(StatusOf(HeadOfHealth(server->Port(), after)), 503);
    EXPECT_EQ(BodyOf(after), "paused");
    kill(server->Pid(), SIGUSR1);  // a second pause changes nothing
    kill(server->Pid(), SIGUSR2);
    const CHttpReply resumed = HealthUntil(*server, 200, 5);
    EXPECT_EQ(resumed.status, 200) << resumed.body;
    EXPECT_EQ(resumed.body, "ok");
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get(), "Lumeno Official Version v2.01");
    // A stop while paused says "stopping".
    kill(server->Pid(), SIGUSR1);
    EXPECT_EQ(HealthUntil(*server, 503, 5).status, 503);
    kill(server->Pid(), SIGTERM);
    ASSERT_TRUE(server->Stop(0, 30000));
    EXPECT_EQ(server->ExitCode(), 0);
}

TEST_P(HealthCheckTest, AnswersWithinItsBoundBesideALongCommand) {
    // With commit_type 0 the write holds the server mutex and the one
    // connection; with 1 it holds the main connection.
    for (const char* commitType : {"0", "1"}) {
        SCOPED_TRACE(std::string("commit_type=") + commitType);
        std::string failure;
        auto server = StartSeeded(GetParam(), {{"commit_type", commitType}}, failure);
        ASSERT_TRUE(server) << failure;
        const std::string sid = server->Command("web_login", "account=admin&password=secret");
        auto running = std::async(std::launch::async, [&] {
            return server->Command("exec_sql", "sql=" + CServerFixture::Encode(LongStatement(*server)),
                                   sid);
        });
        // Under way once the log shows it.
        const Clock::time_point start = Clock::now();
        while (server->Output().find("update t_num") == std::string::npos && SecondsSince(start) < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double seconds = 0;
        EXPECT_EQ(Health(*server, seconds), 200);
        EXPECT_LT(seconds, kAnswerSeconds);
        EXPECT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the long command ended before the check: " << running.get();
        ASSERT_TRUE(server->Stop(SIGKILL));
    }
}

TEST_P(HealthCheckTest, DuringTheStopGraceOnlyHealthFails) {
    // SIGTERM, then after stop_grace_ms the stop as before; a second signal
    // ends the grace at once.
    const int kGraceMs = 2000;
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "a second SIGTERM" : "one SIGTERM");
        std::string failure;
        auto server = StartSeeded(GetParam(), {{"stop_grace_ms", std::to_string(kGraceMs)}}, failure);
        ASSERT_TRUE(server) << failure;
        const int kept = ConnectLoopback(server->Port());
        ASSERT_GE(kept, 0);
        const std::string version = "GET /Lumeno/version HTTP/1.1\r\nHost: lumeno\r\n\r\n";
        ASSERT_EQ(send(kept, version.data(), version.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(version.size()));
        ASSERT_TRUE(WholeReply(ReadReply(kept, 10)));

        const Clock::time_point signalled = Clock::now();
        kill(server->Pid(), SIGTERM);
        // The server's main thread takes the signal a moment after kill
        // returns; until then a worker still answers 200.
        double seconds = 0;
        int health = 0;
        const Clock::time_point until = signalled + std::chrono::milliseconds(kGraceMs / 2);
        while ((health = Health(*server, seconds)) == 200 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(health, 503);
        // New connections and kept-alive ones are served as before.
        EXPECT_EQ(server->Command("version"), "Lumeno Official Version v2.01");
        ASSERT_EQ(send(kept, version.data(), version.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(version.size()));
        const std::string reply = ReadReply(kept, 10);
        EXPECT_EQ(BodyOf(reply), "Lumeno Official Version v2.01") << reply;
        EXPECT_EQ(reply.find("Connection: close"), std::string::npos) << reply;
        close(kept);
        if (second) kill(server->Pid(), SIGTERM);
        ASSERT_TRUE(server->Stop(0, 30000));
        EXPECT_EQ(server->ExitCode(), 0);
        const double stopped = SecondsSince(signalled);
        if (second) {
            EXPECT_LT(stopped, kGraceMs / 1000.0);
        } else {
            EXPECT_GE(stopped, kGraceMs / 1000.0);
            EXPECT_LT(stopped, kGraceMs / 1000.0 + 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, HealthCheckTest, AllPrograms());

TEST(HealthCheckRoleTest, ADatabaseThatShutsTheServerOutGets503UntilItTakesItBack) {
    SKIP_UNLESS_RUNNABLE("LumenoPg");
    CServerFixture server("LumenoPg");
    server.UseOwnRole();
    ASSERT_TRUE(server.Prepare());
    ASSERT_TRUE(server.Start()) << server.Output();
    double seconds = 0;
    EXPECT_EQ(Health(server, seconds), 200);

    // Its connections end and no new one is let in.
    ASSERT_TRUE(server.SetRoleRefused(true));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Health(server, seconds), 503) << i;
        EXPECT_LT(seconds, kAnswerSeconds) << i;
    }
    EXPECT_NE(server.Output().find("the database does not answer"), std::string::npos);

    ASSERT_TRUE(server.SetRoleRefused(false));
    const Clock::time_point allowed = Clock::now();
    int status = 0;
    while ((status = Health(server, seconds)) != 200 && SecondsSince(allowed) < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(status, 200);
    EXPECT_LT(SecondsSince(allowed), 5.0);
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

}  // namespace
