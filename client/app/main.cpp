// Entry of the desktop client Zentry.
#include "CClientComposition.h"
#include "CTerminationSignals.h"
#include "CZentryApp.h"
#include "ClientFolders.h"
#include "MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // The clock starts before QApplication, so the reported start time includes Qt's own start-up.
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    // The organization and application names are set here, before the folders below are read.
    QApplication::setOrganizationName("korvandix");
    QApplication::setApplicationName("Zentry");
    int code = 0;
    {
        CZentryApp app;
        // The context's folders depend on the application name set above.
        app.m_context.m_configDir = CClientFolders::ConfigDir();
        app.m_context.m_cacheDir = CClientFolders::CacheDir();
        QString error;
        if (!app.ParseCommandLine(QApplication::arguments(), error)) {
            fprintf(stderr, "Zentry: %s\n", error.toLocal8Bit().constData());
            // A bad command line exits with code 2 before anything is composed, and End does not
            // run.
            return 2;
        }
        // A missing log folder is only reported; the program still starts.
        if (!CClientFolders::UseLogFolder(app.m_context.m_cacheDir))
            fprintf(stderr, "Zentry: cannot create %s\n", app.m_context.m_cacheDir.toLocal8Bit().constData());
        CClientComposition client(app);
        // SIGTERM and SIGINT end the program as closing its window does.
        CTerminationSignals termination;
        if (!termination.Install())
            fprintf(stderr, "Zentry: %s\n", termination.Error().toLocal8Bit().constData());
        QObject::connect(&termination, &CTerminationSignals::Requested, &app,
                         &CZentryApp::OnTerminationSignal);
        std::unique_ptr<CMainFrame> frame;
        // InitInstance is given the frame factory, and frame keeps the frame it makes.
        const bool started = app.InitInstance([&]() -> QWidget* {
            frame = client.CreateMainFrame();
            return frame.get();
        });
        if (started && app.m_exitAfterStart) {
            // Ends once the shown window has been laid out and painted.
            QTimer::singleShot(0, &application, [&] {
                // The elapsed milliseconds are printed and flushed so the start time can be read
                // even though the program quits at once.
                printf("main window shown after %lld ms\n", static_cast<long long>(clock.elapsed()));
                fflush(stdout);
                if (frame) frame->close();
                QApplication::quit();
            });
        }
        // The exit code is exec's result when the program started normally, 1 when it failed to
        // start, and 0 when an end was requested during start.
        if (started && !app.m_endRequested) code = application.exec();
        else if (!started) code = 1;
        // End runs whether or not the start succeeded, after the event loop is left.
        client.End(frame);
    }
    return code;
}
