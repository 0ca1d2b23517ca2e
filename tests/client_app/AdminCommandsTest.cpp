// The administration commands of the composed main frame: the sheet opens
// for the administrator, a user without the system-management right is
// refused, a new user made on the users page gets in, the plain project
// list asks before it deletes a project, and a workflow change made on the
// sheet, and a lookup value renamed on its lists page or the lists alone,
// reach the defect editor.
#include "AdminCommon.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDepartmentDlg.h"
#include "CFlowDefineDlg.h"
#include "CFlowStatusGrid.h"
#include "CLoginDlg.h"
#include "CMd5Digest.h"
#include "CParamSettingDlg.h"
#include "CProjectSettingDlg.h"
#include "CResultGrid.h"
#include "CSetupUserPermissionDlg.h"
#include "CSysPropSheet.h"
#include "CUserManageDlg.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "ListValueRename.h"
#include "ProjectAdminIds.h"
#include "RightsString.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs body on the next pop-up menu that opens.
void WhenPopup(std::function<void(QMenu*)> body)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, body] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        body(menu);
    });
    timer->start(10);
}

QAction* ActionById(QMenu* menu, int id)
{
    for (QAction* action : menu->actions())
        if (action->property("langId").toInt() == id) return action;
    return nullptr;
}

}  // namespace

class AdminCommands : public CDemoServerTest {
protected:
    static void SetUpTestSuite() { StartServer(CDemoServer::SuiteOptions()); }

    // What a drop-down list of the editor offers, the editor opened on
    // bugId from the list with a double click; empty when it did not open.
    static QStringList Offered(CMainFrame& frame, int bugId, QComboBox* (CDefectFieldsDlg::*combo)() const)
    {
        QStringList offered;
        CModalCatcher editorCatcher;
        editorCatcher.Arm([&](QWidget* modal) {
            auto* editor = qobject_cast<CDefectEditDlg*>(modal);
            ASSERT_NE(editor, nullptr);
            QComboBox* list = (editor->FieldsPage()->*combo)();
            for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
            editor->reject();
        });
        EXPECT_TRUE(DoubleClickDefect(frame, bugId));
        editorCatcher.Disarm();
        EXPECT_EQ(editorCatcher.Caught(), "CDefectEditDlg");
        return offered;
    }

    CModalAnswerer answerer;
};

TEST_F(AdminCommands, AdministratorOpensTheSheetAndTheDepartments)
{
    CComposedClient client;
    ASSERT_TRUE(client.Login(*s_server));
    CMainFrame& frame = client.Frame();
    // The five pages in the order of the navigation list, the first one shown.
    QStringList pages;
    QStringList captions;
    int active = -1;
    QTimer::singleShot(100, &frame, [&] {
        if (auto* sheet = qobject_cast<CSysPropSheet*>(QApplication::activeModalWidget())) {
            for (int i = 0; i < sheet->PageCount(); ++i) {
                pages << sheet->Page(i)->metaObject()->className();
                captions << sheet->m_navigation->item(i)->text();
            }
            active = sheet->ActivePage();
            sheet->reject();
        }
    });
    frame.RunCommand(ids::kCmdSysManage);
    EXPECT_EQ(pages, QStringList({"CProjectSettingFullDlg", "CUserManageDlg", "CParamSettingDlg", "CFlowDefineDlg",
                                  "CFieldAttributeDlg"}));
    EXPECT_EQ(captions, QStringList({"Projects", "User Management", "Lists", "Workflow", "Field Attributes"}));
    EXPECT_EQ(active, 0);

    bool departments = false;
    QTimer::singleShot(100, &frame, [&departments] {
        if (auto* dialog = qobject_cast<CDepartmentDlg*>(QApplication::activeModalWidget())) {
            departments = dialog->m_depts->count() > 0;
            dialog->reject();
        }
    });
    frame.RunCommand(ids::kCmdDeptMgr);
    EXPECT_TRUE(departments);
}

