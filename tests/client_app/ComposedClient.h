// The client as the program composes it (CClientComposition), logged in to
// a demo server, with its main frame shown.
#pragma once

#include "CClientComposition.h"
#include "CDefectListGrid.h"
#include "CLoginDlg.h"
#include "CQueryConditionDlg.h"
#include "CZentryView.h"
#include "CZentryApp.h"
#include "ClientFixtures.h"
#include "ClientIds.h"
#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The defect list opened with the frame's command, every defect since 2000
// queried, and the defect's row double-clicked, as a user opens its editor
// (a modal window, for a catcher armed before). false without the row.
inline bool DoubleClickDefect(CMainFrame& frame, int bugId) {
    frame.Action(ids::kCmdBugMgr)->trigger();
    auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
    if (!view) return false;
    view->ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
    view->ConditionPanel()->OnQuery();
    CDefectListGrid& grid = *view->Grid();
    const QModelIndex index = grid.Model()->index(grid.RowOfDefect(bugId), 0);
    if (!index.isValid()) return false;
    grid.scrollTo(index);
    const QPoint at = grid.visualRect(index).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The button comes up again once the editor is gone.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// The program's start as main() runs it: a fresh application with a
// settings file of its own in a temp folder, the automatic login, the
// metadata load and the composed main frame; ended as main() ends it.
class CStartedClient {
public:
    explicit CStartedClient(const CSettingsValues& values) : composition(app) {
        app.m_context.m_configDir = app.m_context.m_cacheDir = m_dir.path();
        m_written = WriteText(app.m_context.SettingsPath(), SettingsText(values));
        app.m_autoLogin = true;
    }
    ~CStartedClient() {
        if (frame) frame->close();
        frame.reset();
        app.ExitInstance();
    }
    // InitInstance's result.
    bool Start() {
        return m_written && app.InitInstance([this]() -> QWidget* {
            frame = composition.CreateMainFrame();
            return frame.get();
        });
    }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_written = false;

public:
    CZentryApp app;
    CClientComposition composition;
    std::unique_ptr<CMainFrame> frame;
};

class CComposedClient {
public:
    CComposedClient() : composition(app) {}
    ~CComposedClient() {
        if (frame) frame->close();
    }

    // Logs in as user (the settings file beside the server), metadata loaded.
    bool Login(CDemoServer& server, const char* user = "admin", const char* password = "admin") {
        if (!server.Login(app.m_context, user, password)) return false;
        app.m_starting = 0;
        return true;
    }
    // Logs in as admin with a settings file of its own in folder (English,
    // project Demo), as start-up does; false with what failed in why.
    bool LoginWithOwnSettings(CDemoServer& server, const QString& folder, std::string& why) {
        CSettingsValues values;
        values.port = server.Port();
        values.defaultProject = "Demo";
        CAppContext& context = Context();
        context.m_configDir = context.m_cacheDir = folder;
        if (!WriteText(context.SettingsPath(), SettingsText(values)) || !context.LoadSettings()) {
            why = "settings not written or read";
            return false;
        }
        CListString error;
        if (!context.Login(error)) {
            why = error.StdString();
            return false;
        }
        if (context.LoadMetadata() != 1) {
            why = "metadata not loaded: ";
            return false;
        }
        app.m_starting = 0;
        return true;
    }
    // The composed main frame, made and shown on the first call.
    CMainFrame& Frame() {
        if (!frame) {
            frame = composition.CreateMainFrame();
            app.m_mainWnd = frame.get();
            frame->resize(1000, 700);
            frame->show();
            QApplication::processEvents();
        }
        return *frame;
    }
    CAppContext& Context() { return app.m_context; }

    // Triggers a menu command and runs body on the modal dialog it opens;
    // the dialog is closed whatever body found.
    void RunWithDialog(CModalCatcher& catcher, int command, const std::function<void(QWidget*)>& body) {
        catcher.Arm([&](QWidget* modal) {
            body(modal);
            if (modal->isVisible()) static_cast<QDialog*>(modal)->done(QDialog::Rejected);
        });
        Frame().Action(command)->trigger();
        catcher.Disarm();
    }

    // File > Login with these fields, as the user fills them in; whether the
    // login was accepted. A failed login is followed by Cancel.
    bool LoginFromMenu(CModalCatcher& catcher, const std::string& server, int port, const std::string& user,
                       const std::string& password) {
        bool accepted = false;
        const auto fill = [&](CLoginDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QString::number(ids::kLoginServer))->setText(QString::fromStdString(server));
            dialog->findChild<QLineEdit*>(QString::number(ids::kLoginPort))->setText(QString::number(port));
            dialog->findChild<QLineEdit*>(QString::number(ids::kLoginUser))->setText(QString::fromStdString(user));
            dialog->findChild<QLineEdit*>(QString::number(ids::kLoginPassword))
                ->setText(QString::fromStdString(password));
            dialog->findChild<QPushButton*>(QString::number(ids::kLoginButton))->click();
            auto* cancel = dialog->findChild<QPushButton*>(QString::number(ids::kCancel));
            EXPECT_TRUE(WaitFor([&] {
                return (dialog->GetLoginState() == 1 && !dialog->isVisible()) ||
                       (dialog->GetLoginState() == -1 && cancel->isEnabled());
            }));
            accepted = dialog->GetLoginState() == 1;
            if (!accepted) cancel->click();
        };
        RunWithDialog(catcher, ids::kCmdLogin, [&](QWidget* modal) { fill(qobject_cast<CLoginDlg*>(modal)); });
        return accepted;
    }

    CZentryApp app;
    CClientComposition composition;
    std::unique_ptr<CMainFrame> frame;
};
