#include "CSqliteGuard.h"

#include "CDbSession.h"

#include <mutex>
#include <strings.h>

namespace {

const char kLoadsLibrary[] =
    "the statement would load a library into the server (load_extension), which the server does "
    "not allow";
const char kProcessMemory[] =
    "the statement would reach the server's memory (fts3_tokenizer), which the server does not "
    "allow";
const char kServerFile[] =
    "the statement would read or write a file of the server (blob_import, blob_export), which the "
    "server does not allow";
const char kOtherFile[] =
    "the statement would open, write or detach another database file (ATTACH, DETACH, VACUUM "
    "INTO), which the server does not allow";
const char kTemporary[] =
    "the statement would make a temporary table, view, index or trigger, which would stay on the "
    "connection all users share";
const char kPragma[] =
    "the statement would set a pragma, which would stay on the connection all users share";

// Functions that reach the process beyond the database, with why they are
// refused: the library's own and those the SQLite ODBC driver adds to its
// connection.
struct CRefusedFunction {
    const char* name;
    const char* reason;
};
const CRefusedFunction kRefusedFunctions[] = {
    {"load_extension", kLoadsLibrary},
    {"fts3_tokenizer", kProcessMemory},  // reads and sets a pointer SQLite calls through
    {"blob_import", kServerFile},
    {"blob_export", kServerFile},
};

// Pragmas whose argument names what they read (a table, an index, a
// limit), not a value they set.
bool ReadsWithArgument(const char* pragma) {
    static const char* const names[] = {"table_info",       "table_xinfo",       "table_list",
                                        "index_info",       "index_xinfo",       "index_list",
                                        "foreign_key_list", "foreign_key_check", "integrity_check",
                                        "quick_check"};
    for (const char* name : names)
        if (strcasecmp(pragma, name) == 0) return true;
    return false;
}

bool IsTemp(const char* database) { return database && strcasecmp(database, "temp") == 0; }

// The connections this thread opens while a capture runs.
struct CCapture {
    sqlite3* db = nullptr;
    int opened = 0;
};
thread_local CCapture* t_capture = nullptr;

int OnConnectionOpened(sqlite3* db, char**, const sqlite3_api_routines*) {
    if (t_capture) {
        t_capture->db = db;
        ++t_capture->opened;
    }
    return SQLITE_OK;
}

}  // namespace

void CSqliteGuard::Bind(sqlite3* db) {
    Release();
    m_db = db;
    if (!m_db) return;
    // What SQLite advises for connections that run untrusted SQL: no
    // extension loading, no tokenizer registration (which also keeps
    // fts3_tokenizer from giving an address), the shadow tables and the
    // schema's format out of reach of statements, and code kept in the
    // schema (views, triggers, defaults) limited to innocuous functions.
    sqlite3_enable_load_extension(m_db, 0);  // the C call and the SQL function both
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // VACUUM attaches its copy; nothing else of the server's attaches, or
    // nests triggers (the users' own triggers may nest a few levels).
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 1);
    sqlite3_limit(m_db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
    // A log a long reader let grow is cut back to about what the automatic
    // checkpoint keeps (1000 pages) once it starts again.
    sqlite3_exec(m_db, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(m_db, &CSqliteGuard::Authorize, this);
    // Prepared once the authorizer is in place: it only reads.
    if (sqlite3_prepare_v2(m_db, "select 1 from temp.sqlite_master limit 1", -1, &m_temporary,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_temporary);
        m_temporary = nullptr;
    }
}

void CSqliteGuard::Release() {
    if (!m_db) return;
    sqlite3_finalize(m_temporary);
    m_temporary = nullptr;
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    m_db = nullptr;
    m_refused = nullptr;
}

int CSqliteGuard::Refuse(const char* reason) {
    m_refused = reason;
    return SQLITE_DENY;
}

int CSqliteGuard::Authorize(void* data, int action, const char* first, const char* second,
                            const char* database, const char*) {
    CSqliteGuard* self = static_cast<CSqliteGuard*>(data);
    switch (action) {
    case SQLITE_FUNCTION:
        // The name as SQLite resolved it, whatever quotes the text used.
        for (const CRefusedFunction& f : kRefusedFunctions)
            if (second && strcasecmp(second, f.name) == 0) return self->Refuse(f.reason);
        break;
    case SQLITE_ATTACH:
        // VACUUM attaches a temporary copy by an empty name while it runs;
        // VACUUM INTO attaches its target by name. An empty name attached by
        // a statement of its own is found by Check.
        if (first && *first) return self->Refuse(kOtherFile);
        break;
    case SQLITE_DETACH: return self->Refuse(kOtherFile);
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW: return self->Refuse(kTemporary);
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
        // "create table temp.x" names the temp schema without the word TEMP.
        if (IsTemp(database)) return self->Refuse(kTemporary);
        break;
    case SQLITE_PRAGMA:
        if (second && !ReadsWithArgument(first ? first : "")) return self->Refuse(kPragma);
        break;
    default: break;
    }
    return SQLITE_OK;
}

bool CSqliteGuard::Check(bool serverCommits, std::string& error, bool& reopen) {
    reopen = false;
    if (!m_db) return true;
    if (serverCommits && !sqlite3_get_autocommit(m_db)) {
        error = OpenTransactionText();
        reopen = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK;
        return false;
    }
    // Index 0 is main, 1 temp; any further one was attached.
    if (sqlite3_db_name(m_db, 2)) {
        error = kOtherFile;
        reopen = true;
        return false;
    }
    bool temporary = false;
    if (m_temporary) {
        temporary = sqlite3_step(m_temporary) != SQLITE_DONE;
        sqlite3_reset(m_temporary);
    }
    if (temporary) {
        error = kTemporary;
        reopen = true;
        return false;
    }
    return true;
}

sqlite3* CaptureSqliteConnection(const std::function<bool()>& connect, bool& connected) {
    // The library calls the hook for every connection the process opens
    // while it is registered (a driver on this library included); it notes
    // only the capture's thread. Registered only while a capture runs: a
    // library that holds this code may be unloaded.
    static std::mutex mutex;
    static int running = 0;
    void (*hook)(void) = reinterpret_cast<void (*)(void)>(&OnConnectionOpened);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (running++ == 0) sqlite3_auto_extension(hook);
    }
    CCapture capture;
    t_capture = &capture;
    connected = connect();
    t_capture = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) sqlite3_cancel_auto_extension(hook);
    }
    return capture.opened == 1 ? capture.db : nullptr;
}
