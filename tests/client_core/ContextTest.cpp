// The application context and the application object without a server:
// settings and language files, colours, window size, the temp folder, the
// single-instance guard, the login history and the language switch.
#include "CAboutDlg.h"
#include "CSingleInstance.h"
#include "CZentryApp.h"
#include "ClientFixtures.h"
#include "ClientFolders.h"
#include "ClientIds.h"
#include "LoginHistory.h"
#include "QtText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>

namespace {

// Returns only the permission bits of the file (owner, group and other, masked with 0777), or -1
// when stat fails, so a missing file never compares equal to 0600.
int Mode(const QString& path) {
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return info.st_mode & 0777;
}

}  // namespace

// Settings are written by CTestContext, loaded, changed, saved and read back by a second context
// from the same folder.
TEST(Settings, LoadSaveRoundTrip) {
    // The answerer collects the texts of message boxes shown during the test, so an empty list
    // means the load showed nothing.
    CModalAnswerer answerer;
    CSettingsValues values;
    values.defaultProject = "Zentry演示";
    values.background = "rgb(192,219,255)";
    values.language = "zh_cn";
    CTestContext test(values);
    CAppContext& context = test.context;
    ASSERT_TRUE(context.LoadSettings()) << answerer.Joined().toStdString();
    EXPECT_TRUE(answerer.m_texts.isEmpty());
    EXPECT_EQ(context.m_currentProject, QStringLiteral("Zentry演示"));
    EXPECT_EQ(context.m_bgColor, QColor(192, 219, 255));
    EXPECT_EQ(context.m_language, "zh_cn");
    // EXPECT_FLOAT_EQ is used because the version is a float and may not equal the literal
    // exactly.
    EXPECT_FLOAT_EQ(context.m_clientVersion, 1.04f);
    EXPECT_EQ(context.Text(ids::kLoginButton), QStringLiteral("登录"));
    EXPECT_EQ(context.Label(ids::kLoginServerLabel), QStringLiteral("服务器:"));

    // A changed value is written back with the fixed first line, mode 0600.
    context.m_settings.SetValue("user_passwd", "new pass&=#", "common");
    context.m_settings.SetValue("no_such_key", "x", "common");  // never added
    // Saving must skip the unknown key set just above: the file only gains values for keys it
    // already had.
    ASSERT_TRUE(context.SaveSettings());
    const std::string saved = ReadText(context.SettingsPath());
    EXPECT_EQ(saved.rfind("#Zentry配置管理工具", 0), 0u);
    EXPECT_EQ(saved.find("no_such_key"), std::string::npos);
    EXPECT_EQ(Mode(context.SettingsPath()), 0600);

    // A fresh context reads the file from disk, so these checks see what SaveSettings wrote and
    // not the first context's memory.
    CAppContext again;
    // Setting both folders to the test folder makes SettingsPath resolve to the file the first
    // context saved.
    again.m_configDir = again.m_cacheDir = test.Dir();
    ASSERT_TRUE(again.m_settings.Load(QFile::encodeName(again.SettingsPath()).constData()));
    EXPECT_STREQ(again.m_settings.GetValue("user_passwd", "common").CStr(), "new pass&=#");
    EXPECT_STREQ(again.m_settings.GetValue("default_prj", "pstyle").CStr(), "Zentry演示");
    EXPECT_STREQ(again.m_settings.GetValue("new_color", "bug").CStr(), "RGB(200,0,0)");
}

// A load whose settings file or language file cannot be read fails and shows exactly one message
// naming the missing path.
TEST(Settings, MissingFilesStopTheStartWithTheirPath) {
    CModalAnswerer answerer;
    {
        CTestContext test(CSettingsValues{});
        QFile::remove(test.context.SettingsPath());
        // A missing program default cannot be seeded either.
        test.context.m_exeDir = test.Dir() + "/nowhere";
        EXPECT_FALSE(test.context.LoadSettings());
        ASSERT_EQ(answerer.m_texts.size(), 1);
        EXPECT_EQ(answerer.m_texts[0],
                  QStringLiteral("配置文件\"%1\" 可能不存在").arg(test.context.SettingsPath()));
        // Never loaded, never written: nothing replaces the user's file.
        EXPECT_FALSE(test.context.SaveSettings());
        EXPECT_FALSE(QFile::exists(test.context.SettingsPath()));
    }
    answerer.m_texts.clear();
    // Each of these language names has no language file, so each load fails with one message
    // containing that file's path; the list is cleared after every case.
    for (const char* language : {"klingon", ""}) {
        CSettingsValues values;
        values.language = language;
        CTestContext test(values);
        EXPECT_FALSE(test.context.LoadSettings()) << language;
        ASSERT_EQ(answerer.m_texts.size(), 1) << language;
        EXPECT_TRUE(answerer.m_texts[0].contains(test.context.LanguagePath(language)));
        answerer.m_texts.clear();
    }
}

