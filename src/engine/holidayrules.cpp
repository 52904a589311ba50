/*
 * Reads a line-based holiday rule language into a HolidayCalendar, expands it into dated holidays
 * over a span of years, and turns those into a skip-date rule set. ParseHolidayRules splits each
 * line through a LineReader, which also checks numbers, names and dates and throws
 * HolidayRuleError tagged with file and line. HolidayDates evaluates each rule with DayIn, applies
 * moves and substitute rules, and leaves next-free-weekday substitutes until all other days are
 * known. HolidaySkipSet calls HolidayDates and writes weekend and holiday bits plus single dated
 * rows.
 */
#include "engine/holidayrules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "engine/skipset.h"

namespace clx {

namespace {

// Sunday comes first, so that Weekday's index plus one gives Sunday = 1 ... Saturday = 7, the
// numbering HolidayRule::weekday and IsWeekend use.
constexpr std::array<std::string_view, 7> kDayNames = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr std::array<std::string_view, 12> kMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
// A description is a string field of this many characters.
constexpr size_t kMaxDescription = 64;

struct Token {
    std::string text;
    bool quoted = false;
};

// Holds the file name by reference, so a reader must not outlive the string handed to
// ParseHolidayRules. Every check on a line goes through Fail, so each message carries that line's
// number.
class LineReader {
public:
    LineReader(const std::string& file, int line) : file_(file), line_(line) {}

    [[noreturn]] void Fail(const std::string& reason) const {
        throw HolidayRuleError(fmt::format("{}:{}: {}", file_, line_, reason));
    }

    // Words and "quoted names"; '#' outside quotes starts a comment.
    std::vector<Token> Split(std::string_view s) const {
        std::vector<Token> out;
        size_t i = 0;
        // A quoted name runs to the next double quote, with no escapes. An unquoted word also ends
        // at a quote or '#', so 12-25"Day" gives two tokens. Example: fixed 12-25 "Christmas Day"
        // # note gives fixed, 12-25 and the quoted Christmas Day.
        while (i < s.size()) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                const size_t end = s.find('"', i + 1);
                if (end == std::string_view::npos) Fail("a name in quotes has no closing quote");
                out.push_back({std::string(s.substr(i + 1, end - i - 1)), true});
                i = end + 1;
            } else {
                size_t end = i;
                while (end < s.size() && s[end] != ' ' && s[end] != '\t' && s[end] != '\r' && s[end] != '"' &&
                       s[end] != '#')
                    ++end;
                out.push_back({std::string(s.substr(i, end - i)), false});
                i = end;
            }
        }
        return out;
    }

    int Number(const Token& t, int low, int high, std::string_view what) const {
        int v = 0;
        std::string_view s = t.text;
        // One leading plus sign is dropped, so "+3" reads as 3. A minus sign is left to
        // from_chars, which accepts it. A quoted token, any trailing character or a value outside
        // low..high fails.
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (t.quoted || s.empty() || ec != std::errc() || p != s.data() + s.size() || v < low || v > high)
            Fail(fmt::format("{} \"{}\" is not a whole number from {} to {}", what, t.text, low, high));
        return v;
    }

    int Weekday(const Token& t) const {
        auto it = std::find(kDayNames.begin(), kDayNames.end(), t.text);
        if (t.quoted || it == kDayNames.end())
            Fail(fmt::format("\"{}\" is not a weekday (mon, tue, wed, thu, fri, sat, sun)", t.text));
        return static_cast<int>(it - kDayNames.begin()) + 1;
    }

    int Month(const Token& t) const {
        auto it = std::find(kMonthNames.begin(), kMonthNames.end(), t.text);
        if (t.quoted || it == kMonthNames.end())
            Fail(fmt::format("\"{}\" is not a month (jan, feb, ... dec)", t.text));
        return static_cast<int>(it - kMonthNames.begin()) + 1;
    }

