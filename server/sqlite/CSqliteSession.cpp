#include "CSqliteSession.h"

#include "CBindValue.h"
#include "CSqlStatement.h"
#include "DateText.h"
#include "ParamMarkers.h"
#include "QueryShape.h"

#include <algorithm>

namespace {

// The busy timeout when there is no limit or the limit is longer; SetDeadline never sets a longer
// one.
const int kBusyTimeoutMs = 10000;
// Virtual machine steps between two looks at the clock.
const int kProgressSteps = 1000;

// Integers and reals bind natively and any other kind binds as text; SQLITE_TRANSIENT has SQLite
// copy the bytes, so v need not outlive the call. SQLite's result code is returned.
int Bind(sqlite3_stmt* stmt, int index, const CBindValue& v) {
    switch (v.kind) {
    case CBindValue::kInteger: return sqlite3_bind_int64(stmt, index, v.integer);
    case CBindValue::kReal: return sqlite3_bind_double(stmt, index, v.real);
    default:
        return sqlite3_bind_text(stmt, index, v.text.data(), static_cast<int>(v.text.size()),
                                 SQLITE_TRANSIENT);
    }
}

}  // namespace

// The rows of one statement of a session. A query's first step is taken
// when it opens (it runs a statement that is not a query, and prepares a
// kept statement again after a change of the schema before its column
// names are read).
class CSqliteCursor : public CDbCursor {
public:
    // The cursor joins the session's set here and leaves it in the destructor, unless Invalidate
    // has already cut it loose (m_session null).
    CSqliteCursor(CSqliteSession& session, CSqliteStmt&& stmt, std::string key)
        : m_session(&session), m_stmt(std::move(stmt)), m_key(std::move(key)) {
        m_session->m_cursors.insert(this);
    }
    ~CSqliteCursor() override {
        if (m_session) m_session->m_cursors.erase(this);
    }

    // Takes the first step; false with the error when it fails.
    bool Start(std::string& error) {
        // The result is kept in m_pending so that the first Fetch returns this row rather than
        // stepping past it.
        m_pending = sqlite3_step(m_stmt.Get());
        if (m_pending != SQLITE_ROW && m_pending != SQLITE_DONE) {
            error = m_session->ErrorText();
            return false;
        }
        return true;
    }
    void ReadNames() {
        m_columns.clear();
        const int count = sqlite3_column_count(m_stmt.Get());
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(m_stmt.Get(), i);
            // A null or empty column name becomes "noname".
            m_columns.push_back(name && *name ? name : "noname");
        }
    }
    const std::vector<std::string>& Columns() const override { return m_columns; }

    int Fetch(std::vector<std::string>& values, std::string& error) override {
        if (m_done) return 0;
        if (!m_session || !m_stmt.IsOpen()) {
            error = "database is not open";
            return -1;
        }
        // m_pending is nonzero only after Start, since SQLITE_ROW and SQLITE_DONE are both
        // nonzero, so the first step is used exactly once.
        const int rc = m_pending ? m_pending : sqlite3_step(m_stmt.Get());
        m_pending = 0;
        if (rc == SQLITE_DONE) {
            // A finished statement must not be stepped again: it restarts.
            m_done = true;
            return 0;
        }
        if (rc != SQLITE_ROW) {
            error = m_session->ErrorText();
            return -1;
        }
        ReadRow(values);
        return 1;
    }

    // Every value as text; a NULL is empty; a real prints shortest round-trip.
    void ReadRow(std::vector<std::string>& values) {
        sqlite3_stmt* stmt = m_stmt.Get();
        // Example: columns holding NULL, 2.5 and 42 give "", FormatDouble(2.5) and "42". Integers
        // and blobs go through column_text, and their length is read after that call so that it
        // matches the converted text.
        values.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int column = static_cast<int>(i);
            std::string& v = values[i];
            switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_NULL: v.clear(); break;
            case SQLITE_FLOAT: v = FormatDouble(sqlite3_column_double(stmt, column)); break;
            default: {
                const unsigned char* text = sqlite3_column_text(stmt, column);
                const int bytes = sqlite3_column_bytes(stmt, column);
                v.assign(text ? reinterpret_cast<const char*>(text) : "", text ? bytes : 0);
                break;
            }
            }
        }
    }

    // The file closes: the statement goes first.
    void Invalidate() {
        // With m_session null, a later Fetch reports that the database is not open and the
        // destructor leaves the session's set alone.
        m_stmt.Reset();
        m_session = nullptr;
    }
    CSqliteStmt& Stmt() { return m_stmt; }
    const std::string& Key() const { return m_key; }

private:
    CSqliteSession* m_session;
    CSqliteStmt m_stmt;
    std::string m_key;
    std::vector<std::string> m_columns;
    int m_pending = 0;  // the result of a step taken but not yet read
    bool m_done = false;
};

CSqliteSession::CSqliteSession(const std::string& path, bool main) : m_path(path), m_main(main) {}

CSqliteSession::~CSqliteSession() { Close(); }

