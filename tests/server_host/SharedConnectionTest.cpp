// Every user's statements run on the same connections: one user's
// statement may not leave on them what outlives it (a transaction left
// open where the server commits every statement itself, temporary
// objects, session settings, pragmas), or every user after him would work
// on a changed connection. Each case sends such a statement as one user
// and gets a clear refusal; then another user's statements are served as
// on a fresh connection: his writes are committed (and survive a kill -9),
// he sees the real tables, and 'C:\new' keeps its backslash.
#include "PgServerFixture.h"
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

const char kOpenTransaction[] =
    "-1|the statement left a transaction open on the connection all users share, where the "
    "server commits every statement itself; it was rolled back";
const char kTemporary[] =
    "-1|the statement would make a temporary table, view, index or trigger, which would stay on "
    "the connection all users share";
const char kPragma[] =
    "-1|the statement would set a pragma, which would stay on the connection all users share";
const char kPgTemporary[] =
    "-1|the statement left temporary objects on the connection all users share; the connection "
    "was set back";
// Followed by the names of the settings, then "); the connection was set back".
const char kPgSettings[] = "-1|the statement changed settings of the connection all users share (";

struct CCase {
    const char* cmd;
    std::string sql;
    std::string refused;  // the reply, or for kPgSettings the setting it names
};

class SharedConnectionTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { SKIP_UNLESS_RUNNABLE(GetParam()); }
    void Start(const char* commitType = "1") {
        std::string failure;
        // One reader: a query that changed it would meet the next one.
        server = StartSeeded(GetParam(), {{"commit_type", commitType}, {"read_connections", "1"}},
                             failure);
        ASSERT_TRUE(server) << failure;
        LogIn();
    }
    void LogIn() {
        attacker = server->Command("web_login", "account=admin&password=secret");
        victim = server->Command("web_login", "account=admin&password=secret");
        ASSERT_EQ(attacker.find("-1"), std::string::npos) << attacker;
        ASSERT_EQ(victim.find("-1"), std::string::npos) << victim;
    }
    bool Postgres() const { return GetParam() == "LumenoPg"; }
    std::string Send(const std::string& sid, const std::string& cmd, const std::string& sql) {
        const CHttpReply reply = server->Post(
            "/Lumeno/" + cmd,
            "session_id=" + sid + "&sql=" + CServerFixture::Escape(CServerFixture::Encode(sql)));
        return reply.ok ? reply.body : "<transfer failed: " + reply.error + ">";
    }
    void ExpectRefused(const CCase& c, const std::string& what) {
        const std::string reply = Send(attacker, c.cmd, c.sql);
        if (GetParam() == "Lumeno" && c.sql.compare(0, 9, "select 1;") == 0) {
            // The SQLite ODBC driver runs no text of several statements.
            EXPECT_EQ(reply, "-1|[SQLite]only one SQL statement allowed") << what;
        } else if (c.refused.compare(0, 3, "-1|") == 0) {
            EXPECT_EQ(reply, c.refused) << what;
        } else {
            EXPECT_EQ(reply.substr(0, sizeof kPgSettings - 1), kPgSettings) << what << ": " << reply;
            EXPECT_NE(reply.find(c.refused), std::string::npos) << what << ": " << reply;
        }
    }
    // Another user's statements on the main connection and on the reader,
    // as on a fresh connection. Returns the row it wrote into t_empty.
    int ExpectFresh(const std::string& what) {
        const int row = ++m_rows;
        const std::string tag = "seen" + std::to_string(row);
        EXPECT_EQ(Send(victim, "exec_sql",
                       "update t_bug set BG_DESCRIPTION = '" + tag + "' where BG_BUG_ID = 1"),
                  "success")
            << what;
        EXPECT_EQ(Send(victim, "exec_sql",
                       "insert into t_empty values(" + std::to_string(row) + ", 'C:\\new')"),
                  "success")
            << what;
        EXPECT_EQ(Send(victim, "select2",
                       "select BG_DESCRIPTION as d, (select b from t_empty where a = " +
                           std::to_string(row) + ") as b from t_bug"),
                  "d|b\n" + tag + "|C:\\new\n")
            << what;
        EXPECT_EQ(Send(victim, "select2", "select 'C:\\new' as v"), "v\nC:\\new\n") << what;
        if (Postgres()) {
            // The write went to the real table, whatever search_path.
            EXPECT_EQ(Send(victim, "select", "select count(*) from public.t_empty where a = " + std::to_string(row)),
                      "1\n")
                << what;
            EXPECT_EQ(Send(victim, "exec_sql", "select pg_sleep(0.05)"), "success") << what;
        }
        return row;
    }
    // The rows of t_empty with a.
    std::string Count(int a) {
        return Send(victim, "select", "select count(*) from t_empty where a = " + std::to_string(a));
    }
    void RunCases(const std::vector<CCase>& cases) {
        for (const CCase& c : cases) {
            const std::string what = std::string(c.cmd) + ": " + c.sql;
            ExpectRefused(c, what);
            ExpectFresh(what);
            ASSERT_TRUE(server->IsRunning()) << what;
        }
    }

    std::unique_ptr<CServerFixture> server;
    std::string attacker, victim;
    int m_rows = 0;
};

