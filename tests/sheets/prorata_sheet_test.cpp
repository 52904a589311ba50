/*
 * Tests the pro-rata sheet, which splits a bill's amount across parties in proportion to the days
 * each spends inside the billed period, multiplied by each party's weight. Each fixture builds a
 * taPro table with the sheet's fields, points a SheetContext at a DocumentHeader, counts
 * modification callbacks and starts from a bill of 1000 over 2004. Tests add parties as posted
 * rows, run ProRataShares or a page change, then read back Share, ShareFrac, Days, Rem and the
 * Calculation text, whose lines of working are separated by CRLF. Rounding leftovers go to a
 * remainder row flagged Rem, which sorts after the parties.
 */
#include "sheets/prorata_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "engine/interval.h"
#include "engine/skipset.h"
#include "sheets/money.h"

namespace clx {
namespace {

// Builds a date from year, month and day so expected values read as calendar dates.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class ProRataTest : public ::testing::Test {
protected:
    // ctx.header is set before Bill because the sheet's settings are read back from the header, as
    // the damaged-amount test shows; every test starts from 1000 over the leap year 2004 unless it
    // calls Bill again.
    ProRataTest() {
        DefineProRataFields(table);
        ctx.header = &header;
        // A counter rather than a flag lets a test reset it to zero and then check whether a later
        // step marked the document changed.
        ctx.markModified = [this] { ++modified; };
        Bill(1000, D(2004, 1, 1), D(2004, 12, 31));
    }

    // The amount, period and the first and last flags go straight into the settings; the tests
    // here keep both flags true.
    void Bill(double amount, TDateTime from, TDateTime to, bool first = true, bool last = true) {
        sheet.SetSettings({amount, from, to, first, last});
    }
    // A date of 0 clears the field, leaving it null, so a party can have no start or no end; the
    // row is posted at once so the sheet sees it as stored.
    void Party(const std::string& name, TDateTime from, TDateTime to, int weight = 1) {
        table.Append();
        F("Name").SetString(name);
        if (from) F("DFrom").SetDateTime(from); else F("DFrom").Clear();
        if (to) F("DTo").SetDateTime(to); else F("DTo").Clear();
        F("Weight").SetInteger(weight);
        table.Post();
    }

    struct Row {
        std::string name;
        double share, frac;
        int64_t days;
        bool rem;
        std::string calculation;
    };
    // Reads every row from the first and puts the cursor back on the first row, so tests that move
    // the cursor afterwards start from a known place.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (table.First(); !table.Eof(); table.Next())
            out.push_back({F("Name").AsString(), F("Share").AsFloat(), F("ShareFrac").AsFloat(),
                           F("Days").AsInteger(), F("Rem").AsBoolean(), F("Calculation").AsString()});
        table.First();
        return out;
    }
    Field F(const char* name) { return table.FieldByName(name); }

    MemTable table{"taPro"};
    DocumentHeader header;
    SheetContext ctx;
    int modified = 0;
    // The sheet is declared after the table, header and context it is built on, so they exist
    // before it and outlive it.
    ProRataSheet sheet{table, ctx};
};

// Worked numbers: 1 January to 30 June 2004 is 31+29+31+30+31+30 = 182 days, leaving 184 of 366;
// 1000 × 182 / 366 = 497.27 and 182 / 366 = 49.73 %, and since 497.27 + 502.73 = 1000 and 49.73 +
// 50.27 = 100 nothing is left for a remainder row.
TEST_F(ProRataTest, TwoHalvesOfALeapYear) {
    Party("A", D(2004, 1, 1), D(2004, 6, 30));
    Party("B", D(2004, 7, 1), D(2004, 12, 31));
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);   // no remainder row is needed
    EXPECT_EQ(rows[0].days, 182);
    EXPECT_EQ(rows[1].days, 184);
    EXPECT_EQ(rows[0].share, 497.27);
    EXPECT_EQ(rows[1].share, 502.73);
    EXPECT_EQ(rows[0].frac, 49.73);
    EXPECT_EQ(rows[1].frac, 50.27);
    EXPECT_EQ(rows[0].calculation,
              "$497.27 = $1,000.00 (total) \xC3\x97 49.73% (share percentage), where:\r\n"
              "49.73% (share percentage) = 182 (days) \xC3\xB7 366 (Total days), where:\r\n"
              "366 (Total days) = 182 (days - A) + 184 (days - B)");
    table.First();
    // With weight 1 the weighted days equal the plain day count.
    EXPECT_EQ(F("WeightedDays").AsFloat(), 182);
    EXPECT_GT(modified, 0);
    // Working out a row's figures to show it is no change; removing a party is.
    modified = 0;
    // After Refresh the derived WeightedDays is read on every row, so any marking done while
    // working it out would show in the counter.
    table.Refresh();
    for (table.First(); !table.Eof(); table.Next()) (void)F("WeightedDays").AsFloat();
    EXPECT_EQ(modified, 0);
    table.First();
    table.Delete();
    EXPECT_GT(modified, 0);
}

