// The demo's groups as the composed frame applies them: testers and
// developers work on defects, only admin manages the system. Logged in as
// a tester or a developer, the administration commands are disabled or
// refused; admin reaches them. A user's field rights hold in the quick-edit
// panel as in the editor, and a user without a project files no defect.
#include "AdminCommands.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectListGrid.h"
#include "CKeptEdits.h"
#include "CQueryConditionDlg.h"
#include "CQuickEditDlg.h"
#include "CSysPropSheet.h"
#include "CTreeComboBox.h"
#include "CZentryView.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "DialogHelpers.h"
#include "WorkspaceIds.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class DemoRights : public CDemoServerTest {
protected:
    // sysop: the system-management right alone, without the add right.
    // reader: no field right; scribe: the description and the comment but
    // not the summary or the status (fields 2 and 3); both in project Demo.
    // newbie: the add right and every field right, but no project yet.
    static void SetUpTestSuite()
    {
        const char* const users[][3] = {
            {"sysop", "0010000000111111111111111111111111100000000000000000000000000000", "Demo"},
            {"reader", "1000000000000000000000000000000000000000000000000000000000000000", "Demo"},
            {"scribe", "1000000000100111111111111111111111100000000000000000000000000000", "Demo"},
            {"newbie", "1000000000111111111111111111111111100000000000000000000000000000", nullptr},
        };
        std::string sql;
        for (const auto& user : users) {
            sql += std::string("INSERT INTO t_cfg_st_user (USER_NAME,USER_PASSWD,USER_FULLNAME,USER_MAIL,DEPT_NAME,"
                               "USER_FIELD_RIGHT,USER_FIELD_QUERY) VALUES ('") +
                   user[0] + "','e10adc3949ba59abbe56e057f20f883e','" + user[0] + "','','','" + user[1] +
                   "','0000000000111110011000000000000000000000000000000000000000000000');";
            if (user[2])
                sql += std::string("INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('") + user[0] + "','" +
                       user[2] + "');";
        }
        StartServer(CDemoServer::SuiteOptions(sql));
    }

    // Runs a command and tells whether a window other than a message box
    // opened (it is closed again).
    static bool OpensWindow(CMainFrame& frame, int id)
    {
        return OpensWindow([&frame, id] {
            if (QAction* action = frame.Action(id)) action->trigger();
            else frame.RunCommand(id);
        });
    }
    static bool OpensWindow(const std::function<void()>& run)
    {
        bool opened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<QMessageBox*>(modal)) return;
            opened = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
        });
        watch.start(10);
        run();
        QApplication::processEvents();
        return opened;
    }

    CModalAnswerer answerer;
};

TEST_F(DemoRights, TestersAndDevelopersDoNotManageTheSystem)
{
    const QString group = QString::fromStdString(
        s_server->Value("select USER_FIELD_RIGHT from t_group where group_name='tester'"));
    EXPECT_EQ(group.left(3), "110");  // add and delete defects, no system management

    for (const char* user : {"wang", "chen", "zhang", "li"}) {
        SCOPED_TRACE(user);
        CComposedClient client;
        ASSERT_TRUE(client.Login(*s_server, user, "123456"));
        CAppContext& context = client.Context();
        EXPECT_EQ(context.m_canSysManage, 0);
        EXPECT_EQ(context.m_canAddDefect, 1);
        CMainFrame& frame = client.Frame();
        frame.UpdateCommandStates();
        EXPECT_TRUE(frame.Action(ids::kCmdNewBug)->isEnabled());
        // The system button, Options, the layout designer and Init System
        // are disabled, although the add right is there.
        for (int id : {ids::kCmdSysManage, ids::kCmdOptions, ids::kCmdDesignCustom, ids::kCmdInitSystem})
            EXPECT_FALSE(frame.Action(id)->isEnabled()) << id;
        const QString noRight = context.Text(9250);
        const QString noAdminRight = context.Text(9361);
        const struct {
            int id;
            const QString& message;
        } refused[] = {{ids::kCmdUserMgr, noRight},
                       {ids::kCmdDeptMgr, noRight},       {ids::kCmdListMgr, noAdminRight},
                       {ids::kCmdProjectDlg, noAdminRight}, {ids::kCmdWorkflow, noAdminRight},
                       {ids::kCmdFieldAttr, noRight}};
        for (const auto& command : refused) {
            answerer.m_texts.clear();
            EXPECT_FALSE(OpensWindow(frame, command.id)) << command.id;
            EXPECT_EQ(answerer.m_texts, QStringList{command.message}) << command.id;
        }
    }
}

