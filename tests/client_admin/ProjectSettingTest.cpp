// The project dialogs against a real server: the SQL they send and what it
// leaves in the database, read back through the server.
#include "CFlowDefineDlg.h"
#include "CNameCascade.h"
#include "CParamSettingDlg.h"
#include "CProjectEditDlg.h"
#include "CProjectListGrid.h"
#include "CProjectSettingDlg.h"
#include "CProjectSettingFullDlg.h"
#include "CSysPropSheet.h"
#include "CTreeComboBox.h"
#include "CUserProjectsDlg.h"
#include "CVersionsDlg.h"
#include "ProjectCaches.h"
#include "ProjectAdminServer.h"
#include "QtText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace projectadmin;

namespace {

// Two attachment rows and status history for defects of both projects.
const char* kHistory =
    "insert into t_bug_attach (BG_BUG_ID,FILE_NAME,PRJ_NAME) values (2,'a.txt','Demo'),(1,'b.txt','Zentry演示');"
    "insert into t_bug_status (BG_BUG_ID,BG_STATUS_FROM,BG_STATUS_TO) values (2,'00-New','01-Open'),"
    "(4,'00-New','05-Reject'),(1,'00-New','01-Open');";

// Rows of every table that holds a project name, for one project.
QStringList Holdings(CAppContext& ctx, const QString& project)
{
    // Builds one "table=count" entry per table holding a project name, in a fixed order, so
    // holdings can be compared before and after.
    QStringList counts;
    for (const char* table : {"t_prj", "t_bug", "t_bug_attach", "t_user_prj", "t_cfg_version"})
        counts << QStringLiteral("%1=%2").arg(QLatin1String(table))
                      .arg(CountRows(ctx, QStringLiteral("select count(*) from %1 where prj_name='%2'")
                                                   .arg(QLatin1String(table), project)));
    return counts;
}

}  // namespace

TEST(ProjectCascade, DeleteGoesChildrenFirstAndRenameStartsWithTheProjectRow)
{
    const QStringList drop = CNameCascade::ProjectDelete(QStringLiteral("O'Neil"));
    ASSERT_EQ(drop.size(), 6);
    // A space is appended to each statement, so "t_bug " and "t_prj " match those tables even at
    // the end of the text and never match t_bug_status or t_bug_attach.
    const char* order[] = {"t_bug_status", "t_bug_attach", "t_bug ", "t_cfg_version", "t_user_prj", "t_prj "};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE((drop[i] + " ").contains(QLatin1String(order[i]))) << drop[i].toStdString();
    // Every statement quotes the name with its apostrophe doubled.
    for (const QString& sql : drop) EXPECT_TRUE(sql.contains("'O''Neil'")) << sql.toStdString();

    const QStringList rename = CNameCascade::ProjectRename("a'b", "c");
    ASSERT_EQ(rename.size(), 5);
    // The rename begins with the t_prj row, followed by four more statements.
    EXPECT_EQ(rename.first(), "update t_prj set prj_name='c' where prj_name='a''b'");
}

class ProjectDialogs : public ProjectAdminTest {};