TEST_F(AdminCommands, UserWithoutTheSystemRightIsRefused)
{
    CComposedClient client;
    ASSERT_TRUE(client.Login(*s_server, "zhang", "123456"));
    CAppContext& context = client.Context();
    ASSERT_EQ(context.m_canSysManage, 0);
    CMainFrame& frame = client.Frame();
    bool opened = false;
    // Bound to the frame: the timer ends with this test when nothing opens.
    QTimer::singleShot(300, &frame, [&opened] {
        if (auto* sheet = qobject_cast<CSysPropSheet*>(QApplication::activeModalWidget())) {
            opened = true;
            sheet->reject();
        }
    });
    answerer.m_texts.clear();
    for (int id : {ids::kCmdSysManage, ids::kCmdUserMgr, ids::kCmdDeptMgr}) frame.RunCommand(id);
    EXPECT_FALSE(opened);
    EXPECT_EQ(context.m_lastMessage, context.Text(9250).isEmpty()
                                         ? QStringLiteral("You have no right to administer the system")
                                         : context.Text(9250));
}

// A new user from first to last, as the administrator and then the user
// do it: New on the users page (typing over the proposed name), its first
// permission save, Reset Pass, and the new user's login with "579"
// through the login dialog.
TEST_F(AdminCommands, ANewUserGetsInWith579AfterResetPassAndKeepsItsRights)
{
    CComposedClient admin;
    ASSERT_TRUE(admin.Login(*s_server));
    CAppContext& context = admin.Context();
    CModalCatcher usersPage;
    CModalCatcher prompt;
    CModalCatcher permission;
    QString proposed;
    QString selected;
    QString ownRights;
    usersPage.Arm([&](QWidget* dialog) {
        auto* page = dialog->findChild<CUserManageDlg*>();
        ASSERT_NE(page, nullptr);
        // New, from the tree's context menu; the name typed over the proposal.
        prompt.Arm([&](QWidget* modal) {
            auto* edit = modal->findChild<QLineEdit*>(QString::number(ids::kPromptEdit));
            proposed = edit->text();
            selected = edit->selectedText();
            QTest::keyClicks(edit, "zhao");
            QTest::mouseClick(modal->findChild<QPushButton*>(QString::number(ids::kOk)), Qt::LeftButton);
        });
        WhenPopup([](QMenu* menu) { ActionById(menu, 2039)->trigger(); });
        page->OnTreeRightClick(QPoint(5, 5));
        ASSERT_TRUE(page->SelectUser(QStringLiteral("zhao")));

        // Into the testers' group, then its own rights saved for the first time.
        for (int i = 0; i < page->m_groupsOut->count(); ++i)
            if (page->m_groupsOut->item(i)->text() == QLatin1String("tester")) page->m_groupsOut->setCurrentRow(i);
        QTest::mouseClick(ControlById<QPushButton>(page, 3071), Qt::LeftButton);
        permission.Arm([&](QWidget* modal) {
            auto* rights = qobject_cast<CSetupUserPermissionDlg*>(modal);
            ASSERT_NE(rights, nullptr);
            QTest::mouseClick(rights->m_commandBoxes[0], Qt::LeftButton);  // Add Defect
            QTest::mouseClick(rights->m_save, Qt::LeftButton);
            if (rights->isVisible()) rights->reject();
        });
        QTest::mouseClick(ControlById<QPushButton>(page, 4011), Qt::LeftButton);
        ownRights = s_server->Value(context, "select USER_FIELD_RIGHT from t_cfg_st_user where user_name='zhao'");

        QTest::mouseClick(ControlById<QPushButton>(page, 3215), Qt::LeftButton);  // Reset Pass
        qobject_cast<QDialog*>(dialog)->reject();
    });
    admin.Frame().RunCommand(ids::kCmdUserMgr);
    ASSERT_EQ(usersPage.Caught(), "QDialog") << answerer.Joined().toStdString();

    EXPECT_EQ(proposed, "Please input usename");
    EXPECT_EQ(selected, proposed);
    EXPECT_EQ(s_server->Count(context, "select count(*) from t_cfg_st_user where user_name='zhao'"), 1);
    EXPECT_EQ(permission.Caught(), "CSetupUserPermissionDlg");
    EXPECT_EQ(ownRights.size(), rights::kLength) << ownRights.toStdString();
    EXPECT_TRUE(ownRights.startsWith('1')) << ownRights.toStdString();
    EXPECT_EQ(s_server->Value(context, "select USER_PASSWD from t_cfg_st_user where user_name='zhao'"),
              QString::fromLatin1(CMd5Digest("579").GetHexText()));

    // zhao logs in with 579 through the login dialog and has the rights.
    CSettingsValues values;
    values.port = s_server->Port();
    CTestContext own(values);
    ASSERT_TRUE(own.context.LoadSettings());
    CLoginDlg login(own.context);
    login.findChild<QLineEdit*>(QString::number(ids::kLoginUser))->setText("zhao");
    login.findChild<QLineEdit*>(QString::number(ids::kLoginPassword))->setText("579");
    login.show();
    QTest::mouseClick(login.findChild<QPushButton*>(QString::number(ids::kLoginButton)), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!login.isVisible(), 10000);
    EXPECT_EQ(login.result(), QDialog::Accepted) << answerer.Joined().toStdString();
    EXPECT_EQ(own.context.m_userName, "zhao");
    EXPECT_EQ(own.context.LoadMetadata(), 1) << answerer.Joined().toStdString();
    EXPECT_EQ(own.context.m_canAddDefect, 1);
    EXPECT_EQ(own.context.m_canSysManage, 0);
}

