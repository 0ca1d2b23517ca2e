/*
 * Puts the defect grid to the right of a 165-pixel tab strip (quick filter, query condition,
 * fields) and optionally the quick-edit panel under it, split by a 3-pixel bar. Whether the panel
 * shows is the grid's m_quickEditShown flag; LayoutPanes, CommandCheck and the context menu's
 * PreView tick all read it. The view handles the context menu, the modal editor, deletion with
 * attachment files, row reloads after saves, and the quick-edit panel's save or keep when the view
 * goes or the program ends. m_lastSql holds the last list query so a delete can run it again.
 */
#include "CZentryView.h"

#include "AttachmentNames.h"
#include "CAppContext.h"
#include "CAttachmentTransfers.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectListGrid.h"
#include "CDefectSql.h"
#include "CLocalizer.h"
#include "CQueryConditionDlg.h"
#include "CQueryFieldsDlg.h"
#include "CQuickEditDlg.h"
#include "CQuickFilterDlg.h"
#include "CSplitterBar.h"
#include "LogWriter.h"
#include "LookupLists.h"
#include "QtText.h"
#include "WorkspaceCommands.h"
#include "WorkspaceIds.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTabWidget>

using namespace WorkspaceIds;

namespace {

// Width of the left tab strip; the grid and quick-edit panel start at this x.
constexpr int kPanelWidth = 165;
// Text id of the message shown when a deleted defect's files could not all be removed; its %1
// receives the defect id.
constexpr int MsgDefectFilesNotRemoved = 4913;

}  // namespace

CZentryView::CZentryView(CAppContext& context, QWidget* parent, const CWorkspaceCommands* commands)
    : QWidget(parent), m_context(context), m_commands(commands)
{
    setProperty("viewId", DefectListView);
    CreatePanes();
    CreateMenu();
    // The quick-edit panel starts hidden, so the first layout gives the grid the full height.
    m_grid->m_quickEditShown = 0;
    LayoutPanes();
    // Without any project loaded, no initial query is run.
    if (m_context.m_projects.GetRowCount() > 0) OnRefresh();
}

CZentryView::~CZentryView()
{
    m_splitter->Unbind();
}

void CZentryView::CreatePanes()
{
    m_grid = new CDefectListGrid(m_context, this);
    m_grid->SetStandardLook();
    m_grid->SetAutoSizeColumns(m_autoSizeColumns != 0);
    m_grid->SetGroupByBox(false);
    // Image 0 of this list is what MarkAttachments puts in the attachment column.
    m_grid->Model()->SetImages({LookupLists::AttachmentIcon()});

    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::North);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    // Narrow tabs, so that the three captions fit the 165 pixels.
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 2px; }"));
    m_filter = new CQuickFilterDlg(m_context, this, m_tabs);
    m_condition = new CQueryConditionDlg(m_context, this, m_tabs);
    // The quick-edit panel is not a tab: LayoutPanes places it under the grid.
    m_quickEdit = new CQuickEditDlg(m_context, this);
    m_fields = new CQueryFieldsDlg(m_context, this, m_tabs);
    m_grid->SetQuickEdit(m_quickEdit);
    m_tabs->addTab(m_filter, QString());
    m_tabs->addTab(m_condition, QString());
    m_tabs->addTab(m_fields, QString());
    // Runs after the three tabs exist, since it sets tab texts by index 0–2.
    LocalizeTexts();

    m_grid->SetDataClient(&m_context.m_http);
    m_grid->SetRowNumbers(0);
    // Rows appended later get the same attachment marks and status colours as a full refresh.
    connect(m_grid, &CResultGrid::RowsAppended, this,
            [this](int first, int last) { DecorateRows(first, last); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this]() {
        const int id = m_grid->SelectedBugId();
        if (id > 0) OpenEditor(id);
    });
    connect(m_quickEdit, &CQuickEditDlg::CloseRequested, this, &CZentryView::TogglePreview);
    connect(m_quickEdit, &CQuickEditDlg::DefectSaved, this, &CZentryView::ReloadDefectRow);

    // The 3-pixel height matches the gap LayoutPanes leaves between grid and panel.
    m_splitter = new CSplitterBar(this);
    m_splitter->m_windowMode = 1;
    m_splitter->setFixedHeight(3);
    m_splitter->SetLimits(120, 120);
    m_splitter->AddFirstSideWindow(m_grid);
    m_splitter->AddSecondSideWindow(m_quickEdit);
}

