// Every place that adds a period gives the date clx add gives: Math rows and plan steps, for
// every rule, sign and unit, with and without skip-date files.
#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>

#include "clx_runner.h"
#include "cli/context.h"
#include "engine/period.h"
#include "engine/skipset.h"
#include "files/skipfile.h"
#include "platform/format.h"
#include "plans/plan_engine.h"
#include "sheets/math_sheet.h"

namespace clx::cli {
namespace {

using test_support::Clx;

// One calendar under test. When path is empty, set stays null and clx add is run without
// --skip-file.
struct Calendar {
    std::string path;   // empty: nothing skipped
    std::unique_ptr<SkipSet> set;
};

// Builds a skip set with a fresh SkipFileRef and the ISO date format, loads the file into it, and
// marks it active. A failed load is recorded as a test failure, but the set is still returned.
Calendar Load(std::string path) {
    Calendar c{std::move(path), nullptr};
    if (c.path.empty()) return c;
    c.set = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
    EXPECT_TRUE(LoadSkipFile(c.path, c.set.get())) << c.path;
    c.set->active = true;
    return c;
}

// A plan step of the period before or after a key date, dated by the plan engine.
TDateTime PlanStep(TPln& plan, TDateTime key, int years, int months, int days, bool before, PeriodRule rule,
                   const SkipSet* skip) {
    // Builds single-row key and step tables with the field names the plan engine reads. The step's
    // RelativeTo is 1, matching the key's Ukey.
    MemTable keys("keys"), steps("steps");
    keys.AddField("Ukey", FieldType::Integer);
    keys.AddField("Date", FieldType::DateTime);
    for (const char* f : {"RelativeTo", "Relativity", "Years", "Months", "Days", "Skipping"})
        steps.AddField(f, FieldType::Integer);
    steps.AddField("Step", FieldType::String, 80);
    keys.AppendRaw({int64_t{1}, key});
    // Maps the period rule onto a plan Skipping value. count-open maps to skDefault, so the
    // comparison below also requires the default to date a step the way clx add's count-open rule
    // does.
    const int skipping = rule == PeriodRule::NextOpenDay       ? skNextOpenDay
                         : rule == PeriodRule::PreviousOpenDay ? skPreviousOpenDay
                                                               : skDefault;
    steps.AppendRaw({int64_t{1}, int64_t{before ? srBefore : srAfter}, int64_t{years}, int64_t{months}, int64_t{days},
                     int64_t{skipping}, std::string("Step")});
    // Both tables are positioned on their single row before the engine reads them.
    keys.First();
    steps.First();
    return plan.AddRelativePeriod(steps, keys, 0, "Ukey", false, skip);
}

// The date from clx add is the expected date; MathEndDate and the plan engine must land on the
// same whole day for each random case.
TEST(PeriodAgreement, SheetsPlansAndClxAddGiveOneDate) {
    const std::string data = std::string(CLX_BUILD_ROOT) + "/Data/";
    std::vector<Calendar> calendars;
    calendars.push_back(Load(""));
    calendars.push_back(Load(data + "Weekends.skx"));
    calendars.push_back(Load(data + "Holidays/England and Wales.skx"));
    calendars.push_back(Load(data + "Holidays/United States federal.skx"));
    static const char* kRuleNames[] = {"count-open", "next-open", "previous-open", "next-open-same-month"};
    // A fixed seed makes the 240 cases the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20261213);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TPln plan;
    int compared = 0;
    for (int q = 0; q < 240; ++q) {
        // q cycles through the four calendars, so each calendar gets 60 cases.
        const Calendar& cal = calendars[size_t(q % int(calendars.size()))];
        // The start date is up to 1100 days after the first day of 2024.
        const TDateTime start = EncodeDate(2024, 1, 1) + uniform(0, 1100);
        // One unit, or all three mixed; either sign.
        int years = 0, months = 0, days = 0;
        switch (uniform(0, 3)) {
        case 0: days = uniform(-60, 60); break;
        case 1: months = uniform(-18, 18); break;
        case 2: years = uniform(-6, 6); break;
        default: years = uniform(-2, 2), months = uniform(-11, 11), days = uniform(-40, 40); break;
        }
        const bool subtract = uniform(0, 1) == 1;
        // Picks a rule by index. This assumes the rules are numbered 0 to kPeriodRuleCount - 1 in
        // the same order as kRuleNames.
        const auto rule = PeriodRule(uniform(0, kPeriodRuleCount - 1));
        const auto plain = PlainPeriodEnd(start, years, months, days, subtract);
        ASSERT_TRUE(plain);
        // A period that comes back to its start settles by the way it was asked; a Math row
        // cannot say "before", so those are left to the engine's own tests.
        if (WholeDays(*plain) == WholeDays(start)) continue;
        std::vector<std::string> args = {"add", IsoDate(start), "--years", std::to_string(years), "--months",
                                         std::to_string(months), "--days", std::to_string(days), "--rule",
                                         kRuleNames[int(rule)], "--json"};
        if (subtract) args.push_back("--subtract");
        if (!cal.path.empty()) args.insert(args.end(), {"--skip-file", cal.path});
        const auto out = Clx(args);
        ASSERT_EQ(out.code, 0) << out.err;
        const auto expected = ParseIsoDate(out.Json()["result"].get<std::string>());
        ASSERT_TRUE(expected);
        const std::string what = fmt::format("{} {:+}y {:+}m {:+}d{} rule {} file '{}'", IsoDate(start), years,
                                             months, days, subtract ? " subtracted" : "", kRuleNames[int(rule)],
                                             cal.path);
        // MathEndDate has no subtract flag, so the sign is folded into each unit; subtracting 1
        // year and 2 months passes -1 and -2.
        const int s = subtract ? -1 : 1;
        const auto math = MathEndDate(start, s * years, s * months, s * days, cal.set.get(), false, 0, rule);
        ASSERT_TRUE(math) << what;
        EXPECT_EQ(WholeDays(*math), WholeDays(*expected)) << "Math row: " << what;
        // Plan steps have no Skipping value for next-open-same-month, so that rule is compared
        // only for Math rows.
        if (rule != PeriodRule::NextOpenDaySameMonth) {
            const TDateTime step = PlanStep(plan, start, years, months, days, subtract, rule, cal.set.get());
            EXPECT_EQ(WholeDays(step), WholeDays(*expected)) << "plan step: " << what;
        }
        ++compared;
    }
    // At least 201 of the 240 cases must actually be compared, so the skip for periods that return
    // to their start cannot quietly drop most of them.
    EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace clx::cli
