// The log file stops taking writes while the server runs (a file size
// limit that only the log reaches makes its writes fail, as a full disk
// does): the server goes on serving and storing, says once on standard
// error that its log cannot be written, and once the log takes writes
// again it writes there how many lines were lost.
#include "HostTestUtil.h"
#include "ServerFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char kCannotWrite[] = "cannot write the log file";
const char kLost[] = "; lines lost: ";

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(LogFailureTest, LinesTheLogCannotTakeAreToldOnceAndCountedWhenItTakesThemAgain) {
    CServerFixture server("lumenolite");
    server.SetIni("common", "log_sql", "1");
    ASSERT_TRUE(server.Prepare());
    ASSERT_TRUE(server.RunSql(SeedSql()));
    // Older lines fill the log up to a few KiB below the limit; the other
    // files the server writes (its database, its console) stay far below.
    const std::string log = server.Dir() + "/" + server.Program() + ".log";
    const size_t kOld = 8 << 20;
    {
        std::ofstream old(log, std::ios::binary);
        const std::string line(99, 'o');
        for (size_t written = 0; written < kOld; written += line.size() + 1) old << line << '\n';
    }
    const size_t limit = ReadAll(log).size() + 4096;
    server.SetLauncher({"/usr/bin/prlimit", "--fsize=" + std::to_string(limit) + ":unlimited", "--"});
    ASSERT_TRUE(server.Start()) << server.Output();

    const int kWrites = 60;
    for (int i = 0; i < kWrites; ++i) {
        const std::string sql = "insert into t_empty values(" + std::to_string(i) + ", 'logged')";
        ASSERT_EQ(server.Command("exec_sql", "sql=" + CServerFixture::Encode(sql)), "success") << i;
    }
    EXPECT_EQ(server.Command("select", "sql=" + CServerFixture::Encode("select count(*) from t_empty")),
              std::to_string(kWrites) + "\n");
    const std::string full = ReadAll(log);
    EXPECT_LE(full.size(), limit);
    EXPECT_EQ(full.back(), '\n') << "a line was cut";
    EXPECT_EQ(Count(server.Output(), kCannotWrite), 1u) << server.Output().substr(0, 2000);

    // Room again, as a rotation that empties the file gives it.
    ASSERT_EQ(truncate(log.c_str(), 0), 0);
    const std::string sql = "insert into t_empty values(-1, 'after')";
    EXPECT_EQ(server.Command("exec_sql", "sql=" + CServerFixture::Encode(sql)), "success");
    const std::string after = ReadAll(log);
    const size_t lost = after.find(kLost);
    ASSERT_NE(lost, std::string::npos) << after;
    EXPECT_EQ(after.compare(0, 41, "the log file could not be written (File t"), 0) << after;
    // The count is of the lines the console shows between the two notes.
    const std::string console = server.Output();
    const size_t from = console.find('\n', console.find(kCannotWrite)) + 1;
    const size_t to = console.rfind('\n', console.find(kLost));
    EXPECT_EQ(atol(after.c_str() + lost + strlen(kLost)),
              static_cast<long>(Count(console.substr(from, to + 1 - from), "\n")));
    EXPECT_NE(after.find("insert into t_empty"), std::string::npos) << after;
    EXPECT_EQ(Count(server.Output(), kCannotWrite), 1u);
    ASSERT_TRUE(server.Stop());
    EXPECT_EQ(server.ExitCode(), 0);
}
