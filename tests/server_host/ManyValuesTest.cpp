// A statement holding tens of thousands of values: integer literals the
// server would bind for its kept statements, brace dates and typed values
// bound as parameters. Each gets a clear reply on every back end, at the
// drivers' limits and past them, and the server serves the next request.
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ManyValuesTest : public CLoggedInProgramTest {
protected:
    // Sent as a form body: the texts are far longer than a URL may be.
    std::string Sql(const std::string& cmd, const std::string& sql) {
        const CHttpReply reply =
            server->Post("/Lumeno/" + cmd, "session_id=" + sid + "&sql=" +
                                               CServerFixture::Escape(CServerFixture::Encode(sql)));
        return reply.ok ? reply.body : "<transfer failed: " + reply.error + ">";
    }
    // Still up and serving.
    void ExpectServing(const std::string& what) {
        EXPECT_TRUE(server->IsRunning()) << what;
        EXPECT_EQ(Sql("select", "select count(*) from t_bug"), "1\n") << what;
    }
    static std::string Repeat(const std::string& piece, int times, const std::string& between) {
        std::string text;
        for (int i = 0; i < times; ++i) text += (i ? between : "") + piece;
        return text;
    }
};

// Each "1 = 1" puts one literal after a comparison, which the server binds
// for a kept statement up to the cap and leaves in the text beyond it.
// psqlODBC lost the connection at 7499 parameters and crashed past 32767;
// SQLite refuses the depth of such a tree.
TEST_P(ManyValuesTest, IntegerLiteralsAtAndPastTheDriversLimit) {
    const bool postgres = GetParam() == "LumenoPg";
    for (int terms : {100, 4096, 4097, 7499, 32768, 32800, 65536}) {
        const std::string sql =
            "select count(*) as n from t_bug where " + Repeat("1 = 1", terms, " and ");
        for (const char* cmd : {"select2", "select"}) {
            const std::string what = std::string(cmd) + " " + std::to_string(terms) + " terms";
            const std::string reply = Sql(cmd, sql);
            if (postgres || terms < 1000) {
                EXPECT_EQ(reply, std::string(cmd) == "select2" ? "n\n1\n" : "1\n") << what;
            } else {
                EXPECT_EQ(reply.substr(0, 3), "-1|") << what << ": " << reply.substr(0, 200);
                EXPECT_NE(reply.find("Expression tree is too large"), std::string::npos)
                    << what << ": " << reply.substr(0, 200);
            }
            ExpectServing(what);
        }
    }
}

// Bound parameters the client's text asks for: brace dates in a query or
// a statement, typed values of exec_sql_prepare bound by exec_sql_go. Up
// to 4096 are bound on every back end; more are refused before anything
// is bound.
TEST_P(ManyValuesTest, BoundParametersUpToTheLimitAndRefusedPastIt) {
    ASSERT_EQ(server->Command("exec_sql_prepare", "index=0&param1=inId&value1=1", sid), "success");
    const std::string refused = "-1|the statement holds more than 4096 bind variables";
    for (int count : {4096, 4097, 7499, 65536}) {
        const bool bound = count <= 4096;
        const std::string dates = Repeat("{2008-01-01}", count, ",");
        const struct {
            const char* cmd;
            std::string sql;
            std::string reply;
        } cases[] = {
            {"select2", "select count(*) as n from t_bug where BG_SUMMARY in (" + dates + ")",
             bound ? "n\n0\n" : refused},
            {"select_prepare", "select BG_BUG_ID from t_bug where BG_SUMMARY in (" + dates + ")",
             bound ? "" : refused},
            {"exec_sql", "update t_bug set BG_DESCRIPTION = 'dated' where BG_SUMMARY in (" + dates + ")",
             bound ? "success" : refused},
            {"exec_sql_go",
             "update t_bug set BG_DESCRIPTION = 'typed' where BG_BUG_ID in (" +
                 Repeat(":inId<int>", count, ",") + ")",
             bound ? "success" : refused},
        };
        for (const auto& c : cases) {
            const std::string what = std::string(c.cmd) + " " + std::to_string(count) + " values";
            const std::string reply = Sql(c.cmd, c.sql);
            if (c.reply.empty()) {
                // A slot id.
                EXPECT_EQ(reply.find("-1"), std::string::npos) << what << ": " << reply.substr(0, 200);
                EXPECT_EQ(server->Command("select_next", "id=" + reply, sid), "-1|No Data") << what;
            } else {
                EXPECT_EQ(reply.substr(0, 300), c.reply) << what;
            }
            ExpectServing(what);
        }
    }
    EXPECT_EQ(Sql("select2", "select BG_DESCRIPTION as d from t_bug"), "d\ntyped\n");
}

