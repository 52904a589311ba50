/*
 * Tests the repeat sheet, which generates series of dated rows into the taRcr table from
 * RepeatSettings. SetSettings stores the settings, in the document header when the context has
 * one; InsertSeries expands the dates, numbers the series from a header counter, fills
 * descriptions from %n, %q and %r and recomputes a running balance over all rows in date order,
 * with skip sets and business-day rules moving dates. The fixture counts modification and
 * controls-to-header callbacks and uses FakeUi to queue answers and record the messages and
 * questions shown. Further tests cover deleting and clearing series, recalculation, the header
 * layout and its refusals, table and column definitions, and colours.
 */
#include "sheets/repeat_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/skipset.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

// Builds a date from year, month and day so expected values read as calendar dates.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class RepeatSheetTest : public ::testing::Test {
protected:
    // ctx.header is set before any settings are written; synced counts the controls-to-header
    // calls the sheet makes before each series.
    RepeatSheetTest() {
        DefineRepeatFields(table);
        ctx.header = &header;
        ctx.markModified = [this] { ++modified; };
        ctx.controlsToHeader = [this] { ++synced; };
    }

    // Monthly repeats from the given first date.
    void Monthly(TDateTime first, int count, double amount, const std::string& description = "Date No. %n") {
        // Starting from the sheet's current settings keeps fields not set here, such as the day
        // rule and final date.
        RepeatSettings s = sheet.Settings();
        s.style = kSeriesRepeats;
        s.frequency = fqNMonth;
        s.units = 1;
        s.firstDate = first;
        s.repeatCount = count;
        s.amount = amount;
        s.description = description;
        sheet.SetSettings(s);
    }

    struct Row {
        TDateTime date;
        std::string comments;
        double amount, balance;
        int64_t series, no;
    };
    // Reads every row from the first and returns the cursor to the first row.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (table.First(); !table.Eof(); table.Next())
            out.push_back({F("Date").AsDateTime(), F("Comments").AsString(), F("Amount").AsFloat(),
                           F("Balance").AsFloat(), F("Series").AsInteger(), F("No").AsInteger()});
        table.First();
        return out;
    }
    Field F(const char* name) { return table.FieldByName(name); }

    MemTable table{"taRcr"};
    DocumentHeader header;
    SheetContext ctx;
    FakeUi ui;
    int modified = 0, synced = 0;
    // The sheet is declared last, so the table, header and context exist before it and outlive it.
    RepeatSheet sheet{table, ctx};
};

TEST_F(RepeatSheetTest, SeriesAreNumberedAndBalanceRunsThroughAllRowsInDateOrder) {
    // Series 1 on the 10th and series 2 on the 20th interleave by date, and the balance runs over
    // both: 100, 100 - 30 = 70, 170, 140, 240.
    Monthly(D(2004, 1, 10), 3, 100, "Rent %n of %q");
    EXPECT_EQ(sheet.InsertSeries(ui), 3);
    Monthly(D(2004, 1, 20), 2, -30, "Refund %n");
    EXPECT_EQ(sheet.InsertSeries(ui), 2);
    EXPECT_EQ(header.Get(hdr::RcrSeriesCounter), 2);
    EXPECT_EQ(synced, 2);   // the controls reach the header before each series

    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    const struct { TDateTime date; const char* comments; double balance; int64_t series, no; } want[] = {
        {D(2004, 1, 10), "Rent 1 of 3", 100, 1, 1},
        {D(2004, 1, 20), "Refund 1", 70, 2, 1},
        {D(2004, 2, 10), "Rent 2 of 3", 170, 1, 2},
        {D(2004, 2, 20), "Refund 2", 140, 2, 2},
        {D(2004, 3, 10), "Rent 3 of 3", 240, 1, 3},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].date, want[i].date) << i;
        EXPECT_EQ(rows[i].comments, want[i].comments) << i;
        EXPECT_EQ(rows[i].balance, want[i].balance) << i;
        EXPECT_EQ(rows[i].series, want[i].series) << i;
        EXPECT_EQ(rows[i].no, want[i].no) << i;
    }
    // After insertion the cursor is left on the first row.
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_GT(modified, 0);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(RepeatSheetTest, AmountOnThreeRowsGivesBalancesOfANewDocument) {
    Monthly(D(2010, 5, 1), 3, 100);
    sheet.InsertSeries(ui);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].balance, 100);
    EXPECT_EQ(rows[1].balance, 200);
    EXPECT_EQ(rows[2].balance, 300);
    EXPECT_EQ(F("Day").AsString(), "Sat");   // 1 May 2010
}

