/*
 * Reads and writes a defect's attachment rows through the context's SQL calls, each wrapped in
 * SetBusy(1) and SetBusy(0). Every write goes through Exec, which pairs it with a count query
 * describing the server once the write has applied. Exec runs that count only when the write's
 * reply was lost. Shown turns a write not known to be applied into the context's last error and a
 * message: Delete and SetFlag use it, while Insert leaves that to its caller.
 */
#include "AttachmentRows.h"

#include "CAppContext.h"
#include "CDefectSql.h"
#include "QtText.h"

namespace AttachmentRows {

namespace {

// Runs a write. When its answer got lost, count tells whether it applied:
// the write applied exactly when the count is above 0 (appliedWhenFound) or
// is 0 (otherwise).
Written Exec(CAppContext& context, const QString& sql, const QString& count, bool appliedWhenFound, QString& error)
{
    CListString why;
    context.SetBusy(1);
    // The reason ExecSql gives is kept as error whatever the result; only a write known to be
    // applied clears it, at the end.
    Written written = context.m_http.ExecSql(sql.toUtf8().constData(), why) ? Written::Yes : Written::No;
    error = ToQt(why);
    // Only a lost reply leads to the count; a write the server answered as failed stays No.
    if (written == Written::No && context.m_http.ReplyLost()) {
        CListString ignored;
        const long found = context.m_http.SelectInt(count.toUtf8().constData(), ignored);
        // Worked: Delete passes appliedWhenFound false, so a count of 0 (the row is gone) gives
        // Yes and 1 gives No; Insert passes true, so 1 gives Yes; a negative count, where the
        // select failed too, gives Unknown whatever the flag.
        written = found < 0 ? Written::Unknown : (found > 0) == appliedWhenFound ? Written::Yes : Written::No;
    }
    context.SetBusy(0);
    if (written == Written::Yes) error.clear();
    return written;
}

// A failure shown as the context's wrapped calls show theirs.
bool Shown(CAppContext& context, Written written, const QString& error)
{
    // Unknown is shown as a failure too, with the text of the failed write.
    if (written == Written::Yes) return true;
    context.m_lastError.SetText(error.toUtf8().constData());
    context.ShowMessage(error);
    return false;
}

}  // namespace

Written Insert(CAppContext& context, const Row& row, QString& error)
{
    // The size is stored in kilobytes in %f form: 1536 bytes give 1.500000.
    const QString sql =
        QStringLiteral("insert into t_bug_attach( BG_BUG_ID,file_name,file_time,file_size,upload_user,prj_name) "
                       "values(%1,'%2','%3',%4,'%5','%6')")
            .arg(row.bugId)
            .arg(CAppContext::Quoted(row.name), row.time,
                 QString::asprintf("%f", static_cast<double>(row.bytes) / 1024.0),
                 CAppContext::Quoted(context.m_userName), CAppContext::Quoted(context.m_currentProject));
    // This upload's row: no other has its time, user and name.
    const QString mine = QStringLiteral("select count(*) from t_bug_attach where BG_BUG_ID=%1 and FILE_NAME='%2' and "
                                        "FILE_TIME='%3' and UPLOAD_USER='%4' and PRJ_NAME='%5'")
                             .arg(row.bugId)
                             .arg(CAppContext::Quoted(row.name), row.time, CAppContext::Quoted(context.m_userName),
                                  CAppContext::Quoted(context.m_currentProject));
    return Exec(context, sql, mine, true, error);
}

int CountNaming(CAppContext& context, int bugId, const QString& name, QString& error)
{
    // Case ignored, as the page's own check: a site that ignores case would
    // take the two names for one file.
    const QString sql = QStringLiteral("select count(*) from t_bug_attach where BG_BUG_ID=%1 and "
                                       "lower(FILE_NAME)=lower('%2')")
                            .arg(bugId)
                            .arg(CAppContext::Quoted(name));
    CListString why;
    context.SetBusy(1);
    const long count = context.m_http.SelectInt(sql.toUtf8().constData(), why);
    context.SetBusy(0);
    // A negative count is the failure; the reason comes from the select's own list, or from the
    // client's error text when that list is empty.
    if (count < 0) {
        error = why.IsEmpty() ? QString::fromUtf8(context.m_http.GetErrorText()) : ToQt(why);
        return -1;
    }
    return static_cast<int>(count);
}

bool Delete(CAppContext& context, int bugId, const QString& name)
{
    // One clause serves both the delete and its count, so the count looks for exactly the rows the
    // delete removes.
    const QString where = QStringLiteral(" BG_BUG_ID=%1 and file_name='%2' and prj_name='%3' ")
                              .arg(bugId)
                              .arg(CAppContext::Quoted(name), CAppContext::Quoted(context.m_currentProject));
    QString error;
    const Written written = Exec(context, QStringLiteral("delete from  t_bug_attach where ") + where,
                                 QStringLiteral("select count(*) from t_bug_attach where") + where, false, error);
    return Shown(context, written, error);
}

bool SetFlag(CAppContext& context, int bugId, int flag)
{
    // With flag below 0 the expression itself goes into both the update and the count, so the
    // count checks the column against what the rows give when it runs.
    const QString value = flag < 0 ? CDefectSql::AttachmentFlagExpression() : QString::number(flag);
    QString error;
    const Written written =
        Exec(context, QStringLiteral("update t_bug set BG_ATTACHMENT=%1 where BG_BUG_ID=%2").arg(value).arg(bugId),
             QStringLiteral("select count(*) from t_bug where BG_BUG_ID=%1 and BG_ATTACHMENT=%2").arg(bugId).arg(value),
             true, error);
    return Shown(context, written, error);
}

}  // namespace AttachmentRows