// Raw "?" markers bind nothing, yet the driver counts them as parameters
// (psqlODBC crashed past 32767 of them): they count with the bound values
// under the same cap, wherever the reading of quotes and comments of the
// back end's driver finds them (SQLite's under lumenolite and the SQLite
// ODBC driver, psqlODBC's over PostgreSQL). Marks inside a literal or a
// comment are text, but psqlODBC takes no more "?" characters than it can
// number, wherever they stand.
TEST_P(ManyValuesTest, RawMarkersCountWithTheBoundValues) {
    const bool postgres = GetParam() == "LumenoPg";
    const std::string refused = "-1|the statement holds more than 4096 bind variables";
    const auto in = [](const std::string& list) {
        return "select count(*) as n from t_bug where BG_BUG_ID in (" + list + ")";
    };
    const auto summary = [](const std::string& value) {
        return "select count(*) as n from t_bug where BG_SUMMARY = " + value;
    };
    const struct {
        std::string what;
        std::string sql;
        bool over;    // past the cap over SQLite
        bool overPg;  // past the cap over psqlODBC
    } cases[] = {
        {"1000 markers", in(Repeat("?", 1000, ",")), false, false},
        {"4096 markers", in(Repeat("?", 4096, ",")), false, false},
        {"4097 markers", in(Repeat("?", 4097, ",")), true, true},
        {"40000 markers", in(Repeat("?", 40000, ",")), true, true},
        {"2048 dates and 2048 markers",
         in(Repeat("{2008-01-01}", 2048, ",") + "," + Repeat("?", 2048, ",")), false, false},
        {"2048 dates and 2049 markers",
         in(Repeat("{2008-01-01}", 2048, ",") + "," + Repeat("?", 2049, ",")), true, true},
        // Hidden from SQLite in what it takes for a literal or a comment,
        // seen by psqlODBC: after a backslash escape, a dollar quote, a
        // nested comment.
        {"after an escape string", in("E'\\'', " + Repeat("?", 40000, ",") + " --'"), false, true},
        {"after a dollar quote", in("$$'$$, " + Repeat("?", 40000, ",") + " --'"), false, true},
        {"after a nested comment", in("/* /* */ ' */ " + Repeat("?", 40000, ",") + " --'"), false, true},
        // "/*/" opens a comment to SQLite and PostgreSQL; psqlODBC's
        // converter closes it again at once and numbers what follows.
        {"5000 after /*/", in("1 /*/ " + Repeat("?", 5000, ",") + " */"), false, true},
        {"40000 after /*/", in("1 /*/ " + Repeat("?", 40000, ",") + " */"), false, true},
        // Markers in brackets, quoted to SQLite only, beside a literal the
        // server would bind.
        {"in brackets beside a bound literal",
         "select count(*) as n from t_bug where BG_BUG_ID = 1 or BG_SUMMARY = [" +
             Repeat("?", 40000, ",") + "]",
         false, true},
        {"5000 in brackets", summary("[" + Repeat("?", 5000, " ") + "]"), false, true},
        // Markers to SQLite, a dollar-quoted literal to PostgreSQL.
        {"5000 in a dollar quote", summary("$$" + Repeat("?", 5000, " ") + "$$"), true, false},
        // A backslash ends a literal where strings conform to the standard
        // and escapes the quote where they do not: psqlODBC may read either.
        {"5000 after a literal ending in a backslash",
         summary("'C:\\' or BG_SUMMARY = '" + Repeat("?", 5000, " ") + "'"), false, true},
        // Text, not markers, up to what psqlODBC numbers.
        {"5000 in a literal", summary("'" + Repeat("?", 5000, " ") + "'"), false, false},
        {"32767 in a literal", summary("'" + Repeat("?", 32767, " ") + "'"), false, false},
        {"32768 in a literal", summary("'" + Repeat("?", 32768, " ") + "'"), false, true},
        {"in a literal", summary("'" + std::string(40000, '?') + "'"), false, true},
        {"in comments",
         "select count(*) as n from t_bug -- " + std::string(40000, '?') + "\n/* " +
             std::string(40000, '?') + " */",
         false, true},
    };
    for (const auto& c : cases) {
        for (const char* cmd : {"select2", "select", "select_prepare", "exec_sql"}) {
            const std::string what = std::string(cmd) + " " + c.what;
            const std::string reply = Sql(cmd, c.sql);
            if (postgres ? c.overPg : c.over)
                EXPECT_EQ(reply.substr(0, 300), refused) << what;
            else
                EXPECT_NE(reply.substr(0, 300), refused) << what;
            ExpectServing(what);
            if (!server->IsRunning()) return;
        }
    }
    // Text with marks runs as any other.
    for (const auto& c : cases) {
        if (c.what.find("in a literal") != std::string::npos && !(postgres ? c.overPg : c.over)) {
            EXPECT_EQ(Sql("select2", c.sql), "n\n0\n") << c.what;
        }
    }
}

