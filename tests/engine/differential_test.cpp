// Randomised comparison of the indexed counting with the day-by-day walk of the rule tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/interval.h"
#include "engine/period.h"
#include "engine/skipset.h"
#include "skip_rules.h"

namespace clx {
namespace {

// Every generated day is clamped into kFirst..kLast, so this span bounds every query.
const int32_t kFirst = testing::Day(1600, 1, 1);
const int32_t kLast = testing::Day(3999, 12, 31);

class Differential : public ::testing::Test {
protected:
    // A fixed seed makes each run draw the same rule sets and queries, so a failure repeats.
    std::mt19937 rng{20240611};

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }
    int32_t Near(int32_t center, int spread) {
        return std::clamp(center + Uniform(-spread, spread), kFirst, kLast);
    }

    // A random rule set whose dated rules lie around center.
    std::unique_ptr<SkipSet> RandomSet(int32_t center) {
        // Each weekday is set with chance 1/4, and the holiday bits take any value from 0 to 63.
        // Up to 8 recurring rules are drawn, 40% of them from the kOdd pairs rather than a uniform
        // day 1..31 and month 1..12. Up to 30 single dates, 10 ranges and 15 inclusions all fall
        // within 900 days of center.
        auto s = CreateSkipSet(nullptr, "");
        s->active = true;
        for (int w = 1; w <= 7; ++w)
            if (Chance(0.25)) s->header.SetWeekday(w, true);
        s->header.SetHolidayBits(uint8_t(Uniform(0, 63)));
        for (int k = Uniform(0, 8); k > 0; --k) {
            static const int kOdd[][2] = {{29, 2}, {31, 2}, {30, 2}, {31, 4}, {0, 5}, {5, 13}, {1, 1}};
            if (Chance(0.4)) {
                const auto& o = kOdd[Uniform(0, 6)];
                testing::AddRecurring(*s, o[0], o[1], !Chance(0.2));
            } else {
                testing::AddRecurring(*s, Uniform(1, 31), Uniform(1, 12), !Chance(0.2));
            }
        }
        for (int k = Uniform(0, 30); k > 0; --k)
            testing::AddDate(s->single, Near(center, 900), !Chance(0.2));
        for (int k = Uniform(0, 10); k > 0; --k) {
            const int32_t a = Near(center, 900);
            // A fifth of the ranges end 1 to 30 days before they start. The rest run 0 to 60 days
            // forward, so one-day ranges occur too.
            const int32_t b = Chance(0.2) ? a - Uniform(1, 30) : a + Uniform(0, 60);  // some reversed
            testing::AddRange(*s, a, b, !Chance(0.2));
        }
        for (int k = Uniform(0, 15); k > 0; --k)
            testing::AddDate(s->inclusions, Near(center, 900), !Chance(0.2));
        return s;
    }

    // Share of counted days near center, to keep the walks of sparse sets short.
    double Density(const SkipSet& s, bool invert, int32_t center) {
        // 1461 is the number of days in center - 730 .. center + 730, with both ends included.
        return CountCountedDays(s, invert, center - 730, center + 730) / 1461.0;
    }

    void CompareIntervals(const SkipSet& s, int32_t center, int queries) {
        for (int q = 0; q < queries; ++q) {
            // A tenth of the starts lie anywhere in the span, to reach days far from every rule.
            // Lengths are mostly up to 400 days and rarely up to 4000, and they point either way
            // before being clamped.
            const int32_t a = Chance(0.1) ? Uniform(kFirst, kLast) : Near(center, 1000);
            const int len = Chance(0.05) ? Uniform(0, 4000) : Uniform(0, 400);
            const int32_t b = std::clamp(a + (Chance(0.5) ? len : -len), kFirst, kLast);
            const bool inclFirst = Chance(0.5), inclLast = Chance(0.5), invert = Chance(0.3);
            // Nine queries in ten use cmNormal; the rest pick a method number from 1 to 5.
            const int type = Uniform(0, 4), method = Chance(0.9) ? cmNormal : Uniform(1, 5);
            const IntervalResult fast = IntervalCalc(method, a, b, inclFirst, inclLast, type, 4, &s, invert);
            const IntervalResult slow = IntervalCalcDayByDay(method, a, b, inclFirst, inclLast, type, 4, &s, invert);
            ASSERT_EQ(fast, slow) << "method " << method << " " << a << ".." << b << " flags " << inclFirst
                                  << inclLast << " invert " << invert;
            if (method == cmNormal) {   // every day of the span is either counted or skipped
                ASSERT_EQ(fast.days + fast.skipped, BasicInterval(a, b, inclFirst, inclLast, type).days);
            }
        }
    }

