/*
 * Tests the export of a table grid to a web page, SYLK spreadsheet text, clipboard content and
 * files, and the launcher that opens an exported file. The Grid_ fixture builds a MemTable with
 * eight typed fields and matching GridColumns (one hidden, one check box, one lookup). Rows are
 * appended raw, and Collect runs CollectExportGrid to turn them into an ExportGrid of cell texts
 * and values, which each writer then reads. ReadSylk parses the SYLK C and F records back into
 * maps so tests can check values and format codes by (row, column). The file tests work in a
 * temporary folder named after the process and remove it at the end.
 */
#include "output/grid_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "platform/fileio.h"
#include "output/export_launch.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// EncodeDate gives the day number that spreadsheets use; the SYLK test below expects 1 March 2024
// to come out as 45352.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// A grid over text, a number with a pattern, money, a date, a time, a check box and a lookup.
class Grid_ : public ::testing::Test {
protected:
    // Row passes values by position through AppendRaw, so this field order is the order of every
    // Row call: Name, Share, Amount, Date, At, Use, Kind, Hidden.
    Grid_() {
        t.AddField("Name", FieldType::String, 120);
        t.AddField("Share", FieldType::Float);
        t.AddField("Amount", FieldType::Currency);
        t.AddField("Date", FieldType::Date);
        t.AddField("At", FieldType::Time);
        t.AddField("Use", FieldType::Boolean);
        t.AddField("Kind", FieldType::Integer);
        t.AddField("Hidden", FieldType::String, 10);
        GridColumn use = GridColumn::Of("Use", "Use", 3);
        use.checkBox = true;
        GridColumn kind = GridColumn::Of("Kind", "Kind", 6);
        // The cell shows the text paired with the stored integer: the tests expect 2 to show
        // "Party" and expect 9, which has no entry, to show nothing.
        kind.pickList = {{"Court", 1}, {"Party", 2}};
        GridColumn hidden = GridColumn::Of("Hidden", "Hidden", 6);
        hidden.visible = false;
        // A "~" in a title is a line break. It becomes a space in clipboard and SYLK text and
        // "<br>" in the web page header, as the tests below expect.
        columns = {GridColumn::Of("Name", "Event~Name", 20), GridColumn::Of("Share", "Share", 8, "##0.00%"),
                   GridColumn::Of("Amount", "Amount", 10), GridColumn::Of("Date", "Date~dd/mm/yyyy", 10, "dd/mm/yyyy"),
                   GridColumn::Of("At", "At", 5, "hh:nn"), use, kind, hidden};
    }
    // Value{} leaves a field empty, and an empty cell gets empty text and no value.
    void Row(std::vector<Value> v) { t.AppendRaw(std::move(v)); }
    ExportGrid Collect() {
        ExportGrid g = CollectExportGrid(t, columns, Locale::Default());
        // The "&" in the title checks that the web page escapes the <title> as well as the cells.
        g.title = "Interval - a&b.cxz";
        return g;
    }
    MemTable t{"taGrid"};
    std::vector<GridColumn> columns;
};

TEST_F(Grid_, CellsAreTheGridsTextsOfTheVisibleColumns) {
    // 0.5 + 5/1440 is half a day plus five minutes, which the "hh:nn" pattern shows as 12:05.
    Row({std::string("Filing"), 12.5, 1234.5, D(2024, 3, 1), 0.5 + 5.0 / 1440, true, int64_t{2}, std::string("x")});
    // -3.0 checks that negative money shows in parentheses, and Kind 9 checks a value that matches
    // no pick-list entry.
    Row({Value{}, Value{}, -3.0, Value{}, Value{}, false, int64_t{9}, Value{}});
    const ExportGrid g = Collect();
    ASSERT_EQ(g.columns.size(), 7u);   // the hidden column is left out
    ASSERT_EQ(g.RowCount(), 2u);
    const std::vector<std::string> first = {"Filing", "12.50%", "$1,234.50", "01/03/2024", "12:05", "Yes", "Party"};
    const std::vector<std::string> second = {"", "", "($3.00)", "", "", "No", ""};
    for (size_t c = 0; c < 7; ++c) {
        EXPECT_EQ(g.Cell(0, c).text, first[c]) << c;
        EXPECT_EQ(g.Cell(1, c).text, second[c]) << c;
    }
    EXPECT_TRUE(g.Cell(0, 1).hasValue);
    // A date cell keeps the encoded day number as its value beside the formatted text, so the
    // spreadsheet writer can emit a real date.
    EXPECT_DOUBLE_EQ(g.Cell(0, 3).value, D(2024, 3, 1));
    EXPECT_FALSE(g.Cell(0, 5).hasValue);   // check boxes and lookups are text
    EXPECT_FALSE(g.Cell(0, 6).hasValue);
    EXPECT_FALSE(g.Cell(1, 1).hasValue);   // an empty cell has no value
    EXPECT_TRUE(g.columns[2].rightAligned);
    EXPECT_FALSE(g.columns[0].rightAligned);
}