TEST(Settings, SeededFromTheProgramFolderWithPrivateModes) {
    QTemporaryDir dir;
    // The target folder is two levels deep and does not exist yet, so Seed has to create the whole
    // path.
    const QString config = dir.path() + "/config/deeper";
    QString error;
    ASSERT_TRUE(CClientFolders::Seed(CClientFolders::ProgramDir(), config, error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(config + "/korvandix.ini"));
    EXPECT_EQ(Mode(config + "/korvandix.ini"), 0600);
    EXPECT_EQ(Mode(config + "/login.ini"), 0600);
    // An existing file is kept.
    WriteText(config + "/korvandix.ini", "[common]\nserver=mine\n");
    // Seeding again into the same folder must keep the file the user wrote.
    ASSERT_TRUE(CClientFolders::Seed(CClientFolders::ProgramDir(), config, error));
    EXPECT_EQ(ReadText(config + "/korvandix.ini"), "[common]\nserver=mine\n");
}

// The first loop checks LoadSettings and the brush built from the colour; the second checks
// ParseRgb alone. In "RGB(256,300,-1)" each part wraps to its low byte: 256 gives 0, 300 gives 44,
// -1 gives 255. For "13160660" the value is 0xC8D0D4, so red 0xD4, green 0xD0 and blue 0xC8.
TEST(Settings, BackgroundColours) {
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"RGB(255,0,0)", QColor(255, 0, 0)},
        {"rgb(255,0,0)", QColor(255, 0, 0)},
        {"RGB(1,2)", QColor(0xC0, 0xC0, 0xC0)},
        {"RGB(256,300,-1)", QColor(0, 44, 255)},
        {"RGB( 10 , 20 , 30 )", QColor(10, 20, 30)},
        // Without the prefix the text is a colour value 0x00BBGGRR.
        {"255,0,0", QColor(255, 0, 0)},
        {"13160660", QColor(0xD4, 0xD0, 0xC8)},
        {"", QColor(0, 0, 0)},
    };
    CModalAnswerer answerer;
    for (const auto& c : cases) {
        CSettingsValues values;
        values.background = c.text;
        CTestContext test(values);
        ASSERT_TRUE(test.context.LoadSettings());
        EXPECT_EQ(test.context.m_bgColor, c.colour) << c.text;
        EXPECT_EQ(test.context.m_bgBrush.color(), c.colour) << c.text;
    }
    const struct {
        const char* text;
        bool ok;
        QColor colour;
    } parsed[] = {{"RGB(255,0,0)", true, QColor(255, 0, 0)},
                  {"255,0,0", true, QColor(255, 0, 0)},
                  {"RGB(1,2)", false, QColor(0xC0, 0xC0, 0xC0)},
                  {"13160660", false, QColor(0xC0, 0xC0, 0xC0)},
                  {"RGB(1,2,3,4)", false, QColor(0xC0, 0xC0, 0xC0)}};
    // ParseRgb accepts exactly three parts, with or without the RGB prefix; on failure it still
    // sets the colour to grey 0xC0, which is why the failing cases expect that colour.
    for (const auto& c : parsed) {
        QColor colour;
        EXPECT_EQ(CAppContext::ParseRgb(c.text, colour), c.ok) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

TEST(Settings, StatusColoursIgnoreCase) {
    CModalAnswerer answerer;
    CTestContext test(CSettingsValues{});
    ASSERT_TRUE(test.context.LoadSettings());
    QColor colour;
    // The status names differ in case from the settings keys but still match; the default settings
    // give no colour for the two statuses that return false.
    ASSERT_TRUE(test.context.GetStatusColour("03-closed", colour));
    EXPECT_EQ(colour, QColor(128, 128, 128));
    ASSERT_TRUE(test.context.GetStatusColour("00-NEW", colour));
    EXPECT_EQ(colour, QColor(200, 0, 0));
    EXPECT_FALSE(test.context.GetStatusColour("01-Open", colour));
    EXPECT_FALSE(test.context.GetStatusColour("04-ReOpen", colour));
}

// Each case stores a width and height in the settings and checks the size RestoreWindowSize gives
// a plain widget. 300 by 200 is replaced by the 730 by 570 default while 400 by 340 is kept;
// "500px" still yields a width of 500, and "abc" falls back to the default height.
TEST(Settings, WindowSize) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A width of 0: the window's frame is as wide as the screen's free area.
    const struct {
        const char* x;
        const char* y;
        QSize size;
    } cases[] = {{"max", "MAX", QSize(0, screen.height() - 30)},
                 {"300", "200", QSize(730, 570)},
                 {"400", "340", QSize(400, 340)},
                 {"", "", QSize(730, 570)},
                 {"500px", "abc", QSize(500, 570)}};
    CModalAnswerer answerer;
    for (const auto& c : cases) {
        CSettingsValues values;
        values.windowX = c.x;
        values.windowY = c.y;
        CTestContext test(values);
        ASSERT_TRUE(test.context.LoadSettings());
        QWidget window;
        test.context.RestoreWindowSize(&window);
        EXPECT_TRUE(window.isVisible());
        // Whatever the stored size, the whole window frame must fit inside the screen's free area.
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.x << " x " << c.y;
        // The max case has no fixed width to compare, so its frame width is checked against the
        // free area and its height against the screen height less 30.
        if (c.size.width() == 0) {
            EXPECT_EQ(window.frameGeometry().width(), area.width());
            EXPECT_EQ(window.height(), c.size.height());
        } else {
            EXPECT_EQ(window.size(), c.size) << c.x << " x " << c.y;
        }
    }
}

