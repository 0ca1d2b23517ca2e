// How the log masking of a failed statement grows with the statement: for
// each shape of text that once cost the square of its length, the time per
// byte at 2 MiB against the time per byte at 512 KiB (target: at most 2.0;
// a cost growing with the square of the length gives about 4).
#include "LogMask.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const int kRounds = 3;

double Best(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        if (d.count() < best) best = d.count();
    }
    return best;
}

std::string Repeat(const std::string& piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

// A statement of about bytes and the error text its database gives.
struct CShape {
    const char* what;
    std::function<std::string(size_t)> sql;
    std::function<std::string(const std::string&)> error;
};

}  // namespace

int main() {
    const auto noColumn = [](const std::string&) { return std::string("no such column: no_such_column"); };
    const CShape shapes[] = {
        {"a literal of doubled quotes",
         [](size_t n) { return "update t set USER_PASSWD = '" + Repeat("''", n) + "' where no_such_column = 1"; },
         noColumn},
        {"a double-quoted word of doubled quotes",
         [](size_t n) { return "update t set USER_PASSWD = 'x' where c = \"" + Repeat("\"\"", n) + "\""; }, noColumn},
        {"many literals",
         [](size_t n) { return "update t set USER_PASSWD = 'x' where no_such_column in (" + Repeat("'a', ", n) + "'a')"; },
         noColumn},
        {"a secret all through the error text",
         [](size_t n) { return "select 1 from t where USER_PASSWD = 'A' and USER_ID = 1 " + Repeat("A", n); },
         [](const std::string& sql) { return "near \"" + sql.substr(sql.rfind(' ') + 1) + "\": syntax error"; }},
        {"bind variables without a type's end",
         [](size_t n) { return "update t set USER_PASSWD = :a<char[8] where c = " + Repeat(":b<x ", n); }, noColumn},
    };
    bool met = true;
    printf("Log masking of a failed statement, time per byte at 2 MiB / at 512 KiB (best of %d)\n", kRounds);
    for (const CShape& shape : shapes) {
        double seconds[2];
        const size_t sizes[2] = {512 * 1024, 2048 * 1024};
        for (int i = 0; i < 2; ++i) {
            const std::string sql = shape.sql(sizes[i]);
            const std::string error = shape.error(sql);
            seconds[i] = Best([&] {
                const std::string logged = ErrorForLog(error, sql) + SqlForLog(sql);
                if (logged.empty()) printf("?");
            });
        }
        const double ratio = seconds[1] / seconds[0] / 4;
        met = met && ratio <= 2.0;
        printf("  %-40s %8.2f ms at 512 KiB %8.2f ms at 2 MiB  ratio %.2f\n", shape.what, seconds[0] * 1e3,
               seconds[1] * 1e3, ratio);
    }
    printf("  target ratio <= 2.00: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
