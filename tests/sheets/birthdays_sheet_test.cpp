/*
 * Checks the birthdays sheet: zodiac signs of dates, ages counted in calendar years, the next
 * birthday and the days until it, and how the sheet's table fills its calculated Age, StarSign,
 * NextBirthday and DaysUntil fields. The fixture defines the fields on an in-memory table, points
 * the context's today at a member, and counts markModified calls. Tests move that member and call
 * table.Refresh so the calculated fields follow the new day. Grid columns, cell colours and the
 * CSV field list are checked at the end.
 */
#include "sheets/birthdays_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheets/grid_text.h"

namespace clx {
namespace {

// Whole-day serials. Adding a fraction adds a time of day, as in the 0.75 used by the sign test.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Each pair is the last day of one sign and the first day of the next. Running each pair in 1970,
// 2000 and year 1 checks that the year, leap or not, never moves a boundary.
TEST(ZodiacSign, EveryBoundary) {
    struct Case { int month, day; const char* sign; } cases[] = {
        {1, 20, "Capricorn"},  {1, 21, "Aquarius"},   {2, 19, "Aquarius"},  {2, 20, "Pisces"},
        {3, 20, "Pisces"},     {3, 21, "Aries"},      {4, 20, "Aries"},     {4, 21, "Taurus"},
        {5, 20, "Taurus"},     {5, 21, "Gemini"},     {6, 21, "Gemini"},    {6, 22, "Cancer"},
        {7, 23, "Cancer"},     {7, 24, "Leo"},        {8, 23, "Leo"},       {8, 24, "Virgo"},
        {9, 23, "Virgo"},      {9, 24, "Libra"},      {10, 23, "Libra"},    {10, 24, "Scorpio"},
        {11, 22, "Scorpio"},   {11, 23, "Sagittarius"}, {12, 22, "Sagittarius"}, {12, 23, "Capricorn"},
        {12, 31, "Capricorn"}, {1, 1, "Capricorn"},
    };
    for (const auto& c : cases) {
        for (int year : {1970, 2000, 1}) {
            EXPECT_EQ(ZodiacSign(D(year, c.month, c.day)), c.sign) << year << "-" << c.month << "-" << c.day;
        }
    }
    // 29 February exists only in leap years and must still fall in Pisces.
    EXPECT_EQ(ZodiacSign(D(1960, 2, 29)), "Pisces");
    EXPECT_EQ(ZodiacSign(D(1970, 4, 20) + 0.75), "Aries");   // the time of day plays no part
    // Sagittarius, the longest name, has exactly 11 characters, so this bound holds for every
    // sign.
    for (const char* s : kZodiacSigns) EXPECT_LE(std::string(s).size(), 11u);
}

// Serials outside the decodable range, and NaN, give an empty sign rather than an error.
TEST(ZodiacSign, UndecodableDatesHaveNone) {
    EXPECT_EQ(ZodiacSign(kMaxDateSerial + 1.0), "");
    EXPECT_EQ(ZodiacSign(kMinDateSerial - 1.0), "");
    EXPECT_EQ(ZodiacSign(std::numeric_limits<double>::quiet_NaN()), "");
}

// Ages in calendar years: a birthday is reached on its day, a 29 February birthday on 1 March
// in common years, and the fraction is of the year from the last birthday to the next.
TEST(BirthdayAge, CalendarYears) {
    // A fixed today, used by the cases whose date of death is 0, which means still alive.
    const TDateTime today = D(2021, 6, 1);
    // Each case holds whole years, days since the last birthday, and the days from that birthday
    // to the next. Tenths cuts to one decimal rather than rounding. In "60.97 is still 60", 354 of
    // the 366 days of 2020 have passed: 354 / 366 = 0.967, shown as 60.9. In "a year holding 29
    // February", the year from 10 May 2019 runs 366 days, so 365 days since gives 49.9.
    struct Case { const char* what; TDateTime dob, dod; CalendarAge age; double shown; } cases[] = {
        {"on the 26th birthday", D(2000, 12, 13), D(2026, 12, 13), {26, 0, 365}, 26.0},
        {"the day before it", D(2000, 12, 13), D(2026, 12, 12), {25, 364, 365}, 25.9},
        {"the day after a birthday", D(1970, 5, 10), D(2020, 5, 11), {50, 1, 365}, 50.0},
        {"died on the birthday", D(1970, 5, 10), D(2020, 5, 10), {50, 0, 365}, 50.0},
        {"a year holding 29 February", D(1970, 5, 10), D(2020, 5, 9), {49, 365, 366}, 49.9},
        {"to today", D(1970, 5, 10), 0, {51, 22, 365}, 51.0},
        {"60.97 is still 60", D(1960, 1, 1), D(2020, 12, 20), {60, 354, 366}, 60.9},
        {"born on the day", D(2021, 6, 1), 0, {0, 0, 365}, 0.0},
        {"died on the day of birth", D(2000, 1, 1), D(2000, 1, 1), {0, 0, 366}, 0.0},
        {"leap day, 28 February of a common year", D(1960, 2, 29), D(2021, 2, 28), {60, 365, 366}, 60.9},
        {"leap day, 1 March of a common year", D(1960, 2, 29), D(2021, 3, 1), {61, 0, 365}, 61.0},
        {"leap day, on a leap day", D(1960, 2, 29), D(2024, 2, 29), {64, 0, 366}, 64.0},
        {"leap day, 1 March of a leap year", D(1960, 2, 29), D(2020, 3, 1), {60, 1, 366}, 60.0},
        {"leap day, first year", D(2000, 2, 29), D(2001, 2, 28), {0, 365, 366}, 0.9},
        {"the calendar's last year", D(9000, 1, 1), D(9999, 12, 31), {999, 364, 365}, 999.9},
    };
    for (const auto& c : cases) {
        const auto age = BirthdayCalendarAge(c.dob, c.dod, today);
        ASSERT_TRUE(age) << c.what;
        EXPECT_EQ(*age, c.age) << c.what << ": " << age->years << " " << age->daysSince << "/" << age->yearDays;
        EXPECT_DOUBLE_EQ(age->Tenths(), c.shown) << c.what;
        // The floor of the shown value equals the whole years, so cutting never shows a birthday
        // before its day.
        EXPECT_EQ(std::floor(age->Tenths()), age->years) << c.what;
        // BirthdayAge gives the same age as one double: years plus daysSince / yearDays.
        EXPECT_NEAR(*BirthdayAge(c.dob, c.dod, today), c.age.years + double(c.age.daysSince) / c.age.yearDays, 1e-12);
    }
    // There is no age without a date of birth, before birth (today earlier than the birth), or
    // when death comes before birth.
    EXPECT_FALSE(BirthdayAge(0, D(2020, 1, 1), today));
    EXPECT_FALSE(BirthdayAge(D(2022, 1, 1), 0, today));           // not born yet
    EXPECT_FALSE(BirthdayAge(D(2000, 1, 1), D(1999, 1, 1), today));
    EXPECT_FALSE(BirthdayCalendarAge(D(2000, 1, 1), D(1999, 12, 31), today));
}

// A birthday today is 0 days away, not a year. For 29 February birthdays, 1 March is used in
// common years. For example, from 1 January 2024 to 29 February 2024 is 31 + 28 = 59 days.
TEST(BirthdayAge, NextBirthdayOfTheLiving) {
    struct Case { const char* what; TDateTime dob, dod, today; TDateTime next; int days; } cases[] = {
        {"today", D(1980, 6, 1), 0, D(2021, 6, 1), D(2021, 6, 1), 0},
        {"tomorrow", D(1980, 6, 2), 0, D(2021, 6, 1), D(2021, 6, 2), 1},
        {"yesterday", D(1980, 5, 31), 0, D(2021, 6, 1), D(2022, 5, 31), 364},
        {"over new year", D(1980, 1, 1), 0, D(2021, 12, 31), D(2022, 1, 1), 1},
        {"leap day in a common year", D(1960, 2, 29), 0, D(2021, 2, 28), D(2021, 3, 1), 1},
        {"leap day in a leap year", D(1960, 2, 29), 0, D(2024, 1, 1), D(2024, 2, 29), 59},
        {"leap day, just past", D(1960, 2, 29), 0, D(2023, 3, 2), D(2024, 2, 29), 364},
        {"born today", D(2021, 6, 1), 0, D(2021, 6, 1), D(2021, 6, 1), 0},
    };
    for (const auto& c : cases) {
        const auto next = BirthdayNext(c.dob, c.dod, c.today);
        ASSERT_TRUE(next) << c.what;
        EXPECT_EQ(next->date, c.next) << c.what;
        EXPECT_EQ(next->daysUntil, c.days) << c.what;
    }
    // There is no next birthday after death, without a date of birth, or before birth.
    EXPECT_FALSE(BirthdayNext(D(1980, 6, 1), D(2020, 1, 1), D(2021, 6, 1)));   // died
    EXPECT_FALSE(BirthdayNext(0, 0, D(2021, 6, 1)));
    EXPECT_FALSE(BirthdayNext(D(2022, 1, 1), 0, D(2021, 6, 1)));              // not born yet
}

class BirthdaysTest : public ::testing::Test {
protected:
    // today and markModified are lambdas over fixture members. A test changes today and calls
    // Refresh, and the calculated fields then see the new day.
    BirthdaysTest() {
        DefineBirthdayFields(table);
        ctx.dateEntryFormat = "dd/mm/yyyy";
        ctx.today = [this] { return today; };
        ctx.markModified = [this] { ++modified; };
    }
    // A date of 0 is skipped, so the field stays null and means no date.
    void Add(const char* name, TDateTime dob, TDateTime dod = 0) {
        table.Append();
        F("Name").SetString(name);
        if (dob) F("DOB").SetDateTime(dob);
        if (dod) F("DOD").SetDateTime(dod);
        table.Post();
    }
    Field F(const char* name) { return table.FieldByName(name); }

