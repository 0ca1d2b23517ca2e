// COdbcConnection over the SQLite3 ODBC driver, on a temp file.
#include "COdbcConnection.h"

#include "CListString.h"
#include "CResultSet.h"
#include "DbContractCases.h"
#include "OdbcIniFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each test gets its own temp directory holding a SQLite file, registered under a fresh data
// source name in the in-process odbc.ini and connected before the test body runs.
class OdbcSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/zodbc-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        path = dir + "/Lumeno.db";
        OdbcIniFixture& ini = OdbcIniFixture::InProcess();
        ini.Clear();
        dsn = ini.FreshName("Lumeno");
        ini.AddSqliteDsn(dsn, path);
        ASSERT_TRUE(db.Connect("", "", dsn.c_str())) << db.GetErrorText().StdString();
    }
    void TearDown() override {
        // Closing comes before the rm so the database file is not removed under an open
        // connection.
        db.Close();
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    std::string dir, path, dsn;
    COdbcConnection db;
};

TEST_F(OdbcSqliteTest, ValuesAsText) { dbcases::ValuesAsText(db); }
TEST_F(OdbcSqliteTest, RowLimitAndErrors) { dbcases::RowLimitAndErrors(db); }
TEST_F(OdbcSqliteTest, ParametersRoundTrip) { dbcases::ParametersRoundTrip(db); }
TEST_F(OdbcSqliteTest, PagedQueries) { dbcases::PagedQueries(db); }
TEST_F(OdbcSqliteTest, QueryToTextUsesSeparators) { dbcases::QueryToTextUsesSeparators(db); }
TEST_F(OdbcSqliteTest, ValuesLongerThanTheirColumns) { dbcases::ValuesLongerThanTheirColumns(db); }

TEST_F(OdbcSqliteTest, LogonTwiceAndReconnectAfterClose) {
    // SetUp has already connected, so a second Logon fails with an error text instead of opening
    // another session.
    EXPECT_FALSE(db.Logon());
    EXPECT_EQ("已经连接", db.GetErrorText().StdString());
    db.Close();
    EXPECT_FALSE(db.IsConnected());
    // The next operation logs on again by itself.
    EXPECT_EQ("n\n1\n", dbcases::QueryText(db, "select 1 as n"));
    EXPECT_TRUE(db.IsConnected());
}

TEST_F(OdbcSqliteTest, CommitTypeZeroKeepsTheTransactionOpen) {
    dbcases::Exec(db, "create table tc (a integer)");
    // With commit type "0" the insert stays uncommitted.
    db.SetOption(2, "0");
    dbcases::Exec(db, "insert into tc values (1)");
    {
        // A second connection sees the committed table but not the pending row, so only the header
        // "a" comes back.
        COdbcConnection other;
        ASSERT_TRUE(other.Connect("", "", dsn.c_str()));
        EXPECT_EQ("a\n", dbcases::QueryText(other, "select a from tc"));
    }
    // Close commits.
    db.Close();
    COdbcConnection other;
    ASSERT_TRUE(other.Connect("", "", dsn.c_str()));
    EXPECT_EQ("a\n1\n", dbcases::QueryText(other, "select a from tc"));
}

TEST_F(OdbcSqliteTest, DateFormatDigitsBindsDigitDates) {
    dbcases::Exec(db, "create table td (id integer, d varchar(20))");
    dbcases::Exec(db, "insert into td values (1, '20080506093000')");
    dbcases::Exec(db, "insert into td values (2, '20080505120000')");
    // With option 3 set to "1", {20080506} compares as digits: '20080506093000' >= '20080506'
    // holds for id 1, and '20080505120000' is smaller, so only id 1 is returned.
    db.SetOption(3, "1");
    EXPECT_EQ("id\n1\n", dbcases::QueryText(db, "select id from td where d >= {20080506}"));
}

TEST_F(OdbcSqliteTest, TimestampColumnsPrintByTheDateFormat) {
    dbcases::Exec(db, "create table ts (id integer, t timestamp)");
    dbcases::Exec(db, "insert into ts values (1, '2008-05-06 00:00:00')");
    dbcases::Exec(db, "insert into ts values (2, '2008-05-06 09:00:00')");
    // A midnight timestamp prints as its date alone, and any other time prints in full.
    EXPECT_EQ("id|t\n1|2008-05-06\n2|2008-05-06 09:00:00\n",
              dbcases::QueryText(db, "select id, t from ts order by id"));
    db.SetOption(3, "1");
    // With option 3 set to "1", the same value prints as 14 digits.
    EXPECT_EQ("t\n20080506090000\n", dbcases::QueryText(db, "select t from ts where id=2"));
}

TEST_F(OdbcSqliteTest, DescribeTable) {
    dbcases::Exec(db,
                  "create table t_desc (NAME varchar(40), N integer not null, M integer,"
                  " R double, NOTE text)");
    CListString out;
    ASSERT_TRUE(db.DescribeTable("t_desc", out)) << db.GetErrorText().StdString();
    std::string text = out.StdString();
    // A position of 0 means NAME is the first line, with tab-separated name, type, size and a
    // fourth field.
    EXPECT_EQ(0u, text.find("NAME\t文本\t40\t0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("R\t双精度型\t53\t0\n")) << text;
    // The driver reports integers as BIGINT with the data source's BigInt=1.
    EXPECT_NE(std::string::npos, text.find("M\t长整数\t10\t0\n")) << text;
    // Text that is more than a table name is rejected rather than run as SQL.
    EXPECT_FALSE(db.DescribeTable("t_desc where 1=1; drop table t_desc", out));
    EXPECT_FALSE(db.DescribeTable("no_such_table", out));
    EXPECT_FALSE(db.GetErrorText().IsEmpty());
}

// This test has no fixture, and clearing the ini leaves NoSuchDsn unknown, so Connect fails with
// code -1 and Query also returns -1.
TEST(OdbcConnectTest, UnknownDataSourceFails) {
    OdbcIniFixture::InProcess().Clear();
    COdbcConnection db;
    EXPECT_FALSE(db.Connect("u", "p", "NoSuchDsn"));
    EXPECT_FALSE(db.GetErrorText().IsEmpty());
    EXPECT_EQ(-1, db.GetErrorCode());
    CResultSet rs;
    CListString error;
    EXPECT_EQ(-1, db.Query("select 1", rs, error));
}

}  // namespace
