#pragma once
// One report canvas for paper, preview and PDF: the headless report's millimetres drawn with a
// QPainter on any paged device, converted with the device's resolution once it is set up.
// Fonts are in points; "Verdana" is drawn with DejaVu Sans where Verdana is not installed
// (the same family of designs, close in widths).
#include <QPagedPaintDevice>
#include <QPainter>

#include <string>

#include "output/report_canvas.h"
#include "output/report_table.h"

namespace clx {

class SheetReport;

class PainterCanvas : public ReportCanvas {
public:
    // The painter must be active on the device; the device's page layout has no margins (the
    // report places everything from the sheet's corner).
    PainterCanvas(QPainter& painter, QPagedPaintDevice& device);

    double PageWidth() const override { return width_; }
    double PageHeight() const override { return height_; }
    double TextWidth(const ReportFont& font, std::string_view utf8) override;
    double LineHeight(const ReportFont& font) override;
    void DrawText(double left, double right, double top, const ReportFont& font, TextAlign align,
                  std::string_view utf8) override;
    void DrawLine(double x1, double y1, double x2, double y2, double penWidth) override;
    void FillRect(double left, double top, double width, double height, Rgb colour) override;
    double RichTextHeight(const RichText& text, double width) override;
    void DrawRichText(const RichText& text, double left, double top, double width, double maxHeight) override;
    void NewPage() override;
    int Pages() const { return pages_; }

private:
    QFont FontOf(const ReportFont& f) const;
    double Px(double mm) const { return mm * dpi_ / 25.4; }
    double Mm(double px) const { return px * 25.4 / dpi_; }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    double dpi_;
    double width_, height_;
    int pages_ = 1;
};

// Sets the device's page (A4 or the printer's, the report's orientation, no margins) and
// prints the report on it. False when the device cannot be painted on or the painting fails.
bool PaintReport(SheetReport& report, const ReportPageSetup& page, QPagedPaintDevice& device);
// The same for a printer that prints to a file: with pdfFile given, the report goes to that PDF
// file on the device's paper, written whole or not at all (a failure throws, naming the file and
// the cause), and nothing is painted on the device.
bool PaintReport(SheetReport& report, const ReportPageSetup& page, QPagedPaintDevice& device,
                 const std::string& pdfFile);
// The report as a PDF file, written whole and renamed over the target; throws
// FileError (a std::runtime_error) naming the file and the cause when it cannot be written.
void WriteReportPdf(SheetReport& report, const ReportPageSetup& page, const std::string& fileName);

}  // namespace clx
