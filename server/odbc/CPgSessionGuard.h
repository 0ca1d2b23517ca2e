// CPgSessionGuard: what a psqlODBC connection to PostgreSQL that every
// user's statements share must hold after each of them: no transaction
// left open where the server commits every statement itself, no temporary
// object, and the session the server set at its logon: the settings it
// depends on (how a text is read, where a name resolves, whether a write
// may run and how long), set by the server itself whatever the role's or
// the database's defaults say, the same current and session user, and
// the statement time limit psqlODBC itself sets. The check is one short
// row; a statement is checked when its text may change the session
// (MayChangePgSession) or while the database keeps code of its own (a
// function, procedure, trigger or rule made in it, or a view, default,
// check or policy calling set_config or a function that runs a query
// text). A data source whose role is a superuser, or may become one, is
// refused: no bound of the session would hold for it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class CPgSessionGuard {
public:
    typedef std::chrono::steady_clock Clock;

    // The statements that set the session the server works in, run at
    // every logon while in auto-commit.
    static std::string BaselineSql();
    // One row: whether the role may act as a superuser ("1" or "0"), then
    // the values the check compares.
    static std::string ReadSql();
    // Starts guarding with the row ReadSql gave; false with the error when
    // the role is a superuser or the row is not whole.
    bool Start(const std::vector<std::string>& row, const std::string& dataSource, std::string& error);
    void Stop() { m_active = false; }
    bool IsActive() const { return m_active; }

    // Whether the database keeps code that may change a session, as one
    // row of one column ("1" or "0").
    static std::string UserCodeSql();
    // True when the last answer of UserCodeSql is older than a second, or
    // forgotten.
    bool UserCodeStale(Clock::time_point now) const;
    void SetUserCode(bool present, Clock::time_point now);
    // After a change of the schema: the next statement asks again.
    void ForgetUserCode() { m_userCodeKnown = false; }
    bool UserCode() const { return m_userCode; }

    // One row of one column, the values apart by character 31: whether a
    // transaction is open, whether the session made temporary objects,
    // whether the statement time limit differs from limitSeconds (the one
    // psqlODBC keeps set), then the values ReadSql read. Sent
    // through the simple query protocol, where now() and
    // statement_timestamp() differ only inside a transaction that an
    // earlier statement opened.
    static std::string CheckSql(int limitSeconds);
    // True when the row of CheckSql shows nothing left (an open
    // transaction counts only when serverCommits); else the reason, and in
    // back the statements that set back what changed, to run once the
    // open transaction was rolled back (empty when that is all; kUnknown
    // when only a new logon will do); open tells whether a transaction is.
    bool Judge(const std::vector<std::string>& row, bool serverCommits, int limitSeconds,
               std::string& reason, std::string& back, bool& open) const;
    // What Judge gives in back when only a new logon sets the session back.
    static const char kUnknown[];
    // The reason when the check itself failed (state is its SQLSTATE): a
    // statement time limit cut short must have been changed.
    static std::string FailedCheckText(const std::string& state, const std::string& error);

private:
    bool m_active = false;
    std::vector<std::string> m_baseline;  // the compared values after the logon
    bool m_userCode = false;
    bool m_userCodeKnown = false;
    Clock::time_point m_userCodeTime;
};
