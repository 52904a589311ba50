#pragma once
// Period rules: how a period that ends on a closed day is settled. Beside the rule that counts
// only open days (the period arithmetic's own) stand the court and finance rules: count the
// calendar period, then roll off a closed last day.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/datetime.h"
#include "platform/locale.h"

namespace clx {

class SkipSet;

// Stored in one byte; values are never reused.
enum class PeriodRule : uint8_t {
    CountOpenDays = 0,          // the period stretches until it holds as many open days
    NextOpenDay = 1,            // calendar period, then the next open day
    PreviousOpenDay = 2,        // calendar period, then the previous open day
    NextOpenDaySameMonth = 3,   // calendar period, next open day unless that leaves the month
};
inline constexpr int kPeriodRuleCount = 4;
inline constexpr PeriodRule kDefaultPeriodRule = PeriodRule::CountOpenDays;

// The names as a user reads them ("Count only open days", "Calendar period, then next open
// day", ...); empty for an unknown value.
const char* PeriodRuleName(PeriodRule rule);
bool IsCalendarPeriodRule(PeriodRule rule);

// How far the calendar-period rules look for an open day before giving up.
inline constexpr int kMaxOpenDaySearch = 366 * 2;

// Raised when no open day lies within kMaxOpenDaySearch days (or before the calendar's edge).
class PeriodRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open day is one the skip set counts: not skipped, or with invert only the days the rules
// name. A null or inactive set leaves every day open.
bool IsOpenDay(const SkipSet* skip, bool invert, int32_t day);

// The day a closed day settles on under a calendar-period rule: the next open day, the previous
// one, or the next one unless it lies in another month (then the previous one). An open day, any
// day when the skip set is null or inactive, and any day under CountOpenDays stay as they are.
// Throws PeriodRuleError when no open day is found.
int32_t SettleOnOpenDay(const SkipSet* skip, bool invert, int32_t day, PeriodRule rule);

// The period added under a rule. CountOpenDays is AddPeriod itself. The calendar-period rules
// take the plain calendar date (AddPeriod without skipping) and, when the active skip set closes
// it, move it by whole days (keeping the time of day): "next" always later and "previous"
// always earlier, whichever way the period ran. Without an active skip set every rule gives the
// plain date. A plain date the calendar cannot hold gives 0, as AddPeriod does.
// Throws PeriodRuleError when no open day is found.
TDateTime AddPeriodByRule(TDateTime date, int years, int months, int days, bool subtract, const SkipSet* skip,
                          bool invert, int daysPerYearType, PeriodRule rule);

// Why the skip set closes a day, as the rest of a sentence starting with the day: "is a weekend
// day", "is Good Friday", "is in the skipped range \"Court vacation\" (...)"; empty when the day
// is open.
std::string ClosedDayReason(const SkipSet* skip, bool invert, int32_t day, const Locale& loc);

// How a period's end was reached.
struct PeriodExplanation {
    PeriodRule rule = kDefaultPeriodRule;
    TDateTime plain = 0;    // the calendar period's end
    TDateTime result = 0;
    bool moved = false;     // result differs from plain
    std::string reason;     // ClosedDayReason of the plain date; empty when it is open
    std::string text;       // one or two sentences saying all of it
};

// The result of AddPeriodByRule with its explanation; throws as AddPeriodByRule does.
PeriodExplanation ExplainPeriod(TDateTime date, int years, int months, int days, bool subtract, const SkipSet* skip,
                                bool invert, int daysPerYearType, PeriodRule rule, const Locale& loc);

}  // namespace clx