// 100 × 10 / 30 = 33.333 rounds to 33.33 for each party, so shares and percentages both sum to
// 99.99 and the remainder row takes 0.01 of each.
TEST_F(ProRataTest, ThreeEqualPartiesLeaveAFraction) {
    Bill(100, D(2004, 1, 1), D(2004, 1, 30));
    Party("A", D(2004, 1, 1), D(2004, 1, 10));
    Party("B", D(2004, 1, 11), D(2004, 1, 20));
    Party("C", D(2004, 1, 21), D(2004, 1, 30));
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].share, 33.33);
        EXPECT_EQ(rows[i].frac, 33.33);
    }
    EXPECT_EQ(rows[3].name, kRemainderRowName);
    EXPECT_TRUE(rows[3].rem);
    EXPECT_EQ(rows[3].share, 0.01);
    EXPECT_EQ(rows[3].frac, 0.01);
    EXPECT_EQ(rows[3].calculation,
              "$0.01 = $100.00 (total) - $99.99 (sum of the shares), left over by rounding\r\n"
              "0.01% (share percentage) = 100% - 99.99% (sum of the share percentages)");
    // The remainder row is appended like any other row, so it carries the new-row defaults: the
    // period start and weight 1.
    table.Last();
    EXPECT_EQ(F("DFrom").AsDateTime(), D(2004, 1, 1));   // the new-row defaults
    EXPECT_EQ(F("Weight").AsInteger(), 1);
    EXPECT_EQ(MoneyText(rows[3].share, ctx.locale), "$0.01");
}

TEST_F(ProRataTest, RemainderRowsNeverCountAndGoOnProInfo) {
    Bill(100, D(2004, 1, 1), D(2004, 1, 30));
    Party("A", D(2004, 1, 1), D(2004, 1, 10));
    Party("B", D(2004, 1, 11), D(2004, 1, 20));
    Party("C", D(2004, 1, 21), D(2004, 1, 30));
    // Showing the result page twice must not count the first run's remainder row as a party: the
    // working still totals 30 days over three parties and there is one remainder row; going to the
    // info page then removes it.
    sheet.nbProPageChanged(ppResult);
    sheet.nbProPageChanged(ppResult);
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].share, 33.33);
    EXPECT_NE(rows[0].calculation.find("30 (Total days) = 10 (days - A) + 10 (days - B) + 10 (days - C)"),
              std::string::npos);
    sheet.nbProPageChanged(ppInfo);
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& r : rows) EXPECT_FALSE(r.rem);
}

// Each party is clipped to the billed period: Early keeps 1 January to 31 March (31+29+31 = 91
// days), Late keeps 1 October to 31 December (31+30+31 = 92 days) and Before keeps nothing, so
// gets no share; Reversed, whose end precedes its start, is expected to count 31 days ending on 31
// December.
TEST_F(ProRataTest, PartiesAreCountedOnlyInsideThePeriod) {
    Party("Early", D(2003, 7, 1), D(2004, 3, 31));    // reaches back before the period
    Party("Late", D(2004, 10, 1), D(2005, 6, 30));    // and beyond its end
    Party("Before", D(2003, 1, 1), D(2003, 12, 31));  // holds nothing inside it
    Party("Reversed", D(2005, 6, 30), D(2004, 12, 1));
    sheet.ProRataShares();
    table.First();
    EXPECT_EQ(F("Days").AsInteger(), 91);
    EXPECT_EQ(F("ActDFrom").AsDateTime(), D(2004, 1, 1));
    EXPECT_EQ(F("ActDTo").AsDateTime(), D(2004, 3, 31));
    table.Next();
    EXPECT_EQ(F("Days").AsInteger(), 92);
    EXPECT_EQ(F("ActDFrom").AsDateTime(), D(2004, 10, 1));
    EXPECT_EQ(F("ActDTo").AsDateTime(), D(2004, 12, 31));
    table.Next();
    EXPECT_EQ(F("Days").AsInteger(), 0);
    EXPECT_EQ(F("Share").AsFloat(), 0);
    table.Next();
    EXPECT_EQ(F("Days").AsInteger(), 31);
    EXPECT_EQ(F("ActDTo").AsDateTime(), D(2004, 12, 31));
}

