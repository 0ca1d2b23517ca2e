/*
 * Holds the logged-in sessions in a vector under one mutex. It issues random ids and matches them
 * without regard to case for rights and removal, but exactly for parameters. It also keeps a
 * running byte total of the stored values of all sessions. AddParam checks the per-statement,
 * per-session and table-wide bounds before storing, and ClearParams, Remove and RemoveExpired
 * subtract what they drop, so the total stays the sum of each session's paramBytes.
 */
#include "CSessionTable.h"

#include "CBindValue.h"
#include "CSqlStatement.h"
#include "MakeRandomToken.h"

#include <strings.h>

namespace {

// The size check comes first, so strncasecmp never compares past the shorter id; "AbC" and "abc"
// match.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

int CSessionTable::GetCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

void CSessionTable::SetLifetime(int seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lifetime = seconds;
}

int CSessionTable::GetLifetime() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lifetime;
}

bool CSessionTable::Add(const std::string& user, const std::string& rights,
                        std::string& sessionId, bool fullRights) {
    const time_t now = time(nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count is checked under the lock, so parallel logins cannot push it past m_limit.
    if (static_cast<int>(m_sessions.size()) >= m_limit) return false;
    CSession session;
    session.sessionId = MakeRandomToken(16);
    session.lastUse = now;
    session.rights = rights;
    session.user = user;
    session.active = true;
    session.fullRights = fullRights;
    sessionId = session.sessionId;
    m_sessions.push_back(std::move(session));
    return true;
}

bool CSessionTable::Remove(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Walks backwards so erase does not shift entries not yet visited; every case-insensitive
    // match is removed, not just the first.
    for (size_t i = m_sessions.size(); i-- > 0;) {
        if (!EqualNoCase(m_sessions[i].sessionId, sessionId)) continue;
        m_paramBytes -= m_sessions[i].paramBytes;
        m_sessions.erase(m_sessions.begin() + i);
    }
    return true;
}

std::vector<std::string> CSessionTable::RemoveExpired() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const time_t now = time(nullptr);
    std::vector<std::string> removed;
    for (size_t i = m_sessions.size(); i-- > 0;) {
        // With a lifetime of 1800, a session last used at 1000 expires once now reaches 2800.
        if (!m_sessions[i].IsExpired(now, m_lifetime)) continue;
        m_paramBytes -= m_sessions[i].paramBytes;
        removed.push_back(m_sessions[i].sessionId);
        m_sessions.erase(m_sessions.begin() + i);
    }
    return removed;
}

int CSessionTable::GetRights(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CSession& s : m_sessions) {
        if (EqualNoCase(s.sessionId, sessionId)) {
            s.lastUse = time(nullptr);
            return s.fullRights ? 2 : 1;
        }
    }
    return 0;
}

// Takes no lock because each caller already holds m_mutex; matching is case-sensitive, unlike
// GetRights and Remove.
CSession* CSessionTable::FindExact(const std::string& sessionId) {
    for (CSession& s : m_sessions) {
        if (s.sessionId == sessionId) return &s;
    }
    return nullptr;
}

bool CSessionTable::ClearParams(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSession* s = FindExact(sessionId);
    if (!s) return false;
    s->params.clear();
    // Subtracting before zeroing keeps the table total from holding on to the freed bytes.
    m_paramBytes -= s->paramBytes;
    s->paramBytes = 0;
    return true;
}

CSessionTable::AddResult CSessionTable::AddParam(const std::string& sessionId, const std::string& name,
                                                 int type, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSession* s = FindExact(sessionId);
    if (!s) return kNoSession;
    // More than one statement can bind would never be used.
    if (s->params.size() >= kMostBindValues && !s->HasParam(name)) return kTooManyParams;
    // Both byte checks count only the new value: a session already 10 bytes short of its 16 MiB
    // default refuses an 11-byte value with kSessionFull.
    if (s->paramBytes + value.size() > m_sessionParamBytes) return kSessionFull;
    if (m_paramBytes + value.size() > m_totalParamBytes) return kTableFull;
    s->SetParam(name, type, value);
    // Added only after SetParam, so the total keeps matching the sessions' paramBytes.
    m_paramBytes += value.size();
    return kAdded;
}

void CSessionTable::SetParamBytes(size_t perSession, size_t total) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessionParamBytes = perSession;
    m_totalParamBytes = total;
}

bool CSessionTable::BuildStatement(const char* sql, const std::string& sessionId,
                                   CSqlStatement& statement) {
    // The SQL is set even when the session turns out to be missing, before the lock is taken.
    statement.SetSql(sql);
    std::lock_guard<std::mutex> lock(m_mutex);
    CSession* s = FindExact(sessionId);
    if (!s) return false;
    // Bound by name: ":clDesc<varchar_long>" takes the value stored as clDesc.
    for (const CSessionParam& p : s->params) {
        statement.AddParam(p.type, p.value.c_str(), p.name.c_str());
    }
    return true;
}