TEST_F(RepeatSheetTest, DescriptionsOfTwelveRepayments) {
    // %r counts the repeats after this one: 12 - 1 = 11 for the first, 0 for the last.
    Monthly(D(2005, 1, 1), 12, 0, "Repayment %n (%r remaining)");
    sheet.InsertSeries(ui);
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().comments, "Repayment 1 (11 remaining)");
    EXPECT_EQ(rows.back().comments, "Repayment 12 (0 remaining)");

    table.EmptyTable();
    Monthly(D(2005, 1, 1), 12, 0, "Date No. %n of %q");
    sheet.InsertSeries(ui);
    rows = Rows();
    EXPECT_EQ(rows[2].comments, "Date No. 3 of 12");
}

TEST(ExpandSeriesDescription, OnlyNQAndRAreExpanded) {
    // i is zero-based: %n gives i + 1, %q gives n and %r gives n - i - 1, so i = 0, n = 1 yields
    // 1/1/0; only lower-case n, q and r are codes, anything else after a percent sign is copied as
    // it stands.
    const struct { const char* pattern; int i, n; const char* want; } cases[] = {
        {"Date No. %n of %c", 2, 12, "Date No. 3 of %c"},
        {"%n/%q/%r", 0, 1, "1/1/0"},
        {"%N %Q %R %x %", 4, 9, "%N %Q %R %x %"},
        {"%n%n%n", 9, 10, "101010"},
        {"%%nq", 0, 5, "%1q"},   // text a replacement makes is not scanned again
        {"", 0, 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandSeriesDescription(c.pattern, c.i, c.n), c.want) << c.pattern;
}

TEST_F(RepeatSheetTest, LongDescriptionIsCutByTheField) {
    // The expanded text is 72 characters; the Comments field keeps only the first 64.
    Monthly(D(2005, 1, 1), 1, 0, std::string(70, 'x') + " %n");
    sheet.InsertSeries(ui);
    EXPECT_EQ(F("Comments").AsString(), std::string(64, 'x'));
}

// Daily repeats from a Saturday with weekends skipped: repeats moved onto the same open day give
// one row, %q counts the rows actually added, and the dates strictly increase.
TEST_F(RepeatSheetTest, RepeatsOnTheSameDayGiveFewerRowsAndQCountsThem) {
    auto skip = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
    skip->header.SetWeekday(1, true);   // Sunday
    skip->header.SetWeekday(7, true);   // Saturday
    skip->active = true;
    ctx.skip = skip.get();
    RepeatSettings s = sheet.Settings();
    s.style = kSeriesRepeats;
    s.frequency = fqNDay;
    s.units = 1;
    s.firstDate = D(2004, 1, 3);   // a Saturday: the first two repeats land on Monday
    s.repeatCount = 4;
    s.description = "%n of %q";
    sheet.SetSettings(s);
    const int added = sheet.InsertSeries(ui);
    ASSERT_LT(added, 4);
    ASSERT_GT(added, 0);
    const std::vector<Row> rows = Rows();
    EXPECT_EQ(rows.back().comments, std::to_string(added) + " of " + std::to_string(added));
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].date, rows[i].date);
}

