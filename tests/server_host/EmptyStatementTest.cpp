// A sql text of nothing but blanks, comments and semicolons is refused
// with the same reply by every command that takes SQL on every back end;
// no driver sees it.
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

namespace {

class EmptyStatementTest : public CLoggedInProgramTest {};

TEST_P(EmptyStatementTest, EveryCommandRefusesAnEmptyStatement) {
    const std::string refused = "-1|the sql text holds no statement";
    const char* texts[] = {"", "   ", "\r\n\t ", "-- nothing\n", "-- nothing", "/* nothing */",
                           ";", " ; ;\n", "/* a */ -- b\n ;"};
    ASSERT_EQ(server->Command("exec_sql_prepare", "index=0&param1=inId&value1=1", sid), "success");
    for (const char* cmd : {"select", "select2", "select_prepare", "exec_sql", "exec_sql_go"}) {
        for (const char* text : texts) {
            EXPECT_EQ(server->Command(cmd, "sql=" + CServerFixture::Encode(text), sid), refused)
                << cmd << " \"" << text << "\"";
        }
        // No sql variable at all.
        EXPECT_EQ(server->Command(cmd, "", sid), refused) << cmd;
    }
    // A statement beside a comment still runs, and the server goes on.
    EXPECT_EQ(server->Command("select2", "sql=" + CServerFixture::Encode("-- one\nselect 1 as n;"), sid),
              "n\n1\n");
    EXPECT_EQ(server->Command("exec_sql", "sql=" + CServerFixture::Encode("/* x */ delete from t_num"), sid),
              "success");
    EXPECT_EQ(server->Command("select", "sql=" + CServerFixture::Encode("select count(*) from t_num"), sid),
              "0\n");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, EmptyStatementTest, AllPrograms());

}  // namespace