TEST_F(ProjectDialogs, PlainListAddsRenamesEverywhereAndDeletesEverything)
{
    // kHistory gives history rows to bugs 2 and 4 and to bug 1, plus one attachment for each
    // project.
    StartWith(kHistory);
    CProjectSettingDlg dlg(ctx);
    EXPECT_EQ(dlg.m_projects->count(), 2);
    // After opening, the first project is selected and its name copied into the edit.
    EXPECT_EQ(dlg.m_name->text(), "Demo");  // the first entry is selected and copied

    // Add; a listed name in another letter case is ignored.
    dlg.m_name->setText("Alpha's");
    dlg.OnAdd();
    dlg.m_name->setText("ALPHA'S");
    // "ALPHA'S" differs from the listed "Alpha's" only in letter case, so no row is added.
    dlg.OnAdd();
    EXPECT_EQ(Rows("select prj_name from t_prj order by prj_name"),
              (QStringList{"Alpha's", "Demo", "Zentry演示"}));

    // Rename carries the name into defects, attachments, members, versions.
    const QStringList before = Holdings(ctx, "Demo");
    const int demoBugs = Count("select count(*) from t_bug where prj_name='Demo'");
    // Bug 1's history is counted so that the deletes below can be checked to leave it.
    const int otherHistory = Count("select count(*) from t_bug_status where BG_BUG_ID=1");
    // Demo is made the current project, so the rename must also move the current project and the
    // stored default.
    ctx.m_currentProject = "Demo";
    // The list is sorted: Alpha's, Demo, Zentry演示, so row 1 is Demo.
    dlg.m_projects->setCurrentRow(1);
    dlg.OnRename("Demo2");
    EXPECT_EQ(Holdings(ctx, "Demo2"), before);
    EXPECT_EQ(Holdings(ctx, "Demo").join(','),
              "t_prj=0,t_bug=0,t_bug_attach=0,t_user_prj=0,t_cfg_version=0");
    EXPECT_EQ(ctx.m_currentProject, "Demo2");
    // The "default_prj" setting of "pstyle" follows the rename.
    EXPECT_EQ(ToQt(ctx.m_settings.GetValue("default_prj", "pstyle")), "Demo2");

    // A name another project has is refused before anything changes.
    dlg.m_projects->setCurrentRow(1);
    ASSERT_EQ(dlg.m_projects->currentItem()->text(), "Demo2");
    // "zentry演示" matches the other project apart from letter case. The rename is refused with text
    // 9362 and no row changes.
    dlg.OnRename(QStringLiteral("zentry演示"));
    EXPECT_EQ(ctx.m_lastMessage, ctx.Text(9362));
    EXPECT_EQ(Count("select count(*) from t_bug where prj_name='Demo2'"), demoBugs);

    // Delete takes the status history, attachments, defects, versions and
    // members of the project with it; the other project keeps its own.
    const QStringList other = Holdings(ctx, QStringLiteral("Zentry演示"));
    dlg.m_projects->setCurrentRow(1);
    dlg.OnDelete();
    EXPECT_EQ(Holdings(ctx, "Demo2").join(','),
              "t_prj=0,t_bug=0,t_bug_attach=0,t_user_prj=0,t_cfg_version=0");
    // Bugs 2 and 4 were Demo's, so their status history goes with the project.
    EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID in (2,4)"), 0);
    EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID=1"), otherHistory);
    EXPECT_EQ(Holdings(ctx, QStringLiteral("Zentry演示")), other);
    // Three projects less the deleted one leaves two.
    EXPECT_EQ(dlg.m_projects->count(), 2);
}

TEST_F(ProjectDialogs, DeleteStopsAtTheFirstFailureWithTheServersText)
{
    // Versions that cannot be deleted (a view): the fourth statement fails.
    StartWith("drop table t_cfg_version; create view t_cfg_version as select 'Demo' as PRJ_NAME, "
              "'1.0' as VERSION_NO;");
    CProjectSettingFullDlg page(ctx);
    ASSERT_TRUE(page.OnSetActive());
    ASSERT_EQ(page.m_grid->RowCount(), 2);
    page.m_grid->setCurrentIndex(page.m_grid->Model()->index(0, 0));
    ASSERT_EQ(page.SelectedProject(), "Demo");
    answers.m_texts.clear();
    page.OnDelete();
    // The answer texts are the two confirmations and then the error.
    ASSERT_EQ(answers.m_texts.size(), 3);  // two questions, then the failure
    EXPECT_TRUE(answers.m_texts[2].contains("t_cfg_version")) << answers.m_texts[2].toStdString();
    // Children before the failure are gone; the project and members stay.
    EXPECT_EQ(Count("select count(*) from t_bug where prj_name='Demo'"), 0);
    // Members are deleted after versions in the cascade order, so all five remain, along with the
    // project row.
    EXPECT_EQ(Count("select count(*) from t_user_prj where prj_name='Demo'"), 5);
    EXPECT_EQ(Count("select count(*) from t_prj where prj_name='Demo'"), 1);
}

