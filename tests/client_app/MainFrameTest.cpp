// The main frame as the program composes it, offscreen, logged in to a real
// lumenolite with the demo database: menus, tool bar, status bar, view
// switching, project change, styles, languages, re-login; the password and
// prompt dialogs; the start-up, and the messages shown over the load
// window; screenshots of the main window and the dialogs for review.
#include "CClientComposition.h"
#include "CDefectListGrid.h"
#include "CLoadProgressDlg.h"
#include "CLoginDlg.h"
#include "CMd5Digest.h"
#include "CModifyPasswordDlg.h"
#include "CPromptInputDlg.h"
#include "CQuickEditDlg.h"
#include "CToolbarCustomizeDlg.h"
#include "CUpgradeDlg.h"
#include "CZentryApp.h"
#include "CZentryView.h"
#include "ClientFixtures.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "FtpServerFixture.h"
#include "HomePageForm.h"
#include "MainFrame.h"
#include "QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Extra SQL that StartServer runs on the suite's demo server. It gives the second project a
// non-empty custom field, so ProjectChangeReadsTheLayoutAgain can see the field read again on a
// project change, while the default project keeps an empty one.
const char kExtraSql[] =
    "UPDATE t_prj SET PRJ_CUSTOM_FIELD='[tessaro]\ntitle=演示' WHERE PRJ_NAME='Zentry演示';";

// Builds the screenshots folder path under the build directory and creates it on every call;
// mkpath also makes missing parents and succeeds when the folder exists, so Shoot never has to
// check first.
QString ScreenshotDir() {
    const QString dir = QStringLiteral(ZENTRY_BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

void Shoot(QWidget* widget, const QString& name) {
    // repaint and processEvents run any pending layout and paint before grab, so the image shows
    // the widget's current state. A failed save is a non-fatal expectation carrying the path, so
    // the test goes on after it.
    widget->repaint();
    QApplication::processEvents();
    const QString path = ScreenshotDir() + "/" + name + ".png";
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// Runs body once the next modal dialog is up (then the caller's exec returns).
void WhenModal(std::function<void(QWidget*)> body) {
    // The timer has no parent and deletes itself with deleteLater once it has found a dialog. It
    // polls every 10 ms because the caller is about to block in exec, and the body then runs from
    // inside that exec's event loop; if no dialog ever comes, it keeps polling.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        QWidget* modal = QApplication::activeModalWidget();
        // Message boxes are passed over, so a box that the fixture's answerer handles before the
        // awaited dialog does not take the body. With no modal widget up, the poll simply waits
        // for the next tick.
        if (!modal || qobject_cast<QMessageBox*>(modal)) return;
        // Stopping before body runs keeps a body that opens its own event loop (a click that runs
        // another exec) from having this timeout fire again and run the body twice.
        timer->stop();
        timer->deleteLater();
        body(modal);
    });
    timer->start(10);
}

// Captions of the menu bar's top-level menus in menu-bar order, with accelerator markers as
// stored, for example "File(&F)", so whole menu bars can be compared as one list.
QStringList TopMenus(CMainFrame& frame) {
    QStringList captions;
    for (QAction* action : frame.menuBar()->actions()) captions << action->text();
    return captions;
}

QString ToolLabel(CMainFrame& frame, int id) {
    for (QAction* action : frame.ToolBar()->actions())
        if (action->objectName() == QStringLiteral("tool%1").arg(id)) return action->text();
    return "<none>";
}

}  // namespace

// Every test here shares one demo server for the whole suite. Each test builds its own application
// in a fresh temporary directory through StartApp and MakeFrame, or builds its own start-up by
// hand.
class Frame : public CDemoServerTest {
protected:
    // gtest calls this once before the suite's first test, so kExtraSql is applied once to the
    // server that all tests of this suite share.
    static void SetUpTestSuite() { StartServer(true, kExtraSql); }

    // The application logged in as user with its metadata; the frame is
    // left to the test.
    bool StartApp(const std::string& user = "admin", const std::string& password = "admin",
                  const std::string& language = "english", const std::string& guiStyle = "3") {
        // Each step (settings written and loaded, login, metadata) returns false on failure.
        // Callers wrap StartApp in ASSERT_TRUE with answerer.Joined() so the recorded messages say
        // which step failed. Setting m_starting to 0 marks start-up as over; the BusyIndicator
        // test shows ShowBusy is ignored while it is 1.
        app = std::make_unique<CZentryApp>();
        CSettingsValues values;
        values.port = s_server->Port();
        values.user = user;
        values.password = password;
        values.language = language;
        values.guiStyle = guiStyle;
        // The config and cache directories both point at the fixture's temporary directory, so the
        // settings file and whatever the app writes there are removed with the fixture.
        app->m_context.m_configDir = app->m_context.m_cacheDir = m_dir.path();
        WriteText(app->m_context.SettingsPath(), SettingsText(values));
        if (!app->m_context.LoadSettings()) return false;
        CListString error;
        if (!app->m_context.Login(error)) return false;
        // Only a return of 1 from LoadMetadata counts as success here; any other value fails the
        // start.
        if (app->m_context.LoadMetadata() != 1) return false;
        app->m_starting = 0;
        return true;
    }
    std::unique_ptr<CMainFrame> MakeFrame() {
        // The composition is held by the fixture so it lives as long as the test's frame.
        // app->m_mainWnd tells the application which window is main. The fixed 1000x700 size and
        // processEvents finish showing and layout before any check reads geometry or captions.
        composition = std::make_unique<CClientComposition>(*app);
        auto frame = composition->CreateMainFrame();
        app->m_mainWnd = frame.get();
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
        return frame;
    }
    void TearDown() override {
        // The frame belongs to the test body and is destroyed when the body ends, before TearDown;
        // this resets the application's main-window pointer that MakeFrame set to it.
        if (app) app->m_mainWnd = nullptr;
    }

    // Members are destroyed in reverse order: composition before app, app before the temporary
    // directory, and the answerer last, so it still records and answers boxes while the others go
    // away. The answerer's m_texts holds each box text it saw, in order.
    CModalAnswerer answerer;
    QTemporaryDir m_dir;
    std::unique_ptr<CZentryApp> app;
    std::unique_ptr<CClientComposition> composition;
};