// Doubling every weight leaves the shares unchanged (364 / 732 = 182 / 366), but since the weights
// are not 1 the working uses the weighted wording.
TEST_F(ProRataTest, EqualWeightsOtherThanOneUseTheWeightedTexts) {
    Party("A", D(2004, 1, 1), D(2004, 6, 30), 2);
    Party("B", D(2004, 7, 1), D(2004, 12, 31), 2);
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].share, 497.27);
    EXPECT_EQ(rows[1].calculation,
              "$502.73 = $1,000.00 (total) \xC3\x97 50.27% (share percentage), where:\r\n"
              "50.27% (share percentage) = 368 (184 days \xC3\x97 2) \xC3\xB7 732 (Total weighted days), where:\r\n"
              "732 (Total weighted days) = (182 days \xC3\x97 2 (weighting - A)) + (184 days \xC3\x97 2 (weighting - B))");
}

TEST_F(ProRataTest, WeightsShiftTheShares) {
    // Two one-day parties with weights 1 and 2 make 3 weighted days: 90 × 1/3 = 30 and 90 × 2/3 =
    // 60, with percentages 33.33 and 66.67 that add to 100.
    Bill(90, D(2004, 1, 1), D(2004, 1, 2));
    Party("One", D(2004, 1, 1), D(2004, 1, 1), 1);
    Party("Two", D(2004, 1, 2), D(2004, 1, 2), 2);
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);   // 30 + 60 and 33.33 + 66.67 leave nothing over
    EXPECT_EQ(rows[0].share, 30);
    EXPECT_EQ(rows[1].share, 60);
    EXPECT_EQ(rows[0].frac, 33.33);
    EXPECT_EQ(rows[1].frac, 66.67);
    EXPECT_NE(rows[0].calculation.find("= 1 (1 day \xC3\x97 1) \xC3\xB7 3 (Total weighted days)"), std::string::npos);
    EXPECT_NE(rows[1].calculation.find("= 2 (1 day \xC3\x97 2) \xC3\xB7 3 (Total weighted days)"), std::string::npos);
}

