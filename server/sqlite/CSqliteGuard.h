// CSqliteGuard: the bounds of an SQLite connection that every user's
// statements share, lumenolite's own or the SQLite ODBC driver's. The
// engine's authorizer judges each statement as SQLite parsed it, so no
// spelling, quoting or comment slips past: no statement loads a library
// (load_extension; extension loading is off as well), reaches the
// process's memory (fts3_tokenizer) or its files (the ODBC driver's
// blob_import and blob_export), opens, writes or
// detaches another database file (ATTACH, VACUUM INTO, DETACH), makes a
// temporary object or sets a pragma. The connection runs in SQLite's
// defensive mode with an untrusted schema and reduced limits. After a statement, Check judges what
// the connection holds: a transaction left open where the server commits
// every statement itself is rolled back and refused, and an attached
// database or a temporary object that got past is refused.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

class CSqliteGuard {
public:
    CSqliteGuard() = default;
    ~CSqliteGuard() { Release(); }
    CSqliteGuard(const CSqliteGuard&) = delete;
    CSqliteGuard& operator=(const CSqliteGuard&) = delete;

    // Bounds the open connection; it stays open until Release.
    void Bind(sqlite3* db);
    // Lets go of the connection (before it closes).
    void Release();
    bool IsBound() const { return m_db != nullptr; }

    // Before each statement: forgets what the authorizer refused earlier.
    void StartStatement() { m_refused = nullptr; }
    // Why the authorizer refused part of the statement since
    // StartStatement; empty when it refused nothing.
    std::string Refusal() const { return m_refused ? m_refused : ""; }
    // After a statement: true when the connection holds nothing it left.
    // Else false with the reason: an open transaction (looked for when
    // serverCommits) is rolled back first; reopen says that only a new
    // connection clears what is left.
    bool Check(bool serverCommits, std::string& error, bool& reopen);

private:
    static int Authorize(void* self, int action, const char* first, const char* second,
                         const char* database, const char* trigger);
    int Refuse(const char* reason);

    sqlite3* m_db = nullptr;
    const char* m_refused = nullptr;
    sqlite3_stmt* m_temporary = nullptr;  // a row while the temp schema holds an object
};

// Runs connect, which opens an SQLite connection in this thread (as the
// SQLite ODBC driver's logon does), and gives that connection: null when
// connect opened none, or more than one. What connect returned goes to
// connected.
sqlite3* CaptureSqliteConnection(const std::function<bool()>& connect, bool& connected);
