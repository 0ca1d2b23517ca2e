// The cost of the HAProxy hop: one Lumeno over PostgreSQL reached directly
// against two behind HAProxy with the shipped configuration, both over the
// same database of 100 000 defects on this machine. Clients from 8 loopback
// addresses (half of them sent to each server) either keep their
// connection alive or open a new one per request, as the real client does;
// select2 of one defect and of 100-row pages at 8 and 32 connections. Each
// load runs directly and through HAProxy one after the other within a
// round, and the median of the rounds' ratios counts. Target: through
// HAProxy at least 0.65 of direct at 8 kept-alive connections (8 cores
// measured 0.64-0.84 for one defect, whatever the configuration's
// defences: the hop's own latency, HAProxy waking for each request, weighs
// most on 8 clients of tiny requests). Single rounds of one run spread from
// 0.62 to 0.91 on a shared machine, hence 9 of them. The two
// servers share this machine's cores, so the figure is the hop's cost, not
// the gain of a second machine. Exit code 1 when a target is missed or a
// run fails.
#include "AddressClient.h"
#include "DeployCluster.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 9;
const double kSeconds = 1.0;
const int kAddresses = 8;

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The logged-in clients of one way in (direct or through HAProxy), one per
// address.
struct CWayIn {
    std::string name;
    int port = 0;
    std::vector<std::unique_ptr<CAddressClient>> clients;
};

