/*
 * Builds the dates of a series from a SeriesRequest and names its frequencies and day rules.
 * GenerateSeriesDatesWith normalises and validates the request, then Generator walks it. A span
 * style aligns on the synchronisation date and walks up to the final date; a repeats style steps a
 * fixed number of times from the first date. Every step goes through GuardedStep and TryStep,
 * which report a step past the calendar's edge as Step::beyond rather than a date. The results are
 * whole-day serials, sorted and without duplicates. SettleSeriesDates and SettledDateNote then
 * move closed days with the period-rule functions.
 */
#include "engine/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/period.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "platform/format.h"

namespace clx {

namespace {

// Cuts a UTF-8 text after max code points.
std::string CutCharacters(std::string s, size_t max) {
    // Only lead bytes are counted, so the cut falls before a whole code point. Example: max 3 on
    // "añbc" keeps "añb", because the two bytes of ñ count once.
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;   // continuation byte
        if (count++ == max) {
            s.resize(i);
            break;
        }
    }
    return s;
}

std::string JoinMonths(const Locale& loc, std::initializer_list<int> months) {
    std::string out;
    for (int m : months) {
        if (!out.empty()) out += ',';
        // Month numbers are 1-based and the name array 0-based; names are joined by commas with no
        // spaces.
        out += loc.shortMonthNames[m - 1];
    }
    return out;
}

TDateTime LastDayOf(int year, int month) { return EncodeDate(year, month, DaysInMonth(year, month)); }

// Finite, within the serial range widened by a day on each side to allow a time of day, and with a
// valid whole-day part.
bool IsValidDateValue(TDateTime d) {
    return std::isfinite(d) && d > kMinDateSerial - 1.0 && d < kMaxDateSerial + 1.0 &&
           IsValidSerial(WholeDays(d));
}

// Truncating division corrected to floor when the signs differ and there is a remainder. Example:
// -1 / 12 gives 0 - 1 = -1, so month index -1 falls in year -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// One step, or the side of the calendar it would leave by (-1 before 1 January 0001, +1 after
// 31 December 9999), in which case value is meaningless.
struct Step {
    TDateTime value = 0;
    int beyond = 0;
};

// A sign of 0 is treated as past the end.
Step Beyond(int64_t sign) { return Step{0, sign < 0 ? -1 : 1}; }

Step DayStep(PeriodAdder add, TDateTime date, int64_t years, int64_t days, const SkipSet* skip,
             int daysPerYearType) {
    const CivilDate c = DecodeDate(date);
    // Range checks run before add is called, and in 64 bits, so out-of-range years and days never
    // reach add and the int casts below cannot overflow.
    if (years != 0 && (c.year + years < kMinYear || c.year + years > kMaxYear)) return Beyond(years);
    if (days != 0) {
        const int64_t target = int64_t{WholeDays(date)} + days;
        if (target < kMinDateSerial || target > kMaxDateSerial) return Beyond(days);
    }
    const TDateTime r = add(date, static_cast<int>(years), 0, static_cast<int>(days), false, skip,
                            SkipInvert(skip), daysPerYearType);
    // The result is checked again, because skipping closed days can push a date past the edge even
    // when the plain target was inside it.
    if (!std::isfinite(r) || WholeDays(r) > kMaxDateSerial) return Beyond(1);
    if (WholeDays(r) < kMinDateSerial) return Beyond(-1);
    return Step{r, 0};
}

Step TryStep(PeriodAdder add, TFrequency f, int64_t n, TDateTime date, TDateTime anchor,
             const SkipSet* skip, int daysPerYearType) {
    switch (f) {
        case fqNDay:
        case fqNWeek:
        case fqNYear:
        case fqNMonth:
        case fqCalMonth:
        case fqQuarter:
        case fq2Month:
        case fqHalfYear:
        case fqCalYear:
        case fqFinYear: break;
        // Any other frequency, fqNone among them, gives value 0 with beyond 0 rather than an
        // error.
        default: return Step{0, 0};
    }
    // Every unit is at least a day, and the calendar holds fewer than four million days.
    if (n > 4'000'000 || n < -4'000'000) return Beyond(n);
    // Day, week and year units go to the period adder, which is the only path that honours the
    // skip set.
    if (f == fqNDay) return DayStep(add, date, 0, n, skip, daysPerYearType);
    if (f == fqNWeek) return DayStep(add, date, 0, 7 * n, skip, daysPerYearType);
    if (f == fqNYear) return DayStep(add, date, n, 0, skip, daysPerYearType);

    // Indexed by frequency value; the entries for the day, week and year units are never read,
    // because those return above.
    static constexpr int kMonthsPerUnit[kFrequencyCount] = {0, 0, 0, 1, 0, 1, 3, 2, 6, 12, 12};
    const int64_t months = kMonthsPerUnit[f] * n;
    const CivilDate c = DecodeDate(date);
    // Counts months from year 0 so that year and month fall out of one floor division. Example:
    // November 2023 plus 3 gives index 24289, year 2024, month 2.
    const int64_t index = int64_t{c.year} * 12 + (c.month - 1) + months;
    const int64_t year = FloorDiv(index, 12);
    const int month = static_cast<int>(index - year * 12) + 1;
    if (year < kMinYear || year > kMaxYear) return Beyond(months);
    // A financial year from July 9999 would end on 30 June 10000.
    if (f == fqFinYear && year == kMaxYear && month >= 7) return Beyond(1);

    int day = c.day;
    // For months apart, the anchor's day of month is passed in rather than date's own day, so the
    // series keeps the day it started on.
    if (f == fqNMonth) day = DecodeDate(anchor == 0 ? date : anchor).day;
    const TDateTime moved = AddMonthsClip(day, static_cast<int>(months), date);
    // Every frequency except months apart moves the shifted date to the end of its period.
    switch (f) {
        case fqNMonth: return Step{moved, 0};
        case fqCalMonth: return Step{EndCalMonth(moved), 0};
        case fqQuarter: return Step{EndQtr(moved), 0};
        case fq2Month: return Step{EndBiMonth(moved), 0};
        case fqHalfYear: return Step{EndHalfYr(moved), 0};
        case fqCalYear: return Step{EndCalYear(moved), 0};
        default: return Step{EndFinYear(moved), 0};
    }
}

// TryStep with every failure turned into the frequency error.
Step GuardedStep(PeriodAdder add, TFrequency f, int64_t n, TDateTime date, TDateTime anchor,
                 const SkipSet* skip, int daysPerYearType) {
    try {
        return TryStep(add, f, n, date, anchor, skip, daysPerYearType);
    } catch (const SeriesError&) {
        throw;
    } catch (const std::exception& e) {
        throw SeriesError(kFrequencyTroubleText, e.what());
    } catch (...) {
        throw SeriesError(kFrequencyTroubleText);
    }
}

// req_ is a reference, so the request must outlive the Generator. The skip set is kept only for
// skipping frequencies and only when it is active; every other step gets null.
class Generator {
public:
    Generator(const SeriesRequest& req, int daysPerYearType, PeriodAdder add)
        : req_(req), dpy_(daysPerYearType), add_(add),
          skip_(IsSkippingFrequency(req.frequency) && IsSkipActive(req.skip) ? req.skip : nullptr) {}

