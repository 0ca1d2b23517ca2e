// The connection string a session logs on with: connection strings read and
// written with braces, the account added, and the options of the SQLite
// driver put over what the data source holds, except its busy timeout.
#include "OdbcConnectText.h"

#include "OdbcIniFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OdbcConnectTextTest, ConnectStringsReadAndWriteBraces) {
    const COdbcConnectPairs pairs = ParseConnectString("DSN=a; UID = u ;PWD={p;w}}d};;Empty=;junk");
    const COdbcConnectPairs expected = {{"DSN", "a"}, {"UID", "u"}, {"PWD", "p;w}d"}, {"Empty", ""}};
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(JoinConnectString(pairs), "DSN=a;UID=u;PWD={p;w}}d};Empty=");
    const struct {
        const char* server;
        const char* user;
        const char* password;
        const char* text;
    } cases[] = {
        {"Lumeno", "", "", "DSN=Lumeno"},
        {"Lumeno", "sa", "p;1", "DSN=Lumeno;UID=sa;PWD={p;1}"},
        {"DRIVER=SQLite3;DATABASE=/srv/a.db", "", "", "DRIVER=SQLite3;DATABASE=/srv/a.db"},
        {"DSN=pg;UID=old", "new", " x", "DSN=pg;UID=new;PWD={ x}"},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseConnectText(c.server, c.user, c.password), c.text) << c.server;
}

TEST(OdbcConnectTextTest, DriversAreKnownByTheirDatabaseAndName) {
    EXPECT_EQ(DriverKindOf("SQLite", "libsqlite3odbc.so"), OdbcDriverKind::kSqlite);
    EXPECT_EQ(DriverKindOf("PostgreSQL", "psqlodbca.so"), OdbcDriverKind::kPsql);
    EXPECT_EQ(DriverKindOf("PostgreSQL", "psqlodbcw.so"), OdbcDriverKind::kPsql);
    EXPECT_EQ(DriverKindOf("PostgreSQL", "libother.so"), OdbcDriverKind::kOther);
    EXPECT_EQ(DriverKindOf("MySQL", "libsqlite3odbc.so"), OdbcDriverKind::kOther);
}

TEST(OdbcConnectTextTest, SqliteOptionsGoOverTheDataSourceAndItsTimeoutIsHalvedForTheDriver) {
    const std::string sqlite = "StepAPI=1;LongNames=0;BigInt=1;JournalMode=WAL;SyncPragma=FULL";
    const struct {
        const char* base;
        OdbcDriverKind kind;
        const char* sourceTimeout;  // what the data source's section gives
        std::string text;
    } cases[] = {
        // The busy timeout, halved: the driver waits it out twice for a
        // locked write. 10 s where nothing names one.
        {"DSN=plain", OdbcDriverKind::kSqlite, "", "DSN=plain;" + sqlite + ";Timeout=5000"},
        {"DSN=plain", OdbcDriverKind::kSqlite, "1000", "DSN=plain;" + sqlite + ";Timeout=500"},
        {"DSN=plain", OdbcDriverKind::kSqlite, " ", "DSN=plain;" + sqlite + ";Timeout=5000"},
        // A connection string's own busy timeout goes over the data
        // source's; its other values give way. No wait stays none.
        {"DRIVER=SQLite3;DATABASE=/a.db;stepapi=0;Timeout=5", OdbcDriverKind::kSqlite, "60000",
         "DRIVER=SQLite3;DATABASE=/a.db;stepapi=1;Timeout=3;LongNames=0;BigInt=1;JournalMode=WAL;SyncPragma=FULL"},
        {"DSN=p;Timeout=0", OdbcDriverKind::kSqlite, "60000", "DSN=p;Timeout=0;" + sqlite},
        {"DSN=p;Timeout=", OdbcDriverKind::kSqlite, "", "DSN=p;Timeout=5000;" + sqlite},
        {"DSN=p;Timeout=1", OdbcDriverKind::kSqlite, "", "DSN=p;Timeout=1;" + sqlite},
        {"DSN=p;PWD={a;b}", OdbcDriverKind::kSqlite, "", "DSN=p;PWD={a;b};" + sqlite + ";Timeout=5000"},
        // Other drivers are left as they are.
        {"DSN=pg;UID=u", OdbcDriverKind::kPsql, "", "DSN=pg;UID=u"},
        {"DSN=plain", OdbcDriverKind::kOther, "", "DSN=plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithDriverOptions(c.base, c.kind, c.sourceTimeout), c.text)
            << c.base << " / " << c.sourceTimeout;
    }
}

// Read from the odbc.ini of the process's unixODBC configuration.
TEST(OdbcConnectTextTest, DataSourceValuesComeFromItsSection) {
    OdbcIniFixture& ini = OdbcIniFixture::InProcess();
    ini.Clear();
    ini.AddSqliteDsn("WithTimeout", "/nonexistent/a.db");
    ini.SetValue("WithTimeout", "Timeout", "1234");
    ini.AddSqliteDsn("Other", "/nonexistent/b.db");
    EXPECT_EQ(DataSourceValue("DSN=WithTimeout;UID=u", "Timeout"), "1234");
    EXPECT_EQ(DataSourceValue("uid=u;dsn=WithTimeout", "timeout"), "1234");
    EXPECT_EQ(DataSourceValue("DSN=Other", "Database"), "/nonexistent/b.db");
    EXPECT_EQ(DataSourceValue("DSN=Other", "NoSuchKey"), "");
    EXPECT_EQ(DataSourceValue("DSN=NoSuchDsn", "Timeout"), "");
    EXPECT_EQ(DataSourceValue("DRIVER=SQLite3;DATABASE=/a.db", "Timeout"), "");
}

}  // namespace
