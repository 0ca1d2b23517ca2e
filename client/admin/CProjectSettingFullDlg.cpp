/*
 * Shows every t_prj row in a grid and lets the user create, edit or delete a project, or open its
 * versions. The constructor only builds and wires the widgets; the first activation, through
 * showEvent or the sheet, sets up the grid's data client and looks and runs the query. New and
 * Edit hand over to CProjectEditDlg and reload after it closes. Delete runs the CNameCascade
 * delete and then refreshes the project caches. Each action that needs a project reads its name
 * from column 0 of the current row.
 */
#include "CProjectSettingFullDlg.h"

#include "AdminSql.h"
#include "CLocalizer.h"
#include "CNameCascade.h"
#include "CProjectEditDlg.h"
#include "CProjectListGrid.h"
#include "CVersionsDlg.h"
#include "DialogHelpers.h"
#include "LookupLists.h"
#include "ProjectAdminIds.h"
#include "ProjectCaches.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ProjectAdminIds;

CProjectSettingFullDlg::CProjectSettingFullDlg(CAppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("CProjectSettingFullDlg"));
    CLocalizer::Tag(this, ProjectsPage);
    setWindowTitle(QStringLiteral("项目设置"));
    m_grid = new CProjectListGrid(context, this);
    // Object names carry the language ids that LocalizeControls reads back as numbers.
    m_grid->setObjectName(QString::number(Grid));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        return b;
    };
    m_delete = button(ButtonDelete, "Delete");
    m_versions = button(ButtonVersions, "Version Info");
    m_new = button(ButtonNew, "New");
    m_edit = button(ButtonSave, "Save");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_new, m_edit, m_delete, m_versions}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(600, 360);
    connect(m_new, &QPushButton::clicked, this, &CProjectSettingFullDlg::OnNew);
    connect(m_edit, &QPushButton::clicked, this, &CProjectSettingFullDlg::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CProjectSettingFullDlg::OnDelete);
    connect(m_versions, &QPushButton::clicked, this, &CProjectSettingFullDlg::OnVersions);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &CProjectSettingFullDlg::OnGridDblClk);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CProjectSettingFullDlg::OnGridRightClick);
}

void CProjectSettingFullDlg::reject()
{
    if (isWindow())
        QDialog::reject();
    else if (QWidget* sheet = window())
        sheet->close();
}

void CProjectSettingFullDlg::showEvent(QShowEvent* event)
{
    OnSetActive();
    QDialog::showEvent(event);
}

bool CProjectSettingFullDlg::OnSetActive()
{
    // The grid's m_loaded flag marks the first activation; later shows leave the grid as it is.
    if (m_grid->m_loaded != 0) return true;
    m_grid->m_loaded = 1;
    // The data client is set before LoadProjects runs its first query.
    m_grid->SetDataClient(&m_context.m_http);
    m_grid->SetStandardLook();
    m_grid->SetRowNumbers(0);
    ApplyDialogLook(this, m_context);
    SetButtonFaces();
    LocalizeControls();
    LoadProjects();
    return true;
}

void CProjectSettingFullDlg::SetButtonFaces()
{
    ApplyButtonFace(m_context, {m_delete, m_versions, m_new, m_edit});
}

void CProjectSettingFullDlg::LocalizeControls()
{
    for (QPushButton* b : {m_versions, m_edit, m_new, m_delete}) {
        const QString text = m_context.Text(b->objectName().toInt());
        if (!text.isEmpty()) b->setText(text);
    }
    const QString title = m_context.Text(ProjectsPage);
    if (!title.isEmpty()) setWindowTitle(title);
}

int CProjectSettingFullDlg::LoadProjects()
{
    const int rows =
        m_grid->RunQuery(QStringLiteral("select PRJ_NAME,PRJ_ENGLISH,PRJ_TYPE,PRJ_START_TIME,PRJ_MANAGER from t_prj"));
    // The headers are renamed after every query, from the column table in the context.
    LookupLists::RenameGridColumns(m_context.m_columns, *m_grid);
    m_grid->updateGeometry();
    return rows;
}

QString CProjectSettingFullDlg::SelectedProject() const
{
    const int row = m_grid->CurrentRow();
    if (row < 0) return QString();
    // Column 0 is PRJ_NAME, the first column the query selects.
    return m_grid->Model()->index(row, 0).data().toString();
}

void CProjectSettingFullDlg::OnNew()
{
    {
        CProjectEditDlg editor(m_context, this);
        editor.exec();
    }
    LoadProjects();
}

void CProjectSettingFullDlg::OnEdit()
{
    const QString project = SelectedProject();
    if (project.isEmpty()) return;
    {
        CProjectEditDlg editor(m_context, this);
        // New leaves m_projectName unset; here it names the selected project before exec.
        editor.m_projectName = project;
        editor.exec();
    }
    LoadProjects();
}

void CProjectSettingFullDlg::OnGridDblClk() { OnEdit(); }

QMenu* CProjectSettingFullDlg::CreateGridMenu()
{
    // The pop-up inside a holder, as the menu resource holds it.
    auto* holder = new QMenu(this);
    QMenu* popup = holder->addMenu(QStringLiteral("popup"));
    QAction* remove = CLocalizer::Tag(popup->addAction(QStringLiteral("Delete")), CmdDeleteRow);
    m_context.LocalizeMenu(nullptr);
    m_context.LocalizeMenu(holder);
    connect(remove, &QAction::triggered, this, &CProjectSettingFullDlg::OnDeleteCommand);
    return holder;
}

void CProjectSettingFullDlg::OnGridRightClick()
{
    // Without a current row no menu opens.
    if (m_grid->CurrentRow() < 0) return;
    QMenu* holder = CreateGridMenu();
    holder->actions().first()->menu()->exec(QCursor::pos());
    holder->deleteLater();
}

void CProjectSettingFullDlg::OnDelete()
{
    // The questions come before the selection is read; a failed cascade leaves both the grid and
    // the caches unreloaded.
    if (!CNameCascade::AskProjectDelete(m_context)) return;
    const QString project = SelectedProject();
    if (project.isEmpty()) return;
    if (!CNameCascade::Run(m_context, CNameCascade::ProjectDelete(project))) return;
    LoadProjects();
    // After a successful delete the cached projects are read again as well.
    RefreshProjectCaches(m_context);
}

void CProjectSettingFullDlg::OnDeleteCommand() { OnDelete(); }

void CProjectSettingFullDlg::OnVersions()
{
    const QString project = SelectedProject();
    // Without a selected project no versions dialog opens.
    if (project.isEmpty()) return;
    CVersionsDlg versions(m_context, this);
    versions.m_projectName = project;
    versions.exec();
}
