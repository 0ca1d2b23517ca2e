// AttachmentRows: the attachment rows (t_bug_attach) and the defect's
// BG_ATTACHMENT on the server, as the attachments page writes them. A write
// whose answer gets lost on the way back may have been applied all the
// same: it is judged by what the server holds afterwards.
#pragma once

#include <QString>

class CAppContext;

namespace AttachmentRows {

// What the server holds after a write.
enum class Written {
    Yes,
    No,
    // The answer was lost and the server could not be asked after it.
    Unknown,
};

// The row of an uploaded file: this user's, in the current project.
struct Row {
    int bugId = 0;
    QString name;
    QString time;
    long long bytes = 0;
};

// No message: the caller says what failed (error).
Written Insert(CAppContext& context, const Row& row, QString& error);
// Rows of bugId naming the file (case ignored), -1 when unknown (error).
int CountNaming(CAppContext& context, int bugId, const QString& name, QString& error);
// The row of the file in the current project; false (shown) when it stays.
bool Delete(CAppContext& context, int bugId, const QString& name);
// BG_ATTACHMENT set to flag, or, when flag is below 0, to whether any row
// names the defect; false (shown) when it was not.
bool SetFlag(CAppContext& context, int bugId, int flag);

}  // namespace AttachmentRows
