/*
 * Builds the main window: menus, the toolbar with its project combo, a four-pane status bar, and
 * the central view that is swapped between the home page and registered views. Every menu item,
 * tool button and timer routes through RunCommand, which looks up a handler in m_handlers and runs
 * it only when IsCommandEnabled allows it. Handlers and view factories can also be registered
 * later; each registration refreshes the enabled and checked states. Menu and toolbar texts are
 * reloaded from the context's texts by id, falling back to the captions built here. Closing first
 * asks the shown view to write its edits, then settles any uploads still under way, and finally
 * stores the window size.
 */
#include "MainFrame.h"

#include "CAppContext.h"
#include "CAttachmentTransfers.h"
#include "CModifyPasswordDlg.h"
#include "CLocalizer.h"
#include "CLoginDlg.h"
#include "CToolbarCustomizeDlg.h"
#include "CVisualStyle.h"
#include "CZentryApp.h"
#include "ClientIds.h"
#include "HomePageForm.h"
#include "IFrameView.h"
#include "LookupLists.h"
#include "QtText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

// Captions of the pop-ups met depth first in the menu bar.
const int kPopupIds[] = {ids::kMenuFile,     ids::kMenuDefect,  ids::kMenuConfigure,
                         ids::kMenuPStyle,   ids::kMenuGuiStyle, ids::kMenuLanguage,
                         ids::kMenuView,     ids::kMenuHelp};

// Text ids of the question LetUploadsGo asks about uploads still under way.
constexpr int MsgUploadsGoing = 4918;
constexpr int MsgWaitForUploads = 4919;

}  // namespace

CMainFrame::CMainFrame(CAppContext& context, QWidget* parent)
    : QMainWindow(parent),
      m_currentViewId(ids::kViewHome),
      m_busyStep(0),
      m_toolBarShown(1),
      m_statusBarShown(1),
      m_isAdmin(0),
      m_wndMenuBar(nullptr),
      m_wndToolBar(nullptr),
      m_wndStatusBar(nullptr),
      m_progress(nullptr),
      m_look(ids::kLookSilver),
      m_context(context),
      m_projectCombo(nullptr),
      m_panes{} {
    // LookForStyle returns 0 for a gui_style it does not map, so m_look keeps its default look.
    setObjectName("CMainFrame");
    // The look of gui_style; a value outside 0 to 4 applies none.
    const int look = CVisualStyle::LookForStyle(
        static_cast<int>(m_context.m_settings.GetInt("gui_style", "pstyle")));
    if (look) ApplyLook(look);

    // The order matters. Localizing needs the menu and tool actions built first. FillProjectCombo
    // needs the combo made by BuildToolBar. The clock text below needs the panes made by
    // BuildStatusBar.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BindCommands();
    LocalizeToolbar();
    FillProjectCombo();
    setWindowTitle(m_context.GetTitleForLanguage(m_context.m_language));
    // Cached here and on a successful relogin; IsCommandEnabled uses it only for kCmdInitSystem.
    m_isAdmin = m_context.m_userName.compare("admin", Qt::CaseInsensitive) == 0 ? 1 : 0;

    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        if (m_wndStatusBar) m_panes[2]->setText(ClockText());
    });
    connect(&m_busyTimer, &QTimer::timeout, this, &CMainFrame::OnBusyTick);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &CMainFrame::OnKeepAlive);
    // While a close waits for uploads, this polls every 200 ms. Once nothing is uploading and no
    // modal window is open, it closes again. That second closeEvent finds no uploads, so
    // LetUploadsGo returns Close.
    connect(&m_uploadsTimer, &QTimer::timeout, this, [this] {
        // Not while the user answers a window of his own.
        if (!CAttachmentTransfers::UploadsUnderWay(m_context).isEmpty() || QApplication::activeModalWidget()) return;
        m_uploadsTimer.stop();
        close();
    });
    m_clockTimer.start(1000);
    // A keep-alive request every 600000 ms, which is ten minutes.
    m_keepAliveTimer.start(600000);
    m_panes[2]->setText(ClockText());

    // Views and dialogs reach the frame through the context, so it is registered before the first
    // view is created.
    m_context.m_mainWindow = this;
    m_context.m_mainFrame = this;
    SwitchView(ids::kViewHome);
    ReloadMenu();
    LayoutStatusBar();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Cleared only if it still points to this frame, so a frame registered later is not cut off.
    if (m_context.m_mainWindow == this) m_context.m_mainWindow = nullptr;
    if (m_context.m_mainFrame == this) m_context.m_mainFrame = nullptr;
}