TEST_F(RepeatSheetTest, GeneratorFailureLeavesTheTableButAdvancesTheCounter) {
    // This first series takes series number 1.
    Monthly(D(2004, 1, 10), 2, 5);
    sheet.InsertSeries(ui);
    Monthly(D(9999, 11, 1), 5, 5);   // runs past 31 December 9999
    modified = 0;
    // The failed insert leaves the rows and the modified counter untouched but still uses series
    // number 2, so the next series is numbered 3.
    EXPECT_EQ(sheet.InsertSeries(ui), 0);
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{kFrequencyTroubleText});
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(header.Get(hdr::RcrSeriesCounter), 2);
    EXPECT_EQ(modified, 0);

    Monthly(D(2004, 3, 10), 1, 5);
    sheet.InsertSeries(ui);
    EXPECT_EQ(Rows().back().series, 3);
}

// Rent due on the 31st (the last day of shorter months) with the office shut at weekends.
TEST_F(RepeatSheetTest, ABusinessDayRuleShowsRentOnTheDayItIsDue) {
    // Weekdays 1 and 7 are skipped, so weekend dates are closed.
    auto weekend = CreateSkipSet(std::make_shared<SkipFileRef>(), "");
    weekend->header.SetWeekday(1, true);
    weekend->header.SetWeekday(7, true);
    weekend->active = true;
    ctx.skip = weekend.get();
    // Each insert restarts the six monthly rents from 31 January and sets only the day rule.
    auto insert = [&](SeriesDayRule rule) {
        Monthly(D(2026, 1, 31), 6, 100, "Rent %n");
        RepeatSettings s = sheet.Settings();
        s.dayRule = rule;
        sheet.SetSettings(s);
        return sheet.InsertSeries(ui);
    };
    // Reads the raw stored value so a null Memo can be told apart from an empty string.
    auto memo = [&](int row) {
        const Value& v = table.RowValues(row)[static_cast<size_t>(table.FieldIndex("Memo"))];
        const std::string* s = std::get_if<std::string>(&v);
        return s ? *s : std::string("(null)");
    };

    // Without a rule the rows are what they always were.
    ASSERT_EQ(insert(SeriesDayRule::None), 6);
    std::vector<TDateTime> dates;
    for (const Row& r : Rows()) dates.push_back(r.date);
    // Without a rule, monthly dates from the 31st fall back to the last day of shorter months.
    EXPECT_EQ(dates, (std::vector<TDateTime>{D(2026, 1, 31), D(2026, 2, 28), D(2026, 3, 31), D(2026, 4, 30),
                                             D(2026, 5, 31), D(2026, 6, 30)}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(memo(i), "(null)");

    table.EmptyTable();
    // With NextOpenDay weekend dates move forward: 31 January and 28 February 2026 are Saturdays
    // and move to the following Monday, and 31 May, a Sunday, moves to 1 June; moved rows keep
    // their number, description and amount, and only they get a Memo.
    ASSERT_EQ(insert(SeriesDayRule::NextOpenDay), 6);
    const std::vector<Row> rows = Rows();
    dates.clear();
    for (const Row& r : rows) dates.push_back(r.date);
    EXPECT_EQ(dates, (std::vector<TDateTime>{D(2026, 2, 2), D(2026, 3, 2), D(2026, 3, 31), D(2026, 4, 30),
                                             D(2026, 6, 1), D(2026, 6, 30)}));
    EXPECT_EQ(rows[4].comments, "Rent 5");
    EXPECT_EQ(rows[4].no, 5);
    EXPECT_DOUBLE_EQ(rows[5].balance, 600);
    EXPECT_EQ(memo(4), "Due Sunday 31 May 2026, which is a weekend day; moved to Monday 1 June 2026.");
    EXPECT_EQ(memo(0), "Due Saturday 31 January 2026, which is a weekend day; moved to Monday 2 February 2026.");
    EXPECT_EQ(memo(2), "(null)");
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());

    // A set that closes every day gives a message and no rows.
    for (int w = 1; w <= 7; ++w) weekend->header.SetWeekday(w, true);
    table.EmptyTable();
    // With every weekday closed, PreviousOpenDay stops after searching 732 days, and the whole
    // series is refused with a single error.
    EXPECT_EQ(insert(SeriesDayRule::PreviousOpenDay), 0);
    EXPECT_EQ(table.RecordCount(), 0);
    const auto errors = ui.Texts(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no open day within 732 days before Saturday 31 January 2026"), std::string::npos)
        << errors[0];
}

TEST_F(RepeatSheetTest, NoDatesInsertsNothingWithoutAMessage) {
    // A repeat count of 0 adds nothing and shows nothing, but the series number is still used.
    Monthly(D(2004, 1, 10), 0, 5);
    EXPECT_EQ(sheet.InsertSeries(ui), 0);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(header.Get(hdr::RcrSeriesCounter), 1);
}

TEST_F(RepeatSheetTest, HugeSeriesIsRefusedWithAMessage) {
    // Daily rows from 1901 to 2300 would be about 146,000, over the 100000 limit the message
    // names, so nothing is inserted.
    RepeatSettings s = sheet.Settings();
    s.style = kSeriesSpan;
    s.frequency = fqNDay;
    s.units = 1;
    s.firstDate = D(1901, 1, 1);
    s.finalDate = D(2300, 12, 31);
    sheet.SetSettings(s);
    EXPECT_EQ(sheet.InsertSeries(ui), 0);
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("at most 100000"), std::string::npos);
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(RepeatSheetTest, SpanOfFortnightlyPayDays) {
    RepeatSettings s = sheet.Settings();
    // The new-repeat defaults give a weekly frequency with units 2, as the header test stores
    // them; alwaysLast adds the final date as the sixth row, so the balance ends at 6 × 10 = 60.
    ApplyNewRepeatDefaults(s, D(2004, 1, 2));
    s.finalDate = D(2004, 2, 29);
    s.alwaysLast = true;
    s.description = "Pay %n";
    s.amount = 10;
    sheet.SetSettings(s);
    EXPECT_EQ(sheet.InsertSeries(ui), 6);   // 2, 16, 30 Jan, 13, 27 Feb and the final date
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].date, D(2004, 2, 13));
    EXPECT_EQ(rows[5].date, D(2004, 2, 29));
    EXPECT_EQ(rows[5].comments, "Pay 6");
    EXPECT_EQ(rows[5].balance, 60);
}

