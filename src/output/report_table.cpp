#include "output/report_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/interval.h"
#include "files/docheader.h"

namespace clx {

namespace {

constexpr double kEps = 1e-6;
constexpr double kPaperEdge = 5.0;   // a table may run into the right margin, never this close to the edge

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte position after n code points from pos (or the end).
std::size_t AdvanceChars(std::string_view s, std::size_t pos, std::size_t n) {
    while (pos < s.size() && n > 0) {
        ++pos;
        while (pos < s.size() && IsContinuation(static_cast<unsigned char>(s[pos]))) ++pos;
        --n;
    }
    return pos;
}

std::size_t CountChars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += !IsContinuation(c);
    return n;
}

// Length of a line break at i (0 when none): "\r\n", "\r", "\n" or U+000B.
std::size_t BreakAt(std::string_view s, std::size_t i) {
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    return s[i] == '\n' || s[i] == '\v' ? 1 : 0;
}

// One paragraph (no breaks) of text at offset base.
void WrapParagraph(ReportCanvas& canvas, const ReportFont& font, std::string_view text,
                   std::size_t base, double width, std::vector<TextLine>& lines) {
    std::size_t start = 0;   // of the current line
    while (start < text.size()) {
        const std::string_view rest = text.substr(start);
        if (canvas.TextWidth(font, rest) <= width + kEps) {
            lines.push_back({base + start, rest.size()});
            return;
        }
        // The longest run of whole words that fits.
        std::size_t fit = 0;   // bytes of rest that fit, ending before a blank
        std::size_t blank = rest.find(' ');
        while (blank != std::string_view::npos) {
            if (blank > 0 && canvas.TextWidth(font, rest.substr(0, blank)) > width + kEps) break;
            if (blank > 0) fit = blank;
            blank = rest.find(' ', blank + 1);
        }
        if (fit > 0) {
            lines.push_back({base + start, fit});
            start += fit + 1;   // the breaking blank goes
            continue;
        }
        // A word wider than the line: as many characters as fit, at least one.
        const std::size_t wordEnd = std::min(rest.find(' '), rest.size());
        std::size_t lo = 1, hi = CountChars(rest.substr(0, wordEnd));
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (canvas.TextWidth(font, rest.substr(0, AdvanceChars(rest, 0, mid))) <= width + kEps) lo = mid;
            else hi = mid - 1;
        }
        const std::size_t cut = AdvanceChars(rest, 0, lo);
        lines.push_back({base + start, cut});
        start += cut;
        if (start < text.size() && text[start] == ' ' && cut == wordEnd) ++start;
    }
}

}  // namespace

// ---- options, fonts, page -----------------------------------------------------------------

uint32_t ReportOptionsWord(const DocumentHeader& h, bool chronology) {
    uint32_t w = 0;
    if (h.Get(hdr::cbBand)) w |= rpo::Banding;
    if (h.Get(hdr::cbCellLines)) w |= rpo::CellLines;
    if (h.Get(hdr::cbRowGap)) w |= rpo::RowGap;
    if (h.Get(hdr::cbBorder)) w |= rpo::Perimeter;
    if (h.Get(hdr::cbLandscape)) w |= rpo::Landscape;
    if (h.Get(hdr::cbShadeHdg)) w |= rpo::ShadedHeading;
    if (chronology) {
        if (h.Get(hdr::cbChrFootnote)) w |= rpo::Footnotes;
        if (h.Get(hdr::cbChrDow)) w |= rpo::DayOfWeek;
        if (h.Get(hdr::cbFootnoteNewPage)) w |= rpo::FootnotesNewPage;
    }
    return w;
}

TFontSet TFontSet::Header(uint32_t options) {
    TFontSet f;
    f.style = kFontBold;
    f.rules = kRuleRight | kRuleLeft;
    f.shade = (options & rpo::ShadedHeading) ? 15 : 0;
    return f;
}

