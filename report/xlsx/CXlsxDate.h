// ISO dates and date-times as a user types them into a cell ("2008-02-02",
// "2008-02-02 09:07", "2008-02-02 09:07:00") and the date serials that
// stand for them, with the number formats that show them as typed.
#pragma once

#include <string_view>

namespace XlsxDate {

enum EShape { NotADate, Day, DayMinutes, DaySeconds };

// The shape of text and its serial (days, the time as a fraction) in the
// 1900 date system, or the 1904 one. NotADate for any other text, for a day
// that does not exist, after 9999, or before the first day on which every
// reader agrees with the serial: 1900-03-01 (Excel counts a 1900-02-29
// that never was, LibreOffice does not) or 1904-01-01.
EShape Parse(std::string_view text, bool date1904, double& serial);

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm" or "yyyy-mm-dd hh:mm:ss"; null for NotADate.
const char* FormatFor(EShape shape);

} // namespace XlsxDate