TEST_F(DemoRights, AdminManagesTheSystem)
{
    CComposedClient client;
    ASSERT_TRUE(client.Login(*s_server));
    EXPECT_EQ(client.Context().m_canSysManage, 1);
    CMainFrame& frame = client.Frame();
    frame.UpdateCommandStates();
    for (int id : {ids::kCmdOptions, ids::kCmdSysManage, ids::kCmdInitSystem, ids::kCmdDesignCustom})
        EXPECT_TRUE(frame.Action(id)->isEnabled()) << id;
    for (int id : {ids::kCmdOptions, ids::kCmdSysManage, ids::kCmdUserMgr, ids::kCmdDeptMgr, ids::kCmdListMgr,
                   ids::kCmdProjectDlg, ids::kCmdWorkflow, ids::kCmdDesignCustom, ids::kCmdFieldAttr})
        EXPECT_TRUE(OpensWindow(frame, id)) << id;
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
}

// The system button and Options are enabled exactly for those the sheet
// lets in: a command is never enabled only to refuse.
TEST_F(DemoRights, SystemCommandsAreEnabledExactlyForThoseTheSheetLetsIn)
{
    const struct {
        const char* user;
        const char* password;
        bool manages;
    } users[] = {{"admin", "admin", true}, {"sysop", "123456", true}, {"wang", "123456", false},
                 {"zhang", "123456", false}};
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        CComposedClient client;
        ASSERT_TRUE(client.Login(*s_server, user.user, user.password));
        CMainFrame& frame = client.Frame();
        frame.UpdateCommandStates();
        for (int id : {ids::kCmdSysManage, ids::kCmdOptions}) {
            EXPECT_EQ(frame.Action(id)->isEnabled(), user.manages) << id;
            answerer.m_texts.clear();
            EXPECT_EQ(OpensWindow(frame, id), user.manages) << id;
            EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
        }
        // Reached some other way, the sheet still refuses.
        if (!user.manages) {
            OpenSysSheet(&frame, client.Context(), CSheetPages());
            EXPECT_EQ(answerer.m_texts, QStringList{client.Context().Text(9250)});
        }
    }
}

// The quick-edit panel under the field rights of the editor: a field the
// editor shows read-only is read-only in the panel, and what the panel
// shows in it (typed, or put there otherwise) is never written.
TEST_F(DemoRights, QuickEditFollowsTheEditorsFieldRights)
{
    const struct {
        const char* user;
        bool summary;
        bool status;
        bool texts;  // the description and the comment
    } users[] = {
        {"reader", false, false, false},
        {"scribe", false, false, true},
        {"wang", true, true, true},
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        CComposedClient client;
        ASSERT_TRUE(client.Login(*s_server, user.user, "123456"));
        CAppContext& context = client.Context();
        CMainFrame& frame = client.Frame();
        frame.SwitchView(ids::kViewDefectList);
        auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
        ASSERT_NE(view, nullptr);
        view->ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
        view->ConditionPanel()->OnQuery();
        frame.Action(ids::kCmdPreview)->trigger();
        CDefectListGrid& grid = *view->Grid();
        ASSERT_GE(grid.Model()->rowCount(), 2);
        grid.setCurrentIndex(grid.Model()->index(0, 0));
        CQuickEditDlg& panel = *view->QuickEditPanel();
        const int id = panel.ShownId();
        ASSERT_GT(id, 0);
        const auto stored = [&](const char* column) {
            return s_server->Value(context,
                                   QStringLiteral("select %1 from t_bug where BG_BUG_ID=%2").arg(column).arg(id));
        };

        // The editor on the same defect decides what is read-only.
        context.m_currentBugId = id;
        {
            CDefectEditDlg editor(context);
            const CDefectFieldsDlg& page = *editor.FieldsPage();
            EXPECT_EQ(page.Summary()->isReadOnly(), !user.summary);
            EXPECT_EQ(page.Status()->isEnabled(), user.status);
            EXPECT_EQ(page.Description()->isReadOnly(), !user.texts);
            EXPECT_EQ(page.Comment()->isReadOnly(), !user.texts);
            EXPECT_EQ(panel.SummaryEdit()->isReadOnly(), page.Summary()->isReadOnly());
            EXPECT_EQ(panel.StatusBox()->isEnabled(), page.Status()->isEnabled());
            EXPECT_EQ(panel.DescriptionEdit()->isReadOnly(), page.Description()->isReadOnly());
            EXPECT_EQ(panel.CommentEdit()->isReadOnly(), page.Comment()->isReadOnly());
        }

        const QString summary = stored("BG_SUMMARY");
        const QString status = stored("BG_STATUS");
        const QString description = stored("BG_DESCRIPTION");
        const QString comment = stored("BG_DEV_COMMENTS");
        // Typed as the user types; the status chosen as code may choose it.
        QTest::keyClicks(panel.SummaryEdit(), " typed");
        QTest::keyClicks(panel.DescriptionEdit(), "typed ");
        QTest::keyClicks(panel.CommentEdit(), "typed ");
        QComboBox* box = panel.StatusBox();
        const QString other = box->itemText(box->currentIndex() == 0 ? 1 : 0);
        SelectComboText(box, other, 0);
        // Put there otherwise (not typed), a field without the right is not written either.
        if (!user.summary) panel.SummaryEdit()->setText("not the user's to change");

        grid.setCurrentIndex(grid.Model()->index(1, 0));  // saves the defect shown
        ASSERT_NE(panel.ShownId(), id);
        EXPECT_EQ(stored("BG_SUMMARY") == summary, !user.summary) << stored("BG_SUMMARY").toStdString();
        EXPECT_EQ(stored("BG_STATUS"), user.status ? other : status);
        EXPECT_EQ(stored("BG_DESCRIPTION") == description, !user.texts);
        EXPECT_EQ(stored("BG_DEV_COMMENTS") == comment, !user.texts);
        if (user.texts) {
            EXPECT_EQ(stored("BG_DESCRIPTION"), "typed " + description);
            EXPECT_EQ(stored("BG_DEV_COMMENTS"), "typed " + comment);
        }

        // Text kept from an earlier start fills the editor only where the
        // user may change the field, and Modify writes no other.
        context.m_currentBugId = id;
        {
            CDefectEditDlg editor(context);
            CDefectFieldsDlg& page = *editor.FieldsPage();
            KeptDefect kept;
            kept.id = id;
            kept.fields = {{"BG_SUMMARY", "Summary", stored("BG_SUMMARY"), "kept summary"},
                           {"BG_DESCRIPTION", "Description", stored("BG_DESCRIPTION"), "kept description"}};
            page.RestoreKept(kept);
            EXPECT_EQ(page.Summary()->text() == "kept summary", user.summary);
            page.SaveDefect();
        }
        EXPECT_EQ(stored("BG_SUMMARY") == "kept summary", user.summary);
        EXPECT_EQ(stored("BG_DESCRIPTION") == "kept description", user.texts);
    }
}

