#include "OperatorRuns.h"

namespace {

struct COperatorChars {
    bool is[256];
    constexpr COperatorChars() : is() {
        for (const char* p = "~!@#^&|`?+-*/%<>="; *p; ++p) is[static_cast<unsigned char>(*p)] = true;
    }
};
constexpr COperatorChars kOperatorChars;

}  // namespace

bool WithinOperatorRunBound(const std::string& sql, std::string& error) {
    unsigned long long cost = 0;
    unsigned long long run = 0;
    for (size_t i = 0; i <= sql.size(); ++i) {
        if (i < sql.size() && kOperatorChars.is[static_cast<unsigned char>(sql[i])]) {
            ++run;
            continue;
        }
        cost += run * run;
        run = 0;
        if (cost > kMostOperatorRunCost) {
            error = "the statement holds runs of operator characters too long to read";
            return false;
        }
    }
    return true;
}