// The plain project list (command 2032) deletes a project with its defects
// and their history only after the question the projects page asks: No
// deletes nothing.
TEST_F(AdminCommands, ThePlainProjectListAsksBeforeItDeletesAProject)
{
    CComposedClient admin;
    ASSERT_TRUE(admin.Login(*s_server));
    CAppContext& context = admin.Context();
    ASSERT_TRUE(CDemoServer::Exec(context, "insert into t_prj(PRJ_NAME) values('Doomed')"));
    ASSERT_TRUE(CDemoServer::Exec(
        context, "insert into t_bug(BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_STATUS) values(7001,'Doomed','kept?','00-New')"));
    ASSERT_TRUE(CDemoServer::Exec(
        context, "insert into t_bug_status(BG_BUG_ID,BG_STATUS_FROM,BG_STATUS_TO) values(7001,'00-New','01-Open')"));
    const QString question = context.Text(ids::kMsgQuestion);
    const struct {
        bool yes;
        QStringList asked;
        int left;  // rows of the project, its defect and its history
    } answers[] = {{false, {question}, 3}, {true, {question, question}, 0}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.yes ? "Yes" : "No");
        answerer.SetAnswerYes(answer.yes);
        answerer.m_texts.clear();
        CModalCatcher catcher;
        catcher.Arm([](QWidget* modal) {
            if (auto* dialog = qobject_cast<CProjectSettingDlg*>(modal)) {
                const auto items = dialog->m_projects->findItems("Doomed", Qt::MatchExactly);
                EXPECT_EQ(items.size(), 1);
                if (!items.isEmpty()) {
                    dialog->m_projects->setCurrentItem(items[0]);
                    QTest::mouseClick(
                        dialog->findChild<QPushButton*>(QString::number(ProjectAdminIds::ButtonDelete)),
                        Qt::LeftButton);
                }
            }
            static_cast<QDialog*>(modal)->done(QDialog::Accepted);
        });
        admin.Frame().RunCommand(ids::kCmdProjectDlg);
        EXPECT_EQ(catcher.Caught(), "CProjectSettingDlg");
        EXPECT_EQ(answerer.m_texts, answer.asked);
        EXPECT_EQ(s_server->Count(context, "select (select count(*) from t_prj where PRJ_NAME='Doomed')+"
                                           "(select count(*) from t_bug where BG_BUG_ID=7001)+"
                                           "(select count(*) from t_bug_status where BG_BUG_ID=7001)"),
                  answer.left);
    }
}

