// The FTP session against a real loopback FTP server (pyftpdlib).
#include "AttachmentNames.h"
#include "CFtpSession.h"
#include "ClientFixtures.h"
#include "FtpServerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <random>
#include <sstream>

namespace {

// Reads the whole file in binary mode so the tests compare exact bytes, NUL, CR and LF included,
// against what was sent or stored.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of this statement, which flushes and closes the
// file before the caller uploads it or reads it back.
void Spit(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Every byte value, CR LF pairs and a long random tail: any text-mode or
// truncating transfer changes it.
std::string BinaryContent() {
    // 4 × 256 bytes of every value, 5 line-ending and end-of-file bytes, then 300000 random bytes:
    // 301029 bytes in all.
    std::string data;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
    data += "\r\n\n\r\x1a";
    // A fixed seed gives the same bytes on every run, so a failing comparison can be reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 300000; ++i) data += static_cast<char>(random() & 0xFF);
    return data;
}

// One FTP server is shared by the whole suite, while each test gets its own local temporary
// folder, which is removed when the test ends.
class FtpSessionTest : public ::testing::Test {
protected:
    // When Missing() reports something absent, s_ftp stays null and SetUp skips every test with
    // that reason instead of failing it.
    static void SetUpTestSuite() {
        const std::string missing = CFtpServerFixture::Missing();
        if (!missing.empty()) return;
        s_ftp = std::make_unique<CFtpServerFixture>();
        ASSERT_TRUE(s_ftp->Start()) << s_ftp->Output();
        // The shared "attach" folder is made once here; files that one test leaves there are seen
        // by later tests, so each test uses its own name prefix (12_, 7_, 404_, ex_).
        ASSERT_TRUE(s_ftp->MakeFolder("attach"));
    }
    static void TearDownTestSuite() { s_ftp.reset(); }
    void SetUp() override {
        if (!s_ftp) GTEST_SKIP() << CFtpServerFixture::Missing();
        ASSERT_TRUE(m_local.isValid());
    }
    // Returns Open's code, which the tests expect to be 0 on success.
    int OpenSession(CFtpSession& session) {
        return session.Open("127.0.0.1", s_ftp->Port(), s_ftp->User().c_str(), s_ftp->Password().c_str());
    }
    // Joins the temporary folder and a bare name; the folder vanishes with the fixture, so nothing
    // leaks into later tests.
    std::string Local(const std::string& name) const { return m_local.path().toStdString() + "/" + name; }

    static std::unique_ptr<CFtpServerFixture> s_ftp;
    QTemporaryDir m_local;
};
std::unique_ptr<CFtpServerFixture> FtpSessionTest::s_ftp;

// Before Open every operation returns -1 and sets the same not-connected text, and a refused
// download must not create the local file.
TEST_F(FtpSessionTest, OperationsBeforeOpenAreRefused) {
    CFtpSession session;
    std::vector<std::string> names;
    EXPECT_EQ(session.GetFile("/attach/x", Local("x").c_str()), -1);
    EXPECT_STREQ(session.GetErrorText(), "尚未连接服务器");
    EXPECT_EQ(session.PutFile("/etc/hostname", "/attach"), -1);
    EXPECT_EQ(session.Delete("/attach/x"), -1);
    EXPECT_EQ(session.List("/attach", names), -1);
    EXPECT_EQ(session.MakeFolder("/x"), -1);
    EXPECT_STREQ(session.GetErrorText(), "尚未连接服务器");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Local("x"))));
}

