// Stopping, pausing and restarting: every write answered "success" is in
// the database afterwards, and writes in flight at a stop get their replies;
// SIGUSR1/SIGUSR2 pause and continue the commands.
#include "HostTestUtil.h"
#include "ServerFixture.h"
#include "Programs.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <poll.h>
#include <thread>
#include <sstream>
#include <sys/time.h>

namespace {

// What a loaded machine may add to a stop beyond its drain.
const double kStopRoomSeconds = 0.5;

// A request line and headers of one command as the client sends it.
std::string CommandRequest(const std::string& cmd, const std::string& params,
                           bool keepAlive = false) {
    return "GET /Lumeno/" + cmd + "?" + CServerFixture::Escape(params) +
           "&session_id= HTTP/1.1\r\nHost: lumeno\r\n" +
           (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
}

// A connection that has sent the bytes; -1 when it could not.
int SendOnNewConnection(int port, const std::string& bytes) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// True while another connection holds the write lock of t_empty.
bool WriteLockHeld(const CServerFixture& server) {
    if (server.IsPostgres()) {
        std::string env;
        for (const auto& kv : server.PgEnvironment()) env += kv.first + "='" + kv.second + "' ";
        return CommandOutput(env + "psql -XAtc \"select count(*) from pg_locks l join pg_class c"
                                   " on c.oid = l.relation where c.relname = 't_empty'"
                                   " and l.mode = 'ExclusiveLock' and l.granted\"") == "1\n";
    }
    // The holder marks it (a probe that took the lock itself could keep the
    // holder from taking it).
    return access((server.Dir() + "/locked").c_str(), F_OK) == 0;
}

// True when a byte (or the end) can be read from the connection now.
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// True once the server's console or log file holds the text, at most
// seconds from now.
bool WaitForLog(const CServerFixture& server, const std::string& text, int seconds) {
    const std::string logFile = server.Dir() + "/" + server.Program() + ".log";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        if (server.Output().find(text) != std::string::npos ||
            ReadAll(logFile).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

class LifecycleTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        server = std::make_unique<CServerFixture>(GetParam());
        ASSERT_TRUE(server->Prepare());
        ASSERT_TRUE(server->RunSql(SeedSql()));
    }
    std::string Sql(const std::string& cmd, const std::string& sql) {
        return server->Command(cmd, "sql=" + CServerFixture::Encode(sql));
    }
    int InsertRows(int from, int count) {
        int done = 0;
        for (int i = from; i < from + count; ++i) {
            if (Sql("exec_sql", "insert into t_empty values(" + std::to_string(i) + ", 'v')") ==
                "success")
                ++done;
        }
        return done;
    }
    std::unique_ptr<CServerFixture> server;
};

TEST_P(LifecycleTest, WritesSurviveStopAndKill) {
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        ASSERT_TRUE(server->Start()) << server->Output();
        const int before = atoi(Sql("select", "select count(*) from t_empty").c_str());
        ASSERT_EQ(InsertRows(before, 30), 30);
        ASSERT_TRUE(server->Stop(signal));
        if (signal != SIGKILL) {
            EXPECT_EQ(server->ExitCode(), 0) << signal;
        }
        ASSERT_TRUE(server->Start()) << server->Output();
        EXPECT_EQ(Sql("select", "select count(*) from t_empty"), std::to_string(before + 30) + "\n")
            << signal;
        ASSERT_TRUE(server->Stop());
    }
}

TEST_P(LifecycleTest, WritesInFlightAtAStopGetTheirReplies) {
    // Another connection holds t_empty's write lock for a while: the writes
    // wait in the server while it is told to stop. They came on kept-alive
    // connections, which their replies close.
    const int kWrites = 4;
    const struct {
        int signal;
        const char* option;
    } cases[] = {{SIGTERM, "-d"}, {SIGINT, "-d"}, {SIGTERM, "-s"}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + c.option);
        server->SetStartOption(c.option);
        ASSERT_TRUE(server->Start()) << server->Output();
        auto locked = std::async(std::launch::async, [this] {
            return server->IsPostgres()
                       ? server->RunSql("begin; lock table t_empty in exclusive mode;"
                                        " select pg_sleep(5); commit;")
                       : server->RunSql(".timeout 10000\nbegin immediate;\n.shell touch '" +
                                        server->Dir() + "/locked'\n.shell sleep 5\ncommit;\n"
                                        ".shell rm '" + server->Dir() + "/locked'");
        });
        bool held = false;
        for (int i = 0; i < 500 && !held; ++i) {
            held = WriteLockHeld(*server);
            if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(held);
        std::vector<int> writes;
        const std::string mark = "drain" + std::to_string(++round);
        for (int i = 0; i < kWrites; ++i) {
            const std::string sql =
                "insert into t_empty(a, b) values(" + std::to_string(i) + ", '" + mark + "')";
            writes.push_back(SendOnNewConnection(
                server->Port(), CommandRequest("exec_sql", "sql=" + CServerFixture::Encode(sql), true)));
            ASSERT_GE(writes.back(), 0);
        }
        ASSERT_TRUE(WaitForLog(*server, "'" + mark + "')", 10)) << server->Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int fd : writes) ASSERT_FALSE(Readable(fd)) << "a write was not held by the lock";
        kill(server->Pid(), c.signal);

        // No new connection is taken while the writes finish.
        bool refused = false;
        for (int i = 0; i < 250 && !refused; ++i) {
            const int fd = ConnectLoopback(server->Port());
            refused = fd < 0;
            if (fd >= 0) close(fd);
            if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(refused);
        for (int fd : writes) {
            const std::string reply = ReadUntilClosed(fd, 30);
            EXPECT_EQ(StatusOf(reply), 200) << reply;
            EXPECT_EQ(BodyOf(reply), "success") << reply;
            EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        }
        EXPECT_TRUE(locked.get());
        // Only waits for the exit.
        ASSERT_TRUE(server->Stop(0));
        EXPECT_EQ(server->ExitCode(), 0);
        server->SetStartOption("-d");
        ASSERT_TRUE(server->Start()) << server->Output();
        EXPECT_EQ(Sql("select", "select count(*) from t_empty where b = '" + mark + "'"),
                  std::to_string(kWrites) + "\n");
        ASSERT_TRUE(server->Stop());
    }
}

TEST_P(LifecycleTest, AStopWaitsForNoIdleConnectionAndAtMostTheDrainTime) {
    // An idle kept-alive connection and a body that never ends would each
    // hold the server a minute.
    const int kDrainMs = 1000;
    server->SetIni("common", "keep_alive_timeout_ms", "60000");
    server->SetIni("common", "request_timeout_ms", "60000");
    server->SetIni("common", "drain_timeout_ms", std::to_string(kDrainMs));
    ASSERT_TRUE(server->Prepare());
    ASSERT_TRUE(server->Start()) << server->Output();
    const int idle = SendOnNewConnection(server->Port(), CommandRequest("version", "", true));
    ASSERT_GE(idle, 0);
    char buffer[4096];
    ASSERT_GT(recv(idle, buffer, sizeof buffer, 0), 0);
    const int body = SendOnNewConnection(
        server->Port(), "POST /Lumeno/exec_sql HTTP/1.1\r\nHost: lumeno\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 100\r\n\r\nsql=");
    ASSERT_GE(body, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->Stop(SIGTERM, 30000));
    EXPECT_LT(SecondsSince(signalled), kDrainMs / 1000.0 + kStopRoomSeconds);
    EXPECT_EQ(server->ExitCode(), 0);
    EXPECT_EQ(ReadUntilClosed(idle, 5), "");
    ReadUntilClosed(body, 5);
}

TEST_P(LifecycleTest, AnIdleServerStopsPromptly) {
    // Nothing in flight: fresh, and with a kept-alive connection idle since
    // its last reply, as HAProxy keeps its pool.
    server->SetIni("common", "keep_alive_timeout_ms", "60000");
    ASSERT_TRUE(server->Prepare());
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "an idle kept-alive connection" : "no connection");
        ASSERT_TRUE(server->Start()) << server->Output();
        int idle = -1;
        if (connected) {
            idle = SendOnNewConnection(server->Port(), CommandRequest("version", "", true));
            ASSERT_GE(idle, 0);
            ASSERT_TRUE(WholeReply(ReadReply(idle, 10)));
        }
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_TRUE(server->Stop(SIGTERM, 30000));
        EXPECT_LT(SecondsSince(signalled), kStopRoomSeconds);
        EXPECT_EQ(server->ExitCode(), 0);
        if (idle >= 0) {
            EXPECT_EQ(ReadUntilClosed(idle, 5), "");
        }
    }
}

