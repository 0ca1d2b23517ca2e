// What a client without an account can send at the web host over a raw
// socket: bodies trickled to hold worker threads, escaped paths into a
// password-protected folder or to hidden files, folder listings, paths
// beside the form root, requests with two lengths and requests without a
// path ("OPTIONS *").
#include "HostTestUtil.h"
#include "ServerFixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Sends the headers, then the body one byte per gap, until the server
// answers (or closes) or the time is up; the reply and when it came.
struct CTrickle {
    std::string reply;
    long answeredMs = -1;
};

CTrickle TrickleBody(int port, const std::string& headers, size_t bodyBytes,
                     std::chrono::milliseconds gap, std::chrono::milliseconds limit) {
    CTrickle result;
    const int fd = ConnectLoopback(port);
    if (fd < 0) return result;
    const Clock::time_point start = Clock::now();
    send(fd, headers.data(), headers.size(), MSG_NOSIGNAL);
    timeval tv{0, static_cast<suseconds_t>(gap.count() * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (size_t sent = 0; Clock::now() - start < limit;) {
        if (sent < bodyBytes && send(fd, "x", 1, MSG_NOSIGNAL) == 1) ++sent;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) result.reply.append(buffer, static_cast<size_t>(got));
        if (got == 0 || WholeReply(result.reply)) {
            result.answeredMs = MillisecondsSince(start);
            break;
        }
    }
    close(fd);
    return result;
}

std::string Get(int port, const std::string& path, const std::string& extraHeaders = "") {
    return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" +
                              extraHeaders + "\r\n");
}

// A slow body ended at the request time (1500 ms), or at most one wait for
// a byte beyond it, with 408.
void ExpectEndedAtTheRequestTime(const std::string& reply, long ms) {
    EXPECT_EQ(StatusOf(reply), 408) << reply.substr(0, 200);
    EXPECT_EQ(BodyOf(reply), "request body too slow");
    EXPECT_GE(ms, 1500);
    EXPECT_LT(ms, 4500);
}

// Half a second after the slow clients started, another client asks for
// the version; then the slow ones are waited for. The reply, and in ms
// how long it took.
std::string VersionMeanwhile(int port, std::vector<std::thread>& clients, long& ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point asked = Clock::now();
    const std::string version = Get(port, "/Lumeno/version");
    ms = MillisecondsSince(asked);
    for (std::thread& c : clients) c.join();
    return version;
}

