// The workflow page against a real server: rules stored and read back,
// statuses switched off and on, and the caches the command reloads (the
// project and user lookups of the metadata load kept).
#include "AdminCommands.h"
#include "CFlowDefineDlg.h"
#include "CFlowStatusGrid.h"
#include "CParamSettingDlg.h"
#include "CProjectEditDlg.h"
#include "CProjectSettingDlg.h"
#include "CProjectSettingFullDlg.h"
#include "CUserProjectsDlg.h"
#include "CVersionsDlg.h"
#include "ProjectAdminServer.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace projectadmin;

namespace {

// Returns the item texts in row order, so a whole list can be compared at once.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Makes current the grid row whose first column equals status. When no row has it, the failure is
// recorded and the test goes on.
void SelectStatus(CFlowDefineDlg& page, const QString& status)
{
    for (int row = 0; row < page.m_grid->RowCount(); ++row)
        if (page.m_grid->Model()->Text(row, 0) == status) {
            page.m_grid->setCurrentIndex(page.m_grid->Model()->index(row, 0));
            return;
        }
    ADD_FAILURE() << status.toStdString();
}

// Returns the targets of the BG_STATUS rules from one status (%1), sorted so the rows compare as
// lists.
const QString kRules = QStringLiteral("select TR_RULES_TO from T_BUG_TRANS_RULE where COLUMN_NAME='BG_STATUS' and "
                                      "TR_RULES_FROM='%1' order by TR_RULES_TO");

}  // namespace

class FlowDialogs : public ProjectAdminTest {};

TEST_F(FlowDialogs, RulesAreStoredAndReadBack)
{
    StartWith("");
    CFlowDefineDlg page(ctx);
    ASSERT_TRUE(page.OnSetActive());
    // The demo data has seven statuses, 00-New through 06-Delay.
    ASSERT_EQ(page.m_grid->RowCount(), 7);
    EXPECT_EQ(page.m_grid->Model()->Caption(0), ctx.Text(3159));
    SelectStatus(page, "00-New");
    EXPECT_EQ(Items(page.m_canChange), (QStringList{"01-Open", "05-Reject"}));
    // The two lists split all seven statuses between them: 2 allowed targets and 5 others, 00-New
    // itself among the others.
    EXPECT_EQ(Items(page.m_cannotChange), (QStringList{"00-New", "02-Fixed", "03-Closed", "04-ReOpen", "06-Delay"}));
    // The left list starts with its first row current, so "add" has a target without a click.
    EXPECT_EQ(page.m_cannotChange->currentRow(), 0);

    page.m_cannotChange->setCurrentRow(2);  // 03-Closed
    // The row picked on the left becomes a stored rule, and the query reads all three targets back
    // in order.
    page.OnAddRule();
    EXPECT_EQ(Rows(kRules.arg("00-New")), (QStringList{"01-Open", "03-Closed", "05-Reject"}));
    EXPECT_EQ(Items(page.m_canChange).size(), 3);

    page.m_canChange->setCurrentRow(0);  // 01-Open
    page.OnRemoveRule();
    EXPECT_EQ(Rows(kRules.arg("00-New")), (QStringList{"03-Closed", "05-Reject"}));
    // Nothing selected on the right: nothing happens.
    page.m_canChange->setCurrentRow(-1);
    page.OnRemoveRule();
    EXPECT_EQ(Rows(kRules.arg("00-New")).size(), 2);

    // "<<" gives a rule to every status, the status itself included.
    page.OnAddAllRules();
    // All seven rows are present, including 00-New to itself.
    EXPECT_EQ(Rows(kRules.arg("00-New")).size(), 7);
    EXPECT_TRUE(Items(page.m_cannotChange).isEmpty());
    // "Remove all" clears only the selected status's rules, so 01-Open keeps its three.
    page.OnRemoveAllRules();
    EXPECT_TRUE(Rows(kRules.arg("00-New")).isEmpty());
    EXPECT_EQ(Items(page.m_cannotChange).size(), 7);
    EXPECT_EQ(Rows(kRules.arg("01-Open")), (QStringList{"02-Fixed", "05-Reject", "06-Delay"}));
    EXPECT_EQ(page.m_statusesChanged, 0);
    // After several rule edits the counter is 1, which shows it marks that rules changed rather
    // than counting edits.
    EXPECT_EQ(page.m_rulesChanged, 1);
    SaveShownScreenshot(page, "workflow");
}

