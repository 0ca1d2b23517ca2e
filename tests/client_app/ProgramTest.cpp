// The Zentry program itself, started as its own process offscreen against a
// real lumenolite: automatic login to the main window, a refused second
// copy, bad options, the end by a termination signal, also while the
// server does not answer, and a kept-text file it cannot read.
#include "ClientFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ProgramPath() { return QString::fromStdString(CServerFixture::BinDir()) + "/Zentry"; }

void Prepare(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("ZENTRY_CONFIG_DIR");
    env.remove("ZENTRY_CACHE_DIR");
    process.setProcessEnvironment(env);
}

}  // namespace

class Program : public CDemoServerTest {
protected:
    static void SetUpTestSuite() { StartServer(); }

    void SetUp() override {
        CSettingsValues values;
        values.port = s_server->Port();
        values.windowX = "640";
        values.windowY = "max";
        ASSERT_TRUE(WriteText(m_dir.path() + "/korvandix.ini", SettingsText(values)));
        ASSERT_TRUE(WriteText(m_dir.path() + "/login.ini", "# history\n"));
    }

    // Sessions the server holds now.
    static int Sessions() { return std::stoi(s_server->server->Command("session_count")); }

    QTemporaryDir m_dir;
};

TEST_F(Program, LogsInAutomaticallyAndShowsTheMainWindow) {
    const int sessions = Sessions();
    QProcess zentry;
    Prepare(zentry);
    zentry.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin", "--exit-after-start"});
    ASSERT_TRUE(zentry.waitForFinished(30000)) << zentry.readAllStandardError().toStdString();
    const QString out = QString::fromLocal8Bit(zentry.readAllStandardOutput());
    EXPECT_EQ(zentry.exitCode(), 0) << zentry.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("main window shown after ")) << out.toStdString();
    // The login went into the history; closing saved the window size.
    EXPECT_EQ(ReadText(m_dir.path() + "/login.ini"), "127.0.0.1:" + std::to_string(s_server->Port()) + ":admin\n");
    const std::string settings = ReadText(m_dir.path() + "/korvandix.ini");
    // The size comes back as it was given; "max" is written as the number.
    EXPECT_NE(settings.find("window_init_x=640\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("window_init_y=max"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window_init_y="), std::string::npos);
    EXPECT_TRUE(QFileInfo(m_dir.path() + "/temp").isDir());
    EXPECT_EQ(Sessions(), sessions);  // the session ended with the program
}

TEST_F(Program, ASecondCopyEndsAtOnce) {
    QProcess first;
    Prepare(first);
    first.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin"});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first copy is up once its login is in the history.
    QTRY_VERIFY_WITH_TIMEOUT(ReadText(m_dir.path() + "/login.ini").find(":admin") != std::string::npos, 20000);
    QTest::qWait(300);

    QProcess second;
    Prepare(second);
    second.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin", "--exit-after-start"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("main window shown"));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}

TEST_F(Program, BadOptionsAreRefused) {
    QProcess zentry;
    Prepare(zentry);
    zentry.start(ProgramPath(), {"--config-dir", m_dir.path(), "--no-such-option"});
    ASSERT_TRUE(zentry.waitForFinished(10000));
    EXPECT_EQ(zentry.exitCode(), 2);
    EXPECT_TRUE(zentry.readAllStandardError().contains("unknown option --no-such-option"));
}

TEST_F(Program, AnUnattendedStartEndsWhenTheLoginFails) {
    CSettingsValues values;
    values.port = s_server->Port();
    values.password = "wrong";
    ASSERT_TRUE(WriteText(m_dir.path() + "/korvandix.ini", SettingsText(values)));
    QProcess zentry;
    Prepare(zentry);
    zentry.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin", "--exit-after-start"});
    ASSERT_TRUE(zentry.waitForFinished(30000));
    EXPECT_EQ(zentry.exitCode(), 1);
    const QByteArray errors = zentry.readAllStandardError();
    EXPECT_TRUE(errors.contains("Authentication fails")) << errors.toStdString();
    EXPECT_FALSE(zentry.readAllStandardOutput().contains("main window shown"));
    // Settings that were read are written back, with what the dialog had.
    EXPECT_NE(ReadText(m_dir.path() + "/korvandix.ini").find("user_passwd=wrong"), std::string::npos);
}

TEST_F(Program, TheLogIsWrittenInTheUsersFolders) {
    // The failed login is logged; the program's own folder gets nothing.
    const QString programLog = QString::fromStdString(CServerFixture::BinDir()) + "/Zentry.log";
    const qint64 programLogSize = QFileInfo(programLog).size();
    CSettingsValues values;
    values.port = s_server->Port();
    values.password = "wrong";
    QTemporaryDir xdg;
    const QString configDir = xdg.path() + "/config/korvandix/Zentry";
    ASSERT_TRUE(QDir().mkpath(configDir));
    ASSERT_TRUE(WriteText(configDir + "/korvandix.ini", SettingsText(values)));
    ASSERT_TRUE(WriteText(m_dir.path() + "/korvandix.ini", SettingsText(values)));
    // With --config-dir that one folder holds it (README), without it the
    // user's cache folder; never the other one.
    const struct {
        QStringList folderOptions;
        QString log;
        QString notThere;
    } cases[] = {
        {{"--config-dir", m_dir.path()}, m_dir.path() + "/Zentry.log",
         xdg.path() + "/cache/korvandix/Zentry/Zentry.log"},
        {{}, xdg.path() + "/cache/korvandix/Zentry/Zentry.log", configDir + "/Zentry.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        QProcess zentry;
        Prepare(zentry);
        QProcessEnvironment env = zentry.processEnvironment();
        env.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
        env.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
        zentry.setProcessEnvironment(env);
        zentry.start(ProgramPath(), c.folderOptions + QStringList{"--autologin", "--exit-after-start"});
        ASSERT_TRUE(zentry.waitForFinished(30000));
        EXPECT_EQ(zentry.exitCode(), 1);
        EXPECT_NE(ReadText(c.log).find("Authentication fails"), std::string::npos)
            << zentry.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.notThere)) << c.notThere.toStdString();
    }
    EXPECT_EQ(QFileInfo(programLog).size(), programLogSize);
}

