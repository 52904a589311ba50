/*
 * Tests the holiday rule parser and the dates its rules produce. Dates puts the required source
 * and checked lines (kHead) before each rule text, expands the parsed calendar over a span of
 * years, and groups names by ISO date, so each case compares whole maps. Error cases check that a
 * parse failure throws HolidayRuleError whose message begins with the file, the line and the
 * reason. The last test turns a calendar into a SkipSet and checks which holidays become header
 * bits and which become dated rows.
 */
#include "engine/holidayrules.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/skipset.h"

namespace clx {
namespace {

const std::string kHead = "source test\nchecked 2025-01-01\n";

std::string Iso(int32_t day) {
    const CivilDate c = DecodeDate(day);
    char buf[16];
    // Zero-padded ISO text makes the map keys sort by date.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

// Date -> names ("A; B" when two share a day) of the years given.
std::map<std::string, std::string> Dates(const std::string& rules, int first, int last) {
    std::map<std::string, std::string> out;
    // Names falling on one day are joined in the order HolidayDates returns them; the span of
    // years includes both ends.
    for (const HolidayDate& d : HolidayDates(ParseHolidayRules(kHead + rules, "t.txt"), first, last)) {
        std::string& s = out[Iso(d.day)];
        s += (s.empty() ? "" : "; ") + d.name;
    }
    return out;
}

TEST(HolidayRules, EachRuleKindGivesItsDays) {
    struct Case {
        const char* rule;
        int year;
        std::map<std::string, std::string> expected;
    };
    // Easter 2024 fell on 31 March, so offsets -2, 1, 39 and 50 give 29 March, 1 April, 9 May and
    // 20 May. A move replaces the rule's date only in the year it names: 2021 keeps the first
    // Monday of May.
    const Case cases[] = {
        {"fixed 07-14 \"F\"", 2024, {{"2024-07-14", "F"}}},
        {"nth 1 mon may \"N\"", 2023, {{"2023-05-01", "N"}}},    // 1 May is a Monday
        {"nth 4 thu nov \"N\"", 2024, {{"2024-11-28", "N"}}},
        {"nth last mon may \"L\"", 2021, {{"2021-05-31", "L"}}},  // 31 May is a Monday
        {"nth last mon aug \"L\"", 2022, {{"2022-08-29", "L"}}},
        {"weekday mon before 05-25 \"V\"", 2020, {{"2020-05-18", "V"}}},  // 25 May is a Monday: strictly before
        {"weekday mon before 05-25 \"V\"", 2021, {{"2021-05-24", "V"}}},
        {"weekday fri after 01-01 \"A\"", 2021, {{"2021-01-08", "A"}}},   // 1 January is a Friday: strictly after
        {"easter -2 \"GF\"\neaster 1 \"EM\"\neaster 39 \"AS\"\neaster 50 \"WM\"", 2024,
         {{"2024-03-29", "GF"}, {"2024-04-01", "EM"}, {"2024-05-09", "AS"}, {"2024-05-20", "WM"}}},
        {"once 2023-05-08 \"C\"", 2023, {{"2023-05-08", "C"}}},
        {"once 2023-05-08 \"C\"", 2024, {}},
        {"nth 1 mon may \"M\"\nmove \"M\" 2020-05-08", 2020, {{"2020-05-08", "M"}}},
        {"nth 1 mon may \"M\"\nmove \"M\" 2020-05-08", 2021, {{"2021-05-03", "M"}}},
        // Year limits hold at both ends.
        {"fixed 06-19 \"J\" from 2021", 2020, {}},
        {"fixed 06-19 \"J\" from 2021", 2021, {{"2021-06-19", "J"}}},
        {"fixed 02-06 \"W\" to 2013", 2013, {{"2013-02-06", "W"}}},
        {"fixed 02-06 \"W\" to 2013", 2014, {}},
        // Two holidays on one day are both listed.
        {"fixed 04-25 \"Anzac\"\neaster 1 \"EM\"", 2011, {{"2011-04-25", "Anzac; EM"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Dates(c.rule, c.year, c.year), c.expected) << c.rule << " in " << c.year;
}

TEST(HolidayRules, SubstituteDaysForWeekendHolidays) {
    struct Case {
        const char* rules;
        int year;
        std::map<std::string, std::string> expected;
    };
    // monday moves Saturday and Sunday holidays to the next Monday, and sunday-monday moves only
    // Sunday ones. friday-monday moves Saturday back to Friday and Sunday on to Monday. The
    // holiday itself stays listed and its substitute takes the suffix. The 2021 span holds 31
    // December, the Friday before Saturday 1 January 2022, while 1 January 2021, a Friday, takes
    // no substitute.
    const Case cases[] = {
        // 4 July 2026 is a Saturday, 4 July 2027 a Sunday.
        {"fixed 07-04 \"I\" substitute monday", 2026, {{"2026-07-04", "I"}, {"2026-07-06", "I (substitute day)"}}},
        {"fixed 07-04 \"I\" substitute monday", 2027, {{"2027-07-04", "I"}, {"2027-07-05", "I (substitute day)"}}},
        {"fixed 07-04 \"I\" substitute sunday-monday", 2026, {{"2026-07-04", "I"}}},
        {"fixed 07-04 \"I\" substitute sunday-monday", 2027, {{"2027-07-04", "I"}, {"2027-07-05", "I (substitute day)"}}},
        {"fixed 07-04 \"I\" substitute friday-monday", 2026, {{"2026-07-03", "I (substitute day)"}, {"2026-07-04", "I"}}},
        {"fixed 07-04 \"I\" substitute friday-monday", 2025, {{"2025-07-04", "I"}}},   // a Friday: stays
        // A Saturday New Year's Day is kept on the last day of the year before.
        {"fixed 01-01 \"NY\" substitute friday-monday", 2021, {{"2021-01-01", "NY"}, {"2021-12-31", "NY (substitute day)"}}},
        // Christmas Saturday and Boxing Day Sunday (2021): Monday and Tuesday. Christmas Sunday
        // (2022): Boxing Day keeps Monday, Christmas takes Tuesday.
        {"fixed 12-25 \"C\" substitute next-free-weekday\nfixed 12-26 \"B\" substitute next-free-weekday", 2021,
         {{"2021-12-25", "C"}, {"2021-12-26", "B"}, {"2021-12-27", "C (substitute day)"},
          {"2021-12-28", "B (substitute day)"}}},
        {"fixed 12-25 \"C\" substitute next-free-weekday\nfixed 12-26 \"B\" substitute next-free-weekday", 2022,
         {{"2022-12-25", "C"}, {"2022-12-26", "B"}, {"2022-12-27", "C (substitute day)"}}},
        // A moved day takes no substitute; the suffix can be set.
        {"substitute-suffix \"(observed)\"\nfixed 07-04 \"I\" substitute monday\nmove \"I\" 2026-07-03", 2026,
         {{"2026-07-03", "I"}}},
        {"substitute-suffix \"(observed)\"\nfixed 07-04 \"I\" substitute monday", 2027,
         {{"2027-07-04", "I"}, {"2027-07-05", "I (observed)"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Dates(c.rules, c.year, c.year), c.expected) << c.rules << " in " << c.year;
}

TEST(HolidayRules, BadRulesNameFileLineAndReason) {
    // Line numbers count the two header lines: in the third case the blank line is 3, the note is
    // 4 and the once rule is 5. Header errors carry only the file name. A move needs a rule above
    // it that yields the name in that year, which a rule ending in 2019 does not.
    const std::pair<std::string, std::string> cases[] = {
        {kHead + "fixed 02-30 \"X\"", "t.txt:3: 02-30 is not a day of the year"},
        {kHead + "fixed 02-29 \"X\"", "t.txt:3: 02-29 is not a day of every year"},
        {kHead + "\n# note\nonce 2023-02-29 \"X\"", "t.txt:5: 2023-02-29 is not a date of the calendar"},
        {kHead + "holiday 01-01 \"X\"", "t.txt:3: \"holiday\" is not a rule"},
        {kHead + "nth 5 mon may \"X\"", "t.txt:3: count \"5\" is not a whole number from 1 to 4"},
        {kHead + "nth 1 mon mai \"X\"", "t.txt:3: \"mai\" is not a month"},
        {kHead + "weekday monday before 05-25 \"X\"", "t.txt:3: \"monday\" is not a weekday"},
        {kHead + "fixed 01-01 \"X\" substitute tuesday", "t.txt:3: \"tuesday\" is not a substitute rule"},
        {kHead + "easter 1 \"X\" substitute monday", "t.txt:3: only a fixed date takes a substitute rule"},
        {kHead + "fixed 01-01 \"X\" from 2010 to 2000", "t.txt:3: from 2010 is after to 2000"},
        {kHead + "fixed 01-01 \"X\" every 2", "t.txt:3: \"every\" is not an option"},
        {kHead + "fixed 01-01 X", "t.txt:3: the holiday's name in double quotes is expected here"},
        {kHead + "fixed 01-01 \"X", "t.txt:3: a name in quotes has no closing quote"},
        {kHead + "move \"Y\" 2020-05-08", "t.txt:3: no rule above names \"Y\" in 2020"},
        {kHead + "fixed 01-01 \"Y\" to 2019\nmove \"Y\" 2020-01-02", "t.txt:4: no rule above names \"Y\" in 2020"},
        {"checked 2025-01-01\nfixed 01-01 \"X\"", "t.txt: a \"source\" line"},
        {"source s\nfixed 01-01 \"X\"", "t.txt: a \"checked YYYY-MM-DD\" line is missing"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseHolidayRules(text, "t.txt");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const HolidayRuleError& e) {
            // rfind at position 0 is a prefix test, so a message may carry more text after what is
            // listed.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

TEST(HolidayRules, SkipSetUsesBitsOnlyWhereTheyFitEveryYear) {
    // Going by the expected results, NY, GF and B, which fall every year of the span, end as
    // holiday bits. EM, which starts in 2001, C, which is moved in 2001, and A and O become dated
    // rows.
    const HolidayCalendar cal = ParseHolidayRules(kHead +
                                                      "fixed 01-01 \"NY\" substitute monday\n"
                                                      "easter -2 \"GF\"\n"
                                                      "easter 1 \"EM\" from 2001\n"       // not every year: dates
                                                      "fixed 12-25 \"C\"\n"
                                                      "move \"C\" 2001-12-24\n"           // moved once: dates
                                                      "fixed 12-26 \"B\"\n"
                                                      "fixed 04-25 \"A\"\n"
                                                      "once 2001-04-16 \"O\"\n",          // Easter Monday 2001
                                                  "t.txt");
    auto set = HolidaySkipSet(cal, 2000, 2001);
    EXPECT_EQ(set->header.WeekdayBits(), 0x82);   // Saturday and Sunday
    EXPECT_TRUE(set->header.SkipsHoliday(hdNewYear));
    EXPECT_TRUE(set->header.SkipsHoliday(hdGoodFriday));
    EXPECT_TRUE(set->header.SkipsHoliday(hdBoxingDay));
    EXPECT_FALSE(set->header.SkipsHoliday(hdEasterMonday));
    EXPECT_FALSE(set->header.SkipsHoliday(hdChristmas));

    std::map<std::string, std::string> rows;
    MemTable& t = set->single;
    // Each single row's date, reduced to whole days, keys its description.
    for (t.First(); !t.Eof(); t.Next())
        rows[Iso(WholeDays(t.FieldByName("Date").AsDateTime()))] = t.FieldByName("Description").AsString();
    // 1 January 2000 is a Saturday: its substitute is a row, the day itself is not.
    const std::map<std::string, std::string> expected = {
        {"2000-01-03", "NY (substitute day)"},
        {"2000-04-25", "A"},
        {"2000-12-25", "C"},
        {"2001-04-16", "EM / O"},                  // two names share the row
        {"2001-04-25", "A"},
        {"2001-12-24", "C"},
    };
    EXPECT_EQ(rows, expected);
    // No recurring rows are made; everything not covered by a bit is a dated row.
    EXPECT_EQ(set->recurring.RecordCount(), 0);

    // 3 January 2000 is skipped through its substitute row.
    EXPECT_TRUE(IsSkipDate(set.get(), WholeDays(EncodeDate(2000, 1, 3))));
    // Easter 2001 was 15 April, so 13 April is Good Friday; it is skipped even though no row names
    // it.
    EXPECT_TRUE(IsSkipDate(set.get(), WholeDays(EncodeDate(2001, 4, 13))));   // Good Friday by the bit
    // 25 December 2001 is a Tuesday, so neither the weekend bits nor the cleared Christmas bit
    // skip it, and its row is on the 24th.
    EXPECT_FALSE(IsSkipDate(set.get(), WholeDays(EncodeDate(2001, 12, 25))));  // moved away
}

}  // namespace
}  // namespace clx