TEST_F(Frame, BarsPanesAndTitles) {
    ASSERT_TRUE(StartApp()) << answerer.Joined().toStdString();
    auto frame = MakeFrame();
    // The English title carries the version in brackets after two spaces; the same title is
    // expected after an automatic start in StartUpSequence.
    EXPECT_EQ(frame->windowTitle(), "Zentry  [1.04]");
    EXPECT_EQ(TopMenus(*frame),
              QStringList({"File(&F)", "Defect(&D)", "Configure(&C)", "PStyle(&P)", "View(&V)", "Help(&H)"}));
    EXPECT_EQ(frame->ToolBar()->windowTitle(), "Standard");
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdBugMgr), "Defect List");
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdHome), "Home");
    EXPECT_EQ(frame->Action(ids::kCmdModifyPassword)->text(), "Modify Password...");
    // "\t" in a menu text becomes a tab.
    EXPECT_EQ(frame->Action(ids::kCmdStyleLuna)->text(), "Office 2007 Luna\t(&L)");

    // The demo database has two projects, and the default current one is "Demo";
    // ProjectChangeReadsTheLayoutAgain switches to the other.
    EXPECT_EQ(frame->ProjectCombo()->count(), 2);
    EXPECT_EQ(frame->ProjectCombo()->currentText(), "Demo");
    // Pane 3 shows the logged-in user and the server host joined by " -- ", with two trailing
    // spaces.
    EXPECT_EQ(frame->StatusPane(3)->text(), "admin -- 127.0.0.1  ");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(frame->StatusPane(2)->text())
                    .hasMatch())
        << frame->StatusPane(2)->text().toStdString();
    // The clock pane is compared with a copy taken now; QTRY_VERIFY_WITH_TIMEOUT keeps the event
    // loop running, so the clock timer can update the pane within 3 s.
    const QString before = frame->StatusPane(2)->text();
    QTRY_VERIFY_WITH_TIMEOUT(frame->StatusPane(2)->text() != before, 3000);  // the clock ticks
    EXPECT_TRUE(frame->IsKeepAliveRunning());

    // Panes: a quarter of the client height w, then w/2, w, w, w.
    frame->resize(900, 400);
    QApplication::processEvents();
    // w is a quarter of the frame height. At a height of 400, w is 100, so pane 0 is 50 wide,
    // panes 2 and 3 are 100, and pane 1 is at least 100 because it may take the spare width.
    const int w = frame->height() / 4;
    EXPECT_EQ(frame->StatusPane(0)->width(), w / 2);
    EXPECT_GE(frame->StatusPane(1)->width(), w);
    EXPECT_EQ(frame->StatusPane(2)->width(), w);
    EXPECT_EQ(frame->StatusPane(3)->width(), w);
    // The busy progress bar lives inside pane 0, the narrowest pane.
    EXPECT_EQ(frame->BusyIndicator()->parentWidget(), frame->StatusPane(0));

    // Admin may do everything the frame offers; unhandled commands are off.
    for (int id : {ids::kCmdInitSystem, ids::kCmdLogin, ids::kCmdRefreshParam, ids::kCmdModifyPassword})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
    for (int id : {ids::kCmdSetting, ids::kCmdToolbarSpare})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;

    Shoot(frame.get(), "main-frame-home");
    // Switching to the defect list before the second screenshot; qWait gives the list time to load
    // and paint.
    frame->RunCommand(ids::kCmdBugMgr);
    QTest::qWait(50);
    Shoot(frame.get(), "main-frame-defect-list");
    frame->close();
}

// The tool bar "Standard" labels its buttons under their images and shows
// no tool-tips, also after the labels change with the language.
TEST_F(Frame, ToolBarHasLabelsUnderItsButtonsAndNoToolTips) {
    ASSERT_TRUE(StartApp()) << answerer.Joined().toStdString();
    auto frame = MakeFrame();
    QToolBar* bar = frame->ToolBar();
    EXPECT_EQ(bar->windowTitle(), "Standard");
    // Labels under icons is the style the customization dialog restores when its text-labels box
    // is ticked again.
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Any tip left from earlier is hidden and the test waits until it is gone, so a visible tip
    // after a hover below can only come from that hover.
    QToolTip::hideText();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
    for (const char* language : {"english", "zh_cn"}) {
        SCOPED_TRACE(language);
        // Each round switches the language first, so the labels under test are the ones just
        // re-captioned; English comes first and also resets labels from the language the app
        // started with.
        frame->RunCommand(QString(language) == "english" ? ids::kCmdLanguageEnglish : ids::kCmdLanguageChinese);
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            // Actions without a tool button, such as separators, and hidden actions are skipped,
            // so the count covers only the buttons the user sees.
            if (!button || !action->isVisible()) continue;
            ++buttons;
            EXPECT_FALSE(button->text().isEmpty()) << action->objectName().toStdString();
            const QPoint centre = button->rect().center();
            // A ToolTip help event at the button's centre is what the window system sends on
            // hover. A tool-tip shown for it would make QToolTip visible with that text.
            QHelpEvent hover(QEvent::ToolTip, centre, button->mapToGlobal(centre));
            QApplication::sendEvent(button, &hover);
            const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
            EXPECT_TRUE(shown.isEmpty()) << action->objectName().toStdString() << ": " << shown.toStdString();
        }
        // Eight visible buttons in each language; the customization dialog lists the same eight
        // entries.
        EXPECT_EQ(buttons, 8);
    }
    frame->close();
}

// PreView carries its tick while quick edit is shown, in the main menu as
// in the list's context menu, whichever of them switched it.
TEST_F(Frame, PreViewIsTickedWhileQuickEditIsShown) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    frame->RunCommand(ids::kCmdBugMgr);
    auto* view = qobject_cast<CZentryView*>(frame->CurrentView());
    ASSERT_NE(view, nullptr);
    QAction* mainItem = frame->Action(ids::kCmdPreview);
    QMenu* viewMenu = nullptr;
    // The View menu is found as the QMenu among the objects the PreView action is attached to; if
    // several menus hold it, the last one found is used.
    for (QObject* owner : mainItem->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner)) viewMenu = menu;
    ASSERT_NE(viewMenu, nullptr);
    QAction* contextItem = nullptr;
    // The context menu has its own action, found by the command id stored in its data, so its tick
    // is kept apart from the main menu's.
    for (QAction* action : view->ContextMenu()->actions())
        if (action->data().toInt() == ids::kCmdPreview) contextItem = action;
    ASSERT_NE(contextItem, nullptr);

    // The ticks as the user sees them: each menu opened.
    const auto mainTick = [&] {
        // The menu is opened before reading the tick, so any update made while the menu shows has
        // run, then hidden again so the next read opens it afresh.
        viewMenu->popup(frame->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        const bool ticked = mainItem->isChecked();
        viewMenu->hide();
        return ticked;
    };
    const auto contextTick = [&] {
        // Emitting customContextMenuRequested on the grid is how the view is asked to open its
        // context menu, the same path a right click takes.
        emit view->Grid()->customContextMenuRequested(QPoint(5, 5));
        QApplication::processEvents();
        const bool ticked = contextItem->isChecked();
        view->ContextMenu()->hide();
        return ticked;
    };
    const struct {
        const char* path;
        QAction* item;
    } paths[] = {{"main menu", mainItem}, {"context menu", contextItem}};
    // For each path the first round shows the panel and the second hides it again. After every
    // switch both menus must carry the new state, so a switch through one menu must update the
    // other's tick too.
    for (const auto& path : paths) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(path.path) + (round ? ", hidden again" : ", shown"));
            // isVisibleTo(view) reads the panel's own shown state relative to the view,
            // independent of whether the frame is on screen.
            const bool before = view->QuickEditPanel()->isVisibleTo(view);
            path.item->trigger();
            const bool shown = view->QuickEditPanel()->isVisibleTo(view);
            EXPECT_NE(shown, before);
            EXPECT_EQ(mainTick(), shown);
            EXPECT_EQ(contextTick(), shown);
        }
    }
    // Shown when another view comes: that view has no tick.
    if (!view->QuickEditPanel()->isVisibleTo(view)) mainItem->trigger();
    frame->RunCommand(ids::kCmdStatistics);
    EXPECT_FALSE(mainTick());
    frame->close();
}

