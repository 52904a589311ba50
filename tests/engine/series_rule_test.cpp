// Business-day rules on series dates: settled after generation, against a day-by-day reference.
#include <gtest/gtest.h>

#include <random>

#include "engine/periodrule.h"
#include "engine/series.h"
#include "engine/skipset.h"
#include "skip_rules.h"

namespace clx {
namespace {

using testing::D;

std::unique_ptr<SkipSet> WeekendSet() {
    auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "");
    testing::SkipWeekend(*s);
    s->active = true;
    return s;
}

std::vector<TDateTime> Dates(const std::vector<SettledDate>& settled, bool plain = false) {
    std::vector<TDateTime> out;
    for (const SettledDate& d : settled) out.push_back(plain ? d.plain : d.date);
    return out;
}

// Rent due on the 31st (the last day in shorter months), twelve times from January 2026, with
// the office shut at weekends. Saturday 31 January, Saturday 28 February, Sunday 31 May and
// Saturday 31 October are closed.
TEST(SeriesDayRule, RentOnTheLastDayOfTheMonth) {
    auto weekend = WeekendSet();
    SeriesRequest req;
    req.style = kSeriesRepeats;
    req.frequency = fqNMonth;
    req.firstDate = D(2026, 1, 31);
    req.repeatCount = 12;
    req.skip = weekend.get();
    const std::vector<TDateTime> plain = GenerateSeriesDates(req, 0);
    ASSERT_EQ(plain.size(), 12u);

    struct Case {
        SeriesDayRule rule;
        std::vector<TDateTime> moved;   // the four closed dates settled, in order
    };
    const Case cases[] = {
        {SeriesDayRule::None, {D(2026, 1, 31), D(2026, 2, 28), D(2026, 5, 31), D(2026, 10, 31)}},
        {SeriesDayRule::NextOpenDay, {D(2026, 2, 2), D(2026, 3, 2), D(2026, 6, 1), D(2026, 11, 2)}},
        {SeriesDayRule::PreviousOpenDay, {D(2026, 1, 30), D(2026, 2, 27), D(2026, 5, 29), D(2026, 10, 30)}},
        // Month ends: the next open day always lies in the next month, so back.
        {SeriesDayRule::NextOpenDaySameMonth, {D(2026, 1, 30), D(2026, 2, 27), D(2026, 5, 29), D(2026, 10, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SeriesDayRuleName(c.rule));
        const std::vector<SettledDate> s = SettleSeriesDates(plain, weekend.get(), false, c.rule);
        // The series itself keeps its month ends: nothing drifts to the 2nd.
        EXPECT_EQ(Dates(s, true), plain);
        std::vector<TDateTime> expected = plain;
        for (size_t i = 0, k = 0; i < plain.size(); ++i)
            if (!IsOpenDay(weekend.get(), false, WholeDays(plain[i]))) expected[i] = c.moved[k++];
        EXPECT_EQ(Dates(s), expected);
    }

    const Locale loc = Locale::Default();
    const auto next = SettleSeriesDates(plain, weekend.get(), false, SeriesDayRule::NextOpenDay);
    EXPECT_EQ(SettledDateNote(next[4], weekend.get(), false, loc),
              "Due Sunday 31 May 2026, which is a weekend day; moved to Monday 1 June 2026.");
    EXPECT_EQ(SettledDateNote(next[2], weekend.get(), false, loc), "");
    const auto back = SettleSeriesDates(plain, weekend.get(), false, SeriesDayRule::NextOpenDaySameMonth);
    EXPECT_EQ(SettledDateNote(back[9], weekend.get(), false, loc),
              "Due Saturday 31 October 2026, which is a weekend day; moved back to Friday 30 October 2026.");

    // Without skipping nothing moves, whatever the rule.
    weekend->active = false;
    EXPECT_EQ(Dates(SettleSeriesDates(plain, weekend.get(), false, SeriesDayRule::NextOpenDay)), plain);
    EXPECT_EQ(Dates(SettleSeriesDates(plain, nullptr, false, SeriesDayRule::NextOpenDay)), plain);
}

TEST(SeriesDayRule, WithinTheMonthMovesForwardMidMonth) {
    auto weekend = WeekendSet();
    // The 15th: Saturday 15 August 2026 goes on to Monday 17 August under both forward rules.
    const std::vector<TDateTime> plain{D(2026, 7, 15), D(2026, 8, 15), D(2026, 9, 15)};
    for (SeriesDayRule rule : {SeriesDayRule::NextOpenDay, SeriesDayRule::NextOpenDaySameMonth})
        EXPECT_EQ(Dates(SettleSeriesDates(plain, weekend.get(), false, rule)),
                  (std::vector<TDateTime>{D(2026, 7, 15), D(2026, 8, 17), D(2026, 9, 15)}));
}

// The skipping frequencies step onto open days already; only a date that is not a step, such
// as an "always include" first date, can move, and it may land on a day the series holds.
TEST(SeriesDayRule, SkippingFrequenciesOnlyMoveTheirNonStepDates) {
    auto weekend = WeekendSet();
    SeriesRequest req;
    req.frequency = fqNDay;
    req.units = 5;
    req.firstDate = D(2026, 5, 2);   // Saturday
    req.finalDate = D(2026, 5, 31);
    req.synchDate = D(2026, 5, 4);
    req.alwaysFirst = true;
    req.skip = weekend.get();
    const std::vector<TDateTime> plain = GenerateSeriesDates(req, 0);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.front(), D(2026, 5, 2));
    const auto s = SettleSeriesDates(plain, weekend.get(), false, SeriesDayRule::NextOpenDay);
    ASSERT_EQ(s.size(), plain.size());
    EXPECT_EQ(s[0].date, D(2026, 5, 4));
    for (size_t i = 1; i < s.size(); ++i) EXPECT_FALSE(s[i].Moved()) << i;
    // Two dates settling on one day stay two: both fall due then.
    EXPECT_EQ(Dates(SettleSeriesDates({D(2026, 5, 2), D(2026, 5, 4)}, weekend.get(), false, SeriesDayRule::NextOpenDay)),
              (std::vector<TDateTime>{D(2026, 5, 4), D(2026, 5, 4)}));
}

TEST(SeriesDayRule, ASetClosingEveryDayIsAnError) {
    auto all = WeekendSet();
    for (int w = 1; w <= 7; ++w) all->header.SetWeekday(w, true);
    const std::vector<TDateTime> plain{D(2026, 5, 31)};
    for (SeriesDayRule rule :
         {SeriesDayRule::NextOpenDay, SeriesDayRule::PreviousOpenDay, SeriesDayRule::NextOpenDaySameMonth}) {
        SCOPED_TRACE(SeriesDayRuleName(rule));
        try {
            SettleSeriesDates(plain, all.get(), false, rule);
            ADD_FAILURE() << "no error";
        } catch (const PeriodRuleError& e) {
            EXPECT_NE(std::string(e.what()).find("no open day within 732 days"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Dates(SettleSeriesDates(plain, all.get(), false, SeriesDayRule::None)), plain);
}

TEST(SeriesDayRule, UnknownStoredValuesReadAsNone) {
    for (int v : {0, 4, 200, -1}) EXPECT_EQ(SeriesDayRuleFrom(v), SeriesDayRule::None) << v;
    for (int v = 1; v < kSeriesDayRuleCount; ++v) EXPECT_EQ(int(SeriesDayRuleFrom(v)), v);
}

// Random series on random rule sets: the plain dates are the generator's, and each settled
// date is its plain date settled a day at a time.
TEST(SeriesDayRule, RandomisedAgainstDayByDay) {
    std::mt19937 rng{20261214};
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const TFrequency frequencies[] = {fqNDay, fqNWeek, fqNMonth, fqNYear, fqCalMonth, fqQuarter, fqHalfYear};
    int moved = 0;
    for (int round = 0; round < 200; ++round) {
        const int32_t center = uniform(testing::Day(1950, 1, 1), testing::Day(2100, 12, 31));
        auto s = testing::RandomSkipSet(rng, center);
        const bool invert = uniform(0, 4) == 0;
        SeriesRequest req;
        req.style = uniform(0, 1) ? kSeriesSpan : kSeriesRepeats;
        req.frequency = frequencies[uniform(0, 6)];
        req.units = uniform(1, 3);
        req.firstDate = center + uniform(-400, 0);
        req.finalDate = req.firstDate + uniform(0, 500);
        req.synchDate = uniform(0, 2) == 0 ? req.firstDate + uniform(-60, 60) : 0;
        req.alwaysFirst = uniform(0, 1);
        req.alwaysLast = uniform(0, 1);
        req.repeatCount = uniform(1, 24);
        // The skipping steps read the set's own invert flag.
        s->ref->invert = invert;
        req.skip = s.get();
        const std::vector<TDateTime> plain = GenerateSeriesDates(req, 0);
        for (int r = 1; r < kSeriesDayRuleCount; ++r) {
            const auto rule = SeriesDayRule(r);
            SCOPED_TRACE(::testing::Message() << SeriesDayRuleName(rule) << " round " << round);
            std::vector<std::optional<int32_t>> want;
            bool impossible = false;
            for (TDateTime d : plain) {
                want.push_back(testing::SettleDayByDay(s.get(), invert, WholeDays(d), PeriodRule(r)));
                impossible = impossible || !want.back();
            }
            if (impossible) {
                EXPECT_THROW(SettleSeriesDates(plain, s.get(), invert, rule), PeriodRuleError);
                continue;
            }
            const std::vector<SettledDate> got = SettleSeriesDates(plain, s.get(), invert, rule);
            ASSERT_EQ(got.size(), plain.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].plain, plain[i]);
                EXPECT_EQ(got[i].date, TDateTime(*want[i])) << i;
                if (i > 0) {
                    EXPECT_LE(got[i - 1].date, got[i].date) << i;
                }
                moved += got[i].Moved();
            }
        }
    }
    EXPECT_GT(moved, 500);   // the sets close enough days to exercise the moves
}

}  // namespace
}  // namespace clx