// A paged query gives at most 10000 rows a batch, whatever count asks:
// the reply is built in memory.
TEST_P(ManyValuesTest, ABatchOfAPagedQueryHoldsAtMostTenThousandRows) {
    const std::string slot = Sql("select_prepare",
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 12500) "
                                 "select i from n");
    ASSERT_EQ(slot.find("-1"), std::string::npos) << slot;
    const auto lines = [](const std::string& reply) { return std::count(reply.begin(), reply.end(), '\n'); };
    const std::string first = server->Command("select_next", "id=" + slot + "&count=1000000000", sid);
    EXPECT_EQ(lines(first), 1 + 10000) << first.substr(0, 20);
    const std::string rest = server->Command("select_next", "id=" + slot + "&count=1000000000", sid);
    EXPECT_EQ(lines(rest), 1 + 2500) << rest.substr(0, 20);
    EXPECT_EQ(rest.substr(0, 8), "i\n10001\n");
    EXPECT_EQ(server->Command("select_next", "id=" + slot + "&count=1000000000", sid).substr(0, 20), "-1|No Data");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ManyValuesTest, AllPrograms());

// Over a data source whose client encoding is SJIS, GBK or BIG5, psqlODBC
// reads a byte after a lead byte as part of one character, a backslash too:
// a character ending in such a byte before "\'" ends the literal for
// psqlODBC, though the escape string goes on for PostgreSQL and for every
// reading of the server. Markers behind it are refused past what psqlODBC
// numbers; fewer get the driver's error, and the server serves on.
TEST(MultibyteDataSourceTest, MarkersBehindATrailByteAreRefusedPastWhatTheDriverNumbers) {
    SKIP_UNLESS_RUNNABLE("LumenoPg");
    const struct {
        const char* encoding;
        const char* character;  // UTF-8 whose last byte is a lead byte there
    } cases[] = {{"SJIS", "\xC3\x81"}, {"GBK", "\xE3\x81\x81"}, {"BIG5", "\xE3\x81\xA1"}};
    const std::string refused = "-1|the statement holds more than 4096 bind variables";
    for (const auto& c : cases) {
        std::string failure;
        auto server = StartSeeded("LumenoPg", {}, failure,
                                  {{"ConnSettings", std::string("set client_encoding to '") + c.encoding + "'"}});
        ASSERT_TRUE(server) << failure;
        const std::string sid = server->Command("web_login", "account=admin&password=secret");
        ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
        for (int markers : {40000, 5000}) {
            std::string list;
            for (int i = 0; i < markers; ++i) list += i ? ",?" : "?";
            const std::string sql = std::string("select E'") + c.character + "\\' [ " + list + " ] --' as n";
            for (const char* cmd : {"select2", "select_prepare", "exec_sql"}) {
                const std::string what =
                    std::string(c.encoding) + " " + cmd + " " + std::to_string(markers) + " markers";
                const CHttpReply reply = server->Post(
                    std::string("/Lumeno/") + cmd,
                    "session_id=" + sid + "&sql=" + CServerFixture::Escape(CServerFixture::Encode(sql)));
                if (markers > 32767)
                    EXPECT_EQ(reply.body.substr(0, 300), refused) << what << ": " << reply.error;
                else
                    EXPECT_EQ(reply.body.substr(0, 3), "-1|") << what << ": " << reply.body.substr(0, 200);
                ASSERT_TRUE(server->IsRunning()) << what;
                EXPECT_EQ(server->Command("select2", "sql=" + CServerFixture::Encode("select 1 as n"), sid),
                          "n\n1\n")
                    << what;
            }
        }
    }
}

