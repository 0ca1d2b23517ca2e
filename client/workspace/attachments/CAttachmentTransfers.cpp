#include "CAttachmentTransfers.h"

#include "AttachmentNames.h"
#include "AttachmentRows.h"
#include "CAppContext.h"
#include "Helpers.h"
#include "LogWriter.h"
#include "QtText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

constexpr int MsgNoWorker = 4909;
constexpr int MsgFileNotRemoved = 4912;
constexpr int MsgNotAttached = 4914;
constexpr int MsgNameTaken = 4915;
constexpr int MsgRefused = 4916;

// The site refused the command, as opposed to not answering it.
bool Refused(int replyCode)
{
    return replyCode >= 400;
}

// Runs the events (no user's) until done, at most ms; whether it was done.
// Not an event loop: the end of the program runs it after the last loop
// was told to quit.
template <typename Done>
bool WaitUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (clock.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

}  // namespace

CAttachmentTransfers::CAttachmentTransfers(CAppContext& context, bool holding)
    : m_context(context), m_holding(holding)
{
}

CAttachmentTransfers::~CAttachmentTransfers()
{
    // Nothing waits for a site that does not answer, not even its QUIT.
    m_session.Abort();
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    SetWaitCursor(false);
}

bool CAttachmentTransfers::Running() const
{
    return m_worker || !m_pieces.empty();
}

bool CAttachmentTransfers::IsBusy() const
{
    return Running() || m_placing || m_placePending;
}

void CAttachmentTransfers::Run(Work work, Done done, bool endsWithPage)
{
    m_pieces.push_back(Piece{std::move(work), std::move(done), endsWithPage});
    StartNext();
}

void CAttachmentTransfers::StartNext()
{
    if (m_worker || m_pieces.empty()) return;
    m_running = std::move(m_pieces.front());
    m_pieces.pop_front();
    // An aborted piece left its connection in no known state (and its QUIT
    // is not waited for).
    if (m_aborted) {
        m_session.Close();
        m_connected = false;
    }
    m_aborted = false;
    const std::string host = m_context.m_settings.GetValue("server", "common").StdString();
    const std::string user = m_context.m_ftpUser.toStdString();
    const std::string password = m_context.m_ftpPass.toStdString();
    const int port = m_context.m_ftpPort;
    const Work work = m_running.work;
    // The worker touches nothing but the session and the outcome, which the
    // GUI thread leaves alone while a piece runs.
    m_worker = QThread::create([this, host, user, password, port, work] {
        Outcome outcome;
        int result = 0;
        if (!m_session.IsConnected()) result = m_session.Open(host.c_str(), port, user.c_str(), password.c_str());
        if (result >= 0) result = work(m_session, outcome);
        outcome.result = result;
        if (result < 0 && outcome.error.isEmpty()) outcome.error = QString::fromUtf8(m_session.GetErrorText());
        if (outcome.replyCode < 0) outcome.replyCode = m_session.LastReplyCode();
        outcome.connected = m_session.IsConnected();
        m_outcome = outcome;
        QMetaObject::invokeMethod(this, [this] { PieceEnded(); }, Qt::QueuedConnection);
    });
    m_worker->start();
    // A thread the system cannot give (no process ids or memory left) never
    // runs: the piece ends at once with a failure that says so.
    if (!m_worker->isRunning() && !m_worker->isFinished()) {
        LogMessage("the FTP worker thread could not start\n");
        m_outcome = Outcome{-1, m_context.Text(MsgNoWorker), 0, m_session.IsConnected()};
        QMetaObject::invokeMethod(this, [this] { PieceEnded(); }, Qt::QueuedConnection);
    }
}

void CAttachmentTransfers::PieceEnded()
{
    if (!m_worker) return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_connected = m_outcome.connected;
    const Piece piece = std::move(m_running);
    m_running = Piece();
    const Outcome outcome = m_outcome;
    const bool dropped = m_dropRunning;
    m_dropRunning = false;
    if (piece.done && !dropped && !(piece.endsWithPage && m_released)) {
        ++m_doneDepth;
        piece.done(outcome);
        --m_doneDepth;
    }
    if (m_worker) return;
    StartNext();
    Settle(outcome.result);
}

void CAttachmentTransfers::Settle(int result)
{
    // A message box of a done runs the events: a piece that ends meanwhile
    // leaves the rest to the done's own end.
    if (m_doneDepth > 0 || Running() || StartPending()) return;
    SetWaitCursor(false);
    emit Finished(result);
    if (m_released) deleteLater();
}

