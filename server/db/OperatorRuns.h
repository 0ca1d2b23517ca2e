// What runs of operator characters cost PostgreSQL's lexer. Where it reads
// statement text (outside quoted text and comments) it takes a comment
// start ("/*") or an operator out of such a run one at a time (an operator
// stops before a "/*" or "--" and loses trailing "+" and "-"); inside a
// comment it takes each nested comment start the same way; and for each it
// reads the rest of the run again, in a time that grows with the square of
// the run and that no cancel reaches: 40 000 "/*" in a row held the
// connection for 25 s. Inside a literal, a quoted name or a dollar quote,
// and elsewhere in a comment, it reads each character once.
#pragma once

#include <cstddef>
#include <string>

// The most the lexer's reading of runs may come to, in characters read: a
// single run of 2000 taken one character at a time, which the lexer reads
// in some hundredths of a second.
const size_t kMostOperatorRunCost = 4000000;

// False with the error text when the runs of the text, read as PostgreSQL
// reads it with standard_conforming_strings on (as the server sets every
// session), come to more than kMostOperatorRunCost. One pass over the
// text.
bool WithinOperatorRunBound(const std::string& sql, std::string& error);
