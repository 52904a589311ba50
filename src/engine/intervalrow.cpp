/*
 * Fills one row of an interval table. CalcIntervalRow checks the method and both dates, calls
 * IntervalCalc, and turns its fixed-point counts into numbers, a short comment and a full
 * sentence. Weeks and years come back in ten-thousandths. The text helpers render the counts, and
 * Sentence joins them with the method's phrase. When days were skipped, it gives the count with
 * and without them.
 */
#include "engine/intervalrow.h"

#include <cmath>
#include <stdexcept>

#include "platform/format.h"

namespace clx {

namespace {

bool IsCalendarDate(TDateTime d) {
    // The open bounds one day wider let fractional times near either end reach IsValidSerial,
    // which has the final say on the whole day.
    return std::isfinite(d) && d > kMinDateSerial - 1.0 && d < kMaxDateSerial + 1.0 &&
           IsValidSerial(WholeDays(d));
}

std::string DaysWord(int64_t n) { return n == 1 ? " day" : " days"; }

std::string Sentence(const IntervalResult& r, const std::string& weeksText, const std::string& yearsText,
                     int method, const Locale& loc) {
    std::string s = "From ";
    s += FormatDateTime(kIntervalSentenceDateFormat, r.effectiveStart, loc);
    s += " until ";
    s += FormatDateTime(kIntervalSentenceDateFormat, r.effectiveEnd, loc);
    s += " is " + std::to_string(r.days) + DaysWord(r.days);
    // Weeks and years of open days alone would read as calendar weeks and years: with skipped
    // days only the count is given.
    if (r.skipped < 1) {
        if (!weeksText.empty()) s += " or " + weeksText;
        s += " or " + yearsText;
    }
    s += " inclusive";
    s += IntervalMethodText(method);
    if (r.skipped < 1) {
        s += ".";
    } else {
        // Summed in 64 bits. With 10 open days and 4 skipped, the sentence ends "4 days were
        // skipped. There would have been 14 days if none were skipped."
        const int64_t all = int64_t{r.days} + r.skipped;
        s += " - however " + std::to_string(r.skipped) + DaysWord(r.skipped) + (r.skipped == 1 ? " was" : " were") +
             " skipped. There ";
        s += "would have been " + std::to_string(all) + DaysWord(all) + " if none were skipped.";
    }
    return s;
}

}  // namespace

std::string IntervalWeeksText(int64_t weeks, const Locale& loc) {
    // The count is in ten-thousandths: 15000 has a fraction and is written with two decimals,
    // 10000 is the singular, and 30000 gives 3 weeks.
    if (weeks % 10000 != 0) return NumberText(weeks / 10000.0, 2, loc) + " weeks";
    if (weeks == 10000) return "1 week";
    return NumberText(weeks / 10000.0, 0, loc) + " weeks";
}

std::string IntervalWholeWeeksText(int64_t days) {
    // Below a week there is no text, and Sentence then leaves out the weeks part. 914 days gives
    // 130 weeks and 4 days.
    if (days < 7) return {};
    const int64_t weeks = days / 7, rest = days % 7;
    std::string s = std::to_string(weeks) + (weeks == 1 ? " week" : " weeks");
    if (rest != 0) s += " and " + std::to_string(rest) + DaysWord(rest);
    return s;
}

std::string IntervalYearsText(int64_t years, const Locale& loc) {
    // Same ten-thousandths scheme as the weeks, with three decimals for a fraction.
    if (years % 10000 != 0) return NumberText(years / 10000.0, 3, loc) + " years";
    if (years == 10000) return "1 year";
    return NumberText(years / 10000.0, 0, loc) + " years";
}

std::string IntervalMethodText(int method) {
    switch (method) {
        case cmNormal: return " using normal method";
        case cm30360US: return " using Financial - US (NASD) method";
        case cmActualActual: return " using Financial - Actual/actual method";
        case cmActual360: return " using Financial - Actual/360 method";
        case cmActual365: return " using Financial - Actual/365 method";
        case cm30E360: return " using Financial - European 30/360 method";
        default: return {};
    }
}

IntervalRowValues CalcIntervalRow(const IntervalRowInput& in, const Locale& loc) {
    // Any value from cmNormal to cm30E360 passes; everything else throws before any date is looked
    // at.
    if (in.method < cmNormal || in.method > cm30E360)
        throw std::invalid_argument("Unknown calculation method " + std::to_string(in.method));

    IntervalRowValues v;
    // A zero or non-calendar date on either side stops the calculation. Each date that is valid
    // and later than 1 January 1600 is still returned, the counts stay at their defaults, and both
    // comments get kIncompleteDataText.
    if (in.dFrom == 0 || in.dTo == 0 || !IsCalendarDate(in.dFrom) || !IsCalendarDate(in.dTo)) {
        const TDateTime from1600 = EncodeDate(1600, 1, 1);
        // An empty date stays empty rather than turning into 30 December 1899.
        auto effective = [&](TDateTime d) -> std::optional<TDateTime> {
            if (d != 0 && IsCalendarDate(d) && d > from1600) return d;
            return std::nullopt;
        };
        v.dFromI = effective(in.dFrom);
        v.dToI = effective(in.dTo);
        v.comments = v.commentsPlus = kIncompleteDataText;
        return v;
    }

    const IntervalResult r = IntervalCalc(in.method, in.dFrom, in.dTo, in.includeFirst, in.includeLast,
                                          in.daysPerYearType, 4, in.skip, in.invert);
    v.dFromI = r.effectiveStart;
    v.dToI = r.effectiveEnd;
    v.days = r.days;
    v.weeks = r.weeks / 10000.0;
    // A zero year count leaves years at its default instead of setting it to 0.
    if (r.years != 0) v.years = r.years / 10000.0;
    v.skipped = r.skipped;
    // The short comment is "3 days skipped", or "Inclusive" when nothing was skipped.
    v.comments = r.skipped > 0 ? std::to_string(r.skipped) + DaysWord(r.skipped) + " skipped" : "Inclusive";
    // The weeks are held cut to one decimal (914 days: 130.5); in words the sentence gives
    // whole weeks and days, which a decimal of a week would only blur.
    v.weeksText = IntervalWholeWeeksText(r.days);
    v.yearsText = IntervalYearsText(r.years, loc);
    v.commentsPlus = Sentence(r, v.weeksText, v.yearsText, in.method, loc);
    return v;
}

}  // namespace clx
