// The editor's attachments page against a real loopback FTP server and a
// real lumenolite with the demo database: adding, opening, saving and
// deleting attachments, with the t_bug_attach rows, BG_ATTACHMENT and the
// files on the FTP site checked; and the defect list's Delete removing a
// defect's files; a screen capture attached as a JPEG; a new defect's
// files waiting for the id it is stored under; uploads that never replace
// a file another row names and leave nothing under an attachment's name
// when they cannot be recorded or the client is killed; a full site.
#include "AttachmentPageFixture.h"
#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectListGrid.h"
#include "CQueryConditionDlg.h"
#include "CScreenCaptureDlg.h"
#include "CTreeComboBox.h"
#include "CZentryView.h"
#include "ClientFixtures.h"
#include "FtpServerFixture.h"
#include "QtText.h"
#include "RelayProxy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <utility>

namespace {


TEST_F(AttachmentPageTest, AddOpenSaveAndDeleteAttachments) {
    ctx().m_currentBugId = 2;
    CAttachmentDlg page(ctx());
    page.resize(600, 300);
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_FALSE(page.Action(2054)->isEnabled());
    EXPECT_FALSE(page.Action(2049)->isEnabled());

    // 1536 bytes are 1.5 kilobytes.
    const std::string content = Bytes(1536, 3);
    ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("a.txt", content)); }));
    EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
    std::string stored;
    ASSERT_TRUE(s_ftp->ReadFile("attach/2_a.txt", stored));
    EXPECT_TRUE(stored == content);
    EXPECT_EQ(Value("select FILE_NAME||'|'||FILE_SIZE||'|'||UPLOAD_USER||'|'||PRJ_NAME from t_bug_attach "
                    "where BG_BUG_ID=2"),
              "a.txt|1.5|admin|Demo");
    EXPECT_EQ(Value("select length(FILE_TIME) from t_bug_attach where BG_BUG_ID=2"), "19");
    EXPECT_EQ(Flag(2), "1");
    EXPECT_EQ(page.RowCount(), 1);
    // No copy is left beside the chosen file.
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files), QStringList{"a.txt"});

    // The same name in other letters is refused before anything moves.
    EXPECT_FALSE(page.UploadFile(LocalFile("A.TXT", "other")));
    EXPECT_EQ(m_answerer.m_texts.value(0), "Exist The Same File");
    EXPECT_FALSE(s_ftp->Exists("attach/2_A.TXT"));
    EXPECT_EQ(Count(2), "1");

    const std::string second = Bytes(70000, 9);
    ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("中文 附件.doc", second)); }));
    ASSERT_TRUE(s_ftp->ReadFile("attach/2_中文 附件.doc", stored));
    EXPECT_TRUE(stored == second);
    EXPECT_EQ(page.RowCount(), 2);

    page.show();
    QDir().mkpath(QStringLiteral(ZENTRY_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(page.grab().save(QStringLiteral(ZENTRY_BUILD_DIR "/screenshots/attachments-page.png")));

    // Open fetches into the temp folder and hands the file to the shell.
    QString opened;
    page.m_openFile = [&opened](const QString& path) { opened = path; };
    ASSERT_TRUE(Select(page, "中文 附件.doc"));
    EXPECT_TRUE(page.Action(2049)->isEnabled());
    EXPECT_TRUE(page.Action(2054)->isEnabled());
    ASSERT_TRUE(Transfer(page, [&] { page.OnOpen(); }));
    EXPECT_EQ(opened, ctx().TempDir() + "/中文 附件.doc");
    EXPECT_TRUE(ReadText(opened) == second);

    const QString saved = m_files.path() + "/saved copy.bin";
    ASSERT_TRUE(Transfer(page, [&] { page.SaveSelectedAs(saved); }));
    EXPECT_TRUE(ReadText(saved) == second);

    // Deleting one of two keeps the flag; the last one clears it.
    ASSERT_TRUE(Select(page, "a.txt"));
    ASSERT_TRUE(Transfer(page, [&] { page.OnDeleteSelected(); }));
    EXPECT_FALSE(s_ftp->Exists("attach/2_a.txt"));
    EXPECT_EQ(Count(2), "1");
    EXPECT_EQ(Flag(2), "1");
    EXPECT_EQ(page.RowCount(), 1);
    ASSERT_TRUE(Select(page, "中文 附件.doc"));
    ASSERT_TRUE(Transfer(page, [&] { page.OnDeleteSelected(); }));
    EXPECT_FALSE(s_ftp->Exists("attach/2_中文 附件.doc"));
    EXPECT_EQ(Count(2), "0");
    EXPECT_EQ(Flag(2), "0");
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(m_answerer.m_texts.size(), 3) << m_answerer.Joined().toStdString();  // one refusal, two questions
}

TEST_F(AttachmentPageTest, NamesAreReducedToPlainNames) {
    ctx().m_currentBugId = 3;
    CAttachmentDlg page(ctx());
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"../../up.txt", "up.txt"},
                 {"dir\\back.txt", "back.txt"},
                 {"/abs/slash.txt", "slash.txt"},
                 {"star*.txt", "star_.txt"},
                 {"ctl\r\n\x01.txt", "ctl.txt"},
                 {"it's.txt", "it's.txt"}};
    const QString local = LocalFile("source.bin", "data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(local, QString::fromUtf8(c.given)); }));
        EXPECT_TRUE(s_ftp->Exists(std::string("attach/3_") + c.stored));
        EXPECT_EQ(Value(std::string("select count(*) from t_bug_attach where BG_BUG_ID=3 and FILE_NAME='") +
                        (std::string(c.stored) == "it's.txt" ? "it''s.txt" : c.stored) + "'"),
                  "1");
    }
    EXPECT_FALSE(s_ftp->Exists("up.txt"));
    EXPECT_FALSE(s_ftp->Exists("attach/3_"));
    // Nothing usable left: refused with a message.
    EXPECT_FALSE(page.UploadFile(local, ".."));
    EXPECT_FALSE(page.UploadFile(local, "dir/"));
    EXPECT_EQ(m_answerer.m_texts.value(0), ctx().Text(4911));
    EXPECT_EQ(Count(3), "6");
}

