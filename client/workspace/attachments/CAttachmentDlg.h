// CAttachmentDlg: the editor's attachments page. Lists the current defect's
// attachments (t_bug_attach), uploads files to the FTP site as
// "<attach path>/<id>_<name>", opens or saves them, deletes one or all, and
// shows a short description of the computer. What it does on the FTP site
// goes through its CAttachmentTransfers, whose commands run on a worker
// thread: no FTP command runs on the GUI thread, and work still running when
// the page goes ends without it.
#pragma once

#include "CAttachmentTransfers.h"
#include "CResultGrid.h"
#include "WorkspaceCommands.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CAppContext;
class CAttachmentDlg;
class QAction;
class CCaptureKey;
class QToolBar;

// The attachment grid: a selection change updates its page's buttons.
class CAttachListGrid : public CResultGrid {
    Q_OBJECT
public:
    CAttachListGrid(CAppContext& context, CAttachmentDlg& page, QWidget* parent);

protected:
    void OnSelChanged() override;

private:
    CAttachmentDlg& m_page;
};

class CAttachmentDlg : public QWidget {
    Q_OBJECT
public:
    // commands: the buttons whose work is done elsewhere (the screen
    // capture); null or without a handler such a button is disabled.
    // holdUploads: the page of a new defect, whose id may still change when
    // it is stored: its uploads wait on the FTP site under their temporary
    // names, listed but not recorded, until PlaceUploads; what still waits
    // when the page goes is removed.
    explicit CAttachmentDlg(CAppContext& context, QWidget* parent = nullptr,
                            const CCommandHandlers<CAttachmentDlg>* commands = nullptr, bool holdUploads = false);
    ~CAttachmentDlg() override;

    // Rows listed: the editor sets BG_ATTACHMENT by it.
    int RowCount() const;
    // Starts opening the FTP session unless it is open or busy with a
    // transfer, without waiting for the site; a site that cannot be reached
    // is said when the worker knows (also after the page has gone). 1 when
    // connected.
    int Connect();
    void LoadList();
    void UpdateButtons();
    // 1 when no listed file has this name (case ignored); else the message
    // "Exist The Same File" and 0.
    int CheckSameName(const QString& name);
    // A listed row has this file name.
    bool IsListed(const QString& name, Qt::CaseSensitivity cs) const;
    // The selected row's file name and its remote path; "" without a
    // selection (and a path of "" for a stored name that is not plain).
    QString GetSelectedRemotePath(QString& name) const;

    // What the commands do after their file dialogs (tests call these).
    // Upload of a local file under its plain name, or under asName.
    bool UploadFile(const QString& localPath, const QString& asName = QString());
    // A screen capture's JPEG attached under name: refused for a name the
    // list has (the JPEG stays); put on the FTP site and recorded with the
    // JPEG's size, then the JPEG is deleted, the list read again and
    // BG_ATTACHMENT set by its rows. false when nothing was started.
    bool AttachScreenshot(const QString& jpegPath, const QString& name);
    bool SaveSelectedAs(const QString& localPath);
    // The new defect is stored under bugId: the waiting files (and an upload
    // still running) take their names under it and get their rows; what
    // could not is said, naming it. UploadsPlaced follows, also at once when
    // nothing waits.
    void PlaceUploads(int bugId);

    bool IsBusy() const;
    CResultGrid* Grid() const { return m_grid; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The toolbar action of a command id (2045 ... 2054), null when none.
    QAction* Action(int command) const;
    // Opens a fetched file with the desktop's program for it (saying so
    // when there is none), unless replaced.
    std::function<void(const QString& path)> m_openFile;

public slots:
    void OnUpload();
    void OnCapture();
    void OnSysInfo();
    void OnClipboard();
    void OnOpen();
    void OnSaveAs();
    void OnDeleteSelected();
    void OnDeleteAll();

signals:
    // A transfer and what follows it on the GUI thread have ended.
    void TransferFinished(int result);
    // PlaceUploads has ended.
    void UploadsPlaced();

public:
    // As wide as the tool bar with every button shown: none hides behind
    // the bar's overflow button.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A transfer runs: said, and true.
    bool SayBusy();
    // Puts a local file on the FTP site and gives it this defect's
    // attachment name and row (or, holding, keeps it waiting); a
    // screenshot's file goes once it is on the site.
    bool Upload(const QString& localPath, const QString& name, bool screenshot);
    // The files waiting for a new defect's id, as rows of the list.
    void ShowWaiting();
    // The remote paths of attachment rows just deleted; a row still listed
    // (another project's) keeps its file.
    std::vector<CAttachmentTransfers::SiteFile> DeletedFiles(int bugId, const QStringList& names) const;
    void BuildToolBar();
    std::string RemotePath(int bugId, const QString& name) const;

    // A button of the composition's table has a handler there.
    bool IsHandledOutside(int command) const;

    CAppContext& m_context;
    const CCommandHandlers<CAttachmentDlg>* m_commands;
    CAttachListGrid* m_grid;
    QToolBar* m_toolBar;
    // Released, not deleted, when the page goes.
    CAttachmentTransfers* m_transfers;
    // Ctrl+1, on the page's window.
    QPointer<CCaptureKey> m_captureKey;
    QTimer m_timer;
};