TEST(HostileRequestTest, TrickledBodiesEndAtTheRequestTime) {
    CServerFixture server;
    server.SetIni("common", "num_threads", "2");
    server.SetIni("common", "request_timeout_ms", "1500");
    ASSERT_TRUE(server.Start()) << server.Output();
    const std::string headers =
        "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nContent-Length: 4096\r\n\r\nmsg=";
    // As many slow bodies as the server has threads, each byte well within
    // the request time of the last.
    std::vector<CTrickle> trickles(2);
    std::vector<std::thread> clients;
    for (CTrickle& t : trickles)
        clients.emplace_back([&] {
            t = TrickleBody(server.Port(), headers, 4092, std::chrono::milliseconds(400),
                            std::chrono::seconds(20));
        });
    // Meanwhile another client is served once the slow ones are ended.
    long versionMs;
    const std::string version = VersionMeanwhile(server.Port(), clients, versionMs);
    for (const CTrickle& t : trickles) ExpectEndedAtTheRequestTime(t.reply, t.answeredMs);
    EXPECT_EQ(BodyOf(version), "Lumeno Official Version v2.01");
    EXPECT_LT(versionMs, 6000);
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "a trickled message was stored";
    // A body that comes whole in time is served, with few threads too.
    const std::string whole = Exchange(
        server.Port(), "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                       "Content-Length: 8\r\n\r\nmsg=note");
    EXPECT_EQ(BodyOf(whole), "success");
    EXPECT_EQ(ReadAll(server.Dir() + "/remote_info.txt"), "note");
}

// Sends the step every 300 ms and reads until the server closes the
// connection or the time is up; true when it closed.
bool ClosedWithin(int fd, const std::string& step, std::chrono::milliseconds limit) {
    const Clock::time_point start = Clock::now();
    timeval tv{0, 300 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (Clock::now() - start < limit) {
        send(fd, step.data(), step.size(), MSG_NOSIGNAL);
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
    return false;
}

TEST(HostileRequestTest, SlowBodiesBeyondTheThreadsAreClosedAfterTheir408) {
    CServerFixture server;
    server.SetIni("common", "num_threads", "2");
    server.SetIni("common", "request_timeout_ms", "1500");
    ASSERT_TRUE(server.Start()) << server.Output();
    // Three times as many slow bodies as threads, each byte well within the
    // request time of the last, declared or in chunks of one byte, to a
    // command that reads its body or one that does not; and bodies refused
    // at once as too large. Each keeps sending until it is answered, and
    // for 6 s more unless the server closes its connection.
    const struct {
        std::string headers;
        std::string step;
        int status;
        const char* body;
    } kinds[] = {
        {"POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nContent-Length: 4096\r\n\r\nmsg=", "x", 408,
         "request body too slow"},
        {"POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4\r\nmsg=\r\n",
         "1\r\nx\r\n", 408, "request body too slow"},
        {"GET /Lumeno/version HTTP/1.1\r\nHost: t\r\nContent-Length: 4096\r\n\r\n", "x", 408,
         "request body too slow"},
        {"POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999\r\n\r\nmsg=", "x",
         413, "request body too large"},
    };
    struct CSlow {
        std::string reply;
        bool closed = false;
    };
    std::vector<CSlow> slow(8);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < slow.size(); ++i) {
        clients.emplace_back([&, i] {
            const auto& kind = kinds[i % 4];
            const int fd = ConnectLoopback(server.Port());
            if (fd < 0) return;
            send(fd, kind.headers.data(), kind.headers.size(), MSG_NOSIGNAL);
            timeval tv{0, 300 * 1000};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            const Clock::time_point start = Clock::now();
            while (Clock::now() - start < std::chrono::seconds(20) && !WholeReply(slow[i].reply)) {
                send(fd, kind.step.data(), kind.step.size(), MSG_NOSIGNAL);
                char buffer[4096];
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got > 0) slow[i].reply.append(buffer, static_cast<size_t>(got));
                if (got == 0) break;
            }
            // Once answered the connection ends, though the client would
            // still send.
            slow[i].closed = ClosedWithin(fd, kind.step, std::chrono::seconds(1));
            // Else the client goes on a while, as a slow client would.
            if (!slow[i].closed) ClosedWithin(fd, kind.step, std::chrono::seconds(5));
            close(fd);
        });
    }
    // Meanwhile another client waits its turn behind them and is served.
    long versionMs;
    const std::string version = VersionMeanwhile(server.Port(), clients, versionMs);
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_EQ(StatusOf(slow[i].reply), kinds[i % 4].status) << i << ": " << slow[i].reply.substr(0, 200);
        EXPECT_EQ(BodyOf(slow[i].reply), kinds[i % 4].body) << i;
        EXPECT_TRUE(slow[i].closed) << i << ": the connection stayed open after its reply";
    }
    // Three turns of the request time, far from the 6.5 s each slow body
    // would otherwise hold a thread.
    EXPECT_EQ(BodyOf(version), "Lumeno Official Version v2.01");
    EXPECT_LT(versionMs, 10000);
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "a trickled message was stored";
}

// Sends the headers, then a byte of body every gap, reading what comes
// back, until the server ends the connection or the time is up. What came
// and when the server ended the connection (-1: it did not).
struct CSlowBody {
    std::string reply;
    long closedMs = -1;
};

CSlowBody TrickleUntilClosed(int fd, const std::string& headers, std::chrono::milliseconds gap,
                             std::chrono::milliseconds limit) {
    CSlowBody result;
    const Clock::time_point start = Clock::now();
    send(fd, headers.data(), headers.size(), MSG_NOSIGNAL);
    timeval tv{0, static_cast<suseconds_t>(gap.count() * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (Clock::now() - start < limit) {
        send(fd, "x", 1, MSG_NOSIGNAL);
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) result.reply.append(buffer, static_cast<size_t>(got));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            result.closedMs = MillisecondsSince(start);
            break;
        }
    }
    return result;
}

