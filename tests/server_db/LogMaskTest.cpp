// What the log may show of an SQL text: every value given to or compared
// with a password column is masked, in the SQL and in error texts about it;
// what a client sent is escaped and cut to a bounded length.
#include "LogMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(LogMaskTest, PasswordValuesAreMasked) {
    const struct {
        const char* sql;
        const char* masked;
    } cases[] = {
        // What the client sends for a password change and a reset: a
        // statement that names a password column loses every literal.
        {"update t_cfg_st_user set user_passwd='e10adc39' where user_name='zhang'",
         "update t_cfg_st_user set user_passwd='***' where user_name='***'"},
        {"UPDATE T_CFG_ST_USER SET USER_PASSWD = 'a''b' , USER_MAIL='m'",
         "UPDATE T_CFG_ST_USER SET USER_PASSWD = '***' , USER_MAIL='***'"},
        // A new user, with and without the column list.
        {"insert into t_cfg_st_user(user_name,USER_PASSWD,USER_FULLNAME) values('li','d1g','Li')",
         "insert into t_cfg_st_user(user_name,USER_PASSWD,USER_FULLNAME) values('***','***','***')"},
        {"INSERT INTO t_cfg_st_user (USER_NAME, \"USER_PASSWD\") VALUES ('a', 'x'), ('b', lower('Y'))",
         "INSERT INTO t_cfg_st_user (USER_NAME, \"USER_PASSWD\") VALUES ('***', '***'), ('***', lower('***'))"},
        {"insert into t_cfg_st_user values ('a', 'secret', 3)",
         "insert into t_cfg_st_user values ('***', '***', ***)"},
        {"insert or replace into t_cfg_st_user(user_passwd) values(123456)",
         "insert or replace into t_cfg_st_user(user_passwd) values(***)"},
        // Comparisons, either way round, lists and qualified names; a quoted
        // name compared with the column is masked as a value.
        {"select 1 from t_cfg_st_user u where u.user_passwd='p1' and user_name='n'",
         "select *** from t_cfg_st_user u where u.user_passwd='***' and user_name='***'"},
        {"select 1 from t where 'p2' = USER_PASSWD", "select *** from t where '***' = USER_PASSWD"},
        {"select 1 from t where user_passwd not in ('a','b') or user_pwd like \"c%\"",
         "select *** from t where user_passwd not in ('***','***') or user_pwd like \"***\""},
        {"update t set login_password=x'ab' || 'cd' where id=1",
         "update t set login_password=***'***' || '***' where id=***"},
        {"select user_passwd from t_cfg_st_user where user_name='admin'",
         "select user_passwd from t_cfg_st_user where user_name='***'"},
        {"update t set note='-- user_passwd=''q''' where user_passwd is not null",
         "update t set note='***' where user_passwd is not null"},
        // Shapes no rule of assignments and comparisons knows.
        {"update t_cfg_st_user set (USER_PASSWD) = ('s1') where USER_ID = 7",
         "update t_cfg_st_user set (USER_PASSWD) = ('***') where USER_ID = ***"},
        {"update t_cfg_st_user set (USER_FULLNAME, USER_PASSWD) = ('x','s2')",
         "update t_cfg_st_user set (USER_FULLNAME, USER_PASSWD) = ('***','***')"},
        {"insert into t_cfg_st_user(USER_NAME, USER_PASSWD) select 'x','s3'",
         "insert into t_cfg_st_user(USER_NAME, USER_PASSWD) select '***','***'"},
        {"insert into \"main\".\"t_cfg_st_user\"(USER_NAME,\"USER_PASSWD\") values('x', 's4')",
         "insert into \"main\".\"t_cfg_st_user\"(USER_NAME,\"USER_PASSWD\") values('***', '***')"},
        {"insert into main . t_cfg_st_user (USER_NAME, USER_PASSWD) values ('x', 987654)",
         "insert into main . t_cfg_st_user (USER_NAME, USER_PASSWD) values ('***', ***)"},
        {"with v(p) as (select 's5') update t_cfg_st_user set USER_PASSWD = (select p from v)",
         "with v(p) as (select '***') update t_cfg_st_user set USER_PASSWD = (select *** from ***)"},
        {"update t_cfg_st_user set USER_PASSWD = case when USER_ID = 1 then 's6' else 's7' end",
         "update t_cfg_st_user set USER_PASSWD = case when USER_ID = *** then '***' else '***' end"},
        {"update t_cfg_st_user set USER_PASSWD = lower(upper('s8')) || 9",
         "update t_cfg_st_user set USER_PASSWD = lower(upper('***')) || ***"},
        // An INSERT without columns may write a password wherever it goes.
        {"insert into t_cfg_st_user select 'x', 's9', 1", "insert into t_cfg_st_user select '***', '***', ***"},
        {"insert into \"main\".\"t_cfg_st_user\" values ('x', 's10')",
         "insert into \"main\".\"t_cfg_st_user\" values ('***', '***')"},
        // SQLite takes a double-quoted word that names no column as a string;
        // names stay where they stand as names.
        {"insert into t_cfg_st_user values (\"bob\", \"pw15\")",
         "insert into t_cfg_st_user values (\"***\", \"***\")"},
        {"update t_cfg_st_user set USER_PASSWD = case when USER_ID = 1 then \"pw16\" else \"x\" end",
         "update t_cfg_st_user set USER_PASSWD = case when USER_ID = *** then \"***\" else \"***\" end"},
        {"update \"main\".\"t_cfg_st_user\" set \"USER_FULLNAME\" = \"Li\", USER_PASSWD = 'x' "
         "where \"USER_NAME\" = \"li\"",
         "update \"main\".\"t_cfg_st_user\" set \"USER_FULLNAME\" = \"***\", USER_PASSWD = '***' "
         "where \"***\" = \"***\""},
        {"insert into \"t_cfg_st_user\" (\"USER_NAME\", USER_PASSWD) select \"wu\", \"pw17\" as \"p\"",
         "insert into \"t_cfg_st_user\" (\"USER_NAME\", USER_PASSWD) select \"***\", \"***\" as \"p\""},
        // A double-quoted word left of a comparison with a password column
        // is a value, whatever stands around the column; a bracketed one
        // keeps its brackets.
        {"select 1 from t where \"pw22\" in (user_passwd)", "select *** from t where \"***\" in (user_passwd)"},
        {"select 1 from t where \"pw23\" not in ('a', user_passwd) and \"USER_NAME\" = 'b'",
         "select *** from t where \"***\" not in ('***', user_passwd) and \"***\" = '***'"},
        {"select 1 from t where \"pw24\" is not (user_passwd)", "select *** from t where \"***\" is not (user_passwd)"},
        {"select 1 from t where \"pw25\" = lower(user_passwd)", "select *** from t where \"***\" = lower(user_passwd)"},
        {"select 1 from t where user_passwd = [pw26] or [pw27] = user_passwd",
         "select *** from t where user_passwd = [***] or [***] = user_passwd"},
        {"select 1 from t where \"pw28\" is distinct from user_passwd",
         "select *** from t where \"***\" is distinct from user_passwd"},
        {"select 1 from t where user_passwd is not distinct from \"pw29\"",
         "select *** from t where user_passwd is not distinct from \"***\""},
        {"select 1 from t where [pw30] is distinct from user_passwd or user_passwd is not distinct from [pw31]",
         "select *** from t where [***] is distinct from user_passwd or user_passwd is not distinct from [***]"},
        // In a statement that names a password column, a double-quoted word
        // compared with anything may be a string: only where it can be
        // nothing but a name (qualified, a table, an alias, a column
        // assigned) does it stay.
        {"select 1 from t where \"pw32\" = 'x' and user_passwd is not null",
         "select *** from t where \"***\" = '***' and user_passwd is not null"},
        {"update \"t_cfg_st_user\" set \"USER_FULLNAME\" = 'a', (\"USER_MAIL\", x) = ('b', 1), USER_PASSWD = 'c' "
         "where \"t_cfg_st_user\".\"USER_ID\" = 1",
         "update \"t_cfg_st_user\" set \"USER_FULLNAME\" = '***', (\"USER_MAIL\", x) = ('***', ***), USER_PASSWD = '***' "
         "where \"t_cfg_st_user\".\"USER_ID\" = ***"},
        // A double-quoted value whose text looks like a password column's
        // name is still a value (SQLite takes it for a string where no
        // column has that name); a quoted name stays where it can only be a
        // name.
        {"update t_cfg_st_user set USER_FULLNAME = 'a' where USER_NAME = \"Pwd1\" and USER_PASSWD is not null",
         "update t_cfg_st_user set USER_FULLNAME = '***' where USER_NAME = \"***\" and USER_PASSWD is not null"},
        {"select 1 from t where \"x_pwd_y\" = user_name or user_passwd is null",
         "select *** from t where \"***\" = user_name or user_passwd is null"},
        {"select 1 from t where user_passwd = \"PWD\" or \"pwd\" like user_name",
         "select *** from t where user_passwd = \"***\" or \"***\" like user_name"},
        {"update t_cfg_st_user set user_passwd = \"my_Pwd\" where \"PassWord9\" in (user_name)",
         "update t_cfg_st_user set user_passwd = \"***\" where \"***\" in (user_name)"},
        {"insert into t_cfg_st_user values (\"bob\", \"x_pwd_y\")",
         "insert into t_cfg_st_user values (\"***\", \"***\")"},
        {"update \"t_cfg_st_user\" set \"USER_PASSWD\" = 'x' where \"t_cfg_st_user\".\"USER_PWD\" = 'y'",
         "update \"t_cfg_st_user\" set \"USER_PASSWD\" = '***' where \"t_cfg_st_user\".\"USER_PWD\" = '***'"},
        // Comments may hold what was typed too.
        {"update t_cfg_st_user set USER_PASSWD = 'x' /* was pw18 */ where USER_ID = 1 -- pw19\nand 2=2",
         "update t_cfg_st_user set USER_PASSWD = '***' /* *** */ where USER_ID = *** -- ***\nand ***=***"},
        {"insert into t_cfg_st_user values ('a', 'b') -- pw20",
         "insert into t_cfg_st_user values ('***', '***') -- ***"},
        {"update t_cfg_st_user set USER_PASSWD = 'x' /* unterminated pw21",
         "update t_cfg_st_user set USER_PASSWD = '***' /* ***"},
        // Nothing to hide: bind variables, statements that name no password
        // column, text that only holds the column's name.
        {"update t_cfg_st_user set user_passwd=:stPass<char[64]> where user_name=?",
         "update t_cfg_st_user set user_passwd=:stPass<char[64]> where user_name=?"},
        {"insert into t_bug(BG_BUG_ID,BG_DESC) values(5,'user_passwd=''x''')",
         "insert into t_bug(BG_BUG_ID,BG_DESC) values(5,'user_passwd=''x''')"},
        {"update t_cfg_st_user set USER_FULLNAME = 'Li' where USER_ID = 3",
         "update t_cfg_st_user set USER_FULLNAME = 'Li' where USER_ID = 3"},
        {"update t_bug set BG_DESC = \"x\" /* note */ where BG_BUG_ID = 3 -- why",
         "update t_bug set BG_DESC = \"x\" /* note */ where BG_BUG_ID = 3 -- why"},
        // Broken text still hides what follows the column.
        {"update t_cfg_st_user set user_passwd='abc where user_name='x'",
         "update t_cfg_st_user set user_passwd='***'***'***'"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSqlSecrets(c.sql), c.masked) << c.sql;
}