QString CMainFrame::ClockText() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

// Menu actions come first. For an id present in both maps, such as kCmdNewBug, the menu item is
// returned, and that is the one ticked by UpdateCommandStates.
QAction* CMainFrame::Action(int commandId) const {
    auto it = m_actions.find(commandId);
    if (it != m_actions.end()) return it->second;
    auto tool = m_toolActions.find(commandId);
    return tool != m_toolActions.end() ? tool->second : nullptr;
}

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& caption) {
    QAction* action = menu->addAction(caption);
    // langId is the text id LocalizeMenuTree looks up. resText is the caption shown whenever that
    // lookup returns empty text.
    action->setProperty("langId", id);
    action->setProperty("resText", caption);
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // A second command with the same id replaces the first in the map; both menu items still run
    // it.
    m_actions[id] = action;
    return action;
}

QMenu* CMainFrame::AddPopup(QMenu* parent, const QString& caption) {
    QMenu* popup = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    popup->menuAction()->setProperty("resText", caption);
    // Popups are numbered in creation order, which matches the depth-first order ReloadMenu walks:
    // File 0, Defect 1, Configure 2, PStyle 3, GUI Style 4, Language 5, View 6, Help 7. A ninth
    // popup would reuse the last id.
    popup->setProperty("langId", kPopupIds[m_popups.size() < 8 ? m_popups.size() : 7]);
    m_popups.append(popup);
    // States are refreshed as each popup opens, so items reflect the current view and rights.
    connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    return popup;
}

void CMainFrame::BuildMenus() {
    m_wndMenuBar = menuBar();
    QMenu* file = AddPopup(nullptr, "File(&F)");
    AddCommand(file, ids::kCmdLogin, "&Login");
    AddCommand(file, ids::kCmdModifyPassword, "Modify  Password");
    AddCommand(file, ids::kCmdRefreshParam, "Refresh Parameter");
    file->addSeparator();
    AddCommand(file, ids::kCmdExit, "E&xit");

    QMenu* defect = AddPopup(nullptr, "Defect(&D)");
    AddCommand(defect, ids::kCmdNewBug, "IDT_NEW_BUG");
    AddCommand(defect, ids::kCmdBugMgr, "IDT_BUG_MGR");
    AddCommand(defect, ids::kCmdHome, "IDT_MY_BUG");
    AddCommand(defect, ids::kCmdReport, "IDT_BUG_REPORT");

    QMenu* configure = AddPopup(nullptr, "Configure");
    AddCommand(configure, ids::kCmdOptions, "Options");
    AddCommand(configure, ids::kCmdDesignCustom, "Design Cumsom");
    configure->addSeparator();
    AddCommand(configure, ids::kCmdInitSystem, "Init System");

    QMenu* pstyle = AddPopup(nullptr, "PStyle(&P)");
    QMenu* gui = AddPopup(pstyle, "GUI Style");
    auto* looks = new QActionGroup(this);
    for (const auto& [id, caption] :
         std::initializer_list<std::pair<int, const char*>>{{ids::kCmdStyle2000, "Office 2000\t(&O)"},
                                                            {ids::kCmdStyleXp, "Office XP\t(X)"},
                                                            {ids::kCmdStyleLuna, "Office 2007 Luna\t(&L)"},
                                                            {ids::kCmdStyleSilver, "Office 2007 Silver\t(&S)"}}) {
        // The group makes the four looks exclusive. UpdateCommandStates sets the tick from m_look,
        // so a look whose Apply fails does not stay ticked after the next refresh.
        QAction* action = AddCommand(gui, id, caption);
        action->setCheckable(true);
        looks->addAction(action);
    }
    QMenu* language = AddPopup(pstyle, "Language(&L)");
    AddCommand(language, ids::kCmdLanguageChinese, "Simplified Chinese");
    AddCommand(language, ids::kCmdLanguageBig5, "Traditional Chinese");
    AddCommand(language, ids::kCmdLanguageEnglish, "English");
    AddCommand(pstyle, ids::kCmdSetting, "Setting\t(&S)");
    AddCommand(pstyle, ids::kCmdFillBackground, "Fill Background")->setCheckable(true);

    QMenu* view = AddPopup(nullptr, "View(&V)");
    AddCommand(view, ids::kCmdToolBar, "ToolBar(&T)")->setCheckable(true);
    AddCommand(view, ids::kCmdStatusBar, "Status(&S)")->setCheckable(true);
    AddCommand(view, ids::kCmdPreview, "PreView\t(&P)");

    QMenu* help = AddPopup(nullptr, "Help(&H)");
    AddCommand(help, ids::kCmdUpgrade, "Online Upgrade");
    AddCommand(help, ids::kCmdAbout, "About Zentry(&A)...");
}