TEST_F(Program, ATerminationSignalEndsItAsClosingTheWindowDoes) {
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        CSettingsValues values;
        values.port = s_server->Port();
        values.windowY = "max";
        ASSERT_TRUE(WriteText(m_dir.path() + "/korvandix.ini", SettingsText(values)));
        const int sessions = Sessions();
        QProcess zentry;
        Prepare(zentry);
        zentry.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin"});
        ASSERT_TRUE(zentry.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(Sessions(), sessions + 1, 20000);
        QTest::qWait(500);  // the main window comes up after the login
        ASSERT_EQ(zentry.state(), QProcess::Running);

        ASSERT_EQ(kill(static_cast<pid_t>(zentry.processId()), number), 0);
        ASSERT_TRUE(zentry.waitForFinished(20000));
        EXPECT_EQ(zentry.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zentry.exitCode(), 0) << zentry.readAllStandardError().toStdString();
        // The window's close wrote its size and the settings were saved.
        const std::string settings = ReadText(m_dir.path() + "/korvandix.ini");
        EXPECT_EQ(settings.find("window_init_y=max"), std::string::npos) << settings;
        EXPECT_NE(settings.find("window_init_y="), std::string::npos) << settings;
        // The session was left, not left to the server's sweep.
        EXPECT_EQ(Sessions(), sessions);
    }
}

// README's bound of the end's wait for a server that does not answer.
constexpr qint64 kEndDeadlineMs = 2000;

TEST_F(Program, TheEndDoesNotWaitForAServerThatDoesNotAnswer) {
    // A server of its own, stopped once the client is logged in: the kernel
    // still takes the connection, nothing ever answers.
    CDemoServer quiet;
    ASSERT_TRUE(quiet.Start()) << quiet.Output();
    CSettingsValues values;
    values.port = quiet.Port();
    ASSERT_TRUE(WriteText(m_dir.path() + "/korvandix.ini", SettingsText(values)));
    // Quick-edit text kept by the last run: the start offers it, and the
    // signal comes while that question waits for an answer.
    const std::string kept =
        "{\"defects\":[{\"id\":6,\"fields\":[{\"column\":\"BG_SUMMARY\",\"caption\":\"Summary\","
        "\"stored\":\"x\",\"text\":\"kept by the last run\"}]}]}";
    const auto sessions = [&] { return std::stoi(quiet.server->Command("session_count")); };
    // The same start and end, first with the server answering: what the
    // end takes on this machine now, against which the wait is measured.
    qint64 endedAfter[2] = {0, 0};
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "the server not answering" : "the server answering");
        ASSERT_TRUE(WriteText(m_dir.path() + "/unsaved_edits.json", kept));
        const int before = sessions();
        QProcess zentry;
        Prepare(zentry);
        zentry.start(ProgramPath(), {"--config-dir", m_dir.path(), "--autologin"});
        ASSERT_TRUE(zentry.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(sessions(), before + 1, 20000);
        // The metadata, the main window, then the question.
        QTest::qWait(2000);
        ASSERT_EQ(zentry.state(), QProcess::Running);

        // Stopped until the program ended, or for longer than it may take:
        // the logout at exit gives up by its deadline, where the usual
        // timeouts (minutes) would hold the program far beyond that.
        if (hung) {
            ASSERT_TRUE(quiet.server->Hang());
        }
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(kill(static_cast<pid_t>(zentry.processId()), SIGTERM), 0);
        const bool ended = zentry.waitForFinished(60000);
        endedAfter[hung] = clock.elapsed();
        if (hung) quiet.server->Resume();
        if (!ended) {
            zentry.kill();
            zentry.waitForFinished(10000);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(zentry.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zentry.exitCode(), 0) << zentry.readAllStandardError().toStdString();
        // No one answered the question: the text waits for the next start.
        EXPECT_EQ(ReadText(m_dir.path() + "/unsaved_edits.json"), kept);
    }
    // The logout was given up, by its deadline: the client says so.
    const std::string log = ReadText(m_dir.path() + "/Zentry.log");
    const size_t notLeft = log.find("the session was not left (");
    ASSERT_NE(notLeft, std::string::npos) << log;
    EXPECT_NE(log.find("timed out", notLeft), std::string::npos) << log.substr(notLeft);
    // One deadline for the logout, two more for a loaded machine: a longer
    // deadline shows.
    EXPECT_LT(endedAfter[1], endedAfter[0] + 3 * kEndDeadlineMs)
        << "answering: " << endedAfter[0] << " ms, not answering: " << endedAfter[1] << " ms";
}

