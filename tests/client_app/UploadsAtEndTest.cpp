// Uploads under way when the program ends, in the composed client logged in
// to a real lumenolite, the file going to a real loopback FTP site slow
// enough to be caught half-way: the editor closed, then the main window
// closed by the user (who waits for them or gives them up) or the program
// ended by SIGTERM (which waits for them within its bound).
#include "CAttachmentDlg.h"
#include "CAttachmentTransfers.h"
#include "CDefectEditDlg.h"
#include "CTerminationSignals.h"
#include "ComposedClient.h"
#include "FtpServerFixture.h"
#include "LogWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr int kFileBytes = 1024 * 1024;
// About four seconds for the file.
constexpr int kSiteBytesPerSecond = 256 * 1024;

// A defect of Demo without attachments, a slow site with the attach folder
// and a local file of kFileBytes to upload.
void Prepare(CDemoServer& server, int bugId, CFtpServerFixture& site, const QString& local) {
    ASSERT_TRUE(server.server->RunSql("INSERT INTO t_bug (BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_DETECTION_DATE,"
                                      "BG_ATTACHMENT) VALUES (" + std::to_string(bugId) +
                                      ",'Demo','uploads','2008-03-03',0);"));
    site.SetReceiveLimit(kSiteBytesPerSecond);
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.MakeFolder("attach"));
    ASSERT_TRUE(WriteText(local, std::string(kFileBytes, 'u')));
}

// The site's files in the attach folder that are part files.
std::vector<std::string> Parts(const CFtpServerFixture& site) {
    std::vector<std::string> parts;
    for (const std::string& name : site.List("attach"))
        if (name.rfind(".zentry-part-", 0) == 0) parts.push_back(name);
    return parts;
}
// Opens the defect's editor as the user does, starts the upload of a
// 1 MB file on its attachments page, and closes the editor once the
// site has part of the file.
void UploadAndCloseTheEditor(CComposedClient& client, const CFtpServerFixture& site, int bugId,
                                    const QString& local) {
    CModalCatcher editorCatcher;
    editorCatcher.Arm([&](QWidget* modal) {
        auto* editor = qobject_cast<CDefectEditDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->AttachmentsPage()->UploadFile(local));
        EXPECT_TRUE(WaitFor([&] { return !Parts(site).empty(); }, 10000));
        editor->reject();
    });
    ASSERT_TRUE(DoubleClickDefect(client.Frame(), bugId));
    editorCatcher.Disarm();
    ASSERT_EQ(editorCatcher.Caught(), "CDefectEditDlg");
}
// The defect's attachment rows.
int Rows(CDemoServer& server, CAppContext& context, int bugId) {
    return server.Count(context, QStringLiteral("select count(*) from t_bug_attach where BG_BUG_ID=%1").arg(bugId));
}

class UploadsAtEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!CFtpServerFixture::Missing().empty()) return;
        s_server = std::make_unique<CDemoServer>();
        ASSERT_TRUE(s_server->Start()) << s_server->Output();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        if (!s_server) GTEST_SKIP() << CFtpServerFixture::Missing();
        ASSERT_TRUE(m_dir.isValid());
        // The log of this test alone.
        SetLogFileName(QFile::encodeName(m_dir.path() + "/Zentry.log").constData());
    }
    void TearDown() override { SetLogFileName(nullptr); }

    std::string Log() const { return ReadText(m_dir.path() + "/Zentry.log"); }

    static inline std::unique_ptr<CDemoServer> s_server;
    CModalAnswerer answerer;
    QTemporaryDir m_dir;
};