bool CSqliteSession::Open(std::string& error) {
    Close();
    if (m_path.empty()) {
        error = "no database file given";
        return false;
    }
    if (!m_db.Open(m_path, error)) return false;
    // -1 matches no real timeout, so SetDeadline always sets the busy timeout on the new
    // connection.
    m_busyMs = -1;
    SetDeadline(m_deadline, m_limitSeconds);
    // Every 1000 virtual machine steps OnProgress compares the clock against m_deadline.
    sqlite3_progress_handler(m_db.Get(), kProgressSteps, &CSqliteSession::OnProgress, this);
    // WAL keeps readers and the writer apart; FULL syncs every commit.
    char* message = nullptr;
    if (sqlite3_exec(m_db.Get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr,
                     nullptr, &message) != SQLITE_OK) {
        error = message ? message : m_db.ErrorText();
        sqlite3_free(message);
        // The connection is dropped before the guard is bound, so a failed Open leaves nothing
        // half bound.
        m_db.Reset();
        return false;
    }
    // After the server's own pragmas.
    m_guard.Bind(m_db.Get());
    return true;
}

void CSqliteSession::Close() {
    // Cursors lose their statements first, then the cached statements go, and the guard lets go
    // before the connection closes, as Release requires.
    for (CSqliteCursor* cursor : m_cursors) cursor->Invalidate();
    m_cursors.clear();
    m_cache.Clear();
    m_guard.Release();
    m_db.Reset();
}

bool CSqliteSession::EnsureOpen(const CDbOptions&, std::string& error) {
    // A closed main session stays closed: the operations then fail with the
    // engine's text.
    if (m_main || m_db.IsOpen()) return true;
    return Open(error);
}

int CSqliteSession::OnProgress(void* data) {
    CSqliteSession* self = static_cast<CSqliteSession*>(data);
    // time_point::max means no limit. Returning 1 interrupts the running statement, and m_stopped
    // makes ErrorText report the time limit instead of the engine's interrupt text.
    if (self->m_deadline == Clock::time_point::max() || Clock::now() < self->m_deadline) return 0;
    self->m_stopped = true;
    return 1;
}

void CSqliteSession::SetDeadline(Clock::time_point deadline, int seconds) {
    m_deadline = deadline;
    m_limitSeconds = seconds;
    m_stopped = false;
    // Waiting for another writer counts against the limit too.
    const int busy = seconds > 0 ? std::min(kBusyTimeoutMs, seconds * 1000) : kBusyTimeoutMs;
    if (m_db.IsOpen() && busy != m_busyMs) {
        sqlite3_busy_timeout(m_db.Get(), busy);
        m_busyMs = busy;
    }
}

std::string CSqliteSession::ErrorText() const {
    // Only one error text is reported: the time limit first, else the guard's refusal, else the
    // engine's message.
    if (m_stopped) return TimeLimitText(m_limitSeconds);
    std::string text = m_db.ErrorText();
    UseRefusal(text);
    return text;
}

void CSqliteSession::UseRefusal(std::string& error) const {
    const std::string refusal = m_guard.Refusal();
    if (!refusal.empty()) error = refusal;
}

bool CSqliteSession::PrepareBound(const CSqlStatement& statement, CSqliteStmt& stmt,
                                  std::string& error) {
    std::vector<CBindValue> values;
    if (!BindValuesOf(statement, MarkerReader::kSqlite, 0, DateBinding::kAsWritten, values, error))
        return false;
    if (!stmt.Prepare(m_db.Get(), statement.GetDriverSql().c_str(), nullptr, error)) return false;
    if (!stmt.IsOpen()) {
        error = "no SQL statement";
        return false;
    }
    // Binds up to the smaller of the marker count and the values given; extra values are ignored,
    // and markers left over stay unbound, which SQLite reads as NULL.
    const int count = sqlite3_bind_parameter_count(stmt.Get());
    for (int i = 1; i <= count && static_cast<size_t>(i) <= values.size(); ++i) {
        if (Bind(stmt.Get(), i, values[static_cast<size_t>(i - 1)]) != SQLITE_OK) {
            error = m_db.ErrorText();
            stmt.Reset();
            return false;
        }
    }
    return true;
}

bool CSqliteSession::PrepareQuery(const CSqlStatement& statement, CSqliteStmt& stmt,
                                  std::string& key, std::string& error) {
    key.clear();
    // Too many markers: refused there, as on every back end.
    if (!statement.GetBindVars().empty() ||
        HoldsMoreMarkers(statement.GetDriverSql(), kMostBindValues, MarkerReader::kSqlite))
        return PrepareBound(statement, stmt, error);
    std::vector<long long> values;
    std::string shape;
    const bool shaped = ShapeQuery(statement.GetDriverSql(), MarkerReader::kSqlite, shape, values);
    const std::string& text = shaped ? shape : statement.GetDriverSql();
    // A kept statement is taken first; otherwise the shape is prepared. Either way, the markers
    // must number exactly the shaped integers, or the code falls back to the text as written.
    if (m_cache.Take(text, stmt) ||
        (stmt.Prepare(m_db.Get(), text.c_str(), nullptr, error) && stmt.IsOpen())) {
        bool bound = sqlite3_bind_parameter_count(stmt.Get()) == static_cast<int>(values.size());
        for (size_t i = 0; bound && i < values.size(); ++i)
            bound = sqlite3_bind_int64(stmt.Get(), static_cast<int>(i + 1), values[i]) == SQLITE_OK;
        if (bound) {
            // The key is set only on this path; an empty key tells EndQuery not to keep the
            // statement.
            key = text;
            return true;
        }
    }
    // The text as written: its own error, or a run without the shape.
    stmt.Reset();
    return PrepareBound(statement, stmt, error);
}