void CMainFrame::BuildToolBar() {
    m_wndToolBar = addToolBar("Standard");
    m_wndToolBar->setObjectName("Standard");
    m_wndToolBar->setWindowTitle("Standard");
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->setIconSize(QSize(24, 24));
    QStyle* s = style();
    const std::pair<int, QStyle::StandardPixmap> buttons[] = {
        {ids::kCmdHome, QStyle::SP_DirHomeIcon},
        {ids::kCmdNewBug, QStyle::SP_FileIcon},
        {ids::kCmdBugMgr, QStyle::SP_FileDialogDetailedView},
        {0, QStyle::SP_CustomBase},
        {ids::kCmdReport, QStyle::SP_DialogSaveButton},
        {ids::kCmdStatistics, QStyle::SP_FileDialogInfoView},
        {ids::kCmdToolbarSpare, QStyle::SP_BrowserReload},
        {ids::kCmdSysManage, QStyle::SP_ComputerIcon},
        {ids::kCmdProjectCombo, QStyle::SP_CustomBase},
        {ids::kCmdAbout, QStyle::SP_MessageBoxQuestion}};
    // Id 0 marks a separator, and kCmdProjectCombo places the combo instead of a button. Buttons
    // start without text; LocalizeToolbar fills it in.
    for (const auto& [id, icon] : buttons) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        if (id == ids::kCmdProjectCombo) {
            m_projectCombo = new QComboBox(m_wndToolBar);
            m_projectCombo->setObjectName(QString::number(ids::kCmdProjectCombo));
            m_projectCombo->setMinimumWidth(160);
            m_projectCombo->setMaxVisibleItems(12);
            connect(m_projectCombo, QOverload<int>::of(&QComboBox::activated), this,
                    &CMainFrame::OnProjectSelected);
            // The QAction returned by addWidget is kept so Action() can find it.
            // UpdateCommandStates skips it, so the combo is never disabled.
            m_toolActions[id] = m_wndToolBar->addWidget(m_projectCombo);
            continue;
        }
        QAction* action = m_wndToolBar->addAction(s->standardIcon(icon), QString());
        action->setObjectName(QString("tool") + QString::number(id));
        connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
        m_toolActions[id] = action;
        // The filter swallows tooltip events on these buttons, so hovering them shows nothing.
        if (QWidget* button = m_wndToolBar->widgetForAction(action)) button->installEventFilter(this);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Every ToolTip event reaching this filter is consumed; all other events pass on.
    if (event->type() == QEvent::ToolTip) return true;
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::BuildStatusBar() {
    m_wndStatusBar = statusBar();
    for (int i = 0; i < 4; ++i) {
        m_panes[i] = new QLabel(m_wndStatusBar);
        m_panes[i]->setObjectName(QString("pane%1").arg(i));
        // Only pane 1 stretches. Pane 0 holds the busy bar, pane 2 the clock and pane 3 the user
        // and server.
        m_wndStatusBar->addWidget(m_panes[i], i == 1 ? 1 : 0);
    }
    m_progress = new QProgressBar(m_panes[0]);
    m_progress->setObjectName(QString::number(ids::kBusyProgress));
    // Ten steps, advanced by OnBusyTick.
    m_progress->setRange(0, 10);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
}

void CMainFrame::LayoutStatusBar() {
    if (!m_wndStatusBar) return;
    // Widths follow the window height. For example, height 800 gives w 200: pane 0 gets 100, and
    // panes 2 and 3 get 200 each.
    const int w = centralWidget() ? height() / 4 : height() / 4;
    m_panes[0]->setFixedWidth(w / 2);
    m_panes[1]->setMinimumWidth(w);
    m_panes[2]->setFixedWidth(w);
    m_panes[3]->setFixedWidth(w);
    m_panes[3]->setText(QStringLiteral("%1 -- %2  ")
                            .arg(m_context.m_userName,
                                 ToQt(m_context.m_settings.GetValue("server", "common"))));
    // The busy bar is a child of pane 0, not a status bar item, so it is resized to that pane by
    // hand each time.
    m_progress->setGeometry(m_panes[0]->rect());
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_wndStatusBar) LayoutStatusBar();
}

