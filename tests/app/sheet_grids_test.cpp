/*
 * Tests the exports built from the demonstration document's sheets. Each sheet's ExportGrid is
 * compared cell by cell with the texts the grid itself would show, then rendered as a web page and
 * as a SYLK file and parsed back to check that nothing is lost or reordered. A second test
 * switches the Multiple sheet's shared amount on and off and checks the CSV header, the totals row
 * and the clipboard line counts.
 */
#include "app/sheet_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <regex>
#include <sstream>

#include "output/delimited.h"
#include "sheets/grid_text.h"
#include "sheets/multiple_sheet.h"

namespace clx {
namespace {

// Reverses the web page's escaping so cells can be compared with the grid texts: line breaks back
// to newlines, links dropped, entities decoded. &amp; comes last so "&amp;lt;" ends as "&lt;", not
// "<".
std::string Unescape(std::string s) {
    s = std::regex_replace(s, std::regex("<br>"), "\n");
    s = std::regex_replace(s, std::regex("</?a[^>]*>"), "");
    const std::pair<const char*, const char*> refs[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [ref, ch] : refs) s = std::regex_replace(s, std::regex(ref), ch);
    return s;
}

// The demonstration document's every sheet: each export holds every cell of the grid as the
// grid shows it, and the spreadsheet's values are the stored ones.
TEST(SheetExports, TheDemonstrationsSheetsExportWithoutLoss) {
    Config config(std::string(CLX_BUILD_ROOT) + "/Bin/clx", Locale::Default());
    DocumentSession s(config);
    s.Open(config.Files().demo);
    // Recalculated first so calculated sheets hold rows before they are read.
    s.RecalculateAll();
    for (const SheetInfo& info : DocumentSheets()) {
        SCOPED_TRACE(std::string(info.name));
        MemTable& table = s.ShownTable(info.kind);
        const std::vector<GridColumn> columns = SheetGridColumns(s, info.kind);
        const ExportGrid g = SheetExportGrid(s, info.kind);
        ASSERT_EQ(g.columns.size(), columns.size());
        ASSERT_EQ(g.RowCount(), static_cast<size_t>(table.RecordCount()));
        EXPECT_GT(g.RowCount(), 0u);
        EXPECT_EQ(g.title, std::string(info.caption) + " - demo.cxz");

        // The grid's own texts, cell by cell.
        size_t nonEmpty = 0;
        for (size_t r = 0; r < g.RowCount(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                // Columns name their field; a negative index means the field is missing from the
                // table.
                const int f = table.FieldIndex(columns[c].field);
                ASSERT_GE(f, 0) << columns[c].field;
                const Value& v = table.RowValues(static_cast<int>(r))[static_cast<size_t>(f)];
                // Check-box columns are exported as Yes or No; all others as the grid formats them
                // for the locale.
                const std::string shown = columns[c].checkBox ? (GridCellChecked(v) ? "Yes" : "No")
                                                              : GridCellText(columns[c], table.Fields()[static_cast<size_t>(f)].type, v, s.Context().locale);
                EXPECT_EQ(g.Cell(r, c).text, shown) << r << " " << columns[c].field;
                nonEmpty += !shown.empty();
            }
        // More non-empty cells than rows, so the comparison is not passing on blank exports.
        EXPECT_GT(nonEmpty, g.RowCount());

        // The web page: every cell in order.
        const std::string page = WebPageText(g);
        std::vector<std::string> tds;
        // Non-greedy, so each match is one cell; the count must equal the grid's cells, in row
        // order.
        const std::regex td("<td[^>]*>(.*?)</td>");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), td); it != std::sregex_iterator(); ++it)
            tds.push_back(Unescape((*it)[1].str()));
        ASSERT_EQ(tds.size(), g.cells.size());
        for (size_t i = 0; i < tds.size(); ++i) EXPECT_EQ(tds[i], g.cells[i].text) << i;