void CZentryView::CreateMenu()
{
    m_menu = new QMenu(this);
    // Each action's id is stored as data so UpdateMenuState can switch on it, and is tagged for
    // localisation.
    const auto add = [this](int id, const char* text, auto slot) {
        QAction* action = CLocalizer::Tag(m_menu->addAction(QString::fromLatin1(text)), id);
        action->setData(id);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(CmdView, "View", &CZentryView::OnViewDefect);
    add(CmdRefresh, "Refresh", &CZentryView::OnRefresh);
    m_menu->addSeparator();
    add(CmdAdd, "Add", &CZentryView::OnAddDefect);
    add(CmdDelete, "Delete", &CZentryView::OnDeleteDefect);
    m_menu->addSeparator();
    add(CmdCopyDefect, "Copy Defect", []() {});
    add(CmdPasteDefect, "Paste Defect", []() {});
    add(CmdAutoSize, "Auto Size Grid", &CZentryView::ToggleAutoSize)->setCheckable(true);
    add(CmdPreview, "PreView", &CZentryView::TogglePreview)->setCheckable(true);
    m_menu->addSeparator();
    add(CmdExport, "Export", [this]() { RunOutsideCommand(CmdExport); });
    // The mail handler reads the current bug id from the context, so it is set before the command
    // runs.
    add(CmdMail, "Mail", [this]() {
        m_context.m_currentBugId = m_grid->SelectedBugId();
        RunOutsideCommand(CmdMail);
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Texts and enabled states are refreshed at each popup, since the selection and language may
    // have changed.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_context.LocalizeMenu(nullptr);
        m_context.LocalizeMenu(m_menu);
        UpdateMenuState();
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    UpdateMenuState();
}

// Does nothing when the view has no command table; such commands are also disabled in
// UpdateMenuState.
void CZentryView::RunOutsideCommand(int commandId)
{
    if (m_commands) m_commands->list.Run(commandId, *this);
}

void CZentryView::UpdateMenuState()
{
    const bool selected = m_grid->CurrentRow() >= 0;
    const auto handled = [this](int id) { return m_commands && m_commands->list.Has(id); };
    for (QAction* action : m_menu->actions()) {
        switch (action->data().toInt()) {
        case CmdView:
        case CmdDelete:
        case CmdCopyDefect:
        case CmdPasteDefect: action->setEnabled(selected); break;
        case CmdMail: action->setEnabled(selected && handled(CmdMail)); break;
        case CmdExport: action->setEnabled(handled(CmdExport)); break;
        case CmdAutoSize: action->setChecked(m_autoSizeColumns != 0); break;
        case CmdPreview: action->setChecked(CommandCheck(CmdPreview) == 1); break;
        default: break;
        }
    }
}

void CZentryView::LocalizeTexts()
{
    m_tabs->setTabText(0, m_context.Text(TabQuickFilter));
    m_tabs->setTabText(1, m_context.Text(TabQueryCondition));
    m_tabs->setTabText(2, m_context.Text(TabQueryFields));
    m_condition->ReCaption();
    m_quickEdit->LocalizeCaptions();
    m_fields->ReCaption();
    m_filter->ReCaption();
}

void CZentryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanes();
}

// With the panel shown, the grid gets the top three fifths. For example, at height 500: s=300, the
// grid is 0–300, the bar 300–303, and the panel 303–500 (lower=197). At height 250, lower would be
// 97, so nothing is moved and the previous geometry and visibility stay.
void CZentryView::LayoutPanes()
{
    // Guards calls made before CreatePanes has built the panes.
    if (!m_grid) return;
    const QRect r = rect();
    const int x0 = r.left() + kPanelWidth;
    if (!m_grid->m_quickEditShown) {
        m_grid->setGeometry(x0, r.top(), r.right() + 1 - x0, r.height());
        m_quickEdit->setGeometry(0, 0, 0, 0);
        m_splitter->setGeometry(0, 0, 0, 0);
        m_quickEdit->hide();
        m_splitter->hide();
        m_tabs->setGeometry(0, 0, kPanelWidth, r.height());
        return;
    }
    const int bottom = r.bottom() + 1;
    const int s = 3 * bottom / 5;
    const int lower = bottom - (s + 3);
    if (lower <= 100) return;
    const int width = r.right() + 1 - x0;
    m_splitter->setGeometry(x0, s, width, 3);
    m_quickEdit->setGeometry(x0, s + 3, width, lower);
    m_grid->setGeometry(x0, r.top(), width, s - r.top());
    m_tabs->setGeometry(0, 0, kPanelWidth, r.height());
    m_splitter->show();
    m_quickEdit->show();
    m_grid->show();
}

QString CZentryView::SelectList() const
{
    return m_fields ? m_fields->GetSelectList() : QStringLiteral("BG_BUG_ID,BG_STATUS");
}

QString CZentryView::LastWhere() const
{
    return m_condition ? m_condition->m_lastWhere : QString();
}

// The statement is kept so a delete can rerun the same list.
void CZentryView::RefreshList(const QString& sql)
{
    m_lastSql = sql;
    m_grid->RunQuery(sql);
    LookupLists::RenameGridColumns(m_context.m_columns, *m_grid);
    DecorateRows(0, m_grid->RowCount() - 1);
    const int column = m_grid->FieldColumn(QStringLiteral("BG_ATTACHMENT"));
    if (column >= 0) {
        m_grid->Model()->SetCaption(column, QStringLiteral("-"));
        // The attachment column keeps a fixed 30-pixel width, wide enough for the icon alone.
        m_grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_grid->setColumnWidth(column, 30);
    }
    m_grid->viewport()->update();
}

void CZentryView::DecorateRows(int first, int last)
{
    MarkAttachments(first, last);
    LookupLists::ColourRowsByStatus(m_context, *m_grid, first, last);
}

// Replaces the "1" flag text with the attachment image and clears other texts. Bounds are clamped,
// so a refresh of an empty list (last = -1) touches nothing.
void CZentryView::MarkAttachments(int first, int last)
{
    const int column = m_grid->FieldColumn(QStringLiteral("BG_ATTACHMENT"));
    if (column < 0) return;
    CResultGridModel* model = m_grid->Model();
    for (int row = qMax(0, first); row <= last && row < model->rowCount(); ++row) {
        const QString text = model->Text(row, column);
        model->SetText(row, column, QString());
        if (text == QLatin1String("1")) model->SetImage(row, column, 0);
    }
}

void CZentryView::OnRefresh()
{
    m_condition->RunQuery();
}

// bugId -1 opens the editor for a new defect; then no row is reloaded.
void CZentryView::OpenEditor(int bugId)
{
    m_context.m_currentBugId = bugId;
    CDefectEditDlg editor(m_context, this, m_commands);
    if (editor.exec() != QDialog::Accepted || bugId <= 0) return;
    ReloadDefectRow(bugId);
    // A panel showing the defect unedited shows what was saved.
    if (m_quickEdit->ShownId() == bugId && !m_quickEdit->HasChanges()) m_grid->LoadQuickEdit(bugId);
}

void CZentryView::ReloadDefectRow(int bugId)
{
    const int row = m_grid->RowOfDefect(bugId);
    if (row < 0) return;
    // The query selects the model's own field names, so result column k fills grid column k.
    const QStringList fields = m_grid->Model()->FieldNames();
    const QString sql = QStringLiteral("select ") + fields.join(QLatin1Char(',')) +
                        QStringLiteral(" from t_bug where BG_BUG_ID=%1 ").arg(bugId);
    CResultSet result;
    CListString error;
    // The save is done; a row that cannot be read again stays as it was.
    if (m_context.m_http.Select(sql.toUtf8().constData(), result, error) <= 0) {
        LogMessage("defect %d: row not read again: %s\n", bugId, error.CStr());
        return;
    }
    QStringList cells;
    for (int k = 0; k < fields.size(); ++k) cells << ToQt(result.GetValueAt(0, k));
    m_grid->Model()->ReplaceRow(row, cells);
    DecorateRows(row, row);
}

// A save that wrote nothing falls back to asking whether the text may be dropped.
bool CZentryView::SaveEdits()
{
    return m_quickEdit->SaveQuickEdit() || DiscardEdits();
}

bool CZentryView::SaveEditsAtEnd()
{
    // Entered again while the end shows a message (a termination signal
    // closes the window once more): the text is kept already.
    if (m_ending) return false;
    // The rollback clears m_ending on every return below.
    QScopedValueRollback<bool> ending(m_ending, true);
    // Kept before any request: a server that holds the save up, or a kill
    // meanwhile, cannot lose it.
    QString where;
    const bool kept = m_quickEdit->KeepUnsaved(where);
    if (!kept) LogMessage("defect %d: unsaved quick-edit text not kept: %s\n", m_quickEdit->ShownId(),
                          where.toUtf8().constData());
    const bool saved = m_quickEdit->SaveQuickEdit();
    // An unreadable kept-edits file moved aside is told once the save is
    // through (the log has it already).
    if (const QString note = m_quickEdit->TakeKeptFileNote(); !note.isEmpty() && !m_context.m_unattended)
        m_context.ShowMessage(note);
    // A successful save has already taken the kept text out through ForgetKept.
    if (saved) return true;
    if (!m_context.m_unattended) return DiscardEdits();
    // The program ends with no one to ask: the text waits for the next
    // start, or, when no file could take it, the log holds it.
    if (kept)
        LogMessage("defect %d: unsaved quick-edit text kept in %s\n", m_quickEdit->ShownId(),
                   where.toUtf8().constData());
    else
        m_context.ShowMessage(QStringLiteral("defect %1: unsaved quick-edit text could not be kept (%2); it was:%3")
                                  .arg(m_quickEdit->ShownId())
                                  .arg(where, KeptFieldsText(m_quickEdit->Unsaved(), true)));
    // false tells the caller the text was not written.
    return false;
}

bool CZentryView::DiscardEdits()
{
    // Unsaved, it goes only when the user lets it go.
    if (!m_context.AskYesNo(m_context.Text(MsgDiscardEdits))) return false;
    m_quickEdit->Discard();
    return true;
}

void CZentryView::OnViewDefect()
{
    if (m_grid->CurrentRow() < 0) return;
    OpenEditor(m_grid->SelectedBugId());
}

bool CZentryView::HasRight(int right) const
{
    // The administrator may do everything, as in the main frame's New.
    return right != 0 || m_context.m_userName.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

void CZentryView::OnAddDefect()
{
    if (!HasRight(m_context.m_canAddDefect)) {
        m_context.ShowMessage(m_context.Text(MsgNoAddRight));
        return;
    }
    if (!CDefectFieldsDlg::CheckProject(m_context)) return;
    // A full refresh follows because a new defect has no row to reload.
    OpenEditor(-1);
    OnRefresh();
}

void CZentryView::OnDeleteDefect()
{
    DeleteSelectedDefect();
}

bool CZentryView::DeleteSelectedDefect()
{
    if (m_grid->CurrentRow() < 0) return false;
    const int id = m_grid->SelectedBugId();
    if (!HasRight(m_context.m_canDeleteDefect)) {
        m_context.ShowMessage(m_context.Text(MsgNoDeleteRight));
        return false;
    }
    if (!m_context.AskYesNo(m_context.Text(MsgQuestion))) return false;

    // Rows go first, children before the defect, so that a failure never
    // leaves rows of a defect that no longer exists, nor rows naming files
    // that are gone. The files go afterwards, in the background.
    CResultSet attachments;
    const QString files = QStringLiteral("select FILE_NAME from t_bug_attach where bg_bug_id=%1").arg(id);
    // If the names cannot be read, nothing is deleted at all.
    if (m_context.RunSelect(files.toUtf8().constData(), attachments) < 0) return false;
    bool deleted = true;
    for (const QString& sql : CDefectSql::DeleteStatements(id)) {
        deleted = m_context.RunExec(sql.toUtf8().constData());
        // Statements stop at the first failure; later ones are not tried.
        if (!deleted) break;
    }
    // Files go when every row is deleted, or when a failed delete left no attachment rows on the
    // server.
    if (attachments.GetRowCount() > 0 && (deleted || !HasAttachmentRows(id))) RemoveAttachmentFiles(id, attachments);
    if (!deleted) return false;
    // Reruns the last list query so the deleted row disappears.
    RefreshList(m_lastSql);
    return true;
}

bool CZentryView::HasAttachmentRows(int bugId)
{
    // A delete whose answer got lost may have been applied: the server says.
    const QString sql = QStringLiteral("select count(*) from t_bug_attach where BG_BUG_ID=%1").arg(bugId);
    CListString error;
    // The busy state spans only the count request.
    m_context.SetBusy(1);
    const long rows = m_context.m_http.SelectInt(sql.toUtf8().constData(), error);
    m_context.SetBusy(0);
    // Not known: the files stay.
    return rows != 0;
}

void CZentryView::RemoveAttachmentFiles(int bugId, const CResultSet& attachments)
{
    const std::string folder = m_context.m_attachPath.toStdString();
    std::vector<CAttachmentTransfers::SiteFile> files;
    for (int row = 0; row < attachments.GetRowCount(); ++row) {
        const std::string name = attachments.GetValueAt(row, 0).StdString();
        const std::string path = AttachmentRemotePath(folder, bugId, name);
        // A name giving no path is logged and skipped, and its file stays.
        if (path.empty())
            LogMessage("delete file error:not a plain file name: %s\n", name.c_str());
        else
            files.emplace_back(QString::fromStdString(name), path);
    }
    // What stays is said when the site has answered; nothing waits for it.
    CAttachmentTransfers::RemoveFiles(m_context, files, m_context.Text(MsgDefectFilesNotRemoved).arg(bugId));
}

void CZentryView::RefillLookups()
{
    m_condition->RefillLookups();
    // The panel is reloaded only when its defect's status is no longer listed and nothing was
    // typed, so no user text is overwritten.
    if (m_quickEdit->RefillLookups() && !m_quickEdit->HasChanges()) m_grid->LoadQuickEdit(m_quickEdit->ShownId());
}

int CZentryView::CommandCheck(int commandId) const
{
    if (commandId == CmdPreview) return m_grid->m_quickEditShown != 0 ? 1 : 0;
    // Returns -1 for every command other than PreView.
    return -1;
}

void CZentryView::TogglePreview()
{
    m_grid->m_quickEditShown = m_grid->m_quickEditShown ? 0 : 1;
    LayoutPanes();
    UpdateMenuState();
    // After toggling, the panel is filled with the selected defect, so when shown it is not left
    // with older content.
    m_grid->ShowSelectedInQuickEdit();
}

void CZentryView::ToggleAutoSize()
{
    m_autoSizeColumns = m_autoSizeColumns ? 0 : 1;
    m_grid->SetAutoSizeColumns(m_autoSizeColumns != 0);
    UpdateMenuState();
}

void CZentryView::ToggleFillBackground()
{
    m_context.m_fillBackground = m_context.m_fillBackground == 1 ? 0 : 1;
    // The choice is stored under fill_background in the pstyle section, so it outlives this
    // session.
    m_context.m_settings.SetInt("fill_background", m_context.m_fillBackground, "pstyle");
    Recolour();
}

// Only the four panels are recoloured here; the grid and menu are not touched.
void CZentryView::Recolour()
{
    m_condition->Recolour();
    m_quickEdit->Recolour();
    m_fields->Recolour();
    m_filter->Recolour();
}
