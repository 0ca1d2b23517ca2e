/*
 * Builds the main tab of the defect editor: a grid of labelled pickers, combos, dates and text
 * boxes, and a CEditedFields table that binds each BG_ column to a getter and setter. The
 * constructor applies column rights, captions and list contents, then binds the fields. NewDefect
 * sets defaults and takes the next id from the context, and InsertDefect later uploads the long
 * texts, inserts, and retries under fresh ids if that id was taken. LoadDefect fills the form from
 * one t_bug row and records the loaded values. SaveDefect hands this page's and the custom page's
 * edits to CDefectSave and turns its result into the message the editor shows.
 */
#include "CDefectFieldsDlg.h"

#include "CAppContext.h"
#include "CAttachmentDlg.h"
#include "CCustomFieldsDlg.h"
#include "CDefectSave.h"
#include "CDefectSql.h"
#include "CLabelCtrl.h"
#include "CLocalizer.h"
#include "CTreeComboBox.h"
#include "DialogHelpers.h"
#include "FieldRights.h"
#include "Helpers.h"
#include "IDefectEditor.h"
#include "LookupLists.h"
#include "QtText.h"
#include "WorkspaceIds.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace WorkspaceIds;
using LookupLists::SelectOrKeep;

namespace {

// Text colour of labels marked as required.
const QColor kRequiredColour(225, 0, 0);

// The picker's text of a stored user: "name (full name)", or the bare name
// of a user the cached list does not know.
QString UserText(const CAppContext& context, const QString& user)
{
    // An empty formatted text means the cached user list does not know the name, so the stored
    // name is shown as it is.
    const QString text = context.FormatUserWithFullName(user);
    return text.isEmpty() ? user : text;
}

QString DateOnly(const QDate& date)
{
    // Zero-padded year-month-day with no time part, the form both the insert and the date field's
    // getter write.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

}  // namespace

CDefectFieldsDlg::CDefectFieldsDlg(CAppContext& context, IDefectEditor* editor, QWidget* parent)
    : QWidget(parent), m_context(context), m_editor(editor)
{
    auto* grid = new QGridLayout(this);
    // Both date edits start at today; NewDefect and LoadDefect set them again.
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const QDateTime now = QDateTime::currentDateTime();

    m_id = new QLabel(this);
    m_status = new QComboBox(this);
    m_summary = new QLineEdit(this);
    m_responsible = new CTreeComboBox(this);
    m_detectedBy = new CTreeComboBox(this);
    m_severity = new QComboBox(this);
    m_priority = new QComboBox(this);
    m_detectionDate = new QDateEdit(now.date(), this);
    m_detectionDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_detectionDate->setCalendarPopup(true);
    m_detectionVersion = new QComboBox(this);
    m_closingVersion = new QComboBox(this);
    m_closingDate = new QDateEdit(now.date(), this);
    // The closing date is never placed in the grid, yet it is loaded, reset and covered by the
    // column rights.
    m_closingDate->hide();
    m_description = new QPlainTextEdit(this);
    m_comment = new QPlainTextEdit(this);

    // AddLabel's flags are the leading star and the red colour; Detected By gets a star but stays
    // uncoloured.
    grid->addWidget(AddLabel(LabelId, true, true), 0, 0);
    grid->addWidget(m_id, 0, 1);
    grid->addWidget(AddLabel(LabelStatus, true, true), 0, 2);
    grid->addWidget(m_status, 0, 3);
    grid->addWidget(AddLabel(LabelSummary, true, true), 1, 0);
    grid->addWidget(m_summary, 1, 1, 1, 3);
    grid->addWidget(AddLabel(LabelResponsible, true, true), 2, 0);
    grid->addWidget(m_responsible, 2, 1);
    grid->addWidget(AddLabel(LabelDetectedBy, true, false), 2, 2);
    grid->addWidget(m_detectedBy, 2, 3);
    grid->addWidget(AddLabel(LabelSeverity, true, true), 3, 0);
    grid->addWidget(m_severity, 3, 1);
    grid->addWidget(AddLabel(LabelPriority, false, false), 3, 2);
    grid->addWidget(m_priority, 3, 3);
    grid->addWidget(AddLabel(LabelDetectionDate, false, false), 4, 0);
    grid->addWidget(m_detectionDate, 4, 1);
    grid->addWidget(AddLabel(LabelDetectionVersion, false, false), 4, 2);
    grid->addWidget(m_detectionVersion, 4, 3);
    grid->addWidget(AddLabel(LabelClosingVersion, false, false), 5, 0);
    grid->addWidget(m_closingVersion, 5, 1);
    // The closing-date label is created, captioned and hidden, so it exists in m_labels without
    // being laid out.
    AddLabel(LabelClosingDate, false, false)->hide();
    grid->addWidget(AddLabel(LabelDescription, true, true), 6, 0, 1, 4);
    grid->addWidget(m_description, 7, 0, 1, 4);
    grid->addWidget(AddLabel(LabelComment, false, false), 8, 0, 1, 4);
    grid->addWidget(m_comment, 9, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 2);
    grid->setRowStretch(9, 1);

    // Rights run before captions, as ApplyFieldRights hides the closing-version label for a new
    // defect through FieldLabel.
    ApplyFieldRights();
    for (CLabelCtrl* label : m_labels) {
        const int id = label->property("langId").toInt();
        // Builds captions like "*Summary:" from the stored star and the text of the label's id.
        label->SetText(QStringLiteral("%1%2:").arg(label->property("mark").toString(), m_context.Text(id)));
        if (label->property("red").toBool()) label->SetTextColor(kRequiredColour);
        // The background is filled only when the context's flag is exactly 1.
        if (m_context.m_fillBackground == 1) label->SetBkColor(m_context.m_bgColor);
    }
    FillLists();
    // Bound last, after the lists are filled, so the setters can select among their items.
    BindFields();
}

void CDefectFieldsDlg::BindFields()
{
    // Makes one FieldEdit from a column, the caption of a label id, a kind (Text unless given) and
    // an optional parameter name.
    const auto field = [this](const char* column, int label, FieldKind kind = FieldKind::Text,
                              const char* param = "") {
        FieldEdit f;
        f.column = QString::fromLatin1(column);
        f.caption = m_context.Text(label);
        f.kind = kind;
        f.param = QString::fromLatin1(param);
        return f;
    };
    // Each helper returns a getter and setter pair; the combo getter goes through GetComboText and
    // the setter through SelectOrKeep.
    const auto combo = [](QComboBox* box) {
        return std::make_pair([box]() { return GetComboText(box); },
                              [box](const QString& v) { SelectOrKeep(box, v); });
    };
    const auto version = [](QComboBox* box) {
        return std::make_pair([box]() { return box->currentText(); },
                              [box](const QString& v) { SelectOrKeep(box, v); });
    };
    // The setter shows a stored user name through UserText, so it matches the picker's "name (full
    // name)" entries.
    const auto user = [this](CTreeComboBox* picker) {
        return std::make_pair([picker]() { return picker->GetText(); },
                              [this, picker](const QString& v) {
                                  picker->SelectText(UserText(m_context, v), 3);
                              });
    };
    // Passed as the toValue of the user fields, it turns the picker text into the stored name
    // through CDefectSql::NamePart.
    const auto namePart = [](const QString& text) { return CDefectSql::NamePart(text); };
    const auto add = [this](const FieldEdit& f, const auto& io,
                            CEditedFields::ToValue toValue = {}) {
        // Each field goes into m_edited with its getter, setter and optional conversion of the
        // read text to the stored value.
        m_edited.Add(f, io.first, io.second, std::move(toValue));
    };
    const auto line = std::make_pair([this]() { return m_summary->text(); },
                                     [this](const QString& v) { m_summary->setText(v); });
    const auto text = [](QPlainTextEdit* edit) {
        return std::make_pair([edit]() { return edit->toPlainText(); },
                              [edit](const QString& v) { edit->setPlainText(v); });
    };
    const auto date = std::make_pair(
        [this]() { return DateOnly(m_detectionDate->date()); },
        [this](const QString& v) { m_detectionDate->setDate(TextToDateTime(v).date()); });

    // In the order of the editor's update.
    add(field("BG_STATUS", LabelStatus), combo(m_status));
    add(field("BG_RESPONSIBLE", LabelResponsible), user(m_responsible), namePart);
    add(field("BG_SUMMARY", LabelSummary), line);
    add(field("BG_SEVERITY", LabelSeverity), combo(m_severity));
    add(field("BG_PRIORITY", LabelPriority), combo(m_priority));
    add(field("BG_DETECTED_BY", LabelDetectedBy), user(m_detectedBy), namePart);
    add(field("BG_DETECTION_DATE", LabelDetectionDate, FieldKind::Date), date);
    add(field("BG_DETECTION_VERSION", LabelDetectionVersion), version(m_detectionVersion));
    add(field("BG_DESCRIPTION", LabelDescription, FieldKind::LongText, "clDesc"),
        text(m_description));
    add(field("BG_DEV_COMMENTS", LabelComment, FieldKind::LongText, "clComment"),
        text(m_comment));
    add(field("BG_CLOSING_VERSION", LabelClosingVersion), version(m_closingVersion));
}

QVector<CEditedFields*> CDefectFieldsDlg::FieldSets()
{
    // This page's fields come first; the custom page's set is added only when the editor exposes
    // one.
    QVector<CEditedFields*> sets{&m_edited};
    if (m_editor && m_editor->CustomFieldsPage())
        sets << &m_editor->CustomFieldsPage()->EditedFields();
    return sets;
}

CLabelCtrl* CDefectFieldsDlg::AddLabel(int id, bool marked, bool red)
{
    // Id, star and colour are kept as properties so the constructor and FieldLabel can read them
    // back later.
    auto* label = new CLabelCtrl(QString(), this, Qt::AlignLeft | Qt::AlignVCenter);
    label->setProperty("langId", id);
    label->setProperty("mark", marked ? QStringLiteral("*") : QString());
    label->setProperty("red", red);
    m_labels << label;
    return label;
}

CLabelCtrl* CDefectFieldsDlg::FieldLabel(int labelId) const
{
    // Linear search; the first label with that id wins, and nullptr is returned when none has it.
    for (CLabelCtrl* label : m_labels)
        if (label->property("langId").toInt() == labelId) return label;
    return nullptr;
}

void CDefectFieldsDlg::FillLists()
{
    // The long-text boxes get a 14-pixel font of their own.
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPixelSize(14);
    m_description->setFont(font);
    m_comment->setFont(font);
    // Status, severity and priority come from lists the context already holds, not from a query.
    FillComboFromResult(m_context.m_statuses, "PARAMETER_NAME", m_status, 0, 0);
    FillComboFromResult(m_context.m_severities, "PARAMETER_NAME", m_severity, 0, 0);
    FillComboFromResult(m_context.m_priorities, "PARAMETER_NAME", m_priority, 0, 0);
    LookupLists::FillUserTree(m_context, *m_responsible, false);
    LookupLists::FillUserTree(m_context, *m_detectedBy, false);
    for (QComboBox* combo : {m_detectionVersion, m_closingVersion}) {
        combo->clear();
        // Both version combos are cleared and filled with the current project's versions.
        m_context.FillVersionCombo(combo, m_context.m_currentProject, 0);
    }
    // Drop-down lists start without a choice: what is not chosen is saved empty.
    for (QComboBox* combo :
         {m_status, m_severity, m_priority, m_detectionVersion, m_closingVersion})
        combo->setCurrentIndex(-1);
}

void CDefectFieldsDlg::ApplyFieldRights()
{
    // A new defect only hides the closing version and its label; no column rights are applied, so
    // every field stays editable.
    if (m_context.m_currentBugId < 0) {
        m_closingVersion->hide();
        if (CLabelCtrl* label = FieldLabel(LabelClosingVersion)) label->hide();
        return;
    }
    struct Field {
        const char* column;
        QWidget* widget;
    };
    const Field fields[] = {
        {"BG_RESPONSIBLE", m_responsible},         {"BG_PRIORITY", m_priority},
        {"BG_SEVERITY", m_severity},               {"BG_DETECTION_DATE", m_detectionDate},
        {"BG_DETECTION_VERSION", m_detectionVersion}, {"BG_CLOSING_VERSION", m_closingVersion},
        {"BG_CLOSING_DATE", m_closingDate},        {"BG_DESCRIPTION", m_description},
        {"BG_DEV_COMMENTS", m_comment},            {"BG_STATUS", m_status},
        {"BG_SUMMARY", m_summary},                 {"BG_DETECTED_BY", m_detectedBy},
    };
    // Columns missing from the rights map keep their widget as it is.
    const QHash<QString, bool> rights = FieldRights::Granted(m_context);
    for (const Field& field : fields) {
        const auto right = rights.constFind(QString::fromLatin1(field.column));
        if (right == rights.constEnd()) continue;
        const bool granted = *right;
        // Text boxes turn read-only rather than disabled; every other widget is disabled.
        if (auto* line = qobject_cast<QLineEdit*>(field.widget))
            line->setReadOnly(!granted);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(field.widget))
            text->setReadOnly(!granted);
        else
            field.widget->setEnabled(granted);
    }
}