TEST_F(RepeatSheetTest, DeleteSeries) {
    // Empty table: nothing asked, nothing done.
    EXPECT_FALSE(sheet.DeleteSeries(ui));
    EXPECT_TRUE(ui.Messages().empty());

    Monthly(D(2004, 1, 10), 3, 100);
    sheet.InsertSeries(ui);
    Monthly(D(2004, 1, 20), 2, 1);
    sheet.InsertSeries(ui);
    // In date order the rows are 10 January of series 1, then 20 January of series 2, so record 2
    // is in series 2.
    table.SetRecNo(2);   // a row of series 2

    ui.QueueAnswer(ConfirmResult::No);
    EXPECT_FALSE(sheet.DeleteSeries(ui));
    EXPECT_EQ(table.RecordCount(), 5);
    ASSERT_EQ(ui.Texts(UiCallKind::Ask).size(), 1u);
    EXPECT_EQ(ui.Texts(UiCallKind::Ask)[0],
              "Delete all records for Series No. 2?\n\nTo delete an individual row instead,\n"
              "choose No, then press Ctrl+Del keys.");

    table.SetRecNo(2);
    // The cursor is set again before the second attempt so the current row is once more in series
    // 2.
    ui.QueueAnswer(ConfirmResult::Yes);
    modified = 0;
    // Yes removes both rows of series 2 and recomputes the remaining balances to 3 × 100 = 300,
    // with the cursor back on the first row.
    EXPECT_TRUE(sheet.DeleteSeries(ui));
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& r : rows) EXPECT_EQ(r.series, 1);
    EXPECT_EQ(rows[2].balance, 300);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_GT(modified, 0);
}