TEST_F(Frame, ViewSwitchingBuildsEveryViewAfresh) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    EXPECT_EQ(frame->m_currentViewId, ids::kViewHome);
    // A QPointer becomes null when its widget is deleted, which is how each check below sees
    // whether the old view was destroyed.
    QPointer<QWidget> home = frame->CurrentView();
    ASSERT_TRUE(qobject_cast<CHomePageForm*>(home.data()));

    // Home while home is shown builds a new home page.
    frame->RunCommand(ids::kCmdHome);
    // Views are removed with deferred deletion; sending the posted DeferredDelete events now makes
    // that deletion happen before the isNull check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(home.isNull());
    ASSERT_TRUE(qobject_cast<CHomePageForm*>(frame->CurrentView()));

    frame->RunCommand(ids::kCmdBugMgr);
    EXPECT_EQ(frame->m_currentViewId, ids::kViewDefectList);
    QPointer<QWidget> list = frame->CurrentView();
    EXPECT_EQ(list->property("viewId").toInt(), ids::kViewDefectList);
    // The list while the list is shown: nothing happens.
    frame->RunCommand(ids::kCmdBugMgr);
    // Running the list command while the list is current keeps the same widget, unlike Home, which
    // rebuilds itself.
    EXPECT_EQ(frame->CurrentView(), list.data());

    frame->RunCommand(ids::kCmdStatistics);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->m_currentViewId, ids::kViewStatistics);
    EXPECT_TRUE(list.isNull());
    // PreView is off while a view other than the defect list is current, and comes back on with
    // the list below.
    EXPECT_FALSE(frame->Action(ids::kCmdPreview)->isEnabled());
    frame->RunCommand(ids::kCmdBugMgr);
    EXPECT_EQ(frame->m_currentViewId, ids::kViewDefectList);
    EXPECT_NE(frame->CurrentView(), nullptr);
    // The current view is installed as the frame's central widget.
    EXPECT_EQ(frame->centralWidget(), frame->CurrentView());

    // PreView of the main menu reaches the list: it shows or hides quick edit.
    auto* view = qobject_cast<CZentryView*>(frame->CurrentView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(frame->Action(ids::kCmdPreview)->isEnabled());
    const bool shown = view->QuickEditPanel()->isVisibleTo(view);
    frame->RunCommand(ids::kCmdPreview);
    EXPECT_NE(view->QuickEditPanel()->isVisibleTo(view), shown);
    frame->RunCommand(ids::kCmdPreview);
    EXPECT_EQ(view->QuickEditPanel()->isVisibleTo(view), shown);

    // The report command only says it is not there yet.
    frame->RunCommand(ids::kCmdReport);
    // The report command only shows one message box; its text is compared verbatim with the
    // expected string.
    ASSERT_EQ(answerer.m_texts.size(), 1);
    EXPECT_EQ(answerer.m_texts[0], QStringLiteral("目前暂时不支持,后续版本将支持自定义Excel导出功能"));
    frame->close();
}

TEST_F(Frame, ProjectChangeReadsTheLayoutAgain) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    CAppContext& c = app->m_context;
    EXPECT_EQ(c.m_prjCustomField, "");
    QComboBox* combo = frame->ProjectCombo();
    const int index = combo->findText(QStringLiteral("Zentry演示"));
    ASSERT_GE(index, 0);
    // setCurrentIndex does not emit activated, which only user interaction sends, so the test
    // emits it itself to act like a user's choice.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    EXPECT_EQ(c.m_currentProject, QStringLiteral("Zentry演示"));
    // The custom field is the one kExtraSql stored for this project, read from the server on the
    // change.
    EXPECT_EQ(c.m_prjCustomField, QStringLiteral("[tessaro]\ntitle=演示"));
    // The chosen project is also saved as default_prj in the pstyle section of the settings.
    EXPECT_EQ(ToQt(c.m_settings.GetValue("default_prj", "pstyle")), QStringLiteral("Zentry演示"));
    // With the defect list shown the change reaches the list too.
    frame->RunCommand(ids::kCmdBugMgr);
    combo->setCurrentIndex(combo->findText("Demo"));
    emit combo->activated(combo->findText("Demo"));
    EXPECT_EQ(c.m_currentProject, "Demo");
    EXPECT_EQ(c.m_prjCustomField, "");
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
    frame->close();
}

TEST_F(Frame, BusyIndicator) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    // ShowBusy(1) sets the indicator to 5 and starts its timer.
    frame->ShowBusy(1);
    EXPECT_EQ(frame->BusyIndicator()->value(), 5);
    EXPECT_TRUE(frame->IsBusyTimerRunning());
    // A second ShowBusy(1) is not counted, so a single ShowBusy(0) afterwards resets the value to
    // 0 and stops the timer.
    frame->ShowBusy(1);
    frame->ShowBusy(0);  // calls do not nest
    EXPECT_EQ(frame->BusyIndicator()->value(), 0);
    EXPECT_FALSE(frame->IsBusyTimerRunning());
    // Server calls through the context drive it; during start-up it stays off.
    app->m_starting = 1;
    frame->ShowBusy(1);
    EXPECT_FALSE(frame->IsBusyTimerRunning());
    app->m_starting = 0;
    frame->close();
}

