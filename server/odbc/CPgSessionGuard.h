// CPgSessionGuard: what a psqlODBC connection to PostgreSQL that every
// user's statements share must hold after each of them: no transaction
// left open where the server commits every statement itself, no temporary
// object, and the session settings it had after its logon (with the
// statement time limit psqlODBC itself sets). Reading the settings costs
// far more than a plain statement: a statement is checked when its text
// may change the session (MayChangePgSession), or when the database keeps
// code that may run without a call in the text (a trigger; a view, column
// default or operator that calls a function of the database's own,
// set_config, or a function that runs a query text).
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class CPgSessionGuard {
public:
    typedef std::chrono::steady_clock Clock;

    // The settings a session holds after its logon: name and value.
    static std::string BaselineSql();
    // Starts guarding with the rows BaselineSql gave.
    void Start(const std::vector<std::vector<std::string>>& baseline);
    void Stop() { m_active = false; }
    bool IsActive() const { return m_active; }

    // Whether the database keeps code that may change a session without a
    // call in the statement's text, as one row of one column ("1" or "0").
    static std::string UserCodeSql();
    // True when the last answer of UserCodeSql is older than a second, or
    // forgotten.
    bool UserCodeStale(Clock::time_point now) const;
    void SetUserCode(bool present, Clock::time_point now);
    // After a change of the schema: the next statement asks again.
    void ForgetUserCode() { m_userCodeKnown = false; }
    bool UserCode() const { return m_userCode; }

    // One row: whether a transaction is open, whether temporary objects
    // exist, and the names of the settings that changed (empty: none).
    // Sent through the simple query protocol, where now() and
    // statement_timestamp() differ only inside a transaction that an
    // earlier statement opened. limitSeconds is the statement time limit
    // psqlODBC keeps set.
    std::string CheckSql(int limitSeconds) const;
    // True when the row of CheckSql shows nothing left (an open
    // transaction counts only when serverCommits); else the reason.
    bool Judge(const std::vector<std::string>& row, bool serverCommits, std::string& reason) const;
    // The reason when the check itself failed (state is its SQLSTATE): a
    // statement time limit cut short must have been changed.
    static std::string FailedCheckText(const std::string& state, const std::string& error);

private:
    bool m_active = false;
    std::string m_baselineNames;   // the settings' names, as a list of literals
    std::string m_baselineValues;  // the settings as rows of a VALUES list
    bool m_userCode = false;
    bool m_userCodeKnown = false;
    Clock::time_point m_userCodeTime;
};