TEST(LogMaskTest, EveryComparisonWithAPasswordColumnHidesItsValue) {
    // Each operator, each way round, with a double-quoted word (a string to
    // SQLite when it names no column) or a bracketed one; and a
    // double-quoted word compared with a literal beside a password column.
    const char* const operators[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">=", "is", "is not",
                                     "is distinct from", "is not distinct from", "like", "not like",
                                     "glob", "not glob", "match", "regexp", "in", "not in"};
    int n = 0;
    for (const std::string op : operators) {
        // "in" takes a list.
        const bool list = op == "in" || op == "not in";
        const auto operand = [list](const std::string& text) { return list ? "(" + text + ")" : text; };
        for (const char* quote : {"\"\"", "[]"}) {
            const std::string secret = "pw" + std::to_string(100 + n++);
            const std::string word = quote[0] + secret + quote[1];
            std::vector<std::string> statements = {
                "select 1 from t where " + word + " " + op + " " + operand("user_passwd"),
                "select 1 from t where user_passwd " + op + " " + operand(word)};
            if (quote[0] == '"') {
                statements.push_back("select 1 from t where " + word + " " + op + " " + operand("'x'") +
                                     " and user_passwd is not null");
                statements.push_back("update t set user_pwd = 'y' where " + word + " " + op + " " + operand("2"));
            }
            for (const std::string& sql : statements) {
                EXPECT_EQ(MaskSqlSecrets(sql).find(secret), std::string::npos) << sql << "\n" << MaskSqlSecrets(sql);
                const std::vector<std::string> secrets = FindSqlSecrets(sql);
                EXPECT_NE(std::find(secrets.begin(), secrets.end(), secret), secrets.end()) << sql;
            }
        }
    }
}

