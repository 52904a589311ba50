#include "app/sheet_grids.h"

#include <filesystem>
#include <stdexcept>

#include "plans/plan_sheet.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

GridColumn ToGridColumn(const SheetColumn& c) {
    GridColumn g;
    g.field = c.field;
    g.title = c.title;
    g.width = c.width;
    g.displayFormat = c.displayFormat;
    g.visible = c.visible;
    g.checkBox = c.checkBox;
    for (size_t i = 0; i < c.choices.size(); ++i) g.pickList.push_back({c.choices[i], static_cast<int>(i)});
    return g;
}

std::vector<GridColumn> ToGridColumns(const std::vector<SheetColumn>& cols) {
    std::vector<GridColumn> out;
    for (const SheetColumn& c : cols)
        if (c.visible) out.push_back(ToGridColumn(c));
    return out;
}

std::vector<GridColumn> SheetGridColumns(DocumentSession& s, SheetKind kind) {
    const SheetContext& ctx = s.Context();
    switch (kind) {
    case SheetKind::Interval: return ToGridColumns(IntervalColumns(ctx));
    case SheetKind::Math: return ToGridColumns(MathColumns(ctx));
    case SheetKind::Multiple: return ToGridColumns(MultipleColumns(ctx, s.Multiple().AmountColumnVisible()));
    case SheetKind::Repeat: return ToGridColumns(RepeatColumns(ctx));
    case SheetKind::Chronology: return ToGridColumns(ChronologyColumns(ctx, s.Chronology().Settings()));
    case SheetKind::Birthdays: return ToGridColumns(BirthdayColumns(ctx));
    case SheetKind::ProRata: return ToGridColumns(ProRataColumns(ctx, ppResult));
    case SheetKind::Plan: {
        const std::string entry = s.Cfg().DateEntryFormat();
        GridColumn who = GridColumn::Of("Who", "Who", 8);
        for (const std::string& w : s.Plan().WhoChoices()) who.pickList.push_back({w, 0});
        GridColumn lock = GridColumn::Of("Lock", "Lock", 3);
        lock.checkBox = true;
        GridColumn closed = GridColumn::Of("Closed", "Falls on~a Closed Day", 18);
        closed.readOnly = true;
        // The rule that sets each step, narrow so the step and how it was dated keep the room.
        GridColumn rule = GridColumn::Of("Rule", "Rule", 10);
        return {GridColumn::Of("Step", "Step", 20), who, GridColumn::Of("Date", "Date~" + entry, 14, entry), lock, closed, rule};
    }
    }
    return {};
}

ExportGrid SheetExportGrid(DocumentSession& s, SheetKind kind) {
    MemTable& table = s.ShownTable(kind);
    ExportGrid g = CollectExportGrid(table, SheetGridColumns(s, kind), s.Context().locale);
    const SheetInfo& info = SheetInfoOf(kind);
    g.title = std::string(info.caption);
    const std::string doc = std::filesystem::path(s.Doc().FileName()).filename().string();
    if (!doc.empty()) g.title += " - " + doc;
    g.links = kind == SheetKind::Chronology;
    const MultipleResults& r = s.Multiple().Results();
    if (kind == SheetKind::Multiple && r.firstStart != 0 && r.lastEnd != 0) {
        // The footer's totals, each in its column's format; CSV stays rows only.
        auto date = [](TDateTime d) { return d == 0 ? Value{} : Value{d}; };
        const std::vector<std::pair<std::string, Value>> totals = {
            {"DFrom", date(r.firstStart)},
            {"DTo", date(r.lastEnd)},
            {"Days", Value{int64_t{r.totalDays}}},
            {"Weeks", Value{static_cast<double>(r.totalWeeks) / 10000.0}},
            {"Years", Value{static_cast<double>(r.totalYears) / 10000.0}},
            {"Description", Value{std::string("Total")}},
            {"Comments", Value{std::string(s.Multiple().Footer().comments)}},
            {"Amount", Value{s.Multiple().Settings().amount}},
        };
        for (const GridColumn& c : SheetGridColumns(s, kind)) {
            const int f = table.FieldIndex(c.field);
            ExportCell cell;
            for (const auto& [field, value] : totals)
                if (field == c.field && f >= 0)
                    cell = ExportValueCell(c, table.Fields()[static_cast<size_t>(f)].type, value, s.Context().locale);
            g.totals.push_back(std::move(cell));
        }
    }
    return g;
}

std::string SheetCsvFieldList(DocumentSession& s, SheetKind kind) {
    if (kind == SheetKind::Multiple) return std::string(MultipleCsvFields(s.Multiple().AmountColumnVisible()));
    return std::string(SheetCsvFields(kind));
}

bool SheetHasCalendar(SheetKind kind) {
    return kind == SheetKind::Plan || kind == SheetKind::Chronology || kind == SheetKind::Repeat;
}

CalendarEvents SheetCalendarEvents(DocumentSession& s, SheetKind kind) {
    const std::string& doc = s.Doc().FileName();
    switch (kind) {
    case SheetKind::Plan: return PlanCalendarEvents(s.Plan(), s.Context(), doc);
    case SheetKind::Chronology: return ChronologyCalendarEvents(s.Chronology(), s.Context(), doc);
    case SheetKind::Repeat: return RepeatCalendarEvents(s.Repeat(), s.Context(), doc);
    default: break;
    }
    throw std::invalid_argument(std::string("only the ") + kCalendarSheetNames + " sheet can be exported as a calendar");
}

}  // namespace clx