    TDateTime today = D(2021, 6, 1);
    MemTable table{"taSta"};
    SheetContext ctx;
    int modified = 0;
    // Declared after table and ctx, so both exist before the sheet that is built from them.
    BirthdaysSheet sheet{table, ctx};
};

// TOB and TOD start at 0 (midnight) rather than null, while the stored text and date fields and
// the calculated ones start null.
TEST_F(BirthdaysTest, NewRowHasMidnightTimesAndNothingElse) {
    table.Append();
    EXPECT_EQ(F("TOB").AsDateTime(), 0);
    EXPECT_FALSE(F("TOB").IsNull());
    EXPECT_FALSE(F("TOD").IsNull());
    for (const char* f : {"Name", "DOB", "DOD", "Age", "StarSign", "Memo"}) EXPECT_TRUE(F(f).IsNull()) << f;
}

TEST_F(BirthdaysTest, AgeAndSignOfARow) {
    // 10 May 1970 to 11 May 2020 is 50 years and 1 day of 365, cut to 50.0. 10 May falls in
    // Taurus.
    Add("Ann", D(1970, 5, 10), D(2020, 5, 11));
    EXPECT_DOUBLE_EQ(F("Age").AsFloat(), 50.0);
    EXPECT_EQ(F("StarSign").AsString(), "Taurus");
    EXPECT_GT(modified, 0);
}

TEST_F(BirthdaysTest, WithoutADateOfBirthThereIsNoAgeNorSign) {
    Add("Nobody", 0, D(2020, 1, 1));
    EXPECT_TRUE(F("Age").IsNull());
    EXPECT_TRUE(F("StarSign").IsNull());
}

// From 1 June 2021, the next 10 May is 2022-05-10, which is 30 + 31 + 31 + 30 + 31 + 30 + 31 + 31
// + 28 + 31 + 30 + 9 = 343 days away.
TEST_F(BirthdaysTest, AgeGrowsWithTodayUntilADateOfDeath) {
    Add("Bob", D(1970, 5, 10));
    EXPECT_DOUBLE_EQ(F("Age").AsFloat(), 51.0);
    EXPECT_EQ(F("NextBirthday").AsDateTime(), D(2022, 5, 10));
    EXPECT_EQ(F("DaysUntil").AsInteger(), 343);
    // One day past the 52nd birthday, so the next one is a full 364 days away.
    today = D(2022, 5, 11);
    table.Refresh();
    EXPECT_DOUBLE_EQ(F("Age").AsFloat(), 52.0);

    EXPECT_EQ(F("DaysUntil").AsInteger(), 364);

    // The text is read with the context's dd/mm/yyyy entry format. The row stays in editing until
    // Post, after which the age is frozen at death.
    ASSERT_TRUE(sheet.EnterDod("11/05/2020"));
    table.Post();
    EXPECT_DOUBLE_EQ(F("Age").AsFloat(), 50.0);
    EXPECT_TRUE(F("NextBirthday").IsNull());   // no birthdays after death
    EXPECT_TRUE(F("DaysUntil").IsNull());

    // Clearing the date of death leaves the row in Edit. After Post, the age counts to today
    // again.
    sheet.SetDodBlank();
    EXPECT_EQ(table.State(), TableState::Edit);
    EXPECT_TRUE(F("DOD").IsNull());
    table.Post();
    EXPECT_DOUBLE_EQ(F("Age").AsFloat(), 52.0);
}

// Eve is 60 years and 364 of 365 days old, that is 60.997. The grid's "###.#" format would round
// that to 61 a day early, so the calculated value must already be cut to 60.9. The next day she is
// exactly 61 and DaysUntil is 0.
TEST_F(BirthdaysTest, TheGridNeverShowsABirthdayNotYetReached) {
    // 60.997 years by the calendar: one decimal would round it to 61 the day before.
    today = D(2021, 12, 20);
    Add("Eve", D(1960, 12, 21));
    SheetColumn age;
    for (const SheetColumn& c : BirthdayColumns(ctx))
        if (c.field == "Age") age = c;
    GridColumn column;
    column.displayFormat = age.displayFormat;
    EXPECT_EQ(GridCellText(column, FieldType::Float, F("Age").AsValue(), ctx.locale), "60.9");
    today = D(2021, 12, 21);
    table.Refresh();
    EXPECT_EQ(GridCellText(column, FieldType::Float, F("Age").AsValue(), ctx.locale), "61");
    EXPECT_EQ(F("DaysUntil").AsInteger(), 0);
}

// Serial 1 is 31/12/1899, so 30/12/1899 and 29/12/1899 give 0 and -1. Those, impossible days and
// non-dates are refused, and the old DOD stays. A blank text clears the field, and 31/12/1899 is
// the earliest date accepted.
TEST_F(BirthdaysTest, InvalidDatesOfDeathAreRefusedSilently) {
    Add("Cy", D(1950, 1, 1), D(2000, 1, 1));
    for (const char* text : {"31/02/2000", "not a date", "30/12/1899", "29/12/1899"}) {
        EXPECT_FALSE(sheet.EnterDod(text)) << text;
        EXPECT_EQ(F("DOD").AsDateTime(), D(2000, 1, 1)) << text;
    }
    EXPECT_FALSE(sheet.EnterDod(-5.0));
    EXPECT_FALSE(sheet.EnterDod(0.0));
    EXPECT_TRUE(sheet.EnterDod("  "));   // an empty entry clears it
    EXPECT_TRUE(F("DOD").IsNull());
    EXPECT_TRUE(sheet.EnterDod("31/12/1899"));
    EXPECT_EQ(F("DOD").AsDateTime(), 1);
}

// Post throws with kDeathBeforeBirthText and leaves the row in Insert, so the user can correct it.
// Death on the day of birth is allowed.
TEST_F(BirthdaysTest, DeathBeforeBirthIsRefused) {
    table.Append();
    F("DOB").SetDateTime(D(2000, 1, 1));
    F("DOD").SetDateTime(D(1999, 12, 31));
    try {
        table.Post();
        ADD_FAILURE() << "posted";
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), kDeathBeforeBirthText);
    }
    EXPECT_EQ(table.State(), TableState::Insert);
    F("DOD").SetDateTime(D(2000, 1, 1));   // died on the day of birth
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
}

