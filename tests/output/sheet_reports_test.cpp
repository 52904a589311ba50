/*
 * Tests the sheet reports (TrpOne in its Interval and Multiple modes, TrpRcr, TrpSta, TrpPro,
 * TrpMth, TrpPln and TrpChr). Each is built from ReportSettings prepared from a DocumentHeader,
 * together with a MemTable of rows. Each report picks its column selection string from header
 * flags and from what the table holds, and Print lays the table out on a FixedMetricCanvas. The
 * tests check that selection string and the texts and styles printed. Titles and Settings fix the
 * date and title values so that headings and dates come out the same on every run.
 */
#include "output/sheet_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/tokens.h"
#include "platform/datetime.h"
#include "platform/memtable.h"

namespace clx {
namespace {

// Fixed answers for title tokens. Today matches the clock that Settings hands to PrepareReport.
struct Titles : TitleValues {
    std::string CalcMethod() const override { return "Normal"; }
    SkipFileState CalculatorSkipFile() const override { return {}; }
    SkipFileState PlanSkipFile() const override { return {}; }
    TDateTime Today() const override { return EncodeDate(2026, 3, 4); }
    TDateTime AsAtDate() const override { return EncodeDate(2025, 1, 2); }
    std::string PlanName() const override { return "Lease"; }
    std::string ReportDateText(TDateTime) const override { return "4 March 2026"; }
    std::string ReportDateTextShort(TDateTime) const override { return "04/03/2026"; }
};

// Builds settings with day-first dates and a clock fixed at 4 March 2026, so "%d%" in a heading
// prints as 04/03/2026.
ReportSettings Settings(const DocumentHeader& h, std::string heading = "Report", bool chronology = false) {
    Titles titles;
    TitleTokenProvider provider(titles);
    return PrepareReport(h, RichText::FromPlainText(heading), &provider, Locale{}, "dd/mm/yyyy", chronology,
                         [] { return EncodeDate(2026, 3, 4); });
}

// Texts of all pages, in page order.
std::vector<std::string> AllTexts(const FixedMetricCanvas& c) {
    std::vector<std::string> out;
    for (int p = 0; p < c.PageCount(); ++p)
        for (auto& t : c.Texts(p)) out.push_back(t);
    return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

void Fields(MemTable& t, std::vector<std::pair<const char*, FieldType>> defs) {
    // String fields get a size of 200; other types get 0.
    for (auto& [n, ty] : defs) t.AddField(n, ty, ty == FieldType::String ? 200 : 0);
}

// The heading shows that a known token is replaced by the date and an unknown one, "%Nope%", is
// removed, leaving "for client".
TEST(IntervalReport, TitleMergedColumnsByAmountEmptyTable) {
    MemTable t;
    Fields(t, {{"DFrom", FieldType::DateTime}, {"DTo", FieldType::DateTime}, {"Days", FieldType::Integer},
               {"Weeks", FieldType::Float}, {"Years", FieldType::Float}, {"Description", FieldType::String}});
    DocumentHeader h;
    {
        // Scoped so that this report and its canvas see the table before any row is appended.
        TrpOne empty(Settings(h, "Intervals at %d% for %Nope%client"), t, TrpOne::Mode::Interval);
        // Column 5 stays out until the pro-rata flags are set below.
        EXPECT_EQ(empty.Selection(), "0;1;2;3;4;7");
        FixedMetricCanvas canvas;
        empty.Print(canvas);
        EXPECT_EQ(canvas.PageCount(), 1);
        EXPECT_EQ(AllTexts(canvas), (std::vector<std::string>{"Intervals at 04/03/2026 for client", "From", "To",
                                                              "Days", "Weeks", "Years", "Description"}));
    }
    t.AppendRaw({EncodeDate(2026, 1, 1), EncodeDate(2026, 3, 1), int64_t{59}, 8.42857, 0.161533, std::string("Q1")});
    h.Set(hdr::cbProRataAMt, true);
    h.Set(hdr::edProRataAmt, 100.0);
    TrpOne report(Settings(h), t, TrpOne::Mode::Interval);
    EXPECT_EQ(report.Selection(), "0;1;2;3;4;5;7");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    const auto texts = AllTexts(canvas);
    // Shows how floats are formatted: weeks 8.42857 prints as "8.4", and years 0.161533 prints as
    // "0.1615".
    for (const char* s : {"01/01/2026", "01/03/2026", "59", "8.4", "0.1615", "Q1", "Amount"})
        EXPECT_TRUE(Has(texts, s)) << s;
}

TEST(IntervalReport, MultipleModeTotalsAndLegend) {
    MemTable mul, dates;
    Fields(mul, {{"DFrom", FieldType::DateTime}, {"DTo", FieldType::DateTime}, {"Days", FieldType::Integer}});
    Fields(dates, {{"Date", FieldType::Date}, {"Event", FieldType::String}});
    mul.AppendRaw({EncodeDate(2026, 1, 1), EncodeDate(2026, 2, 1), int64_t{31}});
    dates.AppendRaw({EncodeDate(2026, 1, 1), std::string("  ")});
    dates.AppendRaw({EncodeDate(2026, 2, 1), std::string("")});
    MultipleFooter footer{"01/01/2026", "01/02/2026", "31", "4.42", "0.0848", "", "1 span"};
    DocumentHeader h;
    h.Set(hdr::cbMulLegend, true);
    // The same `dates` table is reused, so the second pass also sees the event appended here.
    for (bool withEvent : {false, true}) {
        if (withEvent) dates.AppendRaw({EncodeDate(2026, 3, 1), std::string("Settlement")});
        TrpOne report(Settings(h), mul, TrpOne::Mode::Multiple);
        report.SetMultiple(footer, &dates);
        EXPECT_EQ(report.Selection(), "0;1;2;3;4");
        // Dates whose events are blank or whitespace-only do not make the legend wanted; only
        // "Settlement" does.
        EXPECT_EQ(report.LegendWanted(), withEvent);
        FixedMetricCanvas canvas;
        report.Print(canvas);
        const auto texts = AllTexts(canvas);
        EXPECT_TRUE(Has(texts, "First Date"));
        EXPECT_TRUE(Has(texts, "Final Date"));
        // The date appears in the row and in the footer's first date; with the legend it appears a
        // third time.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "01/01/2026"), withEvent ? 3 : 2);
        EXPECT_EQ(Has(texts, "Settlement"), withEvent);
        EXPECT_EQ(Has(texts, "Event"), withEvent);
    }
}

// The Multiple report as the sheet fills it: numbers right-aligned with all their decimals,
// the spans' descriptions, and a line saying how the days were counted.
TEST(IntervalReport, MultipleModeNumbersDescriptionsAndCounting) {
    // Each row value must print as its text in full, right-aligned, with its decimals: 5.0 as
    // "5.0" and 261.0 as "261.00". Bare "5" and "261" must not appear.
    MemTable mul, dates;
    Fields(mul, {{"DFrom", FieldType::DateTime}, {"DTo", FieldType::DateTime}, {"Days", FieldType::Integer},
                 {"Weeks", FieldType::Float}, {"Years", FieldType::Float}, {"Amount", FieldType::Float},
                 {"Description", FieldType::String}});
    Fields(dates, {{"Date", FieldType::Date}, {"Event", FieldType::String}});
    mul.AppendRaw({EncodeDate(2026, 1, 1), EncodeDate(2026, 2, 4), int64_t{35}, 5.0, 0.0958, 261.0,
                   std::string("Signed to Served")});
    DocumentHeader h;
    h.Set(hdr::cbProRataAMt, true);
    h.Set(hdr::edProRataAmt, 261.0);
    h.Set(hdr::cbFirstDayMulti, true);
    h.Set(hdr::cbLastdayMulti, true);
    h.Set(hdr::cbMiddleDatesAreTo, uint8_t{1});
    TrpOne report(Settings(h), mul, TrpOne::Mode::Multiple);
    report.SetMultiple({"01/01/2026", "04/02/2026", "35", "5.0", "0.0958", "261.00", "Inclusive"}, &dates);
    EXPECT_EQ(report.Selection(), "0;1;2;3;4;5;7");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    const auto texts = AllTexts(canvas);
    for (const char* t : {"5.0", "0.0958", "261.00", "Signed to Served", "Description"}) EXPECT_TRUE(Has(texts, t)) << t;
    EXPECT_FALSE(Has(texts, "5"));
    EXPECT_FALSE(Has(texts, "261"));
    // Texts are joined with blanks because the note is wrapped over several text items.
    std::string all;   // the note wraps over lines
    for (const std::string& t : texts) all += t + " ";
    EXPECT_NE(all.find(MultipleCountingNote(ReadMultipleSettings(h))), std::string::npos);
    for (const auto& item : canvas.Items())
        if (item.kind == FixedMetricCanvas::Kind::Text && (item.text == "261.00" || item.text == "35" || item.text == "5.0"))
            EXPECT_EQ(item.align, TextAlign::Right) << item.text;

    // Without descriptions the column stays out; without spans there is no counting line.
    MemTable bare;
    Fields(bare, {{"DFrom", FieldType::DateTime}, {"DTo", FieldType::DateTime}, {"Description", FieldType::String}});
    // A table with no rows and no description data gives no counting note, and column 7 stays out.
    TrpOne empty(Settings(h), bare, TrpOne::Mode::Multiple);
    empty.SetMultiple({"", "", "0", "0.0", "0.0000", "261.00", "Inclusive"}, &dates);
    EXPECT_EQ(empty.Selection(), "0;1;2;3;4;5");
    EXPECT_EQ(empty.CountingNote(), "");
}

// Each case edits the table's single row in place (First, Edit, SetFloat, Post) before building
// the report. A selection with no trailing column still ends with ';'.
TEST(RepeatReport, AmountAndBalanceColumnsByChoice) {
    MemTable t;
    Fields(t, {{"Date", FieldType::DateTime}, {"Comments", FieldType::String}, {"Amount", FieldType::Float},
               {"Balance", FieldType::Float}, {"Memo", FieldType::Memo}});
    t.AppendRaw({EncodeDate(2026, 1, 1), std::string("Rent"), 0.0, 0.0, std::string("{\\rtf1 Paid {\\b late}}")});
    struct Case {
        int choice;
        bool comments;
        double amount;
        std::string selection;
    } cases[] = {
        {0, false, 0, "0;1;"},        // Auto Select with all zero: neither
        {0, true, 12.5, "0;1;4;5;2"},
        {1, false, 12.5, "0;1;"},
        {2, false, 0, "0;1;4;"},
        {3, false, 0, "0;1;5;"},
    };
    for (const Case& c : cases) {
        t.First();
        t.Edit();
        t.FieldByName("Amount").SetFloat(c.amount);
        t.Post();
        DocumentHeader h;
        h.Set(hdr::edRcrAmtBal, static_cast<uint8_t>(c.choice));
        h.Set(hdr::cbRcrComment, c.comments);
        TrpRcr report(Settings(h), t, MoneyFormat{});
        EXPECT_EQ(report.Selection(), c.selection) << c.choice;
        if (c.comments) {
            FixedMetricCanvas canvas;
            report.Print(canvas);
            const auto texts = AllTexts(canvas);
            EXPECT_TRUE(Has(texts, "$12.50"));
            // The RTF memo prints as its plain text, "Paid late", and 12.5 as "$12.50".
            EXPECT_TRUE(Has(texts, "Paid late"));
        }
    }
}

// Ann's DOD holds a value not made by EncodeDate, and column 2 stays out. Bob's real date of death
// brings it in.
TEST(BirthdaysReport, DateOfDeathColumnOnlyForRealDates) {
    MemTable t;
    Fields(t, {{"Name", FieldType::String}, {"DOB", FieldType::DateTime}, {"DOD", FieldType::DateTime},
               {"Age", FieldType::Float}, {"StarSign", FieldType::String}});
    t.AppendRaw({std::string("Ann"), EncodeDate(1950, 5, 1), 900.0, 75.99, std::string("Taurus")});
    DocumentHeader h;
    EXPECT_EQ(TrpSta(Settings(h), t).Selection(), "0;1;3;4");
    t.AppendRaw({std::string("Bob"), EncodeDate(1940, 1, 1), EncodeDate(2020, 1, 1), 80.0, std::string("Capricorn")});
    TrpSta report(Settings(h), t);
    EXPECT_EQ(report.Selection(), "0;1;2;3;4");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    const auto texts = AllTexts(canvas);
    // 75.99 prints as "75.9": the age is cut to one decimal, not rounded up.
    EXPECT_TRUE(Has(texts, "75.9"));
    EXPECT_TRUE(Has(texts, "80.0"));   // a whole age keeps its decimal
    EXPECT_TRUE(Has(texts, "D.O.D."));
    EXPECT_FALSE(Has(texts, "Next Birthday"));   // the table has no coming birthdays
}

TEST(BirthdaysReport, NextBirthdayColumnsWhenAnyoneHasOne) {
    MemTable t;
    Fields(t, {{"Name", FieldType::String}, {"DOB", FieldType::DateTime}, {"DOD", FieldType::DateTime},
               {"Age", FieldType::Float}, {"StarSign", FieldType::String}, {"NextBirthday", FieldType::Date},
               {"DaysUntil", FieldType::Integer}});
    // Bob's empty next-birthday values do not bring in columns 5 and 6; Ann's date and day count
    // do.
    t.AppendRaw({std::string("Bob"), EncodeDate(1940, 1, 1), EncodeDate(2020, 1, 1), 80.0, std::string("Capricorn"),
                 Value{}, Value{}});
    DocumentHeader h;
    EXPECT_EQ(TrpSta(Settings(h), t).Selection(), "0;1;2;3;4");
    t.AppendRaw({std::string("Ann"), EncodeDate(1950, 5, 1), Value{}, 75.9, std::string("Taurus"),
                 EncodeDate(2026, 5, 1), int64_t{58}});
    TrpSta report(Settings(h), t);
    EXPECT_EQ(report.Selection(), "0;1;2;3;4;5;6");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    const auto texts = AllTexts(canvas);
    for (const char* s : {"Next Birthday", "Days Until", "01/05/2026", "58"}) EXPECT_TRUE(Has(texts, s)) << s;
}

TEST(ProRataReport, ColumnSetAndNegativeShares) {
    MemTable t;
    Fields(t, {{"Name", FieldType::String}, {"Share", FieldType::Float}, {"ShareFrac", FieldType::Float}});
    t.AppendRaw({std::string("A"), -12.5, 33.3333});
    DocumentHeader h;
    // Bit 12 is set but gives no column; the selection holds only 3, 4 and 5.
    h.Set(hdr::ProReportColumns, static_cast<uint16_t>((1u << 3) | (1u << 4) | (1u << 5) | (1u << 12)));
    TrpPro report(Settings(h), t, MoneyFormat{});
    EXPECT_EQ(report.Selection(), "3;4;5");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    const auto texts = AllTexts(canvas);
    // A negative share prints in brackets, and 33.3333 prints as "33.33%".
    EXPECT_TRUE(Has(texts, "($12.50)"));
    EXPECT_TRUE(Has(texts, "33.33%"));

    // A whole percentage keeps its decimals; the weight column is headed in words.
    t.AppendRaw({std::string("B"), 50.0, 50.0});
    h.Set(hdr::ProReportColumns, static_cast<uint16_t>((1u << 3) | (1u << 5) | (1u << 6)));
    TrpPro weights(Settings(h), t, MoneyFormat{});
    FixedMetricCanvas c2;
    weights.Print(c2);
    const auto t2 = AllTexts(c2);
    EXPECT_TRUE(Has(t2, "50.00%"));
    EXPECT_TRUE(Has(t2, "Weight"));
}

TEST(MathAndPlanReports, PrintTheirRows) {
    MemTable m;
    Fields(m, {{"DFrom", FieldType::DateTime}, {"Days", FieldType::Integer}, {"Months", FieldType::Integer},
               {"Years", FieldType::Integer}, {"DTo", FieldType::DateTime}, {"Description", FieldType::String}});
    m.AppendRaw({EncodeDate(2026, 1, 1), int64_t{10}, int64_t{2}, int64_t{1}, EncodeDate(2027, 3, 11), std::string("x")});
    DocumentHeader h;
    // With a plain heading, the texts are the heading, the six captions and the row's cells, in
    // that order.
    FixedMetricCanvas c1;
    TrpMth(Settings(h), m).Print(c1);
    EXPECT_EQ(AllTexts(c1), (std::vector<std::string>{"Report", "Start", "Days", "Months", "Years", "End",
                                                      "Description", "01/01/2026", "10", "2", "1", "11/03/2027", "x"}));
    // A row that rolls a closed last day prints how; one counting open days prints as before.
    MemTable r;
    // A row with Rule 1 prints its explanation, wrapped to the column; the row with Rule 0 prints
    // none.
    Fields(r, {{"DFrom", FieldType::DateTime}, {"Days", FieldType::Integer}, {"DTo", FieldType::DateTime},
               {"Description", FieldType::String}, {"Rule", FieldType::Integer}, {"Explanation", FieldType::String}});
    r.AppendRaw({EncodeDate(2026, 4, 4), int64_t{14}, EncodeDate(2026, 4, 20), std::string("Serve"), int64_t{1},
                 std::string("Saturday 18 April 2026 is a weekend day, moved to Monday 20 April 2026.")});
    r.AppendRaw({EncodeDate(2026, 4, 4), int64_t{14}, EncodeDate(2026, 4, 23), std::string("Answer"), int64_t{0},
                 std::string("The calendar period ends on ...")});
    FixedMetricCanvas c3;
    TrpMth(Settings(h), r).Print(c3);
    const auto rows = AllTexts(c3);
    EXPECT_TRUE(Has(rows, "Saturday 18 April 2026 is a weekend day,")) << ::testing::PrintToString(rows);   // wrapped
    EXPECT_TRUE(Has(rows, "Answer"));
    EXPECT_FALSE(Has(rows, "The calendar period ends on ..."));

    MemTable p;
    Fields(p, {{"Step", FieldType::String}, {"Who", FieldType::String}, {"Date", FieldType::DateTime}});
    for (int i = 0; i < 3; ++i) p.AppendRaw({std::string("Step ") + std::to_string(i), std::string("Us"), EncodeDate(2026, 1, 1 + i)});
    h.Set(hdr::cbBand, true);
    FixedMetricCanvas c2;
    TrpPln(Settings(h), p).Print(c2);
    int rects = 0;
    for (const auto& it : c2.Items()) rects += it.kind == FixedMetricCanvas::Kind::Rect;
    // With banding, only the second of three rows is shaded.
    EXPECT_EQ(rects, 1);   // the second of three rows
    EXPECT_TRUE(Has(AllTexts(c2), "Step 2"));
}

// AppendRaw takes values by position, so rows elsewhere in the file must follow this field order.
MemTable& ChronologyTable(MemTable& t) {
    Fields(t, {{"Date", FieldType::Date}, {"Name", FieldType::Memo}, {"Print", FieldType::Boolean},
               {"Memo", FieldType::Memo}, {"DateString", FieldType::String}, {"pBold", FieldType::Boolean},
               {"Red", FieldType::Boolean}});
    return t;
}

// The hidden row is not printed, and the shown row's memo is only a blank, so no footnotes are
// wanted even with the footnote flag set.
TEST(ChronologyReport, NoPrintedRowsAndFootnotesWithoutMemos) {
    MemTable t;
    ChronologyTable(t);
    t.AppendRaw({EncodeDate(2026, 1, 5), std::string("Hidden"), false, std::string("note"), std::string("5/1/26"),
                 false, false});
    t.AppendRaw({EncodeDate(2026, 1, 6), std::string("Shown"), true, std::string(" "), std::string("6/1/26"),
                 false, false});
    DocumentHeader h;
    h.Set(hdr::cbChrFootnote, true);
    TrpChr report(Settings(h, "Chronology", true), t);
    EXPECT_FALSE(report.FootnotesWanted());
    EXPECT_EQ(report.Selection(), "8;10");
    FixedMetricCanvas canvas;
    report.Print(canvas);
    EXPECT_EQ(AllTexts(canvas), (std::vector<std::string>{"Chronology", "Date", "Event", "6/1/26", "Shown"}));

    MemTable none;
    ChronologyTable(none);
    FixedMetricCanvas empty;
    // An empty chronology still prints its title and header.
    TrpChr(Settings(h, "Chronology", true), none).Print(empty);
    EXPECT_EQ(AllTexts(empty), (std::vector<std::string>{"Chronology", "Date", "Event"}));
}

// pBold and Red make the event bold and red, and its memo prints as an italic 9-point footnote. A
// single "Footnote" heading appears whether or not the footnotes start a new page.
TEST(ChronologyReport, RowStylesAndFootnotesTable) {
    MemTable t;
    ChronologyTable(t);
    t.AppendRaw({EncodeDate(2026, 1, 5), std::string("Filed"), true, std::string("See bundle p. 4"),
                 std::string("5/1/26"), true, true});
    t.AppendRaw({EncodeDate(2026, 1, 6), std::string("Served"), true, std::string(""), std::string("6/1/26"),
                 false, false});
    for (bool newPage : {false, true}) {
        DocumentHeader h;
        h.Set(hdr::cbChrFootnote, true);
        h.Set(hdr::cbFootnoteNewPage, newPage);
        h.Set(hdr::cbChrDow, true);
        TrpChr report(Settings(h, "Chronology", true), t);
        // Turning on cbChrDow puts columns 5 and 13 before the date and event columns.
        EXPECT_EQ(report.Selection(), "5;13;8;10");
        FixedMetricCanvas canvas;
        report.Print(canvas);
        EXPECT_EQ(canvas.PageCount(), newPage ? 2 : 1);
        const FixedMetricCanvas::Item* filed = nullptr;
        const FixedMetricCanvas::Item* note = nullptr;
        int footnoteHeaders = 0;
        for (const auto& it : canvas.Items()) {
            if (it.text == "Filed") filed = &it;
            if (it.text == "See bundle p. 4") note = &it;
            footnoteHeaders += it.text == "Footnote";
        }
        ASSERT_TRUE(filed && note);
        EXPECT_EQ(filed->font.style, kFontBold);
        EXPECT_EQ(filed->font.colour, (Rgb{255, 0, 0}));
        EXPECT_EQ(note->font.style, kFontItalic);
        EXPECT_EQ(note->font.points, 9);
        EXPECT_EQ(note->page, newPage ? 1 : 0);
        EXPECT_EQ(footnoteHeaders, 1);
        if (newPage) {
            // The footnotes page begins with the title, not the table's header.
            EXPECT_EQ(canvas.Texts(1).front(), "Chronology");   // the title, no table header
        }
    }
}

}  // namespace
}  // namespace clx
