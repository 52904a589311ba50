// Text a person typed that a spreadsheet would take for a formula is written so that it shows
// as text, in delimited text, SYLK and the clipboard alike; numbers the program wrote stay numbers.
#include <gtest/gtest.h>

#include "output/delimited.h"
#include "output/grid_export.h"
#include "sheets/money.h"

namespace clx {
namespace {

struct Cell {
    const char* name;
    std::string typed;
    std::string csv;    // the field in a comma-delimited line
    std::string sylk;   // the cell's value after ";K", or "" for no cell
    std::string tsv;    // the cell in the clipboard's tab-separated text
};

const std::vector<Cell>& Cells() {
    static const std::vector<Cell> cells = {
        {"formula", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
         "\"'=HYPERLINK(\"http://x\",\"y\")\"", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"plus", "+1", "\"'+1\"", "\"'+1\"", "'+1"},
        {"minus as text", "-2", "\"'-2\"", "\"'-2\"", "'-2"},
        {"at", "@SUM(A1)", "\"'@SUM(A1)\"", "\"'@SUM(A1)\"", "'@SUM(A1)"},
        {"leading tab", "\tx", "\"'\tx\"", "\"'\tx\"", "' x"},
        {"leading carriage return", "\rx", "\"'\rx\"", "\"'\x1b :x\"", "' x"},
        {"normal text", "Smith; Jones & Co", "Smith; Jones & Co", "\"Smith;; Jones & Co\"", "Smith; Jones & Co"},
        {"tab inside", "a\tb", "a\tb", "\"a\tb\"", "a b"},
        {"empty", "", "", "", ""},
    };
    return cells;
}

TEST(FormulaCells, DelimitedTextQuotesTypedFormulasAndKeepsAmounts) {
    MemTable t("taCells");
    t.AddField("S", FieldType::String, 60);
    t.AddField("M", FieldType::Memo);
    t.AddField("C", FieldType::Currency);
    t.AddField("F", FieldType::Float);
    for (const Cell& c : Cells()) {
        t.Append();
        t.FieldByName("S").SetString(c.typed);
        t.FieldByName("M").SetString(c.typed);
        t.FieldByName("C").SetFloat(-2);
        t.FieldByName("F").SetFloat(-2);
        t.Post();
    }
    Locale loc = Locale::Default();
    loc.negCurrencyFormat = 1;   // -$2.00: an amount that begins with a minus
    const std::string amount = MoneyText(-2, loc);
    ASSERT_EQ(amount.front(), '-');
    const std::string text = DelimitedText(t, "S;M;C;F", true, ",", "dd/mm/yyyy", loc);
    std::string expected = "S,M,C,F\r\n";
    for (const Cell& c : Cells()) expected += c.csv + "," + c.csv + "," + amount + ",-2\r\n";
    EXPECT_EQ(text, expected);
}

TEST(FormulaCells, SylkAndClipboardTextCellsShowAsTextAndAmountsStayNumbers) {
    ExportGrid g;
    g.columns = {{"Note", ExportCellKind::Text, "", false, false, true},
                 {"Amount", ExportCellKind::Number, "", false, true, false},
                 {"Zone", ExportCellKind::Text, "", false, false, false}};   // the program's own text
    for (const Cell& c : Cells()) {
        g.cells.push_back({c.typed});
        g.cells.push_back({"-2.00", -2, true});
        g.cells.push_back({"-9:00"});
    }
    g.totals = {{"-total"}, {"-4.00"}, {}};   // the program's own text in a number column stays as it is
    const std::string text = SylkText(g);
    for (size_t r = 0; r < Cells().size(); ++r) {
        const Cell& c = Cells()[r];
        SCOPED_TRACE(c.name);
        const std::string y = "C;Y" + std::to_string(r + 2);
        if (c.sylk.empty()) EXPECT_EQ(text.find(y + ";X1;"), std::string::npos);
        else EXPECT_NE(text.find(y + ";X1;K" + c.sylk + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(y + ";X2;K-2\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(y + ";X3;K\"-9:00\"\r\n"), std::string::npos) << text;
    }
    const std::string totals = "C;Y" + std::to_string(Cells().size() + 2);
    EXPECT_NE(text.find(totals + ";X1;K\"'-total\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(totals + ";X2;K\"-4.00\"\r\n"), std::string::npos) << text;

    std::string clip = "Note\tAmount\tZone\n";
    for (const Cell& c : Cells()) clip += c.tsv + "\t-2.00\t-9:00\n";
    EXPECT_EQ(GridClipboard(g).text, clip + "'-total\t-4.00\t\n");
}

}  // namespace
}  // namespace clx