    std::vector<TDateTime> Run() {
        if (req_.style == kSeriesRepeats)
            Repeats();
        else
            Span();
        // Dates are held as whole days, so sorting and unique also remove dates that differed only
        // in time of day.
        std::sort(days_.begin(), days_.end());
        days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
        return std::vector<TDateTime>(days_.begin(), days_.end());
    }

private:
    Step Move(int64_t n, TDateTime date, TDateTime anchor, const SkipSet* skip) const {
        return GuardedStep(add_, req_.frequency, n, date, anchor, skip, dpy_);
    }
    void Add(TDateTime d) { days_.push_back(WholeDays(d)); }

    void Repeats() {
        if (req_.repeatCount <= 0 || req_.frequency == fqNone) return;
        // A synchronisation date of 0 means there is none, and the first date is then the anchor.
        const TDateTime anchor = req_.synchDate != 0 ? req_.synchDate : req_.firstDate;
        // Every repeat is taken from the first date; with Units 0 they are all the same day.
        const int64_t count = req_.units == 0 ? 1 : req_.repeatCount;
        // The reserve is capped so that a huge repeat count does not allocate before the first
        // step can fail.
        days_.reserve(static_cast<size_t>(std::min<int64_t>(count, 100000)));
        for (int64_t i = 0; i < count; ++i) {
            // Every repeat is measured from the first date rather than from the previous repeat,
            // so a clipped or skipped step does not carry over into later ones.
            const Step s = Move(i * req_.units, req_.firstDate, anchor, skip_);
            if (s.beyond != 0)
                throw SeriesError(kFrequencyTroubleText,
                                  "repeat " + std::to_string(i + 1) +
                                      " lies beyond the calendar's end (31 December 9999)");
            Add(s.value);
        }
    }

