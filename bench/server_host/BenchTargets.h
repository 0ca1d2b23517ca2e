// What the server benchmarks share: the median of a round's figures, and
// the lines that report a figure against its target.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Prints each figure on a line of the program it measures; counts the
// targets missed and the runs that failed.
class CTargets {
public:
    explicit CTargets(const std::string& program) : m_program(program) {}
    void Report(const std::string& what, const std::string& figure, bool met) {
        printf("%-10s %-52s %s: %s\n", m_program.c_str(), what.c_str(), figure.c_str(), met ? "met" : "NOT MET");
        if (!met) ++missed;
        fflush(stdout);
    }
    // A figure without a target, of who ("baseline" or the program).
    void Print(const std::string& who, const std::string& what, const std::string& figure) {
        printf("%-10s %-52s %s (no target)\n", who.c_str(), what.c_str(), figure.c_str());
        fflush(stdout);
    }
    void Fail(const std::string& what) {
        printf("%-10s %s\n", m_program.c_str(), what.c_str());
        ++missed;
        fflush(stdout);
    }
    const std::string& Program() const { return m_program; }

    int missed = 0;

private:
    std::string m_program;
};