    // MM-DD, checked against a leap year so that 02-29 passes.
    std::pair<int, int> MonthDay(const Token& t) const {
        const std::string& s = t.text;
        if (t.quoted || s.size() != 5 || s[2] != '-') Fail(fmt::format("\"{}\" is not a day written MM-DD", s));
        // The 1..99 bounds only make sure both parts are numbers; IsValidDate then rejects days
        // such as 13-01 or 04-31.
        const int m = Number({s.substr(0, 2)}, 1, 99, "month"), d = Number({s.substr(3, 2)}, 1, 99, "day");
        if (!IsValidDate(2000, m, d)) Fail(fmt::format("{} is not a day of the year", s));
        return {m, d};
    }

    CivilDate Date(const Token& t) const {
        const std::string& s = t.text;
        if (t.quoted || s.size() != 10 || s[4] != '-' || s[7] != '-')
            Fail(fmt::format("\"{}\" is not a date written YYYY-MM-DD", s));
        const int y = Number({s.substr(0, 4)}, 1, 9999, "year"), m = Number({s.substr(5, 2)}, 1, 99, "month"),
                  d = Number({s.substr(8, 2)}, 1, 99, "day");
        if (!IsValidDate(y, m, d)) Fail(fmt::format("{} is not a date of the calendar", s));
        return {y, m, d};
    }

    std::string Name(const std::vector<Token>& t, size_t i, const std::string& suffix) const {
        if (i >= t.size() || !t[i].quoted) Fail("the holiday's name in double quotes is expected here");
        const std::string& n = t[i].text;
        if (n.empty()) Fail("the holiday's name is empty");
        // The limit counts the space and suffix that a substitute day appends. With the default
        // 16-character "(substitute day)" a name may have 47 characters; with the empty suffix
        // passed for once and move, 63.
        if (n.size() + 1 + suffix.size() > kMaxDescription)
            Fail(fmt::format("the name \"{}\" is too long (a description holds {} characters with the substitute "
                             "suffix)",
                             n, kMaxDescription));
        return n;
    }

private:
    const std::string& file_;
    int line_;
};

SubstituteRule SubstituteOf(const LineReader& r, const Token& t) {
    static const std::pair<std::string_view, SubstituteRule> kinds[] = {
        {"monday", SubstituteRule::Monday},
        {"sunday-monday", SubstituteRule::SundayToMonday},
        {"friday-monday", SubstituteRule::FridayOrMonday},
        {"next-free-weekday", SubstituteRule::NextFreeWeekday},
    };
    for (auto [name, kind] : kinds)
        if (!t.quoted && t.text == name) return kind;
    r.Fail(fmt::format("\"{}\" is not a substitute rule (monday, sunday-monday, friday-monday, next-free-weekday)",
                       t.text));
}

// The options after a rule's name: substitute KIND, from YEAR, to YEAR.
void ReadOptions(const LineReader& r, const std::vector<Token>& t, size_t i, HolidayRule& rule, bool allowSubstitute) {
    bool seenFrom = false, seenTo = false, seenSub = false;
    // Options are read as key and value pairs in any order. Each key is accepted once, and
    // substitute only when allowSubstitute is set, which the caller does for fixed rules alone.
    while (i < t.size()) {
        const std::string& key = t[i].text;
        if (t[i].quoted) r.Fail(fmt::format("unexpected name \"{}\"", key));
        if (i + 1 >= t.size()) r.Fail(fmt::format("\"{}\" needs a value", key));
        const Token& value = t[i + 1];
        if (key == "from" && !seenFrom) {
            rule.fromYear = r.Number(value, 1583, 9999, "year");
            seenFrom = true;
        } else if (key == "to" && !seenTo) {
            rule.toYear = r.Number(value, 1583, 9999, "year");
            seenTo = true;
        } else if (key == "substitute" && !seenSub && allowSubstitute) {
            rule.substitute = SubstituteOf(r, value);
            seenSub = true;
        } else if (key == "from" || key == "to" || key == "substitute") {
            r.Fail(allowSubstitute || key != "substitute" ? fmt::format("\"{}\" is given twice", key)
                                                          : std::string("only a fixed date takes a substitute rule"));
        } else {
            r.Fail(fmt::format("\"{}\" is not an option (substitute, from, to)", key));
        }
        i += 2;
    }
    // Checked after all pairs, so "from 2030 to 2020" fails whichever order the two were written
    // in. Years not given keep the kMinYear and kMaxYear defaults.
    if (rule.fromYear > rule.toYear) r.Fail(fmt::format("from {} is after to {}", rule.fromYear, rule.toYear));
}

