// CQuickEditDlg: the panel below the defect grid that shows the selected
// defect's status, summary, description and developer comment, and writes
// back the fields the user changed before another defect is loaded. The
// user's field rights hold as in the defect editor: a field he may not
// change is read-only and never written.
#pragma once

#include "CEditedFields.h"
#include "CKeptEdits.h"
#include "CLocalizer.h"

#include <QWidget>

class CAppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CQuickEditDlg : public QWidget, public ILocalizable {
    Q_OBJECT
public:
    explicit CQuickEditDlg(CAppContext& context, QWidget* parent = nullptr);

    // Shows a defect; the values become the baseline of the next save.
    void LoadDefect(int id, const QString& status, const QString& summary,
                    const QString& description, const QString& comment);
    // Writes the fields changed since LoadDefect into the shown defect.
    // 0 when nothing was written (another save changed one of them
    // meanwhile, or the server failed): the panel keeps what was typed.
    int SaveQuickEdit();
    int ShownId() const;
    // The fields changed since LoadDefect with their typed text, under the
    // shown defect's id (no fields: nothing changed).
    KeptDefect Unsaved() const;
    // Writes Unsaved() to the user's kept edits (why: the file); false with
    // why when that failed. The panel's next save, or ForgetKept, takes them
    // out again. A kept-edits file that could not be read was moved aside
    // first: TakeKeptFileNote() then says so, once.
    bool KeepUnsaved(QString& why);
    QString TakeKeptFileNote();
    // Takes what KeepUnsaved kept out of the kept edits (the user let it
    // go); what was kept for the defect before comes back.
    void ForgetKept();
    // The user let the typed text go: ForgetKept, and the panel shows the
    // defect's stored values again, so that no later save writes the text.
    void Discard();
    bool HasChanges() const;

    // The status list filled again from the cache (after it was read
    // again). A status picked stays picked while it is offered; one renamed
    // or deleted is no longer picked and the defect's own shows again (kept
    // as it is when the list lacks it, as a loaded one is). true when the
    // list lacks the shown defect's status.
    bool RefillLookups();
    void Recolour();
    QComboBox* StatusBox() const { return m_status; }
    QLineEdit* SummaryEdit() const { return m_summary; }
    QPlainTextEdit* DescriptionEdit() const { return m_description; }
    QPlainTextEdit* CommentEdit() const { return m_comment; }

signals:
    void CloseRequested();
    // The panel wrote changes into this defect.
    void DefectSaved(int id);

public slots:
    void LocalizeCaptions() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillStatuses();
    void BindFields();
    // Read-only where the editor would be, and all of it while no defect
    // is shown.
    void ApplyFieldRights();
    // The fields with what the panel shows, those the user may not change left out.
    QVector<FieldEdit> Edits() const;
    // Selects a status; one the list lacks is offered while its defect is shown.
    void ShowStatus(const QString& status);

    CAppContext& m_context;
    QLineEdit* m_id;
    QLabel* m_idLabel;
    QLabel* m_statusLabel;
    QComboBox* m_status;
    QLabel* m_summaryLabel;
    QLineEdit* m_summary;
    QPlainTextEdit* m_description;
    QLabel* m_commentLabel;
    QPlainTextEdit* m_comment;
    QPushButton* m_close;
    CEditedFields m_edited;
    // What KeepUnsaved kept (id 0: nothing), and what the kept edits held
    // for that defect before (id 0: nothing).
    int m_keptId = 0;
    KeptDefect m_keptBefore;
    QString m_keptFileNote;
};