// Three ways to fail Open: nothing listening on a free port, a wrong password and an empty one.
TEST_F(FtpSessionTest, RefusedConnectionAndWrongPasswordFailOpen) {
    struct Case {
        const char* what;
        int port;
        const char* password;
    } cases[] = {{"server down", CServerFixture::FreePort(), "secret"},
                 {"wrong password", s_ftp->Port(), "wrong"},
                 {"empty password", s_ftp->Port(), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFtpSession session;
        EXPECT_LT(session.Open("127.0.0.1", c.port, "zentry", c.password), 0);
        const std::string error = session.GetErrorText();
        // The error must start with the "Cannot open host: " prefix, carry a reason (the text is
        // longer than the prefix plus the final period, 19 characters) and end with '.'.
        EXPECT_EQ(error.rfind("Cannot open host: ", 0), 0u) << error;
        EXPECT_GT(error.size(), strlen("Cannot open host: ."));
        EXPECT_EQ(error.back(), '.');
        EXPECT_FALSE(session.IsConnected());
        // After a failed Open the session acts as if never opened.
        EXPECT_EQ(session.Delete("/attach/12_a.doc"), -1);
        EXPECT_STREQ(session.GetErrorText(), "尚未连接服务器");
    }
}

// The names hold a blank, non-ASCII text and percent, plus and hash signs; each must reach the
// server verbatim, for instance without %20 turning into a blank.
TEST_F(FtpSessionTest, RoundTripKeepsEveryByteAndTheExactName) {
    const std::string content = BinaryContent();
    const char* names[] = {"12_report.bin", "12_with blank name.doc", "12_中文附件 说明.txt",
                           "12_a%20b+c#d.txt"};
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Appending the name makes each file's content different, so a file left from an earlier
        // round cannot pass the byte comparison.
        Spit(Local("upload"), content + name);
        ASSERT_EQ(session.PutFile(Local("upload").c_str(), "/attach", name), 0) << session.GetErrorText();
        std::string stored;
        // ReadFile reads the server's own storage, relative to its root, so the bytes are checked
        // without going through the session.
        ASSERT_TRUE(s_ftp->ReadFile(std::string("attach/") + name, stored));
        EXPECT_TRUE(stored == content + name) << "stored bytes differ";

        std::vector<std::string> listed;
        ASSERT_GE(session.List("/attach", listed), 1) << session.GetErrorText();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());

        const std::string back = Local("back.bin");
        ASSERT_EQ(session.GetFile((std::string("/attach/") + name).c_str(), back.c_str()), 0)
            << session.GetErrorText();
        EXPECT_TRUE(Slurp(back) == content + name) << "downloaded bytes differ";

        // Deletion is confirmed on the server's disk, not through the session.
        ASSERT_EQ(session.Delete((std::string("/attach/") + name).c_str()), 0) << session.GetErrorText();
        EXPECT_FALSE(s_ftp->Exists(std::string("attach/") + name));
    }
    session.Close();
    EXPECT_FALSE(session.IsConnected());
}

// A literal '*' in a name must delete only that file, and a '?' that would match 7_ab.txt as a
// pattern must fail and leave it.
TEST_F(FtpSessionTest, NamesAreExactNotPatterns) {
    s_ftp->WriteFile("attach/7_ab.txt", "keep");
    s_ftp->WriteFile("attach/7_a*.txt", "star");
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    ASSERT_EQ(session.Delete("/attach/7_a*.txt"), 0) << session.GetErrorText();
    EXPECT_FALSE(s_ftp->Exists("attach/7_a*.txt"));
    EXPECT_TRUE(s_ftp->Exists("attach/7_ab.txt"));
    EXPECT_LT(session.Delete("/attach/7_?b.txt"), 0);
    EXPECT_TRUE(s_ftp->Exists("attach/7_ab.txt"));
    EXPECT_EQ(session.Delete("/attach/7_ab.txt"), 0);
}

TEST_F(FtpSessionTest, MissingRemoteFilesAreErrors) {
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    // A download that fails leaves the local file as it was.
    Spit(Local("mine.txt"), "my own text");
    // The failed download must not touch or replace the existing local file; the entry list also
    // shows that no partial or temporary file is left beside it.
    EXPECT_LT(session.GetFile("/attach/404_none.txt", Local("mine.txt").c_str()), 0);
    EXPECT_STRNE(session.GetErrorText(), "");
    EXPECT_EQ(Slurp(Local("mine.txt")), "my own text");
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::Files), QStringList{"mine.txt"});

    EXPECT_LT(session.Delete("/attach/404_none.txt"), 0);
    EXPECT_STRNE(session.GetErrorText(), "");
    std::vector<std::string> names;
    // A listing of a missing folder fails and adds nothing to the names.
    EXPECT_LT(session.List("/no_such_folder", names), 0);
    EXPECT_TRUE(names.empty());
    // The session still works after failures.
    Spit(Local("ok.txt"), "ok");
    EXPECT_EQ(session.PutFile(Local("ok.txt").c_str(), "/attach", "404_ok.txt"), 0) << session.GetErrorText();
    EXPECT_EQ(session.Delete("/attach/404_ok.txt"), 0);
}