int32_t Serial(int y, int m, int d) { return WholeDays(EncodeDate(y, m, d)); }

// The day of the rule in the year, before moves and substitutes; nothing when it has none.
std::optional<int32_t> DayIn(const HolidayRule& r, int y) {
    switch (r.kind) {
        case HolidayRule::Kind::Fixed:
            if (!IsValidDate(y, r.month, r.day)) return std::nullopt;   // 29 February
            return Serial(y, r.month, r.day);
        case HolidayRule::Kind::Once:
            if (y != r.year) return std::nullopt;
            return Serial(r.year, r.month, r.day);
        case HolidayRule::Kind::Easter:
            // The offset can carry the day out of year y; an offset of -100 lands in December of
            // the year before. HolidayDates covers this by computing the neighbouring years too.
            return WholeDays(EcclesiasticEaster(y)) + r.offset;
        case HolidayRule::Kind::Nth: {
            if (r.nth > 0) {
                const int32_t first = Serial(y, r.month, 1);
                // Counts days forward from the 1st to the first wanted weekday, then adds whole
                // weeks. A month starting on a Wednesday (4), asked for Monday (2), gives (2 - 4 +
                // 7) % 7 = 5: the 6th for nth 1, the 20th for nth 3. nth 4 reaches at most the
                // 28th, so it stays in the month.
                return first + (r.weekday - DayOfWeek(first) + 7) % 7 + 7 * (r.nth - 1);
            }
            const int32_t last = Serial(y, r.month, DaysInMonth(y, r.month));
            // Steps back from the month's last day. A month ending on a Thursday (5), asked for
            // Monday (2), gives (5 - 2 + 7) % 7 = 3 days back.
            return last - (DayOfWeek(last) - r.weekday + 7) % 7;
        }
        case HolidayRule::Kind::WeekdayBefore: {
            const int32_t ref = Serial(y, r.month, r.day);
            // Strictly before: the search starts at the day before ref, so when ref is itself the
            // weekday the result is a week earlier. WeekdayAfter below mirrors this from the day
            // after.
            return ref - 1 - (DayOfWeek(ref - 1) - r.weekday + 7) % 7;
        }
        case HolidayRule::Kind::WeekdayAfter: {
            const int32_t ref = Serial(y, r.month, r.day);
            return ref + 1 + (r.weekday - DayOfWeek(ref + 1) + 7) % 7;
        }
    }
    return std::nullopt;
}

// A move is keyed by the year of its target date. The parser allows only one per rule and year, so
// the first match is the only one.
const HolidayRule::Move* MoveIn(const HolidayRule& r, int y) {
    for (const auto& m : r.moves)
        if (m.to.year == y) return &m;
    return nullptr;
}

bool IsWeekend(int32_t day) {
    const int w = DayOfWeek(day);
    return w == 1 || w == 7;
}

}  // namespace

