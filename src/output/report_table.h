#pragma once
// The table printer of the sheet reports: columns of word-wrapped cells laid out in
// millimetres on a ReportCanvas, rows split across pages or moved whole, the title and the
// header row repeated on every page, banding and rules; the report options word, the page
// set-up from the print layout and the font sets.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/report_canvas.h"
#include "platform/richtext.h"

namespace clx {

struct DocumentHeader;

// The report options word, built from the print layout each time a report starts.
namespace rpo {
inline constexpr uint32_t Banding = 0x0001;
inline constexpr uint32_t CellLines = 0x0002;       // "Lines Between Rows"
inline constexpr uint32_t RowGap = 0x0004;          // "Extra Space Between Rows"
inline constexpr uint32_t Perimeter = 0x0008;       // "Line Around Perimiter"
inline constexpr uint32_t Landscape = 0x0010;
inline constexpr uint32_t Footnotes = 0x0040;       // chronology only
inline constexpr uint32_t ShadedHeading = 0x0100;
inline constexpr uint32_t DayOfWeek = 0x2000;       // chronology only
inline constexpr uint32_t FootnotesNewPage = 0x10000;   // chronology only
}  // namespace rpo

// The chronology's three extra bits are set only when chronology is true.
uint32_t ReportOptionsWord(const DocumentHeader& h, bool chronology = false);

// Rule bits of a cell: which sides get a line.
inline constexpr uint8_t kRuleTop = 1;
inline constexpr uint8_t kRuleBottom = 2;
inline constexpr uint8_t kRuleRight = 4;
inline constexpr uint8_t kRuleLeft = 8;
inline constexpr uint8_t kRuleAll = 15;

// The layout's fixed measures, millimetres.
inline constexpr double kCellMargin = 1.0;       // inside every cell, on all four sides
inline constexpr double kRowGapExtra = 1.5;      // per body row with rpo::RowGap
inline constexpr double kMinSplitSpace = 10.0;   // less left than this: the row moves whole
inline constexpr double kRulePen = 0.2;
inline constexpr double kFooterPen = 0.3;
inline constexpr double kTitleGap = 2.0;         // between the title and the table
inline constexpr double kMinStretchWidth = 5.0;  // a stretch column never shrinks below this

// Font, colour, style, alignment, rules and shade of a row kind.
struct TFontSet {
    std::string name = "Verdana";
    Rgb colour{};
    double size = 9;                   // points
    uint8_t style = 0;                 // kFont... bits
    TextAlign align = TextAlign::Left;
    uint8_t rules = 0;                 // kRule... bits
    int shade = 0;                     // percent grey; 0 or less: none

    ReportFont Font() const { return {name, size, style, colour}; }
    // Verdana 9 bold, left, ruled left and right, shaded 15 % with rpo::ShadedHeading.
    static TFontSet Header(uint32_t options);
    // Verdana 9, left; with rpo::CellLines ruled left, right and below.
    static TFontSet Body(uint32_t options);
};

// The base colour (black) mixed with white: 10 % is a light grey.
Rgb ShadeColour(int percent);

// Orientation and margins in millimetres, after the report's minimums.
struct ReportPageSetup {
    bool landscape = false;
    double top = 15, left = 10, right = 10, bottom = 22.5;
};
// A margin of the print layout in millimetres; unit as edUnits (0 inches, 1 millimetres,
// 2 centimetres, 3 points, 4 user defined: millimetres). Negative or non-finite values give 0.
double MarginMillimetres(double value, int unit);
// Top at least 15, bottom at least 15 and 7.5 more than the layout's (room for the footer
// rule), left and right at least 10; landscape from the options word.
ReportPageSetup PageSetupFor(const DocumentHeader& h, uint32_t options);

// Per-row changes of the body font: style bits replace the font set's, colour when given.
struct RowStyle {
    uint8_t style = 0;
    std::optional<Rgb> colour;
};

struct TRpbColumn {
    int id = 0;
    std::string caption;
    double definedWidth = 0;
    double width = 0;          // after the layout
    bool stretch = false;
    TextAlign headerAlign = TextAlign::Left, bodyAlign = TextAlign::Left;
    TFontSet header, body;     // the column's own copies of the selection's sets
    double left = 0;           // after the layout
    double Right() const { return left + width; }
};

// Fills the cell of a column for a body row (text arrives empty).
using CellProvider = std::function<void(const TRpbColumn& column, int row, std::string& text)>;

// A text's lines within a width: breaks at line breaks ("\r\n", "\r", "\n", U+000B), wraps at
// blanks, cuts a word wider than the width between characters (at least one per line). Lines
// are ranges of the text; nothing of the text but the breaking blanks and breaks is dropped.
struct TextLine {
    std::size_t pos = 0, len = 0;
};
void WrapText(ReportCanvas& canvas, const ReportFont& font, std::string_view text, double width,
              std::vector<TextLine>& lines);

class TRpb {
public:
    TRpb(ReportCanvas& canvas, const ReportPageSetup& page);
    ~TRpb();
    TRpb(const TRpb&) = delete;
    TRpb& operator=(const TRpb&) = delete;

