// The session table: ids, the limit, rights, parameters and expiry.
#include "CSessionTable.h"
#include "CSqlStatement.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Each id is a run of digits followed by 16 characters from [_0-9a-zA-Z]. Both the whole ids and
// their 16-character tails must differ over 50 Adds made within moments of each other.
TEST(SessionTableTest, IdsAreUniqueAndShaped) {
    CSessionTable table;
    std::set<std::string> ids;
    std::set<std::string> tails;
    for (int i = 0; i < 50; ++i) {
        std::string id;
        ASSERT_TRUE(table.Add("u", "admin", id, true));
        EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d+[_0-9a-zA-Z]{16})"))) << id;
        ids.insert(id);
        tails.insert(id.substr(id.size() - 16));
    }
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(tails.size(), 50u);  // random per id, not per second
}

TEST(SessionTableTest, LimitRightsAndRemoval) {
    // The table is built with a limit of 3, so the fourth Add fails until a Remove frees a place.
    CSessionTable table(3);
    std::string a, b, c, d;
    ASSERT_TRUE(table.Add("a", "admin", a, true));
    ASSERT_TRUE(table.Add("b", "guest", b, false));
    ASSERT_TRUE(table.Add("c", "admin", c, true));
    EXPECT_FALSE(table.Add("d", "admin", d, true));
    EXPECT_EQ(table.GetCount(), 3);
    // The two sessions added with different arguments give rights 2 and 1; an unknown or empty id
    // gives 0.
    EXPECT_EQ(table.GetRights(a), 2);
    EXPECT_EQ(table.GetRights(b), 1);
    EXPECT_EQ(table.GetRights("nobody"), 0);
    EXPECT_EQ(table.GetRights(""), 0);
    // Removing an unknown id still returns true.
    EXPECT_TRUE(table.Remove("nobody"));
    EXPECT_TRUE(table.Remove(b));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_TRUE(table.Add("d", "admin", d, true));
}

TEST(SessionTableTest, ParametersAppendByName) {
    CSessionTable table;
    std::string id;
    table.Add("u", "admin", id, true);
    // Parameters with the same name are appended: "first " then "second" bind as "first second".
    EXPECT_EQ(table.AddParam(id, "clDesc", 5, "first "), CSessionTable::kAdded);
    EXPECT_EQ(table.AddParam(id, "clDesc", 5, "second"), CSessionTable::kAdded);
    EXPECT_EQ(table.AddParam(id, "inId", 0, "7"), CSessionTable::kAdded);
    EXPECT_EQ(table.AddParam("other", "clDesc", 5, "x"), CSessionTable::kNoSession);
    CSqlStatement statement;
    EXPECT_TRUE(table.BuildStatement("update t set d=:clDesc<varchar_long> where i=:inId<int>",
                                     id, statement));
    std::vector<const CSqlParam*> bound;
    std::string error;
    ASSERT_TRUE(statement.ResolveBindings(bound, error)) << error;
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0]->textValue, "first second");
    EXPECT_EQ(bound[1]->intValue, 7);
    // ClearParams drops the session's parameters, so a later statement needing :clDesc fails to
    // resolve. For an unknown id it returns false.
    EXPECT_TRUE(table.ClearParams(id));
    CSqlStatement empty;
    table.BuildStatement("update t set d=:clDesc<varchar_long>", id, empty);
    EXPECT_FALSE(empty.ResolveBindings(bound, error));
    EXPECT_FALSE(table.ClearParams("other"));
}

TEST(SessionTableTest, ExpiryCountsFromTheLastUse) {
    CSessionTable table;
    table.SetLifetime(1000);
    std::string id;
    table.Add("u", "admin", id, true);
    CSession session;
    session.lastUse = 100;
    // A session expires when now - lastUse reaches the lifetime: with lastUse 100 and lifetime
    // 1000, it is still valid at 1099 and expired at 1100.
    EXPECT_FALSE(session.IsExpired(1099, 1000));
    EXPECT_TRUE(session.IsExpired(1100, 1000));
    // The session was just added under a lifetime of 1000 seconds, so it survives; with a lifetime
    // of 0, RemoveExpired drops it.
    table.RemoveExpired();
    EXPECT_EQ(table.GetCount(), 1);
    table.SetLifetime(0);  // everything has expired now
    table.RemoveExpired();
    EXPECT_EQ(table.GetCount(), 0);
}

}  // namespace