HolidayCalendar ParseHolidayRules(std::string_view text, const std::string& file) {
    HolidayCalendar cal;
    cal.file = file;
    bool haveSource = false, haveChecked = false;
    int lineNo = 0;
    size_t pos = 0;
    // Using <= also processes a last line with no newline. A text that ends in a newline then
    // gives one empty line, which has no tokens and is skipped.
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const LineReader r(file, lineNo);
        const std::vector<Token> t = r.Split(line);
        if (t.empty()) continue;
        const std::string& key = t[0].text;
        auto need = [&](size_t n, std::string_view form) {
            if (t.size() < n) r.Fail(fmt::format("\"{}\" is written {}", key, form));
        };
        HolidayRule rule;
        rule.line = lineNo;
        if (t[0].quoted) r.Fail(fmt::format("a line starts with a rule word, not with \"{}\"", key));
        if (key == "source") {
            need(2, "source TEXT");
            if (haveSource) r.Fail("\"source\" is given twice");
            // The source is the raw rest of the line after the keyword, trimmed, so quotes and any
            // '#' comment stay in it and are not tokenised.
            const size_t at = line.find("source") + 6;
            std::string_view rest = line.substr(at);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
            cal.source = std::string(rest);
            haveSource = true;
            continue;
        }
        if (key == "checked") {
            need(2, "checked YYYY-MM-DD");
            if (haveChecked) r.Fail("\"checked\" is given twice");
            if (t.size() > 2) r.Fail("\"checked\" takes one date");
            cal.checked = r.Date(t[1]);
            haveChecked = true;
            continue;
        }
        if (key == "substitute-suffix") {
            need(2, "substitute-suffix \"(TEXT)\"");
            if (!t[1].quoted || t.size() > 2) r.Fail("\"substitute-suffix\" takes one text in double quotes");
            // Must come before the rules, because Name checks each rule's length against the
            // suffix in force when that rule is read. A longer suffix given later would let stored
            // names exceed the description.
            if (!cal.rules.empty()) r.Fail("\"substitute-suffix\" comes before the rules");
            cal.substituteSuffix = t[1].text;
            continue;
        }
        if (key == "move") {
            need(3, "move \"NAME\" YYYY-MM-DD");
            const std::string name = r.Name(t, 1, "");
            const CivilDate to = r.Date(t[2]);
            if (t.size() > 3) r.Fail("\"move\" takes a name and a date");
            // Only rules from earlier lines are searched, and once-only rules are left out. The
            // first rule with that name that holds in the target year takes the move.
            auto it = std::find_if(cal.rules.begin(), cal.rules.end(), [&](const HolidayRule& x) {
                return x.name == name && x.kind != HolidayRule::Kind::Once && x.HoldsIn(to.year);
            });
            if (it == cal.rules.end())
                r.Fail(fmt::format("no rule above names \"{}\" in {}", name, to.year));
            if (MoveIn(*it, to.year)) r.Fail(fmt::format("\"{}\" is moved twice in {}", name, to.year));
            it->moves.push_back({to, lineNo});
            continue;
        }
        size_t next = 0;
        if (key == "fixed") {
            need(3, "fixed MM-DD \"NAME\" [substitute RULE] [from YEAR] [to YEAR]");
            std::tie(rule.month, rule.day) = r.MonthDay(t[1]);
            next = 2;
        } else if (key == "nth") {
            need(5, "nth 1|2|3|4|last WEEKDAY MONTH \"NAME\" [from YEAR] [to YEAR]");
            rule.kind = HolidayRule::Kind::Nth;
            rule.nth = t[1].text == "last" ? -1 : r.Number(t[1], 1, 4, "count");
            rule.weekday = r.Weekday(t[2]);
            rule.month = r.Month(t[3]);
            next = 4;
        } else if (key == "weekday") {
            need(5, "weekday WEEKDAY before|after MM-DD \"NAME\" [from YEAR] [to YEAR]");
            rule.weekday = r.Weekday(t[1]);
            if (t[2].text == "before")
                rule.kind = HolidayRule::Kind::WeekdayBefore;
            else if (t[2].text == "after")
                rule.kind = HolidayRule::Kind::WeekdayAfter;
            else
                r.Fail(fmt::format("\"{}\": before or after is expected", t[2].text));
            std::tie(rule.month, rule.day) = r.MonthDay(t[3]);
            next = 4;
        } else if (key == "easter") {
            need(3, "easter OFFSET \"NAME\" [from YEAR] [to YEAR]");
            rule.kind = HolidayRule::Kind::Easter;
            rule.offset = r.Number(t[1], -100, 100, "offset");
            next = 2;
        } else if (key == "once") {
            need(3, "once YYYY-MM-DD \"NAME\"");
            rule.kind = HolidayRule::Kind::Once;
            const CivilDate d = r.Date(t[1]);
            rule.year = d.year, rule.month = d.month, rule.day = d.day;
            rule.name = r.Name(t, 2, "");
            if (t.size() > 3) r.Fail("\"once\" takes a date and a name");
            // A once rule takes no options. Its name is checked with an empty suffix, since it
            // never gets a substitute day.
            cal.rules.push_back(std::move(rule));
            continue;
        } else {
            r.Fail(fmt::format("\"{}\" is not a rule (fixed, nth, weekday, easter, once, move, source, checked, "
                               "substitute-suffix)",
                               key));
        }
        rule.name = r.Name(t, next, cal.substituteSuffix);
        ReadOptions(r, t, next + 1, rule, rule.kind == HolidayRule::Kind::Fixed);
        // Fixed and weekday-before/after rules need their reference day in every year they hold.
        // So 02-29 is refused here, even though MonthDay accepts it.
        if (rule.kind != HolidayRule::Kind::Nth && rule.kind != HolidayRule::Kind::Easter && rule.month == 2 &&
            rule.day == 29)
            r.Fail("02-29 is not a day of every year");
        cal.rules.push_back(std::move(rule));
    }
    if (!haveSource) throw HolidayRuleError(file + ": a \"source\" line naming where the dates come from is missing");
    if (!haveChecked) throw HolidayRuleError(file + ": a \"checked YYYY-MM-DD\" line is missing");
    return cal;
}

