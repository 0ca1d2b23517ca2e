// The session of the composed client across File > Login and Modify
// Password, driven from the main frame's menu as a user would, against real
// lumenolite servers: a failed login keeps the working session, a new
// user's rights replace the old ones, a renewed session and the next
// automatic login use the current password; a start whose metadata load
// stops early still has the server's FTP site.
#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "CLoginDlg.h"
#include "CMd5Digest.h"
#include "CModifyPasswordDlg.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "FileDialogAnswerer.h"
#include "FtpServerFixture.h"
#include "QtText.h"
#include "WorkspaceIds.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A user whose rights text is cut short: the metadata load stops at the
// rights check.
const char kSessionSql[] =
    "INSERT INTO t_cfg_st_user (USER_NAME,USER_PASSWD,USER_FULLNAME,USER_MAIL,DEPT_NAME,USER_FIELD_RIGHT,"
    "USER_FIELD_QUERY) VALUES ('brief','e10adc3949ba59abbe56e057f20f883e','Brief','','','111',"
    "'0000000000111010000000000000000000000000000000000000000000000000');"
    "INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('brief','Demo');";

class Session : public CDemoServerTest {
protected:
    static void SetUpTestSuite() { StartServer(true, kSessionSql); }

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(client.LoginWithOwnSettings(*s_server, m_dir.path(), why)) << why;
        client.Frame();
    }

    void RunWithDialog(int command, const std::function<void(QWidget*)>& body) {
        client.RunWithDialog(catcher, command, body);
    }
    bool LoginFromMenu(const std::string& server, int port, const std::string& user, const std::string& password) {
        return client.LoginFromMenu(catcher, server, port, user, password);
    }

    // File > Modify Password with these fields; true when it was stored.
    bool ChangePasswordFromMenu(const QString& old, const QString& fresh) {
        bool stored = false;
        const auto fill = [&](CModifyPasswordDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QString::number(ids::kPasswordOld))->setText(old);
            dialog->findChild<QLineEdit*>(QString::number(ids::kPasswordNew))->setText(fresh);
            dialog->findChild<QLineEdit*>(QString::number(ids::kPasswordConfirm))->setText(fresh);
            dialog->findChild<QPushButton*>(QString::number(ids::kOk))->click();
            stored = dialog->result() == QDialog::Accepted;
        };
        RunWithDialog(ids::kCmdModifyPassword,
                      [&](QWidget* modal) { fill(qobject_cast<CModifyPasswordDlg*>(modal)); });
        return stored;
    }

    CModalAnswerer answerer;
    CModalCatcher catcher;
    QTemporaryDir m_dir;
    CComposedClient client;
};

// A login that fails, then Cancel: the settings (and so the FTP host), the
// data client's server, account and password coding, and the session stay
// those of the working login; requests and a password change go on working.
TEST_F(Session, AFailedLoginLeavesTheWorkingSession) {
    // A second server that wants plain passwords.
    CDemoServer plain;
    ASSERT_TRUE(plain.Start(false));
    const struct {
        const char* title;
        int port;  // 0: the working server's, -1: nobody listens
        const char* user;
        const char* password;
    } cases[] = {
        {"wrong password", 0, "admin", "nope"},
        {"another user's wrong password", 0, "zhang", "nope"},
        {"another server without password coding", plain.Port(), "admin", "nope"},
        {"nobody listens", -1, "admin", "admin"},
    };
    CAppContext& context = client.Context();
    const std::string working = "[common]\nserver=127.0.0.1\ntcp_port=" + std::to_string(s_server->Port()) +
                                "\nuser_name=admin\nuser_passwd=admin\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        answerer.m_texts.clear();
        const int port = c.port == 0 ? s_server->Port() : c.port < 0 ? CServerFixture::FreePort() : c.port;
        EXPECT_FALSE(LoginFromMenu("127.0.0.1", port, c.user, c.password));
        EXPECT_EQ(answerer.m_texts.size(), 1) << answerer.Joined().toStdString();

        EXPECT_NE(ReadText(context.SettingsPath()).find(working), std::string::npos)
            << ReadText(context.SettingsPath());
        EXPECT_EQ(context.m_settings.GetInt("tcp_port", "common"), s_server->Port());
        EXPECT_STREQ(context.m_settings.GetValue("user_passwd", "common").CStr(), "admin");
        EXPECT_STREQ(context.m_settings.GetValue("user_name", "common").CStr(), "admin");
        EXPECT_EQ(context.m_http.GetPort(), s_server->Port());
        EXPECT_EQ(context.m_http.GetUserName(), "admin");
        EXPECT_TRUE(context.m_http.m_usePassEncode);
        EXPECT_EQ(context.m_userName, "admin");
        // The session still answers, and renews itself with the right password.
        EXPECT_EQ(s_server->Value(context, "select count(*) from t_prj"), "2");
        EXPECT_TRUE(s_server->Restart()) << s_server->Output();
        EXPECT_EQ(s_server->Value(context, "select count(*) from t_prj"), "2");
    }
    // The password change still stores the digest the working server wants.
    answerer.m_texts.clear();
    EXPECT_TRUE(ChangePasswordFromMenu("admin", "admin")) << answerer.Joined().toStdString();
    EXPECT_EQ(s_server->Value("select USER_PASSWD from t_cfg_st_user where USER_NAME='admin'"),
              CMd5Digest("admin").GetHexText());

    // A login that works switches: to the plain server, and back.
    // (There admin's password is stored as the digest text itself.)
    EXPECT_TRUE(LoginFromMenu("127.0.0.1", plain.Port(), "admin", CMd5Digest("admin").GetHexText()))
        << answerer.Joined().toStdString();
    EXPECT_FALSE(context.m_http.m_usePassEncode);
    EXPECT_EQ(context.m_settings.GetInt("tcp_port", "common"), plain.Port());
    EXPECT_TRUE(LoginFromMenu("127.0.0.1", s_server->Port(), "admin", "admin")) << answerer.Joined().toStdString();
    EXPECT_TRUE(context.m_http.m_usePassEncode);
}

