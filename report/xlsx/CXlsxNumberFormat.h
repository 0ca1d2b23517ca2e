// What a number format shows: dates and times, text, or numbers (General
// however a program spells it: "General", "GENERAL", "[$-409]General",
// "G/通用格式", and every other format that shows a number).
#pragma once

#include <cstdint>
#include <string>

namespace XlsxNumberFormat {

enum EKind { Number, Date, Text };

// A format code: Text when it has one section that shows the text ("@"),
// Date when its first section shows a day or a time, else Number.
EKind KindOfCode(const std::string& code);
// A built-in format a workbook uses by its id alone (Excel's fixed ones
// and the ids whose codes depend on the language).
EKind KindOfBuiltin(std::uint32_t id);

} // namespace XlsxNumberFormat