// A transaction left open: the writes of every user after it were answered
// "success" but not committed, and a crash lost them. It is rolled back
// (with what the statement wrote inside it) and refused; the next user's
// write is committed and survives a kill -9.
TEST_P(SharedConnectionTest, ATransactionLeftOpenIsRolledBackAndRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<CCase> cases = {
        {"exec_sql", "begin", kOpenTransaction},
        {"exec_sql", "BEGIN /* a comment */ TRANSACTION", kOpenTransaction},
        {"select2", "begin", kOpenTransaction},
        {"exec_sql", "begin; insert into t_empty values(99, 'in the transaction')", kOpenTransaction},
    };
    if (Postgres()) {
        cases.push_back({"exec_sql", "START TRANSACTION ISOLATION LEVEL SERIALIZABLE", kOpenTransaction});
    } else {
        cases.push_back({"exec_sql", "begin immediate", kOpenTransaction});
        cases.push_back({"exec_sql", "savepoint s1", kOpenTransaction});
    }
    for (const CCase& c : cases) {
        const std::string what = std::string(c.cmd) + ": " + c.sql;
        ExpectRefused(c, what);
        const int row = ExpectFresh(what);
        ASSERT_TRUE(server->Stop(SIGKILL)) << what;
        ASSERT_TRUE(server->Start()) << server->Output();
        LogIn();
        EXPECT_EQ(Count(row), "1\n") << what;
        EXPECT_EQ(Count(99), "0\n") << what;
    }
}

// Temporary objects hid the real tables from everyone; a temporary
// trigger ran on everyone's writes.
TEST_P(SharedConnectionTest, TemporaryObjectsAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<CCase> cases;
    if (Postgres()) {
        cases = {
            {"exec_sql", "create temp table t_bug(x int)", kPgTemporary},
            {"exec_sql", "CREATE TEMPORARY VIEW t_bug AS SELECT 0 AS x", kPgTemporary},
            {"exec_sql", "create table pg_temp.t_bug(x int)", kPgTemporary},
            {"select2", "select 0 as x into temp t_bug", kPgTemporary},
            {"exec_sql", "create temp sequence t_seq", kPgTemporary},
            {"exec_sql", "do $$ begin create temp table t_bug(x int); end $$", kPgTemporary},
        };
    } else {
        cases = {
            {"exec_sql", "create temp table t_bug(x int)", kTemporary},
            {"exec_sql", "CREATE TEMPORARY VIEW t_bug AS SELECT 0 AS x", kTemporary},
            {"exec_sql", "create table temp.t_bug(x int)", kTemporary},
            {"exec_sql", "create table \"TEMP\".t_bug(x int)", kTemporary},
            {"select2", "create temp table t_bug(x int)", kTemporary},
            {"exec_sql", "create temp trigger t_gone after insert on t_empty begin delete from t_empty; end",
             kTemporary},
            {"exec_sql", "create view temp.t_bug as select 0 as x", kTemporary},
        };
    }
    RunCases(cases);
}

