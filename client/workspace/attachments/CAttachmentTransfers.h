// CAttachmentTransfers: what the attachments page (and the defect list's
// Delete) does on the FTP site.
// Every FTP command runs on a worker thread with a session of its own, one
// piece of work at a time, so a site that stops answering never holds a
// window; the GUI thread writes the rows, says what failed and starts the
// next piece. An upload travels under a temporary name and takes its own
// only when whole and when no row of the defect names the file; then its
// row is written. A new defect's uploads wait under their temporary names
// until PlaceUploads. When the page goes (Release) a download ends, and
// whatever else runs goes on without it: the object deletes itself once
// idle, and the context's end stops it. Before that end the program waits
// for the uploads under way or gives them up, removing their part files.
#pragma once

#include "CFtpSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAppContext;
class QThread;

class CAttachmentTransfers : public QObject {
    Q_OBJECT
public:
    // A whole file on the FTP site under its temporary name.
    struct SentFile {
        QString name;
        std::string tempPath;
        long long bytes = 0;
        QString time;
    };
    // A file of the site to remove: its attachment name and remote path.
    using SiteFile = std::pair<QString, std::string>;

    // holding: the page of a new defect, whose id may still change when it
    // is stored: its uploads wait until PlaceUploads.
    CAttachmentTransfers(CAppContext& context, bool holding);
    // Ends the running work (the context goes): nothing more is done.
    ~CAttachmentTransfers() override;

    bool IsBusy() const;
    bool IsConnected() const { return m_connected; }
    bool IsHolding() const { return m_holding; }
    const std::vector<SentFile>& Waiting() const { return m_waiting; }

    // Opens the session unless it is open or work runs; a site that cannot
    // be reached is said, in the session's words, once the worker knows.
    void Connect();
    // A local file onto the FTP site under a temporary name, then given the
    // name of bugId's attachment and recorded (holding: kept waiting);
    // deleteLocal: the local file goes once it is on the site.
    void Upload(const QString& localPath, const QString& name, int bugId, bool deleteLocal);
    // A remote file into a local path; then done with the error ("" when
    // fetched), unless the page went meanwhile.
    void Fetch(const std::string& remotePath, const QString& localPath,
               std::function<void(const QString& error)> done);
    // Removes files whose rows are gone; every file that stays is named,
    // under heading (by default: the attachment was removed from the
    // defect, but not its file).
    void Remove(const std::vector<SiteFile>& files, const QString& heading = QString());
    // The same without a page: the work goes on in the background, ending
    // no later than the context.
    static void RemoveFiles(CAppContext& context, const std::vector<SiteFile>& files, const QString& heading);
    // Drops waiting files by name and removes them from the site.
    void DropWaiting(const QStringList& names);
    // The new defect is stored under bugId: the waiting files (and an upload
    // still running) take their names under it and get their rows, then
    // BG_ATTACHMENT is set; what could not be placed is said, naming it.
    // Placed follows, also when nothing waits.
    void PlaceUploads(int bugId);
    // The page goes.
    void Release();

    // The end of the program, over the work of the pages gone (a page still
    // open is its editor's). The names of the uploads under way that are to
    // be recorded.
    static QStringList UploadsUnderWay(CAppContext& context);
    // Gives every upload under way up: its work ends, its name is logged and
    // its part file removed from the site, which is waited for at most
    // waitMs.
    static void GiveUpUploads(CAppContext& context, int waitMs);
    // The uploads under way end and are recorded within waitMs; the rest is
    // given up.
    static void FinishUploads(CAppContext& context, int waitMs);
    // How long the end of a signal waits for the uploads under way, then for
    // the removal of the part files of those given up.
    static constexpr int kEndUploadsMs = 30000;
    static constexpr int kEndRemovalMs = 5000;

signals:
    // Rows or waiting files changed.
    void ListChanged();
    // A piece of work and everything it started have ended.
    void Finished(int result);
    // PlaceUploads has ended.
    void Placed();

private:
    // What a piece of work came to: result below 0 is a failure with the
    // error and the code of the site's last answer (0: none came). A piece
    // may set them itself; otherwise they are the session's.
    struct Outcome {
        int result = 0;
        QString error;
        int replyCode = -1;
        bool connected = false;
    };
    using Work = std::function<int(CFtpSession& session, Outcome& outcome)>;
    using Done = std::function<void(const Outcome& outcome)>;
    struct Piece {
        Work work;
        Done done;
        bool endsWithPage = false;  // dropped when the page goes (a download)
    };
    // Queues work for the worker thread, which opens the session first when
    // needed; done runs on the GUI thread.
    void Run(Work work, Done done, bool endsWithPage = false);
    void StartNext();
    // A piece runs or waits.
    bool Running() const;
    // On the GUI thread, once the worker ended its piece.
    void PieceEnded();
    // Nothing runs any more: what waited starts, else the work has ended.
    void Settle(int result);
    // What waits for the work running to end: placing the files, removing
    // those of a page gone, its session's QUIT. false when nothing runs.
    bool StartPending();
    // Gives a sent file its name under bugId and its row; then is told why
    // it was not placed ("" when it was) and, when the site did not answer,
    // the error it came to.
    void Place(int bugId, const SentFile& file,
               std::function<void(const QString& why, const QString& siteError)> then);
    void PlaceFrom(size_t index);
    void EndPlacing();
    // Removes a sent file the site keeps under the path; failures are logged.
    void RemoveSent(const std::string& path);
    void SetWaitCursor(bool on);
    // An upload has ended: placed, failed, or waiting for its new defect.
    void UploadEnded(const std::string& tempPath);
    // Ends the work under way and removes the part files of the uploads.
    void GiveUp();
    static QList<CAttachmentTransfers*> PagesGone(CAppContext& context);

    CAppContext& m_context;
    // Used by the worker thread only while a piece runs.
    CFtpSession m_session;
    QThread* m_worker = nullptr;
    std::deque<Piece> m_pieces;
    Piece m_running;
    // Written by the worker, read once it was waited for.
    Outcome m_outcome;
    std::atomic<bool> m_aborted{false};
    bool m_connected = false;
    bool m_holding = false;
    std::vector<SentFile> m_waiting;
    // Uploads started and not yet ended, by their part files.
    std::vector<SentFile> m_uploading;
    // The running piece was given up: its done is not run.
    bool m_dropRunning = false;
    // Part files of given-up uploads still being removed.
    int m_removingParts = 0;
    // A new defect's id, 0 until PlaceUploads.
    int m_placeId = 0;
    bool m_placePending = false;
    // The files being placed, what stopped some, and the error of a site
    // that stopped answering.
    bool m_placing = false;
    std::vector<SentFile> m_placed;
    QStringList m_problems;
    bool m_anyPlaced = false;
    QString m_siteError;
    bool m_released = false;
    bool m_waitCursor = false;
    // Steps on the GUI thread running (one may run the events in a message
    // box).
    int m_doneDepth = 0;
};
