// The editor's save against each server program over the demo database
// (lumenolite, Lumeno over the SQLite ODBC driver, Lumeno over PostgreSQL):
// the write held to the values the check read works with NULL and empty
// values, long texts and the attachment flag on each database, and another
// user's save landing between the check and the write is refused there too.
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectSql.h"
#include "ClientFixtures.h"
#include "DialogHelpers.h"
#include "RelayProxy.h"
#include "WorkspaceIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace WorkspaceIds;

namespace {

class HeldSaveServers : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        const std::string missing = CServerFixture::Missing(GetParam());
        if (!missing.empty()) GTEST_SKIP() << missing;
        CDemoServer::Options options = CDemoServer::SuiteOptions(
            "UPDATE t_bug SET BG_CLOSING_VERSION=NULL,BG_DEV_COMMENTS=NULL WHERE BG_BUG_ID=2;");
        options.program = GetParam();
        ASSERT_TRUE(server.Start(options)) << server.Output();
        ASSERT_TRUE(server.Login(mine)) << answerer.Joined().toStdString();
        ASSERT_TRUE(server.Login(theirs, "li", "123456")) << answerer.Joined().toStdString();
        mine.m_currentProject = theirs.m_currentProject = QStringLiteral("Demo");
        relay = std::make_unique<CRelayProxy>(server.Port());
        ASSERT_TRUE(relay->Start()) << relay->Error();
        mine.m_http.SetConnection("127.0.0.1", relay->Port(), "admin", "admin");
    }
    QString Value(const QString& sql) { return server.Value(mine, sql); }
    bool TheirExec(const QString& sql)
    {
        CListString error;
        return theirs.m_http.ExecSql(sql.toUtf8().constData(), error);
    }
    // The other user's statement lands right after the next check of mine.
    void Land(const QString& sql)
    {
        relay->Arm("/Lumeno/select2", [this, sql] { landed = TheirExec(sql); });
    }
    std::unique_ptr<CDefectEditDlg> Open(int id)
    {
        mine.m_currentBugId = id;
        auto editor = std::make_unique<CDefectEditDlg>(mine);
        editor->show();
        return editor;
    }

    CModalAnswerer answerer;
    CDemoServer server;
    CAppContext mine;
    CAppContext theirs;
    std::unique_ptr<CRelayProxy> relay;
    bool landed = false;
};

TEST_P(HeldSaveServers, NullEmptyAndLongValuesAreHeldAndANewerSaveIsRefused)
{
    // Held NULL values (closing version, comment), a held long description
    // and a changed summary; the other user changes another field meanwhile.
    if (server.server->IsPostgres()) {
        // Proof that this run talks to PostgreSQL.
        EXPECT_EQ(Value("select substr(version(), 1, 10)"), "PostgreSQL");
    }
    QString description;
    while (description.size() < 4000) description += QStringLiteral("缺陷描述 'q' ");
    {
        auto editor = Open(2);
        CDefectFieldsDlg& page = *editor->FieldsPage();
        ASSERT_TRUE(SelectComboText(page.ClosingVersion(), "2.0", 0));
        page.Comment()->setPlainText("my comment");
        page.Description()->setPlainText(description);
        page.Summary()->setText("my summary 'q'");
        Land("update t_bug set BG_PRIORITY='01-中' where BG_BUG_ID=2");
        editor->ModifyButton()->click();
        EXPECT_TRUE(landed);
        EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
    }
    EXPECT_EQ(Value("select BG_SUMMARY||'|'||BG_CLOSING_VERSION||'|'||BG_DEV_COMMENTS||'|'||"
                    "BG_PRIORITY||'|'||BG_ATTACHMENT from t_bug where BG_BUG_ID=2"),
              "my summary 'q'|2.0|my comment|01-中|0");
    EXPECT_EQ(Value("select BG_DESCRIPTION from t_bug where BG_BUG_ID=2"), description);

    // The other user's summary lands between the check and the write: the
    // status and its history stay as they were, the form keeps the text;
    // saving again, having been told, writes both.
    const int history = Value("select count(*) from t_bug_status where BG_BUG_ID=4").toInt();
    auto editor = Open(4);
    CDefectFieldsDlg& page = *editor->FieldsPage();
    ASSERT_TRUE(SelectComboText(page.Status(), "04-ReOpen", 0));
    page.Summary()->setText("my summary 4");
    answerer.SetAnswerYes(false);
    landed = false;
    Land("update t_bug set BG_SUMMARY='their summary 4' where BG_BUG_ID=4");
    editor->ModifyButton()->click();
    EXPECT_TRUE(landed);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(answerer.m_texts.last().contains(mine.Text(MsgNewerSave))) << answerer.Joined().toStdString();
    EXPECT_EQ(Value("select BG_STATUS||'|'||BG_SUMMARY from t_bug where BG_BUG_ID=4"),
              "05-Reject|their summary 4");
    EXPECT_EQ(Value("select count(*) from t_bug_status where BG_BUG_ID=4").toInt(), history);
    EXPECT_EQ(page.Summary()->text(), "my summary 4");
    editor->ModifyButton()->click();
    EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
    EXPECT_EQ(Value("select BG_STATUS||'|'||BG_SUMMARY from t_bug where BG_BUG_ID=4"),
              "04-ReOpen|my summary 4");
    EXPECT_EQ(Value("select count(*) from t_bug_status where BG_BUG_ID=4").toInt(), history + 1);
}

