#pragma once
// Public holiday calendars written as rules, one a line (fixed dates with substitute days,
// nth or last weekday of a month, a weekday before or after a date, Easter offsets, one-off
// days, days moved in one year), their days over a span of years, and the skip-date rule set
// that skips them. The language is described in resources/holidays/README.md.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace clx {

class SkipSet;

// A rule text that cannot be read: the message starts with "FILE:LINE: " (no line for a
// fault of the whole file).
class HolidayRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a holiday falling on a Saturday or Sunday is kept instead.
enum class SubstituteRule {
    None,
    Monday,           // Saturday or Sunday: the Monday after
    SundayToMonday,   // Sunday only: the Monday after
    FridayOrMonday,   // Saturday: the Friday before; Sunday: the Monday after
    NextFreeWeekday,  // the first weekday after it that no other holiday of the calendar takes
};

struct HolidayRule {
    enum class Kind { Fixed, Nth, WeekdayBefore, WeekdayAfter, Easter, Once };
    Kind kind = Kind::Fixed;
    std::string name;
    int line = 0;
    int month = 0, day = 0;    // Fixed, WeekdayBefore/After; Once also has year
    int year = 0;              // Once
    int nth = 0;               // Nth: 1..4, or -1 for the last
    int weekday = 0;           // Nth, WeekdayBefore/After: Sunday = 1 ... Saturday = 7
    int offset = 0;            // Easter: days from Easter Sunday
    int fromYear = kMinYear, toYear = kMaxYear;
    SubstituteRule substitute = SubstituteRule::None;
    struct Move {
        CivilDate to;
        int line = 0;
    };
    std::vector<Move> moves;   // the day of the year of `to` is `to` instead

    bool HoldsIn(int y) const { return y >= fromYear && y <= toYear; }
};

struct HolidayCalendar {
    std::string file;               // for messages
    std::string source;             // where the facts come from
    CivilDate checked;              // when they were last checked
    std::string substituteSuffix = "(substitute day)";
    std::vector<HolidayRule> rules;
};

// Reads the rule text; throws HolidayRuleError naming file, line and reason.
HolidayCalendar ParseHolidayRules(std::string_view text, const std::string& file);

struct HolidayDate {
    int32_t day = 0;       // serial
    std::string name;      // "Christmas Day", "Christmas Day (substitute day)"
    int rule = 0;          // index into the calendar's rules
    bool substitute = false;
};

// The holidays and substitute days from 1 January of the first year to 31 December of the
// last, in date order (a day two holidays share is listed once per holiday).
std::vector<HolidayDate> HolidayDates(const HolidayCalendar& cal, int firstYear, int lastYear);

// The rule set skipping Saturdays, Sundays and the calendar's days of the span: the holiday
// bits for the rules that give exactly their day every year of it, single dates (with the
// holiday's name) for the other days that fall on a weekday.
std::unique_ptr<SkipSet> HolidaySkipSet(const HolidayCalendar& cal, int firstYear, int lastYear);

}  // namespace clx
