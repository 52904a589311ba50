/*
 * Draws the headless report, which measures and places everything in millimetres, with a QPainter
 * on a paged device, converting each value to device pixels with the device's horizontal logical
 * resolution. PaintReport gives the device its orientation and zero margins before the painter
 * begins and the PainterCanvas is built, because the canvas reads the resolution and page size
 * once, in its constructor. The PDF paths paint the whole report into a memory buffer first, check
 * that the document is complete, and only then write the file in one atomic step.
 */
#include "gui/painter/painter_canvas.h"
#include "gui/painter/qt_text.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <span>

#include "gui/painter/rich_text_doc.h"
#include "output/sheet_reports.h"
#include "platform/fileio.h"

namespace clx {

namespace {


// Verdana where it is installed, else a sans face of the same design family.
void SubstituteFonts() {
    // Font substitutions are global to the process, so they are registered once; later canvases
    // return here at once.
    static bool done = false;
    if (done) return;
    done = true;
    QFont::insertSubstitutions("Verdana", {"DejaVu Sans", "Bitstream Vera Sans", "Liberation Sans"});
}

}  // namespace

// One resolution serves both axes, and the full page rectangle in millimetres is the page itself
// because the margins are zero. At 600 dpi, 10 mm becomes 10 × 600 / 25.4 ≈ 236.2 px.
PainterCanvas::PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : painter_(painter), device_(device), dpi_(device.logicalDpiX()) {
    SubstituteFonts();
    const QRectF full = device.pageLayout().fullRect(QPageLayout::Millimeter);
    width_ = full.width();
    height_ = full.height();
}

QFont PainterCanvas::FontOf(const ReportFont& f) const {
    QFont font(Q(f.name));
    // A size of zero or less falls back to 9 points.
    font.setPointSizeF(f.points > 0 ? f.points : 9);
    font.setBold(f.style & kFontBold);
    font.setItalic(f.style & kFontItalic);
    font.setUnderline(f.style & kFontUnderline);
    font.setStrikeOut(f.style & kFontStrikeout);
    return font;
}

double PainterCanvas::TextWidth(const ReportFont& font, std::string_view utf8) {
    // The metrics are taken against the device, so the advance is in device pixels, and Mm turns
    // it back into millimetres for the report.
    return Mm(QFontMetricsF(FontOf(font), &device_).horizontalAdvance(Q(utf8)));
}

double PainterCanvas::LineHeight(const ReportFont& font) {
    return Mm(QFontMetricsF(FontOf(font), &device_).lineSpacing());
}

void PainterCanvas::DrawText(double left, double right, double top, const ReportFont& font, TextAlign align,
                             std::string_view utf8) {
    const QFont f = FontOf(font);
    const QFontMetricsF fm(f, &device_);
    const QString text = Q(utf8);
    double x = Px(left);
    const double width = fm.horizontalAdvance(text);
    // Right alignment puts the text's end on the right edge; centring splits the spare room
    // evenly. At 254 dpi, with left 10 mm (100 px), right 50 mm (500 px) and a 100 px wide text,
    // centred x = (100 + 500 − 100) / 2 = 250 px.
    if (align == TextAlign::Right) x = Px(right) - width;
    else if (align == TextAlign::Centre) x = (Px(left) + Px(right) - width) / 2;
    painter_.setFont(f);
    painter_.setPen(QColor(font.colour.red, font.colour.green, font.colour.blue));
    // drawText places the baseline, so adding the ascent makes `top` the top of the line of text.
    painter_.drawText(QPointF(x, Px(top) + fm.ascent()), text);
}

void PainterCanvas::DrawLine(double x1, double y1, double x2, double y2, double penWidth) {
    QPen pen(Qt::black);
    // The pen is at least one device pixel wide, so a width of 0 mm still draws a visible line.
    pen.setWidthF(std::max(1.0, Px(penWidth)));
    painter_.setPen(pen);
    painter_.drawLine(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2)));
}