TEST_F(AttachmentPageTest, FailuresChangeNoTable) {
    ctx().m_currentBugId = 4;
    // A row whose file is not on the site.
    ASSERT_TRUE(s_server->server->RunSql("INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,"
                                         "UPLOAD_USER,PRJ_NAME) VALUES (4,'gone.txt','2008-01-01 00:00:00',1,"
                                         "'admin','Demo');"));
    CAttachmentDlg page(ctx());
    ASSERT_EQ(page.RowCount(), 1);
    QString opened;
    page.m_openFile = [&opened](const QString& path) { opened = path; };
    ASSERT_TRUE(Select(page, "gone.txt"));
    ASSERT_TRUE(Transfer(page, [&] { page.OnOpen(); }));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(m_answerer.m_texts.size(), 1);
    EXPECT_FALSE(m_answerer.m_texts[0].isEmpty());
    EXPECT_FALSE(QFile::exists(ctx().TempDir() + "/gone.txt"));

    // The FTP site down: nothing is uploaded or recorded.
    CAttachmentDlg offline(ctx());
    ctx().m_ftpPort = CServerFixture::FreePort();
    ASSERT_TRUE(Transfer(offline, [&] { offline.UploadFile(LocalFile("b.txt", "b")); }));
    EXPECT_TRUE(m_answerer.m_texts.last().startsWith("Cannot open host: ")) << m_answerer.Joined().toStdString();
    EXPECT_EQ(Count(4), "1");
    EXPECT_EQ(Flag(4), "0");

    // Reachable again: a row whose file is missing is deleted all the same,
    // and the missing file is no failure.
    ctx().m_ftpPort = s_ftp->Port();
    m_answerer.m_texts.clear();
    ASSERT_TRUE(Select(offline, "gone.txt"));
    ASSERT_TRUE(Transfer(offline, [&] { offline.OnDeleteSelected(); }));
    EXPECT_EQ(Count(4), "0");
    EXPECT_EQ(offline.RowCount(), 0);
    EXPECT_EQ(m_answerer.m_texts, QStringList{ctx().Text(4025)});
}

TEST_F(AttachmentPageTest, DeleteAllStopsAtTheFirstRowThatStays) {
    ctx().m_currentBugId = 5;
    CAttachmentDlg page(ctx());
    for (const char* name : {"one.txt", "kept.txt", "three.txt"}) {
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile(name, name)); }));
    }
    ASSERT_EQ(page.RowCount(), 3);
    ASSERT_EQ(Flag(5), "1");
    m_answerer.m_texts.clear();
    page.OnDeleteAll();
    ASSERT_TRUE(WaitFor([&] { return !page.IsBusy() && m_answerer.m_texts.size() >= 2; }))
        << m_answerer.Joined().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
    EXPECT_FALSE(s_ftp->Exists("attach/5_one.txt"));
    EXPECT_TRUE(s_ftp->Exists("attach/5_three.txt"));
    EXPECT_EQ(Value("select group_concat(FILE_NAME) from t_bug_attach where BG_BUG_ID=5"), "kept.txt,three.txt");
    EXPECT_EQ(Flag(5), "1");
    EXPECT_EQ(page.RowCount(), 2);

    // Without the refusing row everything goes and the flag is cleared.
    ASSERT_TRUE(s_server->server->RunSql("DROP TRIGGER keep_row;"));
    page.OnDeleteAll();
    ASSERT_TRUE(WaitFor([&] { return page.RowCount() == 0 && !page.IsBusy(); }));
    EXPECT_FALSE(s_ftp->Exists("attach/5_three.txt"));
    EXPECT_EQ(Count(5), "0");
    EXPECT_EQ(Flag(5), "0");
    EXPECT_FALSE(page.Action(2054)->isEnabled());
    // An empty list asks nothing.
    const int asked = m_answerer.m_texts.size();
    page.OnDeleteAll();
    EXPECT_EQ(m_answerer.m_texts.size(), asked);
}

