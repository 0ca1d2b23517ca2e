#include "KeptEditsOffer.h"

#include "CAppContext.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CKeptEdits.h"
#include "QtText.h"
#include "WorkspaceIds.h"

#include <QDialog>

using namespace WorkspaceIds;

namespace {

// 1 when the defect is there, 0 when the read found none, -1 when the read
// failed (why in error).
int FindDefect(CAppContext& context, int id, QString& error)
{
    const QString sql = QStringLiteral("select BG_BUG_ID from t_bug where BG_BUG_ID=%1").arg(id);
    CResultSet row;
    CListString failure;
    context.SetBusy(1);
    const int rows = context.m_http.Select(sql.toUtf8().constData(), row, failure);
    context.SetBusy(0);
    if (rows >= 0) return rows > 0 ? 1 : 0;
    error = ToQt(failure);
    return -1;
}

}  // namespace

void OfferKeptEdits(CAppContext& context, QWidget* parent, const CWorkspaceCommands* commands)
{
    if (context.m_unattended) return;
    CKeptEdits kept(context.m_configDir);
    const QVector<KeptDefect> defects = kept.Load();
    // A file that cannot be read is out of the way, or stays and takes nothing.
    if (!kept.MovedAside().isEmpty())
        context.ShowMessage(context.Text(MsgKeptFileMoved).arg(kept.Path(), kept.Unreadable(), kept.MovedAside()));
    if (!kept.Error().isEmpty()) {
        context.ShowMessage(context.Text(MsgKeptFileStuck) + QLatin1Char('\n') + kept.Error());
        return;
    }
    for (const KeptDefect& defect : defects) {
        QString text = context.Text(MsgKeptEdits).arg(defect.id) + QLatin1Char('\n') + KeptFieldsText(defect);
        text += QStringLiteral("\n\n") + context.Text(MsgRestoreKept);
        if (!context.AskYesNo(text)) {
            // A termination signal answers No for no one: the text waits.
            if (context.m_unattended) return;
            kept.Remove(defect.id);
            continue;
        }
        // Only a read that finds the defect gone discards the text; one that
        // fails keeps it for the next start.
        QString error;
        int found = FindDefect(context, defect.id, error);
        if (found > 0) {
            context.m_currentBugId = defect.id;
            CDefectEditDlg editor(context, parent, commands);
            found = editor.FieldsPage()->LoadResult();
            if (found > 0) {
                editor.FieldsPage()->RestoreKept(defect);
                if (editor.exec() == QDialog::Accepted) kept.Remove(defect.id);
                continue;
            }
            error = ToQt(context.m_lastError);
        }
        if (found < 0) {
            context.ShowMessage(context.Text(MsgKeptUnread).arg(defect.id) + QLatin1Char('\n') + error);
            continue;
        }
        context.ShowMessage(context.Text(MsgDefectGone));
        kept.Remove(defect.id);
    }
}