TEST_F(FtpSessionTest, UploadMakesMissingFoldersAndRefusesBadNames) {
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    Spit(Local("a.txt"), "abc");
    // Without a remote name the local file's name is used, and both missing folders are created on
    // the way.
    ASSERT_EQ(session.PutFile(Local("a.txt").c_str(), "/fresh/deeper"), 0) << session.GetErrorText();
    std::string stored;
    EXPECT_TRUE(s_ftp->ReadFile("fresh/deeper/a.txt", stored));
    EXPECT_EQ(stored, "abc");

    // Parent references, either separator, an embedded CR LF command and an empty name are each
    // refused with -1 and an error text before anything is sent.
    for (const char* bad : {"../a.txt", "x/y.txt", "x\\y.txt", "a\r\nDELE keep.txt", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(session.PutFile(Local("a.txt").c_str(), "/attach", bad), -1);
        EXPECT_STRNE(session.GetErrorText(), "");
    }
    // The server root is checked as well, since "../a.txt" would land there.
    EXPECT_FALSE(s_ftp->Exists("a.txt"));
    // A local file that does not exist fails the upload and leaves no remote file of that name.
    EXPECT_LT(session.PutFile(Local("not-there.txt").c_str(), "/attach"), 0);
    EXPECT_FALSE(s_ftp->Exists("attach/not-there.txt"));

    // A line break in a path never reaches the server as a second command.
    s_ftp->WriteFile("keep.txt", "keep");
    // The session refuses the whole path with -1, so the injected DELE never runs and keep.txt
    // stays.
    EXPECT_EQ(session.Delete("/attach/x\r\nDELE /keep.txt"), -1);
    EXPECT_TRUE(s_ftp->Exists("keep.txt"));
}

TEST_F(FtpSessionTest, GetFilesFetchesTheMatchingFilesOfAFolder) {
    s_ftp->MakeFolder("release");
    s_ftp->WriteFile("release/a.txt", "A");
    s_ftp->WriteFile("release/b.bin", "B");
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    // GetFiles returns how many files it fetched: 1 for "*.txt", then 2 for "*.*", which fetches
    // a.txt again over the earlier copy.
    EXPECT_EQ(session.GetFiles("*.txt", "/release", m_local.path().toUtf8().constData()), 1)
        << session.GetErrorText();
    EXPECT_EQ(Slurp(Local("a.txt")), "A");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Local("b.bin"))));
    EXPECT_EQ(session.GetFiles("*.*", "/release", m_local.path().toUtf8().constData()), 2);
    EXPECT_EQ(Slurp(Local("b.bin")), "B");
}