// The descriptors a process holds open.
int OpenDescriptors(pid_t pid) {
    int count = 0;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// True once the predicate holds, false when seconds pass first.
template <typename Predicate>
bool Eventually(Predicate holds, int seconds = 20) {
    const Clock::time_point start = Clock::now();
    while (!holds()) {
        if (Clock::now() - start > std::chrono::seconds(seconds)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(HostileRequestTest, BodiesLeftUnreadHoldNoThreadBeyondTheRequestTime) {
    // Requests answered without their body read, and a CGI program that
    // civetweb feeds the body: as many slow bodies as threads, and a normal
    // client meanwhile.
    struct CUnread {
        std::string root;
        const char* target;
        int status;
        const char* body;
    };
    const CUnread cases[] = {
        {"/Lumeno", "/", 302, ""},
        {"/Lumeno", "/Lumeno", 200, "Missing form name"},
        {"/Lumeno", "/index%2ehtm", 200, nullptr},
        {"/Lumeno", "/pub/%2ehidden", 404, nullptr},
        // civetweb's answer once the program's input is cut.
        {"/Lumeno", "/cgi-bin/count.sh", 500, nullptr},
        {"", "/x/nothing", 200, "Form nothing is not defined"},
        {"", "/x", 200, "Missing form name"},
        {"", "/cgi-bin/count.sh", 500, nullptr},
    };
    for (const std::string root : {"/Lumeno", ""}) {
        std::vector<const CUnread*> mine;
        for (const auto& c : cases)
            if (c.root == root) mine.push_back(&c);
        CServerFixture server;
        server.SetIni("common", "web_form_root", root);
        server.SetIni("common", "num_threads", std::to_string(mine.size()));
        server.SetIni("common", "request_timeout_ms", "1500");
        ASSERT_TRUE(server.Prepare());
        const std::string web = server.Dir() + "/web";
        ASSERT_EQ(mkdir((web + "/cgi-bin").c_str(), 0755), 0);
        const std::string script = web + "/cgi-bin/count.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'\nwc -c\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        ASSERT_TRUE(server.Start()) << server.Output();
        std::vector<CSlowBody> slow(mine.size());
        std::vector<std::thread> clients;
        for (size_t i = 0; i < mine.size(); ++i) {
            clients.emplace_back([&, i] {
                const int fd = ConnectLoopback(server.Port());
                if (fd < 0) return;
                slow[i] = TrickleUntilClosed(
                    fd, std::string("POST ") + mine[i]->target + " HTTP/1.1\r\nHost: t\r\nContent-Length: 4096\r\n\r\n",
                    std::chrono::milliseconds(300), std::chrono::seconds(12));
                close(fd);
            });
        }
        long versionMs;
        const std::string version = VersionMeanwhile(server.Port(), clients, versionMs);
        for (size_t i = 0; i < mine.size(); ++i) {
            const auto& c = *mine[i];
            const std::string what = "'" + root + "' " + c.target;
            // The request time and a wait for a byte beyond it, at most.
            EXPECT_GE(slow[i].closedMs, 0) << what << ": the connection was held\n" << slow[i].reply.substr(0, 300);
            EXPECT_LT(slow[i].closedMs, 4500) << what;
            EXPECT_EQ(slow[i].reply.find("HTTP/", 1), std::string::npos) << what << ": more than one reply";
            EXPECT_EQ(StatusOf(slow[i].reply), c.status) << what << "\n" << slow[i].reply.substr(0, 300);
            EXPECT_NE(slow[i].reply.find("\r\nConnection: close\r\n"), std::string::npos) << what;
            if (c.body) {
                EXPECT_EQ(BodyOf(slow[i].reply), c.body) << what;
            }
        }
        EXPECT_EQ(BodyOf(version), "Lumeno Official Version v2.01") << "'" << root << "'";
        EXPECT_LT(versionMs, 6000) << "'" << root << "'";
    }
}

TEST(HostileRequestTest, ASlowBodyAboveAGapOfClosedDescriptorsEndsAtTheRequestTime) {
    CServerFixture server;
    server.SetIni("common", "num_threads", "4");
    server.SetIni("common", "request_timeout_ms", "1500");
    ASSERT_TRUE(server.Start()) << server.Output();
    // Connections the server accepts (each a descriptor, lowest first),
    // then slow ones above them; the first ones close, leaving a gap of
    // closed descriptors below the slow ones.
    const int before = OpenDescriptors(server.Pid());
    std::vector<int> below;
    for (int i = 0; i < 100; ++i) below.push_back(ConnectLoopback(server.Port()));
    ASSERT_TRUE(Eventually([&] { return OpenDescriptors(server.Pid()) >= before + 100; }));
    std::vector<int> above;
    for (int i = 0; i < 4; ++i) above.push_back(ConnectLoopback(server.Port()));
    ASSERT_TRUE(Eventually([&] { return OpenDescriptors(server.Pid()) >= before + 104; }));
    for (int fd : below) close(fd);
    ASSERT_TRUE(Eventually([&] { return OpenDescriptors(server.Pid()) <= before + 4; }));
    std::vector<CSlowBody> slow(above.size());
    std::vector<std::thread> clients;
    for (size_t i = 0; i < above.size(); ++i) {
        clients.emplace_back([&, i] {
            slow[i] = TrickleUntilClosed(
                above[i], "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nContent-Length: 4096\r\n\r\nmsg=",
                std::chrono::milliseconds(300), std::chrono::seconds(12));
            close(above[i]);
        });
    }
    long versionMs;
    const std::string version = VersionMeanwhile(server.Port(), clients, versionMs);
    for (const CSlowBody& s : slow) ExpectEndedAtTheRequestTime(s.reply, s.closedMs);
    EXPECT_EQ(BodyOf(version), "Lumeno Official Version v2.01");
    EXPECT_LT(versionMs, 6000);
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "a trickled message was stored";
}

TEST(HostileRequestTest, SlowBodiesAmongConcurrentPostsBesideIdleConnectionsEndAtTheRequestTime) {
    CServerFixture server;
    server.SetIni("common", "num_threads", "300");
    server.SetIni("common", "request_timeout_ms", "1500");
    server.SetIni("common", "keep_alive_timeout_ms", "60000");
    server.SetIni("common", "log_sql", "0");
    ASSERT_TRUE(server.Start()) << server.Output();
    // Connections kept alive after a request, idle from then on.
    std::vector<int> idle;
    const std::string get = "GET /Lumeno/version HTTP/1.1\r\nHost: t\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
        const int fd = ConnectLoopback(server.Port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        send(fd, get.data(), get.size(), MSG_NOSIGNAL);
        ASSERT_EQ(BodyOf(ReadReply(fd)), "Lumeno Official Version v2.01");
    }
    // Clients posting one small body after another, each on a new
    // connection, as the client program does.
    std::atomic<bool> done{false};
    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 8; ++i) {
        posters.emplace_back([&] {
            while (!done) {
                const std::string reply = Exchange(
                    server.Port(), "POST /Lumeno/version HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                                   "Content-Length: 9\r\n\r\nmsg=hello");
                ++(BodyOf(reply) == "Lumeno Official Version v2.01" ? served : failed);
            }
        });
    }
    // Meanwhile slow bodies, one after another: a byte every 100 ms, so a
    // body whose read the request time does not end is whole after 6 s and
    // its message stored.
    std::vector<CTrickle> slow(12);
    std::vector<std::thread> trickles;
    for (CTrickle& t : slow) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        trickles.emplace_back([&] {
            t = TrickleBody(server.Port(),
                            "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nContent-Length: 64\r\n\r\nmsg=",
                            60, std::chrono::milliseconds(100), std::chrono::seconds(20));
        });
    }
    for (std::thread& t : trickles) t.join();
    done = true;
    for (std::thread& p : posters) p.join();
    for (int fd : idle) close(fd);
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_EQ(StatusOf(slow[i].reply), 408) << i << ": " << slow[i].reply.substr(0, 200);
        EXPECT_EQ(BodyOf(slow[i].reply), "request body too slow") << i;
    }
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "a trickled message was stored";
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}

class HostilePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Prepare());
        const std::string web = server.Dir() + "/web";
        for (const char* folder : {"/priv", "/pub", "/version"})
            ASSERT_EQ(mkdir((web + folder).c_str(), 0755), 0);
        std::ofstream(web + "/priv/secret.txt") << "the secret";
        std::ofstream(web + "/priv/index.htm") << "the private index";
        std::ofstream(web + "/pub/a b.txt") << "public text";
        std::ofstream(web + "/pub/.hidden") << "hidden text";
        std::ofstream(web + "/version/Zentry-setup.zip") << "the release";
        // civetweb's password file: user, realm, MD5 of "user:realm:password".
        const std::string hash = CommandOutput("printf '%s' 'reader:mydomain.com:pw' | md5sum").substr(0, 32);
        ASSERT_EQ(hash.size(), 32u);
        std::ofstream(web + "/priv/.htpasswd") << "reader:mydomain.com:" << hash << "\n";
        ASSERT_TRUE(server.Start()) << server.Output();
    }
    CServerFixture server;
};