TEST_F(AttachmentPageTest, EditorShowsThePageAndModifyKeepsTheFlag) {
    ctx().m_currentBugId = 6;
    CDefectEditDlg editor(ctx());
    CAttachmentDlg& page = *editor.AttachmentsPage();
    EXPECT_EQ(editor.Tabs()->widget(2), &page);
    ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("log.txt", "log")); }));
    EXPECT_EQ(Flag(6), "1");
    EXPECT_EQ(page.RowCount(), 1);
    // Modify writes BG_ATTACHMENT from the page's rows.
    ASSERT_TRUE(s_server->server->RunSql("UPDATE t_bug SET BG_ATTACHMENT=0 WHERE BG_BUG_ID=6;"));
    editor.OnModify();
    EXPECT_EQ(ctx().m_lastMessage, ctx().Text(4003)) << m_answerer.Joined().toStdString();
    EXPECT_EQ(Flag(6), "1");
}

TEST_F(AttachmentPageTest, DeletingADefectRemovesItsFiles) {
    ctx().m_currentBugId = 7;
    {
        CAttachmentDlg page(ctx());
        for (const char* name : {"x.txt", "y z.txt"})
            ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile(name, name)); }));
    }
    ASSERT_TRUE(s_ftp->Exists("attach/7_x.txt"));
    s_ftp->WriteFile("attach/8_x.txt", "another defect's");
    ctx().m_canDeleteDefect = 1;
    ctx().m_currentProject = QString::fromStdString(Value("select PRJ_NAME from t_bug where BG_BUG_ID=7"));
    CZentryView view(ctx());
    view.ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
    view.ConditionPanel()->OnQuery();
    CDefectListGrid& grid = *view.Grid();
    const int column = grid.FieldColumn("BG_BUG_ID");
    int row = -1;
    for (int r = 0; r < grid.RowCount(); ++r)
        if (grid.Model()->Text(r, column).toInt() == 7) row = r;
    ASSERT_GE(row, 0);
    grid.setCurrentIndex(grid.Model()->index(row, 0));
    m_answerer.SetAnswerYes(true);
    ASSERT_TRUE(view.DeleteSelectedDefect()) << m_answerer.Joined().toStdString();
    EXPECT_EQ(Value("select count(*) from t_bug where BG_BUG_ID=7"), "0");
    EXPECT_EQ(Count(7), "0");
    // The files go in the background.
    EXPECT_TRUE(WaitFor([&] { return ctx().m_background.children().isEmpty(); }));
    EXPECT_FALSE(s_ftp->Exists("attach/7_x.txt"));
    EXPECT_FALSE(s_ftp->Exists("attach/7_y z.txt"));
    EXPECT_TRUE(s_ftp->Exists("attach/8_x.txt"));
}

TEST_F(AttachmentPageTest, OneTransferAtATimeAndClosingDuringOneIsSafe) {
    ctx().m_currentBugId = 9;
    const QString big = LocalFile("big.bin", Bytes(40 * 1024 * 1024, 1));
    {
        CAttachmentDlg page(ctx());
        ASSERT_TRUE(page.UploadFile(big));
        EXPECT_TRUE(page.IsBusy());
        EXPECT_FALSE(page.Action(2045)->isEnabled());
        // A second action while one runs is refused with a message.
        EXPECT_FALSE(page.UploadFile(LocalFile("second.txt", "2")));
        EXPECT_EQ(m_answerer.m_texts.value(0), ctx().Text(4910));
        ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        EXPECT_EQ(page.RowCount(), 1);
        EXPECT_TRUE(page.Action(2045)->isEnabled());
    }
    // The editor is closed while its upload runs: the editor goes at once
    // and the upload ends without it and is recorded, so no file is left on
    // the FTP site without its row.
    ctx().m_currentBugId = 10;
    {
        auto editor = std::make_unique<CDefectEditDlg>(ctx());
        CAttachmentDlg& page = *editor->AttachmentsPage();
        ASSERT_TRUE(page.UploadFile(big));
        ASSERT_TRUE(page.IsBusy());
        // The editor's Close button, as the user presses it; the list then
        // destroys the editor.
        QPushButton* close = CloseButton(*editor, ctx());
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(editor->isVisible());
        editor.reset();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Count(10) == "1" && Flag(10) == "1"; }, 60000));
    EXPECT_TRUE(s_ftp->Exists("attach/10_big.bin"));
    // A download is not waited for: closing ends it at once and records nothing.
    {
        CAttachmentDlg page(ctx());
        ASSERT_TRUE(Select(page, "big.bin"));
        page.m_openFile = [](const QString&) { ADD_FAILURE() << "a closed page opened a file"; };
        page.Action(2049)->trigger();
        ASSERT_TRUE(page.IsBusy());
    }
    QApplication::processEvents();
    EXPECT_EQ(Count(10), "1");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AttachmentPageTest, ClipboardImageIsUploadedAsPng) {
    ctx().m_currentBugId = 11;
    CAttachmentDlg page(ctx());
    QApplication::clipboard()->setText("text only");
    page.UpdateButtons();
    EXPECT_FALSE(page.Action(2053)->isEnabled());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    page.UpdateButtons();
    ASSERT_TRUE(page.Action(2053)->isEnabled());
    ASSERT_TRUE(Transfer(page, [&] { page.OnClipboard(); }));
    ASSERT_EQ(page.RowCount(), 1) << m_answerer.Joined().toStdString();
    const std::string name = Value("select FILE_NAME from t_bug_attach where BG_BUG_ID=11");
    EXPECT_EQ(name.rfind("clipboard_", 0), 0u) << name;
    std::string stored;
    ASSERT_TRUE(s_ftp->ReadFile("attach/11_" + name, stored));
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(stored.data()), int(stored.size()), "PNG"));
    EXPECT_EQ(back.size(), QSize(40, 30));
    // The temp copy is gone again.
    ASSERT_TRUE(WaitFor([&] { return QDir(ctx().TempDir()).entryList(QDir::Files).isEmpty(); }, 3000));
}

