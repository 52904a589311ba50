/*
 * Runs the clx command-line tool end to end through test_support::RunClx, giving it an argument
 * vector and a Locale and checking the exit code, stdout and stderr it captures. Outcome adds JSON
 * parsing of stdout, Clx runs with the default locale, and AddJson wraps the add command with
 * --json; German builds a second locale to show that dates are read and written in the injected
 * one. The tests cover the interval, add, series, easter, julian and gregorian commands, the usage
 * errors and help, and then the rule layer directly through ReadRules and BuildSkipSet. The cases
 * expect exit 0 for a result, 1 for valid input with no answer and 2 for bad input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/clx.h"
#include "cli/clx_runner.h"
#include "cli/rules.h"
#include "platform/datetime.h"

namespace clx::cli {
namespace {

using nlohmann::json;

struct Outcome : test_support::ClxOutcome {
    // Parses all of stdout as one JSON document, and json::parse throws if the command printed
    // plain text or an error, so it is called only on --json runs already checked for exit 0.
    json Json() const { return json::parse(out); }
};

// Builds Outcome by aggregate initialisation of its base, so each test gets code, out and err
// together with Json().
Outcome RunWith(const std::vector<std::string>& args, const Locale& loc) { return {test_support::RunClx(args, loc)}; }

Outcome Clx(const std::vector<std::string>& args) { return RunWith(args, Locale::Default()); }

// clx add with the arguments given and --json.
Outcome AddJson(const std::vector<std::string>& args0) {
    // The subcommand comes first, the caller's arguments keep their order and --json goes last;
    // several cases rely on args0[0] being the start date, which the loop compares with the echoed
    // start.
    std::vector<std::string> args{"add"};
    args.insert(args.end(), args0.begin(), args0.end());
    args.push_back("--json");
    return Clx(args);
}

// A German-style locale: day.month.year, German day names.
Locale German() {
    // Starts from a default-constructed Locale and sets only what the interval tests read back:
    // the dd.MM.yyyy entry and display form, the decimal comma that gives "1,00" weeks, and
    // day-name lists that begin with Sunday, so Monday is "Mo".
    Locale l;
    l.language = "de";
    l.country = "DE";
    l.shortDateFormat = "dd.MM.yyyy";
    l.dateSeparator = '.';
    l.decimalSeparator = ',';
    l.thousandSeparator = '.';
    l.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    l.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return l;
}

// --- interval -------------------------------------------------------------------------------

struct IntervalCase {
    // Arguments after the interval subcommand, with --json added by the loop.
    std::vector<std::string> args;
    // Counted days after the skip rules, and the number of days the rules removed.
    int days, skipped;
    // Weeks and years times 10000 as whole numbers, compared exactly with the weeks_e4 and
    // years_e4 keys; a years value of 0 stands for a null years key.
    int64_t weeksE4, yearsE4;
};

TEST(ClxInterval, CountsDaysWeeksYearsAndSkips) {
    // The expected weeks_e4 values are the counted days over seven cut to one decimal: 31 days
    // give 4.43, cut to 4.4 and stored as 44000, and 5 days give 0.71, cut to 0.7, or 7000. Each
    // case depends on 2001-03-05 being a Monday, so the weekend rules over 5 to 11 March remove
    // the 10th and 11th.
    const std::vector<IntervalCase> cases = {
        // Both included, normal, 365.25: 31 days, 4.4 weeks, 30/365.25 years.
        {{"2001-01-01", "2001-01-31", "--include-last"}, 31, 0, 44000, 821},
        {{"2001-01-01", "2001-01-31", "--include-last", "--method", "actual/actual"}, 30, 0, 42000, 821},
        {{"2001-01-31", "2001-02-28", "--include-last", "--method", "30/360-us"}, 28, 0, 40000, 767},
        {{"2001-01-31", "2001-02-28", "--include-last", "--method", "5"}, 28, 0, 40000, 777},
        {{"2001-02-28", "2001-03-31", "--include-last", "--method", "1"}, 30, 0, 42000, 821},
        {{"2001-02-28", "2001-03-31", "--include-last", "--method", "30e/360"}, 32, 0, 45000, 888},
        // Neither day of two adjacent days: nothing; with actual/365 one day.
        {{"2001-03-01", "2001-03-02", "--exclude-first"}, 0, 0, 0, 0},
        {{"2001-03-01", "2001-03-02", "--exclude-first", "--method", "actual/365"}, 1, 0, 1000, 27},
        // The defaults: first day counted, last not.
        {{"2001-03-05", "2001-03-12"}, 7, 0, 10000, 164},
        // Later date first gives the same count.
        {{"2001-03-12", "2001-03-05"}, 7, 0, 10000, 164},
        // Weekends skipped over Monday 5 to Sunday 11 March 2001, and the same inverted.
        {{"2001-03-05", "2001-03-11", "--include-last", "--skip-weekdays", "sat,sun"}, 5, 2, 7000, 137},
        {{"2001-03-05", "2001-03-11", "--include-last", "--skip-weekdays", "sat,sun", "--invert"}, 2, 5, 2000, 55},
        // An inclusion beats the weekday rule; a single date and a range skip as well.
        {{"2001-03-05", "2001-03-11", "--include-last", "--skip-weekdays", "SAT", "--skip-weekdays", "sun",
          "--include-date", "2001-03-10"}, 6, 1, 8000, 164},
        {{"2001-03-05", "2001-03-11", "--include-last", "--skip-date", "2001-03-06", "--skip-range",
          "2001-03-08:2001-03-09"}, 4, 3, 5000, 110},
        {{"2001-12-24", "2002-01-02", "--include-last", "--skip-holidays", "christmas,boxing-day,new-year"}, 7, 3, 10000, 192},
        {{"2001-03-05", "2001-03-11", "--include-last", "--skip-recurring", "07-03"}, 6, 1, 8000, 164},
        // Days per year: 360.
        {{"2001-01-01", "2001-01-31", "--include-last", "--days-per-year", "360"}, 31, 0, 44000, 833},
        // Dates typed in the entry format of the locale.
        {{"03/05/2001", "3/11/2001", "--include-last"}, 7, 0, 10000, 164},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"interval"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--json");
        Outcome o = Clx(args);
        // Puts the whole argument list and stderr into every failure message, so a failing row of
        // the table can be told apart from the others.
        SCOPED_TRACE(::testing::PrintToString(args) + "\n" + o.err);
        // ASSERT leaves the whole test on the first failing row, because Json() would throw on the
        // error text of a failed run.
        ASSERT_EQ(o.code, 0);
        json j = o.Json();
        EXPECT_EQ(j["days"], c.days);
        EXPECT_EQ(j["skipped"], c.skipped);
        EXPECT_EQ(j["weeks_e4"], c.weeksE4);
        EXPECT_EQ(j["years_e4"], c.yearsE4);
        // The float keys must match the integer keys scaled back, so both are derived from one
        // value; 4.4 weeks must appear as 44000 and as 4.4.
        EXPECT_DOUBLE_EQ(j["weeks"].get<double>(), c.weeksE4 / 10000.0);
        // When years_e4 is 0 the JSON carries null for years instead of 0.0, as for two adjacent
        // days with both ends excluded; weeks stays a number in that case.
        if (c.yearsE4 == 0)
            EXPECT_TRUE(j["years"].is_null());
        else
            EXPECT_DOUBLE_EQ(j["years"].get<double>(), c.yearsE4 / 10000.0);
    }
}

TEST(ClxInterval, JsonHasTheRowsKeysInOrder) {
    Outcome o = Clx({"interval", "2001-01-01", "2001-01-31", "--include-last", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> keys;
    // ordered_json keeps the keys in the order the command wrote them, while plain json stores its
    // keys sorted and cannot show the order.
    auto ordered = nlohmann::ordered_json::parse(o.out);
    for (auto& [k, v] : ordered.items()) keys.push_back(k);
    // The key order is part of the output contract: positions, dates, counts, the scaled integers,
    // then the texts.
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "last", "effective_start", "effective_end", "days",
                                              "weeks", "years", "weeks_e4", "years_e4", "skipped",
                                              "comment", "sentence"}));
    json j = o.Json();
    EXPECT_EQ(j["first"], "2001-01-01");
    EXPECT_EQ(j["last"], "2001-01-31");
    EXPECT_EQ(j["effective_start"], "2001-01-01");
    EXPECT_EQ(j["effective_end"], "2001-01-31");
    EXPECT_EQ(j["comment"], "Inclusive");
    // The sentence splits 31 days as 4 weeks and 3 days (4 × 7 + 3) and shows the years to three
    // places.
    EXPECT_EQ(j["sentence"],
              "From Monday 1 January 2001 until Wednesday 31 January 2001 is 31 days or 4 weeks and 3 days or "
              "0.082 years inclusive using normal method.");
}

TEST(ClxInterval, SkippedDaysShowInCommentAndSentence) {
    // Monday 5 to Sunday 11 March counted with both ends is 7 days; with Saturday and Sunday
    // skipped, 5 remain and 2 are reported as skipped.
    Outcome o = Clx({"interval", "2001-03-05", "2001-03-11", "--include-last", "--skip-weekdays", "sat,sun", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    json j = o.Json();
    EXPECT_EQ(j["comment"], "2 days skipped");
    EXPECT_EQ(j["sentence"],
              "From Monday 5 March 2001 until Sunday 11 March 2001 is 5 days "
              "inclusive using normal method - however 2 days were skipped. There would have been 7 days "
              "if none were skipped.");
    // Effective dates follow the include flags: the first day excluded moves the start on.
    o = Clx({"interval", "2001-03-05", "2001-03-11", "--exclude-first", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    // With the first day excluded and the last day excluded by default, both ends move inward by
    // one day: the 5th becomes the 6th and the 11th becomes the 10th.
    EXPECT_EQ(o.Json()["effective_start"], "2001-03-06");
    EXPECT_EQ(o.Json()["effective_end"], "2001-03-10");
}

TEST(ClxInterval, TextUsesTheDisplayFormat) {
    // Without --json the command prints label lines padded to one column; each check looks for a
    // whole line with its newline, so a change in padding or in the Mon 03/05/2001 display form
    // fails.
    Outcome o = Clx({"interval", "2001-03-05", "2001-03-11", "--include-last", "--skip-weekdays", "sat,sun"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Days:       5\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Weeks:      0.70\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("First day:  Mon 03/05/2001\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Last day:   Sun 03/11/2001\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Skipped:    2\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("From Monday 5 March 2001 until"), std::string::npos) << o.out;
}

TEST(ClxInterval, TheInjectedLocaleReadsAndWritesDates) {
    // Both dates are typed day first under German(), so 05.03.2001 is read as 5 March and the
    // result matches the ISO cases above.
    Outcome o = RunWith({"interval", "05.03.2001", "11.03.2001", "--include-last"}, German());
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Days:       7\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Weeks:      1,00\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("First day:  Mo 05.03.2001\n"), std::string::npos) << o.out;
    // JSON dates stay ISO whatever the locale.
    o = RunWith({"interval", "05.03.2001", "2001-03-11", "--json"}, German());
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.Json()["first"], "2001-03-05");
}

// --- add ------------------------------------------------------------------------------------

TEST(ClxAdd, AddsPeriodsAndMovesPastSkippedDays) {
    // 9 March 2001 is a Friday, so one day with weekends skipped lands on Monday 12, and three
    // days from Thursday 8 run Friday 9, Monday 12, Tuesday 13. Month steps clamp to the month's
    // last day: 31 January plus a month is 28 February 2001, and 29 February 2000 plus a year is
    // 28 February 2001. Good Friday 2000 fell on 21 April, so a day after the 20th lands on the
    // 22nd.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"2001-01-31", "--months", "1"}, "2001-02-28"},
        {{"2000-02-29", "--years", "1"}, "2001-02-28"},
        {{"2001-01-31", "--months", "1", "--days", "1"}, "2001-03-01"},
        {{"2001-03-31", "--months", "1", "--subtract"}, "2001-02-28"},
        {{"2001-03-09", "--days", "1", "--skip-weekdays", "sat,sun"}, "2001-03-12"},
        {{"2001-03-08", "--days", "3", "--skip-weekdays", "sat,sun"}, "2001-03-13"},
        {{"2001-03-12", "--days", "1", "--subtract", "--skip-weekdays", "sat,sun"}, "2001-03-09"},
        {{"2001-03-12", "--days", "-3"}, "2001-03-09"},
        // A negative period moves back past skipped days, like the same period subtracted.
        {{"2001-03-12", "--days", "-3", "--skip-weekdays", "sat,sun"}, "2001-03-07"},
        {{"2001-03-07", "--days", "-3", "--subtract", "--skip-weekdays", "sat,sun"}, "2001-03-12"},
        {{"2001-03-12", "--months", "1", "--days", "-40", "--skip-weekdays", "sat,sun"}, "2001-02-22"},
        {{"2001-12-24", "--days", "1", "--skip-holidays", "christmas,boxing-day"}, "2001-12-27"},
        {{"2000-04-20", "--days", "1", "--skip-holidays", "good-friday"}, "2000-04-22"},
        {{"2001-03-09", "--days", "1", "--skip-weekdays", "sat,sun", "--include-date", "2001-03-10"}, "2001-03-10"},
        {{"2001-03-01", "--days", "1", "--skip-range", "2001-03-02:2001-03-05"}, "2001-03-06"},
        {{"2001-03-01", "--days", "1", "--skip-date", "2001-03-02", "--skip-date", "2001-03-03"}, "2001-03-04"},
        // A period of 0 lands on the next counted day when the start is skipped.
        {{"2001-03-10", "--skip-weekdays", "sat,sun"}, "2001-03-12"},
    };
    // Each case also checks that the start date is echoed back unchanged in the JSON.
    for (const auto& [args0, expected] : cases) {
        Outcome o = AddJson(args0);
        SCOPED_TRACE(::testing::PrintToString(args0) + "\n" + o.err);
        ASSERT_EQ(o.code, 0);
        EXPECT_EQ(o.Json()["result"], expected);
        EXPECT_EQ(o.Json()["start"], args0[0]);
    }
    // In text mode add prints only the result, in the default locale's display form with a short
    // day name.
    Outcome o = Clx({"add", "2001-03-09", "--days", "1", "--skip-weekdays", "sat,sun"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Mon 03/12/2001\n");
}

TEST(ClxAdd, RulesThatLeaveNoDayToCountFail) {
    // Every weekday skipped: the extension gives up, and its date is no answer.
    Outcome o = Clx({"add", "2001-01-01", "--days", "10", "--skip-weekdays", "sun,mon,tue,wed,thu,fri,sat"});
    // Exit 1 rather than 2: the arguments are valid but give no answer, and nothing reaches
    // stdout.
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("too few counted days"), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
    // Inverted, only the Saturdays count: ten of them.
    o = Clx({"add", "2001-01-01", "--days", "10", "--skip-weekdays", "sat", "--invert", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.Json()["result"], "2001-03-10");
}

TEST(ClxAdd, AResultOutsideTheCalendarFails) {
    // The three cases leave the calendar's range: a day past 31 December 9999, the year 11001, and
    // six months before June of year 1.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"add", "9999-12-31", "--days", "1"},
             {"add", "2001-01-01", "--years", "9000"},
             {"add", "0001-06-01", "--months", "6", "--subtract"}}) {
        Outcome o = Clx(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        // Each run exits 1 with the range named on stderr and stdout left empty.
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find("outside the calendar"), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
}

TEST(ClxAdd, CalendarPeriodRulesRollOffClosedDays) {
    // 4 April 2026 plus 14 days is Saturday 18 April, so next-open gives Monday 20. 11 May minus
    // 22 days is Sunday 19 April, so previous-open gives Friday 17, and a negative period without
    // --subtract gives the same. 31 January plus a month clamps to Saturday 28 February; next-open
    // goes on to 2 March, and next-open-same-month goes back to Friday 27 February. The weekday
    // lists are given both as "sat,sun" and as separate words.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        // Four calendar months land on Friday 11 September 2026; counting only open days stretches.
        {{"2026-05-11", "--months", "4", "--skip-weekdays", "sat", "sun"}, "2026-10-29"},
        {{"2026-05-11", "--months", "4", "--skip-weekdays", "sat", "sun", "--rule", "next-open"}, "2026-09-11"},
        {{"2026-04-04", "--days", "14", "--skip-weekdays", "sat,sun", "--rule", "next-open"}, "2026-04-20"},
        {{"2026-05-11", "--days", "22", "--subtract", "--skip-weekdays", "sat,sun", "--rule", "previous-open"},
         "2026-04-17"},
        {{"2026-05-11", "--days", "-22", "--skip-weekdays", "sat,sun", "--rule", "previous-open"}, "2026-04-17"},
        {{"2026-01-31", "--months", "1", "--skip-weekdays", "sat,sun", "--rule", "next-open"}, "2026-03-02"},
        {{"2026-01-31", "--months", "1", "--skip-weekdays", "sat,sun", "--rule", "next-open-same-month"},
         "2026-02-27"},
        // Without skip rules every rule gives the calendar date.
        {{"2026-04-04", "--days", "14", "--rule", "previous-open"}, "2026-04-18"},
        {{"2026-04-04", "--days", "14", "--rule", "count-open"}, "2026-04-18"},
    };
    for (const auto& [args0, expected] : cases) {
        Outcome o = AddJson(args0);
        SCOPED_TRACE(::testing::PrintToString(args0) + "\n" + o.err);
        ASSERT_EQ(o.code, 0);
        EXPECT_EQ(o.Json()["result"], expected);
        // Without --explain the JSON has no explanation key.
        EXPECT_FALSE(o.Json().contains("explanation"));
    }

    // In text mode --explain adds the explanation as a second stdout line after the date.
    Outcome o = Clx({"add", "2026-04-04", "--days", "14", "--skip-weekdays", "sat", "sun", "--rule", "next-open",
                     "--explain"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Mon 04/20/2026\nSaturday 18 April 2026 is a weekend day, moved to Monday 20 April 2026.\n");
    // Easter 2026 is 5 April, so 27 March plus 7 days is Good Friday, 3 April; only holidays are
    // skipped here, so the Saturday after it counts as open. The JSON is compared whole, which
    // fixes every key: plain is the calendar date, moved whether the rule changed it, and reason
    // the wording used in the explanation.
    o = Clx({"add", "2026-03-27", "--days", "7", "--skip-holidays", "good-friday", "easter-monday", "--rule",
             "next-open", "--explain", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.Json(), json::parse(R"({"start": "2026-03-27", "result": "2026-04-04", "rule": "next-open",
        "plain": "2026-04-03", "moved": true, "reason": "is Good Friday",
        "explanation": "Friday 3 April 2026 is Good Friday, moved to Saturday 4 April 2026."})"));
    // The stretching rule explains itself too, with the negative period's result.
    o = Clx({"add", "2001-03-12", "--days", "-3", "--skip-weekdays", "sat,sun", "--explain", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.Json()["result"], "2001-03-07");
    EXPECT_EQ(o.Json()["explanation"],
              "The calendar period ends on Friday 9 March 2001; counting only open days moves it to Wednesday 7 "
              "March 2001.");
    // reason compares equal to null here, unlike the next-open case above, where it names the
    // holiday.
    EXPECT_EQ(o.Json()["reason"], nullptr);
}

TEST(ClxAdd, CalendarPeriodRulesRefuseSetsThatCloseEveryDay) {
    // With all seven weekdays skipped next-open cannot move off 18 April, the plain result, and
    // the message gives the search limit and that date.
    Outcome o = Clx({"add", "2026-04-04", "--days", "14", "--skip-weekdays", "sun", "mon", "tue", "wed", "thu", "fri",
                     "sat", "--rule", "next-open"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "clx add: the skip rules leave no open day within 732 days after Saturday 18 April 2026\n");
    EXPECT_TRUE(o.out.empty());
    // A date after a list is read as part of it, and said so.
    o = Clx({"add", "--skip-weekdays", "sat", "sun", "2026-04-04", "--days", "14"});
    // The list option takes the arguments that follow it, so the date is read as a weekday name;
    // the message says so and asks for dates before the list, with exit 2.
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("unknown weekday '2026-04-04'"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("give dates before it"), std::string::npos) << o.err;
    // The refusal lists the four accepted rule names.
    o = Clx({"add", "2026-04-04", "--rule", "backwards"});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("unknown rule 'backwards' (use count-open, next-open, previous-open, next-open-same-month)"),
              std::string::npos)
        << o.err;
}

// --- series ---------------------------------------------------------------------------------

TEST(ClxSeries, SpansAndRepeats) {
    using Dates = std::vector<std::string>;
    // Without --frequency the step is one month, kept at the month's end from a 31st: 31 January
    // 2004 runs through 29 February and 30 April. Yearly from 29 February clamps to the 28th in
    // common years and returns to the 29th in 2008. A daily series drops skipped days, here
    // Saturday 10 and Sunday 11 March 2001, and --repeats 0 gives an empty list rather than an
    // error.
    const std::vector<std::pair<std::vector<std::string>, Dates>> cases = {
        {{"--first", "2004-01-31", "--final", "2004-05-31"},
         {"2004-01-31", "2004-02-29", "2004-03-31", "2004-04-30", "2004-05-31"}},
        {{"--first", "2004-01-15", "--final", "2004-04-15", "--frequency", "month-end"},
         {"2004-01-31", "2004-02-29", "2004-03-31"}},
        {{"--first", "2004-01-05", "--final", "2004-01-31", "--frequency", "weeks", "--units", "2", "--synch",
          "2004-01-16", "--always-first", "--always-last"},
         {"2004-01-05", "2004-01-16", "2004-01-30", "2004-01-31"}},
        {{"--first", "2004-02-29", "--repeats", "5", "--frequency", "years"},
         {"2004-02-29", "2005-02-28", "2006-02-28", "2007-02-28", "2008-02-29"}},
        {{"--first", "2004-05-15", "--repeats", "3", "--frequency", "6", "--units", "5"},
         {"2004-06-30", "2004-09-30", "2004-12-31"}},
        {{"--first", "2001-03-09", "--final", "2001-03-15", "--frequency", "days", "--skip-weekdays", "sat,sun"},
         {"2001-03-09", "2001-03-12", "2001-03-13", "2001-03-14", "2001-03-15"}},
        {{"--first", "2004-08-15", "--repeats", "2", "--frequency", "jun30"}, {"2005-06-30", "2006-06-30"}},
        {{"--first", "2004-08-15", "--repeats", "0"}, {}},
    };
    for (const auto& [args0, expected] : cases) {
        std::vector<std::string> args{"series"};
        args.insert(args.end(), args0.begin(), args0.end());
        args.push_back("--json");
        Outcome o = Clx(args);
        SCOPED_TRACE(::testing::PrintToString(args) + "\n" + o.err);
        ASSERT_EQ(o.code, 0);
        EXPECT_EQ(o.Json()["dates"].get<Dates>(), expected);
    }
    // Text mode prints one date per line in the display form.
    Outcome o = Clx({"series", "--first", "2004-01-31", "--repeats", "2"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Sat 01/31/2004\nSun 02/29/2004\n");
    // The repeat limit is the calendar's end.
    o = Clx({"series", "--first", "9999-01-31", "--repeats", "20"});
    // Monthly from 31 January 9999 the twelve repeats end on 31 December 9999; the thirteenth
    // would be in the year 10000, so the run exits 1 and names repeat 13.
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "clx series: repeat 13 lies beyond the calendar's end (31 December 9999)\n");
}

// Rent due on the last day of the month with weekends skipped: the rule moves the dates that
// fall on a weekend and says where they were due.
TEST(ClxSeries, ARuleMovesDatesOffSkippedDays) {
    using Dates = std::vector<std::string>;
    // 31 May 2026 is a Sunday, so only the third date falls on a skipped day: each rule but none
    // moves exactly that one, and the moved list has one entry.
    const std::vector<std::string> rent{"series", "--first", "2026-03-31", "--repeats", "3", "--skip-weekdays",
                                        "sat,sun", "--json"};
    const std::vector<std::pair<const char*, Dates>> cases = {
        {"none", {"2026-03-31", "2026-04-30", "2026-05-31"}},
        {"next-open", {"2026-03-31", "2026-04-30", "2026-06-01"}},
        {"previous-open", {"2026-03-31", "2026-04-30", "2026-05-29"}},
        {"next-open-same-month", {"2026-03-31", "2026-04-30", "2026-05-29"}},
    };
    for (const auto& [rule, expected] : cases) {
        std::vector<std::string> args = rent;
        args.insert(args.end(), {"--rule", rule});
        const Outcome o = Clx(args);
        SCOPED_TRACE(std::string(rule) + "\n" + o.err);
        ASSERT_EQ(o.code, 0);
        EXPECT_EQ(o.Json()["dates"].get<Dates>(), expected);
        EXPECT_EQ(o.Json()["rule"], rule);
        // With the rule none nothing is moved and the moved list is empty.
        EXPECT_EQ(o.Json()["moved"].size(), std::string(rule) == "none" ? 0u : 1u);
    }
    std::vector<std::string> args = rent;
    args.insert(args.end(), {"--rule", "next-open"});
    Outcome o = Clx(args);
    // index counts from 0, so 2 is the third date.
    const auto moved = o.Json()["moved"][0];
    EXPECT_EQ(moved["index"], 2);
    EXPECT_EQ(moved["plain"], "2026-05-31");
    EXPECT_EQ(moved["date"], "2026-06-01");
    EXPECT_EQ(moved["reason"], "is a weekend day");
    o = Clx({"series", "--first", "2026-03-31", "--repeats", "3", "--skip-weekdays", "sat,sun", "--rule",
             "next-open"});
    ASSERT_EQ(o.code, 0) << o.err;
    // A moved date is printed with the date it was due and the reason in parentheses after two
    // spaces.
    EXPECT_EQ(o.out, "Tue 03/31/2026\nThu 04/30/2026\nMon 06/01/2026  (due Sun 05/31/2026, which is a weekend day)\n");

    // Without a rule the output is what it always was; a rule without skipping moves nothing.
    o = Clx({"series", "--first", "2026-03-31", "--repeats", "3", "--rule", "next-open", "--json"});
    EXPECT_EQ(o.Json()["dates"].get<Dates>(), (Dates{"2026-03-31", "2026-04-30", "2026-05-31"}));
    EXPECT_FALSE(Clx({"series", "--first", "2026-03-31", "--repeats", "1", "--json"}).Json().contains("moved"));

    // Every day skipped: no open day to move to.
    o = Clx({"series", "--first", "2026-03-31", "--repeats", "3", "--skip-weekdays",
             "sun,mon,tue,wed,thu,fri,sat", "--rule", "previous-open"});
    // previous-open searches backward, so the message says "before" and names the first date of
    // the series.
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "clx series: the skip rules leave no open day within 732 days before Tuesday 31 March 2026\n");
    o = Clx({"series", "--first", "2026-03-31", "--repeats", "3", "--rule", "following"});
    EXPECT_EQ(o.code, 2);
    // An unknown rule is a usage error whose message lists the accepted names; the check looks for
    // the last of them.
    EXPECT_NE(o.err.find("next-open-same-month"), std::string::npos) << o.err;
}

// --- easter, julian, gregorian -------------------------------------------------------------

// The table five to a line; a short last line ends like a full one, without the dangling comma.
TEST(ClxEaster, PrintsTheTableEndingWithALineBreak) {
    // Every line ends with CRLF, including the last, and the title line is printed even when the
    // count is 0.
    Outcome o = Clx({"easter", "2024", "3"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Easter Sunday\r\nSun 03/31/2024, Sun 04/20/2025, Sun 04/05/2026\r\n");

    o = Clx({"easter", "2024", "6"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              "Easter Sunday\r\n"
              "Sun 03/31/2024, Sun 04/20/2025, Sun 04/05/2026, Sun 03/28/2027, Sun 04/16/2028\r\n"
              "Sun 04/01/2029\r\n");

    o = Clx({"easter", "2024", "10"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              "Easter Sunday\r\n"
              "Sun 03/31/2024, Sun 04/20/2025, Sun 04/05/2026, Sun 03/28/2027, Sun 04/16/2028\r\n"
              "Sun 04/01/2029, Sun 04/21/2030, Sun 04/13/2031, Sun 03/28/2032, Sun 04/17/2033\r\n");

    o = Clx({"easter", "2000", "0"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Easter Sunday\r\n");

    // Without a count one year is shown. The JSON text key holds the table text as built, here
    // ending with ", " after its only date, while years gives each Easter in ISO form under both
    // ecclesiastic and astronomic.
    o = Clx({"easter", "2038", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    json j = o.Json();
    EXPECT_EQ(j["text"], "Easter Sunday\r\nSun 04/25/2038, ");
    ASSERT_EQ(j["years"].size(), 1u);
    EXPECT_EQ(j["years"][0]["year"], 2038);
    EXPECT_EQ(j["years"][0]["ecclesiastic"], "2038-04-25");
    EXPECT_EQ(j["years"][0]["astronomic"], "2038-04-25");
}

TEST(ClxJulian, ConvertsBothWays) {
    struct Case {
        std::vector<std::string> args;
        double jd;
    };
    // JD 2451545.0 is noon on 1 January 2000; a date without a time is taken as midnight, half a
    // day earlier, and 06:00 on the next day adds 0.75.
    for (const Case& c : std::vector<Case>{{{"2000-01-01", "12:00:00"}, 2451545.0},
                                           {{"2000-01-01"}, 2451544.5},
                                           {{"2000-01-02", "06:00:00"}, 2451545.75},
                                           {{"1600-01-01", "00:00:00"}, 2305447.5}}) {
        std::vector<std::string> args{"julian"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--json");
        Outcome o = Clx(args);
        SCOPED_TRACE(::testing::PrintToString(args) + "\n" + o.err);
        ASSERT_EQ(o.code, 0);
        EXPECT_DOUBLE_EQ(o.Json()["julian_date"].get<double>(), c.jd);
    }
    Outcome o = Clx({"julian", "2000-01-01"});
    EXPECT_EQ(o.out, "2451544.5\n");
    EXPECT_TRUE(o.err.empty());
    // Before 1753 the answer comes with the calendar note on stderr.
    o = Clx({"julian", "1700-03-01", "--json"});
    // The calendar note goes to stderr, so the exit code stays 0 and stdout still parses as JSON.
    EXPECT_EQ(o.code, 0);
    EXPECT_DOUBLE_EQ(o.Json()["julian_date"].get<double>(), 2342031.5);
    EXPECT_NE(o.err.find("1753"), std::string::npos) << o.err;

    struct Back {
        std::string jd, date, time;
    };
    // gregorian reverses julian and gives the time as HH:MM:SS: 0.25 of a day past the noon of
    // 2451545.0 is 18:00.
    for (const Back& b : std::vector<Back>{{"2451545.0", "2000-01-01", "12:00:00"},
                                           {"2451545.75", "2000-01-02", "06:00:00"},
                                           {"2451545.25", "2000-01-01", "18:00:00"},
                                           {"2451544.5", "2000-01-01", "00:00:00"},
                                           {"2415019.0", "1899-12-30", "12:00:00"}}) {
        Outcome g = Clx({"gregorian", b.jd, "--json"});
        SCOPED_TRACE(b.jd + "\n" + g.err);
        ASSERT_EQ(g.code, 0);
        EXPECT_EQ(g.Json()["date"], b.date);
        EXPECT_EQ(g.Json()["time"], b.time);
    }
    o = Clx({"gregorian", "2451545.75"});
    EXPECT_EQ(o.out, "Sun 01/02/2000 06:00:00\n");
}

TEST(ClxJulian, OutOfRangeJulianDateIsABadDate) {
    // 2305447.4 lies just before midnight of 1 January 1600, JD 2305447.5, the earliest date
    // julian accepts above. The message echoes each argument exactly as typed.
    for (const char* jd : {"2305447.4", "4000000", "1e308"}) {
        Outcome o = Clx({"gregorian", jd});
        EXPECT_EQ(o.code, 1) << jd;
        EXPECT_EQ(o.err, std::string("clx gregorian: Bad Date! JD ") + jd + " has no date on the calendar\n");
        EXPECT_TRUE(o.out.empty());
    }
}

// --- bad input and help ---------------------------------------------------------------------

TEST(ClxErrors, BadInputGetsOneLineNamingTheProblemAndExitTwo) {
    // Each needle is text the one-line message must contain: mostly the bad argument itself,
    // otherwise the option or placeholder it concerns, such as TO when the second date is missing
    // or FIRST_YEAR and COUNT for easter.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"interval", "2023-02-30", "2023-03-01"}, "2023-02-30"},
        {{"interval", "2023-01-01", "13/45/2023"}, "13/45/2023"},
        {{"interval", "2023-01-01"}, "TO"},
        {{"interval", "2023-01-01", "2023-02-01", "--bogus"}, "--bogus"},
        {{"interval", "2023-01-01", "2023-02-01", "--method", "banker"}, "banker"},
        {{"interval", "2023-01-01", "2023-02-01", "--method", "6"}, "method"},
        {{"interval", "2023-01-01", "2023-02-01", "--days-per-year", "365.2"}, "days per year"},
        {{"interval", "2023-01-01", "2023-02-01", "--method", "2", "--skip-weekdays", "sat"}, "normal method"},
        {{"interval", "1500-01-01", "2023-02-01", "--method", "actual/360"}, "1600"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-weekdays", "sat,sunday"}, "sunday"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-holidays", "easter"}, "holiday 'easter'"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-range", "2023-01-05"}, "--skip-range"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-range", "2023-01-05:2023-01-32"}, "2023-01-32"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-range", "2023-01-09:2023-01-05"}, "ends before"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-recurring", "31-02"}, "31-02"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-recurring", "25/12"}, "25/12"},
        {{"interval", "2023-01-01", "2023-02-01", "--skip-date", "yesterday"}, "yesterday"},
        {{"interval", "2023-01-01", "2023-02-01", "--invert"}, "--invert"},
        {{"add", "2023-01-01", "--days", "1.5"}, "--days"},
        {{"add", "2023-01-01", "--days", "0x10"}, "--days"},
        {{"add", "2023-01-01", "--months", "40000"}, "--months"},
        {{"add", "2023-01-01", "--years"}, "--years"},
        {{"series", "--first", "2023-01-01"}, "--repeats"},
        {{"series", "--first", "2023-01-01", "--final", "2023-05-01", "--repeats", "3"}, "--repeats"},
        {{"series", "--first", "2023-01-01", "--final", "2022-05-01"}, "--final"},
        {{"series", "--first", "2023-01-01", "--repeats", "3", "--frequency", "fortnightly"}, "fortnightly"},
        {{"series", "--first", "2023-01-01", "--repeats", "-1"}, "--repeats"},
        {{"series", "--first", "2023-01-01", "--repeats", "3", "--units", "0"}, "--units"},
        {{"series", "--first", "2023-01-01", "--repeats", "3", "--units", "-2"}, "--units: -2"},
        {{"series", "--first", "1850-01-01", "--final", "1850-12-31"}, "1900-01-01"},
        {{"easter", "1700"}, "FIRST_YEAR"},
        {{"easter", "2024", "501"}, "COUNT"},
        {{"easter", "twenty"}, "FIRST_YEAR"},
        {{"julian", "1599-12-31"}, "1600"},
        {{"julian", "2000-01-01", "25:00:00"}, "25:00:00"},
        {{"gregorian", "abc"}, "abc"},
        {{"frobnicate"}, "frobnicate"},
    };
    for (const auto& [args, needle] : cases) {
        Outcome o = Clx(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        // Every usage error exits 2 with nothing on stdout.
        EXPECT_EQ(o.code, 2);
        EXPECT_TRUE(o.out.empty()) << o.out;
        EXPECT_NE(o.err.find(needle), std::string::npos) << o.err;
        // Checked before the next line, where err.size() - 1 would wrap around on an empty string.
        ASSERT_FALSE(o.err.empty());
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
}

TEST(ClxHelp, EveryCommandHasHelp) {
    // Running with no arguments prints the overall help, which names all six commands, and exits
    // 0; --help alone prints the same text.
    Outcome bare = Clx({});
    EXPECT_EQ(bare.code, 0);
    for (const char* name : {"interval", "add", "series", "easter", "julian", "gregorian"})
        EXPECT_NE(bare.out.find(name), std::string::npos) << name;
    EXPECT_EQ(Clx({"--help"}).out, bare.out);

    for (const char* name : {"interval", "add", "series", "easter", "julian", "gregorian"}) {
        Outcome o = Clx({name, "--help"});
        SCOPED_TRACE(name);
        EXPECT_EQ(o.code, 0);
        // Each command's own help names it as "clx <name>" on stdout, with nothing on stderr.
        EXPECT_NE(o.out.find(std::string("clx ") + name), std::string::npos) << o.out;
        EXPECT_TRUE(o.err.empty());
    }
    Outcome interval = Clx({"interval", "--help"});
    for (const char* option : {"--method", "--exclude-first", "--include-last", "--days-per-year", "--json",
                               "Skip rules", "--skip-weekdays", "--skip-holidays", "--skip-date",
                               "--skip-range", "--skip-recurring", "--include-date", "--invert"})
        EXPECT_NE(interval.out.find(option), std::string::npos) << option;
}

// --- rules ----------------------------------------------------------------------------------

TEST(ClxRules, OptionsBecomeHeaderBitsAndTableRows) {
    // The Context's locale reads the 03/10/2001 inclusion in the default entry form.
    Context ctx(Locale::Default(), "/opt/clx/Bin/clx");
    RuleOptions o;
    o.weekdays = {"sun", "Sat"};
    o.holidays = {"good-friday", "boxing-day"};
    o.dates = {"2001-03-06"};
    o.inclusions = {"03/10/2001"};
    o.ranges = {"2001-03-08:2001-03-09"};
    o.recurring = {"29-02"};
    SkipRules r = ReadRules(o, ctx);
    // Weekday bits run from 1 for Sunday to 7 for Saturday, so "sun" and "Sat" set bits 1 and 7;
    // names are matched without regard to case.
    EXPECT_EQ(r.weekdays, (1 << 1) | (1 << 7));
    EXPECT_EQ(r.holidays, (1 << 1) | (1 << 5));
    ASSERT_EQ(r.inclusions.size(), 1u);
    // Inclusions are kept as encoded date values, read in the locale's entry form.
    EXPECT_EQ(r.inclusions[0], EncodeDate(2001, 3, 10));
    EXPECT_EQ(r.recurring, (std::vector<DayMonth>{{29, 2}}));

    // BuildSkipSet copies the bit masks into the set's header and puts dates, inclusions, ranges
    // and recurring days into one record table each.
    auto set = BuildSkipSet(r, ctx);
    ASSERT_TRUE(set);
    EXPECT_TRUE(IsSkipActive(set.get()));
    EXPECT_FALSE(SkipInvert(set.get()));
    EXPECT_EQ(set->header.WeekdayBits(), r.weekdays);
    EXPECT_EQ(set->header.HolidayBits(), r.holidays);
    EXPECT_EQ(set->single.RecordCount(), 1);
    EXPECT_EQ(set->inclusions.RecordCount(), 1);
    EXPECT_EQ(set->ranges.RecordCount(), 1);
    EXPECT_EQ(set->recurring.RecordCount(), 1);
    // IsSkipDate takes whole day numbers, so each date is encoded and then cut with WholeDays.
    auto day = [](int y, int m, int d) { return WholeDays(EncodeDate(y, m, d)); };
    EXPECT_FALSE(IsSkipDate(set.get(), day(2001, 3, 10)));   // included Saturday
    EXPECT_TRUE(IsSkipDate(set.get(), day(2001, 3, 11)));    // Sunday
    EXPECT_TRUE(IsSkipDate(set.get(), day(2001, 3, 6)));
    // The 9th is the last day of the range 8 to 9 March, so a range includes both of its ends.
    EXPECT_TRUE(IsSkipDate(set.get(), day(2001, 3, 9)));
    // The recurring 29-02 matches in a leap year such as 2004.
    EXPECT_TRUE(IsSkipDate(set.get(), day(2004, 2, 29)));
    EXPECT_FALSE(IsSkipDate(set.get(), day(2001, 3, 7)));

    // With no rules at all BuildSkipSet gives no set, a null pointer.
    EXPECT_EQ(BuildSkipSet(ReadRules(RuleOptions{}, ctx), ctx), nullptr);
}

}  // namespace
}  // namespace clx::cli
