// How the server reads where a request ends, on raw connections: bodies
// whose length two headers tell differently, chunked bodies with trailer
// lines on a kept-alive connection, and request lines that name an
// absolute URL. Whatever follows a request on its connection either runs as
// a request of its own, because the server told the client so, or not at
// all.
#include "HostTestUtil.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netinet/tcp.h>
#include <string>

namespace {

// A connection that writes, reads one whole reply, and tells whether the
// server has ended it.
class CRawConnection {
public:
    explicit CRawConnection(int port) : m_fd(ConnectLoopback(port)) {
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval tv{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~CRawConnection() {
        if (m_fd >= 0) close(m_fd);
    }
    CRawConnection(const CRawConnection&) = delete;
    CRawConnection& operator=(const CRawConnection&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    void Send(const std::string& bytes) { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // One whole reply; what came when the server ended the connection first.
    std::string Reply() {
        while (!WholeReply(m_pending) && Read()) {
        }
        const size_t end = m_pending.find("\r\n\r\n");
        size_t length = m_pending.size();
        if (WholeReply(m_pending)) {
            const size_t at = m_pending.find("Content-Length: ");
            length = end + 4 + std::stoul(m_pending.substr(at + 16));
        }
        const std::string reply = m_pending.substr(0, length);
        m_pending.erase(0, length);
        return reply;
    }
    // True when the server ends the connection (within 10 s) without a byte
    // more; what it sent on the way is kept in the rest.
    bool EndsWithNothingMore(std::string& rest) {
        while (Read()) {
        }
        rest = m_pending;
        return m_ended && m_pending.empty();
    }

private:
    bool Read() {
        char buffer[4096];
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        if (got > 0) m_pending.append(buffer, static_cast<size_t>(got));
        m_ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        return got > 0;
    }

    int m_fd;
    std::string m_pending;
    bool m_ended = false;
};

bool SaysClose(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return reply.substr(0, end).find("\r\nConnection: close") != std::string::npos;
}

// One chunk and the zero chunk.
std::string Chunked(const std::string& data) {
    char size[16];
    snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n0\r\n\r\n";
}

class MessageFramingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Output(); }
    std::string Messages() const { return ReadAll(server.Dir() + "/remote_info.txt"); }
    CServerFixture server;
};

TEST_F(MessageFramingTest, ABodyOfTwoPossibleLengthsIsRefusedAndItsConnectionEnds) {
    // Each request is followed by bytes that run as a request of their own
    // if the server takes the body's length from the other header than a
    // front end did.
    const std::string start = "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\n";
    const std::string body = Chunked("msg=outer");
    const std::string next = "GET /Lumeno/send_mymessage?msg=smuggled HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string length = "Content-Length: " + std::to_string(body.size() + next.size()) + "\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"a length, then chunks", start + length + "Transfer-Encoding: chunked\r\n\r\n" + body + next},
        {"chunks, then a length", start + "Transfer-Encoding: chunked\r\n" + length + "\r\n" + body + next},
        {"chunks, then identity",
         start + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + body + next},
        {"identity, then chunks",
         start + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" + body + next},
        {"chunks twice", start + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + body + next},
        {"chunks and identity in one header", start + "Transfer-Encoding: chunked, identity\r\n\r\n" + body + next},
        {"identity with a length",
         start + "Transfer-Encoding: identity\r\nContent-Length: 9\r\n\r\nmsg=outer" + next},
        {"a length and chunks on a GET",
         "GET /Lumeno/version HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
         "0\r\n\r\n" + next},
    };
    for (const auto& c : cases) {
        CRawConnection conn(server.Port());
        ASSERT_TRUE(conn.IsOpen());
        conn.Send(c.request);
        const std::string reply = conn.Reply();
        EXPECT_EQ(StatusOf(reply), 400) << c.what << "\n" << reply.substr(0, 300);
        EXPECT_TRUE(SaysClose(reply)) << c.what << "\n" << reply.substr(0, 300);
        std::string rest;
        EXPECT_TRUE(conn.EndsWithNothingMore(rest)) << c.what << ": after the reply came\n" << rest.substr(0, 300);
    }
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "stored: " << Messages();
    // A body in chunks alone is read; what follows runs only if the reply
    // keeps the connection.
    CRawConnection conn(server.Port());
    conn.Send(start + "Transfer-Encoding: Chunked\r\n\r\n" + body + next);
    const std::string reply = conn.Reply();
    EXPECT_EQ(BodyOf(reply), "success");
    const bool kept = !SaysClose(reply);
    EXPECT_EQ(BodyOf(conn.Reply()), kept ? "success" : "");
    EXPECT_EQ(Messages(), kept ? "outersmuggled" : "outer");
}

TEST_F(MessageFramingTest, ALengthOrHeaderOutsideTheGrammarIsRefusedAndItsConnectionEnds) {
    // A length is digits alone, between optional blanks, and a header's
    // name ends at its colon. A reader that takes "9x" for 9 or "0x3d" for
    // 0 sees another request in the body than a front end that refuses or
    // reads them otherwise: each body here hides one.
    const std::string next = "GET /Lumeno/send_mymessage?msg=smuggled HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string outer = "msg=outer" + next;  // a reader taking 9 runs next
    const auto post = [](const std::string& headers, const std::string& body) {
        return "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n" + body;
    };
    const auto length = [&post](const std::string& value, const std::string& body) {
        return post("Content-Length: " + value + "\r\n", body);
    };
    char hex[16];
    snprintf(hex, sizeof hex, "0x%zx", next.size());
    // civetweb reads 64 header lines and drops the rest unread: from 65 on
    // a request is refused.
    const auto lines = [](int count, const char* end = "\r\n") {
        std::string text;
        for (int i = 0; i < count; ++i) text += "X-Line-" + std::to_string(i) + ": 1" + end;
        return text;
    };
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a letter after the digits", length("9x", outer), 400},
        {"a plus sign", length("+9", outer), 400},
        {"a minus sign", length("-9", outer), 400},
        {"a hexadecimal length", length(hex, next), 400},
        {"a decimal point", length("9.0", outer), 400},
        {"an exponent", length("9e0", outer), 400},
        {"two numbers between blanks", length("9 9", outer), 400},
        {"a list", length("9,9", outer), 400},
        {"a list with a blank", length("9, 9", outer), 400},
        {"an empty value", length("", next), 400},
        {"blanks alone", length("  ", next), 400},
        {"a vertical tab before the digits", length("\v9", outer), 400},
        {"a form feed after the digits", length("9\f", outer), 400},
        {"a digit of another script", length("\xd9\xa9", next), 400},
        {"a length no integer holds", length("99999999999999999999999", outer), 413},
        {"a blank before the colon of the length", post("Content-Length : 9\r\n", outer), 400},
        {"blanks before the colon of the length", post("Content-Length   :9\r\n", outer), 400},
        {"a blank before the colon of the coding",
         post("Transfer-Encoding : chunked\r\n", "0\r\n\r\n" + next), 400},
        {"a blank before the colon of another header",
         post("X-Note : 1\r\nContent-Length: 9\r\n", outer), 400},
        {"a blank before the colon of the host",
         "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost : t\r\nContent-Length: 9\r\n\r\n" + outer, 400},
        {"a folded line before the length",
         post("X-Note: 1\r\n folded\r\nContent-Length: " + std::to_string(next.size()) + "\r\n", next), 400},
        {"a folded line after a line feed alone",
         post("X-Note: 1\n folded\r\nContent-Length: " + std::to_string(next.size()) + "\r\n", next), 400},
        {"a length past the lines read (65 lines)",
         post(lines(63) + "Content-Length: " + std::to_string(next.size()) + "\r\n", next), 431},
        {"a length past the lines read, line feeds alone",
         "POST /Lumeno/send_mymessage HTTP/1.1\nHost: t\n" + lines(63, "\n") + "Content-Length: " +
             std::to_string(next.size()) + "\n\n" + next,
         431},
        {"65 lines, the length among those read",
         post("Content-Length: " + std::to_string(next.size()) + "\r\n" + lines(63), next), 431},
        {"a length on a GET", "GET /Lumeno/version HTTP/1.1\r\nHost: t\r\nContent-Length: 0x0\r\n\r\n" + next,
         400},
    };
    for (const auto& c : cases) {
        const std::string before = Messages();
        CRawConnection conn(server.Port());
        ASSERT_TRUE(conn.IsOpen());
        conn.Send(c.request);
        const std::string reply = conn.Reply();
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << "\n" << reply.substr(0, 300);
        EXPECT_TRUE(SaysClose(reply)) << c.what << "\n" << reply.substr(0, 300);
        std::string rest;
        EXPECT_TRUE(conn.EndsWithNothingMore(rest)) << c.what << ": after the reply came\n" << rest.substr(0, 300);
        EXPECT_EQ(Messages(), before) << c.what << ": a request ran";
    }
    // What clients send stays as it was: the body is read by its length and
    // the next request on the connection is served.
    const struct {
        const char* what;
        std::string request;
    } valid[] = {
        {"a length", length("9", outer)},
        {"no blank after the colon", post("Content-Length:9\r\n", outer)},
        {"blanks around the digits", length("  9  ", outer)},
        {"leading zeros", length("009", outer)},
        {"a name in small letters", post("content-length: 9\r\n", outer)},
        {"a blank after another header's colon", post("X-Note:   1 2 \r\nContent-Length: 9\r\n", outer)},
        {"an empty header", post("X-Note:\r\nContent-Length: 9\r\n", outer)},
        {"lines ended by line feeds alone",
         "POST /Lumeno/send_mymessage HTTP/1.1\nHost: t\nContent-Length: 9\n\n" + outer},
        {"63 header lines", post(lines(61) + "Content-Length: 9\r\n", outer)},
        {"64 header lines", post(lines(62) + "Content-Length: 9\r\n", outer)},
        {"64 header lines, the length first", post("Content-Length: 9\r\n" + lines(62), outer)},
        {"64 header lines ended by line feeds alone",
         "POST /Lumeno/send_mymessage HTTP/1.1\nHost: t\n" + lines(62, "\n") + "Content-Length: 9\n\n" + outer},
    };
    for (const auto& c : valid) {
        const std::string before = Messages();
        CRawConnection conn(server.Port());
        ASSERT_TRUE(conn.IsOpen());
        conn.Send(c.request);
        const std::string reply = conn.Reply();
        EXPECT_EQ(BodyOf(reply), "success") << c.what << "\n" << reply.substr(0, 300);
        EXPECT_FALSE(SaysClose(reply)) << c.what;
        EXPECT_EQ(BodyOf(conn.Reply()), "success") << c.what;
        EXPECT_EQ(Messages(), before + "outersmuggled") << c.what;
    }
}

TEST_F(MessageFramingTest, TheRequestAfterAChunkedBodyWithTrailersIsServed) {
    const std::string head = "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "9\r\nmsg=chunk\r\n0\r\n";
    const std::string version = "GET /Lumeno/version HTTP/1.1\r\nHost: t\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"no trailer", head + "\r\n"},
        {"one trailer", head + "X-Check: 1\r\n\r\n"},
        {"two trailers", head + "X-Check: 1\r\nX-More: two words\r\n\r\n"},
        {"a trailer that looks like a request line", head + "GET /Lumeno/exec_sql HTTP/1.1\r\n\r\n"},
    };
    size_t stored = 0;
    for (const auto& c : cases) {
        CRawConnection conn(server.Port());
        ASSERT_TRUE(conn.IsOpen());
        conn.Send(c.request);
        const std::string reply = conn.Reply();
        EXPECT_EQ(BodyOf(reply), "success") << c.what << "\n" << reply.substr(0, 300);
        EXPECT_EQ(Messages().size(), stored += 5) << c.what;
        // The next request goes where the reply said: on this connection,
        // or on a new one once this one has ended.
        std::string next;
        if (SaysClose(reply)) {
            std::string rest;
            EXPECT_TRUE(conn.EndsWithNothingMore(rest)) << c.what << "\n" << rest.substr(0, 300);
            next = Exchange(server.Port(), version);
        } else {
            conn.Send(version);
            next = conn.Reply();
        }
        EXPECT_EQ(BodyOf(next), "Lumeno Official Version v2.01") << c.what << "\n" << next.substr(0, 300);
    }
}