void CDefectFieldsDlg::SetNewDefaults()
{
    const QString middle = QStringLiteral("01-中");
    // Defaults are chosen by item text, so they depend on the lists holding these exact entries.
    SelectComboText(m_severity, middle, 0);
    SelectComboText(m_priority, middle, 0);
    SelectComboText(m_status, QStringLiteral("00-New"), 0);
    // The current user is preselected as the one who detected the defect.
    m_detectedBy->SelectText(UserText(m_context, m_context.m_userName), 3);
    const QDate today = QDate::currentDate();
    m_detectionDate->setDate(today);
    m_closingDate->setDate(today);
    m_id->clear();
    m_summary->clear();
    m_comment->clear();
}

void CDefectFieldsDlg::NewDefect()
{
    if (m_editor) m_editor->ShowNewButtons(true);
    m_closingVersion->setEnabled(false);
    m_closingDate->setEnabled(false);
    SetNewDefaults();
    // The id goes into the context too, so the custom-fields and attachment pages created after
    // this one see it.
    m_defectId = m_context.NextBugId();
    m_context.m_currentBugId = m_defectId;
    m_id->setText(QString::number(m_defectId));
}

int CDefectFieldsDlg::LoadDefect(int bugId)
{
    if (m_editor) m_editor->ShowNewButtons(false);
    CResultSet row;
    const QString sql = QStringLiteral("select * from t_bug where BG_BUG_ID=%1 ").arg(bugId);
    const int rows = m_context.RunSelect(sql.toUtf8().constData(), row);
    // m_loadResult is -1 for a failed query, 0 for no such defect and 1 when a row was found; only
    // 1 goes on to fill the form.
    m_loadResult = rows < 0 ? -1 : rows > 0 ? 1 : 0;
    if (m_loadResult < 1) return m_loadResult;
    const auto value = [&row](const char* field) { return ToQt(row.GetValue(0, field)); };
    SelectOrKeep(m_status, value("BG_STATUS"));
    SelectOrKeep(m_severity, value("BG_SEVERITY"));
    SelectOrKeep(m_detectionVersion, value("BG_DETECTION_VERSION"));
    SelectOrKeep(m_closingVersion, value("BG_CLOSING_VERSION"));
    SelectOrKeep(m_priority, value("BG_PRIORITY"));
    m_detectedBy->SelectText(UserText(m_context, value("BG_DETECTED_BY")), 3);
    m_responsible->SelectText(UserText(m_context, value("BG_RESPONSIBLE")), 3);
    m_id->setText(value("BG_BUG_ID"));
    m_summary->setText(value("BG_SUMMARY"));
    m_comment->setPlainText(value("BG_DEV_COMMENTS"));
    m_description->setPlainText(value("BG_DESCRIPTION"));
    m_detectionDate->setDate(TextToDateTime(value("BG_DETECTION_DATE").trimmed()).date());
    m_closingDate->setDate(TextToDateTime(value("BG_CLOSING_DATE").trimmed()).date());

    // The status combo is then narrowed to the loaded status followed by the statuses it may move
    // to.
    m_loadedStatus = GetComboText(m_status);
    QStringList next;
    m_context.GetNextStatuses(m_loadedStatus, next);
    m_status->clear();
    m_status->addItem(m_loadedStatus);
    for (const QString& status : next)
        if (status.compare(m_loadedStatus, Qt::CaseInsensitive) != 0) m_status->addItem(status);
    // Index 0 is the loaded status, so an untouched combo saves the status the defect already had.
    m_status->setCurrentIndex(0);
    // Records each bound column's stored value from the row, the baseline later edits are compared
    // with.
    m_edited.Loaded([&row](const QString& column) {
        return ToQt(row.GetValue(0, column.toUtf8().constData()));
    });
    return m_loadResult;
}

