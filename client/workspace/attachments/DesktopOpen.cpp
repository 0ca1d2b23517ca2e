/*
 * Starts xdg-open on a path in a parentless QProcess that deletes itself when it ends, discarding
 * its standard output and keeping the tail of its standard error. A crashed or non-zero exit
 * passes the last non-empty line of that tail to failed. If xdg-open cannot start at all,
 * QDesktopServices gets the file instead, and failed gets an empty reason only when that also
 * fails. In every case failed runs only while receiver still exists.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <memory>

void OpenWithDesktop(const QString& path, QObject* receiver, std::function<void(const QString& why)> failed)
{
    // No parent: the program it starts may outlive the page.
    auto* opener = new QProcess;
    opener->setStandardOutputFile(QProcess::nullDevice());
    // A QPointer, so the lambdas can tell whether receiver was destroyed before the process ended.
    const QPointer<QObject> guard(receiver);
    // Only the end of what it says is kept: the program may say a lot.
    auto said = std::make_shared<QString>();
    QObject::connect(opener, &QProcess::readyReadStandardError, opener, [opener, said] {
        *said += QString::fromLocal8Bit(opener->readAllStandardError());
        // Trims to the last 4096 characters, so the final line survives however much came before
        // it.
        if (said->size() > 4096) *said = said->right(4096);
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, said, guard, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status == QProcess::NormalExit && code == 0) return;
                         // Empty lines are skipped, so a trailing newline does not leave an empty
                         // reason.
                         const QStringList lines = said->split('\n', Qt::SkipEmptyParts);
                         if (guard) failed(lines.isEmpty() ? QString() : lines.last().trimmed());
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, path, guard, failed](QProcess::ProcessError error) {
        // Only a failed start is handled here; a crash still ends in finished, which reports it.
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
        if (guard) failed(QString());
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}