std::unique_ptr<CDbCursor> CSqliteSession::OpenQuery(const CSqlStatement& statement,
                                                     const CDbOptions&, int rowLimit,
                                                     std::string& error) {
    m_guard.StartStatement();
    CSqliteStmt stmt;
    std::string key;
    if (!PrepareQuery(statement, stmt, key, error)) {
        UseRefusal(error);
        return nullptr;
    }
    auto cursor = std::make_unique<CSqliteCursor>(*this, std::move(stmt), key);
    // With a row limit the first step runs now; column names are read after it because stepping
    // may prepare a kept statement again after a schema change. Without a row limit the first step
    // waits for Fetch.
    if (rowLimit > 0 && !cursor->Start(error)) return nullptr;
    cursor->ReadNames();
    return cursor;
}

void CSqliteSession::EndQuery(std::unique_ptr<CDbCursor> cursor, bool, bool, const CDbOptions&) {
    // The cursor is destroyed when this function returns; only its statement survives, in the
    // cache.
    auto* rows = static_cast<CSqliteCursor*>(cursor.get());
    // Reset when kept, so no kept statement holds a read transaction open.
    if (rows && !rows->Key().empty()) m_cache.Give(rows->Key(), std::move(rows->Stmt()));
}

bool CSqliteSession::Execute(const CSqlStatement& statement, const CDbOptions& options,
                             std::string& error) {
    m_guard.StartStatement();
    const bool ran = RunStatements(statement, error);
    std::string left;
    // Check runs even after a failed statement, so an open transaction is still rolled back or the
    // connection reopened, but its reason replaces the error only when the statement itself ran.
    if (!AfterStatement(statement, options, ran, left) && ran) {
        error = left;
        return false;
    }
    return ran;
}

bool CSqliteSession::AfterStatement(const CSqlStatement&, const CDbOptions& options, bool,
                                    std::string& error) {
    bool reopen = false;
    // Any nonzero commitType counts as the server committing each statement itself.
    if (m_guard.Check(options.commitType != 0, error, reopen)) return true;
    if (reopen) {
        std::string ignored;
        // Open closes first, which invalidates every cursor and clears the cache; a failure to
        // reopen is not reported here.
        Open(ignored);
    }
    return false;
}

bool CSqliteSession::RunStatements(const CSqlStatement& statement, std::string& error) {
    std::vector<CBindValue> values;
    if (!BindValuesOf(statement, MarkerReader::kSqlite, 0, DateBinding::kAsWritten, values, error))
        return false;
    // Every statement of the text, each binding the variables it holds in turn.
    const std::string& sql = statement.GetDriverSql();
    const char* text = sql.c_str();
    size_t next = 0;
    // next carries on across statements. Example: "insert into t values(?,?); update t set a=?"
    // with values a, b, c binds a and b to the first statement and c to the second.
    while (text && *text) {
        CSqliteStmt stmt;
        const char* tail = nullptr;
        if (!stmt.Prepare(m_db.Get(), text, &tail, error)) {
            UseRefusal(error);
            return false;
        }
        // A remainder holding only blanks or comments prepares to no statement and is skipped.
        if (stmt.IsOpen()) {
            const int count = sqlite3_bind_parameter_count(stmt.Get());
            for (int i = 1; i <= count && next < values.size(); ++i) {
                if (Bind(stmt.Get(), i, values[next++]) != SQLITE_OK) {
                    error = m_db.ErrorText();
                    return false;
                }
            }
            int rc;
            // Rows are stepped through and discarded; only the final result code matters.
            while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                error = ErrorText();
                return false;
            }
        }
        // A null tail, or one that did not move forward, ends the loop so it cannot spin on the
        // same text.
        if (!tail || tail == text) break;
        text = tail;
    }
    return true;
}

std::unique_ptr<CDbCursor> CSqliteSession::OpenPaged(const CSqlStatement& statement,
                                                     const CDbOptions&, bool& noColumns,
                                                     std::string& error) {
    noColumns = false;
    m_guard.StartStatement();
    CSqliteStmt stmt;
    if (!PrepareBound(statement, stmt, error)) {
        UseRefusal(error);
        return nullptr;
    }
    // A statement without result columns is refused before it runs.
    if (sqlite3_column_count(stmt.Get()) < 1) {
        noColumns = true;
        return nullptr;
    }
    auto cursor = std::make_unique<CSqliteCursor>(*this, std::move(stmt), std::string());
    cursor->ReadNames();
    return cursor;
}