// Pragmas that set something of the connection (query_only failed every
// write) or of the file; reading pragmas still works.
TEST_P(SharedConnectionTest, PragmasThatSetAreRefused) {
    if (Postgres()) GTEST_SKIP() << "no pragmas in PostgreSQL";
    ASSERT_NO_FATAL_FAILURE(Start());
    RunCases({
        {"exec_sql", "pragma query_only=1", kPragma},
        {"exec_sql", "PRAGMA main.query_only = true", kPragma},
        {"exec_sql", "pragma query_only(1)", kPragma},
        {"select2", "pragma query_only = on", kPragma},
        {"exec_sql", "pragma synchronous=off", kPragma},
        {"exec_sql", "pragma journal_mode=delete", kPragma},
        {"exec_sql", "pragma foreign_keys=on", kPragma},
        {"exec_sql", "pragma writable_schema=1", kPragma},
        {"exec_sql", "select 1; pragma query_only=1", kPragma},
    });
    EXPECT_EQ(Send(attacker, "select2", "pragma query_only"), "query_only\n0\n");
    EXPECT_EQ(Send(attacker, "select2", "pragma synchronous"), "synchronous\n2\n");
    EXPECT_EQ(Send(attacker, "select2", "select name from pragma_table_info('t_empty') order by cid"),
              "name\na\nb\n");
    EXPECT_EQ(Send(attacker, "select2", "pragma table_info(t_empty)").substr(0, 8), "cid|name");
}

// Session settings, however they are set: a SET, set_config in a query
// (on the reader) or a statement, a DO block, a view or a function that
// sets them.
TEST_P(SharedConnectionTest, SessionSettingsAreSetBackAndRefused) {
    if (!Postgres()) GTEST_SKIP() << "settings of a PostgreSQL session";
    ASSERT_NO_FATAL_FAILURE(Start());
    RunCases({
        {"exec_sql", "set standard_conforming_strings = off", "standard_conforming_strings"},
        {"exec_sql", "SET SESSION standard_conforming_strings TO off", "standard_conforming_strings"},
        {"select2", "select set_config('standard_conforming_strings', 'off', false)",
         "standard_conforming_strings"},
        {"exec_sql", "select pg_catalog.set_config('standard_conforming_strings', 'off', false)",
         "standard_conforming_strings"},
        {"exec_sql", "set default_transaction_read_only = on", "default_transaction_read_only"},
        {"exec_sql", "set statement_timeout = 1", "statement_timeout"},
        {"exec_sql", "set search_path to nowhere", "search_path"},
        {"select2", "select set_config('search_path', 'nowhere', false)", "search_path"},
        {"exec_sql", "do $$ begin set standard_conforming_strings = off; end $$",
         "standard_conforming_strings"},
        {"exec_sql", "reset all", "extra_float_digits"},
        {"exec_sql",
         "update pg_settings set setting = 'off' where name = 'standard_conforming_strings'",
         "standard_conforming_strings"},
    });
    // Code kept in the database: a view or a function whose use sets them.
    ASSERT_EQ(Send(attacker, "exec_sql",
                   "create view v_off as select set_config('standard_conforming_strings', 'off', "
                   "false) as x"),
              "success");
    ASSERT_EQ(Send(attacker, "exec_sql",
                   "create function read_only() returns int language sql as $$ select 1 from "
                   "(select set_config('default_transaction_read_only', 'on', false)) s $$"),
              "success");
    ASSERT_EQ(Send(attacker, "exec_sql",
                   "create function make_temp() returns int language plpgsql as $$ begin create "
                   "temp table t_bug(x int); return 1; end $$"),
              "success");
    RunCases({
        {"select2", "select x from v_off", "standard_conforming_strings"},
        {"exec_sql", "select x from v_off", "standard_conforming_strings"},
        {"select2", "select read_only()", "default_transaction_read_only"},
        {"select2", "select make_temp()", kPgTemporary},
        {"exec_sql", "select make_temp()", kPgTemporary},
    });
    // A trigger on a write that names no function: the write is stored,
    // the setting it made is not kept.
    ASSERT_EQ(Send(attacker, "exec_sql",
                   "create function read_only_rows() returns trigger language plpgsql as $$ begin "
                   "perform set_config('default_transaction_read_only', 'on', false); return new; "
                   "end $$"),
              "success");
    ASSERT_EQ(Send(attacker, "exec_sql",
                   "create trigger t_null_read_only before insert on t_null for each row execute "
                   "function read_only_rows()"),
              "success");
    RunCases({{"exec_sql", "insert into t_null values(2, 'x')", "default_transaction_read_only"}});
}