// The typed values exec_sql_prepare keeps for a session: at most 4096 of
// them, and of a size bounded for each session and for all of them
// together (8 and 128 times max_request_kb), so that no client can grow
// the server without end.
TEST(SessionValuesTest, TypedValuesAreBoundedInNumberAndSize) {
    std::string failure;
    auto server = StartSeeded("lumenolite", {{"max_request_kb", "64"}}, failure);
    ASSERT_TRUE(server) << failure;
    const auto login = [&] { return server->Command("web_login", "account=admin&password=secret"); };
    const auto prepare = [&](const std::string& sid, const std::string& fields) {
        const CHttpReply reply = server->Post("/Lumeno/exec_sql_prepare", "session_id=" + sid + "&" + fields);
        return reply.ok ? reply.body : "<transfer failed: " + reply.error + ">";
    };
    std::string sid = login();
    ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;

    // Number: 4096 names, then one more is refused; a value for a name held
    // is still taken, and index=0 starts again.
    for (int name = 0; name < 4096; name += 8) {
        std::string fields = "index=1";
        for (int n = 1; n <= 8; ++n) {
            fields += "&param" + std::to_string(n) + "=inV" + std::to_string(name + n) + "&value" +
                      std::to_string(n) + "=1";
        }
        ASSERT_EQ(prepare(sid, fields), "success") << name;
    }
    EXPECT_EQ(prepare(sid, "param1=inV4097&value1=1"), "-1|a session holds at most 4096 typed values");
    EXPECT_EQ(prepare(sid, "param1=inV1&value1=2"), "success");
    EXPECT_EQ(prepare(sid, "index=0&param1=inV4097&value1=1"), "success");

    // Size: 40 000 bytes a request, appended to one value, up to 512 KiB.
    const std::string piece(40000, '7');
    ASSERT_EQ(prepare(sid, "index=0&param1=inBig&value1=" + piece), "success");
    int taken = 1;
    std::string reply;
    while (taken < 100 && (reply = prepare(sid, "param1=inBig&value1=" + piece)) == "success") ++taken;
    EXPECT_EQ(taken, 512 * 1024 / 40000);
    EXPECT_EQ(reply, "-1|the typed values of a session hold at most 512 KiB");
    EXPECT_EQ(prepare(sid, "index=0&param1=inBig&value1=" + piece), "success");

    // All sessions together: 8 MiB, then the next is refused until a
    // session lets its values go.
    std::vector<std::string> sessions = {sid};
    for (int i = 0; i < 20 && reply.find("all sessions") == std::string::npos; ++i) {
        sessions.push_back(login());
        reply = prepare(sessions.back(), "index=0&param1=inBig&value1=" + piece);
        for (int n = 0; n < 100 && reply == "success"; ++n)
            reply = prepare(sessions.back(), "param1=inBig&value1=" + piece);
    }
    EXPECT_EQ(reply, "-1|the typed values of all sessions hold at most 8192 KiB, try again later");
    EXPECT_EQ(server->Command("web_logout", "id=" + sessions[1]), "success");
    EXPECT_EQ(prepare(sessions.back(), "param1=inBig&value1=" + piece), "success");
    EXPECT_TRUE(server->IsRunning());
}

}  // namespace
