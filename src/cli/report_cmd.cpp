// clx report: a sheet's printed report rendered to PDF exactly as the desktop prints it. The only
// command that needs Qt's GUI module (through gui/report_pdf); no display is needed.
#include <fmt/format.h>

#include <memory>

#include "app/sheet_report.h"
#include "cli/commands.h"
#include "cli/document_support.h"
#include "gui/painter/report_pdf.h"

namespace clx::cli {

namespace {

class ReportCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("report", "Render a sheet's printed report as a PDF file");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        sub->add_option("--sheet", sheet_, "Sheet: " + SheetNames())->required()->type_name("S");
        sub->add_option("--pdf", pdf_, "The PDF file to write")->required()->type_name("OUT");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        const SheetInfo& info = ReadSheet(sheet_);
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, false, "report", err);
        std::unique_ptr<SheetReport> report = MakeSheetReport(s, info.kind);
        WriteNotes(s, "report", err);
        try {
            RenderReportPdf(*report, report->Settings().page, pdf_);
        } catch (const std::runtime_error& e) {
            throw Failure(e.what());
        }
        out << fmt::format("Wrote the {} report to {}\n", info.caption, pdf_);
        return 0;
    }

private:
    std::string file_, sheet_, pdf_;
};

}  // namespace

std::unique_ptr<Command> MakeReportCommand() { return std::make_unique<ReportCommand>(); }

}  // namespace clx::cli