void CMainFrame::LocalizeToolbar() {
    for (int id : {ids::kCmdNewBug, ids::kCmdBugMgr, ids::kCmdHome, ids::kCmdSysManage,
                   ids::kCmdReport, ids::kCmdStatistics, ids::kCmdToolbarSpare, ids::kCmdAbout}) {
        auto it = m_toolActions.find(id);
        if (it == m_toolActions.end()) continue;
        // Command ids double as text ids for the button captions.
        it->second->setText(m_context.Text(id));
    }
}

void CMainFrame::LocalizeMenuTree(QMenu* menu, int& popupCount) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* popup = action->menu()) {
            // popupCount is shared by reference across the whole menu bar, so nested popups
            // continue the numbering from AddPopup. Past eight, the caption is left as it is.
            if (popupCount < 8) {
                const QString text = m_context.Text(kPopupIds[popupCount]);
                action->setText(text.isEmpty() ? action->property("resText").toString() : text);
            }
            ++popupCount;
            LocalizeMenuTree(popup, popupCount);
            continue;
        }
        const QVariant id = action->property("langId");
        if (!id.isValid()) continue;
        QString text = m_context.Text(id.toInt());
        // Turns a literal backslash-t in the text into a tab, which splits the caption from its
        // shortcut column.
        text.replace("\\t", "\t");
        action->setText(text.isEmpty() ? action->property("resText").toString() : text);
    }
}

void CMainFrame::ReloadMenu() {
    int popupCount = 0;
    for (QAction* top : menuBar()->actions()) {
        QMenu* popup = top->menu();
        if (!popup) continue;
        if (popupCount < 8) {
            const QString text = m_context.Text(kPopupIds[popupCount]);
            top->setText(text.isEmpty() ? top->property("resText").toString() : text);
            if (text.isEmpty()) top->setText(popup->menuAction()->property("resText").toString());
        }
        ++popupCount;
        // Nested popups are numbered right after their parent; PStyle 3 is followed by GUI Style 4
        // and Language 5.
        LocalizeMenuTree(popup, popupCount);
    }
}

void CMainFrame::ReloadTexts() {
    LocalizeToolbar();
    ReloadMenu();
    setWindowTitle(m_context.GetTitleForLanguage(m_context.m_language));
    // Only the defect list has captions to localize, and only while it is the view shown.
    if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->LocalizeCaptions();
    LayoutStatusBar();
}