// A status change racing another user's: hers landing right after this
// save's write (the write applied: its history row stays), or the very same
// status landing between this save's history row and its write (the write
// did not apply: only her row stays). The message says what was stored.
TEST_P(HeldSaveServers, AStatusChangeKeepsOneHistoryRowPerChangeThatApplied)
{
    const struct {
        const char* name;
        int id;
        const char* after;  // the request of this save after which hers lands
        const char* herFrom;
        const char* herTo;
        bool applied;       // this save's status write applied
    } cases[] = {
        {"moved on after the write", 6, "/Lumeno/exec_sql_go", "01-Open", "06-Delay", true},
        {"the same status before the write", 10, "/Lumeno/exec_sql", "00-New", "01-Open", false},
    };
    ASSERT_TRUE(TheirExec("update t_bug set BG_STATUS='00-New' where BG_BUG_ID in (6,10)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rows = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=%1 and "
                                            "BG_STATUS_FROM='%2' and BG_STATUS_TO='%3' and BG_RESPONSIBLE='%4'");
        auto editor = Open(c.id);
        CDefectFieldsDlg& page = *editor->FieldsPage();
        ASSERT_TRUE(SelectComboText(page.Status(), "01-Open", 0));
        page.Comment()->setPlainText(QStringLiteral("my comment %1").arg(c.id));
        // Her editor's save: the status and its history row.
        landed = false;
        const auto land = [&] {
            landed = TheirExec(QStringLiteral("update t_bug set BG_STATUS='%1' where BG_BUG_ID=%2")
                                   .arg(c.herTo)
                                   .arg(c.id)) &&
                     TheirExec(CDefectSql::StatusHistoryInsert(c.id, "2024-01-03 10:00:00", c.herFrom,
                                                               c.herTo, "li"));
        };
        relay->Arm(c.after, land, true);
        const int messages = answerer.m_texts.size();
        editor->ModifyButton()->click();
        ASSERT_TRUE(landed);
        EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
        EXPECT_EQ(Value(QStringLiteral("select BG_STATUS||'|'||BG_DEV_COMMENTS from t_bug where BG_BUG_ID=%1")
                            .arg(c.id)),
                  QStringLiteral("%1|my comment %2").arg(c.herTo).arg(c.id));
        EXPECT_EQ(Value(rows.arg(c.id).arg("00-New", "01-Open", "admin")).toInt(), c.applied ? 1 : 0);
        EXPECT_EQ(Value(rows.arg(c.id).arg(c.herFrom, c.herTo, "li")).toInt(), 1);
        // The comment was written: the save succeeded, with the note.
        ASSERT_GT(answerer.m_texts.size(), messages);
        const QString told = answerer.m_texts.last();
        EXPECT_TRUE(told.startsWith(mine.Text(MsgSuccess))) << told.toStdString();
        const QString part =
            mine.Text(LabelStatus) + ": " +
            (c.applied ? mine.Text(MsgYourValue) + " \"01-Open\", " + mine.Text(MsgStoredValue) + " \"06-Delay\""
                       : QStringLiteral("\"01-Open\""));
        EXPECT_TRUE(told.contains(mine.Text(c.applied ? MsgChangedSince : MsgSavedBefore)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(part)) << told.toStdString() << "\nlacks " << part.toStdString();
    }
}

// Each request of a status save losing its answer in turn: the answer never
// came back though the server ran the request, or the request never reached
// the server. Whatever was lost, a change that applied keeps its one history
// row, one that did not leaves none, the user reads what happened, and
// saving again (when the editor is still open) stores the change once.
TEST_P(HeldSaveServers, ALostAnswerLeavesOneHistoryRowPerChangeThatApplied)
{
    enum Told { Succeeded, FailedToSave, ChangedByAnother };
    const struct {
        const char* name;
        int id;
        const char* after;  // the request after whose answer the fault is set ("" at once)
        const char* path;   // the request it strikes
        bool dropped;       // the request never reaches the server; else its answer is lost
        bool theirsLands;   // her comment lands after this save's check, so its write fails
        Told told;
    } cases[] = {
        {"the long texts' answer lost", 12, "", "/Lumeno/exec_sql_prepare", false, false, FailedToSave},
        {"the history row's answer lost", 14, "", "/Lumeno/exec_sql", false, false, Succeeded},
        {"the history row never arrives", 16, "/Lumeno/exec_sql_prepare", "/Lumeno/exec_sql", true, false,
         FailedToSave},
        {"the write's answer lost", 18, "", "/Lumeno/exec_sql_go", false, false, Succeeded},
        {"the write never arrives", 20, "/Lumeno/exec_sql_prepare", "/Lumeno/exec_sql_go", true, false,
         FailedToSave},
        {"the taking back's answer lost", 22, "/Lumeno/exec_sql_go", "/Lumeno/exec_sql", false, true,
         ChangedByAnother},
        {"the taking back never arrives", 24, "/Lumeno/exec_sql_go", "/Lumeno/exec_sql", true, true,
         ChangedByAnother},
    };
    // Each defect starts as new, without history.
    const QString rows = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=%1");
    const QString change = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=%1 and "
                                        "BG_STATUS_FROM='00-New' and BG_STATUS_TO='01-Open' and "
                                        "BG_RESPONSIBLE='admin'");
    for (const auto& c : cases) {
        ASSERT_TRUE(TheirExec(QStringLiteral("update t_bug set BG_STATUS='00-New' where BG_BUG_ID=%1").arg(c.id)));
        ASSERT_TRUE(TheirExec(QStringLiteral("delete from t_bug_status where BG_BUG_ID=%1").arg(c.id)));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = Open(c.id);
        CDefectFieldsDlg& page = *editor->FieldsPage();
        ASSERT_TRUE(SelectComboText(page.Status(), "01-Open", 0));
        const QString comment = QStringLiteral("my comment %1").arg(c.id);
        page.Comment()->setPlainText(comment);

        const auto fault = [this, &c] {
            if (c.dropped) relay->DropNext(c.path);
            else relay->LoseReplyOfNext(c.path);
        };
        const auto armFault = [this, &c, fault] {
            if (*c.after) relay->Arm(c.after, fault, true);
            else fault();
        };
        landed = !c.theirsLands;
        if (c.theirsLands) {
            relay->Arm("/Lumeno/select2", [this, &c, armFault] {
                landed = TheirExec(QStringLiteral("update t_bug set BG_DEV_COMMENTS='their comment' where "
                                                  "BG_BUG_ID=%1").arg(c.id));
                armFault();
            });
        } else {
            armFault();
        }
        answerer.SetAnswerYes(false);  // keep what was typed
        const int messages = answerer.m_texts.size();
        editor->ModifyButton()->click();
        ASSERT_TRUE(landed);
        ASSERT_GT(relay->Count(c.path), 0) << "the struck request was not made";

        ASSERT_GT(answerer.m_texts.size(), messages);
        const QString told = answerer.m_texts.last();
        const QString status =
            Value(QStringLiteral("select BG_STATUS from t_bug where BG_BUG_ID=%1").arg(c.id));
        if (c.told == Succeeded) {
            EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
            EXPECT_TRUE(told.startsWith(mine.Text(MsgSuccess))) << told.toStdString();
            EXPECT_EQ(status, "01-Open");
        } else {
            // Nothing of this save stored, and no row of it either.
            EXPECT_TRUE(editor->isVisible()) << answerer.Joined().toStdString();
            EXPECT_FALSE(told.contains(mine.Text(MsgSuccess))) << told.toStdString();
            EXPECT_EQ(told.contains(mine.Text(MsgNewerSave)), c.told == ChangedByAnother) << told.toStdString();
            EXPECT_EQ(status, "00-New");
            EXPECT_EQ(Value(rows.arg(c.id)).toInt(), 0);
            // Saved again, the connection whole: the change and its one row.
            editor->ModifyButton()->click();
            EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
        }
        EXPECT_EQ(Value(QStringLiteral("select BG_STATUS||'|'||BG_DEV_COMMENTS from t_bug where BG_BUG_ID=%1")
                            .arg(c.id)),
                  "01-Open|" + comment);
        EXPECT_EQ(Value(rows.arg(c.id)).toInt(), 1);
        EXPECT_EQ(Value(change.arg(c.id)).toInt(), 1);
    }
}