TEST_F(FlowDialogs, DisablingAStatusTakesItOutOfTheEditorsTargets)
{
    StartWith("");
    CFlowDefineDlg page(ctx);
    page.OnSetActive();
    SelectStatus(page, "05-Reject");
    page.OnDisable();
    // Column 1 of the grid shows the enabled flag, and it is now "0".
    EXPECT_EQ(page.m_grid->Model()->Text(page.m_grid->CurrentRow(), 1), "0");
    EXPECT_EQ(page.m_statusesChanged, 1);
    EXPECT_EQ(Rows("select PARAMETER_ENABLE from T_CFG_PARAM where PARAMETER_NAME='05-Reject'"), QStringList{"0"});
    // A disabled status keeps its rules.
    EXPECT_EQ(Rows(kRules.arg("05-Reject")), QStringList{"04-ReOpen"});

    // Rules changed too: the command reads both caches again.
    SelectStatus(page, "00-New");
    page.m_cannotChange->setCurrentRow(page.m_cannotChange->findItems("02-Fixed", Qt::MatchExactly).isEmpty() ? 0 : 1);
    page.OnRemoveAllRules();
    SelectStatus(page, "00-New");
    // 02-Fixed is on the left after the remove-all above, so first() has an item.
    page.m_cannotChange->setCurrentItem(page.m_cannotChange->findItems("02-Fixed", Qt::MatchExactly).first());
    page.OnAddRule();
    // The lookups the metadata load adds for custom fields: the projects and the users.
    const auto listed = [this](const char* list) {
        CResultSet rows;
        ctx.SelectParams(list, rows);
        return rows.GetRowCount();
    };
    const int projects = listed("PRJ_NAME");
    const int users = listed("USER_NAME");
    ASSERT_GT(projects, 0);
    ASSERT_GT(users, 0);
    // Applying reloads the rule and status caches. The project and user lookups must keep their
    // sizes through that reload.
    ASSERT_TRUE(ApplyWorkflowChanges(ctx, page));
    EXPECT_EQ(listed("PRJ_NAME"), projects);
    EXPECT_EQ(listed("USER_NAME"), users);
    QStringList next;
    ctx.GetNextStatuses("00-New", next);
    EXPECT_TRUE(next.contains("02-Fixed")) << next.join(',').toStdString();
    // 00-New lost its rule to 05-Reject in the remove-all above.
    EXPECT_FALSE(next.contains("05-Reject"));
    EXPECT_EQ(ctx.IsStatusEnabled("05-Reject"), 0);
    // 01-Open still has a stored rule to 05-Reject (checked earlier), but a disabled status is
    // left out of the next statuses.
    ctx.GetNextStatuses("01-Open", next);
    EXPECT_FALSE(next.contains("05-Reject")) << next.join(',').toStdString();

    SelectStatus(page, "05-Reject");
    page.OnEnable();
    EXPECT_EQ(Rows("select PARAMETER_ENABLE from T_CFG_PARAM where PARAMETER_NAME='05-Reject'"), QStringList{"1"});
    // The caches are read again, so the enabled 05-Reject becomes a target again.
    ASSERT_TRUE(ApplyWorkflowChanges(ctx, page));
    ctx.GetNextStatuses("01-Open", next);
    EXPECT_TRUE(next.contains("05-Reject"));
}

TEST_F(FlowDialogs, CommandsNeedTheAdministrationRight)
{
    StartWith("");
    // The second context is a user whose m_canSysManage is 0.
    CAppContext user;
    ASSERT_TRUE(s.Login(user, "li", "123456"));
    ASSERT_EQ(user.m_canSysManage, 0);
    // The project list (2032), the lookup lists (2021) and the workflow (2044).
    const struct {
        const char* name;
        void (*open)(QWidget* parent, CAppContext& context);
    } commands[] = {{"project list", OpenProjectList}, {"lookup lists", OpenLookupLists}, {"workflow", OpenWorkflow}};
    for (const auto& command : commands) {
        // The guard is the timer's context, so a timer that has not fired is dropped when the
        // guard goes out of scope at the end of the iteration.
        QObject guard;
        user.m_lastMessage.clear();
        bool opened = false;
        // After 200 ms, any modal dialog is rejected so the command returns. A message box does
        // not count as the command's dialog.
        QTimer::singleShot(200, &guard, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = qobject_cast<QMessageBox*>(dialog) == nullptr;
                dialog->reject();
            }
        });
        command.open(nullptr, user);
        EXPECT_FALSE(opened) << command.name;
        // The refusal leaves text 9361 as the last message.
        EXPECT_EQ(user.m_lastMessage, user.Text(9361)) << command.name;
    }

    // The administrator gets each dialog.
    for (const auto& command : commands) {
        QObject guard;
        QString opened;
        QTimer::singleShot(200, &guard, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // A non-empty object name is what shows that a dialog was opened.
                opened = dialog->objectName();
                dialog->reject();
            }
        });
        command.open(nullptr, ctx);
        EXPECT_FALSE(opened.isEmpty()) << command.name;
    }
}

TEST_F(FlowDialogs, FillBackgroundColoursEveryDialog)
{
    StartWith("");
    ctx.m_fillBackground = 1;
    // With fill on, each dialog must take this colour as its window background.
    ctx.m_bgColor = QColor(200, 220, 240);
    CProjectSettingDlg plain(ctx);
    CParamSettingDlg lists(ctx);
    CFlowDefineDlg flow(ctx);
    // Some pages build their widgets only in OnSetActive or OnInitDialog, so each one is run
    // before checking.
    flow.OnSetActive();
    CProjectSettingFullDlg page(ctx);
    page.OnSetActive();
    CProjectEditDlg form(ctx);
    form.OnInitDialog();
    CVersionsDlg versions(ctx);
    versions.OnInitDialog();
    CUserProjectsDlg userProjects(ctx);
    userProjects.OnInitDialog();
    for (QWidget* dialog : std::initializer_list<QWidget*>{&plain, &lists, &flow, &page, &form, &versions, &userProjects}) {
        EXPECT_EQ(dialog->palette().color(QPalette::Window), ctx.m_bgColor) << dialog->objectName().toStdString();
        EXPECT_TRUE(dialog->autoFillBackground()) << dialog->objectName().toStdString();
    }
    // The enable button also gets the colour, in its Button role.
    EXPECT_EQ(flow.m_enable->palette().color(QPalette::Button), ctx.m_bgColor);
}