TEST_F(RepeatSheetTest, RecalculateCountsUnreadableAmountsAsZero) {
    // Raw rows skip the sheet: one lacks an amount, one holds a stale balance of 99, and they are
    // out of date order; Recalculate orders them a, c, b, d and rebuilds the balances with a
    // missing amount counted as 0: 5, 5, 5, 7.5.
    table.AppendRaw({Value{D(2004, 1, 1)}, Value{std::string("a")}, Value{5.0}, Value{}, Value{int64_t{1}},
                     Value{int64_t{1}}, Value{}, Value{}});
    table.AppendRaw({Value{D(2004, 1, 3)}, Value{std::string("b")}, Value{}, Value{99.0}, Value{int64_t{1}},
                     Value{int64_t{2}}, Value{}, Value{}});
    table.AppendRaw({Value{D(2004, 1, 2)}, Value{std::string("c")}, Value{}, Value{},
                     Value{int64_t{1}}, Value{int64_t{3}}, Value{}, Value{}});
    table.AppendRaw({Value{D(2004, 1, 4)}, Value{std::string("d")}, Value{2.5}, Value{}, Value{int64_t{1}},
                     Value{int64_t{4}}, Value{}, Value{std::string("memo")}});
    table.Last();
    sheet.Recalculate();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].comments, "a");
    EXPECT_EQ(rows[1].comments, "c");
    EXPECT_EQ(rows[0].balance, 5);
    EXPECT_EQ(rows[1].balance, 5);
    EXPECT_EQ(rows[2].balance, 5);
    EXPECT_EQ(rows[3].balance, 7.5);
    table.Last();
    EXPECT_EQ(F("Memo").AsString(), "memo");   // the rest of a row is kept
    EXPECT_EQ(F("Day").AsString(), "Sun");
}

TEST_F(RepeatSheetTest, AFilteredTableKeepsItsHiddenRows) {
    // Series 1 is four rows of 10 and series 2 two rows of 1, so the full balance is 42; the
    // filter hides both rows numbered 2, leaving four visible.
    Monthly(D(2004, 1, 10), 4, 10);
    sheet.InsertSeries(ui);
    Monthly(D(2004, 1, 11), 2, 1);
    sheet.InsertSeries(ui);
    table.handlers.onFilterRecord = [](MemTable& t) { return t.FieldByName("No").AsInteger() != 2; };
    table.SetFiltered(true);
    ASSERT_EQ(table.RecordCount(), 4);
    sheet.Recalculate();
    EXPECT_TRUE(table.Filtered());
    table.Last();
    EXPECT_EQ(F("Balance").AsFloat(), 42);   // hidden rows count too

    table.First();   // series 1
    ui.QueueAnswer(ConfirmResult::Yes);
    // Deleting series 1 with the filter on also removes its hidden row, leaving series 2's two
    // rows with a balance of 2.
    sheet.DeleteSeries(ui);
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 2);   // hidden rows of the series go too
    table.Last();
    EXPECT_EQ(F("Balance").AsFloat(), 2);
}

TEST_F(RepeatSheetTest, NewAsksAndClearsOnlyOnYes) {
    Monthly(D(2004, 1, 10), 3, 100);
    sheet.InsertSeries(ui);
    // Each call asks the same question, and only Yes empties the table.
    ui.QueueAnswer(ConfirmResult::No);
    EXPECT_FALSE(sheet.NewRepeat(ui));
    EXPECT_EQ(table.RecordCount(), 3);
    ui.QueueAnswer(ConfirmResult::Yes);
    EXPECT_TRUE(sheet.NewRepeat(ui));
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(ui.Texts(UiCallKind::Ask), (std::vector<std::string>{kClearSeriesQuestion, kClearSeriesQuestion}));
}

