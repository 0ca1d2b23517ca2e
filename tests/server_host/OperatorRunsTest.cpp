// Statement texts that PostgreSQL's lexer reads in a time growing with the
// square of their length, where no cancel reaches it: runs of operator
// characters from which it takes comment starts (nested or not, closed or
// not) or operators one at a time, reading the rest of the run again for
// each. At the largest request, on every back end, each gets its reply
// (refused or run) within the client's 30 s, and the next user's write
// then finds the shared connection free: it is answered within
// query_timeout and a second. So are their linear neighbours.
#include "HostTestUtil.h"
#include "LargestRequestTest.h"
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const struct {
    const char* what;
    std::function<std::string(int)> sql;  // the text holding count pieces
} kShapes[] = {
    {"nested comment starts, unclosed", [](int n) { return "select 1 as n " + Repeat("/*", n); }},
    {"nested comments, closed",
     [](int n) { return "select 1 as n " + Repeat("/*", n) + Repeat("*/", n); }},
    {"nested comments apart", [](int n) { return "select 1 as n " + Repeat("/* ", n) + Repeat("*/ ", n); }},
    {"repeated comments", [](int n) { return "select 1 as n " + Repeat("/**/", n); }},
    {"comment ends and starts in a comment", [](int n) { return "select 1 as n /* " + Repeat("*/*", n); }},
    {"comment starts behind operators", [](int n) { return "select 1 as n /* " + Repeat("+/*", n); }},
    {"comment starts between quotes", [](int n) { return "select 1 as n " + Repeat("'/*", n); }},
    {"unary signs", [](int n) { return "select " + Repeat("+", n) + "1 as n"; }},
    {"alternating signs", [](int n) { return "select " + Repeat("+-", n) + "1 as n"; }},
    {"comment starts in a literal", [](int n) { return "select '" + Repeat("/*", n) + "' as n"; }},
    {"comment starts in a dollar quote", [](int n) { return "select $$" + Repeat("/*", n) + "$$ as n"; }},
    {"comment starts after an escape string",
     [](int n) { return "select E'\\'' as v, 1 as n " + Repeat("/*", n); }},
    {"operators in a line comment", [](int n) { return "select 1 as n -- " + Repeat("+/*", n); }},
    // What the server counts and bounds before the database sees the text.
    {"markers in a literal", [](int n) { return "select '" + Repeat("?", n) + "' as n"; }},
    {"markers in a comment", [](int n) { return "select 1 as n /* " + Repeat("?", n) + " */"; }},
    {"markers and dollar quotes", [](int n) { return "select 1 as n " + Repeat("$a?", n); }},
    {"markers in a literal under escapes", [](int n) { return "select E'\\'" + Repeat("?'", n) + "' as n"; }},
    {"a run in a literal", [](int n) { return "select '" + Repeat("=", n) + "' as n"; }},
    {"lines of dashes in a literal",
     [](int n) { return "select '" + Repeat(std::string(80, '-') + "\n", n) + "' as n"; }},
};

class OperatorRunsTest : public CLargestRequestTest {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        StartWith({});
    }
};

TEST_P(OperatorRunsTest, TheLargestRequestLeavesTheConnectionInTime) {
    int written = 0;
    for (const auto& shape : kShapes) {
        const std::string sql = shape.sql(MostPiecesWithin(
            [&](int n) { return Body(sender, shape.sql(n)).size(); }, kMaxRequestKb * 1024 - 1024));
        for (const char* cmd : {"exec_sql", "select2"}) {
            const std::string what = std::string(cmd) + " " + shape.what;
            const CHttpReply reply = server->Post(std::string("/Lumeno/") + cmd, Body(sender, sql));
            EXPECT_TRUE(reply.ok && reply.status == 200) << what << ": " << reply.error;
            const std::string next = "update t_bug set BG_DESCRIPTION = 'w" + std::to_string(++written) + "'";
            const auto start = std::chrono::steady_clock::now();
            const CHttpReply write = server->Post("/Lumeno/exec_sql", Body(writer, next));
            const double seconds = SecondsSince(start);
            EXPECT_EQ(write.body, "success") << what << ": " << write.error;
            EXPECT_LE(seconds, kQueryTimeout + 1.0) << what << ": " << reply.body.substr(0, 200);
            ASSERT_TRUE(server->IsRunning()) << what;
        }
    }
    EXPECT_EQ(server->Command("select2", "sql=" + CServerFixture::Encode("select BG_DESCRIPTION as c from t_bug"),
                              writer),
              "c\nw" + std::to_string(written) + "\n");
}

// Texts whose runs of operator characters stand inside a literal, a
// comment or a dollar quote, which the lexer reads once: stored and read
// back as written (they were refused over PostgreSQL).
TEST_P(OperatorRunsTest, RunsInsideQuotesAndCommentsAreStored) {
    ASSERT_EQ(server->Command("exec_sql", "sql=" + CServerFixture::Encode("create table t_runs(a int, b text)"),
                              writer),
              "success");
    const std::string bordered = "+" + std::string(38, '-') + "+" + std::string(38, '-') + "+\n";
    std::string table = bordered;
    for (int i = 0; i < 350; ++i) table += "| row " + std::to_string(i) + " | value |\n" + bordered;
    std::string base64;  // 1 502 bytes of 0xFF
    for (int i = 0; i < 500; ++i) base64 += "////";
    base64 += "//8=";
    const bool postgres = GetParam() == "LumenoPg";
    const struct {
        const char* what;
        std::string value;
        std::string around;  // the statement's text after the literal
    } cases[] = {
        {"2 001 markers", Repeat("?", 2001), ""},
        {"32 767 markers", Repeat("?", 32767), ""},
        {"markers in a comment", "c", " /* " + Repeat("?", 2001) + " */"},
        {"base64 of 0xFF bytes", base64, ""},
        {"a line of 2 001 =", Repeat("=", 2001) + "\n", ""},
        {"an ASCII table of 700 bordered lines", table, ""},
        {"626 lines of 80 dashes", Repeat(std::string(80, '-') + "\n", 626), ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        const std::string insert = "insert into t_runs values(" + std::to_string(row) + ", '" + c.value + "')" + c.around;
        EXPECT_EQ(server->Post("/Lumeno/exec_sql", Body(writer, insert)).body, "success") << c.what;
        EXPECT_EQ(server->Post("/Lumeno/select2", Body(writer, "select b from t_runs where a = " + std::to_string(row)))
                      .body,
                  "b\n" + c.value + "\n")
            << c.what;
    }
    if (postgres) {
        const std::string dollar = "select $$" + Repeat("?", 2001) + "$$ as b";
        EXPECT_EQ(server->Post("/Lumeno/select2", Body(writer, dollar)).body, "b\n" + Repeat("?", 2001) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, OperatorRunsTest, AllPrograms());

}  // namespace
