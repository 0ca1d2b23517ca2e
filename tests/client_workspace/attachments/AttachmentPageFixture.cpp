/*
 * Defines the fixture's suite-wide FTP and demo servers, which SetUpTestSuite creates.
 */
#include "AttachmentPageFixture.h"

std::unique_ptr<CFtpServerFixture> AttachmentPageTest::s_ftp;
std::unique_ptr<CDemoServer> AttachmentPageTest::s_server;