    void Span() {
        if (req_.frequency == fqNone) return;
        const TDateTime s = req_.synchDate > 0 ? req_.synchDate : req_.firstDate;
        // Dates on or before 1 January 1900, and a zero unit count, give an empty span.
        if (s <= EncodeDate(1900, 1, 1) || req_.units == 0) return;
        const int64_t units = req_.units;
        const TDateTime first = req_.firstDate, last = req_.finalDate;

        // A step of zero units puts s on the series' grid; for an end-of-period frequency that is
        // the end of s's period.
        const Step d0 = Move(0, s, s, skip_);
        TDateTime start = d0.value;
        if (d0.beyond != 0) {
            // Setting start past last keeps the walk loop from running, while alwaysFirst and
            // alwaysLast still apply.
            start = last + 1;   // nothing to walk
        } else if (s > first) {
            // Back from d0 to the last series date on or before the first date.
            TDateTime cur = d0.value;
            // Walks back from d0 until a date on or before the first date. A step that fails or
            // does not move back ends the walk at cur, which may lie after the first date.
            for (;;) {
                Step prev = Move(-units, cur, s, skip_);
                // A skip-aware step back from a skipped day can land later; take the plain
                // calendar step there so the alignment always ends.
                if (prev.beyond == 0 && prev.value >= cur && skip_) prev = Move(-units, cur, s, nullptr);
                if (prev.beyond != 0 || prev.value >= cur) {
                    start = cur;
                    break;
                }
                if (prev.value <= first) {
                    start = prev.value;
                    break;
                }
                cur = prev.value;
            }
        } else if (s < first) {
            // Walks forward while steps stay on or before the first date, so start becomes the
            // last grid date not after it. Example: calendar months from 15 January 2024, with
            // first date 10 April 2024, stops at 31 March.
            TDateTime cur = d0.value;
            for (;;) {
                const Step next = Move(units, cur, s, skip_);
                if (next.beyond != 0 || next.value <= cur || next.value > first) break;
                start = next.value;
                if (next.value == first) break;
                cur = next.value;
            }
        }

        // Only dates inside [first, last] are kept, which drops a start that lies before the first
        // date.
        bool sawFirst = false, sawFinal = false;
        for (TDateTime cur = start; cur <= last;) {
            if (first <= cur && cur <= last) Add(cur);
            sawFinal = sawFinal || cur == last;
            sawFirst = sawFirst || cur == first;
            const Step next = Move(units, cur, s, skip_);
            // The walk ends at the calendar's end, and never runs in place.
            if (next.beyond != 0 || next.value <= cur) break;
            cur = next.value;
        }
        // Duplicates from these additions are removed in Run.
        if (req_.alwaysLast && !sawFinal) Add(last);
        if (req_.alwaysFirst && !sawFirst) Add(first);
    }