// The working divides what the share is taken of: for a weighted party its weighted days, so
// the percentage it states follows from the numbers beside it.
TEST_F(ProRataTest, CalculationDividesTheWeightedDays) {
    // Each case gives its parties as consecutive day and weight pairs; worked case: 181 × 2 = 362
    // plus 184 × 1 = 184 gives 546, and 362 / 546 = 66.3 %.
    struct Case {
        const char* what;
        double amount;
        std::vector<std::pair<int, int>> daysAndWeights;   // parties from 1 January 2004, one after another
        std::vector<std::string> lines;                    // the second line of each row, the remainder's last
    };
    // The signs are kept as the UTF-8 byte sequences the calculation text uses, with a space on
    // each side.
    const std::string div = " \xC3\xB7 ", times = " \xC3\x97 ";
    const Case cases[] = {
        {"weight 2 beside weight 1", 6000, {{181, 2}, {184, 1}},
         {"66.3% (share percentage) = 362 (181 days" + times + "2)" + div + "546 (Total weighted days), where:",
          "33.7% (share percentage) = 184 (184 days" + times + "1)" + div + "546 (Total weighted days), where:"}},
        {"unweighted days stand alone", 6000, {{181, 1}, {185, 1}},
         {"49.45% (share percentage) = 181 (days)" + div + "366 (Total days), where:",
          "50.55% (share percentage) = 185 (days)" + div + "366 (Total days), where:"}},
        {"equal weights rounding to a remainder", 100, {{10, 2}, {10, 2}, {10, 2}},
         {"33.33% (share percentage) = 20 (10 days" + times + "2)" + div + "60 (Total weighted days), where:",
          "33.33% (share percentage) = 20 (10 days" + times + "2)" + div + "60 (Total weighted days), where:",
          "33.33% (share percentage) = 20 (10 days" + times + "2)" + div + "60 (Total weighted days), where:",
          "0.01% (share percentage) = 100% - 99.99% (sum of the share percentages)"}},
        {"a weight of 0 gets nothing", 50, {{1, 0}, {3, 5}},
         {"0% (share percentage) = 0 (1 day" + times + "0)" + div + "15 (Total weighted days), where:",
          "100% (share percentage) = 15 (3 days" + times + "5)" + div + "15 (Total weighted days), where:"}},
    };
    for (const Case& c : cases) {
        // Emptying the table and setting a new bill keeps parties and remainder rows of an earlier
        // case out of the count.
        table.EmptyTable();
        Bill(c.amount, D(2004, 1, 1), D(2004, 12, 31));
        TDateTime from = D(2004, 1, 1);
        int n = 0;
        for (const auto& [days, weight] : c.daysAndWeights) {
            // A party of days days ends on from + days - 1, so the next one starts the following
            // day and the parties tile the year without overlap.
            Party("P" + std::to_string(++n), from, from + days - 1, weight);
            from += days;
        }
        sheet.ProRataShares();
        std::vector<std::string> lines;
        for (const Row& r : Rows()) {
            // The second line runs from just after the first CRLF to the second one, or to the end
            // when the working has only two lines.
            const size_t a = r.calculation.find("\r\n"), b = r.calculation.find("\r\n", a + 2);
            ASSERT_NE(a, std::string::npos) << c.what;
            lines.push_back(r.calculation.substr(a + 2, b == std::string::npos ? std::string::npos : b - a - 2));
        }
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(ProRataTest, EveryWorkingAddsUp) {
    // Whatever the weights, the stated percentage is the stated numerator over the stated total
    // (up to the rounding of the share to cents and of the percentage to hundredths).
    std::mt19937 rng(1812);
    for (int round = 0; round < 100; ++round) {
        table.EmptyTable();
        // Amounts are drawn in whole cents, from 1000.00 to 100000.00, with a fixed seed so every
        // run checks the same cases.
        Bill(std::uniform_int_distribution<int>(100000, 10000000)(rng) / 100.0, D(2004, 1, 1), D(2004, 12, 31));
        for (int p = 0, n = std::uniform_int_distribution<int>(2, 6)(rng); p < n; ++p) {
            // Ordering the two offsets gives a start no later than the end; equal draws make a
            // one-day party.
            const int a = std::uniform_int_distribution<int>(0, 365)(rng), b = std::uniform_int_distribution<int>(0, 365)(rng);
            Party("P" + std::to_string(p), D(2004, 1, 1) + std::min(a, b), D(2004, 1, 1) + std::max(a, b),
                  std::uniform_int_distribution<int>(1, 5)(rng));
        }
        sheet.ProRataShares();
        for (const Row& r : Rows()) {
            // Remainder rows are skipped: their working subtracts from 100 % instead of dividing.
            if (r.rem) continue;
            const std::string& t = r.calculation;
            // The search begins after the first CRLF so it finds the percentage line, not the
            // share line; the numerator starts 21 characters on, the length of "(share percentage)
            // = ", and the total 3 bytes after the start of the two-byte division sign and its
            // space.
            const size_t eq = t.find("(share percentage) = ", t.find("\r\n"));
            const size_t div = t.find("\xC3\xB7 ", eq);
            ASSERT_NE(eq, std::string::npos) << t;
            ASSERT_NE(div, std::string::npos) << t;
            const double numerator = std::stod(t.substr(eq + 21)), total = std::stod(t.substr(div + 3));
            ASSERT_GT(total, 0) << t;
            // The tolerance covers the percentage being rounded to hundredths, up to 0.005, plus
            // floating-point error.
            EXPECT_NEAR(numerator / total * 100, r.frac, 0.006) << t;
        }
    }
}

TEST_F(ProRataTest, ExactSharesWithPercentagesShortOfAHundred) {
    // 90 over three one-day parties is exactly 30 each, yet 33.33 × 3 = 99.99 %, so a remainder
    // row still appears with a share of 0 and 0.01 %.
    Bill(90, D(2004, 1, 1), D(2004, 1, 3));
    Party("A", D(2004, 1, 1), D(2004, 1, 1));
    Party("B", D(2004, 1, 2), D(2004, 1, 2));
    Party("C", D(2004, 1, 3), D(2004, 1, 3));
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].share, 30);
    EXPECT_EQ(rows[0].frac, 33.33);
    EXPECT_TRUE(rows[3].rem);
    EXPECT_EQ(rows[3].share, 0);
    EXPECT_EQ(rows[3].frac, 0.01);
}