TEST_F(AttachmentPageTest, AScreenCaptureIsAttachedAsAJpegWithItsSize) {
    ctx().m_currentBugId = 12;
    CAttachmentDlg page(ctx());
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    CScreenCaptureDlg capture(ctx(), picture);
    ASSERT_TRUE(capture.SaveJpeg(capture.SaveSelection(CCaptureRect(10, 20, 210, 120), false), "abc"));
    ASSERT_EQ(capture.m_jpegPath, ctx().TempDir() + "/12_abc.jpg");
    const std::string jpeg = ReadText(capture.m_jpegPath);
    ASSERT_FALSE(jpeg.empty());

    ASSERT_TRUE(Transfer(page, [&] { EXPECT_TRUE(page.AttachScreenshot(capture.m_jpegPath, capture.m_attachName)); }));
    EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
    std::string stored;
    ASSERT_TRUE(s_ftp->ReadFile("attach/12_abc.jpg", stored));
    EXPECT_EQ(stored, jpeg);
    EXPECT_EQ(Value("select FILE_NAME from t_bug_attach where BG_BUG_ID=12"), "abc.jpg");
    // Kilobytes, written with six decimals.
    EXPECT_NEAR(std::stod(Value("select FILE_SIZE from t_bug_attach where BG_BUG_ID=12")),
                static_cast<double>(jpeg.size()) / 1024.0, 1e-6);
    EXPECT_EQ(Value("select UPLOAD_USER from t_bug_attach where BG_BUG_ID=12"), "admin");
    EXPECT_EQ(Flag(12), "1");
    EXPECT_EQ(page.RowCount(), 1);
    EXPECT_FALSE(QFile::exists(capture.m_jpegPath));

    // The same name again (case ignored): refused, the JPEG stays for now.
    CScreenCaptureDlg again(ctx(), picture);
    ASSERT_TRUE(again.SaveJpeg(again.SaveSelection(CCaptureRect(0, 0, 50, 50), false), "ABC"));
    EXPECT_FALSE(page.AttachScreenshot(again.m_jpegPath, again.m_attachName));
    EXPECT_EQ(m_answerer.m_texts, QStringList{"Exist The Same File"});
    EXPECT_TRUE(QFile::exists(again.m_jpegPath));
    EXPECT_EQ(Count(12), "1");
    // A capture that saved nothing attaches nothing.
    EXPECT_FALSE(page.AttachScreenshot(QString(), QString()));
    EXPECT_EQ(Count(12), "1");
}