TFontSet TFontSet::Body(uint32_t options) {
    TFontSet f;
    // "Lines Between Rows" rules the cells below as well as on their sides.
    f.rules = (options & rpo::CellLines) ? kRuleLeft | kRuleRight | kRuleBottom : 0;
    return f;
}

Rgb ShadeColour(int percent) {
    percent = std::clamp(percent, 0, 100);
    const auto v = static_cast<uint8_t>(std::lround(255.0 * (100 - percent) / 100.0));
    return {v, v, v};
}

double MarginMillimetres(double value, int unit) {
    if (!std::isfinite(value) || value < 0) return 0;
    switch (unit) {
        case 0: return value * 25.4;
        case 2: return value * 10.0;
        case 3: return value * 25.4 / 72.0;
        default: return value;
    }
}

ReportPageSetup PageSetupFor(const DocumentHeader& h, uint32_t options) {
    const int unit = h.Get(hdr::edUnits);
    ReportPageSetup p;
    p.landscape = (options & rpo::Landscape) != 0;
    p.top = std::max(15.0, MarginMillimetres(h.Get(hdr::edMarTop), unit));
    p.left = std::max(10.0, MarginMillimetres(h.Get(hdr::edMarLeft), unit));
    p.right = std::max(10.0, MarginMillimetres(h.Get(hdr::edMarRight), unit));
    p.bottom = std::max(15.0, MarginMillimetres(h.Get(hdr::edMarBottom), unit) + 7.5);
    return p;
}

void WrapText(ReportCanvas& canvas, const ReportFont& font, std::string_view text, double width,
              std::vector<TextLine>& lines) {
    lines.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const std::size_t br = i < text.size() ? BreakAt(text, i) : 1;
        if (br == 0) continue;
        if (i > start) WrapParagraph(canvas, font, text.substr(start, i - start), start, width, lines);
        else if (i < text.size()) lines.push_back({start, 0});   // an empty line between breaks
        start = i + br;
        i += br - 1;
    }
}

// ---- TRpb --------------------------------------------------------------------------------

namespace {

// Margins that leave less than this body shrink in proportion.
constexpr double kMinBody = 50.0;

void FitMargins(double& a, double& b, double extent) {
    a = std::isfinite(a) ? std::max(a, 0.0) : 0.0;
    b = std::isfinite(b) ? std::max(b, 0.0) : 0.0;
    const double room = std::max(0.0, extent - kMinBody);
    if (a + b > room && a + b > 0) {
        const double f = room / (a + b);
        a *= f;
        b *= f;
    }
}

}  // namespace

TRpb::TRpb(ReportCanvas& canvas, const ReportPageSetup& page) : canvas_(canvas), page_(page) {
    FitMargins(page_.left, page_.right, canvas_.PageWidth());
    FitMargins(page_.top, page_.bottom, canvas_.PageHeight());
    y_ = page_.top;
}

TRpb::~TRpb() = default;

double TRpb::Bottom() const { return canvas_.PageHeight() - page_.bottom; }
double TRpb::Right() const { return canvas_.PageWidth() - page_.right; }

void TRpb::AddColumn(int id, std::string caption, double width, bool stretch, TextAlign headerAlign,
                     TextAlign bodyAlign) {
    TRpbColumn* c = ColumnById(id);
    if (!c) c = columns_.emplace_back(std::make_unique<TRpbColumn>()).get();
    c->id = id;
    c->caption = std::move(caption);
    c->definedWidth = std::max(0.0, width);
    c->width = c->definedWidth;
    c->stretch = stretch;
    c->headerAlign = headerAlign;
    c->bodyAlign = bodyAlign;
}

bool TRpb::HasColumn(int id) const {
    return std::any_of(columns_.begin(), columns_.end(), [&](const auto& c) { return c->id == id; });
}