TEST_F(Grid_, WebPageEscapesEveryTextAndBandsEverySecondRow) {
    Row({std::string("<b>Tom & \"Jerry\"</b> 'x' Zoë €"), 1.0, 1.0, D(2024, 1, 2), 0.0, true, int64_t{1}, Value{}});
    Row({std::string("line one\r\nline two"), 2.0, 2.0, D(2024, 1, 3), 0.0, false, int64_t{1}, Value{}});
    Row({std::string("see www.example.com/a?b=1&c=2."), 3.0, 3.0, D(2024, 1, 4), 0.0, false, int64_t{1}, Value{}});
    ExportGrid g = Collect();
    std::string page = WebPageText(g);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<title>Interval - a&amp;b.cxz</title>"), std::string::npos);
    EXPECT_NE(page.find("<th>Event<br>Name</th>"), std::string::npos);
    EXPECT_NE(page.find("<td>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; &#39;x&#39; Zoë €</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>line one<br>line two</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"n\">$1.00</td>"), std::string::npos);
    EXPECT_NE(page.find("tr.band td { background-color: #F0FBFF; }"), std::string::npos);
    // Rows 2 of 3 is banded, 1 and 3 are not.
    const size_t body = page.find("<tbody>");
    // "<tbody>" is seven characters, and one more (the line break) follows it. The first row must
    // start right there with a plain "<tr>", so the first row is not banded.
    EXPECT_EQ(page.find("<tr><td>&lt;b&gt;", body), body + 8);
    EXPECT_NE(page.find("<tr class=\"band\"><td>line one"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>see "), std::string::npos);
    EXPECT_EQ(page.find("<a "), std::string::npos);   // only the chronology links addresses

    g.links = true;
    page = WebPageText(g);
    EXPECT_NE(page.find("<td>see <a href=\"http://www.example.com/a?b=1&amp;c=2\">www.example.com/a?b=1&amp;c=2</a>.</td>"),
              std::string::npos);
    EXPECT_EQ(page.find("<a href=\"http://Tom"), std::string::npos);
}

TEST(ExportLinks, AddressesBecomeLinksAndTheRestStaysText) {
    ExportGrid g;
    // A single column that has only a title is enough, because the page is searched for one
    // "<td>".
    g.columns = {[] { ExportColumn c; c.title = "Name"; return c; }()};
    g.links = true;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mail (j.doe@firm.co.uk), now", "mail (<a href=\"mailto:j.doe@firm.co.uk\">j.doe@firm.co.uk</a>), now"},
        {"\"https://x.org/p?q='1'&r\"", "&quot;<a href=\"https://x.org/p?q=&#39;1&#39;&amp;r\">https://x.org/p?q=&#39;1&#39;&amp;r</a>&quot;"},
        {"@home or a@b or www. alone", "@home or a@b or www. alone"},
        {"javascript:alert(1) <script>", "javascript:alert(1) &lt;script&gt;"},
    };
    for (const auto& [text, html] : cases) {
        g.cells = {ExportCell{text}};
        const std::string page = WebPageText(g);
        EXPECT_NE(page.find("<td>" + html + "</td>"), std::string::npos) << text << "\n" << page;
    }
}

// The SYLK records of the cells: (row, column) → the K value, and the format index of the
// cell's F record.
struct SylkCells {
    // The SYLK "P;P" format records in file order; an F record's P number is an index into this
    // list.
    std::vector<std::string> formats;
    std::map<std::pair<int, int>, std::string> values;
    std::map<std::pair<int, int>, int> formatOf;
};
// Every line must end in "\r", which is checked and stripped. "P;P" lines only add a format. Only
// "C;" and "F;P" lines are split into fields, starting after the two-character record type. Y, X,
// K and P are kept, and any other field is ignored.
SylkCells ReadSylk(const std::string& text) {
    SylkCells out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        if (line.rfind("P;P", 0) == 0) out.formats.push_back(line.substr(3));
        if (line.rfind("C;", 0) != 0 && line.rfind("F;P", 0) != 0) continue;
        int y = 0, x = 0, p = -1;
        std::string k;
        // Fields split at single ";" (a doubled one is part of the text).
        size_t i = 2;
        while (i <= line.size()) {
            std::string field;
            // A ";" followed by another ";" is an escaped semicolon: one ";" is kept and both are
            // skipped. For example K"a;;b" reads as the field K"a;b". A lone ";", or one at the
            // end of the line, ends the field.
            while (i < line.size() && !(line[i] == ';' && (i + 1 >= line.size() || line[i + 1] != ';'))) {
                field += line[i];
                i += line[i] == ';' ? 2 : 1;
            }
            // Steps over the separating ";". The outer loop runs while i <= size, so a field that
            // ends at the end of the line is still read.
            ++i;
            if (field.empty()) continue;
            if (field[0] == 'Y') y = std::stoi(field.substr(1));
            else if (field[0] == 'X') x = std::stoi(field.substr(1));
            else if (field[0] == 'K') k = field.substr(1);
            else if (field[0] == 'P') p = std::stoi(field.substr(1));
        }
        // A C record without X or Y is filed under 0. An F record without P stores -1, and
        // format() below then throws from formats.at.
        if (line[0] == 'C') out.values[{y, x}] = k;
        else out.formatOf[{y, x}] = p;
    }
    return out;
}

