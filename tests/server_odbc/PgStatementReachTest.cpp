// Which statement texts may change the PostgreSQL session they run in, and
// so are followed by a check of it: every way to a setting, a temporary
// object or an open transaction that a text can hold, under PostgreSQL's
// own reading of quotes and comments; the statements the client sends
// every day are not.
#include "PgStatementReach.h"

#include <gtest/gtest.h>

namespace {

TEST(PgStatementReachTest, EveryWayToTheSessionIsChecked) {
    const char* const texts[] = {
        "set standard_conforming_strings = off",
        "  /* a comment */ SET SESSION statement_timeout TO 1",
        "reset all",
        "begin",
        "start transaction",
        "savepoint s",
        "do $$ begin perform 1; end $$",
        "call p()",
        "prepare p as select 1",
        "execute p",
        "create temp table t(x int)",
        "select set_config('search_path', 'x', false)",
        "select pg_catalog.set_config('search_path', 'x', false)",
        "select \"set_config\"('search_path', 'x', false)",
        "select U&\"\\0073et_config\"('search_path', 'x', false)",
        "SELECT Set_Config('search_path', 'x', false)",
        "select query_to_xml('select 1', true, false, '')",
        "select my_function()",
        // A qualified call may name a function of the database's own.
        "select public.lower('x')",
        "select \"public\" . upper(name) from t",
        "select 1 as x into temp t",
        "select 1 into t",
        "with c(x) as (select 1) select x from c",
        "insert into t select set_config('a', 'b', false)",
        "insert into t(a) values (f(1))",
        "update t set a = nextval('s')",
        "delete from t where a = f()",
        "select 1; set x = 1",
        "select 1;; select 2",
        "select {fn ucase('x')}",
        "{call p}",
        "update pg_settings set setting = 'x' where name = 'search_path'",
        "update pg_catalog.\"pg_settings\" set setting = 'x' where name = 'search_path'",
        "update U&\"pg\\005fsettings\" set setting = 'x' where name = 'search_path'",
        // Quotes and comments as PostgreSQL reads them.
        "select 'a\\', set_config('a', 'b', false) --'",
        "select E'\\'', set_config('a', 'b', false) --'",
        "select $q$ $q$, set_config('a', 'b', false)",
        "select /* */ */ set_config('a', 'b', false)",
        "select /* unclosed",
        "select 'unclosed",
        "select a$$b(1)",
    };
    for (const char* text : texts) EXPECT_TRUE(MayChangePgSession(text)) << text;
}

TEST(PgStatementReachTest, PlainStatementsAreNotChecked) {
    const char* const texts[] = {
        "select BG_BUG_ID, BG_SUMMARY from t_bug where BG_BUG_ID = 5",
        "select * from t_bug where prj_name='p' and  1 = 1 order by BG_BUG_ID \nLIMIT 300",
        "select count(*) from t_group where group_name='x' ",
        "select USER_FIELD_RIGHT from t_group where group_name in('a','b') ",
        "select upper(name), max(a) from t where x in (select y from u) group by 1",
        "insert into t_prj(prj_name) values('a')",
        "insert into  t_cfg_param (PARAMETER_NAME,PARAMETER_TYPE_ID) values('1','2')",
        "insert into public.\"T\" as t (a) values (1)",
        "update t_bug set BG_SUMMARY = 'set_config(x)' where BG_BUG_ID = 1;",
        "update t set (a, b) = (1, 2) where c = 3",
        "delete from t_bug_status where BG_BUG_ID in (1,2)",
        "select 'a; set x = 1' as v, $$ f() $$ as w",
        "select /* f( /* nested */ set_config( */ 1",
        "select cast(a as varchar(20)) from t",
        "values (1), (2)",
        "table t_bug",
    };
    for (const char* text : texts) EXPECT_FALSE(MayChangePgSession(text)) << text;
}

}  // namespace