std::vector<HolidayDate> HolidayDates(const HolidayCalendar& cal, int firstYear, int lastYear) {
    // A year each side, so that a substitute crossing the new year is found.
    std::vector<HolidayDate> days;
    std::set<int32_t> taken;
    struct Pending {
        int32_t day;
        int rule;
    };
    std::vector<Pending> rolling;
    // The span is widened by a year on each side. A 1 January on a Saturday under friday-monday
    // gives 31 December of the year before, and an Easter offset can cross the year; days outside
    // the span are dropped at the end.
    for (int y = firstYear - 1; y <= lastYear + 1; ++y) {
        for (size_t i = 0; i < cal.rules.size(); ++i) {
            const HolidayRule& r = cal.rules[i];
            if (!r.HoldsIn(y)) continue;
            std::optional<int32_t> day = DayIn(r, y);
            if (!day) continue;
            bool moved = false;
            if (const HolidayRule::Move* m = MoveIn(r, y)) {
                day = Serial(m->to.year, m->to.month, m->to.day);
                moved = true;
            }
            days.push_back({*day, r.name, static_cast<int>(i), false});
            taken.insert(*day);
            // A moved day, a rule without a substitute, or a date on a weekday gets no substitute
            // day.
            if (moved || r.substitute == SubstituteRule::None || !IsWeekend(*day)) continue;
            if (r.substitute == SubstituteRule::NextFreeWeekday) {
                // Next-free-weekday substitutes wait until every year's holidays and other
                // substitute days are in taken, since a later holiday can claim the day they would
                // roll onto.
                rolling.push_back({*day, static_cast<int>(i)});
                continue;
            }
            const bool saturday = DayOfWeek(*day) == 7;
            int32_t sub = 0;
            if (r.substitute == SubstituteRule::Monday) sub = *day + (saturday ? 2 : 1);
            if (r.substitute == SubstituteRule::SundayToMonday && !saturday) sub = *day + 1;
            if (r.substitute == SubstituteRule::FridayOrMonday) sub = *day + (saturday ? -1 : 1);
            // sub stays 0 only when sunday-monday meets a Saturday, which gets no substitute.
            if (sub == 0) continue;
            days.push_back({sub, r.name + " " + cal.substituteSuffix, static_cast<int>(i), true});
        }
    }
    // The other substitute days were not put in taken inside the loop; adding them now keeps
    // rolling substitutes off them.
    for (const HolidayDate& d : days)
        if (d.substitute) taken.insert(d.day);
    // Sorting by day, then by rule index, lets the earlier holiday claim the earlier free day.
    // Christmas on a Saturday and Boxing Day on the Sunday, both next-free-weekday: Christmas
    // rolls past Sunday to Monday, then Boxing Day finds Monday taken and gets Tuesday.
    std::sort(rolling.begin(), rolling.end(), [](const Pending& a, const Pending& b) {
        return a.day != b.day ? a.day < b.day : a.rule < b.rule;
    });
    for (const Pending& p : rolling) {
        int32_t sub = p.day + 1;
        while (IsWeekend(sub) || taken.count(sub)) ++sub;
        taken.insert(sub);
        days.push_back({sub, cal.rules[p.rule].name + " " + cal.substituteSuffix, p.rule, true});
    }
    const int32_t first = Serial(firstYear, 1, 1), last = Serial(lastYear, 12, 31);
    // Trimmed to 1 January of firstYear through 31 December of lastYear only after the rolling, so
    // substitutes pushed by neighbouring years are placed first.
    std::erase_if(days, [&](const HolidayDate& d) { return d.day < first || d.day > last; });
    std::stable_sort(days.begin(), days.end(), [](const HolidayDate& a, const HolidayDate& b) {
        return a.day != b.day ? a.day < b.day : a.rule < b.rule;
    });
    return days;
}

