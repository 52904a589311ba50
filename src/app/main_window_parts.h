#pragma once
// Tables and helpers the parts of the main window's model share; only src/app/main_window*.cpp
// include this.
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <algorithm>
#include <filesystem>
#include "app/document_commands.h"
#include "app/sheet_grids.h"
#include "engine/julian.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "engine/series.h"
#include "files/options.h"
#include "files/skipfile.h"
#include "output/delimited.h"
#include "output/export_launch.h"
#include "app/help_viewer.h"
#include "app/export_notice.h"
#include "output/grid_export.h"
#include "output/output_wizard.h"
#include "output/tokens.h"
#include "plans/plan_engine.h"
#include "plans/plan_sheet.h"
#include "platform/format.h"
#include "platform/richtext.h"
#include "platform/text_encoding.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx::mainwin {

// The skip page of each calculator sheet, where the shared skip panel goes.
inline std::string_view SkipPageOf(int sheet) {
    switch (sheet) {
    case shInterval: return "CalcSkip";
    case shMath: return "MathSkip";
    case shMultiple: return "MulSkip";
    case shRepeat: return "RcrSkip";
    case shChronology: return "ChrSkip";
    case shProRata: return "ProSkip";
    default: return {};
    }
}

// The grid page of each sheet, whose grid becomes the navigator's table.
struct GridPage {
    int sheet;
    std::string_view page, grid;
};
inline constexpr GridPage kGridPages[] = {
    {shInterval, "CalcMain", "dbgOne"}, {shMath, "MathGrid", "dbgMth"}, {shMultiple, "Dates", "dbgMin"},
    {shRepeat, "RcrResult", "dbgRcr"},  {shChronology, "ChrGrid", "dbgChr"}, {shPlan, "Steps", "dbgPln"},
    {shBirthdays, "StaGrid", "dbgSta"}, {shProRata, "ProInfo", "dbgPro"},
};

// The print action of each tool code.
inline std::string_view PrintActionOf(int code) {
    switch (code) {
    case 2: return "acRunIvlOut";
    case 3: case 6: return "acRunPlnOut";
    case 4: return "acRunMthOut";
    case 5: return "acRunRcrOut";
    case 7: return "acRunStaOut";
    case 8: return "acRunChrOut";
    case 9: return "acRunMulOut";
    case 11: return "acPrint";
    case 14: return "acRunProOut";
    default: return "acPrintNil";
    }
}
inline std::string_view ToolActionOf(int code) {
    switch (code) {
    case 2: return "acCalcSingle";
    case 3: return "acPlanAdjust";
    case 4: return "acCalcMath";
    case 5: return "acRcrRecalc";
    case 7: return "acStaDodBlank";
    case 14: return "acCalcPro";
    default: return "acToolNil";
    }
}

inline CellColour FromSheetColour(SheetColour c) {
    switch (c) {
    case SheetColour::Window: return {CellColour::Role::Window, {}};
    case SheetColour::ButtonFace: return {CellColour::Role::ButtonFace, {}};
    case SheetColour::Navy: return CellColour::Fixed(0, 0, 128);
    case SheetColour::Black: return CellColour::Fixed(0, 0, 0);
    case SheetColour::White: return CellColour::Fixed(255, 255, 255);
    case SheetColour::Yellow: return CellColour::Fixed(255, 255, 0);
    case SheetColour::Caution: return CellColour::Fixed(255, 224, 160);
    }
    return {};
}
inline CellStyle FromCellColours(CellColours c) { return {FromSheetColour(c.background), FromSheetColour(c.text)}; }

// Which table each grid shows.
struct GridTableName {
    std::string_view grid, table;
};
inline constexpr GridTableName kGridTables[] = {
    {"dbgOne", "taOne"}, {"dbgMth", "taMth"}, {"dbgMin", "taMin"}, {"dbgMul", "taMul"},
    {"dbgRcr", "taRcr"}, {"dbgChr", "taChr"}, {"dbgZon", "taZon"}, {"dbgSta", "taSta"},
    {"dbgPro", "taPro"}, {"dbgProResult", "taPro"}, {"dbgPln", "taPln"}, {"dbgMpd", "taMpd"},
};

// The label above each grid whose rows the calculator's skip-date file dates.
struct CalendarLabel {
    std::string_view grid, label;
};
inline constexpr CalendarLabel kCalendarLabels[] = {
    {"dbgOne", "laCalendarOne"}, {"dbgMth", "laCalendarMth"}, {"dbgMul", "laCalendarMul"},
    {"dbgRcr", "laCalendarRcr"}, {"dbgProResult", "laCalendarPro"},
};



// The sheet's kind and its result grid, for the output wizard.
struct SheetOutputOf {
    int sheet;
    SheetKind kind;
    const char* grid;
};
inline constexpr SheetOutputOf kSheetOutputs[] = {
    {shInterval, SheetKind::Interval, "dbgOne"}, {shMath, SheetKind::Math, "dbgMth"},
    {shRepeat, SheetKind::Repeat, "dbgRcr"},     {shChronology, SheetKind::Chronology, "dbgChr"},
    {shPlan, SheetKind::Plan, "dbgPln"},         {shMultiple, SheetKind::Multiple, "dbgMul"},
    {shBirthdays, SheetKind::Birthdays, "dbgSta"}, {shProRata, SheetKind::ProRata, "dbgProResult"},
};

}  // namespace clx::mainwin

