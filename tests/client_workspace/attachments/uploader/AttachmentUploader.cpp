// A client that attaches one file to a defect from its attachments page and
// then waits to be killed: the attachment tests end it half-way through the
// upload. Arguments: the data server's port, the FTP site's port, the
// defect id, the local file. Prints "uploading" once the upload runs.
#include "CAttachmentDlg.h"
#include "UploaderStart.h"

#include <cstdio>

int main(int argc, char** argv) {
    CUploaderStart start(argc, argv);
    if (start.Code() != 0) return start.Code();
    CAttachmentDlg page(start.Context());
    if (!page.UploadFile(start.File())) {
        fprintf(stderr, "upload not started: %s\n", start.answerer.Joined().toUtf8().constData());
        return 4;
    }
    printf("uploading\n");
    fflush(stdout);
    return start.app.exec();
}