    const SeriesRequest& req_;
    int dpy_;
    PeriodAdder add_;
    const SkipSet* skip_;
    std::vector<int32_t> days_;
};

void Validate(const SeriesRequest& req) {
    // Range checks are made on the normalised request, so units cannot fail here.
    if (req.style != kSeriesSpan && req.style != kSeriesRepeats)
        throw SeriesError("Unknown series style " + std::to_string(req.style));
    if (req.frequency > fqFinYear)
        throw SeriesError("Unknown series frequency " + std::to_string(static_cast<int>(req.frequency)));
    if (!IsValidDateValue(req.firstDate)) throw SeriesError("The series' first date is not a valid date");
    if (req.synchDate != 0 && !IsValidDateValue(req.synchDate))
        throw SeriesError("The series' synchronisation date is not a valid date");
    // The final date matters only for a span, so only a span has it checked.
    if (req.style == kSeriesSpan && !IsValidDateValue(req.finalDate))
        throw SeriesError("The series' final date is not a valid date");
}

}  // namespace

std::vector<std::string> FrequencyTexts(const Locale& loc) {
    const auto& lm = loc.longMonthNames;
    // The long month names are 0-based, so lm[5] and lm[11] are the sixth and twelfth months.
    std::vector<std::string> texts{
        "None",
        "Day(s) apart",
        "Week(s) apart",
        "Month(s) apart",
        "Year(s) apart",
        "End of each Calendar Month",
        "End of " + JoinMonths(loc, {3, 6, 9, 12}),
        "End of " + JoinMonths(loc, {2, 4, 6, 8, 10, 12}),
        lm[5] + " 30" + ", " + lm[11] + " 31",
        lm[11] + " 31",
        lm[5] + " 30",
    };
    // Each text is cut to kMaxFrequencyTextLength code points, whatever the locale's names add.
    for (auto& t : texts) t = CutCharacters(std::move(t), kMaxFrequencyTextLength);
    return texts;
}

// Only day, week and year units skip closed days; the month-based frequencies ignore the skip set.
bool IsSkippingFrequency(TFrequency f) { return f == fqNDay || f == fqNWeek || f == fqNYear; }

TDateTime EndCalMonth(TDateTime date) {
    const CivilDate c = DecodeDate(date);
    return LastDayOf(c.year, c.month);
}

TDateTime EndQtr(TDateTime date) {
    const CivilDate c = DecodeDate(date);
    // Rounds the month up to a multiple of 3. Example: May (5) gives 7 / 3 * 3 = 6, so the quarter
    // ends on 30 June.
    return LastDayOf(c.year, (c.month + 2) / 3 * 3);
}

TDateTime EndBiMonth(TDateTime date) {
    const CivilDate c = DecodeDate(date);
    // Rounds up to an even month. Example: March (3) ends on 30 April.
    return LastDayOf(c.year, (c.month + 1) / 2 * 2);
}

TDateTime EndHalfYr(TDateTime date) {
    const CivilDate c = DecodeDate(date);
    return c.month <= 6 ? EncodeDate(c.year, 6, 30) : EncodeDate(c.year, 12, 31);
}

TDateTime EndCalYear(TDateTime date) { return EncodeDate(DecodeDate(date).year, 12, 31); }

TDateTime EndFinYear(TDateTime date) {
    const CivilDate c = DecodeDate(date);
    // The financial year ends on 30 June; a date from July to December belongs to the next year's.
    return EncodeDate(c.month <= 6 ? c.year : c.year + 1, 6, 30);
}

TDateTime QdkAddFrequency(TFrequency f, int n, TDateTime date, TDateTime anchor, const SkipSet* skip,
                          int daysPerYearType) {
    // Uses AddPeriod with the caller's skip set as given. An unknown frequency returns 0 rather
    // than throwing.
    const Step s = GuardedStep(AddPeriod, f, n, date, anchor, skip, daysPerYearType);
    if (s.beyond != 0) throw SeriesError(kFrequencyTroubleText, "the date lies outside the calendar (1 January 0001 to 31 December 9999)");
    return s.value;
}