TRpbColumn* TRpb::ColumnById(int id) {
    for (auto& c : columns_)
        if (c->id == id) return c.get();
    return nullptr;
}

void TRpb::SelectColumns(std::string_view selection, uint32_t options, uint8_t perimeterRules,
                         const TFontSet& body, const TFontSet& header, double rightLimit,
                         double leftLimit, CellProvider provider) {
    CloseSegment();
    selected_.clear();
    while (!selection.empty()) {
        const std::size_t semi = std::min(selection.find(';'), selection.size());
        std::string_view item = selection.substr(0, semi);
        selection.remove_prefix(std::min(semi + 1, selection.size()));
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        int id = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        if (ec != std::errc() || end != item.data() + item.size()) continue;
        TRpbColumn* c = ColumnById(id);
        if (c && std::find(selected_.begin(), selected_.end(), c) == selected_.end()) selected_.push_back(c);
    }
    options_ = options;
    perimeter_ = perimeterRules;
    body_ = body;
    header_ = header;
    provider_ = std::move(provider);

    double total = 0;
    int stretchCount = 0;
    for (TRpbColumn* c : selected_) {
        c->width = c->definedWidth;
        total += c->width;
        stretchCount += c->stretch;
        c->header = header;
        c->header.align = c->headerAlign;
        c->body = body;
        c->body.align = c->bodyAlign;
    }
    const double available = rightLimit - leftLimit;
    for (int pass = 0; pass < stretchCount; ++pass) {
        double sum = 0, stretchable = 0;
        for (const TRpbColumn* c : selected_) {
            sum += c->width;
            if (c->stretch) stretchable += c->width;
        }
        const double diff = available - sum;
        if (std::fabs(diff) < 0.05 || stretchable <= 0) break;
        const double factor = 1 + diff / stretchable;
        for (TRpbColumn* c : selected_)
            if (c->stretch) c->width = std::max(kMinStretchWidth, TruncDecimals(c->width * factor, 1));
    }
    // Fixed columns that would run off the paper are narrowed together: a cut-off column
    // would lose its text.
    total = 0;
    for (const TRpbColumn* c : selected_) total += c->width;
    if (total > 0 && leftLimit + total > canvas_.PageWidth() - kPaperEdge && available > 0) {
        const double factor = available / total;
        for (TRpbColumn* c : selected_) c->width *= factor;
    }
    double x = leftLimit;
    for (TRpbColumn* c : selected_) {
        c->left = x;
        x += c->width;
    }
}

void TRpb::FitWords(int rowCount) {
    if (!provider_) return;
    double spare = 0;   // what the stretching columns can give
    for (const TRpbColumn* c : selected_)
        if (c->stretch) spare += std::max(0.0, c->width - kMinStretchWidth);
    double taken = 0;
    std::string text;
    for (TRpbColumn* c : selected_) {
        if (c->stretch || spare - taken <= 0) continue;
        const ReportFont font = c->body.Font();
        double widest = 0;
        for (int row = 0; row < rowCount; ++row) {
            text.clear();
            provider_(*c, row, text);
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
                if (end > start) widest = std::max(widest, canvas_.TextWidth(font, std::string_view(text).substr(start, end - start)));
                start = end + 1;
            }
        }
        const double need = std::min(widest + 2 * kCellMargin + kEps, c->width * 2) - c->width;
        if (need <= 0) continue;
        const double give = std::min(need, spare - taken);
        c->width += give;
        taken += give;
    }
    if (taken <= 0) return;
    // The stretching columns give it in proportion to what each can spare.
    for (TRpbColumn* c : selected_)
        if (c->stretch && spare > 0) c->width -= std::max(0.0, c->width - kMinStretchWidth) * taken / spare;
    double x = selected_.empty() ? 0 : selected_.front()->left;
    for (TRpbColumn* c : selected_) {
        c->left = x;
        x += c->width;
    }
}

double TRpb::BodyLineHeight() { return canvas_.LineHeight(body_.Font()); }

