// A client that attaches one file to a defect from its attachments page and
// then waits to be killed: the attachment tests end it half-way through the
// upload. Arguments: the data server's port, the FTP site's port, the
// defect id, the local file. Prints "uploading" once the upload runs.
#include "CAttachmentDlg.h"
#include "UploaderLogin.h"

#include <QApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s <server port> <ftp port> <defect id> <file>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CModalAnswerer answerer;
    const std::unique_ptr<CTestContext> client = LogInForUploads(argv, answerer);
    if (!client) return 3;
    CAppContext& context = client->context;
    CAttachmentDlg page(context);
    if (!page.UploadFile(QString::fromLocal8Bit(argv[4]))) {
        fprintf(stderr, "upload not started: %s\n", answerer.Joined().toUtf8().constData());
        return 4;
    }
    printf("uploading\n");
    fflush(stdout);
    return app.exec();
}