TEST_F(ProRataTest, NothingToShare) {
    // Amount 0: all zero, and the remainder row takes 0 and 100 %.
    Bill(0, D(2004, 1, 1), D(2004, 12, 31));
    // Even the party holding days gets 0 %, so the remainder row's percentage makes up the whole
    // 100.
    Party("A", D(2004, 1, 1), D(2004, 6, 30));
    sheet.ProRataShares();
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].share, 0);
    EXPECT_EQ(rows[0].frac, 0);
    EXPECT_EQ(rows[1].share, 0);
    EXPECT_EQ(rows[1].frac, 100);

    // No party with days: the remainder row takes the whole amount.
    table.EmptyTable();
    Bill(250.5, D(2004, 1, 1), D(2004, 12, 31));
    // "No dates" has no period, so its Days stays null and reads as 0; "Only one" has a start but
    // no end and gets no share either.
    Party("No dates", 0, 0);
    Party("Only one", D(2004, 2, 1), 0);
    sheet.ProRataShares();
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].days, 0);
    EXPECT_TRUE(table.FieldByName("Days").IsNull());
    EXPECT_EQ(rows[1].share, 0);
    EXPECT_EQ(rows[2].share, 250.5);
    EXPECT_EQ(rows[2].frac, 100);
}

TEST_F(ProRataTest, SharesAndPercentagesAlwaysAddUpExactly) {
    // A fixed seed, 1 to 7 parties with weights 1 to 4, and amounts in whole cents.
    std::mt19937 rng(20040101);
    for (int round = 0; round < 200; ++round) {
        table.EmptyTable();
        const double amount = std::uniform_int_distribution<int>(1, 10000000)(rng) / 100.0;
        Bill(amount, D(2004, 1, 1), D(2004, 12, 31));
        const int parties = std::uniform_int_distribution<int>(1, 7)(rng);
        for (int p = 0; p < parties; ++p) {
            const int a = std::uniform_int_distribution<int>(0, 365)(rng);
            const int b = std::uniform_int_distribution<int>(0, 365)(rng);
            Party("P" + std::to_string(p), D(2004, 1, 1) + std::min(a, b), D(2004, 1, 1) + std::max(a, b),
                  std::uniform_int_distribution<int>(1, 4)(rng));
        }
        sheet.ProRataShares();
        int64_t cents = 0, hundredths = 0, remainders = 0;
        for (const Row& r : Rows()) {
            // Shares and percentages are summed as whole cents and hundredths via llround, so the
            // exact-total check is not upset by floating-point sums.
            cents += std::llround(r.share * 100);
            hundredths += std::llround(r.frac * 100);
            remainders += r.rem;
            // Every share, the remainder's included, must already be rounded to two decimals.
            EXPECT_EQ(RoundDecimals(r.share, 2), r.share);
        }
        EXPECT_EQ(cents, std::llround(amount * 100)) << round;
        EXPECT_EQ(hundredths, 10000) << round;
        EXPECT_LE(remainders, 1);
    }
}

TEST_F(ProRataTest, CurrencyWithoutDecimals) {
    // With no currency decimals shares round to whole units: 100 × 1/3 = 33.33 becomes 33 and
    // 66.67 becomes 67, which add to 100 with no remainder; the percentages round to whole numbers
    // as well.
    ctx.locale.currencyDigits = 0;
    ctx.locale.currencySymbol = "\xC2\xA5";
    Bill(100, D(2004, 1, 1), D(2004, 1, 3));
    Party("A", D(2004, 1, 1), D(2004, 1, 1));
    Party("B", D(2004, 1, 2), D(2004, 1, 3));
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].share, 33);
    EXPECT_EQ(rows[1].share, 67);
    EXPECT_EQ(rows[0].frac, 33);
    EXPECT_EQ(rows[1].frac, 67);
    // rfind from position 0 only matches at the start, so this checks the working begins with the
    // yen amounts and no decimals.
    EXPECT_EQ(rows[0].calculation.rfind("\xC2\xA5" "33 = \xC2\xA5" "100 (total) \xC3\x97 33% (share", 0), 0u);
}