bool CAttachmentTransfers::StartPending()
{
    if (m_placePending) {
        m_placePending = false;
        m_holding = false;
        m_placing = true;
        m_placed = std::move(m_waiting);
        m_waiting.clear();
        m_problems.clear();
        m_anyPlaced = false;
        m_siteError.clear();
        // It may say what failed at once, in a message box.
        ++m_doneDepth;
        PlaceFrom(0);
        --m_doneDepth;
        return Running();
    }
    if (m_released && m_holding && !m_waiting.empty()) {
        // A new defect that was never stored leaves no file behind.
        std::vector<SiteFile> files;
        for (const SentFile& file : m_waiting) files.emplace_back(file.name, file.tempPath);
        m_waiting.clear();
        Remove(files);
        return Running();
    }
    if (m_released && m_connected) {
        m_connected = false;
        // An aborted session's QUIT is not waited for; another one's waits
        // on the worker, not on the GUI thread.
        if (m_aborted) {
            m_session.Close();
            return false;
        }
        Run(
            [](CFtpSession& session, Outcome&) {
                session.Close();
                return 0;
            },
            nullptr);
        return true;
    }
    return false;
}

void CAttachmentTransfers::SetWaitCursor(bool on)
{
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CAttachmentTransfers::Connect()
{
    if (m_connected || IsBusy()) return;
    // The worker opens the session before any piece. An action queues no
    // piece behind this one (it finds the page busy), and says its own
    // failure to connect itself, so each failure is said once.
    Run([](CFtpSession&, Outcome&) { return 0; },
        [this](const Outcome& outcome) {
            if (outcome.result < 0) m_context.ShowMessage(outcome.error);
        });
}

void CAttachmentTransfers::Upload(const QString& localPath, const QString& name, int bugId, bool deleteLocal)
{
    const std::string local = QFile::encodeName(localPath).toStdString();
    const std::string folder = m_context.m_attachPath.toStdString();
    // Sent under a name no row can hold: a file cut short (the client
    // killed, the site full) is never taken for an attachment, and no file a
    // row names is touched until this one is whole.
    const std::string tempName = AttachmentTempName();
    const SentFile sent{name, AttachFolderFile(folder, tempName), QFileInfo(localPath).size(), ToQt(NowText())};
    // How far a failed upload came: 0 the site not reached, 1 the transfer
    // failed, 2 the site refused the file.
    auto failed = std::make_shared<int>(0);
    m_uploading.push_back(sent);
    SetWaitCursor(true);
    Run(
        [local, folder, tempName, failed](CFtpSession& session, Outcome&) {
            const int result = session.PutFile(local.c_str(), folder.c_str(), tempName.c_str());
            *failed = result >= 0 ? 0 : Refused(session.LastReplyCode()) ? 2 : 1;
            return result;
        },
        [this, bugId, sent, localPath, deleteLocal, failed](const Outcome& outcome) {
            // An upload ends once what it came to was said.
            if (outcome.result < 0) {
                // A failed transfer names its file; the site's refusal says so.
                const int text = *failed == 2 ? MsgRefused : MsgNotAttached;
                m_context.ShowMessage(*failed ? m_context.Text(text).arg(sent.name) + '\n' + outcome.error
                                              : outcome.error);
                UploadEnded(sent.tempPath);
                return;
            }
            if (deleteLocal) QFile::remove(localPath);
            if (m_holding) {
                UploadEnded(sent.tempPath);
                m_waiting.push_back(sent);
                emit ListChanged();
                return;
            }
            Place(bugId, sent, [this, bugId, sent](const QString& why, const QString&) {
                if (!why.isEmpty()) m_context.ShowMessage(why);
                emit ListChanged();
                if (why.isEmpty()) AttachmentRows::SetFlag(m_context, bugId, 1);
                UploadEnded(sent.tempPath);
            });
        });
}

void CAttachmentTransfers::Place(int bugId, const SentFile& file,
                                 std::function<void(const QString& why, const QString& siteError)> then)
{
    const QString notAttached = m_context.Text(MsgNotAttached).arg(file.name) + '\n';
    QString error;
    // Another user's row of that name keeps its file.
    const int naming = AttachmentRows::CountNaming(m_context, bugId, file.name, error);
    if (naming != 0) {
        RemoveSent(file.tempPath);
        then(notAttached + (naming < 0 ? error : m_context.Text(MsgNameTaken).arg(bugId)), QString());
        return;
    }
    const std::string temp = file.tempPath;
    const std::string path = AttachmentRemotePath(m_context.m_attachPath.toStdString(), bugId, file.name.toStdString());
    Run(
        // A file already there that no row names may be another user's,
        // placed a moment ago with its row on the way: a site that refuses
        // to rename onto it keeps it, and its refusal stands.
        [temp, path](CFtpSession& session, Outcome&) { return session.Rename(temp.c_str(), path.c_str()); },
        [this, bugId, file, path, notAttached, then](const Outcome& outcome) {
            if (outcome.result < 0) {
                // A site that did not answer cannot remove the file either.
                const bool answered = outcome.replyCode > 0;
                if (answered) RemoveSent(file.tempPath);
                const QString head =
                    Refused(outcome.replyCode) ? m_context.Text(MsgRefused).arg(file.name) + '\n' : notAttached;
                then(head + outcome.error, answered ? QString() : outcome.error);
                return;
            }
            QString error;
            const AttachmentRows::Written written =
                AttachmentRows::Insert(m_context, {bugId, file.name, file.time, file.bytes}, error);
            if (written == AttachmentRows::Written::Yes) {
                then(QString(), QString());
                return;
            }
            // A row that may be stored keeps its file: at worst that is a
            // file no row names, which a later upload of its name replaces.
            if (written == AttachmentRows::Written::No) RemoveSent(path);
            then(notAttached + error, QString());
        });
}

void CAttachmentTransfers::RemoveSent(const std::string& path)
{
    Run([path](CFtpSession& session, Outcome&) { return session.Delete(path.c_str()); },
        [path](const Outcome& outcome) {
            if (outcome.result < 0)
                LogMessage("delete file error:%s: %s\n", path.c_str(), outcome.error.toUtf8().constData());
        });
}

void CAttachmentTransfers::PlaceUploads(int bugId)
{
    m_placeId = bugId;
    m_placePending = true;
    SetWaitCursor(true);
    // An upload still running joins the waiting files first.
    Settle(0);
}

void CAttachmentTransfers::PlaceFrom(size_t index)
{
    // A site that does not answer is not waited for again per file.
    for (; index < m_placed.size() && !m_siteError.isEmpty(); ++index)
        m_problems << m_context.Text(MsgNotAttached).arg(m_placed[index].name) + '\n' + m_siteError;
    if (index >= m_placed.size()) {
        EndPlacing();
        return;
    }
    Place(m_placeId, m_placed[index], [this, index](const QString& why, const QString& siteError) {
        if (why.isEmpty())
            m_anyPlaced = true;
        else
            m_problems << why;
        m_siteError = siteError;
        PlaceFrom(index + 1);
    });
}

void CAttachmentTransfers::EndPlacing()
{
    m_placing = false;
    m_placed.clear();
    emit ListChanged();
    // By the rows the server holds.
    if (m_anyPlaced) AttachmentRows::SetFlag(m_context, m_placeId, -1);
    if (!m_problems.isEmpty()) m_context.ShowMessage(m_problems.join('\n'));
    m_problems.clear();
    emit Placed();
}

void CAttachmentTransfers::Fetch(const std::string& remotePath, const QString& localPath,
                                 std::function<void(const QString& error)> done)
{
    const std::string local = QFile::encodeName(localPath).toStdString();
    SetWaitCursor(true);
    Run([remotePath, local](CFtpSession& session,
                            Outcome&) { return session.GetFile(remotePath.c_str(), local.c_str()); },
        [done](const Outcome& outcome) { done(outcome.result < 0 ? outcome.error : QString()); }, true);
}

void CAttachmentTransfers::RemoveFiles(CAppContext& context, const std::vector<SiteFile>& files,
                                       const QString& heading)
{
    if (files.empty()) return;
    auto* transfers = new CAttachmentTransfers(context, false);
    transfers->m_released = true;
    transfers->Remove(files, heading);
    transfers->Release();
}

void CAttachmentTransfers::Remove(const std::vector<SiteFile>& files, const QString& heading)
{
    if (files.empty()) return;
    if (!m_released) SetWaitCursor(true);
    auto kept = std::make_shared<QStringList>();
    Run(
        [files, kept](CFtpSession& session, Outcome&) {
            QString silent;
            for (const auto& [name, path] : files) {
                // A site that does not answer is not waited for again per file.
                if (!silent.isEmpty()) {
                    *kept << name + QStringLiteral(": ") + silent;
                    continue;
                }
                if (session.Delete(path.c_str()) >= 0) continue;
                const QString why = QString::fromUtf8(session.GetErrorText());
                LogMessage("delete file error:%s: %s\n", path.c_str(), session.GetErrorText());
                if (!Refused(session.LastReplyCode()))
                    silent = why;
                else if (session.Exists(path.c_str()) == 0)
                    continue;  // a file that is not there has nothing to remove
                *kept << name + QStringLiteral(": ") + why;
            }
            return 0;
        },
        [this, files, kept, heading](const Outcome& outcome) {
            // The site not reached: every file stays.
            if (outcome.result < 0)
                for (const auto& file : files) *kept << file.first + QStringLiteral(": ") + outcome.error;
            if (!kept->isEmpty())
                m_context.ShowMessage((heading.isEmpty() ? m_context.Text(MsgFileNotRemoved) : heading) + '\n' +
                                      kept->join('\n'));
        });
}

void CAttachmentTransfers::DropWaiting(const QStringList& names)
{
    std::vector<SiteFile> files;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (!names.contains(it->name)) {
            ++it;
            continue;
        }
        files.emplace_back(it->name, it->tempPath);
        it = m_waiting.erase(it);
    }
    emit ListChanged();
    Remove(files);
}