void PainterCanvas::FillRect(double left, double top, double width, double height, Rgb colour) {
    painter_.fillRect(QRectF(Px(left), Px(top), Px(width), Px(height)),
                      QColor(colour.red, colour.green, colour.blue));
}

double PainterCanvas::RichTextHeight(const RichText& text, double width) {
    // This document is set up exactly as in DrawRichText (same device, zero margin, same width),
    // so the height measured here is the height that is later drawn.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device_);
    ToQTextDocument(text, doc);
    doc.setDocumentMargin(0);
    // Fixing the width in pixels makes the text wrap as it will when drawn; the height then
    // includes every wrapped line.
    doc.setTextWidth(Px(width));
    return Mm(doc.size().height());
}

void PainterCanvas::DrawRichText(const RichText& text, double left, double top, double width, double maxHeight) {
    QTextDocument doc;
    // Laid out for the device, so that fonts in points come out at their printed size.
    doc.documentLayout()->setPaintDevice(&device_);
    ToQTextDocument(text, doc);
    doc.setDocumentMargin(0);
    doc.setTextWidth(Px(width));
    painter_.save();
    painter_.translate(Px(left), Px(top));
    // The clip rectangle stops the painting at maxHeight; text laid out below it is not drawn.
    doc.drawContents(&painter_, QRectF(0, 0, Px(width), Px(maxHeight)));
    painter_.restore();
}

void PainterCanvas::NewPage() {
    // The count starts at 1 because the device is already on its first page when painting begins.
    device_.newPage();
    ++pages_;
}

bool PaintReport(SheetReport& report, const ReportPageSetup& page, QPagedPaintDevice& device) {
    QPageLayout layout = device.pageLayout();
    layout.setOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The minimum margins are cleared first, so the zero margins are not refused for lying under
    // the device's own minimum.
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    device.setPageLayout(layout);
    QPainter painter;
    // When the painter cannot begin on the device, nothing is printed and the call reports
    // failure.
    if (!painter.begin(&device)) return false;
    // The canvas is built after the layout is set, so the page size it reads already has the
    // report's orientation.
    PainterCanvas canvas(painter, device);
    report.Print(canvas);
    // Ending the painter finishes the output; its result is the result of the whole call.
    return painter.end();
}

namespace {

// The report as a PDF document in memory, on pages of the given size. The PDF writer reports no
// write errors, so the document is made here, checked, and written whole like every other file.
QByteArray ReportPdfBytes(SheetReport& report, const ReportPageSetup& page, const QPageSize& size, int dpi,
                          const std::string& fileName) {
    // The inner block destroys the writer and the buffer before the bytes are checked.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(dpi);
        pdf.setCreator("Chronolex");
        pdf.setPageSize(size);
        if (!PaintReport(report, page, pdf))
            throw FileError("Cannot write the file '" + fileName + "': the report could not be drawn");
    }
    // A document that stopped early lacks the header or the closing marker; trimming first lets a
    // trailing newline after the marker pass.
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        throw FileError("Cannot write the file '" + fileName + "': the PDF document came out incomplete");
    return bytes;
}

void WritePdfBytes(const QByteArray& bytes, const std::string& fileName) {
    // The span points into the byte array's own storage, which stays alive for the whole write.
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<size_t>(bytes.size())));
}

}  // namespace

bool PaintReport(SheetReport& report, const ReportPageSetup& page, QPagedPaintDevice& device,
                 const std::string& pdfFile) {
    // Without a file name, the report is painted on the device itself.
    if (pdfFile.empty()) return PaintReport(report, page, device);
    // The page size and resolution come from the device, so the file matches the printer's paper,
    // while the device itself is left untouched.
    WritePdfBytes(ReportPdfBytes(report, page, device.pageLayout().pageSize(), device.logicalDpiX(), pdfFile),
                  pdfFile);
    return true;
}

void WriteReportPdf(SheetReport& report, const ReportPageSetup& page, const std::string& fileName) {
    // Files written without a printer use A4 at 600 dpi.
    WritePdfBytes(ReportPdfBytes(report, page, QPageSize(QPageSize::A4), 600, fileName), fileName);
}

}  // namespace clx
