// Whether a statement text may change the PostgreSQL session it runs in
// (its settings, temporary objects, an open transaction), read as
// PostgreSQL reads it: nested comments, escape strings, dollar quotes,
// quoted names. Only a statement that surely cannot is let through
// unchecked; code the database keeps (views, triggers, functions, column
// defaults) is not seen here.
#pragma once

#include <string>

// False only for one statement (a closing ";" allowed) that starts with
// SELECT, INSERT, UPDATE, DELETE, WITH, VALUES or TABLE, holds no INTO but
// INSERT's own, no ODBC escape ("{") and no pg_settings (whose rule sets
// what a row is updated to), and calls by name, unqualified, no function but a few
// built-ins that touch nothing but their arguments. Read both
// with and without backslash escapes in plain quotes: either may be the
// session's.
bool MayChangePgSession(const std::string& sql);
