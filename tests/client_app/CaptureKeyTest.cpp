// Ctrl+1 starts a screen capture while a defect editor is open, whichever
// of its tabs shows and also from the main window behind it; with no editor
// open it does nothing. Pressed as a user presses it, on the widget that has
// the keyboard, in the composed client logged in to a real lumenolite.
#include "CDefectEditDlg.h"
#include "CDefectListGrid.h"
#include "CZentryView.h"
#include "ComposedClient.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CaptureKey : public CDemoServerTest {
protected:
    static void SetUpTestSuite() { StartServer(CDemoServer::SuiteOptions()); }

    // Ctrl+1 on the widget that has the keyboard in window (the window
    // itself when none has it), the active window being active (as the
    // window system makes it again once a capture is gone; none: the window
    // system gives window the keys without activating any of the program's
    // windows); the class of the window it opened (closed again with
    // Escape), empty when none came up.
    static QString PressCtrl1In(QWidget* window, QWidget* active)
    {
        if (active) {
            active->activateWindow();
            WaitFor([active] { return QApplication::activeWindow() == active; }, 5000);
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        CModalCatcher capture;
        capture.Arm([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        if (active)
            QTest::keyClick(target, Qt::Key_1, Qt::ControlModifier);
        else  // as the window system brings it to the window
            QTest::keyClick(window->windowHandle(), Qt::Key_1, Qt::ControlModifier);
        QApplication::processEvents();
        capture.Disarm();
        return capture.Caught();
    }

    CModalAnswerer answerer;
};

TEST_F(CaptureKey, CtrlOneCapturesFromEveryTabOfTheEditorAndFromTheMainWindow)
{
    CComposedClient client;
    ASSERT_TRUE(client.Login(*s_server));
    CMainFrame& frame = client.Frame();

    struct Press {
        QString where;
        QString opened;
    };
    QList<Press> presses;
    CModalCatcher editorCatcher;
    editorCatcher.Arm([&](QWidget* modal) {
        auto* editor = qobject_cast<CDefectEditDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        // The first tab as the editor opens, then the others, the
        // attachments page last.
        QTabWidget* tabs = editor->Tabs();
        ASSERT_EQ(tabs->currentIndex(), 0);
        for (const int tab : {0, 1, 3, 2}) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            presses << Press{tabs->tabText(tab), PressCtrl1In(editor, editor)};
        }
        // Back on the first tab, the key pressed in the main window behind.
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        presses << Press{"the main window", PressCtrl1In(&frame, editor)};
        presses << Press{"the main window, active", PressCtrl1In(&frame, &frame)};
        presses << Press{"the main window, no window active", PressCtrl1In(&frame, nullptr)};
        editor->reject();
    });
    ASSERT_TRUE(DoubleClickDefect(frame, 2));
    editorCatcher.Disarm();
    ASSERT_EQ(editorCatcher.Caught(), "CDefectEditDlg");
    ASSERT_EQ(presses.size(), 7);
    for (const Press& press : presses) EXPECT_EQ(press.opened.toStdString(), "CScreenCaptureDlg") << press.where.toStdString();

    // The editor closed, the key is nobody's.
    EXPECT_EQ(PressCtrl1In(&frame, &frame).toStdString(), "");
}

}  // namespace
