// The fixture of the attachments page's tests: one real loopback FTP site
// and one real lumenolite with the demo database for the suite, a client
// logged in to it per test, and the steps the tests share.
#pragma once

#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "ClientFixtures.h"
#include "FileDialogAnswerer.h"
#include "FtpServerFixture.h"

#include <QAction>
#include <QPushButton>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

// A name an attachment's file has on the FTP site: "<defect id>_<name>".
inline bool IsAttachmentFileName(const std::string& name) {
    return std::regex_search(name, std::regex("^-?[0-9]+_"));
}

inline std::string Bytes(int count, int seed) {
    std::string data;
    for (int i = 0; i < count; ++i) data += static_cast<char>((i * 7 + seed) & 0xFF);
    return data;
}

// One FTP server and one demo server for the suite; each test works on
// defects of its own.
class AttachmentPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!CFtpServerFixture::Missing().empty()) return;
        s_ftp = std::make_unique<CFtpServerFixture>();
        ASSERT_TRUE(s_ftp->Start()) << s_ftp->Output();
        ASSERT_TRUE(s_ftp->MakeFolder("attach"));
        const std::string config = "ftp_user=zentry\nftp_pass=secret\nftp_port=" + std::to_string(s_ftp->Port()) +
                                   "\nattach_path=/attach\nclient_version=1.0\n";
        s_server = std::make_unique<CDemoServer>();
        // A row that the table refuses to lose, for the delete-all stop.
        ASSERT_TRUE(s_server->Start(true,
                                    "CREATE TRIGGER keep_row BEFORE DELETE ON t_bug_attach "
                                    "WHEN old.FILE_NAME='kept.txt' BEGIN SELECT RAISE(ABORT,'row is kept'); END;",
                                    config.c_str()));
    }
    static void TearDownTestSuite() {
        s_server.reset();
        s_ftp.reset();
    }
    void SetUp() override {
        if (!s_ftp) GTEST_SKIP() << CFtpServerFixture::Missing();
        CSettingsValues values;
        values.port = s_server->Port();
        values.defaultProject = "Demo";
        m_client = std::make_unique<CTestContext>(values);
        QString why;
        ASSERT_TRUE(m_client->LogIn(m_answerer, why)) << why.toStdString();
        ctx().m_currentProject = "Demo";
        ASSERT_TRUE(m_files.isValid());
    }
    CAppContext& ctx() { return m_client->context; }
    std::string Value(const std::string& sql) { return s_server->Value(sql); }
    QString LocalFile(const QString& name, const std::string& content) {
        const QString path = m_files.path() + "/" + name;
        WriteText(path, content);
        return path;
    }
    // Runs an action and waits until its transfer and what follows are done.
    bool Transfer(CAttachmentDlg& page, const std::function<void()>& action) {
        int finished = 0;
        auto connection = QObject::connect(&page, &CAttachmentDlg::TransferFinished, [&finished] { ++finished; });
        action();
        const bool done = WaitFor([&] { return finished > 0 && !page.IsBusy(); });
        QObject::disconnect(connection);
        return done;
    }
    bool Select(CAttachmentDlg& page, const QString& name) {
        CResultGrid& grid = *page.Grid();
        const int column = grid.FieldColumn("FILE_NAME");
        for (int row = 0; row < grid.RowCount(); ++row) {
            if (grid.Model()->Text(row, column) == name) {
                grid.setCurrentIndex(grid.Model()->index(row, 0));
                return true;
            }
        }
        return false;
    }
    std::string Count(int bugId) {
        return Value("select count(*) from t_bug_attach where BG_BUG_ID=" + std::to_string(bugId));
    }
    std::string Flag(int bugId) {
        return Value("select BG_ATTACHMENT from t_bug where BG_BUG_ID=" + std::to_string(bugId));
    }
    // The upload button, and the file chosen in its dialog.
    void UploadAsUser(CAttachmentDlg& page, const QString& path) {
        m_dialogs.Choose(path);
        page.Action(2045)->trigger();
    }
    // The editor's Close button.
    static QPushButton* CloseButton(CDefectEditDlg& editor, const CAppContext& context) {
        for (QPushButton* button : editor.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (button->text() == context.Text(4004)) return button;
        return nullptr;
    }

    static std::unique_ptr<CFtpServerFixture> s_ftp;
    static std::unique_ptr<CDemoServer> s_server;
    CModalAnswerer m_answerer;
    CFileDialogAnswerer m_dialogs;
    std::unique_ptr<CTestContext> m_client;
    QTemporaryDir m_files;
};