TEST_F(Frame, StylesAndTheirSettings) {
    // Starting with gui_style "5" checks that an out-of-range style changes nothing: the frame
    // keeps Silver as its look.
    ASSERT_TRUE(StartApp("admin", "admin", "english", "5"));
    auto frame = MakeFrame();
    // A gui_style outside 0 to 4 applies nothing; Silver stays ticked.
    EXPECT_EQ(frame->m_look, ids::kLookSilver);
    EXPECT_TRUE(frame->Action(ids::kCmdStyleSilver)->isChecked());
    // Each style command sets the frame's look, writes its gui_style number and its
    // background_color text to the pstyle section, and ticks its own menu item; the background
    // texts are compared exactly as stored.
    const struct {
        int command;
        const char* guiStyle;
        const char* background;
        int look;
    } cases[] = {{ids::kCmdStyleLuna, "2", "RGB(192,219,255)", ids::kLookLuna},
                 {ids::kCmdStyle2000, "0", "13160660", ids::kLook2000},
                 {ids::kCmdStyleXp, "1", "13160660", ids::kLookXp},
                 {ids::kCmdStyleSilver, "3", "RGB(208,212,221)", ids::kLookSilver}};
    // gui_style 5 in the file stays until a style command writes one.
    for (const auto& c : cases) {
        frame->RunCommand(c.command);
        EXPECT_EQ(frame->m_look, c.look);
        EXPECT_STREQ(app->m_context.m_settings.GetValue("gui_style", "pstyle").CStr(), c.guiStyle);
        EXPECT_STREQ(app->m_context.m_settings.GetValue("background_color", "pstyle").CStr(), c.background);
        EXPECT_TRUE(frame->Action(c.command)->isChecked());
        // After each style the background brush takes the same colour as m_bgColor.
        EXPECT_EQ(app->m_context.m_bgBrush.color(), app->m_context.m_bgColor);
        // Only Luna is checked for its exact colour and for the application palette's Window
        // colour, which it changes too; it is also captured.
        if (c.look == ids::kLookLuna) {
            EXPECT_EQ(app->m_context.m_bgColor, QColor(192, 219, 255));
            EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(192, 219, 255));
            Shoot(frame.get(), "main-frame-luna");
        }
    }
    // Fill background toggles and is written at once.
    frame->RunCommand(ids::kCmdFillBackground);
    EXPECT_EQ(app->m_context.m_fillBackground, 1);
    EXPECT_STREQ(app->m_context.m_settings.GetValue("fill_background", "pstyle").CStr(), "1");
    EXPECT_TRUE(frame->Action(ids::kCmdFillBackground)->isChecked());
    frame->RunCommand(ids::kCmdFillBackground);
    EXPECT_EQ(app->m_context.m_fillBackground, 0);
    // Tool bar and status bar toggles.
    frame->RunCommand(ids::kCmdStatusBar);
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_FALSE(frame->Action(ids::kCmdStatusBar)->isChecked());
    frame->RunCommand(ids::kCmdStatusBar);
    EXPECT_TRUE(frame->statusBar()->isVisible());
    frame->RunCommand(ids::kCmdToolBar);
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    frame->RunCommand(ids::kCmdToolBar);
    EXPECT_TRUE(frame->ToolBar()->isVisible());

    // Closing writes the window size.
    frame->resize(910, 610);
    QApplication::processEvents();
    frame->close();
    EXPECT_STREQ(app->m_context.m_settings.GetValue("window_init_x", "pstyle").CStr(), "910");
    EXPECT_STREQ(app->m_context.m_settings.GetValue("window_init_y", "pstyle").CStr(), "610");
}

TEST_F(Frame, LanguageSwitchRecaptionsEveryWindow) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    // A dialog open while the language changes must be re-captioned too; it is shown without exec
    // so the test can go on.
    CModifyPasswordDlg password(app->m_context, frame.get());
    password.show();
    EXPECT_EQ(password.windowTitle(), "Modify Password");

    // The language is stored as "zh_cn", and the title gets a suffix it does not have in English.
    frame->RunCommand(ids::kCmdLanguageChinese);
    EXPECT_EQ(app->m_context.m_language, "zh_cn");
    EXPECT_EQ(frame->windowTitle(), "Zentry(ZNT)  [1.04]");
    EXPECT_EQ(TopMenus(*frame), QStringList({"文件(&F)", "缺陷(&D)", "配置(&C)", "风格(&P)", "查看(&V)", "帮助(&H)"}));
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdBugMgr), QStringLiteral("缺陷列表"));
    EXPECT_EQ(frame->Action(ids::kCmdLogin)->text(), QStringLiteral("登录(&L)..."));
    EXPECT_EQ(password.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(password.findChild<QPushButton*>(QString::number(ids::kOk))->text(), QStringLiteral("确定"));
    Shoot(frame.get(), "main-frame-zh_cn");

    frame->RunCommand(ids::kCmdLanguageBig5);
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdBugMgr), QStringLiteral("缺陷清單"));
    EXPECT_EQ(password.windowTitle(), QStringLiteral("修改密碼"));
    Shoot(frame.get(), "main-frame-big5");
    // The language choice is written to the settings file on disk at once, as language=big5.
    EXPECT_NE(ReadText(app->m_context.SettingsPath()).find("language=big5"), std::string::npos);

    // A language file without some texts: the tool bar label goes empty,
    // the menu item keeps its own caption.
    const QString partial = m_dir.path() + "/partial.ini";
    // A language file with only two texts: after Load and ReloadTexts the Home label takes one of
    // them, the defect-list label goes empty, and the Login item falls back to its own "&Login".
    WriteText(partial, "[common]\n2002=Start\n166=Datei(&F)\n");
    app->m_context.m_langTexts.Load(QFile::encodeName(partial).constData());
    frame->ReloadTexts();
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdHome), "Start");
    EXPECT_EQ(ToolLabel(*frame, ids::kCmdBugMgr), "");
    EXPECT_EQ(frame->Action(ids::kCmdLogin)->text(), "&Login");
    EXPECT_EQ(TopMenus(*frame).first(), "Datei(&F)");
    // A top-level menu whose text the file lacks keeps its English caption; only the first menu
    // takes the file's text.
    EXPECT_EQ(TopMenus(*frame)[1], "Defect(&D)");
    password.close();
    frame->close();
}

TEST_F(Frame, RightsOfAnOrdinaryUser) {
    // An ordinary user from the demo database; the answerer's texts explain a failed start.
    ASSERT_TRUE(StartApp("zhang", "123456")) << answerer.Joined().toStdString();
    auto frame = MakeFrame();
    EXPECT_EQ(frame->m_isAdmin, 0);
    EXPECT_FALSE(frame->Action(ids::kCmdInitSystem)->isEnabled());
    EXPECT_EQ(frame->StatusPane(3)->text(), "zhang -- 127.0.0.1  ");
    // A disabled command does nothing even when run directly.
    frame->RunCommand(ids::kCmdInitSystem);
    EXPECT_TRUE(answerer.m_texts.isEmpty());
    frame->close();
}