SeriesRequest NormaliseSeriesRequest(SeriesRequest req) {
    // Units are forced to 1 for fqNone and for every frequency ordered after fqCalMonth. Negative
    // units are made positive, and the smallest int becomes the largest because std::abs would
    // overflow on it.
    if (req.frequency == fqNone || req.frequency > fqCalMonth) req.units = 1;
    // The smallest int has no positive counterpart; it is as far beyond the calendar anyway.
    req.units = req.units == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                   : std::abs(req.units);
    return req;
}

std::vector<TDateTime> GenerateSeriesDates(SeriesRequest req, int daysPerYearType) {
    return GenerateSeriesDatesWith(req, daysPerYearType, AddPeriod);
}

std::vector<TDateTime> GenerateSeriesDatesDayByDay(SeriesRequest req, int daysPerYearType) {
    return GenerateSeriesDatesWith(req, daysPerYearType, AddPeriodDayByDay);
}

std::vector<TDateTime> GenerateSeriesDatesWith(SeriesRequest req, int daysPerYearType, PeriodAdder add) {
    // Normalised before validation, and the Generator works on this normalised copy.
    req = NormaliseSeriesRequest(req);
    Validate(req);
    return Generator(req, daysPerYearType, add).Run();
}

// SettleSeriesDates turns a SeriesDayRule straight into a PeriodRule, which relies on these values
// being equal.
static_assert(int(SeriesDayRule::NextOpenDay) == int(PeriodRule::NextOpenDay) &&
              int(SeriesDayRule::PreviousOpenDay) == int(PeriodRule::PreviousOpenDay) &&
              int(SeriesDayRule::NextOpenDaySameMonth) == int(PeriodRule::NextOpenDaySameMonth));

const char* SeriesDayRuleName(SeriesDayRule rule) {
    switch (rule) {
        case SeriesDayRule::None: return "Not moved";
        case SeriesDayRule::NextOpenDay: return "Next open day";
        case SeriesDayRule::PreviousOpenDay: return "Previous open day";
        case SeriesDayRule::NextOpenDaySameMonth: return "Next open day within the month";
    }
    return "";
}

SeriesDayRule SeriesDayRuleFrom(int value) {
    // Zero, negative and too-large values all read as None.
    return value > 0 && value < kSeriesDayRuleCount ? SeriesDayRule(value) : SeriesDayRule::None;
}

std::vector<SettledDate> SettleSeriesDates(const std::vector<TDateTime>& plain, const SkipSet* skip, bool invert,
                                           SeriesDayRule rule) {
    std::vector<SettledDate> out;
    out.reserve(plain.size());
    // Without a rule or an active skip set, every date is kept unchanged.
    const bool settle = rule != SeriesDayRule::None && IsSkipActive(skip);
    for (TDateTime d : plain) {
        const int32_t day = WholeDays(d);
        // Only the whole-day shift is applied, so the time of day is kept. Example: 45000.5
        // settling from day 45000 to 45002 becomes 45002.5. A PeriodRuleError from SettleOnOpenDay
        // propagates.
        out.push_back({d, settle ? d + (SettleOnOpenDay(skip, invert, day, PeriodRule(rule)) - day) : d});
    }
    return out;
}

std::string SettledDateNote(const SettledDate& d, const SkipSet* skip, bool invert, const Locale& loc) {
    if (!d.Moved()) return {};
    const std::string plain = FormatDateTime("dddd d mmmm yyyy", d.plain, loc);
    const std::string settled = FormatDateTime("dddd d mmmm yyyy", d.date, loc);
    const std::string reason = ClosedDayReason(skip, invert, WholeDays(d.plain), loc);
    // An empty reason drops the ", which" clause; a settled date earlier than its due date reads
    // "moved back to".
    return "Due " + plain + (reason.empty() ? "" : ", which " + reason) + "; " +
           (d.date < d.plain ? "moved back to " : "moved to ") + settled + ".";
}

}  // namespace clx