// Delete and Delete all when one side fails, pressed on the editor's
// attachments page: the row goes first and its file after it, so a row never
// points at a removed file; a file that stays on the FTP site is said.
TEST_F(AttachmentPageTest, RowsGoBeforeTheirFiles) {
    ASSERT_TRUE(s_server->server->RunSql(
        "CREATE TRIGGER IF NOT EXISTS keep_row BEFORE DELETE ON t_bug_attach "
        "WHEN old.FILE_NAME='kept.txt' BEGIN SELECT RAISE(ABORT,'row is kept'); END;"));
    const struct {
        const char* title;
        int bugId;
        int command;  // Delete (2051) or Delete all (2054)
        bool ftpDown;
        std::vector<std::string> files;
        const char* selected;
        const char* rowsLeft;
        std::vector<std::string> filesLeft;
        const char* flag;
        bool saysFileKept;
    } cases[] = {
        {"delete, the row refused", 13, 2051, false, {"kept.txt", "b.txt"}, "kept.txt", "b.txt,kept.txt",
         {"kept.txt", "b.txt"}, "1", false},
        {"delete, the FTP site down", 14, 2051, true, {"x.txt", "y.txt"}, "x.txt", "y.txt", {"x.txt", "y.txt"},
         "1", true},
        {"delete all, a row refused", 15, 2054, false, {"one.txt", "kept.txt", "three.txt"}, nullptr,
         "kept.txt,three.txt", {"kept.txt", "three.txt"}, "1", false},
        {"delete all, the FTP site down", 16, 2054, true, {"p.txt", "q.txt"}, nullptr, "", {"p.txt", "q.txt"}, "0",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ctx().m_currentBugId = c.bugId;
        ctx().m_ftpPort = s_ftp->Port();
        {
            CAttachmentDlg uploads(ctx());
            for (const std::string& name : c.files)
                ASSERT_TRUE(Transfer(uploads, [&] { uploads.UploadFile(LocalFile(QString::fromStdString(name), name)); }));
        }
        ASSERT_EQ(Flag(c.bugId), "1");
        if (c.ftpDown) ctx().m_ftpPort = CServerFixture::FreePort();
        CDefectEditDlg editor(ctx());
        CAttachmentDlg& page = *editor.AttachmentsPage();
        if (c.selected) {
            ASSERT_TRUE(Select(page, c.selected));
        }
        m_answerer.m_texts.clear();
        ASSERT_TRUE(page.Action(c.command)->isEnabled());
        page.Action(c.command)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        QApplication::processEvents();

        EXPECT_EQ(Value("select coalesce(group_concat(FILE_NAME),'') from (select FILE_NAME from t_bug_attach "
                        "where BG_BUG_ID=" + std::to_string(c.bugId) + " order by FILE_NAME)"),
                  c.rowsLeft);
        for (const std::string& name : c.files) {
            const bool left = std::find(c.filesLeft.begin(), c.filesLeft.end(), name) != c.filesLeft.end();
            EXPECT_EQ(s_ftp->Exists("attach/" + std::to_string(c.bugId) + "_" + name), left) << name;
        }
        EXPECT_EQ(Flag(c.bugId), c.flag);
        EXPECT_EQ(page.RowCount(), int(std::count(c.rowsLeft, c.rowsLeft + strlen(c.rowsLeft), ',')) +
                                       (*c.rowsLeft ? 1 : 0));
        ASSERT_GE(m_answerer.m_texts.size(), 2) << m_answerer.Joined().toStdString();
        EXPECT_EQ(m_answerer.m_texts.first(), ctx().Text(4025));
        EXPECT_EQ(m_answerer.m_texts.last().startsWith(ctx().Text(4912)), c.saysFileKept)
            << m_answerer.Joined().toStdString();
        if (!c.saysFileKept) {
            EXPECT_TRUE(m_answerer.m_texts.last().contains("row is kept"));
        }
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// Delete and Delete all remove the rows of the current project only: the
// same defect and name recorded under another project keeps its row, so
// its file and BG_ATTACHMENT stay.
TEST_F(AttachmentPageTest, DeleteKeepsAnotherProjectsRow) {
    for (const auto& [command, bugId] : {std::pair{2051, 17}, std::pair{2054, 18}}) {
        SCOPED_TRACE(command);
        ctx().m_currentBugId = bugId;
        {
            CAttachmentDlg uploads(ctx());
            ASSERT_TRUE(Transfer(uploads, [&] { uploads.UploadFile(LocalFile("shared.txt", "shared")); }));
        }
        ASSERT_TRUE(s_server->server->RunSql(
            "INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,UPLOAD_USER,PRJ_NAME) VALUES (" +
            std::to_string(bugId) + ",'shared.txt','2008-01-01 00:00:00',1,'admin','Zentry演示');"));
        CDefectEditDlg editor(ctx());
        CAttachmentDlg& page = *editor.AttachmentsPage();
        ASSERT_EQ(page.RowCount(), 2);
        ASSERT_TRUE(Select(page, "shared.txt"));
        page.Action(command)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        EXPECT_EQ(Value("select group_concat(PRJ_NAME) from t_bug_attach where BG_BUG_ID=" + std::to_string(bugId)),
                  "Zentry演示");
        EXPECT_EQ(page.RowCount(), 1);
        EXPECT_TRUE(s_ftp->Exists("attach/" + std::to_string(bugId) + "_shared.txt"));
        EXPECT_EQ(Flag(bugId), "1");
    }
}

// Delete and Delete all with the FTP site gone, whether the editor reached
// it before or not: the rows go, and every file left on the site is named.
TEST_F(AttachmentPageTest, EveryFileLeftOnTheSiteIsNamed) {
    const struct {
        const char* title;
        int bugId;
        int command;  // Delete (2051) or Delete all (2054)
        bool reached;  // the editor uploaded before the site went
        std::vector<std::string> named;
    } cases[] = {
        {"delete, the site not reached before", 19, 2051, false, {"d1.txt"}},
        {"delete, the site reached before", 20, 2051, true, {"d1.txt"}},
        {"delete all, the site not reached before", 21, 2054, false, {"d1.txt", "d2.txt"}},
        {"delete all, the site reached before", 22, 2054, true, {"d1.txt", "d2.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A site of its own, to be stopped.
        CFtpServerFixture site;
        ASSERT_TRUE(site.Start()) << site.Output();
        ctx().m_ftpPort = site.Port();
        ctx().m_currentBugId = c.bugId;
        const auto upload = [&](CAttachmentDlg& page) {
            for (const char* name : {"d1.txt", "d2.txt"})
                ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile(name, name)); }));
        };
        if (!c.reached) {
            CAttachmentDlg uploads(ctx());
            upload(uploads);
        }
        CDefectEditDlg editor(ctx());
        CAttachmentDlg& page = *editor.AttachmentsPage();
        if (c.reached) upload(page);
        ASSERT_EQ(page.RowCount(), 2);
        ASSERT_TRUE(site.Stop());
        ASSERT_TRUE(Select(page, "d1.txt"));
        m_answerer.m_texts.clear();
        page.Action(c.command)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        QApplication::processEvents();

        EXPECT_EQ(Count(c.bugId), std::to_string(2 - c.named.size()));
        ASSERT_EQ(m_answerer.m_texts.size(), 2) << m_answerer.Joined().toStdString();
        const QString told = m_answerer.m_texts.last();
        EXPECT_TRUE(told.startsWith(ctx().Text(4912))) << told.toStdString();
        for (const std::string& name : c.named) {
            EXPECT_TRUE(site.Exists("attach/" + std::to_string(c.bugId) + "_" + name)) << name;
            EXPECT_TRUE(told.contains(QString::fromStdString(name) + ": ")) << told.toStdString();
        }
        EXPECT_EQ(told.contains("d2.txt"), c.named.size() == 2) << told.toStdString();
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// A new defect's id taken meanwhile by another user's defect that has a
// file of the same name. The file this editor attaches waits on the site
// under a name no attachment can have, so hers stays as it was, and takes
// the name of the id the defect is stored under; her defect keeps its row
// and its file. With the site gone at Add the defect is stored without the
// file and the user is told; Close instead of Add removes the waiting file.
TEST_F(AttachmentPageTest, ANewDefectsFileNeverReplacesAnotherDefectsFile) {
    enum class End { Add, AddWithTheSiteGone, Close };
    const struct {
        const char* title;
        End end;
    } cases[] = {{"stored", End::Add}, {"stored with the site gone", End::AddWithTheSiteGone}, {"closed", End::Close}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CFtpServerFixture site;
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.MakeFolder("attach"));
        ctx().m_ftpPort = site.Port();
        ctx().m_currentBugId = -1;
        auto editor = std::make_unique<CDefectEditDlg>(ctx());
        CDefectFieldsDlg& fields = *editor->FieldsPage();
        const int taken = fields.DefectId();
        ASSERT_GT(taken, 0);
        const std::string id = std::to_string(taken);
        CAttachmentDlg& page = *editor->AttachmentsPage();

        // Another user stores a defect under the id, with a file named as ours.
        ASSERT_TRUE(s_server->server->RunSql(
            "INSERT INTO t_bug (BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_ATTACHMENT) VALUES (" + id + ",'Demo','hers',1);"
            "INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,UPLOAD_USER,PRJ_NAME) VALUES (" +
            id + ",'same.txt','2024-01-03 10:00:00',1,'li','Demo');"));
        ASSERT_TRUE(site.WriteFile("attach/" + id + "_same.txt", "her file"));
        const auto expectHersKept = [&] {
            std::string content;
            EXPECT_TRUE(site.ReadFile("attach/" + id + "_same.txt", content));
            EXPECT_EQ(content, "her file");
            EXPECT_EQ(Value("select group_concat(UPLOAD_USER) from t_bug_attach where BG_BUG_ID=" + id), "li");
            EXPECT_EQ(Flag(taken), "1");
        };

        m_answerer.m_texts.clear();
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("same.txt", "my file")); }));
        EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
        expectHersKept();
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("more.txt", "more of mine")); }));
        // The list shows the files waiting for the defect, not hers.
        ASSERT_EQ(page.RowCount(), 2);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(page.Grid()->Model()->Text(row, page.Grid()->FieldColumn("UPLOAD_USER")), "admin");

        if (c.end == End::Close) {
            editor->reject();
            editor.reset();
            // The waiting files go after the editor.
            ASSERT_TRUE(WaitFor([&] { return site.List("attach").size() == 1; }));
            expectHersKept();
            EXPECT_EQ(site.List("attach"), std::vector<std::string>{id + "_same.txt"});
            continue;
        }
        if (c.end == End::AddWithTheSiteGone) {
            ASSERT_TRUE(site.Stop());
        }
        fields.Summary()->setText("attached before its id was taken");
        fields.Description()->setPlainText("d");
        fields.Responsible()->SelectText("zhang (张伟)", 3);
        editor->NewButton()->click();
        ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        EXPECT_FALSE(editor->isVisible()) << m_answerer.Joined().toStdString();
        ASSERT_FALSE(m_answerer.m_texts.isEmpty());
        EXPECT_EQ(m_answerer.m_texts.last(), ctx().Text(4003));
        const int stored = ctx().m_currentBugId;
        ASSERT_NE(stored, taken);
        const std::string storedId = std::to_string(stored);
        EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=" + storedId), "attached before its id was taken");
        expectHersKept();
        std::vector<std::string> files = site.List("attach");
        if (c.end == End::Add) {
            EXPECT_EQ(Value("select group_concat(FILE_NAME||'|'||UPLOAD_USER) from (select * from t_bug_attach "
                            "where BG_BUG_ID=" + storedId + " order by FILE_NAME)"),
                      "more.txt|admin,same.txt|admin");
            std::string content;
            ASSERT_TRUE(site.ReadFile("attach/" + storedId + "_same.txt", content));
            EXPECT_EQ(content, "my file");
            EXPECT_EQ(Flag(stored), "1");
            std::vector<std::string> expected = {id + "_same.txt", storedId + "_more.txt", storedId + "_same.txt"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(files, expected);
            EXPECT_EQ(m_answerer.m_texts.size(), 1) << m_answerer.Joined().toStdString();
            continue;
        }
        // Stored without the files, each named; what was sent stays on the
        // site under its waiting name.
        ASSERT_EQ(m_answerer.m_texts.size(), 2) << m_answerer.Joined().toStdString();
        const QString told = m_answerer.m_texts[0];
        EXPECT_TRUE(told.startsWith(ctx().Text(4914).arg("same.txt") + "\n")) << told.toStdString();
        EXPECT_TRUE(told.contains("\n" + ctx().Text(4914).arg("more.txt") + "\n")) << told.toStdString();
        EXPECT_EQ(Count(stored), "0");
        EXPECT_NE(Flag(stored), "1");
        files.erase(std::remove(files.begin(), files.end(), id + "_same.txt"), files.end());
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) EXPECT_FALSE(IsAttachmentFileName(name)) << name;
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// Another user attaches a file of the same name to the same defect while
// this page uploads: her file and her row stay, the user is told that the
// defect has a file of that name, and the list shows hers. A file that no
// row names (a removal could not reach the site) is replaced.
TEST_F(AttachmentPageTest, AnUploadNeverReplacesAFileAnotherUserAttached) {
    ctx().m_currentBugId = 25;
    CAttachmentDlg page(ctx());
    ASSERT_EQ(page.RowCount(), 0);
    ASSERT_TRUE(s_server->server->RunSql(
        "INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,UPLOAD_USER,PRJ_NAME) VALUES "
        "(25,'notes.txt','2024-01-03 10:00:00',1,'li','Demo');"));
    ASSERT_TRUE(s_ftp->WriteFile("attach/25_notes.txt", "her notes"));

    ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("notes.txt", "my notes")); }));
    std::string content;
    ASSERT_TRUE(s_ftp->ReadFile("attach/25_notes.txt", content));
    EXPECT_EQ(content, "her notes");
    EXPECT_EQ(Value("select group_concat(UPLOAD_USER) from t_bug_attach where BG_BUG_ID=25"), "li");
    ASSERT_EQ(m_answerer.m_texts.size(), 1) << m_answerer.Joined().toStdString();
    EXPECT_EQ(m_answerer.m_texts[0], ctx().Text(4914).arg("notes.txt") + "\n" + ctx().Text(4915).arg(25));
    EXPECT_EQ(page.RowCount(), 1);
    for (const std::string& name : s_ftp->List("attach")) EXPECT_TRUE(IsAttachmentFileName(name)) << name;

    ASSERT_TRUE(s_ftp->WriteFile("attach/25_left.txt", "left behind"));
    m_answerer.m_texts.clear();
    ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile("left.txt", "attached")); }));
    EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
    ASSERT_TRUE(s_ftp->ReadFile("attach/25_left.txt", content));
    EXPECT_EQ(content, "attached");
    EXPECT_EQ(Count(25), "2");
    EXPECT_EQ(page.RowCount(), 2);
}