TEST(RepeatColours, PaletteBySeriesModuloTen) {
    // The palette repeats every ten series, and a negative number is taken modulo ten upward, so
    // -1 gives the colour of 9.
    EXPECT_EQ(SeriesColour(1), (RgbColour{190, 196, 224}));
    EXPECT_EQ(SeriesColour(2), (RgbColour{181, 255, 181}));
    EXPECT_EQ(SeriesColour(11), SeriesColour(1));
    EXPECT_EQ(SeriesColour(0), (RgbColour{241, 242, 181}));
    EXPECT_EQ(SeriesColour(9), (RgbColour{171, 165, 252}));
    EXPECT_EQ(SeriesColour(-1), SeriesColour(9));
    // No series gives no colour; a focused cell takes the focus colour whatever its series.
    EXPECT_EQ(RepeatCellColour(std::nullopt, false), std::nullopt);
    EXPECT_EQ(RepeatCellColour(3, true), kFocusedCellColour);
    EXPECT_EQ(RepeatCellColour(3, false), (RgbColour{230, 255, 255}));
}

TEST(RepeatPages, PassedOverAndUnits) {
    // The span style passes over no page, while the repeats style passes over the date-options and
    // synch pages.
    EXPECT_EQ(RepeatPagesPassedOver(kSeriesSpan, fqNWeek), std::set<int>{});
    // The skip page holds the business-day rule, which moves the dates of every frequency.
    EXPECT_EQ(RepeatPagesPassedOver(kSeriesSpan, fqNMonth), std::set<int>{});
    EXPECT_EQ(RepeatPagesPassedOver(kSeriesRepeats, fqNDay), (std::set<int>{rpDateOptions, rpSynch}));
    EXPECT_EQ(RepeatPagesPassedOver(kSeriesRepeats, fqQuarter), (std::set<int>{rpDateOptions, rpSynch}));
    // Frequencies without a units label give an empty string.
    EXPECT_EQ(RepeatUnitsLabel(fqNDay), "Days");
    EXPECT_EQ(RepeatUnitsLabel(fqCalMonth), "Months");
    EXPECT_EQ(RepeatUnitsLabel(fqNone), "");
    EXPECT_EQ(RepeatUnitsLabel(fqQuarter), "");
}

