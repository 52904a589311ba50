/*
 * Tests a table layout class, TRpb, by printing onto a FixedMetricCanvas that records every text,
 * line and shaded rectangle with its position, so each test can check the geometry directly. The
 * Fixture wires a row callback into SelectColumns that reads cells from `rows` by column id.
 * PrintAll makes the calls in the order the class expects: PrintTitleAndHeader, then PrintRow for
 * each row, then Finish. The tests cover column selection and stretching, page breaks and split
 * rows, word fitting and wrapping, rules and banding, and the page setup and option flags read
 * from a DocumentHeader.
 */
#include "output/report_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "files/docheader.h"

namespace clx {
namespace {

using Kind = FixedMetricCanvas::Kind;

// 10-point fonts: lines 5 mm high, characters 2 mm wide. A4 portrait with the minimum margins:
// body from 15 to 274.5 mm, 10 to 200 mm across.
TFontSet Ten(TFontSet f) {
    // Every expected width and height in these tests assumes this size, so changing it changes
    // them all.
    f.size = 10;
    return f;
}

// `canvas` is declared before `rpb` because members are built in declaration order and `rpb` is
// constructed with `canvas`.
struct Fixture {
    FixedMetricCanvas canvas;
    TRpb rpb{canvas, ReportPageSetup{}};
    std::vector<std::vector<std::string>> rows;
    // Kept by Select so that PrintAll knows whether to band alternate rows.
    uint32_t options = 0;

