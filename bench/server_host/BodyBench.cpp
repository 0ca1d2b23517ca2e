// Request bodies on lumenolite:
//  - POSTs at 8 connections (version, a 9-byte body, each POST on a new
//    connection as the client sends them), the rate with 2000 idle
//    connections kept alive after a request, and without them. With
//    ZENTRY_BENCH_BASELINE=<the bin folder of another build> the same
//    loads run on that build's lumenolite too, the two taking turns within
//    each round: each rate at least 0.9 of the other build's. Either way,
//    the rate beside the idle connections at least 0.4 of the rate without
//    them (a lookup of the connection's socket that lists the descriptors
//    for every body measured 0.1); the server's CPU time a POST is
//    printed;
//  - with the program's own web server defaults, a small POST (the same,
//    one at a time) with 1500 silent connections open, against the same
//    POST with none: at most 1.5 times the time;
//  - the server's CPU time for 1 MiB bodies sent in chunks of 8 KiB,
//    against the same bodies with a Content-Length: at most 2 times
//    (civetweb reads each chunk's size line a byte per system call, some
//    20 us a chunk).
// Each ratio is taken within a round from loads run one after the other,
// and the median of the rounds counts. Exit code 1 when a target is
// missed or a run fails.
#include "BenchTargets.h"
#include "RawHttp.h"
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 5;
const int kIdle = 1500;
const int kPosts = 300;
const int kBodies = 16;
const size_t kBodySize = 1024 * 1024;
const size_t kChunk = 8 * 1024;
const int kKeptAlive = 2000;
const int kPosters = 8;
const double kLoadSeconds = 1.5;

using Clock = std::chrono::steady_clock;

// The CPU time all threads of the process have used, in seconds.
double ProcessCpuSeconds(int pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns) total += ns / 1e9;
    }
    closedir(dir);
    return total;
}

int OpenDescriptors(int pid) {
    int count = 0;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    while (readdir(dir)) ++count;
    closedir(dir);
    return count;
}

class CBodyBench {
public:
    explicit CBodyBench(CTargets& targets) : m_targets(targets) {}
    bool Setup();
    void IdleConnections();
    void ChunkedCpu();

private:
    // The median time of kPosts small POSTs, in ms; negative on a failure.
    double SmallPosts();
    // The server's CPU seconds for kBodies bodies; negative on a failure.
    double BodiesCpu(const std::string& request);

    CTargets& m_targets;
    CServerFixture m_server;
};

bool CBodyBench::Setup() {
    // The program's own limits: a worker thread for each connection.
    m_server.RemoveIni("common", "num_threads");
    m_server.SetIni("common", "log_sql", "0");
    if (!m_server.Start()) {
        m_targets.Fail("does not start: " + m_server.Output());
        return false;
    }
    return true;
}

