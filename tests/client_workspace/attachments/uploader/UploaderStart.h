// The start the helper clients of the attachment tests share: arguments
// <server port> <ftp port> <defect id> <file>, an offscreen application and
// a client logged in to the data server (project Demo), its FTP site and
// defect set.
#pragma once

#include "ClientFixtures.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

class CUploaderStart {
public:
    CUploaderStart(int& argc, char** argv) : m_arguments(Arguments(argc, argv)), app(argc, argv) {
        if (m_arguments) client = LogIn(argv);
    }
    // 0 to go on, else the exit code: 2 bad arguments, 3 the login failed.
    int Code() const { return !m_arguments ? 2 : client ? 0 : 3; }
    CAppContext& Context() { return client->context; }
    QString File() const { return QString::fromLocal8Bit(m_file); }

private:
    bool m_arguments;
    const char* m_file = "";

public:
    QApplication app;
    CModalAnswerer answerer;
    std::unique_ptr<CTestContext> client;

private:
    static bool Arguments(int argc, char** argv) {
        if (argc != 5) {
            fprintf(stderr, "usage: %s <server port> <ftp port> <defect id> <file>\n", argv[0]);
            return false;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    std::unique_ptr<CTestContext> LogIn(char** argv) {
        m_file = argv[4];
        CSettingsValues values;
        values.port = atoi(argv[1]);
        values.defaultProject = "Demo";
        auto logged = std::make_unique<CTestContext>(values);
        QString why;
        if (!logged->LogIn(answerer, why)) {
            fprintf(stderr, "login failed: %s\n", why.toUtf8().constData());
            return nullptr;
        }
        CAppContext& context = logged->context;
        context.m_currentProject = "Demo";
        context.m_ftpPort = atoi(argv[2]);
        context.m_currentBugId = atoi(argv[3]);
        return logged;
    }
};