TEST_F(HostilePathTest, EscapedPathsMeetTheSameProtectionAsPlainOnes) {
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/priv/secret.txt", 401},
        {"/priv/secret%2etxt", 401},
        {"/priv/%73ecret.txt", 401},
        {"/priv%2fsecret.txt", 401},
        {"/priv//secret%2Etxt", 401},
        {"/priv/", 401},
        {"/%70riv/", 401},
        {"/priv/.htpasswd", 404},
        {"/priv/%2ehtpasswd", 404},
        {"/priv/%2Ehtpasswd", 404},
        {"/priv%2f.htpasswd", 404},
        {"/pub/.hidden", 404},
        {"/pub/%2ehidden", 404},
        {"/pub/%2e/a%20b.txt", 404},
    };
    for (const auto& c : cases) {
        const std::string reply = Get(server.Port(), c.path);
        EXPECT_EQ(StatusOf(reply), c.status) << c.path << "\n" << reply.substr(0, 300);
        for (const char* content : {"the secret", "private index", "reader:", "hidden text"})
            EXPECT_EQ(reply.find(content), std::string::npos) << c.path << " served " << content;
    }
    // The escaped name of a file outside the protected folder is served.
    EXPECT_EQ(BodyOf(Get(server.Port(), "/pub/a%20b.txt")), "public text");
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The body a GET with HTTP digest login brings, empty on failure.
std::string DigestGet(const std::string& url, const std::string& account) {
    std::string body;
    CURL* curl = curl_easy_init();
    if (!curl) return body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERPWD, account.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        body.clear();
    curl_easy_cleanup(curl);
    return body;
}