void CMainFrame::SetCommandHandler(int commandId, std::function<void()> handler) {
    m_handlers[commandId] = std::move(handler);
    // Handlers and factories decide what IsCommandEnabled reports, so states are refreshed at
    // once.
    UpdateCommandStates();
}

void CMainFrame::SetViewFactory(int viewId, ViewFactory factory) {
    m_viewFactories[viewId] = std::move(factory);
    UpdateCommandStates();
}

void CMainFrame::BindCommands() {
    m_handlers[ids::kCmdBugMgr] = [this] { SwitchView(ids::kViewDefectList); };
    m_handlers[ids::kCmdHome] = [this] { SwitchView(ids::kViewHome); };
    m_handlers[ids::kCmdStatistics] = [this] { SwitchView(ids::kViewStatistics); };
    m_handlers[ids::kCmdReport] = [this] {
        m_context.ShowMessage("目前暂时不支持,后续版本将支持自定义Excel导出功能");
    };
    m_handlers[ids::kCmdExit] = [this] { close(); };
    m_handlers[ids::kCmdStatusBar] = [this] {
        m_statusBarShown = m_statusBarShown ? 0 : 1;
        m_wndStatusBar->setVisible(m_statusBarShown != 0);
    };
    m_handlers[ids::kCmdToolBar] = [this] {
        m_toolBarShown = m_toolBarShown ? 0 : 1;
        m_wndToolBar->setVisible(m_toolBarShown != 0);
    };
    for (int id : {ids::kCmdStyle2000, ids::kCmdStyleXp, ids::kCmdStyleLuna, ids::kCmdStyleSilver,
                   ids::kCmdStyleAqua})
        m_handlers[id] = [this, id] { OnStyleCommand(id); };
    for (int look : {ids::kLook2000, ids::kLookXp, ids::kLookLuna, ids::kLookSilver, ids::kLookAqua})
        m_handlers[look] = [this, look] { ApplyLook(look); };
    m_handlers[ids::kCmdFillBackground] = [this] {
        // Toggles between 1 and 0; any other value becomes 1.
        m_context.m_fillBackground = m_context.m_fillBackground == 1 ? 0 : 1;
        m_context.m_settings.SetValue(
            "fill_background", QByteArray::number(m_context.m_fillBackground).constData(), "pstyle");
        if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->Recolour();
    };
    m_handlers[ids::kCmdLogin] = [this] { OnRelogin(); };
    m_handlers[ids::kCmdModifyPassword] = [this] {
        CModifyPasswordDlg dialog(m_context, this);
        dialog.exec();
    };
    m_handlers[ids::kCmdRefreshParam] = [this] { OnRefreshParam(); };
    m_handlers[ids::kCmdInitSystem] = [this] { OnInitSystem(); };
    m_handlers[ids::kCmdCustomizeToolbar] = [this] {
        // Modeless, one at a time; it deletes itself when closed.
        if (!m_customize) m_customize = new CToolbarCustomizeDlg(m_context, m_wndToolBar, this);
        m_customize->show();
        m_customize->raise();
    };
}

void CMainFrame::RunCommand(int commandId) {
    // Refreshed first, so a command is judged by the current view and rights and not by the last
    // refresh.
    UpdateCommandStates();
    if (!IsCommandEnabled(commandId)) return;
    // Copied: a handler may replace itself while it runs.
    const std::function<void()> handler = m_handlers.find(commandId)->second;
    handler();
    // A handler can switch views or log in again, which changes the states.
    UpdateCommandStates();
}