void CDefectFieldsDlg::RestoreKept(const KeptDefect& kept)
{
    // Text for a field the user may not change stays out of the form, so
    // Modify never writes it.
    const QHash<QString, bool> rights = FieldRights::Granted(m_context);
    for (const KeptField& field : kept.fields) {
        // Columns without an entry in the rights map default to allowed and are restored.
        if (!rights.value(field.column.toUpper(), true)) continue;
        for (CEditedFields* set : FieldSets())
            if (set->Restore(field.column, field.stored, field.text)) break;
    }
}

int CDefectFieldsDlg::CheckRequired()
{
    struct Required {
        QString text;
        QWidget* widget;
        int label;
    };
    // Checked in this order; the first empty field gets the focus and the message naming it, and
    // the rest are not checked.
    const Required fields[] = {
        {m_description->toPlainText(), m_description, LabelDescription},
        {m_summary->text(), m_summary, LabelSummary},
        {GetComboText(m_status), m_status, LabelStatus},
        {m_responsible->GetText(), m_responsible, LabelResponsible},
        {m_detectedBy->GetText(), m_detectedBy, LabelDetectedBy},
        {GetComboText(m_severity), m_severity, LabelSeverity},
    };
    for (const Required& field : fields) {
        if (!field.text.isEmpty()) continue;
        field.widget->setFocus();
        m_context.ShowMessage(
            QStringLiteral("%1 %2").arg(m_context.Text(field.label), m_context.Text(MsgRequired)));
        return 0;
    }
    return 1;
}