// An upload whose row cannot be written, refused by the database or lost
// with the server, leaves no file on the FTP site; the user is told which
// file was not attached and why.
TEST_F(AttachmentPageTest, AnUploadWhoseRowCannotBeWrittenLeavesNoFile) {
    ASSERT_TRUE(s_server->server->RunSql(
        "CREATE TRIGGER refuse_row BEFORE INSERT ON t_bug_attach "
        "WHEN new.FILE_NAME='refused.txt' BEGIN SELECT RAISE(ABORT,'row refused'); END;"));
    const struct {
        const char* title;
        int bugId;
        const char* name;
        bool serverGone;  // the insert never reaches the server
    } cases[] = {{"the row refused", 26, "refused.txt", false}, {"the server gone", 27, "lost.txt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CRelayProxy relay(s_server->Port());
        ASSERT_TRUE(relay.Start()) << relay.Error();
        ctx().m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
        ctx().m_currentBugId = c.bugId;
        CAttachmentDlg page(ctx());
        m_answerer.m_texts.clear();
        if (c.serverGone) relay.DropNext("/Lumeno/exec_sql");
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile(c.name, "data")); }));
        EXPECT_FALSE(s_ftp->Exists("attach/" + std::to_string(c.bugId) + "_" + c.name));
        for (const std::string& name : s_ftp->List("attach")) EXPECT_TRUE(IsAttachmentFileName(name)) << name;
        EXPECT_EQ(Count(c.bugId), "0");
        EXPECT_EQ(page.RowCount(), 0);
        ASSERT_EQ(m_answerer.m_texts.size(), 1) << m_answerer.Joined().toStdString();
        EXPECT_TRUE(m_answerer.m_texts[0].startsWith(ctx().Text(4914).arg(c.name) + "\n"))
            << m_answerer.m_texts[0].toStdString();
        if (!c.serverGone) {
            EXPECT_TRUE(m_answerer.m_texts[0].contains("row refused")) << m_answerer.m_texts[0].toStdString();
        }
        ctx().m_http.SetConnection("127.0.0.1", s_server->Port(), "admin", "admin");
    }
}