// With no row, SetDodBlank starts no edit and EnterDod refuses.
TEST_F(BirthdaysTest, SetDodBlankOnAnEmptyTableDoesNothing) {
    sheet.SetDodBlank();
    EXPECT_EQ(table.State(), TableState::Browse);
    EXPECT_FALSE(sheet.EnterDod("01/01/2000"));
}

// Rows sort by ascending DOB with a missing DOB first, so First then Next lands on Early. The
// posted row stays current even after it moves to the end.
TEST_F(BirthdaysTest, RowsAreListedByDateOfBirth) {
    Add("Middle", D(1970, 1, 1));
    Add("Late", D(1990, 1, 1));
    Add("None", 0);
    Add("Early", D(1950, 1, 1));
    EXPECT_EQ(F("Name").AsString(), "Early");   // the posted row stays current
    table.First();
    table.Next();
    table.Edit();
    F("DOB").SetDateTime(D(2000, 1, 1));   // Early becomes the latest
    table.Post();
    EXPECT_EQ(F("Name").AsString(), "Early");
    std::vector<std::string> names;
    for (int i = 1; i <= table.RecordCount(); ++i) {
        table.SetRecNo(i);
        names.push_back(F("Name").AsString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"None", "Middle", "Late", "Early"}));
}

// Of the columns, TOB is defined but not visible. The Age, StarSign and DaysUntil columns get
// ButtonFace on Black whatever the two flags are. Name depends on both flags: Navy on Yellow, Navy
// on White, or Window on Black. The CSV list leaves out DOD and the time fields.
TEST(BirthdayGrid, ColumnsAndColours) {
    SheetContext ctx;
    const auto cols = BirthdayColumns(ctx);
    std::vector<std::string> visible;
    for (const auto& c : cols)
        if (c.visible) visible.push_back(c.field + ":" + c.title);
    EXPECT_EQ(visible, (std::vector<std::string>{"Name:Name", "DOB:Date of Birth", "DOD:DOD", "Age:Age",
                                                 "StarSign:Zodiac Sign", "NextBirthday:Next~Birthday",
                                                 "DaysUntil:Days~Until"}));
    EXPECT_EQ(cols[3].displayFormat, "###.#");
    EXPECT_EQ(cols[7].field, "TOB");
    EXPECT_EQ(cols[7].title, "Time~hh:mm");
    EXPECT_EQ(cols[7].editMask, "!90:00;1;_");

    const CellColours result{SheetColour::ButtonFace, SheetColour::Black};
    EXPECT_EQ(BirthdayCellColours("Age", true, true), result);
    EXPECT_EQ(BirthdayCellColours("StarSign", false, true), result);
    EXPECT_EQ(BirthdayCellColours("Name", true, true), (CellColours{SheetColour::Navy, SheetColour::Yellow}));
    EXPECT_EQ(BirthdayCellColours("Name", false, true), (CellColours{SheetColour::Navy, SheetColour::White}));
    EXPECT_EQ(BirthdayCellColours("Name", true, false), (CellColours{SheetColour::Window, SheetColour::Black}));
    EXPECT_EQ(BirthdayCellColours("DaysUntil", true, true), result);
    EXPECT_EQ(BirthdaysCsvFields(), "Name;DOB;Age;StarSign;NextBirthday;DaysUntil");

    // The calculated columns are never stored.
    MemTable t;
    DefineBirthdayFields(t);
    for (const char* f : {"Age", "StarSign", "NextBirthday", "DaysUntil"})
        EXPECT_EQ(t.Fields()[static_cast<size_t>(t.FieldIndex(f))].kind, FieldKind::Calculated) << f;
}

}  // namespace
}  // namespace clx