int CDefectFieldsDlg::SaveDefect()
{
    if (!CheckRequired()) return 0;
    // The id is read from the id label; text that is not a number gives 0.
    const int id = m_id->text().trimmed().toInt();
    QVector<FieldEdit> edits;
    // Edits from both sets are gathered into one list for CDefectSave.
    for (CEditedFields* set : FieldSets()) edits += set->Edits();
    // The attachment flag follows the defect's attachment rows as they are
    // when the save writes, whoever attached or deleted a file meanwhile.
    FieldEdit flag;
    flag.column = QStringLiteral("BG_ATTACHMENT");
    flag.kind = FieldKind::Expression;
    // Marked derived, with its value and current text both set to the expression, so the server
    // computes the flag when the save writes.
    flag.derived = true;
    flag.value = CDefectSql::AttachmentFlagExpression();
    flag.current = flag.value;
    edits << flag;

    CDefectSave save(m_context);
    save.SetHistoryUser(m_context.m_userName);
    const CDefectSave::Result result = save.Run(id, edits);
    // Saved and Unchanged both count as success; anything else reports the result and returns 0.
    if (result != CDefectSave::Saved && result != CDefectSave::Unchanged) {
        // Nothing was written: the page keeps what the user typed.
        const bool take = save.Tell(result, id);
        if (result == CDefectSave::Refused)
            for (CEditedFields* set : FieldSets()) set->Rebase(save.Conflicts(), take);
        return 0;
    }
    // Every set takes the values CDefectSave settled as its new baseline.
    for (CEditedFields* set : FieldSets()) set->Saved(save.Settled());
    m_loadedStatus = GetComboText(m_status);
    // A save that wrote nothing of its own does not claim to have succeeded
    // when another user stored its changes.
    const QString note = save.Note();
    // Saved gives the success text with any note after a blank line; Unchanged gives the note
    // alone, or the success text when there is no note.
    m_savedMessage = result == CDefectSave::Saved || note.isEmpty() ? m_context.Text(MsgSuccess) : QString();
    if (!m_savedMessage.isEmpty() && !note.isEmpty()) m_savedMessage += QStringLiteral("\n\n");
    m_savedMessage += note;
    return 1;
}