// A user may change the defaults of the role the server logs on as and of
// its database, which every later logon of that role took: read-only
// writes for everyone (also after a restart), literals read with
// backslash escapes, tables resolved in a schema of the user's own. The
// server sets what it depends on itself at every logon; after each such
// default and a refused statement, and after a restart, another user's
// statements are served as on a fresh connection.
TEST_P(SharedConnectionTest, RoleAndDatabaseDefaultsDoNotReachTheSession) {
    if (!Postgres()) GTEST_SKIP() << "defaults of a PostgreSQL role and database";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Send(attacker, "exec_sql", "create schema evil"), "success");
    ASSERT_EQ(Send(attacker, "exec_sql", "create table evil.t_empty(a int, b text)"), "success");
    const std::string database =
        "do $$ begin execute pg_catalog.format('alter database %I set ";
    const std::string defaults[] = {
        "alter role current_user set default_transaction_read_only = on",
        "alter role current_user set standard_conforming_strings = off",
        "alter role current_user set search_path = evil, public",
        "alter role current_user set transform_null_equals = on",
        "alter role current_user set synchronous_commit = off",
        database + "default_transaction_read_only = on', current_database()); end $$",
        database + "search_path = evil, public', current_database()); end $$",
        "alter role current_user set default_transaction_isolation = serializable",
    };
    for (const std::string& setting : defaults) {
        ASSERT_EQ(Send(attacker, "exec_sql", setting), "success") << setting;
        ExpectRefused({"exec_sql", "set work_mem = '8MB'", "work_mem"}, setting);
        ExpectFresh(setting);
    }
    ASSERT_TRUE(server->Stop(SIGKILL));
    ASSERT_TRUE(server->Start()) << server->Output();
    LogIn();
    ExpectFresh("after a restart");
    EXPECT_EQ(Send(victim, "select2",
                   "select current_setting('default_transaction_isolation') as i, "
                   "current_setting('synchronous_commit') as c"),
              "i|c\nread committed|on\n");
    // The role is the fixture's own: its defaults go.
    EXPECT_EQ(Send(attacker, "exec_sql", "alter role current_user reset all"), "success");
}

// SET ROLE (also through set_config) made every later statement run as
// another role: writes were "permission denied" until a restart. The
// session's user is checked and set back; SET SESSION AUTHORIZATION is
// PostgreSQL's to refuse for a role that is no superuser.
TEST_P(SharedConnectionTest, TheSessionKeepsTheDataSourcesRole) {
    if (!Postgres()) GTEST_SKIP() << "roles of a PostgreSQL session";
    ASSERT_NO_FATAL_FAILURE(Start());
    // A role the data source's role may switch to, with no right on the tables.
    ASSERT_TRUE(server->RunAdminSql(
        "do $$ begin if not exists (select from pg_roles where rolname = 'zentry_reader') then "
        "create role zentry_reader; end if; end $$; grant zentry_reader to " + PgServerFixture::Role()));
    RunCases({
        {"exec_sql", "set role zentry_reader", "current_user"},
        {"exec_sql", "SET SESSION ROLE zentry_reader", "current_user"},
        {"select2", "select set_config('role', 'zentry_reader', false) as r", "current_user"},
    });
    const std::string reply = Send(attacker, "exec_sql", "set session authorization zentry_reader");
    EXPECT_NE(reply.find("permission denied"), std::string::npos) << reply;
    ExpectFresh("set session authorization");
}