// A user without a current project (a new user before an administrator
// gives him one) is told why New Defect, the list's Add and the editor's
// New file nothing; no defect without a project is stored, no id is taken.
TEST_F(DemoRights, AUserWithoutAProjectIsToldWhyNoDefectIsFiled)
{
    CComposedClient client;
    ASSERT_TRUE(client.Login(*s_server, "newbie", "123456"));
    CAppContext& context = client.Context();
    ASSERT_EQ(context.m_currentProject, "");
    ASSERT_EQ(context.m_canAddDefect, 1);
    CMainFrame& frame = client.Frame();
    frame.UpdateCommandStates();
    const QString why = context.Text(WorkspaceIds::MsgNoProject);
    ASSERT_FALSE(why.isEmpty());
    const QString sequence = "select SEQ_VALUE from T_CFG_SEQ where SEQ_NAME='SEQ_BUG'";
    const QString filed = "select count(*) from t_bug where coalesce(PRJ_NAME,'')=''";
    const auto fill = [](CDefectFieldsDlg& page) {
        page.Summary()->setText("filed without a project");
        page.Description()->setPlainText("described");
        page.Responsible()->SelectText("zhang (张伟)", 3);
        page.DetectedBy()->SelectText("zhang (张伟)", 3);
    };

    const struct {
        const char* title;
        std::function<bool()> file;  // whether a window opened
        bool idTaken;                // the editor was open with a new id
    } ways[] = {
        {"New Defect", [&] { return OpensWindow(frame, ids::kCmdNewBug); }, false},
        {"the list's Add",
         [&] {
             frame.SwitchView(ids::kViewDefectList);
             auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
             QAction* add = nullptr;
             for (QAction* action : view ? view->ContextMenu()->actions() : QList<QAction*>())
                 if (action->data().toInt() == WorkspaceIds::CmdAdd) add = action;
             EXPECT_NE(add, nullptr);
             return add && OpensWindow([add] { add->trigger(); });
         },
         false},
        {"the editor's New, the project gone while it was open",
         [&] {
             context.m_currentProject = "Demo";
             context.m_currentBugId = -1;
             CDefectEditDlg editor(context, &frame);
             editor.show();
             fill(*editor.FieldsPage());
             context.m_currentProject.clear();
             editor.NewButton()->click();
             EXPECT_TRUE(editor.isVisible());
             return false;
         },
         true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.title);
        const QString before = s_server->Value(context, sequence);
        answerer.m_texts.clear();
        EXPECT_FALSE(way.file());
        EXPECT_EQ(answerer.m_texts, QStringList{why});
        EXPECT_EQ(s_server->Count(context, filed), 0);
        if (!way.idTaken) {
            EXPECT_EQ(s_server->Value(context, sequence), before);
        }
    }
}
