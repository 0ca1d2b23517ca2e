/*
 * Shows a defect's attachments as a toolbar over a result grid, and drives their transfers through
 * a CAttachmentTransfers object that the page holds until its destructor releases it. The page
 * starts uploads, fetches and removals there, reloads the list on ListChanged, and refreshes its
 * buttons on Finished, passing that on as TransferFinished. While the transfers object holds
 * uploads, the list shows the files waiting in it instead of server rows, deletes only drop them,
 * and PlaceUploads later hands them a defect id. Deleting a stored file removes its row through
 * AttachmentRows first, then sets BG_ATTACHMENT, then removes the site file.
 */
#include "CAttachmentDlg.h"

#include "AttachmentNames.h"
#include "AttachmentRows.h"
#include "CAppContext.h"
#include "CCaptureKey.h"
#include "CLocalizer.h"
#include "CSysInfo.h"
#include "DesktopOpen.h"
#include "LookupLists.h"
#include "QtText.h"
#include "WorkspaceIds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QToolBar>

#include <utility>
#include <vector>

namespace {

// Commands of the page's toolbar and their button texts.
enum Command {
    // Each command equals its workspace id, so the action data, Action() and the outside handlers
    // in m_commands share one number.
    CmdUpload = WorkspaceIds::CmdAttachUpload,
    CmdCapture = WorkspaceIds::CmdAttachCapture,
    CmdSysInfo = WorkspaceIds::CmdAttachSysInfo,
    CmdClipboard = WorkspaceIds::CmdAttachClipboard,
    CmdOpen = WorkspaceIds::CmdAttachOpen,
    CmdSaveAs = WorkspaceIds::CmdAttachSaveAs,
    CmdDeleteSelected = WorkspaceIds::CmdAttachDeleteSelected,
    CmdDeleteAll = WorkspaceIds::CmdAttachDeleteAll,
};
// Language-text ids of the page's messages, read through m_context.Text; MsgQuestion holds the
// same id as WorkspaceIds::MsgQuestion.
constexpr int MsgQuestion = 4025;
constexpr int MsgTransferRunning = 4910;
constexpr int MsgBadFileName = 4911;
constexpr int MsgNoProgram = 4917;

// The filter of both file dialogs, upload and save-as.
const char kFileFilter[] = "所有文件 (*.*)";
// The grid starts below the tool bar.
constexpr int kToolBarHeight = 27;

}  // namespace

CAttachListGrid::CAttachListGrid(CAppContext& context, CAttachmentDlg& page, QWidget* parent)
    : CResultGrid(context, parent), m_page(page)
{
}

void CAttachListGrid::OnSelChanged()
{
    // Every selection change re-enables the buttons that need a current row.
    m_page.UpdateButtons();
}

CAttachmentDlg::CAttachmentDlg(CAppContext& context, QWidget* parent,
                               const CCommandHandlers<CAttachmentDlg>* commands, bool holdUploads)
    : QWidget(parent), m_context(context), m_commands(commands),
      m_grid(new CAttachListGrid(context, *this, this)),
      m_toolBar(new QToolBar(this)), m_transfers(new CAttachmentTransfers(context, holdUploads))
{
    // Any change in the transfers' files reloads the grid, held files included.
    connect(m_transfers, &CAttachmentTransfers::ListChanged, this, &CAttachmentDlg::LoadList);
    // TransferFinished goes out only after the buttons are refreshed; OnClipboard waits on it to
    // remove its temporary file.
    connect(m_transfers, &CAttachmentTransfers::Finished, this, [this](int result) {
        UpdateButtons();
        emit TransferFinished(result);
    });
    connect(m_transfers, &CAttachmentTransfers::Placed, this, &CAttachmentDlg::UploadsPlaced);
    // The default opener: a failure names the file and adds the desktop's reason on a new line
    // when there is one.
    m_openFile = [this](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        OpenWithDesktop(path, this, [this, name](const QString& why) {
            m_context.ShowMessage(m_context.Text(MsgNoProgram).arg(name) + (why.isEmpty() ? QString() : '\n' + why));
        });
    };
    m_grid->SetDataClient(&m_context.m_http);
    m_grid->SetRowNumbers(1);
    m_grid->SetStandardLook();
    // A double click opens the file just as the Open button does, with the same checks.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { OnOpen(); });
    BuildToolBar();
    // Ctrl+1 starts a screen capture from anywhere in the program while the
    // page lives, whichever tab shows: the key hangs on the page's window
    // (the editor), which shows while the page is on a tab that does not.
    m_captureKey = new CCaptureKey(window());
    connect(m_captureKey, &CCaptureKey::Pressed, this, &CAttachmentDlg::OnCapture);
    LoadList();
    UpdateButtons();
    // Buttons are also refreshed every 300 ms, so the clipboard button follows what the clipboard
    // holds and the others follow the busy state between signals.
    connect(&m_timer, &QTimer::timeout, this, &CAttachmentDlg::UpdateButtons);
    m_timer.start(300);
}

