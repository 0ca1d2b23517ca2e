// The defect list's Delete as the user chooses it from the list's context
// menu in the composed frame, against a real lumenolite with the demo
// database and the defect's attachment files on a real loopback FTP site:
// the rows go first, the files afterwards without holding the window, and
// whatever file stays is said.
#include "CDefectListGrid.h"
#include "CZentryView.h"
#include "ComposedClient.h"
#include "FtpServerFixture.h"
#include "RelayProxy.h"
#include "WorkspaceIds.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The rows of defect 7230 that the table refuses to lose.
const char kSuiteSql[] =
    "CREATE TRIGGER keep_rows BEFORE DELETE ON t_bug_attach WHEN old.BG_BUG_ID=7230 "
    "BEGIN SELECT RAISE(ABORT,'these rows are kept'); END;";

class DefectDelete : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!CFtpServerFixture::Missing().empty()) return;
        s_server = std::make_unique<CDemoServer>();
        ASSERT_TRUE(s_server->Start(true, kSuiteSql)) << s_server->Output();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        if (!s_server) GTEST_SKIP() << CFtpServerFixture::Missing();
        std::string why;
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why))
            << why << answerer.Joined().toStdString();
        Context().m_canDeleteDefect = 1;
    }
    CAppContext& Context() { return client.Context(); }
    int Count(const QString& sql) { return s_server->Count(Context(), sql); }
    // The defect's rows in t_bug, t_bug_status and t_bug_attach.
    std::vector<int> Rows(int bugId) {
        std::vector<int> rows;
        for (const char* table : {"t_bug", "t_bug_status", "t_bug_attach"})
            rows.push_back(Count(QStringLiteral("select count(*) from %1 where BG_BUG_ID=%2").arg(table).arg(bugId)));
        return rows;
    }
    // A defect of Demo with a history row and a row for each name.
    void AddDefect(int bugId, const std::vector<std::string>& names) {
        std::string sql = "INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_DETECTION_DATE,BG_ATTACHMENT) "
                          "VALUES (" + std::to_string(bugId) + ",'00-New','Demo','with files','2008-03-03',1);"
                          "INSERT INTO t_bug_status (BG_BUG_ID,BG_STATUS_DATE,BG_STATUS_FROM,BG_STATUS_TO,"
                          "BG_RESPONSIBLE) VALUES (" + std::to_string(bugId) + ",'2008-03-03 10:14:00','','00-New',"
                          "'zhang');";
        for (const std::string& name : names)
            sql += "INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,UPLOAD_USER,PRJ_NAME) VALUES (" +
                   std::to_string(bugId) + ",'" + name + "','2008-03-03 10:00:00',1.0,'admin','Demo');";
        ASSERT_TRUE(s_server->server->RunSql(sql));
    }
    // The defect list shown in the frame with every defect of Demo.
    CZentryView* ShowList() {
        CMainFrame& frame = client.Frame();
        frame.RunCommand(ids::kCmdBugMgr);
        auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
        if (!view) return nullptr;
        view->ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
        view->ConditionPanel()->OnQuery();
        return view;
    }
    static int RowOf(CZentryView& view, int bugId) {
        CDefectListGrid& grid = *view.Grid();
        const int column = grid.FieldColumn("BG_BUG_ID");
        for (int row = 0; row < grid.RowCount(); ++row)
            if (grid.Model()->Text(row, column).toInt() == bugId) return row;
        return -1;
    }
    // Right click on the defect's row and Delete in the menu, Yes to the
    // question.
    void DeleteFromMenu(CZentryView& view, int bugId) {
        CDefectListGrid& grid = *view.Grid();
        const int row = RowOf(view, bugId);
        ASSERT_GE(row, 0) << bugId;
        grid.setCurrentIndex(grid.Model()->index(row, 0));
        emit grid.customContextMenuRequested(grid.visualRect(grid.currentIndex()).center());
        QAction* del = nullptr;
        for (QAction* action : view.ContextMenu()->actions())
            if (action->data().toInt() == WorkspaceIds::CmdDelete) del = action;
        ASSERT_NE(del, nullptr);
        ASSERT_TRUE(del->isEnabled());
        answerer.SetAnswerYes(true);
        del->trigger();
        view.ContextMenu()->hide();
    }
    // Until the removal of the files has ended (it goes when it has).
    bool RemovalEnded(int timeoutMs = 30000) {
        return WaitFor([&] { return Context().m_background.children().isEmpty(); }, timeoutMs);
    }

    static inline std::unique_ptr<CDemoServer> s_server;
    CModalAnswerer answerer;
    QTemporaryDir m_dir;
    CComposedClient client;
};

