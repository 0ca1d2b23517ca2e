// CDefectSave: the save of an existing defect that quick edit and the
// defect editor share. It writes only the fields changed since the form
// loaded the defect, and first reads their stored values: where another
// save changed one of them meanwhile, nothing is written and the conflicts
// are kept for the user. The write itself applies only while the server
// holds the values that read saw and fails otherwise, so its answer says
// whether it applied: a save landing before it is refused as well, never
// overwritten (also one that changed a value back again before the second
// read: a failed write whose second read still shows the values it held is
// refused so, the database's words beside); one landing after it leaves
// this save stored, and a second read names what that other save changed.
#pragma once

#include "CResultSet.h"
#include "FieldEdit.h"

#include <QHash>
#include <QVector>

class CAppContext;

class CDefectSave {
public:
    enum Result {
        Saved,      // the changed fields were written
        Unchanged,  // nothing to write (nothing changed, or the server holds it already)
        Refused,    // another save changed a field meanwhile: nothing written
        Gone,       // the defect is no longer there: nothing written
        Failed,     // the server refused or could not be reached: Error()
    };

    explicit CDefectSave(CAppContext& context) : m_context(context) {}

    // A written status change gets its t_bug_status row by this user, added
    // before the defect is written and taken back only when that write did
    // not apply: status and history move together. A request whose answer
    // was lost is judged by what the server holds; when that cannot be read
    // the row stays and the save ends with Failed, saying its outcome is
    // unknown. A row that cannot be taken back ends the save with Failed,
    // saying so.
    void SetHistoryUser(const QString& user) { m_historyUser = user; }
    Result Run(int id, const QVector<FieldEdit>& edits);

    const QVector<FieldConflict>& Conflicts() const { return m_conflicts; }
    // The fields the server now holds as the form shows them (after Saved
    // or Unchanged): their values become the form's baselines.
    const QVector<FieldEdit>& Settled() const { return m_settled; }
    bool Wrote(const QString& column) const;
    const QString& Error() const { return m_error; }
    // After Saved or Unchanged, for the message: what another user changed
    // since this save stored it, and the changes she had stored already, so
    // that this save did not write them; empty when neither happened.
    QString Note() const;

    // Shows why the save did not write: the conflicts (caption, the form's
    // and the stored value of each, and the database's words when it gave
    // any) with the question whether to take the stored values (true), or
    // the failure. Refused gives the answer, the
    // other results false.
    bool Tell(Result result, int id);
    // A value as a message quotes it: long texts cut short.
    static QString Shown(const QString& value);

private:
    // The rows read (-1 with Error(), 0 when the defect is gone).
    int ReadStored(int id, const QVector<FieldEdit>& fields, CResultSet& stored);
    bool Exec(const QString& sql, bool withParams);
    // The long texts of the fields to write, with the stored texts the
    // write compares them to.
    bool SendLongTexts(const QVector<FieldEdit>& written, bool& sent);
    // Whether the server shows a write applied: a field holds what it wrote.
    static bool ShowsWritten(const QVector<FieldEdit>& written, const CResultSet& stored);
    // Whether a field written, as the write held it, has changed since.
    bool HeldChanged(const QVector<FieldEdit>& written, const CResultSet& stored) const;
    static QString StoredValue(const CResultSet& stored, const QString& column);
    QString Line(const FieldConflict& field, bool withYours) const;
    // What the save wants the server to hold for a field (a computed one:
    // what the read computed).
    static QString Wanted(const FieldEdit& edit, const CResultSet& stored);
    static bool IsStatus(const FieldEdit& edit);
    // The number a count select gives, -1 with Error() when it cannot be read.
    long Count(const QString& sql);
    bool AddHistory(int id, const QVector<FieldEdit>& written);
    // false with Error() when the row stays.
    bool RemoveHistory(int id);

    CAppContext& m_context;
    QString m_historyUser;
    QString m_history;       // the statement that takes this save's history row back
    QString m_historyCount;  // and the one that counts that row
    QVector<FieldConflict> m_conflicts;
    QVector<FieldConflict> m_changedSince;  // yours: what this save stored
    QVector<FieldConflict> m_savedBefore;   // stored: hers, as typed here
    QVector<FieldEdit> m_settled;
    QVector<QString> m_written;
    QHash<QString, QString> m_before;
    QString m_error;
};