// The write's answer lost, and then the read after it failing too, or
// another user's save landing right after it: the write was stored, so its
// history row stays, one per change. Where nothing could be read the user
// is told that the outcome is unknown, not that the save failed; where
// hers landed the save succeeded, with a note of what she changed. Saving
// again then writes nothing more.
TEST_P(HeldSaveServers, AWriteWhoseAnswerIsLostIsJudgedByWhatTheServerShows)
{
    enum After { TheReadFails, HerCommentLands, HerStatusLands };
    const struct {
        const char* name;
        int id;
        After after;
        const char* status;   // the status stored in the end
        const char* comment;  // the comment stored in the end
    } cases[] = {
        {"the read after it fails", 28, TheReadFails, "01-Open", "my comment 28"},
        {"her comment lands right after it", 30, HerCommentLands, "01-Open", "their comment"},
        {"her status lands right after it", 32, HerStatusLands, "06-Delay", "my comment 32"},
    };
    const QString mineRows = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=%1 and "
                                            "BG_STATUS_FROM='00-New' and BG_STATUS_TO='01-Open' and "
                                            "BG_RESPONSIBLE='admin'");
    const QString allRows = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=%1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TheirExec(QStringLiteral("update t_bug set BG_STATUS='00-New' where BG_BUG_ID=%1").arg(c.id)));
        ASSERT_TRUE(TheirExec(QStringLiteral("delete from t_bug_status where BG_BUG_ID=%1").arg(c.id)));
        auto editor = Open(c.id);
        CDefectFieldsDlg& page = *editor->FieldsPage();
        ASSERT_TRUE(SelectComboText(page.Status(), "01-Open", 0));
        page.Comment()->setPlainText(QStringLiteral("my comment %1").arg(c.id));

        landed = false;
        relay->LoseReplyOfNext("/Lumeno/exec_sql_go");
        relay->Arm(
            "/Lumeno/exec_sql_go",
            [this, &c] {
                switch (c.after) {
                case TheReadFails:
                    relay->DropNext("/Lumeno/select2");
                    landed = true;
                    break;
                case HerCommentLands:
                    landed = TheirExec(QStringLiteral("update t_bug set BG_DEV_COMMENTS='their comment' "
                                                      "where BG_BUG_ID=%1").arg(c.id));
                    break;
                case HerStatusLands:
                    landed = TheirExec(QStringLiteral("update t_bug set BG_STATUS='06-Delay' where BG_BUG_ID=%1")
                                           .arg(c.id)) &&
                             TheirExec(CDefectSql::StatusHistoryInsert(c.id, "2024-01-03 10:00:00", "01-Open",
                                                                       "06-Delay", "li"));
                    break;
                }
            },
            true);
        answerer.SetAnswerYes(false);  // keep what was typed
        const int messages = answerer.m_texts.size();
        editor->ModifyButton()->click();
        ASSERT_TRUE(landed);
        ASSERT_GT(answerer.m_texts.size(), messages);
        const QString told = answerer.m_texts.last();
        EXPECT_FALSE(told.contains(mine.Text(MsgNewerSave))) << told.toStdString();
        if (c.after == TheReadFails) {
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(told.contains(mine.Text(MsgSaveUnknown))) << told.toStdString();
            EXPECT_FALSE(told.contains(mine.Text(MsgSuccess))) << told.toStdString();
        } else {
            EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
            EXPECT_TRUE(told.startsWith(mine.Text(MsgSuccess))) << told.toStdString();
            EXPECT_TRUE(told.contains(mine.Text(MsgChangedSince))) << told.toStdString();
        }
        const QString stored = QStringLiteral("select BG_STATUS||'|'||BG_DEV_COMMENTS from t_bug where BG_BUG_ID=%1")
                                    .arg(c.id);
        const QString expected = QStringLiteral("%1|%2").arg(c.status, c.comment);
        EXPECT_EQ(Value(stored).toStdString(), expected.toStdString());
        EXPECT_EQ(Value(mineRows.arg(c.id)).toInt(), 1);
        EXPECT_EQ(Value(allRows.arg(c.id)).toInt(), c.after == HerStatusLands ? 2 : 1);
        if (editor->isVisible()) {
            // Saved again, the connection whole: nothing more is written.
            editor->ModifyButton()->click();
            EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
            EXPECT_EQ(Value(stored).toStdString(), expected.toStdString());
            EXPECT_EQ(Value(allRows.arg(c.id)).toInt(), 1);
        }
    }
}

