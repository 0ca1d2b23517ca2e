// CSessionTable: the server's logged-in clients (at most a fixed number),
// with their lifetime, rights lookup and stored statement parameters. Safe
// to use from several threads: commands that run beside each other reach
// it outside the server mutex.
#pragma once

#include "CSession.h"

#include <mutex>
#include <string>
#include <vector>

class CSqlStatement;

class CSessionTable {
public:
    explicit CSessionTable(int limit = 1000) : m_limit(limit) {}

    bool Add(const std::string& user, const std::string& rights, std::string& sessionId,
             bool fullRights);
    int GetLimit() const { return m_limit; }
    int GetCount() const;
    bool Remove(const std::string& sessionId);
    // The ids of the sessions it removed.
    std::vector<std::string> RemoveExpired();
    // 2 full rights, 1 other rights, 0 no such session. A match counts as a
    // use: the session's lifetime starts again.
    int GetRights(const std::string& sessionId);
    bool ClearParams(const std::string& sessionId);
    enum AddResult { kAdded, kNoSession, kTooManyParams, kSessionFull, kTableFull };
    // Keeps the value for the session unless that would pass a bound: the
    // bound values of one statement, and the bytes a session, and all of
    // them, may hold (SetParamBytes).
    AddResult AddParam(const std::string& sessionId, const std::string& name, int type,
                       const std::string& value);
    void SetParamBytes(size_t perSession, size_t total);
    size_t GetSessionParamBytes() const { return m_sessionParamBytes; }
    size_t GetTotalParamBytes() const { return m_totalParamBytes; }
    // Sets the statement's SQL and adds the session's parameters; false when
    // there is no such session.
    bool BuildStatement(const char* sql, const std::string& sessionId, CSqlStatement& statement);

    void SetLifetime(int seconds);
    int GetLifetime() const;

private:
    CSession* FindExact(const std::string& sessionId);

    mutable std::mutex m_mutex;
    int m_limit;
    int m_lifetime = 1800;
    std::vector<CSession> m_sessions;
    size_t m_sessionParamBytes = 16 << 20;
    size_t m_totalParamBytes = 256 << 20;
    size_t m_paramBytes = 0;  // held by all sessions
};