TEST(LogMaskTest, ClientTextIsEscapedAndCut) {
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"t_bug", "t_bug"},
        {"x\naccount=admin,password=***\nLumeno stopping", "x\\naccount=admin,password=***\\nLumeno stopping"},
        {"a\rb\tc\x1b[2Jd\x7f", "a\\rb\\tc\\x1b[2Jd\\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"缺陷", "缺陷"},
        {std::string(kClientTextLogLimit, 'n'), std::string(kClientTextLogLimit, 'n')},
        {std::string(2 * 1024 * 1024, 'n'), std::string(kClientTextLogLimit, 'n') + "... (2097152 bytes)"},
        // A character across the limit is left out whole.
        {std::string(kClientTextLogLimit - 1, 'n') + "缺",
         std::string(kClientTextLogLimit - 1, 'n') + "... (4098 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClientTextForLog(c.text), c.logged) << c.text.substr(0, 40);
    EXPECT_EQ(SqlForLog("update t set USER_PASSWD='x\ny'\nwhere 1=1"),
              "update t set USER_PASSWD='***'\\nwhere ***=***");
}

TEST(LogMaskTest, ErrorTextsLoseTheSecretsOfTheirSql) {
    const std::string sql = "update t_cfg_st_user set user_passwd='it''s' where user_name=zz'";
    const std::vector<std::string> secrets = FindSqlSecrets(sql);
    ASSERT_EQ(secrets.size(), 1u);
    EXPECT_EQ(secrets[0], "it's");
    EXPECT_EQ(MaskSecretsOf("near \"it's\": syntax error (it's)", sql),
              "near \"***\": syntax error (***)");
    EXPECT_EQ(MaskSecretsOf("no such column: zz", sql), "no such column: zz");
    EXPECT_EQ(MaskSecretsOf("anything", "select 1"), "anything");
}

TEST(LogMaskTest, PasswordColumnNames) {
    for (const char* name : {"USER_PASSWD", "t.user_passwd", "password", "LoginPwd", "PASSWORD_HASH"})
        EXPECT_TRUE(IsPasswordColumn(name)) << name;
    for (const char* name : {"USER_NAME", "BG_PASS_COUNT", "passed", "t.pw"})
        EXPECT_FALSE(IsPasswordColumn(name)) << name;
}

}  // namespace
