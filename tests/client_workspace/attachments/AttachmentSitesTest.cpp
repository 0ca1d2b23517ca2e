// The attachments page against FTP sites that are not the usual one: the
// plainest sites (without the optional commands, or refusing to rename onto
// a file), a site that refuses renames, and sites that accept the
// connection and then stop answering; and a file that no program on the
// computer can show. Driven from the defect editor as the user does it.
#include "AttachmentPageFixture.h"
#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CTreeComboBox.h"
#include "QtText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A defect of the demo project under an id no other test uses.
void AddDefect(CDemoServer& server, int id) {
    ASSERT_TRUE(server.server->RunSql("INSERT INTO t_bug (BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_ATTACHMENT) VALUES (" +
                                      std::to_string(id) + ",'Demo','sites',0);"));
}

// What a New editor needs before New stores the defect.
void FillNewDefect(CDefectFieldsDlg& fields, const QString& summary) {
    fields.Summary()->setText(summary);
    fields.Description()->setPlainText("d");
    fields.Responsible()->SelectText("zhang (张伟)", 3);
}

// The plainest sites: one that lacks the optional commands (file size and
// time, extended passive mode, restart, its features), and one that refuses
// to rename onto an existing file, as sites on Windows do. An upload from
// the editor is attached and recorded, the attachment opens, and Delete
// removes it. A file of the name that no row names yet (another user's
// upload placed a moment ago, its row still on the way, or one a removal
// left behind) is replaced where the site renames onto it; where the site
// refuses, that file is left alone and the upload fails in the site's words.
TEST_F(AttachmentPageTest, EveryUploadReachesAPlainSite) {
    const struct {
        const char* title;
        int bugId;
        bool withoutOptional;
        bool noRenameOver;
    } cases[] = {{"a site without SIZE, MDTM, EPSV and REST", 301, true, false},
                 {"a site that renames onto no file", 302, false, true},
                 {"both", 303, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        AddDefect(*s_server, c.bugId);
        CFtpServerFixture site;
        if (c.withoutOptional)
            for (const char* command : {"SIZE", "MDTM", "EPSV", "EPRT", "REST", "PWD", "FEAT", "OPTS", "MLSD", "MLST"})
                site.Refuse(command, "502 Command not implemented.");
        if (c.noRenameOver) site.RefuseRenameOver();
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.MakeFolder("attach"));
        ctx().m_ftpPort = site.Port();
        ctx().m_currentBugId = c.bugId;
        const std::string id = std::to_string(c.bugId);
        ASSERT_TRUE(site.WriteFile("attach/" + id + "_other.txt", "the other user's"));
        CDefectEditDlg editor(ctx());
        CAttachmentDlg& page = *editor.AttachmentsPage();
        m_answerer.m_texts.clear();
        for (const char* name : {"plain.txt", "other.txt"})
            ASSERT_TRUE(Transfer(page, [&] { UploadAsUser(page, LocalFile(name, std::string("mine: ") + name)); }));
        if (c.noRenameOver)
            EXPECT_EQ(m_answerer.Joined().toStdString(),
                      (ctx().Text(4916).arg("other.txt") + "\n550 Cannot create a file when that file already exists.")
                          .toStdString());
        else
            EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
        m_answerer.m_texts.clear();
        EXPECT_EQ(site.List("attach"), (std::vector<std::string>{id + "_other.txt", id + "_plain.txt"}));
        for (const char* name : {"plain.txt", "other.txt"}) {
            std::string content;
            EXPECT_TRUE(site.ReadFile("attach/" + id + "_" + name, content));
            const bool left = c.noRenameOver && std::string(name) == "other.txt";
            EXPECT_EQ(content, left ? "the other user's" : std::string("mine: ") + name) << name;
        }
        const int rows = c.noRenameOver ? 1 : 2;
        EXPECT_EQ(Count(c.bugId), std::to_string(rows));
        EXPECT_EQ(Flag(c.bugId), "1");
        EXPECT_EQ(page.RowCount(), rows);

        QString opened;
        page.m_openFile = [&opened](const QString& path) { opened = path; };
        ASSERT_TRUE(Select(page, "plain.txt"));
        ASSERT_TRUE(Transfer(page, [&] { page.Action(2049)->trigger(); }));
        EXPECT_EQ(ReadText(opened), "mine: plain.txt");

        ASSERT_TRUE(Select(page, "plain.txt"));
        ASSERT_TRUE(Transfer(page, [&] { page.Action(2051)->trigger(); }));
        EXPECT_EQ(site.List("attach"), std::vector<std::string>{id + "_other.txt"});
        EXPECT_EQ(Count(c.bugId), std::to_string(rows - 1));
        EXPECT_EQ(m_answerer.Joined().toStdString(), ctx().Text(4025).toStdString());
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// A site that takes the file but refuses to rename it: the message names
// the file and says that the site refused it, with the site's own reply;
// nothing of it stays, and no row is written.
TEST_F(AttachmentPageTest, ARefusedRenameNamesTheSitesRefusal) {
    AddDefect(*s_server, 304);
    CFtpServerFixture site;
    site.SetPermissions("elrwd");
    ASSERT_TRUE(site.Start()) << site.Output();
    ASSERT_TRUE(site.MakeFolder("attach"));
    ctx().m_ftpPort = site.Port();
    ctx().m_currentBugId = 304;
    CDefectEditDlg editor(ctx());
    CAttachmentDlg& page = *editor.AttachmentsPage();
    ASSERT_TRUE(Transfer(page, [&] { UploadAsUser(page, LocalFile("plain.txt", "plain")); }));
    ASSERT_EQ(m_answerer.m_texts.size(), 1) << m_answerer.Joined().toStdString();
    EXPECT_EQ(m_answerer.m_texts[0].toStdString(),
              (ctx().Text(4916).arg("plain.txt") + "\n550 Not enough privileges.").toStdString());
    EXPECT_EQ(site.List("attach"), std::vector<std::string>{});
    EXPECT_EQ(Count(304), "0");
    EXPECT_EQ(page.RowCount(), 0);
    ctx().m_ftpPort = s_ftp->Port();
}

// A site that accepts the connection and then stops answering: at its
// greeting, at the rename that gives an upload its name (also at New), or
// at the removal of a new defect's waiting file as its editor closes. While
// the site holds the command the editor's events go on (its timers fire)
// and the editor closes at once. When the site answers again the work ends
// as it would have; when the site goes, the user is told what did not
// happen.
TEST_F(AttachmentPageTest, ASiteThatStopsAnsweringHoldsNoWindow) {
    enum class Then { Answers, Goes };
    const struct {
        const char* title;
        const char* held;  // the command the site stops at
        int bugId;         // 0: a new defect
        bool pressNew;     // New is pressed before Close
        Then then;
    } cases[] = {
        {"an upload's rename", "RNFR", 305, false, Then::Answers},
        {"an upload's greeting", "CONNECT", 306, false, Then::Goes},
        {"the rename of a new defect's files at New", "RNFR", 0, true, Then::Answers},
        {"the removal of a new defect's files at Close", "DELE", 0, false, Then::Goes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.bugId) AddDefect(*s_server, c.bugId);
        CFtpServerFixture site;
        site.HoldAt(c.held);
        ASSERT_TRUE(site.Start()) << site.Output();
        ASSERT_TRUE(site.MakeFolder("attach"));
        ctx().m_ftpPort = site.Port();
        ctx().m_currentBugId = c.bugId ? c.bugId : -1;
        m_answerer.m_texts.clear();
        auto editor = std::make_unique<CDefectEditDlg>(ctx());
        editor->show();
        CAttachmentDlg& page = *editor->AttachmentsPage();
        // Counts the timer's ticks while the site holds a command.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks += site.Holding() ? 1 : 0; });
        timer.start(10);
        const auto eventsGoOn = [&] {
            const int before = ticks;
            return WaitFor([&] { return ticks >= before + 5; }, 30000);
        };
        const QString local = LocalFile("held.txt", "held");
        int stored = 0;
        if (c.bugId) {
            UploadAsUser(page, local);
        } else {
            ASSERT_TRUE(Transfer(page, [&] { UploadAsUser(page, local); }));
            ASSERT_EQ(page.RowCount(), 1);
            if (c.pressNew) {
                FillNewDefect(*editor->FieldsPage(), "placed while the site held");
                editor->NewButton()->click();
                stored = ctx().m_currentBugId;
            }
        }
        if (c.bugId || c.pressNew) {
            ASSERT_TRUE(eventsGoOn()) << "the editor's events stopped while the site held " << c.held;
            ASSERT_TRUE(site.Holding());
        }
        QPushButton* close = CloseButton(*editor, ctx());
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(editor->isVisible());
        editor.reset();
        ASSERT_TRUE(eventsGoOn()) << "the events stopped after the editor closed, the site holding " << c.held;
        EXPECT_TRUE(site.Holding());

        if (c.then == Then::Answers) {
            ASSERT_TRUE(site.Release());
            const int id = c.bugId ? c.bugId : stored;
            ASSERT_GT(id, 0);
            const std::string file = "attach/" + std::to_string(id) + "_held.txt";
            ASSERT_TRUE(WaitFor([&] { return Count(id) == "1" && site.Exists(file); }, 30000))
                << m_answerer.Joined().toStdString();
            ASSERT_TRUE(WaitFor([&] { return Flag(id) == "1"; }, 10000));
            EXPECT_EQ(site.List("attach"), std::vector<std::string>{std::to_string(id) + "_held.txt"});
            EXPECT_TRUE(m_answerer.m_texts.isEmpty()) << m_answerer.Joined().toStdString();
            continue;
        }
        ASSERT_TRUE(site.Stop());
        ASSERT_TRUE(WaitFor([&] { return !m_answerer.m_texts.isEmpty(); }, 30000));
        const QString told = m_answerer.m_texts.join('\n');
        if (c.bugId) {
            EXPECT_TRUE(told.startsWith("Cannot open host: ")) << told.toStdString();
            EXPECT_EQ(Count(c.bugId), "0");
        } else {
            EXPECT_TRUE(told.startsWith(ctx().Text(4912) + "\nheld.txt: ")) << told.toStdString();
        }
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// Modify opens the page's FTP session without waiting for the site: a site
// that refuses the login, or none listening, is said once, in the
// session's own words, and the save goes on (also after the editor has
// closed).
TEST_F(AttachmentPageTest, AFailedConnectAtModifyIsSaidOnce) {
    const struct {
        const char* title;
        int bugId;
        bool listening;
    } cases[] = {{"a site that refuses the login", 308, true}, {"no site listening", 309, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A copy of demo defect 6, which has every field Modify needs.
        ASSERT_TRUE(s_server->server->RunSql("CREATE TEMP TABLE copied AS SELECT * FROM t_bug WHERE BG_BUG_ID=6;"
                                             "UPDATE copied SET BG_BUG_ID=" + std::to_string(c.bugId) + ";"
                                             "INSERT INTO t_bug SELECT * FROM copied; DROP TABLE copied;"));
        // The account of the context is zentry/secret.
        CFtpServerFixture site("zentry", "another");
        ASSERT_TRUE(site.Start()) << site.Output();
        if (!c.listening) {
            ASSERT_TRUE(site.Stop());
        }
        ctx().m_ftpPort = site.Port();
        ctx().m_currentBugId = c.bugId;
        m_answerer.m_texts.clear();
        auto editor = std::make_unique<CDefectEditDlg>(ctx());
        editor->show();
        editor->FieldsPage()->Summary()->setText("modified while the site failed");
        editor->ModifyButton()->click();
        EXPECT_FALSE(editor->isVisible());
        editor.reset();
        // Until the page's work has ended and gone.
        ASSERT_TRUE(WaitFor([&] { return ctx().m_background.children().isEmpty(); }, 30000));
        QApplication::processEvents();
        EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=" + std::to_string(c.bugId)),
                  "modified while the site failed");
        QStringList failures;
        for (const QString& text : m_answerer.m_texts)
            if (text != ctx().Text(4003)) failures << text;
        EXPECT_TRUE(m_answerer.m_texts.contains(ctx().Text(4003))) << m_answerer.Joined().toStdString();
        ASSERT_EQ(failures.size(), 1) << m_answerer.Joined().toStdString();
        EXPECT_TRUE(failures[0].startsWith("Cannot open host: ")) << failures[0].toStdString();
    }
    ctx().m_ftpPort = s_ftp->Port();
}

// Open on a file that no program on this computer can show (xdg-open finds
// none): the user is told so.
TEST_F(AttachmentPageTest, OpeningAFileNoProgramCanShowSaysSo) {
    AddDefect(*s_server, 307);
    ctx().m_currentBugId = 307;
    CDefectEditDlg editor(ctx());
    CAttachmentDlg& page = *editor.AttachmentsPage();
    ASSERT_TRUE(Transfer(page, [&] { UploadAsUser(page, LocalFile("unseen.zentry-data", "no one shows this")); }));
    ASSERT_TRUE(Select(page, "unseen.zentry-data"));
    m_answerer.m_texts.clear();
    // A desktop without programs: no session, no browser, no applications.
    QTemporaryDir bare;
    ASSERT_TRUE(bare.isValid());
    const QByteArray nothing = bare.path().toUtf8();
    const std::vector<std::pair<const char*, QByteArray>> desktop = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", ""},
        {"KDE_FULL_SESSION", ""}, {"GNOME_DESKTOP_SESSION_ID", ""}, {"MATE_DESKTOP_SESSION_ID", ""},
        {"DBUS_SESSION_BUS_ADDRESS", ""}, {"BROWSER", nothing + "/none"}, {"XDG_DATA_HOME", nothing},
        {"XDG_DATA_DIRS", nothing}, {"XDG_CONFIG_HOME", nothing}, {"XDG_CONFIG_DIRS", nothing}};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const auto& [name, value] : desktop) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                 : std::nullopt);
        qputenv(name, value);
    }
    page.Action(2049)->trigger();
    const bool told = WaitFor([&] { return !m_answerer.m_texts.isEmpty(); }, 30000);
    for (const auto& [name, value] : saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ASSERT_TRUE(told) << "nothing was said";
    EXPECT_TRUE(m_answerer.m_texts[0].startsWith(ctx().Text(4917).arg("unseen.zentry-data")))
        << m_answerer.m_texts[0].toStdString();
    EXPECT_TRUE(QFile::exists(ctx().TempDir() + "/unseen.zentry-data"));
}

}  // namespace
