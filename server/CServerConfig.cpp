/*
 * Reads the server's settings from an ini file beside the program, and writes a default file first
 * when none exists. Load fills the fields from the file and keeps or substitutes defaults for
 * missing and out-of-range values. It then decodes the escapes of the two separators, and only
 * after that hands the results to the database connection and the session table, so both see final
 * values. Each value is looked up through ReadIniValue under one block name, with a section and a
 * key.
 */
#include "CServerConfig.h"

#include "CSessionTable.h"
#include "ReadIniValue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// This is both the block passed to every ReadIniValue lookup and the one named on the first line
// of the default file, so the file written is the file read.
const char* const kBlock = "Lumeno";

#ifdef ZENTRY_DB_SQLITE
// The file server must find its own database file: the default names one
// beside the program.
const char* const kDefaultDatabase = "db_type=SQLite\n"
                                     "db_user=korvandix\n"
                                     "db_passwd=plumtree7\n"
                                     "db_server=lumenolite.db\n";
#else
const char* const kDefaultDatabase = "db_type=Access\n"
                                     "db_user=korvandix\n"
                                     "db_passwd=plumtree7\n"
                                     "db_server=korvandix\n";
#endif

// The default file is the head, the database lines and the tail joined in that order. The head
// ends inside the [database] section, so the database lines land there.
const char* const kDefaultHead =
    "[common]\n"
    "#TCP服务端口号\n"
    "tcp_port=8780\n"
    "\n"
    "#最大返回行数\n"
    "max_count=4000\n"
    "#数据据自动提交类型,0代表非自动,1代表自动\n"
    "commit_type=1\n"
    "#查询返回时的时间格式0=yyyy-mm-dd hh:mi:ss,1=yyyymmddhh24miss \n"
    "date_format=0\n"
    "#是否去掉取的左右空格,0代表不去掉,1代表去掉\n"
    "trim_space=0\n"
    "#如果分批取数据时，指定每次取数据的条数,就是说使用selectNext命令时有效\n"
    "one_fetch_count=10\n"
    "#返回时字段间的分割符\n"
    "#\\r\\n代表windows上的换行,\\n代表是unix类型的换行,另外\\t代表tab\n"
    "#\\x方式不能与上面的方式混用,windows上代表换行\\xd\\xa,unix上则用\\xa\n"
    "sep=|\n"
    "#返回时行的分割符,如果是特殊字符有两个输入方法\n"
    "line_sep=\\n\n"
    "#查询语句至现在为止的超时时间,以秒为单位\n"
    "query_timeout=10\n"
    "#是否记录SQL语句至日志文件,0代表不记录,1代表记录\n"
    "log_sql=1\n"
    "#是否使用用户认证\n"
    "auth=0\n"
    "\n"
    "[database]\n"
    "#数据库类型\n";

const char* const kDefaultTail =
    "\n"
    "[plugin]\n"
    "#插件动态联结库的名称，必须放到plugin目录下\n"
    "user_plugin=kelv_plugin.dll\n"
    "\n"
    "#check函数的执行间隔,以秒为单位\n"
    "user_plugin_checktime=2\n";

// Replaces every occurrence, continuing after the inserted text.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Searching on from the end of the inserted text keeps the replacement from being matched
    // again, so a to that contains from cannot loop forever.
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