std::unique_ptr<SkipSet> HolidaySkipSet(const HolidayCalendar& cal, int firstYear, int lastYear) {
    auto set = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
    // Weekday bits 1 and 7 are the days IsWeekend counts as the weekend, so holidays on those days
    // need no rows below.
    set->header.SetWeekday(1, true);
    set->header.SetWeekday(7, true);

    // A holiday bit stands for a rule only when the rule gives exactly the bit's day in every
    // year of the span; its substitute days still need single dates.
    std::vector<bool> byBit(cal.rules.size(), false);
    for (size_t i = 0; i < cal.rules.size(); ++i) {
        const HolidayRule& r = cal.rules[i];
        // A rule must hold in every year of the span and have no move landing inside it; otherwise
        // its day varies and is written as single dates.
        if (r.fromYear > firstYear || r.toYear < lastYear) continue;
        bool moved = false;
        for (const auto& m : r.moves) moved = moved || (m.to.year >= firstYear && m.to.year <= lastYear);
        if (moved) continue;
        std::optional<SkipHoliday> bit;
        // Only six rule shapes map to a bit: fixed 01-01, 12-25 and 12-26, and Easter offsets -2,
        // 0 and 1. Anything else falls through to single dates.
        if (r.kind == HolidayRule::Kind::Fixed) {
            if (r.month == 1 && r.day == 1) bit = hdNewYear;
            if (r.month == 12 && r.day == 25) bit = hdChristmas;
            if (r.month == 12 && r.day == 26) bit = hdBoxingDay;
        } else if (r.kind == HolidayRule::Kind::Easter) {
            if (r.offset == -2) bit = hdGoodFriday;
            if (r.offset == 0) bit = hdEasterSunday;
            if (r.offset == 1) bit = hdEasterMonday;
        }
        if (!bit) continue;
        set->header.SetHoliday(*bit, true);
        byBit[i] = true;
    }

    // One row per weekday holiday; two holidays on one day share the row.
    std::map<int32_t, std::string> rows;
    for (const HolidayDate& d : HolidayDates(cal, firstYear, lastYear)) {
        // Weekend days are already skipped by the weekday bits, and a bit rule's own days by its
        // holiday bit. Its substitute days still get rows.
        if (IsWeekend(d.day) || (byBit[static_cast<size_t>(d.rule)] && !d.substitute)) continue;
        std::string& text = rows[d.day];
        // A name already in the row is not added again, so the same holiday found twice on one day
        // adds nothing.
        if (text.find(d.name) != std::string::npos) continue;
        text += (text.empty() ? "" : " / ") + d.name;
        // Joined names must fit the 64-character description. Instead of cutting them short, the
        // whole build fails, naming the day.
        if (text.size() > kMaxDescription) {
            const CivilDate c = DecodeDate(d.day);
            throw HolidayRuleError(fmt::format("{}: {:04}-{:02}-{:02} holds more names than a description takes: {}",
                                               cal.file, c.year, c.month, c.day, text));
        }
    }
    MemTable& t = set->single;
    for (const auto& [day, text] : rows) {
        t.Append();
        t.FieldByName("Date").SetDateTime(day);
        t.FieldByName("Description").SetString(text);
        t.Post();
    }
    t.First();
    return set;
}

}  // namespace clx