TEST_F(Frame, ReloginStopsTheKeepAliveWhileItRuns) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    bool runningDuringLogin = true;
    // The keep-alive state is read from inside the login dialog, while it runs. Cancel then
    // returns to the same session, with the keep-alive running again and the administrator still
    // logged in.
    WhenModal([&](QWidget* modal) {
        runningDuringLogin = frame->IsKeepAliveRunning();
        auto* dialog = qobject_cast<CLoginDlg*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->IsFromMainWindow());
        dialog->findChild<QPushButton*>(QString::number(ids::kCancel))->click();
    });
    frame->RunCommand(ids::kCmdLogin);
    EXPECT_FALSE(runningDuringLogin);
    EXPECT_TRUE(frame->IsKeepAliveRunning());
    EXPECT_EQ(frame->m_isAdmin, 1);

    // Logging in as another user reloads the metadata and the bars.
    WhenModal([&](QWidget* modal) {
        // A login as another user from the main window must stop the keep-alive while the dialog
        // runs, then reload the rights, the status pane and the project list for the new user.
        runningDuringLogin = frame->IsKeepAliveRunning();
        modal->findChild<QLineEdit*>(QString::number(ids::kLoginUser))->setText("zhang");
        modal->findChild<QLineEdit*>(QString::number(ids::kLoginPassword))->setText("123456");
        modal->findChild<QPushButton*>(QString::number(ids::kLoginButton))->click();
    });
    frame->RunCommand(ids::kCmdLogin);
    EXPECT_FALSE(runningDuringLogin);
    EXPECT_TRUE(frame->IsKeepAliveRunning());
    EXPECT_EQ(app->m_context.m_userName, "zhang");
    EXPECT_EQ(frame->m_isAdmin, 0);
    EXPECT_EQ(frame->StatusPane(3)->text(), "zhang -- 127.0.0.1  ");
    EXPECT_EQ(frame->ProjectCombo()->count(), 2);
    // After the re-login, the combo shows the project the context holds as current.
    EXPECT_EQ(frame->ProjectCombo()->currentText(), app->m_context.m_currentProject);
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();

    // The keep-alive request itself works with the session.
    frame->OnKeepAlive();
    frame->close();
}

TEST_F(Frame, InitSystemAsksTwice) {
    // A server of its own, because a confirmed initialisation empties tables that the suite's
    // shared server must keep for other tests.
    CDemoServer own;
    ASSERT_TRUE(own.Start());
    app = std::make_unique<CZentryApp>();
    CSettingsValues values;
    values.port = own.Port();
    app->m_context.m_configDir = app->m_context.m_cacheDir = m_dir.path();
    WriteText(app->m_context.SettingsPath(), SettingsText(values));
    ASSERT_TRUE(app->m_context.LoadSettings());
    CListString error;
    ASSERT_TRUE(app->m_context.Login(error));
    ASSERT_EQ(app->m_context.LoadMetadata(), 1);
    app->m_starting = 0;
    auto frame = MakeFrame();
    // Answering No to the first question stops at one box and leaves the defect table filled.
    answerer.SetAnswerYes(false);
    frame->RunCommand(ids::kCmdInitSystem);
    EXPECT_EQ(answerer.m_texts.size(), 1);
    EXPECT_NE(own.Value("select count(*) from t_bug"), "0");
    // Answering Yes asks the same question twice before anything is deleted; afterwards both
    // tables are empty.
    answerer.SetAnswerYes(true);
    answerer.m_texts.clear();
    frame->RunCommand(ids::kCmdInitSystem);
    EXPECT_EQ(answerer.m_texts, QStringList({"Are you sure?", "Are you sure?"}));
    EXPECT_EQ(own.Value("select count(*) from t_bug"), "0");
    EXPECT_EQ(own.Value("select count(*) from t_bug_status"), "0");
    frame->close();
}

TEST_F(Frame, PasswordChange) {
    ASSERT_TRUE(StartApp("wang", "123456"));
    CAppContext& c = app->m_context;
    // This user's login uses an encoded password, the path the change must keep working with.
    ASSERT_TRUE(c.m_http.m_usePassEncode);
    // Each run clears the recorded texts, fills the old, new and confirmation fields and clicks
    // OK. It counts as success only when the dialog was accepted and is no longer visible.
    auto run = [&](const char* old, const char* fresh, const char* confirm) {
        answerer.m_texts.clear();
        CModifyPasswordDlg dialog(c);
        dialog.show();
        dialog.findChild<QLineEdit*>(QString::number(ids::kPasswordOld))->setText(QString::fromUtf8(old));
        dialog.findChild<QLineEdit*>(QString::number(ids::kPasswordNew))->setText(QString::fromUtf8(fresh));
        dialog.findChild<QLineEdit*>(QString::number(ids::kPasswordConfirm))->setText(QString::fromUtf8(confirm));
        dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    };
    // The user table stores the MD5 hex digest of the password, which is what the checks below
    // compare against.
    const std::string stored = "select USER_PASSWD from t_cfg_st_user where USER_NAME='wang'";
    EXPECT_FALSE(run("wrong", "a", "a"));
    EXPECT_EQ(answerer.m_texts, QStringList{"The old password is wrong."});
    // Typing the stored digest itself is no old password.
    EXPECT_FALSE(run(CMd5Digest("123456").GetHexText(), "a", "a"));
    EXPECT_EQ(answerer.m_texts, QStringList{"The old password is wrong."});
    // Confirmation is compared case-sensitively, and the stored digest stays the old one after
    // both refusals.
    EXPECT_FALSE(run("123456", "NewPass", "newpass"));
    EXPECT_EQ(answerer.m_texts, QStringList{"The new password and its confirmation differ."});
    EXPECT_EQ(s_server->Value(stored), CMd5Digest("123456").GetHexText());

    // A password with a quote and non-ASCII characters is stored as its digest, kept in plain text
    // in the settings for the next automatic login, and lets a separate client log in.
    EXPECT_TRUE(run("123456", "it's 新", "it's 新"));
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
    EXPECT_EQ(s_server->Value(stored), CMd5Digest("it's 新").GetHexText());
    // The settings keep the new password for the next automatic login.
    EXPECT_STREQ(c.m_settings.GetValue("user_passwd", "common").CStr(), "it's 新");
    CHttpDataClient other;
    CListString error;
    EXPECT_TRUE(other.Login("127.0.0.1", s_server->Port(), "wang", "it's 新", error)) << error.CStr();
    // An empty new password is accepted and stored as its digest.
    EXPECT_TRUE(run("it's 新", "", ""));
    EXPECT_EQ(s_server->Value(stored), CMd5Digest("").GetHexText());
    // Restoring the original password leaves the shared server's user as the other tests expect
    // it.
    EXPECT_TRUE(run("", "123456", "123456"));
    EXPECT_EQ(s_server->Value(stored), CMd5Digest("123456").GetHexText());
    EXPECT_STREQ(c.m_settings.GetValue("user_passwd", "common").CStr(), "123456");

    CModifyPasswordDlg dialog(c);
    dialog.show();
    Shoot(&dialog, "password-dialog");
}

