/*
 * Shows the selected defect's status, summary, description and developer comment in a panel and
 * writes the changed fields back. BindFields registers each field with m_edited as a getter/setter
 * pair, and LoadDefect records the server's values as the baseline. Edits filters out fields the
 * user may not change, so HasChanges, SaveQuickEdit and Unsaved only see permitted fields.
 * KeepUnsaved writes typed text to the kept-edits file. ForgetKept takes it out again and restores
 * whatever that file held for the defect before, using m_keptId and m_keptBefore as the shared
 * record.
 */
#include "CQuickEditDlg.h"

#include "CAppContext.h"
#include "CDefectSave.h"
#include "CKeptEdits.h"
#include "CLocalizer.h"
#include "DialogHelpers.h"
#include "FieldRights.h"
#include "LogWriter.h"
#include "LookupLists.h"
#include "QtText.h"
#include "WorkspaceIds.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace WorkspaceIds;

// The id field stays hidden but holds the shown defect's id for ShownId. BindFields must run
// before LocalizeCaptions, which sets captions on the columns BindFields registered.
// ApplyFieldRights runs while the id is empty, so every field starts read-only.
CQuickEditDlg::CQuickEditDlg(CAppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    m_idLabel = CLocalizer::Tag(new QLabel(this), LabelId, true);
    m_idLabel->hide();
    m_id = new QLineEdit(this);
    m_id->setReadOnly(true);
    m_id->hide();
    m_statusLabel = CLocalizer::Tag(new QLabel(this), LabelStatus, true);
    m_status = new QComboBox(this);
    m_summaryLabel = CLocalizer::Tag(new QLabel(this), LabelSummary, true);
    m_summary = new QLineEdit(this);
    m_description = new QPlainTextEdit(this);
    m_commentLabel = CLocalizer::Tag(new QLabel(this), LabelComment, true);
    m_comment = new QPlainTextEdit(this);
    m_close = CLocalizer::Tag(new QPushButton(this), ButtonClose);
    connect(m_close, &QPushButton::clicked, this, &CQuickEditDlg::CloseRequested);
    Recolour();
    FillStatuses();
    BindFields();
    ApplyFieldRights();
    LocalizeCaptions();
    // These fixed positions share the top row with the summary edit and Close button that
    // resizeEvent places: status label 2–62, status box 62–172, summary label 176–254.
    m_statusLabel->setGeometry(2, 3, 60, 21);
    m_status->setGeometry(62, 3, 110, 21);
    m_summaryLabel->setGeometry(176, 3, 78, 21);
}

// With the index at -1, no status shows as picked until a defect is loaded.
void CQuickEditDlg::FillStatuses()
{
    FillComboFromResult(m_context.m_statuses, "PARAMETER_NAME", m_status, 0, 0);
    m_status->setCurrentIndex(-1);
}

// If "Fixed" was picked over a loaded "Open" and a refill renames "Fixed", SelectComboText fails
// and "Open" shows again. Because of the short-circuit, a pick equal to the loaded value is always
// re-shown through ShowStatus, which keeps an unlisted status offered.
bool CQuickEditDlg::RefillLookups()
{
    const QString picked = GetComboText(m_status);
    QString loaded;
    for (const FieldEdit& edit : m_edited.Edits())
        if (edit.column == QLatin1String("BG_STATUS")) loaded = edit.loaded;
    FillStatuses();
    // With no defect shown there is no loaded status to restore, and the list simply stays
    // unselected.
    if (ShownId() <= 0) return false;
    const bool listed = m_status->findText(loaded, Qt::MatchFixedString) >= 0;
    if (picked == loaded || !SelectComboText(m_status, picked, 1)) ShowStatus(loaded);
    return !listed;
}

void CQuickEditDlg::BindFields()
{
    const auto field = [](const char* column, FieldKind kind = FieldKind::Text,
                          const char* param = "") {
        FieldEdit f;
        f.column = QString::fromLatin1(column);
        f.kind = kind;
        f.param = QString::fromLatin1(param);
        return f;
    };
    // In the order of the panel's update.
    m_edited.Add(field("BG_SUMMARY"), [this]() { return m_summary->text(); },
                 [this](const QString& v) { m_summary->setText(v); });
    m_edited.Add(field("BG_STATUS"), [this]() { return GetComboText(m_status); },
                 [this](const QString& v) { ShowStatus(v); });
    m_edited.Add(field("BG_DEV_COMMENTS", FieldKind::LongText, "clComment"),
                 [this]() { return m_comment->toPlainText(); },
                 [this](const QString& v) { m_comment->setPlainText(v); });
    m_edited.Add(field("BG_DESCRIPTION", FieldKind::LongText, "clDesc"),
                 [this]() { return m_description->toPlainText(); },
                 [this](const QString& v) { m_description->setPlainText(v); });
}

