/*
 * Turns command-line words into the integer codes the engine takes. Each table function builds its
 * static list of name and value pairs once, on first call, and returns the same reference
 * afterwards. ReadChoice matches the text against a list by name, ignoring case, and then, when
 * numbers are allowed, by a number that is one of the list's values. ChoiceNames joins the names
 * for help texts and errors. Unmatched text raises UsageError with the names and, where numbers
 * are allowed, the lowest and highest value.
 */
#include "cli/choices.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "cli/context.h"
#include "engine/periodrule.h"
#include "engine/series.h"
#include "engine/skipset.h"
#include "platform/text.h"

namespace clx::cli {

namespace {


}  // namespace

int ReadChoice(std::string_view text, const std::vector<Choice>& choices, std::string_view what,
               bool numbersAllowed) {
    // Names are tried before numbers, so a numeric-looking name wins: in DaysPerYearChoices the
    // text "365" matches the name and gives 3, not the number 365.
    for (const Choice& c : choices)
        if (SameTextNoCase(text, c.name)) return c.value;
    if (numbersAllowed) {
        int n = 0;
        // from_chars must consume the whole text. "3x" stops at 'x' and is refused, and empty text
        // is refused by the check below.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
            // A well-formed number still has to be one of the values, so "0" fails for
            // WeekdayChoices, whose values run 1 to 7.
            for (const Choice& c : choices)
                if (c.value == n) return n;
        }
    }
    std::string range;
    if (numbersAllowed && !choices.empty()) {
        // The range is just the smallest and largest value, found by value and not by list order;
        // for MethodChoices it reads ", or 0-5".
        auto [lo, hi] = std::minmax_element(choices.begin(), choices.end(),
                                            [](const Choice& a, const Choice& b) { return a.value < b.value; });
        range = fmt::format(", or {}-{}", lo->value, hi->value);
    }
    // For example: unknown method 'foo' (use normal, 30/360-us, actual/actual, actual/360,
    // actual/365, 30e/360, or 0-5).
    throw UsageError(fmt::format("unknown {} '{}' (use {}{})", what, text, ChoiceNames(choices), range));
}

std::string ChoiceNames(const std::vector<Choice>& choices) {
    std::string s;
    for (const Choice& c : choices) {
        // The separator goes only between names, so an empty list yields an empty string.
        if (!s.empty()) s += ", ";
        s += c.name;
    }
    return s;
}

const std::vector<Choice>& MethodChoices() {
    // The order here is the order the names appear in help and error texts.
    static const std::vector<Choice> v{{"normal", 0},     {"30/360-us", 1},  {"actual/actual", 2},
                                       {"actual/360", 3}, {"actual/365", 4}, {"30e/360", 5}};
    return v;
}

const std::vector<Choice>& DaysPerYearChoices() {
    static const std::vector<Choice> v{
        {"average", 0}, {"365.25", 1}, {"366", 2}, {"365", 3}, {"360", 4}};
    return v;
}

const std::vector<Choice>& FrequencyChoices() {
    static const std::vector<Choice> v{
        {"none", 0},       {"days", 1},         {"weeks", 2},           {"months", 3},
        {"years", 4},      {"month-end", 5},    {"quarter-end", 6},     {"bimonth-end", 7},
        {"half-year-end", 8}, {"dec31", 9},     {"jun30", 10}};
    return v;
}

const std::vector<Choice>& WeekdayChoices() {
    static const std::vector<Choice> v{{"sun", 1}, {"mon", 2}, {"tue", 3}, {"wed", 4},
                                       {"thu", 5}, {"fri", 6}, {"sat", 7}};
    return v;
}

const std::vector<Choice>& HolidayChoices() {
    // The values are the engine's hd constants, not positions in the list.
    static const std::vector<Choice> v{{"easter-sunday", hdEasterSunday}, {"good-friday", hdGoodFriday},
                                       {"easter-monday", hdEasterMonday}, {"christmas", hdChristmas},
                                       {"new-year", hdNewYear},           {"boxing-day", hdBoxingDay}};
    return v;
}

const std::vector<Choice>& PeriodRuleChoices() {
    // The values come from the PeriodRule enumeration, so ReadChoice returns a number that can be
    // cast straight back to PeriodRule.
    static const std::vector<Choice> v{{"count-open", int(PeriodRule::CountOpenDays)},
                                       {"next-open", int(PeriodRule::NextOpenDay)},
                                       {"previous-open", int(PeriodRule::PreviousOpenDay)},
                                       {"next-open-same-month", int(PeriodRule::NextOpenDaySameMonth)}};
    return v;
}

const std::vector<Choice>& SeriesDayRuleChoices() {
    static const std::vector<Choice> v{{"none", int(SeriesDayRule::None)},
                                       {"next-open", int(SeriesDayRule::NextOpenDay)},
                                       {"previous-open", int(SeriesDayRule::PreviousOpenDay)},
                                       {"next-open-same-month", int(SeriesDayRule::NextOpenDaySameMonth)}};
    return v;
}

}  // namespace clx::cli
