// With log_sql=1 the log shows statements and requests, but never a
// password, a typed value (which may be bound to a password column) or a
// live session id; the log and remote_info.txt are not for every local user.
#include "HostTestUtil.h"
#include "LargestRequestTest.h"
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Each test runs against one program named by the test parameter, with a server that was started
// seeded and with log_sql set to 1; the server is read by the tests through the protected server
// pointer.
class LogSecretsTest : public ::testing::TestWithParam<std::string> {
protected:
    // StartSeeded fills failure when it gives back no server, and the assertion then stops the
    // test with that text.
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        std::string failure;
        server = StartSeeded(GetParam(), {{"log_sql", "1"}}, failure);
        ASSERT_TRUE(server) << failure;
    }
    // The reply comes back unchanged, so an error reply starting with "-1|" is left for the caller
    // to check.
    std::string Sql(const std::string& cmd, const std::string& sql, const std::string& sid) {
        return server->Command(cmd, "sql=" + CServerFixture::Encode(sql), sid);
    }
    // The whole log is read again on each call, so it holds every line written since the server
    // started, the lines from SetUp's seeding included.
    std::string Log() const { return ReadAll(server->Dir() + "/" + server->Program() + ".log"); }
    std::unique_ptr<CServerFixture> server;
};

// Every secret is gathered first, and then the log and the console are searched for each one; the
// masked forms checked at the end show that the lines were kept with their secrets replaced, not
// dropped.
TEST_P(LogSecretsTest, PasswordsTypedValuesAndSessionIdsAreMasked) {
    const std::string sid = server->Command("web_login", "account=admin&password=secret");
    // A login reply holding "-1" counts as a failure; the session id it returns is itself a secret
    // that the log must not show.
    ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    const struct {
        const char* cmd;
        std::string sql;
        const char* secret;
        bool succeeds;
    } statements[] = {
        // A password change and a reset as the client sends them.
        {"exec_sql", "update t_cfg_st_user set user_passwd='Digest1a' where user_name='admin'",
         "Digest1a", true},
        {"exec_sql", "UPDATE T_CFG_ST_USER SET USER_PASSWD = 'Digest2b' WHERE USER_NAME='O''Brien'",
         "Digest2b", true},
        // A new user.
        {"exec_sql", "insert into t_cfg_st_user(user_name,USER_PASSWD) values('li','Digest3c')",
         "Digest3c", true},
        // A failing statement: the database's error text is logged too.
        {"exec_sql", "update t_cfg_st_user set user_passwd='Digest4d' where no_such_column=1",
         "Digest4d", false},
        {"select2", "select user_name from t_cfg_st_user where user_passwd='Digest1a'", "Digest1a",
         true},
        {"select_prepare", "select user_name from t_cfg_st_user where user_passwd='Digest5e'",
         "Digest5e", true},
    };
    // The list starts with the admin password and the live session id, since the login request and
    // every later request carry them.
    std::vector<std::string> secrets = {"secret", sid};
    for (const auto& s : statements) {
        const std::string reply = Sql(s.cmd, s.sql, sid);
        // Success is judged only by the reply not starting with "-1|"; the no_such_column update
        // must fail, so that the database's error text also reaches the log.
        EXPECT_EQ(reply.substr(0, 3) != "-1|", s.succeeds) << s.sql << "\n" << reply;
        // Each secret is added whether its statement succeeded or not.
        secrets.push_back(s.secret);
    }
    // A typed password, sent in two pieces and bound by exec_sql_go.
    ASSERT_EQ(server->Command("exec_sql_prepare",
                              "index=0&param1=stPass&value1=" + CServerFixture::Encode("Typed6f"), sid),
              "success");
    // This call has no index=0, so it adds to what the first call stored: the later login with
    // Typed6fTyped7g shows that stPass holds both pieces joined.
    ASSERT_EQ(server->Command("exec_sql_prepare",
                              "param1=stPass&value1=" + CServerFixture::Encode("Typed7g") +
                                  "&param2=inCount&value2=4711",
                              sid),
              "success");
    // The statement binds only stPass; inCount is stored but never bound.
    ASSERT_EQ(Sql("exec_sql_go",
                  "update t_cfg_st_user set user_passwd=:stPass<char[40]> where user_name='li'", sid),
              "success");
    // 4711 is a typed value the statement never uses, yet it must still stay out of the log.
    secrets.insert(secrets.end(), {"Typed6f", "Typed7g", "4711"});
    // The typed password took effect.
    const std::string li = server->Command("web_login", "account=li&password=Typed6fTyped7g");
    EXPECT_EQ(li.find("-1"), std::string::npos) << li;
    secrets.push_back("Typed6fTyped7g");
    // li's session id is a secret too; the logout below passes it in its parameters, where the log
    // must show "id=***".
    secrets.push_back(li);
    ASSERT_EQ(server->Command("web_logout", "id=" + li), "success");

    // The log and the console are each searched for every secret.
    const std::string log = Log();
    const std::string console = server->Output();
    for (const std::string& secret : secrets) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
        EXPECT_EQ(console.find(secret), std::string::npos) << secret << " on the console";
    }
    // What is logged is still there, with the secrets masked.
    for (const char* line : {"account=admin,password=***", "user_passwd='***' where user_name='***'",
                             "values('***','***')", "id=***\nparam=stPass\nvalue=***",
                             "user_passwd=:stPass<char[40]>", "no_such_column"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Each statement below puts a password value in a different place; most only have to keep the
// value out of the log, and the two checks at the end also fix the exact masked text.
TEST_P(LogSecretsTest, EveryShapeOfStatementNamingAPasswordColumnIsMasked) {
    const std::string sid = server->Command("web_login", "account=admin&password=secret");
    ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    // Each secret in a statement of another shape; whether the database
    // takes it or not, neither the statement nor its error shows it.
    const struct {
        const char* sql;
        // The one text that must be missing for this statement; where a statement holds several
        // values, only this one is checked.
        const char* secret;
    } statements[] = {
        {"update t_cfg_st_user set (USER_PASSWD) = ('Shape01a') where USER_NAME = 'admin'", "Shape01a"},
        {"update t_cfg_st_user set (USER_FULLNAME, USER_PASSWD) = ('x','Shape02b') where USER_ID = 1",
         "Shape02b"},
        {"insert into t_cfg_st_user(USER_NAME, USER_PASSWD) select 'wu','Shape03c'", "Shape03c"},
        {"update \"t_cfg_st_user\" set \"USER_PASSWD\" = 'Shape04d' || 'Shape05e' where USER_ID = 1",
         "Shape05e"},
        {"insert into t_cfg_st_user select 'zz', 'Shape06f'", "Shape06f"},
        {"with v(p) as (select 'Shape07g') update t_cfg_st_user set USER_PASSWD = (select p from v)",
         "Shape07g"},
        {"update t_cfg_st_user set USER_PASSWD = case when USER_ID = 1 then 'Shape08h' else 'x' end",
         "Shape08h"},
        {"update t_cfg_st_user set USER_PASSWD = 'Shape09i' where no_such_column = 'Shape10j'",
         "Shape10j"},
        {"update t_cfg_st_user set USER_PASSWD = 8086420975 where USER_ID = 1", "8086420975"},
        {"update t_cfg_st_user set USER_PASSWD = case when USER_ID = 1 then \"Shape11k\" else 'x' end",
         "Shape11k"},
        {"insert into t_cfg_st_user select \"zz\", \"Shape12l\"", "Shape12l"},
        {"update t_cfg_st_user set USER_PASSWD = 'x' /* Shape13m */ where USER_ID = 0 -- Shape14n",
         "Shape13m"},
        {"update t_cfg_st_user set USER_PASSWD = 'x' where USER_ID = 0 -- Shape14n", "Shape14n"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where \"Shape15o\" in (USER_PASSWD)", "Shape15o"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where \"Shape16p\" = lower(USER_PASSWD)", "Shape16p"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where USER_PASSWD = [Shape17q]", "Shape17q"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where \"Shape18r\" is distinct from USER_PASSWD",
         "Shape18r"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where USER_PASSWD is not distinct from \"Shape19s\"",
         "Shape19s"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where \"Shape20t\" = 'x' and USER_PASSWD is not null",
         "Shape20t"},
        {"select USER_NAME from t_cfg_st_user where \"Shape21u\" >= 'x' or USER_PASSWD is null", "Shape21u"},
        // A double-quoted value that looks like a password column's name.
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where USER_NAME = \"Pwd1Shape22v\" and USER_PASSWD is "
         "not null",
         "Pwd1Shape22v"},
        {"select USER_NAME from t_cfg_st_user where \"x_pwd_Shape23w\" = USER_NAME or USER_PASSWD is null",
         "x_pwd_Shape23w"},
        {"update t_cfg_st_user set USER_PASSWD = \"PassWordShape24x\" where USER_ID = 0", "PassWordShape24x"},
        {"update t_cfg_st_user set USER_FULLNAME = 'x' where \"PWDShape25y\" in (USER_NAME) and USER_PWD = 1",
         "PWDShape25y"},
    };
    // The replies are not checked, because some of these shapes are refused by the database and
    // only the logged statement and error text matter.
    for (const auto& s : statements) Sql("exec_sql", s.sql, sid);
    const std::string log = Log();
    for (const auto& s : statements) {
        EXPECT_EQ(log.find(s.secret), std::string::npos) << s.secret << " in the log:\n" << log;
        EXPECT_EQ(server->Output().find(s.secret), std::string::npos) << s.secret << " on the console";
    }
    // Both values of the parenthesised set list are masked, including the one for USER_FULLNAME.
    EXPECT_NE(log.find("set (USER_FULLNAME, USER_PASSWD) = ('***','***')"), std::string::npos) << log;
    // A bracketed word compared with a password column is masked just as a quoted literal is.
    EXPECT_NE(log.find("where USER_PASSWD = [***]"), std::string::npos) << log;
}

// The lines of a text, each without its line feed.
std::vector<std::string> Lines(const std::string& text) {
    // std::getline strips each line feed; a last line without one is still returned, and empty
    // text gives an empty vector.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The forged text wraps a fake log line in line feeds; if a line feed were written as it was sent,
// a whole log line would equal that fake line.
TEST_P(LogSecretsTest, ClientTextNeitherForgesNorFloodsTheLog) {
    const std::string forged = "\naccount=forged,password=***\nLumeno stopping\n";
    const std::string sid = server->Command("web_login", "account=admin&password=secret");
    ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    // The size before these requests is the base for the growth bound at the end.
    const size_t before = Log().size();
    // A refused table name is never logged; an accepted one of 1.9 MiB
    // is logged cut, as is the statement the database refuses.
    const std::string huge(1900 * 1024, 'n');
    const struct {
        const char* cmd;
        std::string params;
        // An empty session means the request is sent without a session id.
        std::string session;
    } requests[] = {
        {"desc", "table=" + CServerFixture::Escape("t_bug" + forged), ""},
        {"desc", "table=" + CServerFixture::Escape("t_bug" + forged), sid},
        {"web_login", "account=" + CServerFixture::Escape("x" + forged) + "&password=p", ""},
        {"exec_user_func", "cmd=" + CServerFixture::Escape("c" + forged) + "&param=p", sid},
        {"select2", "sql=" + CServerFixture::Encode("select 1 from t_bug" + forged + "where 1=0"), sid},
    };
    // The replies do not matter; only what each request leaves in the log is checked.
    for (const auto& r : requests) server->Command(r.cmd, r.params, r.session);
    // The 1.9 MiB table name goes in the raw request line sent to the server's port.
    Exchange(server->Port(),
             "GET /Lumeno/desc?table=" + huge + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const std::string log = Log();
    for (const std::string& line : Lines(log)) {
        EXPECT_NE(line, "Lumeno stopping") << log.substr(0, 2000);
        EXPECT_NE(line, "account=forged,password=***");
    }
    // Logged table names follow "t---", as the check below shows, so neither desc request with the
    // forged name may appear.
    EXPECT_EQ(log.find("t---t_bug"), std::string::npos) << "a refused name was logged";
    // The account name is logged with its line feed written as a backslash and an n, so it stays
    // on one line.
    EXPECT_NE(log.find("account=x\\naccount=forged"), std::string::npos) << log.substr(before, 4000);
    // 4 KiB of the name, then its length.
    EXPECT_NE(log.find("t---" + std::string(4096, 'n') + "... (1945600 bytes)\n"),
              std::string::npos);
    // The name alone is 1900 × 1024 = 1945600 bytes, but the log keeps only 4096 of them and the
    // length, so everything these requests log stays under 64 KiB.
    EXPECT_LT(log.size() - before, 64u * 1024) << "the log grew by " << log.size() - before;
}

TEST_P(LogSecretsTest, LogAndMessageFilesAreNotWorldReadable) {
    const std::string sid = server->Command("web_login", "account=admin&password=secret");
    // A message is sent before the modes are read; remote_info.txt is the second file checked.
    ASSERT_EQ(server->Command("send_mymessage", "msg=hello", sid), "success");
    // Setting the mask to zero and then restoring it reads the process's mask without changing it
    // in the end.
    const mode_t mask = umask(0);
    umask(mask);
    for (const std::string& name : {server->Program() + ".log", std::string("remote_info.txt")}) {
        const int mode = FileMode(server->Dir() + "/" + name);
        // With a mask of 022 the expected mode is 0640, and with 077 it is 0600.
        EXPECT_EQ(mode, 0640 & ~static_cast<int>(mask)) << name;
        // Whatever the mask is, others get no permission bits at all.
        EXPECT_EQ(mode & 0007, 0) << name;
    }
}

// The suite runs once for each program that AllPrograms yields.
INSTANTIATE_TEST_SUITE_P(AllPrograms, LogSecretsTest, AllPrograms());

// A failed statement that names a password column is logged with its
// secrets masked, in it and in the database's error text, while the
// statement's connection is held. At the largest request, however its
// literals and the error text stand, the reply comes within query_timeout
// and a second, and so does another user's write sent meanwhile.
class LogMaskTimeTest : public CLargestRequestTest {
protected:
    // StartWith takes the same log_sql setting that LogSecretsTest uses.
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        StartWith({{"log_sql", "1"}});
    }
};

// Each shape is sent at the largest size that fits, with exec_sql and then with select2; while it
// is in flight, another user's write goes out, and both replies must come within kQueryTimeout
// plus one second.
TEST_P(LogMaskTimeTest, TheLargestFailedStatementIsMaskedInTime) {
    const struct {
        const char* what;
        std::function<std::string(int)> sql;  // the text holding count pieces
    } shapes[] = {
        {"a literal of doubled quotes",
         [](int n) { return "update t_cfg_st_user set USER_PASSWD = '" + Repeat("''", n) + "' where no_such_column = 1"; }},
        {"a double-quoted word of doubled quotes",
         [](int n) {
             return "update t_cfg_st_user set USER_PASSWD = 'x' where no_such_column = \"" + Repeat("\"\"", n) + "\"";
         }},
        {"many literals",
         [](int n) { return "update t_cfg_st_user set USER_PASSWD = 'x' where no_such_column in (" + Repeat("'a', ", n) + "'a')"; }},
        {"a secret repeated all through the error text",
         [](int n) { return "select USER_NAME from t_cfg_st_user where USER_PASSWD = 'A' and USER_ID = 1 " + Repeat("A", n); }},
        {"many secrets and a long error text",
         [](int n) {
             // n / 8 numbered literals, so n = 800 gives '0' through '99', followed by 2n B
             // characters that lengthen the error text.
             std::string list;
             for (int i = 0; i < n / 8; ++i) list += "'" + std::to_string(i) + "', ";
             return "select USER_NAME from t_cfg_st_user where USER_PASSWD in (" + list + "'x') and USER_ID = 1 " +
                    Repeat("B", n * 2);
         }},
    };
    int written = 0;
    for (const auto& shape : shapes) {
        // MostPiecesWithin is given the body size for n pieces and a bound 1024 bytes under the
        // request limit, and its count is used to build the statement.
        const std::string sql = shape.sql(MostPiecesWithin(
            [&](int n) { return Body(sender, shape.sql(n)).size(); }, kMaxRequestKb * 1024 - 1024));
        for (const char* cmd : {"exec_sql", "select2"}) {
            const std::string what = std::string(cmd) + " " + shape.what;
            CHttpReply reply;
            double replySeconds = 0;
            const auto sent = std::chrono::steady_clock::now();
            // reply and replySeconds are read only after the join below, so the thread's writes
            // are finished by then.
            std::thread failing([&] {
                reply = server->Post(std::string("/Lumeno/") + cmd, Body(sender, sql));
                replySeconds = SecondsSince(sent);
            });
            // Once the statement has reached the database.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The counter gives each of the ten writes (five shapes, two commands) a new value.
            const std::string next = "update t_bug set BG_DESCRIPTION = 'w" + std::to_string(++written) + "'";
            const auto start = std::chrono::steady_clock::now();
            const CHttpReply write = server->Post("/Lumeno/exec_sql", Body(writer, next));
            // This time covers only the other user's write, not the failing request.
            const double seconds = SecondsSince(start);
            failing.join();
            EXPECT_TRUE(reply.ok && reply.status == 200) << what << ": " << reply.error;
            // Each shape fails in the database, through no_such_column or trailing words, so the
            // reply must be an error.
            EXPECT_EQ(reply.body.substr(0, 3), "-1|") << what;
            EXPECT_LE(replySeconds, kQueryTimeout + 1.0) << what;
            EXPECT_EQ(write.body, "success") << what << ": " << write.error;
            EXPECT_LE(seconds, kQueryTimeout + 1.0) << what;
            // If the server has stopped, the remaining shapes are not tried.
            ASSERT_TRUE(server->IsRunning()) << what;
        }
    }
}

// This suite also runs once for each program that AllPrograms yields.
INSTANTIATE_TEST_SUITE_P(AllPrograms, LogMaskTimeTest, AllPrograms());

}  // namespace
