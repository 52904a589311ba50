/*
 * Writes a report as a PDF from code that may run without a GUI application. When none exists, a
 * temporary QGuiApplication is created, on the offscreen platform unless QT_QPA_PLATFORM is
 * already set, and it is destroyed when the call returns.
 */
#include "gui/painter/report_pdf.h"

#include <QGuiApplication>

#include <memory>

#include "gui/painter/painter_canvas.h"

namespace clx {

void RenderReportPdf(SheetReport& report, const ReportPageSetup& page, const std::string& fileName) {
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QGuiApplication keeps references to argc and argv for as long
        // as it lives.
        static int argc = 1;
        static char name[] = "clx";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    WriteReportPdf(report, page, fileName);
}

}  // namespace clx
