// The SQL text helpers that route a query to a reader connection and put a
// row cap into PostgreSQL's text: which texts are plain queries, where the
// LIMIT goes, the texts that must stay as they are, and texts that hold no
// statement at all.
#include "QueryShape.h"

#include <gtest/gtest.h>

namespace {

// A plain query is one SELECT statement with no INTO at its own level. An INTO inside a
// parenthesised subquery, a trailing semicolon and a semicolon inside a literal all leave it
// plain. Texts that open with WITH or "(" are not plain. FirstWord skips blanks and comments,
// lower-cases the word, and gives "" when the text starts with no letter.
TEST(QueryShapeTest, PlainQueriesOnly) {
    struct Case {
        const char* sql;
        bool plain;
        const char* firstWord;
    } cases[] = {
        {"select * from t_bug", true, "select"},
        {"  -- list\n SELECT a FROM t /* x */", true, "select"},
        {"select a from t union select b from u order by 1", true, "select"},
        {"select count(*) from (select x into y from z) q", true, "select"},
        {"select a from t;", true, "select"},
        {"select 'a; b' from t", true, "select"},
        {"select a into t2 from t", false, "select"},
        {"select 1; delete from t", false, "select"},
        {"insert into t values (1)", false, "insert"},
        {"with c as (select 1) select * from c", false, "with"},
        {"(select 1)", false, ""},
        {"", false, ""},
        {"pragma journal_mode", false, "pragma"},
        {"UPDATE t SET a=1", false, "update"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, IsPlainQuery(c.sql)) << c.sql;
        EXPECT_EQ(c.firstWord, FirstWord(c.sql)) << c.sql;
    }
}

// The cap is appended on its own line, so a trailing "--" comment cannot swallow it, and it goes
// before a final semicolon. A LIMIT, OFFSET or FETCH at the outer level, an INTO, or a second
// statement leaves the text unchanged. A "limit" inside a subquery or a literal does not count.
TEST(QueryShapeTest, RowLimitGoesBehindTheLastClause) {
    struct Case {
        const char* sql;
        const char* limited;  // null: left as it is
    } cases[] = {
        {"select a from t order by a", "select a from t order by a\nLIMIT 100"},
        {"select a from t -- ends in a comment", "select a from t -- ends in a comment\nLIMIT 100"},
        {"select a from t;", "select a from t\nLIMIT 100;"},
        {"select a from t union select b from u", "select a from t union select b from u\nLIMIT 100"},
        {"select a from t for update", "select a from t for update\nLIMIT 100"},
        {"select a from (select b from u limit 5) q", "select a from (select b from u limit 5) q\nLIMIT 100"},
        {"select 'limit' from t", "select 'limit' from t\nLIMIT 100"},
        {"select a from t limit 5", nullptr},
        {"select a from t offset 5", nullptr},
        {"select a from t fetch first 5 rows only", nullptr},
        {"select a into b from t", nullptr},
        {"delete from t", nullptr},
        {"select 1; select 2", nullptr},
    };
    for (const Case& c : cases) {
        // Presetting out shows that a false return leaves it untouched.
        std::string out = "untouched";
        EXPECT_EQ(c.limited != nullptr, AppendRowLimit(c.sql, 100, out)) << c.sql;
        EXPECT_EQ(c.limited ? c.limited : "untouched", out) << c.sql;
    }
}

// A text holds a statement once anything is left besides whitespace, comments and semicolons. An
// unclosed comment runs to the end, and even a lone "(" counts.
TEST(QueryShapeTest, BlanksCommentsAndSemicolonsHoldNoStatement) {
    const struct {
        const char* sql;
        bool holds;
    } cases[] = {
        {"", false},
        {" \t\r\n", false},
        {"-- select 1", false},
        {"/* select 1 */ ;", false},
        {"/* unclosed select 1", false},
        {";;", false},
        {"-- x\nselect 1", true},
        {"'--'", true},
        {"\"x\"", true},
        {"(", true},
        {"vacuum", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.holds, HoldsStatement(c.sql)) << c.sql;
}

}  // namespace
