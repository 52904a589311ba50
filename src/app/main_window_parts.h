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

namespace clx {

// A label that shows one field of its table's current row (the Interval sheet's explanation).
class TFMain::FieldLabel final : public TableObserver {
public:
    FieldLabel(Label& label, MemTable& table, std::string field)
        : label_(label), table_(table), field_(std::move(field)) {
        table_.AddObserver(this);
        Update();
    }
    ~FieldLabel() override { table_.RemoveObserver(this); }
    void DataChanged(MemTable&) override { Update(); }
    void RecordChanged(MemTable&, int) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void Update() {
        const int i = table_.FieldIndex(field_);
        const int row = table_.RecNo() - 1;
        std::string text;
        if (i >= 0 && row >= 0 && row < table_.RecordCount())
            if (auto* s = std::get_if<std::string>(&table_.RowValues(row)[i])) text = *s;
        // A rich-text memo shows as its plain text.
        if (text.rfind("{\\rtf", 0) == 0)
            if (auto rt = TryReadRtf(text)) text = rt->PlainText("\n");
        label_.SetCaption(text);
    }

private:
    Label& label_;
    MemTable& table_;
    std::string field_;
};

// A rich-text box that edits a memo field of its table's current row (the Birthdays sheet's
// personal notes): what is typed goes into the row being edited, posted when the row is left.
class TFMain::FieldRichEdit final : public TableObserver {
public:
    FieldRichEdit(RichEdit& edit, MemTable& table, std::string field, std::function<void()> typed)
        : edit_(edit), table_(table), field_(std::move(field)), typed_(std::move(typed)) {
        table_.AddObserver(this);
        edit_.onChange = [this] { Typed(); };
        Update();
    }
    ~FieldRichEdit() override {
        table_.RemoveObserver(this);
        edit_.onChange = nullptr;
    }
    void DataChanged(MemTable&) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void StateChanged(MemTable&) override {
        if (table_.State() == TableState::Insert) Update();   // a new person starts with no notes
    }
    void Update() {
        if (writing_) return;
        RichText text;
        if (!table_.IsEmpty() || table_.State() == TableState::Insert) {
            const std::string stored = table_.FieldByName(field_).AsString();
            if (auto t = TryReadRtf(stored)) text = *t;
            else if (!stored.empty()) text = RichText::FromPlainText(stored);
        }
        edit_.SetText(text);
    }

private:
    void Typed() {
        if (table_.IsEmpty() && table_.State() != TableState::Insert) return;
        writing_ = true;
        try {
            if (table_.State() == TableState::Browse) table_.Edit();
            table_.FieldByName(field_).SetString(WriteRtf(edit_.Text()));
        } catch (const std::exception&) {
            // a row that cannot be edited keeps its notes
        }
        writing_ = false;
        if (typed_) typed_();
    }

    RichEdit& edit_;
    MemTable& table_;
    std::string field_;
    std::function<void()> typed_;
    bool writing_ = false;
};

}  // namespace clx
