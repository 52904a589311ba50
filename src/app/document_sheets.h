#pragma once
// The sheets of a document as commands name them, and field values set from typed text.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/config.h"
#include "platform/memtable.h"

namespace clx {

enum class SheetKind { Interval, Math, Multiple, Repeat, Chronology, Birthdays, ProRata, Plan };

struct SheetInfo {
    SheetKind kind;
    std::string_view name;         // as typed on the command line: "interval", "pro-rata" ...
    std::string_view caption;      // the tab
    std::string_view table;        // the rows the result page shows
    std::string_view inputTable;   // the rows the user adds; empty when rows come from elsewhere
    int outputRecord;              // the sheet's output settings record
};

// Interval, Math, Multiple, Repeat, Chronology, Birthdays, Pro-rata, Plan.
std::span<const SheetInfo> DocumentSheets();
const SheetInfo& SheetInfoOf(SheetKind kind);
// By name without regard to case; "prorata" and "pro-rata" both name the Pro-rata sheet.
const SheetInfo* FindSheet(std::string_view name);
// The names joined by ", ".
std::string SheetNames();

// The fields of a sheet's delimited export, joined by ";".
std::string_view SheetCsvFields(SheetKind kind);

// A value typed for a field that the field cannot take; the message names the field.
class FieldValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Sets a data field of the row being edited from text: dates as YYYY-MM-DD (date-times also
// YYYY-MM-DDThh:mm[:ss]) or typed in the entry format; times hh:mm[:ss]; booleans true/false,
// yes/no, 1/0, on/off; whole numbers within the field's range; numbers with a "." decimal point;
// text within the field's size and code page. Empty text clears the field. Calculated and
// automatically numbered fields are refused.
void SetFieldText(Field field, std::string_view text, const Config& config);

}  // namespace clx