// A column missing from the granted map defaults to true, so only an explicit false makes that
// field read-only.
void CQuickEditDlg::ApplyFieldRights()
{
    const QHash<QString, bool> rights = FieldRights::Granted(m_context);
    // With no defect shown there is nowhere to write what would be typed.
    const bool shown = ShownId() > 0;
    const auto granted = [&rights, shown](const char* column) {
        return shown && rights.value(QString::fromLatin1(column), true);
    };
    m_summary->setReadOnly(!granted("BG_SUMMARY"));
    m_status->setEnabled(granted("BG_STATUS"));
    m_description->setReadOnly(!granted("BG_DESCRIPTION"));
    m_comment->setReadOnly(!granted("BG_DEV_COMMENTS"));
}

// Uses the same default-true lookup as ApplyFieldRights, so a field shown read-only is never among
// the edits saved or kept.
QVector<FieldEdit> CQuickEditDlg::Edits() const
{
    const QHash<QString, bool> rights = FieldRights::Granted(m_context);
    QVector<FieldEdit> edits;
    for (const FieldEdit& edit : m_edited.Edits())
        if (rights.value(edit.column, true)) edits << edit;
    return edits;
}

// A change in a field the user may not edit does not count.
bool CQuickEditDlg::HasChanges() const
{
    for (const FieldEdit& edit : Edits())
        if (edit.Changed()) return true;
    return false;
}

// Each label's text is found through its langId property. The captions stored in m_edited travel
// with kept fields (see Unsaved).
void CQuickEditDlg::LocalizeCaptions()
{
    for (QLabel* label : {m_idLabel, m_statusLabel, m_summaryLabel, m_commentLabel})
        label->setText(m_context.Label(label->property("langId").toInt()));
    m_close->setText(m_context.Text(ButtonClose));
    m_edited.SetCaption(QStringLiteral("BG_SUMMARY"), m_context.Text(LabelSummary));
    m_edited.SetCaption(QStringLiteral("BG_STATUS"), m_context.Text(LabelStatus));
    m_edited.SetCaption(QStringLiteral("BG_DEV_COMMENTS"), m_context.Text(LabelComment));
    m_edited.SetCaption(QStringLiteral("BG_DESCRIPTION"), m_context.Text(LabelDescription));
}

void CQuickEditDlg::Recolour()
{
    ApplyButtonFace(m_context, {m_close});
    SetCancelIcon(m_close);
    update();
}

// The combo holds one item per cached status row. An extra last item is the one offered for an
// unlisted status, so it is removed before another status is shown and such items never pile up.
void CQuickEditDlg::ShowStatus(const QString& status)
{
    if (m_status->count() > m_context.m_statuses.GetRowCount())
        m_status->removeItem(m_status->count() - 1);
    LookupLists::SelectOrKeep(m_status, status);
}

// The id is set before ApplyFieldRights, so the fields become editable only once ShownId() is
// positive.
void CQuickEditDlg::LoadDefect(int id, const QString& status, const QString& summary,
                               const QString& description, const QString& comment)
{
    m_id->setText(QString::number(id));
    ApplyFieldRights();
    // A status the list lacks is offered as it is, so that a save keeps it.
    ShowStatus(status);
    m_summary->setText(summary);
    m_description->setPlainText(description);
    m_comment->setPlainText(comment);
    // The stored values as the server gave them (the edits may normalise
    // line ends): a save checks that the server still holds these.
    m_edited.Loaded([&](const QString& column) {
        if (column == QLatin1String("BG_STATUS")) return status;
        if (column == QLatin1String("BG_SUMMARY")) return summary;
        if (column == QLatin1String("BG_DESCRIPTION")) return description;
        // The remaining registered column is BG_DEV_COMMENTS.
        return comment;
    });
}

int CQuickEditDlg::ShownId() const
{
    return m_id->text().trimmed().toInt();
}