TEST_F(HostilePathTest, AnAccountOfThePasswordFileReadsEscapedPathsToo) {
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    for (const char* path : {"/priv/secret.txt", "/priv/secret%2etxt", "/priv/%73ecret.txt"}) {
        EXPECT_EQ(DigestGet(url + path, "reader:pw"), "the secret") << path;
        EXPECT_EQ(DigestGet(url + path, "reader:wrong"), "") << path;
    }
}

TEST_F(HostilePathTest, FoldersAreNeverListed) {
    const struct {
        const char* path;
        int status;
    } cases[] = {{"/version/", 403}, {"/pub/", 403}, {"/version", 301}, {"/%76ersion/", 404}};
    for (const auto& c : cases) {
        const std::string reply = Get(server.Port(), c.path);
        EXPECT_EQ(StatusOf(reply), c.status) << c.path << "\n" << reply.substr(0, 300);
        EXPECT_EQ(reply.find("Zentry-setup.zip"), std::string::npos) << c.path;
        EXPECT_EQ(reply.find("a b.txt"), std::string::npos) << c.path;
    }
    EXPECT_EQ(BodyOf(Get(server.Port(), "/version/Zentry-setup.zip")), "the release");
}

TEST(HostileFormRootTest, OnlyTheFormRootAndASlashNameACommand) {
    CServerFixture server;
    ASSERT_TRUE(server.Start()) << server.Output();
    const struct {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/Lumeno/version", 200, "Lumeno Official Version v2.01"},
        {"/Lumeno%2fversion", 200, "Lumeno Official Version v2.01"},
        {"/Lumeno", 200, "Missing form name"},
        {"/Lumeno/", 200, "Missing form name"},
        {"/Lumenox/version", 404, nullptr},
        {"/LumenoX/version", 404, nullptr},
        {"/Lumeno.htm/version", 404, nullptr},
        {"/Lumeno_version", 404, nullptr},
    };
    for (const auto& c : cases) {
        const std::string reply = Get(server.Port(), c.path);
        EXPECT_EQ(StatusOf(reply), c.status) << c.path << "\n" << reply.substr(0, 300);
        if (c.body) {
            EXPECT_EQ(BodyOf(reply), c.body) << c.path;
        } else {
            EXPECT_EQ(reply.find("Lumeno Official Version"), std::string::npos) << c.path;
        }
    }
}

