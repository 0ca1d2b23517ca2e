// The "?" parameter markers of a statement text as the driver it goes to
// counts them: SQLite's reading of quotes and comments, or psqlODBC's,
// which knows escape strings, dollar quotes and nested comments. A marker
// one reader finds outside its quoted texts and comments may sit inside a
// literal for another.
#pragma once

#include <cstddef>
#include <string>

enum class MarkerReader {
    kSqlite,    // SQLite, under lumenolite and the SQLite ODBC driver
    kPsqlOdbc,  // psqlODBC, by either setting of standard_conforming_strings
    kAny,       // a driver not known: the most any of those readers finds
};

// The most "?" characters psqlODBC numbers: its parameter numbers are
// signed 16-bit, and past them it writes outside its arrays.
const size_t kMostPsqlOdbcMarks = 32767;

size_t CountParamMarkers(const std::string& sql, MarkerReader reader);
// True when the reader finds more than most markers, and, for psqlODBC or a
// driver not known, when the text holds more "?" characters than psqlODBC
// numbers, wherever they stand: its reading also depends on the data
// source's client encoding (in SJIS, GBK or BIG5 a backslash byte can end
// a character), which no reading here follows. Quick for a text with no
// more "?" than most in all.
bool HoldsMoreMarkers(const std::string& sql, size_t most, MarkerReader reader);