// A zero-byte file must count as present, so a size of zero is not taken for a missing file.
TEST_F(FtpSessionTest, ExistsTellsAFileFromNone) {
    s_ftp->WriteFile("attach/ex_there.txt", "x");
    s_ftp->WriteFile("attach/ex_empty.txt", "");
    CFtpSession session;
    ASSERT_EQ(OpenSession(session), 0) << session.GetErrorText();
    const struct {
        const char* path;
        int answer;
    } cases[] = {{"/attach/ex_there.txt", 1}, {"/attach/ex_empty.txt", 1}, {"/attach/ex_none.txt", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(session.Exists(c.path), c.answer) << session.GetErrorText();
    }
    // The session goes on after a missing file.
    EXPECT_EQ(session.Delete("/attach/ex_there.txt"), 0) << session.GetErrorText();
    // A deleted file reports 0 from Exists on the same session.
    EXPECT_EQ(session.Exists("/attach/ex_there.txt"), 0);
}

// The plainest site: it answers the commands every FTP site has and
// refuses the optional ones (file size and time, extended passive mode,
// restart, its features). Every operation of the session still works, and
// a missing file is told from one that is there.
TEST_F(FtpSessionTest, EveryOperationWorksOnASiteWithoutTheOptionalCommands) {
    // A fresh site of its own, so its command refusals do not affect the shared server.
    CFtpServerFixture site;
    for (const char* command : {"SIZE", "MDTM", "EPSV", "EPRT", "REST", "PWD", "FEAT", "OPTS", "MLSD", "MLST", "SYST",
                                "STAT", "SITE", "ALLO", "MFMT"})
        site.Refuse(command, "502 Command not implemented.");
    ASSERT_TRUE(site.Start()) << site.Output();
    CFtpSession session;
    ASSERT_EQ(session.Open("127.0.0.1", site.Port(), site.User().c_str(), site.Password().c_str()), 0)
        << session.GetErrorText();
    const std::string content = BinaryContent();
    Spit(Local("up.bin"), content);
    ASSERT_EQ(session.PutFile(Local("up.bin").c_str(), "/attach", "5_up.bin"), 0) << session.GetErrorText();
    const struct {
        const char* path;
        int answer;
    } cases[] = {{"/attach/5_up.bin", 1}, {"/attach/5_none.bin", 0}, {"/attach/5_up", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(session.Exists(c.path), c.answer) << session.GetErrorText();
    }
    const std::string back = Local("back.bin");
    ASSERT_EQ(session.GetFile("/attach/5_up.bin", back.c_str()), 0) << session.GetErrorText();
    EXPECT_TRUE(Slurp(back) == content) << "downloaded bytes differ";
    std::vector<std::string> names;
    // Exactly one name, as this site holds only the uploaded file.
    EXPECT_EQ(session.List("/attach", names), 1) << session.GetErrorText();
    ASSERT_EQ(session.Rename("/attach/5_up.bin", "/attach/5_moved.bin"), 0) << session.GetErrorText();
    EXPECT_EQ(session.Exists("/attach/5_up.bin"), 0);
    EXPECT_EQ(session.Exists("/attach/5_moved.bin"), 1);
    ASSERT_EQ(session.Delete("/attach/5_moved.bin"), 0) << session.GetErrorText();
    EXPECT_EQ(session.Exists("/attach/5_moved.bin"), 0);
    // After the delete the site's folder is empty, so no other file from the upload or the rename
    // remains.
    EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
}

// A command the site refuses: the error text is the site's own reply line,
// and LastReplyCode its code.
TEST_F(FtpSessionTest, ARefusedCommandGivesTheSitesReply) {
    // A site of its own, so its permissions do not apply to the shared server.
    CFtpServerFixture site;
    // Uploads and deletes, no renames.
    site.SetPermissions("elrwd");
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.WriteFile("a.txt", "a"));
    CFtpSession session;
    ASSERT_EQ(session.Open("127.0.0.1", site.Port(), site.User().c_str(), site.Password().c_str()), 0)
        << session.GetErrorText();
    // The rename is refused with 550, and the error text is the reply line word for word.
    EXPECT_LT(session.Rename("/a.txt", "/b.txt"), 0);
    EXPECT_EQ(session.LastReplyCode(), 550);
    EXPECT_STREQ(session.GetErrorText(), "550 Not enough privileges.");
    // Each failure replaces the last code and text; the missing file gives a different 550 line.
    EXPECT_LT(session.Delete("/none.txt"), 0);
    EXPECT_EQ(session.LastReplyCode(), 550);
    EXPECT_STREQ(session.GetErrorText(), "550 No such file or directory.");
    EXPECT_TRUE(site.Exists("a.txt"));
}

// A site whose disk is full refuses an upload: the error text is its
// answer, and nothing of the file stays.
TEST_F(FtpSessionTest, ARefusedUploadGivesTheSitesAnswer) {
    CFtpServerFixture site;
    // Free space of 100 against a 5000-byte upload forces the refusal during the transfer.
    site.SetFreeSpace(100);
    ASSERT_TRUE(site.Start()) << site.Output();
    CFtpSession session;
    ASSERT_EQ(session.Open("127.0.0.1", site.Port(), site.User().c_str(), site.Password().c_str()), 0)
        << session.GetErrorText();
    Spit(Local("full.txt"), std::string(5000, 'f'));
    EXPECT_LT(session.PutFile(Local("full.txt").c_str(), "/"), 0);
    EXPECT_EQ(session.LastReplyCode(), 426);
    EXPECT_EQ(std::string(session.GetErrorText()).rfind("426 ", 0), 0u) << session.GetErrorText();
    // The refused upload leaves no partial file on the site.
    EXPECT_FALSE(site.Exists("full.txt"));
}

// A site that holds its answer (to a removal, or to the QUIT that ends the
// session) would hold the session for libcurl's minute; Abort from another
// thread ends the wait at once, for the QUIT too, which libcurl sends
// without asking its progress function.
TEST_F(FtpSessionTest, AbortEndsAWaitForAHeldAnswerAtOnce) {
    // Each case names the command the site withholds its answer to and the session call that then
    // waits for that answer.
    const struct {
        const char* held;
        std::function<void(CFtpSession&)> wait;
    } cases[] = {
        {"DELE", [](CFtpSession& session) { session.Delete("/attach/held.txt"); }},
        {"QUIT", [](CFtpSession& session) { session.Close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        CFtpServerFixture site;
        // The site withholds its answer to this command until Release is called.
        site.HoldAt(c.held);
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.WriteFile("held.txt", "held"));
        CFtpSession session;
        ASSERT_EQ(session.Open("127.0.0.1", site.Port(), site.User().c_str(), site.Password().c_str()), 0)
            << session.GetErrorText();
        // Atomic because the waiting thread sets it while this thread polls it.
        std::atomic<bool> ended{false};
        std::thread waiting([&] {
            c.wait(session);
            ended = true;
        });
        // Up to 20 s for the site to report that it holds the answer; if it never does, the test
        // still aborts and releases, then fails on holding.
        const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!site.Holding() && std::chrono::steady_clock::now() < held)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool holding = site.Holding();
        const auto aborted = std::chrono::steady_clock::now();
        session.Abort();
        // libcurl's own wait is 60 s; a tenth of it is far beyond an abort.
        const auto bound = aborted + std::chrono::seconds(6);
        while (!ended && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Read before Release, since Release would also end a wait that the abort missed.
        const bool endedInTime = ended;
        // Let the site answer, so that a wait the abort missed ends too.
        site.Release();
        // Joined before the loop iteration ends, so the thread never outlives the session and site
        // it uses.
        waiting.join();
        EXPECT_TRUE(holding);
        EXPECT_TRUE(endedInTime) << "the wait for the held " << c.held << " outlived the abort";
    }
}

// PlainFileName keeps only the last part after either separator, turns '*' and '?' into '_', drops
// control characters (CR, LF, TAB, DEL) and trims outer blanks; ".", ".." and a trailing separator
// give "".
TEST(AttachmentNamesTest, NamesAreReducedToAPlainFileName) {
    const struct {
        const char* given;
        const char* plain;
    } cases[] = {{"a.txt", "a.txt"},
                 {"../../etc/passwd", "passwd"},
                 {"/abs/path/b.doc", "b.doc"},
                 {"C:\\Users\\me\\c.xls", "c.xls"},
                 {"..\\..\\d.txt", "d.txt"},
                 {"star*?.txt", "star__.txt"},
                 {"line\r\nbreak\t.txt", "linebreak.txt"},
                 {"del\x7f.txt", "del.txt"},
                 {"  blank name.txt  ", "blank name.txt"},
                 {"中文 附件.txt", "中文 附件.txt"},
                 {"a..b.txt", "a..b.txt"},
                 {"..", ""},
                 {"dir/..", ""},
                 {".", ""},
                 {"dir/", ""},
                 {"\r\n", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(PlainFileName(c.given), c.plain);
        // IsPlainFileName is true exactly when the name is non-empty and PlainFileName leaves it
        // unchanged.
        EXPECT_EQ(IsPlainFileName(c.given), std::string(c.given) == c.plain && *c.plain);
    }
    // The folder, id, '_' and name are joined with one slash whether or not the folder ends with
    // one; a name that is not plain gives "".
    EXPECT_EQ(AttachmentRemotePath("/attach", 12, "a.doc"), "/attach/12_a.doc");
    EXPECT_EQ(AttachmentRemotePath("/attach/", 12, "a.doc"), "/attach/12_a.doc");
    EXPECT_EQ(AttachmentRemotePath("/attach", 12, "../a.doc"), "");
    EXPECT_EQ(AttachmentRemotePath("/attach", 12, "x/a.doc"), "");
    // An upload's way: a fresh name each time, outside "<id>_<name>".
    const std::string temp = AttachmentTempName();
    // The name starts with the fixed 13-character prefix and has 16 more characters, 29 in all;
    // its leading '.' keeps it outside the "<id>_<name>" form of stored attachments.
    EXPECT_EQ(temp.rfind(".zentry-part-", 0), 0u) << temp;
    EXPECT_EQ(temp.size(), 29u);
    EXPECT_TRUE(IsPlainFileName(temp));
    EXPECT_NE(AttachmentTempName(), temp);
    // AttachFolderFile joins without doubling the slash.
    EXPECT_EQ(AttachFolderFile("/attach/", temp), "/attach/" + temp);
}

}  // namespace
