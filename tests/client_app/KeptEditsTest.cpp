// Quick-edit text that cannot be written as the program ends on a
// termination signal (the server gone, or another user's newer save) is
// kept in the user's folder and offered when the client next starts, and
// a file that cannot take it loses none of it; another user's login first
// saves it as its user: from the composed main frame, as a user meets it.
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectListGrid.h"
#include "CKeptEdits.h"
#include "CQueryConditionDlg.h"
#include "CQuickEditDlg.h"
#include "CTerminationSignals.h"
#include "CZentryView.h"
#include "FullFolder.h"
#include "ClientFolders.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "LogWriter.h"
#include "RelayProxy.h"
#include "WorkspaceIds.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace WorkspaceIds;

namespace {

class KeptEdits : public CDemoServerTest {
protected:
    // scribe: in project Demo, may change the description and the comment
    // but not the summary or the status.
    static void SetUpTestSuite()
    {
        StartServer(CDemoServer::SuiteOptions(
            "INSERT INTO t_cfg_st_user (USER_NAME,USER_PASSWD,USER_FULLNAME,USER_MAIL,DEPT_NAME,USER_FIELD_RIGHT,"
            "USER_FIELD_QUERY) VALUES ('scribe','e10adc3949ba59abbe56e057f20f883e','scribe','','',"
            "'1000000000100111111111111111111111100000000000000000000000000000',"
            "'0000000000111110011000000000000000000000000000000000000000000000');"
            "INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('scribe','Demo');"));
    }

    QString Summary(CAppContext& context, int id)
    {
        return s_server->Value(context, QStringLiteral("select BG_SUMMARY from t_bug where BG_BUG_ID=%1").arg(id));
    }
    QString KeptFile() const { return m_dir.path() + "/unsaved_edits.json"; }
    // Where unreadable kept files were moved, oldest first.
    QStringList MovedAside() const
    {
        QStringList paths;
        for (const QString& name : QDir(m_dir.path()).entryList({"unsaved_edits.json.unreadable-*"}, QDir::Files,
                                                                 QDir::Name))
            paths << m_dir.filePath(name);
        return paths;
    }
    // The text of two kept defects, one of which is cut off half way.
    static std::string WholeKeptFile()
    {
        return "{\"defects\":[{\"id\":6,\"fields\":[{\"column\":\"BG_SUMMARY\",\"caption\":\"Summary\","
               "\"stored\":\"x\",\"text\":\"kept before 6\"}]},{\"id\":8,\"fields\":[{\"column\":"
               "\"BG_SUMMARY\",\"caption\":\"Summary\",\"stored\":\"x\",\"text\":\"kept before 8\"}]}]}";
    }
    // The program's end on a termination signal, as main() hooks it up,
    // with the road to the server gone.
    static void EndBySignalWithTheServerGone(CComposedClient& client)
    {
        {
            CRelayProxy relay(s_server->Port());
            ASSERT_TRUE(relay.Start()) << relay.Error();
            client.Context().m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
        }
        CTerminationSignals termination;
        ASSERT_TRUE(termination.Install()) << termination.Error().toStdString();
        QObject::connect(&termination, &CTerminationSignals::Requested, &client.app, &CZentryApp::OnTerminationSignal);
        QTimer::singleShot(0, [] { raise(SIGTERM); });
        QCoreApplication::exec();
    }
    // The defect list opened from the frame's command, the quick-edit panel
    // on and showing the defect; null when that failed.
    static CQuickEditDlg* PanelOn(CMainFrame& frame, int id)
    {
        frame.Action(ids::kCmdBugMgr)->trigger();
        auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
        if (!view) return nullptr;
        view->ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
        view->ConditionPanel()->OnQuery();
        view->TogglePreview();
        CDefectListGrid& grid = *view->Grid();
        grid.setCurrentIndex(grid.Model()->index(grid.RowOfDefect(id), 0));
        return view->QuickEditPanel()->ShownId() == id ? view->QuickEditPanel() : nullptr;
    }