TEST_F(Frame, PromptInput) {
    ASSERT_TRUE(StartApp());
    CPromptInputDlg dialog(app->m_context);
    dialog.m_title = "New group";
    dialog.m_initialText = "";
    // The answering body is armed before exec, which blocks. OK with the field empty keeps the
    // dialog open; the text with its spaces is then accepted untrimmed.
    WhenModal([&](QWidget* modal) {
        auto* ok = modal->findChild<QPushButton*>(QString::number(ids::kOk));
        ok->click();  // empty: stays open
        EXPECT_TRUE(modal->isVisible());
        modal->findChild<QLineEdit*>(QString::number(ids::kPromptEdit))->setText("  two words  ");
        Shoot(modal, "prompt-dialog");
        ok->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.windowTitle(), "New group");
    EXPECT_EQ(dialog.m_value, "  two words  ");

    // Cancel rejects the dialog; the proposed initial text must already be in the field when it
    // opens.
    CPromptInputDlg cancelled(app->m_context);
    cancelled.m_initialText = "proposed";
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLineEdit*>(QString::number(ids::kPromptEdit))->text(), "proposed");
        modal->findChild<QPushButton*>(QString::number(ids::kCancel))->click();
    });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
}

TEST_F(Frame, LoginDialogScreenshots) {
    // A local answerer of its own quietly handles any box during these screenshots.
    CModalAnswerer quiet;
    for (const char* language : {"english", "zh_cn", "big5"}) {
        app = std::make_unique<CZentryApp>();
        CSettingsValues values;
        values.port = s_server->Port();
        values.language = language;
        app->m_context.m_configDir = app->m_context.m_cacheDir = m_dir.path();
        WriteText(app->m_context.SettingsPath(), SettingsText(values));
        // A login-history line of host, port and user, so each dialog opens with the shared server
        // filled in.
        WriteText(app->m_context.LoginHistoryPath(), "127.0.0.1:" + std::to_string(s_server->Port()) + ":admin\n");
        ASSERT_TRUE(app->m_context.LoadSettings());
        CLoginDlg dialog(app->m_context);
        dialog.show();
        QTest::qWait(20);
        Shoot(&dialog, QStringLiteral("login-dialog-%1").arg(language));
    }
}

TEST_F(Frame, StartUpSequence) {
    // A server that publishes a newer client: the question names both versions.
    CDemoServer newer;
    // A second server whose configuration publishes a newer client version, so the loop compares a
    // start without the upgrade question against one with it.
    ASSERT_TRUE(newer.Start(true, "", "ftp_user=zentry\nclient_version=1.25\n"));
    for (CDemoServer* server : {s_server.get(), &newer}) {
        answerer.m_texts.clear();
        // No is answered to the upgrade question, so the start goes on to the main window.
        answerer.SetAnswerYes(false);
        QTemporaryDir dir;
        CZentryApp start;
        start.m_context.m_configDir = start.m_context.m_cacheDir = dir.path();
        CSettingsValues values;
        values.port = server->Port();
        // A saved width of 300 is below 400 and is replaced by 730, which is also what is written
        // back on exit.
        values.windowX = "300";
        WriteText(start.m_context.SettingsPath(), SettingsText(values));
        start.m_autoLogin = true;
        CClientComposition composed(start);
        std::unique_ptr<CMainFrame> frame;
        // The factory passed to InitInstance is called while m_starting is still 1; InitInstance
        // shows the returned window and resets the flag afterwards.
        ASSERT_TRUE(start.InitInstance([&]() -> QWidget* {
            EXPECT_EQ(start.m_starting, 1);
            frame = composed.CreateMainFrame();
            return frame.get();
        })) << answerer.Joined().toStdString();
        EXPECT_EQ(start.m_starting, 0);
        EXPECT_EQ(start.m_mainWnd.data(), frame.get());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->width(), 730);  // a width below 400 is taken as 730
        EXPECT_EQ(frame->windowTitle(), "Zentry  [1.04]");
        EXPECT_EQ(start.m_context.m_userName, "admin");
        EXPECT_GT(start.m_context.m_params.GetRowCount(), 0);
        // Only the server with the newer client asks; the question shows the running version and
        // the published one.
        if (server == &newer) {
            ASSERT_EQ(answerer.m_texts.size(), 1);
            EXPECT_EQ(answerer.m_texts[0], "A newer client is available. Upgrade now? \n1.04-->1.25");
        } else {
            EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
        }
        frame->close();
        // The frame is destroyed before ExitInstance, which writes the settings file that is read
        // back below.
        frame.reset();
        start.ExitInstance();
        const std::string saved = ReadText(dir.path() + "/korvandix.ini");
        EXPECT_NE(saved.find("window_init_x=730"), std::string::npos) << saved;
    }
}

// A size saved on a larger screen (or "max", the whole screen inside the
// frame): the main window comes back with its frame, title bar and menu on
// the screen's free area, as large as fits there.
TEST_F(Frame, AWindowSavedLargerThanTheScreenComesBackOnIt) {
    // The primary screen's free area, excluding panels the window system reserves, is what every
    // restored window must fit into.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* x;
        const char* y;
        int width;   // the inner size, 0: as wide (high) as the free area holds
        int height;
    } cases[] = {
        {"2400", "1800", 0, 0},
        {"2400", "500", 0, 500},
        {"700", "1800", 700, 0},
        {"max", "max", 0, QGuiApplication::primaryScreen()->geometry().height() - 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " x " + c.y);
        CSettingsValues values;
        values.port = s_server->Port();
        values.windowX = c.x;
        values.windowY = c.y;
        // CStartedClient starts the whole client with these settings and holds the application and
        // its frame.
        CStartedClient client(values);
        ASSERT_TRUE(client.Start()) << answerer.Joined().toStdString();
        CMainFrame& frame = *client.frame;
        QApplication::processEvents();
        const QRect outer = frame.frameGeometry();
        // The outer frame, title bar included, must lie inside the free area; the message prints
        // position and size on failure.
        EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                          << outer.height();
        // The menu bar's rectangle in screen coordinates must be inside the free area too, so the
        // menu stays reachable.
        const QRect menu(frame.menuBar()->mapToGlobal(QPoint(0, 0)), frame.menuBar()->size());
        EXPECT_TRUE(area.contains(menu)) << menu.x() << "," << menu.y() << " " << menu.width();
        if (c.width) EXPECT_EQ(frame.width(), c.width);
        else EXPECT_EQ(outer.width(), area.width());
        if (c.height) EXPECT_EQ(frame.height(), c.height);
        else EXPECT_EQ(outer.height(), area.height());
        // The size saved at the end is the one shown.
        const QSize shown = frame.size();
        frame.close();
        EXPECT_STREQ(client.app.m_context.m_settings.GetValue("window_init_x", "pstyle").CStr(),
                     QByteArray::number(shown.width()).constData());
        EXPECT_STREQ(client.app.m_context.m_settings.GetValue("window_init_y", "pstyle").CStr(),
                     QByteArray::number(shown.height()).constData());
    }
}

