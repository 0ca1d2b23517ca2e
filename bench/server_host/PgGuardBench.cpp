// The guard of the connection Lumeno's users share over PostgreSQL:
//  - statements the server checks after they ran (a SELECT calling
//    format()), and the plain ones it does not (an UPDATE, a one-row
//    select through GET), at 8 connections each. With
//    ZENTRY_BENCH_BASELINE=<the bin folder of another build> the same
//    loads run on that build's Lumeno too, the two taking turns within
//    each round: a checked statement at least 0.7 of the other build's
//    rate, the plain ones at least 0.9;
//  - the writes of 4 users beside 8 threads of one user whose statements
//    are refused and set back (set work_mem), against the same writes
//    beside 8 threads of plain statements (select 1): at least 0.4 (a
//    new logon for each refusal left some 0.05; a baseline without the
//    guard runs them).
// Each ratio is taken within a round from loads run one after the other,
// and the median of the rounds counts. Without a baseline the rates are
// printed and not compared. Exit code 1 when a target is missed or a run
// fails; 0 with a note when PostgreSQL is not installed.
#include "BenchTargets.h"
#include "PgServerFixture.h"
#include "ServerFixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 3;
const int kClients = 8;
const int kWriters = 4;
const double kLoadSeconds = 1.5;

using Clock = std::chrono::steady_clock;

std::string Ratio(double over, double under, const char* target) {
    char text[128];
    snprintf(text, sizeof text, "%.0f/s / %.0f/s = %.2f (%s)", over, under, under > 0 ? over / under : 0, target);
    return text;
}

// A request a load sends again and again, and the reply it expects.
struct CRequest {
    bool get;
    std::string path;  // with the query for a GET
    std::string body;  // a POST's
    std::string reply;
    bool refusal = false;  // not refused by a build that has no guard
};

CRequest Post(const std::string& cmd, const std::string& sql, const std::string& reply) {
    return {false, "/Lumeno/" + cmd, "sql=" + CServerFixture::Escape(CServerFixture::Encode(sql)), reply};
}

// Lumeno over a PostgreSQL database of its own, of this build or of the one
// in another bin folder.
class CPgServer {
public:
    CPgServer(const std::string& name, const std::string& binFolder)
        : m_name(name), m_binFolder(binFolder), m_server("LumenoPg") {}
    // Empty when it started, else why not.
    std::string Start();
    const std::string& Name() const { return m_name; }
    // Requests a second from clients threads sending one request after
    // another, each thread with its own (index % requests.size());
    // negative on a wrong reply. Only the rate of the threads whose
    // index is below counted is returned.
    double Rate(const std::vector<CRequest>& requests, int clients, int counted);

private:
    std::string m_name;
    std::string m_binFolder;
    CServerFixture m_server;
};

std::string CPgServer::Start() {
    m_server.SetIni("common", "log_sql", "0");
    if (!m_server.Prepare()) return "cannot prepare its folder";
    if (!m_server.RunSql("create table t_row(id integer primary key, v integer, name varchar(40));"
                         "insert into t_row select i, 0, 'row ' || i from generate_series(1, 100) i;"))
        return "cannot make its table";
    if (!m_binFolder.empty()) {
        std::error_code error;
        std::filesystem::copy_file(m_binFolder + "/Lumeno", m_server.ProgramPath(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) return m_binFolder + "/Lumeno: " + error.message();
    }
    if (!m_server.Start()) return "does not start: " + m_server.Output();
    return std::string();
}

double CPgServer::Rate(const std::vector<CRequest>& requests, int clients, int counted) {
    std::atomic<bool> stop{false};
    std::atomic<bool> counting{false};
    std::atomic<bool> failed{false};
    std::atomic<long> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            const CRequest& r = requests[static_cast<size_t>(i) % requests.size()];
            while (!stop) {
                const CHttpReply reply = r.get ? m_server.Get(r.path) : m_server.Post(r.path, r.body);
                const bool unguarded = r.refusal && !m_binFolder.empty() && reply.body == "success";
                if (reply.body.compare(0, r.reply.size(), r.reply) != 0 && !unguarded) {
                    if (!failed.exchange(true))
                        fprintf(stderr, "%s: %s gave %s\n", m_name.c_str(), r.path.c_str(),
                                reply.body.substr(0, 200).c_str());
                    return;
                }
                if (counting && i < counted) ++done;
            }
        });
    }
    // The first moments warm the caches and the cores' clocks up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    counting = true;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kLoadSeconds));
    counting = false;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long counted_ = done;
    stop = true;
    for (std::thread& t : threads) t.join();
    return failed ? -1 : counted_ / seconds;
}

struct CLoad {
    const char* what;
    std::vector<CRequest> requests;
    double target;  // of the baseline's rate
};