double CBodyBench::SmallPosts() {
    const std::string request =
        "POST /Lumeno/version HTTP/1.1\r\nHost: b\r\nConnection: close\r\n"
        "Content-Length: 9\r\n\r\nmsg=hello";
    std::vector<double> ms;
    // The first third warms the caches and the cores' clocks up, and is
    // not counted.
    for (int i = 0; i < kPosts + kPosts / 2; ++i) {
        const Clock::time_point start = Clock::now();
        if (BodyOf(Exchange(m_server.Port(), request, 30)).compare(0, 8, "Lumeno O") != 0) return -1;
        if (i >= kPosts / 2)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(ms);
}

void CBodyBench::IdleConnections() {
    std::vector<double> none, idle, ratios;
    const int before = OpenDescriptors(m_server.Pid());
    for (int round = 0; round < kRounds; ++round) {
        const double alone = SmallPosts();
        // Silent connections, each taken by a worker thread; the server
        // drops them after its request time, so each round opens new ones.
        // A hundred at a time, each hundred accepted before the next: more
        // at once overflow the listening queue, and the server would take
        // the rest only seconds later.
        std::vector<int> fds;
        const Clock::time_point wait = Clock::now();
        while (static_cast<int>(fds.size()) < kIdle && Clock::now() - wait < std::chrono::seconds(3)) {
            for (int i = 0; i < 100; ++i) {
                const int fd = ConnectLoopback(m_server.Port());
                if (fd >= 0) fds.push_back(fd);
            }
            while (OpenDescriptors(m_server.Pid()) < before + static_cast<int>(fds.size()) &&
                   Clock::now() - wait < std::chrono::seconds(3))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const int open = OpenDescriptors(m_server.Pid()) - before;
        const double crowded = SmallPosts();
        for (int fd : fds) close(fd);
        if (alone < 0 || crowded < 0 || static_cast<int>(fds.size()) < kIdle || open < kIdle) {
            m_targets.Fail("small POST with idle connections failed (" + std::to_string(fds.size()) +
                           " connected, " + std::to_string(open) + " open in the server)");
            return;
        }
        none.push_back(alone);
        idle.push_back(crowded);
        ratios.push_back(crowded / alone);
        // Until the server has let the idle ones go.
        const Clock::time_point gone = Clock::now();
        while (OpenDescriptors(m_server.Pid()) > before + 16 && Clock::now() - gone < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char figure[160];
    snprintf(figure, sizeof figure, "%.3f ms / %.3f ms = %.2f (<= 1.50)", Median(idle), Median(none),
             Median(ratios));
    m_targets.Report("small POST, 1500 idle / no idle connections", figure, Median(ratios) <= 1.5);
}

double CBodyBench::BodiesCpu(const std::string& request) {
    const double start = ProcessCpuSeconds(m_server.Pid());
    for (int i = 0; i < kBodies; ++i) {
        if (BodyOf(Exchange(m_server.Port(), request, 30)).compare(0, 8, "Lumeno O") != 0) return -1;
    }
    return ProcessCpuSeconds(m_server.Pid()) - start;
}

void CBodyBench::ChunkedCpu() {
    const std::string body = "msg=" + std::string(kBodySize - 4, 'a');
    const std::string head = "POST /Lumeno/version HTTP/1.1\r\nHost: b\r\nConnection: close\r\n";
    const std::string withLength =
        head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    std::vector<double> lengthCpu, chunkedCpu, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double a = BodiesCpu(withLength);
        const double b = BodiesCpu(chunked);
        if (a <= 0 || b < 0) {
            m_targets.Fail("1 MiB bodies failed");
            return;
        }
        lengthCpu.push_back(a * 1000 / kBodies);
        chunkedCpu.push_back(b * 1000 / kBodies);
        ratios.push_back(b / a);
    }
    char figure[160];
    snprintf(figure, sizeof figure, "%.2f ms / %.2f ms CPU per MiB = %.2f (<= 2.00)",
             Median(chunkedCpu), Median(lengthCpu), Median(ratios));
    m_targets.Report("1 MiB body, 8 KiB chunks / Content-Length", figure, Median(ratios) <= 2.0);
}

// A lumenolite for the POST rates, of this build or of the one in another
// bin folder: a worker thread for each kept-alive connection and each
// poster, and kept-alive connections held for the whole run.
class CRatedServer {
public:
    CRatedServer(const std::string& name, const std::string& binFolder) : m_name(name), m_binFolder(binFolder) {}
    ~CRatedServer() { CloseKeptAlive(); }
    // Empty when it started, else why not.
    std::string Start();
    // POSTs a second from kPosters clients one after another, each POST on
    // a new connection (negative on a failure), and the server's CPU time
    // a POST in us.
    double PostRate(double& cpuUs);
    // Opens kKeptAlive connections, each kept alive after a request and
    // then idle; false on a failure.
    bool OpenKeptAlive();
    // Closes them and waits until the server has too.
    void CloseKeptAlive();
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::string m_binFolder;
    CServerFixture m_server;
    std::vector<int> m_kept;
    int m_before = 0;
};

std::string CRatedServer::Start() {
    m_server.SetIni("common", "num_threads", std::to_string(kKeptAlive + kPosters + 56));
    m_server.SetIni("common", "keep_alive_timeout_ms", "600000");
    m_server.SetIni("common", "log_sql", "0");
    if (!m_server.Prepare()) return "cannot prepare its folder";
    if (!m_binFolder.empty()) {
        std::error_code error;
        std::filesystem::copy_file(m_binFolder + "/lumenolite", m_server.ProgramPath(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) return m_binFolder + "/lumenolite: " + error.message();
    }
    if (!m_server.Start()) return "does not start: " + m_server.Output();
    return std::string();
}

double CRatedServer::PostRate(double& cpuUs) {
    const std::string request =
        "POST /Lumeno/version HTTP/1.1\r\nHost: b\r\nConnection: close\r\n"
        "Content-Length: 9\r\n\r\nmsg=hello";
    std::atomic<bool> stop{false};
    std::atomic<bool> counting{false};
    std::atomic<bool> failed{false};
    std::atomic<long> posts{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kPosters; ++i) {
        clients.emplace_back([&] {
            while (!stop) {
                if (BodyOf(Exchange(m_server.Port(), request, 30)).compare(0, 8, "Lumeno O") != 0) {
                    failed = true;
                    return;
                }
                if (counting) ++posts;
            }
        });
    }
    // The first moments warm the caches and the cores' clocks up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu = ProcessCpuSeconds(m_server.Pid());
    counting = true;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kLoadSeconds));
    counting = false;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long counted = posts;
    cpuUs = counted > 0 ? (ProcessCpuSeconds(m_server.Pid()) - cpu) * 1e6 / counted : 0;
    stop = true;
    for (std::thread& client : clients) client.join();
    return failed ? -1 : counted / seconds;
}

bool CRatedServer::OpenKeptAlive() {
    m_before = OpenDescriptors(m_server.Pid());
    const std::string get = "GET /Lumeno/version HTTP/1.1\r\nHost: b\r\n\r\n";
    // A hundred at a time, each hundred answered before the next: more at
    // once overflow the listening queue.
    while (m_kept.size() < static_cast<size_t>(kKeptAlive)) {
        const size_t first = m_kept.size();
        for (int i = 0; i < 100 && m_kept.size() < static_cast<size_t>(kKeptAlive); ++i) {
            const int fd = ConnectLoopback(m_server.Port());
            if (fd < 0) return false;
            m_kept.push_back(fd);
            send(fd, get.data(), get.size(), MSG_NOSIGNAL);
        }
        for (size_t i = first; i < m_kept.size(); ++i) {
            if (BodyOf(ReadReply(m_kept[i])).compare(0, 8, "Lumeno O") != 0) return false;
        }
    }
    return true;
}

void CRatedServer::CloseKeptAlive() {
    if (m_kept.empty()) return;
    for (int fd : m_kept) close(fd);
    m_kept.clear();
    const Clock::time_point start = Clock::now();
    while (OpenDescriptors(m_server.Pid()) > m_before + 16 && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string Rate(double perSecond) {
    char text[32];
    snprintf(text, sizeof text, "%.0f/s", perSecond);
    return text;
}

std::string Ratio(double over, double under, double ratio, const char* target) {
    char text[96];
    snprintf(text, sizeof text, " = %.2f (%s)", ratio, target);
    return Rate(over) + " / " + Rate(under) + text;
}

// The POST rates of this build, and of the baseline's when one is named.
void PostRates(CTargets& targets) {
    std::vector<std::unique_ptr<CRatedServer>> servers;
    servers.push_back(std::make_unique<CRatedServer>("this build", ""));
    const char* baseline = getenv("ZENTRY_BENCH_BASELINE");
    if (baseline && *baseline) servers.push_back(std::make_unique<CRatedServer>("baseline", baseline));
    for (auto& server : servers) {
        const std::string error = server->Start();
        if (!error.empty()) {
            targets.Fail(server->Name() + " " + error);
            return;
        }
    }
    const size_t count = servers.size();
    std::vector<std::vector<double>> none(count), idle(count), idleShare(count), noneCpu(count), idleCpu(count);
    std::vector<double> noneRatio, idleRatio;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<size_t> order;
        for (size_t i = 0; i < count; ++i) order.push_back(round % 2 ? count - 1 - i : i);
        std::vector<double> alone(count), crowded(count), aloneCpu(count), crowdedCpu(count);
        for (size_t i : order) alone[i] = servers[i]->PostRate(aloneCpu[i]);
        for (size_t i : order) {
            crowded[i] = servers[i]->OpenKeptAlive() ? servers[i]->PostRate(crowdedCpu[i]) : -1;
            servers[i]->CloseKeptAlive();
        }
        for (size_t i = 0; i < count; ++i) {
            if (alone[i] <= 0 || crowded[i] <= 0) {
                targets.Fail("POSTs at " + std::to_string(kPosters) + " connections on " + servers[i]->Name() +
                             " failed");
                return;
            }
            none[i].push_back(alone[i]);
            idle[i].push_back(crowded[i]);
            idleShare[i].push_back(crowded[i] / alone[i]);
            noneCpu[i].push_back(aloneCpu[i]);
            idleCpu[i].push_back(crowdedCpu[i]);
        }
        if (count > 1) {
            noneRatio.push_back(alone[0] / alone[1]);
            idleRatio.push_back(crowded[0] / crowded[1]);
        }
    }
    const std::string posts = "POSTs at " + std::to_string(kPosters) + " connections";
    const std::string kept = std::to_string(kKeptAlive) + " kept-alive idle";
    for (size_t i = 0; i < count; ++i)
        printf("%-10s %-46s %.0f us / %.0f us (no target)\n", i ? "baseline" : "lumenolite",
               ("server CPU a POST, " + kept + " / none").c_str(), Median(idleCpu[i]), Median(noneCpu[i]));
    targets.Report(posts + ", " + kept + " / none",
                   Ratio(Median(idle[0]), Median(none[0]), Median(idleShare[0]), ">= 0.40"),
                   Median(idleShare[0]) >= 0.4);
    if (count < 2) {
        printf("%-10s %s: no baseline (ZENTRY_BENCH_BASELINE unset), not compared\n", "lumenolite", posts.c_str());
        return;
    }
    printf("%-10s %-46s %s\n", "baseline", (posts + ", " + kept + " / none").c_str(),
           Ratio(Median(idle[1]), Median(none[1]), Median(idleShare[1]), "no target").c_str());
    targets.Report(posts + " / baseline's", Ratio(Median(none[0]), Median(none[1]), Median(noneRatio), ">= 0.90"),
                   Median(noneRatio) >= 0.9);
    targets.Report(posts + ", " + kept + " / baseline's",
                   Ratio(Median(idle[0]), Median(idle[1]), Median(idleRatio), ">= 0.90"), Median(idleRatio) >= 0.9);
}
}  // namespace

int main() {
    // The idle connections need a descriptor each, in this process and in
    // the server, which takes this limit on.
    rlimit limit;
    const rlim_t wanted = std::max(kIdle, kKeptAlive) + 256;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, wanted);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    CTargets targets("lumenolite");
    PostRates(targets);
    {
        CBodyBench bench(targets);
        if (bench.Setup()) {
            bench.IdleConnections();
            bench.ChunkedCpu();
        }
    }
    if (targets.missed) printf("%d target(s) missed\n", targets.missed);
    return targets.missed ? 1 : 0;
}
