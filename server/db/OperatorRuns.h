// What runs of operator characters cost PostgreSQL's lexer. It takes a
// comment start ("/*") or an operator out of such a run one at a time (an
// operator stops before a "/*" or "--" and loses trailing "+" and "-") and
// reads the rest of the run again for each, in a time that grows with the
// square of the run and that no cancel reaches: 40 000 "/*" in a row held
// the connection for 25 s.
#pragma once

#include <cstddef>
#include <string>

// The most the squares of the lengths of a text's runs of PostgreSQL's
// operator characters (~ ! @ # ^ & | ` ? + - * / % < > =) may come to: a
// single run of 2000, which the lexer reads in some hundredths of a second.
const size_t kMostOperatorRunCost = 4000000;

// False with the error text when the runs of the text, wherever they stand
// (in quoted text and comments too, so that no reading of those can hide
// one), come to more than kMostOperatorRunCost.
bool WithinOperatorRunBound(const std::string& sql, std::string& error);
