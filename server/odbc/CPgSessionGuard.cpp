#include "CPgSessionGuard.h"

#include "CDbSession.h"

namespace {

// In the texts below every name is qualified and every operator named in
// pg_catalog: they run in a session whose search_path a statement may have
// changed.

// Code that runs without a call in the statement's text: a trigger, an
// event trigger, anything kept in the schema (a view or rule, a column
// default, a check, an operator, a cast, a policy) that calls a function
// made after the database was (an extension's members aside: an extension
// is part of the database's setup, as citext is ours), or a view, rule,
// default, check or policy made since that calls set_config or a function
// that runs a query text. A dependency on a built-in is not recorded, so
// those are found in the stored expression trees. A call in the text
// itself is the text's to show.
const char kUserCode[] =
    "(with f(re) as (select ':funcid (' OPERATOR(pg_catalog.||) pg_catalog.string_agg("
    "oid::pg_catalog.text, '|') OPERATOR(pg_catalog.||) ') ' from pg_catalog.pg_proc"
    " where pronamespace OPERATOR(pg_catalog.=) 'pg_catalog'::pg_catalog.regnamespace"
    " and proname OPERATOR(pg_catalog.=) any ('{set_config,query_to_xml,query_to_xmlschema,"
    "query_to_xml_and_xmlschema,ts_stat}'::pg_catalog.name[]))"
    " select (exists (select from pg_catalog.pg_trigger where not tgisinternal)"
    " or exists (select from pg_catalog.pg_event_trigger)"
    " or exists (select from pg_catalog.pg_depend"
    " where refclassid OPERATOR(pg_catalog.=) 'pg_catalog.pg_proc'::pg_catalog.regclass"
    " and classid OPERATOR(pg_catalog.<>) 'pg_catalog.pg_proc'::pg_catalog.regclass"
    " and refobjid OPERATOR(pg_catalog.=) any (array(select p.oid from pg_catalog.pg_proc p"
    " where p.oid OPERATOR(pg_catalog.>=) 16384::pg_catalog.oid and not exists (select from"
    " pg_catalog.pg_depend e where e.classid OPERATOR(pg_catalog.=)"
    " 'pg_catalog.pg_proc'::pg_catalog.regclass and e.objid OPERATOR(pg_catalog.=) p.oid"
    " and e.deptype OPERATOR(pg_catalog.=) 'e'))))"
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

const char kTemporary[] =
    "(pg_catalog.pg_my_temp_schema() OPERATOR(pg_catalog.<>) 0::pg_catalog.oid and ("
    "exists (select from pg_catalog.pg_class"
    " where relnamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema())"
    " or exists (select from pg_catalog.pg_type"
    " where typnamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema())"
    " or exists (select from pg_catalog.pg_proc"
    " where pronamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema())))"
    "::pg_catalog.int4";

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

}  // namespace

std::string CPgSessionGuard::BaselineSql() {
    // psqlODBC sets the statement time limit before the statements that
    // need another one: it is checked against the limit in force.
    return "select name, setting from pg_catalog.pg_settings where source = 'session' and "
           "name <> 'statement_timeout'";
}

void CPgSessionGuard::Start(const std::vector<std::vector<std::string>>& baseline) {
    m_baselineNames.clear();
    m_baselineValues.clear();
    for (const std::vector<std::string>& row : baseline) {
        if (row.size() < 2) continue;
        if (!m_baselineValues.empty()) {
            m_baselineNames += ", ";
            m_baselineValues += ", ";
        }
        m_baselineNames += DollarQuoted(row[0]);
        m_baselineValues += "(" + DollarQuoted(row[0]) + ", " + DollarQuoted(row[1]) + ")";
    }
    m_active = true;
    m_userCodeKnown = false;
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

std::string CPgSessionGuard::CheckSql(int limitSeconds) const {
    const std::string limit = std::to_string(limitSeconds > 0 ? limitSeconds * 1000 : 0);
    // A setting changed when it is the session's but was not after the
    // logon, or the other way round, or holds another value than then.
    const std::string session = "source OPERATOR(pg_catalog.=) 'session'";
    const std::string baseline =
        m_baselineValues.empty()
            ? session
            : "(" + session + ") OPERATOR(pg_catalog.<>) (name OPERATOR(pg_catalog.=) any (array[" +
                  m_baselineNames + "]::pg_catalog.text[])) or (" + session +
                  " and (name, setting) not in (values " + m_baselineValues + "))";
    return "select (pg_catalog.now() OPERATOR(pg_catalog.<>) "
           "pg_catalog.statement_timestamp())::pg_catalog.int4, " +
           std::string(kTemporary) +
           ", (select pg_catalog.string_agg(name, ', ' order by name) from pg_catalog.pg_settings"
           " where case when name OPERATOR(pg_catalog.=) 'statement_timeout' then setting "
           "OPERATOR(pg_catalog.<>) '" + limit + "' else " + baseline + " end)";
}

bool CPgSessionGuard::Judge(const std::vector<std::string>& row, bool serverCommits,
                            std::string& reason) const {
    if (row.size() < 3) {
        reason = ChangedSettings("unknown: the check gave no row");
        return false;
    }
    if (serverCommits && row[0] == "1") {
        reason = OpenTransactionText();
        return false;
    }
    if (row[1] == "1") {
        reason = kLeftTemporary;
        return false;
    }
    if (!row[2].empty()) {
        reason = ChangedSettings(row[2]);
        return false;
    }
    return true;
}

std::string CPgSessionGuard::FailedCheckText(const std::string& state, const std::string& error) {
    if (state == "57014") return ChangedSettings("statement_timeout");
    return ChangedSettings("unknown: they could not be read: " + error);
}