// File > Login as a user whose metadata load stops at the rights check
// leaves no rights: the previous user's commands are disabled.
TEST_F(Session, ANewUserWithoutReadableRightsGetsNone) {
    CMainFrame& frame = client.Frame();
    CAppContext& context = client.Context();
    ASSERT_TRUE(frame.Action(ids::kCmdSysManage)->isEnabled());
    ASSERT_EQ(context.m_canSysManage, 1);
    ASSERT_TRUE(LoginFromMenu("127.0.0.1", s_server->Port(), "brief", "123456")) << answerer.Joined().toStdString();
    EXPECT_EQ(context.m_userName, "brief");
    EXPECT_EQ(context.m_canAddDefect, 0);
    EXPECT_EQ(context.m_canDeleteDefect, 0);
    EXPECT_EQ(context.m_canSysManage, 0);
    EXPECT_TRUE(context.m_rights.isEmpty());
    for (int id : {ids::kCmdNewBug, ids::kCmdSysManage, ids::kCmdOptions, ids::kCmdDesignCustom,
                   ids::kCmdInitSystem}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(frame.Action(id)->isEnabled());
    }
}

// After Modify Password a session the server ended is renewed with the new
// password.
TEST_F(Session, ARenewedSessionUsesTheChangedPassword) {
    CAppContext& context = client.Context();
    ASSERT_TRUE(LoginFromMenu("127.0.0.1", s_server->Port(), "li", "123456")) << answerer.Joined().toStdString();
    answerer.m_texts.clear();
    ASSERT_TRUE(ChangePasswordFromMenu("123456", "fresh 新")) << answerer.Joined().toStdString();
    ASSERT_TRUE(s_server->Restart()) << s_server->Output();
    EXPECT_EQ(s_server->Value(context, "select USER_NAME from t_cfg_st_user where USER_NAME='li'"), "li");
    CListString error;
    CResultSet rows;
    EXPECT_GE(context.m_http.Select("select 1 from t_prj", rows, error), 1) << error.CStr();
    // Back to the demo's password for the other tests.
    ASSERT_TRUE(ChangePasswordFromMenu("fresh 新", "123456")) << answerer.Joined().toStdString();
}

