// Tests that send requests as large as the server takes: a seeded server
// with a short query_timeout, one session that sends them and another that
// writes beside them.
#pragma once

#include "Programs.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// The text of the piece times over.
inline std::string Repeat(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

class CLargestRequestTest : public ::testing::TestWithParam<std::string> {
protected:
    static const int kQueryTimeout = 2;
    static const int kMaxRequestKb = 2048;  // the default: the largest request

    // Starts the server with these [common] keys besides query_timeout.
    void StartWith(const std::map<std::string, std::string>& common) {
        std::map<std::string, std::string> keys = common;
        keys["query_timeout"] = std::to_string(kQueryTimeout);
        std::string failure;
        server = StartSeeded(GetParam(), keys, failure);
        ASSERT_TRUE(server) << failure;
        for (std::string* sid : {&sender, &writer}) {
            *sid = server->Command("web_login", "account=admin&password=secret");
            ASSERT_EQ(sid->find("-1"), std::string::npos) << *sid;
        }
    }
    // A form body that runs the SQL in the session.
    std::string Body(const std::string& sid, const std::string& sql) const {
        return "session_id=" + sid + "&sql=" + CServerFixture::Escape(CServerFixture::Encode(sql));
    }
    std::unique_ptr<CServerFixture> server;
    std::string sender, writer;
};
