// CBindValue: the value one bind variable of a statement receives, typed as
// the database objects bind it. Both objects take the values of a
// CSqlStatement through BindValuesOf, so a variable binds the parameter of
// its name the same way in each.
#pragma once

#include "ParamMarkers.h"

#include <cstddef>
#include <string>
#include <vector>

class CSqlStatement;

// The most values bound to one statement. psqlODBC over libpq loses the
// connection past about 7500 (the parameter description outgrows what
// libpq reads) and crashes past 32767; every back end keeps this one cap.
const size_t kMostBindValues = 4096;

struct CBindValue {
    enum Kind { kInteger, kReal, kText, kLongText };
    Kind kind = kText;
    long long integer = 0;
    double real = 0;
    std::string text;
};

// How a date parameter binds: the text as written, or read by the date
// format and bound as the full "YYYY-MM-DD hh:mm:ss" (or 14-digit) text.
enum class DateBinding { kAsWritten, kByDateFormat };

// False with the error text when the driver's text holds more than
// kMostBindValues variables and raw "?" markers together as the reader
// counts them (HoldsMoreMarkers).
bool WithinBindCap(const std::string& driverSql, MarkerReader reader, std::string& error);

// The values for the statement's bind variables, in the order of the
// variables; false with the error text when a variable finds no parameter
// or the statement is not WithinBindCap.
bool BindValuesOf(const CSqlStatement& statement, MarkerReader reader, int dateFormat,
                  DateBinding dates, std::vector<CBindValue>& out, std::string& error);