// A client killed half-way through an upload: what it sent stays on the
// FTP site under a name that no attachment can have, never under the
// attachment's own.
TEST_F(AttachmentPageTest, AClientKilledDuringAnUploadLeavesNoFileUnderTheAttachmentsName) {
    CFtpServerFixture site;
    site.SetReceiveLimit(64 * 1024);
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.MakeFolder("attach"));
    const QString big = LocalFile("killed.bin", Bytes(8 * 1024 * 1024, 5));
    QProcess uploader;
    uploader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    uploader.start(QStringLiteral(ATTACHMENT_UPLOADER),
                   {QString::number(s_server->Port()), QString::number(site.Port()), "28", big});
    ASSERT_TRUE(uploader.waitForStarted());
    // Killed once part of the file reached the site.
    const auto sent = [&] {
        for (const std::string& name : site.List("attach")) {
            std::string content;
            if (site.ReadFile("attach/" + name, content) && !content.empty()) return true;
        }
        return false;
    };
    const bool started = WaitFor([&] { return sent() || uploader.state() == QProcess::NotRunning; }, 60000);
    ASSERT_EQ(uploader.state(), QProcess::Running) << uploader.readAllStandardOutput().toStdString();
    ASSERT_TRUE(started);
    ASSERT_EQ(kill(static_cast<pid_t>(uploader.processId()), SIGKILL), 0);
    ASSERT_TRUE(uploader.waitForFinished(20000));

    EXPECT_FALSE(site.Exists("attach/28_killed.bin"));
    const std::vector<std::string> left = site.List("attach");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(IsAttachmentFileName(left[0])) << left[0];
    EXPECT_EQ(Count(28), "0");
}