        // The SYLK file: text cells as text, numbers and dates as their stored values.
        std::map<std::pair<size_t, size_t>, std::string> k;
        std::istringstream in(SylkText(g));
        std::string line;
        // Cell records carry row Y, column X and value K; getline splits at LF only, so each line
        // still ends with CR.
        const std::regex rec("C;Y(\\d+);X(\\d+);K(.*)\r");
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_match(line, m, rec)) k[{std::stoul(m[1]), std::stoul(m[2])}] = m[3];
        // Row 1 holds the quoted column titles; columns are counted from 1.
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ(k.at({1, c + 1}), "\"" + ExportTitleLine(columns[c].title) + "\"");
        for (size_t r = 0; r < g.RowCount(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                const ExportCell& cell = g.Cell(r, c);
                auto it = k.find({r + 2, c + 1});
                // An empty cell writes no record at all.
                if (cell.text.empty()) {
                    EXPECT_EQ(it, k.end());
                    continue;
                }
                ASSERT_NE(it, k.end()) << r << " " << c;
                if (cell.hasValue) {
                    double back = 0;
                    // Numbers and dates must come back equal to the stored value exactly, not to
                    // the shown text.
                    std::from_chars(it->second.data(), it->second.data() + it->second.size(), back);
                    EXPECT_EQ(back, cell.value) << it->second;
                } else {
                    // Text is quoted with each ';' doubled, and each line break, CRLF or LF,
                    // becomes the escape sequence shown.
                    std::string text = std::regex_replace(cell.text, std::regex(";"), ";;");
                    text = std::regex_replace(text, std::regex("\r?\n"), "\x1b :");
                    EXPECT_EQ(it->second, "\"" + text + "\"");
                }
            }
    }
}

// The Multiple sheet's exports: the grid's totals end the web page, spreadsheet and clipboard,
// and the CSV carries the amounts exactly while an amount is shared.
TEST(SheetExports, MultipleTotalsAndSharedAmounts) {
    Config config(std::string(CLX_BUILD_ROOT) + "/Bin/clx", Locale::Default());
    DocumentSession s(config);
    s.Open(config.Files().demo);
    for (bool share : {false, true}) {
        SCOPED_TRACE(share);
        MultipleSettings settings = s.Multiple().Settings();
        settings.shareAmount = share;
        // With the amount shared, the Amount total is 1000 shown with two decimals, "1000.00".
        settings.amount = 1000;
        s.Multiple().SetSettings(settings);
        s.ShowResultPage(SheetKind::Multiple);
        MemTable& mul = s.ShownTable(SheetKind::Multiple);
        ASSERT_GE(mul.RecordCount(), 2);

        const std::string fields = SheetCsvFieldList(s, SheetKind::Multiple);
        // The Amount field is listed only while the amount is shared.
        EXPECT_EQ(fields.find("Amount") != std::string::npos, share);
        const std::string csv = DelimitedText(mul, fields, true, ",", "dd/mm/yyyy", s.Context().locale);
        EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
                  share ? "DFrom,DTo,Days,Weeks,Years,Description,Comments,Amount"
                        : "DFrom,DTo,Days,Weeks,Years,Description,Comments");
        // One line for the titles and one per record: the CSV has no totals line.
        EXPECT_EQ(static_cast<int>(std::count(csv.begin(), csv.end(), '\n')), mul.RecordCount() + 1);   // rows only

        const ExportGrid g = SheetExportGrid(s, SheetKind::Multiple);
        ASSERT_EQ(g.totals.size(), g.columns.size());
        const MultipleFooter& f = s.Multiple().Footer();
        std::map<std::string, std::string> total;
        // Totals are keyed by the title's single-line form, one per column.
        for (size_t c = 0; c < g.columns.size(); ++c) total[ExportTitleLine(g.columns[c].title)] = g.totals[c].text;
        EXPECT_EQ(total.at("Days"), f.days);
        EXPECT_EQ(total.at("Weeks"), f.weeks);
        EXPECT_EQ(total.at("Years"), f.years);
        EXPECT_EQ(total.at("Description"), "Total");
        EXPECT_EQ(total.count("Amount"), share ? 1u : 0u);
        if (share) EXPECT_EQ(total.at("Amount"), "1000.00");
        EXPECT_NE(WebPageText(g).find("<tfoot>"), std::string::npos);
        const ClipboardContent cb = GridClipboard(g);
        // Titles, each record and the totals row: records plus 2 lines.
        EXPECT_EQ(static_cast<int>(std::count(cb.text.begin(), cb.text.end(), '\n')), mul.RecordCount() + 2);
    }
}

}  // namespace
}  // namespace clx
