// COdbcConnection over psqlODBC against a PostgreSQL server of its own; also
// loads the PostgreSQL schema, seed and demo rows.
#include "COdbcConnection.h"

#include "CListString.h"
#include "CResultSet.h"
#include "CSqlStatement.h"
#include "DbContractCases.h"
#include "OdbcIniFixture.h"
#include "PgServerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OdbcPgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pg.Start()) << pg.Error();
        // The in-process ODBC configuration is emptied before the test adds its own data sources,
        // so a test sees only those it makes through NewDatabase.
        OdbcIniFixture::InProcess().Clear();
    }
    // A fresh database with a data source of the same name.
    void NewDatabase(const std::string& name, bool unicodeDriver = false) {
        ASSERT_TRUE(pg.CreateDatabase(name)) << pg.Error();
        // The data source takes the database's name, so the third argument of Connect names both;
        // the user is the fixture's and the password is empty.
        OdbcIniFixture::InProcess().AddPgDsn(name, pg.Host(), pg.Port(), name, pg.User(), "",
                                             unicodeDriver);
    }
    PgServerFixture pg;
};

// One server for all the shared cases; each case in its own database.
TEST_F(OdbcPgTest, ContractCases) {
    // run gets the already connected connection; unicodeDriver picks which driver build the case's
    // data source names.
    struct Case {
        const char* name;
        void (*run)(COdbcConnection&);
        bool unicodeDriver;
    } cases[] = {
        {"values", dbcases::ValuesAsText<COdbcConnection>, false},
        {"errors", dbcases::RowLimitAndErrors<COdbcConnection>, false},
        {"params", dbcases::ParametersRoundTrip<COdbcConnection>, false},
        {"paged", dbcases::PagedQueries<COdbcConnection>, false},
        {"totext", dbcases::QueryToTextUsesSeparators<COdbcConnection>, false},
        {"longer", dbcases::ValuesLongerThanTheirColumns<COdbcConnection>, false},
        // The Unicode build of the driver passes the same texts.
        {"values_w", dbcases::ValuesAsText<COdbcConnection>, true},
        {"params_w", dbcases::ParametersRoundTrip<COdbcConnection>, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a database of its own name, so rows one case leaves behind cannot reach
        // the next.
        NewDatabase(c.name, c.unicodeDriver);
        COdbcConnection db;
        ASSERT_TRUE(db.Connect(pg.User().c_str(), "", c.name)) << db.GetErrorText().StdString();
        c.run(db);
    }
}

TEST_F(OdbcPgTest, SchemaSeedAndDemoLoad) {
    NewDatabase("lumeno");
    // The files run in this order: the PostgreSQL schema first, then the seed and demo rows that
    // go into its tables.
    const std::string db = std::string(ZENTRY_SOURCE_DIR) + "/db/";
    for (const char* file : {"postgresql/schema.sql", "seed.sql", "demo.sql"})
        ASSERT_TRUE(pg.RunFile("lumeno", db + file)) << file << ": " << pg.Error();

    COdbcConnection conn;
    ASSERT_TRUE(conn.Connect(pg.User().c_str(), "", "lumeno")) << conn.GetErrorText().StdString();
    using dbcases::QueryText;
    // The login query; names compare without regard to case.
    EXPECT_EQ("user_name|user_passwd\nadmin|21116c86a1014b6bfdd29734201ca434\n",
              QueryText(conn, "select user_name,user_passwd from t_cfg_st_user where "
                              "user_name='ADMIN' and user_passwd='21116c86a1014b6bfdd29734201ca434' "));
    // 'Admin' matches the stored lower-case name, and the distinct list holds both projects, Demo
    // and the Chinese one.
    EXPECT_EQ("prj_name\nDemo\nZentry演示\n",
              QueryText(conn, "select distinct prj_name from t_user_prj where user_name='Admin' "
                              "order by prj_name"));
    // The in-list spells both project names in other cases and still counts 36 defects; the
    // sequence below stands at 37.
    EXPECT_EQ("n\n36\n", QueryText(conn, "select count(*) as n from T_BUG where prj_name in ('demo','ZENTRY演示')"));
    EXPECT_EQ("seq_value\n37\n",
              QueryText(conn, "select SEQ_VALUE from T_CFG_SEQ where SEQ_NAME='SEQ_BUG' "));

    // A bound name compares without regard to case as well.
    CResultSet rs("|", "\n");
    CListString error;
    CSqlStatement byName("update t_cfg_st_user set USER_MOBILE='1' where user_name=:stName<char[64]>");
    // The bound 'ZHANG' reaches the user stored as 'zhang', which the select after the update
    // reads back by the lower-case name.
    byName.AddParam(SQL_PARAM_STRING, "ZHANG", "stName");
    ASSERT_TRUE(conn.ExecuteWithParams(byName)) << byName.GetErrorText();
    EXPECT_EQ("user_mobile\n1\n",
              QueryText(conn, "select USER_MOBILE from t_cfg_st_user where user_name='zhang'"));

    // The client's defect update with its two long parameters.
    const std::string description = dbcases::LongChinese();
    // The summary holds a doubled quote and braces that must reach the column as literal text; the
    // two varchar_long parameters are bound by name, in an order other than their order in the
    // text.
    CSqlStatement update(
        "update t_bug set BG_SUMMARY='O''Brien {x,y}',BG_STATUS='01-Open',"
        "BG_DEV_COMMENTS=:clComment<varchar_long>,BG_DESCRIPTION=:clDesc<varchar_long> "
        "where BG_BUG_ID=3 ");
    update.AddParam(SQL_PARAM_LONG_TEXT, description.c_str(), "clDesc");
    update.AddParam(SQL_PARAM_LONG_TEXT, "ok", "clComment");
    ASSERT_TRUE(conn.ExecuteWithParams(update)) << update.GetErrorText();
    // Query returns the row count: exactly one row for defect 3, read back below column by column.
    ASSERT_EQ(1, conn.Query("select BG_SUMMARY,BG_DESCRIPTION from t_bug where BG_BUG_ID=3", rs,
                            error));
    EXPECT_EQ("O'Brien {x,y}", rs.GetValueAt(0, 0).StdString());
    EXPECT_TRUE(description == rs.GetValueAt(0, 1).StdString());

    // Dates are texts; a brace literal filters them by day.
    EXPECT_EQ("n\n1\n",
              QueryText(conn, "select count(*) as n from t_bug where BG_DETECTION_DATE >= "
                              "{2008-02-02} and BG_DETECTION_DATE < {2008-02-03}"));
    // The defect id is a key.
    EXPECT_FALSE(conn.Execute("insert into t_bug (BG_BUG_ID) values (1)", error));
    // Defect 1 already exists, so its insert fails on the key; 37 is free, the value the sequence
    // showed above.
    EXPECT_TRUE(conn.Execute("insert into t_bug (BG_BUG_ID) values (37)", error))
        << error.StdString();

    // Long names in the case-insensitive columns come back whole.
    std::string longName(300, 'n');
    // 300 ASCII letters followed by two Chinese characters; the upper-case pattern 'NNN%' still
    // finds the row, and the name must come back whole.
    longName += "部门";
    ASSERT_TRUE(conn.Execute(("insert into t_dept (DEPT_NAME,DEPT_DESC) values ('" + longName +
                              "','d')").c_str(),
                             error))
        << error.StdString();
    EXPECT_EQ("dept_name\n" + longName + "\n",
              QueryText(conn, "select DEPT_NAME from t_dept where DEPT_NAME like 'NNN%'"));

    CListString desc;
    ASSERT_TRUE(conn.DescribeTable("t_dept", desc)) << conn.GetErrorText().StdString();
    // The description text must start with the lower-case column name followed by a tab.
    EXPECT_EQ(0u, desc.StdString().find("dept_name\t")) << desc.StdString();
}

// Real timestamp columns print by the date format; a brace literal compares
// with them as well as with date texts.
TEST_F(OdbcPgTest, TimestampColumns) {
    NewDatabase("stamps");
    COdbcConnection conn;
    ASSERT_TRUE(conn.Connect(pg.User().c_str(), "", "stamps"));
    dbcases::Exec(conn, "create table ts (id integer, t timestamp, d date)");
    dbcases::Exec(conn, "insert into ts values (1, '2008-05-06 00:00:00', '2008-05-06')");
    dbcases::Exec(conn, "insert into ts values (2, '2008-05-06 09:00:00', null)");
    dbcases::Exec(conn, "insert into ts values (3, '2008-05-06 09:30:00', '2008-05-07')");
    // A midnight timestamp prints as the date alone, others keep their time, and the null date
    // prints as an empty field.
    EXPECT_EQ("id|t|d\n1|2008-05-06|2008-05-06\n2|2008-05-06 09:00:00|\n3|2008-05-06 09:30:00|2008-05-07\n",
              dbcases::QueryText(conn, "select id, t, d from ts order by id"));
    // The brace literal {2008-05-06 09} compares as 09:00 that day, so rows 2 and 3 match and the
    // midnight row 1 does not.
    EXPECT_EQ("id\n2\n3\n",
              dbcases::QueryText(conn, "select id from ts where t >= {2008-05-06 09} order by id"));
    // With option 3 set to "1", the expected texts are digits only: 2008-05-06 09:30:00 becomes
    // 20080506093000 and the date 2008-05-07 becomes 20080507.
    conn.SetOption(3, "1");
    EXPECT_EQ("t\n20080506093000\n", dbcases::QueryText(conn, "select t from ts where id=3"));
    EXPECT_EQ("d\n20080507\n", dbcases::QueryText(conn, "select d from ts where id=3"));
}

TEST_F(OdbcPgTest, ReconnectsAfterTheServerDroppedTheConnection) {
    NewDatabase("drop");
    COdbcConnection conn;
    ASSERT_TRUE(conn.Connect(pg.User().c_str(), "", "drop"));
    EXPECT_EQ("n\n1\n", dbcases::QueryText(conn, "select 1 as n"));
    // Ending every backend on the 'drop' database cuts the connection from the server's side,
    // unseen by the client.
    ASSERT_TRUE(pg.RunSql("postgres", "select pg_terminate_backend(pid) from pg_stat_activity "
                                      "where datname='drop'"))
        << pg.Error();
    // The query finds the connection gone, logs on again and runs.
    EXPECT_EQ("n\n2\n", dbcases::QueryText(conn, "select 2 as n"));
    EXPECT_TRUE(conn.IsConnected());
    // A second cut checks that Execute, not only a query, finds the connection gone and logs on
    // again.
    ASSERT_TRUE(pg.RunSql("postgres", "select pg_terminate_backend(pid) from pg_stat_activity "
                                      "where datname='drop'"));
    CListString error;
    EXPECT_TRUE(conn.Execute("create table tr (a integer)", error)) << error.StdString();
    // The new table is empty, so only the header line comes back, showing the create ran on the
    // renewed connection.
    EXPECT_EQ("a\n", dbcases::QueryText(conn, "select a from tr"));
}

}  // namespace
