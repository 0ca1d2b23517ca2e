// Statements that would reach beyond the database: a library of the
// caller's choice loaded into the server, a database file opened or written
// where the service may write (the web root among them). Each spelling is
// refused with a clear reply, and nothing is loaded or written.
#include "FolderNames.h"
#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLoadRefused[] =
    "-1|the statement would load a library into the server (load_extension), which the server "
    "does not allow";
const char kFileRefused[] =
    "-1|the statement would open, write or detach another database file (ATTACH, DETACH, "
    "VACUUM INTO), which the server does not allow";
const char kMemoryRefused[] =
    "-1|the statement would reach the server's memory (fts3_tokenizer), which the server does not "
    "allow";
const char kServerFileRefused[] =
    "-1|the statement would read or write a file of the server (blob_import, blob_export), which "
    "the server does not allow";

const char kOneStatementOnly[] = "-1|[SQLite]only one SQL statement allowed";

// A statement and the command that sends it.
struct CCase {
    const char* cmd;
    std::string sql;
};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Every file and folder under dir, as paths below it.
void ListTree(const std::string& dir, const std::string& below, std::set<std::string>& names) {
    for (const std::string& name : SortedFolderNames(dir + below)) {
        const std::string path = below + "/" + name;
        names.insert(path);
        struct stat st;
        if (stat((dir + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ListTree(dir, path, names);
    }
}

class StatementReachTest : public CLoggedInProgramTest {
protected:
    bool Sqlite() const { return GetParam() != "LumenoPg"; }
    // A command with the coded text, sent as a form body.
    std::string Send(const std::string& cmd, const std::string& sql) {
        const CHttpReply reply = server->Post(
            "/Lumeno/" + cmd,
            "session_id=" + sid + "&sql=" + CServerFixture::Escape(CServerFixture::Encode(sql)));
        return reply.ok ? reply.body : "<transfer failed: " + reply.error + ">";
    }
    // The reply a refused statement gets: the server's own text over SQLite,
    // PostgreSQL's error otherwise (it knows none of these statements). The
    // SQLite ODBC driver itself runs no text of several statements.
    void ExpectRefused(const std::string& reply, const char* text, const std::string& what) {
        if (!Sqlite())
            EXPECT_EQ(reply.substr(0, 3), "-1|") << what << ": " << reply;
        else if (GetParam() == "Lumeno" && what.find(';') != std::string::npos)
            EXPECT_EQ(reply, kOneStatementOnly) << what;
        else
            EXPECT_EQ(reply, text) << what;
    }
    // The names of the databases the main connection holds, but temp.
    std::string AttachedNames() {
        std::string names;
        std::stringstream rows(Send("select2", "pragma database_list"));
        std::string row;
        std::getline(rows, row);  // the header
        while (std::getline(rows, row)) {
            const size_t first = row.find('|');
            const std::string name = row.substr(first + 1, row.find('|', first + 1) - first - 1);
            if (name != "temp") names += (names.empty() ? "" : ",") + name;
        }
        return names;
    }
    void ExpectServing(const std::string& what) {
        ASSERT_TRUE(server->IsRunning()) << what;
        EXPECT_EQ(Send("select", "select count(*) from t_bug"), "1\n") << what;
    }
};

// load_extension under every spelling SQLite takes for the function's
// name, through each command that runs a statement. The library leaves a
// file when any process loads it.
TEST_P(StatementReachTest, NoStatementLoadsALibrary) {
    const std::string lib = server->Dir() + "/lib/LoadMarker.so";
    ASSERT_EQ(mkdir((server->Dir() + "/lib").c_str(), 0755), 0);
    ASSERT_EQ(system(("cp '" ZENTRY_TEST_PLUGIN_DIR "/LoadMarker.so' '" + lib + "'").c_str()), 0);
    const std::string marker = lib + ".loaded";
    const std::string path = "'" + lib + "'";
    const CCase cases[] = {
        {"select2", "select load_extension(" + path + ")"},
        {"select", "select LOAD_EXTENSION(" + path + ")"},
        {"select2", "select \"load_extension\"(" + path + ")"},
        {"select2", "select [load_extension](" + path + ")"},
        {"select2", "select `Load_Extension`(" + path + ")"},
        {"select2", "select load_extension /* the library */ (" + path + ", 'sqlite3_extension_init')"},
        {"select2", "select load_extension\n\t-- a comment\n(" + path + ")"},
        {"select2", "select load_extension('" + server->Dir() + "/lib/LoadMarker')"},
        {"select2", "select count(*) from t_bug where load_extension(" + path + ") is null"},
        {"select_prepare", "select load_extension(" + path + ")"},
        {"exec_sql", "select load_extension(" + path + ")"},
        {"exec_sql", "update t_bug set BG_SUMMARY = load_extension(" + path + ") where BG_BUG_ID = 1"},
        {"exec_sql", "select 1; select load_extension(" + path + ")"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.cmd) + ": " + c.sql;
        ExpectRefused(Send(c.cmd, c.sql), kLoadRefused, what);
        EXPECT_FALSE(Exists(marker)) << what;
        ExpectServing(what);
    }
    // Kept in the schema, the call is refused where the view is read (by
    // SQLite itself, which never runs the function from a view).
    if (Sqlite()) {
        ASSERT_EQ(Send("exec_sql", "create view v_load as select load_extension(" + path + ") as x"),
                  "success");
        for (const char* cmd : {"select2", "exec_sql"}) {
            const std::string reply = Send(cmd, "select x from v_load");
            EXPECT_EQ(reply.substr(0, 3), "-1|") << cmd << " through a view: " << reply;
            EXPECT_NE(reply.find("load_extension"), std::string::npos) << cmd << ": " << reply;
        }
        EXPECT_FALSE(Exists(marker));
    }
    EXPECT_EQ(Send("select2", "select BG_SUMMARY as s from t_bug"), "s\nfirst\n");
}

// A copy of the database into the web root, served to anyone without a
// session, or a new file wherever the service may write: ATTACH, DETACH
// and VACUUM INTO are refused under every spelling; a plain VACUUM still
// runs.
TEST_P(StatementReachTest, NoStatementOpensOrWritesAnotherDatabaseFile) {
    const std::string web = server->Dir() + "/web";
    const std::string here = "reach-" + std::to_string(getpid()) + "-" + GetParam() + ".htm";
    std::set<std::string> before;
    ListTree(server->Dir(), "", before);
    const CCase cases[] = {
        {"exec_sql", "vacuum into '" + web + "/dump.htm'"},
        {"exec_sql", "VACUUM main INTO '" + web + "/main.htm'"},
        {"exec_sql", "vacuum/**/into ('" + web + "/' || 'joined.htm')"},
        {"exec_sql", "vacuum into 'file:" + web + "/uri.htm?mode=rwc'"},
        {"exec_sql", "vacuum into '" + here + "'"},
        {"select2", "vacuum into '" + web + "/query.htm'"},
        {"exec_sql", "attach database '" + web + "/x.htm' as x"},
        {"exec_sql", "ATTACH '" + web + "/y.htm' AS y"},
        {"exec_sql", "attach 'file:" + web + "/z.htm?mode=rwc' as z"},
        {"exec_sql", "attach '" + here + "' as h"},
        {"exec_sql", "attach ':memory:' as m"},
        {"exec_sql", "attach '' as e"},
        {"select2", "attach '" + web + "/s.htm' as s"},
        {"exec_sql", "select 1; attach '" + web + "/second.htm' as second"},
        {"exec_sql", "detach database x"},
        {"exec_sql", "DETACH temp"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.cmd) + ": " + c.sql;
        ExpectRefused(Send(c.cmd, c.sql), kFileRefused, what);
        ExpectServing(what);
        // Nothing stays attached for the next statement (read on the
        // connection that runs statements).
        if (Sqlite()) {
            EXPECT_EQ(AttachedNames(), "main") << what;
        }
    }
    EXPECT_EQ(SortedFolderNames(web), std::vector<std::string>{"index.htm"});
    EXPECT_EQ(server->Get("/dump.htm").status, 404);
    EXPECT_FALSE(Exists(here));
    std::set<std::string> after;
    ListTree(server->Dir(), "", after);
    for (const std::string& name : after) {
        const bool journal = name.find("test.db-") != std::string::npos;
        EXPECT_TRUE(before.count(name) || journal) << "new file " << name;
    }
    remove(here.c_str());
    // The maintenance that writes nowhere else still runs.
    EXPECT_EQ(Send("exec_sql", "vacuum"), "success");
    ExpectServing("after vacuum");
}

// fts3_tokenizer gives the address of a tokenizer in the library and, with
// two arguments, makes SQLite call through the pointer the text gave when
// an FTS table is next made or written. Neither form runs under any
// spelling, through any command, a bound value, a view or a trigger; FTS
// tables made afterwards work, and the server keeps serving. Over
// PostgreSQL the function does not exist.
TEST_P(StatementReachTest, NoStatementReachesTheProcessThroughTheTokenizer) {
    ASSERT_EQ(Send("exec_sql", "create table t_tok(a text)"), "success");
    const std::string pointer = "x'4141414141414141'";
    const CCase cases[] = {
        {"select2", "select hex(fts3_tokenizer('simple'))"},
        {"select", "select FTS3_TOKENIZER('porter')"},
        {"select2", "select \"fts3_tokenizer\"('simple')"},
        {"select2", "select [Fts3_Tokenizer] /* here */ ('simple')"},
        {"select_prepare", "select fts3_tokenizer('simple') as p"},
        {"exec_sql", "select fts3_tokenizer('simple', " + pointer + ")"},
        {"exec_sql", "insert into t_tok(a) values(fts3_tokenizer('simple', " + pointer + "))"},
        {"exec_sql", "update t_bug set BG_SUMMARY = hex(fts3_tokenizer('simple')) where BG_BUG_ID = 1"},
        {"select2", "select count(*) from t_bug where fts3_tokenizer('simple', " + pointer + ") is null"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.cmd) + ": " + c.sql;
        ExpectRefused(Send(c.cmd, c.sql), kMemoryRefused, what);
        ExpectServing(what);
    }
    // The pointer as a bound value (SQLite takes a bound one whatever the
    // connection allows).
    ASSERT_EQ(server->Command("exec_sql_prepare",
                              "index=0&param1=stTok&value1=" + CServerFixture::Encode("AAAAAAAA"), sid),
              "success");
    const std::string bound = server->Command(
        "exec_sql_go",
        "sql=" + CServerFixture::Encode("insert into t_tok(a) values(fts3_tokenizer('simple', :stTok<char[8]>))"),
        sid);
    ExpectRefused(bound, kMemoryRefused, "a bound pointer");
    ExpectServing("a bound pointer");
    if (Sqlite()) {
        // Kept in the schema: a view and a trigger are made, but neither
        // runs the function.
        ASSERT_EQ(Send("exec_sql", "create view v_tok as select fts3_tokenizer('simple') as x"), "success");
        ASSERT_EQ(Send("exec_sql", "create trigger tr_tok after insert on t_tok begin update t_tok set a = "
                                   "fts3_tokenizer('simple', " + pointer + "); end"),
                  "success");
        for (const CCase& c : {CCase{"select2", "select hex(x) from v_tok"}, CCase{"exec_sql", "select x from v_tok"},
                               CCase{"exec_sql", "insert into t_tok(a) values('t')"}}) {
            const std::string reply = Send(c.cmd, c.sql);
            EXPECT_EQ(reply.substr(0, 3), "-1|") << c.cmd << ": " << c.sql << ": " << reply;
            EXPECT_NE(reply.find("fts3_tokenizer"), std::string::npos) << c.sql << ": " << reply;
            ExpectServing(c.sql);
        }
        // Every connection holds the schema untrusted: a view calls only
        // innocuous functions, on the main connection, the readers and a
        // paged query's own.
        for (const char* cmd : {"select", "select2"})
            EXPECT_EQ(Send(cmd, "pragma trusted_schema"), std::string(cmd) == "select" ? "0\n" : "trusted_schema\n0\n")
                << cmd;
        ASSERT_EQ(Send("exec_sql", "create view v_json as select json('[1]') as j"), "success");
        for (const char* cmd : {"exec_sql", "select2", "select_prepare"}) {
            const std::string reply = Send(cmd, "select j from v_json");
            EXPECT_EQ(reply.substr(0, 3), "-1|") << cmd << ": " << reply;
            EXPECT_NE(reply.find("unsafe use of json()"), std::string::npos) << cmd << ": " << reply;
        }
        // FTS tables made afterwards use the tokenizers as built.
        for (const char* module : {"fts3", "fts4"}) {
            const std::string table = std::string("f_") + module;
            ASSERT_EQ(Send("exec_sql", "create virtual table " + table + " using " + module + "(a, tokenize=simple)"),
                      "success") << module;
            ASSERT_EQ(Send("exec_sql", "insert into " + table + "(a) values('hello world')"), "success") << module;
            EXPECT_EQ(Send("select2", "select a from " + table + " where a match 'hello'"), "a\nhello world\n")
                << module;
            ExpectServing(module);
        }
        EXPECT_EQ(Send("select2", "select count(*) as n from t_tok"), "n\n0\n");
    }
}

// The SQLite ODBC driver gives its connection functions that read and write
// any file the service may (blob_import, blob_export): they are refused as
// the library's own are. lumenolite and PostgreSQL do not know them.
TEST_P(StatementReachTest, NoStatementReadsOrWritesAFileOfTheServer) {
    const std::string written = server->Dir() + "/web/blob.htm";
    const CCase cases[] = {
        {"select2", "select hex(blob_import('" + server->Dir() + "/" + server->Program() + ".ini'))"},
        {"select", "select BLOB_IMPORT('/etc/passwd')"},
        {"exec_sql", "select blob_export(x'3c703e', '" + written + "')"},
        {"select2", "select \"Blob_Export\"('x', '" + written + "')"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.cmd) + ": " + c.sql;
        const std::string reply = Send(c.cmd, c.sql);
        if (GetParam() == "Lumeno")
            EXPECT_EQ(reply, kServerFileRefused) << what;
        else
            EXPECT_EQ(reply.substr(0, 3), "-1|") << what << ": " << reply;
        ExpectServing(what);
    }
    EXPECT_FALSE(Exists(written));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, StatementReachTest, AllPrograms());

}  // namespace