double TRpb::MeasureRow(std::vector<Cell>& cells, bool isHeader, int row, const RowStyle* style) {
    cells.resize(selected_.size());
    double content = 0, oneLine = 0;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        const TRpbColumn& col = *selected_[i];
        Cell& c = cells[i];
        c.text.clear();
        if (isHeader) c.text = col.caption;
        else if (provider_) provider_(col, row, c.text);
        const TFontSet& set = isHeader ? col.header : col.body;
        c.font = set.Font();
        if (style && !isHeader) {
            c.font.style = style->style;
            if (style->colour) c.font.colour = *style->colour;
        }
        c.align = set.align;
        c.lineHeight = canvas_.LineHeight(c.font);
        c.next = 0;
        WrapText(canvas_, c.font, c.text, col.width - 2 * kCellMargin, c.lines);
        content = std::max(content, static_cast<double>(c.lines.size()) * c.lineHeight);
        oneLine = std::max(oneLine, c.lineHeight);
    }
    return std::max(content, oneLine);
}

void TRpb::DrawSegment(std::vector<Cell>& cells, bool isHeader, double height, int shade, SegmentFill fill) {
    const double top = y_;
    if (!segTop_) segTop_ = top;
    const double left = selected_.front()->left, right = selected_.back()->Right();
    if (shade > 0) canvas_.FillRect(left, top, right - left, height, ShadeColour(shade));
    const double bottom = top + height;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        const TRpbColumn& col = *selected_[i];
        Cell& c = cells[i];
        const uint8_t rules = (isHeader ? col.header : col.body).rules;
        if (rules & kRuleTop) canvas_.DrawLine(col.left, top, col.Right(), top, kRulePen);
        if (rules & kRuleBottom) canvas_.DrawLine(col.left, bottom, col.Right(), bottom, kRulePen);
        if (rules & kRuleLeft) canvas_.DrawLine(col.left, top, col.left, bottom, kRulePen);
        if (rules & kRuleRight) canvas_.DrawLine(col.Right(), top, col.Right(), bottom, kRulePen);
        const double textLeft = col.left + kCellMargin, textRight = col.Right() - kCellMargin;
        double ty = top + kCellMargin;
        while (c.next < c.lines.size()) {
            if (fill == SegmentFill::OneLine && ty > top + kCellMargin) break;
            if (fill == SegmentFill::Fit && ty + c.lineHeight > bottom - kCellMargin + kEps) break;
            const TextLine& l = c.lines[c.next];
            canvas_.DrawText(textLeft, textRight, ty, c.font, c.align,
                             std::string_view(c.text).substr(l.pos, l.len));
            ty += c.lineHeight;
            ++c.next;
        }
    }
    y_ = bottom;
    segBottom_ = bottom;
}

