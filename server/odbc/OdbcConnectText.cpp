/*
 * Parses ODBC connection strings into ordered key and value pairs and joins them back, bracing the
 * values that need it. It builds the base text from a data source name or a whole connection
 * string plus user and password, and tells the driver kind from the DBMS and driver names. It also
 * reads one key of the named data source from odbc.ini and adds the options the SQLite driver runs
 * with. Set replaces a key matched case-insensitively in place, so the order of the pairs stays
 * and a forced option overrides what the text gave.
 */
#include "OdbcConnectText.h"

#include <odbcinst.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {

// Only spaces and tabs are cut, from both ends; all-blank text gives the empty string.
std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The pair of this key (case-insensitive), null when there is none.
std::string* Find(COdbcConnectPairs& pairs, const char* key) {
    for (auto& pair : pairs)
        if (strcasecmp(pair.first.c_str(), key) == 0) return &pair.second;
    return nullptr;
}

void Set(COdbcConnectPairs& pairs, const char* key, const std::string& value) {
    if (std::string* existing = Find(pairs, key)) *existing = value;
    else pairs.emplace_back(key, value);
}

}  // namespace

COdbcConnectPairs ParseConnectString(const std::string& text) {
    COdbcConnectPairs pairs;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // A piece with no '=' before the next ';' is skipped; with no ';' left either, the rest of
        // the text is dropped.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            if (semicolon == std::string::npos) break;
            at = semicolon + 1;  // a piece without a value
            continue;
        }
        const std::string key = Trim(text.substr(at, equals - at));
        size_t start = equals + 1;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        std::string value;
        // In a braced value "}}" stands for one '}' and the first lone '}' ends it; anything
        // between that and the next ';' is ignored. Example: "PWD={a}}b};X=1" gives PWD "a}b",
        // then X "1". An unclosed brace takes the rest of the text.
        if (start < text.size() && text[start] == '{') {
            size_t i = start + 1;
            for (; i < text.size(); ++i) {
                if (text[i] != '}') {
                    value += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '}') {
                    value += '}';
                    ++i;
                } else {
                    break;
                }
            }
            const size_t end = text.find(';', i);
            at = end == std::string::npos ? text.size() : end + 1;
        } else {
            const size_t end = text.find(';', start);
            // Unbraced values lose outer blanks; inner spaces stay.
            value = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        // An empty key drops its pair; repeated keys are all kept, in order.
        if (!key.empty()) pairs.emplace_back(key, value);
    }
    return pairs;
}

std::string JoinConnectString(const COdbcConnectPairs& pairs) {
    std::string text;
    for (const auto& pair : pairs) {
        const std::string& value = pair.second;
        // A value holding ';', '{' or '}', or starting or ending with a space, is braced with each
        // '}' doubled, so parsing keeps those characters and spaces.
        const bool braced = value.find_first_of(";{}") != std::string::npos ||
                            (!value.empty() && (value.front() == ' ' || value.back() == ' '));
        if (!text.empty()) text += ';';
        text += pair.first + '=';
        if (!braced) {
            text += value;
            continue;
        }
        text += '{';
        for (char c : value) {
            text += c;
            if (c == '}') text += '}';
        }
        text += '}';
    }
    return text;
}

std::string BaseConnectText(const std::string& server, const std::string& user,
                            const std::string& password) {
    COdbcConnectPairs pairs;
    // Text with '=' is read as a whole connection string, else as a data source name; an empty
    // user or password leaves any the text gave.
    if (server.find('=') != std::string::npos) pairs = ParseConnectString(server);
    else pairs.emplace_back("DSN", server);
    if (!user.empty()) Set(pairs, "UID", user);
    if (!password.empty()) Set(pairs, "PWD", password);
    return JoinConnectString(pairs);
}

OdbcDriverKind DriverKindOf(const std::string& dbmsName, const std::string& driverName) {
    // SQLite needs "sqlite" anywhere in the driver name, psqlODBC needs "psqlodbc" as its start;
    // both compare case-sensitively.
    if (dbmsName == "SQLite" && driverName.find("sqlite") != std::string::npos)
        return OdbcDriverKind::kSqlite;
    if (dbmsName == "PostgreSQL" && driverName.compare(0, 8, "psqlodbc") == 0)
        return OdbcDriverKind::kPsql;
    return OdbcDriverKind::kOther;
}

std::string DataSourceValue(const std::string& text, const char* key) {
    COdbcConnectPairs pairs = ParseConnectString(text);
    const std::string* dsn = Find(pairs, "DSN");
    // Empty when the text names no DSN; a key the data source lacks gives the empty default.
    if (!dsn || dsn->empty()) return std::string();
    char value[1024] = {0};
    SQLGetPrivateProfileString(dsn->c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

std::string WithDriverOptions(const std::string& base, OdbcDriverKind kind,
                              const std::string& sourceTimeout) {
    COdbcConnectPairs pairs = ParseConnectString(base);
    // Other kinds get the base text only re-joined, which may brace values differently.
    if (kind == OdbcDriverKind::kSqlite) {
        // Without StepAPI the driver reads a whole result at execute; long
        // names would put the table before each column name of a reply.
        Set(pairs, "StepAPI", "1");
        Set(pairs, "LongNames", "0");
        Set(pairs, "BigInt", "1");
        Set(pairs, "JournalMode", "WAL");
        Set(pairs, "SyncPragma", "FULL");
        // The busy timeout is the connection string's, else the data
        // source's own, else 10 s. The driver runs a write that finds the
        // file locked a second time, waiting the timeout once more: it is
        // handed half, so that the write waits the timeout in all.
        const std::string* own = Find(pairs, "Timeout");
        std::string timeout = own && !Trim(*own).empty() ? Trim(*own) : Trim(sourceTimeout);
        if (timeout.empty()) timeout = "10000";
        char* end = nullptr;
        errno = 0;
        const long ms = strtol(timeout.c_str(), &end, 10);
        // Halving rounds up: 10000 gives 5000, 7 gives 4. A timeout that is not a whole positive
        // number is passed on unchanged.
        if (errno == 0 && *end == '\0' && ms > 0) timeout = std::to_string(ms / 2 + ms % 2);
        Set(pairs, "Timeout", timeout);
    }
    return JoinConnectString(pairs);
}
