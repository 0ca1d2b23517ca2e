// A client whose system cannot give it a thread when its attachments page
// uploads: the test starts it with a stack limit so large that every new
// thread reserves more address space than the limit this program then sets
// leaves (the way a machine without process ids left refuses threads). It
// uploads a file from the page, reports what the user was told and whether
// the page stays busy, then lifts the limit and uploads the file again.
// Arguments: the data server's port, the FTP site's port, the defect id,
// the local file. Prints "told: <text>", "busy: 0|1", then "told again:
// <text>" and "busy again: 0|1".
#include "CAttachmentDlg.h"
#include "UploaderStart.h"

#include <QApplication>
#include <QFile>
#include <QString>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The address space the process holds now, in bytes.
long long AddressSpace() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Uploads the file and waits until the page is no longer busy (at most
// 20 s); prints what the user was told and whether the page stayed busy.
void UploadOnce(CAttachmentDlg& page, CModalAnswerer& answerer, const QString& file, const char* label) {
    answerer.m_texts.clear();
    const bool started = page.UploadFile(file);
    const bool idle = WaitFor([&] { return !page.IsBusy(); }, 20000);
    QApplication::processEvents();
    printf("started%s: %d\ntold%s: %s\nbusy%s: %d\n", label, started ? 1 : 0, label,
           answerer.Joined().toUtf8().constData(), label, idle ? 0 : 1);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CUploaderStart start(argc, argv);
    if (start.Code() != 0) return start.Code();
    CAttachmentDlg page(start.Context());
    CModalAnswerer& answerer = start.answerer;
    const QString file = start.File();

    // Room for what the program allocates, not for a thread's stack.
    rlimit stack{};
    const long long space = AddressSpace();
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || space < 0 || stack.rlim_cur < (256ull << 20)) {
        fprintf(stderr, "no large stack limit or no address space figure\n");
        return 4;
    }
    const rlimit tight{static_cast<rlim_t>(space) + (64ull << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &tight) != 0) {
        perror("setrlimit");
        return 5;
    }
    UploadOnce(page, answerer, file, "");
    const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &open);
    UploadOnce(page, answerer, file, " again");
    return 0;
}
