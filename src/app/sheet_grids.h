#pragma once
// The grid each sheet's output works from (the one its "&Print..." command hands to the output
// wizard), with its columns as the window shows them, and that grid taken for export.
#include <string>
#include <vector>

#include "app/document_session.h"
#include "output/calendar_export.h"
#include "output/grid_export.h"
#include "platform/controls.h"

namespace clx {

struct SheetColumn;

GridColumn ToGridColumn(const SheetColumn& c);
// The visible ones, in order.
std::vector<GridColumn> ToGridColumns(const std::vector<SheetColumn>& cols);

// The columns of the sheet's output grid with the session's settings: Interval dbgOne, Math
// dbgMth, Multiple dbgMul, Repeat dbgRcr, Chronology dbgChr, Birthdays dbgSta, Pro-rata
// dbgPro, Plan dbgPln (its Who column offers the plan's choices).
std::vector<GridColumn> SheetGridColumns(DocumentSession& s, SheetKind kind);

// The sheet's output grid over its shown table as it stands, titled with the sheet and the
// document's file name; the Chronology keeps its addresses as links; the Multiple sheet's
// totals (its grid's footer) as a totals row.
ExportGrid SheetExportGrid(DocumentSession& s, SheetKind kind);

// The field list of the sheet's delimited export as the sheet stands: the Multiple sheet's
// carries Amount while an amount is shared.
std::string SheetCsvFieldList(DocumentSession& s, SheetKind kind);

// The sheets whose rows are dates in a diary: Plan, Chronology and Repeat.
bool SheetHasCalendar(SheetKind kind);
// Their names for messages: "plan, chronology or repeat".
inline constexpr const char* kCalendarSheetNames = "plan, chronology or repeat";
// The sheet's rows as calendar events, as they stand (the caller shows the result page first),
// with UIDs tied to the document's file name. Throws std::invalid_argument for another sheet.
CalendarEvents SheetCalendarEvents(DocumentSession& s, SheetKind kind);

}  // namespace clx
