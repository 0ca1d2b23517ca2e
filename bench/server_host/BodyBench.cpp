// Request bodies on lumenolite with its own web server defaults:
//  - a small POST (version, a 9-byte body, each on a new connection) with
//    1500 idle connections open, against the same POST with none: at most
//    1.5 times the time;
//  - the server's CPU time for 1 MiB bodies sent in chunks of 8 KiB,
//    against the same bodies with a Content-Length: at most 2 times
//    (civetweb reads each chunk's size line a byte per system call, some
//    20 us a chunk).
// Each ratio is taken within a round from loads run one after the other,
// and the median of the rounds counts. Exit code 1 when a target is
// missed or a run fails.
#include "RawHttp.h"
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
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

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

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

struct CTargets {
    int missed = 0;
    void Report(const std::string& what, const std::string& figure, bool met) {
        printf("%-10s %-46s %s: %s\n", "lumenolite", what.c_str(), figure.c_str(), met ? "met" : "NOT MET");
        if (!met) ++missed;
        fflush(stdout);
    }
    void Fail(const std::string& what) {
        printf("%-10s %s\n", "lumenolite", what.c_str());
        ++missed;
        fflush(stdout);
    }
};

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

}  // namespace

int main() {
    // The idle connections need a descriptor each.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kIdle + 256) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kIdle + 256);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    CTargets targets;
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