// Another user changes a field this save writes and changes it back while
// the write is on its way: the write's own check refused it, which the
// database reports in words of its own. The user reads what every other
// refusal says, with those words beside it, nothing is stored, no statement
// sets the key outright, and saving again stores it.
TEST_P(HeldSaveServers, AValueChangedAndChangedBackMeanwhileIsAChangeByAnotherSave)
{
    ASSERT_TRUE(TheirExec("update t_bug set BG_STATUS='00-New' where BG_BUG_ID=26"));
    const QString stored = QStringLiteral("select BG_STATUS||'|'||BG_SUMMARY||'|'||BG_DEV_COMMENTS from t_bug "
                                          "where BG_BUG_ID=26");
    const QString before = Value(stored);
    const QString summary = Value("select BG_SUMMARY from t_bug where BG_BUG_ID=26");
    const QString history = QStringLiteral("select count(*) from t_bug_status where BG_BUG_ID=26");
    const int rows = Value(history).toInt();
    auto editor = Open(26);
    CDefectFieldsDlg& page = *editor->FieldsPage();
    ASSERT_TRUE(SelectComboText(page.Status(), "01-Open", 0));
    page.Summary()->setText("my summary 26");
    page.Comment()->setPlainText("my comment 26");
    // Hers lands after this save's check and goes back after its write.
    bool back = false;
    relay->Arm("/Lumeno/select2", [this, &back, summary] {
        landed = TheirExec("update t_bug set BG_SUMMARY='their summary 26' where BG_BUG_ID=26");
        relay->Arm(
            "/Lumeno/exec_sql_go",
            [this, &back, summary] {
                back = TheirExec(QStringLiteral("update t_bug set BG_SUMMARY='%1' where BG_BUG_ID=26")
                                     .arg(CDefectSql::Quote(summary)));
            },
            true);
    });
    answerer.SetAnswerYes(false);  // keep what was typed
    const int messages = answerer.m_texts.size();
    editor->ModifyButton()->click();
    ASSERT_TRUE(landed);
    ASSERT_TRUE(back);

    EXPECT_TRUE(editor->isVisible());
    ASSERT_GT(answerer.m_texts.size(), messages);
    const QString told = answerer.m_texts.last();
    EXPECT_TRUE(told.contains(mine.Text(MsgNewerSave))) << told.toStdString();
    const QString line = mine.Text(LabelSummary) + ": " + mine.Text(MsgYourValue) + " \"my summary 26\", " +
                         mine.Text(MsgStoredValue) + " \"" + summary + "\"";
    EXPECT_TRUE(told.contains(line)) << told.toStdString() << "\nlacks " << line.toStdString();
    EXPECT_TRUE(told.contains(mine.Text(MsgTakeStored))) << told.toStdString();
    EXPECT_FALSE(told.contains(QChar(1))) << told.toStdString();
    // The database's words for the refusal stand between the fields and
    // the question.
    const QStringList parts = told.split("\n\n");
    ASSERT_EQ(parts.size(), 4) << told.toStdString();
    EXPECT_FALSE(parts[2].trimmed().isEmpty()) << told.toStdString();
    // No statement set the key outright (the write's own check aside, which
    // sets it with the fields it writes).
    const std::regex setsTheKey("update\\s+t_bug\\s+set\\s+BG_BUG_ID\\s*=", std::regex::icase);
    std::smatch found;
    const std::string log = server.Output();
    EXPECT_FALSE(std::regex_search(log, found, setsTheKey)) << log.substr(found.position(), 200);
    EXPECT_EQ(Value(stored), before);
    EXPECT_EQ(Value(history).toInt(), rows);
    EXPECT_EQ(page.Summary()->text(), "my summary 26");
    EXPECT_EQ(page.Comment()->toPlainText(), "my comment 26");

    editor->ModifyButton()->click();
    EXPECT_FALSE(editor->isVisible()) << answerer.Joined().toStdString();
    EXPECT_EQ(Value(stored), "01-Open|my summary 26|my comment 26");
    EXPECT_EQ(Value(history).toInt(), rows + 1);
}

INSTANTIATE_TEST_SUITE_P(EachServer, HeldSaveServers, ::testing::Values("lumenolite", "Lumeno", "LumenoPg"));

}  // namespace