bool CMainFrame::IsCommandEnabled(int commandId) const {
    const auto handler = m_handlers.find(commandId);
    if (handler == m_handlers.end() || !handler->second) return false;
    // The user name is compared at each call, so a relogin takes effect at once for these
    // commands.
    const bool admin = m_context.m_userName.compare("admin", Qt::CaseInsensitive) == 0;
    switch (commandId) {
    case ids::kCmdNewBug:
        return admin || m_context.m_canAddDefect;
    // The sheet refuses everyone else: never enabled only to refuse.
    case ids::kCmdSysManage:
    case ids::kCmdOptions:
    case ids::kCmdDesignCustom:
        return admin || m_context.m_canSysManage;
    case ids::kCmdInitSystem:
        return m_isAdmin != 0;
    case ids::kCmdPreview:
        // Preview only makes sense on the defect list.
        return m_currentViewId == ids::kViewDefectList;
    case ids::kCmdBugMgr:
        // The defect list and statistics commands stay disabled until their view factory is
        // registered.
        return m_viewFactories.count(ids::kViewDefectList) != 0;
    case ids::kCmdStatistics:
        return m_viewFactories.count(ids::kViewStatistics) != 0;
    default:
        return true;
    }
}

void CMainFrame::UpdateCommandStates() {
    for (auto& [id, action] : m_actions) action->setEnabled(IsCommandEnabled(id));
    for (auto& [id, action] : m_toolActions)
        if (id != ids::kCmdProjectCombo) action->setEnabled(IsCommandEnabled(id));
    auto tick = [&](int id, bool on) {
        if (QAction* action = Action(id)) {
            // Made checkable here so kCmdPreview, built plain, can show a tick.
            action->setCheckable(true);
            action->setChecked(on);
        }
    };
    tick(ids::kCmdStatusBar, m_statusBarShown != 0);
    tick(ids::kCmdToolBar, m_toolBarShown != 0);
    tick(ids::kCmdFillBackground, m_context.m_fillBackground == 1);
    tick(ids::kCmdStyle2000, m_look == ids::kLook2000);
    tick(ids::kCmdStyleXp, m_look == ids::kLookXp);
    tick(ids::kCmdStyleLuna, m_look == ids::kLookLuna);
    tick(ids::kCmdStyleSilver, m_look == ids::kLookSilver);
    const IFrameView* view = CurrentFrameView();
    tick(ids::kCmdPreview, view && view->CommandCheck(ids::kCmdPreview) == 1);
}

void CMainFrame::ApplyLook(int look) {
    // A look that cannot be applied changes nothing, and m_look keeps the previous look.
    if (!CVisualStyle::Apply(look)) return;
    m_look = look;
    if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->Recolour();
    update();
}

void CMainFrame::OnStyleCommand(int command) {
    struct Style {
        int command;
        const char* guiStyle;
        const char* background;
        int look;
    };
    static const Style kStyles[] = {
        {ids::kCmdStyle2000, "0", "13160660", ids::kLook2000},
        {ids::kCmdStyleXp, "1", "13160660", ids::kLookXp},
        {ids::kCmdStyleLuna, "2", "RGB(192,219,255)", ids::kLookLuna},
        {ids::kCmdStyleSilver, "3", "RGB(208,212,221)", ids::kLookSilver},
        {ids::kCmdStyleAqua, "4", "RGB(196,202,217)", ids::kLookAqua}};
    // Only the matching entry acts, so an unknown command does nothing. The gui_style written (0
    // to 4) is what the constructor reads at the next start.
    for (const Style& style : kStyles) {
        if (style.command != command) continue;
        m_context.m_settings.SetValue("gui_style", style.guiStyle, "pstyle");
        m_context.m_settings.SetValue("background_color", style.background, "pstyle");
        // The 2000 and XP looks take the platform's button colour. The others parse their RGB
        // text.
        if (style.look == ids::kLook2000 || style.look == ids::kLookXp)
            m_context.m_bgColor = QApplication::palette().color(QPalette::Button);
        else
            CAppContext::ParseRgb(style.background, m_context.m_bgColor);
        m_context.m_bgBrush = QBrush(m_context.m_bgColor);
        ApplyLook(style.look);
    }
}