// The defect's files go once its rows have gone, and no other file: not
// another defect's, not one of its id that no row names, not one a row
// names outside the attach folder. On the plainest site too (without SIZE,
// EPSV and the like). A site that refuses the login keeps every file, and
// the user is told which, in the session's own words; the defect is gone
// all the same.
TEST_F(DefectDelete, TheRowsGoFirstThenTheDefectsFilesOnly) {
    const struct {
        const char* title;
        int bugId;
        bool plain;
        bool refusesLogin;
    } cases[] = {{"a site", 7201, false, false},
                 {"a site without the optional commands", 7202, true, false},
                 {"a site that refuses the login", 7203, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string id = std::to_string(c.bugId);
        AddDefect(c.bugId, {"a.doc", "中文 b.txt", "../escape.txt"});
        CFtpServerFixture site("zentry", c.refusesLogin ? "another" : "secret");
        if (c.plain)
            for (const char* command : {"SIZE", "MDTM", "EPSV", "EPRT", "REST", "PWD", "FEAT", "OPTS", "MLSD", "MLST"})
                site.Refuse(command, "502 Command not implemented.");
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.MakeFolder("attach"));
        const std::vector<std::string> others = {"attach/7299_a.doc", "attach/" + id + "_other.doc", "escape.txt"};
        for (const std::string& file : others) ASSERT_TRUE(site.WriteFile(file, "x"));
        for (const char* name : {"a.doc", "中文 b.txt"}) ASSERT_TRUE(site.WriteFile("attach/" + id + "_" + name, "x"));
        Context().m_ftpPort = site.Port();
        CZentryView* view = ShowList();
        ASSERT_NE(view, nullptr);
        answerer.m_texts.clear();
        DeleteFromMenu(*view, c.bugId);
        EXPECT_EQ(Rows(c.bugId), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(RowOf(*view, c.bugId), -1);
        ASSERT_TRUE(RemovalEnded());
        QApplication::processEvents();
        for (const std::string& file : others) EXPECT_TRUE(site.Exists(file)) << file;
        QStringList expected = {Context().Text(4025)};
        for (const char* name : {"a.doc", "中文 b.txt"})
            EXPECT_EQ(site.Exists("attach/" + id + "_" + name), c.refusesLogin) << name;
        if (c.refusesLogin) {
            ASSERT_EQ(answerer.m_texts.size(), 2) << answerer.Joined().toStdString();
            const QString told = answerer.m_texts[1];
            EXPECT_TRUE(told.startsWith(Context().Text(4913).arg(c.bugId) + "\na.doc: Cannot open host: "))
                << told.toStdString();
            EXPECT_TRUE(told.contains("\n中文 b.txt: Cannot open host: ")) << told.toStdString();
        } else {
            EXPECT_EQ(answerer.Joined().toStdString(), Context().Text(4025).toStdString());
        }
    }
}

// A site that accepts the connection and then stops answering, at its
// greeting or at a file's removal: Delete returns at once with the rows
// gone and the list shown without the defect, and the window's events go on
// (its timers fire) while the site holds. When the site answers again the
// files go; when it goes, the user is told which files stayed.
TEST_F(DefectDelete, ASiteThatStopsAnsweringHoldsNoWindow) {
    enum class Then { Answers, Goes };
    const struct {
        const char* title;
        const char* held;
        int bugId;
        Then then;
    } cases[] = {{"at its greeting", "CONNECT", 7211, Then::Goes},
                 {"at a removal", "DELE", 7212, Then::Answers},
                 {"at a removal, then gone", "DELE", 7213, Then::Goes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string id = std::to_string(c.bugId);
        AddDefect(c.bugId, {"held.txt", "second.txt"});
        CFtpServerFixture site;
        site.HoldAt(c.held);
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.MakeFolder("attach"));
        for (const char* name : {"held.txt", "second.txt"}) ASSERT_TRUE(site.WriteFile("attach/" + id + "_" + name, "x"));
        Context().m_ftpPort = site.Port();
        CZentryView* view = ShowList();
        ASSERT_NE(view, nullptr);
        answerer.m_texts.clear();
        // Counts the timer's ticks while the site holds a command.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks += site.Holding() ? 1 : 0; });
        timer.start(10);
        DeleteFromMenu(*view, c.bugId);
        EXPECT_EQ(Rows(c.bugId), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(RowOf(*view, c.bugId), -1);
        ASSERT_TRUE(WaitFor([&] { return ticks >= 5; }, 30000))
            << "the window's events stopped while the site held " << c.held;
        ASSERT_TRUE(site.Holding());
        EXPECT_EQ(answerer.Joined().toStdString(), Context().Text(4025).toStdString());

        if (c.then == Then::Answers) {
            ASSERT_TRUE(site.Release());
            ASSERT_TRUE(RemovalEnded());
            for (const char* name : {"held.txt", "second.txt"}) EXPECT_FALSE(site.Exists("attach/" + id + "_" + name));
            EXPECT_EQ(answerer.Joined().toStdString(), Context().Text(4025).toStdString());
            continue;
        }
        ASSERT_TRUE(site.Stop());
        ASSERT_TRUE(RemovalEnded());
        QApplication::processEvents();
        ASSERT_EQ(answerer.m_texts.size(), 2) << answerer.Joined().toStdString();
        const QString told = answerer.m_texts[1];
        EXPECT_TRUE(told.startsWith(Context().Text(4913).arg(c.bugId) + "\n")) << told.toStdString();
        for (const char* name : {"held.txt", "second.txt"})
            EXPECT_TRUE(told.contains(QString("\n%1: ").arg(name))) << told.toStdString();
        for (const char* name : {"held.txt", "second.txt"}) EXPECT_TRUE(site.Exists("attach/" + id + "_" + name));
    }
}

// The rows' removal does not happen: the table refuses it, or the request
// never reaches the server. The defect, its history, its rows and its files
// stay, and the server's refusal or the failure is said. When the removal
// reached the server but its answer got lost, what the server holds
// decides: the rows are gone, so their files go.
TEST_F(DefectDelete, FilesGoOnlyOnceTheirRowsHaveGone) {
    enum class Fault { Refused, Dropped, Lost };
    const struct {
        const char* title;
        int bugId;
        Fault fault;
    } cases[] = {{"the table refuses", 7230, Fault::Refused},
                 {"the request never reaches the server", 7231, Fault::Dropped},
                 {"the answer is lost", 7232, Fault::Lost}};
    CFtpServerFixture site;
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.MakeFolder("attach"));
    Context().m_ftpPort = site.Port();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string file = "attach/" + std::to_string(c.bugId) + "_kept.txt";
        AddDefect(c.bugId, {"kept.txt"});
        ASSERT_TRUE(site.WriteFile(file, "x"));
        CZentryView* view = ShowList();
        ASSERT_NE(view, nullptr);
        CRelayProxy relay(s_server->Port());
        ASSERT_TRUE(relay.Start()) << relay.Error();
        Context().m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
        const std::string write = "/Lumeno/exec_sql";
        if (c.fault == Fault::Dropped) relay.DropNext(write);
        if (c.fault == Fault::Lost) relay.LoseReplyOfNext(write);
        answerer.m_texts.clear();
        DeleteFromMenu(*view, c.bugId);
        Context().m_http.SetConnection("127.0.0.1", s_server->Port(), "admin", "admin");
        ASSERT_TRUE(RemovalEnded());
        QApplication::processEvents();
        // One write, which failed: nothing after it was tried.
        EXPECT_EQ(relay.Count(write), 1);
        const bool rowsGone = c.fault == Fault::Lost;
        EXPECT_EQ(Rows(c.bugId), (std::vector<int>{1, 1, rowsGone ? 0 : 1}));
        EXPECT_EQ(site.Exists(file), !rowsGone);
        ASSERT_EQ(answerer.m_texts.size(), 2) << answerer.Joined().toStdString();
        EXPECT_EQ(answerer.m_texts[0], Context().Text(4025));
        if (c.fault == Fault::Refused)
            EXPECT_TRUE(answerer.m_texts[1].contains("these rows are kept")) << answerer.m_texts[1].toStdString();
        else
            EXPECT_FALSE(answerer.m_texts[1].isEmpty());
    }
}

}  // namespace
