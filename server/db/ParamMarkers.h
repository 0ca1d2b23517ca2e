// The "?" parameter markers of a statement text as the readers it meets
// count them: SQLite's, and psqlODBC's scan, which knows escape strings,
// dollar quotes and nested comments. A marker one reader finds outside its
// quoted texts and comments may sit inside a literal for another.
#pragma once

#include <cstddef>
#include <string>

// The largest count any of those readers finds.
size_t CountParamMarkers(const std::string& sql);
// True when some reader finds more than most markers; quick for a text with
// no more "?" than that in all.
bool HoldsMoreMarkers(const std::string& sql, size_t most);