void CMainFrame::ShowBusy(int on) {
    CZentryApp* app = CZentryApp::Instance();
    // Nothing is shown while the application is still starting, or before the status bar exists.
    if ((app && app->m_starting) || !m_progress) return;
    if (on) {
        m_busyTimer.stop();
        // Each busy spell starts half full and advances one step a second.
        m_busyStep = 5;
        m_progress->setValue(m_busyStep);
        m_busyTimer.start(1000);
    } else {
        m_busyStep = 0;
        m_progress->setValue(0);
        m_busyTimer.stop();
    }
}

void CMainFrame::OnBusyTick() {
    ++m_busyStep;
    m_progress->setValue(m_busyStep);
    // Steps 5 through 10 show in turn; at 10 the step resets to 0, so the next tick shows 1.
    if (m_busyStep > 9) m_busyStep = 0;
}

void CMainFrame::OnKeepAlive() {
    CListString reply;
    CListString error;
    // The reply and any error are dropped; only the request matters.
    m_context.m_http.GetUserConfig(reply, error);
}

IFrameView* CMainFrame::CreateView(int viewId) {
    auto it = m_viewFactories.find(viewId);
    if (it != m_viewFactories.end() && it->second) return it->second(this);
    // Used for the home page and for any id without a factory, though SwitchView lets only the
    // home page through without one.
    return new CHomePageForm(m_context, this);
}

IFrameView* CMainFrame::ViewIfShown(int viewId) const {
    return m_currentViewId == viewId ? CurrentFrameView() : nullptr;
}

void CMainFrame::SwitchView(int viewId) {
    // Asking for the shown view again does nothing, except for the home page, which is rebuilt
    // each time.
    if (m_view && viewId == m_currentViewId && viewId != ids::kViewHome) return;
    if (viewId != ids::kViewHome && !m_viewFactories.count(viewId)) return;
    // A view that refuses to write its edits keeps the screen; nothing changes.
    if (IFrameView* shown = CurrentFrameView(); shown && !shown->SaveEdits()) return;
    // Set before the view is created, so ViewIfShown and command states already see the new id.
    m_currentViewId = viewId;
    IFrameView* view = CreateView(viewId);
    QWidget* widget = view->Widget();
    widget->setProperty("viewId", viewId);
    // setCentralWidget deletes the view shown before: no view keeps state.
    setCentralWidget(widget);
    m_view = widget;
    m_frameView = view;
    widget->show();
    // The home page and the list reload the menu as they start.
    ReloadMenu();
    // Only the defect list loads its data on switching.
    if (viewId == ids::kViewDefectList) view->OnRefresh();
    UpdateCommandStates();
}

void CMainFrame::FillProjectCombo() {
    if (!m_projectCombo) return;
    m_projectCombo->clear();
    for (int row = 0; row < m_context.m_projects.GetRowCount(); ++row)
        m_projectCombo->addItem(ToQt(m_context.m_projects.GetValue(row, "PRJ_NAME")));
    // A current project not in the list leaves no item selected, because findText gives -1.
    m_projectCombo->setCurrentIndex(m_projectCombo->findText(m_context.m_currentProject));
}

void CMainFrame::OnProjectSelected(int index) {
    // activated fires only for a user's choice; a negative index is ignored.
    if (index < 0) return;
    m_context.m_currentProject = m_projectCombo->itemText(index);
    // Written as default_prj, the setting read as the current project.
    m_context.m_settings.SetValue("default_prj", ToList(m_context.m_currentProject).CStr(), "pstyle");
    m_context.ReadProjectLayout();
    // The versions offered are the new project's before the list is queried.
    LookupLists::RefillOffered();
    if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->OnRefresh();
}