CAttachmentDlg::~CAttachmentDlg()
{
    // The key goes with the page, not with its window.
    delete m_captureKey;
    // What runs goes on without the page: an upload is still recorded, and
    // a new defect that was never stored leaves no file behind.
    m_transfers->Release();
    // Null from here on, so IsBusy answers false instead of reaching the released object.
    m_transfers = nullptr;
}

bool CAttachmentDlg::IsBusy() const
{
    return m_transfers && m_transfers->IsBusy();
}

bool CAttachmentDlg::SayBusy()
{
    // True means the user has been told and the caller must stop; no transfer starts while one
    // runs.
    if (!IsBusy()) return false;
    m_context.ShowMessage(m_context.Text(MsgTransferRunning));
    return true;
}

void CAttachmentDlg::BuildToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(20, 20));
    // One row per toolbar entry; a row whose command is 0 places a separator.
    const struct {
        int command;
        int textId;
        const char* tip;
        QStyle::StandardPixmap icon;
        void (CAttachmentDlg::*slot)();
    } buttons[] = {
        {CmdUpload, 4026, "上传文件", QStyle::SP_ArrowUp, &CAttachmentDlg::OnUpload},
        {CmdCapture, 4027, "屏幕截图(可以使用CTRL+1快捷键在其它界面上调用)", QStyle::SP_DesktopIcon,
         &CAttachmentDlg::OnCapture},
        {CmdSysInfo, 4028, "上传系统信息", QStyle::SP_ComputerIcon, &CAttachmentDlg::OnSysInfo},
        {CmdClipboard, 4029, "剪切板", QStyle::SP_FileDialogContentsView, &CAttachmentDlg::OnClipboard},
        {0, 0, nullptr, QStyle::SP_CustomBase, nullptr},
        {CmdOpen, 4033, "打开文件", QStyle::SP_DialogOpenButton, &CAttachmentDlg::OnOpen},
        {CmdSaveAs, 4030, "另存为", QStyle::SP_DialogSaveButton, &CAttachmentDlg::OnSaveAs},
        {CmdDeleteSelected, 4031, "删除选中文件", QStyle::SP_TrashIcon, &CAttachmentDlg::OnDeleteSelected},
        {CmdDeleteAll, 4032, "删除所有文件", QStyle::SP_DialogDiscardButton, &CAttachmentDlg::OnDeleteAll},
    };
    for (const auto& b : buttons) {
        if (!b.command) {
            m_toolBar->addSeparator();
            continue;
        }
        // The button text is the language text of textId, and the action is tagged with that id
        // through CLocalizer.
        QAction* action = m_toolBar->addAction(style()->standardIcon(b.icon), m_context.Text(b.textId));
        CLocalizer::Tag(action, b.textId);
        // The command kept as data is what Action() looks for.
        action->setData(b.command);
        // Tooltips keep at most 80 characters.
        action->setToolTip(QString::fromUtf8(b.tip).left(80));
        connect(action, &QAction::triggered, this, b.slot);
    }
}

QAction* CAttachmentDlg::Action(int command) const
{
    // A separator carries no data, whose toInt() is 0, so it never matches a command.
    for (QAction* action : m_toolBar->actions())
        if (action->data().toInt() == command) return action;
    return nullptr;
}

int CAttachmentDlg::RowCount() const
{
    return m_grid->RowCount();
}

void CAttachmentDlg::LoadList()
{
    // Rows under a new defect's id are not its own (another defect may have
    // taken the id): its list is the files waiting for it.
    const QString sql = m_transfers->IsHolding() ? QStringLiteral("select FILE_NAME,FILE_SIZE,FILE_TIME,UPLOAD_USER from "
                                                   "t_bug_attach where 1=0")
                                  : QStringLiteral("select FILE_NAME,FILE_SIZE,FILE_TIME,UPLOAD_USER from "
                                                   "t_bug_attach where BG_BUG_ID=%1 ")
                                        .arg(m_context.m_currentBugId);
    m_grid->RunQueryTyped(sql, {240, 80, 100, 100}, {2, 4, 2, 2});
    if (m_transfers->IsHolding()) ShowWaiting();
    LookupLists::RenameGridColumns(m_context.m_columns, *m_grid);
    m_grid->viewport()->update();
    UpdateButtons();
}