TEST_F(ProRataTest, SkippedDaysAndInvertFromTheCheckBox) {
    // Weekdays 1 and 7 are marked as skipped, so each seven-day party from Monday 5 January keeps
    // 5 counted days.
    auto skip = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
    skip->header.SetWeekday(1, true);
    skip->header.SetWeekday(7, true);
    skip->active = true;
    ctx.skip = skip.get();
    Bill(70, D(2004, 1, 5), D(2004, 1, 18));   // Monday to Sunday a week later
    Party("A", D(2004, 1, 5), D(2004, 1, 11));
    Party("B", D(2004, 1, 12), D(2004, 1, 18));
    sheet.nbProPageChanged(ppResult);
    std::vector<Row> rows = Rows();
    EXPECT_EQ(rows[0].days, 5);
    EXPECT_EQ(rows[1].days, 5);
    ctx.invert = true;   // count the weekends instead
    sheet.nbProPageChanged(ppResult);
    rows = Rows();
    EXPECT_EQ(rows[0].days, 2);
    // Changing to the result page passes ctx.invert on to the skip set's file reference.
    EXPECT_TRUE(skip->ref->invert);
}

TEST_F(ProRataTest, CalculationMethodIsTheIntervalSheets) {
    Party("A", D(2004, 1, 1), D(2004, 2, 1));
    // Under 30/360 counting, 1 January to 1 February is 30 days.
    header.Set(hdr::edCalcMethod, uint8_t{cm30360US});
    sheet.ProRataShares();
    table.First();
    EXPECT_EQ(F("Days").AsInteger(), 30);
    header.Set(hdr::edCalcMethod, uint8_t{200});   // damaged: normal counting
    EXPECT_EQ(sheet.CalcMethod(), cmNormal);
    // A method number outside the known ones is refused when set, while a damaged stored value
    // reads as normal counting.
    EXPECT_THROW(sheet.SetCalcMethod(6), std::invalid_argument);
}

// Rem starts as false, not null, so a new row never counts as a remainder row.
TEST_F(ProRataTest, NewRowDefaults) {
    table.Append();
    EXPECT_EQ(F("Weight").AsInteger(), 1);
    EXPECT_FALSE(F("Rem").AsBoolean());
    EXPECT_FALSE(F("Rem").IsNull());
    EXPECT_EQ(F("DFrom").AsDateTime(), D(2004, 1, 1));
    EXPECT_EQ(F("DTo").AsDateTime(), D(2004, 12, 31));
    table.Cancel();
    // With this period, from 1000 to 0, appended rows get no date defaults.
    Bill(10, 1000, 0);   // not set: 1000 is not more than 1000
    table.Append();
    EXPECT_TRUE(F("DFrom").IsNull());
    EXPECT_TRUE(F("DTo").IsNull());
    table.Cancel();
}

TEST_F(ProRataTest, PendingEditIsStoredFirst) {
    // ProRataShares posts the row still being appended before calculating; B's DTo was never set,
    // so it takes the default of 31 December and gets the 184 days and 502.73 seen in the first
    // test.
    Party("A", D(2004, 1, 1), D(2004, 6, 30));
    table.Append();
    F("Name").SetString("B");
    F("DFrom").SetDateTime(D(2004, 7, 1));
    sheet.ProRataShares();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "B");
    EXPECT_EQ(rows[1].share, 502.73);

    // A pending edit that cannot be stored is dropped, and the calculation still runs.
    auto sheetsOwn = table.handlers.beforePost;
    // The wrapper keeps the sheet's own beforePost handler and refuses only a row named C, so the
    // post fails with TableError; ProRataShares must not let that escape, and no remainder row is
    // needed since A and B add up exactly.
    table.handlers.beforePost = [sheetsOwn](MemTable& t) {
        if (t.FieldByName("Name").AsString() == "C") throw TableError("no");
        sheetsOwn(t);
    };
    table.Append();
    F("Name").SetString("C");
    EXPECT_NO_THROW(sheet.ProRataShares());
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(ProRataTest, AmountThatIsNotANumberIsRefused) {
    // NaN and oversized amounts and a start date of 1e9 are refused before anything is stored.
    EXPECT_THROW(sheet.SetSettings({std::nan(""), 0, 0, true, true}), std::invalid_argument);
    EXPECT_THROW(sheet.SetSettings({1e10, 0, 0, true, true}), std::invalid_argument);
    EXPECT_THROW(sheet.SetSettings({1, 1e9, 0, true, true}), std::invalid_argument);
    // Writing NaN straight into the header goes round SetSettings, so ProRataShares checks the
    // amount again and throws before adding any row: the table still holds only A.
    header.Set(hdr::edProAmt, std::nan(""));   // a damaged document
    Party("A", D(2004, 1, 1), D(2004, 6, 30));
    EXPECT_THROW(sheet.ProRataShares(), std::invalid_argument);
    EXPECT_EQ(table.RecordCount(), 1);
}

