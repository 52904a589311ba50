/*
 * Decides where a period ends when a skip set closes days, and puts that decision into words.
 * AddPeriodByRule passes counting rules to AddPeriod; for the calendar-period rules it takes the
 * plain calendar end and moves it onto an open day through SettleOnOpenDay and Settle. These
 * search outward with OpenDayFrom and throw PeriodRuleError through NoOpenDay when they find
 * nothing. ClosedDayReason names what closes a day by testing weekdays, holidays, then the
 * recurring, single and range tables. ExplainPeriod joins the plain end, the result and that
 * reason into one sentence.
 */
#include "engine/periodrule.h"

#include <optional>

#include "engine/period.h"
#include "engine/skipindex.h"
#include "engine/skipset.h"
#include "platform/format.h"

namespace clx {

namespace {

std::string LongDate(int32_t day, const Locale& loc) {
    // A serial outside the calendar cannot be formatted, so it is written as a bare number.
    if (!IsValidSerial(day)) return "day " + std::to_string(day);
    return FormatDateTime("dddd d mmmm yyyy", day, loc);
}

// The first open day k = 1 .. kMaxOpenDaySearch steps away; none past the calendar's edge.
std::optional<int32_t> OpenDayFrom(const SkipSet* skip, bool invert, int32_t day, int step) {
    // The search starts at k = 1, so the day itself is never tested; callers check it first. It
    // stops at the first serial outside the calendar.
    for (int k = 1; k <= kMaxOpenDaySearch; ++k) {
        const int32_t d = day + step * k;
        if (!IsValidSerial(d)) return std::nullopt;
        if (IsOpenDay(skip, invert, d)) return d;
    }
    return std::nullopt;
}

[[noreturn]] void NoOpenDay(int32_t day, int step) {
    const Locale loc = Locale::Default();
    const std::string from = LongDate(day, loc);
    // When the full search span would cross the calendar's edge, the search may have stopped at
    // that edge, so the message names the edge. Otherwise it ran its full length.
    if (!IsValidSerial(day + step * kMaxOpenDaySearch))
        throw PeriodRuleError("the skip rules leave no open day between " + from + " and the calendar's " +
                              (step > 0 ? "end (31 December 9999)" : "start (1 January 0001)"));
    throw PeriodRuleError("the skip rules leave no open day within " + std::to_string(kMaxOpenDaySearch) +
                          " days " + (step > 0 ? "after " : "before ") + from);
}

struct Settled {
    int32_t day = 0;
    bool turnedBack = false;   // the next open day lay in another month
};

// Where a closed plain day goes under a calendar-period rule.
Settled Settle(const SkipSet* skip, bool invert, int32_t day, PeriodRule rule) {
    if (rule == PeriodRule::PreviousOpenDay) {
        if (auto d = OpenDayFrom(skip, invert, day, -1)) return {*d, false};
        NoOpenDay(day, -1);
    }
    // The next open day is needed both by NextOpenDay and by the within-month rule.
    const auto next = OpenDayFrom(skip, invert, day, 1);
    if (rule == PeriodRule::NextOpenDay) {
        if (next) return {*next, false};
        NoOpenDay(day, 1);
    }
    // Within the month: the next open day unless it lies in another month (or is not found
    // within the search, which is longer than any month), then the previous one.
    const int month = DecodeDate(day).month;
    // Suppose 30 April is closed and the next open day is 2 May. That day lies in another month,
    // so the previous open day is taken and turnedBack is set.
    if (next && DecodeDate(*next).month == month) return {*next, false};
    if (auto prev = OpenDayFrom(skip, invert, day, -1)) return {*prev, true};
    // If a next day was found, only the backward search failed, so that is the one reported. If no
    // next day was found, the forward failure is reported.
    NoOpenDay(day, next ? -1 : 1);
}

const char* HolidayName(SkipHoliday h) {
    switch (h) {
        case hdEasterSunday: return "Easter Sunday";
        case hdGoodFriday: return "Good Friday";
        case hdEasterMonday: return "Easter Monday";
        case hdChristmas: return "Christmas Day";
        case hdNewYear: return "New Year's Day";
        case hdBoxingDay: return "Boxing Day";
    }
    return "a holiday";
}

// Gives an empty text when the table has no Description field or the value is not a string.
std::string Description(const std::vector<Value>& row, int index) {
    if (index < 0) return {};
    if (auto s = std::get_if<std::string>(&row[index])) return *s;
    return {};
}

// The first used row of a table that matches, as f(row) -> reason or empty.
template <class F>
std::string FirstMatch(const MemTable& t, std::initializer_list<const char*> names, F f) {
    std::vector<int> idx;
    for (const char* n : names) {
        idx.push_back(t.FieldIndex(n));
        // A table that lacks any of the named fields yields no match at all.
        if (idx.back() < 0) return {};
    }
    const int use = t.FieldIndex("Use"), desc = t.FieldIndex("Description");
    if (use < 0) return {};
    for (int r = 0, n = t.RecordCount(); r < n; ++r) {
        const std::vector<Value>& row = t.RowValues(r);
        // Only rows whose Use value reads as true are tested; f gets the field indices in the
        // order of names.
        if (!skiprule::ValueBool(row[use])) continue;
        std::string reason = f(row, idx, Description(row, desc));
        if (!reason.empty()) return reason;
    }
    return {};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

const char* PeriodRuleName(PeriodRule rule) {
    switch (rule) {
        case PeriodRule::CountOpenDays: return "Count only open days";
        case PeriodRule::NextOpenDay: return "Calendar period, then next open day";
        case PeriodRule::PreviousOpenDay: return "Calendar period, then previous open day";
        case PeriodRule::NextOpenDaySameMonth: return "Calendar period, next open day within the month";
    }
    return "";
}

bool IsCalendarPeriodRule(PeriodRule rule) {
    return rule == PeriodRule::NextOpenDay || rule == PeriodRule::PreviousOpenDay ||
           rule == PeriodRule::NextOpenDaySameMonth;
}

bool IsOpenDay(const SkipSet* skip, bool invert, int32_t day) {
    if (!IsSkipActive(skip)) return true;
    // Without invert a day is open when the set does not name it; with invert it is open only when
    // the set names it.
    return IsSkipDate(skip, day) == invert;
}

int32_t SettleOnOpenDay(const SkipSet* skip, bool invert, int32_t day, PeriodRule rule) {
    // The day comes back unchanged for a counting rule, an inactive set, a serial outside the
    // calendar or a day already open.
    if (!IsCalendarPeriodRule(rule) || !IsSkipActive(skip) || !IsValidSerial(day) || IsOpenDay(skip, invert, day))
        return day;
    return Settle(skip, invert, day, rule).day;
}

TDateTime AddPeriodByRule(TDateTime date, int years, int months, int days, bool subtract, const SkipSet* skip,
                          bool invert, int daysPerYearType, PeriodRule rule) {
    // CountOpenDays, and any value that is not a calendar rule, falls through to the skip-counting
    // extension.
    if (!IsCalendarPeriodRule(rule)) return AddPeriod(date, years, months, days, subtract, skip, invert, daysPerYearType);
    const auto plain = PlainPeriodEnd(date, years, months, days, subtract);
    if (!plain) return 0;
    const int32_t day = WholeDays(*plain);
    // Only the whole-day shift is added, so the plain end's time of day is kept.
    return *plain + (SettleOnOpenDay(skip, invert, day, rule) - day);
}

std::string ClosedDayReason(const SkipSet* skip, bool invert, int32_t day, const Locale& loc) {
    if (!IsSkipActive(skip) || !IsValidSerial(day) || IsOpenDay(skip, invert, day)) return {};
    // Under invert no rule closes the day, so no table is searched.
    if (invert) return "is not one of the days the inverted skip rules name";
    // Not open and not inverted: no inclusion names the day, so a skip rule does. The order is
    // the one the rules are tested in.
    const SkipHeader& h = skip->header;
    const int weekday = DayOfWeek(day);
    // Weekdays 1 and 7 are reported as weekend days; any other skipped weekday is reported as a
    // skipped weekday.
    if (h.SkipsWeekday(weekday)) return weekday == 1 || weekday == 7 ? "is a weekend day" : "is a skipped weekday";
    const CivilDate c = DecodeDate(day);
    // Easter is taken as whole days, so Good Friday is easter - 2 and Easter Monday is easter + 1.
    const int32_t easter = WholeDays(EcclesiasticEaster(c.year));
    const std::pair<SkipHoliday, bool> holidays[] = {
        {hdChristmas, c.month == 12 && c.day == 25}, {hdBoxingDay, c.month == 12 && c.day == 26},
        {hdNewYear, c.month == 1 && c.day == 1},     {hdGoodFriday, day == easter - 2},
        {hdEasterSunday, day == easter},             {hdEasterMonday, day == easter + 1},
    };
    // The first holiday in the array's order that falls on the day and is skipped gives the
    // reason.
    for (const auto& [holiday, today] : holidays)
        if (today && h.SkipsHoliday(holiday)) return std::string("is ") + HolidayName(holiday);
    std::string reason = FirstMatch(
        skip->recurring, {"Day", "Month"}, [&](const std::vector<Value>& row, const std::vector<int>& i, const std::string& d) {
            // A recurring row matches on day and month alone, in any year.
            if (skiprule::ValueInt(row[i[0]]) != c.day || skiprule::ValueInt(row[i[1]]) != c.month) return std::string();
            return "is a day skipped every year (" +
                   (d.empty() ? FormatDateTime("d mmmm", day, loc) : Quoted(d)) + ")";
        });
    if (reason.empty())
        reason = FirstMatch(skip->single, {"Date"}, [&](const std::vector<Value>& row, const std::vector<int>& i,
                                                        const std::string& d) {
            if (skiprule::ValueDay(row[i[0]]) != day) return std::string();
            return d.empty() ? std::string("is a skipped date") : "is a skipped date (" + Quoted(d) + ")";
        });
    if (reason.empty())
        reason = FirstMatch(skip->ranges, {"DFrom", "DTo"}, [&](const std::vector<Value>& row,
                                                                const std::vector<int>& i, const std::string& d) {
            const auto a = skiprule::ValueDay(row[i[0]]), b = skiprule::ValueDay(row[i[1]]);
            // The range includes both ends; a row missing either date never matches.
            if (!a || !b || *a > day || day > *b) return std::string();
            const std::string span = LongDate(*a, loc) + " to " + LongDate(*b, loc);
            return "is in the skipped range " + (d.empty() ? span : Quoted(d) + " (" + span + ")");
        });
    // This fallback covers a closed day that none of the tests above explain.
    return reason.empty() ? "is a skipped day" : reason;
}

PeriodExplanation ExplainPeriod(TDateTime date, int years, int months, int days, bool subtract, const SkipSet* skip,
                                bool invert, int daysPerYearType, PeriodRule rule, const Locale& loc) {
    PeriodExplanation e;
    // Any rule that is not a calendar-period rule is explained as CountOpenDays.
    e.rule = IsCalendarPeriodRule(rule) ? rule : PeriodRule::CountOpenDays;
    const auto plain = PlainPeriodEnd(date, years, months, days, subtract);
    e.plain = plain ? *plain : 0;
    e.result = AddPeriodByRule(date, years, months, days, subtract, skip, invert, daysPerYearType, e.rule);
    // Only whole days are compared, so a time of day alone never counts as a move.
    e.moved = plain && WholeDays(e.result) != WholeDays(e.plain);
    if (!plain) {
        e.text = "The period ends outside the calendar.";
        return e;
    }
    const int32_t p = WholeDays(e.plain), r = WholeDays(e.result);
    const std::string plainText = LongDate(p, loc), resultText = LongDate(r, loc);
    if (!IsSkipActive(skip)) {
        e.text = "The period ends on " + plainText + "; no days are skipped.";
        return e;
    }
    // The reason concerns the plain end and stays empty when that day is open.
    e.reason = ClosedDayReason(skip, invert, p, loc);
    // Several sheets share one calendar: the sentence names the file whose closed days it used.
    const std::string calendar = SkipSetTitle(skip);
    const std::string source = calendar.empty() ? std::string()
                               : invert ? " Open days are the days named in \"" + calendar + "\"."
                                        : " Closed days are those of \"" + calendar + "\".";
    if (e.rule == PeriodRule::CountOpenDays) {
        e.text = "The calendar period ends on " + plainText +
                 (e.reason.empty() ? "" : ", which " + e.reason) + "; counting only open days " +
                 (e.moved ? "moves it to " + resultText + "." : "gives the same day.");
    } else if (e.reason.empty()) {
        e.text = plainText + " is an open day, not moved.";
    } else if (rule == PeriodRule::NextOpenDaySameMonth && r < p) {
        e.text = plainText + " " + e.reason + " and the next open day is in another month, moved back to " +
                 resultText + ".";
    } else {
        e.text = plainText + " " + e.reason + ", moved to " + resultText + ".";
    }
    e.text += source;
    return e;
}

}  // namespace clx