TEST_P(LifecycleTest, CommitTypeZeroCommitsAtStopPastAFailedStatement) {
    // One transaction until the stop; a failing statement inside it (which
    // would abort a PostgreSQL transaction) loses only itself.
    server->SetIni("common", "commit_type", "0");
    ASSERT_TRUE(server->Prepare());  // writes the ini file again
    ASSERT_TRUE(server->Start()) << server->Output();
    ASSERT_EQ(InsertRows(1, 3), 3);
    const std::string failed = Sql("exec_sql", "insert into t_empty values('x', 'v', 'extra')");
    EXPECT_EQ(failed.substr(0, 3), "-1|") << failed;
    EXPECT_EQ(Sql("select", "select count(*) from t_empty"), "3\n");
    ASSERT_EQ(InsertRows(4, 2), 2);
    ASSERT_TRUE(server->Stop(SIGTERM));
    EXPECT_EQ(server->ExitCode(), 0);
    ASSERT_TRUE(server->Start()) << server->Output();
    EXPECT_EQ(Sql("select", "select count(*) from t_empty"), "5\n");
}

TEST_P(LifecycleTest, PauseAndContinue) {
    ASSERT_TRUE(server->Start());
    kill(server->Pid(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto pending = std::async(std::launch::async, [this] { return server->Command("version"); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    kill(server->Pid(), SIGUSR1);  // a second pause changes nothing
    kill(server->Pid(), SIGUSR2);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get(), "Lumeno Official Version v2.01");
    // A stop while paused still ends cleanly.
    kill(server->Pid(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(server->Stop());
    EXPECT_EQ(server->ExitCode(), 0);
}

TEST_P(LifecycleTest, ServiceModeLogsToTheFileAndStandardError) {
    // Standard output stays the console file; standard error goes apart.
    const std::string errors = server->Dir() + "/stderr.txt";
    server->SetStartOption("-s");
    server->SetLauncher({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>'" + errors + "'"});
    ASSERT_TRUE(server->Start());
    EXPECT_EQ(server->Command("version"), "Lumeno Official Version v2.01");
    EXPECT_EQ(Sql("select", "select 1"), "1\n");
    ASSERT_TRUE(server->Stop());
    EXPECT_EQ(server->ExitCode(), 0);
    EXPECT_EQ(server->Output().find("query sql="), std::string::npos);
    EXPECT_NE(ReadAll(server->Dir() + "/" + server->Program() + ".log").find("query sql=select 1"),
              std::string::npos);
    EXPECT_NE(ReadAll(errors).find("query sql=select 1"), std::string::npos) << ReadAll(errors);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, LifecycleTest, AllPrograms());

}  // namespace
