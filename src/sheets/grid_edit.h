#pragma once
// How a grid takes what a person types into a cell, and when the row is posted: the editing
// rules of the window's grids, beside grid_text's display rules.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/memtable.h"

namespace clx {

// A pattern a person can type a date in: day, month and year, no names of days or months.
bool IsDateEntryPattern(std::string_view format);
// The format a date column is typed in: its display format when that is an entry pattern,
// otherwise the locale's short date format.
std::string GridDateEntryFormat(const GridColumn& column, const Locale& loc);

// The text a cell's editor starts with: dates in the entry format, times in the short time
// format, numbers without grouping or symbol, anything else as the cell shows it.
std::string GridEditText(const GridColumn& column, FieldType type, const Value& value, const Locale& loc);

// A number as typed in a grid cell or a number field: the locale's decimal separator and an
// optional exponent; money may be typed as it is shown (currency symbol, thousands separators,
// blanks and a negative amount in brackets). Anything else, "12abc" too, gives nullopt.
std::optional<double> ReadTypedNumber(std::string_view text, const Locale& loc);

// A text column with a pick list keeps the chosen text; a number column keeps the choice's value.
bool PicksText(FieldType type);

// What a person put into a cell.
struct CellEntry {
    enum class Kind { Text, Choice, Tick, Day };
    Kind kind = Kind::Text;
    std::string text;       // Text: as typed
    int64_t choice = 0;     // Choice: the value of a pick-list item
    bool tick = false;      // Tick: a check box's new state
    TDateTime day = 0;      // Day: a date picked from a calendar

    static CellEntry Typed(std::string s) { return {Kind::Text, std::move(s)}; }
    static CellEntry Chosen(int64_t v) { return {Kind::Choice, {}, v}; }
    static CellEntry Ticked(bool on) { return {Kind::Tick, {}, 0, on}; }
    static CellEntry Picked(TDateTime d) { return {Kind::Day, {}, 0, false, d}; }
};

// The value an entry stores in a column over a field of the type: blank text clears a field
// that is not text. Throws TableError with a message naming the column and what was wrong.
Value GridCellValue(const GridColumn& column, FieldType type, const CellEntry& entry, const Locale& loc);

// The grid's editing over its table, as a spreadsheet edits. Rows are visible rows (0-based);
// the row being inserted is -1. Refusals are shown through `show` (an abandoned change shows
// nothing) and leave the table as it was.
using ShowMessage = std::function<void(const std::string&)>;

// Whether the row is the one being edited or inserted.
bool IsGridEditedRow(const MemTable& table, int row);
// Makes the row current, posting the row being edited first; the row is found again by its id,
// wherever the post sorted things. False when the post is refused (the current row stays).
bool GridSelectRow(MemTable& table, int row, const ShowMessage& show);
// Writes an entry into a cell of the row over field `field`. Another row than the one being
// edited is made current (posting that one) and opened; what is typed stays in the row until it
// is posted. An entry that does not read changes nothing, and drops an edit it opened; a tick is
// a whole change of its own and is posted at once.
bool GridWriteCell(MemTable& table, int row, const GridColumn& column, int field, const CellEntry& entry,
                   const Locale& loc, const ShowMessage& show);
// Enter, or leaving the row or the grid: posts the row being edited.
bool GridPost(MemTable& table, const ShowMessage& show);
// Escape: drops the row being edited, a new row included.
void GridCancel(MemTable& table);

}  // namespace clx