TEST(Settings, TitlesAndTempFolder) {
    CModalAnswerer answerer;
    CTestContext test(CSettingsValues{});
    // Files and a subfolder are left in the temp folder before loading, so the check below proves
    // LoadSettings empties it recursively yet keeps the folder itself.
    const QString temp = test.context.TempDir();
    ASSERT_TRUE(QDir().mkpath(temp + "/sub"));
    WriteText(temp + "/left.txt", "old");
    WriteText(temp + "/sub/deep.txt", "old");
    ASSERT_TRUE(test.context.LoadSettings());
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Title choice ignores case; zh_cn and big5 get the (ZNT) title, and any other name falls back
    // to the plain one.
    EXPECT_EQ(test.context.GetTitleForLanguage("english"), "Zentry  [1.04]");
    EXPECT_EQ(test.context.GetTitleForLanguage("ZH_CN"), "Zentry(ZNT)  [1.04]");
    EXPECT_EQ(test.context.GetTitleForLanguage("big5"), "Zentry(ZNT)  [1.04]");
    EXPECT_EQ(test.context.GetTitleForLanguage("other"), "Zentry  [1.04]");
}

TEST(Settings, SecondInstanceIsRefusedAndRaisesTheFirst) {
    CModalAnswerer answerer;
    CTestContext first(CSettingsValues{});
    ASSERT_TRUE(first.context.LoadSettings());
    QWidget window;
    window.setWindowTitle(first.context.GetTitleForLanguage("english"));
    window.showMinimized();
    // The short wait lets the event loop apply the minimize before the second copy starts.
    QTest::qWait(20);

    // This context uses the same folder as the first, so the single-instance guard refuses it
    // silently and restores the first copy's window instead.
    CAppContext second;
    second.m_configDir = second.m_cacheDir = first.Dir();
    EXPECT_FALSE(second.LoadSettings());
    EXPECT_TRUE(answerer.m_texts.isEmpty());  // no message for a second copy
    QTRY_VERIFY_WITH_TIMEOUT(!(window.windowState() & Qt::WindowMinimized), 3000);

    // Another folder is another installation: both may run.
    CTestContext other(CSettingsValues{});
    EXPECT_TRUE(other.context.LoadSettings());
}

TEST(LoginHistoryFile, ReadAndAdd) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/login.ini";
    // No file, no history: nothing is created.
    EXPECT_TRUE(ReadLoginHistory(path).isEmpty());
    // Adding to a file that does not exist fails and creates nothing.
    EXPECT_FALSE(AddLoginHistory(path, "h:1:u"));
    EXPECT_FALSE(QFile::exists(path));

    WriteText(path, "# servers\n  10.0.0.1:8090:admin  \n\n#old\n127.0.0.1:8090:zhang\n");
    // Reading trims surrounding spaces and drops blank lines and lines starting with '#'.
    EXPECT_EQ(ReadLoginHistory(path), QStringList({"10.0.0.1:8090:admin", "127.0.0.1:8090:zhang"}));
    // The same entry in other letter case adds nothing and keeps the file.
    EXPECT_TRUE(AddLoginHistory(path, "10.0.0.1:8090:ADMIN"));
    EXPECT_NE(ReadText(path).find("# servers"), std::string::npos);
    // A new one is appended; comments and blank lines go.
    EXPECT_TRUE(AddLoginHistory(path, "zentry.example.org:80:li"));
    EXPECT_EQ(ReadText(path), "10.0.0.1:8090:admin\n127.0.0.1:8090:zhang\nzentry.example.org:80:li\n");
    EXPECT_EQ(Mode(path), 0600);
}