TEST_F(MessageFramingTest, AnAbsoluteUrlAsTheTargetIsAnswered) {
    const std::string port = std::to_string(server.Port());
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"another host", "GET http://host/Lumeno/version HTTP/1.1\r\nHost: host\r\n\r\n"},
        {"this address and port",
         "GET http://127.0.0.1:" + port + "/Lumeno/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        // civetweb's own authentication domain and this port: civetweb
        // takes it as its path.
        {"this server's domain and port",
         "GET http://mydomain.com:" + port + "/Lumeno/version HTTP/1.1\r\nHost: mydomain.com\r\n\r\n"},
        {"upper case", "GET HTTP://HOST/Lumeno/version HTTP/1.1\r\nHost: host\r\n\r\n"},
        {"https", "GET https://host/Lumeno/version HTTP/1.1\r\nHost: host\r\n\r\n"},
        {"a query", "GET http://host/Lumeno/send_mymessage?msg=absolute HTTP/1.1\r\nHost: host\r\n\r\n"},
        {"a body", "POST http://host/Lumeno/send_mymessage HTTP/1.1\r\nHost: host\r\nContent-Length: 12\r\n\r\n"
                   "msg=absolute"},
        {"HTTP/1.0", "GET http://host/Lumeno/version HTTP/1.0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        CRawConnection conn(server.Port());
        ASSERT_TRUE(conn.IsOpen());
        conn.Send(c.request);
        const std::string reply = conn.Reply();
        // Served as its path, or refused: never dropped without a word.
        if (!WholeReply(reply)) {
            ADD_FAILURE() << c.what << ": no reply\n" << reply.substr(0, 300);
            continue;
        }
        const int status = StatusOf(reply);
        if (status == 200) {
            EXPECT_TRUE(BodyOf(reply) == "success" || BodyOf(reply) == "Lumeno Official Version v2.01")
                << c.what << "\n" << reply.substr(0, 300);
        } else {
            EXPECT_EQ(status, 400) << c.what << "\n" << reply.substr(0, 300);
            EXPECT_TRUE(SaysClose(reply)) << c.what;
        }
        if (SaysClose(reply)) {
            std::string rest;
            EXPECT_TRUE(conn.EndsWithNothingMore(rest)) << c.what << "\n" << rest.substr(0, 300);
        }
    }
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

}  // namespace
