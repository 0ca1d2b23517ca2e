#include "CPgSessionGuard.h"

#include "CDbSession.h"

namespace {

// In the texts below every name is qualified and every operator named in
// pg_catalog: they run in a session whose search_path a statement may have
// changed.

// The settings the server depends on, set at every logon and when a
// session is set back: how a text is read, where a name resolves, whether
// a write may run, is durable, and how long it may wait.
const struct {
    const char* name;
    const char* value;
} kServerSettings[] = {
    {"client_encoding", "'UTF8'"},
    {"standard_conforming_strings", "on"},
    {"backslash_quote", "safe_encoding"},
    {"escape_string_warning", "on"},
    {"DateStyle", "'ISO, MDY'"},
    {"IntervalStyle", "postgres"},
    {"extra_float_digits", "2"},  // psqlODBC's own
    {"bytea_output", "hex"},
    {"transform_null_equals", "off"},
    {"search_path", "public"},
    {"default_transaction_read_only", "off"},
    {"default_transaction_isolation", "'read committed'"},
    {"synchronous_commit", "on"},
    {"lock_timeout", "0"},
    {"idle_in_transaction_session_timeout", "0"},
};

// Settings kept as the logon found them (the operator's to choose for the
// role) but compared all the same: a statement may not change them for
// the users after it.
const char* const kKeptSettings[] = {"TimeZone", "work_mem", "transaction_read_only"};

// The users compared first, then the settings.
const size_t kUsers = 2;

// The compared values' names, in the order of Compared's expressions.
std::vector<std::string> ComparedNames() {
    std::vector<std::string> names = {"current_user", "session_user"};
    for (const auto& s : kServerSettings) names.push_back(s.name);
    for (const char* name : kKeptSettings) names.push_back(name);
    return names;
}

// The compared values as a list of expressions.
std::string Compared() {
    const std::vector<std::string> names = ComparedNames();
    std::string sql;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += i < kUsers ? names[i] + "::pg_catalog.text" : "pg_catalog.current_setting('" + names[i] + "')";
    }
    return sql;
}

// Between the values of the check's one column.
const char kSeparator = '\x1f';

const size_t kCheckHead = 3;  // open transaction, temporary schema, time limit

// Code that may change a session under a statement that does not call it
// by name: a function or procedure made in the database (an extension's
// members aside while a superuser owns them: an extension is part of the
// database's setup, as citext is ours), a trigger, an event trigger, a
// rule beyond a view's own, an operator or cast made in the database, or
// a view, default, check or policy that calls set_config or a function
// that runs a query text. A dependency on a built-in is not recorded, so
// those are found in the stored expression trees.
const char kUserCode[] =
    "(with f(re) as (select ':funcid (' OPERATOR(pg_catalog.||) pg_catalog.string_agg("
    "oid::pg_catalog.text, '|') OPERATOR(pg_catalog.||) ') ' from pg_catalog.pg_proc"
    " where pronamespace OPERATOR(pg_catalog.=) 'pg_catalog'::pg_catalog.regnamespace"
    " and proname OPERATOR(pg_catalog.=) any ('{set_config,query_to_xml,query_to_xmlschema,"
    "query_to_xml_and_xmlschema,ts_stat,ts_rewrite}'::pg_catalog.name[])),"
    " x(oid) as (select objid from pg_catalog.pg_depend where deptype OPERATOR(pg_catalog.=) 'e')"
    " select (exists (select from pg_catalog.pg_proc p where p.pronamespace OPERATOR(pg_catalog.<>)"
    " all (array['pg_catalog'::pg_catalog.regnamespace, 'information_schema'::pg_catalog.regnamespace]"
    "::pg_catalog.oid[]) and not (p.oid OPERATOR(pg_catalog.=) any (array(select oid from x)) and"
    " (select rolsuper from pg_catalog.pg_roles r where r.oid OPERATOR(pg_catalog.=) p.proowner)))"
    " or exists (select from pg_catalog.pg_trigger where not tgisinternal)"
    " or exists (select from pg_catalog.pg_event_trigger)"
    " or exists (select from pg_catalog.pg_rewrite where oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and rulename OPERATOR(pg_catalog.<>) '_RETURN')"
    " or exists (select from pg_catalog.pg_operator where oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and not oid OPERATOR(pg_catalog.=) any (array(select oid from x)))"
    " or exists (select from pg_catalog.pg_cast where oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and not oid OPERATOR(pg_catalog.=) any (array(select oid from x)))"
    " or exists (select from pg_catalog.pg_rewrite r, f where r.oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and (r.ev_action::pg_catalog.text OPERATOR(pg_catalog.~) f.re"
    " or r.ev_qual::pg_catalog.text OPERATOR(pg_catalog.~) f.re))"
    " or exists (select from pg_catalog.pg_attrdef d, f where d.oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and d.adbin::pg_catalog.text OPERATOR(pg_catalog.~) f.re)"
    " or exists (select from pg_catalog.pg_constraint c, f where c.oid OPERATOR(pg_catalog.>=) "
    "16384::pg_catalog.oid and c.conbin::pg_catalog.text OPERATOR(pg_catalog.~) f.re)"
    " or exists (select from pg_catalog.pg_policy y, f"
    " where y.polqual::pg_catalog.text OPERATOR(pg_catalog.~) f.re"
    " or y.polwithcheck::pg_catalog.text OPERATOR(pg_catalog.~) f.re))::pg_catalog.int4)";

// A session that made a temporary object keeps the schema of its own
// that holds them: searching it after every statement would cost as much
// as the rest of the check, so such a session is refused and logs on anew.
const char kTemporary[] = "(pg_catalog.pg_my_temp_schema() OPERATOR(pg_catalog.<>) 0::pg_catalog.oid)::pg_catalog.int4";

