#include "OperatorRuns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The runs cost what PostgreSQL's lexer reads of them: taken apart one
// token at a time in statement text and at nested comment starts, read
// once inside literals, quoted names, dollar quotes and the rest of a
// comment. Quotes are read with standard_conforming_strings on.
TEST(OperatorRunBoundTest, RunsCostWhatTheLexerReadsOfThem) {
    const std::string dashes = Repeat(Repeat("-", 80) + "\n", 626);
    const std::string table = Repeat("+" + Repeat("-", 38) + "+" + Repeat("-", 38) + "+\n| a | b |\n", 350);
    const struct {
        std::string sql;
        bool within;
    } cases[] = {
        {"select 1 as n /* a comment */ where a <> -1 and b >= 2", true},
        // Taken apart token by token: a square of the run.
        {"select " + Repeat("+", 2001) + "1", false},
        {"select " + Repeat("+-", 990) + "1", true},
        {"select " + Repeat("+-", 1001) + "1", false},
        {"select 1 as n " + Repeat("/*", 1900), true},
        {"select 1 as n " + Repeat("/*", 2100), false},
        {"select 1 as n /* " + Repeat("+/*", 1700), false},
        {"select 1 as n /* */" + Repeat("*/*", 1700), false},
        {Repeat("select 1 as n " + Repeat("+-", 490) + "1; ", 4), true},
        {Repeat("select 1 as n " + Repeat("+-", 490) + "1; ", 5), false},
        // One token however long: read once.
        {"select 1 where a " + Repeat("=", 100000) + " b", true},
        {"select 1 where a " + Repeat("?", 100000), true},
        // Inside quotes, dollar quotes and comments: read once.
        {"select '" + Repeat("?", 100000) + "'", true},
        {"select $$" + Repeat("?", 100000) + "$$, $t$" + Repeat("/*", 100000) + "$t$", true},
        {"select 1 /* " + Repeat("?", 100000) + " */", true},
        {"select 1 -- " + Repeat("+/*", 100000), true},
        {"select \"" + Repeat("/*", 100000) + "\" from t", true},
        {"select E'\\'" + Repeat("/*", 100000) + "', U&'" + Repeat("+-", 100000) + "'", true},
        {"select '" + dashes + "', '" + table + "', '" + Repeat("/", 2003) + "w=='", true},
        // Where the quotes end as PostgreSQL reads them.
        {"select 'C:\\' " + Repeat("+-", 1001) + "1 --'", false},
        {"select E'\\'' as v, 1 as n " + Repeat("/*", 2100), false},
        {"select 'it''s', a$$ " + Repeat("+-", 1001) + "1", false},
        {"select $a$ $b$ " + Repeat("+-", 2000) + " $a$", true},
        {"select 1e'\\'" + Repeat("+-", 1001) + "'", true},
        {"select 1e'\\'' " + Repeat("+-", 1001) + "1", false},
        {"select 1 as n '" + Repeat("/*", 2100), true},  // an unclosed literal: never read as statement
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(WithinOperatorRunBound(c.sql, error), c.within) << c.sql.substr(0, 60);
        EXPECT_EQ(error.empty(), c.within) << error;
    }
}

}  // namespace
