// Request bodies as raw clients send them: chunked bodies split at awkward
// places, chunked bodies cut short (the client closes or stalls), and a
// client waiting for "100 Continue" before it sends its body.
#include "HostTestUtil.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <netinet/tcp.h>
#include <thread>
#include <vector>

namespace {

enum class Ending { kWaitForReply, kClientCloses, kClientStalls };

// Sends the pieces one by one, each in a packet of its own, then reads
// the reply until the server closes the connection or seconds pass
// without a byte. With kClientCloses the client ends its side after the
// last piece; with kClientStalls it sends nothing more but keeps the
// connection open.
std::string SendInPieces(int port, const std::vector<std::string>& pieces, Ending ending,
                         int seconds = 10) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return std::string();
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (const std::string& piece : pieces) {
        send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (ending == Ending::kClientCloses) shutdown(fd, SHUT_WR);
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    char buffer[4096];
    ssize_t got;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<size_t>(got));
        if (ending == Ending::kWaitForReply && WholeReply(reply)) break;
    }
    close(fd);
    return reply;
}

const char kChunkedHead[] =
    "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
    "Transfer-Encoding: chunked\r\n\r\n";

class RequestBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.SetIni("common", "request_timeout_ms", "1500");
        ASSERT_TRUE(server.Prepare());
        ASSERT_TRUE(server.RunSql("create table t_x(id int);"
                                  "insert into t_x values(1);insert into t_x values(2);"
                                  "insert into t_x values(3);"));
        ASSERT_TRUE(server.Start()) << server.Output();
    }
    std::string MessageFile() const { return server.Dir() + "/remote_info.txt"; }
    std::string Rows() const {
        return server.Command("select", "sql=" + CServerFixture::Encode("select count(*) from t_x"));
    }
    CServerFixture server;
};