void TRpb::PrintRow(bool isHeader, int row, int shade, const RowStyle* style) {
    if (selected_.empty()) return;
    if (isHeader) {
        const double h = MeasureRow(headerCells_, true, row, nullptr) + 2 * kCellMargin;
        // A header row at the foot of a page goes to the next, which repeats it.
        if (y_ + h > Bottom() + kEps && !printingHeader_ && (rowsOnPage_ > 0 || segTop_)) {
            repeatHeader_ = true;
            NewPage();
            return;
        }
        DrawSegment(headerCells_, true, h, header_.shade, SegmentFill::All);
        return;
    }
    const double extra = 2 * kCellMargin + ((options_ & rpo::RowGap) ? kRowGapExtra : 0);
    const double height = MeasureRow(cells_, false, row, style) + extra;
    if (y_ + height > Bottom() + kEps && SpaceLeft() < kMinSplitSpace && rowsOnPage_ > 0) NewPage();
    ++rowsOnPage_;
    bool firstPart = true;
    for (;;) {
        double content = 0;
        for (const Cell& c : cells_)
            content = std::max(content, static_cast<double>(c.lines.size() - c.next) * c.lineHeight);
        if (firstPart) content = std::max(content, height - extra);
        const double avail = SpaceLeft();
        if (content + extra <= avail + kEps) {
            DrawSegment(cells_, false, content + extra, shade, SegmentFill::All);
            return;
        }
        // Split: the lines that fit stay here, the rest continues on the next page. On a page
        // that has nothing else every cell prints at least one line, so the row always ends.
        const bool alone = rowsOnPage_ == 1;
        bool anyFits = false;
        for (const Cell& c : cells_)
            if (c.next < c.lines.size() && extra + c.lineHeight <= avail + kEps) anyFits = true;
        if (!anyFits && !alone) {
            NewPage();
            ++rowsOnPage_;
            continue;
        }
        if (anyFits) {
            DrawSegment(cells_, false, avail, shade, SegmentFill::Fit);
        } else {
            // Nothing fits even alone on a page: one line of each cell, overhanging the foot.
            double one = 0;
            for (const Cell& c : cells_) one = std::max(one, c.lineHeight);
            DrawSegment(cells_, false, one + extra, shade, SegmentFill::OneLine);
            bool more = false;
            for (const Cell& c : cells_) more |= c.next < c.lines.size();
            if (!more) return;
        }
        firstPart = false;
        NewPage();
        ++rowsOnPage_;
    }
}

void TRpb::Skip(double mm) {
    if (y_ + mm > Bottom() + kEps) NewPage();
    else y_ += mm;
}

void TRpb::CloseSegment() {
    if (!segTop_) return;
    if ((options_ & rpo::Perimeter) && !selected_.empty()) {
        const double l = selected_.front()->left, r = selected_.back()->Right();
        const double t = *segTop_, b = segBottom_;
        if (perimeter_ & kRuleTop) canvas_.DrawLine(l, t, r, t, kRulePen);
        if (perimeter_ & kRuleBottom) canvas_.DrawLine(l, b, r, b, kRulePen);
        if (perimeter_ & kRuleLeft) canvas_.DrawLine(l, t, l, b, kRulePen);
        if (perimeter_ & kRuleRight) canvas_.DrawLine(r, t, r, b, kRulePen);
    }
    segTop_.reset();
}

void TRpb::DrawFooter() {
    if (options_ & (rpo::CellLines | rpo::Perimeter)) return;
    const double y = Bottom() + 1;
    canvas_.DrawLine(Left(), y, Right(), y, kFooterPen);
}

void TRpb::PrintTitle() {
    if (!title_ || title_->Empty()) return;
    const double width = Right() - Left();
    double headerHeight = 0;
    if (repeatHeader_ && !selected_.empty())
        headerHeight = MeasureRow(headerCells_, true, -1, nullptr) + 2 * kCellMargin;
    const double room = std::max(0.0, Bottom() - Top() - headerHeight - kMinSplitSpace - kTitleGap);
    const double h = std::min(canvas_.RichTextHeight(*title_, width), room);
    canvas_.DrawRichText(*title_, Left(), y_, width, h);
    y_ += h + kTitleGap;
}

void TRpb::PrintTitleAndHeader(const RichText& title) {
    title_ = title;
    repeatHeader_ = true;
    PrintTitle();
    printingHeader_ = true;
    PrintRow(true, -1);
    printingHeader_ = false;
}

void TRpb::NewPage() {
    CloseSegment();
    DrawFooter();
    canvas_.NewPage();
    ++pageNo_;
    y_ = Top();
    rowsOnPage_ = 0;
    PrintTitle();
    if (repeatHeader_ && !selected_.empty()) {
        printingHeader_ = true;
        PrintRow(true, -1);
        printingHeader_ = false;
    }
}

void TRpb::Finish() {
    if (finished_) return;
    finished_ = true;
    CloseSegment();
    DrawFooter();
}

}  // namespace clx