// The user closes the main window while the upload runs: he is asked,
// naming the file; Yes keeps the window until the file is placed and its row
// written, then it closes; No gives it up at once: no row, no file, no part
// file left on the site, and the log names it.
TEST_F(UploadsAtEnd, TheUserWaitsForTheUploadsOrGivesThemUp) {
    const struct {
        const char* title;
        int bugId;
        bool wait;
    } cases[] = {{"Yes: waits", 7401, true}, {"No: gives them up", 7402, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string id = std::to_string(c.bugId);
        CFtpServerFixture site;
        const QString local = m_dir.path() + "/big.bin";
        Prepare(*s_server, c.bugId, site, local);

        CComposedClient client;
        std::string why;
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        client.Context().m_ftpPort = site.Port();
        CMainFrame& frame = client.Frame();
        UploadAndCloseTheEditor(client, site, c.bugId, local);
        ASSERT_FALSE(Parts(site).empty());

        answerer.m_texts.clear();
        answerer.SetAnswerYes(c.wait);
        frame.close();
        ASSERT_EQ(answerer.m_texts.size(), 1) << "no question at the close";
        EXPECT_EQ(answerer.m_texts[0].toStdString(),
                  (client.Context().Text(4918) + "\nbig.bin\n" + client.Context().Text(4919)).toStdString());
        answerer.m_texts.clear();
        if (c.wait) {
            EXPECT_TRUE(frame.isVisible()) << "the window closed before the upload ended";
            ASSERT_TRUE(WaitFor([&] { return !frame.isVisible(); }, 30000));
            EXPECT_EQ(Rows(*s_server, client.Context(), c.bugId), 1);
            std::string placed;
            EXPECT_TRUE(site.ReadFile("attach/" + id + "_big.bin", placed));
            EXPECT_EQ(placed.size(), static_cast<size_t>(kFileBytes));
            EXPECT_EQ(site.List("attach"), std::vector<std::string>{id + "_big.bin"});
        } else {
            EXPECT_FALSE(frame.isVisible());
            EXPECT_EQ(Rows(*s_server, client.Context(), c.bugId), 0);
            EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
            EXPECT_NE(Log().find("upload given up: big.bin"), std::string::npos) << Log();
            // Nothing comes of it later either.
            QTest::qWait(1500);
            EXPECT_EQ(Rows(*s_server, client.Context(), c.bugId), 0);
            EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
        }
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
    }
}

// SIGTERM while the upload runs (its editor closed), ended as main() ends
// the program. boundMs 0: the program's own bound (README: 30 s), which the
// upload meets: the end waits until it is placed and recorded. Else the
// same end with a bound the slow site passes (so that the test does not
// wait half a minute): the upload is given up, the log names it and its
// part file goes.
void SignalDuringAnUpload(CDemoServer& server, const QString& dir, int bugId, int boundMs) {
    const std::string id = std::to_string(bugId);
    CFtpServerFixture site;
    const QString local = dir + "/big.bin";
    Prepare(server, bugId, site, local);

    CComposedClient client;
    std::string why;
    ASSERT_TRUE(client.LoginWithOwnSettings(server, dir, why)) << why;
    CAppContext& context = client.Context();
    context.m_ftpPort = site.Port();
    UploadAndCloseTheEditor(client, site, bugId, local);
    ASSERT_FALSE(Parts(site).empty());

    CTerminationSignals termination;
    ASSERT_TRUE(termination.Install()) << termination.Error().toStdString();
    QObject::connect(&termination, &CTerminationSignals::Requested, &client.app, &CZentryApp::OnTerminationSignal);
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    QCoreApplication::exec();
    QElapsedTimer clock;
    clock.start();
    if (boundMs) {
        client.frame.reset();
        CAttachmentTransfers::FinishUploads(context, boundMs);
        client.app.ExitInstance();
    } else {
        client.composition.End(client.frame);
    }
    const qint64 ended = clock.elapsed();
    const std::string log = ReadText(dir + "/Zentry.log");
    ASSERT_TRUE(server.Login(context));
    if (!boundMs) {
        EXPECT_LT(ended, CAttachmentTransfers::kEndUploadsMs);
        EXPECT_EQ(Rows(server, context, bugId), 1);
        std::string placed;
        EXPECT_TRUE(site.ReadFile("attach/" + id + "_big.bin", placed));
        EXPECT_EQ(placed.size(), static_cast<size_t>(kFileBytes));
        EXPECT_EQ(site.List("attach"), std::vector<std::string>{id + "_big.bin"});
        EXPECT_EQ(log.find("given up"), std::string::npos) << log;
    } else {
        EXPECT_EQ(Rows(server, context, bugId), 0);
        EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
        EXPECT_NE(log.find("upload given up: big.bin"), std::string::npos) << log;
        EXPECT_NE(log.find("part file removed: /attach/.zentry-part-"), std::string::npos) << log;
    }
}

TEST_F(UploadsAtEnd, ASignalWaitsForTheUploadsWithinItsBound) {
    EXPECT_GE(CAttachmentTransfers::kEndUploadsMs, 30000);
    SignalDuringAnUpload(*s_server, m_dir.path(), 7411, 0);
}

TEST_F(UploadsAtEnd, ASignalGivesUpWhatItsBoundDoesNotWaitFor) {
    SignalDuringAnUpload(*s_server, m_dir.path(), 7412, 1000);
}

}  // namespace
