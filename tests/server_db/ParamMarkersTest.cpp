#include "ParamMarkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Each reader finds the markers outside what it takes for quoted text and
// comments; a text that hides markers from one reader in what it takes for
// a literal or comment shows them to another, and the reader of a driver
// not known finds the most any finds.
TEST(ParamMarkersTest, EachReaderCountsTheMarkersItFinds) {
    const struct {
        const char* sql;
        size_t sqlite;
        size_t psqlOdbc;
    } cases[] = {
        {"select ? from t where a = ? and b in (?, ?)", 4, 4},
        {"", 0, 0},
        // Quoted text and comments to every reader.
        {"select '?', \"?\" from t -- ?\n where a = ? /* ? */", 1, 1},
        {"select 'it''s ?' from t where a = ?", 1, 1},
        // Quoted to SQLite only.
        {"select [?], `?` from t", 0, 2},
        // Escape strings: the backslash escapes the quote for psqlODBC.
        {"select E'\\'', ?, ? --'", 0, 2},
        // Without the E, only when strings are not standard-conforming.
        {"select '\\'', ?, ? --'", 0, 2},
        {"select e'\\\\' , ?", 1, 1},
        // Dollar quotes, with and without a tag; "a$$" is a word.
        {"select $$'$$, ?, ? --'", 0, 2},
        {"select $x1$ ? ' $x1$, ? --'", 1, 1},
        {"select $$ ? ? $$", 2, 0},
        {"select a$$ ?", 1, 1},
        // Nested comments: the inner close does not end it for psqlODBC.
        {"select /* /* */ ' */ ?, ? --'", 0, 2},
        {"select /* /* */ ? ? */", 2, 0},
        // "/*/" opens a comment, which psqlODBC's converter closes again.
        {"select 1 /*/ ?, ? */", 0, 2},
        {"select 1 /**/ ?, ? /* ? */", 2, 2},
        // Unclosed quotes and comments run to the end.
        {"select ?, 'open ?", 1, 1},
        {"select ?, /* open ?", 1, 1},
    };
    for (const auto& c : cases) {
        const size_t any = std::max(c.sqlite, c.psqlOdbc);
        EXPECT_EQ(CountParamMarkers(c.sql, MarkerReader::kSqlite), c.sqlite) << c.sql;
        EXPECT_EQ(CountParamMarkers(c.sql, MarkerReader::kPsqlOdbc), c.psqlOdbc) << c.sql;
        EXPECT_EQ(CountParamMarkers(c.sql, MarkerReader::kAny), any) << c.sql;
        const struct {
            MarkerReader reader;
            size_t count;
        } readers[] = {{MarkerReader::kSqlite, c.sqlite},
                       {MarkerReader::kPsqlOdbc, c.psqlOdbc},
                       {MarkerReader::kAny, any}};
        for (const auto& r : readers) {
            EXPECT_FALSE(HoldsMoreMarkers(c.sql, r.count, r.reader)) << c.sql;
            if (r.count > 0) {
                EXPECT_TRUE(HoldsMoreMarkers(c.sql, r.count - 1, r.reader)) << c.sql;
            }
        }
    }
}

// psqlODBC reads a text also by the client encoding of its data source,
// which no reader here follows: past the "?" characters it numbers, a text
// holds too many markers for it wherever they stand. SQLite has no such
// bound.
TEST(ParamMarkersTest, PsqlOdbcTakesNoMoreMarksThanItNumbers) {
    for (size_t marks : {kMostPsqlOdbcMarks - 1, kMostPsqlOdbcMarks}) {
        const std::string sql = "select '" + std::string(marks, '?') + "' /* ? */";
        const bool over = marks + 1 > kMostPsqlOdbcMarks;
        EXPECT_EQ(CountParamMarkers(sql, MarkerReader::kPsqlOdbc), 0u);
        EXPECT_EQ(HoldsMoreMarkers(sql, 4096, MarkerReader::kPsqlOdbc), over) << marks;
        EXPECT_EQ(HoldsMoreMarkers(sql, 4096, MarkerReader::kAny), over) << marks;
        EXPECT_FALSE(HoldsMoreMarkers(sql, 4096, MarkerReader::kSqlite)) << marks;
    }
}

}  // namespace
