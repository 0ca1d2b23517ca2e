/*
 * Turns the parameters of a CSqlStatement into typed CBindValue entries for the database objects.
 * BindValuesOf first checks the driver text against the bind cap through WithinBindCap, then lets
 * the statement resolve each variable to its parameter and maps each parameter type to a value
 * kind. Date parameters pass through DateValue, which keeps the written text or rebuilds it from
 * the date format.
 */
#include "CBindValue.h"

#include "CSqlStatement.h"
#include "DateText.h"

#include <cstdio>

namespace {

std::string DateValue(const CSqlParam& p, int dateFormat, DateBinding dates) {
    if (dates == DateBinding::kAsWritten) return p.dateText;
    // Read by the date format and bound as the full date-time text, which
    // compares with the stored date texts.
    CDateTime when;
    // Year, month and day start at 1900-01-01; these are the values kept for any part ParseDate
    // does not set.
    when.year = 1900;
    when.month = 1;
    when.day = 1;
    ParseDate(p.dateText.c_str(), when, dateFormat);
    char text[64];
    // The digit format gives a 14-digit text with no separators; any other format gives the
    // 19-character "YYYY-MM-DD hh:mm:ss" form.
    if (dateFormat == DATE_FORMAT_DIGITS)
        snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", when.year, when.month, when.day,
                 when.hour, when.minute, when.second);
    else
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month,
                 when.day, when.hour, when.minute, when.second);
    return text;
}

}  // namespace

bool WithinBindCap(const std::string& driverSql, MarkerReader reader, std::string& error) {
    // Raw markers bind nothing, but the driver counts them with the bound
    // ones: every "?" of the driver's text counts.
    if (!HoldsMoreMarkers(driverSql, kMostBindValues, reader)) return true;
    error = "the statement holds more than " + std::to_string(kMostBindValues) + " bind variables";
    return false;
}

bool BindValuesOf(const CSqlStatement& statement, MarkerReader reader, int dateFormat,
                  DateBinding dates, std::vector<CBindValue>& out, std::string& error) {
    out.clear();
    // The cap is checked on the driver's text before any parameter is resolved, so an oversized
    // statement fails without building values.
    if (!WithinBindCap(statement.GetDriverSql(), reader, error)) return false;
    std::vector<const CSqlParam*> params;
    if (!statement.ResolveBindings(params, error)) return false;
    // out gets one entry per resolved variable, in the order ResolveBindings gave them.
    out.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const CSqlParam& p = *params[i];
        CBindValue& v = out[i];
        switch (p.type) {
        case SQL_PARAM_INT:
            v.kind = CBindValue::kInteger;
            v.integer = p.intValue;
            break;
        case SQL_PARAM_FLOAT:
            v.kind = CBindValue::kReal;
            v.real = p.floatValue;
            break;
        case SQL_PARAM_DATE:
            v.kind = CBindValue::kText;
            v.text = DateValue(p, dateFormat, dates);
            break;
        case SQL_PARAM_LONG_TEXT:
            v.kind = CBindValue::kLongText;
            v.text = p.textValue;
            break;
        // Any other parameter type binds its text value as plain text.
        default:
            v.kind = CBindValue::kText;
            v.text = p.textValue;
            break;
        }
    }
    return true;
}