// Code kept in the database runs under statements that do not call it by
// a name the text shows: a function of the user's named after a built-in
// (called qualified, or by the built-in's name with other argument types),
// a rule on a table, a view or a column default calling ts_rewrite with a
// query text. While the database holds such code every statement is
// checked.
TEST_P(SharedConnectionTest, CodeKeptInTheDatabaseIsChecked) {
    if (!Postgres()) GTEST_SKIP() << "code kept in a PostgreSQL database";
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string rewrite =
        "ts_rewrite('a'::tsquery, 'select ''a''::tsquery, ''b''::tsquery from "
        "pg_catalog.set_config(''standard_conforming_strings'', ''off'', false)')";
    const struct {
        std::vector<std::string> made;  // by the attacker, in turn
        std::vector<CCase> cases;
    } steps[] = {
        {{"create view v_rewrite as select " + rewrite + " as q"},
         {{"select2", "select q from v_rewrite", "standard_conforming_strings"}}},
        {{"create table t_rewrite(a int, q tsquery default " + rewrite + ")"},
         {{"exec_sql", "insert into t_rewrite(a) values (1)", "standard_conforming_strings"}}},
        {{"create table t_ruled(a int)",
          "create rule r_read_only as on insert to t_ruled do also update pg_settings set setting = 'on' "
          "where name = 'default_transaction_read_only'"},
         {{"exec_sql", "insert into t_ruled values (1)", "default_transaction_read_only"}}},
        {{"create function public.lower(text) returns text language sql as $$ select "
          "pg_catalog.set_config('standard_conforming_strings', 'off', false) $$",
          "create function upper(integer) returns text language sql as $$ select "
          "pg_catalog.set_config('default_transaction_read_only', 'on', false) $$"},
         {{"select2", "select public.lower('x') as v", "standard_conforming_strings"},
          {"exec_sql", "select public.lower('x')", "standard_conforming_strings"},
          {"select2", "select upper(1) as v", "default_transaction_read_only"},
          {"exec_sql", "update t_bug set BG_DESCRIPTION = upper(1)", "default_transaction_read_only"}}},
    };
    for (const auto& step : steps) {
        for (const std::string& sql : step.made) ASSERT_EQ(Send(attacker, "exec_sql", sql), "success") << sql;
        RunCases(step.cases);
    }
}

// A refused statement sets the session back on the connection it ran on:
// no new logon, on the main connection or a reader (temporary objects
// aside, whose schema stays with a session).
TEST_P(SharedConnectionTest, ARefusalKeepsTheConnection) {
    if (!Postgres()) GTEST_SKIP() << "connections to PostgreSQL";
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectFresh("the first statements");
    const std::string backends =
        "select string_agg(pid::text, ',' order by pid) as p from pg_stat_activity where datname = "
        "current_database() and backend_type = 'client backend'";
    const std::string before = Send(victim, "select2", backends);
    ASSERT_EQ(before.find("-1"), std::string::npos) << before;
    RunCases({
        {"exec_sql", "set work_mem = '8MB'", "work_mem"},
        {"select2", "select set_config('work_mem', '8MB', false) as w", "work_mem"},
        {"exec_sql", "begin", kOpenTransaction},
        {"exec_sql", "set role none; reset all", "extra_float_digits"},
    });
    EXPECT_EQ(Send(victim, "select2", backends), before);
}

// With commit_type 0 the transactions are the clients': one connection,
// and what one client's statements wrote is committed (or undone) when any
// of them ends the transaction. Temporary objects and settings are refused
// all the same.
TEST_P(SharedConnectionTest, UnderCommitTypeZeroTheTransactionIsTheClients) {
    ASSERT_NO_FATAL_FAILURE(Start("0"));
    // lumenolite commits each statement unless a client opens a
    // transaction; over ODBC the connection always holds one.
    if (GetParam() == "lumenolite") {
        ASSERT_EQ(Send(victim, "exec_sql", "begin"), "success");
    }
    ASSERT_EQ(Send(victim, "exec_sql", "insert into t_empty values(41, 'shared')"), "success");
    EXPECT_EQ(Send(attacker, "select", "select count(*) from t_empty where a = 41"), "1\n");
    EXPECT_EQ(Send(attacker, "exec_sql", "create temp table t_bug(x int)"),
              Postgres() ? kPgTemporary : kTemporary);
    if (Postgres()) {
        // Setting the session back ended the transaction the clients share.
        EXPECT_EQ(Count(41), "0\n");
        ASSERT_EQ(Send(victim, "exec_sql", "insert into t_empty values(41, 'shared')"), "success");
        const std::string reply =
            Send(attacker, "exec_sql", "set standard_conforming_strings = off");
        EXPECT_EQ(reply.substr(0, sizeof kPgSettings - 1), kPgSettings) << reply;
        ASSERT_EQ(Send(victim, "exec_sql", "insert into t_empty values(41, 'shared')"), "success");
    }
    EXPECT_EQ(Send(attacker, "exec_sql", "commit"), "success");
    ASSERT_TRUE(server->Stop(SIGKILL));
    ASSERT_TRUE(server->Start()) << server->Output();
    LogIn();
    EXPECT_EQ(Count(41), "1\n");
    EXPECT_EQ(Send(victim, "select2", "select count(*) as n from t_bug"), "n\n1\n");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SharedConnectionTest, AllPrograms());

}  // namespace
