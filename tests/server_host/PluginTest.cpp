// The plug-in commands, and a login that throws, with small libraries the
// tests build.
#include "ServerFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test calls StartWith once before sending any command; a test that tries another library
// first calls server.reset() to stop the running server, then calls StartWith again.
class PluginTest : public ::testing::Test {
protected:
    // ThrowingPlugin.so is also there as ThrowingSupport.so, whose support throws.
    void StartWith(const std::string& library, const std::string& enable) {
        server = std::make_unique<CServerFixture>("lumenolite");
        server->SetIni("plugin", "user_plugin", library);
        server->SetIni("plugin", "enable_plugin", enable);
        ASSERT_TRUE(server->Prepare());
        // The libraries have to be copied in before Start, because with enable_plugin set the
        // server loads them while it starts.
        const std::string copy = "mkdir -p " + server->Dir() + "/plugin && cp " +
                                 ZENTRY_TEST_PLUGIN_DIR + "/*.so " + server->Dir() + "/plugin/ && cp " +
                                 ZENTRY_TEST_PLUGIN_DIR + "/ThrowingPlugin.so " + server->Dir() +
                                 "/plugin/ThrowingSupport.so";
        // system returns 0 only if the shell ran and every step of the && chain succeeded, so a
        // missing build directory stops the test here.
        ASSERT_EQ(system(copy.c_str()), 0);
        ASSERT_TRUE(server->Start()) << server->Output();
    }
    // cmd and param go into the query string as given, with no encoding, so the tests keep them to
    // plain letters.
    std::string Call(const std::string& cmd, const std::string& param) {
        return server->Command("exec_user_func", "cmd=" + cmd + "&param=" + param);
    }
    std::unique_ptr<CServerFixture> server;
};

TEST_F(PluginTest, LoadedAtStartAndCalledByName) {
    StartWith("TestPlugin.so", "7");
    EXPECT_EQ(Call("a", "hello"), "a:hello");
    EXPECT_EQ(Call("b", "x"), "There is no data to return");
    EXPECT_EQ(Call("c", ""), std::string(5000, 'x'));  // not cut at 1999
    // Command names are matched exactly: "A" is refused even though "a" is served, and an empty
    // name is refused too.
    EXPECT_EQ(Call("A", ""), "-1|unsupport cmd,Or plug-in failed to initialize");
    EXPECT_EQ(Call("", ""), "-1|unsupport cmd,Or plug-in failed to initialize");
    // After an unload, every call fails until reload_user_func loads the library again.
    EXPECT_EQ(server->Command("unload_user_func"), "success");
    EXPECT_EQ(Call("a", "x"), "-1|Do not load the success of any effective service");
    EXPECT_EQ(server->Command("reload_user_func"), "success");
    EXPECT_EQ(Call("a", "again"), "a:again");
}

// With enable_plugin at 0 nothing is loaded at start, but reload_user_func still loads the library
// on demand.
TEST_F(PluginTest, NotLoadedAtStartUnlessEnabled) {
    StartWith("TestPlugin.so", "0");
    EXPECT_EQ(Call("a", "x"), "-1|Do not load the success of any effective service");
    EXPECT_EQ(server->Command("reload_user_func"), "success");
    EXPECT_EQ(Call("a", "x"), "a:x");
}

// A library that loads but offers no commands makes reload report success. One whose set-up fails,
// or one that is missing, makes reload fail. In every case version still answers, so the server
// keeps running.
TEST_F(PluginTest, LibrariesThatOfferNothing) {
    StartWith("NoSupportPlugin.so", "1");
    EXPECT_EQ(Call("a", "x"), "-1|Do not load the success of any effective service");
    EXPECT_EQ(server->Command("reload_user_func"), "success");
    server.reset();
    StartWith("FailingPlugin.so", "1");
    EXPECT_EQ(server->Command("reload_user_func"), "-1|Failure to load plug-ins");
    EXPECT_EQ(Call("a", "x"), "-1|Do not load the success of any effective service");
    server.reset();
    StartWith("missing.so", "1");
    EXPECT_EQ(server->Command("reload_user_func"), "-1|Failure to load plug-ins");
    EXPECT_EQ(server->Command("version"), "Lumeno Official Version v2.01");
}

// The throw during start-up is only logged. Reload meets it again and logs it again, and no
// command is served either time.
TEST_F(PluginTest, ALibraryThatThrowsIsLoggedAndTheServerGoesOn) {
    StartWith("ThrowingSupport.so", "1");
    EXPECT_EQ(server->Command("version"), "Lumeno Official Version v2.01");
    EXPECT_NE(server->Output().find("Loading plug-in found that the wrong unknown knowledge"), std::string::npos)
        << server->Output();
    EXPECT_EQ(Call("fine", "x"), "-1|Do not load the success of any effective service");
    EXPECT_EQ(server->Command("reload_user_func"), "success");
    EXPECT_NE(server->Output().find("Loading plug-in found that an unknown exception"), std::string::npos)
        << server->Output();
    EXPECT_EQ(Call("fine", "x"), "-1|Do not load the success of any effective service");
}

// An error reply from the throwing command leaves the library loaded, so calls before and after it
// answer normally.
TEST_F(PluginTest, ACommandThatThrowsGetsAnErrorReply) {
    StartWith("ThrowingPlugin.so", "1");
    EXPECT_EQ(Call("fine", "x"), "fine:x");
    EXPECT_EQ(Call("boom", "x").substr(0, 3), "-1|");
    EXPECT_EQ(Call("fine", "y"), "fine:y");
}

// A login that throws (a library under it fails loudly while the account is
// bound) gets the protocol's reply with the configured separator; other
// logins go on.
TEST_F(PluginTest, ALoginThatThrowsGetsTheUnknownErrorReply) {
    server = std::make_unique<CServerFixture>("lumenolite");
    server->SetIni("common", "auth", "1");
    server->SetIni("common", "sep", "^");
    // LD_PRELOAD through env loads ThrowingLogin.so into the server process itself, not as a
    // plug-in.
    server->SetLauncher({"/usr/bin/env", std::string("LD_PRELOAD=") + ZENTRY_TEST_PLUGIN_DIR + "/ThrowingLogin.so"});
    ASSERT_TRUE(server->Prepare());
    ASSERT_TRUE(server->RunSql(SeedSql()));
    ASSERT_TRUE(server->Start()) << server->Output();
    EXPECT_EQ(server->Command("web_login", "account=login-throws&password=secret"),
              "-1^ User Authentication encountered an unknown error");
    EXPECT_EQ(server->Command("web_login", "account=admin&password=wrong"),
              "-1^ Authentication fails, username or password error");
    const std::string sid = server->Command("web_login", "account=admin&password=secret");
    EXPECT_EQ(sid.find("-1"), std::string::npos) << sid;
    // Only the admin login with the right password made a session; the throwing and refused logins
    // left none behind.
    EXPECT_EQ(server->Command("session_count"), "   1   ");
}

}  // namespace
