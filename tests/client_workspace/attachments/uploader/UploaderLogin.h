// The start the helper clients of the attachment tests share: arguments
// <server port> <ftp port> <defect id> <file>, a client logged in to the
// data server (project Demo), its FTP site and defect set.
#pragma once

#include "ClientFixtures.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

// Null when the login failed (said on standard error).
inline std::unique_ptr<CTestContext> LogInForUploads(char** argv, CModalAnswerer& answerer) {
    CSettingsValues values;
    values.port = atoi(argv[1]);
    values.defaultProject = "Demo";
    auto client = std::make_unique<CTestContext>(values);
    QString why;
    if (!client->LogIn(answerer, why)) {
        fprintf(stderr, "login failed: %s\n", why.toUtf8().constData());
        return nullptr;
    }
    CAppContext& context = client->context;
    context.m_currentProject = "Demo";
    context.m_ftpPort = atoi(argv[2]);
    context.m_currentBugId = atoi(argv[3]);
    return client;
}