bool CDefectFieldsDlg::RunInsert(int id)
{
    DefectRecord r;
    r.id = id;
    r.project = m_context.m_currentProject;
    r.status = GetComboText(m_status);
    // User pickers are stored by name part only, as the save does through namePart.
    r.responsible = CDefectSql::NamePart(m_responsible->GetText());
    r.summary = m_summary->text();
    r.severity = GetComboText(m_severity);
    r.priority = GetComboText(m_priority);
    r.detectedBy = CDefectSql::NamePart(m_detectedBy->GetText());
    r.detectionDate = DateOnly(m_detectionDate->date());
    r.detectionVersion = GetComboText(m_detectionVersion);
    // What the user typed on the custom-fields tab is stored with the defect.
    if (m_editor && m_editor->CustomFieldsPage())
        m_editor->CustomFieldsPage()->BuildInsertParts(r.customColumns, r.customValues);
    CListString error;
    if (m_context.m_http.ExecSqlGo(CDefectSql::DefectInsert(r).toUtf8().constData(), error))
        return true;
    // The server's error is kept for InsertDefect to show if no retry succeeds.
    m_lastError = ToQt(error);
    return false;
}

bool CDefectFieldsDlg::CheckProject(CAppContext& context)
{
    // An empty current project stops the insert and shows why.
    if (!context.m_currentProject.isEmpty()) return true;
    context.ShowMessage(context.Text(MsgNoProject));
    return false;
}