TEST_F(Grid_, SylkTypesNumbersAndDatesAndEscapesText) {
    Row({std::string("a;b \"q\" Zoë\nnext"), 0.125, 1234.5, D(2024, 3, 1), 0.25, true, int64_t{1}, Value{}});
    // A name that is exactly the file's "ID;P" header checks that cell text is quoted and its ";"
    // doubled, so it cannot be read as a record.
    Row({std::string("ID;P"), Value{}, 0.1, D(1900, 2, 28), Value{}, false, int64_t{2}, Value{}});
    const std::string text = SylkText(Collect());
    // The file must open with the "ID;P" record and close with the "E" end record.
    EXPECT_EQ(text.rfind("ID;P", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), "E\r\n");
    const SylkCells s = ReadSylk(text);
    // Looks up the cell's F record, then the format at that P index. .at throws if the cell has no
    // F record.
    auto format = [&](int y, int x) { return s.formats.at(static_cast<size_t>(s.formatOf.at({y, x}))); };

    // Row 1 holds the column titles, with "~" turned into a space.
    EXPECT_EQ(s.values.at({1, 1}), "\"Event Name\"");
    // ";" doubled in the file, a line break as the escape for a line feed, quotes as they are.
    EXPECT_NE(text.find("C;Y2;X1;K\"a;;b \"q\" Zoë\x1b :next\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("C;Y3;X1;K\"ID;;P\"\r\n"), std::string::npos);
    EXPECT_EQ(s.values.at({3, 1}), "\"ID;P\"");
    // Numbers and dates are values; "%" is text in the grid's pattern, so it does not scale.
    EXPECT_EQ(s.values.at({2, 2}), "0.125");
    EXPECT_EQ(format(2, 2), "##0.00\"%\"");
    EXPECT_EQ(s.values.at({2, 3}), "1234.5");
    EXPECT_EQ(s.values.at({3, 3}), "0.1");
    EXPECT_EQ(format(2, 3), "\"$\"#,##0.00;;(\"$\"#,##0.00)");
    EXPECT_EQ(s.values.at({2, 4}), "45352");   // 1 March 2024 counted from 30 December 1899
    EXPECT_EQ(format(2, 4), "dd/mm/yyyy");
    EXPECT_EQ(s.values.at({2, 5}), "0.25");
    EXPECT_EQ(format(2, 5), "hh:mm");
    // Before March 1900 spreadsheets have no dates: the grid's text.
    EXPECT_EQ(s.values.at({3, 4}), "\"28/02/1900\"");
    EXPECT_FALSE(s.formatOf.contains({3, 4}));
    EXPECT_EQ(s.values.at({2, 6}), "\"Yes\"");
    EXPECT_EQ(s.values.at({3, 7}), "\"Party\"");
    EXPECT_FALSE(s.values.contains({3, 2}));   // empty cells are not written
}