TEST(LanguageSwitch, SameLanguageChangesNothingOtherRewritesAtOnce) {
    CModalAnswerer answerer;
    CZentryApp app;
    // The folder name includes the process id so concurrent test processes do not share it; it is
    // removed first to drop leftovers.
    app.m_context.m_configDir = app.m_context.m_cacheDir =
        QDir::tempPath() + "/zentry-lang-" + QString::number(QCoreApplication::applicationPid());
    QDir(app.m_context.m_configDir).removeRecursively();
    QDir().mkpath(app.m_context.m_configDir);
    WriteText(app.m_context.SettingsPath(), SettingsText(CSettingsValues{}));
    ASSERT_TRUE(app.m_context.LoadSettings());
    QWidget window;
    window.show();
    // With the main window set, a language switch also renames that window, as checked after the
    // big5 switch.
    app.m_mainWnd = &window;

    // The file is replaced behind the client's back: a no-op switch must
    // not write it.
    WriteText(app.m_context.SettingsPath(), "marker");
    // The default settings are already in English, so this switch must not touch the file that was
    // overwritten with the marker.
    app.OnLanguageEnglish();
    EXPECT_EQ(ReadText(app.m_context.SettingsPath()), "marker");

    app.OnLanguageBig5();
    EXPECT_EQ(app.m_context.m_language, "big5");
    EXPECT_EQ(app.m_context.Text(ids::kLoginButton), QStringLiteral("登入"));
    EXPECT_EQ(window.windowTitle(), "Zentry(ZNT)  [1.04]");
    const std::string saved = ReadText(app.m_context.SettingsPath());
    EXPECT_NE(saved.find("language=big5"), std::string::npos) << saved;
    app.OnLanguageChinese();
    EXPECT_EQ(app.m_context.Text(ids::kLoginButton), QStringLiteral("登录"));
    EXPECT_NE(ReadText(app.m_context.SettingsPath()).find("language=zh_cn"), std::string::npos);
    // A language without a file leaves no texts at all, and no message.
    answerer.m_texts.clear();
    // Unlike LoadSettings with an unknown language, LoadLanguage succeeds: the language is taken
    // and every text lookup returns empty.
    EXPECT_TRUE(app.m_context.LoadLanguage("klingon"));
    EXPECT_EQ(app.m_context.m_language, "klingon");
    EXPECT_TRUE(app.m_context.Text(ids::kLoginButton).isEmpty());
    EXPECT_TRUE(app.m_context.Text(ids::kMenuFile).isEmpty());
    EXPECT_TRUE(answerer.m_texts.isEmpty());
    // The pointer is cleared because window is destroyed before app at the end of this scope.
    app.m_mainWnd = nullptr;
    QDir(app.m_context.m_configDir).removeRecursively();
}

TEST(LanguageFiles, EveryIdInAllThreeLanguages) {
    // The same ids, each with a text, in the three files.
    std::map<std::string, std::set<int>> ids;
    for (const char* code : {"zh_cn", "english", "big5"}) {
        CConfigFile file;
        const QString path = CClientFolders::ProgramDir() + "/lang/" + code + ".ini";
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        // Blank lines, '#' comments, '[section]' headers and lines with no key before '=' are
        // skipped; every other key must be an integer with a non-empty text.
        for (const QByteArray& raw : in.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            const int equals = line.indexOf('=');
            if (line.isEmpty() || line.startsWith('#') || line.startsWith('[') || equals < 1) continue;
            bool number = false;
            const int id = line.left(equals).toInt(&number);
            ASSERT_TRUE(number) << code << ": " << line.toStdString();
            EXPECT_FALSE(line.mid(equals + 1).trimmed().isEmpty()) << code << ": " << id;
            ids[code].insert(id);
        }
    }
    // All three files must hold the same set of ids, and a few ids the client needs are checked by
    // name.
    EXPECT_EQ(ids["zh_cn"], ids["english"]);
    EXPECT_EQ(ids["zh_cn"], ids["big5"]);
    for (int id : {ids::kLoginButton, ids::kPasswordDlg, ids::kMsgLoginFailed, ids::kMenuFile,
                   ids::kCmdModifyPassword, ids::kCmdToolBar, ids::kMsgSessionEnded})
        EXPECT_TRUE(ids["english"].count(id)) << id;
}