TEST_F(ProjectDialogs, PageDeleteAsksTwiceAndNoLeavesEverything)
{
    StartWith("");
    CProjectSettingFullDlg page(ctx);
    page.OnSetActive();
    // The grid shows five columns.
    EXPECT_EQ(page.m_grid->Model()->columnCount(), 5);
    page.m_grid->setCurrentIndex(page.m_grid->Model()->index(1, 0));
    EXPECT_EQ(page.m_grid->m_currentProject, QStringLiteral("Zentry演示"));
    answers.SetAnswerYes(false);
    answers.m_texts.clear();
    page.OnDelete();
    // Answering no to the first question stops there: only one question is asked and both projects
    // remain.
    EXPECT_EQ(answers.m_texts, QStringList{ctx.Text(4025)});
    EXPECT_EQ(Count("select count(*) from t_prj"), 2);
    answers.SetAnswerYes(true);
    answers.m_texts.clear();
    // With yes answers, both questions are asked and the selected Zentry演示 is deleted.
    page.OnDeleteCommand();
    EXPECT_EQ(answers.m_texts.size(), 2);
    EXPECT_EQ(Rows("select prj_name from t_prj"), QStringList{"Demo"});
    EXPECT_EQ(page.m_grid->RowCount(), 1);

    // The context menu carries the localized Delete.
    QMenu* holder = page.CreateGridMenu();
    // The grid menu holds a submenu whose first action has the localized Delete text 2033.
    EXPECT_EQ(holder->actions().first()->menu()->actions().first()->text(), ctx.Text(2033));
    SaveShownScreenshot(page, "project_page");
}

TEST_F(ProjectDialogs, FormInsertsAndSavesEveryAttribute)
{
    // li's full name is emptied so that the edit below shows a manager without one.
    StartWith("update t_cfg_st_user set USER_FULLNAME='' where USER_NAME='li';");
    {
        CProjectEditDlg form(ctx);
        form.OnInitDialog();
        EXPECT_EQ(form.m_editMode, 0);
        EXPECT_TRUE(form.m_save->isHidden());
        EXPECT_FALSE(form.m_new->isHidden());
        // The type combo offers three project types.
        EXPECT_EQ(form.m_typeCombo->count(), 3);
        form.m_name->setText("Gamma");
        form.m_typeCombo->setCurrentText(QStringLiteral("维护"));
        form.m_english->setText("G");
        form.m_customer->setText("O'Hara & Co");
        // The combo shows user name and full name, but only the user name is stored, as the row
        // below shows.
        form.m_managerCombo->SelectText(QStringLiteral("zhang (张伟)"), 3);
        form.m_devEnv->setText("Qt 6");
        form.m_contractNo->setText("C-9");
        form.m_desc->setPlainText("line 1\nline 2");
        form.OnNew();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(ctx.m_lastMessage, ctx.Text(4003));
    }
    // Rows joins the columns with '|'. The newline in the description is kept.
    EXPECT_EQ(Rows("select PRJ_TYPE,PRJ_ENGLISH,PRJ_CUSTOMER,PRJ_MANAGER,DEV_ENV,CONTRACT_NO,PRJ_DESC from t_prj "
                   "where prj_name='Gamma'"),
              QStringList{QStringLiteral("维护|G|O'Hara & Co|zhang|Qt 6|C-9|line 1\nline 2")});

    // The same name again: the server refuses it and the form stays open.
    {
        CProjectEditDlg form(ctx);
        form.OnInitDialog();
        // "gamma" clashes with Gamma apart from letter case. The server refuses it, so the form is
        // not accepted and no success text is set.
        form.m_name->setText("gamma");
        form.OnNew();
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_NE(ctx.m_lastMessage, ctx.Text(4003));
    }

    // An existing project: name fixed, only the save button; a manager
    // without a full name is kept by a save.
    CProjectEditDlg form(ctx);
    // Setting the name before OnInitDialog puts the form in edit mode.
    form.m_projectName = QStringLiteral("Zentry演示");
    form.OnInitDialog();
    EXPECT_EQ(form.m_editMode, 1);
    EXPECT_FALSE(form.m_name->isEnabled());
    EXPECT_TRUE(form.m_new->isHidden());
    EXPECT_EQ(form.m_customer->text(), "ACME");
    EXPECT_EQ(form.m_typeCombo->currentText(), QStringLiteral("维护"));
    form.m_customer->setText("Initech");
    form.OnSave();
    EXPECT_EQ(Rows(QStringLiteral("select PRJ_CUSTOMER,PRJ_MANAGER,PRJ_TYPE from t_prj where prj_name='Zentry演示'")),
              QStringList{QStringLiteral("Initech|li|维护")});
    SaveShownScreenshot(form, "project_form");
}