TEST(RepeatSettingsTest, HeaderRoundTripAndRefusals) {
    RepeatSettings s;
    // The new-repeat defaults put the final date 183 days after the given date and set a weekly
    // frequency.
    ApplyNewRepeatDefaults(s, D(2004, 3, 1));
    EXPECT_EQ(s.finalDate, D(2004, 3, 1) + 183);
    EXPECT_EQ(s.frequency, fqNWeek);
    s.description = "Repayment %n (of %c)";
    s.style = kSeriesRepeats;
    s.repeatCount = 10000;
    s.amount = -12.5;
    s.enterAmount = true;
    s.seriesCounter = 7;
    s.dayRule = SeriesDayRule::NextOpenDaySameMonth;
    DocumentHeader h;
    // Writing then reading gives back equal settings; the business-day rule is a single byte at
    // 1308, the units are at 692 and the first date at 664.
    WriteRepeatSettings(h, s);
    EXPECT_EQ(ReadRepeatSettings(h), s);
    EXPECT_EQ(h.bytes[1308], 3);   // the business-day rule
    EXPECT_EQ(h.Get(hdr::lmFreq), 2);
    EXPECT_EQ(h.I32(692), 2);   // units
    EXPECT_EQ(h.F64(664), D(2004, 3, 1));

    // Each refusal must throw invalid_argument whose message names the field and must leave the
    // header exactly as it was, so checking is done before anything is written.
    auto refused = [&](auto change, const char* named) {
        SCOPED_TRACE(named);
        RepeatSettings bad = s;
        change(bad);
        DocumentHeader before = h;
        try {
            WriteRepeatSettings(h, bad);
            ADD_FAILURE() << named << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
        EXPECT_EQ(h, before);
    };
    // Units of 0 and 10000 and a repeat count of 10001 are refused, while 10000 repeats were
    // accepted above; an 81-character description, a NaN amount and out-of-range style, interval
    // and rule values are refused as well.
    refused([](RepeatSettings& b) { b.units = 0; }, "Units");
    refused([](RepeatSettings& b) { b.units = 10000; }, "Units");
    refused([](RepeatSettings& b) { b.repeatCount = 10001; }, "Number of Repeats");
    refused([](RepeatSettings& b) { b.style = 2; }, "Style");
    refused([](RepeatSettings& b) { b.frequency = static_cast<TFrequency>(11); }, "Interval");
    refused([](RepeatSettings& b) { b.description = std::string(81, 'x'); }, "Description");
    refused([](RepeatSettings& b) { b.amount = std::nan(""); }, "Amount");
    refused([](RepeatSettings& b) { b.dayRule = static_cast<SeriesDayRule>(4); }, "Business-day rule");

    // A header without the rule (zero) and one with a value this program does not know both
    // leave the dates where they fall.
    for (uint8_t stored : {0, 4, 255}) {
        h.bytes[1308] = stored;
        EXPECT_EQ(ReadRepeatSettings(h).dayRule, SeriesDayRule::None) << int(stored);
    }
}

TEST(RepeatTables, DefinitionColumnsAndStockNotes) {
    std::vector<std::unique_ptr<MemTable>> made;
    // The factory keeps ownership of each table in made, so the returned reference stays valid.
    MemTable& t = DefineRepeatTables([&](const std::string& name) -> MemTable& {
        made.push_back(std::make_unique<MemTable>(name));
        return *made.back();
    });
    EXPECT_EQ(t.Name(), "taRcr");
    std::string names;
    for (const FieldDef& f : t.Fields()) names += f.name + ";";
    EXPECT_EQ(names, "Date;Comments;Amount;Balance;Series;Day;No;Styles;Memo;");
    EXPECT_EQ(t.SortField(), "Date");
    EXPECT_EQ(RepeatCsvFields(), "Date;Comments;Amount;Balance;Series");

    SheetContext ctx;
    // Nine columns, five of them visible; the Amount column shows a dollar sign and puts negatives
    // in brackets.
    const std::vector<SheetColumn> cols = RepeatColumns(ctx);
    ASSERT_EQ(cols.size(), 9u);
    EXPECT_EQ(cols[4].title, "Series~No.");
    EXPECT_EQ(cols[2].displayFormat, "\"$\"#,##0.00;(\"$\"#,##0.00)");
    int shown = 0;
    for (const SheetColumn& c : cols) shown += c.visible;
    EXPECT_EQ(shown, 5);

    MemTable ano("taAno");
    ano.AddField("Format", FieldType::String, 80);
    ano.AppendRaw({Value{std::string("Rent %n")}});
    ano.AppendRaw({Value{}});
    MemTable rcr("taRcr");
    DefineRepeatFields(rcr);
    SheetContext c2;
    RepeatSheet sheet(rcr, c2);
    // Before any refill the sheet offers four stock description patterns.
    EXPECT_EQ(sheet.DescriptionItems().size(), 4u);
    EXPECT_EQ(sheet.DescriptionItems()[3], "Repayment %n (%r remaining)");
    // RefillDescriptions replaces them with the Format column of the given table, a null entry
    // becoming an empty string.
    sheet.RefillDescriptions(ano);
    EXPECT_EQ(sheet.DescriptionItems(), (std::vector<std::string>{"Rent %n", ""}));
}

TEST(RepeatSheetNoHeader, KeepsItsOwnSettingsAndCounter) {
    // With no header in the context the sheet keeps its settings and series counter itself: two
    // inserts of a two-repeat yearly series from 29 February 2000 give four rows and a counter of
    // 2.
    MemTable t("taRcr");
    DefineRepeatFields(t);
    SheetContext ctx;
    FakeUi ui;
    RepeatSheet sheet(t, ctx);
    RepeatSettings s;
    s.style = kSeriesRepeats;
    s.frequency = fqNYear;
    s.units = 1;
    s.firstDate = D(2000, 2, 29);
    s.repeatCount = 2;
    sheet.SetSettings(s);
    sheet.InsertSeries(ui);
    sheet.InsertSeries(ui);
    EXPECT_EQ(sheet.Settings().seriesCounter, 2);
    EXPECT_EQ(t.RecordCount(), 4);
}

}  // namespace
}  // namespace clx