// "ddddd", "c" and "t" follow the locale: "ddddd" gives the short date, with de's "." separator
// quoted. "nn" minutes become "mm". Single-quoted text becomes double-quoted. An empty negative
// section is filled with the positive one. ",0.0" gains the "#,##" grouping prefix.
TEST(SpreadsheetFormats, GridPatternsBecomeFormatCodes) {
    Locale de;
    de.shortDateFormat = "dd.MM.yyyy";
    de.dateSeparator = '.';
    de.timeFormat = "HH:mm:ss";
    const Locale en = Locale::Default();
    struct Case {
        std::string pattern, code;
        bool date;
        const Locale* loc;
    };
    const std::vector<Case> cases = {
        {"", "General", false, &en},
        {"####0.0", "####0.0", false, &en},
        {"###0.0000", "###0.0000", false, &en},
        {"##########0.00", "##########0.00", false, &en},
        {"#,##0.00", "#,##0.00", false, &en},
        {"0,000", "0,000", false, &en},
        {",0.0", "#,##0.0", false, &en},
        {"########0.00;(########0.00);0.00", "########0.00;(########0.00);0.00", false, &en},
        {"0.00;;'nil'", "0.00;0.00;\"nil\"", false, &en},
        {"##0.00%", "##0.00\"%\"", false, &en},
        {"dd/mm/yyyy", "dd/mm/yyyy", true, &en},
        {"ddd mm/dd/yyyy hh:mm", "ddd mm/dd/yyyy hh:mm", true, &en},
        {"hh:nn", "hh:mm", true, &en},
        {"ddddd", "m/d/yyyy", true, &en},
        {"ddddd", "dd\".\"mm\".\"yyyy", true, &de},
        {"dd/mm/yy", "dd\".\"mm\".\"yy", true, &de},
        {"c", "m/d/yyyy h:mm:ss AM/PM", true, &en},
        {"t", "h:mm AM/PM", true, &en},
        {"d 'of' mmmm", "d \"of\" mmmm", true, &en},
    };
    // The date flag picks the converter, because the same letters mean different things in number
    // and date patterns.
    for (const Case& c : cases) {
        const std::string code =
            c.date ? SpreadsheetDateFormat(c.pattern, *c.loc) : SpreadsheetNumberFormat(c.pattern, *c.loc);
        EXPECT_EQ(code, c.code) << c.pattern;
    }
}