void CAttachmentDlg::ShowWaiting()
{
    // The cells follow the grid's own field order, which the select set, plus its row-number
    // column.
    const QStringList fields = m_grid->Model()->FieldNames();
    QVector<CResultGridModel::Row> rows;
    for (const CAttachmentTransfers::SentFile& file : m_transfers->Waiting()) {
        // The size as a stored row would show it.
        const double kilobytes = QString::asprintf("%f", static_cast<double>(file.bytes) / 1024.0).toDouble();
        CResultGridModel::Row row;
        for (const QString& field : fields) {
            if (field.compare(QLatin1String("FILE_NAME"), Qt::CaseInsensitive) == 0)
                row.cells << file.name;
            else if (field.compare(QLatin1String("FILE_SIZE"), Qt::CaseInsensitive) == 0)
                row.cells << QString::number(kilobytes);
            else if (field.compare(QLatin1String("FILE_TIME"), Qt::CaseInsensitive) == 0)
                row.cells << file.time;
            else if (field.compare(QLatin1String("UPLOAD_USER"), Qt::CaseInsensitive) == 0)
                row.cells << m_context.m_userName;
            else  // the row number
                row.cells << QString::number(rows.size() + 1);
        }
        rows << std::move(row);
    }
    m_grid->Model()->AppendRows(std::move(rows));
}

void CAttachmentDlg::UpdateButtons()
{
    const bool idle = !IsBusy();
    const bool selected = m_grid->CurrentRow() >= 0;
    if (QAction* a = Action(CmdUpload)) a->setEnabled(idle);
    // Capture needs a handler from outside the page, because OnCapture runs none of its own.
    if (QAction* a = Action(CmdCapture)) a->setEnabled(idle && IsHandledOutside(CmdCapture));
    // System information reads no transfer state, so it stays enabled.
    if (QAction* a = Action(CmdSysInfo)) a->setEnabled(true);
    if (QAction* a = Action(CmdClipboard)) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // The clipboard button needs an image on the clipboard, and the timer rechecks this.
        a->setEnabled(idle && data && data->hasImage());
    }
    // Open, Save as and Delete selected need a current row; Delete all below needs at least one
    // row.
    for (int command : {CmdOpen, CmdSaveAs, CmdDeleteSelected})
        if (QAction* a = Action(command)) a->setEnabled(idle && selected);
    if (QAction* a = Action(CmdDeleteAll)) a->setEnabled(idle && RowCount() > 0);
}

bool CAttachmentDlg::IsListed(const QString& name, Qt::CaseSensitivity cs) const
{
    // Without a FILE_NAME column, no name counts as listed.
    const int column = m_grid->FieldColumn(QStringLiteral("FILE_NAME"));
    for (int row = 0; column >= 0 && row < RowCount(); ++row)
        if (m_grid->Model()->index(row, column).data().toString().compare(name, cs) == 0) return true;
    return false;
}

int CAttachmentDlg::CheckSameName(const QString& name)
{
    // Case is ignored, as in AttachmentRows::CountNaming; 1 lets the upload go on, and 0 stops it
    // after the message.
    if (!IsListed(name, Qt::CaseInsensitive)) return 1;
    m_context.ShowMessage(QStringLiteral("Exist The Same File"));
    return 0;
}

std::string CAttachmentDlg::RemotePath(int bugId, const QString& name) const
{
    // The site path comes from the context's attachment path, the defect id and the name; an empty
    // result means the name leads nowhere.
    return AttachmentRemotePath(m_context.m_attachPath.toStdString(), bugId, name.toStdString());
}

QString CAttachmentDlg::GetSelectedRemotePath(QString& name) const
{
    name = m_grid->SelectedValue(QStringLiteral("FILE_NAME"));
    // No current row or no name gives an empty name, which every caller takes as nothing to do.
    if (m_grid->CurrentRow() < 0 || name.isEmpty()) {
        name.clear();
        return QString();
    }
    // A held file is still local: its path is the temporary copy of the waiting file, or empty
    // when no waiting file has that name.
    if (m_transfers->IsHolding()) {
        for (const CAttachmentTransfers::SentFile& file : m_transfers->Waiting())
            if (file.name == name) return QString::fromStdString(file.tempPath);
        return QString();
    }
    return QString::fromStdString(RemotePath(m_context.m_currentBugId, name));
}

int CAttachmentDlg::Connect()
{
    // 1 when the transfers report a connection after trying, 0 otherwise.
    m_transfers->Connect();
    return m_transfers->IsConnected() ? 1 : 0;
}