// The settings sit at fixed header offsets: start and end dates at 3144 and 3152, the amount at
// 3160 and the two flags as single bytes at 3168 and 3169; reading them back gives equal settings.
TEST(ProRataSettingsTest, HeaderOffsets) {
    DocumentHeader h;
    WriteProRataSettings(h, {1234.56, D(2004, 1, 1), D(2004, 12, 31), true, false});
    EXPECT_EQ(h.F64(3160), 1234.56);
    EXPECT_EQ(h.F64(3144), D(2004, 1, 1));
    EXPECT_EQ(h.F64(3152), D(2004, 12, 31));
    EXPECT_EQ(h.bytes[3168], 1);
    EXPECT_EQ(h.bytes[3169], 0);
    EXPECT_EQ(ReadProRataSettings(h), (ProRataSettings{1234.56, D(2004, 1, 1), D(2004, 12, 31), true, false}));
}

TEST(ProRataTables, DefinitionColumnsAndColours) {
    std::vector<std::unique_ptr<MemTable>> made;
    // The factory keeps ownership of each table it makes in made, so the returned reference stays
    // valid for the rest of the test.
    MemTable& t = DefineProRataTables([&](const std::string& name) -> MemTable& {
        made.push_back(std::make_unique<MemTable>(name));
        return *made.back();
    });
    EXPECT_EQ(t.Name(), "taPro");
    std::string names;
    for (const FieldDef& f : t.Fields()) names += f.name + ";";
    EXPECT_EQ(names, "Name;DFrom;DTo;ShareFrac;Days;Weight;WeightedDays;Rem;Share;Calculation;ActDFrom;ActDTo;");
    // Sorting on Rem puts remainder rows after the parties.
    EXPECT_EQ(t.SortField(), "Rem");
    EXPECT_EQ(ProRataCsvFields(), "DFrom;DTo;Name;Share;ShareFrac;Calculation;Days;Weight");

    SheetContext ctx;
    // Lists the fields of the visible columns for a page, each followed by a semicolon.
    auto visible = [&](int page) {
        std::string v;
        for (const SheetColumn& c : ProRataColumns(ctx, page))
            if (c.visible) v += c.field + ";";
        return v;
    };
    EXPECT_EQ(visible(ppInfo), "Name;DFrom;DTo;Weight;");
    // The weights stay beside the shares, so that a weighted share can be checked.
    EXPECT_EQ(visible(ppResult), "Name;DFrom;DTo;ShareFrac;Days;Weight;Share;");
    std::string titles;
    ctx.dateEntryFormat = "dd/mm/yyyy";
    for (const SheetColumn& c : ProRataColumns(ctx, ppResult))
        if (c.visible) titles += c.title + ";";
    // Date column titles carry ctx.dateEntryFormat after a tilde.
    EXPECT_EQ(titles, "Name;From~dd/mm/yyyy;To~dd/mm/yyyy;%;Days;Weight;Share;");
    EXPECT_EQ(visible(ppBill), visible(ppResult));
    // Only the info page is editable, and the result page uses the result colours rather than the
    // standard ones.
    EXPECT_TRUE(ProRataGridEditable(ppInfo));
    EXPECT_FALSE(ProRataGridEditable(ppResult));
    EXPECT_EQ(ProRataCellColours(ppResult, true, true), ResultCellColours());
    EXPECT_EQ(ProRataCellColours(ppInfo, true, true), StandardCellColours(true, true));
}

}  // namespace
}  // namespace clx
