/*
 * Keeps the quick-edit panel in step with the selected row of the defect grid. OnSelChanged and
 * ShowSelectedInQuickEdit both go through MoveQuickEdit, which saves what the panel shows first
 * and only then loads the new defect with a select on t_bug. A failed save puts the selection back
 * on the panel's defect instead. m_lastBugId holds the defect last moved to, so selecting it again
 * does nothing.
 */
#include "CDefectListGrid.h"

#include "CAppContext.h"
#include "CQuickEditDlg.h"
#include "QtText.h"

#include <QTimer>

CDefectListGrid::CDefectListGrid(CAppContext& context, QWidget* parent)
    : CResultGrid(context, parent), m_ctx(context)
{
}

int CDefectListGrid::SelectedBugId() const
{
    // Text that is not a number gives 0, which ShowSelectedInQuickEdit treats as no defect.
    return SelectedValue(QStringLiteral("BG_BUG_ID")).trimmed().toInt();
}

int CDefectListGrid::RowOfDefect(int bugId) const
{
    const int column = FieldColumn(QStringLiteral("BG_BUG_ID"));
    // A grid without the BG_BUG_ID column skips the loop and gives -1.
    for (int row = 0; column >= 0 && row < RowCount(); ++row)
        if (Model()->Text(row, column).trimmed().toInt() == bugId) return row;
    return -1;
}

void CDefectListGrid::OnSelChanged()
{
    if (CurrentRow() < 0) return;
    const int id = SelectedBugId();
    // m_lastBugId, not the panel's id, decides here, so reselecting the row last moved to triggers
    // no save.
    if (id == m_lastBugId || m_quickEditShown == 0 || !m_quickEdit) return;
    MoveQuickEdit(id);
}

void CDefectListGrid::ShowSelectedInQuickEdit()
{
    if (CurrentRow() < 0 || m_quickEditShown == 0 || !m_quickEdit) return;
    const int id = SelectedBugId();
    // Shown already, perhaps with what was typed before the panel was hidden.
    if (id <= 0 || id == m_quickEdit->ShownId()) return;
    MoveQuickEdit(id);
}

void CDefectListGrid::MoveQuickEdit(int id)
{
    if (!m_quickEdit->SaveQuickEdit()) {
        // Back to the defect the panel still shows, once the click that
        // moved the selection has been handled.
        const int shown = m_quickEdit->ShownId();
        // The zero delay lets the current click finish first, so the selection set here is not
        // overridden by it.
        QTimer::singleShot(0, this, [this, shown]() { SelectDefect(shown); });
        return;
    }
    m_lastBugId = id;
    LoadQuickEdit(id);
}

bool CDefectListGrid::LoadQuickEdit(int bugId)
{
    CResultSet row;
    const QString sql = QStringLiteral("select BG_STATUS,BG_DESCRIPTION,BG_DEV_COMMENTS,BG_SUMMARY "
                                       "from t_bug where BG_BUG_ID=%1 ")
                            .arg(bugId);
    // An error (negative result) or an id with no row leaves the panel as it was and returns
    // false; MoveQuickEdit has already set m_lastBugId by then.
    if (m_ctx.RunSelect(sql.toUtf8().constData(), row) < 0 || row.GetRowCount() == 0) return false;
    m_quickEdit->LoadDefect(bugId, ToQt(row.GetValue(0, "BG_STATUS")),
                            ToQt(row.GetValue(0, "BG_SUMMARY")),
                            ToQt(row.GetValue(0, "BG_DESCRIPTION")),
                            ToQt(row.GetValue(0, "BG_DEV_COMMENTS")));
    return true;
}

void CDefectListGrid::SelectDefect(int bugId)
{
    // Set before the row changes, so any OnSelChanged that SetCurrentRow leads to finds the same
    // id and starts no second save.
    m_lastBugId = bugId;
    const int row = RowOfDefect(bugId);
    if (row < 0) {
        // The defect is no longer in the list, so no row stays selected.
        selectionModel()->clear();
        return;
    }
    SetCurrentRow(row);
}