// After Modify Password the automatic login of the next start uses the new
// password: it replaces the one the settings file kept (mode 0600 still);
// a file that kept none gets none.
TEST_F(Session, TheNextAutomaticLoginUsesTheChangedPassword) {
    CAppContext& context = client.Context();
    ASSERT_TRUE(LoginFromMenu("127.0.0.1", s_server->Port(), "li", "123456")) << answerer.Joined().toStdString();
    const QString settings = context.SettingsPath();
    const struct {
        const char* title;
        const char* kept;  // the password the settings file holds before
        const char* fresh;
    } cases[] = {{"a password kept", "123456", "fresh 新"}, {"no password kept", "", "fresh 2"}};
    QString current = "123456";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        context.m_settings.SetValue("user_passwd", c.kept, "common");
        ASSERT_TRUE(context.SaveSettings());
        answerer.m_texts.clear();
        ASSERT_TRUE(ChangePasswordFromMenu(current, QString::fromUtf8(c.fresh))) << answerer.Joined().toStdString();
        current = QString::fromUtf8(c.fresh);
        const std::string text = ReadText(settings);
        const std::string kept = *c.kept ? std::string(c.fresh) : std::string();
        EXPECT_NE(text.find("\nuser_passwd=" + kept + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nuser_name=li\n"), std::string::npos) << text;
        EXPECT_EQ(QFile::permissions(settings) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::Permissions());
        if (!*c.kept) continue;

        // The program started with that file logs in at once.
        QTemporaryDir next;
        ASSERT_TRUE(WriteText(next.path() + "/korvandix.ini", text));
        QProcess zentry;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("ZENTRY_CONFIG_DIR");
        env.remove("ZENTRY_CACHE_DIR");
        zentry.setProcessEnvironment(env);
        zentry.start(QString::fromStdString(CServerFixture::BinDir()) + "/Zentry",
                     {"--config-dir", next.path(), "--autologin", "--exit-after-start"});
        ASSERT_TRUE(zentry.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(zentry.readAllStandardError());
        EXPECT_EQ(zentry.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(zentry.readAllStandardOutput().startsWith("main window shown after ")) << errors.toStdString();
    }
    // Back to the demo's password for the other tests.
    ASSERT_TRUE(ChangePasswordFromMenu(current, "123456")) << answerer.Joined().toStdString();
}

// The program started (automatic login) by a user whose metadata load
// stops early, against a server whose user configuration names a real FTP
// site: the attachment the user then uploads from the editor lands there.
class StoppedLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!CFtpServerFixture::Missing().empty()) return;
        s_ftp = std::make_unique<CFtpServerFixture>();
        ASSERT_TRUE(s_ftp->Start()) << s_ftp->Output();
        ASSERT_TRUE(s_ftp->MakeFolder("attach"));
        s_server = std::make_unique<CDemoServer>();
        const std::string config =
            "ftp_user=zentry!ftp_pass=secret!ftp_port=" + std::to_string(s_ftp->Port()) + "!attach_path=/attach\n";
        ASSERT_TRUE(s_server->Start(true, kSessionSql, config.c_str())) << s_server->Output();
    }
    static void TearDownTestSuite() {
        s_server.reset();
        s_ftp.reset();
    }
    void SetUp() override {
        if (!s_ftp) GTEST_SKIP() << CFtpServerFixture::Missing();
        ASSERT_TRUE(s_server) << "server did not start";
    }

    // The editor of a defect opened from the list with a double click; its
    // attachments page uploads the file as Upload and the file dialog do.
    // The messages shown meanwhile.
    QStringList UploadFromTheEditor(CMainFrame& frame, int bugId, const QString& path) {
        answerer.m_texts.clear();
        CModalCatcher editorCatcher;
        editorCatcher.Arm([&](QWidget* modal) {
            auto* editor = qobject_cast<CDefectEditDlg*>(modal);
            ASSERT_NE(editor, nullptr);
            CAttachmentDlg& page = *editor->AttachmentsPage();
            editor->Tabs()->setCurrentWidget(&page);
            CFileDialogAnswerer dialogs;
            dialogs.Choose(path);
            page.Action(WorkspaceIds::CmdAttachUpload)->trigger();
            EXPECT_EQ(dialogs.m_opened, 1);
            EXPECT_TRUE(WaitFor([&page] { return !page.IsBusy(); }));
            editor->reject();
        });
        EXPECT_TRUE(DoubleClickDefect(frame, bugId));
        editorCatcher.Disarm();
        EXPECT_EQ(editorCatcher.Caught(), "CDefectEditDlg");
        return answerer.m_texts;
    }

    static inline std::unique_ptr<CFtpServerFixture> s_ftp;
    static inline std::unique_ptr<CDemoServer> s_server;
    CModalAnswerer answerer;
};

TEST_F(StoppedLoad, TheUserStillHasTheServersFtpSite) {
    const struct {
        const char* title;
        const char* user;
        const char* password;
        const char* away;  // a table the load cannot read meanwhile
        const char* file;
    } cases[] = {
        {"rights cut short", "brief", "123456", nullptr, "brief.txt"},
        {"the departments unreadable", "admin", "admin", "t_dept", "depts.txt"},
    };
    const int bugId = 12;  // project Demo
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CSettingsValues values;
        values.port = s_server->Port();
        values.user = c.user;
        values.password = c.password;
        values.defaultProject = "Demo";
        CStartedClient client(values);
        if (c.away) {
            ASSERT_TRUE(s_server->server->RunSql(std::string("ALTER TABLE ") + c.away + " RENAME TO away;"));
        }
        const bool started = client.Start();
        if (c.away) {
            ASSERT_TRUE(s_server->server->RunSql(std::string("ALTER TABLE away RENAME TO ") + c.away + ";"));
        }
        ASSERT_TRUE(started) << answerer.Joined().toStdString();
        CAppContext& context = client.app.m_context;
        ASSERT_EQ(context.m_userName, c.user);
        EXPECT_EQ(context.m_ftpPort, s_ftp->Port());
        EXPECT_EQ(context.m_ftpUser, "zentry");
        EXPECT_EQ(context.m_attachPath, "/attach");

        const QString local = client.Dir() + "/" + c.file;
        ASSERT_TRUE(WriteText(local, std::string("attached by ") + c.user));
        const QStringList messages = UploadFromTheEditor(*client.frame, bugId, local);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        std::string stored;
        EXPECT_TRUE(s_ftp->ReadFile("attach/" + std::to_string(bugId) + "_" + c.file, stored));
        EXPECT_EQ(stored, std::string("attached by ") + c.user);
    }
}

}  // namespace