    // Defines (or redefines) a column.
    void AddColumn(int id, std::string caption, double width, bool stretch,
                   TextAlign headerAlign = TextAlign::Left, TextAlign bodyAlign = TextAlign::Left);
    // Chooses and orders the columns ("0;1;2", unknown ids ignored) and lays them out between
    // the limits. Closes the table printed so far (its perimeter). perimeterRules: the outer
    // sides ruled when options has rpo::Perimeter.
    void SelectColumns(std::string_view selection, uint32_t options, uint8_t perimeterRules,
                       const TFontSet& body, const TFontSet& header, double rightLimit,
                       double leftLimit, CellProvider provider);
    // Widens fixed columns whose rows 0..rowCount-1 hold a word wider than the column, taking
    // the room from the stretching columns, so that a word is cut only when there is no room.
    void FitWords(int rowCount);
    // Prints the title at the top of the page, then the header row; remembers both, so every
    // later page starts with them. A title taller than the page leaves room for the header
    // row and 10 mm, and is cut there.
    void PrintTitleAndHeader(const RichText& title);
    // The header row prints the captions; a body row asks the provider. shade: percent grey of
    // a body row (banding); the header row uses its font set's.
    void PrintRow(bool isHeader, int row, int shade = 0, const RowStyle* style = nullptr);
    // From now on new pages repeat the title but no header row (between tables), or again the
    // header row of the current selection.
    void SetRepeatHeader(bool on) { repeatHeader_ = on; }

    bool HasColumn(int id) const;
    TRpbColumn* ColumnById(int id);
    const std::vector<TRpbColumn*>& Selected() const { return selected_; }

    // The page: body area between Top() and Bottom(), Left() and Right() (the margins).
    double Top() const { return page_.top; }
    double Bottom() const;
    double Left() const { return page_.left; }
    double Right() const;
    double Y() const { return y_; }
    double SpaceLeft() const { return Bottom() - y_; }
    // Moves down; a move past the bottom starts a new page instead.
    void Skip(double mm);
    // Height of a line of the body font (the builders' "lines left" rules).
    double BodyLineHeight();

    // Closes the page (perimeter, footer rule) and starts the next with the title and, when
    // repeating, the header row.
    void NewPage();
    // Closes the last page. Called once after the last row.
    void Finish();

    int PageNumber() const { return pageNo_; }

private:
    struct Cell {
        std::string text;
        std::vector<TextLine> lines;
        ReportFont font;
        TextAlign align = TextAlign::Left;
        double lineHeight = 0;
        std::size_t next = 0;      // first line not printed yet
    };
    void CloseSegment();
    void DrawFooter();
    void PrintTitle();
    double MeasureRow(std::vector<Cell>& cells, bool isHeader, int row, const RowStyle* style);
    enum class SegmentFill { All, Fit, OneLine };
    void DrawSegment(std::vector<Cell>& cells, bool isHeader, double height, int shade, SegmentFill fill);

    ReportCanvas& canvas_;
    ReportPageSetup page_;
    std::vector<std::unique_ptr<TRpbColumn>> columns_;
    std::vector<TRpbColumn*> selected_;
    std::vector<Cell> cells_, headerCells_;
    CellProvider provider_;
    uint32_t options_ = 0;
    uint8_t perimeter_ = 0;
    TFontSet body_, header_;
    std::optional<RichText> title_;
    bool repeatHeader_ = false;
    bool printingHeader_ = false;
    double y_ = 0;
    int pageNo_ = 1;
    int rowsOnPage_ = 0;           // body rows started on this page
    std::optional<double> segTop_; // this page's part of the current table
    double segBottom_ = 0;
    bool finished_ = false;
};

}  // namespace clx