TEST_F(Frame, YesToTheUpgradeQuestionOpensTheUpgradeInAutomaticMode) {
    // The FTP fixture must be runnable; the message names what it lacks.
    ASSERT_TRUE(CFtpServerFixture::Missing().empty()) << CFtpServerFixture::Missing();
    // A site without the release folder: the download that starts at once
    // fails, so nothing is ever installed.
    CFtpServerFixture ftp;
    ASSERT_TRUE(ftp.Start()) << ftp.Output();
    CDemoServer newer;
    // The server points the upgrade at the FTP fixture with a release path the site does not have,
    // so the download fails right after it starts.
    const std::string config = "ftp_user=zentry\nftp_pass=secret\nftp_port=" + std::to_string(ftp.Port()) +
                               "\nrelease_path=/release\nclient_version=1.25\n";
    ASSERT_TRUE(newer.Start(true, "", config.c_str()));
    QTemporaryDir dir;
    CZentryApp start;
    start.m_context.m_configDir = start.m_context.m_cacheDir = dir.path();
    CSettingsValues values;
    values.port = newer.Port();
    WriteText(start.m_context.SettingsPath(), SettingsText(values));
    start.m_autoLogin = true;
    // Yes is answered to the upgrade question.
    answerer.SetAnswerYes(true);
    CClientComposition composed(start);
    std::unique_ptr<CMainFrame> frame;
    bool automatic = false;
    bool caught = false;
    // The modal watcher is armed inside the factory, after the automatic login, so the next modal
    // window it catches is the upgrade dialog.
    ASSERT_TRUE(start.InitInstance([&]() -> QWidget* {
        frame = composed.CreateMainFrame();
        // The next modal window, after the login.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CUpgradeDlg*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            caught = true;
            automatic = dialog->m_autoMode;
            EXPECT_EQ(dialog->parentWidget(), frame.get());
            // The dialog is rejected only once its failed download has ended, so its failure
            // message is shown before the test closes the dialog.
            WaitFor([dialog] { return !dialog->IsDownloading(); });
            dialog->reject();
        });
        return frame.get();
    })) << answerer.Joined().toStdString();
    ASSERT_EQ(answerer.m_texts.size(), 1);
    EXPECT_EQ(answerer.m_texts[0], "A newer client is available. Upgrade now? \n1.04-->1.25");
    // InitInstance returns before the upgrade dialog comes, which opens only once the main
    // window's event loop runs.
    EXPECT_FALSE(caught);  // once the main window runs
    // Waits up to 10 s for the dialog to be caught and for no modal window to remain.
    ASSERT_TRUE(WaitFor([&] { return caught && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_TRUE(automatic);
    ASSERT_EQ(answerer.m_texts.size(), 2) << answerer.Joined().toStdString();
    // The second box reports that the upgrade was not started, followed by the reason.
    EXPECT_TRUE(answerer.m_texts[1].startsWith("The upgrade was not started: ")) << answerer.Joined().toStdString();
    frame->close();
    frame.reset();
    start.ExitInstance();
}

TEST_F(Frame, CancelledLoginEndsTheStartButSavesTheSettings) {
    QTemporaryDir dir;
    CZentryApp start;
    start.m_context.m_configDir = start.m_context.m_cacheDir = dir.path();
    CSettingsValues values;
    values.port = s_server->Port();
    std::string text = SettingsText(values);
    // Dropping the settings file's first line leaves a file without it; ExitInstance must write it
    // back, as the last check shows.
    text = text.substr(text.find('\n') + 1);  // without the fixed first line
    WriteText(start.m_context.SettingsPath(), text);
    // With no automatic login a login dialog comes up, and its Cancel ends the start.
    WhenModal([](QWidget* modal) {
        modal->findChild<QPushButton*>(QString::number(ids::kCancel))->click();
    });
    bool frameMade = false;
    // A cancelled login makes InitInstance return false before the factory is called, and
    // m_starting stays 1.
    EXPECT_FALSE(start.InitInstance([&]() -> QWidget* {
        frameMade = true;
        return nullptr;
    }));
    EXPECT_FALSE(frameMade);
    EXPECT_EQ(start.m_starting, 1);
    start.ExitInstance();
    // rfind with position 0 only matches at the start, so this checks that the saved file begins
    // with the fixed header line.
    EXPECT_EQ(ReadText(dir.path() + "/korvandix.ini").rfind("#Zentry配置管理工具", 0), 0u);
}

TEST_F(Frame, ToolBarCustomization) {
    ASSERT_TRUE(StartApp());
    auto frame = MakeFrame();
    frame->RunCommand(ids::kCmdCustomizeToolbar);
    // A second customize command must bring back the open dialog, not create another, so one
    // dialog is found among the top-level windows.
    frame->RunCommand(ids::kCmdCustomizeToolbar);  // still one dialog
    QList<CToolbarCustomizeDlg*> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CToolbarCustomizeDlg*>(window)) dialogs << dialog;
    ASSERT_EQ(dialogs.size(), 1);
    CToolbarCustomizeDlg* dialog = dialogs[0];
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Customize the Tool Bar");
    QListWidget* list = dialog->Buttons();
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
    EXPECT_EQ(entries, QStringList({"Home", "New Defect", "Defect List", "Report", "Statistics", "Refresh",
                                    "System", "About"}));
    // Unticking a button hides it; ticking shows it again.
    QAction* report = nullptr;
    for (QAction* action : frame->ToolBar()->actions())
        if (action->objectName() == QStringLiteral("tool%1").arg(ids::kCmdReport)) report = action;
    ASSERT_TRUE(report);
    // Row 3 is the Report entry; unticking it hides the Report action on the tool bar, and ticking
    // shows it again.
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(report->isVisible());
    list->item(3)->setCheckState(Qt::Checked);
    EXPECT_TRUE(report->isVisible());
    // The text-labels box switches the tool bar between icons only and labels under icons.
    dialog->TextLabels()->setChecked(false);
    EXPECT_EQ(frame->ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    Shoot(dialog, "toolbar-customize");
    dialog->TextLabels()->setChecked(true);
    EXPECT_EQ(frame->ToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // A language switch re-captions it with the rest.
    frame->RunCommand(ids::kCmdLanguageChinese);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("自定义工具栏"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("缺陷列表"));
    dialog->close();
    frame->close();
}

namespace {

// Answers each message box with a key pressed on the keyboard, once the box
// is up: sent to the window on top, as the window system sends it. The
// offscreen platform gives the keyboard to whatever window showed last; a
// desktop's window manager keeps the load window, a dialog of the whole
// program (it has no owner), above every window of the program that is not
// its own transient, so that only a box transient for it comes above it and
// gets the key. Records what it found; a box the key does not close is
// closed after a while (and recorded), so no test hangs on it.
class CKeyboardAnswerer : public QObject {
public:
    // Polls every 10 ms from the event loop of whatever dialog is running, and answers with m_key.
    explicit CKeyboardAnswerer(Qt::Key key) : m_key(key) {
        connect(&m_timer, &QTimer::timeout, this, &CKeyboardAnswerer::Poll);
        m_timer.start(10);
    }
    // What was seen of each message box, recorded once when it first appears.
    struct Box {
        QString text;
        // True when the load window was visible and the box's window was that window's direct
        // transient.
        bool overLoadWindow = false;  // the load window shown, the box its transient
        // True when the box finished before the give-up count was reached.
        bool closedByKey = false;
    };
    QList<Box> m_boxes;

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // A new box resets the tick count and is recorded. The index is captured because m_boxes
        // grows, and finished sets closedByKey from the tick count at the moment the box closes.
        if (box != m_current) {
            m_current = box;
            m_ticks = 0;
            const int index = m_boxes.size();
            connect(box, &QDialog::finished, this, [this, index] { m_boxes[index].closedByKey = m_ticks < kGiveUpTicks; });
            Box seen;
            seen.text = box->text();
            CZentryApp* app = CZentryApp::Instance();
            CLoadProgressDlg* load = app ? app->m_loadProgressDlg.data() : nullptr;
            seen.overLoadWindow = load && load->isVisible() && box->windowHandle() &&
                                  box->windowHandle()->transientParent() == load->windowHandle();
            m_boxes << seen;
        }
        // At 10 ms per tick, 2000 ticks is about 20 s. The box is then closed with Ok, and since
        // the tick count has reached the limit it is recorded as not closed by key.
        if (++m_ticks >= kGiveUpTicks) {
            box->done(QMessageBox::Ok);
            return;
        }
        QWindow* top = TopWindow(box);
        // The key is sent every tenth tick, about every 100 ms, to the window that TopWindow says
        // a window manager would give it.
        if (top && m_ticks % 10 == 0) QTest::keyClick(top, m_key);
    }

    static QWindow* TopWindow(QMessageBox* box) {
        CZentryApp* app = CZentryApp::Instance();
        CLoadProgressDlg* load = app ? app->m_loadProgressDlg.data() : nullptr;
        // Without a visible load window, the key goes to the window that has focus, as the
        // offscreen platform gives it.
        if (!load || !load->isVisible()) return QGuiApplication::focusWindow();
        // With the load window up, the box gets the key only if the load window is on its chain of
        // transient parents; otherwise the load window keeps it, so such a box is never closed by
        // key.
        for (QWindow* window = box->windowHandle(); window; window = window->transientParent())
            if (window == load->windowHandle()) return box->windowHandle();
        return load->windowHandle();
    }

    static constexpr int kGiveUpTicks = 2000;
    Qt::Key m_key;
    QTimer m_timer;
    // A QPointer, so a deleted box reads as null and the next box is never compared against a
    // dangling pointer.
    QPointer<QMessageBox> m_current;
    int m_ticks = 0;
};

}  // namespace

// A message box shown while the load window is up (start-up, Refresh
// Param) is that window's own, above it, and takes Return and Escape.
TEST(LoadWindow, AMessageOverItTakesReturnAndEscape) {
    CDemoServer server;
    // An empty user configuration makes the start-up show its message box while the load window is
    // up.
    ASSERT_TRUE(server.Start(true, "", ""));  // an empty user configuration
    const struct {
        const char* title;
        Qt::Key key;
        bool atStart;  // else Refresh Param from the main window
        const char* message;
    } cases[] = {
        {"start-up, Return", Qt::Key_Return, true, "please configure Lumeno server userconfig.ini file"},
        {"start-up, Escape", Qt::Key_Escape, true, "please configure Lumeno server userconfig.ini file"},
        {"Refresh Param, Escape", Qt::Key_Escape, false, "no such table: t_dept"},
        {"Refresh Param, Return", Qt::Key_Return, false, "no such table: t_dept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CSettingsValues values;
        values.port = server.Port();
        CStartedClient client(values);
        std::unique_ptr<CKeyboardAnswerer> keyboard;
        {
            // Before Refresh Param, the start's own message is clicked away.
            std::optional<CModalAnswerer> clicks;
            if (c.atStart)
                keyboard = std::make_unique<CKeyboardAnswerer>(c.key);
            else
                clicks.emplace();
            ASSERT_TRUE(client.Start());
        }
        if (!c.atStart) {
            // Renaming the department table makes Refresh Param fail with a message over the load
            // window. The table is renamed back afterwards, so the next case starts with an intact
            // database.
            ASSERT_TRUE(server.server->RunSql("ALTER TABLE t_dept RENAME TO away;"));
            keyboard = std::make_unique<CKeyboardAnswerer>(c.key);
            client.frame->Action(ids::kCmdRefreshParam)->trigger();
            ASSERT_TRUE(server.server->RunSql("ALTER TABLE away RENAME TO t_dept;"));
        }
        // At least one box must have come, the first must carry the expected message, and every
        // box must have been over the load window and closed by the key.
        ASSERT_FALSE(keyboard->m_boxes.isEmpty());
        EXPECT_TRUE(keyboard->m_boxes.first().text.contains(c.message)) << keyboard->m_boxes.first().text.toStdString();
        for (const auto& box : keyboard->m_boxes) {
            SCOPED_TRACE(box.text.toStdString());
            EXPECT_TRUE(box.overLoadWindow);
            EXPECT_TRUE(box.closedByKey);
        }
    }
}