    // Passes 10-point body and header fonts and the body's right and left edges. The callback
    // looks the row up with at(), so a row index past `rows` throws; a column id beyond the row's
    // cells leaves `text` as it came in.
    void Select(std::string_view selection, uint32_t opts = 0) {
        options = opts;
        rpb.SelectColumns(selection, opts, kRuleAll, Ten(TFontSet::Body(opts)), Ten(TFontSet::Header(opts)),
                          rpb.Right(), rpb.Left(), [this](const TRpbColumn& c, int row, std::string& text) {
                              const auto& r = rows.at(static_cast<size_t>(row));
                              const auto i = static_cast<size_t>(c.id);
                              if (i < r.size()) text = r[i];
                          });
    }
    // Odd rows get shade 10 only when banding is on, so rows 1 and 3 of four are shaded, which
    // matches the ShadeColour(10) checked in the rules test.
    void PrintAll(const RichText& title = RichText()) {
        rpb.PrintTitleAndHeader(title);
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            rpb.PrintRow(false, i, (options & rpo::Banding) && i % 2 == 1 ? 10 : 0);
        rpb.Finish();
    }
    // Filters the canvas's recorded items to one kind, keeping their drawing order.
    std::vector<const FixedMetricCanvas::Item*> Items(Kind kind) const {
        std::vector<const FixedMetricCanvas::Item*> out;
        for (const auto& it : canvas.Items())
            if (it.kind == kind) out.push_back(&it);
        return out;
    }
    // The texts of a column's cells by page, joined without the breaking blanks.
    std::string ColumnText(double left, double right) const {
        std::string s;
        for (const auto& it : canvas.Items())
            if (it.kind == Kind::Text && it.x1 >= left - 1e-6 && it.x2 <= right + 1e-6) s += it.text;
        return s;
    }
};

// Each case defines columns by id, selects them and checks every selected width, and that each
// column starts where the one before it ended. Worked: "two stretch columns" leave 190 − 40 = 150
// mm, split 75 and 75; in "fixed over the page" the stretch columns lose 48 and 32 of the 80 mm,
// giving 12 and 8.
TEST(ReportTableLayout, SelectionAndStretch) {
    struct Case {
        const char* name;
        std::string selection;
        std::vector<std::pair<double, bool>> defs;   // width, stretch of ids 0, 1, 2...
        std::vector<double> widths;                  // of the selected columns, in order
    } cases[] = {
        // 190 mm available.
        {"undefined ids print nothing", "0;9;1;x", {{30, false}, {40, false}}, {30, 40}},
        {"no stretch: narrower than the page", "1;0", {{30, false}, {40, false}}, {40, 30}},
        {"one stretch column fills the page", "0;1", {{30, false}, {40, true}}, {30, 160}},
        {"two stretch columns share the rest", "0;1;2", {{40, false}, {50, true}, {50, true}}, {40, 75, 75}},
        // Fixed 170 + stretch 60 + 40 = 270: both shrink by 80 in proportion to their widths.
        {"fixed over the page: stretch shrinks", "0;1;2", {{170, false}, {60, true}, {40, true}}, {170, 12, 8}},
        {"duplicates once", "0;0;1", {{30, false}, {40, false}}, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (size_t i = 0; i < c.defs.size(); ++i)
            f.rpb.AddColumn(static_cast<int>(i), "C" + std::to_string(i), c.defs[i].first, c.defs[i].second);
        f.Select(c.selection);
        ASSERT_EQ(f.rpb.Selected().size(), c.widths.size());
        // The first column starts at the 10 mm left body edge. Widths are compared within 0.11 mm,
        // left edges almost exactly.
        double x = 10;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_NEAR(f.rpb.Selected()[i]->width, c.widths[i], 0.11) << i;
            EXPECT_NEAR(f.rpb.Selected()[i]->left, x, 1e-9) << i;
            x += f.rpb.Selected()[i]->width;
        }
    }
}

// Two fixed 150 mm columns need 300 mm but only 190 mm is available, so each becomes 190 / 2 = 95
// mm and the last one ends at the right edge, 200.
TEST(ReportTableLayout, FixedColumnsBeyondThePaperAreNarrowedTogether) {
    Fixture f;
    f.rpb.AddColumn(0, "A", 150, false);
    f.rpb.AddColumn(1, "B", 150, false);
    f.Select("0;1");
    EXPECT_NEAR(f.rpb.Selected()[0]->width, 95, 1e-9);
    EXPECT_NEAR(f.rpb.Selected()[1]->Right(), 200, 1e-9);
}

// With no rows, only one page is printed: the title, then the header captions in column order.
TEST(ReportTablePages, EmptyTablePrintsTitleAndHeaderOnly) {
    Fixture f;
    f.rpb.AddColumn(0, "From", 35, false);
    f.rpb.AddColumn(1, "Event", 40, true);
    f.Select("0;1");
    f.PrintAll(RichText::FromPlainText("My title"));
    EXPECT_EQ(f.canvas.PageCount(), 1);
    EXPECT_EQ(f.canvas.Texts(0), (std::vector<std::string>{"My title", "From", "Event"}));
}

// 120 rows at 35 a page need 105 rows on three pages and 15 on a fourth. Every page must restart
// with the title and header, and each of r0 to r119 must appear exactly once, so no row is lost or
// repeated at a break.
TEST(ReportTablePages, HeaderRepeatsAndEveryRowPrintsOnce) {
    Fixture f;
    f.rpb.AddColumn(0, "No", 20, false);
    for (int i = 0; i < 120; ++i) f.rows.push_back({"r" + std::to_string(i)});
    f.Select("0");
    f.PrintAll(RichText::FromPlainText("T"));
    // Rows are 7 mm (5 mm line and 1 mm margins); title 5 + 2, header 7: 35 rows a page.
    EXPECT_EQ(f.canvas.PageCount(), 4);
    std::map<std::string, int> seen;
    for (int p = 0; p < f.canvas.PageCount(); ++p) {
        const auto texts = f.canvas.Texts(p);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], "T");
        EXPECT_EQ(texts[1], "No");
        for (size_t i = 2; i < texts.size(); ++i) ++seen[texts[i]];
    }
    EXPECT_EQ(seen.size(), 120u);
    for (const auto& [text, n] : seen) EXPECT_EQ(n, 1) << text;
    // Nothing may reach more than 1 mm below Bottom, which is where the footer line sits in the
    // rules test.
    for (const auto& it : f.canvas.Items()) EXPECT_LE(it.y2, f.rpb.Bottom() + 1 + 1e-9);
}

// A row of n lines after enough one-line rows to leave `left` mm on the page.
struct SplitCase {
    // Millimetres free on the page before the tall row.
    double left;
    int lines;
    int expectOnFirstPage;   // lines of the tall row on the first page
};