TEST_F(ProjectDialogs, VersionsAddOnceInAnyCaseAndDelete)
{
    StartWith("insert into t_cfg_version values ('Demo','Beta');");
    CVersionsDlg dlg(ctx);
    dlg.m_projectName = "Demo";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Demo " + ctx.Text(1051));
    // Demo starts with four versions, Beta among them.
    EXPECT_EQ(dlg.m_versions->count(), 4);
    dlg.m_version->setText("3.0");
    dlg.OnAdd();
    dlg.m_version->setText("BETA");
    // "BETA" matches Beta apart from letter case, so only 3.0 is added, for five in all.
    dlg.OnAdd();
    EXPECT_EQ(Count("select count(*) from t_cfg_version where prj_name='Demo'"), 5);
    dlg.m_versions->setCurrentRow(0);
    const QString first = dlg.m_versions->currentItem()->text();
    dlg.OnDelete();
    EXPECT_EQ(Count(QString("select count(*) from t_cfg_version where prj_name='Demo' and version_no='%1'").arg(first)), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from t_cfg_version where prj_name='Zentry演示'")), 3);
    // Deleting one of the five leaves the list at four.
    EXPECT_EQ(dlg.m_versions->count(), 4);
    // The cached versions (the editor's version lists) follow.
    QComboBox cached;
    // The version cache shows the same four.
    ctx.FillVersionCombo(&cached, "Demo", 0);
    EXPECT_EQ(cached.count(), 4);
}

TEST_F(ProjectDialogs, UserProjectsMoveBetweenTheLists)
{
    StartWith("insert into t_prj (PRJ_NAME) values ('Third');");
    CUserProjectsDlg dlg(ctx);
    dlg.m_userName = "wang";
    dlg.OnInitDialog();
    // wang is in two projects, and the new Third is the only one outside.
    EXPECT_EQ(dlg.m_inProjects->count(), 2);
    EXPECT_EQ(dlg.m_outProjects->count(), 1);
    auto mine = [&] { return Rows("select prj_name from t_user_prj where user_name='wang' order by prj_name"); };

    dlg.m_outProjects->setCurrentRow(0);
    dlg.OnAddProject();
    EXPECT_EQ(mine(), (QStringList{"Demo", "Third", QStringLiteral("Zentry演示")}));
    dlg.m_inProjects->setCurrentRow(0);
    dlg.OnRemoveProject();
    EXPECT_EQ(mine().size(), 2);
    dlg.OnRemoveAllProjects();
    EXPECT_TRUE(mine().isEmpty());
    EXPECT_EQ(dlg.m_outProjects->count(), 3);
    dlg.OnAddAllProjects();
    EXPECT_EQ(mine().size(), 3);
    EXPECT_EQ(dlg.m_outProjects->count(), 0);
    // zhang's memberships are untouched by edits to wang.
    EXPECT_EQ(Count("select count(*) from t_user_prj where user_name='zhang'"), 2);
    // The context's cached projects belong to the logged-in user, so editing wang leaves them at
    // two.
    EXPECT_EQ(ctx.m_projects.GetRowCount(), 2);  // another user's projects

    // The logged-in user's own: the cached projects follow.
    CUserProjectsDlg own(ctx);
    own.m_userName = "admin";
    own.OnInitDialog();
    // Removing all of the logged-in user's projects empties the cache and clears the current
    // project.
    own.OnRemoveAllProjects();
    EXPECT_EQ(ctx.m_projects.GetRowCount(), 0);
    EXPECT_TRUE(ctx.m_currentProject.isEmpty());
}

TEST_F(ProjectDialogs, PageNewAndEditRunTheFormThenReload)
{
    StartWith("");
    CProjectSettingFullDlg page(ctx);
    page.OnSetActive();
    ASSERT_EQ(page.m_grid->RowCount(), 2);
    // OnNew runs the form modally. The timer fills in the name and clicks New to end it.
    QTimer::singleShot(100, &page, [] {
        auto* form = qobject_cast<CProjectEditDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->m_name->setText("Delta");
        form->m_new->click();
    });
    page.OnNew();
    // After the form closes, the page reloads and shows the new row.
    EXPECT_EQ(page.m_grid->RowCount(), 3);
    EXPECT_EQ(Count("select count(*) from t_prj where prj_name='Delta'"), 1);

    // A double click opens the selected project's form; closing changes nothing.
    page.m_grid->setCurrentIndex(page.m_grid->Model()->index(0, 0));
    const QString selected = page.SelectedProject();
    QString shown;
    // Records the name the form opened with and closes it without saving.
    QTimer::singleShot(100, &page, [&shown] {
        if (auto* form = qobject_cast<CProjectEditDlg*>(QApplication::activeModalWidget())) {
            shown = form->m_name->text();
            form->m_close->click();
        }
    });
    page.OnGridDblClk();
    EXPECT_EQ(shown, selected);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(page.m_grid->RowCount(), 3);
}

TEST_F(ProjectDialogs, InsideTheSheetThePageFillsWhenChosenAndEscapeClosesTheSheet)
{
    StartWith("");
    CSysPropSheet sheet(ctx, StandardSheetPages());
    // The casts check each sheet page's concrete type, and the assert fails if any one is another
    // type.
    auto* projects = qobject_cast<CProjectSettingFullDlg*>(sheet.m_projectsPage);
    auto* lists = qobject_cast<CParamSettingDlg*>(sheet.m_listsPage);
    auto* flow = qobject_cast<CFlowDefineDlg*>(sheet.m_workflowPage);
    ASSERT_TRUE(projects && lists && flow);
    // Pages are embedded in the sheet, not separate windows.
    EXPECT_FALSE(projects->isWindow());
    sheet.OnInitDialog();
    sheet.show();
    QApplication::processEvents();
    EXPECT_EQ(projects->m_grid->RowCount(), 2);
    EXPECT_EQ(lists->m_activated, 0);
    // Showing the sheet fills the projects page only. The lists and workflow pages wait.
    EXPECT_EQ(flow->m_initialised, 0);
    EXPECT_EQ(sheet.Page(0), static_cast<QWidget*>(projects));
    EXPECT_EQ(sheet.Page(2), static_cast<QWidget*>(lists));
    EXPECT_EQ(sheet.Page(3), static_cast<QWidget*>(flow));
    sheet.SetActivePage(2);
    // Choosing each page loads it once.
    sheet.SetActivePage(3);
    QApplication::processEvents();
    EXPECT_EQ(lists->m_activated, 1);
    EXPECT_EQ(flow->m_initialised, 1);
    // Rejecting a page, as Escape does, closes the whole sheet.
    flow->reject();
    QApplication::processEvents();
    EXPECT_FALSE(sheet.isVisible());
}
