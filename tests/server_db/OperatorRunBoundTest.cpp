#include "OperatorRuns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The squares of the runs' lengths add up across the text; quotes and
// comments hide none, and other characters end a run.
TEST(OperatorRunBoundTest, TheSquaresOfTheRunsAddUpWhereverTheyStand) {
    const struct {
        std::string sql;
        bool within;
    } cases[] = {
        {"select 1 as n /* a comment */ where a <> -1 and b >= 2", true},
        {"select 1 as n " + Repeat("/*", 1000), true},           // 2000 in a row
        {"select 1 as n " + Repeat("/*", 1000) + "/", false},    // 2001
        {"select " + Repeat("+", 2001) + "1", false},
        {"select '" + Repeat("=", 2001) + "'", false},
        {"select $$" + Repeat("*", 2001) + "$$", false},
        {"select 1 -- " + Repeat("-", 2001), false},
        // Four runs of 1000 come to the bound, a fifth passes it.
        {Repeat(Repeat("/*", 500) + " x ", 4), true},
        {Repeat(Repeat("/*", 500) + " x ", 5), false},
        // Apart, any number of short runs.
        {Repeat("/* ", 100000) + Repeat("*/ ", 100000), true},
        {Repeat("a <> b and ", 100000), true},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(WithinOperatorRunBound(c.sql, error), c.within) << c.sql.substr(0, 40);
        EXPECT_EQ(error.empty(), c.within) << error;
    }
}

}  // namespace