    void ComparePeriods(const SkipSet& s, int32_t center, int queries) {
        for (int q = 0; q < queries; ++q) {
            const bool invert = Chance(0.3), subtract = Chance(0.5);
            const double density = Density(s, invert, center);
            int years = 0, months = 0, days;
            // Below 30% density a single counted day can need a long walk, so sparse sets get only
            // -2 to 3 days and no months or years.
            if (density < 0.3) {
                days = Uniform(-2, 3);   // sparse sets run many long passes
            } else {
                days = Uniform(-30, 60);
                if (Chance(0.3)) months = Uniform(-2, 2);
                if (Chance(0.1)) years = Uniform(-1, 1);
            }
            // One start in five has half a day added, so the time part goes through both paths
            // too.
            const TDateTime start = Near(center, 1000) + (Chance(0.2) ? 0.5 : 0.0);
            const TDateTime fast = AddPeriod(start, years, months, days, subtract, &s, invert, 0);
            const TDateTime slow = AddPeriodDayByDay(start, years, months, days, subtract, &s, invert, 0);
            ASSERT_EQ(fast, slow) << start << " + " << years << "y " << months << "m " << days << "d subtract "
                                  << subtract << " invert " << invert;
            // Negated parts with the other direction are the same period, and run the same way.
            const auto plain = PlainPeriodEnd(start, years, months, days, subtract);
            // The negated check is skipped when PlainPeriodEnd gives no value or ends on the
            // start's own day.
            if (plain && std::trunc(*plain) != std::trunc(start))
                ASSERT_EQ(fast, AddPeriod(start, -years, -months, -days, !subtract, &s, invert, 0))
                    << start << " + " << years << "y " << months << "m " << days << "d subtract " << subtract;
        }
    }

    void CompareDays(const SkipSet& s, int32_t center, int count) {
        for (int k = 0; k < count; ++k) {
            const int32_t d = Chance(0.05) ? Uniform(kFirst, kLast) : Near(center, 1000);
            // Every sampled day must get the same verdict from the indexed lookup and from the
            // rule walk.
            ASSERT_EQ(IsSkipDate(&s, d), IsSkipDateDayByDay(&s, d)) << d;
        }
    }
};

TEST_F(Differential, RandomRuleSets) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // Keeping center 1500 days inside the span means Near with a spread of 900 or 1000 never
        // clamps.
        const int32_t center = Uniform(kFirst + 1500, kLast - 1500);
        auto s = RandomSet(center);
        CompareDays(*s, center, 300);
        CompareIntervals(*s, center, 25);
        ComparePeriods(*s, center, 15);
        // An ASSERT in a helper returns only from that helper, so this check stops the loop after
        // the first fatal failure.
        if (HasFatalFailure()) return;
    }
}

TEST_F(Differential, RulesAroundTheEasterReform) {
    auto s = CreateSkipSet(nullptr, "");
    s->active = true;
    s->header.SetHolidayBits(0x3f);
    testing::AddRecurring(*s, 29, 2);
    // Days, intervals and periods are drawn within 1000 days of the end of 1752, on both sides of
    // it.
    const int32_t center = testing::Day(1752, 12, 31);
    CompareDays(*s, center, 2000);
    CompareIntervals(*s, center, 40);
    ComparePeriods(*s, center, 40);
}

TEST_F(Differential, EveryDaySkipped) {
    auto s = CreateSkipSet(nullptr, "");
    s->active = true;
    s->header.SetWeekdayBits(0xfe);
    testing::AddDate(s->inclusions, testing::D(2001, 3, 20), false);
    // Periods of -1 to 2 days from 1 March 2001, both added and subtracted, must match the
    // day-by-day result, with 20 March 2001 as the only included day.
    for (int days : {0, 1, 2, -1}) {
        for (bool subtract : {false, true}) {
            const TDateTime start = testing::D(2001, 3, 1);
            const TDateTime fast = AddPeriod(start, 0, 0, days, subtract, s.get(), false, 0);
            ASSERT_EQ(fast, AddPeriodDayByDay(start, 0, 0, days, subtract, s.get(), false, 0)) << days << subtract;
        }
    }
    // Nothing named and invert set: the same pass limit.
    s->header.Clear();
    const TDateTime start = testing::D(2001, 3, 1);
    EXPECT_EQ(AddPeriod(start, 0, 0, 1, false, s.get(), true, 0), AddPeriodDayByDay(start, 0, 0, 1, false, s.get(), true, 0));
}

}  // namespace
}  // namespace clx
