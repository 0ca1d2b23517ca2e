// Start-up of the programs: command line, default ini file, second
// instance, database checks, port fallback and the systemd unit.
#include "HostTestUtil.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds a listening socket on a loopback port.
class PortBlocker {
public:
    // Opens a TCP socket and binds it to the loopback port; ok() is true only when both bind and
    // listen succeed, so a port already in use leaves the blocker not ok.
    explicit PortBlocker(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        // SO_REUSEADDR lets the bind succeed on a port whose earlier connections still sit in
        // TIME-WAIT, so only a real listener makes the port count as taken.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               listen(m_fd, 1) == 0;
    }
    // Closing on destruction frees the port, which is why clearing or shrinking a vector of
    // blockers hands ports back to the server under test.
    ~PortBlocker() { close(m_fd); }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// A base port whose next six ports are free at the moment. The bases lie
// below the ephemeral range, where the closed connections of a busy machine
// (TIME-WAIT) do not hold ports.
int FreeRange(std::vector<std::unique_ptr<PortBlocker>>& hold, int count) {
    // Defaults for the ephemeral range; when the proc file cannot be read, the failed extraction
    // leaves them as they are.
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    // Seeding with the process id gives separate test processes different random bases.
    std::srand(static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Even attempts draw from [10000, low - 2000) when the range starts above 12000; with low
        // = 32768 the base is at most 10000 + 20767 = 30767, so base + 5 = 30772 stays below the
        // range. Odd attempts ask the fixture for a port instead.
        int base = attempt % 2 == 0 && low > 12000 ? 10000 + std::rand() % (low - 12000)
                                                   : CServerFixture::FreePort();
        // Rejects failed or too high bases, so base + 5 stays within the port numbers.
        if (base <= 0 || base > 65000) continue;
        hold.clear();
        bool all = true;
        // Stops at the first port that cannot be held; the blockers made so far are dropped by the
        // clear on the next attempt.
        for (int i = 0; i < count && all; ++i) {
            hold.push_back(std::make_unique<PortBlocker>(base + i));
            all = hold.back()->ok();
        }
        if (all) return base;
    }
    // After 200 attempts without a free run of ports; callers assert the base is positive.
    return -1;
}

// An exit status of -1 reads back as 255 from the process status, which is what RunOnce returns
// here.
TEST(CommandLineTest, UsageAndUnknownOptionsEndWithMinusOne) {
    CServerFixture server;
    std::string out;
    EXPECT_EQ(server.RunOnce({}, out), 255);
    EXPECT_NE(out.find("Lumeno Server: Lumeno 2.01"), std::string::npos) << out;
    EXPECT_NE(out.find("\t-d Running in debug command-line mode"), std::string::npos);
    EXPECT_EQ(server.RunOnce({"-d", "-s"}, out), 255);
    EXPECT_NE(out.find("Parameters note"), std::string::npos);
    EXPECT_EQ(server.RunOnce({"-x"}, out), 255);
    // An unknown option ends with the same status but prints nothing.
    EXPECT_EQ(out, "");
}

TEST(CommandLineTest, OptionIsMatchedWithoutCase) {
    CServerFixture server;
    ASSERT_TRUE(server.Prepare());
    // "-D" starts the console server; stop it from outside.
    server.SetStartOption("-D");
    ASSERT_TRUE(server.Start());
    EXPECT_NE(server.Output().find("Lumeno Server 2.01"), std::string::npos);
    EXPECT_TRUE(server.Stop());
    EXPECT_EQ(server.ExitCode(), 0);
}

// The first instance keeps running; the version command afterwards shows it still answers after
// the refused second start.
TEST(CommandLineTest, SecondInstanceIsRefused) {
    CServerFixture server;
    ASSERT_TRUE(server.Start());
    std::string out;
    EXPECT_EQ(server.RunOnce({"-d"}, out), 255);
    EXPECT_NE(out.find("You have to close  the same Embedded"), std::string::npos) << out;
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

// The expected message shows the relative db_server name resolved against the program folder.
TEST(CommandLineTest, MissingDatabaseFileEndsStartUp) {
    CServerFixture server;
    server.SetIni("database", "db_type", "sqlite");
    server.SetIni("database", "db_server", "missing.db");
    ASSERT_TRUE(server.Prepare());
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(server.ExitCode(), 255);
    EXPECT_NE(server.Output().find("Database file " + server.Dir() + "/missing.db Not Exsist"),
              std::string::npos)
        << server.Output();
}

TEST(CommandLineTest, UnreachableOdbcSourceEndsStartUp) {
    CServerFixture server("Lumeno");
    server.SetIni("database", "db_server", "NoSuchDsn");
    ASSERT_TRUE(server.Prepare());
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(server.ExitCode(), 255);
}

TEST(CommandLineTest, DefaultIniIsWrittenWhenMissing) {
    CServerFixture server;
    // An empty raw ini, with the ini and database files then deleted, makes the program fall back
    // to writing its default ini.
    server.SetRawIni("");
    ASSERT_TRUE(server.Prepare());
    unlink((server.Dir() + "/lumenolite.ini").c_str());
    unlink(server.DatabasePath().c_str());
    std::string out;
    // The default names lumenolite.db beside the program, which is missing.
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(server.ExitCode(), 255);
    const std::string ini = ReadAll(server.Dir() + "/lumenolite.ini");
    // The 20 characters are the header line, the section line and the first comment's '#': 9 + 1 +
    // 8 + 1 + 1.
    EXPECT_EQ(ini.substr(0, 20), "{$Lumeno}\n[common]\n#");
    for (const char* line : {"\ntcp_port=8780\n", "\nsep=|\n", "\nline_sep=\\n\n", "\nauth=0\n",
                             "\ndb_type=SQLite\n", "\nuser_plugin=kelv_plugin.dll\n",
                             "\nuser_plugin_checktime=2\n", "\nquery_timeout=10\n"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    }
    EXPECT_NE(server.Output().find("lumenolite.db Not Exsist"), std::string::npos);
}

TEST(CommandLineTest, WithoutTcpPortTheChosenPortIsLogged) {
    CServerFixture server;
    ASSERT_TRUE(server.Prepare());
    const std::string path = server.Dir() + "/lumenolite.ini";
    std::string ini = ReadAll(path);
    const size_t at = ini.find("tcp_port=");
    ASSERT_NE(at, std::string::npos);
    // Erases the whole tcp_port line with its newline: for "tcp_port=8780\n" the length is the
    // newline's position + 1 - at = 14.
    ini.erase(at, ini.find('\n', at) + 1 - at);
    std::ofstream(path, std::ios::binary) << ini;
    // The fixture takes the port from the log line.
    ASSERT_TRUE(server.Start()) << server.Output();
    EXPECT_GT(server.Port(), 0);
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

TEST(CommandLineTest, PortFallbackAndItsEnd) {
    std::vector<std::unique_ptr<PortBlocker>> hold;
    // Holds six consecutive ports; only the first two stay taken for the first server.
    const int base = FreeRange(hold, 6);
    ASSERT_GT(base, 0);
    hold.resize(2);  // base and base + 1 stay taken
    {
        CServerFixture server;
        server.SetPort(base);
        ASSERT_TRUE(server.Start()) << server.Output();
        // With base and base + 1 held, the server moves on to the first free one, base + 2, and
        // logs that port.
        EXPECT_EQ(server.Port(), base + 2);
        EXPECT_NE(ReadAll(server.Dir() + "/lumenolite.log")
                      .find("listening on port " + std::to_string(base + 2)),
                  std::string::npos);
        EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
    }
    // With a count of zero the loop holds nothing and returns on the first usable base, so this
    // only clears hold; the clear below does the same.
    FreeRange(hold, 0);
    hold.clear();
    // All six ports are taken again; another process may have taken one meanwhile, hence the check
    // of each blocker.
    for (int i = 0; i < 6; ++i) hold.push_back(std::make_unique<PortBlocker>(base + i));
    for (auto& h : hold) ASSERT_TRUE(h->ok());
    CServerFixture server;
    server.SetPort(base);
    EXPECT_FALSE(server.Start());
    // With the whole range of six held the test expects start-up to give up with status 1, naming
    // the first port tried.
    EXPECT_EQ(server.ExitCode(), 1);
    EXPECT_NE(server.Output().find("Open port " + std::to_string(base) + " fail"),
              std::string::npos)
        << server.Output();
}

// The variables that send -i and -u to a unit folder in the program folder
// and to a stand-in systemctl that records its calls; empty when they
// cannot be made.
std::map<std::string, std::string> UnitFolder(const CServerFixture& server) {
    // Returns an empty map if the unit folder or the script's mode cannot be set, which the tests
    // assert against.
    const std::string units = server.Dir() + "/units";
    const std::string fake = server.Dir() + "/systemctl";
    if (mkdir(units.c_str(), 0755) != 0) return {};
    // The script appends each call's arguments as one line to systemctl.log, so the test can check
    // which systemctl commands were run.
    std::ofstream(fake) << "#!/bin/sh\necho \"$@\" >> " << server.Dir() << "/systemctl.log\n";
    if (chmod(fake.c_str(), 0755) != 0) return {};
    return {{"ZENTRY_SYSTEMD_UNIT_DIR", units}, {"ZENTRY_SYSTEMCTL", fake}};
}

// How often a text occurs in another.
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Counts occurrences that do not overlap: each match moves the search past it, so "aa" occurs
    // twice in "aaaa".
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++count;
    return count;
}

TEST(CommandLineTest, InstallAndRemoveTheSystemdUnit) {
    CServerFixture server;
    ASSERT_TRUE(server.Prepare());
    ASSERT_TRUE(OwnByUnprivilegedAccount(server.Dir()));
    const std::map<std::string, std::string> env = UnitFolder(server);
    ASSERT_FALSE(env.empty());
    const std::string units = env.at("ZENTRY_SYSTEMD_UNIT_DIR");
    std::string out;
    // Installing also ends with status 255; success is read from the printed text and the written
    // unit.
    EXPECT_EQ(server.RunOnce({"-i"}, out, env), 255);
    EXPECT_NE(out.find("lumenolite 安装成功"), std::string::npos) << out;
    const std::string unit = ReadAll(units + "/lumenolite.service");
    EXPECT_NE(unit.find("\nExecStart=" + server.ProgramPath() + " -s\n"), std::string::npos)
        << unit;
    EXPECT_NE(unit.find("Description=Lumeno Server\n"), std::string::npos);
    EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
    // A second install, with the option in upper case, reports the unit as present.
    EXPECT_EQ(server.RunOnce({"-I"}, out, env), 255);
    EXPECT_NE(out.find("服务已经安装!"), std::string::npos) << out;
    EXPECT_EQ(server.RunOnce({"-u"}, out, env), 255);
    EXPECT_NE(out.find("服务卸载成功"), std::string::npos) << out;
    EXPECT_NE(access((units + "/lumenolite.service").c_str(), F_OK), 0);
    // Removing again reports failure once the unit file is gone.
    EXPECT_EQ(server.RunOnce({"-u"}, out, env), 255);
    EXPECT_NE(out.find("服务卸载失败,可能服务不存在"), std::string::npos) << out;
    const std::string calls = ReadAll(server.Dir() + "/systemctl.log");
    EXPECT_NE(calls.find("enable lumenolite.service"), std::string::npos) << calls;
    EXPECT_NE(calls.find("disable lumenolite.service"), std::string::npos) << calls;
}

TEST(CommandLineTest, TheUnitRestartsTheServerShortlyAfterAFailure) {
    CServerFixture server;
    ASSERT_TRUE(server.Prepare());
    ASSERT_TRUE(OwnByUnprivilegedAccount(server.Dir()));
    const std::map<std::string, std::string> env = UnitFolder(server);
    ASSERT_FALSE(env.empty());
    std::string out;
    EXPECT_EQ(server.RunOnce({"-i"}, out, env), 255);
    const std::string path = env.at("ZENTRY_SYSTEMD_UNIT_DIR") + "/lumenolite.service";
    const std::string unit = ReadAll(path);
    // A crash, or a start that fails, starts it again; a stop does not.
    EXPECT_NE(unit.find("\nRestart=on-failure\n"), std::string::npos) << unit;
    const size_t pause = unit.find("\nRestartSec=");
    ASSERT_NE(pause, std::string::npos) << unit;
    // Twelve is the length of "\nRestartSec=", so atof reads the number right after the equals
    // sign; "RestartSec=2" gives 2.
    const double seconds = std::atof(unit.c_str() + pause + 12);
    EXPECT_GT(seconds, 0) << unit;
    EXPECT_LE(seconds, 5) << unit;
    // systemd reads every line as meant: its check warns of none it would
    // ignore. It needs no running systemd.
    const std::string verify = CommandOutput("systemd-analyze verify '" + path + "' 2>&1");
    EXPECT_EQ(verify.find("ignoring"), std::string::npos) << verify;
    EXPECT_EQ(verify.find("Unknown"), std::string::npos) << verify;
}

TEST(CommandLineTest, AWebServerThatCannotStartIsLoggedOnce) {
    // Every port of the range taken; in the console the log goes to the
    // file and standard output, as a service to the file and standard error
    // (the journal).
    std::vector<std::unique_ptr<PortBlocker>> hold;
    const int base = FreeRange(hold, 6);
    ASSERT_GT(base, 0);
    const std::string failure = "Open port " + std::to_string(base) + " fail";
    // The same six held ports are used in console mode and service mode; the failure must appear
    // exactly once in the log file and once across standard output and standard error together.
    for (const char* option : {"-d", "-s"}) {
        SCOPED_TRACE(option);
        CServerFixture server;
        server.SetPort(base);
        ASSERT_TRUE(server.Prepare());
        const std::string errors = server.Dir() + "/stderr.txt";
        server.SetStartOption(option);
        // The shell sends standard error of the command it execs into stderr.txt, so lines written
        // there can be counted apart from the captured output.
        server.SetLauncher({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>'" + errors + "'"});
        EXPECT_FALSE(server.Start());
        EXPECT_EQ(server.ExitCode(), 1);
        const std::string log = ReadAll(server.Dir() + "/lumenolite.log");
        EXPECT_EQ(Occurrences(log, failure), 1u) << log;
        const std::string printed = server.Output() + ReadAll(errors);
        EXPECT_EQ(Occurrences(printed, failure), 1u) << printed;
    }
}

}  // namespace