int CDefectFieldsDlg::InsertDefect()
{
    // Stored without a project, no list would ever show the defect.
    if (!CheckProject(m_context)) return 0;
    if (!CheckRequired()) return 0;
    // No id from NewDefect means nothing to insert under.
    if (m_defectId <= 0) return 0;
    // The long texts go first, once for every id tried; without them whole
    // on the server nothing is inserted and the editor keeps the text.
    CListString error;
    if (!m_context.m_http.UploadLongParams(
            {{"clDesc", m_description->toPlainText().toStdString()},
             {"clComment", m_comment->toPlainText().toStdString()}},
            1, 3000, error)) {
        // An empty error list falls back to the connection's own error text.
        const QString why = error.IsEmpty() ? QString::fromUtf8(m_context.m_http.GetErrorText())
                                             : ToQt(error);
        m_context.ShowMessage(why);
        return 0;
    }
    if (!RunInsert(m_defectId)) {
        // Another client may have taken the id: retry with fresh ones.
        CResultSet taken;
        // The retry runs only when this id is found already stored; any other failure shows the
        // insert error as it is.
        const QString sql = QStringLiteral("select BG_BUG_ID from t_bug where BG_BUG_ID=%1").arg(m_defectId);
        int id = 0;
        if (m_context.m_http.Select(sql.toUtf8().constData(), taken, error) > 0)
            id = m_context.InsertWithNewBugId(
                [&](int next) { return RunInsert(next); });
        if (id <= 0) {
            m_context.ShowMessage(m_lastError);
            return 0;
        }
        // The stored id replaces the one shown and the context's current id, so the attachment
        // files follow it.
        m_defectId = id;
        m_context.m_currentBugId = id;
        m_id->setText(QString::number(id));
    }
    return 1;
}

void CDefectFieldsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape keeps it from reaching the parent dialog, so the key does not close the
        // editor from this page.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