void CAttachmentTransfers::Release()
{
    m_released = true;
    SetWaitCursor(false);
    // A download is not waited for; its result is dropped.
    if (m_worker && m_running.endsWithPage) {
        m_aborted = true;
        m_session.Abort();
    }
    if (m_doneDepth == 0 && !IsBusy() && !StartPending()) {
        delete this;
        return;
    }
    // What goes on ends no later than the context.
    setParent(&m_context.m_background);
}

void CAttachmentTransfers::UploadEnded(const std::string& tempPath)
{
    for (auto it = m_uploading.begin(); it != m_uploading.end(); ++it)
        if (it->tempPath == tempPath) {
            m_uploading.erase(it);
            return;
        }
}

void CAttachmentTransfers::GiveUp()
{
    std::vector<SentFile> parts = std::move(m_uploading);
    m_uploading.clear();
    // A new defect's waiting files would go with their page anyway.
    if (m_released && m_holding) {
        parts.insert(parts.end(), m_waiting.begin(), m_waiting.end());
        m_waiting.clear();
    }
    if (parts.empty()) return;
    // What waits for these uploads (a rename, a row) is not done.
    m_pieces.clear();
    m_placePending = false;
    if (m_worker) {
        m_dropRunning = true;
        m_aborted = true;
        m_session.Abort();
    }
    for (const SentFile& file : parts) {
        LogMessage("upload given up: %s (part file %s)\n", file.name.toUtf8().constData(), file.tempPath.c_str());
        const std::string path = file.tempPath;
        ++m_removingParts;
        Run(
            [path](CFtpSession& session, Outcome& outcome) {
                if (session.Delete(path.c_str()) >= 0) return 0;
                outcome.error = QString::fromUtf8(session.GetErrorText());
                // An upload cut short may have left nothing.
                return session.Exists(path.c_str()) == 0 ? 0 : -1;
            },
            [this, path](const Outcome& outcome) {
                --m_removingParts;
                if (outcome.result < 0)
                    LogMessage("part file kept: %s: %s\n", path.c_str(), outcome.error.toUtf8().constData());
                else
                    LogMessage("part file removed: %s\n", path.c_str());
            });
    }
}

QList<CAttachmentTransfers*> CAttachmentTransfers::PagesGone(CAppContext& context)
{
    return context.m_background.findChildren<CAttachmentTransfers*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList CAttachmentTransfers::UploadsUnderWay(CAppContext& context)
{
    QStringList names;
    for (const CAttachmentTransfers* transfers : PagesGone(context))
        if (!transfers->m_holding)
            for (const SentFile& file : transfers->m_uploading) names << file.name;
    return names;
}

void CAttachmentTransfers::GiveUpUploads(CAppContext& context, int waitMs)
{
    QList<QPointer<CAttachmentTransfers>> given;
    for (CAttachmentTransfers* transfers : PagesGone(context)) {
        transfers->GiveUp();
        given << transfers;
    }
    WaitUntil(
        [&given] {
            for (const QPointer<CAttachmentTransfers>& transfers : given)
                if (transfers && transfers->m_removingParts > 0) return false;
            return true;
        },
        waitMs);
}

void CAttachmentTransfers::FinishUploads(CAppContext& context, int waitMs)
{
    WaitUntil([&context] { return UploadsUnderWay(context).isEmpty(); }, waitMs);
    GiveUpUploads(context, kEndRemovalMs);
}
