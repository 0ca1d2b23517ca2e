// A statement holding tens of thousands of values: integer literals the
// server would bind for its kept statements, brace dates and typed values
// bound as parameters. Each gets a clear reply on every back end, at the
// drivers' limits and past them, and the server serves the next request.
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

namespace {

class ManyValuesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        std::string failure;
        server = StartSeeded(GetParam(), {}, failure);
        ASSERT_TRUE(server) << failure;
        sid = server->Command("web_login", "account=admin&password=secret");
        ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    }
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
    std::unique_ptr<CServerFixture> server;
    std::string sid;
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

INSTANTIATE_TEST_SUITE_P(AllPrograms, ManyValuesTest, AllPrograms());

}  // namespace
