/*
 * Implements the start-up, window and server-call parts of CAppContext. LoadSettings reads the
 * settings file, derives the titles and the background colour, takes the single-instance guard and
 * loads the language file; Login needs the settings it reads. RunSelect and RunExec wrap the data
 * client between SetBusy calls and show failures through ShowMessage. ShowMessage and AskYesNo
 * open boxes only on the UI thread of a widget application; elsewhere they fall back to the log
 * and standard error.
 */
#include "CAppContext.h"

#include "CLoadProgressDlg.h"
#include "CSingleInstance.h"
#include "CZentryApp.h"
#include "ClientFolders.h"
#include "ClientIds.h"
#include "IMainFrame.h"
#include "LogWriter.h"
#include "QtText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// This client's version (the classic string resource 61447).
const char kClientVersionText[] = "1.04";

// True only when an application object exists and the caller runs on its thread; SetBusy,
// ShowMessage and AskYesNo use it to keep widgets off worker threads.
bool OnUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QWidget* MessageParent(const QPointer<QWidget>& mainWindow) {
    // The load window stays above the others while it is up: a message of
    // its own goes above it and gets the keyboard, where one of another
    // window (or of none) may stay behind it without the focus.
    if (CZentryApp* app = CZentryApp::Instance())
        if (QWidget* load = app->m_loadProgressDlg.data(); load && load->isVisible()) return load;
    // When none of these exists, the main window is used, which may be null, and the box then has
    // no parent.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return mainWindow.data();
}

}  // namespace

long CAppContext::LeadingNumber(const QString& text) {
    // atol stops at the first non-digit and gives 0 without a leading number: " 12px" gives 12,
    // "abc" gives 0.
    const QByteArray bytes = text.trimmed().toLatin1();
    return atol(bytes.constData());
}

CAppContext::CAppContext()
    : m_exeDir(CClientFolders::ProgramDir()),
      m_language("zh_cn"),
      m_clientVersion(0),
      m_serverClientVersion(0),
      m_clientVersionSize(0),
      m_bgColor(192, 192, 192),
      m_currentBugId(-1),
      m_fillBackground(0),
      m_ftpPort(0),
      m_mailPort(0),
      m_menuPopupCount(0),
      m_canSysManage(0),
      m_canAddDefect(0),
      m_canDeleteDefect(0),
      m_configDir(CClientFolders::ConfigDir()),
      m_cacheDir(CClientFolders::CacheDir()),
      m_settingsLoaded(false),
      m_unattended(false) {}

CAppContext::~CAppContext() = default;

QString CAppContext::Text(int id) const { return ToQt(m_langTexts.GetTextById(id, "common")); }

QString CAppContext::Label(int id) const { return Text(id) + QLatin1Char(':'); }

QString CAppContext::GetTitleForLanguage(const QString& code) const {
    // Any other code, the empty one included, gets the English title.
    if (code.compare("zh_cn", Qt::CaseInsensitive) == 0) return m_titles[1];
    if (code.compare("big5", Qt::CaseInsensitive) == 0) return m_titles[2];
    return m_titles[0];
}

bool CAppContext::ParseRgb(const QString& text, QColor& colour) {
    QString body = text.trimmed();
    // "rgb(255, 128,0)" becomes "255, 128,0", splits into three parts, and each part's leading
    // number gives (255,128,0).
    if (body.startsWith("RGB(", Qt::CaseInsensitive)) body = body.mid(4);
    if (body.endsWith(')')) body.chop(1);
    const QStringList parts = body.split(',');
    if (parts.size() != 3) {
        colour = QColor(0xC0, 0xC0, 0xC0);  // 12632256
        return false;
    }
    // The mask keeps each value in 0..255, so 300 becomes 44.
    colour = QColor(LeadingNumber(parts[0]) & 0xFF, LeadingNumber(parts[1]) & 0xFF,
                    LeadingNumber(parts[2]) & 0xFF);
    return true;
}

bool CAppContext::GetStatusColour(const QString& status, QColor& colour) const {
    static const struct {
        const char* status;
        const char* key;
    } kColours[] = {{"00-New", "new_color"},
                    {"02-Fixed", "fixed_color"},
                    {"03-Closed", "closed_color"},
                    {"06-Delay", "delay_color"},
                    {"05-Reject", "reject_color"}};
    for (const auto& entry : kColours) {
        // Status matching ignores case. A matched status returns true even when its setting does
        // not parse, and the colour is then the grey fallback.
        if (status.compare(QLatin1String(entry.status), Qt::CaseInsensitive) == 0) {
            ParseRgb(ToQt(m_settings.GetValue(entry.key, "bug")), colour);
            return true;
        }
    }
    return false;
}