// One GET after another over one kept-alive connection from the address.
class CKeepAliveClient {
public:
    CKeepAliveClient(const std::string& address, int port)
        : m_base("http://127.0.0.1:" + std::to_string(port)), m_curl(curl_easy_init()) {
        curl_easy_setopt(m_curl.get(), CURLOPT_INTERFACE, address.c_str());
        curl_easy_setopt(m_curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl.get(), CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(m_curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    }
    // False on a failed transfer or a status other than 200 (body says why).
    bool Get(const std::string& pathAndQuery, std::string& body) {
        body.clear();
        const std::string url = m_base + pathAndQuery;
        curl_easy_setopt(m_curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl.get(), CURLOPT_WRITEDATA, &body);
        const CURLcode rc = curl_easy_perform(m_curl.get());
        long status = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (rc == CURLE_OK && status == 200) return true;
        body = rc != CURLE_OK ? curl_easy_strerror(rc) : "status " + std::to_string(status) + ": " + body;
        return false;
    }

private:
    struct CEasyCleanup {
        void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    };
    static size_t Collect(char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }
    std::string m_base;
    std::unique_ptr<CURL, CEasyCleanup> m_curl;
};

struct CLoad {
    const char* name;
    int connections;
    bool keepAlive;
    // The command parameters of request i.
    std::function<std::string(long i)> params;
    long rows;
};

// Requests per second of the load through the way in; -1 when a request
// failed (printed).
double Rate(const CWayIn& way, const CLoad& load) {
    std::atomic<long> done{0}, failed{0};
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kSeconds));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < load.connections; ++t) {
        threads.emplace_back([&, t] {
            CAddressClient& client = *way.clients[t % way.clients.size()];
            CKeepAliveClient kept(client.Address(), way.port);
            const std::string path = "/Lumeno/select2?";
            std::string reply;
            for (long i = t; std::chrono::steady_clock::now() < until; i += load.connections) {
                const std::string url = path + CServerFixture::Escape(load.params(i)) +
                                        "&session_id=" + client.Session();
                const bool ok = (load.keepAlive ? kept.Get(url, reply) : client.Get(url, reply)) &&
                                CDeployCluster::RowsOf(reply) == load.rows;
                if (ok) {
                    ++done;
                } else if (failed++ == 0) {
                    printf("%s, %s: %s\n", way.name.c_str(), load.name, reply.substr(0, 200).c_str());
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return failed ? -1 : done / took.count();
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_ALL);
    const std::string missing = CDeployCluster::Missing();
    if (!missing.empty()) {
        printf("cannot run here: %s\n", missing.c_str());
        return 1;
    }
    int missed = 0;
    {
        CDeployCluster cluster;
        std::string error;
        if (!cluster.Start(error)) {
            printf("cannot start: %s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> addresses = cluster.AddressesOf(0, kAddresses / 2);
        const std::vector<std::string> others = cluster.AddressesOf(1, kAddresses / 2);
        addresses.insert(addresses.end(), others.begin(), others.end());
        if (addresses.size() != static_cast<size_t>(kAddresses)) {
            printf("HAProxy does not spread %d addresses over both servers\n", kAddresses);
            return 1;
        }
        CWayIn ways[2];
        ways[0].name = "one Lumeno direct";
        ways[1].name = "two behind HAProxy";
        const int ports[2] = {cluster.Server(0).Port(), cluster.Proxy().Port()};
        for (int w = 0; w < 2; ++w) {
            ways[w].port = ports[w];
            for (const std::string& address : addresses) {
                ways[w].clients.push_back(std::make_unique<CAddressClient>(address, ports[w]));
                if (!ways[w].clients.back()->Login()) {
                    printf("%s: login from %s failed\n", ways[w].name.c_str(), address.c_str());
                    return 1;
                }
            }
        }
        const auto oneDefect = [](long i) {
            return "maxcount=300&sql=" +
                   CServerFixture::Encode("select * from t_bug where BG_BUG_ID=" +
                                          std::to_string(1 + (i * 7919) % CDeployCluster::kDefects) + " ");
        };
        const auto page = [](long i) {
            const long after = (i * 100) % (CDeployCluster::kDefects - 100);
            return "maxcount=100&sql=" +
                   CServerFixture::Encode(CDeployCluster::ListSql(" and BG_BUG_ID > " + std::to_string(after)));
        };
        const CLoad loads[] = {
            {"one defect, 8 kept-alive connections", 8, true, oneDefect, 1},
            {"100-row pages, 8 kept-alive connections", 8, true, page, 100},
            {"one defect, 32 kept-alive connections", 32, true, oneDefect, 1},
            {"100-row pages, 32 kept-alive connections", 32, true, page, 100},
            {"one defect, 8 new connections", 8, false, oneDefect, 1},
            {"100-row pages, 8 new connections", 8, false, page, 100},
            {"one defect, 32 new connections", 32, false, oneDefect, 1},
            {"100-row pages, 32 new connections", 32, false, page, 100}};
        const int kLoadCount = sizeof loads / sizeof loads[0];
        printf("%d defects over PostgreSQL; select2 from %d addresses; %d rounds of %.0f s\n",
               CDeployCluster::kDefects, kAddresses, kRounds, kSeconds);
        // Warms the servers' statements and the database's cache.
        for (const CLoad& load : loads)
            for (const CWayIn& way : ways) Rate(way, load);
        std::vector<double> ratios[kLoadCount], direct[kLoadCount], proxied[kLoadCount];
        bool failed = false;
        for (int round = 0; round < kRounds && !failed; ++round) {
            for (int l = 0; l < kLoadCount && !failed; ++l) {
                const double d = Rate(ways[0], loads[l]);
                const double p = Rate(ways[1], loads[l]);
                failed = d < 0 || p < 0;
                direct[l].push_back(d);
                proxied[l].push_back(p);
                ratios[l].push_back(p / d);
            }
        }
        if (failed) {
            ++missed;
        } else {
            for (int l = 0; l < kLoadCount; ++l) {
                const double ratio = Median(ratios[l]);
                char figure[160];
                snprintf(figure, sizeof figure, "%.0f/s through HAProxy / %.0f/s direct = %.2f",
                         Median(proxied[l]), Median(direct[l]), ratio);
                if (loads[l].connections == 8 && loads[l].keepAlive) {
                    const bool met = ratio >= 0.65;
                    printf("%-42s %s (>= 0.65): %s\n", loads[l].name, figure, met ? "met" : "NOT MET");
                    if (!met) ++missed;
                } else {
                    printf("%-42s %s (no target)\n", loads[l].name, figure);
                }
            }
        }
    }
    curl_global_cleanup();
    if (missed) printf("%d target(s) missed\n", missed);
    return missed ? 1 : 0;
}