void Rates(CTargets& targets, std::vector<std::unique_ptr<CPgServer>>& servers) {
    const std::string refused = "-1|the statement changed settings";
    const std::vector<CLoad> loads = {
        {"a checked statement (select format)",
         {Post("select2", "select format('%s-%s', name, v) as f from t_row where id = 7", "f\nrow 7-")}, 0.7},
        {"a plain UPDATE",
         {Post("exec_sql", "update t_row set v = v + 1 where id = 1", "success"),
          Post("exec_sql", "update t_row set v = v + 1 where id = 2", "success")},
         0.9},
        {"a one-row GET",
         {{true, "/Lumeno/select2?sql=" + CServerFixture::Escape(CServerFixture::Encode(
                                              "select id, name from t_row where id = 7")),
           "", "id|name\n7|row 7\n"}},
         0.9},
    };
    const size_t count = servers.size();
    // Writers first: their rate beside refused or plain statements.
    std::vector<CRequest> writes;
    for (int i = 0; i < kWriters; ++i)
        writes.push_back(Post("exec_sql", "update t_row set v = v + 1 where id = " + std::to_string(10 + i), "success"));
    auto beside = [&](const CRequest& other) {
        std::vector<CRequest> requests = writes;
        for (int i = 0; i < kClients; ++i) requests.push_back(other);
        return requests;
    };
    CRequest refusedSet = Post("exec_sql", "set work_mem = '8MB'", refused);
    refusedSet.refusal = true;
    const std::vector<CRequest> besideRefused = beside(refusedSet);
    const std::vector<CRequest> besidePlain = beside(Post("exec_sql", "select 1", "success"));

    std::vector<std::vector<std::vector<double>>> rates(loads.size(), std::vector<std::vector<double>>(count));
    std::vector<std::vector<double>> ratios(loads.size());
    std::vector<std::vector<double>> refusedRates(count), plainRates(count), shares(count);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<size_t> order;
        for (size_t i = 0; i < count; ++i) order.push_back(round % 2 ? count - 1 - i : i);
        for (size_t l = 0; l < loads.size(); ++l) {
            std::vector<double> rate(count);
            for (size_t i : order) rate[i] = servers[i]->Rate(loads[l].requests, kClients, kClients);
            for (size_t i = 0; i < count; ++i) {
                if (rate[i] <= 0) {
                    targets.Fail(std::string(loads[l].what) + " on " + servers[i]->Name() + " failed");
                    return;
                }
                rates[l][i].push_back(rate[i]);
            }
            if (count > 1) ratios[l].push_back(rate[0] / rate[1]);
        }
        for (size_t i : order) {
            // The writers' indexes come first: only they are counted.
            // Rate's request of thread i is requests[i % size]: with
            // size == clients each thread has its own.
            const int clients = kWriters + kClients;
            const double withRefused = servers[i]->Rate(besideRefused, clients, kWriters);
            const double withPlain = servers[i]->Rate(besidePlain, clients, kWriters);
            if (withRefused <= 0 || withPlain <= 0) {
                targets.Fail("writes beside refused statements on " + servers[i]->Name() + " failed");
                return;
            }
            refusedRates[i].push_back(withRefused);
            plainRates[i].push_back(withPlain);
            shares[i].push_back(withRefused / withPlain);
        }
    }
    const std::string besideWhat = std::to_string(kWriters) + " users' writes beside refused / plain statements";
    char share[160];
    snprintf(share, sizeof share, "%.0f/s / %.0f/s = %.2f (>= 0.40)", Median(refusedRates[0]),
             Median(plainRates[0]), Median(shares[0]));
    targets.Report(besideWhat, share, Median(shares[0]) >= 0.4);
    if (count < 2) {
        for (size_t l = 0; l < loads.size(); ++l) {
            char rate[64];
            snprintf(rate, sizeof rate, "%.0f/s", Median(rates[l][0]));
            targets.Print("LumenoPg", std::string(loads[l].what) + " at 8 connections", rate);
        }
        printf("%-10s no baseline (ZENTRY_BENCH_BASELINE unset), not compared\n", targets.Program().c_str());
        return;
    }
    snprintf(share, sizeof share, "%.0f/s / %.0f/s = %.2f", Median(refusedRates[1]), Median(plainRates[1]),
             Median(shares[1]));
    targets.Print("baseline", besideWhat, share);
    for (size_t l = 0; l < loads.size(); ++l) {
        char target[32];
        snprintf(target, sizeof target, ">= %.2f", loads[l].target);
        targets.Report(std::string(loads[l].what) + " / baseline's",
                       Ratio(Median(rates[l][0]), Median(rates[l][1]), target),
                       Median(ratios[l]) >= loads[l].target);
    }
}

}  // namespace

int main() {
    const std::string missing = PgServerFixture::Missing();
    if (!missing.empty()) {
        printf("%-10s not measured: %s\n", "LumenoPg", missing.c_str());
        return 0;
    }
    CTargets targets("LumenoPg");
    std::vector<std::unique_ptr<CPgServer>> servers;
    servers.push_back(std::make_unique<CPgServer>("this build", ""));
    const char* baseline = getenv("ZENTRY_BENCH_BASELINE");
    if (baseline && *baseline) servers.push_back(std::make_unique<CPgServer>("baseline", baseline));
    for (auto& server : servers) {
        const std::string error = server->Start();
        if (!error.empty()) targets.Fail(server->Name() + " " + error);
    }
    if (!targets.missed) Rates(targets, servers);
    if (targets.missed) printf("%d target(s) missed\n", targets.missed);
    return targets.missed ? 1 : 0;
}
