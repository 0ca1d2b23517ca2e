// Statement texts of every shape a client controls, each repeated to sizes
// up to the largest request the server takes, against Lumeno over psqlODBC,
// on a data source of the UTF-8 client encoding and on one of a multibyte
// encoding whose characters may end in a backslash byte: every one gets a
// reply (a result or an error) within the client's 30 s, and the server
// lives on and serves the next request.
#include "HostTestUtil.h"
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>

namespace {

const int kMaxRequestKb = 2048;

std::string Repeat(const std::string& piece, int times, const std::string& between) {
    std::string text;
    text.reserve((piece.size() + between.size()) * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) {
        if (i) text += between;
        text += piece;
    }
    return text;
}

std::string Nest(const std::string& open, const std::string& inner, const std::string& close,
                 int depth) {
    std::string text;
    text.reserve((open.size() + close.size()) * static_cast<size_t>(depth) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

struct CShape {
    const char* name;  // the test's
    std::function<std::string(int)> sql;  // the text holding count pieces
};

void PrintTo(const CShape& shape, std::ostream* out) { *out << shape.name; }

const CShape kShapes[] = {
    {"RawMarkers",
     [](int n) { return "select count(*) as n from t_bug where BG_BUG_ID in (" + Repeat("?", n, ",") + ")"; }},
    // A comment to PostgreSQL, closed again at once by psqlODBC's converter.
    {"MarkersAfterSlashStarSlash", [](int n) { return "select 1 as n /*/ " + Repeat("?", n, ",") + " */"; }},
    // An escape string to PostgreSQL; where the client encoding is SJIS,
    // the bytes 0x81 and 0x5C (a backslash) are one character to psqlODBC,
    // the quote after them ends the literal, and what follows are markers.
    {"MarkersBehindATrailByte",
     [](int n) { return "select E'\xC3\x81\\' [ " + Repeat("?", n, ",") + " ] --' as n"; }},
    {"NestedParentheses", [](int n) { return "select " + Nest("(", "1", ")", n) + " as n"; }},
    {"Statements", [](int n) { return Repeat("select 1 as n", n, ";"); }},
    {"FnEscapes", [](int n) { return "select " + Repeat("{fn ucase('a')}", n, " || ") + " as v"; }},
    {"NestedFnEscapes",
     [](int n) { return "select " + Nest("{fn ucase(", "'a'", ")}", n) + " as v"; }},
    {"DateEscapes",
     [](int n) {
         return "select count(*) as n from t_bug where BG_DETECTION_DATE in (" +
                Repeat("{d '2008-01-01'}", n, ",") + ")";
     }},
    {"TimestampEscapes",
     [](int n) {
         return "select count(*) as n from t_bug where BG_DETECTION_DATE in (" +
                Repeat("{ts '2008-01-01 10:00:00'}", n, ",") + ")";
     }},
    {"StringInList",
     [](int n) {
         return "select count(*) as n from t_bug where BG_SUMMARY in (" + Repeat("'a'", n, ",") + ")";
     }},
    {"IntegerInList",
     [](int n) { return "select count(*) as n from t_bug where BG_BUG_ID in (" + Repeat("1", n, ",") + ")"; }},
    {"UnionAllArms", [](int n) { return Repeat("select 1 as n", n, " union all "); }},
    {"CaseDepth",
     [](int n) { return "select " + Nest("case when 1 = 1 then ", "1", " end", n) + " as n"; }},
    {"NestedCalls", [](int n) { return "select " + Nest("abs(", "1", ")", n) + " as n"; }},
    {"NestedSubqueries",
     [](int n) { return "select " + Nest("(select ", "1", ")", n) + " as n"; }},
    {"IdentifierLength", [](int n) { return "select 1 as " + std::string(static_cast<size_t>(n), 'a'); }},
    {"QuotedIdentifierLength",
     [](int n) { return "select 1 as \"" + std::string(static_cast<size_t>(n), 'a') + "\""; }},
    {"SelectList", [](int n) { return "select " + Repeat("1", n, ",") + " from t_bug"; }},
    {"AndTerms",
     [](int n) { return "select count(*) as n from t_bug where " + Repeat("BG_BUG_ID = 1", n, " and "); }},
    // What the log shows of a statement naming a password column is masked
    // word by word.
    {"PasswordComparisons",
     [](int n) { return "select count(*) as n from t_cfg_st_user where " + Repeat("USER_PASSWD = ", n, "") + "'x'"; }},
    {"InsertWords", [](int n) { return Repeat("insert", n, " ") + " into t_empty values (1, 'x')"; }},
    {"LiteralLength",
     [](int n) { return "select '" + std::string(static_cast<size_t>(n), 'x') + "' as v"; }},
};

// One shape a test, so that the shapes run beside each other.
class StatementShapesTest : public ::testing::TestWithParam<CShape> {
protected:
    // The client encoding the data source sets (psqlODBC reads the text in
    // it), empty for the fixture's UTF8.
    virtual std::string ClientEncoding() const { return std::string(); }
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE("LumenoPg");
        std::string failure;
        std::map<std::string, std::string> dataSource;
        if (!ClientEncoding().empty())
            dataSource["ConnSettings"] = "set client_encoding to '" + ClientEncoding() + "'";
        server = StartSeeded("LumenoPg", {{"max_request_kb", std::to_string(kMaxRequestKb)}}, failure,
                             dataSource);
        ASSERT_TRUE(server) << failure;
        sid = server->Command("web_login", "account=admin&password=secret");
        ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    }
    std::string Body(const std::string& sql) const {
        return "session_id=" + sid + "&sql=" + CServerFixture::Escape(CServerFixture::Encode(sql));
    }
    // The counts to try: a few, past the bind cap and a signed 16-bit
    // count, that fit in a request, then the largest that does. A body
    // grows by the same bytes with each piece.
    std::vector<int> Counts(const CShape& shape) const {
        const double limit = kMaxRequestKb * 1024.0 - 1024;
        std::vector<int> counts;
        for (int n : {1, 1000, 32768})
            if (Body(shape.sql(n)).size() <= limit) counts.push_back(n);
        const int most = MostPiecesWithin([&](int n) { return Body(shape.sql(n)).size(); },
                                          static_cast<size_t>(limit));
        if (most > counts.back()) counts.push_back(most);
        return counts;
    }
    void EveryCountGetsAReply();
    std::unique_ptr<CServerFixture> server;
    std::string sid;
};

void StatementShapesTest::EveryCountGetsAReply() {
    const CShape& shape = GetParam();
    for (int count : Counts(shape)) {
        const std::string body = Body(shape.sql(count));
        for (const char* cmd : {"select2", "select_prepare", "exec_sql"}) {
            const std::string what = std::string(cmd) + " x" + std::to_string(count);
            const CHttpReply reply = server->Post(std::string("/Lumeno/") + cmd, body);
            EXPECT_TRUE(reply.ok && reply.status == 200) << what << ": " << reply.error;
            // A paged query's slot is given back.
            if (std::string(cmd) == "select_prepare" && reply.body.find('|') != std::string::npos &&
                reply.body.compare(0, 3, "-1|") != 0)
                server->Command("select_finish", "id=" + reply.body, sid);
            ASSERT_TRUE(server->IsRunning()) << what;
            ASSERT_EQ(server->Command("select2", "sql=" + CServerFixture::Encode("select 1 as n"), sid),
                      "n\n1\n")
                << what;
        }
    }
}

TEST_P(StatementShapesTest, EveryCountGetsAReplyAndTheServerLives) { EveryCountGetsAReply(); }

class StatementShapesOverSjisTest : public StatementShapesTest {
protected:
    std::string ClientEncoding() const override { return "SJIS"; }
};

TEST_P(StatementShapesOverSjisTest, EveryCountGetsAReplyAndTheServerLives) { EveryCountGetsAReply(); }

std::string ShapeName(const ::testing::TestParamInfo<CShape>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shapes, StatementShapesTest, ::testing::ValuesIn(kShapes), ShapeName);
INSTANTIATE_TEST_SUITE_P(Shapes, StatementShapesOverSjisTest, ::testing::ValuesIn(kShapes), ShapeName);

}  // namespace