// In the clipboard text a tab, "\r" and "\n" each become one space, so "a\tb\r\nc" gives "a b  c",
// and "<&>" is left as typed. The HTML part keeps the tab, turns the line break into "<br>",
// escapes the rest, bands the second row with an inline style and right-aligns money.
TEST_F(Grid_, ClipboardHoldsTabSeparatedRowsAndAnHtmlTable) {
    Row({std::string("a\tb\r\nc <&>"), 1.0, 1.0, D(2024, 1, 2), 0.0, true, int64_t{1}, Value{}});
    Row({std::string("second"), 2.0, 2.0, D(2024, 1, 3), 0.0, false, int64_t{2}, Value{}});
    const ClipboardContent cb = GridClipboard(Collect());
    EXPECT_EQ(cb.text,
              "Event Name\tShare\tAmount\tDate dd/mm/yyyy\tAt\tUse\tKind\n"
              "a b  c <&>\t1.00%\t$1.00\t02/01/2024\t00:00\tYes\tCourt\n"
              "second\t2.00%\t$2.00\t03/01/2024\t00:00\tNo\tParty\n");
    EXPECT_NE(cb.html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(cb.html.find("<td>a\tb<br>c &lt;&amp;&gt;</td>"), std::string::npos);
    EXPECT_NE(cb.html.find("<tr style=\"background-color:#F0FBFF\"><td>second</td>"), std::string::npos);
    EXPECT_NE(cb.html.find("<td style=\"text-align:right\">$2.00</td>"), std::string::npos);
}

TEST_F(Grid_, ATotalsRowEndsTheWebPageTheSpreadsheetAndTheClipboard) {
    Row({std::string("first"), 1.0, 1.25, D(2024, 1, 2), 0.0, true, int64_t{1}, Value{}});
    Row({std::string("second"), 2.0, 2.25, D(2024, 1, 3), 0.0, false, int64_t{2}, Value{}});
    ExportGrid g = Collect();
    const std::string plainPage = WebPageText(g), plainSylk = SylkText(g);
    EXPECT_EQ(plainPage.find("<tfoot>"), std::string::npos);
    // The "B" record gives the sheet's extent: Y3 is the title row plus two rows, and X7 is the
    // seven visible columns.
    EXPECT_NE(plainSylk.find("B;Y3;X7"), std::string::npos);

    // Totals are keyed by field name. Columns with no entry get an empty ExportCell, and the
    // hidden column is skipped, so g.totals lines up with g.columns.
    const std::map<std::string, Value> totals = {{"Name", std::string("Total")}, {"Amount", 3.5}, {"Date", D(2024, 1, 3)}};
    for (const GridColumn& c : columns) {
        if (!c.visible) continue;
        const auto it = totals.find(c.field);
        const FieldType type = t.Fields()[static_cast<size_t>(t.FieldIndex(c.field))].type;
        // ExportValueCell formats a total the way a row cell of that column and field type is
        // formatted, so "Amount" gets money text and a value.
        g.totals.push_back(it == totals.end() ? ExportCell{} : ExportValueCell(c, type, it->second, Locale::Default()));
    }
    const std::string page = WebPageText(g);
    // Total cells are <th>, and a number column keeps class "n" even when its total is empty.
    EXPECT_NE(page.find("<tfoot><tr><th>Total</th><th class=\"n\"></th><th class=\"n\">$3.50</th><th>03/01/2024</th>"),
              std::string::npos);
    EXPECT_LT(page.find("second"), page.find("<tfoot>"));

    const std::string text = SylkText(g);
    // The totals add one row to the extent, from Y3 to Y4.
    EXPECT_NE(text.find("B;Y4;X7"), std::string::npos);
    const SylkCells s = ReadSylk(text);
    EXPECT_EQ(s.values.at({4, 1}), "\"Total\"");
    EXPECT_EQ(s.values.at({4, 3}), "3.5");                      // a value, as in the rows
    // 3 January 2024 is 58 days before 1 March 2024: 45352 - 58 = 45294.
    EXPECT_EQ(s.values.at({4, 4}), "45294");
    EXPECT_FALSE(s.values.contains({4, 2}));

    const ClipboardContent cb = GridClipboard(g);
    // Takes the last line by searching for the "\n" before the final one; the empty cells still
    // leave their tabs.
    EXPECT_EQ(cb.text.substr(cb.text.rfind('\n', cb.text.size() - 2) + 1), "Total\t\t$3.50\t03/01/2024\t\t\t\n");
    EXPECT_NE(cb.html.find("<tfoot><tr><th style=\"text-align:left\">Total</th>"), std::string::npos);
}

TEST_F(Grid_, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft) {
    Row({std::string("x"), 1.0, 1.0, D(2024, 1, 2), 0.0, true, int64_t{1}, Value{}});
    // A folder per process id keeps parallel runs of this test apart.
    const fs::path dir = fs::temp_directory_path() / ("clx_grid_export_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const ExportGrid g = Collect();
    // Both writers go through the same three checks: missing folder, folder as target, and
    // overwrite.
    for (auto write : {&WriteWebPage, &WriteSylk}) {
        // The parent "no folder" does not exist, so the write must throw FileError, and its
        // message must name the path.
        const fs::path missing = dir / "no folder" / "out.htm";
        try {
            write(g, missing);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
        }
        // A target that is a folder: the error, and no stray temporary file beside it.
        const fs::path folder = dir / "folder.slk";
        fs::create_directories(folder);
        EXPECT_THROW(write(g, folder), FileError);
        // dir must hold only folder.slk. "ok" has not been written yet in this pass, so any second
        // entry is a leftover temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "stray files";
        fs::remove(folder);
        // Written whole over an older file.
        const fs::path ok = dir / "ok";
        { std::ofstream(ok) << "old content that is longer than nothing at all"; }
        write(g, ok);
        std::ifstream in(ok, std::ios::binary);
        // The file is read in binary mode, so the "\r\n" line ends are compared exactly with the
        // writer's text.
        const std::string back((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(back, write == &WriteWebPage ? WebPageText(g) : SylkText(g));
        fs::remove(ok);
    }
    fs::remove_all(dir);
}

// LaunchExportedFile takes the UI and a function that says whether the file exists yet. The cases
// show a first 1000 wait for every kind. Delimited text then opens without looking. Web pages and
// SYLK look up to ten times with 250 waits between looks. The result is the desktop's answer, or
// false if the file never appears.
TEST(ExportLaunch, WaitsThenOpensAsEachKindDoes) {
    using K = ExportFileKind;
    // Collects the number of each Wait call, in call order.
    auto waits = [](const FakeUi& ui) {
        std::vector<long long> w;
        for (const UiCall& c : ui.Calls())
            if (c.kind == UiCallKind::Wait) w.push_back(c.number);
        return w;
    };
    auto opened = [](const FakeUi& ui) {
        std::vector<std::string> o;
        for (const UiCall& c : ui.Calls())
            if (c.kind == UiCallKind::OpenDocument) o.push_back(c.text);
        return o;
    };
    {   // Delimited text is opened after one second whether or not it is there.
        FakeUi ui;
        EXPECT_TRUE(LaunchExportedFile(ui, "/no/such.csv", K::Delimited, [](const fs::path&) { return false; }));
        EXPECT_EQ(waits(ui), std::vector<long long>{1000});
        EXPECT_EQ(opened(ui), std::vector<std::string>{"/no/such.csv"});
    }
    {   // A web page that appears on the third look.
        FakeUi ui;
        int looks = 0;
        EXPECT_TRUE(LaunchExportedFile(ui, "/t/p.htm", K::WebPage, [&](const fs::path&) { return ++looks == 3; }));
        // The first look comes after the 1000 wait, and each failed look adds a 250 wait, so
        // success on the third look gives three waits.
        EXPECT_EQ(waits(ui), (std::vector<long long>{1000, 250, 250}));
        EXPECT_EQ(opened(ui), std::vector<std::string>{"/t/p.htm"});
    }
    {   // A SYLK file that never appears: ten looks, not opened.
        FakeUi ui;
        int looks = 0;
        EXPECT_FALSE(LaunchExportedFile(ui, "/t/s.slk", K::Sylk, [&](const fs::path&) { ++looks; return false; }));
        EXPECT_EQ(looks, 10);
        // 11 waits: the first 1000, then one after each of the ten failed looks.
        EXPECT_EQ(waits(ui).size(), 11u);
        EXPECT_TRUE(opened(ui).empty());
    }
    {   // The desktop's refusal is passed on.
        FakeUi ui;
        ui.SetOpenDocumentResult(false);
        EXPECT_FALSE(LaunchExportedFile(ui, "/t/p.htm", K::WebPage, [](const fs::path&) { return true; }));
    }
}

}  // namespace
}  // namespace clx