bool CAppContext::LoadSettings() {
    // The version comes from the text so that the "%.2f" titles show it as 1.04.
    m_clientVersion = QString::fromLatin1(kClientVersionText).toFloat();
    m_titles[0] = QString::asprintf("%s  [%.2f]", "Zentry", m_clientVersion);
    m_titles[1] = QString::asprintf("%s  [%.2f]", "Zentry(ZNT)", m_clientVersion);
    m_titles[2] = m_titles[1];

    QString seedError;
    // A seeding failure is only logged, and loading goes on.
    if (!CClientFolders::Seed(m_exeDir, m_configDir, seedError)) LogMessage("%s\n", seedError.toUtf8().constData());
    const QString path = SettingsPath();
    // Returning here leaves m_settingsLoaded false, so SaveSettings will not write settings that
    // were never read.
    if (!m_settings.Load(QFile::encodeName(path).constData())) {
        ShowMessage(QStringLiteral("配置文件\"%1\" 可能不存在").arg(path));
        return false;
    }
    m_settingsLoaded = true;

    m_fillBackground = static_cast<int>(m_settings.GetInt("fill_background", "pstyle"));
    m_currentProject = ToQt(m_settings.GetValue("default_prj", "pstyle"));
    const QString background = ToQt(m_settings.GetValue("background_color", "pstyle"));
    if (background.contains("RGB") || background.contains("rgb")) {
        ParseRgb(background, m_bgColor);
    } else {
        // Without "RGB" the value is a number in 0x00BBGGRR form: 255 gives red (255,0,0), and
        // 16711680 gives blue.
        const unsigned long value = static_cast<unsigned long>(LeadingNumber(background));
        // A colour value is 0x00BBGGRR.
        m_bgColor = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    }
    m_bgBrush = QBrush(m_bgColor);
    m_language = ToQt(m_settings.GetValue("language", "pstyle"));

    // The guard comes after the language code is read, so it gets that language's title; failing
    // it ends the start-up.
    if (!EnsureSingleInstance(m_configDir + "/Zentry.lock", GetTitleForLanguage(m_language),
                              m_instance))
        return false;

    const QString languagePath = LanguagePath(m_language);
    // An empty code or a missing or unreadable language file ends the start-up. LoadLanguage then
    // reads the same file again and passes its texts to the data client.
    if (m_language.isEmpty() || !QFile::exists(languagePath) ||
        !m_langTexts.Load(QFile::encodeName(languagePath).constData())) {
        ShowMessage(QStringLiteral("配置文件\"%1\" 可能不存在").arg(languagePath));
        return false;
    }
    LoadLanguage(m_language);

    // Files left in the temp folder by an earlier run are removed at each start; the cache folder
    // is kept.
    QDir(TempDir()).removeRecursively();
    QDir().mkpath(TempDir());
    QDir().mkpath(m_cacheDir + "/cache");
    return true;
}

bool CAppContext::SaveSettings() {
    if (!m_settingsLoaded) return false;
    const QString path = SettingsPath();
    const bool saved = m_settings.SaveAs(QFile::encodeName(path).constData()) != 0;
    // The file is made private even when saving failed.
    CClientFolders::MakePrivate(path);
    return saved;
}

bool CAppContext::LoadLanguage(const QString& code) {
    // A file that cannot be read leaves no texts: every lookup gives "".
    m_langTexts.Load(QFile::encodeName(LanguagePath(code)).constData());
    m_language = code;
    m_http.SetMessageTexts(m_langTexts.GetTextById(ids::kMsgSessionEnded, "common").CStr(),
                           m_langTexts.GetTextById(ids::kMsgUnexpectedReply, "common").CStr());
    return true;
}

