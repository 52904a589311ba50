#pragma once
// A grid's rows written out as the grid shows them: a web page, a SYLK spreadsheet, and the
// clipboard's tab-separated text and HTML table. The visible columns in their order with their
// titles as headings; every cell as the grid's text, and in the spreadsheet numbers and dates
// also as values with the grid's format. Check boxes are written Yes or No.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/memtable.h"

namespace clx {

enum class ExportCellKind { Text, Number, Date, Time, DateTime, Check };

struct ExportColumn {
    std::string title;           // "~" splits it over two lines
    ExportCellKind kind = ExportCellKind::Text;
    std::string displayFormat;   // the grid's date or number pattern; empty: its default
    bool currency = false;       // a money field shown without a pattern of its own
    bool rightAligned = false;   // numbers
    bool typed = false;          // text a person typed (not the program's own): guarded as text
};

struct ExportCell {
    std::string text;            // as the grid shows it
    double value = 0;            // numbers, dates and times as stored
    bool hasValue = false;       // false for text, check boxes and empty cells
};

// The grid's content taken at one moment.
struct ExportGrid {
    std::string title;           // the web page's title and heading; empty: none
    std::vector<ExportColumn> columns;
    std::vector<ExportCell> cells;   // row after row
    std::vector<ExportCell> totals;  // a totals row after the rows, one cell per column; empty: none
    bool links = false;          // web addresses and e-mail addresses become links
    Locale locale = Locale::Default();

    size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const ExportCell& Cell(size_t row, size_t column) const { return cells[row * columns.size() + column]; }
};

// Reads the visible columns over every row of the table in its current order. A column whose
// field the table lacks is written empty.
ExportGrid CollectExportGrid(const MemTable& table, const std::vector<GridColumn>& columns, const Locale& loc);

// One cell of a column over a field of the type, as CollectExportGrid reads it.
ExportCell ExportValueCell(const GridColumn& column, FieldType type, const Value& value, const Locale& loc);

// A title with its "~" as a space (one line) or as the given line break.
std::string ExportTitleLine(std::string_view title, std::string_view lineBreak = " ");

// Text with &, <, >, " and ' as character references.
std::string HtmlEscape(std::string_view text);

// The whole web page: HTML5 in UTF-8 with the title, a table whose every second row has the
// grid's band colour, numbers right-aligned; line breaks in a cell kept; the totals row, when
// there is one, in bold at the foot of the table.
std::string WebPageText(const ExportGrid& grid);

// A grid's date or number pattern as a spreadsheet number format code.
std::string SpreadsheetNumberFormat(std::string_view pattern, const Locale& loc);
std::string SpreadsheetDateFormat(std::string_view pattern, const Locale& loc);

// The whole SYLK file: headings in the first row, then the rows and the totals row; numbers and dates as values
// with their format (dates before March 1900, which spreadsheets cannot show, as text); text
// quoted with ";" doubled, tabs kept and line breaks as the format's escape; typed text that a
// spreadsheet would take for a formula starts with "'" (see LooksLikeFormula). The text is UTF-8, as
// spreadsheets on Linux read SYLK files (the format's own escapes for accented letters are
// not understood there).
std::string SylkText(const ExportGrid& grid);

// What "Copy to Clipboard" puts on the clipboard: the headings and rows as tab-separated lines
// (tabs and line breaks inside a cell become blanks; typed text that looks like a formula starts
// with "'") with the totals row last, and the same as an HTML table.
struct ClipboardContent {
    std::string text;
    std::string html;
};
ClipboardContent GridClipboard(const ExportGrid& grid);

// The page or the file written at once over the target (a new file renamed over it, so a
// failed write leaves no partial file and the old file as it was). Throws FileError naming the
// file when it cannot be written.
void WriteWebPage(const ExportGrid& grid, const std::filesystem::path& fileName);
void WriteSylk(const ExportGrid& grid, const std::filesystem::path& fileName);

}  // namespace clx