std::string DecodeSeparatorEscapes(const std::string& input) {
    std::string text = input;
    static const struct {
        const char* from;
        char to;
    } kEscapes[] = {{"\\a", '\a'}, {"\\b", '\b'}, {"\\f", '\f'},  {"\\n", '\n'},
                    {"\\r", '\r'}, {"\\t", '\t'}, {"\\v", '\v'},  {"\\\\", '\\'},
                    {"\\'", '\''}, {"\\\"", '"'}};
    // Named escapes are replaced one kind at a time in table order, e.g. "\t" becomes a tab.
    for (const auto& e : kEscapes) ReplaceAll(text, e.from, std::string(1, e.to));
    if (text.find("\\x") == std::string::npos) return text;
    // Hex form: every piece between backslashes and x's is one character code.
    std::string result;
    std::string piece;
    auto flush = [&]() {
        unsigned int code = 0;
        if (sscanf(piece.c_str(), "%x", &code) != 1) code = 0;
        char c = static_cast<char>(code & 0xFF);
        if (c != 0) result.push_back(c);
        piece.clear();
    };
    for (char c : text) {
        if (c == '\\' || c == 'x') {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    flush();
    return result;
}

std::string CServerConfig::IniPath() const {
    return programDir + "/" + baseName + ".ini";
}

bool CServerConfig::WriteDefaultFile() {
    const std::string path = IniPath();
    // An existing file is never overwritten: any file that opens for reading makes this return
    // false.
    if (FILE* existing = fopen(path.c_str(), "rb")) {
        fclose(existing);
        return false;
    }
    // Written beside the final name and renamed, so a reader never sees half.
    const std::string temp = path + ".tmp";
    FILE* file = fopen(temp.c_str(), "wb");
    if (!file) return false;
    std::string text = std::string("{$") + kBlock + "}\n" + kDefaultHead + kDefaultDatabase +
                       kDefaultTail;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is checked as well, because buffered data may fail to reach the file only when it is
    // closed. On any failure the temporary file is removed.
    ok = (fclose(file) == 0) && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool CServerConfig::Load(const std::string& dir, const std::string& base, CDbConnection& db,
                         CSessionTable& sessions) {
    programDir = dir;
    baseName = base;
    // A false result, whether from an existing file or a failed write, is ignored; the reads below
    // use whatever file is there.
    WriteDefaultFile();
    const std::string path = IniPath();
    // A key ReadIniValue does not find (a result other than 1) leaves the field as it was before
    // Load.
    auto readText = [&](const char* section, const char* key, std::string& field) {
        std::string value;
        if (ReadIniValue(path.c_str(), kBlock, section, key, value) == 1) field = value;
    };
    // A missing key gives 0, as does text atol cannot read, such as "abc"; "12abc" gives 12.
    auto readNumber = [&](const char* section, const char* key) -> int {
        std::string value;
        if (ReadIniValue(path.c_str(), kBlock, section, key, value) != 1) return 0;
        return static_cast<int>(atol(value.c_str()));
    };
    maxCount = readNumber("common", "max_count");
    auth = readNumber("common", "auth");
    tcpPort = readNumber("common", "tcp_port");
    queryTimeout = readNumber("common", "query_timeout");
    commitType = readNumber("common", "commit_type");
    dateFormat = readNumber("common", "date_format");
    trimSpace = readNumber("common", "trim_space");
    usePassEncode = readNumber("common", "use_pass_encode");
    oneFetchCount = readNumber("common", "one_fetch_count");
    logSql = readNumber("common", "log_sql");
    readText("common", "sep", sep);
    readText("common", "line_sep", lineSep);
    readText("database", "db_type", dbType);
    readText("database", "db_user", dbUser);
    readText("database", "db_passwd", dbPasswd);
    readText("database", "db_server", dbServer);
    readText("database", "db_file", dbFile);
    readText("common", "web_form_root", webFormRoot);
    readText("plugin", "user_plugin", userPlugin);
    enablePlugin = readNumber("plugin", "enable_plugin");
    sessionLifetime = readNumber("common", "user_plugin_checktime");
    // Only exactly 1 switches these on; 2 or -1 leave them off.
    enableExecCommand = readNumber("common", "enable_exec_command") == 1 ? 1 : 0;
    enableSetTime = readNumber("common", "enable_set_time") == 1 ? 1 : 0;
    sweepPasses = readNumber("common", "sweep_passes");
    readText("common", "bind_address", bindAddress);
    // A missing or unusable limit keeps its default.
    auto readLimit = [&](const char* key, int& field, int low, int high) {
        const int value = readNumber("common", key);
        // A value out of range keeps the field's prior value: num_threads=0 or 20000 leaves
        // numThreads as it was.
        if (value >= low && value <= high) field = value;
    };
    readLimit("num_threads", numThreads, 1, 16384);
    readLimit("connection_queue", connectionQueue, 1, 65536);
    readLimit("request_timeout_ms", requestTimeoutMs, 100, 3600000);
    readLimit("keep_alive_timeout_ms", keepAliveTimeoutMs, 100, 3600000);
    readLimit("max_request_kb", maxRequestKb, 16, 1024 * 1024);
    // 0 is a usable time: only a number that is there counts.
    auto readMilliseconds = [&](const char* key, int& field) {
        std::string value;
        // Only plain digits count: "0" sets 0, while "-5", "5s" or an empty value leave the field
        // unchanged. The limits of seven digits and 3600000 keep atoi from overflowing.
        if (ReadIniValue(path.c_str(), kBlock, "common", key, value) == 1 && !value.empty() &&
            value.size() <= 7 && value.find_first_not_of("0123456789") == std::string::npos &&
            atol(value.c_str()) <= 3600000)
            field = atoi(value.c_str());
    };
    readMilliseconds("drain_timeout_ms", drainTimeoutMs);
    readMilliseconds("stop_grace_ms", stopGraceMs);
    std::string readers;
    if (ReadIniValue(path.c_str(), kBlock, "common", "read_connections", readers) == 1)
        readConnections = std::max(0, std::min(atoi(readers.c_str()), kMostReadConnections));
    else
        readConnections = DefaultReadConnections();

    // Non-positive or missing values fall back here, e.g. query_timeout=0 becomes 600, and any
    // positive enable_plugin becomes 1.
    if (queryTimeout < 1) queryTimeout = 600;
    if (sessionLifetime < 1) sessionLifetime = 1800;
    if (enablePlugin > 0) enablePlugin = 1;
    if (sweepPasses < 1) sweepPasses = 5000;

    // Decoded before PushDbOptions, so the connection gets the real separator characters rather
    // than their escapes.
    DecodeEscapes(0);
    DecodeEscapes(1);
    PushDbOptions(db);
    sessions.SetLifetime(sessionLifetime);
    // Typed values arrive in requests of at most max_request_kb: a session
    // keeps what 8 of them carry, all sessions what 128 do.
    const size_t requestBytes = static_cast<size_t>(maxRequestKb) * 1024;
    // With max_request_kb=64 a request is 65536 bytes, so one session keeps 524288 bytes and all
    // sessions together 8388608.
    sessions.SetParamBytes(8 * requestBytes, 128 * requestBytes);
    return true;
}

void CServerConfig::DecodeEscapes(int which) {
    // 0 picks sep; any other value picks lineSep.
    std::string& field = which == 0 ? sep : lineSep;
    field = DecodeSeparatorEscapes(field);
}

void CServerConfig::PushDbOptions(CDbConnection& db) const {
    // Every option is passed as text, with numbers converted by std::to_string.
    db.SetOption(1, std::to_string(maxCount).c_str());
    db.SetOption(2, std::to_string(commitType).c_str());
    db.SetOption(3, std::to_string(dateFormat).c_str());
    db.SetOption(5, std::to_string(oneFetchCount).c_str());
    db.SetOption(6, sep.c_str());
    db.SetOption(8, lineSep.c_str());
    db.SetOption(7, std::to_string(queryTimeout).c_str());
    // Every statement, not only an idle paged query, is held to query_timeout.
    db.SetStatementTimeout(queryTimeout);
    db.SetReadConnections(readConnections);
}

int CServerConfig::DefaultReadConnections() {
    const unsigned cores = std::thread::hardware_concurrency();
    // Clamped to 2..8: hardware_concurrency returns 0 when it cannot tell, which gives 2, and 16
    // cores give 8.
    return static_cast<int>(std::max(2u, std::min(cores, 8u)));
}

bool CServerConfig::ConnectDb(CDbConnection& db, const char* user, const char* password,
                              const char* server) const {
    return db.Connect(user, password, server, "");
}