TEST(CommandLine, Options) {
    CZentryApp app;
    QString error;
    EXPECT_TRUE(app.ParseCommandLine({"Zentry"}, error));
    EXPECT_FALSE(app.m_autoLogin);
    // A single call sets auto login, exit after start and the unattended mode, and takes the
    // config dir for the cache dir too.
    EXPECT_TRUE(app.ParseCommandLine({"Zentry", "--autologin", "--config-dir", "/tmp/x/../y",
                                      "--exit-after-start"},
                                     error));
    EXPECT_TRUE(app.m_autoLogin);
    EXPECT_TRUE(app.m_exitAfterStart);
    EXPECT_TRUE(app.m_context.m_unattended);  // no boxes without a user
    // The given path is normalized, so "/tmp/x/../y" becomes "/tmp/y".
    EXPECT_EQ(app.m_context.m_configDir, "/tmp/y");
    EXPECT_EQ(app.m_context.m_cacheDir, "/tmp/y");
    EXPECT_EQ(app.m_context.SettingsPath(), "/tmp/y/korvandix.ini");
    EXPECT_TRUE(app.ParseCommandLine({"Zentry", "--config-dir=/tmp/z"}, error));
    EXPECT_EQ(app.m_context.m_configDir, "/tmp/z");
    // A missing value, an empty value and an unknown option are each rejected with a non-empty
    // error.
    for (const QStringList& bad : {QStringList{"Zentry", "--config-dir"},
                                   QStringList{"Zentry", "--config-dir="},
                                   QStringList{"Zentry", "--bogus"}}) {
        error.clear();
        EXPECT_FALSE(app.ParseCommandLine(bad, error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(StartUp, FailedStartSavesNothingItDidNotLoad) {
    CModalAnswerer answerer;
    QTemporaryDir dir;
    {
        CZentryApp app;
        app.m_context.m_configDir = app.m_context.m_cacheDir = dir.path();
        app.m_context.m_exeDir = dir.path();  // no default settings to seed
        bool frameMade = false;
        // With neither a settings file nor a default to seed, InitInstance fails before it ever
        // calls the frame factory.
        EXPECT_FALSE(app.InitInstance([&]() -> QWidget* {
            frameMade = true;
            return nullptr;
        }));
        EXPECT_FALSE(frameMade);
        EXPECT_EQ(app.m_starting, 1);
        // ExitInstance after the failed start must not write a settings file, as the check after
        // the scope shows.
        app.ExitInstance();
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/korvandix.ini"));
}

TEST(Captions, MenusAndTheAboutBox) {
    CModalAnswerer answerer;
    CTestContext test(CSettingsValues{});
    ASSERT_TRUE(test.context.LoadSettings());
    CAppContext& c = test.context;
    QMenu bar;
    QMenu* file = bar.addMenu("File");
    QMenu* view = bar.addMenu("View");
    QAction* login = file->addAction("resource login");
    login->setProperty("langId", ids::kCmdLogin);
    file->addSeparator();
    QAction* unknown = file->addAction("kept");
    unknown->setProperty("langId", 65000);
    QAction* luna = view->addAction("luna");
    luna->setProperty("langId", ids::kCmdStyleLuna);
    // A null menu is ignored and leaves the pop-up count at 0.
    c.LocalizeMenu(nullptr);
    EXPECT_EQ(c.m_menuPopupCount, 0);
    // Localizing the bar counts both pop-ups. Actions take their text from their langId; id 65000
    // has no text, so "kept" stays, and the separator is skipped.
    c.LocalizeMenu(&bar);
    // Only the first pop-up after a reset takes text 166.
    EXPECT_EQ(file->menuAction()->text(), "File(&F)");
    EXPECT_EQ(view->menuAction()->text(), "View");
    EXPECT_EQ(c.m_menuPopupCount, 2);
    EXPECT_EQ(login->text(), "&Login...");
    EXPECT_EQ(unknown->text(), "kept");
    EXPECT_EQ(luna->text(), "Office 2007 Luna\t(&L)");

    CAboutDlg about(c);
    EXPECT_EQ(about.windowTitle(), "Zentry  [1.04]");
    QStringList buttons;
    // Only buttons that would be shown count, so a button that exists but is hidden is treated as
    // absent.
    for (QPushButton* button : about.findChildren<QPushButton*>())
        if (button->isVisibleTo(&about)) buttons << button->text();
    EXPECT_TRUE(buttons.contains("Release Notes")) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("OK"));
    EXPECT_FALSE(buttons.contains("Gen Lang"));
}
