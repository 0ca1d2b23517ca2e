#include "ParamMarkers.h"

#include <gtest/gtest.h>

namespace {

// The count is the most any reader finds: a text that hides markers from
// one reader in what it takes for a literal or comment shows them to another.
TEST(ParamMarkersTest, CountsTheMostAnyReaderFinds) {
    const struct {
        const char* sql;
        size_t count;
    } cases[] = {
        {"select ? from t where a = ? and b in (?, ?)", 4},
        {"", 0},
        // Quoted text and comments to every reader.
        {"select '?', \"?\" from t -- ?\n where a = ? /* ? */", 1},
        {"select 'it''s ?' from t where a = ?", 1},
        // Quoted to SQLite only.
        {"select [?], `?` from t", 2},
        // Escape strings: the backslash escapes the quote for psqlODBC.
        {"select E'\\'', ?, ? --'", 2},
        // Without the E, only when strings are not standard-conforming.
        {"select '\\'', ?, ? --'", 2},
        {"select e'\\\\' , ?", 1},
        // Dollar quotes, with and without a tag; "a$$" is a word.
        {"select $$'$$, ?, ? --'", 2},
        {"select $x1$ ? ' $x1$, ? --'", 1},
        {"select $$ ? ? $$", 2},
        {"select a$$ ?", 1},
        // Nested comments: the inner close does not end it for psqlODBC.
        {"select /* /* */ ' */ ?, ? --'", 2},
        {"select /* /* */ ? ? */", 2},
        // Unclosed quotes and comments run to the end.
        {"select ?, 'open ?", 1},
        {"select ?, /* open ?", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountParamMarkers(c.sql), c.count) << c.sql;
        EXPECT_FALSE(HoldsMoreMarkers(c.sql, c.count)) << c.sql;
        if (c.count > 0) {
            EXPECT_TRUE(HoldsMoreMarkers(c.sql, c.count - 1)) << c.sql;
        }
    }
}

}  // namespace