TEST_F(Program, AKeptTextFileItCannotReadIsMovedAsideWhole) {
    const std::string whole =
        "{\"defects\":[{\"id\":6,\"fields\":[{\"column\":\"BG_SUMMARY\",\"caption\":\"Summary\","
        "\"stored\":\"x\",\"text\":\"kept by the last run\"}]}]}";
    const struct {
        const char* name;
        std::string text;
        bool readOnly;  // the user's folder takes no file (it stays)
    } cases[] = {
        {"garbage", "{{{ not JSON", false},
        {"cut in half", whole.substr(0, whole.size() / 2), false},
        {"cut in half, in a read-only folder", whole.substr(0, whole.size() / 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings folder and the log's folder apart, as a desktop has them.
        QTemporaryDir top;
        const QString config = top.filePath("config");
        const QString cache = top.filePath("cache");
        ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(cache));
        CSettingsValues values;
        values.port = s_server->Port();
        ASSERT_TRUE(WriteText(config + "/korvandix.ini", SettingsText(values)));
        ASSERT_TRUE(WriteText(config + "/login.ini", "# history\n"));
        ASSERT_TRUE(WriteText(config + "/Zentry.lock", ""));
        const QString kept = config + "/unsaved_edits.json";
        ASSERT_TRUE(WriteText(kept, c.text));
        QProcess zentry;
        Prepare(zentry);
        QProcessEnvironment env = zentry.processEnvironment();
        env.insert("ZENTRY_CONFIG_DIR", config);
        env.insert("ZENTRY_CACHE_DIR", cache);
        zentry.setProcessEnvironment(env);
        if (c.readOnly) {
            // Root writes anywhere: the program runs as nobody, in folders of
            // its own, the settings folder read-only.
            if (geteuid() == 0) {
                ASSERT_EQ(chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
                for (const QString& path : {config, cache, config + "/korvandix.ini", config + "/login.ini",
                                            config + "/Zentry.lock", kept})
                    ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                zentry.setChildProcessModifier([] {
                    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(127);
                });
            }
            ASSERT_EQ(chmod(QFile::encodeName(config).constData(), 0555), 0);
        }
        zentry.start(ProgramPath(), {"--autologin"});
        ASSERT_TRUE(zentry.waitForStarted(10000));
        // The start met the file once the log names it.
        const QString log = cache + "/Zentry.log";
        const bool met = QTest::qWaitFor([&] { return ReadText(log).find(kept.toStdString()) != std::string::npos; }, 20000);
        ASSERT_EQ(kill(static_cast<pid_t>(zentry.processId()), SIGTERM), 0);
        ASSERT_TRUE(zentry.waitForFinished(30000));
        chmod(QFile::encodeName(config).constData(), 0755);
        EXPECT_EQ(zentry.exitCode(), 0) << zentry.readAllStandardError().toStdString();
        ASSERT_TRUE(met) << ReadText(log);
        const QStringList moved = QDir(config).entryList({"unsaved_edits.json.unreadable-*"}, QDir::Files);
        if (c.readOnly) {
            // Nowhere to move it: it stays as it was, and is never written over.
            EXPECT_TRUE(moved.isEmpty()) << moved.join(' ').toStdString();
            EXPECT_EQ(ReadText(kept), c.text);
            continue;
        }
        ASSERT_EQ(moved.size(), 1);
        const QString aside = config + '/' + moved[0];
        EXPECT_EQ(ReadText(aside), c.text);
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_NE(ReadText(log).find(aside.toStdString()), std::string::npos) << ReadText(log);
    }
}