TEST_F(RequestBodyTest, ChunkedBodiesSplitAtAwkwardPlaces) {
    const std::string head = kChunkedHead;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";  // 0x1a bytes
    const struct {
        const char* what;
        std::vector<std::string> pieces;
    } cases[] = {
        {"whole", {head + "1e\r\nmsg=" + alphabet + "\r\n0\r\n\r\n"}},
        {"size in upper case", {head + "4\r\nmsg=\r\n1A\r\n" + alphabet + "\r\n0\r\n\r\n"}},
        {"size in lower case", {head + "4\r\nmsg=\r\n1a\r\n" + alphabet + "\r\n0\r\n\r\n"}},
        {"size with leading zeros", {head + "0004\r\nmsg=\r\n001a\r\n" + alphabet + "\r\n0\r\n\r\n"}},
        {"headers and size line apart", {head, "1", "e", "\r", "\nmsg=" + alphabet + "\r\n0\r\n\r\n"}},
        {"line ends split", {head + "4\r", "\nmsg=\r", "\n1a\r\n" + alphabet + "\r", "\n0\r", "\n\r", "\n"}},
        {"data split", {head + "1e\r\nmsg=abc", "defghijklm", "nopqrstuvwxyz\r\n0\r\n\r\n"}},
        {"one byte a chunk", [&] {
             std::vector<std::string> pieces = {head};
             for (char c : "msg=" + alphabet) pieces.push_back(std::string("1\r\n") + c + "\r\n");
             pieces.push_back("0\r\n\r\n");
             return pieces;
         }()},
        {"trailers", {head + "1e\r\nmsg=" + alphabet + "\r\n0\r\nX-Check: 1\r\nX-More: 2\r\n\r\n"}},
        {"trailers split", {head + "1e\r\nmsg=" + alphabet + "\r\n0\r\nX-Ch", "eck: 1\r\n", "\r\n"}},
    };
    // The server keeps the message file open: each message is what it
    // appends.
    size_t stored = 0;
    for (const auto& c : cases) {
        const std::string reply = SendInPieces(server.Port(), c.pieces, Ending::kWaitForReply);
        EXPECT_EQ(StatusOf(reply), 200) << c.what << "\n" << reply.substr(0, 200);
        EXPECT_EQ(BodyOf(reply), "success") << c.what;
        const std::string messages = ReadAll(MessageFile());
        EXPECT_EQ(messages.substr(std::min(stored, messages.size())), alphabet) << c.what;
        stored = messages.size();
    }
    // A chunk extension: civetweb's chunked reader cannot take one, so the
    // body is refused and nothing runs.
    const std::string extension = SendInPieces(
        server.Port(), {head + "1e;name=value\r\nmsg=" + alphabet + "\r\n0\r\n\r\n"}, Ending::kWaitForReply);
    EXPECT_EQ(StatusOf(extension), 400) << extension.substr(0, 200);
    EXPECT_EQ(ReadAll(MessageFile()).size(), stored) << "a message was stored";
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

TEST_F(RequestBodyTest, ABodyCutShortRunsNothing) {
    // One chunk that decodes to the first part of the statement: "delete
    // from t_x" (the coded text of its first 15 characters).
    const std::string coded = CServerFixture::Encode("delete from t_x where id=1").substr(0, 20);
    ASSERT_EQ(coded, CServerFixture::Encode("delete from t_x"));
    const std::string body = "sql=" + coded;
    char size[16];
    snprintf(size, sizeof size, "%zx\r\n", body.size());
    const std::string chunkedHead = "POST /Lumeno/exec_sql HTTP/1.1\r\nHost: t\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n";
    const std::string lengthHead = "POST /Lumeno/exec_sql HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                                   std::to_string(body.size() + 14) + "\r\n\r\n";
    const struct {
        const char* what;
        std::vector<std::string> pieces;
        Ending ending;
        int status;  // 0: the connection may end without a reply
    } cases[] = {
        {"chunked, the client closes", {chunkedHead + size + body + "\r\n"}, Ending::kClientCloses, 0},
        {"chunked, the client stalls", {chunkedHead + size + body + "\r\n"}, Ending::kClientStalls, 408},
        {"chunked, cut in the chunk, the client closes",
         {chunkedHead + "40\r\n" + body}, Ending::kClientCloses, 0},
        {"chunked, cut in the chunk, the client stalls",
         {chunkedHead + "40\r\n" + body}, Ending::kClientStalls, 408},
        {"chunked, no zero chunk after a size line",
         {chunkedHead + size + body + "\r\n1"}, Ending::kClientStalls, 408},
        {"length, the client closes", {lengthHead + body}, Ending::kClientCloses, 0},
        {"length, the client stalls", {lengthHead + body}, Ending::kClientStalls, 408},
    };
    for (const auto& c : cases) {
        const std::string reply = SendInPieces(server.Port(), c.pieces, c.ending);
        EXPECT_EQ(reply.find("success"), std::string::npos) << c.what << "\n" << reply;
        if (c.status) {
            EXPECT_EQ(StatusOf(reply), c.status) << c.what << "\n" << reply.substr(0, 200);
            EXPECT_EQ(BodyOf(reply), "request body too slow") << c.what;
        } else if (!reply.empty()) {
            EXPECT_EQ(StatusOf(reply), 400) << c.what << "\n" << reply.substr(0, 200);
        }
        EXPECT_EQ(Rows(), "3\n") << c.what << ": the cut statement ran";
    }
    // The whole statement in chunks runs.
    const std::string whole = "sql=" + CServerFixture::Encode("delete from t_x where id=1");
    snprintf(size, sizeof size, "%zx\r\n", whole.size());
    const std::string reply = SendInPieces(
        server.Port(), {chunkedHead + size + whole + "\r\n", "0\r\n\r\n"}, Ending::kWaitForReply);
    EXPECT_EQ(BodyOf(reply), "success") << reply.substr(0, 200);
    EXPECT_EQ(Rows(), "2\n");
}

TEST_F(RequestBodyTest, AClientExpectingContinueIsToldToSend) {
    const std::string request = "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                                "Expect: 100-continue\r\nContent-Length: 8\r\n\r\n";
    const int fd = ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The client sends nothing more until it is told to go on.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string interim;
    char buffer[4096];
    ssize_t got;
    while (interim.find("\r\n\r\n") == std::string::npos &&
           (got = recv(fd, buffer, sizeof buffer, 0)) > 0)
        interim.append(buffer, static_cast<size_t>(got));
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    send(fd, "msg=note", 8, MSG_NOSIGNAL);
    std::string reply;
    while (!WholeReply(reply) && (got = recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<size_t>(got));
    close(fd);
    EXPECT_EQ(StatusOf(reply), 200) << reply.substr(0, 200);
    EXPECT_EQ(BodyOf(reply), "success");
    EXPECT_EQ(ReadAll(MessageFile()), "note");
    // A body over the limit is refused at once, without "100 Continue".
    const std::string refused = Exchange(
        server.Port(), "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                       "Expect: 100-continue\r\nContent-Length: 100000000\r\n\r\n");
    EXPECT_EQ(StatusOf(refused), 413) << refused.substr(0, 200);
}

}  // namespace