// A 7 mm row is one 5 mm line plus 1 mm margins. With 14 mm left, two lines fit (12 mm) and the
// row splits; 10 mm takes one line. 7 mm could hold one line, but the row still moves whole,
// because splitting needs ten millimetres left.
TEST(ReportTablePages, TallRowSplitsWithTenMillimetresLeftElseMovesWhole) {
    for (const SplitCase c : {SplitCase{14, 6, 2}, SplitCase{10, 6, 1}, SplitCase{7, 6, 0}}) {
        SCOPED_TRACE(c.left);
        Fixture f;
        f.rpb.AddColumn(0, "Text", 40, false);
        f.Select("0");
        f.rpb.PrintTitleAndHeader(RichText());
        // Header 7 mm from 15: rows from 22 to 274.5 (252.5 mm). Fill with 7 mm rows, then a
        // gap row of one line at the end to leave exactly c.left.
        const double space = f.rpb.Bottom() - f.rpb.Y() - c.left;
        const int full = static_cast<int>(space / 7);
        for (int i = 0; i < full; ++i) f.rows.push_back({"x"});
        for (int i = 0; i < full; ++i) f.rpb.PrintRow(false, i);
        f.rpb.Skip(space - full * 7);
        ASSERT_NEAR(f.rpb.SpaceLeft(), c.left, 1e-9);
        std::string tall;
        for (int i = 0; i < c.lines; ++i) tall += (i ? "\n" : "") + std::string("L") + std::to_string(i);
        f.rows.push_back({tall});
        f.rpb.PrintRow(false, full);
        f.rpb.Finish();
        ASSERT_EQ(f.canvas.PageCount(), 2);
        int first = 0;
        // The header "Text" and the filler cells "x" never start with 'L', so only lines of the
        // tall row are counted.
        for (const auto& t : f.canvas.Texts(0)) first += t[0] == 'L';
        EXPECT_EQ(first, c.expectOnFirstPage);
        const auto second = f.canvas.Texts(1);
        // The title was empty, so the header row is the first text on the new page.
        EXPECT_EQ(second.front(), "Text");   // the header row again
        int rest = 0;
        for (const auto& t : second) rest += t[0] == 'L';
        EXPECT_EQ(first + rest, c.lines);
    }
}

// 130 lines of 5 mm cannot fit on two pages of body. The size check expects the header on all
// three pages and every character of the cell printed once, without its 130 newlines.
TEST(ReportTablePages, RowTallerThanAPageRunsOnAndEnds) {
    Fixture f;
    f.rpb.AddColumn(0, "Text", 40, false);
    f.Select("0");
    std::string tall;
    for (int i = 0; i < 130; ++i) tall += "w" + std::to_string(i) + "\n";
    f.rows.push_back({tall});
    f.PrintAll();
    EXPECT_EQ(f.canvas.PageCount(), 3);
    EXPECT_EQ(f.ColumnText(10, 50).size(), std::string("Text").size() * 3 + tall.size() - 130);
}

// The fields are landscape, top, left, right and bottom, all far larger than A4. The body must
// still be at least 50 mm each way, starting at a non-negative position.
TEST(ReportTablePages, MarginsLargerThanThePageLeaveABodyToPrintIn) {
    FixedMetricCanvas canvas;
    TRpb rpb(canvas, ReportPageSetup{false, 500, 300, 300, 1000});
    EXPECT_GE(rpb.Bottom() - rpb.Top(), 50);
    EXPECT_GE(rpb.Right() - rpb.Left(), 50);
    EXPECT_GE(rpb.Top(), 0);
    EXPECT_GE(rpb.Left(), 0);
}

// A title of 200 lines (ending in "\r\n") is about 1000 mm high. It is cut, yet each of the three
// rows prints once, all within three pages.
TEST(ReportTablePages, TitleTallerThanThePageIsCutAndRowsStillPrint) {
    Fixture f;
    f.rpb.AddColumn(0, "H", 20, false);
    f.rows = {{"a"}, {"b"}, {"c"}};
    f.Select("0");
    std::string huge;
    for (int i = 0; i < 200; ++i) huge += "line\r\n";
    f.PrintAll(RichText::FromPlainText(huge));
    int rows = 0;
    for (int p = 0; p < f.canvas.PageCount(); ++p)
        for (const auto& t : f.canvas.Texts(p)) rows += t == "a" || t == "b" || t == "c";
    EXPECT_EQ(rows, 3);
    EXPECT_LE(f.canvas.PageCount(), 3);
}

