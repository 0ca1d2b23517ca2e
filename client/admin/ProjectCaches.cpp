/*
 * Reloads the user's projects and every project's versions into the context. A current project
 * that is no longer listed is replaced by the first listed one, whose layout is then read. The
 * frame's project combo and the lookup lists are refilled after that.
 */
#include "ProjectCaches.h"

#include "AdminSql.h"
#include "IMainFrame.h"
#include "LookupLists.h"
#include "QtText.h"

bool RefreshProjectCaches(CAppContext& context)
{
    const QString user = ToQt(context.m_settings.GetValue("user_name", "common"));
    CResultSet projects;
    if (AdminSql::Select(context,
                         QStringLiteral("select distinct prj_name from t_user_prj where user_name='%1' ")
                             .arg(AdminSql::Q(user)),
                         projects) < 0)
        return false;
    CResultSet versions;
    if (context.RunSelect("select distinct prj_name,version_no from t_cfg_version", versions) < 0) return false;
    // Both caches are replaced only after both queries succeeded, so a failed query leaves the old
    // projects and versions in place.
    context.m_projects = projects;
    context.m_versions = versions;
    bool found = false;
    for (int row = 0; row < projects.GetRowCount() && !found; ++row)
        found = ToQt(projects.GetValueAt(row, 0)).compare(context.m_currentProject, Qt::CaseInsensitive) == 0;
    bool read = true;
    // Example: with current project "Gamma" and rows alpha and beta, the current project becomes
    // alpha and its layout is read. With no rows it becomes empty and the layout is still read. A
    // match keeps read true without reading.
    if (!found) {
        context.m_currentProject = projects.GetRowCount() > 0 ? ToQt(projects.GetValueAt(0, 0)) : QString();
        read = context.ReadProjectLayout();
    }
    if (context.m_mainFrame) context.m_mainFrame->FillProjectCombo();
    LookupLists::RefillOffered();
    return read;
}
