/*
 * Opens the system sheet and the user, department, lookup-list, project and workflow dialogs
 * modally, each only after a rights check. After a dialog closes, the change flags it set decide
 * which shared data in the context is reloaded. That data is the parameters, the status transition
 * rules or the project caches. The system sheet, users and departments use CheckAdminister;
 * projects, lookup lists and workflow use the local Allowed, which shows the no-admin-right text
 * itself.
 */
#include "AdminCommands.h"

#include "AdminCommon.h"
#include "AdminSql.h"
#include "CAppContext.h"
#include "CDepartmentDlg.h"
#include "CFlowDefineDlg.h"
#include "CParamSettingDlg.h"
#include "CProjectSettingDlg.h"
#include "CSysPropSheet.h"
#include "CUserManageDlg.h"
#include "ProjectAdminIds.h"
#include "ProjectCaches.h"

#include <QDialog>
#include <QVBoxLayout>

namespace {

// The project, lookup-list and workflow commands refuse with their own text.
bool Allowed(CAppContext& context)
{
    // Returns true at once for an administrator; otherwise the message is shown here, so callers
    // just return.
    if (AdminSql::CanAdminister(context)) return true;
    context.ShowMessage(context.Text(ProjectAdminIds::MsgNoAdminRight));
    return false;
}

}  // namespace

void OpenSysSheet(QWidget* parent, CAppContext& context, const CSheetPages& pages)
{
    if (!CheckAdminister(context)) return;
    CSysPropSheet sheet(context, pages, parent);
    sheet.OnInitDialog();
    sheet.exec();
    // Its lists and workflow pages change what the editor offers, as the
    // pages of the lookup-lists and workflow commands do.
    if (sheet.m_listsPage) ApplyListChanges(context, *sheet.m_listsPage);
    if (sheet.m_workflowPage) ApplyWorkflowChanges(context, *sheet.m_workflowPage);
}

void OpenUserManager(QWidget* parent, CAppContext& context)
{
    if (!CheckAdminister(context)) return;
    QDialog dialog(parent);
    // Falls back to a fixed title when text 1014 is empty.
    dialog.setWindowTitle(context.Text(1014).isEmpty() ? QStringLiteral("用户管理") : context.Text(1014));
    // Parented to the dialog, so Qt deletes the page with it.
    auto* page = new CUserManageDlg(context, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(page);
    dialog.resize(708, 422);
    page->OnSetActive();
    dialog.exec();
}

void OpenDepartments(QWidget* parent, CAppContext& context)
{
    if (!CheckAdminister(context)) return;
    CDepartmentDlg dialog(context, parent);
    dialog.exec();
}

void OpenLookupLists(QWidget* parent, CAppContext& context)
{
    if (!Allowed(context)) return;
    CParamSettingDlg dialog(context, parent);
    dialog.exec();
    ApplyListChanges(context, dialog);
}

void OpenProjectList(QWidget* parent, CAppContext& context)
{
    if (!Allowed(context)) return;
    {
        // The inner scope destroys the dialog before the project caches are refreshed.
        CProjectSettingDlg dialog(context, parent);
        dialog.exec();
    }
    RefreshProjectCaches(context);
}

void OpenWorkflow(QWidget* parent, CAppContext& context)
{
    if (!Allowed(context)) return;
    CFlowDefineDlg page(context, parent);
    page.exec();
    ApplyWorkflowChanges(context, page);
}

bool ApplyListChanges(CAppContext& context, const CParamSettingDlg& page)
{
    // True when no list changed; otherwise the result of reloading the parameters.
    return !page.m_listsChanged || context.ReloadParams();
}

bool ApplyWorkflowChanges(CAppContext& context, const CFlowDefineDlg& page)
{
    // Stops at the first failure, so the rules are read only after any needed parameter reload
    // succeeded; a negative RunSelect result counts as failure.
    if (page.m_statusesChanged && !context.ReloadParams()) return false;
    if (page.m_rulesChanged &&
        context.RunSelect("select distinct TR_RULES_FROM,TR_RULES_TO from T_BUG_TRANS_RULE where "
                          "COLUMN_NAME='BG_STATUS' ",
                          context.m_transRules) < 0)
        return false;
    return true;
}