    CModalAnswerer answerer;
    QTemporaryDir m_dir;
};

TEST_F(KeptEdits, TextTheEndingProgramCannotWriteIsOfferedAtTheNextStart)
{
    enum Failure { ServerGone, NewerSave };
    struct Case {
        const char* name;
        int id;
        Failure failure;
        bool restore;          // the answer to the offer
        const char* stored;    // the summary on the server in the end
    };
    const Case cases[] = {
        {"server gone, restored and saved", 2, ServerGone, true, "typed as it ended 2"},
        {"newer save, restored and shown the conflict", 4, NewerSave, true, "saved elsewhere 4"},
        {"server gone, discarded", 6, ServerGone, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = QStringLiteral("typed as it ended %1").arg(c.id);
        const QString before = [&] {
            CAppContext context;
            return s_server->Login(context) ? Summary(context, c.id) : QString();
        }();
        {
            CComposedClient client;
            std::string why;
            ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
            CMainFrame& frame = client.Frame();
            CQuickEditDlg* shown = PanelOn(frame, c.id);
            ASSERT_NE(shown, nullptr);
            CQuickEditDlg& panel = *shown;
            panel.SummaryEdit()->setText(typed);
            panel.CommentEdit()->setPlainText("a comment\nof two lines");

            if (c.failure == ServerGone) {
                // The client's road to the server goes away with the relay.
                auto relay = std::make_unique<CRelayProxy>(s_server->Port());
                ASSERT_TRUE(relay->Start()) << relay->Error();
                client.Context().m_http.SetConnection("127.0.0.1", relay->Port(), "admin", "admin");
            } else {
                CAppContext other;
                ASSERT_TRUE(s_server->Login(other, "li", "123456"));
                ASSERT_TRUE(CDemoServer::Exec(
                    other, QStringLiteral("update t_bug set BG_SUMMARY='saved elsewhere %1' where BG_BUG_ID=%1")
                               .arg(c.id)));
            }
            // The signal reaches the running program as main() hooks it up.
            CTerminationSignals termination;
            ASSERT_TRUE(termination.Install()) << termination.Error().toStdString();
            QObject::connect(&termination, &CTerminationSignals::Requested, &client.app,
                             &CZentryApp::OnTerminationSignal);
            QTimer::singleShot(0, [] { raise(SIGTERM); });
            QCoreApplication::exec();
            EXPECT_FALSE(frame.isVisible());
        }
        ASSERT_TRUE(QFile::exists(KeptFile()));
        EXPECT_EQ(QFile::permissions(KeptFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

        // The next start: the offer comes up once the main window is there.
        CComposedClient next;
        std::string why;
        ASSERT_TRUE(next.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        CAppContext& context = next.Context();
        QString shownSummary, shownComment;
        CModalCatcher catcher;
        catcher.Arm([&](QWidget* window) {
            auto* editor = qobject_cast<CDefectEditDlg*>(window);
            if (!editor) return;
            shownSummary = editor->FieldsPage()->Summary()->text();
            shownComment = editor->FieldsPage()->Comment()->toPlainText();
            editor->ModifyButton()->click();
            // Refused for the newer save, with the stored value taken: nothing left to write.
            if (editor->isVisible()) editor->ModifyButton()->click();
            if (editor->isVisible()) editor->reject();
        });
        answerer.SetAnswerYes(c.restore);
        const int messages = answerer.m_texts.size();
        next.Frame();
        ASSERT_TRUE(WaitFor([&] { return answerer.m_texts.size() > messages; }, 5000));
        const QString offer = answerer.m_texts[messages];
        EXPECT_TRUE(offer.contains(context.Text(MsgKeptEdits).arg(c.id))) << offer.toStdString();
        EXPECT_TRUE(offer.contains("\"" + typed + "\"")) << offer.toStdString();
        EXPECT_TRUE(offer.contains(context.Text(MsgRestoreKept))) << offer.toStdString();
        if (c.restore) {
            ASSERT_TRUE(WaitFor([&] { return !catcher.Caught().isEmpty(); }, 5000));
            EXPECT_EQ(catcher.Caught(), "CDefectEditDlg");
            EXPECT_EQ(shownSummary, typed);
            EXPECT_EQ(shownComment, "a comment\nof two lines");
        } else {
            QApplication::processEvents();
            EXPECT_TRUE(catcher.Caught().isEmpty());
        }
        if (c.failure == NewerSave) {
            EXPECT_TRUE(answerer.Joined().contains("\"saved elsewhere " + QString::number(c.id) + "\""))
                << answerer.Joined().toStdString();
        }
        EXPECT_EQ(Summary(context, c.id), c.stored ? QString::fromUtf8(c.stored) : before);
        // Saved or discarded, it is offered no more.
        EXPECT_FALSE(QFile::exists(KeptFile()));
    }
}

// The text is in the user's folder before the end sends anything, so that
// a server that holds the end up (or a kill then) cannot lose it; the end
// gives up on such a server by its own deadline, a later signal included:
// the client drops the held request, where without the deadline it would
// wait for the reply far beyond the time the test allows the end.
TEST_F(KeptEdits, TheEndKeepsTheTextBeforeItsFirstRequestAndDoesNotWaitForAHeldServer)
{
    enum Ending { Signal, ExitThenSignal };
    struct Case {
        const char* name;
        int id;
        Ending ending;
        bool held;  // the server never answers the end's first request
        bool keptBefore;  // an earlier run's text for the defect is kept
    };
    const Case cases[] = {
        {"a signal, the server answering, an earlier run's text kept", 14, Signal, false, true},
        {"a signal, the server holding the save", 16, Signal, true, false},
        {"File > Exit, the server holding the save, then a signal", 18, ExitThenSignal, true, false},
    };
    const QString earlier = QStringLiteral("kept by an earlier run");
    // A held reply goes only when the test lets it go, or after kHeldMs, far
    // beyond what the end may take: an end that is not held (the first
    // case) and README's deadline of 2 s, twice more for a loaded machine.
    constexpr int kHeldMs = 120000;
    constexpr qint64 kEndDeadlineMs = 2000;
    qint64 unheldEnd = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = QStringLiteral("typed before a held end %1").arg(c.id);
        QFile::remove(KeptFile());
        std::string keptAtRequest;
        qint64 endedAfter = 0;
        bool dropped = false;
        {
            auto relay = std::make_unique<CRelayProxy>(s_server->Port());
            ASSERT_TRUE(relay->Start()) << relay->Error();
            CComposedClient client;
            std::string why;
            ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
            CMainFrame& frame = client.Frame();
            CQuickEditDlg* panel = PanelOn(frame, c.id);
            ASSERT_NE(panel, nullptr);
            panel->SummaryEdit()->setText(typed);
            if (c.keptBefore) {
                KeptDefect before;
                before.id = c.id;
                before.fields << KeptField{"BG_SUMMARY", "Summary", "x", earlier};
                ASSERT_TRUE(CKeptEdits(m_dir.path()).Add(before));
            }
            client.Context().m_http.SetConnection("127.0.0.1", relay->Port(), "admin", "admin");

            // The end's first request: what the user's folder holds then; a
            // held one gets its reply only when the test lets it go.
            std::atomic<bool> release{false};
            relay->Arm("/Lumeno/", [&] {
                keptAtRequest = ReadText(KeptFile());
                if (c.ending == ExitThenSignal) kill(getpid(), SIGTERM);
                for (int waited = 0; c.held && !release && waited < kHeldMs; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            CTerminationSignals termination;
            ASSERT_TRUE(termination.Install()) << termination.Error().toStdString();
            QObject::connect(&termination, &CTerminationSignals::Requested, &client.app,
                             &CZentryApp::OnTerminationSignal);
            answerer.SetAnswerYes(false);  // File > Exit: the text is not discarded
            QElapsedTimer clock;
            clock.start();
            QTimer::singleShot(0, [&] {
                if (c.ending == Signal) raise(SIGTERM);
                else frame.Action(ids::kCmdExit)->trigger();
            });
            QCoreApplication::exec();
            endedAfter = clock.elapsed();
            EXPECT_FALSE(frame.isVisible());
            release = true;
            // Whether the client had given up on the held reply.
            EXPECT_TRUE(WaitFor([&] { return relay->Fired(); }, 10000));
            dropped = relay->ClientLeftDuringAction();
            // The end leaves nothing queued that ends the next event loop
            // (a later modal question, or a later test's).
            QEventLoop next;
            QTimer::singleShot(50, &next, [&] { next.exit(1); });
            EXPECT_EQ(next.exec(), 1) << "an event loop after the end ended at once";
            // Gone before the client, whose last close must not reach the server.
            relay.reset();
        }
        EXPECT_TRUE(QString::fromStdString(keptAtRequest).contains(typed)) << keptAtRequest;
        EXPECT_EQ(dropped, c.held) << "the end's held request was not given up";
        if (!c.held) unheldEnd = endedAfter;
        ASSERT_GE(unheldEnd, 0) << "the first case ends without a held reply";
        EXPECT_LT(endedAfter, unheldEnd + 3 * kEndDeadlineMs) << "the end without a held reply: " << unheldEnd << " ms";
        CAppContext context;
        ASSERT_TRUE(s_server->Login(context));
        CKeptEdits kept(m_dir.path());
        const QVector<KeptDefect> left = kept.Load();
        // Saved, the typed text is offered no more; what was kept before stays.
        EXPECT_EQ(Summary(context, c.id) == typed, !c.held);
        if (!c.held && !c.keptBefore) {
            EXPECT_TRUE(left.isEmpty()) << kept.Path().toStdString();
            continue;
        }
        ASSERT_EQ(left.size(), 1) << kept.Error().toStdString();
        EXPECT_EQ(left[0].id, c.id);
        ASSERT_EQ(left[0].fields.size(), 1);
        EXPECT_EQ(left[0].fields[0].column, "BG_SUMMARY");
        EXPECT_EQ(left[0].fields[0].text, c.held ? typed : earlier);
    }
    QFile::remove(KeptFile());
}

TEST_F(KeptEdits, ClosingTheEditorKeepsTheTextAndTheUsersOwnDiscardKeepsNothing)
{
    // Text kept earlier, the editor closed without saving: offered again.
    {
        CComposedClient client;
        std::string why;
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        ASSERT_TRUE(WriteText(KeptFile(),
                              "{\"defects\":[{\"id\":8,\"fields\":[{\"column\":\"BG_SUMMARY\","
                              "\"caption\":\"Summary\",\"stored\":\"x\",\"text\":\"kept 8\"}]}]}"));
        CModalCatcher catcher;
        catcher.Arm([](QWidget* window) {
            if (auto* editor = qobject_cast<CDefectEditDlg*>(window)) editor->reject();
        });
        answerer.SetAnswerYes(true);
        client.Frame();
        ASSERT_TRUE(WaitFor([&] { return !catcher.Caught().isEmpty(); }, 5000));
        EXPECT_TRUE(QFile::exists(KeptFile()));
    }
    QFile::remove(KeptFile());

    // Closing the window, the user discards the panel's text: nothing kept.
    CComposedClient client;
    std::string why;
    ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
    CMainFrame& frame = client.Frame();
    CQuickEditDlg* panel = PanelOn(frame, 10);
    ASSERT_NE(panel, nullptr);
    panel->SummaryEdit()->setText("refused by the server");
    CRelayProxy relay(s_server->Port());
    ASSERT_TRUE(relay.Start());
    relay.DropNext("/Lumeno/select2");
    client.Context().m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
    answerer.SetAnswerYes(true);  // discard it
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(answerer.Joined().contains(client.Context().Text(MsgDiscardEdits)));
    EXPECT_FALSE(QFile::exists(KeptFile()));
}

// Kept text whose defect cannot be read at the next start stays kept, and
// the failure is said; only a read that finds the defect gone discards it.
TEST_F(KeptEdits, TextStaysKeptUntilAReadFindsItsDefectOrFindsItGone)
{
    const struct {
        const char* name;
        int id;
        bool serverDown;
    } cases[] = {{"the server down", 12, true}, {"the defect gone", 99999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("kept %1").arg(c.id);
        ASSERT_TRUE(WriteText(KeptFile(), QStringLiteral("{\"defects\":[{\"id\":%1,\"fields\":[{\"column\":"
                                                         "\"BG_SUMMARY\",\"caption\":\"Summary\",\"stored\":"
                                                         "\"x\",\"text\":\"%2\"}]}]}")
                                              .arg(c.id)
                                              .arg(text)
                                              .toStdString()));
        {
            CComposedClient client;
            std::string why;
            ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
            CAppContext& context = client.Context();
            // Logged in, then the server no longer answers.
            if (c.serverDown)
                context.m_http.SetConnection("127.0.0.1", CServerFixture::FreePort(), "admin", "admin");
            CModalCatcher catcher;
            catcher.Arm([](QWidget* window) {
                if (auto* editor = qobject_cast<CDefectEditDlg*>(window)) editor->reject();
            });
            answerer.SetAnswerYes(true);
            const int messages = answerer.m_texts.size();
            client.Frame();
            const QString said = c.serverDown ? context.Text(MsgKeptUnread).arg(c.id) : context.Text(MsgDefectGone);
            ASSERT_FALSE(said.isEmpty());
            ASSERT_TRUE(WaitFor([&] { return answerer.m_texts.mid(messages).join('\n').contains(said); }, 5000))
                << answerer.Joined().toStdString();
            EXPECT_TRUE(catcher.Caught().isEmpty());
            if (!c.serverDown) {
                EXPECT_FALSE(QFile::exists(KeptFile()));
                continue;
            }
            // The message names the failure; the entry stays as it was.
            for (const QString& told : answerer.m_texts.mid(messages)) {
                if (!told.startsWith(said)) continue;
                EXPECT_GT(told.size(), said.size() + 1) << told.toStdString();
                EXPECT_TRUE(told.contains("connect", Qt::CaseInsensitive)) << told.toStdString();
            }
            CKeptEdits kept(m_dir.path());
            const QVector<KeptDefect> left = kept.Load();
            ASSERT_EQ(left.size(), 1) << kept.Error().toStdString();
            EXPECT_EQ(left[0].id, c.id);
            ASSERT_EQ(left[0].fields.size(), 1);
            EXPECT_EQ(left[0].fields[0].text, text);
        }
        if (!c.serverDown) continue;
        // The server back, the next start offers the text again.
        CComposedClient next;
        std::string why;
        ASSERT_TRUE(next.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        answerer.SetAnswerYes(false);
        const int messages = answerer.m_texts.size();
        next.Frame();
        ASSERT_TRUE(WaitFor([&] { return answerer.m_texts.size() > messages; }, 5000));
        EXPECT_TRUE(answerer.m_texts[messages].contains("\"" + text + "\""))
            << answerer.m_texts[messages].toStdString();
        EXPECT_FALSE(QFile::exists(KeptFile()));
    }
}

}  // namespace

// File > Login as another user first does with the panel's text what the
// close does: saves it as the user who typed it, or, when that fails, asks
// whether to discard it; No keeps the user, the text and the kept copy.
TEST_F(KeptEdits, LoginAsAnotherUserFirstSavesTheTextAsItsUserOrAsks)
{
    enum Save { Saved, FailsKept, FailsDiscarded };
    struct Case {
        const char* name;
        int id;
        Save save;
    };
    const Case cases[] = {
        {"the server answers", 20, Saved},
        {"the save fails, the text not discarded", 22, FailsKept},
        {"the save fails, the text discarded", 24, FailsDiscarded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(KeptFile());
        const QString typed = QStringLiteral("typed before another login %1").arg(c.id);
        // The comment is a field the new user may change too.
        const QString comment = QStringLiteral("a comment before another login %1").arg(c.id);
        const auto storedComment = [this, &c](CAppContext& context) {
            return s_server->Value(context, QStringLiteral("select BG_DEV_COMMENTS from t_bug where BG_BUG_ID=%1").arg(c.id));
        };
        QString before, commentBefore;
        {
            CAppContext context;
            ASSERT_TRUE(s_server->Login(context));
            before = Summary(context, c.id);
            commentBefore = storedComment(context);
        }
        CComposedClient client;
        std::string why;
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        CAppContext& context = client.Context();
        CMainFrame& frame = client.Frame();
        CQuickEditDlg* panel = PanelOn(frame, c.id);
        ASSERT_NE(panel, nullptr);
        panel->SummaryEdit()->setText(typed);
        panel->CommentEdit()->setPlainText(comment);
        // The save's first request is lost on the way, as with a server gone.
        CRelayProxy relay(s_server->Port());
        ASSERT_TRUE(relay.Start()) << relay.Error();
        context.m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
        if (c.save != Saved) relay.DropNext("/Lumeno/");

        // The new user (who may not change the summary) in the login dialog.
        answerer.SetAnswerYes(c.save == FailsDiscarded);
        answerer.m_texts.clear();
        CModalCatcher catcher;
        const bool switched = client.LoginFromMenu(catcher, "127.0.0.1", s_server->Port(), "scribe", "123456");
        const bool asked = answerer.Joined().contains(context.Text(MsgDiscardEdits));
        EXPECT_EQ(asked, c.save != Saved) << answerer.Joined().toStdString();
        CAppContext reader;
        ASSERT_TRUE(s_server->Login(reader));
        switch (c.save) {
        case Saved:
            EXPECT_TRUE(switched);
            EXPECT_EQ(Summary(reader, c.id).toStdString(), typed.toStdString());
            EXPECT_EQ(storedComment(reader).toStdString(), comment.toStdString());
            EXPECT_TRUE(CKeptEdits(m_dir.path()).Load().isEmpty());
            break;
        case FailsKept: {
            // No login dialog: the user, the panel and the kept copy stay.
            EXPECT_TRUE(catcher.Caught().isEmpty()) << catcher.Caught().toStdString();
            EXPECT_EQ(context.m_userName.toStdString(), "admin");
            EXPECT_EQ(panel->ShownId(), c.id);
            EXPECT_EQ(panel->SummaryEdit()->text().toStdString(), typed.toStdString());
            EXPECT_EQ(Summary(reader, c.id).toStdString(), before.toStdString());
            const QVector<KeptDefect> kept = CKeptEdits(m_dir.path()).Load();
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(kept[0].id, c.id);
            ASSERT_EQ(kept[0].fields.size(), 2);
            EXPECT_EQ(kept[0].fields[0].text.toStdString(), typed.toStdString());
            EXPECT_EQ(kept[0].fields[1].text.toStdString(), comment.toStdString());
            break;
        }
        case FailsDiscarded:
            // Let go, the text is written by no one.
            EXPECT_TRUE(switched);
            EXPECT_EQ(Summary(reader, c.id).toStdString(), before.toStdString());
            EXPECT_EQ(storedComment(reader).toStdString(), commentBefore.toStdString());
            EXPECT_FALSE(panel->HasChanges());
            EXPECT_TRUE(CKeptEdits(m_dir.path()).Load().isEmpty());
            break;
        }
        if (switched) {
            EXPECT_EQ(context.m_userName.toStdString(), "scribe");
        }
    }
    QFile::remove(KeptFile());
}

// A kept file that cannot be read (garbage, cut short) is moved aside under
// a name that says so, whole, and the start says where; the start then
// offers nothing and keeps new text in a new file.
TEST_F(KeptEdits, AnUnreadableFileIsMovedAsideAndTheStartSaysWhere)
{
    const std::string whole = WholeKeptFile();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"garbage", "\x01\xff not what Zentry wrote {"},
        {"cut in half", whole.substr(0, whole.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteText(KeptFile(), c.text));
        CComposedClient client;
        std::string why;
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        CModalCatcher catcher;
        catcher.Arm([](QWidget* window) {
            if (auto* editor = qobject_cast<CDefectEditDlg*>(window)) editor->reject();
        });
        const int messages = answerer.m_texts.size();
        client.Frame();
        ASSERT_TRUE(WaitFor([&] { return answerer.m_texts.size() > messages; }, 5000));
        const QStringList moved = MovedAside();
        ASSERT_EQ(moved.size(), 1);
        EXPECT_EQ(ReadText(moved[0]), c.text);
        EXPECT_FALSE(QFile::exists(KeptFile()));
        const QString said = answerer.m_texts[messages];
        EXPECT_TRUE(said.contains(moved[0])) << said.toStdString();
        EXPECT_TRUE(said.contains(KeptFile())) << said.toStdString();
        QApplication::processEvents();
        EXPECT_TRUE(catcher.Caught().isEmpty());
        EXPECT_EQ(answerer.m_texts.size(), messages + 1) << answerer.Joined().toStdString();
        QFile::remove(moved[0]);
    }
}

// A signal's end keeps the panel's text whatever the kept file is: an
// unreadable one is moved aside (the log says where) and the text goes into
// a new file; in a folder that takes no file, or on a full disk, the text
// itself goes into the client's log, and a kept file that could not be
// written anew still holds what it held.
TEST_F(KeptEdits, ASignalsEndLosesNoTextWhateverTheFile)
{
    const std::string whole = WholeKeptFile();
    enum Folder { Writable, ReadOnly, Full };
    const struct {
        const char* name;
        int id;
        std::string text;  // the kept file as the end finds it
        Folder folder;
    } cases[] = {
        {"a read-only folder", 6, "", ReadOnly},
        {"garbage", 2, "garbage, not JSON", Writable},
        {"cut in half", 4, whole.substr(0, whole.size() / 2), Writable},
        {"a full disk, another defect's text kept", 10, WholeKeptFile(), Full},
    };
    QTemporaryDir logDir;
    const QString log = logDir.filePath("Zentry.log");
    CClientFolders::UseLogFolder(logDir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = QStringLiteral("typed as the file failed %1").arg(c.id);
        const QString comment = QStringLiteral("a comment\nof two lines %1").arg(c.id);
        // The client's own folder is a folder of m_dir, so that it can be
        // made read-only.
        const QString folder = m_dir.filePath(QString::fromUtf8(c.name).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString keptFile = folder + "/unsaved_edits.json";
        std::optional<CFullFolder> full;
        if (c.folder == Full) {
            full.emplace(folder.toStdString());
            ASSERT_TRUE(full->Mounted()) << full->Error();
        }
        {
            CComposedClient client;
            std::string why;
            ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, folder, why)) << why;
            CQuickEditDlg* panel = PanelOn(client.Frame(), c.id);
            ASSERT_NE(panel, nullptr);
            panel->SummaryEdit()->setText(typed);
            panel->CommentEdit()->setPlainText(comment);
            if (!c.text.empty()) {
                ASSERT_TRUE(WriteText(keptFile, c.text));
            }
            // The log is open before the folder goes read-only.
            LogMessage("the end of case %d follows\n", c.id);
            std::optional<CUnwritableFolder> locked;
            if (c.folder == ReadOnly) locked.emplace(folder);
            if (c.folder == Full) {
                ASSERT_TRUE(full->Fill()) << full->Error();
            }
            EndBySignalWithTheServerGone(client);
            EXPECT_FALSE(client.Frame().isVisible());
        }
        const QString logged = QString::fromStdString(ReadText(log));
        if (c.folder != Writable) {
            // Nothing could be kept: the text is in the log, whole, and the
            // log does not say it was kept; the file holds what it held.
            if (c.folder == Full) EXPECT_EQ(ReadText(keptFile), c.text);
            else EXPECT_FALSE(QFile::exists(keptFile));
            EXPECT_TRUE(logged.contains(typed)) << logged.toStdString();
            EXPECT_TRUE(logged.contains(comment)) << logged.toStdString();
            EXPECT_FALSE(logged.contains("text kept in " + keptFile)) << logged.toStdString();
            continue;
        }
        // The unreadable file moved aside whole, the log naming it; the text
        // kept in a new file.
        QStringList moved;
        for (const QString& name : QDir(folder).entryList({"unsaved_edits.json.unreadable-*"}, QDir::Files))
            moved << folder + '/' + name;
        ASSERT_EQ(moved.size(), 1);
        EXPECT_EQ(ReadText(moved[0]), c.text);
        EXPECT_TRUE(logged.contains(moved[0])) << logged.toStdString();
        CKeptEdits kept(folder);
        const QVector<KeptDefect> left = kept.Load();
        ASSERT_EQ(left.size(), 1) << kept.Error().toStdString();
        EXPECT_EQ(left[0].id, c.id);
        ASSERT_EQ(left[0].fields.size(), 2);
        EXPECT_EQ(left[0].fields[0].text.toStdString(), typed.toStdString());
        EXPECT_EQ(left[0].fields[1].text.toStdString(), comment.toStdString());
    }
    SetLogFileName(nullptr);
}