const char kLeftTemporary[] =
    "the statement left temporary objects on the connection all users share; the connection was "
    "set back";

std::string ChangedSettings(const std::string& names) {
    return "the statement changed settings of the connection all users share (" + names +
           "); the connection was set back";
}

// A literal that reads the same whatever standard_conforming_strings says.
std::string DollarQuoted(const std::string& value) {
    std::string tag = "$z$";
    for (int n = 0; value.find(tag) != std::string::npos; ++n) tag = "$z" + std::to_string(n) + "$";
    return tag + value + tag;
}

std::string Milliseconds(int limitSeconds) {
    return std::to_string(limitSeconds > 0 ? limitSeconds * 1000LL : 0);
}

}  // namespace

std::string CPgSessionGuard::BaselineSql() {
    // The role the data source logs on as, not one it was switched to; no
    // statement time limit until psqlODBC sets its own.
    std::string sql = "SET SESSION AUTHORIZATION DEFAULT; RESET ROLE; SET statement_timeout = 0";
    for (const auto& s : kServerSettings) sql += std::string("; SET ") + s.name + " = " + s.value;
    return sql;
}

std::string CPgSessionGuard::ReadSql() {
    // A member of a superuser role may become it with SET ROLE.
    return "select exists (select from pg_catalog.pg_roles r where r.rolsuper and "
           "pg_catalog.pg_has_role(session_user, r.oid, 'MEMBER'))::pg_catalog.int4, " +
           Compared();
}

bool CPgSessionGuard::Start(const std::vector<std::string>& row, const std::string& dataSource,
                            std::string& error) {
    m_active = false;
    const size_t count = ComparedNames().size();
    if (row.size() != count + 1) {
        error = "cannot read the session settings of the data source \"" + dataSource + "\"";
        return false;
    }
    if (row[0] != "0") {
        error = "the data source \"" + dataSource + "\" logs on to PostgreSQL as the role \"" + row[2] +
                "\", which is or may become a superuser: through it any user of the server could "
                "run programs and read files on the database host; log on as a role that is no "
                "superuser and owns the defect database (scripts/make-db --postgresql <database> "
                "--role <role> makes one)";
        return false;
    }
    m_baseline.assign(row.begin() + 1, row.end());
    m_active = true;
    m_userCodeKnown = false;
    return true;
}

std::string CPgSessionGuard::UserCodeSql() { return std::string("select ") + kUserCode; }

bool CPgSessionGuard::UserCodeStale(Clock::time_point now) const {
    return !m_userCodeKnown || now - m_userCodeTime >= std::chrono::seconds(1);
}

void CPgSessionGuard::SetUserCode(bool present, Clock::time_point now) {
    m_userCode = present;
    m_userCodeKnown = true;
    m_userCodeTime = now;
}

std::string CPgSessionGuard::CheckSql(int limitSeconds) {
    // One column: the driver's work grows with each.
    return "select pg_catalog.concat_ws(pg_catalog.chr(31), (pg_catalog.now() OPERATOR(pg_catalog.<>) "
           "pg_catalog.statement_timestamp())::pg_catalog.int4, " +
           std::string(kTemporary) +
           ", (pg_catalog.current_setting('statement_timeout')::pg_catalog.interval "
           "OPERATOR(pg_catalog.<>) '" + Milliseconds(limitSeconds) +
           " ms'::pg_catalog.interval)::pg_catalog.int4, " + Compared() + ")";
}

const char CPgSessionGuard::kUnknown[] = "?";

bool CPgSessionGuard::Judge(const std::vector<std::string>& columns, bool serverCommits, int limitSeconds,
                            std::string& reason, std::string& back, bool& open) const {
    back.clear();
    open = true;
    std::vector<std::string> row(1);
    for (char c : columns.empty() ? std::string() : columns[0]) {
        if (c == kSeparator) {
            row.emplace_back();
        } else {
            row.back() += c;
        }
    }
    if (columns.size() != 1 || row.size() != kCheckHead + m_baseline.size()) {
        reason = ChangedSettings("unknown: the check gave no row");
        back = kUnknown;
        return false;
    }
    open = row[0] == "1";
    // Only what changed is set back; literals dollar-quoted, as the
    // statement may have changed how a text reads.
    auto add = [&back](const std::string& sql) { back += (back.empty() ? "" : "; ") + sql; };
    std::string names;
    const std::vector<std::string> compared = ComparedNames();
    bool user = false;
    for (size_t i = 0; i < m_baseline.size(); ++i) {
        if (row[kCheckHead + i] == m_baseline[i]) continue;
        names += (names.empty() ? "" : ", ") + compared[i];
        if (i < kUsers) {
            user = true;
        } else if (compared[i] != "transaction_read_only") {  // the rollback's
            add("SET " + compared[i] + " = " + DollarQuoted(m_baseline[i]));
        }
    }
    if (user) add("SET SESSION AUTHORIZATION DEFAULT; RESET ROLE");
    if (row[2] != "0") {
        names += (names.empty() ? "" : ", ") + std::string("statement_timeout");
        // The limit psqlODBC believes in force.
        add("SET statement_timeout = " + Milliseconds(limitSeconds));
    }
    if (row[1] == "1") {
        reason = kLeftTemporary;
        back = kUnknown;
    } else if (serverCommits && row[0] == "1") {
        reason = OpenTransactionText();
    } else if (!names.empty()) {
        reason = ChangedSettings(names);
    } else {
        return true;
    }
    return false;
}

std::string CPgSessionGuard::FailedCheckText(const std::string& state, const std::string& error) {
    if (state == "57014") return ChangedSettings("statement_timeout");
    return ChangedSettings("unknown: they could not be read: " + error);
}
