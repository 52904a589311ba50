#include "sheets/math_sheet.h"

#include <climits>
#include <cmath>

#include "engine/period.h"
#include "engine/skipset.h"

namespace clx {

namespace {

bool IsCalendarDay(TDateTime d) {
    return std::isfinite(d) && d > kMinDateSerial - 1.0 && d < kMaxDateSerial + 1.0 &&
           IsValidSerial(WholeDays(d));
}

bool FitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

}  // namespace

std::string_view MathCsvFields() { return "DFrom;Days;Months;Years;DTo;Description;CommentsPlus"; }

void DefineMathFields(MemTable& t) {
    t.AddField("DFrom", FieldType::DateTime);
    t.AddField("Days", FieldType::Integer);
    t.AddField("Months", FieldType::Integer);
    t.AddField("Years", FieldType::Integer);
    t.AddField("DTo", FieldType::DateTime, 0, FieldKind::Calculated);
    t.AddField("Description", FieldType::String, 80);
    // Added after the first documents were written: a row read from those has no rule (null)
    // and counts only open days, as it always did.
    t.AddField("Rule", FieldType::Integer);
    t.AddField("Explanation", FieldType::String, kMathExplanationSize, FieldKind::Calculated);
    t.SetSortField("Description");
}

namespace {

std::optional<int64_t> StoredRule(const MemTable& t, int row) {
    const int i = t.FieldIndex("Rule");
    if (i < 0) return std::nullopt;
    if (auto p = std::get_if<int64_t>(&t.RowValues(row)[static_cast<size_t>(i)])) return *p;
    return std::nullopt;
}

bool KnownRule(int64_t v) { return v >= 0 && v < kPeriodRuleCount; }

}  // namespace

PeriodRule MathRowRule(MemTable& t) {
    const Field f = t.FieldByName("Rule");
    const std::optional<int64_t> v = f.IsNull() ? std::nullopt : std::optional<int64_t>(f.AsInteger());
    return v && KnownRule(*v) ? static_cast<PeriodRule>(*v) : kDefaultPeriodRule;
}

std::vector<std::string> UnknownMathRules(const MemTable& t) {
    std::vector<std::string> out;
    for (int row = 0; row < t.RecordCount(); ++row)
        if (auto v = StoredRule(t, row); v && !KnownRule(*v))
            out.push_back("row " + std::to_string(row + 1) + ": value " + std::to_string(*v));
    return out;
}

MemTable& DefineMathTables(const TableMaker& make) {
    MemTable& t = make(kMathTableName);
    DefineMathFields(t);
    return t;
}

namespace {

SheetColumn RuleColumn() {
    SheetColumn c = Column("Rule", "Closed~Days", 44);   // the longest choice shows whole
    for (int r = 0; r < kPeriodRuleCount; ++r) c.choices.emplace_back(PeriodRuleName(static_cast<PeriodRule>(r)));
    return c;
}

}  // namespace

std::vector<SheetColumn> MathColumns(const SheetContext& ctx) {
    auto period = [](const char* field, const char* title, int width) {
        SheetColumn c = Column(field, title, width);
        c.groupTitle = "Add Period";
        return c;
    };
    return {
        Column("DFrom", "Date From~" + ctx.dateDisplayFormat, 15, ctx.dateDisplayFormat),
        period("Days", "Days", 4),
        period("Months", "M'ths", 3),
        period("Years", "Yrs", 3),
        RuleColumn(),
        Column("Description", "Optional~Description", 20),
        Column("DTo", "Date To~" + ctx.dateDisplayFormat, 15, ctx.dateDisplayFormat),
    };
}

CellColours MathCellColours(std::string_view field, bool selected, bool focused, bool caution) {
    if (field == "DTo") return ResultCellColours();
    if (caution && field == "Rule" && !selected) return {SheetColour::Caution, SheetColour::Black};
    return StandardCellColours(selected, focused);
}

bool MathRowCountsMonthsInOpenDays(const MemTable& t, int row, const SkipSet* skip) {
    if (!IsSkipActive(skip) || row < 0 || row >= t.RecordCount()) return false;
    const auto stored = StoredRule(t, row);
    if (stored && KnownRule(*stored) && *stored != int64_t(PeriodRule::CountOpenDays)) return false;
    auto nonZero = [&](const char* field) {
        const int i = t.FieldIndex(field);
        const auto* v = i < 0 ? nullptr : std::get_if<int64_t>(&t.RowValues(row)[static_cast<size_t>(i)]);
        return v && *v != 0;
    };
    return nonZero("Months") || nonZero("Years");
}

std::set<int> MathPagesPassedOver(int intervalCalcMethod) {
    if (intervalCalcMethod != 0) return {kMathMethodPage, kMathSkipPage};
    return {kMathMethodPage};
}

namespace {

struct WholePeriod {
    int years, months, days;
};

// The row's period when it can give a date at all: a real start, parts within the integer
// range and a plain end inside the calendar.
std::optional<WholePeriod> CalendarPeriod(TDateTime from, int64_t years, int64_t months, int64_t days) {
    if (from == 0 || !IsCalendarDay(from)) return std::nullopt;
    if (!FitsInt(years) || !FitsInt(months) || !FitsInt(days)) return std::nullopt;
    const int y = int(years), m = int(months), d = int(days);
    // The plain period first: a step that leaves the calendar gives 0, and a later step must
    // not carry on from that 0 as if it were 30 December 1899.
    TDateTime plain = from + double(d);
    if (!IsCalendarDay(plain)) return std::nullopt;
    if (m != 0 && (plain = AddMonths(m, plain)) == 0) return std::nullopt;
    if (y != 0 && (plain = AddYears(double(y), plain)) == 0) return std::nullopt;
    if (!IsCalendarDay(plain)) return std::nullopt;
    return WholePeriod{y, m, d};
}

std::optional<TDateTime> InCalendar(TDateTime end) {
    if (end == 0 || !IsCalendarDay(end)) return std::nullopt;
    return end;
}

}  // namespace

std::optional<TDateTime> MathEndDate(TDateTime from, int64_t years, int64_t months, int64_t days,
                                     const SkipSet* skip, bool invert, int daysPerYearType, PeriodRule rule) {
    const auto p = CalendarPeriod(from, years, months, days);
    if (!p) return std::nullopt;
    try {
        return InCalendar(AddPeriodByRule(from, p->years, p->months, p->days, false, skip, invert, daysPerYearType, rule));
    } catch (const PeriodRuleError&) {
        return std::nullopt;
    }
}

MathResult MathCalc(TDateTime from, int64_t years, int64_t months, int64_t days, const SkipSet* skip, bool invert,
                    int daysPerYearType, PeriodRule rule, const Locale& loc) {
    MathResult r;
    if (from == 0) return r;
    constexpr const char* kOutside = "The period ends outside the calendar.";
    const auto p = CalendarPeriod(from, years, months, days);
    if (!p) {
        r.explanation = kOutside;
        return r;
    }
    try {
        PeriodExplanation e =
            ExplainPeriod(from, p->years, p->months, p->days, false, skip, invert, daysPerYearType, rule, loc);
        r.end = InCalendar(e.result);
        r.explanation = r.end ? std::move(e.text) : kOutside;
        if (r.end && rule == PeriodRule::CountOpenDays && (p->months || p->years) && IsSkipActive(skip))
            r.explanation += " Months and years were counted in open days, not calendar months.";
    } catch (const PeriodRuleError& e) {
        r.explanation = e.what();   // a closed calendar is worth more words than the empty date
    }
    if (r.explanation.size() > size_t(kMathExplanationSize)) r.explanation.resize(kMathExplanationSize);
    return r;
}

MathSheet::MathSheet(MemTable& taMth, const SheetContext& ctx) : table_(taMth), ctx_(ctx) {
    table_.handlers.onNewRecord = [this](MemTable& t) { taMthNewRecord(t); };
    table_.handlers.onCalcFields = [this](MemTable& t) { taMthCalcFields(t); };
    // Rows are listed by description: a changed description moves its row, which stays current.
    table_.handlers.afterPost = [this](MemTable& t) {
        newRowRule_ = MathRowRule(t);
        ResortKeepingRow(t);
        ctx_.MarkModified();
    };
    table_.handlers.afterDelete = [this](MemTable& t) {
        ResortKeepingRow(t);
        ctx_.MarkModified();
    };
}

MathSheet::~MathSheet() {
    table_.handlers.onNewRecord = nullptr;
    table_.handlers.onCalcFields = nullptr;
    table_.handlers.afterPost = nullptr;
    table_.handlers.afterDelete = nullptr;
}

void MathSheet::taMthNewRecord(MemTable& t) {
    t.FieldByName("DFrom").SetDateTime(ctx_.Today());
    t.FieldByName("Description").SetString("");
    t.FieldByName("Days").SetInteger(0);
    t.FieldByName("Months").SetInteger(0);
    t.FieldByName("Years").SetInteger(0);
    // A new row counts as the one entered before it did: rows of one matter share their rules.
    t.FieldByName("Rule").SetInteger(static_cast<int64_t>(newRowRule_));
}

void MathSheet::DocumentLoaded() {
    const int rows = table_.RecordCount();
    if (rows == 0) {
        newRowRule_ = kNewMathRowRule;
        return;
    }
    const auto stored = StoredRule(table_, rows - 1);
    newRowRule_ = stored && KnownRule(*stored) ? PeriodRule(*stored) : kDefaultPeriodRule;
}

void MathSheet::taMthCalcFields(MemTable& t) {
    const MathResult r = MathCalc(t.FieldByName("DFrom").AsDateTime(), t.FieldByName("Years").AsInteger(),
                                  t.FieldByName("Months").AsInteger(), t.FieldByName("Days").AsInteger(), ctx_.skip,
                                  ctx_.SetInvert(), ctx_.daysPerYearType, MathRowRule(t), ctx_.locale);
    if (r.end) t.FieldByName("DTo").SetDateTime(*r.end);
    t.FieldByName("Explanation").SetString(r.explanation);
    ctx_.FitColumns();
}

void MathSheet::acCalcMathExecute() {
    try {
        table_.Post();
    } catch (...) {
        // Recalculate is a convenience: a refused post leaves the row being edited.
    }
}

bool MathSheet::nbMathPageChanged(std::string_view page) {
    if (page != kMathGridPage) return false;
    ctx_.ApplyInvert();
    table_.Refresh();
    return true;
}

}  // namespace clx