namespace {

// Sizes and places a window so that its frame lies inside area, centred,
// the inner size as close to wanted as that leaves room for.
void FitInto(QWidget* window, const QSize& wanted, const QRect& area) {
    // The frame margins are the difference between the frame and the inner geometry, and they are
    // zero before the first show.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // Wanted 1920x1080 in a 1366x728 area with margins 8,31,8,8 gives 1350x689; never below 1x1.
    const QSize size = wanted.boundedTo(area.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
    window->resize(size);
    const QSize framed = size.grownBy(frame);
    window->move(area.left() + (area.width() - framed.width()) / 2, area.top() + (area.height() - framed.height()) / 2);
}

}  // namespace

void CAppContext::RestoreWindowSize(QWidget* mainWindow) {
    if (!mainWindow) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // "max" is the whole screen, as the screen metrics give it.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    const QString x = ToQt(m_settings.GetValue("window_init_x", "pstyle")).trimmed();
    const QString y = ToQt(m_settings.GetValue("window_init_y", "pstyle")).trimmed();
    // "max" takes the whole screen width and the height less 30. Numbers below the minimum are
    // replaced, so "abc" reads as 0 and becomes 730 for the width.
    int width = x.compare("max", Qt::CaseInsensitive) == 0 ? screenSize.width() : static_cast<int>(LeadingNumber(x));
    int height = y.compare("max", Qt::CaseInsensitive) == 0 ? screenSize.height() - 30 : static_cast<int>(LeadingNumber(y));
    if (width < 400) width = 730;
    if (height < 340) height = 570;
    // The window is hidden while it is resized, then shown again.
    mainWindow->hide();
    if (!screen) {
        mainWindow->resize(width, height);
        mainWindow->show();
        return;
    }
    // A size saved on a larger screen shrinks to this one's free area, so
    // that the title bar and the menu are on the screen.
    const QRect area = screen->availableGeometry();
    FitInto(mainWindow, QSize(width, height), area);
    mainWindow->show();
    // Again with the frame, which a window shown for the first time had not.
    FitInto(mainWindow, QSize(width, height), area);
}

bool CAppContext::Login(CListString& error) {
    const CListString password = m_settings.GetValue("user_passwd", "common");
    const CListString user = m_settings.GetValue("user_name", "common");
    const CListString server = m_settings.GetValue("server", "common");
    const int port = static_cast<int>(m_settings.GetInt("tcp_port", "common"));
    CListString text;
    // m_userName changes only on success.
    if (m_http.Login(server.CStr(), port, user.CStr(), password.CStr(), text)) {
        m_userName = ToQt(user);
        return true;
    }
    // The server's text wins, then the language text, then "login failed", so error is never empty
    // on failure.
    error = text.IsEmpty() ? m_langTexts.GetTextById(ids::kMsgLoginFailed, "common") : text;
    if (error.IsEmpty()) error.SetText("login failed");
    return false;
}

void CAppContext::SetBusy(int on) {
    // Calls from other threads, or made before the main frame registers, do nothing.
    if (!OnUiThread() || !m_mainFrame) return;
    m_mainFrame->ShowBusy(on);
}

int CAppContext::RunSelect(const char* sql, CResultSet& result) {
    SetBusy(1);
    const int rows = m_http.Select(sql, result, m_lastError);
    SetBusy(0);
    // Only a negative count is a failure; zero rows is a valid result.
    if (rows < 0) ShowMessage(ToQt(m_lastError));
    return rows;
}

bool CAppContext::RunExec(const char* sql) {
    SetBusy(1);
    const bool done = m_http.ExecSql(sql, m_lastError);
    SetBusy(0);
    if (!done) ShowMessage(ToQt(m_lastError));
    return done;
}

void CAppContext::ShowMessage(const QString& text) {
    // The text is kept even when no box is shown; LoadMetadata reads it so that ReadUserConfig
    // does not show the same text twice.
    m_lastMessage = text;
    if (m_unattended) fprintf(stderr, "Zentry: %s\n", text.toLocal8Bit().constData());
    // In an unattended run the text goes to standard error and the log. Off the UI thread, or
    // without a widget application, it goes to the log only.
    if (m_unattended || !OnUiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        LogMessage("%s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox box(QMessageBox::Information, GetTitleForLanguage(m_language), text,
                    QMessageBox::Ok, MessageParent(m_mainWindow));
    box.exec();
}

bool CAppContext::AskYesNo(const QString& text) {
    m_lastMessage = text;
    if (m_unattended) fprintf(stderr, "Zentry: %s (answered No)\n", text.toLocal8Bit().constData());
    // Whenever no box can be shown, the answer is No.
    if (m_unattended || !OnUiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Information, GetTitleForLanguage(m_language), text,
                    QMessageBox::Yes | QMessageBox::No, MessageParent(m_mainWindow));
    return box.exec() == QMessageBox::Yes;
}
