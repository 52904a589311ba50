#pragma once
// Building skip sets in tests through the tables' own editing path.
#include <memory>
#include <optional>
#include <random>

#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "platform/datetime.h"

namespace clx::testing {

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
inline int32_t Day(int y, int m, int d) { return WholeDays(EncodeDate(y, m, d)); }

inline void AddRecurring(SkipSet& s, int day, int month, bool use = true, const char* text = "") {
    s.recurring.Append();
    s.recurring.FieldByName("Day").SetInteger(day);
    s.recurring.FieldByName("Month").SetInteger(month);
    s.recurring.FieldByName("Description").SetString(text);
    if (!use) s.recurring.FieldByName("Use").SetBoolean(false);
    s.recurring.Post();
}

inline void AddDate(MemTable& t, TDateTime date, bool use = true) {
    t.Append();
    t.FieldByName("Date").SetDateTime(date);
    if (!use) t.FieldByName("Use").SetBoolean(false);
    t.Post();
}

inline void AddRange(SkipSet& s, TDateTime from, TDateTime to, bool use = true) {
    s.ranges.Append();
    s.ranges.FieldByName("DFrom").SetDateTime(from);
    s.ranges.FieldByName("DTo").SetDateTime(to);
    if (!use) s.ranges.FieldByName("Use").SetBoolean(false);
    s.ranges.Post();
}

inline void SkipWeekend(SkipSet& s) {
    s.header.SetWeekday(1, true);
    s.header.SetWeekday(7, true);
}

// A random rule set around the day center: weekdays, holidays, recurring days, single dates,
// ranges and inclusions, active nine times in ten.
inline std::unique_ptr<SkipSet> RandomSkipSet(std::mt19937& rng, int32_t center) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "");
    s->active = uniform(0, 9) != 0;
    for (int w = 1; w <= 7; ++w)
        if (uniform(0, 2) == 0) s->header.SetWeekday(w, true);
    s->header.SetHolidayBits(uint8_t(uniform(0, 63)));
    for (int k = uniform(0, 6); k > 0; --k) AddRecurring(*s, uniform(1, 31), uniform(1, 12));
    for (int k = uniform(0, 20); k > 0; --k) AddDate(s->single, center + uniform(-800, 800));
    for (int k = uniform(0, 5); k > 0; --k) {
        const int32_t a = center + uniform(-800, 800);
        AddRange(*s, a, a + uniform(0, 40));
    }
    for (int k = uniform(0, 8); k > 0; --k) AddDate(s->inclusions, center + uniform(-800, 800));
    return s;
}

// Where a calendar-period rule settles a day, found a day at a time with the table-walking test;
// none when no open day lies within the search.
inline std::optional<int32_t> SettleDayByDay(const SkipSet* s, bool invert, int32_t day, PeriodRule rule) {
    auto open = [&](int32_t d) { return !IsSkipActive(s) || IsSkipDateDayByDay(s, d) == invert; };
    auto search = [&](int step) -> std::optional<int32_t> {
        for (int k = 0, d = day; k <= kMaxOpenDaySearch; ++k, d += step)
            if (open(d)) return d;
        return std::nullopt;
    };
    switch (rule) {
        case PeriodRule::NextOpenDay: return search(1);
        case PeriodRule::PreviousOpenDay: return search(-1);
        case PeriodRule::NextOpenDaySameMonth: {
            const auto next = search(1);
            if (next && DecodeDate(*next).month == DecodeDate(day).month) return next;
            return search(-1);
        }
        default: return day;
    }
}

}  // namespace clx::testing