void CAttachmentDlg::OnUpload()
{
    if (SayBusy()) return;
    const QString path = QFileDialog::getOpenFileName(this, m_context.Text(4026), QString(),
                                                      QString::fromUtf8(kFileFilter));
    if (path.isEmpty()) return;
    UploadFile(path);
}

bool CAttachmentDlg::UploadFile(const QString& localPath, const QString& asName)
{
    // The name is the given one or the file's own, reduced by PlainFileName; an empty result means
    // there is no usable name.
    const QString name = QString::fromStdString(
        PlainFileName((asName.isEmpty() ? QFileInfo(localPath).fileName() : asName).toStdString()));
    if (name.isEmpty()) {
        m_context.ShowMessage(m_context.Text(MsgBadFileName));
        return false;
    }
    return Upload(localPath, name, false);
}

bool CAttachmentDlg::AttachScreenshot(const QString& jpegPath, const QString& name)
{
    if (jpegPath.isEmpty() || name.isEmpty()) return false;
    // A screenshot name is checked rather than reduced, so a name that is not plain is refused.
    if (!IsPlainFileName(name.toStdString())) {
        m_context.ShowMessage(m_context.Text(MsgBadFileName));
        return false;
    }
    return Upload(jpegPath, name, true);
}

bool CAttachmentDlg::Upload(const QString& localPath, const QString& name, bool screenshot)
{
    // Busy is checked first, then a name the list already holds; true means the upload started,
    // not that it is stored.
    if (SayBusy()) return false;
    if (!CheckSameName(name)) return false;
    m_transfers->Upload(localPath, name, m_context.m_currentBugId, screenshot);
    UpdateButtons();
    return true;
}

void CAttachmentDlg::PlaceUploads(int bugId)
{
    m_transfers->PlaceUploads(bugId);
    UpdateButtons();
}

bool CAttachmentDlg::IsHandledOutside(int command) const
{
    // Without handlers, no command counts as handled outside.
    return m_commands && m_commands->Has(command);
}

void CAttachmentDlg::OnCapture()
{
    // The button and Ctrl+1 alike; nothing while a transfer runs.
    if (IsBusy() || !m_commands) return;
    // The capture itself belongs to the handler registered for CmdCapture, which is given this
    // page.
    m_commands->Run(CmdCapture, *this);
}

void CAttachmentDlg::OnSysInfo()
{
    m_context.ShowMessage(CSysInfo().Text());
}

void CAttachmentDlg::OnClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (IsBusy() || !data || !data->hasImage()) return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return;
    // The name is stamped to the second: clipboard_, then date and time, then .png.
    const QString name = QStringLiteral("clipboard_%1.png").arg(QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss"));
    QDir().mkpath(m_context.TempDir());
    // The temporary file is prefixed with the defect id, so pastes into two defects within one
    // second do not share a path.
    const QString path = m_context.TempDir() + '/' + QString::number(m_context.m_currentBugId) + '_' + name;
    // An image that cannot be written as PNG uploads nothing.
    if (!image.save(path, "PNG")) return;
    // A refused upload removes the file at once; a started one removes it when the next transfer
    // finishes, and since no transfer starts while one runs, that is this upload.
    if (!UploadFile(path, name)) QFile::remove(path);
    else
        connect(this, &CAttachmentDlg::TransferFinished, this, [path] { QFile::remove(path); },
                Qt::SingleShotConnection);
}

void CAttachmentDlg::OnOpen()
{
    QString name;
    const QString remote = GetSelectedRemotePath(name);
    if (name.isEmpty()) return;
    // The local copy is named by the plain form of the stored name; a name with no plain form is
    // refused as a bad file name.
    const QString plain = QString::fromStdString(PlainFileName(name.toStdString()));
    if (remote.isEmpty() || plain.isEmpty()) {
        m_context.ShowMessage(m_context.Text(MsgBadFileName));
        return;
    }
    if (SayBusy()) return;
    QDir().mkpath(m_context.TempDir());
    const QString local = m_context.TempDir() + '/' + plain;
    // The file opens only once the fetch reports no error; otherwise the error is shown.
    m_transfers->Fetch(remote.toStdString(), local, [this, local](const QString& error) {
        if (!error.isEmpty()) {
            m_context.ShowMessage(error);
            return;
        }
        if (m_openFile) m_openFile(local);
        m_grid->doItemsLayout();
    });
    UpdateButtons();
}

