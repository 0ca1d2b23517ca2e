// Lumeno over the SQLite ODBC driver works on any data source of it: one
// written with its driver and database only, or with other values for the
// options the server needs, is served as one that lumenosetup wrote.
#include "HostTestUtil.h"
#include "ServerFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

TEST(DataSourceSetupTest, AnySqliteDataSourceIsServedWithTheOptionsTheServerNeeds) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"driver and database only", "\n(?!Driver=|Database=)[A-Za-z]+=[^\n]*", ""},
        {"results read whole", "StepAPI=1", "StepAPI=0"},
        {"long column names", "LongNames=0", "LongNames=1"},
        {"another journal", "JournalMode=WAL", "JournalMode=DELETE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CServerFixture server("Lumeno");
        ASSERT_TRUE(server.Prepare());
        ASSERT_TRUE(server.RunSql(SeedSql() + "pragma journal_mode=delete;"));
        const std::string ini = server.Dir() + "/odbc.ini";
        std::stringstream text;
        text << std::ifstream(ini).rdbuf();
        const std::string changed = std::regex_replace(text.str(), std::regex(c.from), c.to);
        ASSERT_NE(changed, text.str());
        std::ofstream(ini, std::ios::trunc) << changed;
        ASSERT_TRUE(server.Start()) << changed << server.Output();
        auto command = [&](const std::string& cmd, const std::string& sql) {
            return server.Command(cmd, "sql=" + CServerFixture::Encode(sql));
        };
        ASSERT_EQ(command("exec_sql", "insert into t_bug(BG_BUG_ID, BG_SUMMARY) values (9000000001, 'big')"),
                  "success");
        // Short column names, 64-bit integers.
        EXPECT_EQ(command("select2", "select b.BG_BUG_ID, b.BG_SUMMARY from t_bug b where BG_BUG_ID > 9000000000"),
                  "BG_BUG_ID|BG_SUMMARY\n9000000001|big\n");
        // Stepped results: a query whose second row fails still opens,
        // and its first row comes.
        const std::string slot =
            command("select_prepare", "select 1 as n union all select abs(-9223372036854775808)");
        EXPECT_TRUE(std::regex_match(slot, std::regex(R"(\d{6}\|\S+)"))) << slot;
        EXPECT_EQ(server.Command("select_next", "id=" + slot + "&count=1"), "n\n1\n");
        ASSERT_TRUE(server.Stop());
        EXPECT_EQ(CommandOutput("sqlite3 '" + server.DatabasePath() + "' 'pragma journal_mode'"), "wal\n");
    }
}

// The busy timeout is the data source's own where it gives one; 10 s only
// where neither the data source nor db_server names one. A write meets
// another writer that holds the file for 4 s: it gives up after a timeout
// of 1 s and waits through one of 10 s.
TEST(DataSourceSetupTest, TheDataSourcesOwnBusyTimeoutStays) {
    const struct {
        const char* what;
        const char* timeoutLine;  // in odbc.ini
        const char* dbServer;     // empty: the data source's name
        bool waits;
    } cases[] = {
        {"the data source's 1 s", "Timeout=1000", "", false},
        {"none given: 10 s", "", "", true},
        {"db_server's 1 s over the data source's 60 s", "Timeout=60000",
         "DSN=ZentryTest;Timeout=1000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CServerFixture server("Lumeno");
        if (*c.dbServer) server.SetIni("database", "db_server", c.dbServer);
        ASSERT_TRUE(server.Prepare());
        ASSERT_TRUE(server.RunSql(SeedSql()));
        const std::string ini = server.Dir() + "/odbc.ini";
        std::stringstream text;
        text << std::ifstream(ini).rdbuf();
        const std::string changed =
            std::regex_replace(text.str(), std::regex("Timeout=10000\n"),
                               *c.timeoutLine ? std::string(c.timeoutLine) + "\n" : std::string());
        ASSERT_NE(changed, text.str());
        std::ofstream(ini, std::ios::trunc) << changed;
        ASSERT_TRUE(server.Start()) << changed << server.Output();

        const std::string marker = server.Dir() + "/locked";
        std::thread writer([&] {
            const std::string command = "sqlite3 '" + server.DatabasePath() +
                                        "' 'begin immediate;' '.shell touch " + marker +
                                        "; sleep 4' 'commit;'";
            EXPECT_EQ(system(command.c_str()), 0);
        });
        for (int i = 0; i < 200 && FileMode(marker) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GE(FileMode(marker), 0) << "the other writer never held the file";
        const std::string reply =
            server.Command("exec_sql", "sql=" + CServerFixture::Encode("insert into t_empty values(1, 'x')"));
        writer.join();
        if (c.waits) {
            EXPECT_EQ(reply, "success");
        } else {
            EXPECT_EQ(reply.substr(0, 3), "-1|") << reply;
            EXPECT_NE(reply.find("locked"), std::string::npos) << reply;
        }
        EXPECT_EQ(server.Command("select", "sql=" + CServerFixture::Encode("select count(*) from t_empty")),
                  c.waits ? "1\n" : "0\n");
    }
}

// A lock another writer never lets go: the write gives up once the data
// source's own timeout (the Timeout=10000 of its section) has passed, not
// after twice that.
TEST(DataSourceSetupTest, AWriteGivesUpAfterTheDataSourcesTimeoutOnce) {
    const double timeoutSeconds = 10;
    CServerFixture server("Lumeno");
    ASSERT_TRUE(server.Prepare());
    ASSERT_TRUE(server.RunSql(SeedSql()));
    std::stringstream ini;
    ini << std::ifstream(server.Dir() + "/odbc.ini").rdbuf();
    ASSERT_NE(ini.str().find("\nTimeout=10000\n"), std::string::npos) << ini.str();
    ASSERT_TRUE(server.Start()) << server.Output();

    // Holds the lock until the file "release" appears (or a minute passed).
    const std::string marker = server.Dir() + "/locked";
    const std::string release = server.Dir() + "/release";
    std::thread writer([&] {
        const std::string command = "sqlite3 '" + server.DatabasePath() + "' 'begin immediate;' '.shell touch " +
                                    marker + "; for i in $(seq 600); do [ -e " + release +
                                    " ] && break; sleep 0.1; done' 'commit;'";
        EXPECT_EQ(system(command.c_str()), 0);
    });
    for (int i = 0; i < 200 && FileMode(marker) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(FileMode(marker), 0) << "the other writer never held the file";
    const auto start = std::chrono::steady_clock::now();
    const std::string reply =
        server.Command("exec_sql", "sql=" + CServerFixture::Encode("insert into t_empty values(1, 'x')"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ofstream(release).put('\n');
    writer.join();
    EXPECT_EQ(reply.substr(0, 3), "-1|") << reply;
    EXPECT_NE(reply.find("locked"), std::string::npos) << reply;
    // Room for a loaded machine, none for a second timeout.
    EXPECT_GE(seconds, timeoutSeconds - 0.5);
    EXPECT_LT(seconds, timeoutSeconds * 1.6);
    EXPECT_EQ(server.Command("select", "sql=" + CServerFixture::Encode("select count(*) from t_empty")), "0\n");
}

}  // namespace
