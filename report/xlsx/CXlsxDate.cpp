/*
 * Turns ISO day, day-minute and day-second text into date serials of the 1900 or 1904 system, and
 * names the number format that shows each shape. Parse checks the fixed layout by length and
 * separator positions, checks each field's range, counts days with DaysFromCivil and subtracts the
 * epoch of the chosen system.
 */
#include "CXlsxDate.h"

namespace XlsxDate {

namespace {

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day)
{
    // Counting January and February as the end of the year before puts the leap day last, so the
    // day of the year needs no leap test; 1970-01-01 gives 0.
    year -= month <= 2;
    // This rounds negative years down, so era counts whole 400-year cycles of 146097 days.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The number of the digits at text[at], count of them; -1 when any is no digit.
int Digits(std::string_view text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

EShape Parse(std::string_view text, bool date1904, double& serial)
{
    const size_t n = text.size();
    // The length picks the shape: 10 for a day, 16 with hh:mm, 19 with hh:mm:ss. Checking it first
    // guarantees that text[4] and text[7] exist.
    if ((n != 10 && n != 16 && n != 19) || text[4] != '-' || text[7] != '-')
        return NotADate;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (year < 0 || month < 1 || month > 12 || day < 1
        || day > kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0))
        return NotADate;
    int hour = 0, minute = 0, second = 0;
    EShape shape = Day;
    if (n > 10) {
        if (text[10] != ' ' || text[13] != ':')
            return NotADate;
        hour = Digits(text, 11, 2);
        minute = Digits(text, 14, 2);
        shape = DayMinutes;
        if (n == 19) {
            if (text[16] != ':')
                return NotADate;
            second = Digits(text, 17, 2);
            shape = DaySeconds;
        }
        // A -1 from Digits for a non-digit field fails these range checks.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return NotADate;
    }
    const long days = DaysFromCivil(year, month, day);
    const long first = date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1900, 3, 1);
    if (days < first)
        return NotADate;
    // Serials count from 1899-12-30 in the 1900 system (which makes
    // 1900-03-01 day 61), from 1904-01-01 in the other.
    const long epoch = date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, 30);
    // In the 1900 system, 1900-03-01 12:00 is 61 days from 1899-12-30, plus 43200 / 86400 = 0.5,
    // giving 61.5.
    serial = static_cast<double>(days - epoch) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return shape;
}

const char* FormatFor(EShape shape)
{
    switch (shape) {
    case Day: return "yyyy-mm-dd";
    case DayMinutes: return "yyyy-mm-dd hh:mm";
    case DaySeconds: return "yyyy-mm-dd hh:mm:ss";
    default: return nullptr;
    }
}

} // namespace XlsxDate