// A name column narrower than its longest word takes room from the stretching column, up to
// twice its width; without a stretching column (or past twice) the word is cut as before.
TEST(ReportTableText, ColumnsWidenForTheirLongestWordWhereThereIsRoom) {
    // Worked: "Leaseholders" is 12 × 2 = 24 mm plus a 1 mm margin each side, giving 26. Thirty
    // 'w's would need 62 mm but stop at 40, twice the defined 20.
    struct Case {
        const char* name;
        bool stretch;
        std::string word;
        double want;   // width of column 0
    } cases[] = {
        {"fits: unchanged", true, "Seller", 20},
        {"widened to the word", true, "Leaseholders", 26},          // 12 characters + margins
        {"at most twice as wide", true, std::string(30, 'w'), 40},
        {"no stretching column", false, "Leaseholders", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.rpb.AddColumn(0, "Name", 20, false);
        f.rpb.AddColumn(1, "Detail", 90, c.stretch);
        f.rows = {{"a", "x"}, {"The " + c.word + " and others", "y"}};
        f.Select("0;1");
        const double detailBefore = f.rpb.Selected()[1]->width;
        f.rpb.FitWords(2);
        EXPECT_NEAR(f.rpb.Selected()[0]->width, c.want, 0.01);
        EXPECT_NEAR(f.rpb.Selected()[1]->left, 10 + c.want, 0.01);
        // Column 0 only gains what the stretching column gives up, so the two widths together stay
        // the same.
        EXPECT_NEAR(f.rpb.Selected()[0]->width + f.rpb.Selected()[1]->width, 20 + detailBefore, 0.01);
    }
}

// The word mixes ASCII with Greek, CJK and a four-byte UTF-8 symbol. Every character must reach
// column A in order, so cuts may fall only between whole characters.
TEST(ReportTableText, LongWordsAndForeignCharactersKeepEveryCharacterInsideTheCell) {
    Fixture f;
    f.rpb.AddColumn(0, "A", 20, false);   // 18 mm inside: 9 characters
    f.rpb.AddColumn(1, "B", 30, false);
    const std::string word = "Unbreakable-καλημέρα-日本語-𝄞𝄞-" + std::string(40, 'z');
    f.rows = {{word, "short words wrap at blanks here"}};
    f.Select("0;1");
    f.PrintAll();
    EXPECT_EQ(f.ColumnText(10, 30), "A" + word);
    // B is 28 mm inside, which holds 14 characters: "short words wrap" (16) breaks after "words",
    // and "wrap at blanks" (14) fits exactly. The blanks at the breaks are dropped.
    EXPECT_EQ(f.ColumnText(30, 60), "Bshort wordswrap at blankshere");
    for (const auto* it : f.Items(Kind::Text)) {
        // Each text must lie inside its column less the 1 mm margins: A from 11 to 29 and B from
        // 31 to 59.
        const bool inA = it->x1 >= 11 - 1e-9 && it->x2 <= 29 + 1e-9;
        const bool inB = it->x1 >= 31 - 1e-9 && it->x2 <= 59 + 1e-9;
        EXPECT_TRUE(inA || inB) << it->text;
    }
}

TEST(ReportTableRules, BandingShadingRulesAndFooter) {
    struct Case {
        uint32_t options;
        int rects;            // shaded rectangles
        bool footer;
        int perimeterLines;
        bool cellBottoms;
    } cases[] = {
        {0, 0, true, 0, false},
        {rpo::Banding, 2, true, 0, false},                       // rows 1 and 3 of 4
        {rpo::ShadedHeading | rpo::Banding, 3, true, 0, false},  // and the header
        {rpo::CellLines, 0, false, 0, true},
        {rpo::Perimeter, 0, false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Fixture f;
        f.rpb.AddColumn(0, "A", 20, false);
        f.rpb.AddColumn(1, "B", 20, false);
        f.rows = {{"1"}, {"2"}, {"3"}, {"4"}};
        f.Select("0;1", c.options);
        f.PrintAll();
        const auto rects = f.Items(Kind::Rect);
        EXPECT_EQ(static_cast<int>(rects.size()), c.rects);
        for (const auto* r : rects) {
            // The header band starts at the 15 mm top margin and takes shade 15; row bands take
            // 10. Every rectangle spans both 20 mm columns.
            const bool header = r->y1 == 15;
            EXPECT_EQ(r->colour, ShadeColour(header ? 15 : 10));
            EXPECT_NEAR(r->x2 - r->x1, 40, 1e-9);
        }
        int footer = 0, perimeter = 0, bottoms = 0;
        // Header plus four rows at 7 mm each, with no title.
        const double tableBottom = 15 + 7 * 5;
        for (const auto* l : f.Items(Kind::Line)) {
            // The footer is a rule across the full body width, 1 mm below Bottom.
            footer += l->y1 == f.rpb.Bottom() + 1 && l->x1 == 10 && l->x2 == 200;
            // Perimeter lines are horizontals across the table (10 to 50 mm) or verticals at its
            // sides running from the header top to the table bottom.
            perimeter += (l->y1 == l->y2 && l->x1 == 10 && l->x2 == 50) ||
                         (l->x1 == l->x2 && (l->x1 == 10 || l->x1 == 50) && l->y1 == 15 && l->y2 == tableBottom);
            // Cell bottoms are one-column-wide horizontals below the header, which ends at 22 mm.
            bottoms += l->y1 == l->y2 && l->y1 > 22 && l->x2 - l->x1 == 20;
        }
        EXPECT_EQ(footer, c.footer ? 1 : 0);
        EXPECT_EQ(perimeter, c.perimeterLines);
        EXPECT_EQ(bottoms > 0, c.cellBottoms);
    }
}

TEST(ReportTableRows, ExtraSpaceRowStyleAndAlignment) {
    Fixture f;
    f.rpb.AddColumn(0, "Amount", 30, false, TextAlign::Right, TextAlign::Right);
    f.rows = {{"12.50"}, {"3.00"}};
    f.Select("0", rpo::RowGap);
    f.rpb.PrintTitleAndHeader(RichText());
    const double before = f.rpb.Y();
    RowStyle red{kFontBold | kFontItalic, Rgb{255, 0, 0}};
    f.rpb.PrintRow(false, 0, 0, &red);
    // With RowGap, a one-line row advances 5 mm line + 2 mm margins + 1.5 mm extra = 8.5 mm.
    EXPECT_NEAR(f.rpb.Y() - before, 5 + 2 + 1.5, 1e-9);
    f.rpb.PrintRow(false, 1);
    const auto texts = f.Items(Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    // The column runs from 10 to 40, so right-aligned text ends 1 mm short of 40.
    EXPECT_NEAR(texts[1]->x2, 39, 1e-9);   // right-aligned within the 1 mm margin
    EXPECT_EQ(texts[1]->font.colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(texts[1]->font.style, kFontBold | kFontItalic);
    // A style given to one row does not carry over to the next row printed without one.
    EXPECT_EQ(texts[2]->font.style, 0);
    EXPECT_EQ(texts[0]->font.style, kFontBold);   // the header keeps its own
}

// Worked: unit 0 scales by 25.4 (0.5 gives 12.7), and unit 2 by 10 (3 gives 30). In these cases
// the bottom comes out 7.5 mm above the scaled value (10 → 17.5, 25.4 → 32.9). A zero, negative,
// infinite or NaN margin falls back to 15 top and bottom and 10 at the sides.
TEST(ReportPageSetup, MinimumsUnitsAndOptions) {
    struct Case {
        int unit;
        double top, left, right, bottom;
        ReportPageSetup expect;
    } cases[] = {
        {1, 0, 0, 0, 0, {false, 15, 10, 10, 15}},
        {1, 20, 25, 12, 10, {false, 20, 25, 12, 17.5}},
        {0, 1, 0.5, 0.5, 1, {false, 25.4, 12.7, 12.7, 32.9}},
        {2, 3, 1, 2, 1, {false, 30, 10, 20, 17.5}},
        {1, -5, std::numeric_limits<double>::infinity(), 0, std::nan(""), {false, 15, 10, 10, 15}},
    };
    for (const Case& c : cases) {
        DocumentHeader h;
        h.Set(hdr::edUnits, static_cast<uint8_t>(c.unit));
        h.Set(hdr::edMarTop, c.top);
        h.Set(hdr::edMarLeft, c.left);
        h.Set(hdr::edMarRight, c.right);
        h.Set(hdr::edMarBottom, c.bottom);
        const ReportPageSetup p = PageSetupFor(h, 0);
        EXPECT_NEAR(p.top, c.expect.top, 1e-9);
        EXPECT_NEAR(p.left, c.expect.left, 1e-9);
        EXPECT_NEAR(p.right, c.expect.right, 1e-9);
        EXPECT_NEAR(p.bottom, c.expect.bottom, 1e-9);
    }
    // Footnotes join the options word only when the second argument is true, even though its
    // header flag is set.
    DocumentHeader h;
    h.Set(hdr::cbBand, true);
    h.Set(hdr::cbLandscape, true);
    h.Set(hdr::cbShadeHdg, true);
    h.Set(hdr::cbChrFootnote, true);
    EXPECT_EQ(ReportOptionsWord(h), rpo::Banding | rpo::Landscape | rpo::ShadedHeading);
    EXPECT_EQ(ReportOptionsWord(h, true), rpo::Banding | rpo::Landscape | rpo::ShadedHeading | rpo::Footnotes);
    EXPECT_TRUE(PageSetupFor(h, ReportOptionsWord(h)).landscape);
}

}  // namespace
}  // namespace clx