void CAttachmentDlg::OnSaveAs()
{
    QString name;
    GetSelectedRemotePath(name);
    if (name.isEmpty()) return;
    // The dialog proposes the stored name.
    const QString path = QFileDialog::getSaveFileName(this, m_context.Text(4030), name, QString::fromUtf8(kFileFilter));
    if (path.isEmpty()) return;
    SaveSelectedAs(path);
}

bool CAttachmentDlg::SaveSelectedAs(const QString& localPath)
{
    QString name;
    const QString remote = GetSelectedRemotePath(name);
    if (name.isEmpty()) return false;
    if (remote.isEmpty()) {
        m_context.ShowMessage(m_context.Text(MsgBadFileName));
        return false;
    }
    if (SayBusy()) return false;
    // True below means the fetch started; a failure shows later, from the callback.
    m_transfers->Fetch(remote.toStdString(), localPath, [this](const QString& error) {
        if (!error.isEmpty()) m_context.ShowMessage(error);
    });
    UpdateButtons();
    return true;
}

void CAttachmentDlg::OnDeleteSelected()
{
    QString name;
    GetSelectedRemotePath(name);
    if (name.isEmpty()) return;
    if (SayBusy()) return;
    if (!m_context.AskYesNo(m_context.Text(MsgQuestion))) return;
    // A held file has no row yet, so dropping it from the waiting files is the whole delete.
    if (m_transfers->IsHolding()) {
        m_transfers->DropWaiting({name});
        UpdateButtons();
        return;
    }
    const int bugId = m_context.m_currentBugId;
    // The row goes first: a row that stays keeps its file, and a file that
    // stays is at worst an orphan on the FTP site.
    if (!AttachmentRows::Delete(m_context, bugId, name)) return;
    LoadList();
    // The flag follows the reloaded list, which shows every project's rows of the defect, not only
    // the current project's.
    AttachmentRows::SetFlag(m_context, bugId, RowCount() > 0 ? 1 : 0);
    // Only names no longer listed lose their site file.
    m_transfers->Remove(DeletedFiles(bugId, {name}));
    UpdateButtons();
}

void CAttachmentDlg::OnDeleteAll()
{
    if (RowCount() == 0) return;
    if (SayBusy()) return;
    if (!m_context.AskYesNo(m_context.Text(MsgQuestion))) return;
    const int column = m_grid->FieldColumn(QStringLiteral("FILE_NAME"));
    // Names are read from the grid as shown, before any row is deleted.
    QStringList names;
    for (int row = 0; column >= 0 && row < RowCount(); ++row)
        names << m_grid->Model()->index(row, column).data().toString();
    if (m_transfers->IsHolding()) {
        m_transfers->DropWaiting(names);
        UpdateButtons();
        return;
    }
    const int bugId = m_context.m_currentBugId;
    // The first row that cannot be deleted ends the whole action; the files
    // of the rows deleted before it go.
    QStringList deleted;
    for (const QString& name : names) {
        if (!AttachmentRows::Delete(m_context, bugId, name)) break;
        deleted << name;
    }
    LoadList();
    // By the rows left: another project's row is not deleted here.
    if (deleted.size() == names.size()) AttachmentRows::SetFlag(m_context, bugId, RowCount() > 0 ? 1 : 0);
    // Files of the deleted rows are removed even when the loop stopped early.
    m_transfers->Remove(DeletedFiles(bugId, deleted));
    UpdateButtons();
}

std::vector<CAttachmentTransfers::SiteFile> CAttachmentDlg::DeletedFiles(int bugId, const QStringList& names) const
{
    std::vector<CAttachmentTransfers::SiteFile> files;
    for (const QString& name : names) {
        // A row still listed (another project's, which the delete leaves)
        // keeps its file; a name that leads nowhere has no file.
        if (IsListed(name, Qt::CaseSensitive)) continue;
        const std::string path = RemotePath(bugId, name);
        // Each site file is passed to Remove with its name and path.
        if (!path.empty()) files.emplace_back(name, path);
    }
    return files;
}

void CAttachmentDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is done by hand: the toolbar across the top at a fixed height, the grid below it,
    // with a height that never goes negative.
    m_toolBar->setGeometry(0, 0, width(), kToolBarHeight);
    m_grid->setGeometry(0, kToolBarHeight, width(), qMax(0, height() - kToolBarHeight));
}

QSize CAttachmentDlg::minimumSizeHint() const
{
    // Wide enough for the toolbar's buttons, and tall enough for the toolbar plus the grid's own
    // minimum.
    return QSize(m_toolBar->sizeHint().width(), kToolBarHeight + m_grid->minimumSizeHint().height());
}

void CAttachmentDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape stay in the page: they do not close the editor.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}