// Switching a status or changing a rule on the workflow page of the system
// sheet, reached through System (tool bar) or Configure > Options, reaches
// the defect editor once the sheet is closed: the targets it offers for a
// defect in 01-Open follow at once, without Refresh Param.
TEST_F(AdminCommands, AWorkflowChangeOnTheSheetReachesTheEditor)
{
    CComposedClient admin;
    ASSERT_TRUE(admin.Login(*s_server));
    CMainFrame& frame = admin.Frame();
    const int bugId = 12;  // 01-Open, project Demo
    ASSERT_EQ(s_server->Value(admin.Context(), QStringLiteral("select BG_STATUS from t_bug where BG_BUG_ID=%1").arg(bugId)),
              "01-Open");
    const auto selectIn = [](CFlowDefineDlg& page, const QString& status) {
        for (int row = 0; row < page.m_grid->RowCount(); ++row)
            if (page.m_grid->Model()->Text(row, 0) == status) page.m_grid->setCurrentIndex(page.m_grid->Model()->index(row, 0));
        ASSERT_EQ(page.SelectedStatus(), status);
    };
    const auto pick = [](QListWidget* list, const QString& item) {
        const auto items = list->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << item.toStdString();
        list->setCurrentItem(items[0]);
    };
    const struct {
        const char* title;
        int command;
        std::function<void(CFlowDefineDlg& page)> change;
        const char* target;
        bool offered;
    } cases[] = {
        {"System: 05-Reject disabled", ids::kCmdSysManage,
         [&](CFlowDefineDlg& page) {
             selectIn(page, "05-Reject");
             QTest::mouseClick(page.m_disable, Qt::LeftButton);
         },
         "05-Reject", false},
        {"Options: 05-Reject enabled", ids::kCmdOptions,
         [&](CFlowDefineDlg& page) {
             selectIn(page, "05-Reject");
             QTest::mouseClick(page.m_enable, Qt::LeftButton);
         },
         "05-Reject", true},
        {"Options: a rule from 01-Open to 03-Closed", ids::kCmdOptions,
         [&](CFlowDefineDlg& page) {
             selectIn(page, "01-Open");
             pick(page.m_cannotChange, "03-Closed");
             QTest::mouseClick(page.m_addOne, Qt::LeftButton);
         },
         "03-Closed", true},
        {"System: that rule removed", ids::kCmdSysManage,
         [&](CFlowDefineDlg& page) {
             selectIn(page, "01-Open");
             pick(page.m_canChange, "03-Closed");
             QTest::mouseClick(page.m_remove, Qt::LeftButton);
         },
         "03-Closed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        answerer.m_texts.clear();
        // The workflow page chosen in the navigation list, the change made,
        // the sheet closed with its close box.
        CModalCatcher sheetCatcher;
        sheetCatcher.Arm([&](QWidget* modal) {
            auto* sheet = qobject_cast<CSysPropSheet*>(modal);
            ASSERT_NE(sheet, nullptr);
            sheet->m_navigation->setCurrentRow(3);
            ASSERT_NE(sheet->m_workflowPage, nullptr);
            c.change(*sheet->m_workflowPage);
            sheet->close();
        });
        frame.Action(c.command)->trigger();
        sheetCatcher.Disarm();
        ASSERT_EQ(sheetCatcher.Caught(), "CSysPropSheet");
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();

        // The defect opened from the list with a double click.
        const QStringList offered = Offered(frame, bugId, &CDefectFieldsDlg::Status);
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.first(), "01-Open");
        EXPECT_EQ(offered.contains(c.target), c.offered) << offered.join(',').toStdString();
    }
}

TEST_F(AdminCommands, ALookupValueRenamedOnTheListsPageReachesTheEditor)
{
    CComposedClient admin;
    ASSERT_TRUE(admin.Login(*s_server));
    CMainFrame& frame = admin.Frame();
    const int bugId = 2;  // priority 00-高, project Demo
    const struct {
        const char* title;
        ListsWay way;
        const char* before;
        const char* after;
    } cases[] = {
        {"System: the lists page", ListsWay::SheetPage, "02-低", "02-Low"},
        {"the lookup-lists command", ListsWay::ListsCommand, "01-中", "01-Mid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString before = QString::fromUtf8(c.before);
        answerer.m_texts.clear();
        // The value picked in the priority list, renamed and the window closed.
        ASSERT_NO_FATAL_FAILURE(
            RenameListValue(frame, c.way, QStringLiteral("pri"), before, QString::fromUtf8(c.after)));
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
        ASSERT_EQ(s_server->Count(admin.Context(),
                                  QStringLiteral("select count(*) from t_cfg_param where PARAMETER_TYPE_ID='pri' and "
                                                 "PARAMETER_NAME='%1'")
                                      .arg(c.after)),
                  1);

        // The defect opened from the list with a double click offers the
        // new name, and no longer the old one.
        const QStringList offered = Offered(frame, bugId, &CDefectFieldsDlg::Priority);
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_TRUE(offered.contains(c.after)) << offered.join(',').toStdString();
        EXPECT_FALSE(offered.contains(before)) << offered.join(',').toStdString();
    }
}