void CMainFrame::OnRelogin() {
    // What the view holds unsaved is its user's: written (or let go) as he
    // is still logged in, as at the close; kept, it stops the login.
    if (IFrameView* shown = CurrentFrameView(); shown && !shown->SaveEditsAtEnd()) return;
    // No keep-alive request may meet the login's requests.
    m_keepAliveTimer.stop();
    CLoginDlg login(m_context, this, true);
    const bool ok = login.exec() == QDialog::Accepted;
    if (ok) {
        m_isAdmin = m_context.m_userName.compare("admin", Qt::CaseInsensitive) == 0 ? 1 : 0;
        m_context.LoadMetadata();
        LayoutStatusBar();
        if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->OnRefresh();
        FillProjectCombo();
    }
    // Restarted whether or not the login succeeded.
    m_keepAliveTimer.start(600000);
}

void CMainFrame::OnRefreshParam() {
    const QString before = m_context.m_currentProject;
    m_context.LoadMetadata();
    // The user's projects may have changed, and the current one with them.
    FillProjectCombo();
    // The list is reloaded only when the current project changed.
    if (m_context.m_currentProject != before)
        if (IFrameView* view = ViewIfShown(ids::kViewDefectList)) view->OnRefresh();
}

void CMainFrame::OnInitSystem() {
    // The same question is asked twice; either No stops here.
    if (!m_context.AskYesNo(m_context.Text(ids::kMsgQuestion))) return;
    if (!m_context.AskYesNo(m_context.Text(ids::kMsgQuestion))) return;
    // Runs in order, and a failed statement stops the ones after it. Tables already emptied stay
    // emptied.
    for (const char* sql : {"delete from T_BUG", "delete from T_BUG_ATTACH", "delete from T_BUG_STATUS"})
        if (!m_context.RunExec(sql)) return;
}

// Returns Close when nothing is uploading or the user gives the uploads up, which also stops the
// poll timer. Returns Wait when the user chose to wait and the timer now polls for the end.
// Returns Closed when the run went unattended during the question.
CMainFrame::UploadsAtClose CMainFrame::LetUploadsGo() {
    const QStringList going = CAttachmentTransfers::UploadsUnderWay(m_context);
    if (going.isEmpty()) return UploadsAtClose::Close;
    const bool wait = m_context.AskYesNo(m_context.Text(MsgUploadsGoing) + '\n' + going.join('\n') + '\n' +
                                         m_context.Text(MsgWaitForUploads));
    // A signal meanwhile has closed the window; its end waits for them.
    if (m_context.m_unattended) return UploadsAtClose::Closed;
    if (wait) {
        m_uploadsTimer.start(200);
        return UploadsAtClose::Wait;
    }
    m_uploadsTimer.stop();
    CAttachmentTransfers::GiveUpUploads(m_context, CAttachmentTransfers::kEndRemovalMs);
    return UploadsAtClose::Close;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // What the view could not write keeps the window open, unless the
    // program ends unattended (a termination signal): the refusal is logged.
    IFrameView* shown = CurrentFrameView();
    bool saved = true;
    if (shown) {
        // A server that does not answer holds the end no longer than the
        // logout at exit.
        CHttpDataClient::Deadline bound(m_context.m_http, CAppContext::kEndRequestMs);
        saved = shown->SaveEditsAtEnd();
    }
    if (!saved && !m_context.m_unattended) {
        event->ignore();
        return;
    }
    // A signal's end waits for the uploads itself.
    if (!m_context.m_unattended) {
        const UploadsAtClose uploads = LetUploadsGo();
        // Ignoring the event keeps the window open; the uploads timer closes it later. Closed
        // returns without ignoring, so the close goes ahead.
        if (uploads == UploadsAtClose::Wait) event->ignore();
        if (uploads != UploadsAtClose::Close) return;
    }
    m_uploadsTimer.stop();
    // The size RestoreWindowSize gives back at the next start (the window
    // frame's own width would make it grow at every start).
    m_context.m_settings.SetValue("window_init_x", QByteArray::number(width()).constData(), "pstyle");
    m_context.m_settings.SetValue("window_init_y", QByteArray::number(height()).constData(), "pstyle");
    QMainWindow::closeEvent(event);
}