// Returns 1 when the typed text needs no further keeping: written, unchanged, defect gone, or no
// defect shown. Returns 0 when the panel must keep it.
int CQuickEditDlg::SaveQuickEdit()
{
    const int id = ShownId();
    if (id <= 0) return 1;
    CDefectSave save(m_context);
    const CDefectSave::Result result = save.Run(id, Edits());
    switch (result) {
    case CDefectSave::Saved:
    case CDefectSave::Unchanged:
        // The settled values become the new baseline, so the same text is not written twice.
        m_edited.Saved(save.Settled());
        ForgetKept();
        if (result == CDefectSave::Saved) emit DefectSaved(id);
        // What another user stored in its place, or changed since.
        if (const QString note = save.Note(); !note.isEmpty()) m_context.ShowMessage(note);
        return 1;
    case CDefectSave::Gone:  // nothing left to write into
        save.Tell(result, id);
        ForgetKept();
        return 1;
    case CDefectSave::Refused: {
        // Tell's answer (whether to take the conflicting values) is handed to Rebase.
        const bool take = save.Tell(result, id);
        // Unattended no one saw the conflict: the text kept for the next
        // start is checked against the values the panel loaded.
        if (!m_context.m_unattended) m_edited.Rebase(save.Conflicts(), take);
        return 0;
    }
    case CDefectSave::Failed: save.Tell(result, id); return 0;
    }
    return 0;
}

// Each changed field carries its stored and current text, so a later run can compare and restore
// it.
KeptDefect CQuickEditDlg::Unsaved() const
{
    KeptDefect defect;
    defect.id = ShownId();
    for (const FieldEdit& edit : Edits())
        if (edit.Changed()) defect.fields << KeptField{edit.column, edit.caption, edit.stored, edit.current};
    return defect;
}

// Returns true with why untouched when there is nothing to keep: no defect or no changed field.
bool CQuickEditDlg::KeepUnsaved(QString& why)
{
    const KeptDefect defect = Unsaved();
    if (defect.id <= 0 || defect.fields.isEmpty()) return true;
    CKeptEdits kept(m_context.m_configDir);
    // A file that cannot be read goes aside before the text is added.
    const QVector<KeptDefect> before = kept.Load();
    if (!kept.MovedAside().isEmpty())
        m_keptFileNote = m_context.Text(MsgKeptFileMoved).arg(kept.Path(), kept.Unreadable(), kept.MovedAside());
    if (!kept.Error().isEmpty()) {
        why = kept.Error();
        return false;
    }
    // On a repeated keep for the same defect, m_keptBefore already holds the entry from before the
    // first keep. Re-reading it here would capture the panel's own earlier text instead. If
    // duplicates exist, the last match wins.
    if (m_keptId != defect.id) {
        // Text kept by an earlier run for this defect is replaced only
        // while the panel's own stands in for it.
        m_keptBefore = KeptDefect();
        for (const KeptDefect& earlier : before)
            if (earlier.id == defect.id) m_keptBefore = earlier;
    }
    if (kept.Add(defect)) {
        m_keptId = defect.id;
        why = kept.Path();
        return true;
    }
    why = kept.Error();
    return false;
}

QString CQuickEditDlg::TakeKeptFileNote()
{
    QString note;
    // Swapping empties the member, so each note is returned only once.
    note.swap(m_keptFileNote);
    return note;
}

void CQuickEditDlg::ForgetKept()
{
    if (m_keptId <= 0) return;
    CKeptEdits kept(m_context.m_configDir);
    // Puts back the earlier entry if there was one; otherwise removes the panel's entry. On
    // failure the state is still reset, so the entry is not retried.
    const bool done = m_keptBefore.id == m_keptId ? kept.Add(m_keptBefore) : kept.Remove(m_keptId);
    if (!done)
        LogMessage("defect %d: kept quick-edit text not taken back: %s\n", m_keptId,
                   kept.Error().toUtf8().constData());
    m_keptId = 0;
    m_keptBefore = KeptDefect();
}

void CQuickEditDlg::Discard()
{
    ForgetKept();
    m_edited.Revert();
}

// h splits the height left under the 25-pixel top row and the 16-pixel comment label. For example,
// H=245 gives h=100: description 25–125, label 125–141, comment 141–245 (104 pixels). The
// summary's width w-335 leaves 80 pixels for Close at w-80, clamped at 0 on narrow panels.
void CQuickEditDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int H = height();
    const int h = (H - 45) / 2;
    m_description->setGeometry(0, 25, w, h);
    m_commentLabel->setGeometry(0, h + 25, w, 16);
    m_comment->setGeometry(0, h + 41, w, H - h - 41);
    m_close->setGeometry(w - 80, 2, 76, 22);
    m_summary->setGeometry(255, 3, qMax(0, w - 335), 21);
    update();
}
