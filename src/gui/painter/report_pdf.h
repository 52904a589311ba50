#pragma once
// A sheet's report written as a PDF file, for callers that have no window and include no Qt
// (clx): the GUI application that fonts and the PDF writer need is started on the offscreen
// platform when none runs.
#include <string>

#include "output/report_table.h"

namespace clx {

class SheetReport;

// Throws std::runtime_error naming the file when it cannot be written; nothing half-written stays.
void RenderReportPdf(SheetReport& report, const ReportPageSetup& page, const std::string& fileName);

}  // namespace clx