TEST(HostileFormRootTest, TwoContentLengthsAreRefused) {
    CServerFixture server;
    ASSERT_TRUE(server.Start()) << server.Output();
    const std::string start = "POST /Lumeno/send_mymessage HTTP/1.1\r\nHost: t\r\nConnection: close\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"different", start + "Content-Length: 8\r\nContent-Length: 30\r\n\r\nmsg=noteGET /Lumeno/version HTTP/1.1\r\n\r\n"},
        {"equal", start + "Content-Length: 8\r\ncontent-length: 8\r\n\r\nmsg=note"},
        {"on a GET", "GET /Lumeno/version HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                     "Content-Length: 0\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const std::string reply = Exchange(server.Port(), c.request);
        EXPECT_EQ(StatusOf(reply), 400) << c.what << "\n" << reply.substr(0, 300);
        EXPECT_EQ(reply.find("success"), std::string::npos) << c.what;
    }
    EXPECT_EQ(FileMode(server.Dir() + "/remote_info.txt"), -1) << "a message was stored";
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

TEST(HostileFormRootTest, RequestsWithoutAPathGetOneReplyAndTheConnectionEnds) {
    CServerFixture server;
    ASSERT_TRUE(server.Start()) << server.Output();
    const struct {
        const char* what;
        const char* request;
        int status;
    } cases[] = {
        {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: t\r\n\r\n", 200},
        {"OPTIONS * in HTTP/1.0", "OPTIONS * HTTP/1.0\r\n\r\n", 200},
        {"OPTIONS * with a body", "OPTIONS * HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc", 200},
        {"GET *", "GET * HTTP/1.1\r\nHost: t\r\n\r\n", 400},
        // civetweb's own answer, and no second one.
        {"OPTIONS * with a bad header", "OPTIONS * HTTP/1.1\r\nno colon\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const int fd = ConnectLoopback(server.Port());
        ASSERT_GE(fd, 0);
        send(fd, c.request, strlen(c.request), MSG_NOSIGNAL);
        // Everything until the server closes: one reply, then the end.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string reply;
        char buffer[4096];
        ssize_t got;
        while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(got));
        close(fd);
        EXPECT_EQ(got, 0) << c.what << ": the connection was held";
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << "\n" << reply.substr(0, 300);
        EXPECT_EQ(reply.find("HTTP/", 5), std::string::npos) << c.what << ": more than one reply\n" << reply;
        if (c.status == 200) {
            EXPECT_TRUE(WholeReply(reply)) << c.what;
            EXPECT_NE(reply.find("\r\nAllow: "), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(server.Command("version"), "Lumeno Official Version v2.01");
}

}  // namespace