// The system cannot give the page's work a thread (no process ids or
// address space left): the user is told so and the page does not stay busy;
// once threads can be had again, the same upload is attached.
TEST_F(AttachmentPageTest, AWorkerThreadThatCannotStartIsSaidAndLeavesThePageUsable) {
    ASSERT_TRUE(s_server->server->RunSql("INSERT INTO t_bug (BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_ATTACHMENT) "
                                         "VALUES (330,'Demo','no thread',0);"));
    const QString file = LocalFile("nothread.txt", "sent at the second try");
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Every thread the client starts reserves this much for its stack.
    client.setChildProcessModifier([] {
        const rlimit stack{1ull << 30, RLIM_INFINITY};
        setrlimit(RLIMIT_STACK, &stack);
    });
    client.start(QStringLiteral(ATTACHMENT_WITHOUT_THREADS),
                 {QString::number(s_server->Port()), QString::number(s_ftp->Port()), "330", file});
    ASSERT_TRUE(client.waitForFinished(90000));
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    ASSERT_EQ(client.exitCode(), 0) << out.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(lines.contains("started: 1")) << out.toStdString();
    EXPECT_TRUE(lines.contains("told: " + ctx().Text(4909))) << out.toStdString();
    EXPECT_TRUE(lines.contains("busy: 0")) << out.toStdString();
    EXPECT_TRUE(lines.contains("told again: ")) << out.toStdString();
    EXPECT_TRUE(lines.contains("busy again: 0")) << out.toStdString();
    EXPECT_EQ(Count(330), "1");
    std::string placed;
    EXPECT_TRUE(s_ftp->ReadFile("attach/330_nothread.txt", placed));
    EXPECT_EQ(placed, "sent at the second try");
}

// The FTP site's disk is full. A file small enough to be sent whole gets
// the site's refusal: the message names the file, says that the site
// refused it and gives the site's answer. A larger one has its transfer
// cut by the site before any answer: the message names the file. Nothing
// is left on the site either way.
TEST_F(AttachmentPageTest, AFullSitesRefusalNamesTheFile) {
    CFtpServerFixture site;
    site.SetFreeSpace(1000);
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.MakeFolder("attach"));
    ctx().m_ftpPort = site.Port();
    ctx().m_currentBugId = 29;
    const struct {
        const char* name;
        int bytes;
        int message;  // the first line's text
        const char* then;  // how the second line starts
    } cases[] = {{"small.txt", 8000, 4916, "426 "}, {"large.txt", 4000000, 4914, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAttachmentDlg page(ctx());
        m_answerer.m_texts.clear();
        ASSERT_TRUE(Transfer(page, [&] { page.UploadFile(LocalFile(c.name, Bytes(c.bytes, 1))); }));
        ASSERT_EQ(m_answerer.m_texts.size(), 1);
        const QString told = m_answerer.m_texts[0];
        // The site's own answer follows (pyftpdlib's for a full disk).
        EXPECT_TRUE(told.startsWith(ctx().Text(c.message).arg(c.name) + "\n" + c.then)) << told.toStdString();
        EXPECT_FALSE(told.contains("did not report OK")) << told.toStdString();
        EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
        EXPECT_EQ(Count(29), "0");
    }
    ctx().m_ftpPort = s_ftp->Port();
}

}  // namespace
