#include "CDefectSave.h"

#include "CAppContext.h"
#include "CDefectSql.h"
#include "Helpers.h"
#include "LogWriter.h"
#include "QtText.h"
#include "WorkspaceIds.h"

using namespace WorkspaceIds;

namespace {

// The database's words in a failure reply ("-1", the separator, the words).
QString DatabaseWords(const QString& reply)
{
    const int separator = reply.indexOf(QChar(1));
    QString words = separator < 0 ? reply : reply.mid(separator + 1);
    return words.replace(QChar(1), QLatin1Char(' '));
}

}  // namespace

QString CDefectSave::Shown(const QString& value)
{
    constexpr int kShownLength = 120;
    QString text = value;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > kShownLength) text = text.left(kShownLength) + QChar(0x2026);
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool CDefectSave::Wrote(const QString& column) const
{
    for (const QString& written : m_written)
        if (written.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int CDefectSave::ReadStored(int id, const QVector<FieldEdit>& fields, CResultSet& stored)
{
    CListString error;
    m_context.SetBusy(1);
    const int rows = m_context.m_http.Select(CDefectSql::StoredSelect(id, fields).toUtf8().constData(),
                                             stored, error);
    m_context.SetBusy(0);
    if (rows < 0) m_error = ToQt(error);
    return rows;
}

bool CDefectSave::Exec(const QString& sql, bool withParams)
{
    CListString error;
    m_context.SetBusy(1);
    const QByteArray text = sql.toUtf8();
    const bool done = withParams ? m_context.m_http.ExecSqlGo(text.constData(), error)
                                 : m_context.m_http.ExecSql(text.constData(), error);
    m_context.SetBusy(0);
    if (!done) m_error = ToQt(error);
    return done;
}

QString CDefectSave::StoredValue(const CResultSet& stored, const QString& column)
{
    return ToQt(stored.GetValue(0, column.toUtf8().constData()));
}

CDefectSave::Result CDefectSave::Run(int id, const QVector<FieldEdit>& edits)
{
    m_conflicts.clear();
    m_changedSince.clear();
    m_savedBefore.clear();
    m_settled.clear();
    m_written.clear();
    m_before.clear();
    m_error.clear();

    QVector<FieldEdit> candidates;
    for (const FieldEdit& edit : edits)
        if (edit.Changed() || edit.derived) candidates << edit;
    if (candidates.isEmpty()) return Unchanged;

    // The stored values of the fields to write, as the server holds them now.
    CResultSet stored;
    int rows = ReadStored(id, candidates, stored);
    // The write applies only while the server holds what this read saw,
    // and fails otherwise; one that did not apply is judged again from a
    // second read (a retry only when no one else's change is in the way).
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (rows < 0) return Failed;
        if (rows == 0) return Gone;
        QVector<FieldEdit> written;
        QVector<FieldEdit> settled;
        m_before.clear();
        m_conflicts.clear();
        m_savedBefore.clear();
        for (const FieldEdit& edit : candidates) {
            const QString now = StoredValue(stored, edit.column);
            m_before.insert(edit.column.toUpper(), now);
            if (now == Wanted(edit, stored)) {
                settled << edit;  // the server holds it already
                // Typed here, and stored by another user's save.
                if (edit.Changed() && now != edit.stored)
                    m_savedBefore << FieldConflict{edit.column, edit.caption, edit.current, now};
            } else if (!edit.derived && now != edit.stored) {
                m_conflicts << FieldConflict{edit.column, edit.caption, edit.current, now};
            } else {
                written << edit;
            }
        }
        if (!m_conflicts.isEmpty()) {
            m_error.clear();
            return Refused;
        }
        if (written.isEmpty()) {
            m_settled = settled;
            return Unchanged;
        }
        // The status history goes first: a refused row leaves the defect as
        // it was, and a write that does not apply takes its row away again.
        bool withParams = false;
        if (!SendLongTexts(written, withParams) || !AddHistory(id, written)) return Failed;
        bool applied = Exec(CDefectSql::HeldUpdate(id, written, m_before), withParams);
        const bool replyLost = !applied && m_context.m_http.ReplyLost();
        const QString writeError = m_error;
        rows = ReadStored(id, candidates, stored);
        if (replyLost) {
            // Without its answer the write is judged by what the server
            // holds; without that read nothing can be judged: the history
            // row stays, as the change may well be stored.
            if (rows < 0) {
                m_history.clear();
                m_error = m_context.Text(MsgSaveUnknown) + QStringLiteral("\n") + m_error;
                return Failed;
            }
            if (rows > 0) applied = ShowsWritten(written, stored);
        }
        if (applied && rows != 0) {
            m_history.clear();
            m_error.clear();  // a failed second read does not undo the write
            for (const FieldEdit& edit : written) m_written << edit.column;
            m_settled = settled + written;
            // Another user's change after this write stays; the user is told.
            for (const FieldEdit& edit : written) {
                if (rows < 0 || edit.kind == FieldKind::Expression) continue;
                const QString now = StoredValue(stored, edit.column);
                if (now != Wanted(edit, stored))
                    m_changedSince << FieldConflict{edit.column, edit.caption, edit.current, now};
            }
            return Saved;
        }
        // Nothing of this write is stored (a success without a row: the
        // defect was deleted meanwhile).
        if (!RemoveHistory(id)) return Failed;
        if (rows == 0) return Gone;
        const bool changed = rows > 0 && HeldChanged(written, stored);
        if (rows < 0 || (replyLost && !changed)) {
            m_error = writeError;
            return Failed;
        }
        if (!changed || attempt == kAttempts) {
            // Changed under this save and back again, refused by the
            // database for a reason of its own (its words go beside), or
            // still changing: refused as a conflict is.
            m_error = changed ? QString() : DatabaseWords(writeError);
            for (const FieldEdit& edit : written)
                m_conflicts << FieldConflict{edit.column, edit.caption, edit.current,
                                             StoredValue(stored, edit.column)};
            return Refused;
        }
    }
}

long CDefectSave::Count(const QString& sql)
{
    CListString error;
    m_context.SetBusy(1);
    const long count = m_context.m_http.SelectInt(sql.toUtf8().constData(), error);
    m_context.SetBusy(0);
    if (count < 0) m_error = ToQt(error);
    return count;
}

bool CDefectSave::ShowsWritten(const QVector<FieldEdit>& written, const CResultSet& stored)
{
    // The write changes all its fields or none, each to a value other than
    // the one it read: one field showing it is enough, whatever another save
    // changed since.
    for (const FieldEdit& edit : written) {
        if (edit.kind == FieldKind::Expression) continue;
        if (StoredValue(stored, edit.column) == Wanted(edit, stored)) return true;
    }
    return false;
}

bool CDefectSave::HeldChanged(const QVector<FieldEdit>& written, const CResultSet& stored) const
{
    for (const FieldEdit& edit : written)
        if (edit.kind != FieldKind::Expression &&
            StoredValue(stored, edit.column) != m_before.value(edit.column.toUpper()))
            return true;
    return false;
}

bool CDefectSave::IsStatus(const FieldEdit& edit)
{
    return edit.column.compare(QLatin1String("BG_STATUS"), Qt::CaseInsensitive) == 0;
}

QString CDefectSave::Wanted(const FieldEdit& edit, const CResultSet& stored)
{
    if (edit.kind != FieldKind::Expression) return edit.value;
    return StoredValue(stored, CDefectSql::ComputedName(edit.column));
}

bool CDefectSave::SendLongTexts(const QVector<FieldEdit>& written, bool& sent)
{
    // Long texts travel raw as typed parameters with the stored texts the
    // write compares them to, side by side; a piece that did not arrive
    // must not let a cut text be written.
    std::vector<std::pair<std::string, std::string>> longValues;
    for (const FieldEdit& edit : written) {
        if (edit.kind != FieldKind::LongText) continue;
        longValues.emplace_back(edit.param.toStdString(), edit.value.toStdString());
        const QString held = m_before.value(edit.column.toUpper());
        if (!held.isEmpty())
            longValues.emplace_back(CDefectSql::HeldParam(edit.param).toStdString(), held.toStdString());
    }
    sent = !longValues.empty();
    if (!sent) return true;
    CListString error;
    m_context.SetBusy(1);
    const bool done = m_context.m_http.UploadLongParams(longValues, 1, 3000, error);
    m_context.SetBusy(0);
    if (done) return true;
    m_error = ToQt(error);
    if (m_error.isEmpty()) m_error = QString::fromUtf8(m_context.m_http.GetErrorText());
    return false;
}

bool CDefectSave::AddHistory(int id, const QVector<FieldEdit>& written)
{
    m_history.clear();
    if (m_historyUser.isEmpty()) return true;
    for (const FieldEdit& edit : written) {
        if (!IsStatus(edit)) continue;
        // The history runs from the status the defect had before this save.
        const QString from = m_before.value(edit.column.toUpper());
        if (edit.value.compare(from, Qt::CaseInsensitive) == 0) return true;
        const QString when = ToQt(NowText());
        m_history = CDefectSql::StatusHistoryDelete(id, when, from, edit.value, m_historyUser);
        m_historyCount = CDefectSql::StatusHistoryCount(id, when, from, edit.value, m_historyUser);
        if (Exec(CDefectSql::StatusHistoryInsert(id, when, from, edit.value, m_historyUser), false))
            return true;
        if (!m_context.m_http.ReplyLost()) {
            m_history.clear();
            return false;
        }
        // Without its answer the row counts as added when the server holds
        // it; when that cannot be read either, whatever got there goes.
        const QString lost = m_error;
        const long held = Count(m_historyCount);
        if (held > 0) {
            m_error.clear();
            return true;
        }
        if (held < 0 && !RemoveHistory(id)) return false;
        m_history.clear();
        m_error = lost;
        return false;
    }
    return true;
}

bool CDefectSave::RemoveHistory(int id)
{
    if (m_history.isEmpty()) return true;
    const QString statement = m_history;
    m_history.clear();
    // Without its answer the row is taken back again while the server
    // still holds it (a second delete of it does no harm).
    bool removed = Exec(statement, false);
    if (!removed && m_context.m_http.ReplyLost()) {
        const long left = Count(m_historyCount);
        removed = left == 0 || (left > 0 && Exec(statement, false));
    }
    if (removed) return true;
    LogMessage("defect %d: status history row not taken back: %s\n", id, m_error.toUtf8().constData());
    m_error = m_context.Text(MsgHistoryLeft) + QLatin1Char('\n') + m_error;
    return false;
}

QString CDefectSave::Line(const FieldConflict& field, bool withYours) const
{
    if (!withYours) return QStringLiteral("\n%1: %2").arg(field.caption, Shown(field.stored));
    return QStringLiteral("\n%1: %2 %3, %4 %5")
        .arg(field.caption, m_context.Text(MsgYourValue), Shown(field.yours), m_context.Text(MsgStoredValue),
             Shown(field.stored));
}

QString CDefectSave::Note() const
{
    QString text;
    if (!m_changedSince.isEmpty()) {
        text = m_context.Text(MsgChangedSince);
        for (const FieldConflict& c : m_changedSince) text += Line(c, true);
    }
    if (!m_savedBefore.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += m_context.Text(MsgSavedBefore);
        for (const FieldConflict& c : m_savedBefore) text += Line(c, false);
    }
    return text;
}

bool CDefectSave::Tell(Result result, int id)
{
    switch (result) {
    case Refused: {
        QString text = QStringLiteral("%1 %2: %3\n").arg(m_context.Text(LabelId)).arg(id).arg(
            m_context.Text(MsgNewerSave));
        for (const FieldConflict& c : m_conflicts) text += Line(c, true);
        // A refusal the database gave in words of its own.
        if (!m_error.isEmpty()) text += QStringLiteral("\n\n") + m_error;
        text += QStringLiteral("\n\n") + m_context.Text(MsgTakeStored);
        return m_context.AskYesNo(text);
    }
    case Gone: m_context.ShowMessage(m_context.Text(MsgDefectGone)); return false;
    case Failed: m_context.ShowMessage(m_error); return false;
    case Saved:
    case Unchanged: return false;
    }
    return false;
}
