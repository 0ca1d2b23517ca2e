// The programs the protocol suites run against: lumenolite, Lumeno over the
// SQLite ODBC driver and Lumeno over psqlODBC against PostgreSQL.
#pragma once

#include "ServerFixture.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

inline auto AllPrograms() { return ::testing::Values("lumenolite", "Lumeno", "LumenoPg"); }

// In SetUp: skips the test when its program cannot run here.
#define SKIP_UNLESS_RUNNABLE(program)                                      \
    do {                                                                   \
        const std::string missing_ = CServerFixture::Missing(program);     \
        if (!missing_.empty()) GTEST_SKIP() << missing_;                   \
    } while (0)

// A started server of the program with auth=1, the seed tables, these
// [common] keys and (for Lumeno) these lines of its data source; null when
// it did not start (the reason in failure).
inline std::unique_ptr<CServerFixture> StartSeeded(const std::string& program,
                                                   const std::map<std::string, std::string>& common,
                                                   std::string& failure,
                                                   const std::map<std::string, std::string>& dataSource = {}) {
    auto server = std::make_unique<CServerFixture>(program);
    server->SetIni("common", "auth", "1");
    for (const auto& kv : common) server->SetIni("common", kv.first, kv.second);
    for (const auto& kv : dataSource) server->SetDataSourceValue(kv.first, kv.second);
    if (!server->Prepare() || !server->RunSql(SeedSql())) {
        failure = "cannot prepare the program folder";
        return nullptr;
    }
    if (!server->Start()) {
        failure = server->Output();
        return nullptr;
    }
    return server;
}

// A test over each program: a started seeded server and a session of admin.
class CLoggedInProgramTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNNABLE(GetParam());
        std::string failure;
        server = StartSeeded(GetParam(), {}, failure);
        ASSERT_TRUE(server) << failure;
        sid = server->Command("web_login", "account=admin&password=secret");
        ASSERT_EQ(sid.find("-1"), std::string::npos) << sid;
    }
    std::unique_ptr<CServerFixture> server;
    std::string sid;
};
